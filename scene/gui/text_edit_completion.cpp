// TextEdit's code completion and code hint.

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

// Up to this many completion options the box is as wide as the widest one;
// past it, measuring each option every frame costs more than a snug box is
// worth, and the box takes its widest allowed width.
constexpr int TEXT_EDIT_COMPLETION_MEASURED_MAX = 50;

} // namespace

// ---------------------------------------------------------------------------
// Completion and code hint.

void TextEdit::set_completion(bool p_enabled, const Vector<String> &p_prefixes) {
	completion_prefixes.clear();
	completion_enabled = p_enabled;
	for (int i = 0; i < p_prefixes.size(); i++) {
		completion_prefixes.insert(p_prefixes[i]);
	}
}

void TextEdit::query_code_comple() {
	const CallOutScope call_out(this);
	const String &line_text = text[cursor.line];
	int ofs = MIN(cursor.column, line_text.length());
	if (ofs <= 0) {
		return;
	}
	int quotes = 0;
	for (int i = 0; i < ofs; i++) {
		if (line_text[i] == '"' || line_text[i] == '\'') {
			quotes++;
		}
	}
	// Inside a string literal (an odd number of quotes before the caret)
	// completion is always asked for.
	if (quotes % 2 == 1) {
		emit_signal("request_completion");
		return;
	}
	CharType prev = line_text[ofs - 1];
	if (!is_symbol(prev) || prev == '"' || prev == '\'' || completion_prefixes.has(String::chr(prev))) {
		emit_signal("request_completion");
		return;
	}
	// A prefix symbol then a space ("foo( ") still asks.
	if (ofs > 1 && prev == ' ' && completion_prefixes.has(String::chr(line_text[ofs - 2]))) {
		emit_signal("request_completion");
	}
}

void TextEdit::code_complete(const Vector<String> &p_strings, bool p_forced) {
	completion_strings = p_strings;
	completion_active = true;
	completion_forced = p_forced;
	completion_current = "";
	completion_index = 0;
	_update_completion_candidates();
}

void TextEdit::_update_completion_candidates() {
	const String &line_text = text[cursor.line];
	int ofs = MIN(cursor.column, line_text.length());
	String s;
	int word_start = ofs;
	bool cancel = cursor.column < 0;
	bool keyword = false;

	int quote_pos = -1;
	bool in_quote = false;
	// The quote that opens the string the caret is in, if any: quotes before
	// the caret taken in pairs.
	for (int i = ofs - 1; i >= 0; i--) {
		if (line_text[i] == '"' || line_text[i] == '\'') {
			in_quote = !in_quote;
			if (quote_pos < 0) {
				quote_pos = i;
			}
		}
	}

	if (in_quote) {
		s = line_text.substr(quote_pos, ofs - quote_pos);
	} else if (quote_pos >= 0 && quote_pos == ofs - 1) {
		cancel = true;
	// After spaces the options are offered only when the word before them is
	// a keyword, which a name follows.
	} else if (ofs > 0 && line_text[ofs - 1] == ' ') {
		int i = ofs - 1;
		while (i >= 0 && line_text[i] == ' ') {
			i--;
		}
		int end = i + 1;
		while (i >= 0 && line_text[i] > 32 && (!is_symbol(line_text[i]) || line_text[i] == '"' || line_text[i] == '\'')) {
			i--;
		}
		keyword = keywords.has(line_text.substr(i + 1, end - i - 1));
	} else if (ofs > 0) {
		for (int i = ofs - 1; i >= 0; i--) {
			CharType c = line_text[i];
			if (c <= 32 || (is_symbol(c) && c != '/' && c != '"' && c != '\'')) {
				break;
			}
			s = String::chr(c) + s;
			// A quote or a node path's "$" starts the typed base too, and ends the
			// walk back.
			if (c == '"' || c == '\'' || c == '$') {
				break;
			}
			word_start = i;
		}
	}

	// Options end at an opening parenthesis: arguments follow, not a name
	// (unless the completion was forced or follows a keyword).
	if (cursor.column >= 1 && ofs >= 1 && line_text[ofs - 1] == '(' && !keyword && !completion_forced) {
		cancel = true;
	}
	update();

	bool prefix = (word_start > 0 && completion_prefixes.has(String::chr(line_text[word_start - 1]))) ||
			(word_start > 1 && line_text[word_start - 1] == ' ' && completion_prefixes.has(String::chr(line_text[word_start - 2])));
	if (cancel || (!keyword && s.empty() && !(word_start > 0 && prefix))) {
		_cancel_completion();
		return;
	}

	completion_options.clear();
	completion_index = 0;
	completion_base = s;
	// Options are quoted with double quotes; a base begun with a single quote
	// gets them single-quoted so that they still match.
	if (s.begins_with("'")) {
		String *w = completion_strings.ptrw();
		for (int i = 0; i < completion_strings.size(); i++) {
			if (w[i].is_quoted()) {
				w[i] = w[i].unquote().quote("'");
			}
		}
	}
	// Options that start with the base, exactly then ignoring case; failing
	// those, options that hold its characters in order (a subsequence).
	Vector<String> case_insensitive;
	String s_lower = s.to_lower();
	for (int i = 0; i < completion_strings.size(); i++) {
		const String &option = completion_strings[i];
		if (option.begins_with(s)) {
			completion_options.push_back(option);
		} else if (option.to_lower().begins_with(s_lower)) {
			case_insensitive.push_back(option);
		}
	}
	completion_options.append_array(case_insensitive);
	if (completion_options.empty()) {
		for (int i = 0; i < completion_strings.size(); i++) {
			if (s.is_subsequence_of(completion_strings[i])) {
				completion_options.push_back(completion_strings[i]);
			}
		}
	}
	if (completion_options.empty()) {
		for (int i = 0; i < completion_strings.size(); i++) {
			if (s.is_subsequence_ofi(completion_strings[i])) {
				completion_options.push_back(completion_strings[i]);
			}
		}
	}
	// Nothing to offer when the one option is what was typed already.
	if (completion_options.empty() || (completion_options.size() == 1 && completion_options[0] == s)) {
		_cancel_completion();
		return;
	}
	completion_current = completion_options[0];
	completion_enabled = true;
}

