/*
 * Runs a one-line text field: it keeps the text, caret, selection and undo history, turns keys,
 * mouse buttons, clipboard and drops into edits, and draws the part of the text that fits.
 * window_pos is the first character drawn, and set_cursor_position() shifts it to keep the caret
 * in view, while text_width_cache follows the edits so that aligning needs no new measuring.
 * Typing, pasting and deleting reach _text_changed(), directly or through the message queue, which
 * emits "text_changed" and then records an undo state. A handler of that signal may free the
 * field, so code running after it must check a CallOutScope or touch no member.
 */
#include "scene/gui/line_edit.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "scene/gui/label.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

namespace {

// The characters caret word moves and word deletion treat as one word.
bool is_caret_word_char(CharType p_char) {
	// Only ASCII letters, digits and the underscore count, so "foo_1" is one word and "foo-1" is
	// two.
	return (p_char >= 'a' && p_char <= 'z') || (p_char >= 'A' && p_char <= 'Z') || (p_char >= '0' && p_char <= '9') || p_char == '_';
}

// With p_next the font can adjust the width to the following character. Drawing and scrolling pass
// it, while the cached total width leaves it at 0.
float line_edit_char_width(const Ref<Font> &p_font, CharType p_char, CharType p_next = 0) {
	return p_font->get_char_size(p_char, p_next).x;
}

} // namespace

// Text.

int LineEdit::_width_of(const String &p_text) const {
	// The running total is cut to an int after each character, just as append_at_cursor() does it,
	// so a recomputed width equals one built up by appending. Three characters 7.5 wide give 7, 14
	// and 21, not 22.
	const Ref<Font> font = get_font("font");
	if (font.is_null()) {
		return 0;
	}
	int width = 0;
	for (int i = 0; i < p_text.length(); i++) {
		width = int(width + line_edit_char_width(font, p_text[i]));
	}
	return width;
}

// Replaces the text without emitting "text_changed" and without recording an undo state for the
// new text. A text longer than max_length is refused by append_at_cursor() and leaves the field
// empty.
void LineEdit::set_text(const String &p_text) {
	clear_internal();
	append_at_cursor(p_text);
	update();
	// Appending left the caret at the end, and may have scrolled the window there, so both go back
	// to the start for the beginning of the text to show.
	caret_position = 0;
	window_pos = 0;
}

void LineEdit::clear() {
	clear_internal();
	_text_changed();
}

// Empties the field silently; callers that want the change announced call _text_changed()
// afterwards, as clear() does.
void LineEdit::clear_internal() {
	deselect();
	// The history restarts while the old text and caret are still in place, so its single state
	// holds them. When clear() then records the empty text as a second state, undo() can bring the
	// old text back. Emptying the text first would lose that.
	_clear_undo_stack();
	text_width_cache = 0;
	caret_position = 0;
	window_pos = 0;
	text = String();
	update();
}

// Inserts at the caret and moves the caret behind the insertion, all or nothing: with a limit of
// 5, adding "def" to "abc" would make 6 characters, so the text stays "abc". A max_length of 0
// means no limit. Nothing is announced here, so callers that need the signal compare lengths or
// schedule it themselves.
void LineEdit::append_at_cursor(const String &p_text) {
	if (max_length > 0 && text.length() + p_text.length() > max_length) {
		return;
	}
	const Ref<Font> font = get_font("font");
	if (font.is_valid()) {
		for (int i = 0; i < p_text.length(); i++) {
			text_width_cache = int(text_width_cache + line_edit_char_width(font, p_text[i]));
		}
	} else {
		text_width_cache = 0;
	}
	text = text.substr(0, caret_position) + p_text + text.substr(caret_position, text.length() - caret_position);
	set_cursor_position(caret_position + p_text.length());
}

// Deletes the character before the caret and announces it at once. The signal comes last because
// its handler may free the field.
void LineEdit::delete_char() {
	if (text.empty() || caret_position == 0) {
		return;
	}
	const Ref<Font> font = get_font("font");
	if (font.is_valid()) {
		// The width has to be taken off before the erase, while the character can still be read.
		text_width_cache = int(text_width_cache - line_edit_char_width(font, text[caret_position - 1]));
	}
	text.erase(caret_position - 1, 1);
	set_cursor_position(caret_position - 1);
	_text_changed();
}

// Removes the characters from p_from up to but not including p_to, with both ends clamped to the
// text and a reversed range treated as empty. The announcement is only queued, so a caller may go
// on using the field afterwards.
void LineEdit::delete_text(int p_from, int p_to) {
	p_from = CLAMP(p_from, 0, text.length());
	p_to = CLAMP(p_to, p_from, text.length());
	if (!text.empty() && p_from < p_to) {
		const Ref<Font> font = get_font("font");
		if (font.is_valid()) {
			for (int i = p_from; i < p_to; i++) {
				text_width_cache = int(text_width_cache - line_edit_char_width(font, text[i]));
			}
		}
	} else if (text.empty()) {
		text_width_cache = 0;
	}
	text.erase(p_from, p_to - p_from);
	// The caret moves back by the number of removed characters that stood before it. When 2 to 5
	// is removed, a caret at 7 goes to 4, one at 3 goes to 2 and one at 1 stays.
	caret_position -= CLAMP(caret_position - p_from, 0, p_to - p_from);
	if (caret_position >= text.length()) {
		caret_position = text.length();
	}
	// A window starting behind the caret would hide it.
	if (window_pos > caret_position) {
		window_pos = caret_position;
	}
	_schedule_text_changed();
}

// Queues one _text_changed() for a run of edits: change_pending stays set until the announcement
// clears it. Pasting over a selection both deletes and inserts, yet inside the tree it queues a
// single call, giving one signal and one undo step.
void LineEdit::_schedule_text_changed() {
	if (change_pending) {
		return;
	}
	if (is_inside_tree()) {
		MessageQueue::get_singleton()->push_call(this, "_text_changed");
	}
	change_pending = true;
}

void LineEdit::selection_delete() {
	if (selection.active) {
		int from, to;
		_selection_in_text(from, to);
		delete_text(from, to);
	}
	deselect();
}

// Gives the selected range cut to the present text, since some edits shorten the text without
// touching the selection record. A selection of 4 to 9 in a text of 6 characters becomes 4 to 6.
// r_to is never below r_from, so a length taken from them is never negative.
void LineEdit::_selection_in_text(int &r_from, int &r_to) const {
	r_from = CLAMP(selection.begin, 0, text.length());
	r_to = CLAMP(selection.end, r_from, text.length());
}

// Settings.

