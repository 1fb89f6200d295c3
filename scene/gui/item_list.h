#pragma once

#include "scene/gui/control.h"

class Font;
class StyleBox;
class Texture;
class VScrollBar;

// A flat list of items (an icon, a text or both) laid out in rows of one
// or more columns under a vertical scroll bar, picked with the mouse and
// the keyboard in single or multiple selection, and found by typing.
//
// An item's index is its only identity. Layout is lazy: changes mark it
// stale and the next draw lays every item out into its cell; hit tests and
// keyboard moves read the cells of the last draw. Drawing finds the first
// visible row by bisection and stops below the view, so a long list costs
// what is on screen.
class ItemList : public Control {
	TDCLASS(ItemList, Control);

public:
	enum IconMode : uint32_t {
		ICON_MODE_TOP,
		ICON_MODE_LEFT
	};

	enum SelectMode : uint32_t {
		SELECT_SINGLE,
		SELECT_MULTI
	};

	struct Item {
		Ref<Texture> icon;
		bool icon_transposed = false;
		// In texels; a width or a height of 0 means the whole texture.
		int icon_region[4] = { 0, 0, 0, 0 };
		Color icon_modulate = Color(1, 1, 1, 1);
		Ref<Texture> tag_icon;
		String text;
		bool selectable = true;
		bool selected = false;
		bool disabled = false;
		bool tooltip_enabled = true;
		Variant metadata;
		String tooltip;
		// Exactly (0, 0, 0, 1) means no colour of the item's own.
		Color custom_fg = Color(0, 0, 0, 1);
		Color custom_bg = Color(0, 0, 0, 0);
		// The cell in content coordinates, from the last layout.
		Rect2 layout_rect;
		// The item's own size before rows were evened out.
		Rect2 min_layout_rect;

		Size2 get_icon_size() const;
		bool operator<(const Item &p_other) const { return text < p_other.text; }
	};

private:
	Vector<Item> items;
	Vector<int> row_guides;
	int current = -1;
	SelectMode select_mode = SELECT_SINGLE;
	IconMode icon_mode = ICON_MODE_LEFT;
	int fixed_column_width = 0;
	bool same_column_width = false;
	int max_text_lines = 1;
	int max_columns = 1;
	bool auto_height = false;
	float auto_height_size = 0;
	Size2 fixed_icon_size;
	float icon_scale = 1.0;
	bool layout_dirty = true;
	// INT32_MAX while a layout puts every item in one row.
	int column_count = 1;
	bool scroll_to_current_pending = false;
	bool autoscroll_to_bottom = false;
	int pending_single_select = -1;
	bool allow_rmb_select = false;
	bool allow_reselect = false;
	String search_text;
	uint64_t last_search_msec = 0;
	// The bar get_v_scroll() hands out: a script may free it, so it is used
	// only while its id still names it.
	VScrollBar *scroll_bar = nullptr;
	ObjectID scroll_bar_id = 0;

	void _relayout();
	Size2 _scaled_icon_size(const Item &p_item) const;
	void _layout(const Ref<StyleBox> &p_bg, int p_scroll_width);
	// Null once freed; without its bar the list stays at its top.
	VScrollBar *_bar() const;
	float _scroll_offset() const;
	void _scroll_by(float p_pages);
	void _draw();
	void _draw_item_icon(const Item &p_item, const Point2 &p_base, Vector2 &r_text_offset);
	void _draw_item_text(const Item &p_item, const Ref<Font> &p_font, const Point2 &p_base, const Vector2 &p_text_offset, const Color &p_color);
	int _hit(const Point2 &p_pos, bool p_exact) const;
	void _move_to(int p_index);
	bool _search_step(bool p_up);
	void _typed_search(CharType p_char);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void add_item(const String &p_item, const Ref<Texture> &p_texture = Ref<Texture>(), bool p_selectable = true);
	void add_icon_item(const Ref<Texture> &p_item, bool p_selectable = true);
	int get_item_count() const { return items.size(); }
	const Item &get_item(int p_idx) const { return items[p_idx]; }

