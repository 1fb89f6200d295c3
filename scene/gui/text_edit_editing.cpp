// TextEdit's editing: the edits every command goes through, the document
// operations and the editing commands.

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
// Editing core.

void TextEdit::_queue_text_changed() {
	// Coalesced: however many edits one frame makes, "text_changed" goes out
	// once, from the message queue, after all of them. Outside the tree the
	// flag stays raised and entering the tree queues the signal.
	if (!text_changed_dirty && !setting_text) {
		if (is_inside_tree()) {
			MessageQueue::get_singleton()->push_call(this, "_text_changed_emit");
		}
		text_changed_dirty = true;
	}
}

void TextEdit::_queue_cursor_changed() {
	if (cursor_changed_dirty) {
		return;
	}
	if (is_inside_tree()) {
		MessageQueue::get_singleton()->push_call(this, "_cursor_changed_emit");
	}
	cursor_changed_dirty = true;
}

// A handler may free the editor: the free waits for the flag to be cleared.
void TextEdit::_text_changed_emit() {
	const CallOutScope call_out(this);
	emit_signal("text_changed");
	text_changed_dirty = false;
}

void TextEdit::_cursor_changed_emit() {
	const CallOutScope call_out(this);
	emit_signal("cursor_changed");
	cursor_changed_dirty = false;
}

void TextEdit::_line_edited_from(int p_line) {
	// The cache holds the region state at the start of lines 0..n, filled
	// from the top without gaps, so its size is one past its last key. An
	// edit can open or close a region, which changes every line below it.
	int cache_size = color_region_cache.size();
	for (int i = p_line; i < cache_size; i++) {
		color_region_cache.erase(i);
	}
}

void TextEdit::_base_insert_text(int p_line, int p_char, const String &p_text, int &r_end_line, int &r_end_column) {
	const CallOutScope call_out(this);
	FAIL_INDEX(p_line, text.size());
	FAIL_IF(p_char < 0);

	String clean = p_text.replace("\r", "");
	Vector<String> pieces = clean.split("\n");
	int k = pieces.size() - 1;
	// A newline typed at the very start of a line pushes the whole line down:
	// its breakpoint and folding go with it instead of staying on the new
	// empty line above.
	bool new_empty_line = p_char == 0 && clean == "\n";

	// Breakpoints move with their lines; handlers see the old document. A
	// handler may free the editor: the free waits for the edit to end.
	if (k > 0) {
		int line_count = text.size();
		for (int i = new_empty_line ? p_line : p_line + 1; i < line_count; i++) {
			if (!text.is_breakpoint(i)) {
				continue;
			}
			// A breakpoint at i after the insert came from i - k. Report the
			// old line as toggled off unless another breakpoint lands on it, and the
			// new line as toggled on unless it already had one.
			int src = i - k;
			bool moved_onto = src >= p_line && text.is_breakpoint(src) && (src != p_line || new_empty_line);
			if (!moved_onto) {
				emit_signal("breakpoint_toggled", i);
			}
			if (i + k >= line_count || !text.is_breakpoint(i + k)) {
				emit_signal("breakpoint_toggled", i + k);
			}
		}
		// A handler may have edited the document.
		FAIL_INDEX(p_line, text.size());
	}

	String line_text = text[p_line];
	// A column past the line's end (a script's position) is reached by
	// padding the line with spaces.
	if (line_text.length() < p_char) {
		String pad;
		FAIL_IF(pad.resize(p_char - line_text.length() + 1) != OK);
		CharType *w = pad.ptrw();
		for (int i = 0; i < p_char - line_text.length(); i++) {
			w[i] = ' ';
		}
		w[p_char - line_text.length()] = 0;
		line_text += pad;
		text.set(p_line, line_text);
	}

	String pre = line_text.substr(0, p_char);
	String post = line_text.substr(p_char, line_text.length() - p_char);

	if (k == 0) {
		text.set(p_line, pre + pieces[0] + post);
	} else {
		text.set(p_line, pre + pieces[0]);
		Vector<String> added;
		FAIL_IF(added.resize(k) != OK);
		String *aw = added.ptrw();
		for (int j = 1; j <= k; j++) {
			aw[j - 1] = pieces[j];
		}
		aw[k - 1] += post;
		text.insert_lines(p_line + 1, added);
	}

	if (new_empty_line) {
		text.set_breakpoint(p_line + 1, text.is_breakpoint(p_line));
		text.set_hidden(p_line + 1, text.is_hidden(p_line));
		text.set_breakpoint(p_line, false);
		text.set_hidden(p_line, false);
	}

	text.set_line_wrap_amount(p_line, -1);

	r_end_line = p_line + k;
	// The end is where the inserted text stops, before the old tail.
	r_end_column = text[r_end_line].length() - post.length();

	_queue_text_changed();
	_line_edited_from(p_line);
}

