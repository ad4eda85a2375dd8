// Names on the canvas: a location as the viewer names it (nameOf,
// fullName), text cut to its room with an ellipsis (fit), a name cut so
// that its number still tells it from names that start alike (fitName),
// and the room the longest name asks for (labelRoom).
// Takes data from state, kFont and kLabelPx from layout.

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

  // A location's name in its room; cut, it keeps its number after the
  // ellipsis, as long names often share their start.
  function fitName(ctx, loc, room) {
    const name = nameOf(loc);
    if (ctx.measureText(name).width <= room) return name;
    const tail = `… (${loc})`;
    const cut = fit(ctx, name, Math.max(room - ctx.measureText(` (${loc})`).width, 0));
    return cut.endsWith("…") ? cut.slice(0, -1).trimEnd() + tail : cut;
  }

  // The row names' room: the longest name in the label font, between 130
  // and 230 px; measured once.
  let labelRoomPx = 0;
  function labelRoom() {
    if (!labelRoomPx) {
      const ctx = document.createElement("canvas").getContext("2d");
      ctx.font = kLabelPx + kFont;
      let widest = 0;
      for (let loc = 1; loc <= data.names.length; ++loc) widest = Math.max(widest, ctx.measureText(nameOf(loc)).width);
      labelRoomPx = Math.min(230, Math.max(130, Math.ceil(widest) + 12));
    }
    return labelRoomPx;
  }
