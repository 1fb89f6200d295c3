#pragma once

#include "core/math/rect2i.h"
#include "core/object.h"
#include "core/vector.h"
#include "scene/gui/control.h"

class Dictionary;
class Texture;
class Tree;

// One row of a Tree: a node of the tree's hierarchy holding one cell per
// column. Items are plain objects that only their tree creates; an item
// owns its children, the tree owns the root, and every other link (parent,
// next sibling, the tree) is a plain pointer that deletion keeps valid:
// deleting an item unlinks it and clears every reference its tree holds.
class TreeItem : public Object {
	TDCLASS(TreeItem, Object);

public:
	enum TreeCellMode : uint32_t {
		CELL_MODE_STRING,
		CELL_MODE_CHECK,
		CELL_MODE_RANGE,
		CELL_MODE_ICON,
		CELL_MODE_CUSTOM
	};

	enum TextAlign : uint32_t {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT
	};

	struct Cell {
		struct Button {
			int id = 0;
			bool disabled = false;
			Ref<Texture> texture;
			Color color = Color(1, 1, 1, 1);
			String tooltip;
		};

		TreeCellMode mode = CELL_MODE_STRING;
		Ref<Texture> icon;
		Rect2i icon_region;
		String text;
		String suffix;
		double min = 0;
		double max = 100;
		double step = 1;
		double value = 0;
		int icon_max_width = 0;
		bool exponential = false;
		bool checked = false;
		bool editable = false;
		bool selected = false;
		bool selectable = true;
		bool custom_color = false;
		Color color;
		bool custom_bg_color = false;
		bool custom_bg_outline = false;
		Color bg_color;
		bool custom_button = false;
		bool expand_right = false;
		Color icon_color = Color(1, 1, 1, 1);
		TextAlign text_align = ALIGN_LEFT;
		Variant metadata;
		String tooltip;
		ObjectID custom_draw_obj;
		StringName custom_draw_callback;
		Vector<Button> buttons;

		Size2 get_icon_size() const;
		void draw_icon(const RID &p_where, const Point2 &p_pos, const Size2 &p_size = Size2(), const Color &p_color = Color(1, 1, 1, 1)) const;

		Cell();
		~Cell();
	};

private:
	friend class Tree;

	Vector<Cell> cells;
	bool collapsed = false;
	bool disable_folding = false;
	int custom_min_height = 0;
	TreeItem *parent = nullptr;
	TreeItem *next = nullptr;
	TreeItem *children = nullptr;
	Tree *tree = nullptr;
	// Unlinked by remove_child and kept by the caller: the tree lists such
	// items so that dying first it can leave them without a tree.
	bool detached = false;

	// Row and shown-subtree heights as last measured; each is good while its
	// stamp equals the tree's. Rows with textures are never stored (a
	// texture may change size without telling the tree), nor the subtrees
	// holding them.
	mutable uint32_t row_height_stamp = 0;
	mutable uint32_t subtree_height_stamp = 0;
	mutable int row_height = 0;
	mutable int subtree_height = 0;
	// Forgets this row's height and the subtree heights of it and its
	// ancestors.
	void _height_changed();

	void _changed_notify(int p_cell);
	void _changed_notify();
	void _cell_selected(int p_cell);
	void _cell_deselected(int p_cell);
	void _unlink_from_tree();
	void _forget_tree();
	Dictionary _get_range_config(int p_column);
	void _remove_child(Object *p_child);

protected:
	static void _bind_methods();
	// Leaves the tree with its subtree as the free is asked for: a free
	// under a call-out keeps only the memory for later (Object::CallOutScope).
	void _notification(int p_what);
	void _leave_tree();

public:
	void set_cell_mode(int p_column, TreeCellMode p_mode);
	TreeCellMode get_cell_mode(int p_column) const;

	void set_checked(int p_column, bool p_checked);
	bool is_checked(int p_column) const;

	void set_text(int p_column, String p_text);
	String get_text(int p_column) const;

	void set_suffix(int p_column, String p_suffix);
	String get_suffix(int p_column) const;

	void set_icon(int p_column, const Ref<Texture> &p_icon);
	Ref<Texture> get_icon(int p_column) const;

	void set_icon_region(int p_column, const Rect2 &p_icon_region);
	Rect2 get_icon_region(int p_column) const;

	void set_icon_color(int p_column, const Color &p_icon_color);
	Color get_icon_color(int p_column) const;

	void set_icon_max_width(int p_column, int p_max);
	int get_icon_max_width(int p_column) const;

	void add_button(int p_column, const Ref<Texture> &p_button, int p_id = -1, bool p_disabled = false, const String &p_tooltip = "");
	int get_button_count(int p_column) const;
	Ref<Texture> get_button(int p_column, int p_idx) const;
	int get_button_id(int p_column, int p_idx) const;
	void erase_button(int p_column, int p_idx);
	int get_button_by_id(int p_column, int p_id) const;
	void set_button(int p_column, int p_idx, const Ref<Texture> &p_button);
	void set_button_color(int p_column, int p_idx, const Color &p_color);
	bool is_button_disabled(int p_column, int p_idx) const;

	void set_range(int p_column, double p_value);
	double get_range(int p_column) const;
	void set_range_config(int p_column, double p_min, double p_max, double p_step, bool p_exp = false);
	void get_range_config(int p_column, double &r_min, double &r_max, double &r_step) const;
	bool is_range_exponential(int p_column) const;

	void set_metadata(int p_column, const Variant &p_meta);
	Variant get_metadata(int p_column) const;

	void set_custom_draw(int p_column, Object *p_object, const StringName &p_callback);

	void set_collapsed(bool p_collapsed);
	bool is_collapsed() const { return collapsed; }

	void set_custom_minimum_height(int p_height);
	int get_custom_minimum_height() const { return custom_min_height; }

	TreeItem *get_prev();
	TreeItem *get_next() const { return next; }
	TreeItem *get_parent() const { return parent; }
	TreeItem *get_children() const { return children; }
	TreeItem *get_prev_visible();
	TreeItem *get_next_visible();
	Tree *get_tree() const { return tree; }

	void remove_child(TreeItem *p_item);

	void set_selectable(int p_column, bool p_selectable);
	bool is_selectable(int p_column) const;
	bool is_selected(int p_column);
	void select(int p_column);
	void deselect(int p_column);
	void set_as_cursor(int p_column);

	void set_editable(int p_column, bool p_editable);
	bool is_editable(int p_column);

	void set_custom_color(int p_column, const Color &p_color);
	Color get_custom_color(int p_column) const;
	void clear_custom_color(int p_column);

	void set_custom_bg_color(int p_column, const Color &p_color, bool p_bg_outline = false);
	void clear_custom_bg_color(int p_column);
	Color get_custom_bg_color(int p_column) const;

	void set_custom_as_button(int p_column, bool p_button);
	bool is_custom_set_as_button(int p_column) const;

	void set_tooltip(int p_column, const String &p_tooltip);
	String get_tooltip(int p_column) const;

	void set_text_align(int p_column, TextAlign p_align);
	TextAlign get_text_align(int p_column) const;

	void set_expand_right(int p_column, bool p_enable);
	bool get_expand_right(int p_column) const;

	void move_to_top();
	void move_to_bottom();

	void set_disable_folding(bool p_disable);
	bool is_folding_disabled() const { return disable_folding; }

	int get_cell_count() const { return cells.size(); }
	const Cell &get_cell(int p_column) const { return cells[p_column]; }

	// Deletes every child.
	void clear_children();

	TreeItem(Tree *p_tree = nullptr);
	~TreeItem();
};
