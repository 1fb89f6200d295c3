#pragma once

#include "scene/gui/control.h"

class Font;
class InputEventKey;
class InputEventMouseButton;
class PopupMenu;
struct FontDrawer;
class Texture;
class Timer;

// A single-line text field: caret, selection, a length limit, secret mode,
// a placeholder, a clear button, dragging text out and dropping it in, a
// context menu and an undo history of whole-text snapshots.
//
// Change announcements follow two paces. A typed character, Backspace, the
// kill commands and clearing emit "text_changed" at once; deleting a range
// and pasting defer it to the next flush of the message queue, with at most
// one deferred announcement outstanding. Each announcement records one
// history snapshot, so the history is exactly the states scripts were told
// about.
//
// The pixel width of the text is cached and adjusted by the characters an
// edit adds or removes; caret placement and alignment read the cache
// instead of measuring the text again.
class LineEdit : public Control {
	TDCLASS(LineEdit, Control);

public:
	enum Align : uint32_t {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		// Laid out exactly as ALIGN_LEFT.
		ALIGN_FILL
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

	struct SelectionState {
		int begin = 0;
		int end = 0;
		// The fixed end of a keyboard or mouse selection.
		int anchor = 0;
		// When set, begin < end.
		bool active = false;
		bool mouse_selecting = false;
		bool double_clicked = false;
		// A press landed inside the selection: a drag of it may start.
		bool drag_pending = false;
	};

	// One undo snapshot: the whole text (shared copy-on-write) and the caret.
	struct TextOperation {
		int caret = 0;
		String text;
	};

	// Each recorded change keeps a whole copy of the text, so typing into a
	// long text grows the history by the square of its length (20,000 typed
	// characters held 800 MB). Past either bound the oldest snapshots go;
	// the newest two always stay, so the last change can be undone.
	static constexpr int UNDO_HISTORY_LIMIT = 10000;
	// 16 MiB of 32-bit characters.
	static constexpr int64_t UNDO_HISTORY_CHARS_MAX = int64_t(1) << 22;

private:
	String text;
	String secret_character = "*";
	String placeholder_text;
	float placeholder_alpha = 0.6;
	Align align = ALIGN_LEFT;
	int caret_position = 0;
	int window_pos = 0;
	int max_length = 0;
	int text_width_cache = 0;
	int placeholder_width_cache = 0;
	bool editable = true;
	bool secret = false;
	bool expand_to_text_length = false;
	bool context_menu_enabled = true;
	bool clear_button_enabled = false;
	bool change_pending = false;
	Ref<Texture> right_icon;
	SelectionState selection;

	// Oldest first; never empty. undo_position is the index of the snapshot
	// shown while undoing, -1 when the newest state is shown.
	Vector<TextOperation> undo_history;
	int undo_position = -1;
	// Characters held by all snapshots together, kept with the history.
	int64_t undo_history_chars = 0;

	// The menu get_menu() hands out: a script may free it, so it is used
	// only while its id still names it.
	PopupMenu *context_menu = nullptr;
	ObjectID context_menu_id = 0;
	// The caret's timer, an ordinary child a script may free: used only
	// while its id still names it; the speed is kept here as well.
	Timer *blink_timer = nullptr;
	ObjectID blink_timer_id = 0;
	float blink_speed = 0.65;
	Timer *_blink_timer() const;
	bool caret_blink = false;
	bool caret_visible = true;
	bool window_focused = true;
	bool clear_press_started = false;
	bool clear_press_inside = false;

	String composition_text;
	Point2 composition_range;

