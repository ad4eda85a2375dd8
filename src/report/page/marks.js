// What is drawn over the cells: the sites found, framed and their leaves
// labelled (drawHighlights, on the heatmap), and the cursor or the hovered
// cell and the rectangle being dragged (drawOverlay, on the overlay).
// Takes layout and the label sizes from layout, fit and fitName from
// canvas_text, data and state from state, ui from elements, drag from
// pointer.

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
        const text = fitName(ctx, loc, L.LW - 8);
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
