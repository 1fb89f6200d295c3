// Keyboard focus walks and the directional search by direct calls, the
// hit test, mouse filter values and drag forwarding.

#include "scene/2d/canvas_test_util.h"

#include "scene/2d/node_2d.h"
#include "scene/gui/control.h"

using namespace tandu_test;

namespace control_focus_test {

// Answers the drag questions a forwarding control sends on.
class DragTarget : public Control {
	TDCLASS(DragTarget, Control);

public:
	Variant get_drag_data_fw(const Point2 &p_point, Control *p_from) { return "forwarded"; }
	bool can_drop_data_fw(const Point2 &p_point, const Variant &p_data, Control *p_from) const { return true; }
	static void _bind_methods() {
		ClassDB::bind_method("get_drag_data_fw", &DragTarget::get_drag_data_fw);
		ClassDB::bind_method("can_drop_data_fw", &DragTarget::can_drop_data_fw);
	}
};

class ControlFocusTest : public CanvasTreeTest {
protected:
	void SetUp() override {
		CanvasTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<DragTarget>();
			registered = true;
		}
	}

	Control *make(Node *p_parent, const char *p_name, Control::FocusMode p_mode, const Rect2 &p_rect = Rect2(0, 0, 10, 10)) {
		Control *c = memnew(Control);
		c->set_name(p_name);
		c->set_focus_mode(p_mode);
		c->set_position(p_rect.position);
		c->set_size(p_rect.size);
		p_parent->add_child(c);
		return c;
	}
	// A control by name anywhere below p_at, or p_at itself.
	static Control *named(Node *p_at, const char *p_name) {
		if (String(p_at->get_name()) == p_name) {
			return Object::cast_to<Control>(p_at);
		}
		return Object::cast_to<Control>(p_at->find_node(p_name, true, false));
	}
	static std::string name_of(const Control *p_control) {
		return p_control ? utf8(String(p_control->get_name())) : std::string("null");
	}
};

TEST_F(ControlFocusTest, TabWalksVisitTheWindowInOrderAndWrap) {
	// W: A (all), B (click), C (none) { C1 (all), C2 (all, hidden) }, D (all),
	// T (top-level, all), and a 2D node holding E (all).
	Control *w = make(root(), "W", Control::FOCUS_NONE);
	make(w, "A", Control::FOCUS_ALL);
	make(w, "B", Control::FOCUS_CLICK);
	Control *c = make(w, "C", Control::FOCUS_NONE);
	make(c, "C1", Control::FOCUS_ALL);
	make(c, "C2", Control::FOCUS_ALL)->hide();
	make(w, "D", Control::FOCUS_ALL);
	make(w, "T", Control::FOCUS_ALL)->set_as_toplevel(true);
	Node2D *item = memnew(Node2D);
	w->add_child(item);
	make(item, "E", Control::FOCUS_ALL);

	struct Case {
		const char *from;
		const char *next;
		const char *prev;
	};
	const Case cases[] = {
		{ "A", "C1", "D" },
		{ "C1", "D", "A" },
		{ "D", "A", "C1" },
		{ "B", "C1", "A" },
		{ "W", "A", "D" },
	};
	for (const Case &k : cases) {
		Control *from = named(w, k.from);
		EXPECT_EQ(name_of(from->find_next_valid_focus()), k.next) << k.from;
		EXPECT_EQ(name_of(from->find_prev_valid_focus()), k.prev) << k.from;
	}
}

TEST_F(ControlFocusTest, ExplicitTargetsAndWalksThatFindNothing) {
	Control *w = make(root(), "W", Control::FOCUS_NONE);
	Control *a = make(w, "A", Control::FOCUS_ALL);
	Control *hidden = make(w, "Hidden", Control::FOCUS_ALL);
	hidden->hide();
	Control *after = make(w, "After", Control::FOCUS_ALL);
	Control *box = make(w, "Box", Control::FOCUS_NONE);
	Control *inside = make(box, "Inside", Control::FOCUS_ALL);
	box->hide();

	// A hidden target is not returned: the walk goes on from it.
	a->set_focus_next(a->get_path_to(hidden));
	EXPECT_EQ(name_of(a->find_next_valid_focus()), "After");
	// A target whose own flag is set is returned though its parent hides.
	a->set_focus_next(a->get_path_to(inside));
	EXPECT_EQ(name_of(a->find_next_valid_focus()), "Inside");
	a->set_focus_previous(a->get_path_to(after));
	EXPECT_EQ(name_of(a->find_prev_valid_focus()), "After");
	// A path to something that is no control.
	Node *plain = memnew(Node);
	plain->set_name("Plain");
	w->add_child(plain);
	a->set_focus_next(NodePath("../Plain"));
	EXPECT_REPORT(EXPECT_EQ(a->find_next_valid_focus(), nullptr), "Method/Function Failed, returning: __null");

	// Alone in its window: itself with FOCUS_ALL, else null.
	Control *v = make(root(), "V", Control::FOCUS_NONE);
	Control *lone = make(v, "Lone", Control::FOCUS_ALL);
	make(v, "Other", Control::FOCUS_CLICK);
	EXPECT_EQ(lone->find_next_valid_focus(), lone);
	EXPECT_EQ(lone->find_prev_valid_focus(), lone);
	lone->set_focus_mode(Control::FOCUS_CLICK);
	EXPECT_EQ(lone->find_next_valid_focus(), nullptr);
	EXPECT_EQ(lone->find_prev_valid_focus(), nullptr);
	// From a hidden control the walk never comes back to it: it stops.
	lone->set_focus_mode(Control::FOCUS_ALL);
	lone->hide();
	EXPECT_EQ(lone->find_next_valid_focus(), nullptr);
	EXPECT_EQ(lone->find_prev_valid_focus(), nullptr);
}

