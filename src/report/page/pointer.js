// The pointer over the heatmap: hover for the tip, a click for the cursor,
// a dragged rectangle to zoom, Shift and drag to pan, the wheel to zoom
// about a cell (cellAt, drag, pointer and the handlers wiring attaches).
// Takes layout from layout, state from state, ui from elements, setZoom
// and clampK from zoom, showTip and hideTip from tip, drawOverlay from
// marks.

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
