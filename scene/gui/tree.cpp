#include "scene/gui/tree.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "core/message_queue.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/variant_internal.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "scene/gui/layout_length.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

#include <cmath>

// The drop section of a position over no item, apart from the answers over
// one: -1 above it, 0 on it, 1 below it.
static const int TREE_NO_DROP_SECTION = -100;
// A flung drag slows by this many pixels a second, every second: a fling of
// a thousand pixels a second coasts for one.
static const float TREE_FLING_DECELERATION = 1000;

// Handlers of the tree's signals may free items, or the tree and every item
// with it. A function that goes on after an emission holds a CallOutScope on
// the tree and on each item it goes on with, and asks freed() after it: the
// memory of what a handler freed stays readable until the scopes end.

// ---------------------------------------------------------------------------
// Items and columns.

// The parent an item was to be made under is gone.
static const char *const PARENT_FREED_MESSAGE = "The parent item was freed: no item is made.";

TreeItem *Tree::create_item(TreeItem *p_parent, int p_idx) {
	// blocked is raised while a click is passed down the items: the walk
	// holds item pointers that an item made or removed by a handler it runs
	// would invalidate.
	FAIL_IF_V(blocked > 0, nullptr);

	TreeItem *item = nullptr;
	if (p_parent) {
		// A parent freed since the caller took it is no live object: the new
		// item would hang under freed memory. Asked before it is read.
		if (!ObjectDB::instance_validate(p_parent)) {
			REPORT_ERROR(PARENT_FREED_MESSAGE);
			return nullptr;
		}
		FAIL_IF_V(p_parent->tree != this, nullptr);
	}
	// The first item made without a parent is the root; later ones without a
	// parent go under it.
	if (!p_parent && !root) {
		item = memnew(TreeItem(this));
		if (item->cells.resize(columns.size()) != OK) {
			memdelete(item);
			return nullptr;
		}
		root = item;
		return item;
	}
	TreeItem *parent = p_parent ? p_parent : root;
	item = memnew(TreeItem(this));
	if (item->cells.resize(columns.size()) != OK) {
		memdelete(item);
		return nullptr;
	}
	item->parent = parent;

	// Children are a singly linked list: walk the links to the p_idx-th (or
	// the end, for -1) and splice the item in there.
	TreeItem **link = &parent->children;
	int idx = 0;
	while (*link) {
		if (idx == p_idx && p_idx >= 0) {
			break;
		}
		link = &(*link)->next;
		idx++;
	}
	item->next = *link;
	*link = item;
	parent->_height_changed();
	return item;
}

TreeItem *Tree::_get_create_item_bind(const Variant &p_parent, int p_idx) {
	// A freed item reads as null, which means "under the root": told apart
	// by the address the value still holds, and refused.
	Object *parent = p_parent;
	if (!parent && p_parent.get_type() == Variant::OBJECT && VariantInternal::object_address(p_parent)) {
		REPORT_ERROR(PARENT_FREED_MESSAGE);
		return nullptr;
	}
	// Any other object that is no item means no parent.
	return create_item(Object::cast_to<TreeItem>(parent), p_idx);
}

void Tree::clear() {
	FAIL_IF(blocked > 0);
	// A range drag in progress captured the mouse and hid it: give it back
	// where the drag began before its item goes.
	_end_range_drag();
	pressing_for_editor = false;
	if (root) {
		// Scripts on the rows may free the tree as they hear of their free.
		const CallOutScope scope(this);
		memdelete(root);
		if (scope.freed()) {
			return;
		}
		root = nullptr;
	}
	selected_item = nullptr;
	edited_item = nullptr;
	popup_edited_item = nullptr;
	update();
}

void Tree::_end_range_drag() {
	if (!range_drag_enabled) {
		return;
	}
	range_drag_enabled = false;
	if (Input::get_singleton()) {
		Input::get_singleton()->set_mouse_mode(Input::MOUSE_MODE_VISIBLE);
	}
	// Out of the scene tree there is no viewport to place the pointer in.
	if (is_inside_tree()) {
		warp_mouse(range_drag_capture_pos);
	}
}

void Tree::_propagate_set_columns(TreeItem *p_item) {
	FAIL_IF(p_item->cells.resize(columns.size()) != OK);
	for (TreeItem *c = p_item->children; c; c = c->next) {
		_propagate_set_columns(c);
	}
}

void Tree::set_columns(int p_columns) {
	FAIL_IF(p_columns < 1);
	if (p_columns > MAX_COLUMNS) {
		REPORT_ERROR("A tree takes at most " + itos(MAX_COLUMNS) + " columns (each gives every item a cell): " + itos(p_columns) + " is refused and the tree keeps its " + itos(columns.size()) + ".");
		return;
	}
	FAIL_IF(blocked > 0);
	FAIL_IF(columns.resize(p_columns) != OK);
	// Row heights depend on every column's cells.
	_forget_heights();
	if (root) {
		_propagate_set_columns(root);
	}
	if (selected_col >= p_columns) {
		selected_col = p_columns - 1;
	}
	update();
}

void Tree::set_column_title(int p_column, const String &p_title) {
	FAIL_INDEX(p_column, columns.size());
	columns.write_proxy[p_column].title = p_title;
	update();
}

String Tree::get_column_title(int p_column) const {
	FAIL_INDEX_V(p_column, columns.size(), "");
	return columns[p_column].title;
}

void Tree::set_column_min_width(int p_column, int p_min_width) {
	FAIL_INDEX(p_column, columns.size());
	if (p_min_width < 1) {
		return;
	}
	if (p_min_width > MAX_COLUMN_MIN_WIDTH) {
		REPORT_ERROR("A column's least width is at most " + itos(MAX_COLUMN_MIN_WIDTH) + " pixels: " + itos(p_min_width) + " is refused and column " + itos(p_column) + " keeps its " + itos(columns[p_column].min_width) + ".");
		return;
	}
	columns.write_proxy[p_column].min_width = p_min_width;
	update();
}

void Tree::set_column_expand(int p_column, bool p_expand) {
	FAIL_INDEX(p_column, columns.size());
	columns.write_proxy[p_column].expand = p_expand;
	update();
}

int Tree::get_column_width(int p_column) const {
	FAIL_INDEX_V(p_column, columns.size(), -1);
	return _column_width(p_column, _column_shares());
}

Tree::ColumnShares Tree::_column_shares() const {
	ColumnShares shares;
	float margins = cache.bg.is_valid() ? cache.bg->get_margin(MARGIN_LEFT) + cache.bg->get_margin(MARGIN_RIGHT) : 0;
	double area = double(get_size().x) - margins;
	if (v_scroll && v_scroll->is_visible_in_tree()) {
		area -= v_scroll->get_combined_minimum_size().x;
	}
	// A tree wider than that shares out no more (and NaN shares nothing).
	shares.expand_area = area > 0 ? int64_t(MIN(area, double(MAX_EXPAND_AREA))) : 0;
	for (int i = 0; i < columns.size(); i++) {
		if (!columns[i].expand) {
			shares.expand_area -= columns[i].min_width;
		} else {
			shares.expanding_total += columns[i].min_width;
			shares.expanding_columns++;
		}
	}
	return shares;
}

int Tree::_column_width(int p_column, const ColumnShares &p_shares) const {
	if (!columns[p_column].expand) {
		return columns[p_column].min_width;
	}
	// Too narrow for all the minimums: the expanding columns keep their own
	// and the tree scrolls sideways instead.
	if (p_shares.expand_area < p_shares.expanding_total) {
		return columns[p_column].min_width;
	}
	FAIL_IF_V(p_shares.expanding_columns == 0, -1);
	// What the fixed columns leave is shared out among the expanding ones in
	// proportion to their minimum widths.
	// The area is at least the total here, so the share is at most the area.
	return int(p_shares.expand_area * columns[p_column].min_width / p_shares.expanding_total);
}

// ---------------------------------------------------------------------------
// Settings.

void Tree::set_hide_root(bool p_enabled) {
	hide_root = p_enabled;
	_forget_heights();
	update();
}

void Tree::set_column_titles_visible(bool p_show) {
	show_column_titles = p_show;
	update();
}

void Tree::set_hide_folding(bool p_hide) {
	hide_folding = p_hide;
	update();
}

void Tree::set_drop_mode_flags(int p_flags) {
	if (drop_mode_flags == p_flags) {
		return;
	}
	drop_mode_flags = p_flags;
	if (drop_mode_flags == 0) {
		drop_mode_over = nullptr;
	}
	update();
}

void Tree::set_drop_mode_over(TreeItem *p_item, int p_section) {
	drop_mode_over = p_item;
	drop_mode_section = p_section;
	update();
}

void Tree::_scroll_moved(float p_value) {
	update();
}

void Tree::item_changed(int p_column, TreeItem *p_item) {
	update();
}

void Tree::item_edited(int p_column, TreeItem *p_item, bool p_lmb) {
	const CallOutScope call_out(this);
	edited_item = p_item;
	edited_col = p_column;
	if (p_lmb) {
		emit_signal("item_edited");
	} else {
		emit_signal("item_rmb_edited");
	}
}

// Depth first from p_item (exclusive), collapsed items included.
static TreeItem *tree_next_in_order(TreeItem *p_item) {
	if (p_item->get_children()) {
		return p_item->get_children();
	}
	while (p_item) {
		if (p_item->get_next()) {
			return p_item->get_next();
		}
		p_item = p_item->get_parent();
	}
	return nullptr;
}

static bool tree_item_has_selected_cell(TreeItem *p_item) {
	for (int i = 0; i < p_item->get_cell_count(); i++) {
		if (p_item->get_cell(i).selected) {
			return true;
		}
	}
	return false;
}

TreeItem *Tree::get_next_selected(TreeItem *p_item) {
	if (!root) {
		return nullptr;
	}
	TreeItem *item = p_item;
	if (!item) {
		item = root;
		if (tree_item_has_selected_cell(item)) {
			return item;
		}
	}
	while (true) {
		item = tree_next_in_order(item);
		if (!item) {
			return nullptr;
		}
		if (tree_item_has_selected_cell(item)) {
			return item;
		}
	}
}

TreeItem *Tree::_get_next_selected_bind(Object *p_item) {
	return get_next_selected(Object::cast_to<TreeItem>(p_item));
}

// ---------------------------------------------------------------------------
// Layout and hit testing.

void Tree::update_cache() {
	cache.font = get_font("font");
	cache.tb_font = get_font("title_button_font");
	cache.bg = get_stylebox("bg");
	cache.selected = get_stylebox("selected");
	cache.selected_focus = get_stylebox("selected_focus");
	cache.cursor = get_stylebox("cursor");
	cache.cursor_unfocused = get_stylebox("cursor_unfocused");
	cache.button_pressed = get_stylebox("button_pressed");
	cache.title_button = get_stylebox("title_button_normal");
	cache.title_button_hover = get_stylebox("title_button_hover");
	cache.title_button_pressed = get_stylebox("title_button_pressed");
	cache.custom_button = get_stylebox("custom_button");
	cache.custom_button_hover = get_stylebox("custom_button_hover");
	cache.custom_button_pressed = get_stylebox("custom_button_pressed");
	cache.title_button_color = get_color("title_button_color");
	cache.checked = get_icon("checked");
	cache.unchecked = get_icon("unchecked");
	cache.arrow_collapsed = get_icon("arrow_collapsed");
	cache.arrow = get_icon("arrow");
	cache.select_arrow = get_icon("select_arrow");
	cache.select_option = get_icon("select_option");
	cache.updown = get_icon("updown");
	cache.font_color = get_color("font_color");
	cache.font_color_selected = get_color("font_color_selected");
	cache.guide_color = get_color("guide_color");
	cache.drop_position_color = get_color("drop_position_color");
	cache.relationship_line_color = get_color("relationship_line_color");
	cache.custom_button_font_highlight = get_color("custom_button_font_highlight");
	cache.hseparation = theme_length(get_constant("hseparation"));
	cache.vseparation = theme_length(get_constant("vseparation"));
	cache.item_margin = theme_length(get_constant("item_margin"));
	cache.guide_width = get_constant("guide_width");
	cache.button_margin = theme_length(get_constant("button_margin"));
	cache.draw_relationship_lines = get_constant("draw_relationship_lines");
	cache.draw_guides = get_constant("draw_guides");
	cache.scroll_border = get_constant("scroll_border");
	cache.scroll_speed = get_constant("scroll_speed");
	if (cache.font.is_valid() && v_scroll) {
		v_scroll->set_custom_step(cache.font->get_height());
	}
	HeightInputs inputs;
	inputs.font_height = cache.font.is_valid() ? cache.font->get_height() : -1;
	inputs.checked_height = cache.checked.is_valid() ? cache.checked->get_height() : -1;
	inputs.custom_button_height = cache.custom_button.is_valid() ? cache.custom_button->get_minimum_size().y : -1;
	inputs.vseparation = cache.vseparation;
	// A theme change forgets the stored row heights only when it touches what
	// they were measured from.
	if (!(inputs == height_inputs)) {
		height_inputs = inputs;
		_forget_heights();
	}
}

void Tree::_forget_heights() {
	height_stamp++;
	// 0 is what a new item carries, so the stamp never takes it: a wrapped
	// counter would make every fresh item look measured.
	if (height_stamp == 0) {
		height_stamp = 1;
	}
}

Size2 Tree::get_minimum_size() const {
	// The tree scrolls whatever its content: a container may make it as
	// small as it likes.
	return Size2(1, 1);
}

Size2 Tree::get_internal_min_size() const {
	Point2 bg_ofs = cache.bg.is_valid() ? cache.bg->get_offset() : Point2();
	Size2 size(int(bg_ofs.x), int(bg_ofs.y));
	if (root) {
		size.y += get_item_height(root);
	}
	for (int i = 0; i < columns.size(); i++) {
		size.x += columns[i].min_width;
	}
	return size;
}

int Tree::_get_title_button_height() const {
	// Hidden titles take no room whatever the theme holds.
	if (!show_column_titles) {
		return 0;
	}
	FAIL_IF_V(cache.font.is_null() || cache.title_button.is_null(), 0);
	return int(cache.font->get_height() + cache.title_button->get_minimum_size().y);
}

