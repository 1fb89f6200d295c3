// Control layout: the rectangle from anchors and margins over the parent's
// rectangle, growth to the minimum size, anchors and presets, the deferred
// minimum-size update, pivot, rotation and scale, and the editing state.

#include "scene/2d/canvas_test_util.h"

#include "scene/gui/control.h"

using namespace tandu_test;

namespace control_layout_test {

// A control whose own minimum size the test sets.
class SizedControl : public Control {
	TDCLASS(SizedControl, Control);

public:
	// Read at each look-up. Writing it directly announces nothing; set_own_minimum() also reports
	// the change.
	Size2 own_minimum;
	// The three counters stay at 0 until watch() connects them, so a test can finish its setup
	// before counting starts.
	int resized = 0;
	int minimum_signals = 0;
	int rect_signals = 0;

	Size2 get_minimum_size() const override { return own_minimum; }
	// The new value has to be in place before the announcement, because whatever measures the
	// control afterwards reads own_minimum.
	void set_own_minimum(const Size2 &p_size) {
		own_minimum = p_size;
		minimum_size_changed();
	}
	void on_resized() { resized++; }
	void on_minimum() { minimum_signals++; }
	void on_rect() { rect_signals++; }
	void watch() {
		connect("resized", this, "on_resized");
		connect("minimum_size_changed", this, "on_minimum");
		connect("item_rect_changed", this, "on_rect");
	}

	// Signals are connected by method name, so each handler that watch() uses has to be bound
	// here.
	static void _bind_methods() {
		ClassDB::bind_method("on_resized", &SizedControl::on_resized);
		ClassDB::bind_method("on_minimum", &SizedControl::on_minimum);
		ClassDB::bind_method("on_rect", &SizedControl::on_rect);
	}
};

// Compares each component on its own with a tolerance of 0.001, for results that carry float
// rounding, such as an anchor of 0.2 times a width of 200.
bool near_rect(const Rect2 &p_a, const Rect2 &p_b) {
	const float e = 1e-3;
	return Math::abs(p_a.position.x - p_b.position.x) < e && Math::abs(p_a.position.y - p_b.position.y) < e && Math::abs(p_a.size.x - p_b.size.x) < e && Math::abs(p_a.size.y - p_b.size.y) < e;
}

bool near_point(const Point2 &p_a, const Point2 &p_b) {
	return near_rect(Rect2(p_a, Size2()), Rect2(p_b, Size2()));
}

std::string text(const Rect2 &p_rect) {
	return utf8(String(p_rect));
}

class ControlLayoutTest : public CanvasTreeTest {
protected:
	SizedControl *parent = nullptr;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		// SetUp runs before each test, but a class is registered once per process, hence the
		// static flag.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<SizedControl>();
			registered = true;
		}
		// The expected rectangles in the tests below are worked out from this 200 x 100 parent at
		// the origin.
		parent = make(root(), Rect2(0, 0, 200, 100));
	}

	// Position and size are set before the control enters the tree. With anchors at 0 the margins
	// alone hold the rectangle, so it is the same once the parent is there.
	SizedControl *make(Node *p_parent, const Rect2 &p_rect = Rect2()) {
		SizedControl *c = memnew(SizedControl);
		c->set_position(p_rect.position);
		c->set_size(p_rect.size);
		p_parent->add_child(c);
		return c;
	}

	// Keeps the margins and pushes the opposite anchor. Pushing matters because the sides are set
	// one by one: from all zeros, a left anchor of 0.7 first carries the right one along to 0.7,
	// and the right one then gets its own value. Without the push the left anchor would stop at 0.
	void set_anchors(Control *p_control, float l, float t, float r, float b) {
		const float a[4] = { l, t, r, b };
		for (int m = 0; m < 4; m++) {
			p_control->set_anchor(Margin(m), a[m], true, true);
		}
	}
	void set_margins(Control *p_control, float l, float t, float r, float b) {
		const float v[4] = { l, t, r, b };
		for (int m = 0; m < 4; m++) {
			p_control->set_margin(Margin(m), v[m]);
		}
	}
};

