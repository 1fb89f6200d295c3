#include "scene/2d/canvas_test_util.h"

#include "core/engine.h"
#include "core/input_map.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/control.h"
#include "scene/resources/theme.h"
#include "support/engine_frame_stepper.h"
#include "support/freed_memory_poison_scope.h"
#include "support/test_script.h"

#include <algorithm>
#include <functional>
#include <malloc.h>
#include <map>

using namespace tandu_test;

namespace {

std::string describe(const Ref<InputEvent> &p_event) {
	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		return std::string(mb->is_pressed() ? "press" : "release") + itos(mb->get_button_index()).utf8().get_data() + " " + utf8(String(mb->get_position()));
	}
	Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid()) {
		return "motion " + utf8(String(mm->get_position()));
	}
	Ref<InputEventScreenTouch> st = p_event;
	if (st.is_valid()) {
		return std::string(st->is_pressed() ? "touch " : "untouch ") + utf8(String(st->get_position()));
	}
	Ref<InputEventScreenDrag> sd = p_event;
	if (sd.is_valid()) {
		return "drag " + utf8(String(sd->get_position())) + " by " + utf8(String(sd->get_relative()));
	}
	Ref<InputEventPanGesture> pan = p_event;
	if (pan.is_valid()) {
		return "pan " + utf8(String(pan->get_position()));
	}
	return "key";
}

// A control that traces what reaches it and answers drag and drop, cursor
// and tooltip questions as the test sets.
class GuiControl : public Control {
	TDCLASS(GuiControl, Control);

public:
	bool accept = false;
	Variant drag;
	bool accepts_drop = false;
	CursorShape shape = CURSOR_ARROW;
	bool clips = false;

	// Runs once, after the next event is traced.
	std::function<void()> on_input;

	void _gui_input(const Ref<InputEvent> &p_event) {
		trace().push_back(utf8(String(get_name())) + ":" + describe(p_event));
		if (accept) {
			accept_event();
		}
		if (on_input) {
			std::function<void()> f = on_input;
			on_input = nullptr;
			f();
		}
	}
	Variant get_drag_data(const Point2 &p_point) override {
		trace().push_back(utf8(String(get_name())) + ":get_drag_data " + utf8(String(p_point)));
		return drag;
	}
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override { return accepts_drop; }
	void drop_data(const Point2 &p_point, const Variant &p_data) override {
		trace().push_back(utf8(String(get_name())) + ":drop " + utf8(String(p_point)) + " " + utf8(String(p_data)));
	}
	Control *custom_tooltip = nullptr;
	CursorShape get_cursor_shape(const Point2 &p_pos) const override { return shape; }
	Control *make_custom_tooltip(const String &p_text) const override { return custom_tooltip; }
	bool clips_input() const override { return clips; }

	void _notification(int p_what) {
		const char *label = nullptr;
		switch (p_what) {
			case NOTIFICATION_MOUSE_ENTER:
				label = "enter";
				break;
			case NOTIFICATION_MOUSE_EXIT:
				label = "exit";
				break;
			case NOTIFICATION_FOCUS_ENTER:
				label = "focus_in";
				break;
			case NOTIFICATION_FOCUS_EXIT:
				label = "focus_out";
				break;
			case NOTIFICATION_MODAL_CLOSE:
				label = "modal_close";
				break;
			case NOTIFICATION_DRAG_BEGIN:
				label = "drag_begin";
				break;
			case NOTIFICATION_DRAG_END:
				label = "drag_end";
				break;
		}
		if (label) {
			trace().push_back(utf8(String(get_name())) + ":" + label);
		}
	}

	void set_text(const String &p_text) { trace().push_back(utf8(String(get_name())) + ":text " + utf8(p_text)); }

	static void _bind_methods() {
		ClassDB::bind_method("_gui_input", &GuiControl::_gui_input);
		ClassDB::bind_method("set_text", &GuiControl::set_text);
	}
};

// Traces the unhandled events that the GUI left.
class UnhandledNode : public Node {
	TDCLASS(UnhandledNode, Node);

public:
	void _unhandled_input(const Ref<InputEvent> &p_event) { trace().push_back("unhandled:" + describe(p_event)); }
	static void _bind_methods() { ClassDB::bind_method("_unhandled_input", &UnhandledNode::_unhandled_input); }
};

// Runs a test's action once, from a signal (with or without its argument)
// or as a drag-forwarding target (so a control, kept out of the tree).
class GuiActionHook : public Control {
	TDCLASS(GuiActionHook, Control);

public:
	std::function<void()> action;

	void run() {
		std::function<void()> a = action;
		action = nullptr;
		if (a) {
			a();
		}
	}
	void run_with(const Variant &) { run(); }
	Variant get_drag_data_fw(const Point2 &, Control *) {
		run();
		return Variant();
	}
	bool can_drop_data_fw(const Point2 &, const Variant &, Control *) {
		run();
		return false;
	}
	static void _bind_methods() {
		ClassDB::bind_method("run", &GuiActionHook::run);
		ClassDB::bind_method("run_with", &GuiActionHook::run_with);
		ClassDB::bind_method("get_drag_data_fw", &GuiActionHook::get_drag_data_fw);
		ClassDB::bind_method("can_drop_data_fw", &GuiActionHook::can_drop_data_fw);
	}
};

class ViewportGuiTest : public CanvasTreeTest {
protected:
	Engine engine;
	InputMap input_map;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<GuiControl>();
			ClassDB::register_class<UnhandledNode>();
			ClassDB::register_class<GuiActionHook>();
			registered = true;
		}
		input_map.load_default();
		ProjectSettings::get_singleton()->set("display/mouse_cursor/tooltip_position_offset", Vector2(10, 10));
		root()->set_attach_to_screen_rect(Rect2(Point2(), root()->get_size()));
		UnhandledNode *u = memnew(UnhandledNode);
		root()->add_child(u);
		u->set_process_unhandled_input(true);
	}

	GuiControl *control(Node *p_parent, const char *p_name, const Rect2 &p_rect, Control::MouseFilter p_filter = Control::MOUSE_FILTER_STOP) {
		GuiControl *c = memnew(GuiControl);
		c->set_name(p_name);
		c->set_position(p_rect.position);
		c->set_size(p_rect.size);
		c->set_mouse_filter(p_filter);
		p_parent->add_child(c);
		return c;
	}

	void button(int p_index, bool p_pressed, const Point2 &p_pos, int p_mask = 0) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(p_index);
		mb->set_pressed(p_pressed);
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		mb->set_button_mask(p_mask);
		tree->input_event(mb);
	}
	void motion(const Point2 &p_pos, const Vector2 &p_relative = Vector2(), int p_mask = 0) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		mm->set_relative(p_relative);
		mm->set_button_mask(p_mask);
		tree->input_event(mm);
	}
	void key(uint32_t p_scancode, bool p_shift = false) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_scancode);
		k->set_pressed(true);
		k->set_shift(p_shift);
		tree->input_event(k);
	}
	std::vector<std::string> take() {
		std::vector<std::string> t = trace();
		trace().clear();
		return t;
	}
};