int Tree::compute_item_height(TreeItem *p_item) const {
	if (p_item == root && hide_root) {
		return 0;
	}
	if (p_item->row_height_stamp == height_stamp) {
		return p_item->row_height;
	}
	bool stored;
	return _measure_item_height(p_item, stored);
}

// Measures one row and stores it when no texture took part.
int Tree::_measure_item_height(TreeItem *p_item, bool &r_stored) const {
	r_stored = false;
	FAIL_IF_V(cache.font.is_null(), 0);
	bool textured = false;
	int height = int(cache.font->get_height());
	for (int i = 0; i < columns.size() && i < p_item->cells.size(); i++) {
		const TreeItem::Cell &c = p_item->cells[i];
		for (int j = 0; j < c.buttons.size(); j++) {
			if (c.buttons[j].texture.is_valid()) {
				textured = true;
				height = MAX(height, int(c.buttons[j].texture->get_height()));
			}
		}
		switch (c.mode) {
			case TreeItem::CELL_MODE_CHECK:
				if (cache.checked.is_valid()) {
					height = MAX(height, cache.checked->get_height());
				}
				[[fallthrough]];
			case TreeItem::CELL_MODE_STRING:
			case TreeItem::CELL_MODE_CUSTOM:
			case TreeItem::CELL_MODE_ICON: {
				if (c.icon.is_valid()) {
					textured = true;
					Size2 s = c.get_icon_size();
					int w = int(s.x);
					int ih = int(s.y);
					// An icon cut to its cell's maximum width keeps its aspect ratio.
					if (c.icon_max_width > 0 && w > c.icon_max_width) {
						ih = ih * c.icon_max_width / w;
					}
					height = MAX(height, ih);
				}
				if (c.mode == TreeItem::CELL_MODE_CUSTOM && c.custom_button && cache.custom_button.is_valid()) {
					height = int(height + cache.custom_button->get_minimum_size().y);
				}
			} break;
			default:
				break;
		}
	}
	height = MAX(height, p_item->custom_min_height);
	height += cache.vseparation;
	if (!textured) {
		p_item->row_height = height;
		p_item->row_height_stamp = height_stamp;
		r_stored = true;
	}
	return height;
}

int Tree::get_item_height(TreeItem *p_item) const {
	if (p_item->subtree_height_stamp == height_stamp) {
		return p_item->subtree_height;
	}
	bool stored = true;
	int height;
	if (p_item == root && hide_root) {
		height = 0;
	} else if (p_item->row_height_stamp == height_stamp) {
		height = p_item->row_height;
	} else {
		height = _measure_item_height(p_item, stored);
	}
	if (!p_item->collapsed) {
		for (TreeItem *c = p_item->children; c; c = c->next) {
			height += get_item_height(c);
			// A subtree with a textured row anywhere is measured again each time.
			stored = stored && c->subtree_height_stamp == height_stamp;
		}
	}
	if (stored) {
		p_item->subtree_height = height;
		p_item->subtree_height_stamp = height_stamp;
	}
	return height;
}

// The next row in display order (children only when expanded).
static TreeItem *tree_next_shown(TreeItem *p_item) {
	if (p_item->get_children() && !p_item->is_collapsed()) {
		return p_item->get_children();
	}
	while (p_item) {
		if (p_item->get_next()) {
			return p_item->get_next();
		}
		p_item = p_item->get_parent();
	}
	return nullptr;
}

int Tree::get_item_offset(TreeItem *p_item) const {
	if (!root) {
		return 0;
	}
	int ofs = _get_title_button_height();
	for (TreeItem *it = root; it; it = tree_next_shown(it)) {
		if (it == p_item) {
			return ofs;
		}
		// Rows are walked in display order from the top; the tree keeps no
		// index of offsets, as rows come and go with every fold.
		ofs += compute_item_height(it) + cache.vseparation;
	}
	return 0;
}

Rect2 Tree::get_item_rect(TreeItem *p_item, int p_column) const {
	FAIL_NULL_V(p_item, Rect2());
	FAIL_IF_V(p_item->tree != this, Rect2());
	if (p_column != -1) {
		FAIL_INDEX_V(p_column, columns.size(), Rect2());
	}
	Rect2 r;
	r.position.y = get_item_offset(p_item);
	r.size.y = compute_item_height(p_item);
	if (p_column == -1) {
		r.position.x = 0;
		r.size.x = get_size().x;
	} else {
		const ColumnShares shares = _column_shares();
		int accum = 0;
		for (int i = 0; i < p_column; i++) {
			accum += _column_width(i, shares);
		}
		r.position.x = accum;
		r.size.x = _column_width(p_column, shares);
	}
	return r;
}

Rect2 Tree::_get_item_rect_bind(Object *p_item, int p_column) const {
	return get_item_rect(Object::cast_to<TreeItem>(p_item), p_column);
}

TreeItem *Tree::get_last_item() {
	TreeItem *last = root;
	while (last) {
		while (last->next) {
			last = last->next;
		}
		if (!last->children) {
			break;
		}
		last = last->children;
	}
	return last;
}

Point2 Tree::get_scroll() const {
	Point2 ofs;
	if (h_scroll && h_scroll->is_visible_in_tree()) {
		ofs.x = h_scroll->get_value();
	}
	if (v_scroll && v_scroll->is_visible_in_tree()) {
		ofs.y = v_scroll->get_value();
	}
	return ofs;
}

void Tree::update_scrollbars() {
	Size2 size = get_size();
	float top = cache.bg.is_valid() ? cache.bg->get_margin(MARGIN_TOP) : 0;
	float bottom = cache.bg.is_valid() ? cache.bg->get_margin(MARGIN_BOTTOM) : 0;
	// A bar that is gone takes no room and scrolls nothing.
	Size2 hmin = h_scroll ? h_scroll->get_combined_minimum_size() : Size2();
	Size2 vmin = v_scroll ? v_scroll->get_combined_minimum_size() : Size2();
	int tbh = _get_title_button_height();

	if (v_scroll) {
		v_scroll->set_begin(Point2(size.x - vmin.x, top));
		v_scroll->set_end(Point2(size.x, size.y - top - bottom));
	}
	if (h_scroll) {
		h_scroll->set_begin(Point2(0, size.y - hmin.y));
		h_scroll->set_end(Point2(size.x - vmin.x, size.y));
	}

	Size2 min = get_internal_min_size();
	// A bar shows only when the content is larger than the room left beside
	// the other bar, which is kept free either way.
	if (!v_scroll) {
		cache.offset.y = 0;
	} else if (min.y < size.y - hmin.y) {
		v_scroll->hide();
		cache.offset.y = 0;
	} else {
		v_scroll->show();
		v_scroll->set_max(min.y);
		v_scroll->set_page(size.y - hmin.y - tbh);
		cache.offset.y = v_scroll->get_value();
	}
	if (!h_scroll) {
		cache.offset.x = 0;
	} else if (min.x < size.x - vmin.x) {
		h_scroll->hide();
		cache.offset.x = 0;
	} else {
		h_scroll->show();
		h_scroll->set_max(min.x);
		h_scroll->set_page(size.x - vmin.x);
		cache.offset.x = h_scroll->get_value();
	}
}

void Tree::ensure_cursor_is_visible() {
	if (!is_inside_tree() || !selected_item || !v_scroll) {
		return;
	}
	int ofs = get_item_offset(selected_item);
	int h = compute_item_height(selected_item) + cache.vseparation;
	int screen_h = int(get_size().y - (h_scroll ? h_scroll->get_combined_minimum_size().y : 0));
	if (ofs + h > v_scroll->get_value() + screen_h) {
		// Deferred: the bar's range is set by the next layout, and a value past
		// its present maximum would be clamped now.
		v_scroll->call_deferred("set_value", ofs + h - screen_h);
	} else if (ofs < v_scroll->get_value()) {
		v_scroll->set_value(ofs);
	}
}

void Tree::scroll_to_item(TreeItem *p_item) {
	if (!is_visible_in_tree()) {
		return;
	}
	update_scrollbars();
	if (!v_scroll) {
		return;
	}
	Rect2 r = get_item_rect(p_item);
	if (r.position.y < v_scroll->get_value()) {
		v_scroll->set_value(r.position.y);
	// The least scroll that shows the whole row with its separation on both
	// sides.
	} else if (r.position.y + r.size.y + 2 * cache.vseparation > v_scroll->get_value() + get_size().y) {
		v_scroll->set_value(r.position.y + r.size.y + 2 * cache.vseparation - get_size().y);
	}
}

TreeItem *Tree::_find_item_at_pos(TreeItem *p_item, const Point2 &p_pos, int &r_column, int &r_height, int &r_section) const {
	Point2 pos = p_pos;
	if (root != p_item || !hide_root) {
		r_height = compute_item_height(p_item) + cache.vseparation;
		if (pos.y < r_height) {
			if (drop_mode_flags == DROP_MODE_ON_ITEM) {
				r_section = 0;
			} else if (drop_mode_flags == DROP_MODE_INBETWEEN) {
				r_section = pos.y < r_height / 2 ? -1 : 1;
			} else if (pos.y < r_height / 4) {
				// Both kinds of drop: the top and bottom quarters of a row
				// drop beside the item, the middle half onto it.
				r_section = -1;
			} else if (pos.y >= r_height * 3 / 4) {
				r_section = 1;
			} else {
				r_section = 0;
			}
			const ColumnShares shares = _column_shares();
			for (int i = 0; i < columns.size(); i++) {
				int w = _column_width(i, shares);
				if (pos.x < w) {
					r_column = i;
					return p_item;
				}
				pos.x -= w;
			}
			return nullptr;
		}
		pos.y -= r_height;
	} else {
		r_height = 0;
	}
	if (p_item->collapsed) {
		return nullptr;
	}
	// The children's rows follow the item's, each subtree as tall as its
	// shown rows; pos.y is moved past each one not hit.
	for (TreeItem *n = p_item->children; n; n = n->next) {
		int h = 0;
		TreeItem *r = _find_item_at_pos(n, pos, r_column, h, r_section);
		pos.y -= h;
		r_height += h;
		if (r) {
			return r;
		}
	}
	return nullptr;
}

// The point in content coordinates, or false above the rows.
static bool tree_content_point(const Tree *p_tree, const Point2 &p_pos, Point2 &r_pos) {
	const Tree::Cache &cache = p_tree->get_cache();
	Point2 pos = p_pos - (cache.bg.is_valid() ? cache.bg->get_offset() : Point2());
	pos.y -= p_tree->_get_title_button_height();
	if (pos.y < 0) {
		return false;
	}
	r_pos = pos + p_tree->get_scroll();
	return true;
}

TreeItem *Tree::get_item_at_position(const Point2 &p_pos) const {
	Point2 pos;
	if (!root || !tree_content_point(this, p_pos, pos)) {
		return nullptr;
	}
	int col = -1;
	int h = 0;
	int section = TREE_NO_DROP_SECTION;
	return _find_item_at_pos(root, pos, col, h, section);
}

int Tree::get_column_at_position(const Point2 &p_pos) const {
	Point2 pos;
	if (!root || !tree_content_point(this, p_pos, pos)) {
		return -1;
	}
	int col = -1;
	int h = 0;
	int section = TREE_NO_DROP_SECTION;
	TreeItem *it = _find_item_at_pos(root, pos, col, h, section);
	return it ? col : -1;
}

int Tree::get_drop_section_at_position(const Point2 &p_pos) const {
	Point2 pos;
	if (!root || !tree_content_point(this, p_pos, pos)) {
		return TREE_NO_DROP_SECTION;
	}
	int col = -1;
	int h = 0;
	int section = TREE_NO_DROP_SECTION;
	TreeItem *it = _find_item_at_pos(root, pos, col, h, section);
	return it ? section : TREE_NO_DROP_SECTION;
}

// ---------------------------------------------------------------------------
// Selection.

// A selection walk over every item from p_current: p_selected is the item
// clicked, p_prev the item the range starts from (shift), and *r_in_range
// is raised between the two, so that every item between them is selected.
// Without r_in_range only the clicked cell is selected and every other cell
// loses its selection.
void Tree::select_single_item(TreeItem *p_selected, TreeItem *p_current, int p_col, TreeItem *p_prev, bool *r_in_range, bool p_force_deselect) {
	bool prev_reached = false;
	_select_walk(p_selected, p_current, p_col, p_prev, r_in_range, &prev_reached, p_force_deselect);
}