void LineEdit::set_max_length(int p_max_length) {
	FAIL_IF(p_max_length < 0);
	max_length = p_max_length;
	const String old = text;
	// clear_internal() also drops the selection and restarts the undo history. The text then goes
	// back in through append_at_cursor(), which holds it to the new limit as a whole.
	clear_internal();
	append_at_cursor(old);
	update();
	caret_position = 0;
	window_pos = 0;
}

void LineEdit::set_secret(bool p_secret) {
	secret = p_secret;
	update();
}

void LineEdit::set_secret_character(const String &p_string) {
	// Drawing reads index 0 of this string for each masked character, so an empty one must not get
	// in.
	FAIL_IF(p_string.length() != 1);
	secret_character = p_string;
	update();
}

void LineEdit::set_placeholder(const String &p_text) {
	placeholder_text = String(tr(p_text));
	if (max_length <= 0 || placeholder_text.length() <= max_length) {
		placeholder_width_cache = _width_of(placeholder_text);
	}
	update();
}

void LineEdit::set_placeholder_alpha(float p_alpha) {
	placeholder_alpha = p_alpha;
	update();
}

void LineEdit::set_align(Align p_align) {
	FAIL_INDEX((int)p_align, 4);
	align = p_align;
	update();
}

void LineEdit::set_editable(bool p_editable) {
	editable = p_editable;
	update();
}

void LineEdit::set_expand_to_text_length(bool p_enabled) {
	expand_to_text_length = p_enabled;
	minimum_size_changed();
	// A field that grows with its text starts drawing at the first character again.
	window_pos = 0;
}

void LineEdit::set_right_icon(const Ref<Texture> &p_icon) {
	if (right_icon == p_icon) {
		return;
	}
	right_icon = p_icon;
	update();
}

void LineEdit::set_clear_button_enabled(bool p_enabled) {
	clear_button_enabled = p_enabled;
	update();
}

// Caret and window.

void LineEdit::set_cursor_position(int p_position) {
	// Out-of-range positions are clamped, so callers can pass caret_position - 1 at the start or +
	// 1 at the end without checking.
	caret_position = CLAMP(p_position, 0, text.length());
	// Outside the tree no scrolling is worked out; the window just starts at the caret. Methods
	// that want the text shown from its start reset window_pos after this call.
	if (!is_inside_tree()) {
		window_pos = caret_position;
		return;
	}
	if (caret_position <= window_pos) {
		// Moving left to the window's edge scrolls one character further, so the character before
		// the caret shows too.
		window_pos = MAX(0, caret_position - 1);
	} else {
		const Ref<StyleBox> style = get_stylebox("normal");
		int available = int(get_size().x - (style.is_valid() ? style->get_minimum_size().x : 0));
		if (right_icon.is_valid()) {
			available -= right_icon->get_width();
		}
		if (available < 0) {
			return;
		}
		const Ref<Font> font = get_font("font");
		if (font.is_valid()) {
			int remembered = window_pos;
			int sum = 0;
			// Walks back from the caret adding widths, and remembers the leftmost character that
			// still fits between it and the right side. With characters 10 wide, 35 pixels
			// available, the window at 0 and the caret behind the fifth character, the sums are 0,
			// 10, 20 and 30 down to index 2. Index 1 would make 40, so the window moves to 2. If
			// the walk reaches window_pos, nothing scrolls.
			for (int i = caret_position; i >= window_pos; i--) {
				if (i < text.length()) {
					const CharType next = i + 1 < text.length() ? text[i + 1] : 0;
					sum = int(sum + line_edit_char_width(font, text[i], next));
				}
				if (sum > available) {
					break;
				}
				remembered = i;
			}
			if (remembered != window_pos) {
				window_pos = MAX(0, remembered);
			}
		}
	}
	update();
}

// Finds the column under an x coordinate by starting where the first drawn character begins and
// adding widths until the sum passes p_x. With a left margin of 4, characters 10 wide and p_x at
// 27, the right edges are 14, 24 and 34, so the caret goes before the third character. A point
// beyond the text gives the end of the text.
void LineEdit::set_cursor_at_pixel_pos(int p_x) {
	const Ref<Font> font = get_font("font");
	const Ref<StyleBox> style = get_stylebox("normal");
	const float left_margin = style.is_valid() ? style->get_offset().x : 0;
	const float right_margin = style.is_valid() ? style->get_margin(MARGIN_RIGHT) : 0;
	int pixel = 0;
	switch (align) {
		case ALIGN_FILL:
		case ALIGN_LEFT:
			pixel = int(left_margin);
			break;
		case ALIGN_CENTER:
			// A scrolled text fills the field and is drawn from the left margin; only an
			// unscrolled one is centred.
			pixel = window_pos != 0 ? int(left_margin) : int(get_size().x - text_width_cache) / 2;
			break;
		case ALIGN_RIGHT:
			pixel = int(get_size().x - right_margin - text_width_cache);
			break;
	}
	int column = window_pos;
	while (column < text.length()) {
		pixel += font.is_valid() ? int(line_edit_char_width(font, text[column])) : 0;
		if (pixel > p_x) {
			break;
		}
		column++;
	}
	set_cursor_position(column);
}

// Selection.

void LineEdit::select(int p_from, int p_to) {
	// An empty range at 0 is the call that clears the selection. Other empty or reversed ranges,
	// such as 3 to 3, return further down and leave the selection as it was.
	if (p_from == 0 && p_to == 0) {
		selection.begin = 0;
		selection.end = 0;
		selection.anchor = 0;
		selection.active = false;
		selection.mouse_selecting = false;
		selection.double_clicked = false;
		update();
		return;
	}
	const int length = text.length();
	p_from = CLAMP(p_from, 0, length);
	// A negative or too large end means the end of the text, so select(0, -1) selects everything.
	if (p_to < 0 || p_to > length) {
		p_to = length;
	}
	if (p_from >= p_to) {
		return;
	}
	selection.active = true;
	selection.begin = p_from;
	selection.end = p_to;
	selection.mouse_selecting = false;
	selection.double_clicked = false;
	update();
}

void LineEdit::select_all() {
	if (text.empty()) {
		return;
	}
	selection.begin = 0;
	selection.end = text.length();
	selection.active = true;
	update();
}

void LineEdit::deselect() {
	selection.begin = 0;
	selection.end = 0;
	selection.anchor = 0;
	selection.active = false;
	selection.mouse_selecting = false;
	selection.double_clicked = false;
	update();
}

