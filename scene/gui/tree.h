#pragma once

#include "core/math/vector2i.h"
#include "scene/gui/control.h"
#include "scene/gui/tree_item.h"

class Font;
class InputEventKey;
class InputEventMouseButton;
class InputEventMouseMotion;
class InputEventWithModifiers;
class HScrollBar;
class HSlider;
class LineEdit;
class PopupMenu;
class StyleBox;
class Texture;
class Timer;
class VScrollBar;

// A hierarchy of TreeItems shown as rows of one or more columns, with
// folding, three selection modes, cell buttons, column titles, a theme
// cache and hit testing. Nothing is cached between frames: row heights,
// column widths and positions are recomputed from the items on each call,
// so edits to items need no layout bookkeeping.
//
// Item pointers the tree keeps (cursor, edited and hovered items) are
// cleared by the items themselves when they are deleted.
//
// The tree's own child nodes (the option list, the text and value editors,
// the scroll bars and the repeat timer) are reachable by scripts, which may
// take them away or free them: the tree then forgets them and goes on
// without. Missing scroll bars show nothing scrolled; what needs a missing
// editor or option list reports and does nothing.
class Tree : public Control {
	TDCLASS(Tree, Control);

public:
	// Each column gives every item a cell of about 200 bytes: past this a
	// script's count asked for gigabytes per item. Measuring and drawing
	// take this many in a bounded run.
	static constexpr int MAX_COLUMNS = 1 << 17;
	// A row is laid out and drawn by adding its columns' widths in int:
	// MAX_COLUMNS columns of this least width take 2^30 pixels, and the
	// expanding ones share at most MAX_EXPAND_AREA more, so every offset and
	// its separations stay within the int range.
	static constexpr int MAX_COLUMN_MIN_WIDTH = 1 << 13;
	static constexpr int MAX_EXPAND_AREA = 1 << 29;

	enum SelectMode : uint32_t {
		SELECT_SINGLE,
		SELECT_ROW,
		SELECT_MULTI
	};

	enum DropModeFlags {
		DROP_MODE_DISABLED = 0,
		DROP_MODE_ON_ITEM = 1,
		DROP_MODE_INBETWEEN = 2
	};

	struct ColumnInfo {
		int min_width = 1;
		bool expand = true;
		String title;
	};

	enum ClickType {
		CLICK_NONE,
		CLICK_TITLE,
		CLICK_BUTTON
	};

	struct Cache {
		Ref<Font> font;
		Ref<Font> tb_font;
		Ref<StyleBox> bg;
		Ref<StyleBox> selected;
		Ref<StyleBox> selected_focus;
		Ref<StyleBox> cursor;
		Ref<StyleBox> cursor_unfocused;
		Ref<StyleBox> button_pressed;
		Ref<StyleBox> title_button;
		Ref<StyleBox> title_button_hover;
		Ref<StyleBox> title_button_pressed;
		Ref<StyleBox> custom_button;
		Ref<StyleBox> custom_button_hover;
		Ref<StyleBox> custom_button_pressed;
		Color title_button_color;
		Ref<Texture> checked;
		Ref<Texture> unchecked;
		Ref<Texture> arrow_collapsed;
		Ref<Texture> arrow;
		Ref<Texture> select_arrow;
		Ref<Texture> select_option;
		Ref<Texture> updown;
		Color font_color;
		Color font_color_selected;
		Color guide_color;
		Color drop_position_color;
		Color relationship_line_color;
		Color custom_button_font_highlight;
		int hseparation = 0;
		int vseparation = 0;
		int item_margin = 0;
		int guide_width = 0;
		int button_margin = 0;
		Point2 offset;
		int draw_relationship_lines = 0;
		int draw_guides = 0;
		int scroll_border = 0;
		int scroll_speed = 0;

		ClickType click_type = CLICK_NONE;
		ClickType hover_type = CLICK_NONE;
		int click_index = -1;
		int click_id = -1;
		TreeItem *click_item = nullptr;
		int click_column = 0;
		int hover_index = -1;
		Point2 click_pos;
		TreeItem *hover_item = nullptr;
		int hover_cell = -1;
		Vector2i text_editor_position;
	};

private:
	friend class TreeItem;

