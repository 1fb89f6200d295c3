/*
 * Keeps one row of a tree widget: the cells for its columns, its links to other rows, and its way
 * out of the tree. Most setters check the column, write the cell and end in _changed_notify, which
 * drops stored heights up the parent chain before telling the tree. Selection goes through the
 * tree, which is handed each select and deselect request. Children form a singly linked list, so
 * looking backwards means walking from the parent's first child. On deletion _leave_tree frees the
 * children, unlinks the row and clears the tree's pointers to it, in that order, and leaves the
 * tree pointer null.
 */
#include "scene/gui/tree_item.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/math_funcs.h"
#include "scene/gui/tree.h"
#include "scene/resources/texture.h"

// Needs a parameter named p_column in the calling method, and returns m_retval from that method
// when the column is out of range.
#define TREE_ITEM_CHECK_COLUMN(m_retval) FAIL_INDEX_V(p_column, cells.size(), m_retval)
// Indexes cells[p_column] itself, so the column check has to come first in each method that uses
// it.
#define TREE_ITEM_CHECK_BUTTON(m_retval) FAIL_INDEX_V(p_idx, cells[p_column].buttons.size(), m_retval)

TreeItem::Cell::Cell() {
}

TreeItem::Cell::~Cell() {
}

// Gives the size an icon has before any width limit: zero without an icon, the whole texture when
// no region is set, otherwise the region's size. A region counts as unset only when it equals a
// default Rect2i, position included.
Size2 TreeItem::Cell::get_icon_size() const {
	if (icon.is_null()) {
		return Size2();
	}
	if (icon_region == Rect2i()) {
		return icon->get_size();
	}
	return Size2(icon_region.size.x, icon_region.size.y);
}

// Draws nothing without an icon. A zero p_size stands for the texture's own size.
void TreeItem::Cell::draw_icon(const RID &p_where, const Point2 &p_pos, const Size2 &p_size, const Color &p_color) const {
	if (icon.is_null()) {
		return;
	}
	Size2 full = p_size == Size2() ? icon->get_size() : p_size;
	// The size is cut to whole pixels, so 16.7 by 16.2 is drawn as 16 by 16.
	Vector2i size(int(full.x), int(full.y));
	Rect2 source = icon_region == Rect2i() ? Rect2(Point2(), icon->get_size()) : Rect2(icon_region.position.x, icon_region.position.y, icon_region.size.x, icon_region.size.y);
	icon->draw_rect_region(p_where, Rect2(p_pos, Size2(size.x, size.y)), source, p_color, false, Ref<Texture>(), true);
}

// ---------------------------------------------------------------------------

void TreeItem::_height_changed() {
	row_height_stamp = 0;
	// A row's height is part of the shown height of each subtree above it, so the walk starts at
	// this item and runs up to the top. Siblings and descendants keep their stored heights, since
	// nothing about them has changed.
	for (TreeItem *p = this; p; p = p->parent) {
		p->subtree_height_stamp = 0;
	}
}

// The heights are dropped before the tree is told, so that whatever the tree measures in response
// does not start from old values. Without a tree only the heights are dropped.
void TreeItem::_changed_notify(int p_cell) {
	_height_changed();
	if (tree) {
		tree->item_changed(p_cell, this);
	}
}

void TreeItem::_changed_notify() {
	// Column -1 stands for a change to the row as a whole, not to one cell.
	_changed_notify(-1);
}

void TreeItem::_cell_selected(int p_cell) {
	if (tree) {
		tree->item_selected(p_cell, this);
	}
}

void TreeItem::_cell_deselected(int p_cell) {
	if (tree) {
		tree->item_deselected(p_cell, this);
	}
}

// Puts the cell's content back to the start for its new kind: range, value, check mark, icon, text
// and icon width limit are lost. Call it before the setters for those. Colors, buttons, metadata,
// suffix and the editable and selectable flags stay as they were.
void TreeItem::set_cell_mode(int p_column, TreeCellMode p_mode) {
	FAIL_INDEX(p_column, cells.size());
	Cell &c = cells.write_proxy[p_column];
	c.mode = p_mode;
	c.min = 0;
	c.max = 100;
	c.step = 1;
	c.value = 0;
	c.checked = false;
	c.icon = Ref<Texture>();
	c.text = "";
	c.icon_max_width = 0;
	_changed_notify(p_column);
}

