#pragma once

#include "core/held_object.h"
#include "core/list.h"
#include "core/map.h"
#include "core/set.h"
#include "core/math/rect2i.h"
#include "core/math/vector2i.h"
#include "scene/gui/control.h"
#include "scene/gui/syntax_highlighter.h"

struct FontDrawer;

class Font;
class HScrollBar;
class InputEventKey;
class InputEventMouseButton;
class InputEventMouseMotion;
class PopupMenu;
class StyleBox;
class Texture;
class Timer;
class VScrollBar;
struct TextEditKey;

// A multi-line text and code editor: a line store with cached widths and
// wrap counts, an undo history that merges typing and chains complex edits,
// wrapped and hidden lines counted as visual rows, a caret and selection,
// built-in colouring (keywords, numbers, multi-line regions), folding of
// indented blocks, search, drawing with gutters, keys, mouse, a context
// menu and a completion box that a host fills.
//
// Everything runs on the main thread. "text_changed" and "cursor_changed"
// are deferred through the message queue and coalesced: any number of edits
// and caret moves before the next flush give one of each.
class TextEdit : public Control {
	TDCLASS(TextEdit, Control);

public:
	struct ColorRegion {
		Color color;
		String begin_key;
		String end_key;
		bool line_only = true;
		bool keys_equal = true;
	};

	using HighlighterInfo = SyntaxHighlighter::ColorEntry;

	enum SelectionMode {
		SELECTION_MODE_NONE,
		SELECTION_MODE_SHIFT,
		SELECTION_MODE_POINTER,
		SELECTION_MODE_WORD,
		SELECTION_MODE_LINE
	};

	enum SearchFlags {
		SEARCH_MATCH_CASE = 1,
		SEARCH_WHOLE_WORDS = 2,
		SEARCH_BACKWARDS = 4
	};

	enum MenuItems {
		MENU_CUT,
		MENU_COPY,
		MENU_PASTE,
		MENU_CLEAR,
		MENU_SELECT_ALL,
		MENU_UNDO,
		MENU_REDO,
		MENU_MAX
	};

	// The document: one record per line with its text, its measured width,
	// its wrap count, four flags and the colour-region keys found in it.
	class Text {
	public:
		struct ColorRegionInfo {
			int region = 0;
			bool end = false;
		};

		// Widths and wrap counts are 24-bit fields; larger values saturate
		// at WIDTH_MAX instead of wrapping to negative numbers.
		static constexpr int WIDTH_MAX = (1 << 23) - 1;

		struct Line {
			int width_cache : 24;
			bool marked : 1;
			bool breakpoint : 1;
			bool hidden : 1;
			bool safe : 1;
			int wrap_amount_cache : 24;
			Map<int, ColorRegionInfo> region_info;
			String data;

			Line() :
					width_cache(-1), marked(false), breakpoint(false), hidden(false), safe(false), wrap_amount_cache(-1) {}
		};

	private:
		const Vector<ColorRegion> *color_regions = nullptr;
		Vector<Line> text;
		Ref<Font> font;
		int indent_size = 4;

		void _update_line_cache(int p_line) const;

	public:
		Text();
		~Text();

		void set_font(const Ref<Font> &p_font);
		const Ref<Font> &get_font() const { return font; }
		void set_indent_size(int p_indent_size) { indent_size = p_indent_size; }
		int get_indent_size() const { return indent_size; }
		void set_color_regions(const Vector<ColorRegion> *p_regions) { color_regions = p_regions; }

		int size() const { return text.size(); }
		const String &operator[](int p_line) const { return text[p_line].data; }
		const Line &get_line_record(int p_line) const { return text[p_line]; }

		int get_space_width() const;
		int get_tab_width() const;
		int get_char_width(CharType p_char, CharType p_next, int p_px) const;
		int get_line_width(int p_line) const;
		int get_max_width(bool p_exclude_hidden = false) const;
		int get_line_wrap_amount(int p_line) const;
		void set_line_wrap_amount(int p_line, int p_amount) const;
		void clear_width_cache();
		void clear_wrap_cache();

		void set(int p_line, const String &p_text);
		void insert(int p_at, const String &p_text);
		// Inserts p_texts as new lines starting at index p_at in one move of
		// the records after them.
		void insert_lines(int p_at, const Vector<String> &p_texts);
		void remove(int p_line);
		// Removes p_count lines from p_from on in one move.
		void remove_lines(int p_from, int p_count);
		void clear();

