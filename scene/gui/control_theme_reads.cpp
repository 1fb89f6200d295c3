/*
 * Holds a constant table of class, kind and item name rows, sorted by class, with its row count,
 * for code elsewhere to walk.
 */
#include "scene/gui/control_theme_reads.h"

const ControlThemeRead CONTROL_THEME_READS_WITHOUT_DEFAULT[] = {
	{ "BoxContainer", "constant", "separation" },
	{ "Button", "icon", "icon" },
	{ "Button", "stylebox", "hover_pressed" },
	{ "GraphNode", "constant", "close_h_offset" },
	{ "GraphNode", "constant", "title_h_offset" },
	{ "LinkButton", "color", "font_color_disabled" },
	{ "OptionButton", "constant", "modulate_arrow" },
	{ "TextEdit", "color", "font_selected_color" },
	{ "TextEdit", "color", "keyword_color" },
	{ "TextEdit", "color", "line_length_guideline_color" },
	{ "TextEdit", "color", "search_result_border_color" },
	{ "TextEdit", "color", "search_result_color" },
	{ "Tree", "icon", "select_option" },
};

// Bytes of the whole table over bytes of one row, so an added row is counted by itself.
const int CONTROL_THEME_READS_WITHOUT_DEFAULT_COUNT = sizeof(CONTROL_THEME_READS_WITHOUT_DEFAULT) / sizeof(CONTROL_THEME_READS_WITHOUT_DEFAULT[0]);
