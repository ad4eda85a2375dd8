// The script's opening: the page's contract (what the report writer lays
// out and the script reads; "this file" there is the script joined from
// these parts), the start of the one closure every part lives in, the
// timing marks (timing), the two elements the viewer needs (app,
// dataElement), the element helper (el) and PageError, a fault of the page
// told in words.
// Takes nothing from the other parts.

/* proxscreen report: the interactive viewer of the reduced matrices.

THE PAGE (what the report writer produces; tests/report/page_harness.py builds
such a page from made-up data and is its executable description)

One self-contained HTML file, UTF-8, that fetches nothing. Its head holds
  <meta charset="utf-8">
  <meta http-equiv="Content-Security-Policy" content="default-src 'none';
    img-src data:; style-src 'unsafe-inline'; script-src 'sha256-H';
    require-trusted-types-for 'script'">
  <link rel="icon" href="data:,">
  <style> page.css, verbatim, then its end tag
where H is the base64 SHA-256 of this file's text exactly as it stands
inside its script element below: then no other script can run, whatever
a name holds, and no browser asks a server for an icon.

The body is the static part, readable without script and in print: a
warnings panel when the job warned, the title, the decision (which sites
to drop, on the evidence of the last block), the options, a table of
years, then
  <div id="ps-app" hidden></div>
where the script builds the viewer, then the status grid, per year a section
with a static picture of the heatmap inside an element of class "ps-static"
(an <img> or an SVG) and the eliminated locations with their reasons, the
groups of similar sites and the similar pairs of each year. Every element
that stands for one location carries data-loc="N", N its number in the PRX
file, from 1; every element that stands for a pair data-pair="I J", which
the viewer shows in the last year when it is clicked.
The script unhides #ps-app and adds class "ps-live" to <html>, under which
page.css hides .ps-static on screen; print shows the static pictures and
hides the viewer. Without script, or when the data cannot be read, the page
stays as it is (the viewer then says why in #ps-app).

At the end of <body>, in this order:

  <script type="application/json" id="ps-data"> JSON, then the end tag.
  The JSON has every "<" written \u003c, so that neither an end tag nor the
  opening of an HTML comment can occur in it. Fields:
    format: 1
    title: the job title (may be empty)
    measure: "r" or "sed"
    locations: the names by location number (index 0 is location 1),
      trailing blanks removed, each location's full name where the job
      has them; an empty name shows as "#N"
    palette: {
      scale: 256 colours as one string of 6-hex-digit groups, sampled
        evenly by the writer from its own colour functions: for r over
        [-1, 1], for SED over its scale from 0 to the top (the script sets
        the top, below). A value v on a scale [lo, hi] takes colour
        round(255 (v - lo) / (hi - lo)), clamped to 0 .. 255.
      counts: 256 colours as above for the year counts, from 1 year (light)
        to the most (dark)
      empty: "#rrggbb", a cell whose year count is 0
      diagonal: "#rrggbb", the SED diagonal (each location's own r)
      outside: "#rrggbb", a value outside the measure's domain: r outside
        [-1, 1], a negative SED off the diagonal, a value that is not finite;
        never folded into the scale
      highlight: "#rrggbb", the sites found by the search
    }
    years: one entry per year block, in file order:
      block: 1, 2, ... (the number in the id of its cells, below)
      index: the year index of the block; name: the year's name (may be "")
      status: per location, 1 retained, 0 eliminated, -1 no comparisons
      retained: the location numbers with status 1, ascending; m of them:
        the rows of the reduced matrix
      leaves: positions into retained, top to bottom: the leaf order of
        average-linkage clustering
      merges: m - 1 rows [a, b, height, size] as SciPy's linkage gives them
        over the positions 0 .. m-1; cluster m + k is the one merge k made;
        the leaf order is the walk from the root taking a before b
      uncompared: the merges (by k) whose two clusters have no pair with
        year comparisons: their height is no distance between compared
        sites, and they are drawn apart (may be absent: none)
      widths: [wg, wl, wy], bytes per genotype, location and year count:
        1, 2 or 4 (signed little-endian)
      max: for SED, the largest SED between two distinct retained locations
        in a non-empty cell, finite and not negative (null when there is
        none); null for r. The shared SED scale runs from 0 to the largest
        max of all years, so that the first year draws before the others
        are read
      eliminations: [{loc, order, g, l, y, empty_cells, reason}]
      groups: arrays of location numbers, each a group of two or more
        similar sites
      threshold: the threshold of similar pairs (T for r, the SED D for
        SEDs as read), or null when there is none
    warnings: the job's warning lines (may be empty)

  <script type="application/octet-stream" id="ps-cells-B"
          data-encoding="deflate"> BASE64, then the end tag
  one per year block (B its block number). data-encoding is "deflate" for a
  zlib stream (RFC 1950) or "none"; the base64 may be wrapped. Decoded,
  with m = retained.length and n = m (m + 1) / 2 cells of the lower
  triangle over the retained locations in ascending order (cell (a, b),
  b <= a, 0-based positions into retained, at a (a + 1) / 2 + b):
    the values as float32 in 4 byte planes (plane k holds byte k of every
      little-endian float32, the planes one after another), to 4
      significant digits or better, which is what the viewer shows,
    n genotype counts of wg bytes, n location counts of wl bytes,
    n year counts of wy bytes.
  A cell is empty when its year count is 0, whatever its value. For SED the
  diagonal holds each location's own r: drawn in palette.diagonal, shown on
  hover as "own r", never part of the SED scale.

  The scales the viewer draws on: shared by all years, r on [-1, 1], SED
  on [0, the largest max], year counts on [1, the number of year blocks];
  each year its own, r on [-a, a] with a the year's largest |r| between
  distinct locations, SED on [0, its max], year counts on [1, its most].
  A value inside the domain beyond its scale takes the nearer end.

  <script> this file, verbatim (it holds neither an end tag nor the opening
  of an HTML comment), then the end tag.

For tools and tests the script leaves window.psTiming (performance.now()
marks: script, parsed, decoded[B], firstDraw, allDecoded, shown (the
first view drawn, or the reason it cannot be, given); steps[B], the
milliseconds spent on base64 and inflate; draws, the milliseconds of each
redraw and of it on one-pixel-a-cell bitmaps) and window.psPage (the
viewer's state and where its cells are on the screen). Outside #ps-app it
changes classes alone: "ps-live" on <html>, "ps-hit" on the data-loc
elements of the sites found, and the property --ps-highlight.

Names are shown through textContent or drawn on the canvas, never parsed
as markup.
*/
"use strict";
(() => {
  const timing = { script: performance.now(), decoded: {}, steps: {}, draws: [] };
  window.psTiming = timing;

  const app = document.getElementById("ps-app");
  const dataElement = document.getElementById("ps-data");
  if (!app || !dataElement) return;

  // ---- small DOM helpers: elements made with text, never from markup ----
  function el(tag, attrs, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (v === false || v === null || v === undefined) continue;
      if (k === "text") e.textContent = v;
      else e.setAttribute(k, v === true ? "" : String(v));
    }
    for (const c of children) if (c !== null && c !== undefined) e.append(c);
    return e;
  }

  class PageError extends Error {}