// Must run before the caret moves, because it takes the old caret as the fixed end of a new
// selection. With shift held and a selection already active the anchor is kept, so the selection
// goes on growing from where it began; without shift the selection is dropped.
void LineEdit::shift_selection_check_pre(bool p_shift) {
	if (p_shift && !selection.active) {
		selection.anchor = caret_position;
	} else if (!p_shift) {
		deselect();
	}
}

// Runs after the caret has moved. From caret 3, shift and two steps right select 3 to 4 and then 3
// to 5, both from the anchor 3 taken by shift_selection_check_pre().
void LineEdit::shift_selection_check_post(bool p_shift) {
	if (p_shift) {
		selection_fill_at_cursor();
	}
}

void LineEdit::selection_fill_at_cursor() {
	selection.begin = MIN(caret_position, selection.anchor);
	selection.end = MAX(caret_position, selection.anchor);
	// A caret back at the anchor leaves an empty range, which must not count as a selection.
	selection.active = caret_position != selection.anchor;
}

// Clipboard, history and menu.

void LineEdit::copy_text() {
	// A masked text is not handed to the clipboard; cut_text() and get_drag_data() refuse it in
	// the same way.
	if (!selection.active || secret) {
		return;
	}
	int from, to;
	_selection_in_text(from, to);
	OS::get_singleton()->set_clipboard(text.substr(from, to - from));
}

void LineEdit::cut_text() {
	if (!selection.active || secret) {
		return;
	}
	int from, to;
	_selection_in_text(from, to);
	// The characters are copied before delete_text() removes them.
	OS::get_singleton()->set_clipboard(text.substr(from, to - from));
	delete_text(from, to);
	deselect();
}

void LineEdit::paste_text() {
	const String pasted = OS::get_singleton()->get_clipboard();
	if (pasted.empty()) {
		return;
	}
	// The selection goes first, so its room counts towards max_length. With a limit of 5 and "cd"
	// selected in "abcde", pasting "xy" fits because only three characters are left by then.
	if (selection.active) {
		int from, to;
		_selection_in_text(from, to);
		delete_text(from, to);
		deselect();
	}
	append_at_cursor(pasted);
	_schedule_text_changed();
}

// Shows a stored state without recording it as a new edit. The width is measured afresh, since the
// stored text may differ anywhere from the one shown.
void LineEdit::_restore_state(const TextOperation &p_state) {
	text = p_state.text;
	text_width_cache = _width_of(text);
	// The selection record is kept, cut to the restored text so no reader
	// of the selected characters can reach past its end.
	selection.begin = MIN(selection.begin, text.length());
	selection.end = MIN(selection.end, text.length());
	selection.anchor = MIN(selection.anchor, text.length());
	if (selection.begin >= selection.end) {
		selection.active = false;
	}
	set_cursor_position(p_state.caret);
	// This announces without _clear_redo(), which would cut off the states that redo() needs. It
	// comes last because p_state refers into undo_history, and a handler that calls set_text()
	// clears that array.
	_emit_text_change();
}

void LineEdit::undo() {
	// undo_position is -1 while the newest state is shown, and otherwise the index of the state
	// shown. With the states "a", "ab" and "abc", the first undo starts at index 2, sets
	// undo_position to 1 and restores "ab"; the next one restores "a", and after that nothing
	// happens.
	int position = undo_position;
	if (position < 0) {
		if (undo_history.size() < 2) {
			return;
		}
		position = undo_history.size() - 1;
	}
	if (position == 0) {
		return;
	}
	undo_position = position - 1;
	_restore_state(undo_history[undo_position]);
}

void LineEdit::redo() {
	if (undo_position < 0 || undo_position == undo_history.size() - 1) {
		return;
	}
	undo_position++;
	_restore_state(undo_history[undo_position]);
}

// undo_history_chars is the total length of the stored texts, so whoever adds or removes a state
// must adjust it as well.
void LineEdit::_create_undo_state() {
	TextOperation op;
	op.caret = caret_position;
	op.text = text;
	undo_history.push_back(op);
	undo_history_chars += text.length();
}

// Records the present text as the newest state and drops the states that were undone, then trims
// old ones.
void LineEdit::_clear_redo() {
	_create_undo_state();
	if (undo_position >= 0) {
		// With five states and undo_position at 2, the state just pushed has index 5. The lengths
		// of 3 to 5 leave the count before the array is cut to three, and the present text is
		// pushed again as index 3. The count has to be corrected first, while those texts still
		// exist.
		for (int i = undo_position + 1; i < undo_history.size(); i++) {
			undo_history_chars -= undo_history[i].text.length();
		}
		FAIL_IF(undo_history.resize(undo_position + 1) != OK);
		undo_position = -1;
		_create_undo_state();
	}
	// The newest state is shown here (undo_position is -1), so dropping the
	// oldest moves no position.
	while (undo_history.size() > 2 && (undo_history.size() > UNDO_HISTORY_LIMIT || undo_history_chars > UNDO_HISTORY_CHARS_MAX)) {
		// At least two states stay even when their texts exceed the character limit, because
		// undo() needs the shown state and one before it.
		undo_history_chars -= undo_history[0].text.length();
		undo_history.remove(0);
	}
}

void LineEdit::_clear_undo_stack() {
	undo_history.clear();
	undo_history_chars = 0;
	undo_position = -1;
	// The history is never left empty: the first state is what the first undo goes back to.
	_create_undo_state();
}

// Compares the object found under the stored id with the pointer, without following the pointer,
// so this works after someone has freed the menu. Code that uses context_menu has to ask here
// first.
bool LineEdit::_menu_freed() const {
	return ObjectDB::get_instance(context_menu_id) != context_menu;
}

PopupMenu *LineEdit::get_menu() const {
	return _menu_freed() ? nullptr : context_menu;
}

void LineEdit::menu_option(int p_option) {
	switch (p_option) {
		case MENU_CUT:
			if (editable) {
				cut_text();
			}
			break;
		case MENU_COPY:
			copy_text();
			break;
		case MENU_PASTE:
			if (editable) {
				paste_text();
			}
			break;
		case MENU_CLEAR:
			if (editable) {
				clear_internal();
				_text_changed();
			}
			break;
		case MENU_SELECT_ALL:
			select_all();
			break;
		case MENU_UNDO:
			if (editable) {
				undo();
			}
			break;
		case MENU_REDO:
			if (editable) {
				redo();
			}
			break;
		default:
			break;
	}
}

// Change announcement.

Went LineEdit::_announce_text_change() {
	// Watches whether a handler of the signal frees this field. In that case no member may be
	// touched any more, not even change_pending, and the caller learns it from the result.
	const CallOutScope call_out(this);
	emit_signal("text_changed", text);
	if (call_out.freed()) {
		return Went::FREED;
	}
	change_pending = false;
	return Went::ON;
}