	bool _menu_freed() const;
	int _width_of(const String &p_text) const;
	// The selection's range cut to the text: a stale record (an undo to a
	// shorter text, a selection left behind by a deletion) reads nothing
	// past the end.
	void _selection_in_text(int &r_from, int &r_to) const;
	void _restore_state(const TextOperation &p_state);
	// Emits "text_changed"; a handler may free the field, which the caller
	// must then leave alone.
	Went _announce_text_change();
	void _schedule_text_changed();
	void _kill_text(bool p_after_caret);
	int _word_start_before(int p_column) const;
	int _word_end_after(int p_column) const;
	void _handle_key(const Ref<InputEventKey> &p_key);
	void _handle_mouse_button(const Ref<InputEventMouseButton> &p_button);
	void _draw();
	float _draw_composition(RID p_ci, FontDrawer &p_drawer, float p_x, int p_y, int p_caret_height, int p_ascent, int p_right_limit, const Color &p_color);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;
	Variant get_drag_data(const Point2 &p_point) override;
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override;
	void drop_data(const Point2 &p_point, const Variant &p_data) override;
	CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const override;
	bool is_text_field() const override { return true; }

	void _gui_input(const Ref<InputEvent> &p_event);
	bool _is_over_clear_button(const Point2 &p_pos) const;

	void set_text(const String &p_text);
	String get_text() const { return text; }
	void clear();
	void clear_internal();
	void append_at_cursor(const String &p_text);
	void delete_char();
	void delete_text(int p_from, int p_to);
	void selection_delete();

	void set_max_length(int p_max_length);
	int get_max_length() const { return max_length; }
	void set_secret(bool p_secret);
	bool is_secret() const { return secret; }
	void set_secret_character(const String &p_string);
	String get_secret_character() const { return secret_character; }
	void set_placeholder(const String &p_text);
	String get_placeholder() const { return placeholder_text; }
	void set_placeholder_alpha(float p_alpha);
	float get_placeholder_alpha() const { return placeholder_alpha; }
	void set_align(Align p_align);
	Align get_align() const { return align; }
	void set_editable(bool p_editable);
	bool is_editable() const { return editable; }
	void set_expand_to_text_length(bool p_enabled);
	bool get_expand_to_text_length() const { return expand_to_text_length; }
	void set_right_icon(const Ref<Texture> &p_icon);
	Ref<Texture> get_right_icon() const { return right_icon; }
	void set_context_menu_enabled(bool p_enabled) { context_menu_enabled = p_enabled; }
	bool is_context_menu_enabled() const { return context_menu_enabled; }
	void set_clear_button_enabled(bool p_enabled);
	bool is_clear_button_enabled() const { return clear_button_enabled; }

	void set_cursor_position(int p_position);
	int get_cursor_position() const { return caret_position; }
	void set_window_pos(int p_pos) { window_pos = MAX(0, p_pos); }
	int get_window_pos() const { return window_pos; }
	void set_cursor_at_pixel_pos(int p_x);

	void select(int p_from = 0, int p_to = -1);
	void select_all();
	void deselect();
	const SelectionState &get_selection() const { return selection; }
	void shift_selection_check_pre(bool p_shift);
	void shift_selection_check_post(bool p_shift);
	void selection_fill_at_cursor();

	void copy_text();
	void cut_text();
	void paste_text();
	void undo();
	void redo();
	void _create_undo_state();
	void _clear_redo();
	void _clear_undo_stack();
	const Vector<TextOperation> &get_undo_history() const { return undo_history; }
	int get_undo_position() const { return undo_position; }
	void menu_option(int p_option);
	// Null once the menu was freed.
	PopupMenu *get_menu() const;

	void _emit_text_change();
	void _text_changed();
	bool is_change_pending() const { return change_pending; }
	int get_text_width_cache() const { return text_width_cache; }
	int get_placeholder_width_cache() const { return placeholder_width_cache; }

	void cursor_set_blink_enabled(bool p_enabled);
	bool cursor_get_blink_enabled() const { return caret_blink; }
	void cursor_set_blink_speed(float p_speed);
	float cursor_get_blink_speed() const;
	bool is_caret_visible() const { return caret_visible; }
	void _toggle_draw_caret();
	void _reset_caret_blink_timer();
	void _editor_settings_changed() {}

	LineEdit();
	~LineEdit();
};