TEST_F(ViewportGuiTest, ClicksBubbleByMouseFilter) {
	struct Case {
		const char *name;
		Control::MouseFilter child_filter;
		int button;
		bool child_accepts;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
		{ "stop", Control::MOUSE_FILTER_STOP, BUTTON_LEFT, false, { "C:press1 10, 10" } },
		{ "pass", Control::MOUSE_FILTER_PASS, BUTTON_LEFT, false, { "C:press1 10, 10", "P:press1 20, 20" } },
		{ "pass, accepted", Control::MOUSE_FILTER_PASS, BUTTON_LEFT, true, { "C:press1 10, 10" } },
		{ "ignore", Control::MOUSE_FILTER_IGNORE, BUTTON_LEFT, false, { "P:press1 20, 20" } },
		{ "wheel passes a stop", Control::MOUSE_FILTER_STOP, BUTTON_WHEEL_UP, false, { "C:press4 10, 10", "P:press4 20, 20" } },
	};
	for (const Case &c : cases) {
		GuiControl *parent = control(root(), "P", Rect2(0, 0, 200, 200), Control::MOUSE_FILTER_STOP);
		GuiControl *child = control(parent, "C", Rect2(10, 10, 50, 50), c.child_filter);
		child->accept = c.child_accepts;
		trace().clear();
		button(c.button, true, Point2(20, 20));
		button(c.button, false, Point2(20, 20));
		std::vector<std::string> got = take();
		got.resize(std::min(got.size(), c.expected.size()));
		EXPECT_EQ(got, c.expected) << c.name;
		memdelete(parent);
	}

	// Nothing hit: unhandled, and the mask is reset.
	button(BUTTON_LEFT, true, Point2(500, 500));
	EXPECT_EQ(take(), std::vector<std::string>{ "unhandled:press1 500, 500" });
	EXPECT_EQ(root()->_gui_get_mouse_focus(), nullptr);
}

TEST_F(ViewportGuiTest, HeldButtonsCaptureThePointer) {
	GuiControl *a = control(root(), "A", Rect2(0, 0, 100, 100));
	GuiControl *b = control(root(), "B", Rect2(200, 0, 100, 100));
	button(BUTTON_LEFT, true, Point2(10, 10));
	button(BUTTON_RIGHT, true, Point2(210, 10));
	motion(Point2(220, 20), Vector2(), BUTTON_MASK_LEFT | 2);
	button(BUTTON_RIGHT, false, Point2(220, 20));
	EXPECT_EQ(root()->_gui_get_mouse_focus(), a);
	button(BUTTON_LEFT, false, Point2(220, 20));
	EXPECT_EQ(root()->_gui_get_mouse_focus(), nullptr);
	motion(Point2(230, 20));
	EXPECT_EQ(take(), (std::vector<std::string>{ "A:press1 10, 10", "A:press2 210, 10", "A:enter", "A:motion 220, 20", "A:release2 220, 20", "A:release1 220, 20",
							  "A:exit", "B:enter", "B:motion 30, 20" }));

	// Removing the capturing control ends the capture silently; hiding it
	// sends releases.
	button(BUTTON_LEFT, true, Point2(210, 10));
	root()->remove_child(b);
	EXPECT_EQ(root()->_gui_get_mouse_focus(), nullptr);
	root()->add_child(b);
	take();
	button(BUTTON_LEFT, true, Point2(210, 10));
	b->hide();
	EXPECT_EQ(take(), (std::vector<std::string>{ "B:press1 10, 10", "B:release1 -200, 0" }));
}

TEST_F(ViewportGuiTest, HoverNotificationsBubble) {
	GuiControl *parent = control(root(), "P", Rect2(0, 0, 200, 100), Control::MOUSE_FILTER_PASS);
	control(parent, "C1", Rect2(0, 0, 100, 100), Control::MOUSE_FILTER_PASS);
	control(parent, "C2", Rect2(100, 0, 100, 100), Control::MOUSE_FILTER_PASS);
	motion(Point2(50, 50));
	take();
	motion(Point2(150, 50));
	EXPECT_EQ(take(), (std::vector<std::string>{ "C1:exit", "P:exit", "C2:enter", "P:enter", "C2:motion 50, 50", "P:motion 150, 50" }));
}

TEST_F(ViewportGuiTest, ClipsScaleAndOrderDecideTheHit) {
	GuiControl *low = control(root(), "Low", Rect2(0, 0, 100, 100));
	GuiControl *high = control(root(), "High", Rect2(0, 0, 100, 100));
	button(BUTTON_LEFT, true, Point2(5, 5));
	button(BUTTON_LEFT, false, Point2(5, 5));
	EXPECT_EQ(take()[0], "High:press1 5, 5");

	// A higher canvas layer wins over tree order.
	CanvasLayer *layer = memnew(CanvasLayer);
	layer->set_layer(2);
	root()->add_child(layer);
	root()->move_child(layer, 0);
	root()->remove_child(low);
	layer->add_child(low);
	button(BUTTON_LEFT, true, Point2(5, 5));
	button(BUTTON_LEFT, false, Point2(5, 5));
	EXPECT_EQ(take()[0], "Low:press1 5, 5");
	memdelete(layer);

	// A parent clipping input hides its child outside its rectangle;
	// clipping the drawing alone does not.
	GuiControl *clip = control(high, "Clip", Rect2(200, 0, 10, 10));
	clip->set_clip_contents(true);
	control(clip, "Out", Rect2(20, 0, 10, 10));
	button(BUTTON_LEFT, true, Point2(225, 5));
	button(BUTTON_LEFT, false, Point2(225, 5));
	EXPECT_EQ(take()[0], "Out:press1 5, 5");
	clip->clips = true;
	button(BUTTON_LEFT, true, Point2(225, 5));
	EXPECT_EQ(take(), std::vector<std::string>{ "unhandled:press1 225, 5" });
}