void TextEdit::_base_remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) {
	const CallOutScope call_out(this);
	FAIL_INDEX(p_from_line, text.size());
	FAIL_INDEX(p_from_column, text[p_from_line].length() + 1);
	FAIL_INDEX(p_to_line, text.size());
	FAIL_INDEX(p_to_column, text[p_to_line].length() + 1);
	FAIL_IF(p_to_line < p_from_line);
	FAIL_IF(p_to_line == p_from_line && p_to_column < p_from_column);

	String pre = text[p_from_line].substr(0, p_from_column);
	String post = text[p_to_line].substr(p_to_column, text[p_to_line].length() - p_to_column);
	int k = p_to_line - p_from_line;

	if (k > 0) {
		int line_count = text.size();
		for (int i = p_from_line + 1; i < line_count; i++) {
			if (!text.is_breakpoint(i)) {
				continue;
			}
			// The lines between the two ends are removed: their breakpoints go off.
			// Lines below move up by k and their breakpoints with them.
			if (i + k >= line_count || !text.is_breakpoint(i + k)) {
				emit_signal("breakpoint_toggled", i);
			}
			if (i > p_to_line && !text.is_breakpoint(i - k)) {
				emit_signal("breakpoint_toggled", i - k);
			}
		}
		// A handler may have edited the document.
		FAIL_INDEX(p_to_line, text.size());
		text.remove_lines(p_from_line + 1, k);
	}

	text.set(p_from_line, pre + post);
	text.set_line_wrap_amount(p_from_line, -1);

	_queue_text_changed();
	_line_edited_from(p_from_line);
}

String TextEdit::_base_get_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) const {
	FAIL_INDEX_V(p_from_line, text.size(), String());
	FAIL_INDEX_V(p_from_column, text[p_from_line].length() + 1, String());
	FAIL_INDEX_V(p_to_line, text.size(), String());
	FAIL_INDEX_V(p_to_column, text[p_to_line].length() + 1, String());
	FAIL_IF_V(p_to_line < p_from_line, String());
	FAIL_IF_V(p_to_line == p_from_line && p_to_column < p_from_column, String());

	String ret;
	for (int i = p_from_line; i <= p_to_line; i++) {
		int begin = (i == p_from_line) ? p_from_column : 0;
		int end = (i == p_to_line) ? p_to_column : text[i].length();
		if (i > p_from_line) {
			ret += "\n";
		}
		ret += text[i].substr(begin, end - begin);
	}
	return ret;
}

void TextEdit::_insert_text(int p_line, int p_char, const String &p_text, int *r_end_line, int *r_end_char) {
	if (Timer *idle = idle_detect.get()) {
		if (!setting_text && idle->is_inside_tree()) {
			idle->start();
		}
	}
	_clear_redo();

	// A refused position leaves the document unchanged and records nothing:
	// the end is only written once the insert is done.
	int end_line = -1;
	int end_column = -1;
	_base_insert_text(p_line, p_char, p_text, end_line, end_column);
	if (end_line < 0) {
		return;
	}
	if (r_end_line) {
		*r_end_line = end_line;
	}
	if (r_end_char) {
		*r_end_char = end_column;
	}

	TextOperation op;
	op.type = TextOperation::TYPE_INSERT;
	op.from_line = p_line;
	op.from_column = p_char;
	op.to_line = end_line;
	op.to_column = end_column;
	op.text = p_text;
	op.version = ++version_counter;

	// Typing merges into the open insert while each piece starts where the
	// last ended, so one undo takes back a run of typing; the idle timer
	// closes the run after a pause.
	if (current_op.type == TextOperation::TYPE_INSERT && current_op.to_line == p_line && current_op.to_column == p_char) {
		current_op.text += p_text;
		current_op.to_line = end_line;
		current_op.to_column = end_column;
		current_op.version = op.version;
		return;
	}
	op.prev_version = current_op.version;
	_push_current_op();
	current_op = op;
}