TreeItem::TreeCellMode TreeItem::get_cell_mode(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(TreeItem::CELL_MODE_STRING);
	return cells[p_column].mode;
}

void TreeItem::set_checked(int p_column, bool p_checked) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].checked = p_checked;
	_changed_notify(p_column);
}

bool TreeItem::is_checked(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(false);
	return cells[p_column].checked;
}

// In a range cell the text also defines the range, so the mode must be set first: text given
// earlier is not parsed as options, and set_cell_mode would erase it anyway.
void TreeItem::set_text(int p_column, String p_text) {
	FAIL_INDEX(p_column, cells.size());
	Cell &c = cells.write_proxy[p_column];
	c.text = p_text;
	if (c.mode == CELL_MODE_RANGE) {
		// The text is an option list: "name[:value]" pieces, a piece
		// without a value taking its position.
		Vector<String> options = p_text.split(",");
		// The bounds start reversed, at the ends of the 32-bit range, so that the first option
		// replaces both.
		c.min = 2147483647.0;
		c.max = -2147483648.0;
		for (int i = 0; i < options.size(); i++) {
			String value_text = options[i].get_slicec(':', 1);
			// For "Low:5,High" the first piece gives 5 and the second, having no value, gives its
			// index 1. The range then runs from 1 to 5.
			int value = value_text.empty() ? i : value_text.to_int();
			c.min = MIN(c.min, double(value));
			c.max = MAX(c.max, double(value));
		}
		// A step of 0 makes set_range skip its rounding, so option values are kept as given.
		c.step = 0;
	}
	_changed_notify(p_column);
}

String TreeItem::get_text(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(String());
	return cells[p_column].text;
}

void TreeItem::set_suffix(int p_column, String p_suffix) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].suffix = p_suffix;
	_changed_notify(p_column);
}

String TreeItem::get_suffix(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(String());
	return cells[p_column].suffix;
}

void TreeItem::set_icon(int p_column, const Ref<Texture> &p_icon) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].icon = p_icon;
	_changed_notify(p_column);
}

Ref<Texture> TreeItem::get_icon(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(Ref<Texture>());
	return cells[p_column].icon;
}

// The region is held in whole pixels: fractions are cut off, and get_icon_region returns the cut
// values, not the ones passed in.
void TreeItem::set_icon_region(int p_column, const Rect2 &p_icon_region) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].icon_region = Rect2i(int(p_icon_region.position.x), int(p_icon_region.position.y), int(p_icon_region.size.x), int(p_icon_region.size.y));
	_changed_notify(p_column);
}

Rect2 TreeItem::get_icon_region(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(Rect2());
	const Rect2i &r = cells[p_column].icon_region;
	return Rect2(r.position.x, r.position.y, r.size.x, r.size.y);
}

void TreeItem::set_icon_color(int p_column, const Color &p_icon_color) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].icon_color = p_icon_color;
	_changed_notify(p_column);
}

Color TreeItem::get_icon_color(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(Color());
	return cells[p_column].icon_color;
}

void TreeItem::set_icon_max_width(int p_column, int p_max) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].icon_max_width = p_max;
	_changed_notify(p_column);
}

int TreeItem::get_icon_max_width(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(0);
	return cells[p_column].icon_max_width;
}

// Rounds to the step first and clamps afterwards, because rounding can leave the range: with a
// maximum of 11 and a step of 4, the value 11 rounds to 12 and is brought back to 11. The range
// must therefore be set before the value, as set_range_config does not touch a value already
// stored.
void TreeItem::set_range(int p_column, double p_value) {
	FAIL_INDEX(p_column, cells.size());
	Cell &c = cells.write_proxy[p_column];
	// Zero or a negative step means no rounding.
	if (c.step > 0) {
		p_value = Math::stepify(p_value, c.step);
	}
	if (p_value <= c.min) {
		p_value = c.min;
	}
	if (p_value >= c.max) {
		p_value = c.max;
	}
	c.value = p_value;
	_changed_notify(p_column);
}

double TreeItem::get_range(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(0);
	return cells[p_column].value;
}

bool TreeItem::is_range_exponential(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(false);
	return cells[p_column].exponential;
}

