// TextEdit's line hiding and folding, and search.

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

// ---------------------------------------------------------------------------
// Hiding and folding.

void TextEdit::set_hiding_enabled(int p_enabled) {
	const CallOutScope call_out(this);
	if (!p_enabled) {
		unhide_all_lines();
	}
	hiding_enabled = p_enabled != 0;
	update();
}

void TextEdit::set_line_as_hidden(int p_line, bool p_hidden) {
	FAIL_INDEX(p_line, text.size());
	// Lines can always be shown, but hidden only while hiding is on.
	if (hiding_enabled || !p_hidden) {
		text.set_hidden(p_line, p_hidden);
	}
	update();
}

bool TextEdit::is_line_hidden(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), false);
	return text.is_hidden(p_line);
}

bool TextEdit::is_folded(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), false);
	if (p_line + 1 >= text.size()) {
		return false;
	}
	// A fold is a shown line with hidden lines right after it.
	return !text.is_hidden(p_line) && text.is_hidden(p_line + 1);
}

void TextEdit::unhide_all_lines() {
	const CallOutScope call_out(this);
	for (int i = 0; i < text.size(); i++) {
		text.set_hidden(i, false);
	}
	// The bars' handlers may free the editor; so in every fold operation.
	_update_scrollbars();
	update();
}

int TextEdit::get_last_unhidden_line() const {
	if (!hiding_enabled) {
		return text.size() - 1;
	}
	int last = text.size() - 1;
	for (; last > 0; last--) {
		if (!text.is_hidden(last)) {
			break;
		}
	}
	return last;
}

int TextEdit::get_indent_level(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), 0);
	int tab_count = 0;
	int space_count = 0;
	const String &line = text[p_line];
	for (int i = 0; i < line.length(); i++) {
		if (line[i] == '\t') {
			tab_count++;
		} else if (line[i] == ' ') {
			space_count++;
		} else {
			break;
		}
	}
	// In columns: a tab counts as a whole indent, whatever its pixel width.
	return tab_count * indent_size + space_count;
}

bool TextEdit::is_line_comment(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), false);
	const Map<int, Text::ColorRegionInfo> &info = text.get_color_region_info(p_line);
	const String &line = text[p_line];
	for (int i = 0; i < line.length(); i++) {
		CharType c = line[i];
		if (is_symbol(c)) {
			const Map<int, Text::ColorRegionInfo>::Element *e = info.find(i);
			if (e) {
				const String &key = color_regions[e->get().region].begin_key;
				// Only the two line-comment keys: a block comment's line still folds
				// with the code around it.
				return key == "#" || key == "//";
			}
		}
		if (c != '\t' && c != ' ') {
			return false;
		}
	}
	return false;
}

bool TextEdit::can_fold(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), false);
	if (!hiding_enabled || p_line + 1 >= text.size()) {
		return false;
	}
	if (text[p_line].strip_edges().empty() || is_folded(p_line) || text.is_hidden(p_line) || is_line_comment(p_line)) {
		return false;
	}
	int start_indent = get_indent_level(p_line);
	// A line folds when the next line with code on it is indented deeper;
	// blank and comment lines between say nothing about the nesting.
	for (int i = p_line + 1; i < text.size(); i++) {
		if (text[i].strip_edges().empty() || is_line_comment(i)) {
			continue;
		}
		return get_indent_level(i) > start_indent;
	}
	return false;
}

void TextEdit::fold_line(int p_line) {
	const CallOutScope call_out(this);
	FAIL_INDEX(p_line, text.size());
	if (!hiding_enabled || !can_fold(p_line)) {
		return;
	}
	int start_indent = get_indent_level(p_line);
	int last = p_line;
	for (int i = p_line + 1; i < text.size(); i++) {
		if (text[i].strip_edges().empty() || is_line_comment(i)) {
			continue;
		}
		// The fold runs to the last deeper line before one at the fold's own
		// level or less; blank and comment lines after that last line stay shown.
		if (get_indent_level(i) > start_indent) {
			last = i;
		} else {
			break;
		}
	}
	for (int i = p_line + 1; i <= last; i++) {
		set_line_as_hidden(i, true);
	}

	// A selection end inside the fold moves to the end of the folded line,
	// so no hidden text can be cut or typed over unseen.
	if (selection.active) {
		bool from_hidden = is_line_hidden(selection.from_line);
		bool to_hidden = is_line_hidden(selection.to_line);
		if (from_hidden && to_hidden) {
			deselect();
		} else if (from_hidden) {
			select(p_line, COLUMN_PAST_END, selection.to_line, selection.to_column);
		} else if (to_hidden) {
			select(selection.from_line, selection.from_column, p_line, COLUMN_PAST_END);
		}
	}
	if (is_line_hidden(cursor.line)) {
		cursor_set_line(p_line, false, false);
		cursor_set_column(text[p_line].length(), false);
	}
	_update_scrollbars();
	update();
}

void TextEdit::unfold_line(int p_line) {
	const CallOutScope call_out(this);
	FAIL_INDEX(p_line, text.size());
	if (!is_folded(p_line) && !is_line_hidden(p_line)) {
		return;
	}
	int fold_start = p_line;
	// A hidden line is unfolded from the fold that hides it: the nearest
	// folded line above.
	for (; fold_start > 0; fold_start--) {
		if (is_folded(fold_start)) {
			break;
		}
	}
	if (!is_folded(fold_start)) {
		fold_start = p_line;
	}
	for (int i = fold_start + 1; i < text.size(); i++) {
		if (!is_line_hidden(i)) {
			break;
		}
		set_line_as_hidden(i, false);
	}
	_update_scrollbars();
	update();
}