void TextEdit::_remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) {
	const CallOutScope call_out(this);
	// A refused range leaves the document and the history as they were: an
	// operation recorded for it could not be undone.
	FAIL_INDEX(p_from_line, text.size());
	FAIL_INDEX(p_from_column, text[p_from_line].length() + 1);
	FAIL_INDEX(p_to_line, text.size());
	FAIL_INDEX(p_to_column, text[p_to_line].length() + 1);
	FAIL_IF(p_to_line < p_from_line);
	FAIL_IF(p_to_line == p_from_line && p_to_column < p_from_column);
	if (Timer *idle = idle_detect.get()) {
		if (!setting_text && idle->is_inside_tree()) {
			idle->start();
		}
	}
	_clear_redo();
	String removed = _base_get_text(p_from_line, p_from_column, p_to_line, p_to_column);
	_base_remove_text(p_from_line, p_from_column, p_to_line, p_to_column);

	TextOperation op;
	op.type = TextOperation::TYPE_REMOVE;
	op.from_line = p_from_line;
	op.from_column = p_from_column;
	op.to_line = p_to_line;
	op.to_column = p_to_column;
	op.text = removed;
	op.version = ++version_counter;

	// Backspacing merges the same way: each removal ends where the open
	// one began, so the removed text is prepended.
	if (current_op.type == TextOperation::TYPE_REMOVE && current_op.from_line == p_to_line && current_op.from_column == p_to_column) {
		current_op.text = removed + current_op.text;
		current_op.from_line = p_from_line;
		current_op.from_column = p_from_column;
		current_op.version = op.version;
		return;
	}
	op.prev_version = current_op.version;
	_push_current_op();
	current_op = op;
}

// ---------------------------------------------------------------------------
// Document operations.

String TextEdit::get_text() const {
	int count = text.size();
	// Counted first, so the text is built in one allocation: one newline
	// between each two lines.
	int64_t total = count - 1;
	for (int i = 0; i < count; i++) {
		total += text[i].length();
	}
	String ret;
	if (total <= 0) {
		return ret;
	}
	FAIL_IF_V(ret.resize(int(total) + 1) != OK, String());
	CharType *w = ret.ptrw();
	for (int i = 0; i < count; i++) {
		if (i > 0) {
			*w++ = '\n';
		}
		const String &line = text[i];
		int len = line.length();
		const CharType *r = line.ptr();
		for (int j = 0; j < len; j++) {
			w[j] = r[j];
		}
		w += len;
	}
	*w = 0;
	return ret;
}

String TextEdit::get_line(int p_line) const {
	if (p_line < 0 || p_line >= text.size()) {
		return String();
	}
	return text[p_line];
}

String TextEdit::get_selection_text() const {
	if (!selection.active) {
		return String();
	}
	return _base_get_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
}

int TextEdit::get_char_count() const {
	int total = 0;
	for (int i = 0; i < text.size(); i++) {
		if (i > 0) {
			total++;
		}
		total += text[i].length();
	}
	return total;
}

void TextEdit::_clear() {
	clear_undo_history();
	text.clear();
	cursor.column = 0;
	cursor.line = 0;
	cursor.x_offset = 0;
	cursor.first_line = 0;
	cursor.first_wrap = 0;
	cursor.last_fit_x = 0;
	selection.active = false;
}

void TextEdit::clear() {
	setting_text = true;
	_clear();
	setting_text = false;
}