// Visits one item of the walk. *r_prev_reached is raised once the walk has
// passed p_prev.
void Tree::_select_walk(TreeItem *p_selected, TreeItem *p_current, int p_col, TreeItem *p_prev, bool *r_in_range, bool *r_prev_reached, bool p_force_deselect) {
	bool switched = false;
	if (r_in_range && !*r_in_range && (p_current == p_selected || p_current == p_prev)) {
		*r_in_range = true;
		switched = true;
	}
	if (p_current == p_prev) {
		*r_prev_reached = true;
	}

	const CallOutScope tree_scope(this);
	const CallOutScope current_scope(p_current);
	const CallOutScope selected_scope(p_selected);
	const CallOutScope prev_scope(p_prev);
	// The walk ends when a handler freed the tree, the item it visits, the
	// one clicked, or the other end of the range before the walk got there:
	// that range would run on to the last row.
	auto went = [&]() { return tree_scope.freed() || current_scope.freed() || selected_scope.freed() || (p_prev && !*r_prev_reached && prev_scope.freed()); };
	bool emitted_row = false;
	for (int i = 0; i < columns.size() && i < p_current->cells.size(); i++) {
		TreeItem::Cell &c = p_current->cells.write_proxy[i];
		if (!c.selectable) {
			continue;
		}
		if (select_mode == SELECT_ROW) {
			if (p_selected == p_current && (!c.selected || allow_reselect)) {
				c.selected = true;
				selected_item = p_selected;
				selected_col = 0;
				// A row selects all its cells but is announced once.
				if (!emitted_row) {
					emit_signal("item_selected");
					if (went()) {
						return;
					}
					emitted_row = true;
				}
			} else if (c.selected) {
				c.selected = false;
			}
		} else if (select_mode == SELECT_SINGLE || select_mode == SELECT_MULTI) {
			if (!r_in_range && p_current == p_selected && i == p_col) {
				if (!c.selected || allow_reselect) {
					c.selected = true;
					selected_item = p_selected;
					selected_col = i;
					emit_signal("cell_selected");
					if (went()) {
						return;
					}
					if (select_mode == SELECT_MULTI) {
						emit_signal("multi_selected", p_current, i, true);
						if (went()) {
							return;
						}
					} else if (select_mode == SELECT_SINGLE) {
						emit_signal("item_selected");
						if (went()) {
							return;
						}
					}
				// Clicking a cell that is selected already makes it the current cell
				// without touching the others.
				} else if (select_mode == SELECT_MULTI && (selected_item != p_selected || selected_col != i)) {
					selected_item = p_selected;
					selected_col = i;
					emit_signal("cell_selected");
					if (went()) {
						return;
					}
				}
			} else {
				if (r_in_range && *r_in_range && !p_force_deselect) {
					if (!c.selected) {
						c.selected = true;
						emit_signal("multi_selected", p_current, i, true);
						if (went()) {
							return;
						}
					}
				} else if (!r_in_range || p_force_deselect) {
					if (select_mode == SELECT_MULTI && c.selected) {
						emit_signal("multi_selected", p_current, i, false);
						if (went()) {
							return;
						}
					}
					c.selected = false;
				}
			}
		}
	}

	if (!switched && r_in_range && *r_in_range && (p_current == p_selected || p_current == p_prev)) {
		*r_in_range = false;
	}

	// The children as they are now: a selection handler may free or move any
	// of them. One that is no longer this item's is passed over, and the walk
	// goes on at the next.
	Vector<TreeItem *> children;
	for (TreeItem *c = p_current->children; c; c = c->next) {
		children.push_back(c);
	}
	for (int i = 0; i < children.size(); i++) {
		TreeItem *c = children[i];
		if (c->parent != p_current) {
			continue;
		}
		// Hidden rows under a collapsed item are deselected, never taken into a
		// range.
		_select_walk(p_selected, c, p_col, p_prev, r_in_range, r_prev_reached, p_current->collapsed || p_force_deselect);
		if (went()) {
			return;
		}
	}
}

void Tree::item_selected(int p_column, TreeItem *p_item) {
	if (select_mode == SELECT_MULTI) {
		if (!p_item->cells[p_column].selectable) {
			return;
		}
		p_item->cells.write_proxy[p_column].selected = true;
		selected_col = p_column;
	} else {
		const CallOutScope scope(this);
		select_single_item(p_item, root, p_column);
		if (scope.freed()) {
			return;
		}
	}
	update();
}

void Tree::item_deselected(int p_column, TreeItem *p_item) {
	if (select_mode == SELECT_MULTI || select_mode == SELECT_SINGLE) {
		p_item->cells.write_proxy[p_column].selected = false;
	}
	update();
}

void Tree::deselect_all() {
	TreeItem *item = get_next_selected(root);
	while (item) {
		item->deselect(selected_col);
		TreeItem *prev_item = item;
		item = get_next_selected(root);
		// An item whose deselect() did not clear it (an unselectable cell still
		// marked) would loop here for ever.
		FAIL_IF(item == prev_item);
	}
	selected_item = nullptr;
	selected_col = -1;
	update();
}

int Tree::_count_selected_items(TreeItem *p_from) const {
	int count = 0;
	for (TreeItem *it = p_from; it; it = it->next) {
		for (int i = 0; i < columns.size() && i < it->cells.size(); i++) {
			if (it->cells[i].selected && it->cells[i].selectable) {
				count++;
			}
		}
		if (it->children) {
			count += _count_selected_items(it->children);
		}
	}
	return count;
}

// Depth first from p_at, taking the first selectable (or any, when not
// asked for) cell whose text starts with p_find, case-insensitively.
TreeItem *Tree::_search_item_text(TreeItem *p_at, const String &p_find, int *r_col, bool p_selectable, bool p_backwards) {
	TreeItem *from = p_at;
	String find = p_find.to_lower();
	while (p_at) {
		for (int i = 0; i < columns.size() && i < p_at->cells.size(); i++) {
			if (p_at->get_text(i).to_lower().begins_with(find) && (!p_selectable || p_at->is_selectable(i))) {
				if (r_col) {
					*r_col = i;
				}
				return p_at;
			}
		}
		p_at = p_backwards ? p_at->get_prev_visible() : p_at->get_next_visible();
		// Once round the shown items and back to the start: nothing matched.
		if (p_at == from) {
			break;
		}
	}
	return nullptr;
}

TreeItem *Tree::search_item_text(const String &p_find, int *r_col, bool p_selectable) {
	if (!root) {
		return nullptr;
	}
	return _search_item_text(root, p_find, r_col, p_selectable);
}

// ---------------------------------------------------------------------------
// Drawing.

void Tree::_draw_item_rect(TreeItem::Cell &p_cell, const Rect2i &p_rect, const Color &p_color, const Color &p_icon_color) {
	Rect2i rect = p_rect;
	FAIL_IF(cache.font.is_null());
	String text = p_cell.text;
	if (p_cell.suffix != String()) {
		text += " " + p_cell.suffix;
	}
	int content_w = 0;
	Ref<Texture> icon = p_cell.icon;
	if (!icon.is_null()) {
		Vector2i icon_size(int(p_cell.get_icon_size().x), int(p_cell.get_icon_size().y));
		if (p_cell.icon_max_width > 0 && icon_size.x > p_cell.icon_max_width) {
			icon_size.x = p_cell.icon_max_width;
		}
		content_w += icon_size.x + cache.hseparation;
	}
	content_w += int(cache.font->get_string_size(text).x);

	switch (p_cell.text_align) {
		case TreeItem::ALIGN_CENTER:
			rect.position.x += MAX(0, (rect.size.x - content_w) / 2);
			break;
		case TreeItem::ALIGN_RIGHT:
			rect.position.x += MAX(0, rect.size.x - content_w);
			break;
		default:
			break;
	}

	RID ci = get_canvas_item();
	if (!icon.is_null()) {
		Vector2i bmsize(int(p_cell.get_icon_size().x), int(p_cell.get_icon_size().y));
		// Scaled down to the cell's maximum icon width with its aspect ratio.
		if (p_cell.icon_max_width >= 1 && p_cell.icon_max_width < bmsize.x && bmsize.x > 0) {
			bmsize.y = bmsize.y * p_cell.icon_max_width / bmsize.x;
			bmsize.x = p_cell.icon_max_width;
		}
		p_cell.draw_icon(ci, Point2(rect.position.x, rect.position.y + std::floor((rect.size.y - bmsize.y) / 2.0)), Size2(bmsize.x, bmsize.y), p_icon_color);
		rect.position.x += bmsize.x + cache.hseparation;
		rect.size.x -= bmsize.x + cache.hseparation;
	}
	Point2 text_pos(rect.position.x, int(rect.position.y + std::floor((rect.size.y - cache.font->get_height()) / 2.0) + cache.font->get_ascent()));
	cache.font->draw(ci, text_pos, text, p_color, rect.size.x);
}

