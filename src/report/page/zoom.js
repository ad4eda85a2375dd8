// The zoomed window, kept inside the matrix and redrawn when it moves
// (clampK, setZoom, resetZoom), and the tip kept on what is drawn
// (refreshTip).
// Takes layout, computeLayout and kMinCellsShown from layout, state from
// state, ui from elements, redraw from drawing, cellAt, drag and pointer
// from pointer, showTip and hideTip from tip.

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
