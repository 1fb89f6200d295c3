/*
 * Checks what a viewport sends to the rendering server, how viewport textures find their viewport,
 * and how input travels through nested viewports. The settings tests clear the server's recorded
 * calls, change one value and then count or read what arrived. The routing tests put tracing nodes
 * in the root and in a nested viewport, push events in and read the shared trace. The remaining
 * tests feed in values that are out of range or not finite and expect a report, with the old state
 * kept or the event dropped.
 */
#include "scene/2d/canvas_test_util.h"

#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/pointer_input_test_util.h"
#include "scene/main/viewport_texture.h"

using namespace tandu_test;

namespace {

// Traces the input callbacks it gets, with the event's position for
// positional events; may mark the event handled in "_input".
class RouteNode : public Node {
	TDCLASS(RouteNode, Node);

	// Writes "name:callback" and adds the position for mouse events only, as in "Inner:_input 100,
	// 50". A key event gives just "Inner:_input".
	void _trace(const char *p_what, const Ref<InputEvent> &p_event) {
		std::string line = utf8(String(get_name())) + ":" + p_what;
		if (const InputEventMouse *m = Object::cast_to<InputEventMouse>(p_event.ptr())) {
			line += " " + utf8(String(m->get_position()));
		}
		trace().push_back(line);
	}

public:
	// Marks the event handled for the whole tree, after which no other node hears it.
	bool handle_in_tree = false;
	// Marks the event handled only in the viewport this node lives in; the unhandled pass still
	// follows.
	bool handle_in_viewport = false;

	void _input(const Ref<InputEvent> &p_event) {
		// Traced before the event is marked, so the node that handles it still shows up in the
		// list.
		_trace("_input", p_event);
		if (handle_in_tree) {
			get_tree()->set_input_as_handled();
		}
		if (handle_in_viewport) {
			get_viewport()->set_input_as_handled();
		}
	}
	void _unhandled_input(const Ref<InputEvent> &p_event) { _trace("_unhandled_input", p_event); }
	void _unhandled_key_input(const Ref<InputEvent> &p_event) { _trace("_unhandled_key_input", p_event); }

	// Binding makes the callbacks callable by name, which is how a script's callbacks of the same
	// names are reached.
	static void _bind_methods() {
		ClassDB::bind_method("_input", &RouteNode::_input);
		ClassDB::bind_method("_unhandled_input", &RouteNode::_unhandled_input);
		ClassDB::bind_method("_unhandled_key_input", &RouteNode::_unhandled_key_input);
	}
};

// Keeps where the pointer was sent.
class WarpInput : public PointerInput {
	TDCLASS(WarpInput, PointerInput);

public:
	// Targets in the order they arrived; a refused warp leaves no entry.
	std::vector<Vector2> warps;
	void warp_mouse_position(const Vector2 &p_to) override { warps.push_back(p_to); }
};

class ViewportRenderTargetTest : public CanvasTreeTest {
protected:
	void SetUp() override {
		CanvasTreeTest::SetUp();
		// Static, so it is shared by all tests of this fixture and the class is registered a
		// single time.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<RouteNode>();
			registered = true;
		}
	}

	// Turns on all three input passes. A line absent from a trace then means the event was
	// withheld, not that the node was not listening.
	RouteNode *route_node(Node *p_parent, const char *p_name) {
		RouteNode *n = memnew(RouteNode);
		n->set_name(p_name);
		p_parent->add_child(n);
		n->set_process_input(true);
		n->set_process_unhandled_input(true);
		n->set_process_unhandled_key_input(true);
		return n;
	}
};

