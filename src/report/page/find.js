// Finding a site by name or number, a number matching its location first:
// the sites that match, marked in the static part of the page (class
// ps-hit) and told in the year shown (find, setFound, describeFound).
// Takes app from opening, data and state from state, ui from elements,
// panels from layout, fullName from canvas_text.

  // ---- finding a site ----
  const staticByLoc = new Map();
  for (const e of document.querySelectorAll("[data-loc]")) {
    if (app.contains(e)) continue;
    const loc = Number(e.getAttribute("data-loc"));
    if (!staticByLoc.has(loc)) staticByLoc.set(loc, []);
    staticByLoc.get(loc).push(e);
  }

  // The locations a query names: a number (or several, "3, 6") first the
  // locations of those numbers, in the order given; then every location
  // whose name holds the query.
  function find(query) {
    const q = query.trim().normalize("NFC").toLowerCase();
    if (!q) return [];
    const out = [];
    if (/^#?\d+(?:[\s,]+#?\d+)*$/.test(q)) {
      for (const part of q.split(/[\s,]+/)) {
        const loc = Number(part.replace("#", ""));
        if (loc >= 1 && loc <= data.names.length && !out.includes(loc)) out.push(loc);
      }
    }
    const first = new Set(out);
    for (let loc = 1; loc <= data.names.length; ++loc) {
      if (!first.has(loc) && data.names[loc - 1].normalize("NFC").toLowerCase().includes(q)) out.push(loc);
    }
    return out;
  }

  function statusIn(year, loc) {
    const s = year.status[loc - 1];
    if (s === 1) return `row ${year.row[loc] + 1} of ${year.retained.length} in ${year.title}`;
    if (s === -1) return `no comparisons in ${year.title}`;
    const e = year.eliminations.find((x) => x && x.loc === loc);
    return e
      ? `eliminated in ${year.title} (taken ${ordinal(e.order)}, with ${e.empty_cells} empty cells)`
      : `eliminated in ${year.title}`;
  }

  function ordinal(k) {
    const t = k % 100, u = k % 10;
    return k + (t >= 11 && t <= 13 ? "th" : u === 1 ? "st" : u === 2 ? "nd" : u === 3 ? "rd" : "th");
  }

  function setFound(locs) {
    const before = new Set(state.found), after = new Set(locs);
    for (const loc of before) if (!after.has(loc)) for (const e of staticByLoc.get(loc) || []) e.classList.remove("ps-hit");
    for (const loc of after) if (!before.has(loc)) for (const e of staticByLoc.get(loc) || []) e.classList.add("ps-hit");
    state.found = locs;
    describeFound();
  }

  function describeFound() {
    const q = ui.search.value.trim();
    const locs = state.found;
    const year = panels().order; // the year whose rows are shown
    if (!q) ui.found.textContent = "";
    else if (!locs.length) ui.found.textContent = `Nothing matches “${q}”.`;
    else if (locs.length === 1) ui.found.textContent = `${fullName(locs[0])}: ${statusIn(year, locs[0])}.`;
    else {
      const shown = locs.slice(0, 8).map(fullName).join(", ");
      const inYear = locs.filter((loc) => year.row[loc] >= 0).length;
      ui.found.textContent =
        `${locs.length} sites match: ${shown}${locs.length > 8 ? ", …" : ""}; ` + `${inYear} of them retained in ${year.title}.`;
    }
  }
