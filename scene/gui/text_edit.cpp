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

const char *const TEXT_EDIT_IDLE_SETTING = "gui/timers/text_edit_idle_detect_sec";
// The typing pause after which the open undo operation is closed.
constexpr float TEXT_EDIT_IDLE_DEFAULT_SEC = 3.0f;
// Period of the caret blink and of the held-click selection step.
constexpr float TEXT_EDIT_BLINK_DEFAULT_SEC = 0.65f;
constexpr float TEXT_EDIT_CLICK_HELD_SEC = 0.05f;
// A caret closer than this to the right edge scrolls the view.
constexpr int TEXT_EDIT_CARET_RIGHT_ROOM = 20;
// A click this soon after a word double click on the same line selects
// the whole line.
constexpr uint64_t TEXT_EDIT_TRIPLE_CLICK_MSEC = 600;
// A column past any line's end: select() cuts it to the line.
constexpr int TEXT_EDIT_LINE_END = 9999;
// The breakpoint and fold gutters are a little over half a row wide: room
// for a marker or a fold arrow drawn at about the font's x-height, without
// pushing the text far to the right.
constexpr int TEXT_EDIT_GUTTER_ROW_PERCENT = 55;
// A breakpoint marker keeps these shares of the row clear above and below
// it and of its gutter on either side, so it reads as a small square beside
// the line rather than a bar across it.
constexpr int TEXT_EDIT_MARKER_ROW_GAP_PERCENT = 40;
constexpr int TEXT_EDIT_MARKER_GUTTER_GAP_PERCENT = 30;
// Clicks this many pixels beside a gutter still hit it: the markers are
// small targets. The fold arrow is drawn from its column's left edge minus
// its gap, so its column reaches twice as far to the left.
constexpr int TEXT_EDIT_GUTTER_HIT_SLACK = 3;
// The insert-mode caret is an underline this far above the font's bottom,
// as thick as a bar caret is wide (2 pixels, 4 as a block caret).
constexpr int TEXT_EDIT_UNDERLINE_RAISE = 3;
// A wheel notch scrolls three rows, or a hundred pixels sideways.
constexpr int TEXT_EDIT_WHEEL_ROWS = 3;
constexpr int TEXT_EDIT_WHEEL_PIXELS = 100;
// Up to this many completion options the box is as wide as the widest one;
// past it, measuring each option every frame costs more than a snug box is
// worth, and the box takes its widest allowed width.
constexpr int TEXT_EDIT_COMPLETION_MEASURED_MAX = 50;

int saturate_width(int64_t p_value) {
	if (p_value > TextEdit::Text::WIDTH_MAX) {
		return TextEdit::Text::WIDTH_MAX;
	}
	if (p_value < -1) {
		return -1;
	}
	return int(p_value);
}

bool text_edit_is_word_char(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool text_edit_rect_has_point(const Rect2i &p_rect, int p_x, int p_y) {
	return p_x >= p_rect.position.x && p_x < p_rect.position.x + p_rect.size.x && p_y >= p_rect.position.y && p_y < p_rect.position.y + p_rect.size.y;
}

bool text_edit_is_hex_letter(CharType c) {
	return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

// ---------------------------------------------------------------------------
// Line store.

TextEdit::Text::Text() {
}

TextEdit::Text::~Text() {
}

void TextEdit::Text::set_font(const Ref<Font> &p_font) {
	font = p_font;
}

int TextEdit::Text::get_space_width() const {
	if (font.is_null()) {
		return 0;
	}
	return int(font->get_char_size(' ').x);
}

// At least one pixel: a font whose space has no width would otherwise make
// every tab stop a division by zero.
int TextEdit::Text::get_tab_width() const {
	if (font.is_null()) {
		return 1;
	}
	int tab = int(font->get_char_size(' ').x * indent_size);
	return MAX(tab, 1);
}

int TextEdit::Text::get_char_width(CharType p_char, CharType p_next, int p_px) const {
	if (p_char == '\t') {
		int tab = get_tab_width();
		return tab - (p_px % tab);
	}
	if (font.is_null()) {
		return 0;
	}
	return int(font->get_char_size(p_char, p_next).x);
}

void TextEdit::Text::_update_line_cache(int p_line) const {
	Line &line = const_cast<Vector<Line> &>(text).write_proxy[p_line];
	const String &str = line.data;
	int len = str.length();
	const CharType *chars = str.ptr();
	// Summed in 64 bits and saturated: a long enough line of wide glyphs
	// passes the 24-bit field long before an int would overflow. A tab's
	// width depends on the pixel it starts at, so each character gets the
	// sum so far (capped like the field).
	int64_t w = 0;
	for (int i = 0; i < len; i++) {
		w += get_char_width(chars[i], chars[i + 1], int(MIN(w, int64_t(Text::WIDTH_MAX))));
	}
	line.width_cache = saturate_width(w);
	line.wrap_amount_cache = -1;

	// The colour-region keys of the line: a key starts only at a symbol, and
	// an escaped character is never one.
	line.region_info.clear();
	if (!color_regions) {
		return;
	}
	const Vector<ColorRegion> &regions = *color_regions;
	for (int i = 0; i < len; i++) {
		if (!is_symbol(chars[i])) {
			continue;
		}
		if (chars[i] == '\\') {
			i++;
			continue;
		}
		int left = len - i;
		for (int r = 0; r < regions.size(); r++) {
			const ColorRegion &cr = regions[r];
			int begin_len = cr.begin_key.length();
			if (begin_len == 0 || begin_len > left) {
				continue;
			}
			if (str.substr(i, begin_len) == cr.begin_key) {
				ColorRegionInfo info;
				info.region = r;
				info.end = false;
				line.region_info[i] = info;
				i += begin_len - 1;
				break;
			}
			int end_len = cr.end_key.length();
			if (end_len > 0 && end_len <= left && str.substr(i, end_len) == cr.end_key) {
				ColorRegionInfo info;
				info.region = r;
				info.end = true;
				line.region_info[i] = info;
				i += end_len - 1;
				break;
			}
		}
	}
}

int TextEdit::Text::get_line_width(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), -1);
	if (text[p_line].width_cache == -1) {
		_update_line_cache(p_line);
	}
	return text[p_line].width_cache;
}

int TextEdit::Text::get_max_width(bool p_exclude_hidden) const {
	int max = 0;
	for (int i = 0; i < text.size(); i++) {
		if (!p_exclude_hidden || !text[i].hidden) {
			max = MAX(max, get_line_width(i));
		}
	}
	return max;
}

int TextEdit::Text::get_line_wrap_amount(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), -1);
	return text[p_line].wrap_amount_cache;
}

void TextEdit::Text::set_line_wrap_amount(int p_line, int p_amount) const {
	FAIL_INDEX(p_line, text.size());
	const_cast<Vector<Line> &>(text).write_proxy[p_line].wrap_amount_cache = saturate_width(p_amount);
}

void TextEdit::Text::clear_width_cache() {
	Line *lines = text.ptrw();
	for (int i = 0; i < text.size(); i++) {
		lines[i].width_cache = -1;
	}
}

void TextEdit::Text::clear_wrap_cache() {
	Line *lines = text.ptrw();
	for (int i = 0; i < text.size(); i++) {
		lines[i].wrap_amount_cache = -1;
	}
}

void TextEdit::Text::set(int p_line, const String &p_text) {
	FAIL_INDEX(p_line, text.size());
	Line &line = text.write_proxy[p_line];
	line.width_cache = -1;
	line.wrap_amount_cache = -1;
	line.data = p_text;
}

void TextEdit::Text::insert(int p_at, const String &p_text) {
	Line line;
	line.data = p_text;
	text.insert(p_at, line);
}

void TextEdit::Text::insert_lines(int p_at, const Vector<String> &p_texts) {
	FAIL_INDEX(p_at, text.size() + 1);
	int count = p_texts.size();
	if (count == 0) {
		return;
	}
	int old_size = text.size();
	if (text.resize(old_size + count) != OK) {
		return;
	}
	Line *lines = text.ptrw();
	for (int i = old_size - 1; i >= p_at; i--) {
		lines[i + count] = std::move(lines[i]);
	}
	for (int i = 0; i < count; i++) {
		lines[p_at + i] = Line();
		lines[p_at + i].data = p_texts[i];
	}
}

void TextEdit::Text::remove(int p_line) {
	text.remove(p_line);
}

void TextEdit::Text::remove_lines(int p_from, int p_count) {
	if (p_count <= 0) {
		return;
	}
	FAIL_INDEX(p_from, text.size());
	FAIL_INDEX(p_from + p_count - 1, text.size());
	int old_size = text.size();
	Line *lines = text.ptrw();
	for (int i = p_from + p_count; i < old_size; i++) {
		lines[i - p_count] = std::move(lines[i]);
	}
	text.resize(old_size - p_count);
}

void TextEdit::Text::clear() {
	text.clear();
	insert(0, String());
}

const Map<int, TextEdit::Text::ColorRegionInfo> &TextEdit::Text::get_color_region_info(int p_line) const {
	static const Map<int, ColorRegionInfo> empty;
	FAIL_INDEX_V(p_line, text.size(), empty);
	if (text[p_line].width_cache == -1) {
		_update_line_cache(p_line);
	}
	return text[p_line].region_info;
}

// ---------------------------------------------------------------------------
// Line flags.

void TextEdit::set_line_as_marked(int p_line, bool p_marked) {
	FAIL_INDEX(p_line, text.size());
	text.set_marked(p_line, p_marked);
	update();
}

void TextEdit::set_line_as_safe(int p_line, bool p_safe) {
	FAIL_INDEX(p_line, text.size());
	text.set_safe(p_line, p_safe);
	update();
}

bool TextEdit::is_line_set_as_safe(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), false);
	return text.is_safe(p_line);
}

void TextEdit::set_line_as_breakpoint(int p_line, bool p_breakpoint) {
	FAIL_INDEX(p_line, text.size());
	text.set_breakpoint(p_line, p_breakpoint);
	update();
}

bool TextEdit::is_line_set_as_breakpoint(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), false);
	return text.is_breakpoint(p_line);
}

void TextEdit::get_breakpoints(List<int> *r_breakpoints) const {
	for (int i = 0; i < text.size(); i++) {
		if (text.is_breakpoint(i)) {
			r_breakpoints->push_back(i);
		}
	}
}

Array TextEdit::get_breakpoints_array() const {
	Array arr;
	for (int i = 0; i < text.size(); i++) {
		if (text.is_breakpoint(i)) {
			arr.push_back(i);
		}
	}
	return arr;
}

