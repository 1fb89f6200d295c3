// TextEdit's keyboard and mouse input.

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

// A click this soon after a word double click on the same line selects
// the whole line.
constexpr uint64_t TEXT_EDIT_TRIPLE_CLICK_MSEC = 600;

// Clicks this many pixels beside a gutter still hit it: the markers are
// small targets. The fold arrow is drawn from its column's left edge minus
// its gap, so its column reaches twice as far to the left.
constexpr int TEXT_EDIT_GUTTER_HIT_SLACK = 3;

// A wheel notch scrolls three rows, or a hundred pixels sideways.
constexpr int TEXT_EDIT_WHEEL_ROWS = 3;
constexpr int TEXT_EDIT_WHEEL_PIXELS = 100;

bool text_edit_rect_has_point(const Rect2i &p_rect, int p_x, int p_y) {
	return p_x >= p_rect.position.x && p_x < p_rect.position.x + p_rect.size.x && p_y >= p_rect.position.y && p_y < p_rect.position.y + p_rect.size.y;
}

} // namespace

// ---------------------------------------------------------------------------
// Keyboard input.

void TextEdit::_reset_caret_blink_timer() {
	if (!caret_blink_enabled) {
		return;
	}
	if (Timer *timer = caret_blink_timer.get()) {
		timer->stop();
		timer->start();
	}
	draw_caret = true;
	update();
}

void TextEdit::_gui_input(const Ref<InputEvent> &p_event) {
	const CallOutScope call_out(this);
	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		_handle_mouse_button(mb);
		return;
	}
	Ref<InputEventPanGesture> pan = p_event;
	if (pan.is_valid()) {
		Vector2 delta = pan->get_delta();
		// A handler of the vertical bar may free the editor.
		if (delta.y < 0) {
			_scroll_up(-delta.y);
		} else {
			_scroll_down(delta.y);
		}

		// A touchpad's sideways pan is in wheel notches, as a sideways wheel is.
		_h_set(_h_value() + delta.x * TEXT_EDIT_WHEEL_PIXELS);
		return;
	}
	Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid()) {
		_handle_mouse_motion(mm);
		return;
	}
	Ref<InputEventKey> k = p_event;
	if (k.is_valid()) {
		_handle_key(k);
	}
}

// The key handler reads the event into these fields: the translations of
// Insert rewrite them, never the event the viewport passed in.
struct TextEditKey {
	uint32_t scancode;
	CharType unicode;
	bool cmd;
	bool ctrl;
	bool shift;
	bool alt;
	bool meta;
};

