// The whole figure drawn, at most once a frame (redraw, draw): each panel
// from its bitmap with its column names, the row names; work left for
// when the page is idle (later) and the bitmap of a year made ready for a
// change of year (warm).
// Takes layout, computeLayout, panels, sizeCanvas and the label sizes
// from layout, bitmapOf and bitmapMs from colours, fit and fitName from
// canvas_text, drawDendrogram, drawHighlights and drawOverlay from their
// parts, drawLegend from legend, refreshTip from zoom, cellsOf and state
// from state, ui from elements, timing from opening.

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
      ctx.fillText(fitName(ctx, loc, L.height - y - L.S - 8), 0, 0);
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
      ctx.fillText(fitName(ctx, loc, L.LW - 8), L.D + 4, L.y0 + (i - L.r0 + 0.5) * L.p);
    }
    ctx.restore();
  }
