// The container base: one deferred layout pass per frame for any number of
// reasons, children placed in rectangles by their size flags; and the
// centre container built on it.

#include "scene/2d/canvas_test_util.h"

#include "scene/gui/box_container.h"
#include "scene/gui/center_container.h"
#include "scene/gui/container.h"

#include <functional>
#include <malloc.h>

using namespace tandu_test;

namespace container_test {

// Counts its layout passes (notification and signal) and has a settable
// minimum size for its children's use.
class CountingContainer : public Container {
	TDCLASS(CountingContainer, Container);

public:
	int sorts = 0;
	int signals = 0;

	void on_sorted() { signals++; }
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_SORT_CHILDREN) {
			sorts++;
		}
	}
	static void _bind_methods() { ClassDB::bind_method("on_sorted", &CountingContainer::on_sorted); }
};

class MinimumControl : public Control {
	TDCLASS(MinimumControl, Control);

public:
	Size2 own_minimum;
	Size2 get_minimum_size() const override { return own_minimum; }
	static void _bind_methods() {}
};

// Runs a test's action once, from a signal.
class LayoutActionHook : public Object {
	TDCLASS(LayoutActionHook, Object);

public:
	std::function<void()> action;
	void run() {
		std::function<void()> a = action;
		action = nullptr;
		if (a) {
			a();
		}
	}
	static void _bind_methods() { ClassDB::bind_method("run", &LayoutActionHook::run); }
};

class ContainerTest : public CanvasTreeTest {
protected:
	CountingContainer *box = nullptr;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<CountingContainer>();
			ClassDB::register_class<MinimumControl>();
			ClassDB::register_class<LayoutActionHook>();
			registered = true;
		}
		box = memnew(CountingContainer);
		box->connect("sort_children", box, "on_sorted");
		box->set_size(Size2(100, 50));
		root()->add_child(box);
		flush();
		box->sorts = box->signals = 0;
	}

	void flush() { MessageQueue::get_singleton()->flush(); }

	MinimumControl *child(Node *p_parent, const Size2 &p_minimum, int p_h_flags = Control::SIZE_FILL, int p_v_flags = Control::SIZE_FILL) {
		MinimumControl *c = memnew(MinimumControl);
		c->own_minimum = p_minimum;
		c->set_h_size_flags(p_h_flags);
		c->set_v_size_flags(p_v_flags);
		p_parent->add_child(c);
		return c;
	}
};

TEST_F(ContainerTest, ManyChangesInAFrameSortOnce) {
	MinimumControl *a = child(box, Size2());
	MinimumControl *b = child(box, Size2());
	// (A child's first drawing tells its visibility: one more pass.)
	flush();
	box->sorts = box->signals = 0;
	box->set_size(Size2(110, 50));
	box->set_size(Size2(120, 50));
	box->set_size(Size2(130, 50));
	a->set_h_size_flags(Control::SIZE_EXPAND);
	b->set_v_size_flags(Control::SIZE_EXPAND);
	box->move_child(b, 0);
	box->queue_sort();
	EXPECT_EQ(box->sorts, 0);
	flush();
	EXPECT_EQ(box->sorts, 1);
	EXPECT_EQ(box->signals, 1);

	struct Case {
		const char *what;
		std::function<void()> change;
		int sorts;
	};
	Node *plain = memnew(Node);
	const Case cases[] = {
		{ "a plain node added", [&] { box->add_child(plain); }, 0 },
		{ "a plain node removed", [&] { box->remove_child(plain); }, 0 },
		{ "a child moved", [&] { box->move_child(a, 0); }, 1 },
		{ "a child's stretch ratio", [&] { a->set_stretch_ratio(2); }, 1 },
		{ "the same stretch ratio", [&] { a->set_stretch_ratio(2); }, 0 },
		{ "a child's minimum size", [&] { a->set_custom_minimum_size(Size2(30, 30)); }, 1 },
		{ "its own minimum size again", [&] { a->minimum_size_changed(); }, 0 },
		{ "a child hidden", [&] { a->hide(); }, 1 },
		{ "a child removed", [&] { box->remove_child(a); }, 1 },
		{ "a theme change", [&] { box->notification(Control::NOTIFICATION_THEME_CHANGED); }, 1 },
	};
	for (const Case &c : cases) {
		box->sorts = 0;
		c.change();
		flush();
		EXPECT_EQ(box->sorts, c.sorts) << c.what;
	}
	memdelete(a);
	memdelete(b);
	memdelete(plain);

	// Outside the tree nothing is queued, and entering queues afresh.
	root()->remove_child(box);
	box->sorts = 0;
	box->queue_sort();
	flush();
	EXPECT_EQ(box->sorts, 0);
	root()->add_child(box);
	flush();
	EXPECT_EQ(box->sorts, 1);
}