void TextEdit::_handle_key(const Ref<InputEventKey> &p_key) {
	const CallOutScope call_out(this);
	// A key's edit can free the editor (a handler of "breakpoint_toggled" or
	// of "request_completion"): the free waits for the key's handling to end.
	TextEditKey key;
	key.scancode = p_key->get_scancode();
	key.unicode = CharType(p_key->get_unicode());
	key.cmd = p_key->get_command();
	key.ctrl = p_key->get_control();
	key.shift = p_key->get_shift();
	key.alt = p_key->get_alt();
	key.meta = p_key->get_metakey();

	// Holding Ctrl marks the identifier under the mouse for lookup (drawn
	// underlined); releasing it clears the mark.
	if (key.scancode == KEY_CONTROL && select_identifiers_enabled) {
		if (p_key->is_pressed()) {
			highlighted_word = get_word_at_pos(get_local_mouse_position());
		} else {
			highlighted_word = String();
		}
		update();
	}
	if (!p_key->is_pressed()) {
		return;
	}

	// While the options box is open, keys move in it, confirm it or refine it;
	// any other key closes it and then does what it does without the box.
	if (completion_active) {
		if (readonly) {
			return;
		}
		bool handled = false;
		bool valid = true;
		// Shortcuts are never for the box.
		if (key.cmd || key.meta) {
			valid = false;
		}
		if (valid && !key.alt) {
			int count = completion_options.size();
			// A page as the box shows it: a negative count from a theme is no rows.
			int lines = MAX(get_constant("completion_lines"), 0);
			switch (key.scancode) {
				// Up and down wrap around the list; the page keys stop at its ends.
				case KEY_UP:
					_set_completion_index(completion_index > 0 ? completion_index - 1 : count - 1);
					handled = true;
					break;
				case KEY_DOWN:
					_set_completion_index(completion_index < count - 1 ? completion_index + 1 : 0);
					handled = true;
					break;
				case KEY_PAGEUP:
					_set_completion_index(MAX(completion_index - lines, 0));
					handled = true;
					break;
				case KEY_PAGEDOWN:
					_set_completion_index(MIN(completion_index + lines, count - 1));
					handled = true;
					break;
				case KEY_HOME:
					if (completion_index > 0) {
						_set_completion_index(0);
						handled = true;
					}
					break;
				case KEY_END:
					if (completion_index < count - 1) {
						_set_completion_index(count - 1);
						handled = true;
					}
					break;
				case KEY_KP_ENTER:
				case KEY_ENTER:
				case KEY_TAB:
					_confirm_completion();
					handled = true;
					break;
				case KEY_BACKSPACE:
					_reset_caret_blink_timer();
					if (selection.active && !readonly) {
						// A selection goes whole, as without the box (the
						// character before the caret went, leaving the
						// selection past the text).
						selection.active = false;
						_remove_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
						cursor_set_line(selection.from_line, true, false);
						cursor_set_column(selection.from_column);
					} else {
						backspace_at_cursor();
					}
					_update_completion_candidates();
					handled = true;
					break;
				// Shift alone (on its way to a capital) keeps the box.
				case KEY_SHIFT:
					handled = true;
					break;
				default:
					break;
			}
		}
		if (valid && !handled && key.unicode > 32) {
			_reset_caret_blink_timer();
			if (auto_brace_completion_enabled && _is_pair_symbol(key.unicode)) {
				_consume_pair_symbol(key.unicode);
			} else {
				// In overwrite mode the typed character replaces the one after the caret,
				// in the same undo step.
				if (insert_mode) {
					begin_complex_operation();
					if (cursor.column < text[cursor.line].length()) {
						_remove_text(cursor.line, cursor.column, cursor.line, cursor.column + 1);
					}
				}
				_insert_text_at_cursor(String::chr(key.unicode));
				if (insert_mode) {
					end_complex_operation();
				}
			}
			_update_completion_candidates();
			handled = true;
		}
		if (handled) {
			accept_event();
			return;
		}
		// Shift alone was kept above; with Ctrl or Alt it closes the box too.
		_cancel_completion();
	}

	// Ctrl+Insert copies, Shift+Insert pastes.
	if (key.scancode == KEY_INSERT && key.cmd && !key.shift && !key.alt && !key.meta) {
		key.scancode = KEY_C;
	} else if (key.scancode == KEY_INSERT && key.shift && !key.cmd && !key.alt && !key.meta) {
		key.scancode = KEY_V;
		key.cmd = true;
		key.ctrl = true;
		key.shift = false;
	}

	_reset_caret_blink_timer();
	bool had_selection = selection.active;
	// Set when the selection was deleted as an undo step of its own, which
	// the typed character joins and closes.
	bool delete_as_step = false;

	// With a selection, typing replaces it, Delete and Backspace clear it, Tab
	// indents its lines and a plain caret move drops it.
	if (!readonly && selection.active) {
		bool clear = false;
		switch (key.scancode) {
			case KEY_TAB:
				if (key.shift) {
					indent_left();
				} else {
					indent_right();
				}
				accept_event();
				return;
			case KEY_X:
			case KEY_C:
				// A plain X or C is typing, not the shortcut.
				if (!(key.cmd && !key.shift && !key.alt)) {
					delete_as_step = true;
				}
				break;
			case KEY_DELETE:
				if (!key.shift) {
					accept_event();
					clear = true;
				} else if (key.cmd || key.alt) {
					return;
				}
				break;
			case KEY_BACKSPACE:
				accept_event();
				clear = true;
				break;
			case KEY_HOME:
			case KEY_END:
			case KEY_LEFT:
			case KEY_UP:
			case KEY_RIGHT:
			case KEY_DOWN:
			case KEY_PAGEUP:
			case KEY_PAGEDOWN:
				if (!key.cmd && !key.shift && !key.alt) {
					selection.active = false;
					selection.selecting_mode = SELECTION_MODE_NONE;
					update();
				}
				break;
			default:
				// An opening bracket or quote wraps the selection instead (see
				// _consume_pair_symbol), so it is kept for that.
				if (key.unicode >= 32 && !key.cmd && !key.alt && !key.meta && !(auto_brace_completion_enabled && _is_pair_left_symbol(key.unicode))) {
					delete_as_step = true;
				}
				break;
		}
		if (delete_as_step || clear) {
			// Replacing: the removal and the character typed next are one undo step,
			// begun here and ended below once the character is in.
			if (delete_as_step) {
				begin_complex_operation();
			}
			selection.active = false;
			update();
			_remove_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
			cursor_set_line(selection.from_line, true, false);
			cursor_set_column(selection.from_column);
			update();
			if (clear) {
				return;
			}
		}
	}

	bool handled = _handle_key_map(key);
	if (handled) {
		accept_event();
		return;
	}
	if (key.scancode == KEY_INSERT) {
		set_insert_mode(!insert_mode);
		accept_event();
		return;
	}
	if (key.cmd || key.unicode < 32 || readonly) {
		// Nothing is typed (Ctrl+Shift+X): the deletion's step closes alone.
		if (delete_as_step) {
			end_complex_operation();
		}
		return;
	}

	if (insert_mode && !had_selection) {
		begin_complex_operation();
		if (cursor.column < text[cursor.line].length()) {
			_remove_text(cursor.line, cursor.column, cursor.line, cursor.column + 1);
		}
	}
	// Closing the call ends its hint.
	if (!completion_hint.empty() && key.unicode == ')') {
		completion_hint = "";
	}
	if (auto_brace_completion_enabled && _is_pair_symbol(key.unicode)) {
		_consume_pair_symbol(key.unicode);
	} else {
		_insert_text_at_cursor(String::chr(key.unicode));
	}
	if (insert_mode && !had_selection) {
		end_complex_operation();
	}
	if (selection.active != had_selection) {
		end_complex_operation();
	}
	accept_event();
}