// Takes the limits as given, without comparing them, and leaves the current value alone until the
// next set_range.
void TreeItem::set_range_config(int p_column, double p_min, double p_max, double p_step, bool p_exp) {
	FAIL_INDEX(p_column, cells.size());
	Cell &c = cells.write_proxy[p_column];
	c.min = p_min;
	c.max = p_max;
	c.step = p_step;
	c.exponential = p_exp;
	_changed_notify(p_column);
}

// On a bad column the three outputs are left untouched, so callers should give them a value
// beforehand, as _get_range_config does.
void TreeItem::get_range_config(int p_column, double &r_min, double &r_max, double &r_step) const {
	FAIL_INDEX(p_column, cells.size());
	r_min = cells[p_column].min;
	r_max = cells[p_column].max;
	r_step = cells[p_column].step;
}

// A bad column reports and still answers with all four keys, zero.
Dictionary TreeItem::_get_range_config(int p_column) {
	Dictionary d;
	double min = 0;
	double max = 0;
	double step = 0;
	get_range_config(p_column, min, max, step);
	d["min"] = min;
	d["max"] = max;
	d["step"] = step;
	d["expr"] = false;
	return d;
}

// Metadata belongs to the caller. Changing it drops no heights and sends the tree no notice.
void TreeItem::set_metadata(int p_column, const Variant &p_meta) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].metadata = p_meta;
}

Variant TreeItem::get_metadata(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(Variant());
	return cells[p_column].metadata;
}

void TreeItem::set_custom_draw(int p_column, Object *p_object, const StringName &p_callback) {
	FAIL_INDEX(p_column, cells.size());
	FAIL_NULL(p_object);
	// The object's id is stored instead of its pointer, so the cell holds nothing that dangles if
	// the object is freed before the row.
	cells.write_proxy[p_column].custom_draw_obj = p_object->get_instance_id();
	cells.write_proxy[p_column].custom_draw_callback = p_callback;
}

// Folds or unfolds the row. Asking for the state it already has does nothing and emits nothing, so
// a handler of item_collapsed that sets the same state again does not loop. A row without a tree
// just records the flag.
void TreeItem::set_collapsed(bool p_collapsed) {
	if (collapsed == p_collapsed) {
		return;
	}
	collapsed = p_collapsed;
	if (!tree) {
		return;
	}
	// Climbs from the cursor's row towards the root. Ending on this item means the cursor is on it
	// or below it; ending on null means it is elsewhere and stays put.
	TreeItem *ci = tree->selected_item;
	if (ci) {
		while (ci && ci != this) {
			ci = ci->parent;
		}
		if (ci) {
			// The cursor was inside the folded subtree: it comes up here.
			// A handler of the selection signals may free this item, or the
			// tree and with it every item.
			Tree *owner = tree;
			// Both scopes must be open before a signal goes out. From then on neither the item nor
			// the tree may be used until its scope has shown that it was not freed, and owner
			// keeps the tree reachable because the item's own pointer is nulled when it leaves.
			const CallOutScope scope(this);
			const CallOutScope owner_scope(owner);
			if (owner->select_mode == Tree::SELECT_MULTI) {
				// In multi mode just the cursor row moves here, followed by the signal; the other
				// modes select the cell in the cursor's column through the usual path.
				owner->selected_item = this;
				owner->emit_signal("cell_selected");
			} else {
				select(owner->selected_col);
			}
			if (scope.freed()) {
				// The item is gone but its tree may still be on screen, so the tree is redrawn
				// through the local pointer before leaving.
				if (!owner_scope.freed()) {
					owner->update();
				}
				return;
			}
			// The item lives on outside the hierarchy, but the handler freed
			// its tree.
			if (!tree) {
				return;
			}
			tree->update();
		}
	}
	_changed_notify();
	// Sent for folding and unfolding alike, after the flag is set and the tree has been notified,
	// so a handler reads the new state from is_collapsed.
	tree->emit_signal("item_collapsed", this);
}

void TreeItem::set_custom_minimum_height(int p_height) {
	custom_min_height = p_height;
	_changed_notify();
}

// There is no link to the previous sibling, so this walks the parent's list until it meets the row
// whose next is this one. The cost grows with the row's position; a first child or a row without a
// parent gives null.
TreeItem *TreeItem::get_prev() {
	if (!parent || parent->children == this) {
		return nullptr;
	}
	TreeItem *prev = parent->children;
	while (prev && prev->next != this) {
		prev = prev->next;
	}
	return prev;
}