		bool is_marked(int p_line) const { return text[p_line].marked; }
		void set_marked(int p_line, bool p_marked) { text.write_proxy[p_line].marked = p_marked; }
		bool is_safe(int p_line) const { return text[p_line].safe; }
		void set_safe(int p_line, bool p_safe) { text.write_proxy[p_line].safe = p_safe; }
		bool is_breakpoint(int p_line) const { return text[p_line].breakpoint; }
		void set_breakpoint(int p_line, bool p_breakpoint) { text.write_proxy[p_line].breakpoint = p_breakpoint; }
		bool is_hidden(int p_line) const { return text[p_line].hidden; }
		void set_hidden(int p_line, bool p_hidden) { text.write_proxy[p_line].hidden = p_hidden; }
		const Map<int, ColorRegionInfo> &get_color_region_info(int p_line) const;
	};

	struct TextOperation {
		enum Type {
			TYPE_NONE,
			TYPE_INSERT,
			TYPE_REMOVE
		};
		Type type = TYPE_NONE;
		int from_line = 0;
		int from_column = 0;
		int to_line = 0;
		int to_column = 0;
		String text;
		uint32_t prev_version = 0;
		uint32_t version = 0;
		bool chain_forward = false;
		bool chain_backward = false;
	};

	// The code hint's x before the first draw that places it.
	static constexpr int COMPLETION_HINT_UNPLACED = -65535;

	// A column past any line's end: select() cuts it to the line.
	static constexpr int COLUMN_PAST_END = 9999;

	// Stored operations beyond this many drop the oldest (a whole chain at a
	// time), so a long session's history stays bounded.
	static constexpr int UNDO_HISTORY_LIMIT = 10000;

	// Far past any indent a program uses; keeps the indent string short and
	// a tab stop (a space's width times this) and a line's indent level (a
	// million tabs times this) inside an int.
	static constexpr int INDENT_SIZE_MAX = 1024;

	struct Cache {
		Ref<Texture> tab_icon;
		Ref<Texture> folded_icon;
		Ref<Texture> can_fold_icon;
		Ref<Texture> folded_eol_icon;
		Ref<Font> font;
		Color completion_background_color;
		Color completion_selected_color;
		Color completion_existing_color;
		Color completion_font_color;
		Color caret_color;
		Color caret_background_color;
		Color line_number_color;
		Color safe_line_number_color;
		Color font_color;
		Color font_color_selected;
		Color keyword_color;
		Color function_color;
		Color member_variable_color;
		Color number_color;
		Color selection_color;
		Color mark_color;
		Color current_line_color;
		Color line_length_guideline_color;
		Color breakpoint_color;
		Color code_folding_color;
		Color brace_mismatch_color;
		Color word_highlighted_color;
		Color search_result_color;
		Color search_result_border_color;
		Color symbol_color;
		Color background_color;
		int row_height = 1;
		int line_spacing = 1;
		int line_number_w = 1;
		int breakpoint_gutter_width = 0;
		int fold_gutter_width = 0;
		Ref<StyleBox> style_normal;
		Ref<StyleBox> style_focus;
		Ref<StyleBox> style_readonly;
	};

	struct Cursor {
		int last_fit_x = 0;
		int line = 0;
		int column = 0;
		int x_offset = 0;
		int first_line = 0;
		int first_wrap = 0;
	};

	struct Selection {
		SelectionMode selecting_mode = SELECTION_MODE_NONE;
		int selecting_line = 0;
		int selecting_column = 0;
		int selected_word_beg = 0;
		int selected_word_end = 0;
		int selected_word_origin = 0;
		bool selecting_text = false;
		bool active = false;
		int from_line = 0;
		int from_column = 0;
		int to_line = 0;
		int to_column = 0;
		bool shift_selection = false;
	};

private:
	Cache cache;
	Vector<ColorRegion> color_regions;
	Text text;
	Cursor cursor;
	Selection selection;