bool TextEdit::_handle_key_map(const TextEditKey &p_key) {
	const CallOutScope call_out(this);
	const int line = cursor.line;
	const int column = cursor.column;
	const String &line_text = text[line];
	bool numpad = p_key.unicode == 0;

	switch (p_key.scancode) {
		case KEY_SPACE:
			if (p_key.cmd && completion_enabled) {
				query_code_comple();
				return true;
			}
			return false;
		case KEY_A:
			if (p_key.ctrl && !p_key.shift && !p_key.alt) {
				select_all();
				return true;
			}
			return false;
		case KEY_C:
			if (p_key.cmd && !p_key.shift && !p_key.alt) {
				copy();
				return true;
			}
			return false;
		case KEY_U:
			if (p_key.cmd && !p_key.shift) {
				if (selection.active) {
					for (int i = selection.from_line; i <= selection.to_line; i++) {
						_uncomment_line(i);
					}
					// The caret's line may be shorter now.
					cursor.column = MIN(cursor.column, text[cursor.line].length());
				} else {
					_uncomment_line(line);
					if (cursor.column >= text[line].length()) {
						cursor.column = MAX(0, text[line].length() - 1);
					}
				}
				update();
				return true;
			}
			return false;
		case KEY_V:
			if (readonly) {
				return true;
			}
			if (p_key.cmd && !p_key.shift && !p_key.alt) {
				paste();
				return true;
			}
			return false;
		case KEY_X:
			if (readonly) {
				return true;
			}
			if (p_key.cmd && !p_key.shift && !p_key.alt) {
				cut();
				return true;
			}
			return false;
		case KEY_Y:
			if (p_key.cmd) {
				redo();
				return true;
			}
			return false;
		case KEY_Z:
			if (p_key.cmd) {
				if (p_key.shift) {
					redo();
				} else {
					undo();
				}
				return true;
			}
			return false;
		case KEY_ESCAPE:
			if (!completion_hint.empty()) {
				completion_hint = "";
				update();
				return true;
			}
			return false;
		case KEY_TAB: {
			if (p_key.cmd || readonly) {
				return true;
			}
			if (p_key.shift) {
				_unindent_at_caret();
				return true;
			}
			_insert_text_at_cursor(_indent_unit());
			return true;
		}
		case KEY_BACKSPACE:
			if (readonly) {
				return true;
			}
			if (p_key.alt) {
				return false;
			}
			if (p_key.cmd && column > 1) {
				_word_backspace();
				return true;
			}
			if (line > 0 && is_line_hidden(line - 1)) {
				// Unfolding moves the bars, whose handlers may free the editor.
				unfold_line(line - 1);
			}
			backspace_at_cursor();
			return true;
		case KEY_KP_ENTER:
		case KEY_ENTER:
			if (readonly) {
				return true;
			}
			_new_line(p_key);
			return true;
		case KEY_DELETE: {
			if (readonly) {
				return true;
			}
			if (p_key.shift && !p_key.cmd && !p_key.alt) {
				cut();
				return true;
			}
			int last = text.size() - 1;
			if (line == last && column == line_text.length()) {
				return true;
			}
			if (p_key.alt) {
				return false;
			}
			if (p_key.cmd && column < line_text.length() - 1) {
				_word_delete();
				return true;
			}
			if (column < line_text.length()) {
				_remove_text(line, column, line, column + 1);
			} else {
				// Joining the next line can free the editor (a breakpoint handler,
				// or a bar's as a fold opens): the free waits for the key's
				// handling to end.
				// A hidden next line is shown first, as Backspace shows the line it
				// joins: the join is then in view instead of editing hidden text.
				if (is_line_hidden(line + 1)) {
					unfold_line(line + 1);
				}
				_remove_text(line, column, line + 1, 0);
			}
			update();
			return true;
		}
		case KEY_KP_7:
			if (!numpad) {
				return false;
			}
			[[fallthrough]];
		case KEY_HOME:
			_key_home(p_key);
			return true;
		case KEY_KP_1:
			if (!numpad) {
				return false;
			}
			[[fallthrough]];
		case KEY_END:
			_key_end(p_key);
			return true;
		case KEY_KP_4:
			if (!numpad) {
				return false;
			}
			[[fallthrough]];
		case KEY_LEFT:
			return _key_left(p_key);
		case KEY_KP_6:
			if (!numpad) {
				return false;
			}
			[[fallthrough]];
		case KEY_RIGHT:
			return _key_right(p_key);
		case KEY_KP_8:
			if (!numpad) {
				return false;
			}
			[[fallthrough]];
		case KEY_UP:
			if (p_key.alt) {
				return false;
			}
			if (p_key.cmd) {
				_scroll_lines_up();
				return true;
			}
			_key_up_down(p_key, true);
			return true;
		case KEY_KP_2:
			if (!numpad) {
				return false;
			}
			[[fallthrough]];
		case KEY_DOWN:
			if (p_key.alt) {
				return false;
			}
			if (p_key.cmd) {
				_scroll_lines_down();
				return true;
			}
			_key_up_down(p_key, false);
			return true;
		case KEY_KP_9:
			if (!numpad) {
				return false;
			}
			[[fallthrough]];
		case KEY_PAGEUP:
			_key_page(p_key, true);
			return true;
		case KEY_KP_3:
			if (!numpad) {
				return false;
			}
			[[fallthrough]];
		case KEY_PAGEDOWN:
			_key_page(p_key, false);
			return true;
		default:
			return false;
	}
}

// The caret's move runs the bars' handlers, which may free the editor.
void TextEdit::_unindent_at_caret() {
	const CallOutScope call_out(this);
	const String line_text = text[cursor.line];
	int k = cursor.column;
	int left = 0;
	while (left < line_text.length() && (line_text[left] == '\t' || line_text[left] == ' ')) {
		left++;
	}
	int c = MIN(k, left);
	while (c < indent_size && c < left && line_text[c] == ' ') {
		c++;
	}
	if (c > 0 && c <= line_text.length()) {
		if (line_text[c - 1] == '\t') {
			_remove_text(cursor.line, c - 1, cursor.line, c);
			if (k >= left) {
				cursor_set_column(MAX(k - 1, 0));
			}
		} else {
			int n = 0;
			int limit = MIN(c, indent_size);
			while (n < limit && line_text[c - 1 - n] == ' ') {
				n++;
			}
			if (n > 0) {
				_remove_text(cursor.line, c - n, cursor.line, c);
				if (k > left - n) {
					cursor_set_column(MAX(k - n, 0));
				}
			}
		}
	} else if (c == 0 && line_text.length() > 0 && line_text[0] == '\t') {
		_remove_text(cursor.line, 0, cursor.line, 1);
	}
	update();
}

static bool text_edit_is_blank(CharType c) {
	return c == '\t' || c == ' ';
}

void TextEdit::_word_backspace() {
	const CallOutScope call_out(this);
	const String &line_text = text[cursor.line];
	int k = cursor.column;
	int c = k;
	enum Class {
		CLASS_BLANK,
		CLASS_WORD,
		CLASS_SYMBOL
	};
	Class cls;
	// Ctrl+Backspace takes one run of a kind: a run of blanks (two or more),
	// else one blank and the word or the symbols before it.
	if (text_edit_is_blank(line_text[c - 1]) && text_edit_is_blank(line_text[c - 2])) {
		cls = CLASS_BLANK;
	} else {
		if (text_edit_is_blank(line_text[c - 1])) {
			c--;
		}
		cls = _is_word_char(line_text[c - 1]) ? CLASS_WORD : CLASS_SYMBOL;
	}
	auto of_class = [&](CharType ch) {
		switch (cls) {
			case CLASS_BLANK:
				return text_edit_is_blank(ch);
			case CLASS_WORD:
				return _is_word_char(ch);
			default:
				return !text_edit_is_blank(ch) && !_is_word_char(ch);
		}
	};
	while (c > 0 && of_class(line_text[c - 1])) {
		c--;
	}
	int line = cursor.line;
	_remove_text(line, c, line, k);
	// The caret's move runs the bars' handlers, which may free the editor.
	cursor_set_line(line, true, true);
	cursor_set_column(c);
}

