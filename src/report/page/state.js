// The data read, or the reason the viewer cannot run shown instead; the
// viewer's state (year, comparison, view, scale, zoom, cursor, hover,
// sites found); each year's cells decoded once, on first need (cellsOf).
// Takes readData from data, decode from cells, fail from elements, timing
// and PageError from opening.

  // ---- the viewer's state ----
  let data;
  try {
    data = readData();
  } catch (e) {
    fail(e);
    return;
  }
  timing.parsed = performance.now();

  const state = {
    // Index into data.years: the last block, which holds all the evidence.
    year: data.years.length - 1,
    compare: -1, // the other year's index, -1 when none
    view: "values", // or "years"
    shared: true, // one colour scale for all years
    zoom: { r0: 0, c0: 0, k: 0 }, // rows r0.., columns c0.., k of each; k 0: the whole matrix
    cursor: null, // {row, col}: the keyboard's cell
    hover: null, // {row, col, panel}
    found: [], // location numbers the search found
  };

  const decoding = new Map();
  function cellsOf(year) {
    if (!decoding.has(year)) {
      decoding.set(
        year,
        decode(year).then(
          (cells) => {
            year.cells = cells;
            timing.decoded[year.block] = performance.now();
            return cells;
          },
          (e) => {
            year.failed = e instanceof PageError ? e.message : String(e);
            return null;
          },
        ),
      );
    }
    return decoding.get(year);
  }
