#pragma once

#include "core/typedefs.h"

// A theme constant used as a length in pixels (a gap between cells, the room
// beside an icon), held to the range a constant override takes in the
// property list: a theme file or a script may give any int, and the layout
// adds such lengths to sizes and multiplies them by counts of cells.
constexpr int THEME_LENGTH_LIMIT = 16384;

inline int theme_length(int p_constant) {
	return CLAMP(p_constant, -THEME_LENGTH_LIMIT, THEME_LENGTH_LIMIT);
}
