// A year's cells decoded from their base64, inflated when deflated, into
// values and counts, with the year's own scales (decode).
// Takes timing and PageError from opening, LITTLE from data.

  // ---- decoding the cells ----
  function base64Bytes(text) {
    if (typeof Uint8Array.fromBase64 === "function") {
      try {
        return Uint8Array.fromBase64(text); // skips white space too
      } catch (e) {
        throw new PageError("its base64 is damaged");
      }
    }
    let bin;
    try {
      bin = atob(text); // skips the white space of wrapped lines
    } catch (e) {
      throw new PageError("its base64 is damaged");
    }
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; ++i) out[i] = bin.charCodeAt(i);
    return out;
  }

  async function inflate(bytes) {
    if (typeof DecompressionStream !== "function")
      throw new PageError("this browser cannot inflate compressed data (no DecompressionStream)");
    try {
      const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch (e) {
      throw new PageError("its zlib stream is damaged");
    }
  }

  // n signed little-endian integers of w bytes from bytes[at], copied so
  // that the typed array is aligned.
  function integers(bytes, at, w, n) {
    const part = bytes.slice(at, at + w * n);
    if (LITTLE) return w === 1 ? new Int8Array(part.buffer) : w === 2 ? new Int16Array(part.buffer) : new Int32Array(part.buffer);
    const view = new DataView(part.buffer), out = new Int32Array(n);
    for (let i = 0; i < n; ++i) out[i] = w === 1 ? view.getInt8(i) : w === 2 ? view.getInt16(2 * i, true) : view.getInt32(4 * i, true);
    return out;
  }

  async function decode(year) {
    const source = document.getElementById("ps-cells-" + year.block);
    if (!source) throw new PageError("the page holds no cells for it");
    const encoding = source.getAttribute("data-encoding") || "none";
    if (encoding !== "deflate" && encoding !== "none") throw new PageError(`its cells have an unknown encoding "${encoding}"`);
    const t0 = performance.now();
    let bytes = base64Bytes(source.textContent);
    const t1 = performance.now();
    if (encoding === "deflate") bytes = await inflate(bytes);
    timing.steps[year.block] = { base64: t1 - t0, inflate: performance.now() - t1 };
    const m = year.retained.length, n = (m * (m + 1)) / 2;
    const [wg, wl, wy] = year.widths;
    const expected = n * (4 + wg + wl + wy);
    if (bytes.length !== expected)
      throw new PageError(`its cells hold ${bytes.length} bytes where ${m} retained locations need ${expected}`);
    const interleaved = new Uint8Array(4 * n);
    for (let k = 0; k < 4; ++k) {
      const plane = bytes.subarray(k * n, (k + 1) * n);
      for (let i = 0, o = k; i < n; ++i, o += 4) interleaved[o] = plane[i];
    }
    let values;
    if (LITTLE) {
      values = new Float32Array(interleaved.buffer);
    } else {
      const view = new DataView(interleaved.buffer);
      values = new Float32Array(n);
      for (let i = 0; i < n; ++i) values[i] = view.getFloat32(4 * i, true);
    }
    const g = integers(bytes, 4 * n, wg, n);
    const l = integers(bytes, 4 * n + wg * n, wl, n);
    const y = integers(bytes, 4 * n + (wg + wl) * n, wy, n);
    // The year's own scales: for r the largest |r| between distinct
    // locations, for the year counts the most years behind a cell.
    let absMax = 0, yMax = 0;
    for (let a = 0, i = 0; a < m; ++a) {
      for (let b = 0; b <= a; ++b, ++i) {
        if (y[i] > yMax) yMax = y[i];
        const v = values[i];
        if (a !== b && y[i] !== 0 && v >= -1 && v <= 1 && Math.abs(v) > absMax) absMax = Math.abs(v);
      }
    }
    return { values, g, l, y, absMax, yMax };
  }