// Each edge is its anchor times the parent's extent plus its margin. In the first case the right
// edge is 1 * 200 - 10 = 190 and the left edge 10, so the width is 180; in the fifth, 0.25 and
// 0.75 of 200 give edges at 50 and 150.
TEST_F(ControlLayoutTest, AnchorsAndMarginsGiveTheRectangle) {
	struct Case {
		float anchors[4];
		float margins[4];
		Rect2 expected;
	};
	// Over a 200 x 100 parent.
	const Case cases[] = {
		{ { 0, 0, 1, 1 }, { 10, 10, -10, -10 }, Rect2(10, 10, 180, 80) },
		{ { 0, 0, 0, 0 }, { 5, 6, 25, 16 }, Rect2(5, 6, 20, 10) },
		{ { 0.5, 0.5, 0.5, 0.5 }, { -20, -10, 20, 10 }, Rect2(80, 40, 40, 20) },
		{ { 1, 1, 1, 1 }, { -30, -20, 0, 0 }, Rect2(170, 80, 30, 20) },
		{ { 0.25, 0, 0.75, 1 }, { 0, 0, 0, 0 }, Rect2(50, 0, 100, 100) },
		// A right edge left of the left one: raised to the minimum width 0.
		{ { 0, 0, 0, 0 }, { 50, 0, 20, 10 }, Rect2(50, 0, 0, 10) },
	};
	for (const Case &c : cases) {
		SizedControl *child = make(parent);
		set_anchors(child, c.anchors[0], c.anchors[1], c.anchors[2], c.anchors[3]);
		set_margins(child, c.margins[0], c.margins[1], c.margins[2], c.margins[3]);
		EXPECT_EQ(child->get_rect(), c.expected) << text(c.expected);
		memdelete(child);
	}

	// The child follows its parent's size within the parent's own refresh.
	SizedControl *child = make(parent);
	set_anchors(child, 0, 0, 1, 1);
	set_margins(child, 10, 10, -10, -10);
	child->watch();
	// No flush follows: the child has to be laid out again by the time set_size() returns. Its
	// width is 300 - 10 - 10 = 280.
	parent->set_size(Size2(300, 100));
	EXPECT_EQ(child->get_rect(), Rect2(10, 10, 280, 80));
	EXPECT_EQ(child->resized, 1);
	// Moving the parent moves the child on screen, not in its parent.
	parent->set_position(Point2(40, 30));
	EXPECT_EQ(child->get_position(), Point2(10, 10));
	EXPECT_EQ(child->get_global_position(), Point2(50, 40));
	EXPECT_EQ(child->resized, 1);
}

// The 40 units that are missing go to the side the control grows towards. END keeps the left edge
// at 50, BEGIN keeps the right edge at 110 and so starts at 110 - 100 = 10, and BOTH takes 20 from
// each side and starts at 30.
TEST_F(ControlLayoutTest, TheMinimumSizeGrowsTheRectangleByGrowDirection) {
	struct Case {
		Control::GrowDirection grow;
		float x;
	};
	// Minimum width 100, anchored width 60 at x 50.
	const Case cases[] = {
		{ Control::GROW_DIRECTION_END, 50 },
		{ Control::GROW_DIRECTION_BEGIN, 10 },
		{ Control::GROW_DIRECTION_BOTH, 30 },
	};
	for (const Case &c : cases) {
		SizedControl *child = make(parent);
		child->own_minimum = Size2(100, 0);
		child->set_h_grow_direction(c.grow);
		child->set_v_grow_direction(c.grow);
		set_margins(child, 50, 20, 110, 30);
		// The effective minimum is the larger of the own and the custom one on each axis: (100, 0)
		// and (0, 30) make (100, 30).
		child->set_custom_minimum_size(Size2(0, 30));
		// The minimum-size update is deferred, so it has to run before the size is checked.
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(child->get_position().x, c.x) << c.grow;
		EXPECT_EQ(child->get_size(), Size2(100, 30)) << c.grow;
		// The same rule vertically: height 10 grown to 30.
		const float y[] = { 0, 20, 10 };
		// The array is indexed by the grow direction's value, in the order begin, end, both; the
		// cases above list them in another order.
		EXPECT_EQ(child->get_position().y, y[c.grow]) << c.grow;
		// Margins stay as set.
		EXPECT_EQ(child->get_margin(MARGIN_RIGHT), 110);
		memdelete(child);
	}
}

