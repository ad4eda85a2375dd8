// The viewer's data (the JSON element) read and checked (readData), and
// the palette's colours as ImageData pixels in this machine's byte order
// (pixelOf, LITTLE).
// Takes dataElement and PageError from opening.

  // ---- reading the data ----
  const HEX = /^#[0-9a-fA-F]{6}$/;
  const LITTLE = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

  // A colour as ImageData's 32-bit pixel of this machine's byte order.
  function pixelOf(hex) {
    const r = parseInt(hex.slice(1, 3), 16), g = parseInt(hex.slice(3, 5), 16), b = parseInt(hex.slice(5, 7), 16);
    return LITTLE ? ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0 : ((r << 24) | (g << 16) | (b << 8) | 255) >>> 0;
  }

  function stops(text, what) {
    if (typeof text !== "string" || !/^(?:[0-9a-fA-F]{6}){256}$/.test(text))
      throw new PageError(`palette.${what} is not 256 colours of six hex digits`);
    const hex = [], px = new Uint32Array(256);
    for (let k = 0; k < 256; ++k) {
      hex.push("#" + text.slice(6 * k, 6 * k + 6));
      px[k] = pixelOf(hex[k]);
    }
    return { hex, px };
  }

  function colour(hex, what) {
    if (typeof hex !== "string" || !HEX.test(hex)) throw new PageError(`palette.${what} is not a colour #rrggbb`);
    return { hex, px: pixelOf(hex) };
  }

  function intArray(a, what) {
    if (!Array.isArray(a) || !a.every(Number.isInteger)) throw new PageError(`${what} is not a list of whole numbers`);
    return a;
  }

  function readData() {
    let d;
    try {
      d = JSON.parse(dataElement.textContent);
    } catch (e) {
      throw new PageError("the viewer's data is not JSON: " + e.message);
    }
    if (!d || d.format !== 1) throw new PageError("the viewer's data is of a format this page cannot read");
    if (d.measure !== "r" && d.measure !== "sed") throw new PageError("the measure is neither r nor sed");
    const names = Array.isArray(d.locations) ? d.locations.map((s) => String(s ?? "")) : [];
    const p = d.palette || {};
    const palette = {
      scale: stops(p.scale, "scale"),
      counts: stops(p.counts, "counts"),
      empty: colour(p.empty, "empty"),
      diagonal: colour(p.diagonal, "diagonal"),
      outside: colour(p.outside, "outside"),
      highlight: colour(p.highlight, "highlight"),
    };
    if (!Array.isArray(d.years) || !d.years.length) throw new PageError("the job has no year blocks");
    if (typeof DecompressionStream !== "function" && document.querySelector('script[data-encoding="deflate"]'))
      throw new PageError("this browser cannot inflate the compressed cells (it has no DecompressionStream)");
    const L = names.length;
    const years = d.years.map((y, k) => {
      const what = `year ${k + 1}`;
      const retained = intArray(y.retained, what + " retained");
      const m = retained.length;
      const leaves = intArray(y.leaves, what + " leaves");
      const widths = intArray(y.widths, what + " widths");
      if (!Number.isInteger(y.block)) throw new PageError(what + " has no block number");
      if (retained.some((v, i) => v < 1 || v > L || (i > 0 && v <= retained[i - 1])))
        throw new PageError(what + ": retained is not ascending location numbers");
      if (leaves.length !== m || new Set(leaves).size !== m || leaves.some((v) => v < 0 || v >= m))
        throw new PageError(what + ": leaves are not an order of the retained locations");
      if (widths.length !== 3 || widths.some((w) => w !== 1 && w !== 2 && w !== 4))
        throw new PageError(what + ": widths are not three of 1, 2 and 4");
      const merges = Array.isArray(y.merges) ? y.merges : [];
      if (m > 0 && merges.length !== m - 1) throw new PageError(what + ": there are not m - 1 merges");
      const uncompared = intArray(y.uncompared ?? [], what + " uncompared");
      if (uncompared.some((k) => k < 0 || k >= merges.length))
        throw new PageError(what + ": uncompared names a merge the tree does not have");
      // Where each location stands in this year: its position in retained
      // and its row in the leaf order, -1 when not retained.
      const pos = new Int32Array(L + 1).fill(-1), row = new Int32Array(L + 1).fill(-1);
      retained.forEach((loc, i) => (pos[loc] = i));
      leaves.forEach((p2, i) => (row[retained[p2]] = i));
      return {
        block: y.block,
        index: y.index,
        name: String(y.name ?? ""),
        title: String(y.name ?? "").trimEnd() || `Year ${y.index}`,
        status: Array.isArray(y.status) ? y.status : [],
        retained,
        leaves,
        merges,
        uncompared: new Set(uncompared),
        widths,
        max: typeof y.max === "number" && y.max > 0 ? y.max : null,
        eliminations: Array.isArray(y.eliminations) ? y.eliminations : [],
        pos,
        row,
        cells: null, // once read: {values, g, l, y, absMax, yMax}
        failed: null,
      };
    });
    return { title: String(d.title ?? ""), sed: d.measure === "sed", names, palette, years };
  }
