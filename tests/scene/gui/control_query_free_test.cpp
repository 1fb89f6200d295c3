// The viewport asks the control under the pointer for its tooltip, its
// cursor shape and its drag and drop answers; a control's answer runs code
// (a script, a text editor's tooltip request, a class of a module) that may
// free the control, the control above it or the viewport itself. What the
// viewport was doing ends there, nothing freed is read afterwards, and a
// viewport that lives on goes on delivering events.

#include "scene/2d/canvas_test_util.h"

#include "core/engine.h"
#include "core/os/input_event.h"
#include "scene/gui/control.h"
#include "scene/main/viewport.h"
#include "support/freed_memory_poison_scope.h"

#include <functional>

namespace control_query_free_test {

using namespace tandu_test;

// Answers every question as a control with a tooltip, a cursor of its own
// and drag data would, and traces the presses that reach it. Armed with
// one question, it frees the victim once while answering it.
class QueryControl : public Control {
	TDCLASS(QueryControl, Control);

public:
	std::string armed;
	ObjectID victim = 0;
	Variant drag;
	bool accepts_drop = false;
	// What make_custom_tooltip answers, once; the plain tooltip otherwise.
	QueryControl *custom_tooltip = nullptr;

	void _gui_input(const Ref<InputEvent> &p_event) {
		Ref<InputEventMouseButton> mb = p_event;
		if (mb.is_valid() && mb->is_pressed()) {
			trace().push_back(utf8(String(get_name())) + ":press " + utf8(String(mb->get_position())));
		}
	}
	String get_tooltip(const Point2 &p_pos) const override {
		fire("get_tooltip");
		return "tip";
	}
	Control *make_custom_tooltip(const String &p_text) const override {
		QueryControl *tooltip = custom_tooltip;
		const_cast<QueryControl *>(this)->custom_tooltip = nullptr;
		return tooltip;
	}
	// Asked by name of a custom tooltip, as a script's would be.
	String get_tooltip_text() {
		fire("get_tooltip_text");
		return "tip";
	}
	CursorShape get_cursor_shape(const Point2 &p_pos) const override {
		fire("get_cursor_shape");
		return CURSOR_ARROW;
	}
	Variant get_drag_data(const Point2 &p_point) override {
		const Variant answer = drag;
		fire("get_drag_data");
		return answer;
	}
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override {
		const bool answer = accepts_drop;
		fire("can_drop_data");
		return answer;
	}
	void drop_data(const Point2 &p_point, const Variant &p_data) override {
		trace().push_back(utf8(String(get_name())) + ":drop " + utf8(String(p_data)));
		fire("drop_data");
	}
	static void _bind_methods() {
		ClassDB::bind_method("_gui_input", &QueryControl::_gui_input);
		ClassDB::bind_method("get_tooltip_text", &QueryControl::get_tooltip_text);
	}

private:
	// Nothing of the control is read after the free.
	void fire(const char *p_query) const {
		if (armed != p_query) {
			return;
		}
		const_cast<QueryControl *>(this)->armed.clear();
		trace().push_back(std::string("freed by ") + p_query);
		memdelete(ObjectDB::get_instance(victim));
	}
};

enum Victim {
	THE_CONTROL,
	ITS_PARENT,
	THE_VIEWPORT,
};

// A viewport of its own (so a control may free it) holding P, 200 x 200,
// and inside it C, 50 x 50 at (10, 10); both answer the questions.
class ControlQueryFreeTest : public CanvasTreeTest {
protected:
	Engine engine;
	Viewport *viewport = nullptr;
	QueryControl *parent = nullptr;
	QueryControl *child = nullptr;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<QueryControl>();
			registered = true;
		}
	}

	void build() {
		viewport = memnew(Viewport);
		viewport->set_size(Size2(300, 300));
		root()->add_child(viewport);
		parent = query_control(viewport, "P", Rect2(0, 0, 200, 200));
		child = query_control(parent, "C", Rect2(10, 10, 50, 50));
		MessageQueue::get_singleton()->flush();
	}

	QueryControl *query_control(Node *p_parent, const char *p_name, const Rect2 &p_rect) {
		QueryControl *c = memnew(QueryControl);
		c->set_name(p_name);
		c->set_position(p_rect.position);
		c->set_size(p_rect.size);
		c->set_mouse_filter(Control::MOUSE_FILTER_STOP);
		p_parent->add_child(c);
		return c;
	}

	ObjectID id_of(Victim p_victim) const {
		return (p_victim == THE_CONTROL ? static_cast<Object *>(child) : p_victim == ITS_PARENT ? static_cast<Object *>(parent) : viewport)->get_instance_id();
	}
	// Arms the asked control (C by default) with the question, to free the
	// victim.
	ObjectID arm(const char *p_query, Victim p_victim, QueryControl *p_asked = nullptr) {
		const ObjectID victim = id_of(p_victim);
		QueryControl *asked = p_asked ? p_asked : child;
		asked->victim = victim;
		asked->armed = p_query;
		return victim;
	}

	void send(const Ref<InputEvent> &p_event) { viewport->input(p_event); }
	void button(bool p_pressed, const Point2 &p_pos) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(BUTTON_LEFT);
		mb->set_pressed(p_pressed);
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		mb->set_button_mask(p_pressed ? BUTTON_MASK_LEFT : 0);
		send(mb);
	}
	void motion(const Point2 &p_pos, const Vector2 &p_relative = Vector2(), int p_mask = 0) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		mm->set_relative(p_relative);
		mm->set_button_mask(p_mask);
		send(mm);
	}

	// After the case: a viewport that lives on still delivers a click to P
	// (when P lives), and everything left is freed.
	void finish(ObjectID p_viewport_id) {
		if (ObjectDB::get_instance(p_viewport_id)) {
			button(true, Point2(150, 150));
			button(false, Point2(150, 150));
			memdelete(viewport);
		}
		MessageQueue::get_singleton()->flush();
		tree->idle(0);
	}

	std::vector<std::string> take() {
		std::vector<std::string> t = trace();
		trace().clear();
		return t;
	}
};