void TextEdit::remove_breakpoints() {
	for (int i = 0; i < text.size(); i++) {
		if (text.is_breakpoint(i)) {
			text.set_breakpoint(i, false);
		}
	}
}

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
		pad.resize(p_char - line_text.length() + 1);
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
		added.resize(k);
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

// A new edit after an undo forgets the undone operations: history is a
// line, not a tree.
void TextEdit::_clear_redo() {
	if (undo_stack_pos == nullptr) {
		return;
	}
	_push_current_op();
	while (undo_stack_pos) {
		List<TextOperation>::Element *next = undo_stack_pos->next();
		undo_stack.erase(undo_stack_pos);
		undo_stack_pos = next;
	}
}

// Drops whole chains from the oldest end so that no stored chain loses its
// first operation.
void TextEdit::_drop_oldest_operations() {
	while (undo_stack.size() > UNDO_HISTORY_LIMIT && undo_stack.front() != undo_stack_pos) {
		bool in_chain = undo_stack.front()->get().chain_forward;
		undo_stack.pop_front();
		while (in_chain && undo_stack.front() && undo_stack.front() != undo_stack_pos) {
			bool last = undo_stack.front()->get().chain_backward;
			undo_stack.pop_front();
			if (last) {
				break;
			}
		}
	}
}

void TextEdit::_push_current_op() {
	if (current_op.type == TextOperation::TYPE_NONE) {
		return;
	}
	// The first operation after begin_complex_operation() opens the chain;
	// end_complex_operation() closes it on the last one pushed.
	if (next_operation_is_complex) {
		current_op.chain_forward = true;
		next_operation_is_complex = false;
	}
	undo_stack.push_back(current_op);
	current_op.type = TextOperation::TYPE_NONE;
	current_op.text = "";
	current_op.chain_forward = false;
	if (undo_stack.size() > UNDO_HISTORY_LIMIT) {
		_drop_oldest_operations();
	}
}

void TextEdit::_insert_text(int p_line, int p_char, const String &p_text, int *r_end_line, int *r_end_char) {
	if (!setting_text && idle_detect->is_inside_tree()) {
		idle_detect->start();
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
	if (!setting_text && idle_detect->is_inside_tree()) {
		idle_detect->start();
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

void TextEdit::begin_complex_operation() {
	_push_current_op();
	next_operation_is_complex = true;
}

void TextEdit::end_complex_operation() {
	_push_current_op();
	FAIL_IF(undo_stack.size() == 0);
	TextOperation &last = undo_stack.back()->get();
	// A complex operation of one step needs no chain: the flag the first
	// push set is taken back.
	if (last.chain_forward) {
		last.chain_forward = false;
		return;
	}
	last.chain_backward = true;
}

void TextEdit::clear_undo_history() {
	saved_version = 0;
	current_op.type = TextOperation::TYPE_NONE;
	undo_stack_pos = nullptr;
	undo_stack.clear();
}

void TextEdit::_do_text_op(const TextOperation &p_op, bool p_reverse) {
	const CallOutScope call_out(this);
	FAIL_IF(p_op.type == TextOperation::TYPE_NONE);
	bool insert = p_op.type == TextOperation::TYPE_INSERT;
	if (p_reverse) {
		insert = !insert;
	}
	if (insert) {
		int check_line = -1;
		int check_column = -1;
		// Replaying an insert must end where it ended the first time; anything
		// else means the document and the history disagree.
		_base_insert_text(p_op.from_line, p_op.from_column, p_op.text, check_line, check_column);
		FAIL_IF(check_line != p_op.to_line);
		FAIL_IF(check_column != p_op.to_column);
	} else {
		_base_remove_text(p_op.from_line, p_op.from_column, p_op.to_line, p_op.to_column);
	}
}

void TextEdit::undo() {
	const CallOutScope call_out(this);
	_push_current_op();
	if (undo_stack_pos == nullptr) {
		if (!undo_stack.size()) {
			return;
		}
		undo_stack_pos = undo_stack.back();
	} else if (undo_stack_pos == undo_stack.front()) {
		return;
	} else {
		undo_stack_pos = undo_stack_pos->prev();
	}

	deselect();

	TextOperation op = undo_stack_pos->get();
	_do_text_op(op, true);
	// The version after an undo is the one before the operation, so that
	// undoing back to a tagged save gives the saved version again.
	current_op.version = op.prev_version;
	if (op.chain_backward) {
		while (true) {
			BREAK_IF(!undo_stack_pos->prev());
			undo_stack_pos = undo_stack_pos->prev();
			op = undo_stack_pos->get();
			_do_text_op(op, true);
			current_op.version = op.prev_version;
			if (op.chain_forward) {
				break;
			}
		}
	}

	const TextOperation &last = undo_stack_pos->get();
	// The caret goes where the undone change was: after re-inserted text,
	// at the start of removed text.
	// Moving the caret moves the bars, whose handlers may free the editor.
	const bool removed = last.type == TextOperation::TYPE_REMOVE;
	const int caret_line = removed ? last.to_line : last.from_line;
	const int caret_column = removed ? last.to_column : last.from_column;
	_caret_to(caret_line, caret_column);
	if (removed) {
		completion_hint = "";
	}
	update();
}

void TextEdit::redo() {
	const CallOutScope call_out(this);
	_push_current_op();
	if (undo_stack_pos == nullptr) {
		return;
	}
	deselect();

	TextOperation op = undo_stack_pos->get();
	_do_text_op(op, false);
	current_op.version = op.version;
	if (op.chain_forward) {
		while (true) {
			BREAK_IF(!undo_stack_pos->next());
			undo_stack_pos = undo_stack_pos->next();
			op = undo_stack_pos->get();
			_do_text_op(op, false);
			current_op.version = op.version;
			if (op.chain_backward) {
				break;
			}
		}
	}
	// The caret's move may free the editor (see undo).
	const int caret_line = undo_stack_pos->get().to_line;
	const int caret_column = undo_stack_pos->get().to_column;
	undo_stack_pos = undo_stack_pos->next();
	_caret_to(caret_line, caret_column);
	update();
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
	ret.resize(int(total) + 1);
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
// Settings.

Size2 TextEdit::get_minimum_size() const {
	if (cache.style_normal.is_null()) {
		return Size2();
	}
	return cache.style_normal->get_minimum_size();
}

void TextEdit::set_readonly(bool p_readonly) {
	// The draw pass hides the caret of a read-only editor and only a focus
	// change would show it again: an editor made editable shows it now.
	if (readonly && !p_readonly) {
		draw_caret = true;
	}
	readonly = p_readonly;
	update();
}

void TextEdit::set_indent_size(int p_size) {
	FAIL_IF(p_size <= 0);
	if (p_size > INDENT_SIZE_MAX) {
		REPORT_ERROR("Indent size of " + itos(p_size) + " refused: it must be at most " + itos(INDENT_SIZE_MAX) + ".");
		return;
	}
	indent_size = p_size;
	text.set_indent_size(p_size);
	space_indent = "";
	for (int i = 0; i < p_size; i++) {
		space_indent += " ";
	}
	update();
}

void TextEdit::set_insert_mode(bool p_enabled) {
	insert_mode = p_enabled;
	update();
}

void TextEdit::set_highlight_all_occurrences(bool p_enabled) {
	highlight_all_occurrences = p_enabled;
	update();
}

void TextEdit::set_show_line_numbers(bool p_show) {
	line_numbers = p_show;
	update();
}

void TextEdit::set_line_numbers_zero_padded(bool p_zero_padded) {
	line_numbers_zero_padded = p_zero_padded;
	update();
}

void TextEdit::set_breakpoint_gutter_enabled(bool p_draw) {
	draw_breakpoint_gutter = p_draw;
	update();
}

void TextEdit::set_breakpoint_gutter_width(int p_width) {
	breakpoint_gutter_width = p_width;
	update();
}

void TextEdit::set_draw_fold_gutter(bool p_draw) {
	draw_fold_gutter = p_draw;
	update();
}

void TextEdit::set_fold_gutter_width(int p_width) {
	fold_gutter_width = p_width;
	update();
}

void TextEdit::set_highlight_current_line(bool p_enabled) {
	highlight_current_line = p_enabled;
	update();
}

void TextEdit::set_show_line_length_guideline(bool p_show) {
	line_length_guideline = p_show;
	update();
}

void TextEdit::set_line_length_guideline_column(int p_column) {
	line_length_guideline_col = p_column;
	update();
}

void TextEdit::cursor_set_blink_enabled(bool p_enabled) {
	caret_blink_enabled = p_enabled;
	// Started outside the tree too (a scene sets the property before the
	// editor enters it): the timer counts once it is inside.
	if (p_enabled) {
		caret_blink_timer->start();
	} else {
		caret_blink_timer->stop();
	}
	draw_caret = true;
}

void TextEdit::cursor_set_blink_speed(float p_speed) {
	// A timer waiting no number of seconds would never fire again.
	FAIL_IF(!std::isfinite(p_speed));
	FAIL_IF(p_speed <= 0);
	caret_blink_timer->set_wait_time(p_speed);
}

float TextEdit::cursor_get_blink_speed() const {
	return caret_blink_timer->get_wait_time();
}

void TextEdit::cursor_set_block_mode(bool p_enable) {
	block_caret = p_enable;
	update();
}

void TextEdit::_toggle_draw_caret() {
	draw_caret = !draw_caret;
	if (is_visible_in_tree() && has_focus() && window_has_focus) {
		update();
	}
}

// ---------------------------------------------------------------------------
// Wrapping, rows and scrolling.

// The rows a line takes on screen: none when folded away, one more per wrap.
int TextEdit::_rows_of(int p_line) const {
	if (text.is_hidden(p_line)) {
		return 0;
	}
	return 1 + times_line_wraps(p_line);
}

int TextEdit::_text_indent_px(int p_line) const {
	// Truncated once multiplied out: a fractional space width counts whole.
	float space = cache.font.is_valid() ? cache.font->get_char_size(' ').x : 0;
	int indent = int(get_indent_level(p_line) * space);
	// Wrapped rows are indented like their line's first row; an indent as
	// wide as the wrap column would leave no room for text, so it is dropped.
	return indent < wrap_at ? indent : 0;
}

void TextEdit::set_wrap_enabled(bool p_wrap) {
	if (wrap_enabled == p_wrap) {
		return;
	}
	wrap_enabled = p_wrap;
	// The rows change: they are recounted at the next flush, as after a
	// resize, so that the bar and the first visible row follow them.
	call_deferred("_update_wrap_at");
}

void TextEdit::_update_wrap_at() {
	const CallOutScope call_out(this);
	float min_w = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().x : 0;
	// The text area's width, less a margin so the last glyph of a wrapped row
	// never touches the scroll bar.
	wrap_at = int(get_size().x - min_w - cache.line_number_w - cache.breakpoint_gutter_width - cache.fold_gutter_width - wrap_right_margin);
	text.clear_wrap_cache();
	// Every wrap count is recounted now, once, rather than by the first draw
	// that asks for each.
	for (int i = 0; i < text.size(); i++) {
		if (line_wraps(i)) {
			text.set_line_wrap_amount(i, get_wrap_rows_text(i).size() - 1);
		}
	}
	// Then the bar's range and the first row, from the new counts: a line
	// that wraps less may no longer have the row the view started at, and
	// the rows before the first line may reach past the old range.
	_update_scrollbars();
	update_cursor_wrap_offset();
}

bool TextEdit::line_wraps(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), false);
	if (!wrap_enabled) {
		return false;
	}
	return text.get_line_width(p_line) > wrap_at;
}

int TextEdit::times_line_wraps(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), 0);
	if (!line_wraps(p_line)) {
		return 0;
	}
	int amount = text.get_line_wrap_amount(p_line);
	if (amount == -1) {
		amount = get_wrap_rows_text(p_line).size() - 1;
	}
	return amount;
}