TEST_F(ControlLayoutTest, SettingAnAnchorPushesOrStopsAtTheOppositeOne) {
	struct Case {
		Margin margin;
		float value;
		// When false, the margins are recalculated so that the rectangle stays where it is. In the
		// first case both anchors land on 0.8, that is x 160, and the margins become -120 and -60
		// to keep the edges at 40 and 100. When true, the margins stay and the edge moves: a left
		// anchor of 0.1 puts the left edge at 20, so the width becomes 80.
		bool keep_margin;
		// Decides what happens when the new anchor passes the opposite one: with push the opposite
		// one is carried along, without it the new one stops there, so 0.8 becomes 0.5. Values
		// outside 0 to 1 are clamped as well, as 1.5 and -0.2 show.
		bool push;
		float anchors[4];
		Rect2 rect;
	};
	// Each from anchors (0.2, 0, 0.5, 1) and margins (0, 0, 0, 0) in 200 x 100:
	// the rectangle (40, 0, 60, 100).
	const Case cases[] = {
		{ MARGIN_LEFT, 0.8, false, true, { 0.8, 0, 0.8, 1 }, Rect2(40, 0, 60, 100) },
		{ MARGIN_LEFT, 0.8, false, false, { 0.5, 0, 0.5, 1 }, Rect2(40, 0, 60, 100) },
		{ MARGIN_LEFT, 1.5, false, true, { 1, 0, 1, 1 }, Rect2(40, 0, 60, 100) },
		{ MARGIN_RIGHT, -0.2, false, true, { 0, 0, 0, 1 }, Rect2(40, 0, 60, 100) },
		{ MARGIN_LEFT, 0.1, true, true, { 0.1, 0, 0.5, 1 }, Rect2(20, 0, 80, 100) },
		{ MARGIN_BOTTOM, 0.5, true, true, { 0.2, 0, 0.5, 0.5 }, Rect2(40, 0, 60, 50) },
	};
	for (const Case &c : cases) {
		SizedControl *child = make(parent);
		// A fresh child has zero margins and set_anchors() keeps them, which gives the starting
		// rectangle stated above the table.
		set_anchors(child, 0.2, 0, 0.5, 1);
		child->set_anchor(c.margin, c.value, c.keep_margin, c.push);
		for (int m = 0; m < 4; m++) {
			EXPECT_FLOAT_EQ(child->get_anchor(Margin(m)), c.anchors[m]) << c.margin << " " << c.value << " side " << m;
		}
		EXPECT_TRUE(near_rect(child->get_rect(), c.rect)) << text(child->get_rect()) << " for " << c.margin << " " << c.value;
		memdelete(child);
	}

	// The property setter pushes: "anchor_right" 0.5 with the left at 0.7.
	SizedControl *child = make(parent);
	set_anchors(child, 0.7, 0, 1, 1);
	child->set("anchor_right", 0.5);
	EXPECT_FLOAT_EQ(child->get_anchor(MARGIN_LEFT), 0.5);
	EXPECT_FLOAT_EQ(child->get_anchor(MARGIN_RIGHT), 0.5);
}

