/*
 * Keeps the lines of a multi-line text editor with their cached measurements, and sets up the
 * editor control around them. The line store measures a line when its width or colour keys are
 * first asked for, and one marker, a width of -1, says that both must be worked out again. Most
 * setters of the control store a value and ask for a redraw, which reaches the draw pass through
 * the notification handler. That handler also drives smooth scrolling, input method text and the
 * reload of the theme cache. The constructor builds the scroll bars, timers and menu as child
 * nodes and connects them by method name, so the names it uses have to be registered in the
 * binding function.
 */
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

// One constant serves the definition, the property hint and the lookup of the setting, so the
// three can't drift apart in spelling.
const char *const TEXT_EDIT_IDLE_SETTING = "gui/timers/text_edit_idle_detect_sec";

// The typing pause after which the open undo operation is closed.
constexpr float TEXT_EDIT_IDLE_DEFAULT_SEC = 3.0f;

// Period of the caret blink and of the held-click selection step.
constexpr float TEXT_EDIT_BLINK_DEFAULT_SEC = 0.65f;
constexpr float TEXT_EDIT_CLICK_HELD_SEC = 0.05f;

// Narrows a 64-bit sum to what a line's cache field can hold. Anything above WIDTH_MAX becomes
// WIDTH_MAX and anything below -1 becomes -1, the mark for "not worked out yet"; so 500 stays 500
// and -7 turns into -1. Wrap amounts pass through here as well as widths.
int saturate_width(int64_t p_value) {
	if (p_value > TextEdit::Text::WIDTH_MAX) {
		return TextEdit::Text::WIDTH_MAX;
	}
	if (p_value < -1) {
		return -1;
	}
	return int(p_value);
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

// Drops the fraction of the space's width, so a multiple of this result can fall short of
// get_tab_width(), which multiplies first: with a space of 7.5 pixels this gives 7, while a tab of
// four spaces is 30 pixels and not 28.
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

// A tab reaches to the next tab stop, so its width depends on p_px, the pixel it starts at. With
// stops 32 pixels apart, a tab starting at 40 is 32 - 40 % 32 = 24 wide, and one starting exactly
// on a stop at 64 gets the full 32. The result is never 0 for a tab with p_px of 0 or more, even
// without a font, when other characters measure 0.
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

// Measures one line and finds its colour keys in the same call, so a single stale mark covers both
// results. It is const because readers fill the cache on demand, hence the cast. The caller has to
// pass a valid index.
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
		// The following character goes along for kerning; for the last character that is the
		// terminator behind the string's text.
		w += get_char_width(chars[i], chars[i + 1], int(MIN(w, int64_t(Text::WIDTH_MAX))));
	}
	line.width_cache = saturate_width(w);
	// Measuring also discards the wrap amount. Code that needs both should therefore ask for the
	// width first and store the wrap amount afterwards, or the stored amount is lost.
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
		// The backslash and the character behind it are stepped over as a pair, one by this
		// increment and one by the loop's. In \" the quote is skipped, while in \\" the two
		// backslashes form the pair and the quote still counts as a key. A backslash at the end of
		// the line simply ends the loop.
		if (chars[i] == '\\') {
			i++;
			continue;
		}
		// Characters left in the line, this one included. In a line of 10 characters at i = 9 only
		// one is left, so a two-character key is rejected before any substring is made.
		int left = len - i;
		// The first region in list order that matches wins, and within a region the begin key is
		// tried before the end key. A region that uses the same key for both, such as a quote, is
		// therefore always recorded with end false, and it is up to the reader of the map to tell
		// opening from closing.
		for (int r = 0; r < regions.size(); r++) {
			const ColorRegion &cr = regions[r];
			int begin_len = cr.begin_key.length();
			if (begin_len == 0 || begin_len > left) {
				continue;
			}
			if (str.substr(i, begin_len) == cr.begin_key) {
				ColorRegionInfo info;
				// The map stores the region's index in the list and not its keys, so cached
				// entries are meaningful only while the list keeps its order.
				info.region = r;
				info.end = false;
				line.region_info[i] = info;
				// Moves to the key's last character, and the loop's increment then steps past it.
				// A two-character key found at column 4 is stored under 4 and the scan goes on at
				// 6, so the characters of one key can't start another.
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

// Returns -1 for a line that doesn't exist; for a valid line the cache is filled first, so the
// first call after a change costs a pass over the whole line and later ones are a plain read.
int TextEdit::Text::get_line_width(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), -1);
	if (text[p_line].width_cache == -1) {
		_update_line_cache(p_line);
	}
	// Read through the vector again instead of through a reference taken earlier: filling the
	// cache writes to a copy-on-write vector, which may have moved its elements to new storage.
	return text[p_line].width_cache;
}

// Looks at each line on every call and measures those that are stale, so the first call on a long
// text is the expensive one. The result is 0 if no line counts, for example when hidden lines are
// excluded and all of them are hidden.
int TextEdit::Text::get_max_width(bool p_exclude_hidden) const {
	int max = 0;
	for (int i = 0; i < text.size(); i++) {
		if (!p_exclude_hidden || !text[i].hidden) {
			max = MAX(max, get_line_width(i));
		}
	}
	return max;
}