void TextEdit::set_text(String p_text) {
	const CallOutScope call_out(this);
	setting_text = true;
	clear_undo_history();
	_clear();
	// Inserted as one edit and the history cleared around it: a loaded text
	// is not something the user can undo.
	_insert_text_at_cursor(p_text);
	clear_undo_history();
	cursor.column = 0;
	cursor.line = 0;
	cursor.x_offset = 0;
	cursor.first_line = 0;
	cursor.first_wrap = 0;
	cursor.last_fit_x = 0;
	// Moving the caret and the bars runs the bars' handlers, which may free
	// the editor.
	_caret_to(0, 0);
	// The bars go back to the top too: a long text inserted while a bar
	// was hidden would otherwise leave its value at the end, and the view
	// would open there, away from the caret.
	updating_scrolls = true;
	_v_set(0);
	_h_set(0);
	updating_scrolls = false;
	update();
	setting_text = false;
}

void TextEdit::insert_text_at_cursor(const String &p_text) {
	const CallOutScope call_out(this);
	if (selection.active) {
		cursor_set_line(selection.from_line);
		cursor_set_column(selection.from_column);
		_remove_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
		selection.active = false;
		selection.selecting_mode = SELECTION_MODE_NONE;
	}
	_insert_text_at_cursor(p_text);
	update();
}

void TextEdit::_insert_text_at_cursor(const String &p_text) {
	const CallOutScope call_out(this);
	int new_line = cursor.line;
	int new_column = cursor.column;
	_insert_text(cursor.line, cursor.column, p_text, &new_line, &new_column);
	_caret_to(new_line, new_column);
	update();
}

void TextEdit::insert_at(const String &p_text, int p_line) {
	const CallOutScope call_out(this);
	// A bad line is refused before the caret moves, not by the insert after.
	FAIL_INDEX(p_line, text.size());
	// The caret's move runs the bars' handlers, which may free the editor.
	cursor_set_column(0);
	cursor_set_line(p_line, false);
	// The line's start: a remembered x of 0 falls after a leading glyph of no
	// width, which would leave the caret past the end of an empty new line.
	cursor.column = 0;
	int end_line = -1;
	_insert_text(p_line, 0, p_text + "\n", &end_line);
	if (end_line < 0) {
		return;
	}
	// The text at and after the line's start moved down by the lines put in;
	// a selection and its anchor there move with it, so they keep to their
	// text instead of naming columns the new lines may not have.
	const int added = end_line - p_line;
	if (selection.active) {
		if (selection.from_line >= p_line) {
			selection.from_line += added;
		}
		if (selection.to_line >= p_line) {
			selection.to_line += added;
		}
	}
	if (selection.selecting_line >= p_line) {
		selection.selecting_line += added;
	}
}

void TextEdit::set_line(int p_line, String p_new_text) {
	const CallOutScope call_out(this);
	if (p_line < 0 || p_line >= text.size()) {
		return;
	}
	// A remove and an insert, so the change is undoable and the line keeps
	// its flags (a breakpoint, a fold) where replacing the record would not.
	_remove_text(p_line, 0, p_line, text[p_line].length());
	_insert_text(p_line, 0, p_new_text);
	if (cursor.line == p_line) {
		cursor.column = MIN(cursor.column, p_new_text.length());
	}
	if (selection.active && p_line == selection.to_line && selection.to_column > text[p_line].length()) {
		selection.to_column = text[p_line].length();
	}
	// The start too, or the selection would read past the line's end.
	if (selection.active && p_line == selection.from_line && selection.from_column > text[p_line].length()) {
		selection.from_column = text[p_line].length();
	}
	// Clamping both ends to a shorter line can leave nothing selected.
	if (selection.active && selection.from_line == selection.to_line && selection.from_column >= selection.to_column) {
		selection.active = false;
	}
}

void TextEdit::swap_lines(int p_line_a, int p_line_b) {
	const CallOutScope call_out(this);
	String a = get_line(p_line_a);
	String b = get_line(p_line_b);
	set_line(p_line_b, a);
	set_line(p_line_a, b);
}

// ---------------------------------------------------------------------------
// Editing commands.

static bool text_edit_is_pair_left_symbol(CharType c) {
	return c == '"' || c == '\'' || c == '(' || c == '[' || c == '{';
}

static bool text_edit_is_pair_right_symbol(CharType c) {
	return c == '"' || c == '\'' || c == ')' || c == ']' || c == '}';
}