TEST_F(ViewportRenderTargetTest, SettingsAreSentAlwaysOrOnlyOnChange) {
	struct Case {
		const char *call;
		std::function<void(Viewport *)> set;
		// How many times the named server call must be recorded after one use of the setter.
		size_t sent;
	};
	// HDR, MSAA and the shadow atlas size come in pairs: the first row of a pair expects no call,
	// the second sets another value and expects one. The other setters are expected to send on a
	// single use.
	const Case cases[] = {
		{ "viewport_set_vflip", [](Viewport *v) { v->set_vflip(false); }, 1 },
		{ "viewport_set_transparent_background", [](Viewport *v) { v->set_transparent_background(false); }, 1 },
		{ "viewport_set_clear_mode", [](Viewport *v) { v->set_clear_mode(Viewport::CLEAR_MODE_ALWAYS); }, 1 },
		{ "viewport_set_update_mode", [](Viewport *v) { v->set_update_mode(Viewport::UPDATE_ALWAYS); }, 1 },
		{ "viewport_set_usage", [](Viewport *v) { v->set_usage(Viewport::USAGE_2D); }, 1 },
		{ "viewport_set_debug_draw", [](Viewport *v) { v->set_debug_draw(Viewport::DEBUG_DRAW_WIREFRAME); }, 1 },
		{ "viewport_set_disable_3d", [](Viewport *v) { v->set_disable_3d(false); }, 1 },
		{ "viewport_set_keep_3d_linear", [](Viewport *v) { v->set_keep_3d_linear(true); }, 1 },
		{ "viewport_set_use_arvr", [](Viewport *v) { v->set_use_arvr(false); }, 1 },
		{ "viewport_set_hdr", [](Viewport *v) { v->set_hdr(true); }, 0 },
		{ "viewport_set_hdr", [](Viewport *v) { v->set_hdr(false); }, 1 },
		{ "viewport_set_msaa", [](Viewport *v) { v->set_msaa(Viewport::MSAA_DISABLED); }, 0 },
		{ "viewport_set_msaa", [](Viewport *v) { v->set_msaa(Viewport::MSAA_4X); }, 1 },
		{ "viewport_set_shadow_atlas_size", [](Viewport *v) { v->set_shadow_atlas_size(0); }, 0 },
		{ "viewport_set_shadow_atlas_size", [](Viewport *v) { v->set_shadow_atlas_size(2048); }, 1 },
	};
	for (const Case &c : cases) {
		// A new viewport for each row, so no row sees a value set by an earlier one.
		Viewport *vp = memnew(Viewport);
		// Cleared after the construction, so that calls made while the viewport is set up do not
		// enter the count.
		server->clear_calls();
		c.set(vp);
		EXPECT_EQ(server->count_calls(c.call), c.sent) << c.call;
		memdelete(vp);
	}
}

// Values a script or a scene file may give out of range that the viewport
// refuses: each with one report, the viewport keeps what it had and sends
// nothing.
TEST_F(ViewportRenderTargetTest, SettingsOutOfRangeAreRefused) {
	struct Case {
		const char *call;
		std::function<void(Viewport *)> set;
		const char *report;
		std::function<bool(Viewport *)> kept;
	};
	// An empty rectangle is what a new viewport holds, so finding it again shows that the refused
	// one was not stored.
	auto screen_kept = [](Viewport *v) { return v->get_attach_to_screen_rect() == Rect2(); };
	// NaN and infinity need separate rows because they behave differently in comparisons: NaN
	// fails every ordering test, while infinity is simply larger than any finite number.
	const Case cases[] = {
		{ "viewport_set_shadow_atlas_size", [](Viewport *v) { v->set_shadow_atlas_size(-1); }, "Condition ' p_size < 0 ' is true.", [](Viewport *v) { return v->get_shadow_atlas_size() == 0; } },
		{ "viewport_attach_to_screen", [](Viewport *v) { v->set_attach_to_screen_rect(Rect2(NAN, 0, 10, 10)); }, "Screen rectangle (nan, 0, 10, 10) is refused: it must be finite.", screen_kept },
		{ "viewport_attach_to_screen", [](Viewport *v) { v->set_attach_to_screen_rect(Rect2(0, 0, INFINITY, 10)); }, "Screen rectangle (0, 0, inf, 10) is refused: it must be finite.", screen_kept },
	};
	for (const Case &c : cases) {
		Viewport *vp = memnew(Viewport);
		server->clear_calls();
		// Two rows use the same server call, so the report text is what tells them apart in a
		// failure.
		SCOPED_TRACE(c.report);
		EXPECT_REPORT(c.set(vp), c.report);
		EXPECT_EQ(server->count_calls(c.call), 0u) << c.call;
		EXPECT_TRUE(c.kept(vp)) << c.call;
		memdelete(vp);
	}
}

