# print, summary, plot and report on the bundled jobs.

test_that("print and summary tell the blocks, the eliminations, the similar pairs and the drop order", {
  x <- suppressWarnings(screen_job(extdata("trial.PRX")))
  shown <- capture.output(print(x))
  expect_true(any(grepl("Esperanc, fewest year comparisons \\(1\\)", shown)))
  expect_true(any(grepl("^Drop order of block 3: 5 steps", shown)))
  s <- summary(x)
  expect_identical(unname(s$status["eliminated", "1"]), 1L)
  expect_output(print(s), "Locations by status and block")
})

test_that("each plot draws", {
  x <- suppressWarnings(screen_job(extdata("network.PRX")))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (type in c("heatmap", "drop", "status")) expect_silent(plot(x, type = type))
  expect_silent(plot(x, block = 1))
})

test_that("report() writes the HTML report of the job", {
  dir <- job_folder("trial")
  expect_identical(run_command(c("--report", "trial"), dir)$status, 0L)
  x <- suppressWarnings(screen_job(file.path(dir, "trial")))
  file <- tempfile(fileext = ".html")
  expect_identical(report(x, file), normalizePath(file))
  # The same page, whose warnings name the job's files by the whole path
  # the package was given.
  page <- gsub(paste0(dirname(x$job), "/"), "", readLines(file, encoding = "UTF-8"), fixed = TRUE)
  expect_identical(page, readLines(file.path(dir, "trial.html"), encoding = "UTF-8"))
})
