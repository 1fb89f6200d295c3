/*
 * Lays out real grid containers in a test tree and compares their minimum size and their
 * children's rectangles with numbers worked out by hand. A test sets the gaps in the shared theme,
 * builds a grid, adds children of known minimum size and lets the tree settle before it reads
 * positions. The cases cover how leftover space is shared among expanding columns and rows, which
 * children take a cell, and where the gaps come from and how far they may go.
 */
#include "scene/gui/gui_test_util.h"

#include "scene/gui/grid_container.h"

#include <vector>

using namespace tandu_test;

namespace {

struct GridCellCase {
	Size2 min;
	bool expand_h;
	bool expand_v;
};

// One layout and its expected result. The check loop indexes cells by child, so there must be a
// rectangle for each child, in the order the children are added.
struct GridLayoutCase {
	const char *what;
	int columns;
	int hsep;
	int vsep;
	Size2 size;
	std::vector<GridCellCase> children;
	std::vector<Rect2> cells;
	Size2 minimum;
};

class GridContainerTest : public GuiTreeTest {
protected:
	GridContainer *grid = nullptr;

	// Overwrites the grid pointer without freeing the grid it held, so a test that calls this in a
	// loop deletes the old grid first.
	void make_grid(int p_hsep, int p_vsep) {
		theme->set_constant("hseparation", "GridContainer", p_hsep);
		theme->set_constant("vseparation", "GridContainer", p_vsep);
		grid = add(memnew(GridContainer));
	}
};

TEST_F(GridContainerTest, ColumnsAndRowsShareWhatIsLeft) {
	// In the first case an even share of 150 is 75, too little for the column that needs 100. That
	// column keeps its 100 and the other gets the remaining 50. In the second the share is 50, and
	// once one column has kept its 80 only 20 is left, so the other falls back to 80 as well.
	const GridLayoutCase cases[] = {
		{ "a wide column drops out, the other takes the rest", 2, 0, 0, Size2(150, 20),
				{ { Size2(100, 10), true, false }, { Size2(10, 10), true, false } },
				{ Rect2(0, 0, 100, 10), Rect2(100, 0, 50, 10) }, Size2(110, 10) },
		{ "equal minimums: the lower column drops first, both keep 80", 2, 0, 0, Size2(100, 20),
				{ { Size2(80, 10), true, false }, { Size2(80, 10), true, false } },
				{ Rect2(0, 0, 80, 10), Rect2(80, 0, 80, 10) }, Size2(160, 10) },
		{ "101 pixels for two: 50 each, one left over", 2, 0, 0, Size2(101, 20),
				{ { Size2(10, 10), true, false }, { Size2(10, 10), true, false } },
				{ Rect2(0, 0, 50, 10), Rect2(50, 0, 50, 10) }, Size2(20, 10) },
		{ "narrower than its minimum: every column at its minimum", 2, 4, 4, Size2(10, 10),
				{ { Size2(30, 10), true, false }, { Size2(20, 10), true, false } },
				{ Rect2(0, 0, 30, 10), Rect2(34, 0, 20, 10) }, Size2(54, 10) },
		{ "three children in five columns: one row of three cells", 5, 4, 6, Size2(200, 50),
				{ { Size2(10, 10), false, false }, { Size2(20, 15), false, false }, { Size2(30.7f, 5), false, false } },
				// The third cell is 30 wide; the child grows to its 30.7.
				{ Rect2(0, 0, 10, 15), Rect2(14, 0, 20, 15), Rect2(38, 0, 30.7f, 15) }, Size2(68, 15) },
		{ "five children in two columns: three rows, the gaps kept", 2, 4, 6, Size2(200, 100),
				{ { Size2(10, 10), false, false }, { Size2(20, 12), false, true }, { Size2(15, 5), false, false }, { Size2(5, 5), false, false }, { Size2(8, 8), false, false } },
				// Row 0 expands: 100 - 5 - 8 - 2 x 6 = 75.
				{ Rect2(0, 0, 15, 75), Rect2(19, 0, 20, 75), Rect2(0, 81, 15, 5), Rect2(19, 81, 20, 5), Rect2(0, 92, 15, 8) }, Size2(39, 37) },
	};
	for (const GridLayoutCase &c : cases) {
		SCOPED_TRACE(c.what);
		make_grid(c.hsep, c.vsep);
		grid->set_columns(c.columns);
		std::vector<Control *> children;
		for (const GridCellCase &child : c.children) {
			// Fill is set on both axes for every child, so a child's rectangle shows its whole
			// cell, or its own minimum where that is larger.
			children.push_back(add_child_control(grid, child.min, Control::SIZE_FILL | (child.expand_h ? Control::SIZE_EXPAND : 0), Control::SIZE_FILL | (child.expand_v ? Control::SIZE_EXPAND : 0)));
		}
		grid->set_size(c.size);
		settle();
		EXPECT_EQ(grid->get_minimum_size(), c.minimum);
		for (size_t i = 0; i < children.size(); i++) {
			EXPECT_EQ(rect_text(children[i]->get_rect()), rect_text(c.cells[i])) << "child " << i;
		}
		memdelete(grid);
	}
}

TEST_F(GridContainerTest, HiddenAndOtherChildrenTakeNoCell) {
	make_grid(4, 4);
	grid->set_columns(2);
	// An empty grid must not count a gap, or the minimum would be off by the separation of 4.
	EXPECT_EQ(grid->get_minimum_size(), Size2());
	Control *a = add_child_control(grid, Size2(10, 10));
	Control *hidden = add_child_control(grid, Size2(50, 50));
	hidden->hide();
	grid->add_child(make_node("plain"));
	Control *b = add_child_control(grid, Size2(20, 10));
	grid->set_size(Size2(100, 100));
	settle();
	EXPECT_EQ(a->get_rect(), Rect2(0, 0, 10, 10));
	EXPECT_EQ(b->get_rect(), Rect2(14, 0, 20, 10)) << "b takes the hidden child's cell";
	// 10 + 4 + 20 wide and a single row high: if the hidden or the plain child took a cell, b
	// would land in a second row.
	EXPECT_EQ(grid->get_minimum_size(), Size2(34, 10));
}

TEST_F(GridContainerTest, TheDefaultThemeGivesGapsOfFour) {
	GridContainer *bare = memnew(GridContainer);
	root()->add_child(bare);
	bare->set_columns(2);
	for (int i = 0; i < 3; i++) {
		add_child_control(bare, Size2(10, 10));
	}
	// Three children in two columns make two rows, so both axes come to 10 + 4 + 10.
	EXPECT_EQ(bare->get_minimum_size(), Size2(24, 24));
}

TEST_F(GridContainerTest, ColumnsAreCheckedAndASeparationChangeResorts) {
	make_grid(4, 4);
	EXPECT_REPORT(grid->set_columns(0), "Condition ' p_columns < 1 ' is true.");
	// The refused 0 leaves the column count of a new grid, 1, in place.
	EXPECT_EQ(grid->get_columns(), 1);
	EXPECT_NO_REPORT(grid->set_columns(2000));
	EXPECT_EQ(grid->get_columns(), 2000);
	EXPECT_EQ(grid->get_mouse_filter(), Control::MOUSE_FILTER_PASS);

	grid->set_columns(2);
	add_child_control(grid, Size2(10, 10));
	Control *b = add_child_control(grid, Size2(10, 10));
	grid->set_size(Size2(100, 100));
	settle();
	EXPECT_EQ(b->get_position().x, 14);
	// The override wins over the theme's 4 and must also move children already placed: b goes from
	// 10 + 4 to 10 + 9.
	grid->add_constant_override("hseparation", 9);
	settle();
	EXPECT_EQ(grid->get_minimum_size(), Size2(29, 10));
	EXPECT_EQ(b->get_position().x, 19);
}

// Separations from a theme file are held to the range a constant override
// takes: the largest int times two gaps wrapped the minimum size to -2 and
// placed the cells at wrapped offsets.
TEST_F(GridContainerTest, SeparationsPastTheThemeRangeAreHeldToIt) {
	const int LIMIT = 16384;
	// Each pair is the separation given and the one the layout should use; 7 is in range and
	// passes unchanged.
	const int cases[][2] = {
		{ INT32_MAX, LIMIT },
		{ INT32_MIN, -LIMIT },
		{ LIMIT + 1, LIMIT },
		{ 7, 7 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c[0]);
		make_grid(c[0], c[0]);
		grid->set_columns(3);
		std::vector<Control *> children;
		for (int i = 0; i < 6; i++) {
			children.push_back(add_child_control(grid, Size2(10, 10)));
		}
		grid->set_size(Size2(100, 100));
		settle();
		const int held = c[1];
		// Six children in three columns have two gaps across and one down, so a held gap of 16384
		// gives 32798 by 16404.
		EXPECT_EQ(grid->get_minimum_size(), Size2(30 + 2 * held, 20 + held));
		EXPECT_EQ(children[2]->get_position(), Point2(20 + 2 * held, 0));
		EXPECT_EQ(children[5]->get_position(), Point2(20 + 2 * held, 10 + held));
		memdelete(grid);
	}
}

} // namespace