void LineEdit::_emit_text_change() {
	// Nothing follows the announcement here, freed field or not.
	static_cast<void>(_announce_text_change());
}

// The common end of an edit. The undo state is recorded after the handlers have run, so if one of
// them replaces the text, the replacement is what gets stored.
void LineEdit::_text_changed() {
	if (expand_to_text_length) {
		minimum_size_changed();
	}
	if (_announce_text_change() == Went::FREED) {
		return;
	}
	_clear_redo();
}

// Input.

int LineEdit::_word_start_before(int p_column) const {
	int c = p_column;
	bool seen_word = false;
	while (c > 0) {
		const bool word = is_caret_word_char(text[c - 1]);
		if (seen_word && !word) {
			break;
		}
		seen_word = seen_word || word;
		c--;
	}
	return c;
}

// The mirror image of _word_start_before(): in "foo bar" it gives 3 from column 1, and 7 from
// column 3. With no word ahead it returns the length of the text.
int LineEdit::_word_end_after(int p_column) const {
	int c = p_column;
	bool seen_word = false;
	while (c < text.length()) {
		const bool word = is_caret_word_char(text[c]);
		if (seen_word && !word) {
			break;
		}
		seen_word = seen_word || word;
		c++;
	}
	return c;
}

// Deletes from the caret to the end, or from the start to the caret. The selection is dropped
// first because its positions belong to the old text. In the first case the caret already stands
// at the new end and needs no move.
void LineEdit::_kill_text(bool p_after_caret) {
	deselect();
	if (p_after_caret) {
		text = text.substr(0, caret_position);
	} else {
		text = text.substr(caret_position, text.length() - caret_position);
	}
	text_width_cache = _width_of(text);
	if (!p_after_caret) {
		set_cursor_position(0);
	}
	_text_changed();
}

void LineEdit::_handle_key(const Ref<InputEventKey> &p_key) {
	const uint32_t code = p_key->get_scancode();
	const bool shift = p_key->get_shift();
	const bool alt = p_key->get_alt();
	const bool command = p_key->get_command();
	// A "text_changed" handler may free the field in any edit below.
	const CallOutScope call_out(this);

	// Shortcuts are tried before anything else. A command combination not listed here, such as one
	// with Backspace or an arrow key, goes on to the second switch, where command makes it act on
	// whole words.
	if (command) {
		bool handled = true;
		switch (code) {
			case KEY_A:
				select(0, -1);
				break;
			case KEY_C:
				copy_text();
				break;
			case KEY_X:
				if (editable) {
					cut_text();
				}
				break;
			case KEY_V:
			case KEY_Y:
				if (editable) {
					paste_text();
				}
				break;
			case KEY_Z:
				if (editable) {
					if (shift) {
						redo();
					} else {
						undo();
					}
				}
				break;
			case KEY_K:
				if (editable) {
					_kill_text(true);
				}
				break;
			case KEY_U:
				if (editable) {
					_kill_text(false);
				}
				break;
			default:
				handled = false;
				break;
		}
		if (handled) {
			// The edit may have run a handler that freed the field, so accept_event() and update()
			// need this check.
			if (!call_out.freed()) {
				accept_event();
				update();
			}
			return;
		}
	}

	_reset_caret_blink_timer();
	if (p_key->get_metakey()) {
		return;
	}

	const bool has_char = p_key->get_unicode() != 0;
	// Alt with a caret key falls through to typing, which redraws only.
	bool as_typing = false;
	bool accept = true;
	switch (code) {
		case KEY_BACKSPACE:
			if (!editable) {
				break;
			}
			if (selection.active) {
				selection_delete();
			} else if (alt) {
				as_typing = true;
			} else if (command) {
				const int start = _word_start_before(caret_position);
				delete_text(start, caret_position);
				set_cursor_position(start);
			} else {
				delete_char();
			}
			break;
		case KEY_ENTER:
		case KEY_KP_ENTER:
			// The handler may free the field, so what follows uses only the OS singleton. The
			// event is not accepted here.
			emit_signal("text_entered", text);
			if (OS::get_singleton()->has_virtual_keyboard()) {
				OS::get_singleton()->hide_virtual_keyboard();
			}
			return;
		case KEY_DELETE:
			if (!editable) {
				break;
			}
			// Shift with Delete cuts. Without a selection cut_text() does nothing, so no character
			// is removed either.
			if (shift && !command && !alt) {
				cut_text();
			} else if (selection.active) {
				selection_delete();
			} else if (caret_position == text.length()) {
				// Nothing after the caret.
			} else if (alt) {
				as_typing = true;
			} else if (command) {
				delete_text(caret_position, _word_end_after(caret_position));
			} else {
				// Deleting forwards is a step over the character followed by a backward delete.
				// The end-of-text test above is needed for this: there the step would be clamped
				// and the character before the caret would go.
				set_cursor_position(caret_position + 1);
				delete_char();
			}
			break;
		case KEY_KP_7:
		case KEY_HOME:
			// A keypad key that carries a character is typed as a digit; without one it moves the
			// caret like Home. The other keypad keys below follow the same rule.
			if (code == KEY_KP_7 && has_char) {
				as_typing = true;
				break;
			}
			shift_selection_check_pre(shift);
			set_cursor_position(0);
			shift_selection_check_post(shift);
			break;
		case KEY_KP_1:
		case KEY_END:
			if (code == KEY_KP_1 && has_char) {
				as_typing = true;
				break;
			}
			shift_selection_check_pre(shift);
			set_cursor_position(text.length());
			shift_selection_check_post(shift);
			break;
		case KEY_KP_4:
		case KEY_LEFT:
			if ((code == KEY_KP_4 && has_char) || alt) {
				as_typing = true;
				break;
			}
			shift_selection_check_pre(shift);
			set_cursor_position(command ? _word_start_before(caret_position) : caret_position - 1);
			shift_selection_check_post(shift);
			break;
		case KEY_KP_6:
		case KEY_RIGHT:
			if (code == KEY_KP_6 && has_char) {
				as_typing = true;
				break;
			}
			shift_selection_check_pre(shift);
			if (alt) {
				as_typing = true;
				break;
			}
			set_cursor_position(command ? _word_end_after(caret_position) : caret_position + 1);
			shift_selection_check_post(shift);
			break;
		case KEY_UP:
		case KEY_DOWN: {
			const int target = code == KEY_UP ? 0 : text.length();
			// With the caret already at that end there is nothing to move, and the key goes on as
			// typing, which leaves an event without a printable character unaccepted.
			if (caret_position == target) {
				as_typing = true;
				break;
			}
			shift_selection_check_pre(shift);
			set_cursor_position(target);
			shift_selection_check_post(shift);
		} break;
		default:
			as_typing = true;
			break;
	}

	if (as_typing) {
		accept = false;
		const uint32_t c = p_key->get_unicode();
		if (alt || command) {
			update();
		} else if (c >= 32 && code != KEY_DELETE) {
			if (editable) {
				selection_delete();
				// A character the length limit refuses changes nothing and
				// announces nothing.
				const int length = text.length();
				append_at_cursor(String::chr(CharType(c)));
				if (text.length() != length) {
					_text_changed();
				}
				accept = true;
			} else {
				update();
			}
		}
	}
	if (accept && !call_out.freed()) {
		accept_event();
		update();
	}
}

