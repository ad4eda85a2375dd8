# The command line the package's results are compared with: the program
# built from the same checkout, named by PROXSCREEN_BIN.
command_line <- function() {
  bin <- Sys.getenv("PROXSCREEN_BIN")
  if (!nzchar(bin)) skip("PROXSCREEN_BIN does not name the proxscreen command line to compare with")
  if (!file.exists(bin)) stop("PROXSCREEN_BIN names ", bin, ", which does not exist")
  normalizePath(bin)
}

run_command <- function(args, dir) {
  old <- setwd(dir)
  on.exit(setwd(old))
  out <- suppressWarnings(system2(command_line(), shQuote(args), stdout = TRUE, stderr = TRUE))
  status <- attr(out, "status")
  list(status = if (is.null(status)) 0L else status, output = out)
}

extdata <- function(file) system.file("extdata", file, package = "proxscreen", mustWork = TRUE)

# A fresh folder holding copies of the bundled example jobs `jobs`.
job_folder <- function(jobs) {
  dir <- tempfile("proxscreen-test-")
  dir.create(dir)
  for (j in jobs) file.copy(extdata(paste0(j, c(".PRX", ".NAQ"))), dir)
  dir
}

# The columns of each table and the type of R value each holds, as the
# README defines them: names and words are text, numbers of locations,
# blocks and counts integers, values reals.
table_columns <- list(
  pairs = c(year = "character", year_index = "integer", block = "integer", loc1 = "integer",
            loc1_name = "character", loc2 = "integer", loc2_name = "character", measure = "character",
            value = "double", n_genotypes = "integer", n_locations = "integer", n_years = "integer",
            in_reduced = "integer", r = "double", r_low = "double", r_high = "double", year_r = "double",
            loo_min_r = "double", similar = "integer"),
  locations = c(year = "character", year_index = "integer", block = "integer", loc = "integer",
                loc_name = "character", status = "character", elimination_order = "integer",
                empty_cells = "integer", decided_g_com = "integer", decided_l_com = "integer",
                decided_y_com = "integer", reason = "character", g_com = "integer", l_com = "integer",
                y_com = "integer", years_tested = "integer", own_r = "double", partners = "integer",
                mean_value = "double", min_value = "double", max_value = "double", nearest = "integer",
                nearest_name = "character", label = "character", group = "integer"),
  similar = c(year = "character", year_index = "integer", block = "integer", loc1 = "integer",
              loc1_name = "character", loc2 = "integer", loc2_name = "character", measure = "character",
              value = "double", r = "double", r_low = "double", r_high = "double", n_genotypes = "integer",
              n_locations = "integer", n_years = "integer", year_r = "double", loo_min_r = "double",
              in_reduced = "integer"),
  drop_order = c(year = "character", year_index = "integer", block = "integer", step = "integer",
                 loc = "integer", loc_name = "character", nearest = "integer", nearest_name = "character",
                 r = "double", r_low = "double", r_high = "double", n_genotypes = "integer",
                 n_years = "integer", similar = "integer", coverage = "double", smallest_cover = "double",
                 sites_kept = "integer"),
  keep = c(year = "character", year_index = "integer", block = "integer", loc = "integer",
           loc_name = "character", nearest = "integer", nearest_name = "character", r = "double",
           r_low = "double", r_high = "double", n_genotypes = "integer", n_years = "integer",
           similar = "integer", coverage = "double", smallest_cover = "double", sites_kept = "integer"))

table_files <- c(pairs = "pairs.csv", locations = "locations.csv", similar = "similar.csv",
                 drop_order = "drop-order.csv", keep = "keep.csv")

# A table of the command line read with the types of its columns, as an R
# user reads it who knows them.
read_table <- function(base, table) {
  types <- table_columns[[table]]
  classes <- ifelse(types == "double", "numeric", types)
  utils::read.csv(paste0(base, ".", table_files[[table]]), colClasses = unname(classes), na.strings = "NA",
                  fileEncoding = "UTF-8", check.names = FALSE, stringsAsFactors = FALSE)
}

# The package's data frame equals the command line's table column by
# column: the same names in the same order, each of its type, the same
# values (NA where the table says NA).
expect_table <- function(x, base, table) {
  frame <- x[[table]]
  csv <- read_table(base, table)
  types <- table_columns[[table]]
  expect_identical(names(frame), names(types), label = paste(table, "columns"))
  expect_identical(nrow(frame), nrow(csv), label = paste(table, "rows"))
  for (column in names(types)) {
    label <- paste0(table, "$", column)
    expect_identical(typeof(frame[[column]]), unname(types[[column]]), label = paste("type of", label))
    if (types[[column]] == "double") {
      expect_same_reals(frame[[column]], csv[[column]], label)
    } else {
      expect_identical(frame[[column]], csv[[column]], label = label)
    }
  }
}

# The same reals as the table's text, where R reads them: R's reader of
# decimal text is not correctly rounded, so that a value read back from the
# shortest text that names it may be its neighbour; NA, NaN and the
# infinities stand where they stand in the table.
expect_same_reals <- function(actual, expected, label) {
  expect_identical(is.na(actual), is.na(expected), label = paste("NA of", label))
  expect_identical(is.nan(actual), is.nan(expected), label = paste("NaN of", label))
  both <- is.finite(actual) & is.finite(expected)
  expect_identical(is.finite(actual), is.finite(expected), label = paste("finite values of", label))
  expect_identical(actual[is.infinite(actual)], expected[is.infinite(expected)], label = paste("Inf of", label))
  apart <- abs(actual[both] - expected[both]) > 2^-52 * abs(expected[both])
  expect_identical(sum(apart), 0L, label = paste("reals of", label, "more than one unit in the last place apart"))
}
