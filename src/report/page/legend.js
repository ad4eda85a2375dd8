// The legend above the figure: the scale bars or year swatches of the
// panels shown, the keys of the special colours and of the tree's dashed
// merges (drawLegend).
// Takes el from opening, data and state from state, ui from elements,
// panels from layout, scaleOf from colours.

  // ---- the legend ----
  function swatch(hex, text) {
    const s = el("span", { class: "ps-sw" });
    s.style.background = hex;
    return el("span", { class: "ps-key" }, s, text);
  }

  function formatTick(v) {
    return String(Number(v.toPrecision(3)));
  }

  function drawLegend() {
    const { list } = panels();
    const P = data.palette;
    const scales = [];
    for (const y of list) {
      const s = scaleOf(y);
      if (!scales.some((t) => t.key === s.key)) scales.push({ ...s, year: y });
    }
    const parts = [];
    for (const s of scales) {
      const whose = list.length > 1 && scales.length > 1 ? `${s.year.title}: ` : "";
      if (s.years && s.hi <= 16) {
        // Whole years: one swatch each.
        const keys = el("div", { class: "ps-keys" });
        for (let k = s.lo; k <= s.hi; ++k)
          keys.append(swatch(P.counts.hex[Math.round((255 * (k - s.lo)) / (s.hi - s.lo || 1))], String(k)));
        parts.push(el("div", {}, el("div", { class: "ps-caption", text: `${whose}years of comparisons behind a cell` }), keys));
        continue;
      }
      const bar = el("canvas", { class: "ps-bar-scale", width: 256, height: 1 });
      const c = bar.getContext("2d"), img = c.createImageData(256, 1);
      const px = new Uint32Array(img.data.buffer);
      const stopsOf = s.years ? P.counts : P.scale;
      for (let k = 0; k < 256; ++k) px[k] = stopsOf.px[k];
      c.putImageData(img, 0, 0);
      let caption;
      if (s.years) caption = `${whose}years of comparisons behind a cell, 1 to ${s.hi}`;
      else if (data.sed)
        caption = `${whose}SED from 0 to ${formatTick(s.hi)} (${state.shared ? "the largest of all years" : "this year's largest"})`;
      else caption = `${whose}r from ${formatTick(s.lo)} to ${formatTick(s.hi)}${state.shared ? "" : " (this year's largest |r|)"}`;
      const ticks = el("span", { class: "ps-ticks" });
      for (let t = 0; t <= 4; ++t) {
        const v = s.lo + ((s.hi - s.lo) * t) / 4;
        ticks.append(el("span", { text: s.years ? String(Math.round(v * 10) / 10) : formatTick(v) }));
      }
      parts.push(el("div", { class: "ps-scale" }, el("div", { class: "ps-caption", text: caption }), bar, ticks));
    }
    const keys = el("div", { class: "ps-keys" }, swatch(P.empty.hex, "empty cell (no comparisons)"));
    if (data.sed && state.view === "values") keys.append(swatch(P.diagonal.hex, "diagonal (own r)"));
    keys.append(swatch(P.outside.hex, "outside the domain"));
    if (state.found.length) keys.append(swatch(P.highlight.hex, "found"));
    if (panels().order.uncompared.size)
      keys.append(el("span", { class: "ps-key" }, el("span", { class: "ps-dash" }), "tree: joined without a pair compared"));
    ui.legend.replaceChildren(...parts, keys);
    ui.scale.setAttribute("aria-pressed", state.shared ? "true" : "false");
  }