int Tree::_draw_item(const Vector2i &p_pos, const Point2 &p_draw_ofs, const Size2 &p_draw_size, TreeItem *p_item) {
	// Below the view: nothing more to draw, and -1 tells the caller to stop
	// walking.
	if (p_pos.y - cache.offset.y > p_draw_size.y) {
		return -1;
	}
	const int ox = int(cache.offset.x);
	const int oy = int(cache.offset.y);
	const Vector2i ofs0(int(p_draw_ofs.x), int(p_draw_ofs.y));
	int label_h = compute_item_height(p_item) + cache.vseparation;
	bool skip = p_item == root && hide_root;
	RID ci = get_canvas_item();

	// Rows above the view are skipped but still walked, for their children.
	if (!skip && p_pos.y + label_h - cache.offset.y > 0) {
		FAIL_IF_V(cache.font.is_null(), -1);
		int font_ascent = int(cache.font->get_ascent());
		// The first column starts at the item's depth, past the fold arrow's room.
		int ofs = p_pos.x + ((p_item->disable_folding || hide_folding) ? cache.hseparation : cache.item_margin);
		int skip2 = 0;
		const ColumnShares shares = _column_shares();
		for (int i = 0; i < columns.size(); i++) {
			if (skip2) {
				skip2--;
				continue;
			}
			int w = _column_width(i, shares);
			if (i == 0) {
				w -= ofs;
				// Nested too deep for the first column: its cell is not drawn.
				if (w <= 0) {
					ofs = _column_width(0, shares);
					continue;
				}
			} else {
				ofs += cache.hseparation;
				w -= cache.hseparation;
			}
			TreeItem::Cell &cell = p_item->cells.write_proxy[i];
			// A cell that expands right takes the following columns while they are
			// empty, plain and not editable.
			if (cell.expand_right) {
				int plus = 1;
				while (i + plus < columns.size() && !p_item->cells[i + plus].editable && p_item->cells[i + plus].mode == TreeItem::CELL_MODE_STRING && p_item->cells[i + plus].text == "" && p_item->cells[i + plus].icon.is_null()) {
					w += _column_width(i + plus, shares);
					plus++;
					skip2++;
				}
			}

			int bw = 0;
			// Buttons sit at the cell's right edge, the last added rightmost, and
			// take their width from the cell's text.
			for (int j = cell.buttons.size() - 1; j >= 0; j--) {
				Ref<Texture> b = cell.buttons[j].texture;
				Size2 s = b->get_size() + (cache.button_pressed.is_valid() ? cache.button_pressed->get_minimum_size() : Size2());
				Vector2i o = Vector2i(int(ofs + w - s.x), p_pos.y) - Vector2i(ox, oy) + ofs0;
				if (cache.click_type == CLICK_BUTTON && cache.click_item == p_item && cache.click_column == i && cache.click_index == j && !cell.buttons[j].disabled && cache.button_pressed.is_valid()) {
					cache.button_pressed->draw(ci, Rect2(o.x, o.y, s.x, s.y));
				}
				o.y += int((label_h - s.y) / 2);
				if (cache.button_pressed.is_valid()) {
					o.x += int(cache.button_pressed->get_offset().x);
					o.y += int(cache.button_pressed->get_offset().y);
				}
				b->draw(ci, Point2(o.x, o.y), cell.buttons[j].disabled ? Color(1, 1, 1, 0.5) : cell.buttons[j].color);
				w -= int(s.x + cache.button_margin);
				bw += int(s.x + cache.button_margin);
			}

			Rect2i item_rect = Rect2i(Vector2i(ofs, p_pos.y) - Vector2i(ox, oy) + ofs0, Vector2i(w, label_h));
			Rect2i cell_rect = item_rect;
			if (i != 0) {
				cell_rect.position.x -= cache.hseparation;
				cell_rect.size.x += cache.hseparation;
			}

			if (cache.draw_guides) {
				draw_line(Point2(cell_rect.position.x, cell_rect.position.y + cell_rect.size.y), Point2(cell_rect.position.x + cell_rect.size.x, cell_rect.position.y + cell_rect.size.y), cache.guide_color, 1);
			}

			if (i == 0 && select_mode == SELECT_ROW && p_item->cells[0].selected) {
				Ref<StyleBox> style = has_focus() ? cache.selected_focus : cache.selected;
				if (style.is_valid() && cache.bg.is_valid()) {
					Rect2 row_rect(int(cache.bg->get_margin(MARGIN_LEFT)), item_rect.position.y, int(get_size().x - cache.bg->get_minimum_size().x), item_rect.size.y);
					style->draw(ci, row_rect);
				}
			}

			if (select_mode != SELECT_ROW && cell.selected) {
				Rect2i r = cell_rect;
				if (!cell.text.empty()) {
					int icon_w = int(cell.get_icon_size().x);
					r.position.x += icon_w;
					r.size.x -= icon_w;
				}
				Rect2 focus_rect(r.position.x, r.position.y, r.size.x, r.size.y);
				// Kept on the item: the editors and popups opened for the cell
				// later are placed over it.
				p_item->set_meta("__focus_rect", focus_rect);
				Ref<StyleBox> style = has_focus() ? cache.selected_focus : cache.selected;
				if (style.is_valid()) {
					style->draw(ci, focus_rect);
				}
				// An open editor follows its cell when the tree scrolls.
				if (text_editor && text_editor->is_visible_in_tree()) {
					text_editor->set_position(get_global_position() + focus_rect.position - Point2(0, (text_editor->get_size().y - focus_rect.size.y) / 2));
				}
			}

			if (cell.custom_bg_color) {
				Rect2 r(cell_rect.position.x, cell_rect.position.y, cell_rect.size.x, cell_rect.size.y);
				if (i == 0) {
					r.position.x = p_draw_ofs.x;
					r.size.x = ofs + w;
				} else {
					r.position.x -= cache.hseparation;
					r.size.x += cache.hseparation;
				}
				if (cell.custom_bg_outline) {
					draw_rect(Rect2(r.position.x, r.position.y, r.size.x, 1), cell.bg_color);
					draw_rect(Rect2(r.position.x, r.position.y + r.size.y - 1, r.size.x, 1), cell.bg_color);
					draw_rect(Rect2(r.position.x, r.position.y, 1, r.size.y), cell.bg_color);
					draw_rect(Rect2(r.position.x + r.size.x - 1, r.position.y, 1, r.size.y), cell.bg_color);
				} else {
					draw_rect(r, cell.bg_color);
				}
			}

			if (drop_mode_flags && drop_mode_over == p_item) {
				Rect2 r(cell_rect.position.x, cell_rect.position.y, cell_rect.size.x, cell_rect.size.y);
				// The drop position shows as a line above the row (before it), below it
				// (after it), or a box round it (onto it).
				if (drop_mode_section == -1 || drop_mode_section == 0) {
					draw_rect(Rect2(r.position.x, r.position.y, r.size.x, 1), cache.drop_position_color);
				}
				if (drop_mode_section == 0) {
					draw_rect(Rect2(r.position.x, r.position.y, 1, r.size.y), cache.drop_position_color);
					draw_rect(Rect2(r.position.x + r.size.x - 1, r.position.y, 1, r.size.y), cache.drop_position_color);
				}
				if (drop_mode_section == 0 || drop_mode_section == 1) {
					draw_rect(Rect2(r.position.x, r.position.y + r.size.y, r.size.x, 1), cache.drop_position_color);
				}
			}

			Color col = cell.custom_color ? cell.color : get_color(cell.selected ? "font_color_selected" : "font_color");
			Color icon_col = cell.icon_color;
			Vector2i text_pos(item_rect.position.x, int(item_rect.position.y + font_ascent + std::floor((item_rect.size.y - cache.font->get_height()) / 2.0)));

			switch (cell.mode) {
				case TreeItem::CELL_MODE_STRING:
					_draw_item_rect(cell, item_rect, col, icon_col);
					break;
				case TreeItem::CELL_MODE_CHECK: {
					Ref<Texture> box = cell.checked ? cache.checked : cache.unchecked;
					if (box.is_valid() && cache.checked.is_valid()) {
						Point2 check_ofs(item_rect.position.x, item_rect.position.y + std::floor((item_rect.size.y - cache.checked->get_height()) / 2.0));
						box->draw(ci, check_ofs, icon_col);
						int check_w = cache.checked->get_width() + cache.hseparation;
						item_rect.position.x += check_w;
						item_rect.size.x -= check_w;
					}
					_draw_item_rect(cell, item_rect, col, icon_col);
				} break;
				case TreeItem::CELL_MODE_RANGE: {
					if (cell.text != "") {
						if (!cell.editable) {
							break;
						}
						int option = int(cell.value);
						// A range cell with text is a choice: "name:value" entries split by
						// commas, the value defaulting to the entry's index; a value no entry has
						// shows as "(Other)".
						String label = RTR("(Other)");
						Vector<String> strings = cell.text.split(",");
						for (int j = 0; j < strings.size(); j++) {
							String value_text = strings[j].get_slicec(':', 1);
							int value = value_text.empty() ? j : value_text.to_int();
							if (option == value) {
								label = strings[j].get_slicec(':', 0);
								break;
							}
						}
						int arrow_w = cache.select_arrow.is_valid() ? cache.select_arrow->get_width() : 0;
						cache.font->draw(ci, Point2(text_pos.x, text_pos.y), label, col, item_rect.size.x - arrow_w);
						if (cache.select_arrow.is_valid()) {
							Point2 arrow_pos(item_rect.position.x + item_rect.size.x - arrow_w, item_rect.position.y + std::floor((item_rect.size.y - cache.select_arrow->get_height()) / 2.0));
							cache.select_arrow->draw(ci, arrow_pos);
						}
					} else {
						// A number, with as many decimals as its step has.
						String valtext = String::num(cell.value, Math::step_decimals(cell.step));
						if (cell.suffix != String()) {
							valtext += " " + cell.suffix;
						}
						int updown_w = cache.updown.is_valid() ? cache.updown->get_width() : 0;
						cache.font->draw(ci, Point2(text_pos.x, text_pos.y), valtext, col, item_rect.size.x - updown_w);
						if (cell.editable && cache.updown.is_valid()) {
							Point2 updown_pos(item_rect.position.x + item_rect.size.x - updown_w, item_rect.position.y + std::floor((item_rect.size.y - cache.updown->get_height()) / 2.0));
							cache.updown->draw(ci, updown_pos);
						}
					}
				} break;
				case TreeItem::CELL_MODE_ICON: {
					if (cell.icon.is_null()) {
						break;
					}
					Vector2i icon_size(int(cell.get_icon_size().x), int(cell.get_icon_size().y));
					if (cell.icon_max_width > 0 && icon_size.x > cell.icon_max_width) {
						icon_size.y = icon_size.y * cell.icon_max_width / icon_size.x;
						icon_size.x = cell.icon_max_width;
					}
					Vector2i icon_ofs(item_rect.position.x + (item_rect.size.x - icon_size.x) / 2, item_rect.position.y + (item_rect.size.y - icon_size.y) / 2);
					cell.draw_icon(ci, Point2(icon_ofs.x, icon_ofs.y), Size2(icon_size.x, icon_size.y), icon_col);
				} break;
				case TreeItem::CELL_MODE_CUSTOM: {
					if (cell.custom_draw_obj) {
						Object *cdo = ObjectDB::get_instance(cell.custom_draw_obj);
						// The custom drawer is held by id, so a freed one is skipped.
						if (cdo) {
							cdo->call(cell.custom_draw_callback, p_item, Rect2(item_rect.position.x, item_rect.position.y, item_rect.size.x, item_rect.size.y));
							// A game's drawer may free or take out this row, another
							// or the tree with every row: the rows after can then
							// no longer be found from here, and the walk ends (see
							// _draw).
							if (rows_taken_out != rows_taken_out_at_draw) {
								return -1;
							}
						}
					}
					if (!cell.editable) {
						_draw_item_rect(cell, item_rect, col, icon_col);
						break;
					}
					Ref<Texture> downarrow = cache.select_arrow;
					int arrow_w = downarrow.is_valid() ? downarrow->get_width() : 0;
					Rect2i ir = item_rect;
					ir.size.x -= arrow_w;
					if (cell.custom_button) {
						Rect2 irf(ir.position.x, ir.position.y, ir.size.x, ir.size.y);
						if (cache.hover_item == p_item && cache.hover_cell == i) {
							bool pressed = Input::get_singleton() && Input::get_singleton()->is_mouse_button_pressed(BUTTON_LEFT);
							if (pressed && cache.custom_button_pressed.is_valid()) {
								cache.custom_button_pressed->draw(ci, irf);
							} else {
								if (cache.custom_button_hover.is_valid()) {
									cache.custom_button_hover->draw(ci, irf);
								}
								col = cache.custom_button_font_highlight;
							}
						} else if (cache.custom_button.is_valid()) {
							cache.custom_button->draw(ci, irf);
						}
						if (cache.custom_button.is_valid()) {
							ir.size.x -= int(cache.custom_button->get_minimum_size().x);
							ir.size.y -= int(cache.custom_button->get_minimum_size().y);
							ir.position.x += int(cache.custom_button->get_offset().x);
							ir.position.y += int(cache.custom_button->get_offset().y);
						}
					}
					_draw_item_rect(cell, ir, col, icon_col);
					if (downarrow.is_valid()) {
						Point2 arrow_pos(item_rect.position.x + item_rect.size.x - arrow_w, item_rect.position.y + std::floor((item_rect.size.y - downarrow->get_height()) / 2.0));
						downarrow->draw(ci, arrow_pos);
					}
				} break;
			}

			if (i == 0) {
				ofs = _column_width(0, shares);
			} else {
				ofs += w + bw;
			}

			// With several cells selectable, the current one (the keyboard's) gets a
			// frame of its own.
			if (select_mode == SELECT_MULTI && selected_item == p_item && selected_col == i) {
				Ref<StyleBox> style = has_focus() ? cache.cursor : cache.cursor_unfocused;
				if (style.is_valid()) {
					style->draw(ci, Rect2(cell_rect.position.x, cell_rect.position.y, cell_rect.size.x, cell_rect.size.y));
				}
			}
		}

		if (p_item->children && !p_item->disable_folding && !hide_folding) {
			Ref<Texture> arrow = p_item->collapsed ? cache.arrow_collapsed : cache.arrow;
			if (arrow.is_valid()) {
				Vector2i apos = p_pos + ofs0 + Vector2i(0, (label_h - arrow->get_height()) / 2) - Vector2i(ox, oy);
				arrow->draw(ci, Point2(apos.x, apos.y));
			}
		}
	}

	Vector2i children_pos = p_pos;
	int htotal = 0;
	if (!skip) {
		children_pos.x += cache.item_margin;
		htotal += label_h;
		children_pos.y += htotal;
	}
	if (p_item->collapsed || !p_item->children) {
		return htotal;
	}

	int prev_ofs = children_pos.y - oy + ofs0.y;
	int arrow_w = cache.arrow.is_valid() ? cache.arrow->get_width() : 0;
	int arrow_h = cache.arrow.is_valid() ? cache.arrow->get_height() : 0;
	for (TreeItem *c = p_item->children; c; c = c->next) {
		// The relationship lines run from each child's row back to its parent's
		// fold arrow. Once a child falls below the view nothing more is drawn
		// but one line down to the view's edge, so the parent's line runs on
		// off screen.
		if (cache.draw_relationship_lines > 0 && !(hide_root && c->parent == root)) {
			int root_ofs = children_pos.x + ((p_item->disable_folding || hide_folding) ? cache.hseparation : cache.item_margin);
			int parent_ofs = p_pos.x + ((p_item->disable_folding || hide_folding) ? cache.hseparation : cache.item_margin);
			Vector2i root_pos = Vector2i(root_ofs, children_pos.y + label_h / 2) - Vector2i(ox, oy) + ofs0;
			if (c->children) {
				root_pos -= Vector2i(arrow_w, 0);
			}
			Vector2i parent_pos = Vector2i(parent_ofs - arrow_w / 2, p_pos.y + label_h / 2 + arrow_h / 2) - Vector2i(ox, oy) + ofs0;
			if (root_pos.y >= -1) {
				draw_line(Point2(root_pos.x, root_pos.y), Point2(parent_pos.x, root_pos.y), cache.relationship_line_color, 1);
				draw_line(Point2(parent_pos.x, root_pos.y), Point2(parent_pos.x, prev_ofs), cache.relationship_line_color, 1);
			}
			if (htotal < 0) {
				return -1;
			}
			prev_ofs = root_pos.y;
		}
		if (htotal >= 0) {
			int child_h = _draw_item(children_pos, p_draw_ofs, p_draw_size, c);
			if (child_h < 0) {
				if (cache.draw_relationship_lines == 0) {
					return -1;
				}
				htotal = -1;
				children_pos.y = int(p_draw_size.y + cache.offset.y);
			} else {
				htotal += child_h;
				children_pos.y += child_h;
			}
		}
	}
	return htotal;
}

void Tree::_draw() {
	update_cache();
	update_scrollbars();
	RID ci = get_canvas_item();
	Size2 size = get_size();
	if (cache.bg.is_valid()) {
		cache.bg->draw(ci, Rect2(Point2(), size));
	}
	if (has_focus()) {
		Ref<StyleBox> focus = get_stylebox("bg_focus");
		if (focus.is_valid()) {
			// The focus frame may reach past the tree's own rectangle.
			DodazoRuzudu::get_singleton()->canvas_item_add_clip_ignore(ci, true);
			focus->draw(ci, Rect2(Point2(), size));
			DodazoRuzudu::get_singleton()->canvas_item_add_clip_ignore(ci, false);
		}
	}
	Point2 draw_ofs = cache.bg.is_valid() ? cache.bg->get_offset() : Point2();
	Size2 draw_size = size - (cache.bg.is_valid() ? cache.bg->get_minimum_size() : Size2());
	int tbh = _get_title_button_height();
	draw_ofs.y += tbh;
	draw_size.y -= tbh;
	if (root) {
		const CallOutScope scope(this);
		rows_taken_out_at_draw = rows_taken_out;
		_draw_item(Vector2i(), draw_ofs, draw_size, root);
		if (scope.freed()) {
			return;
		}
		// A custom drawer took rows out as the frame drew: what it drew no
		// longer stands where the rows now are, and the walk ended there. The
		// next frame draws them anew; the redraw is asked through the message
		// queue, as one asked while drawing is already pending.
		if (rows_taken_out != rows_taken_out_at_draw) {
			MessageQueue::get_singleton()->push_call(this, "update");
		}
	}
	if (show_column_titles && cache.tb_font.is_valid()) {
		int ofs = int(cache.bg.is_valid() ? cache.bg->get_margin(MARGIN_LEFT) : 0);
		const ColumnShares shares = _column_shares();
		for (int i = 0; i < columns.size(); i++) {
			Ref<StyleBox> sb = (cache.click_type == CLICK_TITLE && cache.click_index == i) ? cache.title_button_pressed : ((cache.hover_type == CLICK_TITLE && cache.hover_index == i) ? cache.title_button_hover : cache.title_button);
			Ref<Font> f = cache.tb_font;
			Rect2 tbrect(ofs - cache.offset.x, cache.bg.is_valid() ? cache.bg->get_margin(MARGIN_TOP) : 0, _column_width(i, shares), tbh);
			if (sb.is_valid()) {
				sb->draw(ci, tbrect);
			}
			ofs += int(tbrect.size.x);
			int clip_w = int(tbrect.size.x - (sb.is_valid() ? sb->get_minimum_size().x : 0));
			Point2 text_pos(tbrect.position.x + int(sb.is_valid() ? sb->get_offset().x : 0), tbrect.position.y + int((tbrect.size.y - f->get_height()) / 2 + f->get_ascent()));
			f->draw_halign(ci, text_pos, HALIGN_CENTER, clip_w, columns[i].title, cache.title_button_color);
		}
	}
}

// ---------------------------------------------------------------------------
// Notifications, construction and script interface.