Vector<String> TextEdit::get_wrap_rows_text(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), Vector<String>());
	Vector<String> rows;
	if (!line_wraps(p_line)) {
		rows.push_back(text[p_line]);
		return rows;
	}

	int indent = _text_indent_px(p_line);
	int tab = text.get_tab_width();
	const String &str = text[p_line];
	const CharType *chars = str.ptr();
	int len = str.length();

	// Greedy word wrap: characters gather into a word until a space ends it,
	// and words fill a row until the next would cross wrap_at. A word wider
	// than a whole row is cut where it crosses. Rows after the first are
	// indented, so they have that much less room.
	String row;
	String word;
	int row_px = 0;
	int word_px = 0;
	int wrap_index = 0;
	for (int i = 0; i < len; i++) {
		CharType c = chars[i];
		int w;
		if (c == '\t') {
			w = tab - ((row_px + word_px) % tab);
		} else {
			w = text.get_char_width(c, chars[i + 1], 0);
		}
		int ind = wrap_index > 0 ? indent : 0;
		// The word alone no longer fits in a row: cut it here and carry this
		// character to the next row.
		if (word_px + ind + w > wrap_at) {
			row += word;
			rows.push_back(row);
			wrap_index++;
			row = String();
			word = String::chr(c);
			word_px = w;
			row_px = 0;
			continue;
		}
		word += String::chr(c);
		word_px += w;
		if (c == ' ') {
			row += word;
			row_px += word_px;
			word = String();
			word_px = 0;
		}
		// The row is full with the word begun: the row goes out, the word moves
		// down with the next row.
		if (ind + row_px + word_px > wrap_at) {
			rows.push_back(row);
			wrap_index++;
			row = String();
			row_px = 0;
		}
	}
	row += word;
	rows.push_back(row);
	text.set_line_wrap_amount(p_line, rows.size() - 1);
	return rows;
}

int TextEdit::get_line_wrap_index_at_col(int p_line, int p_column) const {
	FAIL_INDEX_V(p_line, text.size(), 0);
	if (!line_wraps(p_line)) {
		return 0;
	}
	Vector<String> rows = get_wrap_rows_text(p_line);
	// Wrapped rows hold the line's characters in order, so the row that holds
	// a column is the first whose running length passes it.
	int sum = 0;
	for (int i = 0; i < rows.size(); i++) {
		sum += rows[i].length();
		if (sum > p_column) {
			return i;
		}
	}
	return rows.size() - 1;
}

void TextEdit::update_cursor_wrap_offset() {
	int first = get_first_visible_line();
	if (line_wraps(first)) {
		cursor.first_wrap = MIN(cursor.first_wrap, times_line_wraps(first));
	} else {
		cursor.first_wrap = 0;
	}
	set_line_as_first_visible(cursor.first_line, cursor.first_wrap);
}

// At least one pixel, so that row counts never divide by zero when the
// theme has no font and no line spacing.
int TextEdit::get_row_height() const {
	float height = cache.font.is_valid() ? cache.font->get_height() : 0;
	return MAX(int(height + cache.line_spacing), 1);
}

// The bars count as shown when _update_scrollbars shows them, whether or
// not the editor itself is visible: an editor in a hidden tab keeps its
// view in step with its caret and bars, ready for when it is shown.
int TextEdit::get_visible_rows() const {
	float min_h = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().y : 0;
	int total = int(int(get_size().y) - min_h);
	if (_h_shown()) {
		total = int(total - _h_bar()->get_size().y);
	}
	return total / get_row_height();
}

// The fraction of a row that the last visible row leaves cut off at the
// bottom; the scroll bar's page and max carry it, so that scrolling to the
// end shows the last row whole. Always under a whole row, even for an exact
// fit, so that the bar's value never floors to a row past the last.
double TextEdit::get_visible_rows_offset() const {
	double min_h = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().y : 0;
	double total = get_size().y - min_h;
	if (_h_shown()) {
		total -= _h_bar()->get_size().y;
	}
	double rows = total / get_row_height();
	double fraction = rows - std::floor(rows);
	if (fraction < 0.001) {
		return 0.999;
	}
	return 1.0 - MIN(fraction, 1.0);
}

int TextEdit::get_total_visible_rows() const {
	if (!hiding_enabled && !wrap_enabled) {
		return text.size();
	}
	int total = 0;
	for (int i = 0; i < text.size(); i++) {
		total += _rows_of(i);
	}
	return total;
}

// How many lines, counting hidden ones, hold p_visible_amount visible
// lines from p_line_from on (backwards when negative); p_line_from counts.
int TextEdit::num_lines_from(int p_line_from, int p_visible_amount) const {
	FAIL_INDEX_V(p_line_from, text.size(), ABS(p_visible_amount));
	if (!hiding_enabled) {
		return ABS(p_visible_amount);
	}
	int count = 0;
	int seen = 0;
	if (p_visible_amount < 0) {
		int line = p_line_from;
		do {
			if (!text.is_hidden(line)) {
				seen++;
			}
			count++;
			line--;
		} while (seen < -p_visible_amount && line >= 0);
		return count;
	}
	while (p_line_from + count < text.size()) {
		if (!text.is_hidden(p_line_from + count)) {
			seen++;
		}
		count++;
		if (seen >= p_visible_amount) {
			break;
		}
	}
	return count;
}

// The same in rows: how many lines hold p_visible_amount rows starting at
// row p_wrap_index_from of p_line_from, and in r_wrap_index the wrap row
// of the last line where the count ends.
int TextEdit::num_lines_from_rows(int p_line_from, int p_wrap_index_from, int p_visible_amount, int &r_wrap_index) const {
	FAIL_INDEX_V(p_line_from, text.size(), ABS(p_visible_amount));
	r_wrap_index = 0;
	if (!hiding_enabled && !wrap_enabled) {
		return ABS(p_visible_amount);
	}
	if (p_visible_amount == 0) {
		return 0;
	}
	int count = 0;
	if (p_visible_amount > 0) {
		// The rows of the first line above the starting row do not count.
		int seen = -p_wrap_index_from;
		int line = p_line_from;
		while (true) {
			line = p_line_from + count;
			if (line >= text.size()) {
				break;
			}
			count++;
			if (!text.is_hidden(line)) {
				seen += 1 + times_line_wraps(line);
			}
			if (seen >= p_visible_amount) {
				break;
			}
		}
		r_wrap_index = MAX(0, times_line_wraps(MIN(line, text.size() - 1)) + p_visible_amount - seen);
		return count;
	}
	// Backwards, the rows of the first line below the starting row do not count.
	int seen = p_wrap_index_from - times_line_wraps(p_line_from);
	int line = p_line_from;
	while (true) {
		if (!text.is_hidden(line)) {
			seen += 1 + times_line_wraps(line);
		}
		count++;
		if (seen >= -p_visible_amount) {
			break;
		}
		line--;
		if (line < 0) {
			break;
		}
	}
	r_wrap_index = MAX(0, p_visible_amount + seen);
	return count;
}

int TextEdit::get_first_visible_line() const {
	return CLAMP(cursor.first_line, 0, text.size() - 1);
}

int TextEdit::get_last_visible_line() const {
	int first = get_first_visible_line();
	int wrap = 0;
	// One row more than fits: the partly shown row at the bottom is visible too.
	int n = num_lines_from_rows(first, cursor.first_wrap, get_visible_rows() + 1, wrap);
	return CLAMP(first + n - 1, 0, text.size() - 1);
}

int TextEdit::get_last_visible_line_wrap_index() const {
	int first = get_first_visible_line();
	int wrap = 0;
	num_lines_from_rows(first, cursor.first_wrap, get_visible_rows() + 1, wrap);
	return wrap;
}

// A script may free a bar it got from a getter: each is used only while its
// id still names it, and an axis without its bar stays where it is.
HScrollBar *TextEdit::_h_bar() const {
	return ObjectDB::get_instance(h_scroll_id) == h_scroll ? h_scroll : nullptr;
}

VScrollBar *TextEdit::_v_bar() const {
	return ObjectDB::get_instance(v_scroll_id) == v_scroll ? v_scroll : nullptr;
}

HScrollBar *TextEdit::get_h_scroll_bar() const {
	return _h_bar();
}

VScrollBar *TextEdit::get_v_scroll_bar() const {
	return _v_bar();
}

bool TextEdit::_h_shown() const {
	return _h_bar() && _h_bar()->is_visible();
}

bool TextEdit::_v_shown() const {
	return _v_bar() && _v_bar()->is_visible();
}

double TextEdit::_h_value() const {
	return _h_bar() ? _h_bar()->get_value() : 0;
}

double TextEdit::_v_value() const {
	return _v_bar() ? _v_bar()->get_value() : 0;
}

double TextEdit::_v_max() const {
	return _v_bar() ? _v_bar()->get_max() : 0;
}

double TextEdit::_v_page() const {
	return _v_bar() ? _v_bar()->get_page() : 0;
}

double TextEdit::_v_step() const {
	return _v_bar() ? _v_bar()->get_step() : 0;
}

void TextEdit::_h_set(double p_value) {
	if (HScrollBar *bar = _h_bar()) {
		bar->set_value(p_value);
	}
}

void TextEdit::_v_set(double p_value) {
	if (VScrollBar *bar = _v_bar()) {
		bar->set_value(p_value);
	}
}