	// Undo history (oldest first). undo_stack_pos is null when nothing is
	// undone, else the oldest undone operation (the next to redo).
	TextOperation current_op;
	List<TextOperation> undo_stack;
	List<TextOperation>::Element *undo_stack_pos = nullptr;
	bool next_operation_is_complex = false;
	uint32_t version_counter = 0;
	uint32_t saved_version = 0;
	bool setting_text = false;
	bool text_changed_dirty = false;
	bool cursor_changed_dirty = false;
	bool setting_line = false;

	// Colouring.
	HashMap<String, Color> keywords;
	HashMap<String, Color> member_keywords;
	mutable Map<int, int> color_region_cache;
	SyntaxHighlighter *syntax_highlighter = nullptr;
	bool syntax_coloring = false;

	// Wrapping and scrolling.
	bool wrap_enabled = false;
	int wrap_at = 0;
	int wrap_right_margin = 10;
	bool updating_scrolls = false;
	bool smooth_scroll_enabled = false;
	float v_scroll_speed = 80;
	bool scrolling = false;
	float target_v_scroll = 0;
	// Where the running smooth scroll has got to before the bar rounds it to
	// its step, so that ticks moving less than a step still add up.
	double smooth_v_scroll = 0;
	bool scroll_past_end_of_file_enabled = false;

	// Look and behaviour switches.
	bool readonly = false;
	bool draw_tabs = false;
	bool override_selected_font_color = false;
	bool cursor_changed_by_draw = false;
	bool draw_caret = true;
	bool caret_blink_enabled = false;
	bool block_caret = false;
	bool window_has_focus = true;
	bool brace_matching_enabled = false;
	bool line_numbers = false;
	bool line_numbers_zero_padded = false;
	bool draw_breakpoint_gutter = false;
	int breakpoint_gutter_width = 0;
	bool draw_fold_gutter = false;
	int fold_gutter_width = 0;
	bool line_length_guideline = false;
	int line_length_guideline_col = 80;
	bool highlight_current_line = false;
	bool insert_mode = false;
	bool auto_indent = false;
	bool indent_using_spaces = false;
	int indent_size = 4;
	String space_indent = "    ";
	bool auto_brace_completion_enabled = false;
	bool hiding_enabled = false;
	bool highlight_all_occurrences = false;
	bool right_click_moves_caret = true;
	bool context_menu_enabled = true;
	bool select_identifiers_enabled = false;
	int max_chars = 0;

	String ime_text;
	Point2 ime_selection;

	// Search highlighting, set by a host.
	String search_text;
	uint32_t search_flags = 0;
	int search_result_line = -1;
	int search_result_column = -1;

	// Completion and code hint (filled by a host).
	bool completion_enabled = false;
	bool completion_active = false;
	bool completion_forced = false;
	Set<String> completion_prefixes;
	String completion_hint;
	int completion_index = 0;
	int completion_line_ofs = 0;
	Rect2i completion_rect;
	String completion_base;
	Vector<String> completion_strings;
	Vector<String> completion_options;
	String completion_current;
	int completion_hint_offset = 0;

	String copied_line;

	ObjectID tooltip_target;
	StringName tooltip_func;
	Variant tooltip_ud;
	String highlighted_word;
	uint64_t last_dblclk = 0;
	Vector2 last_dblclk_pos;
	bool dragging_selection = false;

	// The bars the getters hand out; a script may free them.
	HScrollBar *h_scroll = nullptr;
	VScrollBar *v_scroll = nullptr;
	ObjectID h_scroll_id = 0;
	ObjectID v_scroll_id = 0;
	// Null once freed.
	HScrollBar *_h_bar() const;
	VScrollBar *_v_bar() const;
	// What the bars hold, 0 (and hidden) for a freed one; setting a freed
	// one does nothing.
	bool _h_shown() const;
	bool _v_shown() const;
	double _h_value() const;
	double _v_value() const;
	double _v_max() const;
	double _v_page() const;
	double _v_step() const;
	void _h_set(double p_value);
	void _v_set(double p_value);
	// The editor's own timers, ordinary children a script may free: without
	// the caret's the caret stays lit, without the idle one an undo step
	// ends only where typing breaks for other reasons, and without the held
	// click's a selection follows the mouse only as it moves. The blink
	// speed is kept here too, for an editor whose timer is gone.
	HeldObject<Timer> caret_blink_timer;
	HeldObject<Timer> idle_detect;
	HeldObject<Timer> click_select_held;
	float caret_blink_speed = 0;
	// The context menu get_menu() hands out: a script may free it, so it is
	// used only while its id still names it.
	PopupMenu *menu = nullptr;
	ObjectID menu_id = 0;
	bool _menu_freed() const;