// A side at the parent's far edge keeps the margin from it: x is 200 - 40 - 5 = 155 and y is 100 -
// 20 - 5 = 75. On a centred axis the margin plays no part: (200 - 40) / 2 = 80. A wide axis loses
// the margin twice: 200 - 10 = 190.
TEST_F(ControlLayoutTest, PresetsSetAnchorsAndMargins) {
	struct Case {
		Control::LayoutPreset preset;
		float anchors[4];
		Rect2 rect; // of a 40 x 20 control in 200 x 100, margin 5
	};
	const Case cases[] = {
		{ Control::PRESET_TOP_LEFT, { 0, 0, 0, 0 }, Rect2(5, 5, 40, 20) },
		{ Control::PRESET_TOP_RIGHT, { 1, 0, 1, 0 }, Rect2(155, 5, 40, 20) },
		{ Control::PRESET_BOTTOM_LEFT, { 0, 1, 0, 1 }, Rect2(5, 75, 40, 20) },
		{ Control::PRESET_BOTTOM_RIGHT, { 1, 1, 1, 1 }, Rect2(155, 75, 40, 20) },
		{ Control::PRESET_CENTER_LEFT, { 0, 0.5, 0, 0.5 }, Rect2(5, 40, 40, 20) },
		{ Control::PRESET_CENTER_TOP, { 0.5, 0, 0.5, 0 }, Rect2(80, 5, 40, 20) },
		{ Control::PRESET_CENTER_RIGHT, { 1, 0.5, 1, 0.5 }, Rect2(155, 40, 40, 20) },
		{ Control::PRESET_CENTER_BOTTOM, { 0.5, 1, 0.5, 1 }, Rect2(80, 75, 40, 20) },
		{ Control::PRESET_CENTER, { 0.5, 0.5, 0.5, 0.5 }, Rect2(80, 40, 40, 20) },
		{ Control::PRESET_LEFT_WIDE, { 0, 0, 0, 1 }, Rect2(5, 5, 40, 90) },
		{ Control::PRESET_TOP_WIDE, { 0, 0, 1, 0 }, Rect2(5, 5, 190, 20) },
		{ Control::PRESET_RIGHT_WIDE, { 1, 0, 1, 1 }, Rect2(155, 5, 40, 90) },
		{ Control::PRESET_BOTTOM_WIDE, { 0, 1, 1, 1 }, Rect2(5, 75, 190, 20) },
		{ Control::PRESET_VCENTER_WIDE, { 0.5, 0, 0.5, 1 }, Rect2(80, 5, 40, 90) },
		{ Control::PRESET_HCENTER_WIDE, { 0, 0.5, 1, 0.5 }, Rect2(5, 40, 190, 20) },
		{ Control::PRESET_WIDE, { 0, 0, 1, 1 }, Rect2(5, 5, 190, 90) },
	};
	for (const Case &c : cases) {
		// The starting rectangle matches none of the expected ones, so a position or size left
		// over from it would show. PRESET_MODE_MINSIZE has to replace 11 x 13 with the minimum of
		// 40 x 20.
		SizedControl *child = make(parent, Rect2(3, 7, 11, 13));
		child->own_minimum = Size2(40, 20);
		child->set_anchors_and_margins_preset(c.preset, Control::PRESET_MODE_MINSIZE, 5);
		for (int m = 0; m < 4; m++) {
			EXPECT_FLOAT_EQ(child->get_anchor(Margin(m)), c.anchors[m]) << c.preset << " side " << m;
		}
		EXPECT_EQ(child->get_rect(), c.rect) << c.preset;
		memdelete(child);
	}

	// The centre preset ignores the margin and keeps a kept size.
	SizedControl *child = make(parent, Rect2(0, 0, 60, 30));
	child->own_minimum = Size2(40, 20);
	// Called without a mode, the preset shrinks the control from 60 x 30 to its minimum. The begin
	// and end margins are then half of 40 x 20 on either side of the centre anchor.
	child->set_anchors_and_margins_preset(Control::PRESET_CENTER);
	EXPECT_EQ(child->get_begin(), Point2(-20, -10));
	EXPECT_EQ(child->get_end(), Point2(20, 10));
	EXPECT_EQ(child->get_rect(), Rect2(80, 40, 40, 20));
	child->set_size(Size2(60, 30));
	child->set_anchors_and_margins_preset(Control::PRESET_CENTER, Control::PRESET_MODE_KEEP_SIZE);
	// Centred with the kept size: (200 - 60) / 2 = 70 and (100 - 30) / 2 = 35.
	EXPECT_EQ(child->get_rect(), Rect2(70, 35, 60, 30));

	// Wide with margin 5, and presets out of range change nothing.
	child->set_anchors_and_margins_preset(Control::PRESET_WIDE, Control::PRESET_MODE_MINSIZE, 5);
	EXPECT_EQ(child->get_begin(), Point2(5, 5));
	EXPECT_EQ(child->get_end(), Point2(-5, -5));
	// The margin of 9 differs from the 5 in force, so a preset that was applied in part would
	// change the begin point.
	child->set_anchors_and_margins_preset(Control::LayoutPreset(16), Control::PRESET_MODE_MINSIZE, 9);
	EXPECT_EQ(child->get_begin(), Point2(5, 5));
	EXPECT_FLOAT_EQ(child->get_anchor(MARGIN_RIGHT), 1);
}