void LineEdit::_handle_mouse_button(const Ref<InputEventMouseButton> &p_button) {
	const Point2 pos = p_button->get_position();
	if (p_button->get_button_index() == BUTTON_RIGHT && p_button->is_pressed() && context_menu_enabled) {
		// The menu is a child that other code can free, so it is checked before use.
		FAIL_IF(_menu_freed());
		context_menu->set_position(get_global_transform().xform(pos));
		context_menu->set_size(Size2(1, 1));
		context_menu->popup();
		grab_focus();
		return;
	}
	if (p_button->get_button_index() != BUTTON_LEFT) {
		return;
	}
	_reset_caret_blink_timer();
	if (p_button->is_pressed()) {
		// A press on the clear button only arms it. The text is cleared on release, and the caret
		// and selection stay as they are until then.
		if (!text.empty() && editable && _is_over_clear_button(pos)) {
			clear_press_started = true;
			clear_press_inside = true;
			return;
		}
		const bool shift = p_button->get_shift();
		shift_selection_check_pre(shift);
		set_cursor_at_pixel_pos(int(pos.x));
		if (shift) {
			selection_fill_at_cursor();
			selection.mouse_selecting = true;
		} else {
			if (p_button->is_doubleclick()) {
				// An empty text has nothing to select.
				selection.active = !text.empty();
				selection.begin = 0;
				selection.end = text.length();
				selection.double_clicked = true;
			}
			selection.drag_pending = false;
			// Without shift, shift_selection_check_pre() has cleared any earlier selection, so one
			// is active here only after a double click. It arms a drag of the text. A plain click
			// instead sets the anchor from which moving the mouse selects.
			if (selection.active && caret_position >= selection.begin && caret_position <= selection.end) {
				selection.drag_pending = true;
			} else {
				deselect();
				selection.anchor = caret_position;
				selection.mouse_selecting = true;
			}
		}
		update();
		return;
	}

	if (!text.empty() && editable && clear_button_enabled) {
		const bool started = clear_press_started;
		clear_press_started = false;
		// The button works only if the press began on it and the release is on it too, so sliding
		// off before letting go cancels. The method returns right after _text_changed() because a
		// handler may have freed the field.
		if (started && clear_press_inside && _is_over_clear_button(pos)) {
			clear_internal();
			_text_changed();
			return;
		}
	}
	// A release that ends neither a mouse selection nor a double click drops the selection.
	if (!selection.mouse_selecting && !selection.double_clicked) {
		deselect();
	}
	selection.mouse_selecting = false;
	selection.double_clicked = false;
	if (OS::get_singleton()->has_virtual_keyboard()) {
		OS::get_singleton()->show_virtual_keyboard(text, get_global_rect());
	}
	update();
}

void LineEdit::_gui_input(const Ref<InputEvent> &p_event) {
	if (p_event.is_null()) {
		return;
	}
	// Assigning the event to a more specific Ref leaves it null when the type does not match, so
	// these tests pick the handler.
	const Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		_handle_mouse_button(mb);
		return;
	}
	const Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid()) {
		if (!text.empty() && editable && clear_button_enabled) {
			const bool inside = clear_press_started && _is_over_clear_button(mm->get_position());
			// Redraws only when the pointer crosses the button's edge while it is pressed, since
			// that changes the icon's colour.
			if (inside != clear_press_inside) {
				clear_press_inside = inside;
				update();
			}
		}
		if ((mm->get_button_mask() & BUTTON_MASK_LEFT) && selection.mouse_selecting) {
			set_cursor_at_pixel_pos(int(mm->get_position().x));
			selection_fill_at_cursor();
		}
		return;
	}
	const Ref<InputEventKey> k = p_event;
	if (k.is_valid() && k->is_pressed()) {
		_handle_key(k);
	}
}

bool LineEdit::_is_over_clear_button(const Point2 &p_pos) const {
	if (!clear_button_enabled || !has_point(p_pos)) {
		return false;
	}
	const Ref<Texture> icon = get_icon("clear");
	const Ref<StyleBox> style = get_stylebox("normal");
	const int icon_width = icon.is_valid() ? icon->get_width() : 0;
	const int left = style.is_valid() ? int(style->get_margin(MARGIN_LEFT)) : 0;
	return p_pos.x > get_size().x - icon_width - left;
}

Control::CursorShape LineEdit::get_cursor_shape(const Point2 &p_pos) const {
	if (!text.empty() && editable && _is_over_clear_button(p_pos)) {
		return CURSOR_ARROW;
	}
	return Control::get_cursor_shape(p_pos);
}

// Drag and drop.

Variant LineEdit::get_drag_data(const Point2 &p_point) {
	if (!selection.drag_pending || !selection.active || secret) {
		return Variant();
	}
	int from, to;
	_selection_in_text(from, to);
	const String dragged = text.substr(from, to - from);
	// The preview belongs to a drag the viewport is starting; a direct call
	// only reads the data (in the last step of leaving the tree, too, where
	// the edit is still inside but has no viewport).
	Viewport *viewport = is_inside_tree() ? get_viewport() : nullptr;
	if (viewport && viewport->gui_is_dragging()) {
		set_drag_preview(memnew(Label(dragged)));
	}
	return dragged;
}

bool LineEdit::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	return p_data.get_type() == Variant::STRING;
}

void LineEdit::drop_data(const Point2 &p_point, const Variant &p_data) {
	if (p_data.get_type() != Variant::STRING) {
		return;
	}
	set_cursor_at_pixel_pos(int(p_point.x));
	int from, to;
	_selection_in_text(from, to);
	const int removed = to - from;
	const Ref<Font> font = get_font("font");
	if (font.is_valid()) {
		for (int i = from; i < to; i++) {
			text_width_cache = int(text_width_cache - line_edit_char_width(font, text[i]));
		}
	}
	text.erase(from, removed);
	// The caret came from the pointer before the removal.
	caret_position = MIN(caret_position, text.length());
	append_at_cursor(p_data);
	selection.begin = MAX(caret_position - removed, 0);
	selection.end = caret_position;
	// A selection left over from a longer text removes nothing and must not
	// stay active as an empty range.
	if (selection.begin >= selection.end) {
		selection.active = false;
	}
}

