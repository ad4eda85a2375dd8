// Built by the check in layout_literal_check.cmake, not by the suite: a
// layout literal of the program is parsed when the program is built, so a
// malformed one stops the build at its declaration. Built with
// PROXSCREEN_GOOD_LAYOUT this file must compile; without it, it must not.

#include "record/layout.hpp"

#ifdef PROXSCREEN_GOOD_LAYOUT
const record::Layout LISTING{"I6, 5X, A8, 1X, 3(I6, 4X)"};
#else
const record::Layout LISTING{"I6, 5X, A8, 1X, 3(I6, 4Y)"};
#endif