TEST_F(ControlLayoutTest, MinimumSizeChangesAreCoalescedIntoOneUpdate) {
	SizedControl *child = make(parent, Rect2(0, 0, 10, 10));
	// Runs whatever creating the child has queued, so that the counters start with nothing
	// pending.
	MessageQueue::get_singleton()->flush();
	child->watch();
	child->set_own_minimum(Size2(30, 5));
	child->set_own_minimum(Size2(40, 5));
	child->minimum_size_changed();
	// The caches of the control and its parent are cleared at once.
	EXPECT_EQ(child->get_size(), Size2(10, 10));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(child->minimum_signals, 1);
	// The minimum only raises the size: the width grows from 10 to 40, while the height stays 10
	// because its minimum is 5.
	EXPECT_EQ(child->get_size(), Size2(40, 10));

	// Blocked, or hidden: no update is queued.
	child->set_block_minimum_size_adjust(true);
	child->set_own_minimum(Size2(50, 5));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(child->minimum_signals, 1);
	child->set_block_minimum_size_adjust(false);
	child->hide();
	child->set_own_minimum(Size2(60, 5));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(child->minimum_signals, 1);
	// Shown again, the layout takes the new minimum at once.
	child->show();
	// Checked without a flush in between, so this size cannot come from a deferred update.
	EXPECT_EQ(child->get_size(), Size2(60, 10));

	// An update that ran after the control left the tree does not stop
	// the next one once it is back.
	child->set_own_minimum(Size2(70, 5));
	// The child leaves with an update still queued, and the flush then runs that update outside
	// the tree. If it left the control marked as pending, the change to 80 below would queue
	// nothing.
	parent->remove_child(child);
	MessageQueue::get_singleton()->flush();
	parent->add_child(child);
	child->set_own_minimum(Size2(80, 5));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(child->get_size(), Size2(80, 10));
	EXPECT_EQ(child->get_combined_minimum_size(), Size2(80, 5));
}

// A minimum size that grows on every look-up, measured again by whoever
// hears it changed: it never settles.
class RestlessControl : public Control {
	TDCLASS(RestlessControl, Control);

public:
	// Mutable because get_minimum_size() is const and still has to count its calls.
	mutable float grown = 0;
	int announced = 0;

	Size2 get_minimum_size() const override {
		grown += 1;
		return Size2(grown, grown);
	}
	// Measuring from inside the handler yields a size that differs from the one just announced,
	// which gives cause for yet another update.
	void on_minimum() {
		announced++;
		get_combined_minimum_size();
	}
	static void _bind_methods() { ClassDB::bind_method("on_minimum", &RestlessControl::on_minimum); }
};

// An update queued while the queue is being flushed can run in that same flush, so without a limit
// per frame this control would keep the flush from ending.
TEST_F(ControlLayoutTest, AMinimumSizeThatNeverSettlesIsAnnouncedABoundedNumberOfTimesAFrame) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<RestlessControl>();
		registered = true;
	}
	// The expected report contains the node's path, so both nodes need fixed names.
	parent->set_name("Parent");
	RestlessControl *c = memnew(RestlessControl);
	c->set_name("Restless");
	c->connect("minimum_size_changed", c, "on_minimum");
	EXPECT_REPORT({
		parent->add_child(c);
		MessageQueue::get_singleton()->flush();
	},
			"The minimum size of /root/Parent/Restless changed on each of 256 updates in one frame; further changes are announced from the next frame on.");
	EXPECT_EQ(c->announced, 256);
	// The queue was not filled: other deferred calls still go in and run.
	EXPECT_EQ(MessageQueue::get_singleton()->push_call(c, "on_minimum"), OK);
	// The handler runs once through the direct call and measures again, but the limit for this
	// frame is already used up. The count therefore rises by exactly one, to 257.
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(c->announced, 257);
}

