# How a job ends, as R's conditions.

test_that("a warning of the job is an R warning, and the job's warning lines come back", {
  expect_warning(x <- screen_job(extdata("trial.PRX")), "only the first 8 count", class = "proxscreen_warning")
  expect_length(x$warnings, 1L)
  expect_match(x$warnings, "location 5 \"Roseworthy\" has 10 letters")
})

test_that("a fatal error is an R error with the program's message", {
  dir <- job_folder("trial")
  prx <- readLines(file.path(dir, "trial.PRX"))
  writeLines(prx[seq_len(length(prx) - 3L)], file.path(dir, "trial.PRX"))
  e <- tryCatch(suppressWarnings(screen_job(file.path(dir, "trial"))), error = function(e) e)
  expect_s3_class(e, "proxscreen_error")
  expect_match(conditionMessage(e), "^proxscreen: .*trial[.]PRX:[0-9]+: end of file: year 3 \\(1996\\)")
  missing <- tryCatch(screen_job(file.path(dir, "nowhere")), error = function(e) e)
  expect_s3_class(missing, "proxscreen_error")
  expect_match(conditionMessage(missing), "nowhere[.]PRX: cannot open")
})

test_that("a refused job is an R error of its own class", {
  e <- tryCatch(suppressWarnings(screen_job(extdata("network.PRX"), workspace = c(1000, 1000, 1000))),
                error = function(e) e)
  expect_s3_class(e, "proxscreen_refusal")
  expect_match(conditionMessage(e), "job refused: workspace too small")
  # The present workspace holds the network (150 locations).
  expect_s3_class(suppressWarnings(screen_job(extdata("network.PRX"), workspace = NULL)), "proxscreen")
})

test_that("a proposed network that names no retained location is an error naming the line", {
  e <- tryCatch(suppressWarnings(screen_job(extdata("trial.PRX"), keep = c("Wagga", "Moree2"))),
                error = function(e) e)
  expect_s3_class(e, "proxscreen_keep_error")
  expect_match(conditionMessage(e), "keep:2: .*\"Moree2\" is neither a location number \\(1 to 6\\)")
})

test_that("a wrong argument is an R error naming it", {
  expect_error(screen_job(extdata("trial.PRX"), similar_r = 2), "similar_r")
  expect_error(screen_job(extdata("trial.PRX"), workspace = c(1, 2)), "workspace")
  expect_error(as.dist(suppressWarnings(screen_job(extdata("trial.PRX"))), block = 9), "block")
})