void TextEdit::_word_delete() {
	const String &line_text = text[cursor.line];
	int k = cursor.column;
	int c = k;
	int len = line_text.length();
	enum Class {
		CLASS_BLANK,
		CLASS_WORD,
		CLASS_SYMBOL
	};
	Class cls;
	// Ctrl+Delete the same way, forwards.
	if (text_edit_is_blank(line_text[c]) && text_edit_is_blank(line_text[c + 1])) {
		cls = CLASS_BLANK;
	} else {
		if (text_edit_is_blank(line_text[c])) {
			c++;
		}
		cls = _is_word_char(line_text[c]) ? CLASS_WORD : CLASS_SYMBOL;
	}
	auto of_class = [&](CharType ch) {
		switch (cls) {
			case CLASS_BLANK:
				return text_edit_is_blank(ch);
			case CLASS_WORD:
				return _is_word_char(ch);
			default:
				return !text_edit_is_blank(ch) && !_is_word_char(ch);
		}
	};
	while (c < len && of_class(line_text[c])) {
		c++;
	}
	_remove_text(cursor.line, k, cursor.line, c);
	update();
}

void TextEdit::_new_line(const TextEditKey &p_key) {
	const CallOutScope call_out(this);
	const String line_text = text[cursor.line];
	int k = cursor.column;
	String unit = _indent_unit();
	String indentation;
	int spaces = 0;
	// The new line gets the indentation before the caret, rebuilt in the
	// chosen unit: a tab, or indent_size spaces, is one level; spaces short
	// of a level are dropped.
	for (int i = 0; i < k; i++) {
		if (line_text[i] == '\t') {
			indentation += unit;
			spaces = 0;
		} else if (line_text[i] == ' ') {
			spaces++;
			if (spaces == indent_size) {
				indentation += unit;
				spaces = 0;
			}
		} else {
			break;
		}
	}
	String ins = "\n" + indentation;
	// Unfolding and the caret's moves run the bars' handlers, which may free
	// the editor.
	if (is_folded(cursor.line)) {
		unfold_line(cursor.line);
	}
	bool brace_indent = false;
	if (auto_indent && !(p_key.cmd && p_key.shift) && k > 0) {
		// A block opener at the caret indents one level more; between "{" and "}"
		// the closer goes to a line of its own at the old level and the caret to
		// the line between.
		if ((line_text[k - 1] == ':' || line_text[k - 1] == '{') && !is_line_comment(cursor.line)) {
			ins += unit;
			if (k < line_text.length() && line_text[k] == '}' && !p_key.cmd) {
				ins += "\n" + indentation;
				brace_indent = true;
			}
		}
	}
	begin_complex_operation();
	bool first_line = false;
	// Ctrl+Enter opens a line below the caret's without splitting it;
	// Ctrl+Shift+Enter one above.
	if (p_key.cmd) {
		if (p_key.shift) {
			if (cursor.line > 0) {
				cursor_set_line(cursor.line - 1, true, true);
				cursor_set_column(text[cursor.line].length());
			} else {
				cursor_set_column(0);
				first_line = true;
				ins = ins.substr(1, ins.length() - 1) + "\n";
			}
		} else {
			cursor_set_column(line_text.length());
		}
	}
	insert_text_at_cursor(ins);
	if (first_line) {
		cursor_set_line(0, true, true);
		cursor_set_column(ins.length() - 1);
	} else if (brace_indent) {
		cursor_set_line(cursor.line - 1, true, true);
		cursor_set_column(text[cursor.line].length());
	}
	end_complex_operation();
}

// The caret keys move the caret with the view, whose bars' handlers may free
// the editor: the free waits for the key's handling to end.
void TextEdit::_key_home(const TextEditKey &p_key) {
	const CallOutScope call_out(this);
	if (p_key.shift) {
		_pre_shift_selection();
	}
	if (p_key.cmd) {
		cursor_set_line(0, true, true);
		cursor_set_column(0);
	} else {
		Vector<String> rows = get_wrap_rows_text(cursor.line);
		int row = get_cursor_wrap_index();
		int row_start = 0;
		for (int i = 0; i < row; i++) {
			row_start += rows[i].length();
		}
		// Home on a wrapped row after the first goes to that row's start;
		// otherwise to the first non-blank character, or from there to the
		// line's very start.
		if (row > 0 && cursor.column != row_start) {
			cursor_set_column(row_start);
		} else {
			const String &line_text = text[cursor.line];
			int first = 0;
			while (first < line_text.length() && text_edit_is_blank(line_text[first])) {
				first++;
			}
			cursor_set_column(cursor.column == first ? 0 : first);
		}
	}
	if (p_key.shift) {
		_post_shift_selection();
	} else if (p_key.cmd || p_key.ctrl) {
		deselect();
	}
	_cancel_completion();
	completion_hint = "";
}

void TextEdit::_key_end(const TextEditKey &p_key) {
	const CallOutScope call_out(this);
	if (p_key.shift) {
		_pre_shift_selection();
	}
	if (p_key.cmd) {
		cursor_set_line(get_last_unhidden_line(), true, false, COLUMN_PAST_END);
	}
	Vector<String> rows = get_wrap_rows_text(cursor.line);
	int row = get_cursor_wrap_index();
	int row_end = -1;
	for (int i = 0; i <= row; i++) {
		row_end += rows[i].length();
	}
	// End on a wrapped row goes to the last column that still shows on the
	// row; again, or on the last row, to the line's end.
	if (row == rows.size() - 1 || cursor.column == row_end) {
		cursor_set_column(text[cursor.line].length());
	} else {
		cursor_set_column(row_end);
	}
	if (p_key.shift) {
		_post_shift_selection();
	} else if (p_key.cmd || p_key.ctrl) {
		deselect();
	}
	_cancel_completion();
	completion_hint = "";
}