// Finds the row shown just above this one. Say Fruit is open and holds Apple and Pear, with Nuts
// after it: Nuts gives Pear, Apple gives Fruit. With Fruit collapsed, Nuts gives Fruit.
TreeItem *TreeItem::get_prev_visible() {
	TreeItem *current = this;
	TreeItem *prev = current->get_prev();
	if (!prev) {
		current = current->parent;
		// A hidden root is not a row on screen, so its first child has nothing above it.
		if (!current || (tree && current == tree->root && tree->hide_root)) {
			return nullptr;
		}
		return current;
	}
	current = prev;
	// Goes down through open rows, taking the last child at each level, since that is the row
	// drawn directly above. A collapsed or childless row ends the descent.
	while (!current->collapsed && current->children) {
		current = current->children;
		while (current->next) {
			current = current->next;
		}
	}
	return current;
}

// Finds the row shown just below: the first child of an open row, otherwise the next sibling,
// otherwise the next sibling of the nearest ancestor that has one. The last shown row gives null.
TreeItem *TreeItem::get_next_visible() {
	TreeItem *current = this;
	if (!current->collapsed && current->children) {
		return current->children;
	}
	if (current->next) {
		return current->next;
	}
	while (current && !current->next) {
		current = current->parent;
	}
	return current ? current->next : nullptr;
}

// Unlinks a direct child without freeing it; the caller keeps it, together with its subtree. Its
// tree pointer stays set, which is why the tree has to list it as detached.
void TreeItem::remove_child(TreeItem *p_item) {
	FAIL_NULL(p_item);
	// Walks the links themselves and not the rows, beginning with the children pointer, so that
	// taking out the first child needs no case of its own.
	TreeItem **c = &children;
	while (*c) {
		if (*c == p_item) {
			// Kept aside because the next statement overwrites the link that leads to the row.
			TreeItem *removed = *c;
			*c = (*c)->next;
			removed->parent = nullptr;
			removed->next = nullptr;
			if (tree) {
				tree->rows_taken_out++;
			}
			// The flag keeps a row from being listed twice, and tells _unlink_from_tree that there
			// is an entry to erase.
			if (tree && !removed->detached) {
				removed->detached = true;
				tree->detached_items.push_back(removed);
			}
			// Called on the parent: the removed row no longer has a parent, so a walk from there
			// would not reach the ancestors whose height has shrunk.
			_height_changed();
			return;
		}
		c = &(*c)->next;
	}
	// Reached when p_item is not a direct child, a deeper descendant included. Nothing has been
	// changed by then.
	FAIL_NOW();
}

void TreeItem::_remove_child(Object *p_child) {
	// An object of another class casts to null, which remove_child refuses.
	remove_child(Object::cast_to<TreeItem>(p_child));
}

void TreeItem::set_selectable(int p_column, bool p_selectable) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].selectable = p_selectable;
}

bool TreeItem::is_selectable(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(false);
	return cells[p_column].selectable;
}

// A cell that is not selectable reads as unselected even if its selected flag is still set.
bool TreeItem::is_selected(int p_column) {
	TREE_ITEM_CHECK_COLUMN(false);
	return cells[p_column].selectable && cells[p_column].selected;
}

// Moves the cursor without selecting the cell and without emitting a signal from here. It does
// nothing outside multi mode.
void TreeItem::set_as_cursor(int p_column) {
	FAIL_INDEX(p_column, cells.size());
	if (!tree || tree->select_mode != Tree::SELECT_MULTI) {
		return;
	}
	tree->selected_item = this;
	tree->selected_col = p_column;
	tree->update();
}

// Checks the column and hands the request to the tree; the cell's selected flag is not written
// here. A row without a tree ignores the call.
void TreeItem::select(int p_column) {
	FAIL_INDEX(p_column, cells.size());
	_cell_selected(p_column);
}

void TreeItem::deselect(int p_column) {
	FAIL_INDEX(p_column, cells.size());
	_cell_deselected(p_column);
}