TEST_F(ControlQueryFreeTest, ATooltipAnswerThatFreesEndsTheTooltip) {
	struct Case {
		const char *name;
		bool shown_first; // a motion while the tooltip shows asks; else the timer does
		bool custom; // the tooltip is C's own, and its text is asked
		Victim victim;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
		{ "the timer, frees the control", false, false, THE_CONTROL, { "freed by get_tooltip", "P:press 150, 150" } },
		{ "the timer, frees its parent", false, false, ITS_PARENT, { "freed by get_tooltip" } },
		{ "the timer, frees the viewport", false, false, THE_VIEWPORT, { "freed by get_tooltip" } },
		{ "a motion while it shows, frees the control", true, false, THE_CONTROL, { "freed by get_tooltip", "P:press 150, 150" } },
		{ "a motion while it shows, frees its parent", true, false, ITS_PARENT, { "freed by get_tooltip" } },
		{ "a motion while it shows, frees the viewport", true, false, THE_VIEWPORT, { "freed by get_tooltip" } },
		{ "a motion while a custom one shows, its text frees the control", true, true, THE_CONTROL, { "freed by get_tooltip_text", "P:press 150, 150" } },
		{ "a motion while a custom one shows, its text frees the viewport", true, true, THE_VIEWPORT, { "freed by get_tooltip_text" } },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		build();
		const ObjectID viewport_id = viewport->get_instance_id();
		QueryControl *custom = nullptr;
		if (c.custom) {
			custom = memnew(QueryControl);
			child->custom_tooltip = custom;
		}
		if (c.shown_first) {
			motion(Point2(20, 20));
			tree->idle(1);
			ASSERT_EQ(child->get_child_count(), 1) << "the tooltip shows";
		}
		const ObjectID victim = custom ? arm("get_tooltip_text", c.victim, custom) : arm("get_tooltip", c.victim);
		take();
		motion(Point2(21, 20));
		if (!c.shown_first) {
			tree->idle(1);
		}
		EXPECT_EQ(ObjectDB::get_instance(victim), nullptr);
		finish(viewport_id);
		EXPECT_EQ(take(), c.expected);
	}
}