bool TextEdit::_key_left(const TextEditKey &p_key) {
	const CallOutScope call_out(this);
	// Alt leaves the key to others before anything changes: a shift
	// selection opened here would stay active without its bounds.
	if (p_key.alt) {
		return false;
	}
	if (p_key.shift) {
		_pre_shift_selection();
	} else {
		deselect();
	}
	int line = cursor.line;
	int column = cursor.column;
	if (p_key.cmd) {
		if (column == 0 && line > 0) {
			cursor_set_line(line - 1, true, true);
			cursor_set_column(text[line - 1].length());
		} else {
			const String &line_text = text[line];
			int c = column;
			while (c > 0 && !_is_word_char(line_text[c - 1])) {
				c--;
			}
			while (c > 0 && _is_word_char(line_text[c - 1])) {
				c--;
			}
			cursor_set_column(c);
		}
	} else if (column > 0) {
		cursor_set_column(column - 1);
	} else if (line > 0) {
		// Left at a line's start goes to the end of the previous shown line,
		// across a fold.
		int n = num_lines_from(MIN(line - 1, text.size() - 1), -1);
		cursor_set_line(line - n, true, true);
		cursor_set_column(text[cursor.line].length());
	}
	if (p_key.shift) {
		_post_shift_selection();
	}
	return true;
}

bool TextEdit::_key_right(const TextEditKey &p_key) {
	const CallOutScope call_out(this);
	// Alt leaves the key to others before anything changes: a shift
	// selection opened here would stay active without its bounds.
	if (p_key.alt) {
		return false;
	}
	if (p_key.shift) {
		_pre_shift_selection();
	} else {
		deselect();
	}
	int line = cursor.line;
	int column = cursor.column;
	const String &line_text = text[line];
	int last = text.size() - 1;
	if (p_key.cmd) {
		if (column == line_text.length() && line < last) {
			cursor_set_line(line + 1, true, true);
			cursor_set_column(0);
		} else {
			int c = column;
			int len = line_text.length();
			while (c < len && !_is_word_char(line_text[c])) {
				c++;
			}
			while (c < len && _is_word_char(line_text[c])) {
				c++;
			}
			cursor_set_column(c);
		}
	} else if (column == line_text.length()) {
		// After the last shown line (a fold running to the end of the text)
		// there is no line to go to: the caret would land back at this line's
		// start.
		if (line < get_last_unhidden_line()) {
			cursor_set_line(line + num_lines_from(line + 1, 1), true, false);
			cursor_set_column(0);
		}
	} else {
		cursor_set_column(column + 1);
	}
	if (p_key.shift) {
		_post_shift_selection();
	}
	return true;
}

void TextEdit::_key_up_down(const TextEditKey &p_key, bool p_up) {
	const CallOutScope call_out(this);
	if (p_key.shift) {
		_pre_shift_selection();
	}
	int line = cursor.line;
	int row = get_cursor_wrap_index();
	if (p_up) {
		if (row > 0) {
			cursor_set_line(line, true, false, row - 1);
		// Up on the first row goes to the line's start, down on the last row to
		// its end.
		} else if (line == 0) {
			cursor_set_column(0);
		} else {
			int prev = line - num_lines_from(line - 1, -1);
			// Into the previous shown line at its last wrapped row.
			cursor_set_line(prev, true, false, line_wraps(prev) ? times_line_wraps(prev) : 0);
		}
	} else {
		if (row < times_line_wraps(line)) {
			cursor_set_line(line, true, false, row + 1);
		} else if (line == get_last_unhidden_line()) {
			cursor_set_column(text[line].length());
		} else {
			cursor_set_line(line + num_lines_from(CLAMP(line + 1, 0, text.size() - 1), 1), true, false);
		}
	}
	if (p_key.shift) {
		_post_shift_selection();
	}
	_cancel_code_hint();
}

void TextEdit::_key_page(const TextEditKey &p_key, bool p_up) {
	const CallOutScope call_out(this);
	if (p_key.shift) {
		_pre_shift_selection();
	}
	// A page is the view's height in rows, counted through wraps and folds.
	int visible = get_visible_rows();
	int wrap = 0;
	if (p_up) {
		int n = num_lines_from_rows(cursor.line, get_cursor_wrap_index(), -visible, wrap);
		cursor_set_line(cursor.line - n + 1, true, false, wrap);
	} else {
		int n = num_lines_from_rows(cursor.line, get_cursor_wrap_index(), visible, wrap);
		cursor_set_line(cursor.line + n - 1, true, false, wrap);
	}
	if (p_key.shift) {
		_post_shift_selection();
	}
	_cancel_completion();
	completion_hint = "";
}

// ---------------------------------------------------------------------------
// Mouse input.

