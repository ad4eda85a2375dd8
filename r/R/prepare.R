column_words <- c("year", "location", "genotype", "value", "trial")

# A message of the library that names an option of the command line, in
# the words of prepare()'s arguments.
in_argument_words <- function(message) {
  gsub("with --(year|location|genotype|value|trial) COL", "with \\1 = \"COL\"", message)
}

# The job's three files: <job>.PRX, <job>.NAQ and <job>.names.csv, with
# `job` a path without extension; NULL for a fresh temporary folder.
job_files <- function(job, name) {
  if (is.null(job)) {
    folder <- tempfile("proxscreen-")
    dir.create(folder)
    job <- file.path(folder, name)
  } else {
    if (!is.character(job) || length(job) != 1L || is.na(job) || !nzchar(job)) {
      stop("prepare(): 'job' is the path of the job without its extension, such as \"trials/wheat\"", call. = FALSE)
    }
    job <- sub("[.]PRX$", "", job)
    folder <- dirname(job)
    if (!dir.exists(folder)) dir.create(folder, recursive = TRUE)
  }
  job <- file.path(normalizePath(dirname(job), mustWork = TRUE), basename(job))
  list(job = job, files = c(paste0(job, ".PRX"), paste0(job, ".NAQ"), paste0(job, ".names.csv")))
}

check_number <- function(x, what, ok) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || !ok(x)) {
    stop(sprintf("prepare(): '%s' %s", deparse(substitute(x)), what), call. = FALSE)
  }
  x
}

column_choice <- function(year, location, genotype, value, trial) {
  given <- list(year, location, genotype, value, trial)
  for (k in seq_along(given)) {
    g <- given[[k]]
    if (!is.null(g) && (!is.character(g) || length(g) != 1L || is.na(g))) {
      stop(sprintf("prepare(): '%s' names the %s's column by its name, as one text", column_words[k],
                   column_words[k]), call. = FALSE)
    }
  }
  vapply(given, function(g) if (is.null(g)) NA_character_ else g, "")
}

# The data frame's columns as the library takes them: names as text, the
# values as reals.
data_columns <- function(data, at, table) {
  text <- function(k) {
    if (is.na(at[k])) return(NULL)
    column <- data[[at[k]]]
    out <- if (is.factor(column)) as.character(column) else as.character(column)
    missing <- which(is.na(out))
    if (length(missing)) {
      stop(sprintf("proxscreen: %s:%d: missing field: column \"%s\" is NA; every row names its %s; nothing was prepared",
                   table, missing[1L], names(data)[at[k]], column_words[k]), call. = FALSE)
    }
    enc2utf8(out)
  }
  values <- data[[at[4L]]]
  if (!is.numeric(values) && !(is.logical(values) && all(is.na(values)))) {
    stop(sprintf("prepare(): the value column \"%s\" of %s is of type %s, not numbers", names(data)[at[4L]], table,
                 typeof(values)), call. = FALSE)
  }
  list(year = text(1L), location = text(2L), genotype = text(3L), trial = text(5L), value = as.double(values))
}

prepare <- function(data, year = NULL, location = NULL, genotype = NULL, value = NULL, trial = NULL,
                    min_genotypes = 5, own_r = 0.999, weighted = TRUE, measure = c("sed", "r"), title = NULL,
                    job = NULL) {
  measure <- match.arg(measure)
  check_number(min_genotypes, "is a whole number of 1 or more",
               function(n) n >= 1 && n == round(n) && n <= .Machine$integer.max)
  check_number(own_r, "is a correlation above -1 and below 1", function(r) r > -1 && r < 1)
  if (!is.logical(weighted) || length(weighted) != 1L || is.na(weighted)) {
    stop("prepare(): 'weighted' is TRUE or FALSE", call. = FALSE)
  }
  if (!is.null(title) && (!is.character(title) || length(title) != 1L || is.na(title))) {
    stop("prepare(): 'title' is one text", call. = FALSE)
  }
  choice <- column_choice(year, location, genotype, value, trial)
  from_file <- is.character(data) && length(data) == 1L
  if (!from_file && !is.data.frame(data)) {
    stop("prepare(): 'data' is a data frame or the path of a CSV table", call. = FALSE)
  }
  table <- if (from_file) path.expand(data) else paste(deparse(substitute(data)), collapse = " ")
  name <- if (from_file) sub("[.][^.]*$", "", basename(table)) else "job"
  files <- job_files(job, name)
  options <- list(table = table, min_genotypes = as.integer(min_genotypes), own_r = own_r, weighted = weighted,
                  correlations = measure == "r", title = title)
  done <- if (from_file) {
    .prepare_file(options, choice, files$files)
  } else {
    resolved <- .resolve_columns(enc2utf8(names(data)), choice)
    if (nzchar(resolved$problem)) stop(in_argument_words(paste0("prepare(): ", resolved$problem)), call. = FALSE)
    headers <- names(data)[resolved$at]
    headers[is.na(headers)] <- ""
    .prepare_columns(options, data_columns(data, resolved$at, table), enc2utf8(headers), files$files)
  }
  if (done$status == "fatal") stop(prepare_error(done$message))
  if (nzchar(done$column_problem)) stop(in_argument_words(paste0("prepare(): ", done$column_problem)), call. = FALSE)
  done$status <- NULL
  done$column_problem <- NULL
  structure(list(job = files$job, files = stats::setNames(files$files, c("PRX", "NAQ", "names")), table = table,
                 summary = unlist(done)),
            class = "proxscreen_job")
}

prepare_error <- function(message) {
  structure(class = c("proxscreen_error", "error", "condition"), list(message = message, call = NULL))
}

print.proxscreen_job <- function(x, ...) {
  s <- x$summary
  cat(sprintf("Job %s, prepared from %s\n", x$job, x$table))
  cat(sprintf("  %g years, %g locations, %g genotypes, %g trials; %g rows, %g missing values skipped\n",
              s[["years"]], s[["locations"]], s[["genotypes"]], s[["trials"]], s[["rows"]], s[["missing"]]))
  cat(sprintf("  %g comparisons, %g pairs with too few common genotypes, %g pairs whose means do not vary\n",
              s[["comparisons"]], s[["too_few"]], s[["constant"]]))
  cat("  files:", paste(basename(x$files), collapse = ", "), "\n")
  cat("Screen it with screen_job().\n")
  invisible(x)
}
