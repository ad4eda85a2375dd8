# The place of block `block` (the `block` column) among the job's blocks;
# NULL for the last.
block_place <- function(x, block) {
  if (!nrow(x$blocks)) stop("the job has no year blocks", call. = FALSE)
  if (is.null(block)) return(nrow(x$blocks))
  at <- match(block, x$blocks$block)
  if (length(block) != 1L || is.na(at)) {
    stop(sprintf("'block' is one of the job's blocks, %s", paste(range(x$blocks$block), collapse = " to ")),
         call. = FALSE)
  }
  at
}

# The retained locations of a block, ascending, with their labels, and the
# values of their cells as a square matrix (NA for an empty cell).
reduced_matrix <- function(x, place) {
  b <- x$blocks$block[place]
  l <- x$locations[x$locations$block == b & x$locations$status == "retained", c("loc", "label")]
  p <- x$pairs[x$pairs$block == b & x$pairs$in_reduced == 1L, c("loc1", "loc2", "value")]
  n <- nrow(l)
  m <- matrix(if (x$measure == "sed") 0 else 1, n, n, dimnames = list(l$label, l$label))
  a <- match(p$loc1, l$loc)
  z <- match(p$loc2, l$loc)
  m[cbind(a, z)] <- p$value
  m[cbind(z, a)] <- p$value
  list(locations = l$loc, labels = l$label, values = m)
}

# stats::as.dist() takes no further arguments; this generic takes the block
# and hands every other object to it.
as.dist <- function(m, diag = FALSE, upper = FALSE, ...) UseMethod("as.dist")

as.dist.default <- function(m, diag = FALSE, upper = FALSE, ...) stats::as.dist(m, diag = diag, upper = upper)

as.dist.proxscreen <- function(m, diag = FALSE, upper = FALSE, block = NULL, ...) {
  place <- block_place(m, block)
  r <- reduced_matrix(m, place)
  d <- if (m$measure == "sed") r$values else 1 - r$values
  out <- d[lower.tri(d)]
  structure(out, Size = length(r$labels), Labels = r$labels, Diag = diag, Upper = upper,
            method = if (m$measure == "sed") "SED" else "1 - r", call = match.call(), class = "dist")
}

measure_words <- function(x) {
  if (x$measure == "sed") {
    if (x$correlations) "SEDs converted from correlations" else "SEDs as read"
  } else {
    "correlations"
  }
}

print.proxscreen <- function(x, ...) {
  d <- x$dims
  cat(sprintf("proxscreen job %s: %s\n", basename(x$job), x$title))
  cat(sprintf("%d years, %d locations, %d genotypes; values are %s\n", d[["years"]], d[["locations"]],
              d[["genotypes"]], measure_words(x)))
  cat("\nBlocks (eliminated: dropped for missing comparisons, not for being redundant):\n")
  print(x$blocks, row.names = FALSE)
  gone <- x$locations[x$locations$status == "eliminated", c("block", "year", "loc_name", "reason")]
  if (nrow(gone)) {
    cat(sprintf("\nEliminated, %d in all:\n", nrow(gone)))
    shown <- utils::head(gone, 10L)
    cat(sprintf("  block %d (%s): %s, %s\n", shown$block, shown$year, shown$loc_name, shown$reason), sep = "")
    if (nrow(gone) > 10L) cat(sprintf("  ... and %d more (x$locations)\n", nrow(gone) - 10L))
  }
  print_similar(x)
  print_drops(x)
  if (length(x$warnings)) cat(sprintf("\n%d warning lines (x$warnings)\n", length(x$warnings)))
  cat("\nFiles:", paste(x$files, collapse = ", "), "\n")
  invisible(x)
}

print_similar <- function(x) {
  if (!nrow(x$blocks)) return(invisible())
  last <- x$blocks$block[nrow(x$blocks)]
  s <- x$similar[x$similar$block == last, ]
  if (!x$judged) {
    cat("\nNo pair is judged similar: the job's values are SEDs as read; give similar_sed to judge them.\n")
    return(invisible())
  }
  cat(sprintf("\nSimilar pairs of the last block (block %d): %d, %d of them between retained sites\n", last,
              nrow(s), sum(s$in_reduced == 1L)))
  if (!nrow(s)) return(invisible())
  s <- utils::head(s[order(-s$r_low, s$loc1, s$loc2), ], 10L)
  cat(sprintf("  %s - %s: r %.3f [%.3f, %.3f], %d genotypes, %d years\n", s$loc1_name, s$loc2_name, s$r,
              s$r_low, s$r_high, s$n_genotypes, s$n_years), sep = "")
}

print_drops <- function(x) {
  o <- x$drop_order
  if (!nrow(o)) {
    if (nzchar(x$no_drop_order)) cat(sprintf("\nNo drop order: %s\n", x$no_drop_order))
    return(invisible())
  }
  first_lost <- match(0L, o$similar)
  cat(sprintf("\nDrop order of block %d: %d steps; ", o$block[1L], nrow(o)))
  if (is.na(first_lost)) {
    cat("every site dropped is similar to a site kept\n")
  } else if (first_lost == 1L) {
    cat("the first site dropped is already not similar to any site kept\n")
  } else {
    cat(sprintf("the first %d sites dropped are each similar to a site kept (coverage %.3f with %d sites)\n",
                first_lost - 1L, o$coverage[first_lost - 1L], o$sites_kept[first_lost - 1L]))
  }
  shown <- utils::head(o, 5L)
  cat(sprintf("  step %d: %s, nearest %s (r %.3f), coverage %.3f\n", shown$step, shown$loc_name,
              shown$nearest_name, shown$r, shown$coverage), sep = "")
  if (!is.null(x$keep)) {
    cat(sprintf("Proposed network: %d sites kept, %d left out, coverage %s\n", length(x$kept), nrow(x$keep),
                if (nrow(x$keep)) format(x$keep$coverage[1L], digits = 4) else "1"))
  }
}

summary.proxscreen <- function(object, ...) {
  o <- object$drop_order
  lost <- match(0L, o$similar)
  structure(list(job = basename(object$job), title = object$title, measure = measure_words(object),
                 dims = object$dims, blocks = object$blocks,
                 status = table(factor(object$locations$status, c("retained", "eliminated", "no_comparisons")),
                                object$locations$block, dnn = c("status", "block")),
                 similar = nrow(object$similar), groups = length(unique(object$groups$group)),
                 can_drop = if (!nrow(o)) NA_integer_ else if (is.na(lost)) nrow(o) else lost - 1L,
                 warnings = length(object$warnings)),
            class = "summary.proxscreen")
}

print.summary.proxscreen <- function(x, ...) {
  cat(sprintf("proxscreen job %s: %s\n%d years, %d locations, %d genotypes; %s\n", x$job, x$title,
              x$dims[["years"]], x$dims[["locations"]], x$dims[["genotypes"]], x$measure))
  cat("\nLocations by status and block:\n")
  print(x$status)
  cat(sprintf("\nSimilar pairs over all blocks: %d; groups of similar sites in the last block: %d\n", x$similar,
              x$groups))
  if (!is.na(x$can_drop)) {
    cat(sprintf("Sites that can go, each similar to a site kept: %d\n", x$can_drop))
  }
  if (x$warnings) cat(sprintf("Warning lines: %d\n", x$warnings))
  invisible(x)
}