double TextEdit::get_v_scroll_offset() const {
	double value = _v_value();
	return CLAMP(value - std::floor(value), 0.0, 1.0);
}

double TextEdit::get_v_scroll() const {
	return _v_value();
}

void TextEdit::_set_v_scroll_value(double p_value) {
	const CallOutScope call_out(this);
	_v_set(p_value);
	int max_v = int(_v_max() - _v_page());
	// Near the end the bar may clamp the value to what it already was, which
	// sends no change signal, so the first visible line is worked out here.
	if (p_value >= max_v - 1 && !updating_scrolls) {
		_scroll_moved(_v_value());
	}
}

void TextEdit::set_v_scroll(double p_scroll) {
	_set_v_scroll_value(p_scroll);
}

int TextEdit::get_h_scroll() const {
	return int(_h_value());
}

void TextEdit::set_h_scroll(int p_scroll) {
	_h_set(MAX(p_scroll, 0));
}

double TextEdit::get_scroll_pos_for_line(int p_line, int p_wrap_index) const {
	if (!wrap_enabled && !hiding_enabled) {
		return p_line;
	}
	int line = CLAMP(p_line, 0, text.size() - 1);
	if (line <= 0) {
		return p_wrap_index;
	}
	double sum = 0;
	for (int i = 0; i < line; i++) {
		sum += _rows_of(i);
	}
	return sum + p_wrap_index;
}

void TextEdit::set_line_as_first_visible(int p_line, int p_wrap_index) {
	_set_v_scroll_value(get_scroll_pos_for_line(p_line, p_wrap_index));
}

void TextEdit::set_line_as_center_visible(int p_line, int p_wrap_index) {
	int wrap = 0;
	int n = num_lines_from_rows(CLAMP(p_line, 0, text.size() - 1), p_wrap_index, -(get_visible_rows() / 2), wrap);
	_set_v_scroll_value(get_scroll_pos_for_line(p_line - n + 1, wrap));
}

void TextEdit::set_line_as_last_visible(int p_line, int p_wrap_index) {
	int wrap = 0;
	// Back a screenful from the line, then down by the cut-off fraction, so
	// the line sits whole on the bottom row.
	int n = num_lines_from_rows(CLAMP(p_line, 0, text.size() - 1), p_wrap_index, -get_visible_rows() - 1, wrap);
	_set_v_scroll_value(get_scroll_pos_for_line(p_line - n + 1, wrap) + get_visible_rows_offset());
}

void TextEdit::_scroll_moved(double p_value) {
	if (updating_scrolls) {
		return;
	}
	if (_h_shown()) {
		cursor.x_offset = int(_h_value());
	}
	if (_v_shown()) {
		// The bar's value counts visible rows from the top: the first line
		// shown is the one whose rows hold that row, and first_wrap which of
		// its rows it is.
		int v = int(std::floor(_v_value()));
		int sum = 0;
		int line = 0;
		for (line = 0; line < text.size(); line++) {
			if (!text.is_hidden(line)) {
				sum += 1 + times_line_wraps(line);
				if (v < sum) {
					break;
				}
			}
		}
		// A value at or past the last row names the last line.
		line = MIN(line, text.size() - 1);
		int wraps = times_line_wraps(line);
		cursor.first_line = line;
		cursor.first_wrap = CLAMP(wraps + v - sum + 1, 0, wraps);
	}
	update();
}

// A handler of a bar's signals ("resized", "visibility_changed", "changed",
// "value_changed") may free the editor with its bars: that free waits for
// the update to end.
void TextEdit::_update_scrollbars() {
	const CallOutScope call_out(this);
	Size2 size = get_size();
	// A bar a script freed is left out: its axis stays where it is. One
	// freed by a step's handlers ends the update, and the bars are heard
	// again.
	const auto v_gone = [&]() {
		if (!_v_bar()) {
			updating_scrolls = false;
			return true;
		}
		return false;
	};
	const auto h_gone = [&]() {
		if (!_h_bar()) {
			updating_scrolls = false;
			return true;
		}
		return false;
	};
	Size2 hmin = _h_bar() ? _h_bar()->get_combined_minimum_size() : Size2();
	Size2 vmin = _v_bar() ? _v_bar()->get_combined_minimum_size() : Size2();
	float top = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_TOP) : 0;
	float bottom = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_BOTTOM) : 0;

	if (_v_bar()) {
		_v_bar()->set_begin(Point2(size.x - vmin.x, top));
	}
	if (_v_bar()) {
		_v_bar()->set_end(Point2(size.x, size.y - top - bottom));
	}
	if (_h_bar()) {
		_h_bar()->set_begin(Point2(0, size.y - hmin.y));
	}
	if (_h_bar()) {
		_h_bar()->set_end(Point2(size.x - vmin.x, size.y));
	}

	int visible_rows = get_visible_rows();
	int total_rows = get_total_visible_rows();
	// Scrolling past the end lets the last line reach the top of the view.
	if (scroll_past_end_of_file_enabled) {
		total_rows += visible_rows - 1;
	}

	int total_width = int(vmin.x + text.get_max_width(true));
	if (line_numbers) {
		total_width += cache.line_number_w;
	}
	if (draw_breakpoint_gutter) {
		total_width += cache.breakpoint_gutter_width;
	}
	if (draw_fold_gutter) {
		total_width += cache.fold_gutter_width;
	}
	float min_w = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().x : 0;
	int visible_width = int(size.x - min_w);

	updating_scrolls = true;
	if (!_v_bar()) {
		// No bar: the view stays where it is.
	} else if (total_rows > visible_rows) {
		_v_bar()->show();
		if (v_gone()) {
			return;
		}
		_v_bar()->set_max(total_rows + get_visible_rows_offset());
		if (v_gone()) {
			return;
		}
		_v_bar()->set_page(visible_rows + get_visible_rows_offset());
		if (v_gone()) {
			return;
		}
		// Smooth scrolling moves in quarter rows; otherwise the bar snaps to whole rows.
		_v_bar()->set_step(smooth_scroll_enabled ? 0.25 : 1);
		if (v_gone()) {
			return;
		}
		_set_v_scroll_value(_v_value());
	} else {
		cursor.first_line = 0;
		cursor.first_wrap = 0;
		_v_bar()->set_value(0);
		if (v_gone()) {
			return;
		}
		_v_bar()->hide();
	}

	if (!_h_bar()) {
		// No bar: the view stays where it is.
	} else if (total_width > visible_width && !wrap_enabled) {
		_h_bar()->show();
		if (h_gone()) {
			return;
		}
		_h_bar()->set_max(total_width);
		if (h_gone()) {
			return;
		}
		_h_bar()->set_page(visible_width);
		if (h_gone()) {
			return;
		}
		if (cursor.x_offset > total_width - visible_width) {
			cursor.x_offset = total_width - visible_width;
		}
		// x_offset is whole pixels; the bar keeps its fraction unless the two
		// are a pixel or more apart.
		if (std::fabs(_h_value() - double(cursor.x_offset)) >= 1) {
			_h_bar()->set_value(cursor.x_offset);
		}
	} else {
		cursor.x_offset = 0;
		_h_bar()->set_value(0);
		if (h_gone()) {
			return;
		}
		_h_bar()->hide();
	}
	updating_scrolls = false;
}

// A wheel step while a smooth scroll runs adds to its target; a step the
// other way starts again from where the view is. Steps under a row jump
// at once, so that the physics tick is only asked for when there is a
// way to go.
void TextEdit::_scroll_up(real_t p_delta) {
	if (scrolling && smooth_scroll_enabled && (target_v_scroll - _v_value() >= 0)) {
		scrolling = false;
	}
	if (scrolling) {
		target_v_scroll = target_v_scroll - p_delta;
	} else {
		target_v_scroll = _v_value() - p_delta;
	}
	if (smooth_scroll_enabled) {
		if (target_v_scroll <= 0) {
			target_v_scroll = 0;
		}
		if (std::fabs(target_v_scroll - _v_value()) < 1) {
			_v_set(target_v_scroll);
		} else {
			scrolling = true;
			set_physics_process_internal(true);
		}
	} else {
		_set_v_scroll_value(target_v_scroll);
	}
}

void TextEdit::_scroll_down(real_t p_delta) {
	if (scrolling && smooth_scroll_enabled && (target_v_scroll - _v_value() < 0)) {
		scrolling = false;
	}
	if (scrolling) {
		target_v_scroll = target_v_scroll + p_delta;
	} else {
		target_v_scroll = _v_value() + p_delta;
	}
	if (smooth_scroll_enabled) {
		int max_v = int(std::round(_v_max() - _v_page()));
		if (target_v_scroll > max_v) {
			target_v_scroll = max_v;
		}
		if (std::fabs(target_v_scroll - _v_value()) < 1) {
			_v_set(target_v_scroll);
		} else {
			scrolling = true;
			set_physics_process_internal(true);
		}
	} else {
		_set_v_scroll_value(target_v_scroll);
	}
}

// Ctrl+Up and Ctrl+Down move the view a row and keep the caret inside it
// (the caret stays put while a selection is held).
void TextEdit::_scroll_lines_up() {
	const CallOutScope call_out(this);
	scrolling = false;
	_set_v_scroll_value(_v_value() - 1);
	if (!selection.active) {
		int cur_line = cursor.line;
		int cur_wrap = get_cursor_wrap_index();
		int last_line = get_last_visible_line();
		int last_wrap = get_last_visible_line_wrap_index();
		if (cur_line > last_line || (cur_line == last_line && cur_wrap > last_wrap)) {
			cursor_set_line(last_line, false, false, last_wrap);
		}
	}
}

void TextEdit::_scroll_lines_down() {
	const CallOutScope call_out(this);
	scrolling = false;
	_set_v_scroll_value(_v_value() + 1);
	if (!selection.active) {
		int cur_line = cursor.line;
		int cur_wrap = get_cursor_wrap_index();
		int first_line = get_first_visible_line();
		int first_wrap = cursor.first_wrap;
		if (cur_line < first_line || (cur_line == first_line && cur_wrap < first_wrap)) {
			cursor_set_line(first_line, false, false, first_wrap);
		}
	}
}

// A smooth scroll at no speed, or away from its target, would never end.
void TextEdit::set_v_scroll_speed(float p_speed) {
	FAIL_IF(!std::isfinite(p_speed));
	FAIL_IF(p_speed <= 0);
	v_scroll_speed = p_speed;
}

void TextEdit::set_smooth_scroll_enabled(bool p_enable) {
	if (VScrollBar *bar = _v_bar()) {
		bar->set_smooth_scroll_enabled(p_enable);
	}
	smooth_scroll_enabled = p_enable;
}