TEST_F(ControlQueryFreeTest, ACursorShapeAnswerThatFreesEndsTheMotion) {
	struct Case {
		const char *name;
		bool parent_asked; // C lets the question pass on to P, whose answer frees
		Victim victim;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
		{ "frees the control", false, THE_CONTROL, { "freed by get_cursor_shape", "P:press 150, 150" } },
		{ "frees its parent", false, ITS_PARENT, { "freed by get_cursor_shape" } },
		{ "frees the viewport", false, THE_VIEWPORT, { "freed by get_cursor_shape" } },
		{ "the parent's answer frees the control under the pointer", true, THE_CONTROL, { "freed by get_cursor_shape", "P:press 150, 150" } },
		{ "the parent's answer frees the viewport", true, THE_VIEWPORT, { "freed by get_cursor_shape" } },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		build();
		const ObjectID viewport_id = viewport->get_instance_id();
		if (c.parent_asked) {
			child->set_mouse_filter(Control::MOUSE_FILTER_PASS);
		}
		const ObjectID victim = arm("get_cursor_shape", c.victim, c.parent_asked ? parent : child);
		take();
		motion(Point2(20, 20));
		EXPECT_EQ(ObjectDB::get_instance(victim), nullptr);
		finish(viewport_id);
		EXPECT_EQ(take(), c.expected);
	}
}

TEST_F(ControlQueryFreeTest, ADragAndDropAnswerThatFreesEndsTheDrag) {
	// A drag from C (a press and a motion past the threshold, then the
	// release), or a drag forced from P released over C, or ended by a
	// click on C.
	struct Case {
		const char *name;
		const char *query;
		Victim victim;
		bool preview; // the forced drag has a preview, which is the victim
		std::vector<std::string> expected;
		bool click = false;
	};
	const Case cases[] = {
		{ "get_drag_data frees the source", "get_drag_data", THE_CONTROL, false, { "C:press 10, 10", "freed by get_drag_data", "P:press 150, 150" } },
		{ "get_drag_data frees its parent", "get_drag_data", ITS_PARENT, false, { "C:press 10, 10", "freed by get_drag_data" } },
		{ "get_drag_data frees the viewport", "get_drag_data", THE_VIEWPORT, false, { "C:press 10, 10", "freed by get_drag_data" } },
		{ "can_drop_data frees the target", "can_drop_data", THE_CONTROL, false, { "freed by can_drop_data", "P:press 150, 150" } },
		{ "can_drop_data frees its parent", "can_drop_data", ITS_PARENT, false, { "freed by can_drop_data" } },
		{ "can_drop_data frees the viewport", "can_drop_data", THE_VIEWPORT, false, { "freed by can_drop_data" } },
		{ "can_drop_data frees the preview", "can_drop_data", THE_CONTROL, true, { "freed by can_drop_data", "C:drop payload", "P:press 150, 150" } },
		{ "drop_data frees the target", "drop_data", THE_CONTROL, false, { "C:drop payload", "freed by drop_data", "P:press 150, 150" } },
		{ "drop_data frees the viewport", "drop_data", THE_VIEWPORT, false, { "C:drop payload", "freed by drop_data" } },
		{ "drop_data at the click frees the viewport", "drop_data", THE_VIEWPORT, false, { "C:press 10, 10", "C:drop payload", "freed by drop_data" }, true },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		build();
		const ObjectID viewport_id = viewport->get_instance_id();
		child->drag = "payload";
		child->accepts_drop = true;
		ObjectID victim;
		if (std::string(c.query) == "get_drag_data") {
			victim = arm(c.query, c.victim);
			take();
			button(true, Point2(20, 20));
			motion(Point2(40, 20), Vector2(20, 0), BUTTON_MASK_LEFT);
		} else {
			Control *preview = nullptr;
			if (c.preview) {
				preview = memnew(Control);
			}
			parent->force_drag("payload", preview);
			motion(Point2(20, 20), Vector2(), c.click ? 0 : BUTTON_MASK_LEFT);
			victim = arm(c.query, c.victim);
			if (preview) {
				child->victim = victim = preview->get_instance_id();
			}
			take();
		}
		if (c.click) {
			button(true, Point2(20, 20));
		}
		if (ObjectDB::get_instance(viewport_id)) {
			button(false, Point2(20, 20));
		}
		EXPECT_EQ(ObjectDB::get_instance(victim), nullptr);
		finish(viewport_id);
		EXPECT_EQ(take(), c.expected);
	}
}

} // namespace control_query_free_test