TEST_F(ControlLayoutTest, OutsideTheTreeTheMarginsAloneGiveTheRectangle) {
	SizedControl *c = memnew(SizedControl);
	c->watch();
	// Without a parent the anchor is multiplied by an area of zero size and adds nothing, so the
	// margins become 5, 6, 25 and 36.
	c->set_anchor(MARGIN_RIGHT, 1);
	c->set_position(Point2(5, 6));
	c->set_size(Size2(20, 30));
	EXPECT_EQ(c->get_rect(), Rect2(5, 6, 20, 30));
	EXPECT_EQ(c->get_end(), Point2(25, 36));
	EXPECT_EQ(c->resized, 0);
	EXPECT_EQ(c->rect_signals, 0);
	EXPECT_EQ(c->get_parent_area_size(), Size2());
	EXPECT_REPORT(c->get_window_rect(), "Condition ' !is_inside_tree() ' is true. returned: Rect2()");
	// In a parent 200 wide the right anchor now counts.
	parent->add_child(c);
	// The right edge is now 200 + 25 = 225, which leaves a width of 220 from x 5. The top and
	// bottom anchors are 0, so the height does not change.
	EXPECT_EQ(c->get_rect(), Rect2(5, 6, 220, 30));
	EXPECT_EQ(c->resized, 1);
}

TEST_F(ControlLayoutTest, MarginIndicesOutsideTheFourSidesAreRefused) {
	SizedControl *c = make(parent, Rect2(1, 2, 3, 4));
	const Rect2 before = c->get_rect();
	// One below the first side, one past the last, and one far outside.
	for (int m : { -1, 4, 100 }) {
		ReportCapture capture;
		c->set_margin(Margin(m), 50);
		c->set_anchor(Margin(m), 0.5);
		c->set_anchor_and_margin(Margin(m), 0.5, 3);
		c->set_focus_neighbour(Margin(m), NodePath(".."));
		EXPECT_EQ(c->get_margin(Margin(m)), 0);
		EXPECT_EQ(c->get_anchor(Margin(m)), 0);
		EXPECT_EQ(c->get_focus_neighbour(Margin(m)), NodePath());
		// One report for each of the four setters and three getters. The getters still return a
		// neutral value: 0 or an empty path.
		EXPECT_EQ(capture.reports.size(), 7u) << m;
	}
	EXPECT_EQ(c->get_rect(), before);
	// And from a script.
	ReportCapture capture;
	c->call("set_margin", 7, 10);
	EXPECT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(c->get_rect(), before);
}

// A point is taken relative to the pivot, scaled, rotated, and then moved by position plus pivot.
// Scaling comes before rotation, so a scale of 2 on x stretches what ends up along the parent's y
// axis.
TEST_F(ControlLayoutTest, PivotRotationAndScaleMakeTheTransform) {
	SizedControl *c = make(parent, Rect2(10, 20, 40, 20));
	c->set_rotation_degrees(90);
	EXPECT_NEAR(c->get_rotation(), 1.5707964, 1e-6);
	EXPECT_NEAR(c->get_rotation_degrees(), 90, 1e-4);
	c->set_pivot_offset(Vector2(20, 10));
	c->set_scale(Vector2(2, 1));
	const Transform2D xform = c->get_transform();
	// The pivot stays where it is: (10, 20) + (20, 10).
	EXPECT_TRUE(near_point(xform.xform(Point2(20, 10)), Point2(30, 30)));
	// The x axis turned to y and doubled.
	EXPECT_TRUE(near_point(xform.basis_xform(Vector2(1, 0)), Vector2(0, 2)));
	EXPECT_TRUE(near_point(xform.basis_xform(Vector2(0, 1)), Vector2(-1, 0)));
	// The rectangle is untouched.
	EXPECT_EQ(c->get_rect(), Rect2(10, 20, 40, 20));

	// The editing state copies exactly.
	SizedControl *d = make(parent);
	// Gives the source an anchor other than 0, so that a copy which left the anchors out would
	// differ. With the margins kept, the right edge moves to 0.5 * 200 + 50 = 150.
	c->set_anchor(MARGIN_RIGHT, 0.5, true);
	d->_edit_set_state(c->_edit_get_state());
	EXPECT_EQ(d->get_rotation(), c->get_rotation());
	EXPECT_EQ(d->get_scale(), c->get_scale());
	EXPECT_EQ(d->get_pivot_offset(), c->get_pivot_offset());
	for (int m = 0; m < 4; m++) {
		EXPECT_EQ(d->get_anchor(Margin(m)), c->get_anchor(Margin(m)));
		EXPECT_EQ(d->get_margin(Margin(m)), c->get_margin(Margin(m)));
	}
	EXPECT_EQ(d->get_rect(), c->get_rect());
	// A state with short arrays is refused.
	Dictionary bad = c->_edit_get_state();
	bad["anchors"] = Array();
	ReportCapture capture;
	d->_edit_set_state(bad);
	EXPECT_EQ(capture.reports.size(), 1u);
}