	TreeItem *root = nullptr;
	// Top items of the subtrees remove_child took out of the hierarchy, which
	// outlive the tree when their holder keeps them.
	Vector<TreeItem *> detached_items;
	TreeItem *popup_edited_item = nullptr;
	TreeItem *selected_item = nullptr;
	TreeItem *edited_item = nullptr;
	TreeItem *drop_mode_over = nullptr;
	int drop_mode_section = 0;
	TreeItem *single_select_defer = nullptr;
	int single_select_defer_column = 0;
	int pressed_button = -1;
	bool pressing_for_editor = false;
	Vector2 pressing_pos;
	float range_drag_base = 0;
	bool range_drag_enabled = false;
	Vector2 range_drag_capture_pos;
	bool activate_pending = false;
	Rect2 custom_popup_rect;
	int edited_col = -1;
	int selected_col = -1;
	int popup_edited_item_col = -1;
	bool hide_root = false;
	// Row heights stored in the items are good while they carry this stamp;
	// it moves on when something every row depends on changes.
	mutable uint32_t height_stamp = 1;
	struct HeightInputs {
		float font_height = -1;
		int checked_height = -1;
		float custom_button_height = -1;
		int vseparation = -1;
		bool operator==(const HeightInputs &p_other) const {
			return font_height == p_other.font_height && checked_height == p_other.checked_height && custom_button_height == p_other.custom_button_height && vseparation == p_other.vseparation;
		}
	};
	HeightInputs height_inputs;
	void _forget_heights();
	int _measure_item_height(TreeItem *p_item, bool &r_stored) const;
	// Counts rows taken out of the tree (freed or removed), and its count as
	// the frame's walk began: a frame whose custom drawers took rows out
	// ends there and is drawn again (see _draw).
	uint32_t rows_taken_out = 0;
	uint32_t rows_taken_out_at_draw = 0;
	SelectMode select_mode = SELECT_SINGLE;
	int blocked = 0;
	int drop_mode_flags = 0;
	bool show_column_titles = false;
	LineEdit *text_editor = nullptr;
	HSlider *value_editor = nullptr;
	bool updating_value_editor = false;
	uint64_t focus_in_id = 0;
	PopupMenu *popup_menu = nullptr;
	Vector<ColumnInfo> columns;
	Timer *range_click_timer = nullptr;
	TreeItem *range_item_last = nullptr;
	bool range_up_last = false;
	Cache cache;
	HScrollBar *h_scroll = nullptr;
	VScrollBar *v_scroll = nullptr;
	uint64_t last_keypress = 0;
	String incr_search;
	bool cursor_can_exit_tree = true;
	float drag_speed = 0;
	float drag_from = 0;
	float drag_accum = 0;
	bool drag_touching = false;
	bool drag_touching_deaccel = false;
	bool click_handled = false;
	bool allow_rmb_select = false;
	bool allow_reselect = false;
	bool force_edit_checkbox_only_on_checkbox = false;
	bool hide_folding = false;
	bool scrolling = false;

	// Ends a range drag, if one runs: the captured mouse is made visible
	// again where the drag began. Every way a drag can end goes through it.
	void _end_range_drag();
	bool _popup_options(const TreeItem::Cell &p_cell, const Point2 &p_position, float p_width);
	bool _press_gave_focus() const;
	void _propagate_set_columns(TreeItem *p_item);
	// What the expanding columns share, summed over every column: walks that
	// go through the columns ask once and then each width in constant time.
	// In 64 bits: column weights reach the int range, and so does their
	// total, many times over.
	struct ColumnShares {
		int64_t expand_area = 0;
		int64_t expanding_total = 0;
		int expanding_columns = 0;
	};
	ColumnShares _column_shares() const;
	int _column_width(int p_column, const ColumnShares &p_shares) const;
	int _draw_item(const Vector2i &p_pos, const Point2 &p_draw_ofs, const Size2 &p_draw_size, TreeItem *p_item);
	void _draw_item_rect(TreeItem::Cell &p_cell, const Rect2i &p_rect, const Color &p_color, const Color &p_icon_color);
	void _draw();
	TreeItem *_search_item_text(TreeItem *p_at, const String &p_find, int *r_col, bool p_selectable, bool p_backwards = false);
	TreeItem *_get_create_item_bind(const Variant &p_parent, int p_idx);
	void _go_up();
	void _go_down();
	void _go_left();
	void _go_right();
	void _page(bool p_down);
	void _fold_cursor_subtree(bool p_collapse);
	int _title_column_at(float p_x) const;
	bool _handle_actions(const Ref<InputEvent> &p_event);
	void _handle_key_search(const Ref<InputEventKey> &p_key);
	void _handle_motion(const Ref<InputEventMouseMotion> &p_mm);
	void _handle_button(const Ref<InputEventMouseButton> &p_mb);
	TreeItem *_get_next_selected_bind(Object *p_item);
	Rect2 _get_item_rect_bind(Object *p_item, int p_column) const;

protected:
	void _notification(int p_what);
	// Frees every item, the hierarchy and those kept outside it.
	void _free_items();
	void remove_child_notify(Node *p_child) override;
	static void _bind_methods();

public:
	// Items and columns.
	TreeItem *create_item(TreeItem *p_parent = nullptr, int p_idx = -1);
	void clear();
	TreeItem *get_root() const { return root; }
	void set_columns(int p_columns);
	int get_columns() const { return columns.size(); }
	void set_column_title(int p_column, const String &p_title);
	String get_column_title(int p_column) const;
	void set_column_min_width(int p_column, int p_min_width);
	void set_column_expand(int p_column, bool p_expand);
	int get_column_width(int p_column) const;

