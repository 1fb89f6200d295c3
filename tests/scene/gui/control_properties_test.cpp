// The stored form of controls: every stored property survives packing into a
// scene and instancing it again, the rectangle is rebuilt from anchors and
// margins, and the script hooks answer in place of the base behaviour.

#include "scene/2d/canvas_test_util.h"

#include "scene/gui/control.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/theme.h"

using namespace tandu_test;

namespace control_properties_test {

// Answers the control hooks that a script may define.
class HookScriptInstance : public tandu_test::StubScriptInstance {
public:
	Ref<Script> script;
	// Read by both has_method and call, so one instance can play a script with the hooks and, once
	// cleared, a script without them.
	bool defines = true;

	// Says yes to whatever name is asked while defines is set, even one that call has no branch
	// for; such a call still ends in CALL_ERROR_INVALID_METHOD.
	bool has_method(const StringName &p_method) const override { return defines; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (!defines) {
			// A caller that skips has_method gets the same refusal here, so the two methods can't
			// disagree.
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		// Set before the branches because each of them returns directly; a name that matches none
		// falls through and overwrites it with the error.
		r_error.error = Variant::CallError::CALL_OK;
		const std::string method = utf8(p_method);
		if (method == "_get_minimum_size") {
			return Vector2(33, 44);
		}
		if (method == "has_point") {
			// A circle of radius 5 about the origin.
			return Vector2(*p_args[0]).length() < 5;
		}
		if (method == "_clips_input") {
			return true;
		}
		if (method == "get_drag_data") {
			return "scripted";
		}
		if (method == "can_drop_data") {
			// Argument 0 is the point, which is ignored; argument 1 is the dragged data.
			return String(*p_args[1]) == "ok";
		}
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	Ref<Script> get_script() const override { return script; }
};

class ControlPropertiesTest : public CanvasTreeTest {};

TEST_F(ControlPropertiesTest, StoredPropertiesSurviveAPackedScene) {
	Control *top = memnew(Control);
	top->set_name("Top");
	top->set_size(Size2(200, 100));
	Control *c = memnew(Control);
	c->set_name("C");
	top->add_child(c);
	// Packing keeps only nodes owned by the packed root, so without an owner C would be absent
	// from the copy and the look-up of "C" below would fail.
	c->set_owner(top);
	Control *neighbour = memnew(Control);
	neighbour->set_name("N");
	top->add_child(neighbour);
	neighbour->set_owner(top);

	c->set_anchor(MARGIN_RIGHT, 0.5);
	c->set_anchor(MARGIN_BOTTOM, 1);
	c->set_margin(MARGIN_LEFT, 7);
	c->set_margin(MARGIN_RIGHT, -3);
	c->set_h_grow_direction(Control::GROW_DIRECTION_BOTH);
	c->set_v_grow_direction(Control::GROW_DIRECTION_BEGIN);
	c->set_custom_minimum_size(Size2(5, 6));
	c->set_rotation_degrees(30);
	c->set_scale(Vector2(2, 3));
	c->set_pivot_offset(Vector2(4, 5));
	c->set_clip_contents(true);
	c->set_tooltip("tip");
	// The path is relative to C, so it means the sibling N in the original and in the copy alike.
	c->set_focus_neighbour(MARGIN_TOP, NodePath("../N"));
	c->set_focus_next(NodePath("../N"));
	c->set_focus_previous(NodePath("../N"));
	c->set_focus_mode(Control::FOCUS_CLICK);
	c->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	c->set_default_cursor_shape(Control::CURSOR_HELP);
	c->set_h_size_flags(Control::SIZE_EXPAND_FILL);
	c->set_v_size_flags(Control::SIZE_SHRINK_END);
	c->set_stretch_ratio(2.5);
	Ref<Theme> theme;
	theme.instance();
	c->set_theme(theme);

	Ref<PackedScene> scene;
	scene.instance();
	ASSERT_EQ(scene->pack(top), OK);
	Node *copy_top = scene->instance();
	ASSERT_NE(copy_top, nullptr);
	Control *copy = Object::cast_to<Control>(copy_top->get_node(NodePath("C")));
	ASSERT_NE(copy, nullptr);

	// Some of these, such as anchor_left and focus_neighbour_left, are never set above, so their
	// defaults are compared too.
	const char *stored[] = { "anchor_left", "anchor_top", "anchor_right", "anchor_bottom", "margin_left", "margin_top", "margin_right", "margin_bottom",
		"grow_horizontal", "grow_vertical", "rect_min_size", "rect_rotation", "rect_scale", "rect_pivot_offset", "rect_clip_content", "hint_tooltip",
		"focus_neighbour_left", "focus_neighbour_top", "focus_neighbour_right", "focus_neighbour_bottom", "focus_next", "focus_previous", "focus_mode",
		"mouse_filter", "mouse_default_cursor_shape", "size_flags_horizontal", "size_flags_vertical", "size_flags_stretch_ratio", "theme" };
	for (const char *name : stored) {
		EXPECT_EQ(copy->get(name), c->get(name)) << name;
	}
	// The rectangle is rebuilt in the new parent, never stored.
	root()->add_child(copy_top);
	// C's anchors are fractions of this size, so the expected rectangle depends on it.
	Object::cast_to<Control>(copy_top)->set_size(Size2(200, 100));
	// Left is 0 * 200 + 7 = 7 and right 0.5 * 200 - 3 = 97, giving width 90; top is 0 and bottom 1
	// * 100 + 0 = 100. The minimum size (5, 6) is smaller, so it changes nothing.
	EXPECT_EQ(copy->get_rect(), Rect2(7, 0, 90, 100));
	List<PropertyInfo> list;
	c->get_property_list(&list);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const std::string name = utf8(E->get().name);
		if (name == "rect_position" || name == "rect_size" || name == "rect_global_position") {
			EXPECT_FALSE(E->get().usage & PROPERTY_USAGE_STORAGE) << name;
		}
	}
	// The original never entered the tree, so it is freed by hand, and C and N go with it as its
	// children.
	memdelete(top);
}

TEST_F(ControlPropertiesTest, ScriptHooksAnswerInPlaceOfTheBase) {
	Control *c = memnew(Control);
	c->set_size(Size2(10, 10));
	root()->add_child(c);
	Ref<Script> script = memnew(TraceScript);
	HookScriptInstance *si = memnew(HookScriptInstance);
	si->script = script;
	c->set_script_instance(si);

	EXPECT_EQ(c->get_minimum_size(), Size2(33, 44));
	// This point is outside the 10 x 10 rectangle but only 3 from the origin, so the yes must come
	// from the hook. The next one, (6, 6), is inside the rectangle but about 8.5 away.
	EXPECT_TRUE(c->has_point(Point2(-3, 0)));
	EXPECT_FALSE(c->has_point(Point2(6, 6)));
	EXPECT_TRUE(c->clips_input());
	EXPECT_EQ(c->get_drag_data(Point2()), Variant("scripted"));
	EXPECT_TRUE(c->can_drop_data(Point2(), "ok"));
	EXPECT_FALSE(c->can_drop_data(Point2(), "no"));
	// The minimum size from the script grows the rectangle.
	c->minimum_size_changed();
	// The resize waits in the message queue; the size is read only after the flush.
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(c->get_size(), Size2(33, 44));

	// A script without the hooks: the base answers.
	si->defines = false;
	EXPECT_EQ(c->get_minimum_size(), Size2());
	// The same point the circle refused; the base goes by the rectangle, now 33 x 44, which holds
	// it.
	EXPECT_TRUE(c->has_point(Point2(6, 6)));
	EXPECT_FALSE(c->clips_input());
	EXPECT_EQ(c->get_drag_data(Point2()), Variant());
	// Even the data the hook accepted is refused, since the base takes no drops.
	EXPECT_FALSE(c->can_drop_data(Point2(), "ok"));
}

} // namespace control_properties_test