void TreeItem::add_button(int p_column, const Ref<Texture> &p_button, int p_id, bool p_disabled, const String &p_tooltip) {
	FAIL_INDEX(p_column, cells.size());
	FAIL_IF(!p_button.is_valid());
	Cell::Button button;
	button.texture = p_button;
	// A negative id is replaced by the button's position, so the third button added gets 2. Ids
	// are not checked for duplicates.
	if (p_id < 0) {
		p_id = cells[p_column].buttons.size();
	}
	button.id = p_id;
	button.disabled = p_disabled;
	button.tooltip = p_tooltip;
	cells.write_proxy[p_column].buttons.push_back(button);
	_changed_notify(p_column);
}

int TreeItem::get_button_count(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(-1);
	return cells[p_column].buttons.size();
}

Ref<Texture> TreeItem::get_button(int p_column, int p_idx) const {
	TREE_ITEM_CHECK_COLUMN(Ref<Texture>());
	TREE_ITEM_CHECK_BUTTON(Ref<Texture>());
	return cells[p_column].buttons[p_idx].texture;
}

int TreeItem::get_button_id(int p_column, int p_idx) const {
	TREE_ITEM_CHECK_COLUMN(-1);
	TREE_ITEM_CHECK_BUTTON(-1);
	return cells[p_column].buttons[p_idx].id;
}

// Buttons after the erased one move down by one index but keep their ids, so an index held from
// before may now name another button. Look it up again with get_button_by_id.
void TreeItem::erase_button(int p_column, int p_idx) {
	FAIL_INDEX(p_column, cells.size());
	FAIL_INDEX(p_idx, cells[p_column].buttons.size());
	cells.write_proxy[p_column].buttons.remove(p_idx);
	_changed_notify(p_column);
}

// Returns the index of the first button with this id. The result is -1 both for an unknown id and
// for a bad column.
int TreeItem::get_button_by_id(int p_column, int p_id) const {
	TREE_ITEM_CHECK_COLUMN(-1);
	for (int i = 0; i < cells[p_column].buttons.size(); i++) {
		if (cells[p_column].buttons[i].id == p_id) {
			return i;
		}
	}
	return -1;
}

bool TreeItem::is_button_disabled(int p_column, int p_idx) const {
	TREE_ITEM_CHECK_COLUMN(false);
	TREE_ITEM_CHECK_BUTTON(false);
	return cells[p_column].buttons[p_idx].disabled;
}

void TreeItem::set_button(int p_column, int p_idx, const Ref<Texture> &p_button) {
	FAIL_IF(p_button.is_null());
	FAIL_INDEX(p_column, cells.size());
	FAIL_INDEX(p_idx, cells[p_column].buttons.size());
	cells.write_proxy[p_column].buttons.write_proxy[p_idx].texture = p_button;
	_changed_notify(p_column);
}

void TreeItem::set_button_color(int p_column, int p_idx, const Color &p_color) {
	FAIL_INDEX(p_column, cells.size());
	FAIL_INDEX(p_idx, cells[p_column].buttons.size());
	cells.write_proxy[p_column].buttons.write_proxy[p_idx].color = p_color;
	_changed_notify(p_column);
}

void TreeItem::set_editable(int p_column, bool p_editable) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].editable = p_editable;
	_changed_notify(p_column);
}

bool TreeItem::is_editable(int p_column) {
	TREE_ITEM_CHECK_COLUMN(false);
	return cells[p_column].editable;
}

// The flag is kept apart from the color, so that a custom color equal to the default still counts
// as set. The getter answers with the default color when the flag is off.
void TreeItem::set_custom_color(int p_column, const Color &p_color) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].custom_color = true;
	cells.write_proxy[p_column].color = p_color;
	_changed_notify(p_column);
}

Color TreeItem::get_custom_color(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(Color());
	if (!cells[p_column].custom_color) {
		return Color();
	}
	return cells[p_column].color;
}

void TreeItem::clear_custom_color(int p_column) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].custom_color = false;
	cells.write_proxy[p_column].color = Color();
	_changed_notify(p_column);
}

void TreeItem::set_tooltip(int p_column, const String &p_tooltip) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].tooltip = p_tooltip;
}

String TreeItem::get_tooltip(int p_column) const {
	TREE_ITEM_CHECK_COLUMN("");
	return cells[p_column].tooltip;
}

void TreeItem::set_custom_bg_color(int p_column, const Color &p_color, bool p_bg_outline) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].custom_bg_color = true;
	cells.write_proxy[p_column].custom_bg_outline = p_bg_outline;
	cells.write_proxy[p_column].bg_color = p_color;
	_changed_notify(p_column);
}