TEST_F(ViewportGuiTest, KeyboardFocusIsUniqueAcrossViewports) {
	Viewport *sub = memnew(Viewport);
	root()->add_child(sub);
	// Tab walks within a window: A and C share one.
	GuiControl *window = control(root(), "W", Rect2(0, 0, 100, 100));
	GuiControl *a = control(window, "A", Rect2(0, 0, 10, 10));
	GuiControl *b = control(sub, "B", Rect2(0, 0, 10, 10));
	GuiControl *c = control(window, "C", Rect2(20, 0, 10, 10));
	EXPECT_REPORT(a->grab_focus(), "This control can't grab focus. Use set_focus_mode() to allow a control to get focus.");
	for (GuiControl *x : { a, b, c }) {
		x->set_focus_mode(Control::FOCUS_ALL);
	}
	a->grab_focus();
	a->grab_focus();
	b->grab_focus();
	EXPECT_EQ(take(), (std::vector<std::string>{ "A:focus_in", "A:focus_out", "B:focus_in" }));
	EXPECT_FALSE(a->has_focus());

	// Keys go to the focus owner alone; tab moves focus within the window.
	a->grab_focus();
	take();
	key(KEY_X);
	key(KEY_TAB);
	// Not accepted: the key goes on to the unhandled pass; tab is handled.
	EXPECT_EQ(take(), (std::vector<std::string>{ "A:key", "unhandled:key", "A:key", "A:focus_out", "C:focus_in" }));
	EXPECT_TRUE(c->has_focus());
	// A hidden owner loses focus at the next key.
	c->set_visible(false);
	take();
	EXPECT_EQ(root()->_gui_get_focus_owner(), nullptr);
	key(KEY_X);
	EXPECT_EQ(take(), std::vector<std::string>{ "unhandled:key" });
	// A click gives focus to the control that takes it.
	button(BUTTON_LEFT, true, Point2(5, 5));
	EXPECT_TRUE(a->has_focus());
}

TEST_F(ViewportGuiTest, ClicksOutsideModalPopupsCloseThem) {
	GuiControl *below = control(root(), "Below", Rect2(0, 0, 500, 500));
	GuiControl *popup = control(root(), "Popup", Rect2(100, 100, 50, 50));
	popup->set_as_toplevel(true);
	popup->show_modal();
	EngineFrameStepper::draw_frame(engine);

	// Outside a popup that passes clicks on: closed, and the click goes on.
	button(BUTTON_LEFT, true, Point2(10, 10));
	EXPECT_EQ(take(), (std::vector<std::string>{ "Popup:modal_close", "Below:press1 10, 10" }));
	EXPECT_FALSE(popup->is_visible());
	button(BUTTON_LEFT, false, Point2(10, 10));
	take();

	// Exclusive, or shown during the frame being drawn: swallowed, stays.
	popup->show_modal(true);
	EngineFrameStepper::draw_frame(engine);
	button(BUTTON_LEFT, true, Point2(10, 10));
	EXPECT_EQ(take(), std::vector<std::string>{});
	EXPECT_TRUE(popup->is_visible());
	popup->hide();
	popup->show_modal();
	button(BUTTON_LEFT, true, Point2(10, 10));
	EXPECT_TRUE(popup->is_visible());
	EXPECT_EQ(take(), std::vector<std::string>{});
	EngineFrameStepper::draw_frame(engine);

	// Hovering outside the top modal control finds nothing; inside works.
	motion(Point2(10, 10));
	motion(Point2(110, 110));
	EXPECT_EQ(take(), (std::vector<std::string>{ "unhandled:motion 10, 10", "Popup:enter", "Popup:motion 10, 10" }));

	// Nested popups: each top closes in turn until the click lands inside.
	popup->set_pass_on_modal_close_click(false);
	GuiControl *inner = control(root(), "Inner", Rect2(300, 300, 20, 20));
	inner->set_as_toplevel(true);
	inner->show_modal();
	EngineFrameStepper::draw_frame(engine);
	take();
	button(BUTTON_LEFT, true, Point2(110, 110));
	EXPECT_EQ(take(), (std::vector<std::string>{ "Inner:modal_close", "Popup:press1 10, 10" }));
	button(BUTTON_LEFT, false, Point2(110, 110));
	take();
	button(BUTTON_LEFT, true, Point2(400, 10));
	// Consumed: the popup does not pass the closing click on.
	EXPECT_EQ(take(), (std::vector<std::string>{ "Popup:modal_close" }));
	EXPECT_FALSE(root()->gui_has_modal_stack());
	EXPECT_EQ(root()->get_modal_stack_top(), nullptr);
	(void)below;
}

TEST_F(ViewportGuiTest, ModalPopupsHandFocusBack) {
	GuiControl *f = control(root(), "F", Rect2(0, 0, 10, 10));
	f->set_focus_mode(Control::FOCUS_ALL);
	f->grab_focus();
	GuiControl *a = control(root(), "PA", Rect2(100, 0, 10, 10));
	GuiControl *b = control(root(), "PB", Rect2(200, 0, 10, 10));
	a->set_as_toplevel(true);
	b->set_as_toplevel(true);
	a->show_modal();
	b->show_modal();
	a->hide();
	EXPECT_TRUE(f->has_focus());
	f->release_focus();
	EXPECT_FALSE(f->has_focus());
	b->hide();
	EXPECT_TRUE(f->has_focus());
}

