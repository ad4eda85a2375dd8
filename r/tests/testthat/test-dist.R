# as.dist() against the matrix files of the command line.

matrix_file <- function(base, block) {
  as.matrix(utils::read.csv(sprintf("%s.matrix-%d.csv", base, block), row.names = 1, check.names = FALSE,
                            fileEncoding = "UTF-8"))
}

test_that("each block's dist is its matrix file, with the file's labels", {
  for (job in c("trial", "network")) {
    dir <- job_folder(job)
    expect_identical(run_command(c("--tables", job), dir)$status, 0L)
    x <- suppressWarnings(screen_job(file.path(dir, job)))
    for (b in x$blocks$block) {
      m <- matrix_file(file.path(dir, job), b)
      d <- as.dist(x, block = b)
      expect_identical(attr(d, "Labels"), rownames(m))
      expect_same_reals(as.vector(d), m[lower.tri(m)], sprintf("%s block %d", job, b))
    }
    expect_identical(as.vector(as.dist(x)), as.vector(as.dist(x, block = max(x$blocks$block))))
    h <- stats::hclust(as.dist(x), method = "average")
    expect_setequal(h$labels, rownames(matrix_file(file.path(dir, job), max(x$blocks$block))))
  }
})

test_that("a job of correlations gives the distance 1 - r, which the report clusters on", {
  dir <- tempfile("proxscreen-test-")
  dir.create(dir)
  prepare(california_wheat, measure = "r", job = file.path(dir, "wheat"))
  expect_identical(run_command(c("--tables", "wheat"), dir)$status, 0L)
  x <- screen_job(file.path(dir, "wheat"))
  expect_identical(x$measure, "r")
  last <- max(x$blocks$block)
  m <- matrix_file(file.path(dir, "wheat"), last)
  d <- as.dist(x)
  expect_identical(attr(d, "method"), "1 - r")
  # 1 - r rounds: the distances agree to the rounding of that difference.
  expect_equal(as.vector(d), 1 - m[lower.tri(m)], tolerance = 1e-13)
  expect_false(anyNA(d))
  expect_identical(length(d), 36L)
})

test_that("the heatmap's leaf order puts every retained site once", {
  x <- suppressWarnings(screen_job(extdata("network.PRX")))
  for (place in seq_len(nrow(x$blocks))) {
    expect_identical(sort(x$leaves[[place]]), seq_len(x$blocks$retained[place]))
  }
})