void TextEdit::_confirm_completion() {
	const CallOutScope call_out(this);
	// The typed word is replaced only when it is still right before the
	// caret: a script may have moved the caret or set the text under the open
	// box, and there is then nothing to replace.
	const String &typed_line = text[cursor.line];
	int base_from = cursor.column - completion_base.length();
	if (base_from < 0 || typed_line.substr(base_from, completion_base.length()) != completion_base) {
		_cancel_completion();
		return;
	}
	// Only the typed word is replaced: a selection shown under the box (Ctrl+Space
	// over it) is dropped, as typing in the box leaves it alone, instead of its
	// text going too.
	selection.active = false;
	begin_complex_operation();
	// The typed base is replaced by the whole option, so an option matched
	// without regard to case comes out in its own case.
	_remove_text(cursor.line, cursor.column - completion_base.length(), cursor.line, cursor.column);
	cursor_set_column(cursor.column - completion_base.length(), false);
	insert_text_at_cursor(completion_current);

	// An empty candidate has no last character to look at.
	CharType last = completion_current.empty() ? 0 : completion_current[completion_current.length() - 1];
	if (last) {
		const String &line_text = text[cursor.line];
		CharType next = cursor.column < line_text.length() ? line_text[cursor.column] : 0;
		// An option that ends in a quote meets the closing quote auto-completion
		// put after the caret: one of the two goes.
		if ((last == '"' || last == '\'') && next == last) {
			_remove_text(cursor.line, cursor.column, cursor.line, cursor.column + 1);
		}
		if (last == '(' && auto_brace_completion_enabled) {
			insert_text_at_cursor(")");
			cursor.column--;
		}
	}
	end_complex_operation();
	_cancel_completion();
	// An option that opens a call asks at once for what comes next (the
	// call's hint).
	if (last == '(') {
		query_code_comple();
	}
}

void TextEdit::_cancel_completion() {
	if (!completion_active) {
		return;
	}
	completion_active = false;
	completion_forced = false;
	update();
}

void TextEdit::set_code_hint(const String &p_hint) {
	completion_hint = p_hint;
	completion_hint_offset = COMPLETION_HINT_UNPLACED;
	update();
}

