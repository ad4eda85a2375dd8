# prepare() against the command's bytes.

files_of <- function(job) {
  vapply(c(".PRX", ".NAQ", ".names.csv"), function(e) {
    f <- paste0(job, e)
    paste(readBin(f, "raw", file.size(f)), collapse = "")
  }, "")
}

test_that("the California table, as a file and as a data frame, gives the command's bytes", {
  dir <- tempfile("proxscreen-test-")
  dir.create(dir)
  file.copy(extdata("california-wheat.csv"), dir)
  expect_identical(run_command(c("prepare", "california-wheat.csv", "wheat"), dir)$status, 0L)
  from_file <- prepare(file.path(dir, "california-wheat.csv"), job = file.path(dir, "r-file"))
  from_frame <- prepare(california_wheat, title = "Prepared from california-wheat.csv",
                        job = file.path(dir, "r-frame"))
  expect_identical(files_of(from_file$job), files_of(file.path(dir, "wheat")))
  expect_identical(files_of(from_frame$job), files_of(file.path(dir, "wheat")))
  expect_identical(from_frame$summary[["rows"]], 13996)
  expect_identical(from_frame$summary[["missing"]], 43)
  expect_identical(from_frame$summary[["comparisons"]], 333)
})

test_that("a data frame's values reach the job exactly, with trials, replicates and missing values", {
  set.seed(7)
  rows <- expand.grid(rep = 1:2, genotype = sprintf("G%02d", 1:12), trial = c("early", "late"),
                      location = c("Nørre Åby", "Ames", "A very long location name"), year = c(2020, 2019),
                      stringsAsFactors = FALSE)
  rows$value <- rnorm(nrow(rows), 5, 1) * 1.000000001
  rows$value[c(3, 50, 51, 200)] <- NA
  rows <- rows[sample(nrow(rows)), ]
  dir <- tempfile("proxscreen-test-")
  dir.create(dir)
  # The table file holds each value exactly: 17 significant digits read
  # back to the same real.
  text <- rows
  text$value <- ifelse(is.na(rows$value), "NA", sprintf("%.17g", rows$value))
  utils::write.csv(text, file.path(dir, "table.csv"), row.names = FALSE, fileEncoding = "UTF-8")
  expect_identical(run_command(c("prepare", "--trial", "trial", "--unweighted", "--min-genotypes", "4",
                                 "--title", "Two trials", "table.csv", "cli"), dir)$status, 0L)
  job <- prepare(rows, trial = "trial", weighted = FALSE, min_genotypes = 4, title = "Two trials",
                 job = file.path(dir, "frame"))
  expect_identical(files_of(job$job), files_of(file.path(dir, "cli")))
  expect_identical(job$summary[["missing"]], 4)
  expect_identical(job$summary[["trials"]], 12)
  expect_match(readLines(paste0(job$job, ".NAQ"), encoding = "UTF-8")[3], "^2019")
})

test_that("a bad argument is an R error naming the column", {
  expect_error(prepare(california_wheat, year = "nope"), "\"nope\" for the year")
  expect_error(prepare(extdata("california-wheat.csv"), genotype = "variety", job = tempfile()),
               "\"variety\" for the genotype")
  expect_error(prepare(california_wheat, min_genotypes = 0), "min_genotypes")
  frame <- california_wheat
  frame$loc[5] <- NA
  expect_error(prepare(frame), "5: missing field: column \"loc\"")
  frame <- california_wheat
  frame$yield <- as.character(frame$yield)
  expect_error(prepare(frame), "\"yield\"")
  frame <- california_wheat
  frame$yield[9] <- Inf
  e <- tryCatch(prepare(frame), error = function(e) e)
  expect_s3_class(e, "proxscreen_error")
  expect_match(conditionMessage(e), "frame:9: value out of range")
})