void TextEdit::_handle_mouse_button(const Ref<InputEventMouseButton> &p_mb) {
	Point2 pos = p_mb->get_position();
	int px = int(pos.x);
	int py = int(pos.y);

	// Clicks and the wheel over the options box act on the box alone: the
	// wheel moves the choice, a click chooses, a double click confirms.
	if (completion_active && text_edit_rect_has_point(completion_rect, px, py)) {
		if (!p_mb->is_pressed()) {
			return;
		}
		if (p_mb->get_button_index() == BUTTON_WHEEL_UP) {
			if (completion_index > 0) {
				_set_completion_index(completion_index - 1);
			}
		} else if (p_mb->get_button_index() == BUTTON_WHEEL_DOWN) {
			if (completion_index < completion_options.size() - 1) {
				_set_completion_index(completion_index + 1);
			}
		} else if (p_mb->get_button_index() == BUTTON_LEFT) {
			int row_height = get_row_height();
			double v = double(py - completion_rect.position.y) / row_height + completion_line_ofs;
			int index;
			if (v < 0) {
				index = 0;
			} else if (v > completion_options.size() - 1) {
				index = completion_options.size() - 1;
			} else {
				index = int(v);
			}
			_set_completion_index(index);
			if (p_mb->is_doubleclick()) {
				_confirm_completion();
			}
		}
		return;
	}
	// Any other click closes the box and the hint.
	_cancel_completion();
	_cancel_code_hint();

	float factor = p_mb->get_factor();
	if (p_mb->is_pressed()) {
		switch (p_mb->get_button_index()) {
			case BUTTON_WHEEL_UP:
				// Ctrl+wheel does not scroll; Shift turns the wheel
				// sideways.
				if (!p_mb->get_command()) {
					if (p_mb->get_shift()) {
						_h_set(_h_value() - TEXT_EDIT_WHEEL_PIXELS * factor);
					} else {
						_scroll_up(TEXT_EDIT_WHEEL_ROWS * factor);
					}
				}
				break;
			case BUTTON_WHEEL_DOWN:
				if (!p_mb->get_command()) {
					if (p_mb->get_shift()) {
						_h_set(_h_value() + TEXT_EDIT_WHEEL_PIXELS * factor);
					} else {
						_scroll_down(TEXT_EDIT_WHEEL_ROWS * factor);
					}
				}
				break;
			case BUTTON_WHEEL_LEFT:
				_h_set(_h_value() - TEXT_EDIT_WHEEL_PIXELS * factor);
				break;
			case BUTTON_WHEEL_RIGHT:
				_h_set(_h_value() + TEXT_EDIT_WHEEL_PIXELS * factor);
				break;
			case BUTTON_LEFT:
				_left_click(p_mb, px, py);
				break;
			case BUTTON_RIGHT:
				if (context_menu_enabled) {
					_right_click(px, py);
				}
				break;
			default:
				break;
		}
		return;
	}
	if (p_mb->get_button_index() == BUTTON_LEFT) {
		if (Timer *held = click_select_held.get()) {
			held->stop();
		}
	}
	// A release refreshes what focus sets up (the input method's position
	// follows the caret the click moved).
	notification(NOTIFICATION_FOCUS_ENTER);
}

int TextEdit::_folded_marker_x(int p_row) const {
	float left = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_LEFT) : 0;
	// The ellipsis drawn after a folded line's text.
	return int(float(int(left)) + cache.line_number_w + cache.breakpoint_gutter_width + cache.fold_gutter_width - cursor.x_offset + text.get_line_width(p_row));
}

bool TextEdit::_is_over_folded_marker(int p_row, int p_x) const {
	if (!is_folded(p_row)) {
		return false;
	}
	int e = _folded_marker_x(p_row);
	int icon_w = cache.folded_eol_icon.is_valid() ? cache.folded_eol_icon->get_width() : 0;
	return e - TEXT_EDIT_GUTTER_HIT_SLACK < p_x && p_x <= e + icon_w + TEXT_EDIT_GUTTER_HIT_SLACK;
}

void TextEdit::_left_click(const Ref<InputEventMouseButton> &p_mb, int p_x, int p_y) {
	const CallOutScope call_out(this);
	_reset_caret_blink_timer();
	int row = 0;
	int col = 0;
	_get_mouse_pos(Vector2i(p_x, p_y), row, col);

	// Ctrl+click on a marked identifier looks it up instead of moving the caret.
	if (p_mb->get_command() && !highlighted_word.empty()) {
		emit_signal("symbol_lookup", highlighted_word, row, col);
		return;
	}
	int m = int(cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_LEFT) : 0);
	if (draw_breakpoint_gutter && p_x > m && p_x <= m + cache.breakpoint_gutter_width + TEXT_EDIT_GUTTER_HIT_SLACK) {
		set_line_as_breakpoint(row, !is_line_set_as_breakpoint(row));
		emit_signal("breakpoint_toggled", row);
		return;
	}
	if (draw_fold_gutter) {
		int g = m + cache.breakpoint_gutter_width + cache.line_number_w;
		// The fold arrow sits left of its column by its gap (see _draw), so the
		// hit area starts further left and stops short of the text.
		if (p_x > g - 2 * TEXT_EDIT_GUTTER_HIT_SLACK && p_x <= g + cache.fold_gutter_width - TEXT_EDIT_GUTTER_HIT_SLACK) {
			if (is_folded(row)) {
				unfold_line(row);
			} else if (can_fold(row)) {
				fold_line(row);
			}
			return;
		}
	}
	if (_is_over_folded_marker(row, p_x)) {
		unfold_line(row);
		return;
	}

	int prev_line = cursor.line;
	int prev_col = cursor.column;
	// The caret's moves run the bars' handlers, which may free the editor.
	_caret_to(row, col, false);

	// Shift+click selects from the old caret to the click, or, with a
	// selection already made, moves its moving end to the click, turning it
	// round when the click is on the anchor's other side.
	if (p_mb->get_shift() && (cursor.column != prev_col || cursor.line != prev_line)) {
		if (!selection.active) {
			selection.active = true;
			selection.selecting_mode = SELECTION_MODE_POINTER;
			selection.from_column = prev_col;
			selection.from_line = prev_line;
			selection.to_column = cursor.column;
			selection.to_line = cursor.line;
			if (selection.from_line > selection.to_line || (selection.from_line == selection.to_line && selection.from_column > selection.to_column)) {
				SWAP(selection.from_column, selection.to_column);
				SWAP(selection.from_line, selection.to_line);
				selection.shift_selection = false;
			} else {
				selection.shift_selection = true;
			}
			selection.selecting_line = prev_line;
			selection.selecting_column = prev_col;
			update();
		} else {
			// The anchor is the selection's fixed end: the pointer's last
			// press is stale for a selection made by a call or the keys.
			selection.selecting_line = selection.shift_selection ? selection.from_line : selection.to_line;
			selection.selecting_column = selection.shift_selection ? selection.from_column : selection.to_column;
			bool before = cursor.line < selection.selecting_line || (cursor.line == selection.selecting_line && cursor.column < selection.selecting_column);
			bool after = cursor.line > selection.selecting_line || (cursor.line == selection.selecting_line && cursor.column > selection.selecting_column);
			if (before) {
				if (selection.shift_selection) {
					selection.to_column = selection.from_column;
					selection.to_line = selection.from_line;
					selection.shift_selection = false;
				}
				selection.from_column = cursor.column;
				selection.from_line = cursor.line;
			} else if (after) {
				if (!selection.shift_selection) {
					selection.from_column = selection.to_column;
					selection.from_line = selection.to_line;
					selection.shift_selection = true;
				}
				selection.to_column = cursor.column;
				selection.to_line = cursor.line;
			} else {
				selection.active = false;
			}
			update();
		}
	} else {
		selection.active = false;
		selection.selecting_mode = SELECTION_MODE_POINTER;
		selection.selecting_line = row;
		selection.selecting_column = col;
	}

	uint64_t now = uint32_t(OS::get_singleton()->get_ticks_msec());
	// No double click yet (0) opens no triple-click window, also in the
	// first 600 ms after start-up.
	if (!p_mb->is_doubleclick() && last_dblclk != 0 && now - last_dblclk < TEXT_EDIT_TRIPLE_CLICK_MSEC && cursor.line == prev_line) {
		selection.selecting_mode = SELECTION_MODE_LINE;
		_update_selection_mode_line();
		last_dblclk = 0;
	// A double click selects the word and opens the triple-click window.
	} else if (p_mb->is_doubleclick() && text[cursor.line].length()) {
		selection.selecting_mode = SELECTION_MODE_WORD;
		_update_selection_mode_word();
		last_dblclk = now;
	}
	update();
}

