// The start: the first year's cells read and drawn, the others read after
// it one at a time; then the closure's end.
// Takes timing from opening, data and cellsOf from state, fail from
// elements, draw, later and warm from drawing.

  // The first year's cells first, drawn as soon as they are read; the others
  // are read after it, one at a time, so the page answers meanwhile.
  // Once read, each year's picture is made ready for a change of year.
  (async () => {
    await cellsOf(data.years[0]);
    draw("first");
    for (const y of data.years) {
      if (await cellsOf(y)) later(() => warm(y));
    }
    timing.allDecoded = performance.now();
  })().catch(fail);
})();
