#include "scene/gui/text_edit.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/timer.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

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
// A column past any line's end: select() cuts it to the line.
constexpr int TEXT_EDIT_LINE_END = 9999;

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

void TextEdit::_text_changed_emit() {
	emit_signal("text_changed");
	text_changed_dirty = false;
}

void TextEdit::_cursor_changed_emit() {
	emit_signal("cursor_changed");
	cursor_changed_dirty = false;
}

void TextEdit::_line_edited_from(int p_line) {
	int cache_size = color_region_cache.size();
	for (int i = p_line; i < cache_size; i++) {
		color_region_cache.erase(i);
	}
}

void TextEdit::_base_insert_text(int p_line, int p_char, const String &p_text, int &r_end_line, int &r_end_column) {
	FAIL_INDEX(p_line, text.size());
	FAIL_IF(p_char < 0);

	String clean = p_text.replace("\r", "");
	Vector<String> pieces = clean.split("\n");
	int k = pieces.size() - 1;
	bool new_empty_line = p_char == 0 && clean == "\n";

	// Breakpoints move with their lines; handlers see the old document.
	if (k > 0) {
		int line_count = text.size();
		for (int i = new_empty_line ? p_line : p_line + 1; i < line_count; i++) {
			if (!text.is_breakpoint(i)) {
				continue;
			}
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
	r_end_column = text[r_end_line].length() - post.length();

	_queue_text_changed();
	_line_edited_from(p_line);
}

void TextEdit::_base_remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) {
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

	// A refused position leaves the document unchanged and records nothing.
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
	FAIL_IF(p_op.type == TextOperation::TYPE_NONE);
	bool insert = p_op.type == TextOperation::TYPE_INSERT;
	if (p_reverse) {
		insert = !insert;
	}
	if (insert) {
		int check_line = -1;
		int check_column = -1;
		_base_insert_text(p_op.from_line, p_op.from_column, p_op.text, check_line, check_column);
		FAIL_IF(check_line != p_op.to_line);
		FAIL_IF(check_column != p_op.to_column);
	} else {
		_base_remove_text(p_op.from_line, p_op.from_column, p_op.to_line, p_op.to_column);
	}
}

void TextEdit::undo() {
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
	if (last.type == TextOperation::TYPE_REMOVE) {
		cursor_set_line(last.to_line);
		cursor_set_column(last.to_column);
		completion_hint = "";
	} else {
		cursor_set_line(last.from_line);
		cursor_set_column(last.from_column);
	}
	update();
}

void TextEdit::redo() {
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
	cursor_set_line(undo_stack_pos->get().to_line);
	cursor_set_column(undo_stack_pos->get().to_column);
	undo_stack_pos = undo_stack_pos->next();
	update();
}

// ---------------------------------------------------------------------------
// Document operations.

String TextEdit::get_text() const {
	int count = text.size();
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
	setting_text = true;
	clear_undo_history();
	_clear();
	_insert_text_at_cursor(p_text);
	clear_undo_history();
	cursor.column = 0;
	cursor.line = 0;
	cursor.x_offset = 0;
	cursor.first_line = 0;
	cursor.first_wrap = 0;
	cursor.last_fit_x = 0;
	cursor_set_line(0);
	cursor_set_column(0);
	// The bars go back to the top too: a long text inserted while a bar
	// was hidden would otherwise leave its value at the end, and the view
	// would open there, away from the caret.
	updating_scrolls = true;
	v_scroll->set_value(0);
	h_scroll->set_value(0);
	updating_scrolls = false;
	update();
	setting_text = false;
}

void TextEdit::insert_text_at_cursor(const String &p_text) {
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
	int new_line = cursor.line;
	int new_column = cursor.column;
	_insert_text(cursor.line, cursor.column, p_text, &new_line, &new_column);
	cursor_set_line(new_line);
	cursor_set_column(new_column);
	update();
}

void TextEdit::insert_at(const String &p_text, int p_line) {
	cursor_set_column(0);
	cursor_set_line(p_line, false);
	_insert_text(p_line, 0, p_text + "\n");
}

void TextEdit::set_line(int p_line, String p_new_text) {
	if (p_line < 0 || p_line >= text.size()) {
		return;
	}
	_remove_text(p_line, 0, p_line, text[p_line].length());
	_insert_text(p_line, 0, p_new_text);
	if (cursor.line == p_line) {
		cursor.column = MIN(cursor.column, p_new_text.length());
	}
	if (selection.active && p_line == selection.to_line && selection.to_column > text[p_line].length()) {
		selection.to_column = text[p_line].length();
	}
}

void TextEdit::swap_lines(int p_line_a, int p_line_b) {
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
	readonly = p_readonly;
	update();
}

void TextEdit::set_indent_size(int p_size) {
	FAIL_IF(p_size <= 0);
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
	if (p_enabled) {
		if (caret_blink_timer->is_inside_tree()) {
			caret_blink_timer->start();
		}
	} else {
		caret_blink_timer->stop();
	}
	draw_caret = true;
}

void TextEdit::cursor_set_blink_speed(float p_speed) {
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

int TextEdit::_rows_of(int p_line) const {
	if (text.is_hidden(p_line)) {
		return 0;
	}
	return 1 + times_line_wraps(p_line);
}

int TextEdit::_text_indent_px(int p_line) const {
	int space = cache.font.is_valid() ? int(cache.font->get_char_size(' ').x) : 0;
	int indent = int(get_indent_level(p_line) * space);
	return indent < wrap_at ? indent : 0;
}

void TextEdit::_update_wrap_at() {
	float min_w = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().x : 0;
	wrap_at = int(get_size().x - min_w - cache.line_number_w - cache.breakpoint_gutter_width - cache.fold_gutter_width - wrap_right_margin);
	update_cursor_wrap_offset();
	text.clear_wrap_cache();
	for (int i = 0; i < text.size(); i++) {
		if (line_wraps(i)) {
			text.set_line_wrap_amount(i, get_wrap_rows_text(i).size() - 1);
		}
	}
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

int TextEdit::get_visible_rows() const {
	float min_h = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().y : 0;
	int total = int(int(get_size().y) - min_h);
	if (h_scroll->is_visible_in_tree()) {
		total = int(total - h_scroll->get_size().y);
	}
	return total / get_row_height();
}

double TextEdit::get_visible_rows_offset() const {
	double min_h = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().y : 0;
	double total = get_size().y - min_h;
	if (h_scroll->is_visible_in_tree()) {
		total -= h_scroll->get_size().y;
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
	int n = num_lines_from_rows(first, cursor.first_wrap, get_visible_rows() + 1, wrap);
	return CLAMP(first + n - 1, 0, text.size() - 1);
}

int TextEdit::get_last_visible_line_wrap_index() const {
	int first = get_first_visible_line();
	int wrap = 0;
	num_lines_from_rows(first, cursor.first_wrap, get_visible_rows() + 1, wrap);
	return wrap;
}

double TextEdit::get_v_scroll_offset() const {
	double value = v_scroll->get_value();
	return CLAMP(value - std::floor(value), 0.0, 1.0);
}

double TextEdit::get_v_scroll() const {
	return v_scroll->get_value();
}

void TextEdit::_set_v_scroll_value(double p_value) {
	v_scroll->set_value(p_value);
	int max_v = int(v_scroll->get_max() - v_scroll->get_page());
	if (p_value >= max_v - 1 && !updating_scrolls) {
		_scroll_moved(v_scroll->get_value());
	}
}

void TextEdit::set_v_scroll(double p_scroll) {
	_set_v_scroll_value(p_scroll);
}

int TextEdit::get_h_scroll() const {
	return int(h_scroll->get_value());
}

void TextEdit::set_h_scroll(int p_scroll) {
	h_scroll->set_value(MAX(p_scroll, 0));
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
	int n = num_lines_from_rows(CLAMP(p_line, 0, text.size() - 1), p_wrap_index, -get_visible_rows() - 1, wrap);
	_set_v_scroll_value(get_scroll_pos_for_line(p_line - n + 1, wrap) + get_visible_rows_offset());
}

void TextEdit::_scroll_moved(double p_value) {
	if (updating_scrolls) {
		return;
	}
	if (h_scroll->is_visible_in_tree()) {
		cursor.x_offset = int(h_scroll->get_value());
	}
	if (v_scroll->is_visible_in_tree()) {
		int v = int(std::floor(v_scroll->get_value()));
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

void TextEdit::_update_scrollbars() {
	Size2 size = get_size();
	Size2 hmin = h_scroll->get_combined_minimum_size();
	Size2 vmin = v_scroll->get_combined_minimum_size();
	float top = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_TOP) : 0;
	float bottom = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_BOTTOM) : 0;

	v_scroll->set_begin(Point2(size.x - vmin.x, top));
	v_scroll->set_end(Point2(size.x, size.y - top - bottom));
	h_scroll->set_begin(Point2(0, size.y - hmin.y));
	h_scroll->set_end(Point2(size.x - vmin.x, size.y));

	int visible_rows = get_visible_rows();
	int total_rows = get_total_visible_rows();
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
	if (total_rows > visible_rows) {
		v_scroll->show();
		v_scroll->set_max(total_rows + get_visible_rows_offset());
		v_scroll->set_page(visible_rows + get_visible_rows_offset());
		v_scroll->set_step(smooth_scroll_enabled ? 0.25 : 1);
		_set_v_scroll_value(v_scroll->get_value());
	} else {
		cursor.first_line = 0;
		cursor.first_wrap = 0;
		v_scroll->set_value(0);
		v_scroll->hide();
	}

	if (total_width > visible_width && !wrap_enabled) {
		h_scroll->show();
		h_scroll->set_max(total_width);
		h_scroll->set_page(visible_width);
		if (cursor.x_offset > total_width - visible_width) {
			cursor.x_offset = total_width - visible_width;
		}
		if (std::fabs(h_scroll->get_value() - double(cursor.x_offset)) >= 1) {
			h_scroll->set_value(cursor.x_offset);
		}
	} else {
		cursor.x_offset = 0;
		h_scroll->set_value(0);
		h_scroll->hide();
	}
	updating_scrolls = false;
}

void TextEdit::_scroll_up(real_t p_delta) {
	if (scrolling && smooth_scroll_enabled && (target_v_scroll - v_scroll->get_value() >= 0)) {
		scrolling = false;
	}
	if (scrolling) {
		target_v_scroll = target_v_scroll - p_delta;
	} else {
		target_v_scroll = v_scroll->get_value() - p_delta;
	}
	if (smooth_scroll_enabled) {
		if (target_v_scroll <= 0) {
			target_v_scroll = 0;
		}
		if (std::fabs(target_v_scroll - v_scroll->get_value()) < 1) {
			v_scroll->set_value(target_v_scroll);
		} else {
			scrolling = true;
			set_physics_process_internal(true);
		}
	} else {
		_set_v_scroll_value(target_v_scroll);
	}
}

void TextEdit::_scroll_down(real_t p_delta) {
	if (scrolling && smooth_scroll_enabled && (target_v_scroll - v_scroll->get_value() < 0)) {
		scrolling = false;
	}
	if (scrolling) {
		target_v_scroll = target_v_scroll + p_delta;
	} else {
		target_v_scroll = v_scroll->get_value() + p_delta;
	}
	if (smooth_scroll_enabled) {
		int max_v = int(std::round(v_scroll->get_max() - v_scroll->get_page()));
		if (target_v_scroll > max_v) {
			target_v_scroll = max_v;
		}
		if (std::fabs(target_v_scroll - v_scroll->get_value()) < 1) {
			v_scroll->set_value(target_v_scroll);
		} else {
			scrolling = true;
			set_physics_process_internal(true);
		}
	} else {
		_set_v_scroll_value(target_v_scroll);
	}
}

void TextEdit::_scroll_lines_up() {
	scrolling = false;
	_set_v_scroll_value(v_scroll->get_value() - 1);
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
	scrolling = false;
	_set_v_scroll_value(v_scroll->get_value() + 1);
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

void TextEdit::set_smooth_scroll_enabled(bool p_enable) {
	v_scroll->set_smooth_scroll_enabled(p_enable);
	smooth_scroll_enabled = p_enable;
}

int TextEdit::_text_area_width() const {
	float min_w = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().x : 0;
	int width = int(get_size().x - min_w - cache.line_number_w - cache.breakpoint_gutter_width - cache.fold_gutter_width);
	if (v_scroll->is_visible_in_tree()) {
		width = int(width - v_scroll->get_combined_minimum_size().x);
	}
	return width;
}

void TextEdit::adjust_viewport_to_cursor() {
	scrolling = false;
	int cur_line = cursor.line;
	int cur_wrap = get_cursor_wrap_index();
	int first_line = get_first_visible_line();
	int first_wrap = cursor.first_wrap;
	int last_line = get_last_visible_line();
	int last_wrap = get_last_visible_line_wrap_index();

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
		if (x > cursor.x_offset + visible_width - TEXT_EDIT_CARET_RIGHT_ROOM) {
			cursor.x_offset = x - (visible_width - TEXT_EDIT_CARET_RIGHT_ROOM) + 1;
		}
		if (x < cursor.x_offset) {
			cursor.x_offset = x;
		}
	}
	h_scroll->set_value(cursor.x_offset);
	update();
}

void TextEdit::center_viewport_to_cursor() {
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
	h_scroll->set_value(cursor.x_offset);
	update();
}

// ---------------------------------------------------------------------------
// Caret and selection.

void TextEdit::cursor_set_line(int p_row, bool p_adjust_viewport, bool p_can_be_hidden, int p_wrap_index) {
	if (setting_line) {
		return;
	}
	setting_line = true;
	int row = MAX(p_row, 0);
	if (row >= text.size()) {
		row = text.size() - 1;
	}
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
	int column = get_char_pos_for_line(cursor.last_fit_x, row, wrap_index);
	if (wrap_enabled && wrap_index < times_line_wraps(row)) {
		Vector<String> rows = get_wrap_rows_text(row);
		int row_end = 0;
		for (int i = 0; i <= wrap_index && i < rows.size(); i++) {
			row_end += rows[i].length();
		}
		if (column >= row_end) {
			column--;
		}
	}
	cursor.column = MAX(column, 0);

	if (p_adjust_viewport) {
		adjust_viewport_to_cursor();
	}
	setting_line = false;
	_queue_cursor_changed();
}

void TextEdit::cursor_set_column(int p_col, bool p_adjust_viewport) {
	cursor.column = MAX(p_col, 0);
	int len = text[cursor.line].length();
	if (cursor.column > len) {
		cursor.column = len;
	}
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
	rows += get_v_scroll_offset();
	int first = get_first_visible_line();
	int wrap = 0;
	int line;
	if (!wrap_enabled && !hiding_enabled) {
		line = int(first + std::floor(rows));
	} else if (rows < 0) {
		line = first - (num_lines_from_rows(first, cursor.first_wrap, int(rows - 1), wrap) - 1);
	} else {
		line = first + num_lines_from_rows(first, cursor.first_wrap, int(rows + 1), wrap) - 1;
	}
	line = MAX(line, 0);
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
	region.line_only = p_line_only || p_end_key.empty();
	region.keys_equal = p_begin_key == p_end_key;
	color_regions.push_back(region);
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
			} else if (in_region == cri.region && !color_regions[cri.region].line_only) {
				if (cri.end || color_regions[cri.region].keys_equal) {
					in_region = -1;
				}
			}
		}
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
	if (!p_enabled) {
		unhide_all_lines();
	}
	hiding_enabled = p_enabled != 0;
	update();
}

void TextEdit::set_line_as_hidden(int p_line, bool p_hidden) {
	FAIL_INDEX(p_line, text.size());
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
	return !text.is_hidden(p_line) && text.is_hidden(p_line + 1);
}

void TextEdit::unhide_all_lines() {
	for (int i = 0; i < text.size(); i++) {
		text.set_hidden(i, false);
	}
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
	for (int i = p_line + 1; i < text.size(); i++) {
		if (text[i].strip_edges().empty() || is_line_comment(i)) {
			continue;
		}
		return get_indent_level(i) > start_indent;
	}
	return false;
}

void TextEdit::fold_line(int p_line) {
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
		if (get_indent_level(i) > start_indent) {
			last = i;
		} else {
			break;
		}
	}
	for (int i = p_line + 1; i <= last; i++) {
		set_line_as_hidden(i, true);
	}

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
	FAIL_INDEX(p_line, text.size());
	if (!is_folded(p_line) && !is_line_hidden(p_line)) {
		return;
	}
	int fold_start = p_line;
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
			from_column = backwards ? text_line.length() - 1 : 0;
		}

		pos = -1;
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
			double value = v_scroll->get_value();
			if (scrolling && target_v_scroll != value) {
				double dist = target_v_scroll - value;
				double step = v_scroll_speed * get_physics_process_delta_time() * (dist < 0 ? -1 : 1);
				if (std::fabs(step) >= std::fabs(dist)) {
					set_v_scroll(target_v_scroll);
					scrolling = false;
					set_physics_process_internal(false);
				} else {
					set_v_scroll(value + step);
				}
			} else {
				scrolling = false;
				set_physics_process_internal(false);
			}
		} break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_RESIZED:
			_update_scrollbars();
			call_deferred("_update_wrap_at");
			break;
		case NOTIFICATION_FOCUS_ENTER: {
			if (!caret_blink_enabled) {
				draw_caret = true;
			}
			OS::get_singleton()->set_ime_active(true);
			int row_height = get_row_height();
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

void TextEdit::_draw() {
}

void TextEdit::_bind_methods() {
	ClassDB::bind_method("_scroll_moved", &TextEdit::_scroll_moved);
	ClassDB::bind_method("_cursor_changed_emit", &TextEdit::_cursor_changed_emit);
	ClassDB::bind_method("_text_changed_emit", &TextEdit::_text_changed_emit);
	ClassDB::bind_method("_push_current_op", &TextEdit::_push_current_op);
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
	ClassDB::bind_method("select", &TextEdit::select);
	ClassDB::bind_method("select_all", &TextEdit::select_all);
	ClassDB::bind_method("deselect", &TextEdit::deselect);
	ClassDB::bind_method("is_selection_active", &TextEdit::is_selection_active);
	ClassDB::bind_method("get_selection_from_line", &TextEdit::get_selection_from_line);
	ClassDB::bind_method("get_selection_from_column", &TextEdit::get_selection_from_column);
	ClassDB::bind_method("get_selection_to_line", &TextEdit::get_selection_to_line);
	ClassDB::bind_method("get_selection_to_column", &TextEdit::get_selection_to_column);
	ClassDB::bind_method("get_selection_text", &TextEdit::get_selection_text);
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
	idle_detect->connect("timeout", this, "_push_current_op");

	click_select_held = memnew(Timer);
	add_child(click_select_held);
	click_select_held->set_wait_time(TEXT_EDIT_CLICK_HELD_SEC);

	menu = memnew(PopupMenu);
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
}

TextEdit::~TextEdit() {
}
