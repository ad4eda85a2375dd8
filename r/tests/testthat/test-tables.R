# The data frames against the command line's tables of the same job, and
# the ELM, EMA and MAE files against the command line's.

screen_both <- function(dir, job, cli_args = character(), ...) {
  run <- run_command(c("--tables", cli_args, job), dir)
  expect_identical(run$status, 0L)
  x <- suppressWarnings(screen_job(file.path(dir, job), ...))
  for (ext in c("ELM", "EMA", "MAE")) {
    expect_identical(unname(tools::md5sum(x$files[[ext]])),
                     unname(tools::md5sum(file.path(dir, paste0(job, ".", ext)))), label = ext)
  }
  x
}

test_that("the example job's data frames are the command line's tables", {
  dir <- job_folder("trial")
  x <- screen_both(dir, "trial")
  for (table in c("pairs", "locations", "similar", "drop_order")) expect_table(x, file.path(dir, "trial"), table)
  # Worked out from the README: 1994 keeps four locations, Rosewort has no
  # comparisons and Esperanc is eliminated in the first pass.
  b1 <- x$locations[x$locations$block == 1L, ]
  expect_identical(b1$status, c(rep("retained", 4), "no_comparisons", "eliminated"))
  expect_identical(b1$decided_y_com[6], 1L)
  expect_identical(x$blocks$retained, c(4L, 6L, 6L))
})

test_that("the network's data frames are the command line's tables", {
  dir <- job_folder("network")
  x <- screen_both(dir, "network")
  for (table in c("pairs", "locations", "similar", "drop_order")) expect_table(x, file.path(dir, "network"), table)
  expect_identical(nrow(x$pairs), nrow(x$blocks) * ((150L * 149L) %/% 2L))
})

test_that("a proposed network's rows are the command line's keep table", {
  dir <- job_folder("trial")
  writeLines(c("Wagga", "3", "Horsham"), file.path(dir, "kept.txt"))
  x <- screen_both(dir, "trial", c("--keep", "kept.txt"), keep = file.path(dir, "kept.txt"))
  expect_table(x, file.path(dir, "trial"), "keep")
  # The same network named in R, by numbers and names.
  y <- suppressWarnings(screen_job(file.path(dir, "trial"), keep = c("Wagga", "Moree", "Horsham")))
  expect_identical(y$keep, x$keep)
  z <- suppressWarnings(screen_job(file.path(dir, "trial"), keep = c(1, 3, 4)))
  expect_identical(z$keep, x$keep)
  expect_identical(sort(x$keep$loc), c(2L, 5L, 6L))
})

test_that("the prepared California table's data frames are the command line's tables, with full names", {
  dir <- tempfile("proxscreen-test-")
  dir.create(dir)
  job <- prepare(california_wheat, job = file.path(dir, "wheat"))
  x <- screen_both(dir, "wheat", c("--similar-r", "0.5"), similar_r = 0.5)
  for (table in c("pairs", "locations", "similar", "drop_order")) expect_table(x, file.path(dir, "wheat"), table)
  expect_setequal(unique(x$locations$loc_name), unique(california_wheat$loc))
  # The groups of the last block are those of its locations' group column.
  last <- x$locations[x$locations$block == max(x$locations$block) & !is.na(x$locations$group), ]
  expect_identical(x$groups$loc, last$loc[order(last$group, last$loc)])
  expect_identical(x$groups$group, sort(last$group))
})

test_that("a job whose PRX file holds fewer blocks than its header's years gives the command line's tables", {
  # The pairs of a job are made into R's columns block by block while it
  # runs, for as many blocks as its header has years; a PRX file that ends
  # after block 2 of 3 runs to its end all the same.
  dir <- job_folder("trial")
  prx <- readLines(file.path(dir, "trial.PRX"))
  block_3 <- grep("^ *3 *$", prx)[1]
  writeLines(prx[seq_len(block_3 - 1L)], file.path(dir, "trial.PRX"))
  x <- screen_both(dir, "trial")
  expect_identical(nrow(x$blocks), 2L)
  expect_identical(nrow(x$pairs), 2L * 15L)
  for (table in c("pairs", "locations")) expect_table(x, file.path(dir, "trial"), table)
})
