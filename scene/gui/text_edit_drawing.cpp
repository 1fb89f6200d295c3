// TextEdit's drawing: colouring, brace matching and the draw pass.

#include "scene/gui/text_edit.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/message_queue.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

#include <cmath>

namespace {

// The breakpoint and fold gutters are a little over half a row wide: room
// for a marker or a fold arrow drawn at about the font's x-height, without
// pushing the text far to the right.
constexpr int TEXT_EDIT_GUTTER_ROW_PERCENT = 55;

// A breakpoint marker keeps these shares of the row clear above and below
// it and of its gutter on either side, so it reads as a small square beside
// the line rather than a bar across it.
constexpr int TEXT_EDIT_MARKER_ROW_GAP_PERCENT = 40;
constexpr int TEXT_EDIT_MARKER_GUTTER_GAP_PERCENT = 30;

// The insert-mode caret is an underline this far above the font's bottom,
// as thick as a bar caret is wide (2 pixels, 4 as a block caret).
constexpr int TEXT_EDIT_UNDERLINE_RAISE = 3;

bool text_edit_is_word_char(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool text_edit_is_hex_letter(CharType c) {
	return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

// ---------------------------------------------------------------------------
// Colouring.

bool TextEdit::_is_word_char(CharType p_char) {
	return text_edit_is_word_char(p_char);
}

void TextEdit::set_syntax_coloring(bool p_enabled) {
	syntax_coloring = p_enabled;
	update();
}

void TextEdit::add_keyword_color(const String &p_keyword, const Color &p_color) {
	keywords[p_keyword] = p_color;
	update();
}

bool TextEdit::has_keyword_color(const String &p_keyword) const {
	return keywords.has(p_keyword);
}

// A missing word reports and gives the default colour.
Color TextEdit::get_keyword_color(const String &p_keyword) const {
	return keywords.get(p_keyword);
}

void TextEdit::add_member_keyword(const String &p_keyword, const Color &p_color) {
	member_keywords[p_keyword] = p_color;
	update();
}

bool TextEdit::has_member_color(const String &p_member) const {
	return member_keywords.has(p_member);
}

Color TextEdit::get_member_color(const String &p_member) const {
	return member_keywords.get(p_member);
}

void TextEdit::clear_member_keywords() {
	member_keywords.clear();
	update();
}

void TextEdit::add_color_region(const String &p_begin_key, const String &p_end_key, const Color &p_color, bool p_line_only) {
	ColorRegion region;
	region.begin_key = p_begin_key;
	region.end_key = p_end_key;
	region.color = p_color;
	// A region without an end key (a line comment) can only end with its line.
	region.line_only = p_line_only || p_end_key.empty();
	region.keys_equal = p_begin_key == p_end_key;
	color_regions.push_back(region);
	// The lines' region keys are found with their widths, so both are
	// measured again.
	text.clear_width_cache();
	update();
}

void TextEdit::clear_colors() {
	keywords.clear();
	color_regions.clear();
	color_region_cache.clear();
	text.clear_width_cache();
}

TextEdit::ColorRegion TextEdit::_get_color_region(int p_region) const {
	if (p_region < 0 || p_region >= color_regions.size()) {
		return ColorRegion();
	}
	return color_regions[p_region];
}

Map<int, TextEdit::Text::ColorRegionInfo> TextEdit::_get_line_color_region_info(int p_line) const {
	if (p_line < 0 || p_line >= text.size()) {
		return Map<int, Text::ColorRegionInfo>();
	}
	return text.get_color_region_info(p_line);
}

// The region open at the start of a line, or -1: found by walking the
// region keys from the nearest line above whose state is cached, caching
// each line's state on the way, so drawing a screen walks each line once.
int TextEdit::_is_line_in_region(int p_line) const {
	const Map<int, int>::Element *cached = color_region_cache.find(p_line);
	if (cached) {
		return cached->get();
	}
	int start = 0;
	int in_region = -1;
	for (int i = p_line - 1; i >= 0; i--) {
		const Map<int, int>::Element *e = color_region_cache.find(i);
		if (e) {
			start = i;
			in_region = e->get();
			break;
		}
	}
	if (start == 0 && !color_region_cache.has(0)) {
		color_region_cache[0] = -1;
		in_region = -1;
	}
	for (int i = start; i < p_line && i < text.size(); i++) {
		const Map<int, Text::ColorRegionInfo> &info = text.get_color_region_info(i);
		for (const Map<int, Text::ColorRegionInfo>::Element *e = info.front(); e; e = e->next()) {
			const Text::ColorRegionInfo &cri = e->get();
			if (in_region == -1) {
				if (!cri.end) {
					in_region = cri.region;
				}
			// Only the key of the open region can close it; a region whose keys are
			// the same ("...") closes on its begin key.
			} else if (in_region == cri.region && !color_regions[cri.region].line_only) {
				if (cri.end || color_regions[cri.region].keys_equal) {
					in_region = -1;
				}
			}
		}
		// A line-only region never runs on to the next line.
		if (in_region >= 0 && color_regions[in_region].line_only) {
			in_region = -1;
		}
		color_region_cache[i + 1] = in_region;
	}
	return in_region;
}

Map<int, TextEdit::HighlighterInfo> TextEdit::_get_line_syntax_highlighting(int p_line) const {
	if (syntax_highlighter) {
		return syntax_highlighter->_get_line_syntax_highlighting(p_line);
	}
	Map<int, HighlighterInfo> color_map;
	FAIL_INDEX_V(p_line, text.size(), color_map);

	bool prev_is_char = false;
	bool prev_is_number = false;
	bool in_keyword = false;
	bool in_word = false;
	bool in_function_name = false;
	bool in_member_variable = false;
	bool is_hex_notation = false;
	Color keyword_color;
	Color color;

	int in_region = _is_line_in_region(p_line);
	// The characters of a closing key are still drawn in the region's colour;
	// deregion counts them down before the region ends.
	int deregion = 0;

	const Map<int, Text::ColorRegionInfo> &region_info = text.get_color_region_info(p_line);
	const String &str = text[p_line];
	const CharType *chars = str.ptr();
	int len = str.length();
	Color prev_color;

	for (int j = 0; j < len; j++) {
		if (deregion > 0) {
			deregion--;
			if (deregion == 0) {
				in_region = -1;
			} else {
				continue;
			}
		}
		color = cache.font_color;
		CharType c = chars[j];
		bool is_char = text_edit_is_word_char(c);
		bool is_sym = is_symbol(c);
		bool is_number = c >= '0' && c <= '9';

		if (is_hex_notation) {
			if (text_edit_is_hex_letter(c) || is_number) {
				is_number = true;
			} else {
				is_hex_notation = false;
			}
		}

		// The non-digits a number may hold (1.5, 0x1F, 1_000, 1.0f, 1e9) carry on
		// the number that a digit began; 0x starts the hex digits as well.
		if ((c == '.' || c == 'x' || c == '_' || c == 'f' || c == 'e') && !in_word && prev_is_number && !is_number) {
			is_number = true;
			is_sym = false;
			is_char = false;
			if (c == 'x' && j > 0 && chars[j - 1] == '0') {
				is_hex_notation = true;
			}
		}

		if (!in_word && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') && !is_number) {
			in_word = true;
		}

		if ((in_keyword || in_word) && !is_hex_notation) {
			is_number = false;
		}

		// A dot keeps a word going (a.b is coloured as one access).
		if (is_sym && c != '.' && in_word) {
			in_word = false;
		}

		if (is_sym) {
			const Map<int, Text::ColorRegionInfo>::Element *e = region_info.find(j);
			if (e) {
				const Text::ColorRegionInfo &cri = e->get();
				if (in_region == -1) {
					if (!cri.end) {
						in_region = cri.region;
					}
				} else if (in_region == cri.region && !color_regions[cri.region].line_only) {
					if (cri.end || color_regions[cri.region].keys_equal) {
						const ColorRegion &cr = color_regions[cri.region];
						deregion = cr.keys_equal ? cr.begin_key.length() : cr.end_key.length();
					}
				}
			}
		}

		if (!is_char) {
			in_keyword = false;
		}

		if (in_region == -1 && !in_keyword && is_char && !prev_is_char) {
			int to = j;
			while (to < len && text_edit_is_word_char(chars[to])) {
				to++;
			}
			// The word is built only when a table could hold it.
			const Color *col = nullptr;
			if (!keywords.empty() || !member_keywords.empty()) {
				String word = str.substr(j, to - j);
				col = keywords.getptr(word);
				if (!col) {
					col = member_keywords.getptr(word);
					if (col) {
						// A member keyword does not colour a member access.
						int k = j - 1;
						while (k >= 0 && chars[k] <= 32) {
							k--;
						}
						if (k >= 0 && chars[k] == '.') {
							col = nullptr;
						}
					}
				}
			}
			if (col) {
				in_keyword = true;
				keyword_color = *col;
			}
		}

		// A word followed by "(" (spaces allowed) is a function name.
		if (!in_function_name && in_word && !in_keyword) {
			int k = j;
			while (k < len && !is_symbol(chars[k])) {
				k++;
			}
			while (k < len && (chars[k] == ' ' || chars[k] == '\t')) {
				k++;
			}
			if (k < len && chars[k] == '(') {
				in_function_name = true;
			}
		}

		// A word after a dot is a member.
		if (!in_function_name && !in_member_variable && !in_keyword && !is_number && in_word) {
			int k = j;
			while (k > 0 && !is_symbol(chars[k])) {
				k--;
			}
			if (chars[k] == '.') {
				in_member_variable = true;
			}
		}

		if (is_sym) {
			in_function_name = false;
			in_member_variable = false;
		}

		if (in_region >= 0) {
			color = color_regions[in_region].color;
		} else if (in_keyword) {
			color = keyword_color;
		} else if (in_member_variable) {
			color = cache.member_variable_color;
		} else if (in_function_name) {
			color = cache.function_color;
		} else if (is_sym) {
			color = cache.symbol_color;
		} else if (is_number) {
			color = cache.number_color;
		}

		prev_is_char = is_char;
		prev_is_number = is_number;

		// The map holds a colour only where it changes; drawing carries each one
		// on to the next entry.
		if (color != prev_color) {
			prev_color = color;
			HighlighterInfo info;
			info.color = color;
			color_map[j] = info;
		}
	}
	return color_map;
}

void TextEdit::_set_syntax_highlighting(SyntaxHighlighter *p_highlighter) {
	syntax_highlighter = p_highlighter;
	if (syntax_highlighter) {
		syntax_highlighter->set_text_editor(this);
		syntax_highlighter->_update_cache();
	}
	update();
}

static bool text_edit_is_quote(CharType p_char) {
	return p_char == '"' || p_char == '\'';
}

static CharType text_edit_closing_bracket(CharType p_char) {
	switch (p_char) {
		case '(':
			return ')';
		case '[':
			return ']';
		case '{':
			return '}';
		default:
			return 0;
	}
}

static CharType text_edit_opening_bracket(CharType p_char) {
	switch (p_char) {
		case ')':
			return '(';
		case ']':
			return '[';
		case '}':
			return '{';
		default:
			return 0;
	}
}

TextEdit::BraceMatch TextEdit::_match_brace_forward() const {
	BraceMatch m;
	if (cursor.line < 0 || cursor.line >= text.size() || cursor.column < 0) {
		return m;
	}
	const String &caret_line = text[cursor.line];
	if (cursor.column >= caret_line.length()) {
		return m;
	}
	const CharType open = caret_line[cursor.column];
	const CharType close = text_edit_closing_bracket(open);
	if (!close) {
		return m;
	}
	m.ran = true;
	// Brackets inside quotes do not count, so "(" in a string is not matched.
	int depth = 1;
	for (int l = cursor.line; l < text.size(); l++) {
		const String &s = text[l];
		const int len = s.length();
		for (int k = l == cursor.line ? cursor.column + 1 : 0; k < len; k++) {
			const CharType c = s[k];
			if (text_edit_is_quote(c)) {
				// Skip the quoted run; an odd run of backslashes escapes
				// the character after it.
				k++;
				while (k < len && s[k] != c) {
					if (s[k] == '\\') {
						int run = 0;
						while (k < len && s[k] == '\\') {
							run++;
							k++;
						}
						if (run % 2) {
							k++;
						}
						continue;
					}
					k++;
				}
				continue;
			}
			if (c == open) {
				depth++;
			} else if (c == close && --depth == 0) {
				m.line = l;
				m.column = k;
				return m;
			}
		}
	}
	m.mismatch = true;
	return m;
}

TextEdit::BraceMatch TextEdit::_match_brace_backward() const {
	BraceMatch m;
	if (cursor.line < 0 || cursor.line >= text.size() || cursor.column < 1) {
		return m;
	}
	const String &caret_line = text[cursor.line];
	if (cursor.column > caret_line.length()) {
		return m;
	}
	const CharType close = caret_line[cursor.column - 1];
	const CharType open = text_edit_opening_bracket(close);
	if (!open) {
		return m;
	}
	m.ran = true;
	int depth = 1;
	for (int l = cursor.line; l >= 0; l--) {
		const String &s = text[l];
		for (int k = l == cursor.line ? cursor.column - 2 : s.length() - 1; k >= 0; k--) {
			const CharType c = s[k];
			if (text_edit_is_quote(c)) {
				// Skip leftwards to the same quote, unless an odd run of
				// backslashes stands before it.
				for (k--; k >= 0; k--) {
					if (s[k] != c) {
						continue;
					}
					int run = 0;
					for (int b = k - 1; b >= 0 && s[b] == '\\'; b--) {
						run++;
					}
					if (run % 2 == 0) {
						break;
					}
				}
				continue;
			}
			if (c == close) {
				depth++;
			} else if (c == open && --depth == 0) {
				m.line = l;
				m.column = k;
				return m;
			}
		}
	}
	m.mismatch = true;
	return m;
}

// Text the input method is still composing is drawn at the caret, underlined
// (thicker where the method has it selected), and pushes the rest of the row
// right; it is not in the document until committed. The pen r_char_ofs moves
// from p_margin up to the row's end p_end; everything is drawn p_shift right.
void TextEdit::_draw_ime_text(RID p_ci, FontDrawer &r_drawer, int p_margin, int p_end, int p_shift, int p_ofs_y, int p_row_height, int p_ascent, const Color &p_color, int &r_char_ofs) {
	const Ref<Font> &font = cache.font;
	for (int k = 0; k < ime_text.length(); k++) {
		CharType ime_next = k + 1 < ime_text.length() ? ime_text[k + 1] : 0;
		int w = int(font->get_char_size(ime_text[k], ime_next).x);
		if (p_margin + r_char_ofs + w >= p_end) {
			break;
		}
		bool selected = k >= ime_selection.x && k < ime_selection.x + ime_selection.y;
		DodazoRuzudu::get_singleton()->canvas_item_add_rect(p_ci, Rect2(p_margin + r_char_ofs + p_shift, p_ofs_y + p_row_height, w, selected ? 3 : 1), p_color);
		r_drawer.draw_char(p_ci, Point2(p_margin + r_char_ofs + p_shift, p_ofs_y + p_ascent), ime_text[k], ime_next, p_color);
		r_char_ofs += w;
	}
}

// The gutters of a line's first row: its breakpoint (a band over the row
// without a breakpoint gutter), its fold marker and its number.
void TextEdit::_draw_gutters(RID p_ci, int p_line, int p_ofs_y, int p_row_height, float p_left_margin, int p_xmargin_beg, int p_xmargin_end, int p_rx, int p_line_number_digits, float p_font_height, int p_ascent) {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	const Ref<Font> &font = cache.font;
	if (text.is_breakpoint(p_line) && !draw_breakpoint_gutter) {
		vs->canvas_item_add_rect(p_ci, Rect2(p_xmargin_beg + p_rx, p_ofs_y, p_xmargin_end - p_xmargin_beg, p_row_height), cache.breakpoint_color);
	}
	if (text.is_breakpoint(p_line) && draw_breakpoint_gutter) {
		int vgap = p_row_height * TEXT_EDIT_MARKER_ROW_GAP_PERCENT / 100;
		int hgap = cache.breakpoint_gutter_width * TEXT_EDIT_MARKER_GUTTER_GAP_PERCENT / 100;
		Color marker = cache.breakpoint_color;
		marker.a = 1;
		vs->canvas_item_add_rect(p_ci, Rect2(p_left_margin + hgap - 2, p_ofs_y + vgap, cache.breakpoint_gutter_width - 2 * hgap, p_row_height - 2 * vgap), marker);
	}
	if (draw_fold_gutter) {
		int hgap = cache.fold_gutter_width * TEXT_EDIT_MARKER_GUTTER_GAP_PERCENT / 100;
		int gutter_left = int(p_left_margin + cache.breakpoint_gutter_width + cache.line_number_w);
		if (is_folded(p_line) && cache.folded_icon.is_valid()) {
			int down_width = cache.can_fold_icon.is_valid() ? cache.can_fold_icon->get_width() : 0;
			Point2 pos(gutter_left + hgap - down_width / 2 + p_rx, p_ofs_y + (p_row_height - cache.folded_icon->get_height()) / 2);
			cache.folded_icon->draw(p_ci, pos, cache.code_folding_color);
		} else if (can_fold(p_line) && cache.can_fold_icon.is_valid()) {
			Point2 pos(gutter_left - cache.can_fold_icon->get_width() / 2 - hgap + 3 + p_rx, p_ofs_y + (p_row_height - cache.can_fold_icon->get_height()) / 2);
			cache.can_fold_icon->draw(p_ci, pos, cache.code_folding_color);
		}
	}
	if (cache.line_number_w) {
		const String padding = line_numbers_zero_padded ? "0" : " ";
		String number = itos(p_line + 1);
		while (number.length() < p_line_number_digits) {
			number = padding + number;
		}
		Point2 pos(p_left_margin + cache.breakpoint_gutter_width + p_rx, int((p_row_height - p_font_height) / 2 + p_ofs_y) + p_ascent);
		font->draw(p_ci, pos, number, text.is_safe(p_line) ? cache.safe_line_number_color : cache.line_number_color);
	}
}

// The boxes behind the text: normal, read-only (which moves the text in by
// r_rx, r_ry), focus, and the colouring's background.
void TextEdit::_draw_frame(RID p_ci, const Size2 &p_size, int &r_rx, int &r_ry) {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	Rect2 whole(Point2(), p_size);
	if (cache.style_normal.is_valid()) {
		cache.style_normal->draw(p_ci, whole);
	}
	r_rx = 0;
	r_ry = 0;
	if (readonly) {
		if (cache.style_readonly.is_valid()) {
			cache.style_readonly->draw(p_ci, whole);
			// The text moves in by half the read-only box's top-left margins,
			// as a hint of its border; the normal margins still place it.
			r_rx = int(cache.style_readonly->get_offset().x / 2);
			r_ry = int(cache.style_readonly->get_offset().y / 2);
		}
		draw_caret = false;
	}
	if (has_focus() && cache.style_focus.is_valid()) {
		cache.style_focus->draw(p_ci, whole);
	}
	if (syntax_coloring && cache.background_color.a > 0.01) {
		vs->canvas_item_add_rect(p_ci, whole, cache.background_color);
	}
}

void TextEdit::_draw() {
	const CallOutScope call_out(this);
	if ((!has_focus() && (_menu_freed() || !menu->has_focus())) || !window_has_focus) {
		draw_caret = false;
	}
	RID ci = get_canvas_item();
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	Size2 size = get_size();
	const Ref<Font> &font = cache.font;
	int row_height = get_row_height();
	cache.row_height = row_height;

	// Gutter widths, read by input and wrapping until the next pass.
	cache.breakpoint_gutter_width = draw_breakpoint_gutter ? row_height * TEXT_EDIT_GUTTER_ROW_PERCENT / 100 : 0;
	breakpoint_gutter_width = cache.breakpoint_gutter_width;
	cache.fold_gutter_width = draw_fold_gutter ? row_height * TEXT_EDIT_GUTTER_ROW_PERCENT / 100 : 0;
	fold_gutter_width = cache.fold_gutter_width;
	int line_number_digits = 0;
	for (int count = text.size(); count > 0; count /= 10) {
		line_number_digits++;
	}
	// Digit widths are summed before truncating, so a fractional advance
	// counts whole.
	float zero_width = font.is_valid() ? font->get_char_size('0').x : 0;
	// As wide as the longest number in digit widths, and one more for the gap
	// before the text.
	cache.line_number_w = line_numbers ? int((line_number_digits + 1) * zero_width) : 0;

	_update_scrollbars();
	vs->canvas_item_set_clip(ci, true);

	int rx = 0;
	int ry = 0;
	_draw_frame(ci, size, rx, ry);
	if (font.is_null()) {
		return;
	}

	BraceMatch brace_forward;
	BraceMatch brace_backward;
	if (brace_matching_enabled) {
		brace_forward = _match_brace_forward();
		brace_backward = _match_brace_backward();
	}

	float left_margin = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_LEFT) : 0;
	float right_margin = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_RIGHT) : 0;
	int xmargin_beg = int(left_margin + cache.line_number_w + cache.breakpoint_gutter_width + cache.fold_gutter_width);
	int xmargin_end = int(size.x - right_margin);
	// Read-only text is drawn at half strength, the disabled look.
	float alpha = readonly ? 0.5f : 1.0f;
	int space_width = text.get_space_width();
	float font_height = font->get_height();
	int ascent = int(font->get_ascent());

	String highlighted_text = get_selection_text();
	int cursor_wrap_index = get_cursor_wrap_index();

	FontDrawer drawer(font, Color(1, 1, 1));

	int first_visible_line = get_first_visible_line();
	// Smooth scrolling shows part of one more row at the bottom; the first
	// line may start above the view (its earlier wrapped rows are counted
	// as rows drawn), and one more row covers a partial row at the edge.
	int draw_amount = get_visible_rows() + (smooth_scroll_enabled ? 1 : 0);
	draw_amount += times_line_wraps(first_visible_line) + 1;
	Point2 caret_point;
	// How far the caret point was lowered for insert mode: only a caret placed
	// on a drawn row was, and only then is the box raised back by as much.
	int caret_insert_adjust = 0;

	int line = first_visible_line - 1;
	int row = 0;
	while (row < draw_amount) {
		line++;
		if (line >= text.size()) {
			break;
		}
		if (text.is_hidden(line)) {
			continue;
		}
		Map<int, HighlighterInfo> color_map;
		if (syntax_coloring) {
			color_map = _get_line_syntax_highlighting(line);
		}
		Color current_color = cache.font_color;
		current_color.a *= alpha;
		Vector<String> wrap_rows = get_wrap_rows_text(line);
		int line_wrap_amount = wrap_rows.size() - 1;
		int chars_before = 0;

		for (int wrap = 0; wrap <= line_wrap_amount; wrap++) {
			if (wrap > 0) {
				row++;
				if (row >= draw_amount) {
					break;
				}
			}
			const String &str = wrap_rows[wrap];
			int indent_px = wrap > 0 ? _text_indent_px(line) : 0;
			// Half the line spacing above each row, half below; rows of the
			// first line wrapped above the view are counted, then scrolled off.
			int ofs_y = int(cache.line_spacing / 2) + row_height * row + ry - row_height * cursor.first_wrap;
			if (smooth_scroll_enabled) {
				ofs_y = int(-get_v_scroll_offset() * row_height + ofs_y);
			}
			int char_margin = xmargin_beg - cursor.x_offset + indent_px;
			int char_ofs = 0;
			int baseline = int((row_height - font_height) / 2 + ofs_y) + ascent;
			bool caret_row = cursor.line == line && cursor_wrap_index == wrap;
			bool band = caret_row && highlight_current_line;

			int search_pos = search_text.empty() ? -1 : _get_column_pos_of_word(search_text, str, search_flags, 0);
			int occurrence_pos = (!highlighted_text.empty() && highlighted_text != search_text) ? _get_column_pos_of_word(highlighted_text, str, SEARCH_MATCH_CASE | SEARCH_WHOLE_WORDS, 0) : -1;
			int hover_pos = -1;
			if (select_identifiers_enabled && !highlighted_word.empty() && (_is_word_char(highlighted_word[0]) && !(highlighted_word[0] >= '0' && highlighted_word[0] <= '9'))) {
				hover_pos = _get_column_pos_of_word(highlighted_word, text[line], SEARCH_MATCH_CASE | SEARCH_WHOLE_WORDS, 0);
			}

			if (text.is_marked(line)) {
				vs->canvas_item_add_rect(ci, Rect2(xmargin_beg + rx, ofs_y, xmargin_end - xmargin_beg, row_height), cache.mark_color);
			}
			if (str.length() == 0) {
				if (band) {
					vs->canvas_item_add_rect(ci, Rect2(rx, ofs_y, xmargin_end, row_height), cache.current_line_color);
				}
				if (selection.active && line >= selection.from_line && line <= selection.to_line && char_margin >= xmargin_beg) {
					vs->canvas_item_add_rect(ci, Rect2(xmargin_beg + rx, ofs_y, space_width, row_height), cache.selection_color);
				}
			} else if (band) {
				vs->canvas_item_add_rect(ci, Rect2(0, ofs_y, xmargin_beg, row_height), cache.current_line_color);
			}

			if (wrap == 0) {
				_draw_gutters(ci, line, ofs_y, row_height, left_margin, xmargin_beg, xmargin_end, rx, line_number_digits, font_height, ascent);
			}

			int len = str.length();
			const CharType *chars = str.ptr();
			for (int j = 0; j < len; j++) {
				int column = chars_before + j;
				if (syntax_coloring) {
					const Map<int, HighlighterInfo>::Element *e = color_map.find(column);
					if (e) {
						current_color = e->get().color;
						current_color.a *= alpha;
					}
				}
				Color color = syntax_coloring ? current_color : Color(cache.font_color.r, cache.font_color.g, cache.font_color.b, cache.font_color.a * alpha);
				int char_w = text.get_char_width(chars[j], chars[j + 1], char_ofs);
				int char_x = char_margin + char_ofs;

				// Glyphs scrolled off to the left are skipped, but the current line's band
				// still reaches the text area's left edge.
				if (char_x < xmargin_beg) {
					char_ofs += char_w;
					if (band) {
						if (j < len - 1) {
							int w = (char_ofs + char_margin) - (xmargin_beg + rx);
							if (w > 0) {
								vs->canvas_item_add_rect(ci, Rect2(xmargin_beg + rx, ofs_y, w, row_height), cache.current_line_color);
							}
						} else {
							vs->canvas_item_add_rect(ci, Rect2(xmargin_beg + rx, ofs_y, xmargin_end - (char_ofs + char_margin + char_w), row_height), cache.current_line_color);
						}
					}
					continue;
				}
				// Past the right edge. With colouring the row is still walked, so that the
				// colour in force carries on to the line's next wrapped row.
				if (char_x + char_w >= xmargin_end) {
					if (syntax_coloring) {
						continue;
					}
					break;
				}

				// Search matches.
				bool in_search = false;
				if (search_pos != -1) {
					// Past the match: the next one on this row.
					if (j >= search_pos + search_text.length()) {
						search_pos = _get_column_pos_of_word(search_text, str, search_flags, j);
					}
					in_search = search_pos != -1 && j >= search_pos && j < search_pos + search_text.length();
					if (in_search) {
						vs->canvas_item_add_rect(ci, Rect2(char_x + rx, ofs_y, char_w, row_height), cache.search_result_color);
					}
				}

				bool in_selection = selection.active && line >= selection.from_line && line <= selection.to_line && (line > selection.from_line || column >= selection.from_column) && (line < selection.to_line || column < selection.to_column);
				if (band) {
					if (wrap > 0 && j == 0) {
						vs->canvas_item_add_rect(ci, Rect2(char_x - indent_px, ofs_y, char_x, row_height), cache.current_line_color);
					}
					if (j == len - 1) {
						vs->canvas_item_add_rect(ci, Rect2(char_x + char_w, ofs_y, xmargin_end - (char_x + char_w), row_height), cache.current_line_color);
					}
				}
				if (in_selection) {
					vs->canvas_item_add_rect(ci, Rect2(char_x + rx, ofs_y, char_w, row_height), cache.selection_color);
				} else if (band) {
					vs->canvas_item_add_rect(ci, Rect2(char_x + rx, ofs_y, char_w, row_height), cache.current_line_color);
				}

				if (in_search) {
					bool current = search_result_line == line && column >= search_result_column && column < search_result_column + search_text.length();
					Color border = current ? cache.font_color : cache.search_result_border_color;
					vs->canvas_item_add_rect(ci, Rect2(char_x + rx, ofs_y, char_w, 1), border);
					vs->canvas_item_add_rect(ci, Rect2(char_x + rx, ofs_y + row_height - 1, char_w, 1), border);
					if (j == search_pos) {
						vs->canvas_item_add_rect(ci, Rect2(char_x + rx, ofs_y, 1, row_height), border);
					}
					if (j == search_pos + search_text.length() - 1) {
						vs->canvas_item_add_rect(ci, Rect2(char_x + rx + char_w - 1, ofs_y, 1, row_height), border);
					}
				}

				if (highlight_all_occurrences && occurrence_pos != -1) {
					if (j > occurrence_pos + highlighted_text.length()) {
						occurrence_pos = _get_column_pos_of_word(highlighted_text, str, SEARCH_MATCH_CASE | SEARCH_WHOLE_WORDS, j);
					}
					if (occurrence_pos != -1 && j >= occurrence_pos && j < occurrence_pos + highlighted_text.length()) {
						int caret_in_row = cursor.column - chars_before;
						// Every other copy of the selected word is highlighted; the one at the
						// caret is the selection itself.
						bool caret_on_match = caret_row && caret_in_row >= occurrence_pos && caret_in_row <= occurrence_pos + highlighted_text.length();
						if (!caret_on_match) {
							vs->canvas_item_add_rect(ci, Rect2(char_x + rx, ofs_y, char_w, row_height), cache.word_highlighted_color);
						}
					}
				}

				bool hovered = false;
				if (hover_pos != -1) {
					if (column > hover_pos + highlighted_word.length()) {
						hover_pos = _get_column_pos_of_word(highlighted_word, text[line], SEARCH_MATCH_CASE | SEARCH_WHOLE_WORDS, column);
					}
					hovered = hover_pos != -1 && column >= hover_pos && column < hover_pos + highlighted_word.length();
				}

				if (brace_forward.ran && ((line == brace_forward.line && column == brace_forward.column) || (caret_row && cursor.column == column))) {
					if (brace_forward.mismatch) {
						color = cache.brace_mismatch_color;
					}
					Color mark_color = (in_selection && override_selected_font_color) ? cache.font_color_selected : color;
					drawer.draw_char(ci, Point2(char_x + rx, baseline), '_', chars[j + 1], mark_color);
				}
				// A bracket pair is marked by underscores drawn over both brackets: in the
				// mismatch colour when the other one was not found.
				if (brace_backward.ran && ((line == brace_backward.line && column == brace_backward.column) || (caret_row && cursor.column == column + 1))) {
					if (brace_backward.mismatch) {
						color = cache.brace_mismatch_color;
					}
					Color mark_color = (in_selection && override_selected_font_color) ? cache.font_color_selected : color;
					drawer.draw_char(ci, Point2(char_x + rx, baseline), '_', chars[j + 1], mark_color);
				}

				if (caret_row && cursor.column == column) {
					// A block caret on a tab is a space wide, not the tab's whole stop.
					int caret_w = chars[j] == '\t' ? space_width : char_w;
					caret_point = Point2(char_x + rx, (row_height - font_height) / 2 + ofs_y);
					caret_insert_adjust = insert_mode ? int(font_height - TEXT_EDIT_UNDERLINE_RAISE) : 0;
					caret_point.y += caret_insert_adjust;
					if (ime_text.length() > 0) {
						_draw_ime_text(ci, drawer, char_margin, xmargin_end, rx, ofs_y, row_height, ascent, color, char_ofs);
						char_x = char_margin + char_ofs;
					}
					if (draw_caret) {
						if (insert_mode) {
							vs->canvas_item_add_rect(ci, Rect2(caret_point, Size2(caret_w, block_caret ? 4 : 2)), cache.caret_color);
						} else {
							vs->canvas_item_add_rect(ci, Rect2(caret_point, Size2(block_caret ? caret_w : 2, int(font_height))), cache.caret_color);
							// The glyph under a block caret is drawn in the caret's background
							// colour, so it stays legible.
							if (block_caret) {
								color = cache.caret_background_color;
							}
						}
					}
				}

				Color glyph_color = (in_selection && override_selected_font_color) ? cache.font_color_selected : color;
				// Control characters have no glyph; a tab shows its icon when asked to.
				if (chars[j] >= 32) {
					float advance = drawer.draw_char(ci, Point2(char_ofs + char_margin + rx, baseline), chars[j], chars[j + 1], glyph_color);
					// The identifier under the mouse, with symbol lookup on, is underlined
					// like a link.
					if (hovered) {
						vs->canvas_item_add_rect(ci, Rect2(char_ofs + char_margin + rx, baseline + 2, int(advance), 1), glyph_color);
					}
				} else if (chars[j] == '\t' && draw_tabs && cache.tab_icon.is_valid()) {
					int icon_y = (row_height - cache.tab_icon->get_height()) / 2;
					cache.tab_icon->draw(ci, Point2(char_ofs + char_margin + rx, ofs_y + icon_y), glyph_color);
				}
				char_ofs += char_w;

				if (wrap == line_wrap_amount && j == len - 1 && is_folded(line) && cache.folded_eol_icon.is_valid()) {
					Color fold_color = cache.code_folding_color;
					fold_color.a = 1;
					Ref<Texture> eol = cache.folded_eol_icon;
					eol->draw(ci, Point2(char_ofs + char_margin + rx + eol->get_width() / 2, ofs_y + (row_height - eol->get_height()) / 2), fold_color);
				}
			}

			// A caret after the row's last character, unless scrolled off the left.
			if (caret_row && cursor.column == chars_before + len && char_margin + char_ofs >= xmargin_beg) {
				caret_point = Point2(char_ofs + char_margin + rx, (row_height - font_height) / 2 + ofs_y);
				caret_insert_adjust = insert_mode ? int(font_height - TEXT_EDIT_UNDERLINE_RAISE) : 0;
				caret_point.y += caret_insert_adjust;
				_draw_ime_text(ci, drawer, char_margin, xmargin_end, rx, ofs_y, row_height, ascent, current_color, char_ofs);
				if (draw_caret) {
					if (insert_mode) {
						vs->canvas_item_add_rect(ci, Rect2(caret_point, Size2(space_width, block_caret ? 4 : 2)), cache.caret_color);
					} else {
						vs->canvas_item_add_rect(ci, Rect2(caret_point, Size2(block_caret ? space_width : 2, int(font_height))), cache.caret_color);
					}
				}
			}
			chars_before += len;
		}
		row++;
	}

	if (line_length_guideline) {
		// The guideline's column is counted in digit widths, as for a monospace
		// font; in double precision, as a column from embedding code may lie
		// far past any int pixel.
		double x = std::trunc(xmargin_beg + double(zero_width) * line_length_guideline_col - cursor.x_offset);
		if (x > xmargin_beg && x < xmargin_end) {
			vs->canvas_item_add_line(ci, Point2(x, 0), Point2(x, size.y), cache.line_length_guideline_color);
		}
	}

	_draw_completion(caret_point, caret_insert_adjust);

	if (has_focus()) {
		OS::get_singleton()->set_ime_active(true);
		// The input method's window opens under the caret's row.
		OS::get_singleton()->set_ime_position(get_global_position() + caret_point + Point2(0, row_height));
	}
}
