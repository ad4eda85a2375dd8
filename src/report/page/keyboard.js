// The focused heatmap from the keyboard: the arrows move the cursor and
// the view follows it, + and - zoom about it, 0 or Escape resets (onKey,
// onFocus, onBlur).
// Takes layout from layout, state from state, clampK, setZoom and
// resetZoom from zoom, showTip and hideTip from tip, drawOverlay from
// marks.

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
