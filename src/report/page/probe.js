// window.psPage, for tools and tests: what the viewer shows and where its
// cells, panels, leaves and merges are on the screen.
// Takes timing from opening, data and state from state, ui from elements,
// layout from layout, mergesDrawn from dendrogram.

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
    // Where merge k of the shown leaf order's tree has its upright, in CSS
    // px of the viewport, and whether it is drawn dashed; null when not drawn.
    merge(k) {
      const d = mergesDrawn[k];
      if (!d) return null;
      const r = ui.over.getBoundingClientRect();
      return { x: r.left + d.x, top: r.top + d.y0, bottom: r.top + d.y1, dashed: d.dashed };
    },
    // Where the dendrogram's leaf of a row ends, as cellCentre.
    leafMark(row) {
      const L = layout;
      if (!L || row < L.r0 || row >= L.r0 + L.k) return null;
      const r = ui.over.getBoundingClientRect();
      return { x: r.left + L.D - 4, y: r.top + L.y0 + (row - L.r0 + 0.5) * L.p };
    },
  };