TEST_F(ViewportGuiTest, DragAndDrop) {
	GuiControl *target_parent = control(root(), "TP", Rect2(200, 0, 100, 100));
	target_parent->accepts_drop = true;
	GuiControl *target = control(target_parent, "T", Rect2(10, 10, 50, 50), Control::MOUSE_FILTER_PASS);
	GuiControl *source = control(root(), "S", Rect2(0, 0, 100, 100));
	source->drag = "payload";
	button(BUTTON_LEFT, true, Point2(10, 10));
	motion(Point2(20, 10), Vector2(10, 0), BUTTON_MASK_LEFT); // exactly 10: no drag
	EXPECT_FALSE(root()->gui_is_dragging());
	motion(Point2(21, 10), Vector2(0.5, 0), BUTTON_MASK_LEFT);
	EXPECT_TRUE(root()->gui_is_dragging());
	EXPECT_EQ(root()->gui_get_drag_data(), Variant("payload"));
	EXPECT_EQ(root()->_gui_get_mouse_focus(), nullptr);
	motion(Point2(220, 20), Vector2(199, 10), BUTTON_MASK_LEFT);
	take();
	button(BUTTON_LEFT, false, Point2(220, 20));
	std::vector<std::string> got = take();
	EXPECT_EQ(got[0], "TP:drop 20, 20 payload");
	EXPECT_FALSE(root()->gui_is_dragging());
	EXPECT_EQ(got.back(), "unhandled:release1 220, 20");
	(void)target;

	// A scaled source is asked at the point where the drag began, in its own
	// space: pressed at (10, 10) of the viewport, (5, 5) of a source scaled 2.
	source->set_scale(Vector2(2, 2));
	take();
	button(BUTTON_LEFT, true, Point2(10, 10));
	motion(Point2(30, 10), Vector2(20, 0), BUTTON_MASK_LEFT);
	std::vector<std::string> asked = take();
	EXPECT_EQ(std::count(asked.begin(), asked.end(), std::string("S:get_drag_data 5, 5")), 1);
	button(BUTTON_LEFT, false, Point2(30, 10));
	EXPECT_FALSE(root()->gui_is_dragging());
	source->set_scale(Vector2(1, 1));

	// One attempt a press: nil data from a stopping control asks no one else.
	source->drag = Variant();
	button(BUTTON_LEFT, true, Point2(10, 10));
	motion(Point2(30, 10), Vector2(20, 0), BUTTON_MASK_LEFT);
	motion(Point2(50, 10), Vector2(20, 0), BUTTON_MASK_LEFT);
	got = take();
	EXPECT_EQ(std::count(got.begin(), got.end(), std::string("S:get_drag_data 10, 10")), 1);
	button(BUTTON_LEFT, false, Point2(50, 10));

	// A forced drag ends with the next left click, which drops it.
	take();
	EXPECT_REPORT(source->force_drag(Variant(), nullptr), "Condition ' p_data.get_type() == Variant::NIL ' is true.");
	GuiControl *preview = memnew(GuiControl);
	preview->set_size(Size2(500, 500));
	source->force_drag(7, preview);
	motion(Point2(230, 30));
	EXPECT_TRUE(preview->is_inside_tree());
	button(BUTTON_LEFT, true, Point2(230, 30));
	got = take();
	EXPECT_NE(std::find(got.begin(), got.end(), "TP:drop 30, 30 7"), got.end());
	EXPECT_FALSE(root()->gui_is_dragging());
}

