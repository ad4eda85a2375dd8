// The colour scales (one for all years or each year's own), the colour of
// a cell, and the one-pixel-a-cell bitmaps the panels are drawn from, kept
// while the scale, the view and the years stay the same (scaleOf,
// inDomain, bitmapOf; bitmapMs, the time spent on them in a draw).
// Takes data and state from state.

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
