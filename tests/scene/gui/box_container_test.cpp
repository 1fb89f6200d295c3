/*
 * Lays out real horizontal and vertical boxes in a GUI tree and compares the children's rectangles
 * and the box's minimum size with figures worked out by hand. A test builds a box, adds children
 * with given minimum sizes, sizes the box and calls settle() before it reads positions, as the
 * layout may still be pending; a change of alignment is the one step expected to act at once. The
 * fixture's gap of 4 is part of the expected offsets, so a new gap means working them out again.
 */
#include "scene/gui/gui_test_util.h"

#include "scene/gui/box_container.h"
#include "scene/gui/label.h"
#include "scene/gui/margin_container.h"

#include <vector>

using namespace tandu_test;

namespace {

struct BoxChildCase {
	// Minimum length along the main axis. The ratio matters only for a child with expand set.
	float min;
	bool expand;
	float ratio;
};

// One box and the layout expected of it. The cells are read by child index, so there must be one
// for each child.
struct BoxLayoutCase {
	const char *what;
	bool vertical;
	float length;
	BoxContainer::AlignMode align;
	std::vector<BoxChildCase> children;
	// Along the main axis: offset and length of each child.
	std::vector<std::pair<float, float>> cells;
};

class BoxContainerTest : public GuiTreeTest {
protected:
	void SetUp() override {
		GuiTreeTest::SetUp();
		// Pinned for both box types, as the expected offsets include it: a child of 50 at the
		// start puts the next one at 54.
		theme->set_constant("separation", "HBoxContainer", 4);
		theme->set_constant("separation", "VBoxContainer", 4);
	}
};

TEST_F(BoxContainerTest, SharesFreeLengthByRatiosAndAlignsOtherwise) {
	// In the first row two gaps take 8 and the fixed child 50, which leaves 242 for ratios 1 and
	// 2. The first share of 80.67 is cut to 80, and the last child runs from 138 to the edge, 162
	// long. In the second row the share 242 * 0.5 / 2 = 60.5 is under the minimum of 100, so that
	// child keeps 100 and the other gets the remaining 142.
	const BoxLayoutCase cases[] = {
		{ "shared by ratios 1 and 2, the last reaches the edge", false, 300, BoxContainer::ALIGN_BEGIN,
				{ { 50, false, 1 }, { 60, true, 1 }, { 70, true, 2 } }, { { 0, 50 }, { 54, 80 }, { 138, 162 } } },
		{ "a child under its share leaves and the rest is shared again", false, 300, BoxContainer::ALIGN_BEGIN,
				{ { 50, false, 1 }, { 100, true, 0.5 }, { 70, true, 1.5 } }, { { 0, 50 }, { 54, 100 }, { 158, 142 } } },
		{ "the same in a column", true, 300, BoxContainer::ALIGN_BEGIN,
				{ { 50, false, 1 }, { 60, true, 1 }, { 70, true, 2 } }, { { 0, 50 }, { 54, 80 }, { 138, 162 } } },
		{ "a fractional length is cut to whole pixels", false, 300.9f, BoxContainer::ALIGN_BEGIN,
				{ { 50, false, 1 }, { 60, true, 1 }, { 70, true, 2 } }, { { 0, 50 }, { 54, 80 }, { 138, 162 } } },
		{ "centred block, free 7 starts at 3", false, 300, BoxContainer::ALIGN_CENTER,
				{ { 100, false, 1 }, { 100, false, 1 }, { 85, false, 1 } }, { { 3, 100 }, { 107, 100 }, { 211, 85 } } },
		{ "block at the end starts at the free length", false, 300, BoxContainer::ALIGN_END,
				{ { 100, false, 1 }, { 100, false, 1 }, { 85, false, 1 } }, { { 7, 100 }, { 111, 100 }, { 215, 85 } } },
		{ "an expanding child of ratio 0 keeps its minimum and the alignment holds", false, 100, BoxContainer::ALIGN_END,
				{ { 20, true, 0 }, { 30, false, 1 } }, { { 46, 20 }, { 70, 30 } } },
		{ "with a positive ratio total the alignment is ignored", false, 100, BoxContainer::ALIGN_END,
				{ { 60, true, 1 }, { 30, false, 1 } }, { { 0, 66 }, { 70, 30 } } },
		{ "children larger than the box overflow it", false, 100, BoxContainer::ALIGN_CENTER,
				{ { 60, true, 1 }, { 60, false, 1 } }, { { 0, 60 }, { 64, 60 } } },
	};
	for (const BoxLayoutCase &c : cases) {
		SCOPED_TRACE(c.what);
		BoxContainer *box = c.vertical ? (BoxContainer *)memnew(VBoxContainer) : (BoxContainer *)memnew(HBoxContainer);
		add(box);
		box->set_alignment(c.align);
		std::vector<Control *> children;
		for (const BoxChildCase &child : c.children) {
			const int flags = child.expand ? Control::SIZE_EXPAND_FILL : Control::SIZE_FILL;
			// Minimum, expand flag and ratio go to the main axis only. Across it the child has a
			// minimum of 10 and fills the box's 40.
			children.push_back(c.vertical ? add_child_control(box, Size2(10, child.min), Control::SIZE_FILL, flags, child.ratio) : add_child_control(box, Size2(child.min, 10), flags, Control::SIZE_FILL, child.ratio));
		}
		box->set_size(c.vertical ? Size2(40, c.length) : Size2(c.length, 40));
		settle();
		for (size_t i = 0; i < children.size(); i++) {
			const Rect2 expected = c.vertical ? Rect2(0, c.cells[i].first, 40, c.cells[i].second) : Rect2(c.cells[i].first, 0, c.cells[i].second, 40);
			EXPECT_EQ(rect_text(children[i]->get_rect()), rect_text(expected)) << "child " << i;
		}
		memdelete(box);
	}
}

TEST_F(BoxContainerTest, MinimumSizeCountsShownChildrenWithGapsBetween) {
	HBoxContainer *box = add(memnew(HBoxContainer));
	// Without children there is no gap to count either, so the size is zero.
	EXPECT_EQ(box->get_minimum_size(), Size2());
	Control *a = add_child_control(box, Size2(10.7f, 5));
	add_child_control(box, Size2(20, 12.9f));
	Control *hidden = add_child_control(box, Size2(30, 30));
	hidden->hide();
	Control *top = add_child_control(box, Size2(50, 50));
	top->set_as_toplevel(true);
	// 10 + 4 + 20, height 12: truncated sizes, one gap, hidden and
	// top-level children left out.
	EXPECT_EQ(box->get_minimum_size(), Size2(34, 12));

	// A child of a hidden box is measured by its own flag.
	box->hide();
	EXPECT_EQ(box->get_minimum_size(), Size2(34, 12));
	box->show();

	box->set_size(Size2(200, 20));
	settle();
	// The cell is 10 wide; the child grows to its own minimum.
	EXPECT_EQ(a->get_rect(), Rect2(0, 0, 10.7f, 20));
	EXPECT_EQ(top->get_rect().size, Size2(50, 50)) << "a top-level child is not placed";
}

TEST_F(BoxContainerTest, HugeChildrenAddUpWithoutWrapping) {
	// Each child's minimum length truncates to the int limit; two of them
	// and a gap are measured in 64 bits.
	const float limit = 2147483647.0f;
	for (bool vertical : { false, true }) {
		SCOPED_TRACE(vertical ? "vertical" : "horizontal");
		BoxContainer *box = vertical ? static_cast<BoxContainer *>(memnew(VBoxContainer)) : static_cast<BoxContainer *>(memnew(HBoxContainer));
		add(box);
		add_child_control(box, Size2(1e10f, 1e10f));
		add_child_control(box, Size2(1e10f, 1e10f));
		// The sum is 4294967298, which 32 bits would wrap to 2. The cast rounds it to the nearest
		// float, as the measured size is held in floats too.
		const float along = float(2 * int64_t(2147483647) + 4);
		EXPECT_EQ(box->get_minimum_size(), vertical ? Size2(limit, along) : Size2(along, limit));
		memdelete(box);
	}
}

TEST_F(BoxContainerTest, AlignmentLaysOutAtOnceAndSpacerTakesTheFreeLength) {
	HBoxContainer *box = add(memnew(HBoxContainer));
	Control *a = add_child_control(box, Size2(40, 10));
	box->set_size(Size2(100, 10));
	settle();
	EXPECT_EQ(a->get_position().x, 0);
	// The free length is 100 - 40 = 60. There is no settle() before the check, so the setter
	// itself has to place the child.
	box->set_alignment(BoxContainer::ALIGN_END);
	EXPECT_EQ(a->get_position().x, 60) << "no flush needed";
	EXPECT_EQ(box->get_alignment(), BoxContainer::ALIGN_END);

	box->add_spacer(true);
	settle();
	// The argument true puts the spacer first, so it is child 0. It takes 100 - 40 - 4 = 56, and
	// the other child stays at 60, now because the spacer fills the box and not because of the
	// alignment.
	Control *spacer = Object::cast_to<Control>(box->get_child(0));
	ASSERT_NE(spacer, nullptr);
	EXPECT_EQ(spacer->get_mouse_filter(), Control::MOUSE_FILTER_PASS);
	EXPECT_EQ(spacer->get_rect(), Rect2(0, 0, 56, 10));
	EXPECT_EQ(a->get_rect(), Rect2(60, 0, 40, 10));
}

TEST_F(BoxContainerTest, MarginChildComesAfterItsLabel) {
	VBoxContainer *box = add(memnew(VBoxContainer));
	Control *content = memnew(Control);
	// The last argument makes the margin container expand along the column. The content goes
	// inside that container, so the box itself has two children, not three.
	MarginContainer *mc = box->add_margin_child("Name", content, true);
	ASSERT_EQ(box->get_child_count(), 2);
	Label *label = Object::cast_to<Label>(box->get_child(0));
	ASSERT_NE(label, nullptr);
	EXPECT_EQ(label->get_text(), "Name");
	EXPECT_EQ(box->get_child(1), mc);
	EXPECT_EQ(content->get_parent(), mc);
	EXPECT_EQ(mc->get_v_size_flags(), Control::SIZE_EXPAND_FILL);
	EXPECT_TRUE(mc->has_constant_override("margin_left"));
	EXPECT_EQ(box->get_mouse_filter(), Control::MOUSE_FILTER_PASS);
}

TEST_F(BoxContainerTest, ScriptSurface) {
	EXPECT_FALSE(ClassDB::can_instance("BoxContainer"));
	EXPECT_TRUE(ClassDB::can_instance("HBoxContainer"));
	bool valid = false;
	// The flag tells a constant that was found from a failed lookup, which a returned number alone
	// could not.
	EXPECT_EQ(int(ClassDB::get_integer_constant("BoxContainer", "ALIGN_END", &valid)), 2);
	EXPECT_TRUE(valid);
	VBoxContainer *box = add(memnew(VBoxContainer));
	// Set by property name with a plain integer, as a script does it; 1 has to arrive as
	// ALIGN_CENTER.
	box->set("alignment", 1);
	EXPECT_EQ(box->get_alignment(), BoxContainer::ALIGN_CENTER);
}

} // namespace