	// Editing core.
	void _queue_text_changed();
	void _queue_cursor_changed();
	void _line_edited_from(int p_line);
	void _drop_oldest_operations();

	// Rows and scrolling.
	int _rows_of(int p_line) const;
	int _text_indent_px(int p_line) const;
	void _set_v_scroll_value(double p_value);
	int _text_area_width() const;

	// Colouring.
	static bool _is_word_char(CharType p_char);

	void _update_caches();
	void _draw();
	void _draw_frame(RID p_ci, const Size2 &p_size, int &r_rx, int &r_ry);
	void _draw_gutters(RID p_ci, int p_line, int p_ofs_y, int p_row_height, float p_left_margin, int p_xmargin_beg, int p_xmargin_end, int p_rx, int p_line_number_digits, float p_font_height, int p_ascent);
	void _draw_ime_text(RID p_ci, FontDrawer &r_drawer, int p_margin, int p_end, int p_shift, int p_ofs_y, int p_row_height, int p_ascent, const Color &p_color, int &r_char_ofs);
	// Where the bracket at or before the caret finds its partner, for the
	// draw pass.
	struct BraceMatch {
		bool ran = false;
		bool mismatch = false;
		int line = -1;
		int column = -1;
	};
	BraceMatch _match_brace_forward() const;
	BraceMatch _match_brace_backward() const;
	// p_insert_adjust: how far the caret point was lowered for insert mode.
	void _draw_completion(const Point2 &p_caret, int p_insert_adjust);

	// Commands.
	String _indent_unit() const;
	void _unindent_at_caret();
	void _word_backspace();
	void _word_delete();
	void _new_line(const TextEditKey &p_key);

	// Input.
	void _handle_key(const Ref<InputEventKey> &p_key);
	bool _handle_key_map(const TextEditKey &p_key);
	void _key_home(const TextEditKey &p_key);
	void _key_end(const TextEditKey &p_key);
	bool _key_left(const TextEditKey &p_key);
	bool _key_right(const TextEditKey &p_key);
	void _key_up_down(const TextEditKey &p_key, bool p_up);
	void _key_page(const TextEditKey &p_key, bool p_up);
	void _handle_mouse_button(const Ref<InputEventMouseButton> &p_mb);
	void _handle_mouse_motion(const Ref<InputEventMouseMotion> &p_mm);
	void _left_click(const Ref<InputEventMouseButton> &p_mb, int p_x, int p_y);
	void _right_click(int p_x, int p_y);
	int _folded_marker_x(int p_row) const;
	bool _is_over_folded_marker(int p_row, int p_x) const;
	void _mouse_text_pos(int &r_row, int &r_col) const;
	void _set_completion_index(int p_index);
	String _text_with_marker(int p_line, int p_column) const;
	void _caret_to(int p_line, int p_column, bool p_can_be_hidden = true);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Line store and flags.
	void set_line_as_marked(int p_line, bool p_marked);
	void set_line_as_safe(int p_line, bool p_safe);
	bool is_line_set_as_safe(int p_line) const;
	void set_line_as_breakpoint(int p_line, bool p_breakpoint);
	bool is_line_set_as_breakpoint(int p_line) const;
	void get_breakpoints(List<int> *r_breakpoints) const;
	Array get_breakpoints_array() const;
	void remove_breakpoints();
	const Text &get_text_store() const { return text; }