// The rounding applies to the transform sent to the canvas server and not to get_transform(). With
// the pivot at (0, 0) the origin is the position, so (10.4, 20.6) arrives as (10, 21) at 45 and 90
// degrees and unchanged at 30.
TEST_F(ControlLayoutTest, MultiplesOf45DegreesSnapToPixels) {
	root()->set_snap_controls_to_pixels(true);
	struct Case {
		float degrees;
		bool rounded;
	};
	const Case cases[] = { { 45, true }, { 90, true }, { 30, false } };
	for (const Case &c : cases) {
		SizedControl *child = make(parent, Rect2(10.4, 20.6, 10, 10));
		child->set_rotation_degrees(c.degrees);
		// The transform reaches the server during a frame, so one has to run before the recorded
		// value is read.
		step();
		const Transform2D sent = server->item_transform[child->get_canvas_item()];
		const Point2 exact = child->get_transform().get_origin();
		EXPECT_EQ(sent.get_origin() == exact.round(), c.rounded) << c.degrees;
		EXPECT_EQ(sent.get_origin() == exact, !c.rounded) << c.degrees;
		memdelete(child);
	}
}

} // namespace control_layout_test

namespace control_layout_test {

TEST_F(ControlLayoutTest, GeometryThatIsNoNumberOrInfiniteIsRefused) {
	SizedControl *c = make(parent, Rect2(1, 2, 3, 4));
	const float bad[] = { NAN, INFINITY, -INFINITY };
	for (float v : bad) {
		// A new capture for each value, so the count of six is one report per setter. One bad
		// component is enough to refuse the whole point or size.
		ReportCapture capture;
		c->set_margin(MARGIN_LEFT, v);
		c->set_position(Point2(v, 0));
		c->set_size(Size2(0, v));
		c->set_begin(Point2(v, v));
		c->set_end(Point2(0, v));
		c->set_custom_minimum_size(Size2(v, 0));
		EXPECT_EQ(capture.reports.size(), 6u) << v;
		EXPECT_EQ(c->get_rect(), Rect2(1, 2, 3, 4)) << v;
	}
	// An anchor that is no number stays; infinities clamp.
	c->set_anchor(MARGIN_RIGHT, NAN);
	EXPECT_EQ(c->get_anchor(MARGIN_RIGHT), 0);
	c->set_anchor(MARGIN_RIGHT, INFINITY);
	EXPECT_EQ(c->get_anchor(MARGIN_RIGHT), 1);
	// Moving the right anchor from 0 to 1 leaves the rectangle alone, because set_anchor() by
	// default recalculates the margin: 4 - 200 = -196.
	EXPECT_EQ(c->get_rect(), Rect2(1, 2, 3, 4));
	// Sums that overflow keep the last rectangle.
	c->set_margin(MARGIN_LEFT, -3e38);
	// Each margin is finite by itself, but the width between them would be about 6e38, beyond the
	// largest float of about 3.4e38.
	EXPECT_REPORT(c->set_margin(MARGIN_RIGHT, 3e38), "The rectangle from the anchors, margins and minimum size is not finite; the last one is kept.");
	EXPECT_EQ(c->get_size().y, 4);
	EXPECT_TRUE(std::isfinite(c->get_size().x));
	// A rectangle whose far edge overflows leaves every margin as it was.
	set_margins(c, 1, 2, 3e38, 3e38);
	// Moving keeps the size of about 3e38, so a start at 3e38 would put the far edge near 6e38.
	// The first point overflows in x and the second in y; in both cases neither axis may change.
	for (const Point2 &p : { Point2(3e38, 2), Point2(1, 3e38) }) {
		EXPECT_REPORT(c->set_position(p), "The margins of that rectangle are not finite; the control keeps its margins.");
		EXPECT_EQ(c->get_begin(), Point2(1, 2));
		EXPECT_EQ(c->get_end(), Point2(3e38, 3e38));
	}
}

// Rotation, scale, pivot and stretch ratio reach the canvas item's transform
// and every container's shares: a value that is no number or infinite is
// refused and the old one kept.
TEST_F(ControlLayoutTest, TransformAndStretchValuesThatAreNoNumberAreRefused) {
	SizedControl *c = make(parent, Rect2(10, 20, 30, 40));
	// None of these values is a default, so a setter that reset its value instead of keeping it
	// would be noticed.
	c->set_rotation(0.5);
	c->set_scale(Vector2(2, 3));
	c->set_pivot_offset(Vector2(4, 5));
	c->set_stretch_ratio(2);
	struct Case {
		const char *what;
		std::function<void(float)> set;
		// The degrees setter and the property are expected to report the condition on p_radians,
		// so they have to arrive at the same check as set_rotation().
		const char *report;
	};
	const Case cases[] = {
		{ "rotation", [c](float v) { c->set_rotation(v); }, "Condition ' !_is_finite(p_radians) ' is true." },
		{ "rotation in degrees", [c](float v) { c->set_rotation_degrees(v); }, "Condition ' !_is_finite(p_radians) ' is true." },
		{ "rotation property", [c](float v) { c->set("rect_rotation", v); }, "Condition ' !_is_finite(p_radians) ' is true." },
		{ "scale", [c](float v) { c->set_scale(Vector2(v, 1)); }, "Condition ' !_is_finite(p_scale) ' is true." },
		{ "scale property", [c](float v) { c->set("rect_scale", Vector2(1, v)); }, "Condition ' !_is_finite(p_scale) ' is true." },
		{ "pivot", [c](float v) { c->set_pivot_offset(Vector2(0, v)); }, "Condition ' !_is_finite(p_pivot) ' is true." },
		{ "stretch ratio", [c](float v) { c->set_stretch_ratio(v); }, "Condition ' !_is_finite(p_ratio) ' is true." },
	};
	const Transform2D transform = c->get_transform();
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		for (float v : { NAN, INFINITY, -INFINITY }) {
			// Borrows the on_rect counter for another signal. watch() is not called in this test,
			// so nothing else raises rect_signals.
			c->connect("size_flags_changed", c, "on_rect");
			const int rect_before = c->rect_signals;
			EXPECT_REPORT(k.set(v), k.report);
			EXPECT_EQ(c->rect_signals, rect_before) << "no size_flags_changed";
			// Undone in each round, so that the next connect() does not repeat an existing
			// connection.
			c->disconnect("size_flags_changed", c, "on_rect");
		}
		// All four values are checked after each setter, so a refused call that disturbed one of
		// the others would show too.
		EXPECT_EQ(c->get_rotation(), 0.5f) << k.what;
		EXPECT_EQ(c->get_scale(), Vector2(2, 3)) << k.what;
		EXPECT_EQ(c->get_pivot_offset(), Vector2(4, 5)) << k.what;
		EXPECT_EQ(c->get_stretch_ratio(), 2.0f) << k.what;
		EXPECT_EQ(c->get_transform(), transform) << k.what;
	}
	// A scale of 0 is a size a tween passes through: kept.
	c->set_scale(Vector2(0, 0));
	EXPECT_EQ(c->get_scale(), Vector2(0, 0));
}

} // namespace control_layout_test