// Caret blinking.

Timer *LineEdit::_blink_timer() const {
	// Gives null once the timer has been freed, again by comparing ids and not following the
	// pointer.
	return ObjectDB::get_instance(blink_timer_id) == blink_timer ? blink_timer : nullptr;
}

void LineEdit::cursor_set_blink_enabled(bool p_enabled) {
	caret_blink = p_enabled;
	if (Timer *timer = _blink_timer()) {
		if (p_enabled) {
			timer->start();
		} else {
			timer->stop();
		}
	}
	// Blinking may be switched off in the dark phase, which would otherwise leave the caret
	// hidden.
	caret_visible = true;
}

void LineEdit::cursor_set_blink_speed(float p_speed) {
	FAIL_IF(p_speed <= 0);
	blink_speed = p_speed;
	if (Timer *timer = _blink_timer()) {
		timer->set_wait_time(p_speed);
	}
}

float LineEdit::cursor_get_blink_speed() const {
	return blink_speed;
}

void LineEdit::_toggle_draw_caret() {
	// The phase changes on each timeout, but a redraw is requested only when the caret can be
	// seen.
	caret_visible = !caret_visible;
	if (is_visible_in_tree() && has_focus() && window_focused) {
		update();
	}
}

void LineEdit::_reset_caret_blink_timer() {
	if (!caret_blink) {
		return;
	}
	if (Timer *timer = _blink_timer()) {
		// Stopping and starting begins a full new period, so the caret stays visible for that long
		// after a key or click.
		timer->stop();
		timer->start();
	}
	caret_visible = true;
	update();
}

// Drawing, focus and size.

float LineEdit::_draw_composition(RID p_ci, FontDrawer &p_drawer, float p_x, int p_y, int p_caret_height, int p_ascent, int p_right_limit, const Color &p_color) {
	const Ref<Font> &font = p_drawer.font;
	const CharType secret_char = secret_character[0];
	const int start = int(composition_range.x);
	const int end = start + int(composition_range.y);
	for (int i = 0; i < composition_text.length(); i++) {
		const CharType c = secret ? secret_char : composition_text[i];
		const CharType next = secret ? secret_char : (i + 1 < composition_text.length() ? composition_text[i + 1] : 0);
		const int width = int(line_edit_char_width(font, c, next));
		if (p_x + width > p_right_limit) {
			break;
		}
		// composition_range holds a start and a length. A range of (1, 2) underlines characters 1
		// and 2 with 3 pixels and the others with 1.
		const int thickness = i >= start && i < end ? 3 : 1;
		draw_rect(Rect2(p_x, p_y + p_caret_height, width, thickness), p_color);
		p_drawer.draw_char(p_ci, Point2(p_x, p_y + p_ascent), c, next, p_color);
		p_x += width;
	}
	return p_x;
}

void LineEdit::_draw() {
	// The open context menu takes the focus away, so its focus counts as the field's own here.
	const bool focused = has_focus() || (!_menu_freed() && context_menu->has_focus());
	if (!focused || !window_focused) {
		caret_visible = false;
	}
	const RID ci = get_canvas_item();
	const int w = int(get_size().x);
	const int h = int(get_size().y);

	Ref<StyleBox> style = get_stylebox("normal");
	float icon_alpha = 0.9;
	float text_alpha = 1.0;
	if (!editable) {
		style = get_stylebox("read_only");
		caret_visible = false;
		icon_alpha = 0.45;
		text_alpha = 0.5;
	}
	const Ref<Font> font = get_font("font");
	if (style.is_null() || font.is_null()) {
		return;
	}
	style->draw(ci, Rect2(Point2(), get_size()));
	if (has_focus()) {
		const Ref<StyleBox> focus = get_stylebox("focus");
		if (focus.is_valid()) {
			focus->draw(ci, Rect2(Point2(), get_size()));
		}
	}

	const bool show_placeholder = text.empty();
	const String &shown = show_placeholder ? placeholder_text : text;
	const int shown_width = show_placeholder ? placeholder_width_cache : text_width_cache;
	const float left_margin = style->get_margin(MARGIN_LEFT);
	const float right_margin = style->get_margin(MARGIN_RIGHT);

	int x = 0;
	switch (align) {
		case ALIGN_FILL:
		case ALIGN_LEFT:
			x = int(left_margin);
			break;
		case ALIGN_CENTER:
			// In a field 200 wide, a text of 60 starts at 70. The left margin is the lower bound,
			// so a text wider than the field does not start outside it.
			x = window_pos != 0 ? int(left_margin) : MAX(int(left_margin), int(get_size().x - shown_width) / 2);
			break;
		case ALIGN_RIGHT:
			x = MAX(int(left_margin), int(get_size().x - right_margin - shown_width));
			break;
	}

	const int right_limit = int(w - right_margin);
	const int y_area = int(h - style->get_minimum_size().y);
	// Centres the line between the style's margins: with 30 pixels of room, a font 14 high and a
	// top margin of 4, y is 8 + 4 = 12.
	const int y = int((y_area - font->get_height()) * 0.5 + style->get_margin(MARGIN_TOP));
	const int ascent = int(font->get_ascent());

	const Color selection_color = get_color("selection_color");
	Color font_color = get_color("font_color");
	const Color font_color_selected = get_color("font_color_selected");
	const Color cursor_color = get_color("cursor_color");
	// The factors multiply: a placeholder alpha of 0.6 in a field that is not editable gives 0.3
	// of the colour's own alpha.
	font_color.a *= show_placeholder ? placeholder_alpha * text_alpha : text_alpha;

	Ref<Texture> icon;
	Color icon_color;
	// While there is text that may be edited, the clear button takes the place of the right icon,
	// which returns when the field is empty.
	if (!show_placeholder && editable && clear_button_enabled) {
		icon = get_icon("clear");
		icon_color = get_color(clear_press_started && clear_press_inside ? "clear_button_color_pressed" : "clear_button_color");
	} else if (right_icon.is_valid()) {
		icon = right_icon;
		icon_color = Color(1, 1, 1, icon_alpha);
	}
	if (icon.is_valid()) {
		const int iw = icon->get_width();
		const int ih = icon->get_height();
		draw_texture(icon, Point2(w - iw - right_margin, h / 2 - ih / 2), icon_color);
		if (align == ALIGN_CENTER) {
			if (window_pos == 0) {
				// The text is centred again in the room the icon leaves: with a width of 200, a
				// text of 60, an icon of 16 and a right margin of 4, x is (200 - 60 - 16 - 8) / 2
				// = 58.
				x = MAX(int(left_margin), int(get_size().x - shown_width - iw - 2 * right_margin) / 2);
			}
		} else {
			// Moves a right-aligned text left of the icon. Left-aligned text already stands at the
			// margin, and MAX keeps it there.
			x = MAX(int(left_margin), int(x - iw - right_margin));
		}
	}

	const int caret_height = MIN(int(font->get_height()), y_area);
	const int glyph_y = int(y + (caret_height - font->get_height()) * 0.5) + ascent;
	// The placeholder is never masked; only the field's own text is.
	const bool draw_secret = secret && !text.empty();
	const CharType secret_char = secret_character[0];

	FontDrawer drawer(font, Color(1, 1, 1));
	int column = window_pos;
	for (; column < shown.length(); column++) {
		// The composition goes before the character at the caret, and the rest of the text is
		// pushed right by its width.
		if (column == caret_position && !composition_text.empty()) {
			x = int(_draw_composition(ci, drawer, x, y, caret_height, ascent, right_limit, font_color));
		}
		const CharType c = draw_secret ? secret_char : shown[column];
		const CharType next = draw_secret ? secret_char : (column + 1 < shown.length() ? shown[column + 1] : 0);
		const int width = int(line_edit_char_width(font, c, next));
		if (x + width > right_limit) {
			break;
		}
		const bool selected = selection.active && column >= selection.begin && column < selection.end;
		if (selected) {
			draw_rect(Rect2(x, y, width, caret_height), selection_color);
		}
		drawer.draw_char(ci, Point2(x, glyph_y), c, next, selected ? font_color_selected : font_color);
		if (column == caret_position && caret_visible && composition_text.empty()) {
			draw_rect(Rect2(x, y, 1, caret_height), cursor_color);
		}
		x += width;
	}
	// The loop ends before a caret standing behind the last character, so that caret is drawn
	// here, at the x where the text ended.
	if (column == caret_position) {
		if (!composition_text.empty()) {
			x = int(_draw_composition(ci, drawer, x, y, caret_height, ascent, right_limit, font_color));
		} else if (caret_visible) {
			draw_rect(Rect2(x, y, 1, caret_height), cursor_color);
		}
	}
	if (has_focus()) {
		OS::get_singleton()->set_ime_active(true);
		// With the placeholder shown, x has run over characters that are not in the text, so 0 is
		// passed instead.
		OS::get_singleton()->set_ime_position(get_global_position() + Point2(show_placeholder ? 0 : x, y + caret_height));
	}
}