int TextEdit::_text_area_width() const {
	float min_w = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().x : 0;
	int width = int(get_size().x - min_w - cache.line_number_w - cache.breakpoint_gutter_width - cache.fold_gutter_width);
	if (_v_shown()) {
		width = int(width - _v_bar()->get_combined_minimum_size().x);
	}
	return width;
}

void TextEdit::adjust_viewport_to_cursor() {
	const CallOutScope call_out(this);
	scrolling = false;
	int cur_line = cursor.line;
	int cur_wrap = get_cursor_wrap_index();
	int first_line = get_first_visible_line();
	int first_wrap = cursor.first_wrap;
	int last_line = get_last_visible_line();
	int last_wrap = get_last_visible_line_wrap_index();

	// The least scroll that shows the caret: above the view it becomes the
	// first row, below it the last.
	if (cur_line < first_line || (cur_line == first_line && cur_wrap < first_wrap)) {
		_set_v_scroll_value(get_scroll_pos_for_line(cur_line, cur_wrap));
	} else if (cur_line > last_line || (cur_line == last_line && cur_wrap > last_wrap)) {
		set_line_as_last_visible(cur_line, cur_wrap);
	}

	int visible_width = _text_area_width();
	if (wrap_enabled) {
		cursor.x_offset = 0;
	} else {
		int x = get_column_x_offset(cursor.column, text[cursor.line]);
		// Sideways the caret keeps some room from the right edge, so the
		// character after it shows too.
		if (x > cursor.x_offset + visible_width - TEXT_EDIT_CARET_RIGHT_ROOM) {
			cursor.x_offset = x - (visible_width - TEXT_EDIT_CARET_RIGHT_ROOM) + 1;
		}
		if (x < cursor.x_offset) {
			cursor.x_offset = x;
		}
	}
	_h_set(cursor.x_offset);
	update();
}

void TextEdit::center_viewport_to_cursor() {
	const CallOutScope call_out(this);
	scrolling = false;
	if (is_line_hidden(cursor.line)) {
		unfold_line(cursor.line);
	}
	set_line_as_center_visible(cursor.line, get_cursor_wrap_index());

	int visible_width = _text_area_width();
	if (wrap_enabled) {
		cursor.x_offset = 0;
	} else {
		int x = get_column_x_offset_for_line(cursor.column, cursor.line);
		if (x > cursor.x_offset + visible_width - TEXT_EDIT_CARET_RIGHT_ROOM) {
			cursor.x_offset = x - (visible_width - TEXT_EDIT_CARET_RIGHT_ROOM) + 1;
		}
		if (x < cursor.x_offset) {
			cursor.x_offset = x;
		}
	}
	_h_set(cursor.x_offset);
	update();
}

// ---------------------------------------------------------------------------
// Caret and selection.

// The caret to a line, then a column, the view following.
void TextEdit::_caret_to(int p_line, int p_column, bool p_can_be_hidden) {
	cursor_set_line(p_line, true, p_can_be_hidden);
	cursor_set_column(p_column);
}

void TextEdit::cursor_set_line(int p_row, bool p_adjust_viewport, bool p_can_be_hidden, int p_wrap_index) {
	const CallOutScope call_out(this);
	if (setting_line) {
		return;
	}
	setting_line = true;
	int row = MAX(p_row, 0);
	if (row >= text.size()) {
		row = text.size() - 1;
	}
	// A folded line takes no caret: the next shown line below takes it, or
	// failing that the one above.
	if (!p_can_be_hidden && text.is_hidden(row)) {
		int found = -1;
		for (int i = row; i < text.size(); i++) {
			if (!text.is_hidden(i)) {
				found = i;
				break;
			}
		}
		if (found < 0) {
			for (int i = row - 1; i >= 0; i--) {
				if (!text.is_hidden(i)) {
					found = i;
					break;
				}
			}
		}
		if (found < 0) {
			REPORT_WARNING(String("Cursor set to hidden line ") + itos(row) + " and there are no nonhidden lines.");
		} else {
			row = found;
		}
	}
	cursor.line = row;

	int wrap_index = p_wrap_index;
	if (wrap_enabled && wrap_index < 0) {
		wrap_index = 0;
	}
	// The column comes from last_fit_x, the caret's x when it last moved
	// sideways, so moving up and down through short lines comes back to the
	// same column on long ones.
	int column = get_char_pos_for_line(cursor.last_fit_x, row, wrap_index);
	if (wrap_enabled && wrap_index < times_line_wraps(row)) {
		Vector<String> rows = get_wrap_rows_text(row);
		int row_end = 0;
		for (int i = 0; i <= wrap_index && i < rows.size(); i++) {
			row_end += rows[i].length();
		}
		// A column at the end of a wrapped row is the start of the next row:
		// step back one so the caret stays on the row asked for.
		if (column >= row_end) {
			column--;
		}
	}
	cursor.column = MAX(column, 0);

	if (p_adjust_viewport) {
		// The view moves the bars, whose handlers may free the editor.
		adjust_viewport_to_cursor();
	}
	setting_line = false;
	_queue_cursor_changed();
}

void TextEdit::cursor_set_column(int p_col, bool p_adjust_viewport) {
	const CallOutScope call_out(this);
	cursor.column = MAX(p_col, 0);
	int len = text[cursor.line].length();
	if (cursor.column > len) {
		cursor.column = len;
	}
	// A sideways move sets the x that up and down moves keep to.
	cursor.last_fit_x = get_column_x_offset_for_line(cursor.column, cursor.line);
	if (p_adjust_viewport) {
		adjust_viewport_to_cursor();
	}
	_queue_cursor_changed();
}

// A negative line is refused with an index report (the selection stays as
// it was); lines past the end mean the last line.
void TextEdit::select(int p_from_line, int p_from_column, int p_to_line, int p_to_column) {
	if (p_from_line < 0) {
		FAIL_INDEX(p_from_line, text.size());
	}
	if (p_to_line < 0) {
		FAIL_INDEX(p_to_line, text.size());
	}
	if (p_from_line >= text.size()) {
		p_from_line = text.size() - 1;
	}
	if (p_to_line >= text.size()) {
		p_to_line = text.size() - 1;
	}
	p_from_column = CLAMP(p_from_column, 0, text[p_from_line].length());
	p_to_column = CLAMP(p_to_column, 0, text[p_to_line].length());

	selection.from_line = p_from_line;
	selection.from_column = p_from_column;
	selection.to_line = p_to_line;
	selection.to_column = p_to_column;
	selection.active = true;

	// The selection is kept in document order; shift_selection says
	// whether its moving end (the one a shift-click moves) is the end.
	if (selection.from_line == selection.to_line) {
		if (selection.from_column == selection.to_column) {
			selection.active = false;
		} else if (selection.from_column > selection.to_column) {
			selection.shift_selection = false;
			SWAP(selection.from_column, selection.to_column);
		} else {
			selection.shift_selection = true;
		}
	}
	if (selection.from_line > selection.to_line) {
		selection.shift_selection = false;
		SWAP(selection.from_line, selection.to_line);
		SWAP(selection.from_column, selection.to_column);
	} else if (selection.from_line < selection.to_line) {
		selection.shift_selection = true;
	}
	update();
}

void TextEdit::select_all() {
	int last_line = text.size() - 1;
	if (last_line == 0 && text[0].length() == 0) {
		return;
	}
	selection.active = true;
	selection.from_line = 0;
	selection.from_column = 0;
	selection.selecting_line = 0;
	selection.selecting_column = 0;
	selection.to_line = last_line;
	selection.to_column = text[last_line].length();
	selection.selecting_mode = SELECTION_MODE_SHIFT;
	selection.shift_selection = true;
	cursor_set_line(selection.to_line, false);
	cursor_set_column(selection.to_column, false);
	update();
}

void TextEdit::deselect() {
	selection.active = false;
	update();
}

int TextEdit::get_selection_from_line() const {
	FAIL_IF_V(!selection.active, -1);
	return selection.from_line;
}

int TextEdit::get_selection_from_column() const {
	FAIL_IF_V(!selection.active, -1);
	return selection.from_column;
}

int TextEdit::get_selection_to_line() const {
	FAIL_IF_V(!selection.active, -1);
	return selection.to_line;
}

int TextEdit::get_selection_to_column() const {
	FAIL_IF_V(!selection.active, -1);
	return selection.to_column;
}

// A shift-move anchors the selection at the caret where it starts, unless
// a selection is already being made; _post_shift_selection then selects
// from the anchor to where the caret went.
void TextEdit::_pre_shift_selection() {
	if (!selection.active || selection.selecting_mode == SELECTION_MODE_NONE) {
		selection.selecting_line = cursor.line;
		selection.selecting_column = cursor.column;
		selection.active = true;
	}
	selection.selecting_mode = SELECTION_MODE_SHIFT;
}

void TextEdit::_post_shift_selection() {
	if (selection.active && selection.selecting_mode == SELECTION_MODE_SHIFT) {
		select(selection.selecting_line, selection.selecting_column, cursor.line, cursor.column);
		update();
	}
	selection.selecting_text = true;
}

int TextEdit::get_char_pos_for(int p_px, const String &p_text) const {
	int x = 0;
	int len = p_text.length();
	const CharType *chars = p_text.ptr();
	for (int i = 0; i < len; i++) {
		int w = text.get_char_width(chars[i], chars[i + 1], x);
		// A click in a glyph's left half puts the caret before it, in its right
		// half after it.
		if (p_px < w / 2 + x) {
			return i;
		}
		x += w;
	}
	return len;
}

int TextEdit::get_column_x_offset(int p_char, const String &p_text) const {
	if (p_char <= 0) {
		return 0;
	}
	int x = 0;
	int len = MIN(p_char, p_text.length());
	const CharType *chars = p_text.ptr();
	for (int i = 0; i < len; i++) {
		x += text.get_char_width(chars[i], chars[i + 1], x);
	}
	return x;
}

int TextEdit::get_char_pos_for_line(int p_px, int p_line, int p_wrap_index) const {
	FAIL_INDEX_V(p_line, text.size(), 0);
	if (!line_wraps(p_line)) {
		return get_char_pos_for(p_px, text[p_line]);
	}
	Vector<String> rows = get_wrap_rows_text(p_line);
	int wrap = CLAMP(p_wrap_index, 0, rows.size() - 1);
	int px = p_px;
	// Rows after a wrapped line's first are indented: the x is measured from
	// the indent.
	if (wrap > 0) {
		px -= _text_indent_px(p_line);
	}
	int before = 0;
	for (int i = 0; i < wrap; i++) {
		before += rows[i].length();
	}
	return get_char_pos_for(px, rows[wrap]) + before;
}