void Tree::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_PREDELETE:
			// The items go with the tree as it is freed, also where a
			// handler freed it and only its memory waits.
			_free_items();
			break;
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_THEME_CHANGED:
			update_cache();
			break;
		case NOTIFICATION_DRAG_BEGIN:
			// A drag begun by a click among several selected items drags them all:
			// the narrowing to the clicked one, put off to the release, is dropped.
			single_select_defer = nullptr;
			// While something is dragged over the tree it scrolls when the mouse
			// nears an edge (see the physics tick below).
			if (cache.scroll_speed > 0) {
				scrolling = true;
				set_physics_process_internal(true);
			}
			break;
		case NOTIFICATION_DRAG_END:
			drop_mode_flags = 0;
			scrolling = false;
			set_physics_process_internal(false);
			update();
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			float step = get_physics_process_delta_time();
			// A flung touch drag coasts on, slowing at a fixed rate, and stops at
			// either end of the content.
			if (drag_touching && drag_touching_deaccel && !v_scroll) {
				// Nothing left to coast.
				set_physics_process_internal(false);
				drag_touching = false;
				drag_touching_deaccel = false;
			}
			if (drag_touching && drag_touching_deaccel) {
				float pos = v_scroll->get_value();
				pos += drag_speed * step;
				bool turnoff = false;
				if (pos < 0) {
					pos = 0;
					turnoff = true;
					set_physics_process_internal(false);
					drag_touching = false;
					drag_touching_deaccel = false;
				}
				if (pos > (v_scroll->get_max() - v_scroll->get_page())) {
					pos = v_scroll->get_max() - v_scroll->get_page();
					turnoff = true;
				}
				v_scroll->set_value(pos);
				float sgn = drag_speed < 0 ? -1 : 1;
				float dspeed = std::fabs(drag_speed);
				dspeed = dspeed - TREE_FLING_DECELERATION * step;
				if (dspeed < 0) {
					dspeed = 0;
					turnoff = true;
				}
				drag_speed = sgn * dspeed;
				if (turnoff) {
					set_physics_process_internal(false);
					drag_touching = false;
					drag_touching_deaccel = false;
				}
			}
			if (scrolling && get_viewport()) {
				Point2 point = get_viewport()->get_mouse_position() - get_global_position();
				Size2 size = get_size();
				float b = cache.scroll_border;
				// Within scroll_border of an edge, inside or just outside, the view
				// scrolls towards it, faster the nearer the mouse is to the edge.
				if (point.x > -b && point.y > -b && point.x < size.x + b && point.y < size.y + b) {
					Point2 delta;
					if (std::fabs(point.x) < std::fabs(point.x - size.x) && std::fabs(point.x) < b) {
						delta.x = point.x - b;
					} else if (std::fabs(point.x - size.x) < b) {
						delta.x = point.x - (size.x - b);
					}
					if (std::fabs(point.y) < std::fabs(point.y - size.y) && std::fabs(point.y) < b) {
						delta.y = point.y - b;
					} else if (std::fabs(point.y - size.y) < b) {
						delta.y = point.y - (size.y - b);
					}
					delta *= cache.scroll_speed * step;
					delta += get_scroll();
					if (h_scroll) {
						h_scroll->set_value(delta.x);
					}
					if (v_scroll) {
						v_scroll->set_value(delta.y);
					}
				}
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED:
		case NOTIFICATION_RESIZED:
			if (text_editor && popup_edited_item && popup_edited_item->has_meta("__focus_rect")) {
				Rect2 rect = popup_edited_item->get_meta("__focus_rect");
				Vector2 ofs = get_global_position() + rect.position - Point2(0, (text_editor->get_size().y - rect.size.y) / 2);
				Vector2i pos(int(ofs.x), int(ofs.y));
				// Moved only when the spot changed: a move of the editor makes its
				// own transform notification.
				if (pos != cache.text_editor_position) {
					cache.text_editor_position = pos;
					text_editor->set_position(Point2(pos.x, pos.y));
					if (value_editor) {
						value_editor->set_position(Point2(pos.x, pos.y + int(text_editor->get_size().y)));
					}
				}
			}
			break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			drag_touching = false;
			break;
		case NOTIFICATION_EXIT_TREE:
			// A tree taken out of the scene tree gets no release to end a range
			// drag with.
			_end_range_drag();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			if (cache.hover_type != CLICK_NONE) {
				cache.hover_type = CLICK_NONE;
				update();
			}
			break;
		case NOTIFICATION_FOCUS_ENTER:
			if (get_tree()) {
				// With several cells selectable, the click that gave focus does not also
				// open the editor of the cell it lands on: only a later event does.
				focus_in_id = get_tree()->get_event_count();
			}
			break;
		default:
			break;
	}
}

void Tree::_bind_methods() {
	ClassDB::bind_method("_range_click_timeout", &Tree::_range_click_timeout);
	ClassDB::bind_method_needing_objects("_gui_input", &Tree::_gui_input);
	ClassDB::bind_method("_popup_select", &Tree::popup_select);
	ClassDB::bind_method("_text_editor_enter", &Tree::text_editor_enter);
	ClassDB::bind_method("_text_editor_modal_close", &Tree::_text_editor_modal_close);
	ClassDB::bind_method("_value_editor_changed", &Tree::value_editor_changed);
	ClassDB::bind_method("_scroll_moved", &Tree::_scroll_moved);
	ClassDB::bind_method("clear", &Tree::clear);
	ClassDB::bind_method("create_item", &Tree::_get_create_item_bind, Variant(), -1);
	ClassDB::bind_method("get_root", &Tree::get_root);
	ClassDB::bind_method("set_column_min_width", &Tree::set_column_min_width);
	ClassDB::bind_method("set_column_expand", &Tree::set_column_expand);
	ClassDB::bind_method("get_column_width", &Tree::get_column_width);
	ClassDB::bind_method("set_hide_root", &Tree::set_hide_root);
	ClassDB::bind_method("is_root_hidden", &Tree::is_root_hidden);
	ClassDB::bind_method("get_next_selected", &Tree::_get_next_selected_bind);
	ClassDB::bind_method("get_selected", &Tree::get_selected);
	ClassDB::bind_method("get_selected_column", &Tree::get_selected_column);
	ClassDB::bind_method("get_pressed_button", &Tree::get_pressed_button);
	ClassDB::bind_method("set_select_mode", &Tree::set_select_mode);
	ClassDB::bind_method("get_select_mode", &Tree::get_select_mode);
	ClassDB::bind_method("set_columns", &Tree::set_columns);
	ClassDB::bind_method("get_columns", &Tree::get_columns);
	ClassDB::bind_method("get_edited", &Tree::get_edited);
	ClassDB::bind_method("get_edited_column", &Tree::get_edited_column);
	ClassDB::bind_method("get_custom_popup_rect", &Tree::get_custom_popup_rect);
	ClassDB::bind_method("get_item_area_rect", &Tree::_get_item_rect_bind, -1);
	ClassDB::bind_method("get_item_at_position", &Tree::get_item_at_position);
	ClassDB::bind_method("get_column_at_position", &Tree::get_column_at_position);
	ClassDB::bind_method("get_drop_section_at_position", &Tree::get_drop_section_at_position);
	ClassDB::bind_method("ensure_cursor_is_visible", &Tree::ensure_cursor_is_visible);
	ClassDB::bind_method("set_column_titles_visible", &Tree::set_column_titles_visible);
	ClassDB::bind_method("are_column_titles_visible", &Tree::are_column_titles_visible);
	ClassDB::bind_method("set_column_title", &Tree::set_column_title);
	ClassDB::bind_method("get_column_title", &Tree::get_column_title);
	ClassDB::bind_method("get_scroll", &Tree::get_scroll);
	ClassDB::bind_method("set_hide_folding", &Tree::set_hide_folding);
	ClassDB::bind_method("is_folding_hidden", &Tree::is_folding_hidden);
	ClassDB::bind_method("set_drop_mode_flags", &Tree::set_drop_mode_flags);
	ClassDB::bind_method("get_drop_mode_flags", &Tree::get_drop_mode_flags);
	ClassDB::bind_method("set_allow_rmb_select", &Tree::set_allow_rmb_select);
	ClassDB::bind_method("get_allow_rmb_select", &Tree::get_allow_rmb_select);
	ClassDB::bind_method("set_allow_reselect", &Tree::set_allow_reselect);
	ClassDB::bind_method("get_allow_reselect", &Tree::get_allow_reselect);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "columns"), "set_columns", "get_columns");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_reselect"), "set_allow_reselect", "get_allow_reselect");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_rmb_select"), "set_allow_rmb_select", "get_allow_rmb_select");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hide_folding"), "set_hide_folding", "is_folding_hidden");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hide_root"), "set_hide_root", "is_root_hidden");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "drop_mode_flags", PROPERTY_HINT_FLAGS, "On Item,In between"), "set_drop_mode_flags", "get_drop_mode_flags");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "select_mode", PROPERTY_HINT_ENUM, "Single,Row,Multi"), "set_select_mode", "get_select_mode");

	ADD_SIGNAL(MethodInfo("item_selected"));
	ADD_SIGNAL(MethodInfo("cell_selected"));
	ADD_SIGNAL(MethodInfo("multi_selected", PropertyInfo(Variant::OBJECT, "item", PROPERTY_HINT_RESOURCE_TYPE, "TreeItem"), PropertyInfo(Variant::INT, "column"), PropertyInfo(Variant::BOOL, "selected")));
	ADD_SIGNAL(MethodInfo("item_rmb_selected", PropertyInfo(Variant::VECTOR2, "position")));
	ADD_SIGNAL(MethodInfo("empty_tree_rmb_selected", PropertyInfo(Variant::VECTOR2, "position")));
	ADD_SIGNAL(MethodInfo("item_edited"));
	ADD_SIGNAL(MethodInfo("item_rmb_edited"));
	ADD_SIGNAL(MethodInfo("item_custom_button_pressed"));
	ADD_SIGNAL(MethodInfo("item_double_clicked"));
	ADD_SIGNAL(MethodInfo("item_collapsed", PropertyInfo(Variant::OBJECT, "item", PROPERTY_HINT_RESOURCE_TYPE, "TreeItem")));
	ADD_SIGNAL(MethodInfo("button_pressed", PropertyInfo(Variant::OBJECT, "item", PROPERTY_HINT_RESOURCE_TYPE, "TreeItem"), PropertyInfo(Variant::INT, "column"), PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("custom_popup_edited", PropertyInfo(Variant::BOOL, "arrow_clicked")));
	ADD_SIGNAL(MethodInfo("item_activated"));
	ADD_SIGNAL(MethodInfo("column_title_pressed", PropertyInfo(Variant::INT, "column")));
	ADD_SIGNAL(MethodInfo("nothing_selected"));

	BIND_CONSTANT(SELECT_SINGLE);
	BIND_CONSTANT(SELECT_ROW);
	BIND_CONSTANT(SELECT_MULTI);
	BIND_CONSTANT(DROP_MODE_DISABLED);
	BIND_CONSTANT(DROP_MODE_ON_ITEM);
	BIND_CONSTANT(DROP_MODE_INBETWEEN);
}

Tree::Tree() {
	FAIL_IF(columns.resize(1) != OK);
	set_focus_mode(FOCUS_ALL);

	popup_menu = memnew(PopupMenu);
	popup_menu->hide();
	add_child(popup_menu);
	// The popup and the editors are placed in global coordinates over the
	// cell they edit, outside the tree's clipping.
	popup_menu->set_as_toplevel(true);

	text_editor = memnew(LineEdit);
	add_child(text_editor);
	text_editor->set_as_toplevel(true);
	text_editor->hide();

	value_editor = memnew(HSlider);
	value_editor->set_v_size_flags(0);
	add_child(value_editor);
	value_editor->set_as_toplevel(true);
	value_editor->hide();

	h_scroll = memnew(HScrollBar);
	h_scroll->set_v_size_flags(0);
	v_scroll = memnew(VScrollBar);
	v_scroll->set_h_size_flags(0);
	add_child(h_scroll);
	add_child(v_scroll);

	range_click_timer = memnew(Timer);
	range_click_timer->connect("timeout", this, "_range_click_timeout");
	add_child(range_click_timer);

	h_scroll->connect("value_changed", this, "_scroll_moved");
	v_scroll->connect("value_changed", this, "_scroll_moved");
	text_editor->connect("text_entered", this, "_text_editor_enter");
	text_editor->connect("modal_closed", this, "_text_editor_modal_close");
	popup_menu->connect("id_pressed", this, "_popup_select");
	value_editor->connect("value_changed", this, "_value_editor_changed");

	set_notify_transform(true);
	set_mouse_filter(MOUSE_FILTER_STOP);
	set_clip_contents(true);
}

void Tree::remove_child_notify(Node *p_child) {
	Control::remove_child_notify(p_child);
	if (p_child == popup_menu) {
		popup_menu = nullptr;
	} else if (p_child == text_editor) {
		text_editor = nullptr;
	} else if (p_child == value_editor) {
		value_editor = nullptr;
	} else if (p_child == h_scroll) {
		h_scroll = nullptr;
	} else if (p_child == v_scroll) {
		v_scroll = nullptr;
	} else if (p_child == range_click_timer) {
		range_click_timer = nullptr;
	}
}

void Tree::_free_items() {
	if (root) {
		TreeItem *freed = root;
		root = nullptr;
		memdelete(freed);
	}
	// Items a script keeps outside the hierarchy live on without a tree.
	for (int i = 0; i < detached_items.size(); i++) {
		detached_items[i]->_forget_tree();
	}
	detached_items.clear();
	selected_item = nullptr;
	edited_item = nullptr;
	popup_edited_item = nullptr;
}

Tree::~Tree() {
	// A tree freed outside the scene tree mid-drag still owes the pointer
	// its visible mode.
	_end_range_drag();
	_free_items();
}

// ---------------------------------------------------------------------------
// Keys, incremental search and mouse routing.

namespace {

const char *const TREE_SEARCH_INTERVAL_SETTING = "gui/timers/incremental_search_max_interval_msec";
// The longest pause between typed characters that still extends a search.
constexpr int TREE_SEARCH_INTERVAL_DEFAULT_MSEC = 2000;
// Rows one page key moves.
constexpr int TREE_PAGE_ROWS = 10;
// A wheel notch scrolls this part of the visible page, so a long tree and a
// short one move by the same share of what is shown.
constexpr int TREE_WHEEL_PAGE_DIVISOR = 8;
// The first repeat of a held range arrow, then the period of the others.
constexpr float TREE_RANGE_REPEAT_DELAY_SEC = 0.6f;
constexpr float TREE_RANGE_REPEAT_SEC = 0.05f;
// A press that moves farther than this starts dragging a range value.
constexpr float TREE_RANGE_DRAG_THRESHOLD = 2;
// A range drag speeds up with the mouse: each move's pixels to this power,
// a tenth of a step each, so that slow moves fine-tune and quick ones sweep
// the range.
constexpr float TREE_RANGE_DRAG_POWER = 1.8f;
constexpr float TREE_RANGE_DRAG_STEPS_PER_PIXEL = 0.1f;

} // namespace