	// Editing and history.
	void _base_insert_text(int p_line, int p_char, const String &p_text, int &r_end_line, int &r_end_column);
	void _base_remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column);
	String _base_get_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) const;
	void _insert_text(int p_line, int p_char, const String &p_text, int *r_end_line = nullptr, int *r_end_char = nullptr);
	void _remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column);
	void _push_current_op();
	void _clear_redo();
	void _do_text_op(const TextOperation &p_op, bool p_reverse);
	void begin_complex_operation();
	void end_complex_operation();
	void clear_undo_history();
	void undo();
	void redo();
	uint32_t get_version() const { return current_op.version; }
	uint32_t get_saved_version() const { return saved_version; }
	void tag_saved_version() { saved_version = get_version(); }
	bool is_insert_text_operation() const { return current_op.type == TextOperation::TYPE_INSERT; }
	const List<TextOperation> &get_undo_stack() const { return undo_stack; }
	const TextOperation &get_current_op() const { return current_op; }
	void _text_changed_emit();
	void _cursor_changed_emit();

	void set_text(String p_text);
	String get_text() const;
	String get_line(int p_line) const;
	String get_selection_text() const;
	int get_line_count() const { return text.size(); }
	int get_char_count() const;
	void clear();
	void _clear();
	void insert_text_at_cursor(const String &p_text);
	void _insert_text_at_cursor(const String &p_text);
	void insert_at(const String &p_text, int p_line);
	void set_line(int p_line, String p_new_text);
	void swap_lines(int p_line_a, int p_line_b);

	// Construction settings.
	Size2 get_minimum_size() const override;
	bool is_text_field() const override { return true; }
	void set_readonly(bool p_readonly);
	bool is_readonly() const { return readonly; }
	void set_max_chars(int p_max_chars) { max_chars = p_max_chars; }
	int get_max_chars() const { return max_chars; }
	void set_indent_size(int p_size);
	int get_indent_size() const { return indent_size; }
	const String &get_space_indent() const { return space_indent; }
	void set_indent_using_spaces(bool p_use_spaces) { indent_using_spaces = p_use_spaces; }
	bool is_indent_using_spaces() const { return indent_using_spaces; }
	void set_auto_indent(bool p_auto_indent) { auto_indent = p_auto_indent; }
	void set_insert_mode(bool p_enabled);
	bool is_insert_mode() const { return insert_mode; }
	void set_draw_tabs(bool p_draw) { draw_tabs = p_draw; }
	bool is_drawing_tabs() const { return draw_tabs; }
	void set_override_selected_font_color(bool p_override) { override_selected_font_color = p_override; }
	bool is_overriding_selected_font_color() const { return override_selected_font_color; }
	void set_highlight_all_occurrences(bool p_enabled);
	bool is_highlight_all_occurrences_enabled() const { return highlight_all_occurrences; }
	void set_show_line_numbers(bool p_show);
	bool is_show_line_numbers_enabled() const { return line_numbers; }
	void set_line_numbers_zero_padded(bool p_zero_padded);
	void set_breakpoint_gutter_enabled(bool p_draw);
	bool is_breakpoint_gutter_enabled() const { return draw_breakpoint_gutter; }
	void set_breakpoint_gutter_width(int p_width);
	int get_breakpoint_gutter_width() const { return cache.breakpoint_gutter_width; }
	void set_draw_fold_gutter(bool p_draw);
	bool is_drawing_fold_gutter() const { return draw_fold_gutter; }
	void set_fold_gutter_width(int p_width);
	int get_fold_gutter_width() const { return cache.fold_gutter_width; }
	void set_highlight_current_line(bool p_enabled);
	bool is_highlight_current_line_enabled() const { return highlight_current_line; }
	void set_show_line_length_guideline(bool p_show);
	void set_line_length_guideline_column(int p_column);
	void set_right_click_moves_caret(bool p_enable) { right_click_moves_caret = p_enable; }
	bool is_right_click_moving_caret() const { return right_click_moves_caret; }
	void set_context_menu_enabled(bool p_enable) { context_menu_enabled = p_enable; }
	bool is_context_menu_enabled() const { return context_menu_enabled; }
	void set_select_identifiers_on_hover(bool p_enable) { select_identifiers_enabled = p_enable; }
	bool is_selecting_identifiers_on_hover_enabled() const { return select_identifiers_enabled; }
	void cursor_set_blink_enabled(bool p_enabled);
	bool cursor_get_blink_enabled() const { return caret_blink_enabled; }
	void cursor_set_blink_speed(float p_speed);
	float cursor_get_blink_speed() const;
	void cursor_set_block_mode(bool p_enable);
	bool cursor_is_block_mode() const { return block_caret; }
	// Null once the menu was freed.
	PopupMenu *get_menu() const;
	const Cache &get_cache() const { return cache; }
	void _toggle_draw_caret();
	bool is_caret_drawn() const { return draw_caret; }

	// Wrapping and scrolling.
	void set_wrap_enabled(bool p_wrap);
	bool is_wrap_enabled() const { return wrap_enabled; }
	int get_wrap_at() const { return wrap_at; }
	void _update_wrap_at();
	bool line_wraps(int p_line) const;
	int times_line_wraps(int p_line) const;
	Vector<String> get_wrap_rows_text(int p_line) const;
	int get_line_wrap_index_at_col(int p_line, int p_column) const;
	int get_cursor_wrap_index() const { return get_line_wrap_index_at_col(cursor.line, cursor.column); }
	void update_cursor_wrap_offset();
	int get_row_height() const;
	int get_visible_rows() const;
	double get_visible_rows_offset() const;
	int get_total_visible_rows() const;
	int num_lines_from(int p_line_from, int p_visible_amount) const;
	int num_lines_from_rows(int p_line_from, int p_wrap_index_from, int p_visible_amount, int &r_wrap_index) const;
	int get_first_visible_line() const;
	int get_last_visible_line() const;
	int get_last_visible_line_wrap_index() const;
	double get_v_scroll_offset() const;
	double get_v_scroll() const;
	void set_v_scroll(double p_scroll);
	int get_h_scroll() const;
	void set_h_scroll(int p_scroll);
	double get_scroll_pos_for_line(int p_line, int p_wrap_index = 0) const;
	void set_line_as_first_visible(int p_line, int p_wrap_index = 0);
	void set_line_as_center_visible(int p_line, int p_wrap_index = 0);
	void set_line_as_last_visible(int p_line, int p_wrap_index = 0);
	void _scroll_moved(double p_value);
	void _update_scrollbars();
	void _scroll_up(real_t p_delta);
	void _scroll_down(real_t p_delta);
	void _scroll_lines_up();
	void _scroll_lines_down();
	void _v_scroll_input() { scrolling = false; }
	void set_smooth_scroll_enabled(bool p_enable);
	bool is_smooth_scroll_enabled() const { return smooth_scroll_enabled; }
	void set_v_scroll_speed(float p_speed);
	float get_v_scroll_speed() const { return v_scroll_speed; }
	bool is_scrolling() const { return scrolling; }
	float get_target_v_scroll() const { return target_v_scroll; }
	void adjust_viewport_to_cursor();
	void center_viewport_to_cursor();
	const Cursor &get_cursor() const { return cursor; }
	// Null once freed.
	HScrollBar *get_h_scroll_bar() const;
	VScrollBar *get_v_scroll_bar() const;

	// Caret and selection.
	void cursor_set_line(int p_row, bool p_adjust_viewport = true, bool p_can_be_hidden = true, int p_wrap_index = 0);
	void cursor_set_column(int p_col, bool p_adjust_viewport = true);
	int cursor_get_line() const { return cursor.line; }
	int cursor_get_column() const { return cursor.column; }
	void select(int p_from_line, int p_from_column, int p_to_line, int p_to_column);
	void select_all();
	void deselect();
	bool is_selection_active() const { return selection.active; }
	int get_selection_from_line() const;
	int get_selection_from_column() const;
	int get_selection_to_line() const;
	int get_selection_to_column() const;
	const Selection &get_selection() const { return selection; }
	void _pre_shift_selection();
	void _post_shift_selection();
	int get_char_pos_for(int p_px, const String &p_text) const;
	int get_column_x_offset(int p_char, const String &p_text) const;
	int get_char_pos_for_line(int p_px, int p_line, int p_wrap_index = 0) const;
	int get_column_x_offset_for_line(int p_char, int p_line) const;
	void _get_mouse_pos(const Vector2i &p_mouse, int &r_row, int &r_col) const;

	// Colouring.
	void set_syntax_coloring(bool p_enabled);
	bool is_syntax_coloring_enabled() const { return syntax_coloring; }
	void add_keyword_color(const String &p_keyword, const Color &p_color);
	bool has_keyword_color(const String &p_keyword) const;
	Color get_keyword_color(const String &p_keyword) const;
	void add_member_keyword(const String &p_keyword, const Color &p_color);
	bool has_member_color(const String &p_member) const;
	Color get_member_color(const String &p_member) const;
	void clear_member_keywords();
	void add_color_region(const String &p_begin_key = String(), const String &p_end_key = String(), const Color &p_color = Color(), bool p_line_only = false);
	void clear_colors();
	ColorRegion _get_color_region(int p_region) const;
	Map<int, Text::ColorRegionInfo> _get_line_color_region_info(int p_line) const;
	int _is_line_in_region(int p_line) const;
	Map<int, HighlighterInfo> _get_line_syntax_highlighting(int p_line) const;
	void _set_syntax_highlighting(SyntaxHighlighter *p_highlighter);
	SyntaxHighlighter *_get_syntax_highlighting() const { return syntax_highlighter; }
	int get_color_region_cache_size() const { return color_region_cache.size(); }

	// Hiding and folding.
	void set_hiding_enabled(int p_enabled);
	int is_hiding_enabled() const { return hiding_enabled ? 1 : 0; }
	void set_line_as_hidden(int p_line, bool p_hidden);
	bool is_line_hidden(int p_line) const;
	bool is_folded(int p_line) const;
	void unhide_all_lines();
	int get_last_unhidden_line() const;
	int get_indent_level(int p_line) const;
	bool is_line_comment(int p_line) const;
	bool can_fold(int p_line) const;
	void fold_line(int p_line);
	void unfold_line(int p_line);
	void fold_all_lines();
	void toggle_fold_line(int p_line);

	// Search.
	bool search(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column, int &r_line, int &r_column) const;
	PoolVector<int> _search_bind(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column) const;
	void set_search_text(const String &p_search_text) { search_text = p_search_text; }
	void set_search_flags(uint32_t p_flags) { search_flags = p_flags; }
	void set_current_search_result(int p_line, int p_col);
	int _get_column_pos_of_word(const String &p_key, const String &p_search, uint32_t p_search_flags, int p_from_column) const;

	// Commands.
	static bool _is_pair_left_symbol(CharType p_char);
	static bool _is_pair_symbol(CharType p_char);
	void indent_right();
	void indent_left();
	void backspace_at_cursor();
	void _consume_backspace_for_pair_symbol(int p_prev_line, int p_prev_column);
	void _consume_pair_symbol(CharType p_char);
	void _uncomment_line(int p_line);
	void cut();
	void copy();
	void paste();
	void menu_option(int p_option);
	String get_word_under_cursor() const;
	// Pair closing is off at construction and nothing in the control turns
	// it on; embedding code may.
	void set_auto_brace_completion(bool p_enabled) { auto_brace_completion_enabled = p_enabled; }
	// Bracket underlining and the vertical range reaching a page past the
	// last row are likewise off unless embedding code turns them on.
	void set_brace_matching(bool p_enabled);
	bool is_brace_matching_enabled() const { return brace_matching_enabled; }
	void set_scroll_past_end_of_file(bool p_enabled);
	bool is_scroll_past_end_of_file_enabled() const { return scroll_past_end_of_file_enabled; }

	// Completion and code hint, for a host that knows the language.
	void set_completion(bool p_enabled, const Vector<String> &p_prefixes);
	void query_code_comple();
	void code_complete(const Vector<String> &p_strings, bool p_forced);
	void _update_completion_candidates();
	void _confirm_completion();
	void _cancel_completion();
	void set_code_hint(const String &p_hint);
	void _cancel_code_hint();
	String get_text_for_completion() const;
	String get_text_for_lookup_completion() const;
	bool is_completion_active() const { return completion_active; }
	const Vector<String> &get_completion_options() const { return completion_options; }
	int get_completion_index() const { return completion_index; }
	const String &get_completion_current() const { return completion_current; }
	const String &get_code_hint() const { return completion_hint; }
	Rect2i get_completion_rect() const { return completion_rect; }
	int get_completion_line_ofs() const { return completion_line_ofs; }

	// Input.
	void _gui_input(const Ref<InputEvent> &p_event);
	void _reset_caret_blink_timer();
	void _update_selection_mode_pointer();
	void _update_selection_mode_word();
	void _update_selection_mode_line();
	void _click_selection_held();
	CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const override;
	String get_tooltip(const Point2 &p_pos) const override;
	void set_tooltip_request_func(Object *p_obj, const StringName &p_function, const Variant &p_udata);
	String get_word_at_pos(const Vector2 &p_pos) const;
	const String &get_highlighted_word() const { return highlighted_word; }

	TextEdit();
	~TextEdit();
};
