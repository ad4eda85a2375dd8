// Names on the canvas: a location as the viewer names it (nameOf,
// fullName) and text cut to its room with an ellipsis (fit).
// Takes data from state.

  // ---- text on the canvas ----
  function nameOf(loc) {
    const s = (data.names[loc - 1] || "").trimEnd();
    return s || "#" + loc;
  }
  function fullName(loc) {
    return `${nameOf(loc)} (${loc})`;
  }

  const fitted = new Map();
  function fit(ctx, text, room) {
    const key = ctx.font + "\u0000" + room + "\u0000" + text;
    let s = fitted.get(key);
    if (s !== undefined) return s;
    s = text;
    if (ctx.measureText(text).width > room) {
      const chars = Array.from(text);
      let lo = 0, hi = chars.length;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (ctx.measureText(chars.slice(0, mid).join("") + "…").width <= room) lo = mid;
        else hi = mid - 1;
      }
      s = chars.slice(0, lo).join("") + "…";
    }
    if (fitted.size > 20000) fitted.clear();
    fitted.set(key, s);
    return s;
  }