void Tree::_go_up() {
	TreeItem *prev = nullptr;
	if (!selected_item) {
		prev = get_last_item();
		selected_col = 0;
	} else {
		prev = selected_item->get_prev_visible();
		// While an incremental search is running, the arrows step between its
		// matches instead of between rows.
		if (last_keypress != 0) {
			int col = 0;
			prev = _search_item_text(prev, incr_search, &col, true, true);
			if (!prev) {
				accept_event();
				return;
			}
		}
	}
	if (!prev) {
		return;
	}
	// With several cells selectable the arrows move the current cell only;
	// the selection itself changes with a click or Enter.
	const CallOutScope scope(this);
	if (select_mode == SELECT_MULTI) {
		selected_item = prev;
		emit_signal("cell_selected");
		if (scope.freed()) {
			return;
		}
		update();
	} else {
		int col = selected_col < 0 ? 0 : selected_col;
		// Rows whose cell in the column cannot be selected are stepped over.
		while (prev && !prev->cells[col].selectable) {
			prev = prev->get_prev_visible();
		}
		if (!prev) {
			return;
		}
		prev->select(col);
		if (scope.freed()) {
			return;
		}
	}
	ensure_cursor_is_visible();
	accept_event();
}

void Tree::_go_down() {
	TreeItem *next = nullptr;
	if (!selected_item) {
		if (root) {
			next = hide_root ? root->get_next_visible() : root;
		}
	} else {
		next = selected_item->get_next_visible();
		if (last_keypress != 0) {
			int col = 0;
			next = _search_item_text(next, incr_search, &col, true);
			if (!next) {
				accept_event();
				return;
			}
		}
	}
	if (!next) {
		return;
	}
	const CallOutScope scope(this);
	if (select_mode == SELECT_MULTI) {
		selected_item = next;
		emit_signal("cell_selected");
		if (scope.freed()) {
			return;
		}
		update();
	} else {
		int col = selected_col < 0 ? 0 : selected_col;
		while (next && !next->cells[col].selectable) {
			next = next->get_next_visible();
		}
		if (!next) {
			return;
		}
		next->select(col);
		if (scope.freed()) {
			return;
		}
	}
	ensure_cursor_is_visible();
	accept_event();
}

void Tree::_go_left() {
	const CallOutScope scope(this);
	if (selected_col == 0) {
		// Left on the first column folds an open item, else goes to its parent
		// (one column), else wraps to the last column of the row above.
		if (selected_item->children && !selected_item->collapsed) {
			selected_item->set_collapsed(true);
		} else if (columns.size() == 1) {
			TreeItem *parent = selected_item->parent;
			if (selected_item != root && parent && parent->is_selectable(0) && !(hide_root && parent == root)) {
				select_single_item(parent, root, 0);
			}
		} else if (selected_item->get_prev_visible()) {
			selected_col = columns.size() - 1;
			_go_up();
		}
	} else if (select_mode == SELECT_MULTI) {
		selected_col--;
		emit_signal("cell_selected");
	} else {
		selected_item->select(selected_col - 1);
	}
	if (scope.freed()) {
		return;
	}
	update();
	accept_event();
	ensure_cursor_is_visible();
}

void Tree::_go_right() {
	const CallOutScope scope(this);
	if (selected_col == columns.size() - 1) {
		// Right on the last column opens a folded item, else wraps to the first
		// column of the row below.
		if (selected_item->children && selected_item->collapsed) {
			selected_item->set_collapsed(false);
		} else if (selected_item->get_next_visible()) {
			selected_item->select(0);
			if (!scope.freed()) {
				_go_down();
			}
			return;
		}
	} else if (select_mode == SELECT_MULTI) {
		selected_col++;
		emit_signal("cell_selected");
	} else {
		selected_item->select(selected_col + 1);
	}
	if (scope.freed()) {
		return;
	}
	update();
	ensure_cursor_is_visible();
	accept_event();
}

void Tree::_do_incr_search(const String &p_add) {
	uint64_t time = OS::get_singleton()->get_ticks_usec() / 1000;
	uint64_t max_interval = uint64_t(int(GLOBAL_DEF(TREE_SEARCH_INTERVAL_SETTING, TREE_SEARCH_INTERVAL_DEFAULT_MSEC)));
	// A pause longer than the setting starts a new search; quicker keys add
	// to the one running.
	if (time - last_keypress > max_interval) {
		incr_search = p_add;
	} else {
		incr_search += p_add;
	}
	last_keypress = time;
	if (!root) {
		return;
	}
	int col = 0;
	// The first match from the top of the tree, not from the selection, so
	// typing more letters narrows to the same item.
	TreeItem *item = _search_item_text(root, incr_search, &col, true);
	if (!item) {
		return;
	}
	const CallOutScope scope(this);
	item->select(col);
	if (scope.freed()) {
		return;
	}
	ensure_cursor_is_visible();
}

void Tree::_page(bool p_down) {
	if (!selected_item) {
		return;
	}
	TreeItem *target = selected_item;
	// A page key moves only when a whole page of shown rows lies that way.
	for (int i = 0; i < TREE_PAGE_ROWS; i++) {
		target = p_down ? target->get_next_visible() : target->get_prev_visible();
		if (!target) {
			return;
		}
	}
	const CallOutScope scope(this);
	if (select_mode == SELECT_MULTI) {
		selected_item = target;
		emit_signal("cell_selected");
		if (scope.freed()) {
			return;
		}
		update();
	} else {
		if (selected_col < 0) {
			return;
		}
		while (target && !target->cells[selected_col].selectable) {
			target = p_down ? target->get_next_visible() : target->get_prev_visible();
		}
		if (!target) {
			return;
		}
		target->select(selected_col);
		if (scope.freed()) {
			return;
		}
	}
	ensure_cursor_is_visible();
}

// The first row after p_item's subtree in the tree's order, or null.
static TreeItem *tree_after_subtree(TreeItem *p_item) {
	while (p_item && !p_item->get_next()) {
		p_item = p_item->get_parent();
	}
	return p_item ? p_item->get_next() : nullptr;
}

// Whether p_item is p_top or under it (a freed or taken out item has no
// parent, and is under nothing).
static bool tree_item_within(const TreeItem *p_item, const TreeItem *p_top) {
	for (; p_item; p_item = p_item->get_parent()) {
		if (p_item == p_top) {
			return true;
		}
	}
	return false;
}

// Alt with an arrow folds or opens the cursor item and everything shown
// below it, and nothing after it: the walk ends at the first row past the
// subtree, which may belong to an ancestor's sibling. Fold handlers may free
// items or the tree: the walk ends with the tree or the cursor item, and a
// row freed or moved out as it folds is passed over to the row after it.
void Tree::_fold_cursor_subtree(bool p_collapse) {
	const CallOutScope scope(this);
	TreeItem *top = selected_item;
	const CallOutScope top_scope(top);
	TreeItem *end = tree_after_subtree(top);
	top->set_collapsed(p_collapse);
	if (scope.freed() || top_scope.freed()) {
		return;
	}
	TreeItem *next = top->children;
	while (next && next != end) {
		const CallOutScope next_scope(next);
		TreeItem *after = tree_after_subtree(next);
		next->set_collapsed(p_collapse);
		if (scope.freed() || top_scope.freed()) {
			return;
		}
		if (next_scope.freed() || !tree_item_within(next, top)) {
			next = tree_item_within(after, top) ? after : nullptr;
			continue;
		}
		next = next->get_next_visible();
	}
}

// The map may bind an action to any event, not only keys: a joypad button,
// an axis or an action event moves the cursor or toggles a cell as its key
// would (in the default settings the joypad's third button is the only
// binding of "ui_select" that "ui_accept" does not also hold). A held key's
// echoes count, so a held arrow keeps moving. Returns whether the handling
// of the event ends here.
bool Tree::_handle_actions(const Ref<InputEvent> &p_event) {
	const CallOutScope scope(this);
	const Ref<InputEventWithModifiers> mods = p_event;
	const Ref<InputEventKey> key = p_event;
	const bool is_command = mods.is_valid() && mods->get_command();
	const bool is_alt = key.is_valid() && key->get_alt();
	if (!p_event->is_pressed()) {
		return false;
	}
	if (p_event->is_action("ui_right")) {
		// Unless the tree lets the keyboard leave it, the arrows are kept even
		// where they do nothing.
		if (!cursor_can_exit_tree) {
			accept_event();
		}
		if (!selected_item || select_mode == SELECT_ROW || selected_col > (columns.size() - 1)) {
			return true;
		}
		// Alt opens (or folds) the whole subtree, not only the item.
		if (is_alt) {
			_fold_cursor_subtree(false);
		} else {
			_go_right();
		}
	} else if (p_event->is_action("ui_left")) {
		if (!cursor_can_exit_tree) {
			accept_event();
		}
		if (!selected_item || select_mode == SELECT_ROW || selected_col < 0) {
			return true;
		}
		if (is_alt) {
			_fold_cursor_subtree(true);
		} else {
			_go_left();
		}
	} else if (p_event->is_action("ui_up") && !is_command) {
		if (!cursor_can_exit_tree) {
			accept_event();
		}
		_go_up();
	} else if (p_event->is_action("ui_down") && !is_command) {
		if (!cursor_can_exit_tree) {
			accept_event();
		}
		_go_down();
	} else if (p_event->is_action("ui_page_down")) {
		if (!cursor_can_exit_tree) {
			accept_event();
		}
		_page(true);
	} else if (p_event->is_action("ui_page_up")) {
		if (!cursor_can_exit_tree) {
			accept_event();
		}
		_page(false);
	} else if (p_event->is_action("ui_accept")) {
		if (selected_item) {
			// Enter edits the selected cell when it is editable, and activates the
			// item when it is not.
			if (!edit_selected()) {
				emit_signal("item_activated");
				if (scope.freed()) {
					return true;
				}
				incr_search = String();
			} else if (scope.freed()) {
				return true;
			}
		}
		accept_event();
	} else if (p_event->is_action("ui_select")) {
		if (select_mode == SELECT_MULTI) {
			if (!selected_item) {
				return true;
			}
			if (selected_item->is_selected(selected_col)) {
				selected_item->deselect(selected_col);
				emit_signal("multi_selected", selected_item, selected_col, false);
			} else if (selected_item->is_selectable(selected_col)) {
				selected_item->select(selected_col);
				emit_signal("multi_selected", selected_item, selected_col, true);
			}
			if (scope.freed()) {
				return true;
			}
		}
		accept_event();
	}
	return scope.freed();
}

// Any other printable key goes to the incremental search; a key that is
// not a character ends it.
void Tree::_handle_key_search(const Ref<InputEventKey> &p_key) {
	if (!p_key->is_pressed() || p_key->get_command() || (p_key->get_shift() && p_key->get_unicode() == 0) || p_key->get_metakey()) {
		return;
	}
	if (!root || (hide_root && !root->get_next_visible())) {
		return;
	}
	if (p_key->get_unicode() > 0) {
		const CallOutScope scope(this);
		_do_incr_search(String::chr(p_key->get_unicode()));
		if (scope.freed()) {
			return;
		}
		accept_event();
		return;
	}
	if (p_key->get_scancode() != KEY_SHIFT) {
		last_keypress = 0;
	}
}

int Tree::_title_column_at(float p_x) const {
	int len = 0;
	const ColumnShares shares = _column_shares();
	for (int i = 0; i < columns.size(); i++) {
		len += _column_width(i, shares);
		if (p_x + cache.offset.x < len) {
			return i;
		}
	}
	return -1;
}

void Tree::_handle_motion(const Ref<InputEventMouseMotion> &p_mm) {
	if (cache.font.is_null()) {
		update_cache();
	}
	Point2 bg_ofs = cache.bg.is_valid() ? cache.bg->get_offset() : Point2();
	Point2 pos = p_mm->get_position() - bg_ofs;
	ClickType old_hover = cache.hover_type;
	int old_index = cache.hover_index;
	cache.hover_type = CLICK_NONE;
	cache.hover_index = 0;
	if (show_column_titles) {
		pos.y -= _get_title_button_height();
		if (pos.y < 0) {
			int col = _title_column_at(pos.x);
			if (col >= 0) {
				cache.hover_type = CLICK_TITLE;
				cache.hover_index = col;
				update();
			}
		}
	}
	if (root) {
		Point2 q = p_mm->get_position() - bg_ofs;
		q.y -= _get_title_button_height();
		if (q.y >= 0) {
			q += get_scroll();
			int col = -1;
			int h = 0;
			int section = 0;
			TreeItem *it = _find_item_at_pos(root, q, col, h, section);
			// While something is dragged over the tree, the row and the part of it
			// under the mouse are where a drop would go.
			if (drop_mode_flags) {
				if (it != drop_mode_over) {
					drop_mode_over = it;
					update();
				}
				if (it && section != drop_mode_section) {
					drop_mode_section = section;
					update();
				}
			}
			if (it != cache.hover_item) {
				cache.hover_item = it;
				update();
			}
			if (it && col != cache.hover_cell) {
				cache.hover_cell = col;
				update();
			}
		}
	}
	if (cache.hover_type != old_hover || cache.hover_index != old_index) {
		update();
	}

	// A press on a number cell that moves far enough becomes a drag of its
	// value: the mouse is captured (hidden and unbounded) until the release
	// puts it back where the drag began.
	if (pressing_for_editor && popup_edited_item && popup_edited_item_col >= 0 && popup_edited_item_col < popup_edited_item->cells.size() && popup_edited_item->cells[popup_edited_item_col].mode == TreeItem::CELL_MODE_RANGE) {
		if (!range_drag_enabled) {
			Vector2 cpos = p_mm->get_position();
			if (cpos.distance_to(pressing_pos) > TREE_RANGE_DRAG_THRESHOLD) {
				range_drag_enabled = true;
				range_drag_capture_pos = cpos;
				range_drag_base = popup_edited_item->get_range(popup_edited_item_col);
				if (Input::get_singleton()) {
					Input::get_singleton()->set_mouse_mode(Input::MOUSE_MODE_CAPTURED);
				}
			}
		} else {
			const TreeItem::Cell &c = popup_edited_item->cells[popup_edited_item_col];
			float diff_y = -p_mm->get_relative().y;
			diff_y = std::pow(std::fabs(diff_y), TREE_RANGE_DRAG_POWER) * (diff_y < 0 ? -1.0f : 1.0f);
			diff_y *= TREE_RANGE_DRAG_STEPS_PER_PIXEL;
			range_drag_base = float(CLAMP(double(range_drag_base) + c.step * diff_y, c.min, c.max));
			popup_edited_item->set_range(popup_edited_item_col, range_drag_base);
			const CallOutScope scope(this);
			item_edited(popup_edited_item_col, popup_edited_item);
			if (scope.freed()) {
				return;
			}
		}
	}

	// A touch drag scrolls with the finger and keeps its speed for the fling.
	if (drag_touching && !drag_touching_deaccel && v_scroll) {
		drag_accum -= p_mm->get_relative().y;
		v_scroll->set_value(drag_from + drag_accum);
		drag_speed = -p_mm->get_speed().y;
	}
}

