# The job's base (its path without extension) from a job prepared by
# prepare() or a path, with or without ".PRX".
job_base <- function(job) {
  if (inherits(job, "proxscreen_job")) return(job$job)
  if (inherits(job, "proxscreen")) return(job$job)
  if (!is.character(job) || length(job) != 1L || is.na(job) || !nzchar(job)) {
    stop("'job' is a job from prepare() or the path of a job without its extension, such as \"trials/wheat\"",
         call. = FALSE)
  }
  job <- sub("[.]PRX$", "", path.expand(job))
  file.path(normalizePath(dirname(job), mustWork = FALSE), basename(job))
}

check_settings <- function(similar_r, similar_sed, workspace) {
  if (!is.numeric(similar_r) || length(similar_r) != 1L || is.na(similar_r) || similar_r < -1 || similar_r > 1) {
    stop("'similar_r' is a correlation from -1 to 1", call. = FALSE)
  }
  if (!is.null(similar_sed) &&
      (!is.numeric(similar_sed) || length(similar_sed) != 1L || is.na(similar_sed) || similar_sed < 0 ||
       !is.finite(similar_sed))) {
    stop("'similar_sed' is an SED of 0 or more, or NULL", call. = FALSE)
  }
  if (is.null(workspace) || identical(workspace, "auto")) return(workspace)
  if (!is.numeric(workspace) || length(workspace) != 3L || anyNA(workspace) || any(workspace < 0) ||
      any(workspace != round(workspace))) {
    stop("'workspace' is \"auto\", NULL for the present capacities, or the capacities c(DZ, MZ, AZ) as whole numbers",
         call. = FALSE)
  }
  as.double(workspace)
}

# keep = : a keep file's path, or the locations by number or name.
keep_arguments <- function(keep) {
  if (is.null(keep)) return(list(file = NULL, lines = NULL))
  if (is.character(keep) && length(keep) == 1L && !is.na(keep) && file.exists(keep) && !dir.exists(keep)) {
    return(list(file = path.expand(keep), lines = NULL))
  }
  if (!(is.character(keep) || is.numeric(keep)) || anyNA(keep) || !length(keep)) {
    stop("'keep' is the path of a keep file, or the locations kept by number or name", call. = FALSE)
  }
  list(file = NULL, lines = enc2utf8(if (is.numeric(keep)) format(keep, scientific = FALSE, trim = TRUE) else keep))
}

# What the job is run with, as the library takes it.
job_settings <- function(similar_r, similar_sed, keep_args, workspace) {
  list(similar_r = as.double(similar_r), similar_sed = if (is.null(similar_sed)) NULL else as.double(similar_sed),
       keep_file = keep_args$file, keep_lines = keep_args$lines, workspace = workspace)
}

condition_of <- function(class, message) {
  structure(class = c(class, "error", "condition"), list(message = message, call = NULL))
}

# The job's warnings as R warnings, then its end as R's condition where it
# did not run to its end.
raise_ending <- function(done) {
  for (w in done$warnings) {
    warning(structure(class = c("proxscreen_warning", "warning", "condition"), list(message = w, call = NULL)))
  }
  switch(done$status,
         ok = invisible(NULL),
         refused = stop(condition_of("proxscreen_refusal", done$message)),
         keep = stop(condition_of(c("proxscreen_keep_error", "proxscreen_error"), done$message)),
         interrupted = stop(condition_of(c("proxscreen_interrupt", "proxscreen_error"), done$message)),
         stop(condition_of("proxscreen_error", done$message)))
}

# The five files of the job on `base`, its outputs in `output`.
five_files <- function(base, output) {
  out <- file.path(output, basename(base))
  c(paste0(base, c(".PRX", ".NAQ")), paste0(out, c(".ELM", ".EMA", ".MAE")))
}

output_folder <- function(output) {
  if (is.null(output)) {
    output <- tempfile("proxscreen-")
  } else if (!is.character(output) || length(output) != 1L || is.na(output)) {
    stop("'output' is the folder of the ELM, EMA and MAE files, or NULL for a temporary one", call. = FALSE)
  }
  if (!dir.exists(output)) dir.create(output, recursive = TRUE)
  normalizePath(output, mustWork = TRUE)
}

screen_job <- function(job, similar_r = 0.8, keep = NULL, workspace = "auto", similar_sed = NULL, output = NULL) {
  base <- job_base(job)
  workspace <- check_settings(similar_r, similar_sed, workspace)
  keep_args <- keep_arguments(keep)
  output <- output_folder(output)
  files <- five_files(base, output)
  done <- .run_job(enc2utf8(files), enc2utf8(base), FALSE, job_settings(similar_r, similar_sed, keep_args, workspace))
  raise_ending(done)
  t <- done$tables
  pairs <- t$pairs
  similar_columns <- c("year", "year_index", "block", "loc1", "loc1_name", "loc2", "loc2_name", "measure", "value",
                       "r", "r_low", "r_high", "n_genotypes", "n_locations", "n_years", "year_r", "loo_min_r",
                       "in_reduced")
  similar <- pairs[which(pairs$similar == 1L), similar_columns]
  rownames(similar) <- NULL
  structure(list(job = base, title = t$title, measure = t$measure, correlations = t$correlations,
                 judged = t$judged, dims = t$dims, blocks = t$blocks, locations = t$locations, pairs = pairs,
                 similar = similar, drop_order = t$drop_order, no_drop_order = t$no_drop_order,
                 keep = t$keep, kept = t$kept, groups = t$groups, leaves = t$leaves,
                 warnings = as.character(done$warnings),
                 files = stats::setNames(files[3:5], c("ELM", "EMA", "MAE")),
                 settings = list(similar_r = similar_r, similar_sed = similar_sed, keep = keep, workspace = workspace),
                 console = done$console),
            class = "proxscreen")
}

report <- function(x, file) {
  if (!inherits(x, "proxscreen")) stop("'x' is a screened job, as screen_job() returns it", call. = FALSE)
  if (!is.character(file) || length(file) != 1L || is.na(file) || !nzchar(file)) {
    stop("'file' is the path of the HTML report", call. = FALSE)
  }
  # The report is written beside a job of the same name in a folder of its
  # own, with the job's full names where they stand beside it, so that
  # the ELM, EMA and MAE files of `x` stay as they are.
  folder <- tempfile("proxscreen-report-")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE), add = TRUE)
  base <- file.path(folder, basename(x$job))
  names_file <- paste0(x$job, ".names.csv")
  if (file.exists(names_file)) file.copy(names_file, paste0(base, ".names.csv"))
  s <- x$settings
  keep_args <- keep_arguments(s$keep)
  files <- c(paste0(x$job, c(".PRX", ".NAQ")), paste0(base, c(".ELM", ".EMA", ".MAE")))
  done <- .run_job(enc2utf8(files), enc2utf8(base), TRUE,
                   job_settings(s$similar_r, s$similar_sed, keep_args, s$workspace))
  suppressWarnings(raise_ending(done))
  if (!file.copy(paste0(base, ".html"), file, overwrite = TRUE)) {
    stop(sprintf("the report could not be written to %s", file), call. = FALSE)
  }
  invisible(normalizePath(file))
}