void TextEdit::_cancel_code_hint() {
	completion_hint = "";
	update();
}

String TextEdit::_text_with_marker(int p_line, int p_column) const {
	String marked;
	for (int i = 0; i < text.size(); i++) {
		if (i > 0) {
			marked += "\n";
		}
		if (i == p_line) {
			int column = CLAMP(p_column, 0, text[i].length());
			marked += text[i].substr(0, column);
			// The completion engines look for the caret at this mark, a code point
			// that is no character.
			marked += String::chr(0xFFFF);
			marked += text[i].substr(column, text[i].length() - column);
		} else {
			marked += text[i];
		}
	}
	return marked;
}

String TextEdit::get_text_for_completion() const {
	return _text_with_marker(cursor.line, cursor.column);
}

String TextEdit::get_text_for_lookup_completion() const {
	int row = 0;
	int col = 0;
	Point2 mouse = get_local_mouse_position();
	_get_mouse_pos(Vector2i(int(mouse.x), int(mouse.y)), row, col);
	return _text_with_marker(row, col);
}

void TextEdit::_set_completion_index(int p_index) {
	completion_index = p_index;
	completion_current = completion_options[completion_index];
	update();
}

void TextEdit::_draw_completion(const Point2 &p_caret, int p_insert_adjust) {
	RID ci = get_canvas_item();
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	const Ref<Font> &font = cache.font;
	int row_height = get_row_height();
	float font_height = font->get_height();
	bool completion_below = false;
	Size2 size = get_size();

	if (completion_active && !completion_options.empty()) {
		Ref<StyleBox> box = get_stylebox("completion");
		// A negative row count from a theme shows no rows.
		int max_lines = MAX(get_constant("completion_lines"), 0);
		int lines = MIN(completion_options.size(), max_lines);
		// The theme gives the widest box in characters.
		int cmax = int(get_constant("completion_max_width") * font->get_char_size('x').x);
		int scroll_w = get_constant("completion_scroll_width");
		Color scroll_color = get_color("completion_scroll_color");
		int w = 0;
		if (completion_options.size() < TEXT_EDIT_COMPLETION_MEASURED_MAX) {
			for (int i = 0; i < completion_options.size(); i++) {
				w = MAX(w, MIN(int(font->get_string_size(completion_options[i]).x), cmax));
			}
		} else {
			w = cmax;
		}
		int h = lines * row_height;
		int nofs = int(font->get_string_size(completion_base).x);
		Size2 box_min = box.is_valid() ? box->get_minimum_size() : Size2();
		Point2 box_ofs = box.is_valid() ? box->get_offset() : Point2();
		int th = int(h + box_min.y);
		int y;
		// Below the caret when the box fits there, above it otherwise.
		if (int(p_caret.y + th + row_height) <= size.y) {
			y = int(p_caret.y + int(cache.line_spacing * 0.5) + box_ofs.y - p_insert_adjust + font_height);
			completion_below = true;
		} else {
			y = int(p_caret.y - th - cache.line_spacing * 0.5 - p_insert_adjust);
		}
		int x;
		// Left-aligned with the typed base, unless that would run past the right
		// edge.
		if (p_caret.x - nofs + w + scroll_w > size.x) {
			x = int(size.x - w - scroll_w);
		} else {
			x = int(p_caret.x - nofs);
		}
		completion_rect = Rect2i(x, y, w + 2, h);
		if (completion_options.size() <= max_lines) {
			scroll_w = 0;
		}
		if (box.is_valid()) {
			box->draw(ci, Rect2(Point2(completion_rect.position.x, completion_rect.position.y) - box_ofs, Size2(completion_rect.size.x, completion_rect.size.y) + box_min + Size2(scroll_w, 0)));
		}
		if (cache.completion_background_color.a > 0.01) {
			vs->canvas_item_add_rect(ci, Rect2(completion_rect.position.x, completion_rect.position.y, completion_rect.size.x + scroll_w, completion_rect.size.y), cache.completion_background_color);
		}
		// The chosen option is kept in the middle of the box while the list
		// allows.
		int line_from = CLAMP(completion_index - lines / 2, 0, completion_options.size() - lines);
		vs->canvas_item_add_rect(ci, Rect2(completion_rect.position.x, completion_rect.position.y + (completion_index - line_from) * row_height, completion_rect.size.x, row_height), cache.completion_selected_color);
		// A band as wide as the typed base marks the part of each option already
		// there.
		vs->canvas_item_add_rect(ci, Rect2(completion_rect.position.x, completion_rect.position.y, nofs, completion_rect.size.y), cache.completion_existing_color);
		for (int i = 0; i < lines; i++) {
			int l = line_from + i;
			CONTINUE_IF(l < 0 || l >= completion_options.size());
			Color text_color = cache.completion_font_color;
			for (int j = 0; j < color_regions.size(); j++) {
				// Options that start with a region's key (a string's quote) are drawn in
				// its colour.
				if (completion_options[l].begins_with(color_regions[j].begin_key)) {
					text_color = color_regions[j].color;
				}
			}
			int yofs = int((row_height - font_height) * 0.5);
			draw_string(font, Point2(completion_rect.position.x, completion_rect.position.y + i * row_height + yofs + font->get_ascent()), completion_options[l], text_color, completion_rect.size.x);
		}
		if (scroll_w) {
			float r = float(line_from) / completion_options.size();
			float hl = float(completion_rect.size.y) * lines / completion_options.size();
			vs->canvas_item_add_rect(ci, Rect2(completion_rect.position.x + completion_rect.size.x, completion_rect.position.y + r * completion_rect.size.y, scroll_w, hl), scroll_color);
		}
		completion_line_ofs = line_from;
	}

	// The hint goes above the caret's row: it is left out while an options box
	// is drawn there.
	if (completion_hint.empty() || (completion_active && !completion_below)) {
		return;
	}
	Ref<StyleBox> panel = get_stylebox("panel", "TooltipPanel");
	Color hint_color = get_color("font_color", "TooltipLabel");
	Vector<String> hint_lines = completion_hint.split("\n");
	int max_w = 0;
	int offset = 0;
	String marker = String::chr(0xFFFF);
	for (int i = 0; i < hint_lines.size(); i++) {
		max_w = MAX(max_w, int(font->get_string_size(hint_lines[i]).x));
		if (i == 0) {
			// The hint's marks bracket the argument being typed: the hint is placed so
			// that its first mark sits at the caret, and the marked span is underlined.
			int marker_pos = hint_lines[i].find(marker);
			offset = marker_pos < 0 ? 0 : int(font->get_string_size(hint_lines[i].substr(0, marker_pos)).x);
		}
	}
	int spacing = cache.line_spacing * (hint_lines.size() - 1);
	Size2 panel_min = panel.is_valid() ? panel->get_minimum_size() : Size2();
	Point2 panel_ofs = panel.is_valid() ? panel->get_offset() : Point2();
	Size2 hint_size(int(max_w + panel_min.x), int(hint_lines.size() * font_height + spacing + panel_min.y));
	// Placed once, at the first draw after the hint is set, so that it stays
	// put while the caret moves along the arguments.
	if (completion_hint_offset == COMPLETION_HINT_UNPLACED) {
		completion_hint_offset = int(p_caret.x - offset);
	}
	Point2 hint_pos(completion_hint_offset, p_caret.y - panel_ofs.y - hint_size.y);
	if (panel.is_valid()) {
		panel->draw(ci, Rect2(hint_pos, hint_size));
	}
	for (int i = 0; i < hint_lines.size(); i++) {
		const String &line = hint_lines[i];
		int spacing_i = i * cache.line_spacing;
		Point2 pos(hint_pos.x + panel_ofs.x, hint_pos.y + panel_ofs.y + font->get_ascent() + i * font_height + spacing_i);
		draw_string(font, pos, line.replace(marker, ""), hint_color);
		int first = line.find(marker);
		if (first < 0) {
			continue;
		}
		int last = line.rfind(marker);
		int begin = int(font->get_string_size(line.substr(0, first)).x);
		int end = int(font->get_string_size(line.substr(0, last)).x);
		if (end > 0) {
			float yl = hint_pos.y + panel_ofs.y + (i + 1) * font_height + spacing_i - 1;
			draw_line(Point2(hint_pos.x + panel_ofs.x + begin, yl), Point2(hint_pos.x + panel_ofs.x + end, yl), hint_color);
		}
	}
}