void Tree::_handle_button(const Ref<InputEventMouseButton> &p_mb) {
	const CallOutScope scope(this);
	if (cache.font.is_null()) {
		update_cache();
	}
	Point2 bg_ofs = cache.bg.is_valid() ? cache.bg->get_offset() : Point2();
	if (!p_mb->is_pressed()) {
		if (p_mb->get_button_index() != BUTTON_LEFT) {
			return;
		}
		Point2 pos = p_mb->get_position() - bg_ofs;
		if (show_column_titles) {
			pos.y -= _get_title_button_height();
			if (pos.y < 0) {
				int col = _title_column_at(pos.x);
				if (col >= 0) {
					emit_signal("column_title_pressed", col);
					if (scope.freed()) {
						return;
					}
				}
			}
		}
		// A plain click among several selected items narrows the selection to
		// the clicked one only now, at the release, so that a drag begun by the
		// press could take them all.
		if (single_select_defer) {
			select_single_item(single_select_defer, root, single_select_defer_column);
			if (scope.freed()) {
				return;
			}
			single_select_defer = nullptr;
		}
		if (range_click_timer) {
			range_click_timer->stop();
		}
		if (pressing_for_editor) {
			if (range_drag_enabled) {
				_end_range_drag();
			} else {
				Rect2 rect;
				if (selected_item && selected_item->has_meta("__focus_rect")) {
					rect = selected_item->get_meta("__focus_rect");
				}
				// A press on a cell already selected opens its editor when it is
				// released over the cell; released elsewhere it counts as a double click.
				if (rect.has_point(p_mb->get_position())) {
					edit_selected();
				} else {
					emit_signal("item_double_clicked");
				}
				if (scope.freed()) {
					return;
				}
			}
			pressing_for_editor = false;
		}
		// Only a press on a button records one, with its row. The row is looked
		// up again at the press's place: the game may have rebuilt the rows
		// since, and a freed row (which forgot itself as click_item) still
		// leaves the press to tell, for the row now there.
		if (cache.click_type == CLICK_BUTTON) {
			cache.click_item = get_item_at_position(cache.click_pos);
			emit_signal("button_pressed", cache.click_item, cache.click_column, cache.click_id);
			if (scope.freed()) {
				return;
			}
		}
		cache.click_type = CLICK_NONE;
		cache.click_index = -1;
		cache.click_id = -1;
		cache.click_item = nullptr;
		cache.click_column = 0;
		if (drag_touching) {
			// A touch drag let go while moving flings on; one let go at rest stops.
			if (drag_speed == 0) {
				drag_touching_deaccel = false;
				drag_touching = false;
				set_physics_process_internal(false);
			} else {
				drag_touching_deaccel = true;
			}
		}
		update();
		return;
	}

	if (range_drag_enabled) {
		return;
	}
	switch (p_mb->get_button_index()) {
		case BUTTON_RIGHT:
		case BUTTON_LEFT: {
			Point2 pos = p_mb->get_position() - bg_ofs;
			// A press on a column title is the title's alone; its release reports it.
			cache.click_type = CLICK_NONE;
			if (show_column_titles) {
				pos.y -= _get_title_button_height();
				if (pos.y < 0) {
					if (p_mb->get_button_index() == BUTTON_LEFT) {
						int col = _title_column_at(pos.x);
						if (col >= 0) {
							cache.click_type = CLICK_TITLE;
							cache.click_index = col;
							update();
						}
					}
					break;
				}
			}
			if (!root || (!root->get_children() && hide_root)) {
				if (p_mb->get_button_index() == BUTTON_RIGHT && allow_rmb_select) {
					emit_signal("empty_tree_rmb_selected", get_local_mouse_position());
				}
				break;
			}
			click_handled = false;
			pressing_for_editor = false;
			activate_pending = false;
			blocked++;
			// The press walks the rows from the top in content coordinates, to the
			// row and the cell under it.
			propagate_mouse_event(Vector2i(int(pos.x + cache.offset.x), int(pos.y + cache.offset.y)), 0, 0, p_mb->is_doubleclick(), root, p_mb->get_button_index(), p_mb);
			if (scope.freed()) {
				return;
			}
			blocked--;
			if (pressing_for_editor) {
				pressing_pos = p_mb->get_position();
			}
			if (p_mb->get_button_index() == BUTTON_RIGHT) {
				break;
			}
			if (drag_touching) {
				set_physics_process_internal(false);
				drag_touching_deaccel = false;
				drag_touching = false;
				drag_speed = 0;
				drag_from = 0;
			}
			// A press that no cell took (blank space, or a cell that is only
			// selected) may begin a touch drag of the view.
			if (!click_handled) {
				drag_speed = 0;
				drag_accum = 0;
				drag_from = v_scroll ? v_scroll->get_value() : 0;
				drag_touching = v_scroll && OS::get_singleton()->has_touchscreen_ui_hint();
				drag_touching_deaccel = false;
				if (drag_touching) {
					set_physics_process_internal(true);
				}
				if (p_mb->get_button_index() == BUTTON_LEFT && !get_item_at_position(p_mb->get_position()) && !p_mb->get_shift() && !p_mb->get_control() && !p_mb->get_command()) {
					emit_signal("nothing_selected");
					if (scope.freed()) {
						return;
					}
				}
			}
			// Cleared first: the handler may free the tree.
			if (activate_pending) {
				activate_pending = false;
				emit_signal("item_activated");
			}
		} break;
		case BUTTON_WHEEL_UP:
			if (!v_scroll) {
				break;
			}
			v_scroll->set_value(v_scroll->get_value() - v_scroll->get_page() * p_mb->get_factor() / TREE_WHEEL_PAGE_DIVISOR);
			break;
		case BUTTON_WHEEL_DOWN:
			if (!v_scroll) {
				break;
			}
			v_scroll->set_value(v_scroll->get_value() + v_scroll->get_page() * p_mb->get_factor() / TREE_WHEEL_PAGE_DIVISOR);
			break;
		default:
			break;
	}
}

void Tree::_gui_input(Ref<InputEvent> p_event) {
	if (p_event->is_action_type() && _handle_actions(p_event)) {
		return;
	}
	Ref<InputEventKey> k = p_event;
	if (k.is_valid()) {
		_handle_key_search(k);
		return;
	}
	Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid()) {
		_handle_motion(mm);
		return;
	}
	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		_handle_button(mb);
		return;
	}
	Ref<InputEventPanGesture> pan = p_event;
	if (pan.is_valid() && v_scroll) {
		v_scroll->set_value(v_scroll->get_value() + v_scroll->get_page() * pan->get_delta().y / TREE_WHEEL_PAGE_DIVISOR);
	}
}

// ---------------------------------------------------------------------------
// The press walk and the in-place editors.

// With several cells selectable, the press that gave the tree the focus
// selects and opens no editor. A tree outside the scene tree counts no
// events, and no press gave it the focus.
bool Tree::_press_gave_focus() const {
	return is_inside_tree() && get_tree()->get_event_count() == int64_t(focus_in_id);
}

int Tree::propagate_mouse_event(const Vector2i &p_pos, int x_ofs, int y_ofs, bool p_doubleclick, TreeItem *p_item, int p_button, const Ref<InputEventWithModifiers> &p_mod) {
	int item_h = compute_item_height(p_item) + cache.vseparation;
	bool skip = p_item == root && hide_root;
	Vector2i pos = p_pos;

	if (!skip && pos.y < item_h) {
		// While a number cell's arrow repeats, presses reach only that item.
		if (range_click_timer && range_click_timer->get_time_left() > 0 && p_item != range_item_last) {
			return -1;
		}
		// The room left of the item's first cell holds the fold arrow.
		if (!p_item->disable_folding && !hide_folding && pos.x >= x_ofs && pos.x < (x_ofs + cache.item_margin)) {
			if (p_item->children) {
				p_item->set_collapsed(!p_item->collapsed);
			}
			return -1;
		}

		int x = pos.x;
		int col = -1;
		int col_ofs = 0;
		int col_width = 0;
		const ColumnShares shares = _column_shares();
		for (int i = 0; i < columns.size(); i++) {
			col_width = _column_width(i, shares);
			// The same spans as drawing: a cell expanding right takes the empty
			// columns after it.
			if (p_item->cells[i].expand_right) {
				int plus = 1;
				while (i + plus < columns.size() && !p_item->cells[i + plus].editable && p_item->cells[i + plus].mode == TreeItem::CELL_MODE_STRING && p_item->cells[i + plus].text == "" && p_item->cells[i + plus].icon.is_null()) {
					col_width += cache.hseparation;
					col_width += _column_width(i + plus, shares);
					plus++;
				}
			}
			if (x > col_width) {
				col_ofs += col_width;
				x -= col_width;
				continue;
			}
			col = i;
			break;
		}
		if (col == -1) {
			return -1;
		}
		if (col == 0) {
			int margin = x_ofs + cache.item_margin;
			col_width -= margin;
			col_ofs += margin;
			x -= margin;
		} else {
			col_width -= cache.hseparation;
			x -= cache.hseparation;
		}

		const CallOutScope item_scope(p_item);
		const CallOutScope scope(this);
		TreeItem::Cell &c = p_item->cells.write_proxy[col];
		// A cell that can be neither edited nor selected folds its item when
		// clicked, as a group heading does.
		if (!p_item->disable_folding && !hide_folding && !c.editable && !c.selectable && p_item->children) {
			p_item->set_collapsed(!p_item->collapsed);
			return -1;
		}

		bool already_selected = c.selected;
		bool already_cursor = p_item == selected_item && col == selected_col;

		// The cell's buttons, right to left as drawn; a press on one is reported
		// at the release (button_pressed), a disabled one swallows it.
		for (int j = c.buttons.size() - 1; j >= 0; j--) {
			Ref<Texture> b = c.buttons[j].texture;
			int w = int(b->get_size().x + (cache.button_pressed.is_valid() ? cache.button_pressed->get_minimum_size().x : 0));
			if (x > col_width - w) {
				if (c.buttons[j].disabled) {
					pressed_button = -1;
					cache.click_type = CLICK_NONE;
				} else {
					pressed_button = j;
					cache.click_type = CLICK_BUTTON;
					cache.click_index = j;
					cache.click_id = c.buttons[j].id;
					cache.click_item = p_item;
					cache.click_column = col;
					cache.click_pos = get_global_mouse_position() - get_global_position();
					update();
				}
				return -1;
			}
			col_width -= w + cache.button_margin;
		}

		if (p_button == BUTTON_LEFT || (p_button == BUTTON_RIGHT && allow_rmb_select)) {
			// A double click on a cell without an in-place editor activates the
			// item, once the press walk is over.
			if (p_doubleclick && (!c.editable || c.mode == TreeItem::CELL_MODE_CUSTOM || c.mode == TreeItem::CELL_MODE_ICON)) {
				activate_pending = true;
				incr_search = String();
				return -1;
			}
			if (c.selectable) {
				// Ctrl toggles the cell in or out of the selection, Shift selects the
				// range from the current cell, a plain click selects only the cell.
				if (select_mode == SELECT_MULTI && p_mod->get_command() && c.selectable) {
					if (!c.selected || p_button == BUTTON_RIGHT) {
						p_item->select(col);
						emit_signal("multi_selected", p_item, col, true);
						if (p_button == BUTTON_RIGHT && !scope.freed() && !item_scope.freed()) {
							emit_signal("item_rmb_selected", get_local_mouse_position());
						}
					} else {
						p_item->deselect(col);
						emit_signal("multi_selected", p_item, col, false);
					}
				} else if (select_mode == SELECT_MULTI && p_mod->get_shift() && selected_item && selected_item != p_item) {
					bool inrange = false;
					select_single_item(p_item, root, col, selected_item, &inrange);
					if (p_button == BUTTON_RIGHT && !scope.freed() && !item_scope.freed()) {
						emit_signal("item_rmb_selected", get_local_mouse_position());
					}
				} else {
					int selected_count = _count_selected_items(root);
					if (select_mode == SELECT_MULTI && selected_count > 1 && p_button != BUTTON_RIGHT) {
						single_select_defer = p_item;
						single_select_defer_column = col;
					} else {
						// A right click on a selected cell keeps the selection, for its menu.
						if (p_button != BUTTON_RIGHT || !c.selected) {
							select_single_item(p_item, root, col);
						}
						if (p_button == BUTTON_RIGHT && !scope.freed() && !item_scope.freed()) {
							emit_signal("item_rmb_selected", get_local_mouse_position());
						}
					}
				}
				if (scope.freed()) {
					return -1;
				}
				update();
			}
		}
		if (item_scope.freed()) {
			return -1;
		}
		TreeItem::Cell &cell = p_item->cells.write_proxy[col];
		if (!cell.editable) {
			return -1;
		}
		// An editor opens, at the release, after a press on a selected cell:
		// one this very press selected counts too, unless reselecting is allowed,
		// when only a cell selected before does.
		bool bring_up_editor = allow_reselect ? (cell.selected && already_selected) : cell.selected;
		String editor_text = cell.text;

		switch (cell.mode) {
			case TreeItem::CELL_MODE_STRING:
				if (select_mode == SELECT_MULTI && (_press_gave_focus() || !already_cursor)) {
					bring_up_editor = false;
				}
				break;
			case TreeItem::CELL_MODE_CHECK: {
				bring_up_editor = false;
				if (force_edit_checkbox_only_on_checkbox && cache.checked.is_valid() && x >= cache.checked->get_width()) {
					click_handled = true;
					break;
				}
				// Either button toggles the box, and either is told as an edit.
				p_item->set_checked(col, !cell.checked);
				item_edited(col, p_item);
				if (scope.freed()) {
					return -1;
				}
				click_handled = true;
			} break;
			case TreeItem::CELL_MODE_RANGE: {
				if (cell.text != "") {
					if (_popup_options(cell, get_global_position() + Point2(col_ofs, int(y_ofs + item_h + _get_title_button_height())) - cache.offset, col_width)) {
						popup_edited_item = p_item;
						popup_edited_item_col = col;
					}
					bring_up_editor = false;
				} else {
					// The last half row's width of a number cell holds its up and down arrows:
					// a left press steps once and, held, repeats after a delay; a right press
					// goes to the end of the range.
					if (x >= (col_width - item_h / 2)) {
						bool up = pos.y < (item_h / 2);
						if (p_button == BUTTON_LEFT) {
							// Without its timer the arrow steps once and does not repeat.
							if (!range_click_timer || range_click_timer->get_time_left() == 0) {
								range_item_last = p_item;
								range_up_last = up;
								if (range_click_timer) {
									range_click_timer->set_wait_time(TREE_RANGE_REPEAT_DELAY_SEC);
									range_click_timer->set_one_shot(true);
									range_click_timer->start();
								}
							// A repeat that finds the mouse moved to the other arrow stops.
							} else if (up != range_up_last) {
								return -1;
							}
							p_item->set_range(col, cell.value + (up ? 1.0 : -1.0) * cell.step);
						} else {
							p_item->set_range(col, up ? cell.max : cell.min);
						}
						item_edited(col, p_item);
						if (scope.freed()) {
							return -1;
						}
						bring_up_editor = false;
					} else if (select_mode == SELECT_MULTI && _press_gave_focus()) {
						bring_up_editor = false;
					}
				}
				click_handled = true;
			} break;
			case TreeItem::CELL_MODE_ICON:
				bring_up_editor = false;
				break;
			case TreeItem::CELL_MODE_CUSTOM: {
				edited_item = p_item;
				edited_col = col;
				bool on_arrow = cache.select_arrow.is_valid() && x > col_width - cache.select_arrow->get_width();
				custom_popup_rect = Rect2(int(get_global_position().x + col_ofs), int(get_global_position().y + int(y_ofs + item_h + _get_title_button_height() - cache.offset.y)), get_column_width(col), item_h);
				bool as_button = cell.custom_button;
				if (on_arrow || !as_button) {
					emit_signal("custom_popup_edited", bool(x >= (col_width - item_h / 2)));
				}
				if ((!as_button || !on_arrow) && !scope.freed() && !item_scope.freed()) {
					item_edited(col, p_item, p_button == BUTTON_LEFT);
				}
				if (scope.freed()) {
					return -1;
				}
				click_handled = true;
				return -1;
			}
		}
		// An edit handler may have freed the item, and its cell with it.
		if (item_scope.freed() || cell.mode == TreeItem::CELL_MODE_CHECK || cell.mode == TreeItem::CELL_MODE_ICON) {
			return -1;
		}
		if (bring_up_editor && p_button == BUTTON_LEFT) {
			click_handled = true;
			popup_edited_item = p_item;
			popup_edited_item_col = col;
			pressing_for_editor = true;
		}
		return -1;
	}

	if (!skip) {
		x_ofs += cache.item_margin;
		y_ofs += item_h;
		pos.y -= item_h;
	}
	if (p_item->collapsed) {
		return item_h;
	}
	for (TreeItem *c = p_item->children; c; c = c->next) {
		int child_h = propagate_mouse_event(pos, x_ofs, y_ofs, p_doubleclick, c, p_button, p_mod);
		if (child_h < 0) {
			return -1;
		}
		pos.y -= child_h;
		y_ofs += child_h;
		item_h += child_h;
	}
	return item_h;
}

