// The dendrogram of the year whose leaf order the rows follow, root at the
// left, drawn to the merge heights; merges of sites never compared with
// each other dashed at the root's side, as no distance places them
// (drawDendrogram; mergesDrawn, where each merge's upright stands).
// Takes only the layout it is handed.

  // Each merge's upright as last drawn: {x, y0, y1, dashed} in the
  // canvas's CSS px, by merge.
  let mergesDrawn = [];

  // The dendrogram of the order year, root at the left, each leaf beside
  // its row; drawn to the merge heights.
  function drawDendrogram(ctx, L) {
    const year = L.order, m = L.M;
    mergesDrawn = [];
    if (m < 2 || year.merges.length !== m - 1) return;
    const xs = new Float64Array(2 * m - 1), ys = new Float64Array(2 * m - 1);
    const leafAt = new Int32Array(m);
    year.leaves.forEach((p, i) => (leafAt[p] = i));
    let top = 0;
    year.merges.forEach((mg, k) => {
      if (!year.uncompared.has(k) && Number.isFinite(mg[2]) && mg[2] > top) top = mg[2];
    });
    top = top || 1;
    const right = L.D - 2, span = L.D - 8;
    // Merges without a distance stand in a column of their own at the
    // root's side; the others are drawn to their heights right of it.
    const none = right - span, reach = year.uncompared.size ? span - 8 : span;
    for (let p = 0; p < m; ++p) {
      xs[p] = right;
      ys[p] = L.y0 + (leafAt[p] - L.r0 + 0.5) * L.p;
    }
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, L.y0, L.D, L.S);
    ctx.clip();
    const solid = new Path2D(), dashed = new Path2D();
    year.merges.forEach((mg, k) => {
      const a = mg[0], b = mg[1];
      if (!(a >= 0 && a < m + k && b >= 0 && b < m + k)) return;
      const apart = year.uncompared.has(k);
      const h = Number.isFinite(mg[2]) ? Math.min(Math.max(mg[2] / top, 0), 1) : 1;
      const x = apart ? none : right - reach * h;
      xs[m + k] = x;
      ys[m + k] = (ys[a] + ys[b]) / 2;
      mergesDrawn[k] = { x, y0: Math.min(ys[a], ys[b]), y1: Math.max(ys[a], ys[b]), dashed: apart };
      const path = apart ? dashed : solid;
      path.moveTo(xs[a], ys[a]);
      path.lineTo(x, ys[a]);
      path.lineTo(x, ys[b]);
      path.lineTo(xs[b], ys[b]);
    });
    ctx.strokeStyle = "#444c56";
    ctx.lineWidth = 1;
    ctx.stroke(solid);
    ctx.setLineDash([4, 3]);
    ctx.strokeStyle = "#8c959f";
    ctx.stroke(dashed);
    ctx.restore();
  }
