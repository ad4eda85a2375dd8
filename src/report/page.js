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
warnings panel when the job warned, the title, the options, a table of years,
then
  <div id="ps-app" hidden></div>
where the script builds the viewer, then the status grid, per year a section
with a static picture of the heatmap inside an element of class "ps-static"
(an <img> or an SVG) and the eliminated locations with their reasons, the
groups of similar sites and the close pairs. Every element that stands for
one location carries data-loc="N", N its number in the PRX file, from 1.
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
      trailing blanks removed; an empty name shows as "#N"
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
      threshold: the closeness threshold used in that block, or null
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

  // ---- reading the data ----
  const HEX = /^#[0-9a-fA-F]{6}$/;
  const LITTLE = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

  // A colour as ImageData's 32-bit pixel of this machine's byte order.
  function pixelOf(hex) {
    const r = parseInt(hex.slice(1, 3), 16), g = parseInt(hex.slice(3, 5), 16), b = parseInt(hex.slice(5, 7), 16);
    return LITTLE ? ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0 : ((r << 24) | (g << 16) | (b << 8) | 255) >>> 0;
  }

  function stops(text, what) {
    if (typeof text !== "string" || !/^(?:[0-9a-fA-F]{6}){256}$/.test(text))
      throw new PageError(`palette.${what} is not 256 colours of six hex digits`);
    const hex = [], px = new Uint32Array(256);
    for (let k = 0; k < 256; ++k) {
      hex.push("#" + text.slice(6 * k, 6 * k + 6));
      px[k] = pixelOf(hex[k]);
    }
    return { hex, px };
  }

  function colour(hex, what) {
    if (typeof hex !== "string" || !HEX.test(hex)) throw new PageError(`palette.${what} is not a colour #rrggbb`);
    return { hex, px: pixelOf(hex) };
  }

  function intArray(a, what) {
    if (!Array.isArray(a) || !a.every(Number.isInteger)) throw new PageError(`${what} is not a list of whole numbers`);
    return a;
  }

  function readData() {
    let d;
    try {
      d = JSON.parse(dataElement.textContent);
    } catch (e) {
      throw new PageError("the viewer's data is not JSON: " + e.message);
    }
    if (!d || d.format !== 1) throw new PageError("the viewer's data is of a format this page cannot read");
    if (d.measure !== "r" && d.measure !== "sed") throw new PageError("the measure is neither r nor sed");
    const names = Array.isArray(d.locations) ? d.locations.map((s) => String(s ?? "")) : [];
    const p = d.palette || {};
    const palette = {
      scale: stops(p.scale, "scale"),
      counts: stops(p.counts, "counts"),
      empty: colour(p.empty, "empty"),
      diagonal: colour(p.diagonal, "diagonal"),
      outside: colour(p.outside, "outside"),
      highlight: colour(p.highlight, "highlight"),
    };
    if (!Array.isArray(d.years) || !d.years.length) throw new PageError("the job has no year blocks");
    if (typeof DecompressionStream !== "function" && document.querySelector('script[data-encoding="deflate"]'))
      throw new PageError("this browser cannot inflate the compressed cells (it has no DecompressionStream)");
    const L = names.length;
    const years = d.years.map((y, k) => {
      const what = `year ${k + 1}`;
      const retained = intArray(y.retained, what + " retained");
      const m = retained.length;
      const leaves = intArray(y.leaves, what + " leaves");
      const widths = intArray(y.widths, what + " widths");
      if (!Number.isInteger(y.block)) throw new PageError(what + " has no block number");
      if (retained.some((v, i) => v < 1 || v > L || (i > 0 && v <= retained[i - 1])))
        throw new PageError(what + ": retained is not ascending location numbers");
      if (leaves.length !== m || new Set(leaves).size !== m || leaves.some((v) => v < 0 || v >= m))
        throw new PageError(what + ": leaves are not an order of the retained locations");
      if (widths.length !== 3 || widths.some((w) => w !== 1 && w !== 2 && w !== 4))
        throw new PageError(what + ": widths are not three of 1, 2 and 4");
      const merges = Array.isArray(y.merges) ? y.merges : [];
      if (m > 0 && merges.length !== m - 1) throw new PageError(what + ": there are not m - 1 merges");
      // Where each location stands in this year: its position in retained
      // and its row in the leaf order, -1 when not retained.
      const pos = new Int32Array(L + 1).fill(-1), row = new Int32Array(L + 1).fill(-1);
      retained.forEach((loc, i) => (pos[loc] = i));
      leaves.forEach((p2, i) => (row[retained[p2]] = i));
      return {
        block: y.block,
        index: y.index,
        name: String(y.name ?? ""),
        title: String(y.name ?? "").trimEnd() || `Year ${y.index}`,
        status: Array.isArray(y.status) ? y.status : [],
        retained,
        leaves,
        merges,
        widths,
        max: typeof y.max === "number" && y.max > 0 ? y.max : null,
        eliminations: Array.isArray(y.eliminations) ? y.eliminations : [],
        pos,
        row,
        cells: null, // once read: {values, g, l, y, absMax, yMax}
        failed: null,
      };
    });
    return { title: String(d.title ?? ""), sed: d.measure === "sed", names, palette, years };
  }

  // ---- decoding the cells ----
  function base64Bytes(text) {
    if (typeof Uint8Array.fromBase64 === "function") {
      try {
        return Uint8Array.fromBase64(text); // skips white space too
      } catch (e) {
        throw new PageError("its base64 is damaged");
      }
    }
    let bin;
    try {
      bin = atob(text); // skips the white space of wrapped lines
    } catch (e) {
      throw new PageError("its base64 is damaged");
    }
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; ++i) out[i] = bin.charCodeAt(i);
    return out;
  }

  async function inflate(bytes) {
    if (typeof DecompressionStream !== "function")
      throw new PageError("this browser cannot inflate compressed data (no DecompressionStream)");
    try {
      const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch (e) {
      throw new PageError("its zlib stream is damaged");
    }
  }

  // n signed little-endian integers of w bytes from bytes[at], copied so
  // that the typed array is aligned.
  function integers(bytes, at, w, n) {
    const part = bytes.slice(at, at + w * n);
    if (LITTLE) return w === 1 ? new Int8Array(part.buffer) : w === 2 ? new Int16Array(part.buffer) : new Int32Array(part.buffer);
    const view = new DataView(part.buffer), out = new Int32Array(n);
    for (let i = 0; i < n; ++i) out[i] = w === 1 ? view.getInt8(i) : w === 2 ? view.getInt16(2 * i, true) : view.getInt32(4 * i, true);
    return out;
  }

  async function decode(year) {
    const source = document.getElementById("ps-cells-" + year.block);
    if (!source) throw new PageError("the page holds no cells for it");
    const encoding = source.getAttribute("data-encoding") || "none";
    if (encoding !== "deflate" && encoding !== "none") throw new PageError(`its cells have an unknown encoding "${encoding}"`);
    const t0 = performance.now();
    let bytes = base64Bytes(source.textContent);
    const t1 = performance.now();
    if (encoding === "deflate") bytes = await inflate(bytes);
    timing.steps[year.block] = { base64: t1 - t0, inflate: performance.now() - t1 };
    const m = year.retained.length, n = (m * (m + 1)) / 2;
    const [wg, wl, wy] = year.widths;
    const expected = n * (4 + wg + wl + wy);
    if (bytes.length !== expected)
      throw new PageError(`its cells hold ${bytes.length} bytes where ${m} retained locations need ${expected}`);
    const interleaved = new Uint8Array(4 * n);
    for (let k = 0; k < 4; ++k) {
      const plane = bytes.subarray(k * n, (k + 1) * n);
      for (let i = 0, o = k; i < n; ++i, o += 4) interleaved[o] = plane[i];
    }
    let values;
    if (LITTLE) {
      values = new Float32Array(interleaved.buffer);
    } else {
      const view = new DataView(interleaved.buffer);
      values = new Float32Array(n);
      for (let i = 0; i < n; ++i) values[i] = view.getFloat32(4 * i, true);
    }
    const g = integers(bytes, 4 * n, wg, n);
    const l = integers(bytes, 4 * n + wg * n, wl, n);
    const y = integers(bytes, 4 * n + (wg + wl) * n, wy, n);
    // The year's own scales: for r the largest |r| between distinct
    // locations, for the year counts the most years behind a cell.
    let absMax = 0, yMax = 0;
    for (let a = 0, i = 0; a < m; ++a) {
      for (let b = 0; b <= a; ++b, ++i) {
        if (y[i] > yMax) yMax = y[i];
        const v = values[i];
        if (a !== b && y[i] !== 0 && v >= -1 && v <= 1 && Math.abs(v) > absMax) absMax = Math.abs(v);
      }
    }
    return { values, g, l, y, absMax, yMax };
  }

  // ---- the viewer's state ----
  let data;
  try {
    data = readData();
  } catch (e) {
    fail(e);
    return;
  }
  timing.parsed = performance.now();

  const state = {
    year: 0, // index into data.years
    compare: -1, // the other year's index, -1 when none
    view: "values", // or "years"
    shared: true, // one colour scale for all years
    zoom: { r0: 0, c0: 0, k: 0 }, // rows r0.., columns c0.., k of each; k 0: the whole matrix
    cursor: null, // {row, col}: the keyboard's cell
    hover: null, // {row, col, panel}
    found: [], // location numbers the search found
  };

  const decoding = new Map();
  function cellsOf(year) {
    if (!decoding.has(year)) {
      decoding.set(
        year,
        decode(year).then(
          (cells) => {
            year.cells = cells;
            timing.decoded[year.block] = performance.now();
            return cells;
          },
          (e) => {
            year.failed = e instanceof PageError ? e.message : String(e);
            return null;
          },
        ),
      );
    }
    return decoding.get(year);
  }

  // ---- the viewer's elements ----
  const ui = {};
  function build() {
    const yearOptions = () =>
      data.years.map((y, k) => el("option", { value: k, text: `Year ${y.index}: ${y.title}` }));
    ui.year = el("select", { id: "ps-year", "aria-label": "year" }, ...yearOptions());
    ui.compare = el(
      "select",
      { id: "ps-compare", "aria-label": "compare with year" },
      el("option", { value: -1, text: "no other year" }),
      ...yearOptions(),
    );
    ui.view = el(
      "select",
      { id: "ps-view", "aria-label": "what the colours show" },
      el("option", { value: "values", text: data.sed ? "SED" : "r" }),
      el("option", { value: "years", text: "years of comparisons" }),
    );
    ui.scale = el("button", { type: "button", id: "ps-scale", "aria-pressed": "true", text: "One scale for all years" });
    ui.reset = el("button", { type: "button", id: "ps-reset", text: "Reset zoom" });
    ui.search = el("input", {
      type: "search",
      id: "ps-search",
      placeholder: "name or number",
      autocomplete: "off",
      spellcheck: "false",
      "aria-describedby": "ps-found",
    });
    ui.found = el("span", { id: "ps-found", role: "status" });
    ui.legend = el("div", { id: "ps-legend", class: "ps-legend" });
    ui.note = el("p", { id: "ps-note", class: "note", role: "status" });
    ui.base = el("canvas", { id: "ps-heat", class: "ps-base" });
    ui.over = el("canvas", {
      id: "ps-over",
      class: "ps-over",
      tabindex: 0,
      role: "application",
      "aria-roledescription": "heatmap",
      "aria-label": "heatmap: arrow keys move a cell cursor, + and - zoom, 0 or Escape resets",
      "aria-describedby": "ps-tip",
    });
    ui.tip = el("div", { id: "ps-tip", class: "ps-tip", role: "tooltip", hidden: true });
    ui.figure = el("div", { class: "ps-figure" }, ui.base, ui.over, ui.tip);
    const label = (text, control) => el("label", {}, el("span", { text }), control);
    app.append(
      el("h2", { text: "Heatmaps of the reduced matrices" }),
      el(
        "div",
        { class: "ps-bar" },
        label("Year", ui.year),
        label("Compare with", ui.compare),
        label("Colours", ui.view),
        ui.scale,
        ui.reset,
        el("span", { class: "ps-find" }, label("Find a site", ui.search), ui.found),
      ),
      ui.legend,
      ui.note,
      ui.figure,
      el("p", {
        class: "note",
        text:
          "Hover a cell for the pair and its comparisons. Zoom with the wheel or by dragging a rectangle; " +
          "Shift and drag moves the zoomed view. On the focused heatmap the arrow keys move a cursor, + and - zoom, " +
          "0 or Escape resets.",
      }),
    );
    app.hidden = false;
    document.documentElement.style.setProperty("--ps-highlight", data.palette.highlight.hex);
    document.documentElement.classList.add("ps-live");
    ui.octx = ui.over.getContext("2d");
  }

  function fail(e) {
    const message = e instanceof PageError ? e.message : "the viewer stopped: " + (e && e.message ? e.message : e);
    document.documentElement.classList.remove("ps-live");
    app.replaceChildren(el("p", { class: "note", text: `The interactive view is not available: ${message}. The pictures below show every year.` }));
    app.hidden = false;
  }

  // ---- scales and colours ----
  const sharedSedMax = Math.max(0, ...data.years.map((y) => y.max || 0)) || 1;

  // The scale a panel's colours stand on: [lo, hi] of values or of years.
  function scaleOf(year) {
    if (state.view === "years") {
      const own = year.cells ? year.cells.yMax : 0;
      const hi = state.shared ? Math.max(data.years.length, own) : Math.max(own, 1);
      return { years: true, lo: 1, hi, key: `y${hi}` };
    }
    if (data.sed) {
      const hi = state.shared ? sharedSedMax : year.max || 1;
      return { years: false, lo: 0, hi, key: `s${hi}` };
    }
    const a = state.shared ? 1 : year.cells && year.cells.absMax > 0 ? year.cells.absMax : 1;
    return { years: false, lo: -a, hi: a, key: `r${a}` };
  }

  function inDomain(v, diagonal) {
    if (!Number.isFinite(v)) return false;
    return data.sed ? diagonal || v >= 0 : v >= -1 && v <= 1;
  }

  // The colour of cell i of a year's triangle on a scale (`diagonal` when
  // it pairs a location with itself). Never 0: every colour is opaque, so
  // 0 marks a colour not worked out yet.
  function painter(year, scale) {
    const { values, y } = year.cells;
    const P = data.palette, empty = P.empty.px, outside = P.outside.px, diagonal = P.diagonal.px;
    const lo = scale.lo, span = scale.hi - scale.lo || 1;
    if (scale.years) {
      const px = P.counts.px;
      return (i) => {
        const yc = y[i], k = Math.round((255 * (yc - lo)) / span);
        return yc === 0 ? empty : yc < 0 ? outside : px[k < 0 ? 0 : k > 255 ? 255 : k];
      };
    }
    const px = P.scale.px, sed = data.sed;
    // r within [-1, 1], an SED not negative; the SED diagonal holds each
    // location's own r, the r diagonal is a value like any other.
    const least = sed ? 0 : -1, most = sed ? Infinity : 1;
    return (i, diag) => {
      if (y[i] === 0) return empty;
      if (sed && diag) return diagonal;
      const v = values[i], k = Math.round((255 * (v - lo)) / span);
      return v >= least && v <= most && v !== Infinity ? px[k < 0 ? 0 : k > 255 ? 255 : k] : outside;
    };
  }

  // The rows of `order`'s leaf order as positions in `year`'s retained
  // locations: -1 where that location is not retained in `year`.
  function mapping(year, order) {
    const M = order.retained.length, map = new Int32Array(M);
    for (let i = 0; i < M; ++i) map[i] = year.pos[order.retained[order.leaves[i]]];
    return map;
  }

  // The colours of a year's cells as far as they have been worked out
  // (all of them when `all`), kept for the scale they were made on. An
  // overview needs few of them; the cells one by one need every one, and
  // then a pass in storage order is the fastest way to them.
  function coloursOf(year, scale, all) {
    const key = `${state.view}|${scale.key}`;
    if (!year.colours || year.colours.key !== key)
      year.colours = { key, px: new Uint32Array(year.cells.values.length), paint: painter(year, scale), all: false };
    const c = year.colours;
    if (all && !c.all) {
      const px = c.px, paint = c.paint, m = year.retained.length;
      for (let a = 0, i = 0; a < m; ++a) for (let b = 0; b <= a; ++b, ++i) if (px[i] === 0) px[i] = paint(i, a === b);
      c.all = true;
    }
    return c;
  }

  // One pixel a cell, rows and columns in `order`'s leaf order, kept while
  // the scale, the view and the years stay the same. With `side` below the
  // number of rows, an overview: a pixel shows the cell at its centre, as
  // the pointer there names it.
  const bitmaps = new Map();
  let bitmapMs = 0; // spent on bitmaps in the draw under way
  const kBitmapPixels = 24e6; // about 100 MB of pixels kept
  function bitmapOf(year, order, side = order.retained.length) {
    const scale = scaleOf(year);
    const key = `${state.view}|${scale.key}|${year.block}|${order.block}|${side}`;
    if (bitmaps.has(key)) {
      const b = bitmaps.get(key);
      bitmaps.delete(key);
      bitmaps.set(key, b);
      return b;
    }
    const started = performance.now();
    let map = mapping(year, order);
    if (side < map.length) {
      const all = map, rows = all.length;
      map = new Int32Array(side);
      for (let u = 0; u < side; ++u) map[u] = all[Math.floor(((u + 0.5) * rows) / side)];
    }
    const M = map.length;
    const { px: colours, paint } = coloursOf(year, scale, side === order.retained.length);
    const tri = new Int32Array(year.retained.length);
    for (let a = 0; a < tri.length; ++a) tri[a] = (a * (a + 1)) / 2;
    const image = new ImageData(M, M), px = new Uint32Array(image.data.buffer);
    const empty = data.palette.empty.px;
    // The lower triangle row by row, then its mirror image block by block,
    // so that both sides of a copy stay in the cache.
    for (let i = 0; i < M; ++i) {
      const a = map[i], base = i * M;
      if (a < 0) {
        px.fill(empty, base, base + i + 1);
        continue;
      }
      const ta = tri[a];
      for (let j = 0; j <= i; ++j) {
        const b = map[j];
        if (b < 0) {
          px[base + j] = empty;
          continue;
        }
        const c = b <= a ? ta + b : tri[b] + a;
        px[base + j] = colours[c] || (colours[c] = paint(c, a === b));
      }
    }
    const B = 64;
    for (let i0 = 0; i0 < M; i0 += B) {
      const i1 = Math.min(i0 + B, M);
      for (let j0 = 0; j0 <= i0; j0 += B) {
        for (let i = i0; i < i1; ++i) {
          const row = i * M, j1 = Math.min(j0 + B, i);
          for (let j = j0; j < j1; ++j) px[j * M + i] = px[row + j];
        }
      }
    }
    const canvas = document.createElement("canvas");
    canvas.width = M;
    canvas.height = M;
    canvas.getContext("2d").putImageData(image, 0, 0);
    bitmaps.set(key, canvas);
    bitmapMs += performance.now() - started;
    let pixels = 0;
    for (const b of bitmaps.values()) pixels += b.width * b.height;
    for (const [k, b] of bitmaps) {
      if (pixels <= kBitmapPixels || k === key) break;
      pixels -= b.width * b.height;
      bitmaps.delete(k);
    }
    return canvas;
  }

  // ---- layout ----
  const kFont = 'px system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","DejaVu Sans",sans-serif';
  const kLabelPx = 11; // label text; rows thinner than this are labelled every few
  const kMaxCell = 48; // the whole matrix is drawn with cells at most this big
  const kMinCellsShown = 3;

  function panels() {
    const a = data.years[state.year];
    if (state.compare < 0 || state.compare === state.year) return { order: a, list: [a] };
    const b = data.years[state.compare];
    const [early, late] = state.compare < state.year ? [b, a] : [a, b];
    return { order: late, list: [early, late] };
  }

  let layout = null;
  function computeLayout() {
    const { order, list } = panels();
    const M = order.retained.length;
    const width = Math.max(app.clientWidth, 480);
    const D = M > 1 ? 110 : 0, LW = 130, gap = 28, TH = 22, CH = 96;
    const room = (width - D - LW - 16 - (list.length - 1) * gap) / list.length;
    const tall = Math.max(320, window.innerHeight - 260);
    const S = Math.max(160, Math.floor(Math.min(room, tall, 1000, Math.max(M, 1) * kMaxCell)));
    const z = state.zoom;
    const k = z.k > 0 && z.k < M ? z.k : M;
    const x0 = D + LW;
    return {
      order,
      list,
      M,
      D,
      LW,
      TH,
      S,
      x0,
      y0: TH,
      xs: list.map((_, p) => x0 + p * (S + gap)),
      r0: k === M ? 0 : z.r0,
      c0: k === M ? 0 : z.c0,
      k,
      p: M > 0 ? S / k : 0,
      // More cells than pixels in the whole matrix: an overview of `side`
      // device pixels a side, a pixel showing the cell at its centre.
      side: Math.round(S * (window.devicePixelRatio || 1)),
      overview: k === M && Math.round(S * (window.devicePixelRatio || 1)) < M,
      width: x0 + list.length * S + (list.length - 1) * gap + 12,
      height: TH + S + CH,
    };
  }

  function sizeCanvas(c, w, h) {
    const r = window.devicePixelRatio || 1;
    const W = Math.round(w * r), H = Math.round(h * r);
    if (c.width !== W || c.height !== H) {
      c.width = W;
      c.height = H;
    }
    c.style.width = w + "px";
    c.style.height = h + "px";
    const ctx = c.getContext("2d");
    ctx.setTransform(r, 0, 0, r, 0, 0);
    return ctx;
  }

  // ---- text on the canvas ----
  function nameOf(loc) {
    const s = (data.names[loc - 1] || "").trimEnd();
    return s || "#" + loc;
  }
  function fullName(loc) {
    return `${nameOf(loc)} (${loc})`;
  }

  const fitted = new Map();
  function fit(ctx, text, room) {
    const key = ctx.font + "\u0000" + room + "\u0000" + text;
    let s = fitted.get(key);
    if (s !== undefined) return s;
    s = text;
    if (ctx.measureText(text).width > room) {
      const chars = Array.from(text);
      let lo = 0, hi = chars.length;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (ctx.measureText(chars.slice(0, mid).join("") + "…").width <= room) lo = mid;
        else hi = mid - 1;
      }
      s = chars.slice(0, lo).join("") + "…";
    }
    if (fitted.size > 20000) fitted.clear();
    fitted.set(key, s);
    return s;
  }

  // ---- drawing ----
  let drawPending = false, drawReason = "";
  function redraw(reason) {
    drawReason = drawReason || reason;
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(() => {
      drawPending = false;
      const why = drawReason;
      drawReason = "";
      draw(why);
    });
  }

  function draw(reason) {
    const { list } = panels();
    const missing = list.filter((y) => !y.cells && !y.failed);
    if (missing.length) {
      ui.note.textContent = `Reading the cells of ${missing.map((y) => y.title).join(" and ")} …`;
      Promise.all(missing.map(cellsOf)).then(() => redraw(reason));
      return;
    }
    const broken = list.filter((y) => y.failed);
    if (broken.length) {
      ui.note.textContent = broken.map((y) => `The cells of ${y.title} cannot be read: ${y.failed}.`).join(" ");
      ui.figure.hidden = true;
      ui.legend.replaceChildren();
      if (timing.shown === undefined) timing.shown = performance.now();
      return;
    }
    const started = performance.now();
    bitmapMs = 0;
    ui.figure.hidden = false;
    layout = computeLayout();
    const L = layout;
    ui.note.textContent =
      L.M === 0
        ? `No location is retained in ${L.order.title}: there is no matrix to draw.`
        : L.k < L.M
          ? `Rows ${L.r0 + 1} to ${L.r0 + L.k} and columns ${L.c0 + 1} to ${L.c0 + L.k} of ${L.M}; Reset zoom shows all.`
          : `${L.M} retained locations in the leaf order of average-linkage clustering of ${L.order.title}` +
            (list.length > 1 ? `; locations not retained in ${list[0].title} are empty there.` : ".");
    const ctx = sizeCanvas(ui.base, L.width, L.height);
    sizeCanvas(ui.over, L.width, L.height);
    ctx.clearRect(0, 0, L.width, L.height);
    if (L.M > 0) {
      list.forEach((year, p) => drawPanel(ctx, L, year, p));
      drawDendrogram(ctx, L);
      drawRowLabels(ctx, L);
      drawHighlights(ctx, L);
    }
    drawLegend();
    refreshTip();
    drawOverlay();
    const now = performance.now();
    timing.draws.push({ reason, ms: now - started, bitmaps: bitmapMs });
    if (timing.draws.length > 200) timing.draws.shift();
    if (timing.firstDraw === undefined) timing.firstDraw = timing.shown = now;
  }

  function drawPanel(ctx, L, year, p) {
    const x = L.xs[p], y = L.y0;
    if (L.overview) {
      // The cells themselves are made ready for a zoom once the page is idle.
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(bitmapOf(year, L.order, L.side), 0, 0, L.side, L.side, x, y, L.S, L.S);
      later(() => {
        const now = panels();
        if (now.order === L.order && now.list.includes(year)) bitmapOf(year, L.order);
      });
    } else {
      ctx.imageSmoothingEnabled = L.p < 1;
      if (L.p < 1) ctx.imageSmoothingQuality = "high";
      ctx.drawImage(bitmapOf(year, L.order), L.c0, L.r0, L.k, L.k, x, y, L.S, L.S);
    }
    ctx.strokeStyle = "#8c959f";
    ctx.lineWidth = 1;
    ctx.strokeRect(x - 0.5, y - 0.5, L.S + 1, L.S + 1);
    ctx.fillStyle = "#1f2328";
    ctx.font = "600 13" + kFont;
    ctx.textBaseline = "alphabetic";
    ctx.fillText(fit(ctx, `Year ${year.index}: ${year.title}`, L.S), x, L.y0 - 7);
    // Column names below the panel, read downwards.
    const step = labelStep(L);
    ctx.font = kLabelPx + kFont;
    ctx.textBaseline = "middle";
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, L.S, L.height - y);
    ctx.clip();
    for (let j = firstLabel(L.c0, step); j < L.c0 + L.k; j += step) {
      const loc = L.order.retained[L.order.leaves[j]];
      const cx = x + (j - L.c0 + 0.5) * L.p;
      ctx.save();
      ctx.translate(cx, y + L.S + 4);
      ctx.rotate(Math.PI / 2);
      ctx.fillStyle = "#1f2328";
      ctx.fillText(fit(ctx, nameOf(loc), L.height - y - L.S - 8), 0, 0);
      ctx.restore();
    }
    ctx.restore();
  }

  // Work for when the page has nothing else to do, one piece at a time.
  const queue = [];
  function later(work) {
    queue.push(work);
    if (queue.length === 1) setTimeout(runLater, 250);
  }
  function runLater() {
    const work = queue.shift();
    if (work) work();
    if (queue.length) setTimeout(runLater, 50);
  }

  // The bitmap a year alone would be drawn from now, on the present scale.
  function warm(year) {
    const L = layout, M = year.retained.length;
    if (!L || M === 0 || state.compare >= 0) return;
    if (M > L.side) bitmapOf(year, year, L.side);
    else bitmapOf(year, year);
  }

  function labelStep(L) {
    return Math.max(1, Math.ceil((kLabelPx + 1) / L.p));
  }
  function firstLabel(start, step) {
    return Math.ceil(start / step) * step;
  }

  function drawRowLabels(ctx, L) {
    const step = labelStep(L);
    ctx.font = kLabelPx + kFont;
    ctx.textBaseline = "middle";
    ctx.fillStyle = "#1f2328";
    ctx.save();
    ctx.beginPath();
    ctx.rect(L.D, L.y0, L.LW, L.S);
    ctx.clip();
    for (let i = firstLabel(L.r0, step); i < L.r0 + L.k; i += step) {
      const loc = L.order.retained[L.order.leaves[i]];
      ctx.fillText(fit(ctx, nameOf(loc), L.LW - 8), L.D + 4, L.y0 + (i - L.r0 + 0.5) * L.p);
    }
    ctx.restore();
  }

  // The dendrogram of the order year, root at the left, each leaf beside
  // its row; drawn to the merge heights.
  function drawDendrogram(ctx, L) {
    const year = L.order, m = L.M;
    if (m < 2 || year.merges.length !== m - 1) return;
    const xs = new Float64Array(2 * m - 1), ys = new Float64Array(2 * m - 1);
    const leafAt = new Int32Array(m);
    year.leaves.forEach((p, i) => (leafAt[p] = i));
    let top = 0;
    for (const mg of year.merges) if (Number.isFinite(mg[2]) && mg[2] > top) top = mg[2];
    top = top || 1;
    const right = L.D - 2, span = L.D - 8;
    for (let p = 0; p < m; ++p) {
      xs[p] = right;
      ys[p] = L.y0 + (leafAt[p] - L.r0 + 0.5) * L.p;
    }
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, L.y0, L.D, L.S);
    ctx.clip();
    ctx.beginPath();
    year.merges.forEach((mg, k) => {
      const a = mg[0], b = mg[1];
      if (!(a >= 0 && a < m + k && b >= 0 && b < m + k)) return;
      const h = Number.isFinite(mg[2]) ? Math.min(Math.max(mg[2] / top, 0), 1) : 1;
      const x = right - span * h;
      xs[m + k] = x;
      ys[m + k] = (ys[a] + ys[b]) / 2;
      ctx.moveTo(xs[a], ys[a]);
      ctx.lineTo(x, ys[a]);
      ctx.lineTo(x, ys[b]);
      ctx.lineTo(xs[b], ys[b]);
    });
    ctx.strokeStyle = "#444c56";
    ctx.lineWidth = 1;
    ctx.stroke();
    ctx.restore();
  }

  // The sites the search found: their row and column framed in every panel,
  // their leaf marked and labelled whatever the zoom.
  function drawHighlights(ctx, L) {
    if (!state.found.length) return;
    const hi = data.palette.highlight.hex;
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, L.y0, L.width, L.height - L.y0);
    ctx.clip();
    ctx.font = "700 " + kLabelPx + kFont;
    ctx.textBaseline = "middle";
    for (const loc of state.found) {
      const i = L.order.row[loc];
      if (i < 0) continue;
      const inRows = i >= L.r0 && i < L.r0 + L.k, inCols = i >= L.c0 && i < L.c0 + L.k;
      const cy = L.y0 + (i - L.r0 + 0.5) * L.p;
      const band = Math.max(L.p, 2);
      ctx.strokeStyle = hi;
      ctx.lineWidth = 2;
      for (const x of L.xs) {
        if (inRows) ctx.strokeRect(x - 1, cy - band / 2 - 1, L.S + 2, band + 2);
        if (inCols) {
          const cx = x + (i - L.c0 + 0.5) * L.p;
          ctx.strokeRect(cx - band / 2 - 1, L.y0 - 1, band + 2, L.S + 2);
        }
      }
      if (inRows) {
        const text = fit(ctx, nameOf(loc), L.LW - 8);
        const h = kLabelPx + 5;
        ctx.fillStyle = hi;
        ctx.fillRect(L.D, cy - h / 2, Math.min(L.LW, ctx.measureText(text).width + 8), h);
        ctx.fillStyle = "#ffffff";
        ctx.fillText(text, L.D + 4, cy);
        ctx.fillStyle = hi;
        ctx.beginPath();
        ctx.moveTo(L.D - 1, cy);
        ctx.lineTo(L.D - 9, cy - 5);
        ctx.lineTo(L.D - 9, cy + 5);
        ctx.closePath();
        ctx.fill();
      }
    }
    ctx.restore();
  }

  function drawOverlay() {
    const L = layout;
    if (!L) return;
    const ctx = ui.octx;
    const r = window.devicePixelRatio || 1;
    ctx.setTransform(r, 0, 0, r, 0, 0);
    ctx.clearRect(0, 0, L.width, L.height);
    const mark = state.cursor && document.activeElement === ui.over ? state.cursor : state.hover;
    if (mark && L.M > 0) {
      for (const x of L.xs) {
        const cx = x + (mark.col - L.c0) * L.p, cy = L.y0 + (mark.row - L.r0) * L.p;
        const s = Math.max(L.p, 3);
        ctx.lineWidth = 2;
        ctx.strokeStyle = "#ffffff";
        ctx.strokeRect(cx - 2, cy - 2, s + 4, s + 4);
        ctx.lineWidth = 1;
        ctx.strokeStyle = "#1f2328";
        ctx.strokeRect(cx - 2.5, cy - 2.5, s + 5, s + 5);
      }
    }
    if (drag && drag.rect) {
      const d = drag.rect;
      ctx.fillStyle = "rgba(9,105,218,0.12)";
      ctx.fillRect(d.x, d.y, d.w, d.h);
      ctx.strokeStyle = "#0969da";
      ctx.lineWidth = 1;
      ctx.strokeRect(d.x + 0.5, d.y + 0.5, d.w, d.h);
    }
  }

  // ---- the legend ----
  function swatch(hex, text) {
    const s = el("span", { class: "ps-sw" });
    s.style.background = hex;
    return el("span", { class: "ps-key" }, s, text);
  }

  function formatTick(v) {
    return String(Number(v.toPrecision(3)));
  }

  function drawLegend() {
    const { list } = panels();
    const P = data.palette;
    const scales = [];
    for (const y of list) {
      const s = scaleOf(y);
      if (!scales.some((t) => t.key === s.key)) scales.push({ ...s, year: y });
    }
    const parts = [];
    for (const s of scales) {
      const whose = list.length > 1 && scales.length > 1 ? `${s.year.title}: ` : "";
      if (s.years && s.hi <= 16) {
        // Whole years: one swatch each.
        const keys = el("div", { class: "ps-keys" });
        for (let k = s.lo; k <= s.hi; ++k)
          keys.append(swatch(P.counts.hex[Math.round((255 * (k - s.lo)) / (s.hi - s.lo || 1))], String(k)));
        parts.push(el("div", {}, el("div", { class: "ps-caption", text: `${whose}years of comparisons behind a cell` }), keys));
        continue;
      }
      const bar = el("canvas", { class: "ps-bar-scale", width: 256, height: 1 });
      const c = bar.getContext("2d"), img = c.createImageData(256, 1);
      const px = new Uint32Array(img.data.buffer);
      const stopsOf = s.years ? P.counts : P.scale;
      for (let k = 0; k < 256; ++k) px[k] = stopsOf.px[k];
      c.putImageData(img, 0, 0);
      let caption;
      if (s.years) caption = `${whose}years of comparisons behind a cell, 1 to ${s.hi}`;
      else if (data.sed)
        caption = `${whose}SED from 0 to ${formatTick(s.hi)} (${state.shared ? "the largest of all years" : "this year's largest"})`;
      else caption = `${whose}r from ${formatTick(s.lo)} to ${formatTick(s.hi)}${state.shared ? "" : " (this year's largest |r|)"}`;
      const ticks = el("span", { class: "ps-ticks" });
      for (let t = 0; t <= 4; ++t) {
        const v = s.lo + ((s.hi - s.lo) * t) / 4;
        ticks.append(el("span", { text: s.years ? String(Math.round(v * 10) / 10) : formatTick(v) }));
      }
      parts.push(el("div", { class: "ps-scale" }, el("div", { class: "ps-caption", text: caption }), bar, ticks));
    }
    const keys = el("div", { class: "ps-keys" }, swatch(P.empty.hex, "empty cell (no comparisons)"));
    if (data.sed && state.view === "values") keys.append(swatch(P.diagonal.hex, "diagonal (own r)"));
    keys.append(swatch(P.outside.hex, "outside the domain"));
    if (state.found.length) keys.append(swatch(P.highlight.hex, "found"));
    ui.legend.replaceChildren(...parts, keys);
    ui.scale.setAttribute("aria-pressed", state.shared ? "true" : "false");
  }

  // ---- what a cell holds ----
  // The values hold 4 significant digits or better (the writer keeps 15
  // bits of each float32's mantissa): no more are shown.
  function formatValue(v) {
    if (Number.isNaN(v)) return "NaN";
    if (!Number.isFinite(v)) return v > 0 ? "∞" : "-∞";
    return String(Number(v.toPrecision(4)));
  }

  function describe(year, la, lb) {
    const pa = year.pos[la], pb = year.pos[lb];
    if (pa < 0 || pb < 0) {
      const missing = [la, lb].filter((loc) => year.pos[loc] < 0);
      const why = missing.map((loc) => {
        const s = year.status[loc - 1];
        return `${nameOf(loc)} ${s === 0 ? "eliminated" : s === -1 ? "without comparisons" : "not retained"}`;
      });
      return { text: `empty: not retained in this year (${[...new Set(why)].join(", ")})`, counts: null };
    }
    const [a, b] = pa >= pb ? [pa, pb] : [pb, pa];
    const i = (a * (a + 1)) / 2 + b;
    const c = year.cells;
    const v = c.values[i];
    const counts = `comparisons: ${c.g[i]} genotype, ${c.l[i]} location, ${c.y[i]} year`;
    let text;
    const what = data.sed ? "SED" : "r";
    if (c.y[i] === 0) text = "empty cell: no comparisons";
    else if (data.sed && a === b) text = `own r ${formatValue(v)} (the diagonal holds no SED)`;
    else if (!inDomain(v, a === b))
      text =
        `${what} ${formatValue(v)}: outside the domain` +
        (!Number.isFinite(v) ? " (not a finite number)" : data.sed ? " (an SED is never negative)" : " (r lies in [-1, 1])");
    else text = `${what} ${formatValue(v)}`;
    return { text, counts };
  }

  function showTip(row, col, panel) {
    const L = layout;
    if (!L || L.M === 0) return hideTip();
    const la = L.order.retained[L.order.leaves[row]], lb = L.order.retained[L.order.leaves[col]];
    const lines = [el("div", { class: "ps-tip-pair", text: `${fullName(la)} × ${fullName(lb)}` })];
    for (const year of L.list) {
      const d = describe(year, la, lb);
      if (L.list.length > 1) lines.push(el("div", { class: "ps-tip-year", text: year.title }));
      lines.push(el("div", { text: d.text }));
      if (d.counts) lines.push(el("div", { class: "ps-tip-counts", text: d.counts }));
    }
    if (la === lb) lines.push(el("div", { class: "ps-tip-counts", text: "the diagonal" }));
    ui.tip.replaceChildren(...lines);
    ui.tip.hidden = false;
    // Beside the cell, kept inside the figure.
    const x = L.xs[panel] + (col - L.c0 + 1) * L.p + 12, y = L.y0 + (row - L.r0 + 1) * L.p + 12;
    const w = ui.tip.offsetWidth, h = ui.tip.offsetHeight;
    const fx = x + w > L.width && x - w - 24 - L.p > 0 ? x - w - 24 - L.p : x;
    const fy = y + h > L.height && y - h - 24 - L.p > 0 ? y - h - 24 - L.p : y;
    ui.tip.style.left = Math.max(0, fx) + "px";
    ui.tip.style.top = Math.max(0, fy) + "px";
  }

  function hideTip() {
    ui.tip.hidden = true;
  }

  // ---- the pointer ----
  // The cell under a point of the overlay (CSS px from its corner).
  function cellAt(x, y) {
    const L = layout;
    if (!L || L.M === 0) return null;
    // In an overview, the cell its pixel shows.
    const dpr = window.devicePixelRatio || 1;
    const at = (d, start) =>
      Math.min(L.M - 1, L.overview ? Math.floor(((Math.floor(d * dpr) + 0.5) * L.M) / L.side) : start + Math.floor(d / L.p));
    for (let p = 0; p < L.xs.length; ++p) {
      if (x >= L.xs[p] && x < L.xs[p] + L.S && y >= L.y0 && y < L.y0 + L.S)
        return { row: at(y - L.y0, L.r0), col: at(x - L.xs[p], L.c0), panel: p };
    }
    return null;
  }

  function local(e) {
    const r = ui.over.getBoundingClientRect();
    return { x: e.clientX - r.left, y: e.clientY - r.top };
  }

  let drag = null;
  let pointer = null; // where the pointer is over the heatmap, when it is
  function onPointerDown(e) {
    if (e.button !== 0) return;
    const at = local(e), cell = cellAt(at.x, at.y);
    if (!cell) return;
    ui.over.setPointerCapture(e.pointerId);
    drag = { start: at, cell, pan: e.shiftKey, z: { r0: layout.r0, c0: layout.c0 }, rect: null };
    e.preventDefault();
    ui.over.focus({ preventScroll: true });
  }

  function onPointerMove(e) {
    const at = local(e);
    pointer = at;
    if (drag) {
      const L = layout;
      if (drag.pan) {
        if (L.k < L.M) {
          const dr = Math.round((drag.start.y - at.y) / L.p), dc = Math.round((drag.start.x - at.x) / L.p);
          setZoom(drag.z.r0 + dr, drag.z.c0 + dc, L.k, "pan");
        }
      } else {
        const p = drag.cell.panel, x = L.xs[p];
        const cx = Math.min(Math.max(at.x, x), x + L.S), cy = Math.min(Math.max(at.y, L.y0), L.y0 + L.S);
        drag.rect = {
          x: Math.min(drag.start.x, cx),
          y: Math.min(drag.start.y, cy),
          w: Math.abs(cx - drag.start.x),
          h: Math.abs(cy - drag.start.y),
        };
        drawOverlay();
      }
      return;
    }
    const cell = cellAt(at.x, at.y);
    if (!cell) {
      if (state.hover) leave();
      return;
    }
    if (!state.hover || state.hover.row !== cell.row || state.hover.col !== cell.col || state.hover.panel !== cell.panel) {
      state.hover = cell;
      showTip(cell.row, cell.col, cell.panel);
      drawOverlay();
    }
  }

  function onPointerUp(e) {
    if (!drag) return;
    const d = drag;
    drag = null;
    const L = layout;
    if (d.rect && d.rect.w >= 4 && d.rect.h >= 4 && !d.pan) {
      const x = L.xs[d.cell.panel];
      const c0 = L.c0 + Math.floor((d.rect.x - x) / L.p), c1 = L.c0 + Math.ceil((d.rect.x + d.rect.w - x) / L.p);
      const r0 = L.r0 + Math.floor((d.rect.y - L.y0) / L.p), r1 = L.r0 + Math.ceil((d.rect.y + d.rect.h - L.y0) / L.p);
      const k = Math.max(c1 - c0, r1 - r0);
      setZoom(r0, c0, k, "drag");
    } else if (!d.pan) {
      const at = local(e), cell = cellAt(at.x, at.y);
      if (cell) state.cursor = { row: cell.row, col: cell.col };
    }
    drawOverlay();
  }

  function leave() {
    state.hover = null;
    if (state.cursor && document.activeElement === ui.over) showTip(state.cursor.row, state.cursor.col, 0);
    else hideTip();
    drawOverlay();
  }

  function onWheel(e) {
    const L = layout;
    const at = local(e), cell = cellAt(at.x, at.y);
    if (!cell || !L) return;
    const zoomOut = e.deltaY > 0;
    // Wholly zoomed out, the wheel scrolls the page again.
    if (zoomOut && L.k >= L.M) return;
    e.preventDefault();
    const k = zoomOut ? Math.ceil(L.k * 1.25) + 1 : Math.floor(L.k / 1.25);
    const fy = (at.y - L.y0) / L.S, fx = (at.x - L.xs[cell.panel]) / L.S;
    const k2 = clampK(k, L);
    // The cell under the pointer stays under it.
    setZoom(Math.round(cell.row + 0.5 - fy * k2), Math.round(cell.col + 0.5 - fx * k2), k2, "wheel");
  }

  function clampK(k, L) {
    const least = Math.min(L.M, Math.max(kMinCellsShown, Math.ceil(L.S / 64)));
    return Math.min(Math.max(k, least), L.M);
  }

  function setZoom(r0, c0, k, reason) {
    const L = layout;
    if (!L || L.M === 0) return;
    k = clampK(k, L);
    r0 = Math.min(Math.max(r0, 0), L.M - k);
    c0 = Math.min(Math.max(c0, 0), L.M - k);
    const z = state.zoom;
    if (k === L.M) {
      if (z.k === 0) return;
      state.zoom = { r0: 0, c0: 0, k: 0 };
    } else {
      if (z.k === k && z.r0 === r0 && z.c0 === c0) return;
      state.zoom = { r0, c0, k };
    }
    layout = computeLayout();
    redraw(reason);
    refreshTip();
  }

  // The tooltip follows what is drawn: the cell now under the pointer, or
  // the cursor's.
  function refreshTip() {
    state.hover = pointer && !drag ? cellAt(pointer.x, pointer.y) : null;
    if (state.hover) showTip(state.hover.row, state.hover.col, state.hover.panel);
    else if (state.cursor && document.activeElement === ui.over) showTip(state.cursor.row, state.cursor.col, 0);
    else hideTip();
  }

  function resetZoom(reason) {
    if (layout) setZoom(0, 0, layout.M, reason);
  }

  // ---- the keyboard ----
  function onKey(e) {
    const L = layout;
    if (!L || L.M === 0 || e.altKey || e.ctrlKey || e.metaKey) return;
    const moves = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
    const c = state.cursor || { row: L.r0, col: L.c0 };
    if (moves[e.key]) {
      const [dr, dc] = moves[e.key];
      const row = Math.min(Math.max(c.row + dr, 0), L.M - 1), col = Math.min(Math.max(c.col + dc, 0), L.M - 1);
      state.cursor = { row, col };
      // Keep the cursor in view when zoomed.
      let r0 = L.r0, c0 = L.c0;
      if (row < r0) r0 = row;
      if (row >= r0 + L.k) r0 = row - L.k + 1;
      if (col < c0) c0 = col;
      if (col >= c0 + L.k) c0 = col - L.k + 1;
      if (r0 !== L.r0 || c0 !== L.c0) setZoom(r0, c0, L.k, "cursor");
      else {
        showTip(row, col, 0);
        drawOverlay();
      }
    } else if (e.key === "+" || e.key === "=") {
      const k = clampK(Math.floor(L.k / 1.5), L);
      state.cursor = c;
      setZoom(c.row - Math.floor(k / 2), c.col - Math.floor(k / 2), k, "key");
    } else if (e.key === "-" || e.key === "_") {
      const k = clampK(Math.ceil(L.k * 1.5), L);
      state.cursor = c;
      setZoom(c.row - Math.floor(k / 2), c.col - Math.floor(k / 2), k, "key");
    } else if (e.key === "0" || e.key === "Escape") {
      resetZoom("key");
    } else {
      return;
    }
    e.preventDefault();
  }

  function onFocus() {
    const L = layout;
    if (!L || L.M === 0) return;
    if (!state.cursor) state.cursor = { row: L.r0, col: L.c0 };
    showTip(state.cursor.row, state.cursor.col, 0);
    drawOverlay();
  }

  function onBlur() {
    if (!state.hover) hideTip();
    drawOverlay();
  }

  // ---- finding a site ----
  const staticByLoc = new Map();
  for (const e of document.querySelectorAll("[data-loc]")) {
    if (app.contains(e)) continue;
    const loc = Number(e.getAttribute("data-loc"));
    if (!staticByLoc.has(loc)) staticByLoc.set(loc, []);
    staticByLoc.get(loc).push(e);
  }

  function find(query) {
    const q = query.trim().normalize("NFC").toLowerCase();
    if (!q) return [];
    const number = /^#?\d+$/.test(q) ? Number(q.replace("#", "")) : NaN;
    const out = [];
    for (let loc = 1; loc <= data.names.length; ++loc) {
      if (loc === number || data.names[loc - 1].normalize("NFC").toLowerCase().includes(q)) out.push(loc);
    }
    return out;
  }

  function statusIn(year, loc) {
    const s = year.status[loc - 1];
    if (s === 1) return `row ${year.row[loc] + 1} of ${year.retained.length} in ${year.title}`;
    if (s === -1) return `no comparisons in ${year.title}`;
    const e = year.eliminations.find((x) => x && x.loc === loc);
    return e
      ? `eliminated in ${year.title} (taken ${ordinal(e.order)}, with ${e.empty_cells} empty cells)`
      : `eliminated in ${year.title}`;
  }

  function ordinal(k) {
    const t = k % 100, u = k % 10;
    return k + (t >= 11 && t <= 13 ? "th" : u === 1 ? "st" : u === 2 ? "nd" : u === 3 ? "rd" : "th");
  }

  function setFound(locs) {
    const before = new Set(state.found), after = new Set(locs);
    for (const loc of before) if (!after.has(loc)) for (const e of staticByLoc.get(loc) || []) e.classList.remove("ps-hit");
    for (const loc of after) if (!before.has(loc)) for (const e of staticByLoc.get(loc) || []) e.classList.add("ps-hit");
    state.found = locs;
    describeFound();
  }

  function describeFound() {
    const q = ui.search.value.trim();
    const locs = state.found;
    const year = panels().order; // the year whose rows are shown
    if (!q) ui.found.textContent = "";
    else if (!locs.length) ui.found.textContent = `Nothing matches “${q}”.`;
    else if (locs.length === 1) ui.found.textContent = `${fullName(locs[0])}: ${statusIn(year, locs[0])}.`;
    else {
      const shown = locs.slice(0, 8).map(fullName).join(", ");
      const inYear = locs.filter((loc) => year.row[loc] >= 0).length;
      ui.found.textContent =
        `${locs.length} sites match: ${shown}${locs.length > 8 ? ", …" : ""}; ` + `${inYear} of them retained in ${year.title}.`;
    }
  }

  // ---- wiring ----
  build();
  ui.scale.addEventListener("click", () => {
    state.shared = !state.shared;
    redraw("scale");
  });
  ui.reset.addEventListener("click", () => resetZoom("reset"));
  ui.year.addEventListener("change", () => {
    state.year = Number(ui.year.value);
    yearChanged("year");
  });
  ui.compare.addEventListener("change", () => {
    state.compare = Number(ui.compare.value);
    yearChanged("compare");
  });
  ui.view.addEventListener("change", () => {
    state.view = ui.view.value === "years" ? "years" : "values";
    redraw("view");
  });
  ui.search.addEventListener("input", () => {
    setFound(find(ui.search.value));
    redraw("search");
  });
  ui.over.addEventListener("pointerdown", onPointerDown);
  ui.over.addEventListener("pointermove", onPointerMove);
  ui.over.addEventListener("pointerup", onPointerUp);
  ui.over.addEventListener("pointercancel", () => {
    drag = null;
    drawOverlay();
  });
  ui.over.addEventListener("pointerleave", () => {
    pointer = null;
    if (!drag) leave();
  });
  ui.over.addEventListener("wheel", onWheel, { passive: false });
  ui.over.addEventListener("keydown", onKey);
  ui.over.addEventListener("focus", onFocus);
  ui.over.addEventListener("blur", onBlur);
  window.addEventListener("resize", () => redraw("resize"));

  function yearChanged(reason) {
    // Another leaf order: the zoom and the cursor of the old one mean nothing.
    state.zoom = { r0: 0, c0: 0, k: 0 };
    state.cursor = null;
    state.hover = null;
    hideTip();
    describeFound();
    redraw(reason);
  }

  window.psPage = {
    // What the viewer shows now.
    state() {
      const L = layout;
      return {
        year: data.years[state.year].block,
        compare: state.compare >= 0 ? data.years[state.compare].block : null,
        view: state.view,
        shared: state.shared,
        rows: L ? L.M : 0,
        zoom: L ? { row: L.r0, col: L.c0, size: L.k } : null,
        cursor: state.cursor ? { ...state.cursor } : null,
        found: [...state.found],
        drawn: timing.firstDraw !== undefined,
      };
    },
    // Where the centre of the cell at leaf positions (row, col) of a panel
    // is, in CSS px of the viewport; null when it is not in view.
    // In an overview, the centre of the pixel that shows the cell; null
    // when none does.
    cellCentre(row, col, panel = 0) {
      const L = layout;
      if (!L || panel >= L.xs.length || row < L.r0 || row >= L.r0 + L.k || col < L.c0 || col >= L.c0 + L.k) return null;
      const r = ui.over.getBoundingClientRect();
      let at = (i, start) => (i - start + 0.5) * L.p;
      if (L.overview) {
        const dpr = window.devicePixelRatio || 1;
        const pixel = (i) => Math.ceil((i * L.side) / L.M - 0.5);
        if ([row, col].some((i) => Math.floor(((pixel(i) + 0.5) * L.M) / L.side) !== i)) return null;
        at = (i) => (pixel(i) + 0.5) / dpr;
      }
      return { x: r.left + L.xs[panel] + at(col, L.c0), y: r.top + L.y0 + at(row, L.r0), cell: L.p };
    },
    // Where a panel's heatmap is, in CSS px of the viewport, and how many
    // device pixels a side its overview has (0 when it shows the cells).
    panel(panel = 0) {
      const L = layout;
      if (!L || panel >= L.xs.length) return null;
      const r = ui.over.getBoundingClientRect();
      return { x: r.left + L.xs[panel], y: r.top + L.y0, size: L.S, overview: L.overview ? L.side : 0 };
    },
    // The row of a location in the shown leaf order, -1 when not retained.
    rowOf(loc) {
      return layout ? layout.order.row[loc] : -1;
    },
    // Where the dendrogram's leaf of a row ends, as cellCentre.
    leafMark(row) {
      const L = layout;
      if (!L || row < L.r0 || row >= L.r0 + L.k) return null;
      const r = ui.over.getBoundingClientRect();
      return { x: r.left + L.D - 4, y: r.top + L.y0 + (row - L.r0 + 0.5) * L.p };
    },
  };

  // The first year's cells first, drawn as soon as they are read; the others
  // are read after it, one at a time, so the page answers meanwhile.
  // Once read, each year's picture is made ready for a change of year.
  (async () => {
    await cellsOf(data.years[0]);
    draw("first");
    for (const y of data.years) {
      if (await cellsOf(y)) later(() => warm(y));
    }
    timing.allDecoded = performance.now();
  })().catch(fail);
})();
