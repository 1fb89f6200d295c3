#include "scene/gui/grid_container.h"

#include "core/class_db.h"
#include "core/map.h"
#include "core/set.h"
#include "scene/gui/layout_length.h"

namespace {

// A control that takes a cell, with its minimum size.
struct GridCell {
	Control *control = nullptr;
	Size2 minimum;
	int row = 0;
	int col = 0;
};

// Measures p_children that take a cell, in child order, each with its row
// and column. A child's script may free it, a sibling or the grid (the
// caller's scope holds the grid): a child that left takes no cell, as in a
// pass over the children left. False when the grid was freed.
bool grid_measure_cells(const GridContainer *p_grid, const Object::CallOutScope &p_scope, const Vector<Node *> &p_children, int p_columns, Vector<GridCell> &r_cells) {
	int valid_index = 0;
	for (int i = 0; i < p_children.size(); i++) {
		Control *c = Object::cast_to<Control>(p_children[i]);
		if (!c || c->get_parent() != p_grid || !c->is_visible_in_tree()) {
			continue;
		}
		GridCell cell;
		cell.control = c;
		cell.minimum = c->get_combined_minimum_size();
		if (p_scope.freed()) {
			return false;
		}
		if (c->get_parent() != p_grid) {
			continue;
		}
		cell.row = valid_index / p_columns;
		cell.col = valid_index % p_columns;
		r_cells.push_back(cell);
		valid_index++;
	}
	return true;
}

// The largest minimum per column and per row, and the last of each used.
struct GridMinimums {
	Map<int, int> col_minw;
	Map<int, int> row_minh;
	int max_col = 0;
	int max_row = 0;

	void add(const Size2 &p_minimum, int p_row, int p_col) {
		const int w = Math::truncate_to_int(p_minimum.x);
		const int h = Math::truncate_to_int(p_minimum.y);
		col_minw[p_col] = col_minw.has(p_col) ? MAX(col_minw[p_col], w) : w;
		row_minh[p_row] = row_minh.has(p_row) ? MAX(row_minh[p_row], h) : h;
		max_col = MAX(max_col, p_col);
		max_row = MAX(max_row, p_row);
	}
};

// Takes out, one a pass, the widest member whose minimum exceeds an even
// share of the space, until the rest fit; r_remaining loses their minimums.
void grid_fit_expanded(Set<int> &r_expanded, const Map<int, int> &p_min, float &r_remaining) {
	while (!r_expanded.empty()) {
		const float share = r_remaining / r_expanded.size();
		bool can_fit = true;
		int widest = r_expanded.front()->get();
		for (Set<int>::Element *E = r_expanded.front(); E; E = E->next()) {
			const int m = p_min[E->get()];
			if (m > p_min[widest]) {
				widest = E->get();
			}
			if (m > share) {
				can_fit = false;
			}
		}
		if (can_fit) {
			break;
		}
		r_expanded.erase(widest);
		r_remaining -= p_min[widest];
	}
}

} // namespace

void GridContainer::_sort() {
	const int hsep = theme_length(get_constant("hseparation"));
	const int vsep = theme_length(get_constant("vseparation"));

	GridMinimums mins;
	Set<int> col_expanded;
	Set<int> row_expanded;
	// The children's scripts and "resized" handlers may free or take away
	// children, or free this grid: the cells are placed as measured, and a
	// child that left since is passed over.
	const CallOutScope scope(this);
	Vector<GridCell> cells;
	if (!grid_measure_cells(this, scope, get_children_now(), columns, cells)) {
		return;
	}
	for (int i = 0; i < cells.size(); i++) {
		const GridCell &cell = cells[i];
		mins.add(cell.minimum, cell.row, cell.col);
		if (cell.control->get_h_size_flags() & SIZE_EXPAND) {
			col_expanded.insert(cell.col);
		}
		if (cell.control->get_v_size_flags() & SIZE_EXPAND) {
			row_expanded.insert(cell.row);
		}
	}

	Size2 remaining = get_size();
	for (const Map<int, int>::Element *E = mins.col_minw.front(); E; E = E->next()) {
		if (!col_expanded.has(E->key())) {
			remaining.x -= E->get();
		}
	}
	for (const Map<int, int>::Element *E = mins.row_minh.front(); E; E = E->next()) {
		if (!row_expanded.has(E->key())) {
			remaining.y -= E->get();
		}
	}
	remaining.x -= real_t(hsep) * mins.max_col;
	remaining.y -= real_t(vsep) * mins.max_row;

	grid_fit_expanded(col_expanded, mins.col_minw, remaining.x);
	grid_fit_expanded(row_expanded, mins.row_minh, remaining.y);

	const int col_expand = col_expanded.size() > 0 ? Math::truncate_to_int(remaining.x / col_expanded.size()) : 0;
	const int row_expand = row_expanded.size() > 0 ? Math::truncate_to_int(remaining.y / row_expanded.size()) : 0;

	// Each cell may be as wide as an int: the offsets past them are wider.
	int64_t col_ofs = 0;
	int64_t row_ofs = 0;
	for (int i = 0; i < cells.size(); i++) {
		const int row = cells[i].row;
		const int col = cells[i].col;
		if (col == 0) {
			col_ofs = 0;
			if (row > 0) {
				row_ofs += int64_t(row_expanded.has(row - 1) ? row_expand : mins.row_minh[row - 1]) + vsep;
			}
		}
		const int w = col_expanded.has(col) ? col_expand : mins.col_minw[col];
		const int h = row_expanded.has(row) ? row_expand : mins.row_minh[row];
		const Rect2 rect(col_ofs, row_ofs, w, h);
		col_ofs += int64_t(w) + hsep;
		Control *c = cells[i].control;
		if (c->get_parent() == this && _fit_child(c, rect) == Went::FREED) {
			return;
		}
	}
}

Size2 GridContainer::get_minimum_size() const {
	const int hsep = theme_length(get_constant("hseparation"));
	const int vsep = theme_length(get_constant("vseparation"));
	GridMinimums mins;
	const CallOutScope scope(const_cast<GridContainer *>(this));
	Vector<GridCell> cells;
	if (!grid_measure_cells(this, scope, get_children_now(), columns, cells)) {
		return Size2();
	}
	for (int i = 0; i < cells.size(); i++) {
		mins.add(cells[i].minimum, cells[i].row, cells[i].col);
	}

	Size2 ms;
	for (const Map<int, int>::Element *E = mins.col_minw.front(); E; E = E->next()) {
		ms.x += E->get();
	}
	for (const Map<int, int>::Element *E = mins.row_minh.front(); E; E = E->next()) {
		ms.y += E->get();
	}
	ms.x += real_t(hsep) * mins.max_col;
	ms.y += real_t(vsep) * mins.max_row;
	return ms;
}

void GridContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_SORT_CHILDREN:
			_sort();
			break;
		case NOTIFICATION_THEME_CHANGED:
			minimum_size_changed();
			break;
	}
}

void GridContainer::set_columns(int p_columns) {
	FAIL_IF(p_columns < 1);
	columns = p_columns;
	queue_sort();
	minimum_size_changed();
}

void GridContainer::_bind_methods() {
	ClassDB::bind_method("set_columns", &GridContainer::set_columns);
	ClassDB::bind_method("get_columns", &GridContainer::get_columns);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "columns", PROPERTY_HINT_RANGE, "1,1024,1"), "set_columns", "get_columns");
}

GridContainer::GridContainer() {
	set_mouse_filter(MOUSE_FILTER_PASS);
}

GridContainer::~GridContainer() {
}