	// Settings.
	void set_hide_root(bool p_enabled);
	bool is_root_hidden() const { return hide_root; }
	void set_select_mode(SelectMode p_mode) { select_mode = p_mode; }
	SelectMode get_select_mode() const { return select_mode; }
	void set_allow_rmb_select(bool p_allow) { allow_rmb_select = p_allow; }
	bool get_allow_rmb_select() const { return allow_rmb_select; }
	void set_allow_reselect(bool p_allow) { allow_reselect = p_allow; }
	bool get_allow_reselect() const { return allow_reselect; }
	void set_column_titles_visible(bool p_show);
	bool are_column_titles_visible() const { return show_column_titles; }
	void set_hide_folding(bool p_hide);
	bool is_folding_hidden() const { return hide_folding; }
	void set_drop_mode_flags(int p_flags);
	int get_drop_mode_flags() const { return drop_mode_flags; }
	void set_cursor_can_exit_tree(bool p_enable) { cursor_can_exit_tree = p_enable; }
	bool can_cursor_exit_tree() const { return cursor_can_exit_tree; }
	void set_edit_checkbox_cell_only_when_checkbox_is_pressed(bool p_enable) { force_edit_checkbox_only_on_checkbox = p_enable; }
	bool get_edit_checkbox_cell_only_when_checkbox_is_pressed() const { return force_edit_checkbox_only_on_checkbox; }
	TreeItem *get_selected() const { return selected_item; }
	int get_selected_column() const { return selected_col; }
	TreeItem *get_edited() const { return edited_item; }
	int get_edited_column() const { return edited_col; }
	int get_pressed_button() const { return pressed_button; }
	TreeItem *get_drop_mode_over() const { return drop_mode_over; }
	void set_drop_mode_over(TreeItem *p_item, int p_section);
	void _scroll_moved(float p_value);
	void item_changed(int p_column, TreeItem *p_item);
	void item_edited(int p_column, TreeItem *p_item, bool p_lmb = true);
	TreeItem *get_next_selected(TreeItem *p_item);
	const Cache &get_cache() const { return cache; }
	// The parts below are null once taken away or freed.
	LineEdit *get_text_editor() const { return text_editor; }
	HSlider *get_value_editor() const { return value_editor; }
	PopupMenu *get_popup_menu() const { return popup_menu; }
	HScrollBar *get_h_scroll_bar() const { return h_scroll; }
	VScrollBar *get_v_scroll_bar() const { return v_scroll; }

	// Layout and hit testing.
	void update_cache();
	Size2 get_minimum_size() const override;
	Size2 get_internal_min_size() const;
	int _get_title_button_height() const;
	int compute_item_height(TreeItem *p_item) const;
	int get_item_height(TreeItem *p_item) const;
	int get_item_offset(TreeItem *p_item) const;
	Rect2 get_item_rect(TreeItem *p_item, int p_column = -1) const;
	TreeItem *get_last_item();
	Rect2 search_item_rect(TreeItem *p_from, TreeItem *p_item) { return Rect2(); }
	Point2 get_scroll() const;
	void update_scrollbars();
	void ensure_cursor_is_visible();
	void scroll_to_item(TreeItem *p_item);
	Rect2 get_custom_popup_rect() const { return custom_popup_rect; }
	TreeItem *get_item_at_position(const Point2 &p_pos) const;
	int get_column_at_position(const Point2 &p_pos) const;
	int get_drop_section_at_position(const Point2 &p_pos) const;
	TreeItem *_find_item_at_pos(TreeItem *p_item, const Point2 &p_pos, int &r_column, int &r_height, int &r_section) const;

	// Selection.
	void select_single_item(TreeItem *p_selected, TreeItem *p_current, int p_col, TreeItem *p_prev = nullptr, bool *r_in_range = nullptr, bool p_force_deselect = false);
	void _select_walk(TreeItem *p_selected, TreeItem *p_current, int p_col, TreeItem *p_prev, bool *r_in_range, bool *r_prev_reached, bool p_force_deselect);
	void item_selected(int p_column, TreeItem *p_item);
	void item_deselected(int p_column, TreeItem *p_item);
	void deselect_all();
	int _count_selected_items(TreeItem *p_from) const;
	bool is_anything_selected() const { return selected_item != nullptr; }
	TreeItem *search_item_text(const String &p_find, int *r_col = nullptr, bool p_selectable = false);

	// Input and editing.
	void _gui_input(Ref<InputEvent> p_event);
	void _do_incr_search(const String &p_add);
	const String &get_incr_search() const { return incr_search; }
	int propagate_mouse_event(const Vector2i &p_pos, int x_ofs, int y_ofs, bool p_doubleclick, TreeItem *p_item, int p_button, const Ref<InputEventWithModifiers> &p_mod);
	void _range_click_timeout();
	bool edit_selected();
	void text_editor_enter(String p_text);
	void _text_editor_modal_close();
	void value_editor_changed(double p_value);
	void popup_select(int p_option);
	String get_tooltip(const Point2 &p_pos) const override;

	Tree();
	~Tree();
};