TEST_F(ContainerTest, ARequestTheQueueRefusesIsTriedAgain) {
	// Fill the message queue until it refuses.
	{
		ReportCapture capture;
		while (MessageQueue::get_singleton()->push_notification(root(), Node::NOTIFICATION_PAUSED) == OK) {
		}
		box->queue_sort();
	}
	flush();
	EXPECT_EQ(box->sorts, 0);
	box->queue_sort();
	flush();
	EXPECT_EQ(box->sorts, 1);
}

TEST_F(ContainerTest, ChildrenFitInRectanglesByTheirSizeFlags) {
	struct Case {
		int h_flags;
		int v_flags;
		Size2 minimum;
		Rect2 rect;
		Rect2 expected;
	};
	const Case cases[] = {
		{ Control::SIZE_FILL, Control::SIZE_FILL, Size2(10, 10), Rect2(5, 6, 40, 30), Rect2(5, 6, 40, 30) },
		{ Control::SIZE_EXPAND, Control::SIZE_EXPAND, Size2(10, 8), Rect2(5, 6, 40, 30), Rect2(5, 6, 10, 8) },
		{ Control::SIZE_SHRINK_END, Control::SIZE_SHRINK_END, Size2(10, 8), Rect2(5, 6, 40, 30), Rect2(35, 28, 10, 8) },
		// Both shrink flags: the end wins.
		{ Control::SIZE_SHRINK_CENTER | Control::SIZE_SHRINK_END, 0, Size2(10, 8), Rect2(5, 6, 40, 30), Rect2(35, 6, 10, 8) },
		// Fill takes the whole extent whatever the shrink flags.
		{ Control::SIZE_FILL | Control::SIZE_SHRINK_END, Control::SIZE_FILL | Control::SIZE_SHRINK_CENTER, Size2(10, 8), Rect2(5, 6, 40, 30), Rect2(5, 6, 40, 30) },
		// Centring floors: 25.5 to 25, and -0.5 to -1.
		{ Control::SIZE_SHRINK_CENTER, Control::SIZE_SHRINK_CENTER, Size2(50, 51), Rect2(10, 0, 101, 50), Rect2(35, -1, 50, 51) },
	};
	for (const Case &c : cases) {
		MinimumControl *a = child(box, c.minimum, c.h_flags, c.v_flags);
		a->set_anchors_preset(Control::PRESET_WIDE);
		a->set_rotation(1);
		a->set_scale(Vector2(2, 3));
		box->fit_child_in_rect(a, c.rect);
		EXPECT_EQ(a->get_rect(), c.expected) << utf8(String(c.expected));
		EXPECT_EQ(a->get_rotation(), 0);
		EXPECT_EQ(a->get_scale(), Vector2(1, 1));
		for (int m = 0; m < 4; m++) {
			EXPECT_EQ(a->get_anchor(Margin(m)), 0);
		}
		EXPECT_EQ(a->get_end(), c.expected.position + c.expected.size);
		memdelete(a);
	}

	MinimumControl *stranger = child(root(), Size2());
	EXPECT_REPORT(box->fit_child_in_rect(stranger, Rect2(0, 0, 5, 5)), "Condition ' p_child->get_parent() != this ' is true.");
	EXPECT_REPORT(box->fit_child_in_rect(nullptr, Rect2(0, 0, 5, 5)), "Condition ' !p_child ' is true.");
	EXPECT_EQ(stranger->get_size(), Size2());
}

