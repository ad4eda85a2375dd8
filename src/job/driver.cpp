#include "job/driver.hpp"

#include <algorithm>
#include <string>

#include "job/names.hpp"
#include "matrices/averages.hpp"
#include "matrices/prx_reader.hpp"
#include "record/units.hpp"
#include "screening/elimination.hpp"
#include "screening/marginals.hpp"
#include "screening/no_comparisons.hpp"
#include "writers/eliminated.hpp"
#include "writers/reduced.hpp"

namespace job {

namespace {

using record::Layout;

const Layout TITLE_RECORD{"A"};
const Layout OPTION_RECORD{"4(5X, A1)"};

const Layout SEPARATOR{"()"};
const Layout JOB_LINE{R"(" Job is ", A50)"};
const Layout TITLE_COPY{"A50"};
const Layout OPTION_ECHO{
    R"(" Weighted (W) or unweighted (U) analysis (WEIGHT) ", A1, /, )"
    R"(" SED (S) or COR (C) measure              (PRXTYP) ", A1, /, )"
    R"(" Centered (C) or standardized (S) SED    (SEDTYP) ", A1, /, )"
    R"(" Normal (N) or Z (Z) average correlation (CORTYP) ", A1)"};
const Layout OPTION_COPY{"4(5X, A1)"};
const Layout YEARS_MISMATCH{R"(" No. years specified not the same as in *.NAQ file")"};
const Layout LOCATIONS_MISMATCH{R"(" No. locations specified not the same as in *.NAQ file")"};
const Layout GENOTYPES_MISMATCH{R"(" No. genotypes specified not the same as in *.NAQ file")"};
const Layout SEQUENCE_LINE{R"(" Sequence starts in year ", I3, " & finishes in year ", I3)"};
const Layout PROGRESS{"A"};
const Layout YEAR_LABEL{"I6, 4X, A8"};
const Layout YEAR_HEADING{R"(/, "   For year ", A8)"};

// Every step is announced before it runs, in the ELM listing first.
void progress(std::string_view elm_text, std::string_view console_text) {
  auto& u = record::units();
  u.elm.write(PROGRESS, {elm_text});
  u.con.write(PROGRESS, {console_text});
}
void progress(std::string_view text) { progress(text, text); }

}  // namespace

void JOBRUN(Reals PII, Ints EII, Ints ZII, Ints KII, Ints g_com, Ints l_com, Ints y_com, Ints LFLAG,
            Names years, Names locations, Names genotypes, Names locations2, std::int32_t MAXY,
            std::int32_t MAXL, std::int32_t MAXG, std::int32_t IYS, std::int32_t IYF, std::int32_t /*NYA*/,
            std::int32_t NTM) {
  auto& u = record::units();

  char title[50];
  u.naq.read(TITLE_RECORD, {title});
  const std::string_view job_title(title, sizeof title);
  u.elm.write(SEPARATOR);
  u.elm.write(JOB_LINE, {job_title});
  u.ema.write(TITLE_COPY, {job_title});
  u.mae.write(TITLE_COPY, {job_title});
  u.con.write(JOB_LINE, {job_title});

  char WEIGHT[1], PRXTYP[1], SEDTYP[1], CORTYP[1];
  u.prx.read(OPTION_RECORD, {WEIGHT, PRXTYP, SEDTYP, CORTYP});
  const std::string_view options[4] = {{WEIGHT, 1}, {PRXTYP, 1}, {SEDTYP, 1}, {CORTYP, 1}};
  u.con.write(OPTION_ECHO, {options[0], options[1], options[2], options[3]});
  u.elm.write(OPTION_ECHO, {options[0], options[1], options[2], options[3]});
  u.ema.write(OPTION_COPY, {options[0], options[1], options[2], options[3]});
  u.mae.write(OPTION_COPY, {options[0], options[1], options[2], options[3]});

  std::int32_t naq_years = 0, naq_locations = 0, naq_genotypes = 0;
  u.naq.read_free({naq_years, naq_locations, naq_genotypes});
  const Layout* mismatch = naq_years != MAXY           ? &YEARS_MISMATCH
                           : naq_locations != MAXL     ? &LOCATIONS_MISMATCH
                           : naq_genotypes != MAXG     ? &GENOTYPES_MISMATCH
                                                       : nullptr;
  if (mismatch != nullptr) {
    u.elm.write(SEPARATOR);
    u.elm.write(*mismatch);
    u.con.write(*mismatch);
    return;
  }

  u.elm.write(SEPARATOR);
  u.elm.write(SEQUENCE_LINE, {IYS, IYF});
  u.con.write(SEQUENCE_LINE, {IYS, IYF});

  progress(" Read names of years, locations & entries in job");
  RDNAME(years, locations, genotypes, MAXY, MAXL, MAXG);
  progress(" For each year");

  // Only the upper-case letters count.
  const bool weighted = WEIGHT[0] == 'W';
  const bool back_transform = CORTYP[0] == 'Z';
  const bool to_sed = PRXTYP[0] == 'R';

  for (;;) {
    std::int32_t year = 0;
    if (!u.prx.read_free({year}, true)) return;
    if (!u.prx.last_null().empty()) {
      throw record::RecordError(record::Fault::Unreadable, record::Role::PRX, u.prx.name(), u.prx.value_record(),
                                u.prx.last_null(), "year record without a year index");
    }
    if (year < 1 || year > MAXY) {
      throw record::RecordError(record::Fault::OutOfRange, record::Role::PRX, u.prx.name(), u.prx.value_record(),
                                u.prx.last_value(),
                                "year index outside 1 to " + std::to_string(MAXY));
    }
    const record::Name& year_name = years[static_cast<std::size_t>(year - 1)];
    u.ema.write(YEAR_LABEL, {year, year_name});
    u.mae.write(YEAR_LABEL, {year, year_name});
    u.elm.write(YEAR_HEADING, {year_name});
    u.con.write(YEAR_HEADING, {year_name});

    progress(" Read cummulative matrices");
    matrices::RDCUM(PII, EII, g_com, ZII, l_com, KII, y_com, NTM, MAXL);
    progress(" Calculate weighted or unweighted averages");
    matrices::AVERAG(PII, weighted ? EII : ZII, NTM, MAXL);
    if (back_transform) {
      progress(" Reconvert zs to rs");
      matrices::ZTOR(PII, ZII, NTM, MAXL);
    }
    if (to_sed) {
      progress(" Convert CORs to SEDs");
      matrices::CORSED(PII, ZII, NTM, MAXL);
    }
    std::int32_t NLC = 0;
    progress(" Record locations with no comparisions");
    screening::NOCOMP(KII, y_com, LFLAG, locations, NTM, MAXL, NLC);
    progress(" Eliminate locations with empty cells");
    screening::ELIMEC(PII, EII, g_com, ZII, l_com, KII, y_com, LFLAG, locations, NTM, MAXL, NLC);
    progress(" Recalculate marginal frequencies");
    screening::MARGFR(EII, g_com, ZII, l_com, KII, y_com, NTM, MAXL);
    progress(" Write marginal frequencies");
    screening::WRMARG(LFLAG, g_com, l_com, y_com, locations, MAXL);
    progress(" Write eliminated matrices", " Write eliminated natrices");
    writers::WRELIM(PII, LFLAG, EII, g_com, ZII, l_com, KII, y_com, NTM, MAXL, NLC);
    if (MAXL > 0) std::copy_n(locations.begin(), MAXL, locations2.begin());
    progress(" Calculate and write reduced matrices");
    writers::WRREDU(PII, LFLAG, EII, g_com, ZII, l_com, KII, y_com, locations2, NTM, MAXL, NLC, year_name);
  }
}

}  // namespace job