TEST_F(ViewportGuiTest, AHandlerThatFreesItsControlEndsTheDelivery) {
	// Each row frees the control under the pointer (a plain control C inside
	// the tracing P) or P itself from a handler the delivery runs; nothing
	// of a freed control may be read afterwards, and what is left of the
	// delivery goes on as if the control had left the tree.
	struct Case {
		const char *name;
		const char *signal; // connected on C; null: C forwards drags to the hook
		bool frees_parent;
		std::function<void()> act;
		std::vector<std::string> expected;
	};
	// Freed memory is filled, so that a control read after its free
	// misbehaves here and not only under a memory checker.
	mallopt(M_PERTURB, 0xA5);
	GuiControl *parent = nullptr;
	const Case cases[] = {
		{ "gui_input frees the control", "gui_input", false, [this] { button(BUTTON_LEFT, true, Point2(20, 20)); }, { "freed" } },
		{ "gui_input frees its parent", "gui_input", true, [this] { button(BUTTON_LEFT, true, Point2(20, 20)); }, { "freed" } },
		{ "mouse_entered frees the control", "mouse_entered", false, [this] { motion(Point2(20, 20)); }, { "freed", "unhandled:motion 20, 20" } },
		{ "focus_entered frees the control", "focus_entered", false, [this] { button(BUTTON_LEFT, true, Point2(20, 20)); }, { "freed" } },
		{ "modal_closed frees the popup", "modal_closed", false,
				[this] { button(BUTTON_LEFT, true, Point2(150, 150)); }, { "freed", "P:press1 150, 150" } },
		{ "the drag source frees itself", nullptr, false,
				[this] {
					button(BUTTON_LEFT, true, Point2(20, 20));
					motion(Point2(40, 20), Vector2(20, 0), BUTTON_MASK_LEFT);
				},
				{ "P:press1 20, 20", "freed", "P:enter", "P:motion 40, 20" } },
		{ "the drop target frees itself", nullptr, false,
				[&] {
					parent->force_drag("payload", nullptr);
					motion(Point2(20, 20), Vector2(), BUTTON_MASK_LEFT);
				},
				{ "P:enter", "P:motion 20, 20", "freed" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		parent = control(root(), "P", Rect2(0, 0, 200, 200), Control::MOUSE_FILTER_STOP);
		Control *child = memnew(Control);
		child->set_position(Point2(10, 10));
		child->set_size(Size2(50, 50));
		child->set_mouse_filter(Control::MOUSE_FILTER_PASS);
		child->set_focus_mode(Control::FOCUS_ALL);
		parent->add_child(child);
		if (std::string(c.signal ? c.signal : "") == "modal_closed") {
			child->set_as_toplevel(true);
			child->show_modal();
			EngineFrameStepper::draw_frame(engine);
		}
		const ObjectID victim = c.frees_parent ? parent->get_instance_id() : child->get_instance_id();
		const ObjectID parent_id = parent->get_instance_id();
		GuiActionHook *hook = memnew(GuiActionHook);
		hook->action = [victim] {
			trace().push_back("freed");
			memdelete(ObjectDB::get_instance(victim));
		};
		if (c.signal) {
			child->connect(c.signal, hook, std::string(c.signal) == "gui_input" ? "run_with" : "run");
		} else {
			child->set_drag_forwarding(hook);
		}
		take();
		c.act();
		EXPECT_EQ(ObjectDB::get_instance(victim), nullptr);
		EXPECT_EQ(take(), c.expected);
		button(BUTTON_LEFT, false, Point2(20, 20));
		if (Object *p = ObjectDB::get_instance(parent_id)) {
			memdelete(p);
		}
		memdelete(hook);
		take();
	}
	mallopt(M_PERTURB, 0);
}

TEST_F(ViewportGuiTest, AFocusHandlerThatFreesTheControlTakingFocusLeavesNoOwner) {
	// F holds focus; its "focus_exited" handler frees the panel that holds
	// both F and G, as G takes focus by a call or by a click.
	mallopt(M_PERTURB, 0xA5);
	for (bool by_click : { false, true }) {
		SCOPED_TRACE(by_click ? "by a click" : "by a call");
		Control *panel = memnew(Control);
		panel->set_size(Size2(200, 200));
		root()->add_child(panel);
		Control *f = memnew(Control);
		Control *g = memnew(Control);
		for (Control *c : { f, g }) {
			c->set_size(Size2(10, 10));
			c->set_focus_mode(Control::FOCUS_ALL);
			panel->add_child(c);
		}
		g->set_position(Point2(20, 0));
		f->grab_focus();
		const ObjectID panel_id = panel->get_instance_id();
		GuiActionHook *hook = memnew(GuiActionHook);
		hook->action = [panel_id] { memdelete(ObjectDB::get_instance(panel_id)); };
		f->connect("focus_exited", hook, "run");
		if (by_click) {
			button(BUTTON_LEFT, true, Point2(25, 5));
			button(BUTTON_LEFT, false, Point2(25, 5));
		} else {
			g->grab_focus();
		}
		EXPECT_EQ(ObjectDB::get_instance(panel_id), nullptr);
		EXPECT_EQ(root()->_gui_get_focus_owner(), nullptr);
		memdelete(hook);
		take();
	}
	mallopt(M_PERTURB, 0);
}

TEST_F(ViewportGuiTest, AControlLeavingTheTreeCannotTakeFocusInItsLastSteps) {
	// The handlers of the last steps of a control's exit (the tree's
	// node_removed and tree_changed signals) find it still inside: focus
	// given to it there stayed with the viewport after it left and was
	// freed, and the next key went to the freed control.
	const struct {
		const char *signal;
		const char *method;
	} cases[] = {
		{ "node_removed", "run_with" },
		{ "tree_changed", "run" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.signal);
		Control *leaving = memnew(Control);
		leaving->set_size(Size2(10, 10));
		leaving->set_focus_mode(Control::FOCUS_ALL);
		root()->add_child(leaving);
		leaving->grab_focus();
		GuiActionHook *hook = memnew(GuiActionHook);
		hook->action = [leaving] { leaving->grab_focus(); };
		tree->connect(c.signal, hook, c.method);
		EXPECT_REPORT(root()->remove_child(leaving), "Can't give focus to a control that is leaving the tree.");
		tree->disconnect(c.signal, hook, c.method);
		EXPECT_EQ(root()->_gui_get_focus_owner(), nullptr);
		// Back in the tree it takes focus as before.
		root()->add_child(leaving);
		EXPECT_NO_REPORT(leaving->grab_focus());
		EXPECT_EQ(root()->_gui_get_focus_owner(), leaving);
		memdelete(leaving);
		EXPECT_EQ(root()->_gui_get_focus_owner(), nullptr);
		memdelete(hook);
	}
}

TEST_F(ViewportGuiTest, AControlAskedInTheLastStepOfLeavingAnswersAsOutsideTheTree) {
	// A handler of the tree's tree_changed (a layout script on the control
	// itself, say) runs once more as the control leaves: it is still inside
	// the tree then, but no longer has a viewport, which each of these read.
	const struct {
		const char *name;
		std::function<void(Control *)> call;
	} cases[] = {
		{ "set_size", [](Control *p_c) { p_c->set_size(Size2(20, 20)); EXPECT_EQ(p_c->get_size(), Size2(20, 20)); } },
		{ "set_anchor", [](Control *p_c) { p_c->set_anchor(MARGIN_RIGHT, 1.0); EXPECT_EQ(p_c->get_anchor(MARGIN_RIGHT), 1.0f); } },
		{ "get_global_transform", [](Control *p_c) { EXPECT_EQ(p_c->get_global_transform().get_origin(), Vector2(5, 6)); } },
		{ "get_window_rect", [](Control *p_c) { p_c->get_window_rect(); } },
		{ "grab_click_focus", [](Control *p_c) { p_c->grab_click_focus(); } },
		{ "accept_event", [](Control *p_c) { p_c->accept_event(); } },
		{ "warp_mouse", [](Control *p_c) { p_c->warp_mouse(Point2(1, 1)); } },
		{ "force_drag", [](Control *p_c) { p_c->force_drag(1, nullptr); } },
		{ "set_drag_preview", [](Control *p_c) { p_c->set_drag_preview(nullptr); } },
		{ "is_window_modal_on_top", [](Control *p_c) { EXPECT_FALSE(p_c->is_window_modal_on_top()); } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Control *leaving = memnew(Control);
		leaving->set_position(Point2(5, 6));
		leaving->set_size(Size2(10, 10));
		root()->add_child(leaving);
		GuiActionHook *hook = memnew(GuiActionHook);
		bool asked_inside = false;
		hook->action = [&c, &asked_inside, leaving] {
			asked_inside = leaving->is_inside_tree() && !leaving->get_viewport();
			c.call(leaving);
		};
		tree->connect("tree_changed", hook, "run");
		ReportCapture reports;
		root()->remove_child(leaving);
		tree->disconnect("tree_changed", hook, "run");
		EXPECT_TRUE(asked_inside);
		EXPECT_FALSE(leaving->is_inside_tree());
		EXPECT_EQ(root()->_gui_get_focus_owner(), nullptr);
		EXPECT_FALSE(root()->gui_is_dragging());
		memdelete(leaving);
		memdelete(hook);
	}
}

TEST_F(ViewportGuiTest, AClickFocusHandOverSurvivesTheOldOwnerHidingOrFreeingEitherControl) {
	// A holds two buttons; B asks for the click focus. The releases that
	// hand the buttons over reach A one at a time (at the last motion's
	// place, none here), and the first one's handler hides A (which sends
	// its own releases), frees A or frees B.
	mallopt(M_PERTURB, 0xA5);
	struct Case {
		const char *name;
		int act; // 0 hides A, 1 frees A, 2 frees B
		const char *owner; // the mouse focus after the hand-over
		std::vector<std::string> expected;
	};
	const Case cases[] = {
		{ "hides the owner", 0, "B", { "A:release1 0, 0", "A:release1 0, 0", "A:release2 0, 0", "B:press1 -200, 0", "B:press2 -200, 0" } },
		{ "frees the owner", 1, "B", { "A:release1 0, 0", "B:press1 -200, 0", "B:press2 -200, 0" } },
		{ "frees the control taking over", 2, "A", { "A:release1 0, 0", "A:release2 0, 0" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GuiControl *a = control(root(), "A", Rect2(0, 0, 100, 100));
		GuiControl *b = control(root(), "B", Rect2(200, 0, 100, 100));
		const ObjectID a_id = a->get_instance_id();
		const ObjectID b_id = b->get_instance_id();
		button(BUTTON_LEFT, true, Point2(10, 10));
		button(BUTTON_RIGHT, true, Point2(10, 10));
		b->grab_click_focus();
		take();
		a->on_input = [&c, a, b] {
			if (c.act == 0) {
				a->hide();
			} else {
				memdelete(c.act == 1 ? a : b);
			}
		};
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(take(), c.expected);
		EXPECT_EQ(root()->_gui_get_mouse_focus(), Object::cast_to<Control>(ObjectDB::get_instance(std::string(c.owner) == "A" ? a_id : b_id)));
		button(BUTTON_LEFT, false, Point2(10, 10));
		button(BUTTON_RIGHT, false, Point2(10, 10));
		for (ObjectID id : { a_id, b_id }) {
			if (Object *o = ObjectDB::get_instance(id)) {
				memdelete(o);
			}
		}
		take();
	}
	mallopt(M_PERTURB, 0);
}

// A script whose answer to one hook (a method, or "THEME_CHANGED" for that
// notice) frees a node, once, when armed. Freeing its own control deletes
// the instance too, so nothing of it is touched after the free.
class FreeingHookInstance : public StubScriptInstance {
public:
	std::string armed;
	ObjectID victim = 0;
	Control *tooltip = nullptr; // what _make_custom_tooltip answers

	bool has_method(const StringName &p_method) const override { return true; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		const std::string method = utf8(p_method);
		if (method != "has_point" && method != "_clips_input" && method != "_get_minimum_size" && method != "_make_custom_tooltip") {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		// The control's own 50 x 50 square.
		Variant answer;
		if (method == "has_point") {
			answer = Rect2(0, 0, 50, 50).has_point(*p_args[0]);
		} else if (method == "_get_minimum_size") {
			answer = Vector2(5, 5);
		} else if (method == "_make_custom_tooltip") {
			answer = tooltip;
		}
		fire(method);
		return answer;
	}
	void notification(int p_notification) override {
		if (p_notification == Control::NOTIFICATION_THEME_CHANGED) {
			fire("THEME_CHANGED");
		}
	}

private:
	void fire(const std::string &p_hook) {
		if (p_hook != armed) {
			return;
		}
		armed.clear();
		trace().push_back("freed");
		memdelete(ObjectDB::get_instance(victim));
	}
};

TEST_F(ViewportGuiTest, AScriptHookThatFreesItsControlEndsTheCaller) {
	// A plain control C, scripted, inside the tracing P; each row arms one
	// hook to free C or P and drives the caller that asks it.
	struct Case {
		const char *name;
		const char *hook;
		bool frees_parent;
		std::function<void(Control *, Control *)> act;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
		{ "has_point, a press", "has_point", false, [this](Control *, Control *) { button(BUTTON_LEFT, true, Point2(20, 20)); }, { "freed", "unhandled:press1 20, 20" } },
		{ "has_point frees the parent, a press", "has_point", true, [this](Control *, Control *) { button(BUTTON_LEFT, true, Point2(20, 20)); }, { "freed", "unhandled:press1 20, 20" } },
		{ "_clips_input, a motion", "_clips_input", false, [this](Control *c, Control *) {
			 c->set_mouse_filter(Control::MOUSE_FILTER_PASS);
			 motion(Point2(20, 20));
		 },
				{ "freed", "unhandled:motion 20, 20" } },
		{ "has_point of the open modal, a press", "has_point", false, [this](Control *c, Control *) {
			 c->set_as_toplevel(true);
			 c->show_modal();
			 EngineFrameStepper::draw_frame(engine);
			 button(BUTTON_LEFT, true, Point2(150, 150));
		 },
				{ "freed", "P:press1 150, 150" } },
		{ "_get_minimum_size, the deferred update", "_get_minimum_size", false, [](Control *c, Control *) {
			 c->minimum_size_changed();
			 MessageQueue::get_singleton()->flush();
		 },
				{ "freed" } },
		{ "_get_minimum_size, set_size", "_get_minimum_size", false, [](Control *c, Control *) {
			 c->minimum_size_changed();
			 c->set_size(Size2(1, 1));
		 },
				{ "freed" } },
		{ "_make_custom_tooltip", "_make_custom_tooltip", false, [this](Control *c, Control *) {
			 c->set_tooltip("tip");
			 motion(Point2(20, 20));
			 tree->idle(1);
		 },
				{ "freed" } },
		// The custom tooltip that C makes frees C, and itself with it, when
		// asked its size.
		{ "_get_minimum_size of the custom tooltip", nullptr, false, [this](Control *c, Control *) {
			 FreeingHookInstance *tip_script = memnew(FreeingHookInstance);
			 Control *tip = memnew(Control);
			 tip->set_script_instance(tip_script);
			 tip_script->victim = c->get_instance_id();
			 tip_script->armed = "_get_minimum_size";
			 static_cast<FreeingHookInstance *>(c->get_script_instance())->tooltip = tip;
			 c->set_tooltip("tip");
			 motion(Point2(20, 20));
			 tree->idle(1);
		 },
				{ "freed" } },
		{ "THEME_CHANGED frees the parent", "THEME_CHANGED", true, [](Control *, Control *p) {
			 Ref<Theme> theme;
			 theme.instance();
			 p->set_theme(theme);
		 },
				{ "freed" } },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GuiControl *parent = control(root(), "P", Rect2(0, 0, 200, 200), Control::MOUSE_FILTER_STOP);
		Control *child = memnew(Control);
		child->set_position(Point2(10, 10));
		child->set_size(Size2(50, 50));
		child->set_mouse_filter(Control::MOUSE_FILTER_STOP);
		FreeingHookInstance *script = memnew(FreeingHookInstance);
		child->set_script_instance(script);
		parent->add_child(child);
		MessageQueue::get_singleton()->flush();
		const ObjectID parent_id = parent->get_instance_id();
		const ObjectID victim = c.frees_parent ? parent_id : child->get_instance_id();
		script->victim = victim;
		script->armed = c.hook ? c.hook : "";
		take();
		c.act(child, parent);
		EXPECT_EQ(ObjectDB::get_instance(victim), nullptr);
		EXPECT_EQ(take(), c.expected);
		button(BUTTON_LEFT, false, Point2(20, 20));
		if (Object *p = ObjectDB::get_instance(parent_id)) {
			memdelete(p);
		}
		take();
	}
}

TEST_F(ViewportGuiTest, TooltipsShowAfterTheDelay) {
	GuiControl *parent = control(root(), "P", Rect2(0, 0, 100, 100));
	parent->set_tooltip("hello");
	GuiControl *child = control(parent, "C", Rect2(0, 0, 50, 50), Control::MOUSE_FILTER_PASS);
	motion(Point2(10, 10));
	tree->idle(0.5);
	EXPECT_EQ(parent->get_child_count(), 1);
	motion(Point2(11, 10)); // restarts the delay
	tree->idle(0.5);
	EXPECT_EQ(parent->get_child_count(), 1);
	tree->idle(0.3);
	ASSERT_EQ(parent->get_child_count(), 2);
	Control *popup = Object::cast_to<Control>(parent->get_child(1));
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(utf8(popup->get_class()), "TooltipPanel");
	EXPECT_EQ(popup->get_global_position(), Vector2(21, 20));
	// The panel is as big as its label asks, and the label holds the text.
	ASSERT_EQ(popup->get_child_count(), 1);
	Control *label = Object::cast_to<Control>(popup->get_child(0));
	EXPECT_EQ(label->call("get_text"), Variant("hello"));
	EXPECT_EQ(popup->get_size(), popup->get_combined_minimum_size());
	EXPECT_GE(popup->get_size().x, label->get_combined_minimum_size().x);
	EXPECT_GT(label->get_combined_minimum_size().x, 0);
	// The popup is the viewport's: a duplicate of its control leaves it out.
	EXPECT_TRUE(popup->is_owned_by_parent());
	Node *copy = parent->duplicate();
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->get_child_count(), 1);
	memdelete(copy);
	// A press cancels it.
	button(BUTTON_LEFT, true, Point2(11, 10));
	tree->idle(0.01);
	EXPECT_EQ(parent->get_child_count(), 1);
	button(BUTTON_LEFT, false, Point2(11, 10));

	// With a stopping child nothing is shown.
	child->set_mouse_filter(Control::MOUSE_FILTER_STOP);
	motion(Point2(12, 10));
	tree->idle(1);
	EXPECT_EQ(parent->get_child_count(), 1);
}

TEST_F(ViewportGuiTest, ATooltipWhoseLabelIsFreedIsShownAfresh) {
	// A script frees the label of the tooltip shown (the panel's child):
	// the viewport held it and read it on the next motion to compare texts.
	GuiControl *parent = control(root(), "P", Rect2(0, 0, 100, 100));
	parent->set_tooltip("hello");
	motion(Point2(10, 10));
	tree->idle(0.5);
	tree->idle(0.5);
	ASSERT_EQ(parent->get_child_count(), 1);
	Control *popup = Object::cast_to<Control>(parent->get_child(0));
	ASSERT_NE(popup, nullptr);
	ASSERT_EQ(popup->get_child_count(), 1);
	memdelete(popup->get_child(0));
	motion(Point2(11, 10));
	tree->idle(0.5);
	tree->idle(0.5);
	MessageQueue::get_singleton()->flush();
	ASSERT_EQ(parent->get_child_count(), 1);
	Control *shown = Object::cast_to<Control>(parent->get_child(0));
	ASSERT_NE(shown, nullptr);
	ASSERT_EQ(shown->get_child_count(), 1);
	EXPECT_EQ(shown->get_child(0)->call("get_text"), Variant("hello"));
}

TEST_F(ViewportGuiTest, ACustomTooltipThatBelongsSomewhereIsLeftThere) {
	// A control of the scene, or the asked control itself, given as the
	// custom tooltip: the default tooltip shows, and cancelling it deletes
	// only that.
	for (bool itself : { false, true }) {
		SCOPED_TRACE(itself ? "the control itself" : "a control of the scene");
		GuiControl *parent = control(root(), "P", Rect2(0, 0, 100, 100));
		parent->set_tooltip("hello");
		GuiControl *elsewhere = control(root(), "E", Rect2(300, 300, 10, 10));
		parent->custom_tooltip = itself ? static_cast<Control *>(parent) : elsewhere;
		motion(Point2(10, 10));
		EXPECT_REPORT(tree->idle(1), "A custom tooltip must be a new control without a parent; the default tooltip is shown instead.");
		ASSERT_EQ(parent->get_child_count(), 1);
		EXPECT_EQ(utf8(parent->get_child(0)->get_class()), "TooltipPanel");
		button(BUTTON_LEFT, true, Point2(10, 10));
		button(BUTTON_LEFT, false, Point2(10, 10));
		tree->idle(0.01);
		EXPECT_EQ(parent->get_child_count(), 0);
		EXPECT_EQ(elsewhere->get_parent(), root());
		EXPECT_FALSE(elsewhere->is_set_as_toplevel());
		EXPECT_FALSE(parent->is_set_as_toplevel());
		memdelete(parent);
		memdelete(elsewhere);
		take();
	}
}

TEST_F(ViewportGuiTest, TouchesDragsGesturesAndText) {
	GuiControl *parent = control(root(), "P", Rect2(0, 0, 200, 200));
	GuiControl *child = control(parent, "C", Rect2(10, 10, 50, 50));
	auto touch = [&](int p_index, bool p_pressed, const Point2 &p_pos) {
		Ref<InputEventScreenTouch> st;
		st.instance();
		st->set_index(p_index);
		st->set_pressed(p_pressed);
		st->set_position(p_pos);
		tree->input_event(st);
	};
	// Releases go to the control of the last fresh mouse press (touches
	// come with emulated mouse events), and only for the first finger.
	touch(0, true, Point2(20, 20));
	touch(0, false, Point2(20, 20));
	button(BUTTON_LEFT, true, Point2(20, 20));
	button(BUTTON_LEFT, false, Point2(20, 20));
	take();
	touch(1, false, Point2(20, 20));
	touch(0, false, Point2(20, 20));
	EXPECT_EQ(take(), (std::vector<std::string>{ "unhandled:untouch 20, 20", "C:untouch 10, 10" }));

	// A screen drag maps position and motion into the control.
	Ref<InputEventScreenDrag> sd;
	sd.instance();
	sd->set_position(Vector2(30, 30));
	sd->set_relative(Vector2(4, -2));
	tree->input_event(sd);
	EXPECT_EQ(take(), (std::vector<std::string>{ "C:drag 20, 20 by 4, -2" }));

	// A pan goes on past a stopping control; nothing under it: unhandled.
	Ref<InputEventPanGesture> pan;
	pan.instance();
	pan->set_position(Vector2(30, 30));
	tree->input_event(pan);
	pan->set_position(Vector2(500, 500));
	tree->input_event(pan);
	EXPECT_EQ(take(), (std::vector<std::string>{ "C:pan 20, 20", "P:pan 30, 30", "unhandled:pan 500, 500" }));

	// Typed text replaces the focused control's; without focus nothing.
	root()->call("_vp_input_text", "lost");
	child->set_focus_mode(Control::FOCUS_ALL);
	child->grab_focus();
	take();
	root()->call("_vp_input_text", "typed");
	EXPECT_EQ(take(), std::vector<std::string>{ "C:text typed" });
}

// A control holding the pointer that is then scaled to nothing on an axis
// (a tween through 0) has no coordinates to map a motion into: motions and
// drags skip it instead of bringing it no number, and the release, mapped as
// at the press, still arrives.
TEST_F(ViewportGuiTest, AHolderScaledToNothingGetsNoMotionThatIsNoNumber) {
	const Vector2 scales[] = { Vector2(0, 0), Vector2(0, 1), Vector2(1, 0) };
	for (const Vector2 &scale : scales) {
		SCOPED_TRACE(utf8(String(scale)));
		GuiControl *a = control(root(), "A", Rect2(0, 0, 100, 100));
		button(BUTTON_LEFT, true, Point2(10, 10));
		a->set_scale(scale);
		take();
		motion(Point2(12, 12), Vector2(2, 2), BUTTON_MASK_LEFT);
		Ref<InputEventScreenDrag> drag;
		drag.instance();
		drag->set_position(Point2(14, 14));
		drag->set_relative(Vector2(2, 2));
		tree->input_event(drag);
		button(BUTTON_LEFT, false, Point2(16, 16));
		EXPECT_EQ(take(), (std::vector<std::string>{ "A:enter", "A:release1 16, 16" }));
		EXPECT_EQ(root()->_gui_get_mouse_focus(), nullptr);
		memdelete(a);
	}
}

// A script that answers has_point for its control (none of the point is
// its) and traces the asking; armed, it frees a control as it is asked.
class SiblingFreeingHook : public StubScriptInstance {
public:
	Control *owner = nullptr;
	ObjectID victim = 0;

	bool has_method(const StringName &p_method) const override { return utf8(p_method) == "has_point"; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (utf8(p_method) != "has_point") {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		trace().push_back(utf8(String(owner->get_name())) + ":has_point");
		if (victim) {
			const ObjectID freed = victim;
			victim = 0;
			memdelete(ObjectDB::get_instance(freed));
		}
		return false;
	}
};

// The search for the control under the pointer asks the children last
// first; a script asked frees a control of it: itself, a sibling asked
// already, one not asked yet, or the parent. None is asked twice, a freed
// one is passed over, and the search ends where the one asked or its
// parent goes. Frames and clicks go on.
TEST_F(ViewportGuiTest, AHitTestScriptThatFreesAControlLeavesNoneAskedTwice) {
	struct Row {
		const char *victim;
		std::vector<std::string> asked;
		std::vector<std::string> gone;
	};
	const Row rows[] = {
		{ "B", { "C:has_point", "B:has_point" }, { "B" } },
		{ "C", { "C:has_point", "B:has_point", "A:has_point" }, { "C" } },
		{ "A", { "C:has_point", "B:has_point" }, { "A" } },
		{ "P", { "C:has_point", "B:has_point" }, { "P", "A", "B", "C" } },
	};
	FreedMemoryPoisonScope poison;
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string("B frees ") + row.victim);
		GuiControl *parent = control(root(), "P", Rect2(0, 0, 200, 200), Control::MOUSE_FILTER_PASS);
		std::map<std::string, ObjectID> ids = { { "P", parent->get_instance_id() } };
		std::map<std::string, SiblingFreeingHook *> scripts;
		for (const char *name : { "A", "B", "C" }) {
			Control *child = memnew(Control);
			child->set_name(name);
			child->set_position(Point2(10, 10));
			child->set_size(Size2(50, 50));
			child->set_mouse_filter(Control::MOUSE_FILTER_STOP);
			SiblingFreeingHook *script = memnew(SiblingFreeingHook);
			script->owner = child;
			child->set_script_instance(script);
			parent->add_child(child);
			ids[name] = child->get_instance_id();
			scripts[name] = script;
		}
		MessageQueue::get_singleton()->flush();
		scripts["B"]->victim = ids[row.victim];
		take();
		button(BUTTON_LEFT, true, Point2(150, 150));
		std::vector<std::string> asked;
		for (const std::string &e : take()) {
			if (e.find(":has_point") != std::string::npos) {
				asked.push_back(e);
			}
		}
		EXPECT_EQ(asked, row.asked);
		for (const auto &id : ids) {
			const bool gone = std::find(row.gone.begin(), row.gone.end(), id.first) != row.gone.end();
			EXPECT_EQ(ObjectDB::get_instance(id.second) == nullptr, gone) << id.first;
		}
		button(BUTTON_LEFT, false, Point2(150, 150));
		motion(Point2(20, 20));
		EngineFrameStepper::draw_frame(engine);
		if (Object *p = ObjectDB::get_instance(ids["P"])) {
			memdelete(p);
		}
		take();
	}
}

} // namespace
