# The report's colours off the scale: an empty cell, the SED diagonal (each
# location's own r) and a value outside the measure's domain.
off_scale <- c(empty = "#a0a0a0", diagonal = "#e8e8e8", outside = "#000000")

# The largest SED between two retained locations of all blocks: the top
# of the scale every block shares, as in the report.
largest_sed <- function(x) {
  v <- x$pairs$value[x$pairs$in_reduced == 1L]
  v <- v[is.finite(v) & v >= 0]
  if (length(v)) max(v) else NA_real_
}

# Each cell's colour as a position among the scale's 256 colours and then
# the three off the scale.
colour_index <- function(x, values) {
  sed <- x$measure == "sed"
  t <- if (sed) values / largest_sed(x) else (values + 1) / 2
  index <- pmin(pmax(round(t * 255), 0), 255) + 1
  outside <- !is.finite(values) | (if (sed) values < 0 else abs(values) > 1)
  index[outside] <- 259
  index[is.na(values)] <- 257
  index
}

plot_heatmap <- function(x, place, ...) {
  r <- reduced_matrix(x, place)
  n <- length(r$labels)
  b <- x$blocks[place, ]
  if (!n) {
    graphics::plot.new()
    graphics::title(sprintf("Block %d (%s): no location retained", b$block, b$year))
    return(invisible())
  }
  order <- x$leaves[[place]]
  v <- r$values[order, order, drop = FALSE]
  index <- matrix(colour_index(x, v), n, n)
  if (x$measure == "sed") diag(index) <- 258
  colours <- c(.scale_colours(x$measure == "sed"), off_scale)
  labels <- r$labels[order]
  old <- graphics::par(mar = c(1, 1, 3, 1) + if (n <= 60) c(6, 6, 0, 0) else 0)
  on.exit(graphics::par(old))
  # Rows from the top as the report draws them: image() counts y upwards.
  graphics::image(seq_len(n), seq_len(n), t(index[n:1, , drop = FALSE]), col = colours, breaks = 0:259 + 0.5,
                  axes = FALSE, xlab = "", ylab = "", useRaster = n > 60, ...)
  if (n <= 60) {
    graphics::axis(1, seq_len(n), labels, las = 2, cex.axis = 0.7, tick = FALSE)
    graphics::axis(2, seq_len(n), rev(labels), las = 1, cex.axis = 0.7, tick = FALSE)
  }
  scale <- if (x$measure == "sed") sprintf("SED, 0 to %.4g", largest_sed(x)) else "r, -1 to 1"
  graphics::title(sprintf("Block %d (%s): %d sites in the clustering's leaf order; %s", b$block, b$year, n, scale),
                  cex.main = 0.9)
  graphics::box()
}

plot_drop <- function(x, ...) {
  o <- x$drop_order
  if (!nrow(o)) {
    graphics::plot.new()
    graphics::title(paste("No drop order:", x$no_drop_order), cex.main = 0.8)
    return(invisible())
  }
  kept <- c(o$sites_kept[1L] + 1L, o$sites_kept)
  coverage <- c(1, o$coverage)
  smallest <- c(1, o$smallest_cover)
  graphics::plot(kept, coverage, type = "b", pch = 20, xlim = rev(range(kept)),
                 ylim = range(c(coverage, smallest), na.rm = TRUE), xlab = "sites kept",
                 ylab = "coverage and smallest cover", main = sprintf("Drop order of block %d", o$block[1L]), ...)
  graphics::lines(kept, smallest, type = "b", pch = 1, lty = 2)
  lost <- match(0L, o$similar)
  if (!is.na(lost)) {
    graphics::abline(v = o$sites_kept[lost], col = "#e6007e", lty = 3)
    graphics::mtext("first site dropped that no kept site is similar to", side = 3, line = 0.2, cex = 0.7,
                    col = "#e6007e")
  }
  graphics::legend("bottomleft", c("coverage", "smallest cover"), lty = c(1, 2), pch = c(20, 1), bty = "n")
}

plot_status <- function(x, ...) {
  l <- x$locations
  L <- x$dims[["locations"]]
  blocks <- x$blocks$block
  code <- match(l$status, c("no_comparisons", "eliminated", "retained"))
  grid <- matrix(code, nrow = length(blocks), ncol = L, byrow = TRUE)
  colours <- c("#d9d9d9", "#e08214", "#2166ac")
  old <- graphics::par(mar = c(4, if (L <= 60) 8 else 4, 3, 1))
  on.exit(graphics::par(old))
  graphics::image(seq_along(blocks), seq_len(L), grid[, L:1, drop = FALSE], col = colours, breaks = 0:3 + 0.5,
                  axes = FALSE, xlab = "year", ylab = if (L <= 60) "" else "location", useRaster = L > 60, ...)
  graphics::axis(1, seq_along(blocks), x$blocks$year, las = 2, cex.axis = 0.7, tick = FALSE)
  if (L <= 60) {
    names <- l$loc_name[seq_len(L)]
    graphics::axis(2, seq_len(L), rev(names), las = 1, cex.axis = 0.7, tick = FALSE)
  }
  graphics::title("Locations by year: retained, eliminated, no comparisons", cex.main = 0.9)
  graphics::legend("topright", c("retained", "eliminated", "no comparisons"), fill = rev(colours), bty = "n",
                   cex = 0.7, inset = c(0, -0.08), xpd = TRUE, horiz = TRUE)
}

plot.proxscreen <- function(x, y, type = c("heatmap", "drop", "status"), block = NULL, ...) {
  type <- match.arg(type)
  switch(type,
         heatmap = plot_heatmap(x, block_place(x, block), ...),
         drop = plot_drop(x, ...),
         status = plot_status(x, ...))
  invisible(x)
}
