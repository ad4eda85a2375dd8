// The viewer built and its controls and the heatmap's events tied to the
// state; a change of year or comparison starts the new leaf order afresh
// (yearChanged).
// Takes build and ui from elements, state from state, redraw from
// drawing, the handlers of keyboard, those of pointer with its drag and
// pointer, find, setFound and describeFound from find, resetZoom from
// zoom, hideTip from tip, drawOverlay from marks.

  // ---- wiring ----
  build();
  ui.scale.addEventListener("click", () => {
    state.shared = !state.shared;
    redraw("scale");
  });
  ui.reset.addEventListener("click", () => resetZoom("reset"));
  ui.year.addEventListener("change", () => {
    state.year = Number(ui.year.value);
    yearChanged("year");
  });
  ui.compare.addEventListener("change", () => {
    state.compare = Number(ui.compare.value);
    yearChanged("compare");
  });
  ui.view.addEventListener("change", () => {
    state.view = ui.view.value === "years" ? "years" : "values";
    redraw("view");
  });
  ui.search.addEventListener("input", () => {
    setFound(find(ui.search.value));
    redraw("search");
  });
  ui.over.addEventListener("pointerdown", onPointerDown);
  ui.over.addEventListener("pointermove", onPointerMove);
  ui.over.addEventListener("pointerup", onPointerUp);
  ui.over.addEventListener("pointercancel", () => {
    drag = null;
    drawOverlay();
  });
  ui.over.addEventListener("pointerleave", () => {
    pointer = null;
    if (!drag) leave();
  });
  ui.over.addEventListener("wheel", onWheel, { passive: false });
  ui.over.addEventListener("keydown", onKey);
  ui.over.addEventListener("focus", onFocus);
  ui.over.addEventListener("blur", onBlur);
  window.addEventListener("resize", () => redraw("resize"));

  function yearChanged(reason) {
    // Another leaf order: the zoom and the cursor of the old one mean nothing.
    state.zoom = { r0: 0, c0: 0, k: 0 };
    state.cursor = null;
    state.hover = null;
    hideTip();
    describeFound();
    redraw(reason);
  }
