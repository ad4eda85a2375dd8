# The report page's script is one closure written in the parts below, each
# a file of this folder, joined in this order into one script by
# cmake/embed_page.cmake. A part opens with its header, lines that start
# with "//" saying what it holds and what it takes from the others, then one
# empty line; the header stays out of the script. The parts, each ending in
# one line end, are joined with an empty line between them.
set(PROXSCREEN_PAGE_SCRIPT_PARTS
  opening.js
  data.js
  cells.js
  state.js
  elements.js
  colours.js
  layout.js
  canvas_text.js
  drawing.js
  dendrogram.js
  marks.js
  legend.js
  tip.js
  pointer.js
  zoom.js
  keyboard.js
  find.js
  wiring.js
  pairs.js
  probe.js
  closing.js
)