// Unlike the width, this isn't computed on demand: -1 means that the caller has to work the amount
// out and hand it to set_line_wrap_amount(). An index out of range gives -1 too.
int TextEdit::Text::get_line_wrap_amount(int p_line) const {
	FAIL_INDEX_V(p_line, text.size(), -1);
	return text[p_line].wrap_amount_cache;
}

void TextEdit::Text::set_line_wrap_amount(int p_line, int p_amount) const {
	FAIL_INDEX(p_line, text.size());
	const_cast<Vector<Line> &>(text).write_proxy[p_line].wrap_amount_cache = saturate_width(p_amount);
}

// Marks the width and, with it, the colour keys of each line as stale without measuring anything.
// Cached results depend on the font, the tab size and the colour regions, so they hold only as
// long as those three stay the same.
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

// Replaces only the characters and drops what was derived from them. The other fields of the line,
// such as its breakpoint or hidden flag, stay with it.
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

// Opens one gap for the whole batch, so the lines behind p_at move once. Putting 1,000 lines in
// front of 10,000 with insert() would shift that tail 1,000 times. p_at may equal the line count,
// which appends.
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
	// Taken only after the resize, which can move the storage and leave an earlier pointer
	// dangling.
	Line *lines = text.ptrw();
	for (int i = old_size - 1; i >= p_at; i--) {
		lines[i + count] = std::move(lines[i]);
	}
	for (int i = 0; i < count; i++) {
		// The slot may still hold what remained of a line moved out of it, flags included, so it
		// is reset before it gets its text.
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
	FAIL_IF(text.resize(old_size - p_count) != OK);
}

void TextEdit::Text::clear() {
	text.clear();
	insert(0, String());
}