// A handler of the bars (the caret's move) or of the menu's "about_to_show"
// may free the editor.
void TextEdit::_right_click(int p_x, int p_y) {
	const CallOutScope call_out(this);
	_reset_caret_blink_timer();
	int row = 0;
	int col = 0;
	_get_mouse_pos(Vector2i(p_x, p_y), row, col);
	// A right click inside the selection keeps it, so the menu acts on it;
	// outside, it drops the selection and moves the caret to the click first.
	if (right_click_moves_caret) {
		if (selection.active) {
			bool outside = row < selection.from_line || row > selection.to_line || (row == selection.from_line && col < selection.from_column) || (row == selection.to_line && col > selection.to_column);
			if (outside) {
				deselect();
			}
		}
		if (!selection.active) {
			_caret_to(row, col, false);
		}
	}
	FAIL_IF(_menu_freed());
	menu->set_position(get_global_transform().xform(get_local_mouse_position()));
	// The smallest size: the menu grows to its items when it pops up.
	menu->set_size(Vector2(1, 1));
	menu->popup();
	grab_focus();
}

void TextEdit::_handle_mouse_motion(const Ref<InputEventMouseMotion> &p_mm) {
	if (select_identifiers_enabled) {
		// Ctrl held with no button down marks the identifier under the mouse for
		// lookup; the mark follows the mouse.
		if (p_mm->get_command() && p_mm->get_button_mask() == 0) {
			String word = get_word_at_pos(p_mm->get_position());
			if (word != highlighted_word) {
				highlighted_word = word;
				update();
			}
		} else if (!highlighted_word.empty()) {
			highlighted_word = String();
			update();
		}
	}
	if (!(p_mm->get_button_mask() & BUTTON_MASK_LEFT)) {
		return;
	}
	Viewport *viewport = get_viewport();
	// A drag-and-drop under way (text dragged out of here, say) owns the
	// mouse: the selection stays as it is.
	if (viewport && viewport->gui_get_drag_data().get_type() != Variant::NIL) {
		return;
	}
	_reset_caret_blink_timer();
	switch (selection.selecting_mode) {
		case SELECTION_MODE_POINTER:
			_update_selection_mode_pointer();
			break;
		case SELECTION_MODE_WORD:
			_update_selection_mode_word();
			break;
		case SELECTION_MODE_LINE:
			_update_selection_mode_line();
			break;
		default:
			break;
	}
}

void TextEdit::_mouse_text_pos(int &r_row, int &r_col) const {
	Point2 mp = get_local_mouse_position();
	_get_mouse_pos(Vector2i(int(mp.x), int(mp.y)), r_row, r_col);
}

void TextEdit::_update_selection_mode_pointer() {
	const CallOutScope call_out(this);
	int row = 0;
	int col = 0;
	_mouse_text_pos(row, col);
	select(selection.selecting_line, selection.selecting_column, row, col);
	cursor_set_line(row, false);
	// The view follows the pointer; the bars' handlers may free the editor.
	cursor_set_column(col);
	update();
	// The held-click timer keeps updating the selection while the mouse
	// rests past an edge, so it goes on scrolling.
	if (Timer *held = click_select_held.get()) {
		held->start();
	}
}

// The caret's column moves the view, whose bars' handlers may free the editor.
void TextEdit::_update_selection_mode_word() {
	const CallOutScope call_out(this);
	int row = 0;
	int col = 0;
	_mouse_text_pos(row, col);
	String line_text = text[row];
	int n = line_text.length();
	int b = CLAMP(col, 0, n);
	// A double click in blanks takes the word before them.
	if (!selection.active) {
		while (b > 0 && line_text[b] <= 32) {
			b--;
		}
	}
	int e = b;
	// A word is a run of one kind, symbols or not, without blanks.
	bool symbol = b < n && is_symbol(line_text[b]);
	while (b > 0 && line_text[b - 1] > 32 && is_symbol(line_text[b - 1]) == symbol) {
		b--;
	}
	while (e < n && line_text[e + 1] > 32 && is_symbol(line_text[e + 1]) == symbol) {
		e++;
	}
	if (e < n) {
		e++;
	}

	// The double click selects the word; dragging on selects whole words and
	// always keeps the first one: before it the selection runs from the word
	// under the mouse to the first word's end, after it from the first
	// word's start.
	if (!selection.active) {
		select(row, b, row, e);
		selection.selecting_column = b;
		selection.selected_word_beg = b;
		selection.selected_word_end = e;
		selection.selected_word_origin = b;
		cursor_set_line(selection.to_line, false);
		cursor_set_column(selection.to_column);
	} else if ((col <= selection.selected_word_origin && row == selection.selecting_line) || row < selection.selecting_line) {
		selection.selecting_column = selection.selected_word_end;
		select(row, b, selection.selecting_line, selection.selected_word_end);
		cursor_set_line(selection.from_line, false);
		cursor_set_column(selection.from_column);
	} else {
		selection.selecting_column = selection.selected_word_beg;
		select(selection.selecting_line, selection.selected_word_beg, row, e);
		cursor_set_line(selection.to_line, false);
		cursor_set_column(selection.to_column);
	}
	update();
	if (Timer *held = click_select_held.get()) {
		held->start();
	}
}