TEST_F(ContainerTest, TheCentreContainerCentresEachChild) {
	CenterContainer *center = memnew(CenterContainer);
	center->set_size(Size2(101, 50));
	root()->add_child(center);
	struct Case {
		bool top_left;
		Size2 minimum;
		Rect2 expected;
	};
	const Case cases[] = {
		{ false, Size2(50, 20), Rect2(25, 15, 50, 20) },
		{ true, Size2(51, 21), Rect2(-26, -11, 51, 21) },
	};
	for (const Case &c : cases) {
		center->set_use_top_left(c.top_left);
		MinimumControl *a = child(center, c.minimum);
		flush();
		EXPECT_EQ(a->get_rect(), c.expected) << utf8(String(c.expected));
		EXPECT_EQ(center->get_minimum_size(), c.top_left ? Size2() : c.minimum);
		memdelete(a);
	}

	// Two children: the larger of each side; a hidden child does not count
	// but is placed, here wider than the container.
	center->set_use_top_left(false);
	child(center, Size2(40, 10));
	child(center, Size2(20, 30));
	MinimumControl *hidden = child(center, Size2(121, 40));
	hidden->hide();
	flush();
	EXPECT_EQ(center->get_minimum_size(), Size2(40, 30));
	EXPECT_EQ(center->get_combined_minimum_size(), Size2(40, 30));
	EXPECT_EQ(hidden->get_rect(), Rect2(-10, 5, 121, 40));
	EXPECT_EQ(Object::cast_to<Control>(center->get_child(0))->get_rect(), Rect2(30, 20, 40, 10));
	EXPECT_EQ(Object::cast_to<Control>(center->get_child(1))->get_rect(), Rect2(40, 10, 20, 30));
}

TEST_F(ContainerTest, AHandlerThatFreesDuringALayoutPassEndsIt) {
	// The container grows, and the pass that follows resizes the first of
	// two children; that child's "resized" handler (or the container's
	// "sort_children" one) frees the container or the child. Nothing freed
	// is read afterwards, and a pass that outlives a freed child still
	// places the other one in its cell; the container then lays out once
	// more, in the same flush, so the other one takes the freed one's room.
	struct Case {
		const char *name;
		bool centre;
		bool on_sort_signal;
		bool frees_container;
		Rect2 second; // as the pass left it, when the container lives on
		Rect2 second_then; // after the flush
	};
	// Freed memory is filled, so that a node read after its free misbehaves
	// here and not only under a memory checker.
	mallopt(M_PERTURB, 0xA5);
	const Case cases[] = {
		{ "sort_children frees the box", false, true, true, Rect2(), Rect2() },
		{ "a child's resized frees the box", false, false, true, Rect2(), Rect2() },
		{ "a child's resized frees that child in a box", false, false, false, Rect2(10, 0, 110, 120), Rect2(0, 0, 120, 120) },
		{ "sort_children frees a child of the box", false, true, false, Rect2(10, 0, 110, 120), Rect2(0, 0, 120, 120) },
		{ "a child's resized frees the centre container", true, false, true, Rect2(), Rect2() },
		{ "a child's resized frees that child in a centre container", true, false, false, Rect2(55, 55, 10, 10), Rect2(55, 55, 10, 10) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Container *container = c.centre ? static_cast<Container *>(memnew(CenterContainer)) : static_cast<Container *>(memnew(HBoxContainer));
		container->add_constant_override("separation", 0);
		container->set_size(Size2(100, 100));
		root()->add_child(container);
		MinimumControl *first = child(container, Size2(10, 10));
		MinimumControl *second = child(container, Size2(10, 10), Control::SIZE_EXPAND_FILL);
		flush();
		first->set_size(Size2(30, 30));

		const ObjectID victim = c.frees_container ? container->get_instance_id() : first->get_instance_id();
		// Connected first, so it sees the end of the first pass before any
		// free.
		LayoutActionHook *end_of_pass = memnew(LayoutActionHook);
		Rect2 placed;
		if (!c.frees_container) {
			end_of_pass->action = [&placed, second] { placed = second->get_rect(); };
			container->connect("sort_children", end_of_pass, "run");
		}
		LayoutActionHook *hook = memnew(LayoutActionHook);
		hook->action = [victim] { memdelete(ObjectDB::get_instance(victim)); };
		(c.on_sort_signal ? static_cast<Object *>(container) : first)->connect(c.on_sort_signal ? "sort_children" : "resized", hook, "run");
		container->set_size(Size2(120, 120));
		flush();

		EXPECT_EQ(ObjectDB::get_instance(victim), nullptr);
		if (!c.frees_container) {
			EXPECT_EQ(placed, c.second);
			EXPECT_EQ(second->get_rect(), c.second_then);
			memdelete(container);
		}
		memdelete(hook);
		memdelete(end_of_pass);
	}
	mallopt(M_PERTURB, 0);
}

} // namespace container_test