static bool text_edit_is_pair_symbol(CharType c) {
	return text_edit_is_pair_left_symbol(c) || text_edit_is_pair_right_symbol(c);
}

static CharType text_edit_get_right_pair_symbol(CharType c) {
	switch (c) {
		case '"':
			return '"';
		case '\'':
			return '\'';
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

bool TextEdit::_is_pair_left_symbol(CharType p_char) {
	return text_edit_is_pair_left_symbol(p_char);
}

bool TextEdit::_is_pair_symbol(CharType p_char) {
	return text_edit_is_pair_symbol(p_char);
}

String TextEdit::_indent_unit() const {
	return indent_using_spaces ? space_indent : String("\t");
}

void TextEdit::indent_right() {
	int caret_column = cursor.column;
	begin_complex_operation();
	int start_line = cursor.line;
	int end_line = cursor.line;
	if (selection.active) {
		start_line = selection.from_line;
		end_line = selection.to_line;
		// A selection that ends at the start of a line does not take that line:
		// selecting whole lines by dragging down to the next line's start is the
		// usual way.
		if (selection.to_column == 0) {
			end_line--;
		}
	}
	String unit = _indent_unit();
	int unit_len = unit.length();
	for (int i = start_line; i <= end_line; i++) {
		set_line(i, unit + get_line(i));
	}
	bool indented_line = cursor.line >= start_line && cursor.line <= end_line;
	if (selection.active) {
		int from_shift = (selection.from_line >= start_line && selection.from_line <= end_line) ? unit_len : 0;
		int to_shift = (selection.to_line >= start_line && selection.to_line <= end_line) ? unit_len : 0;
		select(selection.from_line, selection.from_column + from_shift, selection.to_line, selection.to_column + to_shift);
	}
	cursor_set_column(caret_column + (indented_line ? unit_len : 0), false);
	end_complex_operation();
	update();
}

void TextEdit::indent_left() {
	int caret_column = cursor.column;
	// The undo group opens at the first line that changes: a group with no
	// edit in it would join the edits before and after it in the history.
	bool grouped = false;
	int start_line = cursor.line;
	int end_line = cursor.line;
	if (selection.active) {
		start_line = selection.from_line;
		end_line = selection.to_line;
		if (selection.to_column == 0) {
			end_line--;
		}
	}
	int removed_from = 0;
	int removed_to = 0;
	int removed_caret = 0;
	for (int i = start_line; i <= end_line; i++) {
		String line_text = get_line(i);
		int removed = 0;
		if (line_text.begins_with("\t")) {
			removed = 1;
		// One level comes off: a tab, or a whole indent of spaces; a shorter run
		// of spaces is left.
		} else if (line_text.begins_with(space_indent)) {
			removed = indent_size;
		}
		if (removed) {
			if (!grouped) {
				begin_complex_operation();
				grouped = true;
			}
			set_line(i, line_text.substr(removed, line_text.length() - removed));
		}
		if (selection.active && i == selection.from_line) {
			removed_from = removed;
		}
		if (selection.active && i == selection.to_line) {
			removed_to = removed;
		}
		if (i == cursor.line) {
			removed_caret = removed;
		}
	}
	if (selection.active) {
		select(selection.from_line, selection.from_column - removed_from, selection.to_line, selection.to_column - removed_to);
	}
	cursor_set_column(caret_column - removed_caret, false);
	if (grouped) {
		end_complex_operation();
	}
	update();
}

void TextEdit::backspace_at_cursor() {
	const CallOutScope call_out(this);
	if (readonly) {
		return;
	}
	if (cursor.column == 0 && cursor.line == 0) {
		return;
	}
	int prev_line = cursor.column ? cursor.line : cursor.line - 1;
	int prev_column = cursor.column ? (cursor.column - 1) : text[cursor.line - 1].length();

	// Joining with the line above merges the two: the joined line keeps a
	// fold or a breakpoint the removed line had. A handler that frees the
	// editor ends the backspace there.
	if (is_line_hidden(cursor.line)) {
		set_line_as_hidden(prev_line, true);
	}
	if (is_line_set_as_breakpoint(cursor.line)) {
		if (!text.is_breakpoint(prev_line)) {
			emit_signal("breakpoint_toggled", prev_line);
		}
		set_line_as_breakpoint(prev_line, true);
	}

	const String &line_text = text[cursor.line];
	if (auto_brace_completion_enabled && cursor.column > 0 && text_edit_is_pair_left_symbol(line_text[cursor.column - 1])) {
		_consume_backspace_for_pair_symbol(prev_line, prev_column);
	// In the indent of a line indented with spaces, backspace takes off a
	// whole level at a time, as a tab would go.
	} else if (indent_using_spaces && cursor.column >= indent_size) {
		bool unit_before = true;
		for (int i = cursor.column - indent_size; i < cursor.column; i++) {
			if (line_text[i] != ' ') {
				unit_before = false;
				break;
			}
		}
		bool only_blanks_before = true;
		for (int i = 0; i < cursor.column; i++) {
			if (line_text[i] != ' ' && line_text[i] != '\t') {
				only_blanks_before = false;
				break;
			}
		}
		if (unit_before && only_blanks_before) {
			_remove_text(cursor.line, cursor.column - indent_size, cursor.line, cursor.column);
			prev_column = cursor.column - indent_size;
		} else {
			_remove_text(prev_line, prev_column, cursor.line, cursor.column);
		}
	} else {
		_remove_text(prev_line, prev_column, cursor.line, cursor.column);
	}
	// The caret's move runs the bars' handlers: a caller checks its own mark.
	cursor_set_line(prev_line, true, true);
	cursor_set_column(prev_column);
}

void TextEdit::_consume_backspace_for_pair_symbol(int p_prev_line, int p_prev_column) {
	const String &line_text = text[cursor.line];
	int k = cursor.column;
	// Backspace between an empty pair ("()") takes both.
	if (k > 0 && k < line_text.length() && text_edit_get_right_pair_symbol(line_text[k - 1]) == line_text[k]) {
		_remove_text(p_prev_line, p_prev_column, cursor.line, k + 1);
	} else {
		_remove_text(p_prev_line, p_prev_column, cursor.line, k);
	}
}

// The caret's moves run the bars' handlers, which may free the editor: the
// free waits for the edit to end.
void TextEdit::_consume_pair_symbol(CharType p_char) {
	const CallOutScope call_out(this);
	int k = cursor.column;
	String single = String::chr(p_char);
	CharType partner = text_edit_get_right_pair_symbol(p_char);
	String partner_text = partner ? String::chr(partner) : String();
	String pair = single + partner_text;

	// A bracket or quote typed over a selection wraps it instead of
	// replacing it.
	if (selection.active) {
		int from_line = selection.from_line;
		int from_column = selection.from_column;
		int to_line = selection.to_line;
		int to_column = selection.to_column;
		begin_complex_operation();
		_insert_text(from_line, from_column, single);
		int offset = from_line == to_line ? 1 : 0;
		_insert_text(to_line, to_column + offset, partner_text);
		end_complex_operation();
		_caret_to(to_line, to_column + offset);
		selection.active = false;
		update();
		return;
	}

	const String &line_text = text[cursor.line];
	// A quote right after a word is an apostrophe (don't), not a string's start.
	if ((p_char == '\'' || p_char == '"') && k > 0 && _is_word_char(line_text[k - 1])) {
		insert_text_at_cursor(single);
		cursor_set_column(k + 1);
		return;
	}
	if (k < line_text.length()) {
		// Right before a word the opener is meant for it; no partner is added.
		if (_is_word_char(line_text[k])) {
			insert_text_at_cursor(single);
			cursor_set_column(k + 1);
			return;
		}
		// Typing the closer that auto-completion already put there steps over it.
		if (text_edit_is_pair_right_symbol(p_char) && line_text[k] == p_char) {
			cursor_set_column(k + 1);
			return;
		}
	}
	insert_text_at_cursor(pair);
	cursor_set_column(k + 1);
}

void TextEdit::_uncomment_line(int p_line) {
	String line_text = get_line(p_line);
	for (int i = 0; i < line_text.length(); i++) {
		if (line_text[i] == '\t' || line_text[i] == ' ') {
			continue;
		}
		if (line_text[i] == '#') {
			_remove_text(p_line, i, p_line, i + 1);
			// The selection's ends past the mark move back with the text; one
			// that held the mark alone is left empty and goes.
			if (selection.active) {
				if (p_line == selection.from_line && selection.from_column > i) {
					selection.from_column--;
				}
				if (p_line == selection.to_line && selection.to_column > i) {
					selection.to_column--;
				}
				if (selection.from_line == selection.to_line && selection.from_column >= selection.to_column) {
					selection.active = false;
				}
			}
		}
		return;
	}
}

void TextEdit::copy() {
	if (selection.active) {
		OS::get_singleton()->set_clipboard(_base_get_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column));
		copied_line = "";
		return;
	}
	String line_text = text[cursor.line];
	// Copy with nothing selected copies the caret's line, and remembers it:
	// pasting exactly that text again inserts it as a whole line above.
	if (line_text.length() != 0) {
		OS::get_singleton()->set_clipboard(line_text);
		copied_line = line_text;
	}
}

void TextEdit::cut() {
	const CallOutScope call_out(this);
	if (selection.active) {
		String clip = _base_get_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
		OS::get_singleton()->set_clipboard(clip);
		_remove_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
		// The caret's moves run the bars' handlers, which may free the editor.
		cursor_set_line(selection.from_line, true, true);
		cursor_set_column(selection.from_column);
		selection.active = false;
		selection.selecting_mode = SELECTION_MODE_NONE;
		update();
		copied_line = "";
		return;
	}
	int line = cursor.line;
	String clip = text[line];
	OS::get_singleton()->set_clipboard(clip);
	_caret_to(line, 0);
	// Cut with nothing selected cuts the caret's whole line: emptied, then
	// joined with the line above by a backspace.
	_remove_text(line, 0, line, text[line].length());
	backspace_at_cursor();
	update();
	cursor_set_line(cursor.line + 1, true, true);
	copied_line = clip;
}

void TextEdit::paste() {
	const CallOutScope call_out(this);
	String clip = OS::get_singleton()->get_clipboard();
	begin_complex_operation();
	if (selection.active) {
		selection.active = false;
		selection.selecting_mode = SELECTION_MODE_NONE;
		_remove_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
		// The caret's moves run the bars' handlers, which may free the editor.
		cursor_set_line(selection.from_line, true, true);
		cursor_set_column(selection.from_column);
	// A line copied or cut without a selection pastes as a line of its own,
	// at the start of the caret's line, wherever the caret is on it.
	} else if (!copied_line.empty() && copied_line == clip) {
		cursor_set_column(0);
		clip += "\n";
	}
	int end_line = cursor.line;
	int end_column = cursor.column;
	_insert_text(cursor.line, cursor.column, clip, &end_line, &end_column);
	_caret_to(end_line, end_column);
	update();
	end_complex_operation();
	update();
}

bool TextEdit::_menu_freed() const {
	return ObjectDB::get_instance(menu_id) != menu;
}

PopupMenu *TextEdit::get_menu() const {
	return _menu_freed() ? nullptr : menu;
}

void TextEdit::menu_option(int p_option) {
	switch (p_option) {
		case MENU_CUT:
			if (!readonly) {
				cut();
			}
			break;
		case MENU_COPY:
			copy();
			break;
		case MENU_PASTE:
			if (!readonly) {
				paste();
			}
			break;
		case MENU_CLEAR:
			if (!readonly) {
				clear();
			}
			break;
		case MENU_SELECT_ALL:
			select_all();
			break;
		case MENU_UNDO:
			undo();
			break;
		case MENU_REDO:
			redo();
			break;
		default:
			break;
	}
}

String TextEdit::get_word_under_cursor() const {
	const String &line_text = text[cursor.line];
	int begin = cursor.column;
	while (begin > 0 && _is_word_char(line_text[begin - 1])) {
		begin--;
	}
	int end = cursor.column;
	while (end < line_text.length() && _is_word_char(line_text[end])) {
		end++;
	}
	// Only a caret inside a word has one under it, not one at either edge.
	if (begin == cursor.column || end == cursor.column) {
		return String();
	}
	return line_text.substr(begin, end - begin);
}