// The render-target modes store any value and send it, as the values
// their constants name.
TEST_F(ViewportRenderTargetTest, ModesNoConstantNamesAreStoredAndSent) {
	struct Case {
		const char *call;
		// Takes a plain int so that values outside the enum can be passed. Some rows cast it and
		// call the setter, others go through the property name, and both ways must end alike.
		std::function<void(Viewport *, int)> set;
		std::function<int(Viewport *)> get;
	};
	const Case cases[] = {
		{ "viewport_set_clear_mode", [](Viewport *v, int m) { v->set_clear_mode(Viewport::ClearMode(m)); }, [](Viewport *v) { return int(v->get_clear_mode()); } },
		{ "viewport_set_clear_mode", [](Viewport *v, int m) { v->set("render_target_clear_mode", m); }, [](Viewport *v) { return int(v->get_clear_mode()); } },
		{ "viewport_set_update_mode", [](Viewport *v, int m) { v->set_update_mode(Viewport::UpdateMode(m)); }, [](Viewport *v) { return int(v->get_update_mode()); } },
		{ "viewport_set_update_mode", [](Viewport *v, int m) { v->set("render_target_update_mode", m); }, [](Viewport *v) { return int(v->get_update_mode()); } },
		{ "viewport_set_debug_draw", [](Viewport *v, int m) { v->set_debug_draw(Viewport::DebugDraw(m)); }, [](Viewport *v) { return int(v->get_debug_draw()); } },
	};
	for (const Case &c : cases) {
		// One value below zero and two above it. None may be clamped or replaced on the way.
		for (int mode : { -1, 4, 100 }) {
			Viewport *vp = memnew(Viewport);
			server->clear_calls();
			SCOPED_TRACE(std::string(c.call) + " " + std::to_string(mode));
			EXPECT_NO_REPORT(c.set(vp, mode));
			EXPECT_EQ(c.get(vp), mode);
			EXPECT_EQ(server->count_calls(c.call), 1u);
			// The count alone would also pass if a different number were sent, so the value the
			// server received is compared as well.
			EXPECT_EQ(server->viewport_mode(vp->get_viewport_rid(), c.call), mode);
			memdelete(vp);
		}
	}
}