void TreeItem::clear_custom_bg_color(int p_column) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].custom_bg_color = false;
	cells.write_proxy[p_column].bg_color = Color();
	_changed_notify(p_column);
}

Color TreeItem::get_custom_bg_color(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(Color());
	if (!cells[p_column].custom_bg_color) {
		return Color();
	}
	return cells[p_column].bg_color;
}

// Drops the stored heights without sending the tree a change notice.
void TreeItem::set_custom_as_button(int p_column, bool p_button) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].custom_button = p_button;
	_height_changed();
}

bool TreeItem::is_custom_set_as_button(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(false);
	return cells[p_column].custom_button;
}

void TreeItem::set_text_align(int p_column, TextAlign p_align) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].text_align = p_align;
	_changed_notify(p_column);
}

TreeItem::TextAlign TreeItem::get_text_align(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(ALIGN_LEFT);
	return cells[p_column].text_align;
}

void TreeItem::set_expand_right(int p_column, bool p_enable) {
	FAIL_INDEX(p_column, cells.size());
	cells.write_proxy[p_column].expand_right = p_enable;
	_changed_notify(p_column);
}

bool TreeItem::get_expand_right(int p_column) const {
	TREE_ITEM_CHECK_COLUMN(false);
	return cells[p_column].expand_right;
}

// Relinks the row at the head of its parent's list; the order of the other children does not
// change.
void TreeItem::move_to_top() {
	if (!parent || parent->children == this) {
		return;
	}
	// Cannot be null here: the row has a parent and is not its first child.
	TreeItem *prev = get_prev();
	// The gap is closed before next is overwritten, otherwise the rows after this one would be
	// lost.
	prev->next = next;
	next = parent->children;
	parent->children = this;
}

// A row without a next sibling is already last, so it returns early. With children 1, 2, 3, moving
// 1 gives 2, 3, 1.
void TreeItem::move_to_bottom() {
	if (!parent || !next) {
		return;
	}
	TreeItem *prev = get_prev();
	TreeItem *last = next;
	while (last->next) {
		last = last->next;
	}
	// No previous sibling means this was the first child, so the parent's head pointer has to pass
	// to the next one.
	if (prev) {
		prev->next = next;
	} else {
		parent->children = next;
	}
	last->next = this;
	next = nullptr;
}

void TreeItem::set_disable_folding(bool p_disable) {
	disable_folding = p_disable;
	_changed_notify(0);
}

void TreeItem::clear_children() {
	// A script on a row may free other rows, this one or the tree as it
	// hears of its own free. Each child is unlinked before its free, so the
	// list holds only children still to go whatever the scripts freed, and
	// the scope keeps what they freed readable until the clear ends.
	const CallOutScope scope(this);
	// Reads the head of the list afresh on each turn and holds no pointer to a following child,
	// because a free may have removed that child too.
	while (children) {
		TreeItem *c = children;
		children = c->next;
		// With no parent set, the child's own _leave_tree skips remove_child, so it is not
		// searched for in this list or entered among the detached rows.
		c->parent = nullptr;
		c->next = nullptr;
		memdelete(c);
	}
	_height_changed();
}

// Clears the tree pointer throughout the subtree but leaves parent, sibling and child links whole,
// so the rows can still be walked and freed without a tree.
void TreeItem::_forget_tree() {
	// Depth first over this subtree only, without recursion: a deep one
	// must not run out of stack.
	TreeItem *it = this;
	while (it) {
		it->tree = nullptr;
		if (it->children) {
			it = it->children;
			continue;
		}
		// After a row without children, climbs to the nearest ancestor with a further sibling. The
		// climb stops at the starting row, so that row's own siblings are not visited.
		while (it != this && !it->next) {
			it = it->parent;
		}
		it = it == this ? nullptr : it->next;
	}
}