void LineEdit::_notification(int p_what) {
	switch (p_what) {
		case MainLoop::NOTIFICATION_WM_FOCUS_IN:
			window_focused = true;
			caret_visible = true;
			update();
			break;
		case MainLoop::NOTIFICATION_WM_FOCUS_OUT:
			window_focused = false;
			caret_visible = false;
			update();
			break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_RESIZED:
			if (expand_to_text_length) {
				window_pos = 0;
			}
			// Setting the same position again works out the scrolling for the new width.
			set_cursor_position(caret_position);
			break;
		case NOTIFICATION_FOCUS_ENTER: {
			if (!caret_blink) {
				caret_visible = true;
			}
			OS::get_singleton()->set_ime_active(true);
			const float m = get_minimum_size().y;
			// Only an estimate, taking the field's minimum height as the width of a character;
			// _draw() later sets the measured position.
			OS::get_singleton()->set_ime_position(get_global_position() + Point2(m * caret_position, m));
			if (OS::get_singleton()->has_virtual_keyboard()) {
				OS::get_singleton()->show_virtual_keyboard(text, get_global_rect());
			}
		} break;
		case NOTIFICATION_FOCUS_EXIT:
			OS::get_singleton()->set_ime_position(Point2());
			OS::get_singleton()->set_ime_active(false);
			// An unfinished composition is thrown away with the focus and never enters the text.
			composition_text = String();
			composition_range = Point2();
			if (OS::get_singleton()->has_virtual_keyboard()) {
				OS::get_singleton()->hide_virtual_keyboard();
			}
			break;
		case MainLoop::NOTIFICATION_OS_IME_UPDATE:
			if (has_focus()) {
				composition_text = OS::get_singleton()->get_ime_text();
				composition_range = OS::get_singleton()->get_ime_selection();
				update();
			}
			break;
		default:
			break;
	}
}

Size2 LineEdit::get_minimum_size() const {
	const Ref<StyleBox> style = get_stylebox("normal");
	const Ref<Font> font = get_font("font");
	Size2 size = style.is_valid() ? style->get_minimum_size() : Size2();
	if (font.is_null()) {
		return size;
	}
	size.y += font->get_height();
	const int space = int(line_edit_char_width(font, ' '));
	// The theme sets the least width as a number of spaces: 12 spaces of 4 pixels give 48. When
	// the field grows with its text, a text of 60 asks for 60 + 4 = 64, the extra space leaving
	// room for a caret behind the last character.
	int text_part = get_constant("minimum_spaces") * space;
	if (expand_to_text_length) {
		text_part = MAX(text_part, int(font->get_string_size(text).x + space));
	}
	size.x += text_part;
	return size;
}

// Script interface and construction.