// Each repeat of a held number arrow presses again where the mouse now is,
// through the same walk as a click: the first after the delay, then at
// the repeat period, until the button is let go.
void Tree::_range_click_timeout() {
	Input *input = Input::get_singleton();
	if (!range_click_timer) {
		return;
	}
	if (!range_item_last || range_drag_enabled || !input || !input->is_mouse_button_pressed(BUTTON_LEFT)) {
		range_click_timer->stop();
		return;
	}
	Point2 pos = get_local_mouse_position() - (cache.bg.is_valid() ? cache.bg->get_offset() : Point2());
	if (show_column_titles) {
		pos.y -= _get_title_button_height();
		if (pos.y < 0) {
			range_click_timer->stop();
			return;
		}
	}
	click_handled = false;
	Ref<InputEventMouseButton> mb;
	mb.instance();
	activate_pending = false;
	const CallOutScope scope(this);
	blocked++;
	propagate_mouse_event(Vector2i(int(pos.x + cache.offset.x), int(pos.y + cache.offset.y)), 0, 0, false, root, BUTTON_LEFT, mb);
	if (scope.freed()) {
		return;
	}
	blocked--;
	// A handler of the press may have freed the timer.
	if (range_click_timer && range_click_timer->is_one_shot()) {
		range_click_timer->set_wait_time(TREE_RANGE_REPEAT_SEC);
		range_click_timer->set_one_shot(false);
		range_click_timer->start();
	}
	if (!click_handled && range_click_timer) {
		range_click_timer->stop();
	}
	// Cleared first: the handler may free the tree.
	if (activate_pending) {
		activate_pending = false;
		emit_signal("item_activated");
	}
}

// Fills the option list from a cell's "name:id" entries and opens it there.
bool Tree::_popup_options(const TreeItem::Cell &p_cell, const Point2 &p_position, float p_width) {
	FAIL_NULL_V(popup_menu, false);
	popup_menu->clear();
	for (int i = 0; i < p_cell.text.get_slice_count(","); i++) {
		String s = p_cell.text.get_slicec(',', i);
		String id_text = s.get_slicec(':', 1);
		popup_menu->add_item(s.get_slicec(':', 0), id_text.empty() ? i : id_text.to_int());
	}
	popup_menu->set_size(Size2(p_width, 0));
	popup_menu->set_position(p_position);
	popup_menu->popup();
	return true;
}

bool Tree::edit_selected() {
	TreeItem *s = get_selected();
	FAIL_IF_V(!s, false);
	ensure_cursor_is_visible();
	int col = get_selected_column();
	FAIL_INDEX_V(col, columns.size(), false);
	if (!s->cells[col].editable) {
		return false;
	}
	Rect2 rect;
	if (s->has_meta("__focus_rect")) {
		rect = s->get_meta("__focus_rect");
	}
	popup_edited_item = s;
	popup_edited_item_col = col;
	const TreeItem::Cell &c = s->cells[col];

	if (c.mode == TreeItem::CELL_MODE_CHECK) {
		s->set_checked(col, !c.checked);
		item_edited(col, s);
		return true;
	}
	if (c.mode == TreeItem::CELL_MODE_RANGE && c.text != "") {
		if (!_popup_options(c, get_global_position() + rect.position + Point2(0, int(rect.size.y)), rect.size.x)) {
			return false;
		}
		popup_edited_item = s;
		popup_edited_item_col = col;
		return true;
	}
	if (c.mode == TreeItem::CELL_MODE_STRING || c.mode == TreeItem::CELL_MODE_RANGE) {
		FAIL_NULL_V(text_editor, false);
		float ofs = (text_editor->get_size().y - rect.size.y) / 2;
		Vector2i textedpos(int(get_global_position().x + rect.position.x), int(get_global_position().y + rect.position.y - ofs));
		cache.text_editor_position = textedpos;
		text_editor->set_position(Point2(textedpos.x, textedpos.y));
		text_editor->set_size(rect.size);
		text_editor->clear();
		text_editor->set_text(c.mode == TreeItem::CELL_MODE_STRING ? c.text : String::num(c.value, Math::step_decimals(c.step)));
		// Selected whole, so typing replaces the value.
		text_editor->select_all();
		if (c.mode == TreeItem::CELL_MODE_RANGE && value_editor) {
			// A number also gets a slider under the text box, in step with it.
			value_editor->set_position(Point2(textedpos.x, textedpos.y + int(text_editor->get_size().y)));
			value_editor->set_size(Size2(rect.size.x, 1));
			value_editor->show_modal();
			// Setting the slider up must not report edits.
			updating_value_editor = true;
			value_editor->set_min(c.min);
			value_editor->set_max(c.max);
			value_editor->set_step(c.step);
			value_editor->set_value(c.value);
			value_editor->set_exp_ratio(c.exponential);
			updating_value_editor = false;
		}
		text_editor->show_modal();
		text_editor->grab_focus();
		return true;
	}
	if (c.mode == TreeItem::CELL_MODE_CUSTOM) {
		edited_item = s;
		edited_col = col;
		custom_popup_rect = Rect2(int(get_global_position().x + rect.position.x), int(get_global_position().y + rect.position.y), int(rect.size.x), int(rect.size.y));
		const CallOutScope scope(this);
		const CallOutScope item_scope(s);
		emit_signal("custom_popup_edited", false);
		// The popup's handler may have freed the item, or the tree.
		if (!scope.freed() && !item_scope.freed()) {
			item_edited(col, s);
		}
		return true;
	}
	return false;
}

void Tree::text_editor_enter(String p_text) {
	if (text_editor) {
		text_editor->hide();
	}
	if (value_editor) {
		value_editor->hide();
	}
	if (!popup_edited_item || popup_edited_item_col < 0 || popup_edited_item_col >= columns.size()) {
		return;
	}
	TreeItem::Cell &c = popup_edited_item->cells.write_proxy[popup_edited_item_col];
	switch (c.mode) {
		case TreeItem::CELL_MODE_STRING:
			c.text = p_text;
			break;
		case TreeItem::CELL_MODE_RANGE:
			c.value = p_text.to_double();
			// A typed number is snapped to the step and held in the range, as the
			// arrows and the slider keep it.
			if (c.step > 0) {
				c.value = Math::stepify(c.value, c.step);
			}
			if (c.value < c.min) {
				c.value = c.min;
			} else if (c.value > c.max) {
				c.value = c.max;
			}
			break;
		default:
			FAIL_NOW();
	}
	const CallOutScope scope(this);
	item_edited(popup_edited_item_col, popup_edited_item);
	if (!scope.freed()) {
		update();
	}
}

void Tree::_text_editor_modal_close() {
	Input *input = Input::get_singleton();
	// The text box closes by losing focus too: that commits the text, except
	// on Escape (a cancel) or Enter (which committed it already), and not
	// when the click that closed it went to the slider below.
	if (input && (input->is_key_pressed(KEY_ESCAPE) || input->is_key_pressed(KEY_KP_ENTER) || input->is_key_pressed(KEY_ENTER))) {
		return;
	}
	if (!text_editor || (value_editor && value_editor->has_point(value_editor->get_local_mouse_position()))) {
		return;
	}
	text_editor_enter(text_editor->get_text());
}

void Tree::value_editor_changed(double p_value) {
	if (updating_value_editor || !popup_edited_item || popup_edited_item_col < 0 || popup_edited_item_col >= columns.size()) {
		return;
	}
	popup_edited_item->cells.write_proxy[popup_edited_item_col].value = p_value;
	const CallOutScope scope(this);
	item_edited(popup_edited_item_col, popup_edited_item);
	if (!scope.freed()) {
		update();
	}
}

void Tree::popup_select(int p_option) {
	if (!popup_edited_item || popup_edited_item_col < 0 || popup_edited_item_col >= columns.size()) {
		return;
	}
	popup_edited_item->cells.write_proxy[popup_edited_item_col].value = p_option;
	update();
	item_edited(popup_edited_item_col, popup_edited_item);
}

String Tree::get_tooltip(const Point2 &p_pos) const {
	if (!root) {
		return Control::get_tooltip(p_pos);
	}
	Point2 pos = p_pos - (cache.bg.is_valid() ? cache.bg->get_offset() : Point2());
	pos.y -= _get_title_button_height();
	if (pos.y < 0) {
		return Control::get_tooltip(p_pos);
	}
	pos += get_scroll();
	int col = -1;
	int h = 0;
	int section = 0;
	TreeItem *it = _find_item_at_pos(root, pos, col, h, section);
	if (!it) {
		return Control::get_tooltip(p_pos);
	}
	const TreeItem::Cell &c = it->cells[col];
	const ColumnShares shares = _column_shares();
	int col_width = _column_width(col, shares);
	for (int i = 0; i < col; i++) {
		pos.x -= _column_width(i, shares);
	}
	// Buttons have tooltips of their own; elsewhere the cell's tooltip, or
	// its text, which a narrow column may have cut.
	for (int j = c.buttons.size() - 1; j >= 0; j--) {
		Ref<Texture> b = c.buttons[j].texture;
		Size2 size = b->get_size() + (cache.button_pressed.is_valid() ? cache.button_pressed->get_minimum_size() : Size2());
		if (pos.x > col_width - size.x) {
			String tooltip = c.buttons[j].tooltip;
			if (tooltip != "") {
				return tooltip;
			}
		}
		col_width -= size.x;
	}
	return c.tooltip == "" ? c.text : c.tooltip;
}
