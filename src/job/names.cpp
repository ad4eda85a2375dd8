#include "job/names.hpp"

#include "record/units.hpp"

namespace job {

namespace {

const record::Layout NAME_RECORD{"A"};
const record::Layout NAME_LISTING{"1X, 10A8"};

void read_names(matrices::Names table, std::int32_t n) {
  auto& naq = record::units().naq;
  for (std::int32_t k = 0; k < n; ++k) naq.read(NAME_RECORD, {std::span<char>(table[static_cast<std::size_t>(k)])});
}

}  // namespace

void RDNAME(matrices::Names years, matrices::Names locations, matrices::Names genotypes,
            std::int32_t MAXY, std::int32_t MAXL, std::int32_t MAXG) {
  // All names are read before any is listed.
  read_names(years, MAXY);
  read_names(locations, MAXL);
  read_names(genotypes, MAXG);
  auto& elm = record::units().elm;
  elm.write(NAME_LISTING, {years.first(static_cast<std::size_t>(MAXY))});
  elm.write(NAME_LISTING, {locations.first(static_cast<std::size_t>(MAXL))});
  elm.write(NAME_LISTING, {genotypes.first(static_cast<std::size_t>(MAXG))});
}

}  // namespace job