int TextEdit::get_column_x_offset_for_line(int p_char, int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), 0);
	if (!line_wraps(p_line)) {
		return get_column_x_offset(p_char, text[p_line]);
	}
	Vector<String> rows = get_wrap_rows_text(p_line);
	int sum = 0;
	int row = rows.size() - 1;
	int before = 0;
	// The row that holds the column: the first whose end passes it. A column
	// at the very end belongs to the last row.
	for (int i = 0; i < rows.size(); i++) {
		if (sum + rows[i].length() > p_char) {
			row = i;
			break;
		}
		sum += rows[i].length();
	}
	for (int i = 0; i < row; i++) {
		before += rows[i].length();
	}
	int x = get_column_x_offset(p_char - before, rows[row]);
	if (row > 0) {
		x += _text_indent_px(p_line);
	}
	return x;
}

void TextEdit::_get_mouse_pos(const Vector2i &p_mouse, int &r_row, int &r_col) const {
	float top = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_TOP) : 0;
	float left = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_LEFT) : 0;
	float rows = (p_mouse.y - top) / float(get_row_height());
	// A smooth-scrolled view starts part-way into its first row.
	rows += get_v_scroll_offset();
	int first = get_first_visible_line();
	int wrap = 0;
	int line;
	// With wraps or folds the row under the mouse is found by walking rows
	// from the first visible line, upwards for a point above the text area
	// (a drag past its top).
	if (!wrap_enabled && !hiding_enabled) {
		line = int(first + std::floor(rows));
	} else if (rows < 0) {
		line = first - (num_lines_from_rows(first, cursor.first_wrap, int(rows - 1), wrap) - 1);
	} else {
		line = first + num_lines_from_rows(first, cursor.first_wrap, int(rows + 1), wrap) - 1;
	}
	line = MAX(line, 0);
	// Below the last line is the end of the document.
	if (line >= text.size()) {
		r_row = text.size() - 1;
		r_col = text[r_row].length();
		return;
	}
	int x = int(p_mouse.x - (cache.breakpoint_gutter_width + cache.line_number_w) - cache.fold_gutter_width - left) + cursor.x_offset;
	int col = get_char_pos_for_line(x, line, wrap);
	if (wrap_enabled && wrap < times_line_wraps(line)) {
		Vector<String> wrap_rows = get_wrap_rows_text(line);
		int row_end = 0;
		for (int i = 0; i <= wrap && i < wrap_rows.size(); i++) {
			row_end += wrap_rows[i].length();
		}
		// As for the caret: the end of a wrapped row belongs to the next row.
		if (col >= row_end) {
			col--;
		}
	}
	r_row = line;
	r_col = col;
}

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
			select(p_line, TEXT_EDIT_LINE_END, selection.to_line, selection.to_column);
		} else if (to_hidden) {
			select(selection.from_line, selection.from_column, p_line, TEXT_EDIT_LINE_END);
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
				bool before_ok = pos == 0 || !text_edit_is_word_char(text_line[pos - 1]);
				bool after_ok = pos + key_len >= text_line.length() || !text_edit_is_word_char(text_line[pos + key_len]);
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
		result.resize(2);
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
		bool before_ok = col == 0 || !text_edit_is_word_char(p_search[col - 1]);
		int end = col + p_key.length();
		bool after_ok = end >= p_search.length() || !text_edit_is_word_char(p_search[end]);
		if (before_ok && after_ok) {
			return col;
		}
		col = match_case ? p_search.find(p_key, col + 1) : p_search.findn(p_key, col + 1);
	}
	return -1;
}

// ---------------------------------------------------------------------------
// Theme cache, notifications and construction.

void TextEdit::_update_caches() {
	cache.style_normal = get_stylebox("normal");
	cache.style_focus = get_stylebox("focus");
	cache.style_readonly = get_stylebox("read_only");
	cache.completion_background_color = get_color("completion_background_color");
	cache.completion_selected_color = get_color("completion_selected_color");
	cache.completion_existing_color = get_color("completion_existing_color");
	cache.completion_font_color = get_color("completion_font_color");
	cache.font = get_font("font");
	cache.caret_color = get_color("caret_color");
	cache.caret_background_color = get_color("caret_background_color");
	cache.line_number_color = get_color("line_number_color");
	cache.safe_line_number_color = get_color("safe_line_number_color");
	cache.font_color = get_color("font_color");
	cache.font_color_selected = get_color("font_selected_color");
	cache.keyword_color = get_color("keyword_color");
	cache.function_color = get_color("function_color");
	cache.member_variable_color = get_color("member_variable_color");
	cache.number_color = get_color("number_color");
	cache.selection_color = get_color("selection_color");
	cache.mark_color = get_color("mark_color");
	cache.current_line_color = get_color("current_line_color");
	cache.line_length_guideline_color = get_color("line_length_guideline_color");
	cache.breakpoint_color = get_color("breakpoint_color");
	cache.code_folding_color = get_color("code_folding_color");
	cache.brace_mismatch_color = get_color("brace_mismatch_color");
	cache.word_highlighted_color = get_color("word_highlighted_color");
	cache.search_result_color = get_color("search_result_color");
	cache.search_result_border_color = get_color("search_result_border_color");
	cache.symbol_color = get_color("symbol_color");
	cache.background_color = get_color("background_color");
	cache.line_spacing = get_constant("line_spacing");
	cache.tab_icon = get_icon("tab");
	cache.folded_icon = get_icon("GuiTreeArrowRight", "EditorIcons");
	cache.can_fold_icon = get_icon("GuiTreeArrowDown", "EditorIcons");
	cache.folded_eol_icon = get_icon("GuiEllipsis", "EditorIcons");
	text.set_font(cache.font);
	if (syntax_highlighter) {
		syntax_highlighter->_update_cache();
	}
}

void TextEdit::_notification(int p_what) {
	const CallOutScope call_out(this);
	switch (p_what) {
		case MainLoop::NOTIFICATION_WM_FOCUS_IN:
			window_has_focus = true;
			draw_caret = true;
			update();
			break;
		case MainLoop::NOTIFICATION_WM_FOCUS_OUT:
			window_has_focus = false;
			draw_caret = false;
			update();
			break;
		case NOTIFICATION_ENTER_TREE:
			_update_caches();
			if (cursor_changed_dirty) {
				MessageQueue::get_singleton()->push_call(this, "_cursor_changed_emit");
			}
			if (text_changed_dirty) {
				MessageQueue::get_singleton()->push_call(this, "_text_changed_emit");
			}
			_update_wrap_at();
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			if (!_v_bar()) {
				// Nothing to scroll smoothly without the bar.
				scrolling = false;
				set_physics_process_internal(false);
				break;
			}
			double value = _v_value();
			if (scrolling && target_v_scroll != value) {
				// The bar rounds to quarter rows: the scroll goes on from its own
				// unrounded position while the bar still shows it, or a slow scroll
				// would be rounded back to where it was on every tick.
				double from = value;
				if (std::fabs(smooth_v_scroll - value) <= _v_step() / 2) {
					from = smooth_v_scroll;
				}
				double dist = target_v_scroll - from;
				// Smooth scrolling moves at a fixed speed in rows a second towards its
				// target, on the physics tick so that the speed does not depend on the
				// frame rate; the last step lands on the target exactly.
				double step = v_scroll_speed * get_physics_process_delta_time() * (dist < 0 ? -1 : 1);
				if (std::fabs(step) >= std::fabs(dist)) {
					set_v_scroll(target_v_scroll);
					scrolling = false;
					set_physics_process_internal(false);
				} else {
					smooth_v_scroll = from + step;
					set_v_scroll(smooth_v_scroll);
				}
			} else {
				scrolling = false;
				set_physics_process_internal(false);
			}
		} break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_RESIZED: {
			_update_scrollbars();
			call_deferred("_update_wrap_at");
		} break;
		case NOTIFICATION_FOCUS_ENTER: {
			if (!caret_blink_enabled) {
				draw_caret = true;
			}
			OS::get_singleton()->set_ime_active(true);
			int row_height = get_row_height();
			// The input method's window only needs to open near the caret: a square
			// cell a character is close enough.
			OS::get_singleton()->set_ime_position(get_global_position() + Point2(cursor.column * row_height, cursor.line * row_height));
			if (OS::get_singleton()->has_virtual_keyboard()) {
				OS::get_singleton()->show_virtual_keyboard(get_text(), get_global_rect());
			}
		} break;
		case NOTIFICATION_FOCUS_EXIT:
			OS::get_singleton()->set_ime_position(Point2());
			OS::get_singleton()->set_ime_active(false);
			ime_text = String();
			ime_selection = Point2();
			if (OS::get_singleton()->has_virtual_keyboard()) {
				OS::get_singleton()->hide_virtual_keyboard();
			}
			break;
		case NOTIFICATION_THEME_CHANGED:
			_update_caches();
			_update_wrap_at();
			break;
		case MainLoop::NOTIFICATION_OS_IME_UPDATE:
			if (has_focus()) {
				ime_text = OS::get_singleton()->get_ime_text();
				ime_selection = OS::get_singleton()->get_ime_selection();
				update();
			}
			break;
		default:
			break;
	}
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

void TextEdit::set_brace_matching(bool p_enabled) {
	brace_matching_enabled = p_enabled;
	update();
}

