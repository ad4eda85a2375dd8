// Where everything stands: the panels shown (one year, or two compared in
// the later one's leaf order: panels), the cell size (the panels take the
// page's width), the zoomed window and whether an overview is drawn
// (layout, computeLayout), canvases sized for the screen (sizeCanvas), the
// label font and sizes.
// Takes app from opening, data and state from state, labelRoom from
// canvas_text.

  // ---- layout ----
  const kFont = 'px system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","DejaVu Sans",sans-serif';
  const kLabelPx = 11; // label text; rows thinner than this are labelled every few
  const kMaxCell = 48; // the whole matrix is drawn with cells at most this big
  // Up to this many rows a cell is at least a pixel, however narrow the
  // window (the figure then scrolls sideways).
  const kPixelRowsUpTo = 1000;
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
    const D = M > 1 ? 110 : 0, LW = labelRoom(), gap = 28, TH = 22, CH = 96;
    // The width of the page, whatever the height of the window.
    const room = (width - D - LW - 16 - (list.length - 1) * gap) / list.length;
    const S = Math.max(160, Math.floor(Math.min(room, Math.max(M, 1) * kMaxCell)), Math.min(M, kPixelRowsUpTo));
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