void TextEdit::fold_all_lines() {
	const CallOutScope call_out(this);
	for (int i = 0; i < text.size(); i++) {
		fold_line(i);
	}
	_update_scrollbars();
	update();
}

void TextEdit::toggle_fold_line(int p_line) {
	FAIL_INDEX(p_line, text.size());
	if (is_folded(p_line)) {
		unfold_line(p_line);
	} else {
		fold_line(p_line);
	}
}

// ---------------------------------------------------------------------------
// Search.

bool TextEdit::search(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column, int &r_line, int &r_column) const {
	if (p_key.length() == 0) {
		return false;
	}
	FAIL_INDEX_V(p_from_line, text.size(), false);
	FAIL_INDEX_V(p_from_column, text[p_from_line].length() + 1, false);

	int line = p_from_line;
	int pos = -1;
	bool match_case = p_search_flags & SEARCH_MATCH_CASE;
	bool whole_words = p_search_flags & SEARCH_WHOLE_WORDS;
	bool backwards = p_search_flags & SEARCH_BACKWARDS;
	int key_len = p_key.length();

	// One pass over every line, wrapping around the document's end (or its
	// start, backwards), and the start line a second time: a match before
	// the start column on that line is found last.
	for (int i = 0; i < text.size() + 1; i++) {
		if (line < 0) {
			line = text.size() - 1;
		}
		if (line == text.size()) {
			line = 0;
		}
		const String &text_line = text[line];
		int from_column = 0;
		if (line == p_from_line) {
			if (i == text.size()) {
				from_column = backwards ? text_line.length() : 0;
			} else {
				from_column = p_from_column;
			}
		} else {
			// The second visit of the start line looks at all of it.
			from_column = backwards ? text_line.length() - 1 : 0;
		}

		pos = -1;
		// The line's matches are walked from its start (or end) to the first one
		// at or past the start column. Matches do not overlap: the next search
		// begins a key's length on.
		int pos_from = backwards ? text_line.length() : 0;
		int last_pos = -1;
		while (true) {
			if (backwards) {
				last_pos = match_case ? text_line.rfind(p_key, pos_from) : text_line.rfindn(p_key, pos_from);
				if (last_pos == -1) {
					break;
				}
				pos_from = last_pos - key_len;
				if (last_pos <= from_column) {
					pos = last_pos;
					break;
				}
				if (pos_from < 0) {
					break;
				}
			} else {
				last_pos = match_case ? text_line.find(p_key, pos_from) : text_line.findn(p_key, pos_from);
				if (last_pos == -1) {
					break;
				}
				pos_from = last_pos + key_len;
				if (last_pos >= from_column) {
					pos = last_pos;
					break;
				}
			}
		}

		if (pos != -1 && whole_words) {
			// Reject matches inside words and go on from the next position.
			while (pos != -1) {
				bool before_ok = pos == 0 || !_is_word_char(text_line[pos - 1]);
				bool after_ok = pos + key_len >= text_line.length() || !_is_word_char(text_line[pos + key_len]);
				if (before_ok && after_ok) {
					break;
				}
				if (backwards) {
					if (pos - 1 < 0) {
						pos = -1;
						break;
					}
					// Unlike the walk above, a rejected match may overlap the next one.
					pos = match_case ? text_line.rfind(p_key, pos - 1) : text_line.rfindn(p_key, pos - 1);
				} else {
					pos = match_case ? text_line.find(p_key, pos + 1) : text_line.findn(p_key, pos + 1);
				}
			}
		}

		if (pos != -1) {
			break;
		}
		line += backwards ? -1 : 1;
	}

	if (pos == -1) {
		r_line = -1;
		r_column = -1;
		return false;
	}
	r_line = line;
	r_column = pos;
	return true;
}

PoolVector<int> TextEdit::_search_bind(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column) const {
	int col = 0;
	int line = 0;
	PoolVector<int> result;
	if (search(p_key, p_search_flags, p_from_line, p_from_column, line, col)) {
		FAIL_IF_V(result.resize(2) != OK, PoolVector<int>());
		result.set(0, col);
		result.set(1, line);
	}
	return result;
}

void TextEdit::set_current_search_result(int p_line, int p_col) {
	search_result_line = p_line;
	search_result_column = p_col;
	update();
}

int TextEdit::_get_column_pos_of_word(const String &p_key, const String &p_search, uint32_t p_search_flags, int p_from_column) const {
	if (p_key.length() == 0 || p_search.length() == 0) {
		return -1;
	}
	// A start column outside the string searches all of it.
	int from = (p_from_column >= 0 && p_from_column <= p_search.length()) ? p_from_column : 0;
	bool match_case = p_search_flags & SEARCH_MATCH_CASE;
	int col = match_case ? p_search.find(p_key, from) : p_search.findn(p_key, from);
	if (!(p_search_flags & SEARCH_WHOLE_WORDS)) {
		return col;
	}
	while (col != -1) {
		bool before_ok = col == 0 || !_is_word_char(p_search[col - 1]);
		int end = col + p_key.length();
		bool after_ok = end >= p_search.length() || !_is_word_char(p_search[end]);
		if (before_ok && after_ok) {
			return col;
		}
		col = match_case ? p_search.find(p_key, col + 1) : p_search.findn(p_key, col + 1);
	}
	return -1;
}