TEST_F(ViewportRenderTargetTest, ShadowAtlasQuadrantsSendShadowCounts) {
	Viewport *vp = memnew(Viewport);
	// Drops what the construction may have sent, leaving only the subdivisions set below.
	server->atlas_subdivisions.clear();
	vp->set_shadow_atlas_quadrant_subdiv(2, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_256);
	// The same value again must send nothing: the server's list holds a single 256 after both
	// calls. That 256 is the shadow count, not the enum's own number.
	vp->set_shadow_atlas_quadrant_subdiv(2, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_256);
	EXPECT_EQ(server->atlas_subdivisions, std::vector<int>{ 256 });
	EXPECT_REPORT(vp->set_shadow_atlas_quadrant_subdiv(0, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_MAX), "Index p_subdiv=7 out of size (SHADOW_ATLAS_QUADRANT_SUBDIV_MAX=7)");
	// The refused call leaves quadrant 0 at the subdivision it had.
	EXPECT_EQ(vp->get_shadow_atlas_quadrant_subdiv(0), Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	// Quadrants run from 0 to 3, so 4 is the first index past the end and reads as disabled.
	EXPECT_REPORT(EXPECT_EQ(vp->get_shadow_atlas_quadrant_subdiv(4), Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED), "Index p_quadrant=4 out of size (4=4)");
	// Through the indexed property.
	vp->set("shadow_atlas_quad_3", 1);
	EXPECT_EQ(vp->get_shadow_atlas_quadrant_subdiv(3), Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_1);
	// The property carries the enum's number, so quadrant 2 reads 5 here although the server was
	// sent 256 for it.
	EXPECT_EQ(int(vp->get("shadow_atlas_quad_2")), 5);
	// Pins the numbers that scripts see under these names; adding an enum value would change them.
	EXPECT_EQ(int(ClassDB::get_integer_constant("Viewport", "SHADOW_ATLAS_QUADRANT_SUBDIV_MAX")), 7);
	EXPECT_EQ(int(ClassDB::get_integer_constant("Viewport", "RENDER_INFO_MAX")), 6);
	memdelete(vp);
}

TEST_F(ViewportRenderTargetTest, ViewportTexturesBindByPathInTheirScene) {
	// The scene is never added to the tree, so the texture has to find its viewport from the scene
	// node alone. It is also freed by hand near the end.
	Node *scene = memnew(Node);
	Viewport *vp = memnew(Viewport);
	vp->set_name("VP");
	scene->add_child(vp);
	Node *other = memnew(Node);
	other->set_name("Other");
	scene->add_child(other);
	// Width and height differ, so a size with its axes swapped would not pass.
	vp->set_size(Size2(99, 10));

	// The default texture shows its own viewport.
	EXPECT_EQ(vp->get_texture()->get_width(), 99);
	EXPECT_FALSE(vp->get_texture()->has_alpha());

	Ref<ViewportTexture> a;
	a.instance();
	EXPECT_TRUE(a->is_local_to_scene());
	a->set_viewport_path_in_scene(NodePath("VP"));
	// Without a local scene the path is only stored.
	EXPECT_REPORT(EXPECT_EQ(a->get_width(), 0), "Condition ' !vp ' is true. returned: 0");

	Map<Ref<Resource>, Ref<Resource>> cache;
	// Order matters: this gives the texture its scene, and only setup_local_to_scene then looks up
	// the stored path "VP" in it. Before that the width reads 0, afterwards the size is 99 by 10.
	a->configure_for_local_scene(scene, cache);
	// Set between the two calls, so the texture is given flags while it has no viewport yet.
	a->set_flags(Texture::FLAG_FILTER);
	a->setup_local_to_scene();
	EXPECT_EQ(a->get_size(), Size2(99, 10));
	// Only a lower bound, so further proxy calls do not break the test.
	EXPECT_GE(server->count_calls("texture_set_proxy"), 1u);

	// A path to a node that is no viewport leaves the texture unbound.
	EXPECT_REPORT(a->set_viewport_path_in_scene(NodePath("Other")), "Condition ' !vp ' is true.");
	EXPECT_REPORT(EXPECT_EQ(a->get_size(), Size2()), "Condition ' !vp ' is true. returned: Size2()");
	EXPECT_REPORT(a->set_viewport_path_in_scene(NodePath("Missing")), "Condition ' !vpn ' is true.");

	// A texture outliving its viewport answers as unbound.
	a->set_viewport_path_in_scene(NodePath("VP"));
	EXPECT_EQ(a->get_width(), 99);
	// Frees the viewport along with the scene, while the Ref keeps the texture alive. Reading it
	// must then report and return a null image.
	memdelete(scene);
	EXPECT_REPORT(EXPECT_TRUE(a->get_data().is_null()), "Condition ' !vp ' is true. returned: Ref<Image>()");
}

TEST_F(ViewportRenderTargetTest, InputRoutingTable) {
	// The test platform's window may be turned; keep the root unscaled.
	root()->set_attach_to_screen_rect(Rect2(Point2(), root()->get_size()));
	Viewport *sub = memnew(Viewport);
	sub->set_name("Sub");
	root()->add_child(sub);
	sub->set_size(Size2(100, 50));
	// Shows a viewport of 100 by 50 at twice its size, starting at x 100. The click at (300, 100)
	// therefore becomes ((300 - 100) / 2, 100 / 2) = (100, 50) inside it.
	sub->set_attach_to_screen_rect(Rect2(100, 0, 200, 100));
	RouteNode *top = route_node(root(), "Top");
	RouteNode *inner = route_node(sub, "Inner");

	Ref<InputEventKey> key;
	key.instance();
	key->set_pressed(true);
	key->set_scancode(KEY_A);
	Ref<InputEventMouseButton> click;
	click.instance();
	click->set_pressed(true);
	click->set_button_index(BUTTON_LEFT);
	click->set_position(Vector2(300, 100));

	struct Case {
		const char *what;
		Ref<InputEvent> event;
		std::function<void()> setup;
		std::vector<std::string> expected;
	};
	// The whole _input pass comes first, outer node before inner, and then the unhandled pass in
	// the same order. Within that pass a key also reaches _unhandled_key_input, which a click does
	// not.
	const Case cases[] = {
		{ "key, nobody handles", key, [] {},
				{ "Top:_input", "Inner:_input", "Top:_unhandled_input", "Top:_unhandled_key_input", "Inner:_unhandled_input", "Inner:_unhandled_key_input" } },
		{ "click, in each viewport's coordinates", click, [] {},
				{ "Top:_input 300, 100", "Inner:_input 100, 50", "Top:_unhandled_input 300, 100", "Inner:_unhandled_input 100, 50" } },
		{ "handled in the tree stops everything after", key, [top] { top->handle_in_tree = true; },
				{ "Top:_input" } },
		{ "handled locally in the nested viewport: the unhandled pass still runs", key, [inner] { inner->handle_in_viewport = true; },
				{ "Top:_input", "Inner:_input", "Top:_unhandled_input", "Top:_unhandled_key_input", "Inner:_unhandled_input", "Inner:_unhandled_key_input" } },
		{ "input disabled in the nested viewport", key, [sub] { sub->set_disable_input(true); },
				{ "Top:_input", "Top:_unhandled_input", "Top:_unhandled_key_input" } },
		{ "nested viewport not on screen", key, [sub] { sub->set_attach_to_screen_rect(Rect2()); },
				{ "Top:_input", "Top:_unhandled_input", "Top:_unhandled_key_input" } },
	};
	for (const Case &c : cases) {
		// Setups are not undone by the rows that make them, so the four settings are restored
		// before each one.
		top->handle_in_tree = false;
		inner->handle_in_viewport = false;
		sub->set_disable_input(false);
		sub->set_attach_to_screen_rect(Rect2(100, 0, 200, 100));
		c.setup();
		trace().clear();
		tree->input_event(c.event);
		std::vector<std::string> got;
		for (const std::string &line : trace()) {
			// The shared trace can also hold this line, which does not come from the routing
			// nodes, so it is left out of the comparison.
			if (line != "idle_callback") {
				got.push_back(line);
			}
		}
		EXPECT_EQ(got, c.expected) << c.what;
	}
	// The nested viewport keeps a handled mark to itself, which fits the row above where its own
	// mark did not stop the unhandled pass.
	EXPECT_TRUE(sub->is_handling_input_locally());
	EXPECT_FALSE(root()->is_handling_input_locally());
}

// An event whose position or motion is no number would give every control
// under it, the GUI's remembered pointer and picking no number either: it is
// dropped where it enters, once, whichever way it is pushed.
TEST_F(ViewportRenderTargetTest, InputThatIsNoNumberIsDropped) {
	root()->set_attach_to_screen_rect(Rect2(Point2(), root()->get_size()));
	Viewport *sub = memnew(Viewport);
	sub->set_name("Sub");
	root()->add_child(sub);
	sub->set_size(Size2(100, 50));
	sub->set_attach_to_screen_rect(Rect2(0, 0, 100, 50));
	route_node(root(), "Top");
	route_node(sub, "Inner");

	// Each of the seven events has one property that is not finite, so every kind of value is
	// tested by itself: position, relative motion, wheel factor, touch position, drag speed, pan
	// delta and magnify factor.
	Ref<InputEventMouseButton> click;
	click.instance();
	click->set_button_index(BUTTON_LEFT);
	click->set_pressed(true);
	click->set_position(Vector2(NAN, 5));
	Ref<InputEventMouseMotion> motion;
	motion.instance();
	motion->set_relative(Vector2(INFINITY, 0));
	Ref<InputEventMouseButton> wheel;
	wheel.instance();
	wheel->set_button_index(BUTTON_WHEEL_UP);
	wheel->set_factor(NAN);
	Ref<InputEventScreenTouch> touch;
	touch.instance();
	touch->set_position(Vector2(0, -INFINITY));
	Ref<InputEventScreenDrag> drag;
	drag.instance();
	drag->set_speed(Vector2(NAN, NAN));
	Ref<InputEventPanGesture> pan;
	pan.instance();
	pan->set_delta(Vector2(NAN, 0));
	Ref<InputEventMagnifyGesture> magnify;
	magnify.instance();
	magnify->set_factor(INFINITY);

	const char *dropped = "An input event whose position or motion is no finite number is dropped.";
	const Ref<InputEvent> events[] = { click, motion, wheel, touch, drag, pan, magnify };
	// The ways an event can enter. Each is tried with each event, so a check in the tree alone
	// would fail the two that push straight into the nested viewport.
	struct Push {
		const char *way;
		std::function<void(const Ref<InputEvent> &)> push;
	};
	const Push pushes[] = {
		{ "through the tree", [this](const Ref<InputEvent> &e) { tree->input_event(e); } },
		{ "into a viewport", [sub](const Ref<InputEvent> &e) { sub->input(e); } },
		{ "into a viewport's unhandled pass", [sub](const Ref<InputEvent> &e) { sub->unhandled_input(e); } },
	};
	for (const Push &p : pushes) {
		for (const Ref<InputEvent> &e : events) {
			SCOPED_TRACE(std::string(p.way) + ": " + utf8(e->as_text()));
			trace().clear();
			EXPECT_REPORT(p.push(e), dropped);
			for (const std::string &line : trace()) {
				// Lines from the routing nodes contain ":_", as in "Top:_input". Other lines in
				// the trace are allowed; one of these means a dropped event still reached a node.
				EXPECT_EQ(line.find(":_"), std::string::npos) << line;
			}
		}
	}
	// The same events with finite numbers go through.
	click->set_position(Vector2(5, 5));
	trace().clear();
	EXPECT_NO_REPORT(tree->input_event(click));
	EXPECT_FALSE(trace().empty());
}

// A warp target that is no number never reaches the pointer.
TEST_F(ViewportRenderTargetTest, WarpingToNoNumberIsRefused) {
	// Owned by the test, which deletes it after the last look at its list.
	WarpInput *input = memnew(WarpInput);
	root()->set_attach_to_screen_rect(Rect2(Point2(), root()->get_size()));
	// The targets spoil x, y and then both, so a check of only one coordinate would let one of
	// them through.
	for (const Vector2 &to : { Vector2(NAN, 1), Vector2(1, INFINITY), Vector2(-INFINITY, NAN) }) {
		EXPECT_REPORT(root()->warp_mouse(to), "Condition ' !_is_finite(p_position) ' is true.");
	}
	EXPECT_TRUE(input->warps.empty());
	root()->warp_mouse(Vector2(3, 4));
	// Exactly one entry, equal to the finite target: the refused warps left nothing behind, and
	// the unscaled root passes (3, 4) on unchanged.
	EXPECT_EQ(input->warps, std::vector<Vector2>{ Vector2(3, 4) });
	memdelete(input);
}

} // namespace