void LineEdit::_bind_methods() {
	// These names must stay bound: the message queue calls "_text_changed" by name, and the timer
	// and menu signals are connected by name to "_toggle_draw_caret" and "menu_option".
	ClassDB::bind_method("_text_changed", &LineEdit::_text_changed);
	ClassDB::bind_method("_toggle_draw_caret", &LineEdit::_toggle_draw_caret);
	ClassDB::bind_method("_editor_settings_changed", &LineEdit::_editor_settings_changed);
	ClassDB::bind_method("set_align", &LineEdit::set_align);
	ClassDB::bind_method("get_align", &LineEdit::get_align);
	ClassDB::bind_method("_gui_input", &LineEdit::_gui_input);
	ClassDB::bind_method("clear", &LineEdit::clear);
	// With these defaults a script's select() without arguments selects the whole text.
	ClassDB::bind_method("select", &LineEdit::select, 0, -1);
	ClassDB::bind_method("select_all", &LineEdit::select_all);
	ClassDB::bind_method("deselect", &LineEdit::deselect);
	ClassDB::bind_method("set_text", &LineEdit::set_text);
	ClassDB::bind_method("get_text", &LineEdit::get_text);
	ClassDB::bind_method("set_placeholder", &LineEdit::set_placeholder);
	ClassDB::bind_method("get_placeholder", &LineEdit::get_placeholder);
	ClassDB::bind_method("set_placeholder_alpha", &LineEdit::set_placeholder_alpha);
	ClassDB::bind_method("get_placeholder_alpha", &LineEdit::get_placeholder_alpha);
	ClassDB::bind_method("set_cursor_position", &LineEdit::set_cursor_position);
	ClassDB::bind_method("get_cursor_position", &LineEdit::get_cursor_position);
	ClassDB::bind_method("set_expand_to_text_length", &LineEdit::set_expand_to_text_length);
	ClassDB::bind_method("get_expand_to_text_length", &LineEdit::get_expand_to_text_length);
	ClassDB::bind_method("cursor_set_blink_enabled", &LineEdit::cursor_set_blink_enabled);
	ClassDB::bind_method("cursor_get_blink_enabled", &LineEdit::cursor_get_blink_enabled);
	ClassDB::bind_method("cursor_set_blink_speed", &LineEdit::cursor_set_blink_speed);
	ClassDB::bind_method("cursor_get_blink_speed", &LineEdit::cursor_get_blink_speed);
	ClassDB::bind_method("set_max_length", &LineEdit::set_max_length);
	ClassDB::bind_method("get_max_length", &LineEdit::get_max_length);
	ClassDB::bind_method("append_at_cursor", &LineEdit::append_at_cursor);
	ClassDB::bind_method("set_editable", &LineEdit::set_editable);
	ClassDB::bind_method("is_editable", &LineEdit::is_editable);
	ClassDB::bind_method("set_secret", &LineEdit::set_secret);
	ClassDB::bind_method("is_secret", &LineEdit::is_secret);
	ClassDB::bind_method("set_secret_character", &LineEdit::set_secret_character);
	ClassDB::bind_method("get_secret_character", &LineEdit::get_secret_character);
	ClassDB::bind_method("menu_option", &LineEdit::menu_option);
	ClassDB::bind_method("get_menu", &LineEdit::get_menu);
	ClassDB::bind_method("set_context_menu_enabled", &LineEdit::set_context_menu_enabled);
	ClassDB::bind_method("is_context_menu_enabled", &LineEdit::is_context_menu_enabled);
	ClassDB::bind_method("set_clear_button_enabled", &LineEdit::set_clear_button_enabled);
	ClassDB::bind_method("is_clear_button_enabled", &LineEdit::is_clear_button_enabled);

	ADD_SIGNAL(MethodInfo("text_changed", PropertyInfo(Variant::STRING, "new_text")));
	ADD_SIGNAL(MethodInfo("text_entered", PropertyInfo(Variant::STRING, "new_text")));

	BIND_CONSTANT(ALIGN_LEFT);
	BIND_CONSTANT(ALIGN_CENTER);
	BIND_CONSTANT(ALIGN_RIGHT);
	BIND_CONSTANT(ALIGN_FILL);
	BIND_CONSTANT(MENU_CUT);
	BIND_CONSTANT(MENU_COPY);
	BIND_CONSTANT(MENU_PASTE);
	BIND_CONSTANT(MENU_CLEAR);
	BIND_CONSTANT(MENU_SELECT_ALL);
	BIND_CONSTANT(MENU_UNDO);
	BIND_CONSTANT(MENU_REDO);
	BIND_CONSTANT(MENU_MAX);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text"), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right,Fill"), "set_align", "get_align");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_length"), "set_max_length", "get_max_length");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editable"), "set_editable", "is_editable");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "secret"), "set_secret", "is_secret");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "secret_character"), "set_secret_character", "get_secret_character");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand_to_text_length"), "set_expand_to_text_length", "get_expand_to_text_length");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "focus_mode", PROPERTY_HINT_ENUM, "None,Click,All"), "set_focus_mode", "get_focus_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "context_menu_enabled"), "set_context_menu_enabled", "is_context_menu_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clear_button_enabled"), "set_clear_button_enabled", "is_clear_button_enabled");
	ADD_GROUP("Placeholder", "placeholder_");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "placeholder_text"), "set_placeholder", "get_placeholder");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "placeholder_alpha", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_placeholder_alpha", "get_placeholder_alpha");
	ADD_GROUP("Caret", "caret_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_blink"), "cursor_set_blink_enabled", "cursor_get_blink_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "caret_blink_speed", PROPERTY_HINT_RANGE, "0.1,10,0.01"), "cursor_set_blink_speed", "cursor_get_blink_speed");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "caret_position"), "set_cursor_position", "get_cursor_position");
}

LineEdit::LineEdit() {
	// Stores the empty text as the first state, so that the first edit can be undone.
	_create_undo_state();
	update();
	set_focus_mode(FOCUS_ALL);
	set_default_cursor_shape(CURSOR_IBEAM);
	set_mouse_filter(MOUSE_FILTER_STOP);

	blink_timer = memnew(Timer);
	// The ids are kept beside the pointers because both children can be freed by other code;
	// _blink_timer() and _menu_freed() compare against them.
	blink_timer_id = blink_timer->get_instance_id();
	add_child(blink_timer);
	blink_timer->set_wait_time(blink_speed);
	blink_timer->connect("timeout", this, "_toggle_draw_caret");

	context_menu = memnew(PopupMenu);
	context_menu_id = context_menu->get_instance_id();
	add_child(context_menu);
	context_menu->add_item(RTR("Cut"), MENU_CUT, KEY_MASK_CMD | KEY_X);
	context_menu->add_item(RTR("Copy"), MENU_COPY, KEY_MASK_CMD | KEY_C);
	context_menu->add_item(RTR("Paste"), MENU_PASTE, KEY_MASK_CMD | KEY_V);
	context_menu->add_separator();
	context_menu->add_item(RTR("Select All"), MENU_SELECT_ALL, KEY_MASK_CMD | KEY_A);
	context_menu->add_item(RTR("Clear"), MENU_CLEAR);
	context_menu->add_separator();
	context_menu->add_item(RTR("Undo"), MENU_UNDO, KEY_MASK_CMD | KEY_Z);
	context_menu->add_item(RTR("Redo"), MENU_REDO, KEY_MASK_CMD | KEY_MASK_SHIFT | KEY_Z);
	// The signal passes the id given to add_item(), which is why the items use the MENU_* values
	// that menu_option() switches on.
	context_menu->connect("id_pressed", this, "menu_option");
}

// Nothing is deleted here: the timer and the menu are child nodes and are freed with their parent.
LineEdit::~LineEdit() {
}