void TextEdit::_update_selection_mode_line() {
	const CallOutScope call_out(this);
	int row = 0;
	int col = 0;
	_mouse_text_pos(row, col);
	// A triple click and the drag after it take whole lines, the first line
	// always among them. A script may have shortened the text under the held
	// button: the first line is then the last one left.
	selection.selecting_line = MIN(selection.selecting_line, text.size() - 1);
	col = 0;
	if (row < selection.selecting_line) {
		cursor_set_line(row - 1, false);
		selection.selecting_column = text[selection.selecting_line].length();
	} else {
		cursor_set_line(row + 1, false);
		selection.selecting_column = 0;
		col = text[row].length();
	}
	// The view follows the pointer; the bars' handlers may free the editor.
	cursor_set_column(0);
	select(selection.selecting_line, selection.selecting_column, row, col);
	update();
	if (Timer *held = click_select_held.get()) {
		held->start();
	}
}

void TextEdit::_click_selection_held() {
	Input *input = Input::get_singleton();
	// The timer runs only while the button is held: a release it missed (the
	// mouse let go outside the window) stops it here.
	if (input && input->is_mouse_button_pressed(BUTTON_LEFT) && selection.selecting_mode != SELECTION_MODE_NONE) {
		switch (selection.selecting_mode) {
			case SELECTION_MODE_POINTER:
				_update_selection_mode_pointer();
				break;
			case SELECTION_MODE_WORD:
				_update_selection_mode_word();
				break;
			case SELECTION_MODE_LINE:
				_update_selection_mode_line();
				break;
			default:
				break;
		}
		return;
	}
	if (Timer *held = click_select_held.get()) {
		held->stop();
	}
}

Control::CursorShape TextEdit::get_cursor_shape(const Point2 &p_pos) const {
	if (!highlighted_word.empty()) {
		return CURSOR_POINTING_HAND;
	}
	int px = int(p_pos.x);
	int py = int(p_pos.y);
	if (completion_active && text_edit_rect_has_point(completion_rect, px, py)) {
		return CURSOR_ARROW;
	}
	float left = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_LEFT) : 0;
	int gutter = int(left + cache.line_number_w + cache.breakpoint_gutter_width + cache.fold_gutter_width);
	int row = 0;
	int col = 0;
	_get_mouse_pos(Vector2i(px, py), row, col);
	// The cursor shows a hand where a click toggles a breakpoint or a fold:
	// the same hit areas _left_click uses.
	if (px < gutter) {
		int m = int(left);
		if (draw_breakpoint_gutter && px > m && px <= m + cache.breakpoint_gutter_width + TEXT_EDIT_GUTTER_HIT_SLACK) {
			return CURSOR_POINTING_HAND;
		}
		int g = m + cache.breakpoint_gutter_width + cache.line_number_w;
		if (draw_fold_gutter && px > g - 2 * TEXT_EDIT_GUTTER_HIT_SLACK && px <= g + cache.fold_gutter_width - TEXT_EDIT_GUTTER_HIT_SLACK) {
			return (is_folded(row) || can_fold(row)) ? CURSOR_POINTING_HAND : CURSOR_ARROW;
		}
		return CURSOR_ARROW;
	}
	if (_is_over_folded_marker(row, px)) {
		return CURSOR_POINTING_HAND;
	}
	return get_default_cursor_shape();
}

void TextEdit::set_tooltip_request_func(Object *p_obj, const StringName &p_function, const Variant &p_udata) {
	tooltip_target = p_obj ? p_obj->get_instance_id() : ObjectID();
	tooltip_func = p_function;
	tooltip_ud = p_udata;
}

// The target is held by id: a freed target switches the callback off
// instead of leaving a dangling pointer.
String TextEdit::get_tooltip(const Point2 &p_pos) const {
	Object *target = tooltip_target ? ObjectDB::get_instance(tooltip_target) : nullptr;
	if (!target) {
		return Control::get_tooltip(p_pos);
	}
	int row = 0;
	int col = 0;
	_get_mouse_pos(Vector2i(int(p_pos.x), int(p_pos.y)), row, col);
	const String &line_text = text[row];
	if (line_text.empty()) {
		return Control::get_tooltip(p_pos);
	}
	int begin = 0;
	int end = 0;
	if (!select_word(line_text, col, begin, end)) {
		return Control::get_tooltip(p_pos);
	}
	return target->call(tooltip_func, line_text.substr(begin, end - begin), tooltip_ud);
}

String TextEdit::get_word_at_pos(const Vector2 &p_pos) const {
	int row = 0;
	int col = 0;
	_get_mouse_pos(Vector2i(int(p_pos.x), int(p_pos.y)), row, col);
	const String &line_text = text[row];
	if (line_text.empty()) {
		return String();
	}
	int begin = 0;
	int end = 0;
	if (!select_word(line_text, col, begin, end)) {
		return String();
	}
	bool inside_quotes = false;
	CharType quote = 0;
	int quote_start = 0;
	for (int i = 0; i < line_text.length(); i++) {
		CharType c = line_text[i];
		if ((c == '"' || c == '\'') && (i == 0 || line_text[i - 1] != '\\')) {
			if (!inside_quotes) {
				inside_quotes = true;
				quote = c;
				quote_start = i + 1;
			} else if (c == quote) {
				inside_quotes = false;
				// Inside a quoted string the whole string is the word, so a path or a
				// name in quotes is looked up as one.
				if (quote_start <= col && col <= i) {
					return line_text.substr(quote_start, i - quote_start);
				}
			}
		}
	}
	return line_text.substr(begin, end - begin);
}
