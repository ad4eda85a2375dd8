// A pair the static part names (a row with data-pair="I J": the drop
// order, the similar pairs, a group's weakest pair), shown in the viewer
// when clicked: the last year, whose evidence the decision rests on, with
// both sites found and the cursor and its tip on their cell (showPair).
// Takes app from opening, data, state and cellsOf from state, ui from
// elements, computeLayout and layout from layout, find and setFound from
// find, yearChanged from wiring, redraw from drawing.

  // ---- a pair shown from the page ----
  function showPair(a, b) {
    const last = data.years.length - 1, year = data.years[last];
    state.year = last;
    state.compare = -1;
    ui.year.value = String(last);
    ui.compare.value = "-1";
    ui.search.value = `${a}, ${b}`;
    setFound(find(ui.search.value));
    yearChanged("pair");
    ui.figure.scrollIntoView({ block: "center" });
    const row = year.row[a], col = year.row[b];
    // A site not retained there has no row: the search line says where it stands.
    if (row < 0 || col < 0) return;
    cellsOf(year).then((cells) => {
      if (!cells || state.year !== last || state.compare >= 0) return;
      state.cursor = { row, col };
      layout = computeLayout();
      ui.over.focus({ preventScroll: true });
      redraw("pair");
    });
  }

  document.addEventListener("click", (e) => {
    const row = e.target instanceof Element ? e.target.closest("[data-pair]") : null;
    if (!row || app.contains(row)) return;
    const [a, b] = row.getAttribute("data-pair").split(" ").map(Number);
    if (Number.isInteger(a) && Number.isInteger(b)) showPair(a, b);
  });
