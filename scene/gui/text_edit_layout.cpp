// TextEdit's layout: wrapping, rows and scrolling, the caret and the
// selection.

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

// A caret closer than this to the right edge scrolls the view.
constexpr int TEXT_EDIT_CARET_RIGHT_ROOM = 20;

} // namespace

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