// The keys of the map are columns, in ascending order. The result is a reference into the line
// itself, so it shouldn't be kept across a change to the store; a bad index gives a shared empty
// map, which outlives the call.
const Map<int, TextEdit::Text::ColorRegionInfo> &TextEdit::Text::get_color_region_info(int p_line) const {
	// Static because a reference is returned: a local map would be gone by the time the caller
	// reads it.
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

// Appends zero-based line indices in ascending order and doesn't empty the list first, so entries
// the caller already had remain in front.
void TextEdit::get_breakpoints(List<int> *r_breakpoints) const {
	for (int i = 0; i < text.size(); i++) {
		if (text.is_breakpoint(i)) {
			r_breakpoints->push_back(i);
		}
	}
}

// The same indices in a form that scripts can receive; the binding registers this one under the
// name get_breakpoints, since a pointer to a list can't cross over to them.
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

// Keeps three things in step: the number itself, the copy in the line store that sets the tab
// stops, and the string of spaces of that length. A refused size leaves all three as they were.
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

// Ends with the caret shown whichever way the switch goes. Blinking may be turned off during the
// dark half of a blink, and with the timer stopped nothing would bring the caret back.
void TextEdit::cursor_set_blink_enabled(bool p_enabled) {
	caret_blink_enabled = p_enabled;
	// Started outside the tree too (a scene sets the property before the
	// editor enters it): the timer counts once it is inside.
	if (Timer *timer = caret_blink_timer.get()) {
		if (p_enabled) {
			timer->start();
		} else {
			timer->stop();
		}
	}
	draw_caret = true;
}

void TextEdit::cursor_set_blink_speed(float p_speed) {
	// A timer waiting no number of seconds would never fire again.
	FAIL_IF(!std::isfinite(p_speed));
	// Comparing NaN with 0 is always false, so this check alone would let it through; the finite
	// check has to stay in front of it.
	FAIL_IF(p_speed <= 0);
	caret_blink_speed = p_speed;
	if (Timer *timer = caret_blink_timer.get()) {
		timer->set_wait_time(p_speed);
	}
}

float TextEdit::cursor_get_blink_speed() const {
	return caret_blink_speed;
}

void TextEdit::cursor_set_block_mode(bool p_enable) {
	block_caret = p_enable;
	update();
}

// The state flips on each timeout even while the editor is hidden or unfocused, but a redraw is
// requested only when the caret could be seen.
void TextEdit::_toggle_draw_caret() {
	draw_caret = !draw_caret;
	if (is_visible_in_tree() && has_focus() && window_has_focus) {
		update();
	}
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
	// The line store measures with its own reference to the font, so it is handed over after
	// cache.font has been read.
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
			// A change still marked as unannounced when the editor enters the tree is reported
			// now. Going through the message queue delays the signal until the current call has
			// finished, so listeners don't run in the middle of entering the tree.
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
				// Say the scroll moves 0.1 rows a tick from row 10. The first tick sets 10.1 and
				// the bar shows 10; the gap of 0.1 is within half a quarter row, 0.125, so the
				// next tick goes on from 10.1 to 10.2. Starting from the bar's 10 again would
				// repeat 10.1 forever. If something else has moved the bar further than that, the
				// bar's own value is the starting point.
				if (std::fabs(smooth_v_scroll - value) <= _v_step() / 2) {
					from = smooth_v_scroll;
				}
				double dist = target_v_scroll - from;
				// Smooth scrolling moves at a fixed speed in rows a second towards its
				// target, on the physics tick so that the speed does not depend on the
				// frame rate; the last step lands on the target exactly.
				double step = v_scroll_speed * get_physics_process_delta_time() * (dist < 0 ? -1 : 1);
				// Compared as absolute values because both are negative when scrolling up.
				// Scrolling is ended here explicitly, without waiting for the bar to equal the
				// target, since the bar may round the target to another value.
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
			// The bars are adjusted at once, while the wrap width is worked out later from the
			// message queue, through the name registered for it.
			_update_scrollbars();
			call_deferred("_update_wrap_at");
		} break;
		case NOTIFICATION_FOCUS_ENTER: {
			// With blinking on, the timer governs whether the caret shows; without it nothing else
			// would turn the caret on here.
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
			// An unfinished composition belongs to the focus that is ending; left in place, its
			// text would still be there when the editor is drawn without focus.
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
			// The composition is held by the OS singleton and not by one control, so an editor
			// without focus must not copy text that is being typed elsewhere.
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

void TextEdit::set_brace_matching(bool p_enabled) {
	brace_matching_enabled = p_enabled;
	update();
}

void TextEdit::set_scroll_past_end_of_file(bool p_enabled) {
	scroll_past_end_of_file_enabled = p_enabled;
	update();
}

void TextEdit::_bind_methods() {
	// These underscored methods are registered because signals, the message queue and deferred
	// calls reach them by name. Removing or renaming one still compiles, but the call then fails
	// at run time.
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
	// The trailing values are defaults for the last parameters, so a script may pass the line
	// alone.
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
	// The registered name lacks the final "d" of the C++ method. Scripts and the smooth_scrolling
	// property use this spelling, so the two must change together.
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

	// Setters and getters are given by registered name and not by C++ name, so each of them needs
	// its binding above.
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
	// The hint limits only what the inspector offers; the setter itself takes any finite speed
	// above zero.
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

	// Registers the default, and the hint that follows lets the inspector go beyond 10 seconds.
	// The check for a missing singleton mirrors the one in text_edit_idle_time().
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
	// The theme values are loaded before the lines below, which then replace the line spacing with
	// 1 until the caches are next refreshed.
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
	// The store receives a pointer to the list and not a copy, so later additions are visible to
	// it, though lines already measured keep their old keys until they become stale.
	text.set_color_regions(&color_regions);

	h_scroll = memnew(HScrollBar);
	v_scroll = memnew(VScrollBar);
	// The instance ids are kept next to the pointers because an id can be looked up to learn
	// whether the object still exists, which a raw pointer can't tell.
	h_scroll_id = h_scroll->get_instance_id();
	v_scroll_id = v_scroll->get_instance_id();
	add_child(h_scroll);
	add_child(v_scroll);
	h_scroll->connect("value_changed", this, "_scroll_moved");
	v_scroll->connect("value_changed", this, "_scroll_moved");
	v_scroll->connect("scrolling", this, "_v_scroll_input");

	Timer *blink = memnew(Timer);
	// Has to be set before cursor_set_blink_enabled() is called below, as that method finds the
	// timer through this member.
	caret_blink_timer = blink;
	add_child(blink);
	caret_blink_speed = TEXT_EDIT_BLINK_DEFAULT_SEC;
	blink->set_wait_time(caret_blink_speed);
	blink->connect("timeout", this, "_toggle_draw_caret");
	cursor_set_blink_enabled(false);

	Timer *idle = memnew(Timer);
	idle_detect = idle;
	add_child(idle);
	// One shot, so each start yields at most one timeout. The wait time is read from the project
	// once, here, and a later change of the setting doesn't reach this timer by itself.
	idle->set_one_shot(true);
	idle->set_wait_time(text_edit_idle_time());
	// A pause in typing closes the open operation, so the next keystroke
	// starts a new undo step.
	idle->connect("timeout", this, "_push_current_op");

	Timer *held = memnew(Timer);
	click_select_held = held;
	add_child(held);
	// Not one shot: while it runs it fires every 0.05 seconds, which is 20 selection steps a
	// second.
	held->set_wait_time(TEXT_EDIT_CLICK_HELD_SEC);
	// While a drag-select is held the selection follows the mouse on this
	// timer too, so that it keeps scrolling with the mouse still past an edge.
	held->connect("timeout", this, "_click_selection_held");

	menu = memnew(PopupMenu);
	menu_id = menu->get_instance_id();
	add_child(menu);
	// Each item carries its MENU_ constant as id, and id_pressed passes that id straight to
	// menu_option(), so choosing an item and calling the method from a script take the same path.
	// The command mask stands for Command on macOS and Control elsewhere.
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

// Nothing to free by hand: the bars, timers and menu were added as children, and a node deletes
// its children along with itself.
TextEdit::~TextEdit() {
}
