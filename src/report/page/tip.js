// What a cell holds, in words: the pair, each year's value or why its cell
// is empty, the comparisons behind it, shown beside the cell (showTip,
// hideTip).
// Takes el from opening, data from state, ui from elements, layout from
// layout, inDomain from colours, nameOf and fullName from canvas_text.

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
    // Beside the cell, kept inside the part of the figure in view (a figure
    // wider than the window scrolls sideways).
    const x = L.xs[panel] + (col - L.c0 + 1) * L.p + 12, y = L.y0 + (row - L.r0 + 1) * L.p + 12;
    const w = ui.tip.offsetWidth, h = ui.tip.offsetHeight;
    const left = ui.figure.scrollLeft, right = Math.min(L.width, left + ui.figure.clientWidth);
    const fx = x + w > right && x - w - 24 - L.p > left ? x - w - 24 - L.p : x;
    const fy = y + h > L.height && y - h - 24 - L.p > 0 ? y - h - 24 - L.p : y;
    ui.tip.style.left = Math.max(left, Math.min(fx, right - w)) + "px";
    ui.tip.style.top = Math.max(0, fy) + "px";
  }

  function hideTip() {
    ui.tip.hidden = true;
  }
