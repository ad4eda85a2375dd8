// The viewer's controls, legend, note and canvases built into #ps-app
// (ui, build), and the note left in their place when the viewer cannot
// run (fail).
// Takes app, el and PageError from opening, data and state from state.

  // ---- the viewer's elements ----
  const ui = {};
  function build() {
    const yearOptions = () =>
      data.years.map((y, k) => el("option", { value: k, text: `Year ${y.index}: ${y.title}` }));
    ui.year = el("select", { id: "ps-year", "aria-label": "year" }, ...yearOptions());
    ui.year.value = String(state.year);
    ui.compare = el(
      "select",
      { id: "ps-compare", "aria-label": "compare with year" },
      el("option", { value: -1, text: "no other year" }),
      ...yearOptions(),
    );
    ui.view = el(
      "select",
      { id: "ps-view", "aria-label": "what the colours show" },
      el("option", { value: "values", text: data.sed ? "SED" : "r" }),
      el("option", { value: "years", text: "years of comparisons" }),
    );
    ui.scale = el("button", { type: "button", id: "ps-scale", "aria-pressed": "true", text: "One scale for all years" });
    ui.reset = el("button", { type: "button", id: "ps-reset", text: "Reset zoom" });
    ui.search = el("input", {
      type: "search",
      id: "ps-search",
      placeholder: "name or number",
      autocomplete: "off",
      spellcheck: "false",
      "aria-describedby": "ps-found",
    });
    ui.found = el("span", { id: "ps-found", role: "status" });
    ui.legend = el("div", { id: "ps-legend", class: "ps-legend" });
    ui.note = el("p", { id: "ps-note", class: "note", role: "status" });
    ui.base = el("canvas", { id: "ps-heat", class: "ps-base" });
    ui.over = el("canvas", {
      id: "ps-over",
      class: "ps-over",
      tabindex: 0,
      role: "application",
      "aria-roledescription": "heatmap",
      "aria-label": "heatmap: arrow keys move a cell cursor, + and - zoom, 0 or Escape resets",
      "aria-describedby": "ps-tip",
    });
    ui.tip = el("div", { id: "ps-tip", class: "ps-tip", role: "tooltip", hidden: true });
    ui.figure = el("div", { class: "ps-figure" }, ui.base, ui.over, ui.tip);
    const label = (text, control) => el("label", {}, el("span", { text }), control);
    app.append(
      el("h2", { text: "Heatmaps of the reduced matrices" }),
      el(
        "div",
        { class: "ps-bar" },
        label("Year", ui.year),
        label("Compare with", ui.compare),
        label("Colours", ui.view),
        ui.scale,
        ui.reset,
        el("span", { class: "ps-find" }, label("Find a site", ui.search), ui.found),
      ),
      ui.legend,
      ui.note,
      ui.figure,
      el("p", {
        class: "note",
        text:
          "Hover a cell for the pair and its comparisons. Zoom with the wheel or by dragging a rectangle; " +
          "Shift and drag moves the zoomed view. On the focused heatmap the arrow keys move a cursor, + and - zoom, " +
          "0 or Escape resets.",
      }),
    );
    app.hidden = false;
    document.documentElement.style.setProperty("--ps-highlight", data.palette.highlight.hex);
    document.documentElement.classList.add("ps-live");
    ui.octx = ui.over.getContext("2d");
  }

  function fail(e) {
    const message = e instanceof PageError ? e.message : "the viewer stopped: " + (e && e.message ? e.message : e);
    document.documentElement.classList.remove("ps-live");
    app.replaceChildren(el("p", { class: "note", text: `The interactive view is not available: ${message}. The pictures below show every year.` }));
    app.hidden = false;
  }