TEST_F(ControlFocusTest, ArrowsFindTheNearestControlOnThatSide) {
	// A 3 x 3 grid of 50 x 50 cells 100 apart; the centre searches.
	Control *w = make(root(), "W", Control::FOCUS_NONE, Rect2(0, 0, 300, 300));
	const char *names[9] = { "NW", "N", "NE", "W_", "Mid", "E", "SW", "S", "SE" };
	for (int i = 0; i < 9; i++) {
		make(w, names[i], Control::FOCUS_ALL, Rect2((i % 3) * 100, (i / 3) * 100, 50, 50));
	}
	Control *mid = named(w, "Mid");
	struct Case {
		Margin side;
		const char *expected;
	};
	const Case cases[] = { { MARGIN_LEFT, "W_" }, { MARGIN_TOP, "N" }, { MARGIN_RIGHT, "E" }, { MARGIN_BOTTOM, "S" } };
	for (const Case &k : cases) {
		EXPECT_EQ(name_of(mid->_get_focus_neighbour(k.side)), k.expected) << k.side;
	}
	Control *corner = named(w, "NW");
	EXPECT_EQ(corner->_get_focus_neighbour(MARGIN_TOP), nullptr);
	EXPECT_EQ(corner->_get_focus_neighbour(MARGIN_LEFT), nullptr);

	// A control reaching back past the searcher's far edge is left out:
	// E moved to overlap Mid by 1 pixel.
	named(w, "E")->set_position(Point2(149, 100));
	EXPECT_EQ(name_of(mid->_get_focus_neighbour(MARGIN_RIGHT)), "NE");

	// Explicit neighbours: followed through controls that take no focus;
	// a loop ends after the chain limit with null.
	Control *x = make(w, "X", Control::FOCUS_NONE);
	Control *y = make(w, "Y", Control::FOCUS_NONE);
	x->set_focus_neighbour(MARGIN_LEFT, x->get_path_to(y));
	y->set_focus_neighbour(MARGIN_LEFT, y->get_path_to(mid));
	EXPECT_EQ(x->_get_focus_neighbour(MARGIN_LEFT), mid);
	y->set_focus_neighbour(MARGIN_LEFT, y->get_path_to(x));
	EXPECT_EQ(x->_get_focus_neighbour(MARGIN_LEFT), nullptr);

	// Below a 2D node the search still reaches; into a subwindow it does not.
	Control *v = make(root(), "V", Control::FOCUS_NONE, Rect2(0, 400, 300, 100));
	Control *from = make(v, "From", Control::FOCUS_ALL, Rect2(0, 0, 10, 10));
	Node2D *item = memnew(Node2D);
	v->add_child(item);
	make(item, "Far", Control::FOCUS_ALL, Rect2(200, 0, 10, 10));
	Control *sub = make(v, "Sub", Control::FOCUS_NONE, Rect2(0, 0, 300, 100));
	sub->set_as_toplevel(true);
	make(sub, "Near", Control::FOCUS_ALL, Rect2(20, 400, 10, 10));
	EXPECT_EQ(name_of(from->_get_focus_neighbour(MARGIN_RIGHT)), "Far");
}

TEST_F(ControlFocusTest, HitTestsFiltersAndDragForwarding) {
	Control *c = make(root(), "C", Control::FOCUS_NONE, Rect2(0, 0, 10, 10));
	struct Case {
		Point2 point;
		bool inside;
	};
	const Case cases[] = { { Point2(0, 0), true }, { Point2(9.9, 9.9), true }, { Point2(10, 5), false }, { Point2(-0.1, 5), false } };
	for (const Case &k : cases) {
		EXPECT_EQ(c->has_point(k.point), k.inside) << utf8(String(k.point));
	}

	c->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	EXPECT_REPORT(c->set_mouse_filter(Control::MouseFilter(3)), "Index p_filter=3 out of size (3=3)");
	EXPECT_EQ(c->get_mouse_filter(), Control::MOUSE_FILTER_PASS);

	// Forwarded while the target lives; the control's own answer after.
	DragTarget *target = memnew(DragTarget);
	root()->add_child(target);
	c->set_drag_forwarding(target);
	EXPECT_EQ(c->get_drag_data(Point2()), Variant("forwarded"));
	EXPECT_TRUE(c->can_drop_data(Point2(), 1));
	memdelete(target);
	EXPECT_EQ(c->get_drag_data(Point2()), Variant());
	EXPECT_FALSE(c->can_drop_data(Point2(), 1));

	// Focus requests from a control that takes none, or outside the tree.
	EXPECT_REPORT(c->grab_focus(), "This control can't grab focus. Use set_focus_mode() to allow a control to get focus.");
	Control *loose = memnew(Control);
	EXPECT_REPORT(loose->grab_focus(), "Condition ' !is_inside_tree() ' is true.");
	EXPECT_REPORT(loose->show_modal(), "Condition ' !is_inside_tree() ' is true.");
	EXPECT_REPORT(c->show_modal(), "Condition ' !data.SI ' is true.");
	memdelete(loose);
}

} // namespace control_focus_test