// Clears the pointers the tree holds to this one row; rows below it have done the same for
// themselves as clear_children freed them. A new TreeItem pointer added to Tree needs its own test
// here, or it would dangle after the free.
void TreeItem::_unlink_from_tree() {
	if (!tree) {
		return;
	}
	if (detached) {
		tree->detached_items.erase(this);
	}
	// The root has no parent whose remove_child would count its removal, so it is counted here.
	if (tree->root == this) {
		tree->root = nullptr;
		tree->rows_taken_out++;
	}
	// A press waiting to edit this item, or dragging its value, ends with it.
	if (tree->popup_edited_item == this) {
		tree->popup_edited_item = nullptr;
		tree->_end_range_drag();
		tree->pressing_for_editor = false;
	}
	if (tree->cache.hover_item == this) {
		tree->cache.hover_item = nullptr;
	}
	// Not to be drawn as pressed on a newer item at this address; the press
	// itself stays recorded and is told at its release.
	if (tree->cache.click_item == this) {
		tree->cache.click_item = nullptr;
	}
	if (tree->selected_item == this) {
		tree->selected_item = nullptr;
	}
	if (tree->drop_mode_over == this) {
		tree->drop_mode_over = nullptr;
	}
	if (tree->single_select_defer == this) {
		tree->single_select_defer = nullptr;
	}
	if (tree->edited_item == this) {
		tree->edited_item = nullptr;
		tree->_end_range_drag();
		tree->pressing_for_editor = false;
	}
	if (tree->range_item_last == this) {
		tree->range_item_last = nullptr;
	}
}