void TextEdit::set_scroll_past_end_of_file(bool p_enabled) {
	scroll_past_end_of_file_enabled = p_enabled;
	update();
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

	Rect2 whole(Point2(), size);
	if (cache.style_normal.is_valid()) {
		cache.style_normal->draw(ci, whole);
	}
	int rx = 0;
	int ry = 0;
	if (readonly) {
		if (cache.style_readonly.is_valid()) {
			cache.style_readonly->draw(ci, whole);
			// The text moves in by half the read-only box's top-left margins,
			// as a hint of its border; the normal margins still place it.
			rx = int(cache.style_readonly->get_offset().x / 2);
			ry = int(cache.style_readonly->get_offset().y / 2);
		}
		draw_caret = false;
	}
	if (has_focus() && cache.style_focus.is_valid()) {
		cache.style_focus->draw(ci, whole);
	}
	if (syntax_coloring && cache.background_color.a > 0.01) {
		vs->canvas_item_add_rect(ci, whole, cache.background_color);
	}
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
	String line_num_padding = line_numbers_zero_padded ? "0" : " ";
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
				if (text.is_breakpoint(line) && !draw_breakpoint_gutter) {
					vs->canvas_item_add_rect(ci, Rect2(xmargin_beg + rx, ofs_y, xmargin_end - xmargin_beg, row_height), cache.breakpoint_color);
				}
				if (text.is_breakpoint(line) && draw_breakpoint_gutter) {
					int vgap = row_height * TEXT_EDIT_MARKER_ROW_GAP_PERCENT / 100;
					int hgap = cache.breakpoint_gutter_width * TEXT_EDIT_MARKER_GUTTER_GAP_PERCENT / 100;
					Color marker = cache.breakpoint_color;
					marker.a = 1;
					vs->canvas_item_add_rect(ci, Rect2(left_margin + hgap - 2, ofs_y + vgap, cache.breakpoint_gutter_width - 2 * hgap, row_height - 2 * vgap), marker);
				}
				if (draw_fold_gutter) {
					int hgap = cache.fold_gutter_width * TEXT_EDIT_MARKER_GUTTER_GAP_PERCENT / 100;
					int gutter_left = int(left_margin + cache.breakpoint_gutter_width + cache.line_number_w);
					if (is_folded(line) && cache.folded_icon.is_valid()) {
						int down_width = cache.can_fold_icon.is_valid() ? cache.can_fold_icon->get_width() : 0;
						Point2 pos(gutter_left + hgap - down_width / 2 + rx, ofs_y + (row_height - cache.folded_icon->get_height()) / 2);
						cache.folded_icon->draw(ci, pos, cache.code_folding_color);
					} else if (can_fold(line) && cache.can_fold_icon.is_valid()) {
						Point2 pos(gutter_left - cache.can_fold_icon->get_width() / 2 - hgap + 3 + rx, ofs_y + (row_height - cache.can_fold_icon->get_height()) / 2);
						cache.can_fold_icon->draw(ci, pos, cache.code_folding_color);
					}
				}
				if (cache.line_number_w) {
					String number = itos(line + 1);
					while (number.length() < line_number_digits) {
						number = line_num_padding + number;
					}
					Point2 pos(left_margin + cache.breakpoint_gutter_width + rx, int((row_height - font_height) / 2 + ofs_y) + ascent);
					font->draw(ci, pos, number, text.is_safe(line) ? cache.safe_line_number_color : cache.line_number_color);
				}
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
					// Text the input method is still composing is drawn at the caret,
					// underlined (thicker where the method has it selected), and pushes the
					// rest of the row right; it is not in the document until committed.
					if (ime_text.length() > 0) {
						for (int k = 0; k < ime_text.length(); k++) {
							CharType ime_next = k + 1 < ime_text.length() ? ime_text[k + 1] : 0;
							int w = int(font->get_char_size(ime_text[k], ime_next).x);
							if (char_margin + char_ofs + w >= xmargin_end) {
								break;
							}
							bool selected = k >= ime_selection.x && k < ime_selection.x + ime_selection.y;
							vs->canvas_item_add_rect(ci, Rect2(char_margin + char_ofs + rx, ofs_y + row_height, w, selected ? 3 : 1), color);
							drawer.draw_char(ci, Point2(char_margin + char_ofs + rx, ofs_y + ascent), ime_text[k], ime_next, color);
							char_ofs += w;
						}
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
				if (ime_text.length() > 0) {
					for (int k = 0; k < ime_text.length(); k++) {
						CharType ime_next = k + 1 < ime_text.length() ? ime_text[k + 1] : 0;
						int w = int(font->get_char_size(ime_text[k], ime_next).x);
						if (char_margin + char_ofs + w >= xmargin_end) {
							break;
						}
						bool selected = k >= ime_selection.x && k < ime_selection.x + ime_selection.y;
						vs->canvas_item_add_rect(ci, Rect2(char_margin + char_ofs + rx, ofs_y + row_height, w, selected ? 3 : 1), current_color);
						drawer.draw_char(ci, Point2(char_margin + char_ofs + rx, ofs_y + ascent), ime_text[k], ime_next, current_color);
						char_ofs += w;
					}
				}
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

void TextEdit::_bind_methods() {
	ClassDB::bind_method("_gui_input", &TextEdit::_gui_input);
	ClassDB::bind_method("_scroll_moved", &TextEdit::_scroll_moved);
	ClassDB::bind_method("_cursor_changed_emit", &TextEdit::_cursor_changed_emit);
	ClassDB::bind_method("_text_changed_emit", &TextEdit::_text_changed_emit);
	ClassDB::bind_method("_push_current_op", &TextEdit::_push_current_op);
	ClassDB::bind_method("_click_selection_held", &TextEdit::_click_selection_held);
	ClassDB::bind_method("_toggle_draw_caret", &TextEdit::_toggle_draw_caret);
	ClassDB::bind_method("_v_scroll_input", &TextEdit::_v_scroll_input);
	ClassDB::bind_method("_update_wrap_at", &TextEdit::_update_wrap_at);

	ClassDB::bind_method("set_text", &TextEdit::set_text);
	ClassDB::bind_method("insert_text_at_cursor", &TextEdit::insert_text_at_cursor);
	ClassDB::bind_method("get_line_count", &TextEdit::get_line_count);
	ClassDB::bind_method("get_text", &TextEdit::get_text);
	ClassDB::bind_method("get_line", &TextEdit::get_line);

	ClassDB::bind_method("cursor_set_column", &TextEdit::cursor_set_column, true);
	ClassDB::bind_method("cursor_set_line", &TextEdit::cursor_set_line, true, true, 0);
	ClassDB::bind_method("cursor_get_column", &TextEdit::cursor_get_column);
	ClassDB::bind_method("cursor_get_line", &TextEdit::cursor_get_line);
	ClassDB::bind_method("cursor_set_blink_enabled", &TextEdit::cursor_set_blink_enabled);
	ClassDB::bind_method("cursor_get_blink_enabled", &TextEdit::cursor_get_blink_enabled);
	ClassDB::bind_method("cursor_set_blink_speed", &TextEdit::cursor_set_blink_speed);
	ClassDB::bind_method("cursor_get_blink_speed", &TextEdit::cursor_get_blink_speed);
	ClassDB::bind_method("cursor_set_block_mode", &TextEdit::cursor_set_block_mode);
	ClassDB::bind_method("cursor_is_block_mode", &TextEdit::cursor_is_block_mode);
	ClassDB::bind_method("set_right_click_moves_caret", &TextEdit::set_right_click_moves_caret);
	ClassDB::bind_method("is_right_click_moving_caret", &TextEdit::is_right_click_moving_caret);
	ClassDB::bind_method("set_readonly", &TextEdit::set_readonly);
	ClassDB::bind_method("is_readonly", &TextEdit::is_readonly);
	ClassDB::bind_method("set_wrap_enabled", &TextEdit::set_wrap_enabled);
	ClassDB::bind_method("is_wrap_enabled", &TextEdit::is_wrap_enabled);
	ClassDB::bind_method("set_context_menu_enabled", &TextEdit::set_context_menu_enabled);
	ClassDB::bind_method("is_context_menu_enabled", &TextEdit::is_context_menu_enabled);
	ClassDB::bind_method("cut", &TextEdit::cut);
	ClassDB::bind_method("copy", &TextEdit::copy);
	ClassDB::bind_method("paste", &TextEdit::paste);
	ClassDB::bind_method("select", &TextEdit::select);
	ClassDB::bind_method("select_all", &TextEdit::select_all);
	ClassDB::bind_method("deselect", &TextEdit::deselect);
	ClassDB::bind_method("is_selection_active", &TextEdit::is_selection_active);
	ClassDB::bind_method("get_selection_from_line", &TextEdit::get_selection_from_line);
	ClassDB::bind_method("get_selection_from_column", &TextEdit::get_selection_from_column);
	ClassDB::bind_method("get_selection_to_line", &TextEdit::get_selection_to_line);
	ClassDB::bind_method("get_selection_to_column", &TextEdit::get_selection_to_column);
	ClassDB::bind_method("get_selection_text", &TextEdit::get_selection_text);
	ClassDB::bind_method("get_word_under_cursor", &TextEdit::get_word_under_cursor);
	ClassDB::bind_method("search", &TextEdit::_search_bind);
	ClassDB::bind_method("undo", &TextEdit::undo);
	ClassDB::bind_method("redo", &TextEdit::redo);
	ClassDB::bind_method("clear_undo_history", &TextEdit::clear_undo_history);
	ClassDB::bind_method("set_show_line_numbers", &TextEdit::set_show_line_numbers);
	ClassDB::bind_method("is_show_line_numbers_enabled", &TextEdit::is_show_line_numbers_enabled);
	ClassDB::bind_method("set_breakpoint_gutter_enabled", &TextEdit::set_breakpoint_gutter_enabled);
	ClassDB::bind_method("is_breakpoint_gutter_enabled", &TextEdit::is_breakpoint_gutter_enabled);
	ClassDB::bind_method("set_hiding_enabled", &TextEdit::set_hiding_enabled);
	ClassDB::bind_method("is_hiding_enabled", &TextEdit::is_hiding_enabled);
	ClassDB::bind_method("set_line_as_hidden", &TextEdit::set_line_as_hidden);
	ClassDB::bind_method("is_line_hidden", &TextEdit::is_line_hidden);
	ClassDB::bind_method("fold_all_lines", &TextEdit::fold_all_lines);
	ClassDB::bind_method("unhide_all_lines", &TextEdit::unhide_all_lines);
	ClassDB::bind_method("fold_line", &TextEdit::fold_line);
	ClassDB::bind_method("unfold_line", &TextEdit::unfold_line);
	ClassDB::bind_method("toggle_fold_line", &TextEdit::toggle_fold_line);
	ClassDB::bind_method("can_fold", &TextEdit::can_fold);
	ClassDB::bind_method("is_folded", &TextEdit::is_folded);
	ClassDB::bind_method("set_highlight_all_occurrences", &TextEdit::set_highlight_all_occurrences);
	ClassDB::bind_method("is_highlight_all_occurrences_enabled", &TextEdit::is_highlight_all_occurrences_enabled);
	ClassDB::bind_method("set_override_selected_font_color", &TextEdit::set_override_selected_font_color);
	ClassDB::bind_method("is_overriding_selected_font_color", &TextEdit::is_overriding_selected_font_color);
	ClassDB::bind_method("set_syntax_coloring", &TextEdit::set_syntax_coloring);
	ClassDB::bind_method("is_syntax_coloring_enabled", &TextEdit::is_syntax_coloring_enabled);
	ClassDB::bind_method("set_highlight_current_line", &TextEdit::set_highlight_current_line);
	ClassDB::bind_method("is_highlight_current_line_enabled", &TextEdit::is_highlight_current_line_enabled);
	ClassDB::bind_method("set_smooth_scroll_enable", &TextEdit::set_smooth_scroll_enabled);
	ClassDB::bind_method("is_smooth_scroll_enabled", &TextEdit::is_smooth_scroll_enabled);
	ClassDB::bind_method("set_v_scroll_speed", &TextEdit::set_v_scroll_speed);
	ClassDB::bind_method("get_v_scroll_speed", &TextEdit::get_v_scroll_speed);
	ClassDB::bind_method("add_keyword_color", &TextEdit::add_keyword_color);
	ClassDB::bind_method("has_keyword_color", &TextEdit::has_keyword_color);
	ClassDB::bind_method("get_keyword_color", &TextEdit::get_keyword_color);
	ClassDB::bind_method("add_color_region", &TextEdit::add_color_region, false);
	ClassDB::bind_method("clear_colors", &TextEdit::clear_colors);
	ClassDB::bind_method("menu_option", &TextEdit::menu_option);
	ClassDB::bind_method("get_menu", &TextEdit::get_menu);
	ClassDB::bind_method("get_breakpoints", &TextEdit::get_breakpoints_array);
	ClassDB::bind_method("remove_breakpoints", &TextEdit::remove_breakpoints);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_MULTILINE_TEXT), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "readonly"), "set_readonly", "is_readonly");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "highlight_current_line"), "set_highlight_current_line", "is_highlight_current_line_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "syntax_highlighting"), "set_syntax_coloring", "is_syntax_coloring_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_line_numbers"), "set_show_line_numbers", "is_show_line_numbers_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "breakpoint_gutter"), "set_breakpoint_gutter_enabled", "is_breakpoint_gutter_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "highlight_all_occurrences"), "set_highlight_all_occurrences", "is_highlight_all_occurrences_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "override_selected_font_color"), "set_override_selected_font_color", "is_overriding_selected_font_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "context_menu_enabled"), "set_context_menu_enabled", "is_context_menu_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smooth_scrolling"), "set_smooth_scroll_enable", "is_smooth_scroll_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "v_scroll_speed"), "set_v_scroll_speed", "get_v_scroll_speed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hiding_enabled"), "set_hiding_enabled", "is_hiding_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "wrap_enabled"), "set_wrap_enabled", "is_wrap_enabled");
	ADD_GROUP("Caret", "caret_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_block_mode"), "cursor_set_block_mode", "cursor_is_block_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_blink"), "cursor_set_blink_enabled", "cursor_get_blink_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "caret_blink_speed", PROPERTY_HINT_RANGE, "0.1,10,0.01"), "cursor_set_blink_speed", "cursor_get_blink_speed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_moving_by_right_click"), "set_right_click_moves_caret", "is_right_click_moving_caret");

	ADD_SIGNAL(MethodInfo("cursor_changed"));
	ADD_SIGNAL(MethodInfo("text_changed"));
	ADD_SIGNAL(MethodInfo("request_completion"));
	ADD_SIGNAL(MethodInfo("breakpoint_toggled", PropertyInfo(Variant::INT, "row")));
	ADD_SIGNAL(MethodInfo("symbol_lookup", PropertyInfo(Variant::STRING, "symbol"), PropertyInfo(Variant::INT, "row"), PropertyInfo(Variant::INT, "column")));

	BIND_CONSTANT(SEARCH_MATCH_CASE);
	BIND_CONSTANT(SEARCH_WHOLE_WORDS);
	BIND_CONSTANT(SEARCH_BACKWARDS);
	BIND_CONSTANT(MENU_CUT);
	BIND_CONSTANT(MENU_COPY);
	BIND_CONSTANT(MENU_PASTE);
	BIND_CONSTANT(MENU_CLEAR);
	BIND_CONSTANT(MENU_SELECT_ALL);
	BIND_CONSTANT(MENU_UNDO);
	BIND_CONSTANT(MENU_REDO);
	BIND_CONSTANT(MENU_MAX);

	GLOBAL_DEF(TEXT_EDIT_IDLE_SETTING, TEXT_EDIT_IDLE_DEFAULT_SEC);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(TEXT_EDIT_IDLE_SETTING, PropertyInfo(Variant::REAL, TEXT_EDIT_IDLE_SETTING, PROPERTY_HINT_RANGE, "0,10,0.01,or_greater"));
	}
}