	void set_item_text(int p_idx, const String &p_text);
	String get_item_text(int p_idx) const;
	void set_item_icon(int p_idx, const Ref<Texture> &p_icon);
	Ref<Texture> get_item_icon(int p_idx) const;
	void set_item_icon_transposed(int p_idx, bool p_transposed);
	bool is_item_icon_transposed(int p_idx) const;
	void set_item_icon_region(int p_idx, const Rect2 &p_region);
	Rect2 get_item_icon_region(int p_idx) const;
	void set_item_icon_modulate(int p_idx, const Color &p_modulate);
	Color get_item_icon_modulate(int p_idx) const;
	void set_item_tag_icon(int p_idx, const Ref<Texture> &p_tag_icon);
	Ref<Texture> get_item_tag_icon(int p_idx) const;
	void set_item_selectable(int p_idx, bool p_selectable);
	bool is_item_selectable(int p_idx) const;
	void set_item_disabled(int p_idx, bool p_disabled);
	bool is_item_disabled(int p_idx) const;
	void set_item_metadata(int p_idx, const Variant &p_metadata);
	Variant get_item_metadata(int p_idx) const;
	void set_item_custom_bg_color(int p_idx, const Color &p_color);
	Color get_item_custom_bg_color(int p_idx) const;
	void set_item_custom_fg_color(int p_idx, const Color &p_color);
	Color get_item_custom_fg_color(int p_idx) const;
	void set_item_tooltip_enabled(int p_idx, bool p_enabled);
	bool is_item_tooltip_enabled(int p_idx) const;
	void set_item_tooltip(int p_idx, const String &p_tooltip);
	String get_item_tooltip(int p_idx) const;

	void select(int p_idx, bool p_single = true);
	void unselect(int p_idx);
	void unselect_all();
	bool is_selected(int p_idx) const;
	Vector<int> get_selected_items();
	bool is_anything_selected();
	void set_current(int p_current);
	int get_current() const { return current; }
	int find_metadata(const Variant &p_metadata) const;

	void move_item(int p_from_idx, int p_to_idx);
	void remove_item(int p_idx);
	void clear();
	void sort_items_by_text();

	void set_fixed_column_width(int p_size);
	int get_fixed_column_width() const { return fixed_column_width; }
	void set_same_column_width(bool p_enable);
	bool is_same_column_width() const { return same_column_width; }
	void set_max_text_lines(int p_lines);
	int get_max_text_lines() const { return max_text_lines; }
	void set_max_columns(int p_amount);
	int get_max_columns() const { return max_columns; }
	void set_select_mode(SelectMode p_mode);
	SelectMode get_select_mode() const { return select_mode; }
	void set_icon_mode(IconMode p_mode);
	IconMode get_icon_mode() const { return icon_mode; }
	void set_fixed_icon_size(const Size2 &p_size);
	Size2 get_fixed_icon_size() const { return fixed_icon_size; }
	void set_icon_scale(float p_scale) { icon_scale = p_scale; }
	float get_icon_scale() const { return icon_scale; }
	void set_allow_rmb_select(bool p_allow) { allow_rmb_select = p_allow; }
	bool get_allow_rmb_select() const { return allow_rmb_select; }
	void set_allow_reselect(bool p_allow) { allow_reselect = p_allow; }
	bool get_allow_reselect() const { return allow_reselect; }
	void set_auto_height(bool p_enable);
	bool has_auto_height() const { return auto_height; }
	void set_autoscroll_to_bottom(bool p_enable) { autoscroll_to_bottom = p_enable; }
	int get_column_count() const { return column_count; }
	const Vector<int> &get_row_guides() const { return row_guides; }
	const String &get_search_text() const { return search_text; }

	int get_item_at_position(const Point2 &p_pos, bool p_exact = false) const;
	bool is_pos_at_end_of_items(const Point2 &p_pos) const;
	String get_tooltip(const Point2 &p_pos) const override;
	Size2 get_minimum_size() const override;
	void ensure_current_is_visible();
	// Null once freed.
	VScrollBar *get_v_scroll() const;

	void _scroll_changed(double) { update(); }
	void _gui_input(const Ref<InputEvent> &p_event);
	void _set_items(const Array &p_items);
	Array _get_items() const;

	ItemList();
	~ItemList();
};