// Makes the methods callable from scripts by name. Values after the method pointer are defaults
// for its last parameters, so they must keep matching the signature's tail.
void TreeItem::_bind_methods() {
	ClassDB::bind_method("set_cell_mode", &TreeItem::set_cell_mode);
	ClassDB::bind_method("get_cell_mode", &TreeItem::get_cell_mode);
	ClassDB::bind_method("set_checked", &TreeItem::set_checked);
	ClassDB::bind_method("is_checked", &TreeItem::is_checked);
	ClassDB::bind_method("set_text", &TreeItem::set_text);
	ClassDB::bind_method("get_text", &TreeItem::get_text);
	ClassDB::bind_method("set_icon", &TreeItem::set_icon);
	ClassDB::bind_method("get_icon", &TreeItem::get_icon);
	ClassDB::bind_method("set_icon_region", &TreeItem::set_icon_region);
	ClassDB::bind_method("get_icon_region", &TreeItem::get_icon_region);
	ClassDB::bind_method("set_icon_max_width", &TreeItem::set_icon_max_width);
	ClassDB::bind_method("get_icon_max_width", &TreeItem::get_icon_max_width);
	ClassDB::bind_method("set_range", &TreeItem::set_range);
	ClassDB::bind_method("get_range", &TreeItem::get_range);
	ClassDB::bind_method("set_range_config", &TreeItem::set_range_config, false);
	// Scripts get the Dictionary form, since the C++ one answers through reference parameters.
	ClassDB::bind_method("get_range_config", &TreeItem::_get_range_config);
	ClassDB::bind_method("set_metadata", &TreeItem::set_metadata);
	ClassDB::bind_method("get_metadata", &TreeItem::get_metadata);
	ClassDB::bind_method("set_custom_draw", &TreeItem::set_custom_draw);
	ClassDB::bind_method("set_collapsed", &TreeItem::set_collapsed);
	ClassDB::bind_method("is_collapsed", &TreeItem::is_collapsed);
	ClassDB::bind_method("set_custom_minimum_height", &TreeItem::set_custom_minimum_height);
	ClassDB::bind_method("get_custom_minimum_height", &TreeItem::get_custom_minimum_height);
	ClassDB::bind_method("get_next", &TreeItem::get_next);
	ClassDB::bind_method("get_prev", &TreeItem::get_prev);
	ClassDB::bind_method("get_parent", &TreeItem::get_parent);
	ClassDB::bind_method("get_children", &TreeItem::get_children);
	ClassDB::bind_method("get_next_visible", &TreeItem::get_next_visible);
	ClassDB::bind_method("get_prev_visible", &TreeItem::get_prev_visible);
	// Bound to the wrapper that takes a plain Object and casts it.
	ClassDB::bind_method("remove_child", &TreeItem::_remove_child);
	ClassDB::bind_method("set_selectable", &TreeItem::set_selectable);
	ClassDB::bind_method("is_selectable", &TreeItem::is_selectable);
	ClassDB::bind_method("is_selected", &TreeItem::is_selected);
	ClassDB::bind_method("select", &TreeItem::select);
	ClassDB::bind_method("deselect", &TreeItem::deselect);
	ClassDB::bind_method("set_editable", &TreeItem::set_editable);
	ClassDB::bind_method("is_editable", &TreeItem::is_editable);
	ClassDB::bind_method("set_custom_color", &TreeItem::set_custom_color);
	ClassDB::bind_method("clear_custom_color", &TreeItem::clear_custom_color);
	ClassDB::bind_method("set_custom_bg_color", &TreeItem::set_custom_bg_color, false);
	ClassDB::bind_method("clear_custom_bg_color", &TreeItem::clear_custom_bg_color);
	ClassDB::bind_method("get_custom_bg_color", &TreeItem::get_custom_bg_color);
	ClassDB::bind_method("set_custom_as_button", &TreeItem::set_custom_as_button);
	ClassDB::bind_method("is_custom_set_as_button", &TreeItem::is_custom_set_as_button);
	// The three defaults fill p_id, p_disabled and p_tooltip, so a script can pass just a column
	// and a texture.
	ClassDB::bind_method("add_button", &TreeItem::add_button, -1, false, "");
	ClassDB::bind_method("get_button_count", &TreeItem::get_button_count);
	ClassDB::bind_method("get_button", &TreeItem::get_button);
	ClassDB::bind_method("set_button", &TreeItem::set_button);
	ClassDB::bind_method("erase_button", &TreeItem::erase_button);
	ClassDB::bind_method("is_button_disabled", &TreeItem::is_button_disabled);
	ClassDB::bind_method("set_expand_right", &TreeItem::set_expand_right);
	ClassDB::bind_method("get_expand_right", &TreeItem::get_expand_right);
	ClassDB::bind_method("set_tooltip", &TreeItem::set_tooltip);
	ClassDB::bind_method("get_tooltip", &TreeItem::get_tooltip);
	ClassDB::bind_method("set_text_align", &TreeItem::set_text_align);
	ClassDB::bind_method("get_text_align", &TreeItem::get_text_align);
	ClassDB::bind_method("move_to_top", &TreeItem::move_to_top);
	ClassDB::bind_method("move_to_bottom", &TreeItem::move_to_bottom);
	ClassDB::bind_method("set_disable_folding", &TreeItem::set_disable_folding);
	ClassDB::bind_method("is_folding_disabled", &TreeItem::is_folding_disabled);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collapsed"), "set_collapsed", "is_collapsed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disable_folding"), "set_disable_folding", "is_folding_disabled");
	// The range is a hint for editing; set_custom_minimum_height itself does not limit the value.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "custom_minimum_height", PROPERTY_HINT_RANGE, "0,1000,1"), "set_custom_minimum_height", "get_custom_minimum_height");

	BIND_CONSTANT(CELL_MODE_STRING);
	BIND_CONSTANT(CELL_MODE_CHECK);
	BIND_CONSTANT(CELL_MODE_RANGE);
	BIND_CONSTANT(CELL_MODE_ICON);
	BIND_CONSTANT(CELL_MODE_CUSTOM);
	BIND_CONSTANT(ALIGN_LEFT);
	BIND_CONSTANT(ALIGN_CENTER);
	BIND_CONSTANT(ALIGN_RIGHT);
}

// Records the tree but links the row nowhere and leaves cells empty, so column methods refuse each
// index until cells has been sized. Tree can do both as a friend.
TreeItem::TreeItem(Tree *p_tree) {
	tree = p_tree;
}

void TreeItem::_notification(int p_what) {
	// This notice comes while the object is still whole, so the row can unlink itself with its
	// members and scripts intact.
	if (p_what == NOTIFICATION_PREDELETE) {
		_leave_tree();
	}
}

// The order matters. Children go first, while the tree pointer still lets each clear its
// references. remove_child then enters this row among the detached ones, and _unlink_from_tree
// takes it off again. A second call finds no children, parent or tree and so has nothing left to
// undo.
void TreeItem::_leave_tree() {
	clear_children();
	if (parent) {
		parent->remove_child(this);
	}
	_unlink_from_tree();
	// Not to be found again by the destructor, which may come after the
	// tree's own.
	tree = nullptr;
}

TreeItem::~TreeItem() {
	// Done already by the deletion notice, unless the item was destroyed
	// without one.
	_leave_tree();
}