// The idle time of the project, or its default when no project defines it.
static float text_edit_idle_time() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting(TEXT_EDIT_IDLE_SETTING)) {
		return TEXT_EDIT_IDLE_DEFAULT_SEC;
	}
	return float(settings->get(TEXT_EDIT_IDLE_SETTING));
}

TextEdit::TextEdit() {
	setting_text = true;
	_clear();
	setting_text = false;
	set_focus_mode(FOCUS_ALL);
	_update_caches();
	cache.row_height = 1;
	cache.line_spacing = 1;
	cache.line_number_w = 1;
	cache.breakpoint_gutter_width = 0;
	breakpoint_gutter_width = 0;
	cache.fold_gutter_width = 0;
	fold_gutter_width = 0;
	set_default_cursor_shape(CURSOR_IBEAM);

	indent_size = 4;
	text.set_indent_size(indent_size);
	text.clear();
	text.set_color_regions(&color_regions);

	h_scroll = memnew(HScrollBar);
	v_scroll = memnew(VScrollBar);
	h_scroll_id = h_scroll->get_instance_id();
	v_scroll_id = v_scroll->get_instance_id();
	add_child(h_scroll);
	add_child(v_scroll);
	h_scroll->connect("value_changed", this, "_scroll_moved");
	v_scroll->connect("value_changed", this, "_scroll_moved");
	v_scroll->connect("scrolling", this, "_v_scroll_input");

	caret_blink_timer = memnew(Timer);
	add_child(caret_blink_timer);
	caret_blink_timer->set_wait_time(TEXT_EDIT_BLINK_DEFAULT_SEC);
	caret_blink_timer->connect("timeout", this, "_toggle_draw_caret");
	cursor_set_blink_enabled(false);

	idle_detect = memnew(Timer);
	add_child(idle_detect);
	idle_detect->set_one_shot(true);
	idle_detect->set_wait_time(text_edit_idle_time());
	// A pause in typing closes the open operation, so the next keystroke
	// starts a new undo step.
	idle_detect->connect("timeout", this, "_push_current_op");

	click_select_held = memnew(Timer);
	add_child(click_select_held);
	click_select_held->set_wait_time(TEXT_EDIT_CLICK_HELD_SEC);
	// While a drag-select is held the selection follows the mouse on this
	// timer too, so that it keeps scrolling with the mouse still past an edge.
	click_select_held->connect("timeout", this, "_click_selection_held");

	menu = memnew(PopupMenu);
	menu_id = menu->get_instance_id();
	add_child(menu);
	menu->add_item(RTR("Cut"), MENU_CUT, KEY_MASK_CMD | KEY_X);
	menu->add_item(RTR("Copy"), MENU_COPY, KEY_MASK_CMD | KEY_C);
	menu->add_item(RTR("Paste"), MENU_PASTE, KEY_MASK_CMD | KEY_V);
	menu->add_separator();
	menu->add_item(RTR("Select All"), MENU_SELECT_ALL, KEY_MASK_CMD | KEY_A);
	menu->add_item(RTR("Clear"), MENU_CLEAR);
	menu->add_separator();
	menu->add_item(RTR("Undo"), MENU_UNDO, KEY_MASK_CMD | KEY_Z);
	menu->add_item(RTR("Redo"), MENU_REDO, KEY_MASK_CMD | KEY_MASK_SHIFT | KEY_Z);
	menu->connect("id_pressed", this, "menu_option");
}

TextEdit::~TextEdit() {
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
	if ((p_char == '\'' || p_char == '"') && k > 0 && text_edit_is_word_char(line_text[k - 1])) {
		insert_text_at_cursor(single);
		cursor_set_column(k + 1);
		return;
	}
	if (k < line_text.length()) {
		// Right before a word the opener is meant for it; no partner is added.
		if (text_edit_is_word_char(line_text[k])) {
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
	while (begin > 0 && text_edit_is_word_char(line_text[begin - 1])) {
		begin--;
	}
	int end = cursor.column;
	while (end < line_text.length() && text_edit_is_word_char(line_text[end])) {
		end++;
	}
	// Only a caret inside a word has one under it, not one at either edge.
	if (begin == cursor.column || end == cursor.column) {
		return String();
	}
	return line_text.substr(begin, end - begin);
}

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

// ---------------------------------------------------------------------------
// Keyboard input.

void TextEdit::_reset_caret_blink_timer() {
	if (!caret_blink_enabled) {
		return;
	}
	caret_blink_timer->stop();
	caret_blink_timer->start();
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
			if (auto_brace_completion_enabled && text_edit_is_pair_symbol(key.unicode)) {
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
				if (key.unicode >= 32 && !key.cmd && !key.alt && !key.meta && !(auto_brace_completion_enabled && text_edit_is_pair_left_symbol(key.unicode))) {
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
	if (auto_brace_completion_enabled && text_edit_is_pair_symbol(key.unicode)) {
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
		cls = text_edit_is_word_char(line_text[c - 1]) ? CLASS_WORD : CLASS_SYMBOL;
	}
	auto of_class = [&](CharType ch) {
		switch (cls) {
			case CLASS_BLANK:
				return text_edit_is_blank(ch);
			case CLASS_WORD:
				return text_edit_is_word_char(ch);
			default:
				return !text_edit_is_blank(ch) && !text_edit_is_word_char(ch);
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
		cls = text_edit_is_word_char(line_text[c]) ? CLASS_WORD : CLASS_SYMBOL;
	}
	auto of_class = [&](CharType ch) {
		switch (cls) {
			case CLASS_BLANK:
				return text_edit_is_blank(ch);
			case CLASS_WORD:
				return text_edit_is_word_char(ch);
			default:
				return !text_edit_is_blank(ch) && !text_edit_is_word_char(ch);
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
		cursor_set_line(get_last_unhidden_line(), true, false, TEXT_EDIT_LINE_END);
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
			while (c > 0 && !text_edit_is_word_char(line_text[c - 1])) {
				c--;
			}
			while (c > 0 && text_edit_is_word_char(line_text[c - 1])) {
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
			while (c < len && !text_edit_is_word_char(line_text[c])) {
				c++;
			}
			while (c < len && text_edit_is_word_char(line_text[c])) {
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
		click_select_held->stop();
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
	click_select_held->start();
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
	click_select_held->start();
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
	click_select_held->start();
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
	click_select_held->stop();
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
