// Nodes asked in the last step of leaving the tree: a handler of the tree's
// tree_changed runs once more as a node leaves, and finds it still inside
// the tree but without a viewport. What reads the viewport or the world
// there answers as outside the tree.
#include "scene/2d/canvas_test_util.h"

#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/input_event.h"
#include "scene/2d/camera_2d.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/tile_map.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "scene/3d/arvr_nodes.h"
#include "scene/3d/camera.h"
#include "scene/3d/world_environment.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/tabs.h"
#include "scene/main/canvas_layer.h"
#include "scene/resources/environment.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/arvr_server.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <functional>

using namespace tandu_test;

namespace {

// A mono headset, for the VR camera's own projections.
class MonoHeadset : public ARVRInterface {
	TDCLASS(MonoHeadset, ARVRInterface);

public:
	StringName get_name() const override { return "Mono headset"; }
	int get_capabilities() const override { return ARVR_MONO; }
	bool is_initialized() const override { return true; }
	bool initialize() override { return true; }
	void uninitialize() override {}
	Size2 get_render_targetsize() override { return Size2(64, 64); }
	bool is_stereo() override { return false; }
	Transform get_transform_for_eye(Eyes p_eye, const Transform &p_cam_transform) override { return p_cam_transform; }
	CameraMatrix get_projection_for_eye(Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) override {
		CameraMatrix m;
		m.set_perspective(90, p_aspect, p_z_near, p_z_far);
		return m;
	}
	void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override {}
	void process() override {}
};

// Runs a test's action from the tree's signal, each time it comes.
class LastStepHook : public Object {
	TDCLASS(LastStepHook, Object);

public:
	std::function<void()> action;

	void run() {
		if (action) {
			action();
		}
	}
	void run_with(const Variant &) { run(); }
	static void _bind_methods() {
		ClassDB::bind_method("run", &LastStepHook::run);
		ClassDB::bind_method("run_with", &LastStepHook::run_with);
	}
};

class NodeLastExitStepTest : public CanvasTreeTest {
protected:
	ARVRServer *arvr = nullptr;
	Physics2DServerSW *physics = nullptr;

	void SetUp() override {
		// Before the tree, whose world makes its space there.
		physics = memnew(Physics2DServerSW);
		physics->init();
		CanvasTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<MonoHeadset>();
			ClassDB::register_class<LastStepHook>();
			registered = true;
		}
		arvr = memnew(ARVRServer);
	}
	void TearDown() override {
		CanvasTreeTest::TearDown();
		memdelete(arvr);
		physics->finish();
		memdelete(physics);
	}

	bool in_group(const StringName &p_group, Node *p_node) {
		List<Node *> nodes;
		tree->get_nodes_in_group(p_group, &nodes);
		return nodes.find(p_node) != nullptr;
	}

	// Whether the tree lists the node among the root's 2D cameras.
	bool in_cameras_group(Node *p_node) {
		return in_group("__cameras_" + itos(root()->get_viewport_rid().get_id()), p_node);
	}
};

TEST_F(NodeLastExitStepTest, AskedInTheLastStepOfLeavingANodeAnswersAsOutsideTheTree) {
	Ref<MonoHeadset> headset;
	headset.instance();
	Ref<Environment> env;
	env.instance();
	Node *not_a_viewport = memnew(Node);
	// A viewport outside the tree, for a custom one.
	Viewport *other = memnew(Viewport);
	Ref<TileSet> tiles;
	tiles.instance();
	tiles->create_tile(0);
	const struct {
		const char *name;
		std::function<Node *()> make;
		// Run once the node is inside, before it leaves.
		std::function<void(Node *)> prepare;
		// Run as the node leaves; checks the answer.
		std::function<void(Node *)> ask;
		// Run once it is back inside.
		std::function<void(Node *)> back;
		// Run once it is out: nothing there holds it.
		std::function<void(Node *)> left = nullptr;
	} cases[] = {
		{ "Camera::project_ray_normal", [] { return memnew(Camera); }, nullptr,
		  [](Node *p_n) { EXPECT_EQ(Object::cast_to<Camera>(p_n)->project_ray_normal(Point2(1, 1)), Vector3()); }, nullptr },
		{ "Camera::project_ray_origin", [] { return memnew(Camera); }, nullptr,
		  [](Node *p_n) { EXPECT_EQ(Object::cast_to<Camera>(p_n)->project_ray_origin(Point2(1, 1)), Vector3()); }, nullptr },
		{ "Camera::unproject_position", [] { return memnew(Camera); }, nullptr,
		  [](Node *p_n) { EXPECT_EQ(Object::cast_to<Camera>(p_n)->unproject_position(Vector3(0, 0, -5)), Vector2()); }, nullptr },
		{ "Camera::project_position", [] { return memnew(Camera); }, nullptr,
		  [](Node *p_n) { EXPECT_EQ(Object::cast_to<Camera>(p_n)->project_position(Point2(1, 1)), Vector3()); }, nullptr },
		{ "Camera::get_near_plane_points", [] { return memnew(Camera); }, nullptr,
		  [](Node *p_n) { EXPECT_EQ(Object::cast_to<Camera>(p_n)->get_near_plane_points().size(), 0); }, nullptr },
		{ "ARVRCamera::project_ray_normal", [] { return memnew(ARVRCamera); }, nullptr,
		  [](Node *p_n) { EXPECT_EQ(Object::cast_to<Camera>(p_n)->project_ray_normal(Point2(1, 1)), Vector3()); }, nullptr },
		{ "ARVRCamera::unproject_position", [] { return memnew(ARVRCamera); }, nullptr,
		  [](Node *p_n) { EXPECT_EQ(Object::cast_to<Camera>(p_n)->unproject_position(Vector3(0, 0, -5)), Vector2()); }, nullptr },
		{ "ARVRCamera::project_position", [] { return memnew(ARVRCamera); }, nullptr,
		  [](Node *p_n) { EXPECT_EQ(Object::cast_to<Camera>(p_n)->project_position(Point2(1, 1)), Vector3()); }, nullptr },
		{ "WorldEnvironment::set_environment", [] { return memnew(WorldEnvironment); }, nullptr,
		  [this, env](Node *p_n) {
		      Object::cast_to<WorldEnvironment>(p_n)->set_environment(env);
		      EXPECT_EQ(Object::cast_to<WorldEnvironment>(p_n)->get_environment(), env);
		      EXPECT_TRUE(root()->find_world()->get_environment().is_null());
		  },
		  [this, env](Node *) { EXPECT_EQ(root()->find_world()->get_environment(), env); } },
		{ "VisibilityNotifier2D::set_rect", [] { return memnew(VisibilityNotifier2D); }, nullptr,
		  [](Node *p_n) {
		      Object::cast_to<VisibilityNotifier2D>(p_n)->set_rect(Rect2(1, 2, 3, 4));
		      EXPECT_EQ(Object::cast_to<VisibilityNotifier2D>(p_n)->get_rect(), Rect2(1, 2, 3, 4));
		  },
		  nullptr },
		{ "Camera2D::set_custom_viewport", [] { return memnew(Camera2D); }, nullptr,
		  [not_a_viewport](Node *p_n) { Object::cast_to<Camera2D>(p_n)->set_custom_viewport(not_a_viewport); },
		  [this](Node *p_n) { EXPECT_TRUE(in_cameras_group(p_n)); },
		  [this](Node *p_n) { EXPECT_FALSE(in_cameras_group(p_n)); } },
		{ "Camera2D::set_custom_viewport to a viewport", [] { return memnew(Camera2D); }, nullptr,
		  [this](Node *p_n) { Object::cast_to<Camera2D>(p_n)->set_custom_viewport(root()); },
		  [this](Node *p_n) { EXPECT_TRUE(in_cameras_group(p_n)); },
		  [this](Node *p_n) { EXPECT_FALSE(in_cameras_group(p_n)); } },
		{ "Camera2D::set_offset",
		  [] {
		      Camera2D *camera = memnew(Camera2D);
		      camera->make_current();
		      return camera;
		  },
		  nullptr,
		  [](Node *p_n) {
		      Object::cast_to<Camera2D>(p_n)->set_offset(Vector2(10, 20));
		      EXPECT_EQ(Object::cast_to<Camera2D>(p_n)->get_offset(), Vector2(10, 20));
		  },
		  nullptr, nullptr },
		{ "CanvasLayer::set_custom_viewport", [] { return memnew(CanvasLayer); }, nullptr,
		  [other](Node *p_n) { Object::cast_to<CanvasLayer>(p_n)->set_custom_viewport(other); },
		  [other](Node *p_n) { EXPECT_TRUE(other->get_canvas_layers().has(Object::cast_to<CanvasLayer>(p_n))); },
		  [other](Node *p_n) { EXPECT_FALSE(other->get_canvas_layers().has(Object::cast_to<CanvasLayer>(p_n))); } },
		{ "LineEdit::get_drag_data",
		  [] {
		      LineEdit *edit = memnew(LineEdit);
		      edit->set_size(Size2(200, 30));
		      edit->set_text("dragged");
		      return edit;
		  },
		  [](Node *p_n) {
		      // A double click selects the text and makes a drag of it
		      // pending.
		      LineEdit *edit = Object::cast_to<LineEdit>(p_n);
		      Ref<InputEventMouseButton> press;
		      press.instance();
		      press->set_button_index(BUTTON_LEFT);
		      press->set_pressed(true);
		      press->set_doubleclick(true);
		      press->set_position(Point2(1, 10));
		      edit->_gui_input(press);
		      ASSERT_EQ(edit->get_drag_data(Point2(1, 10)), Variant("dragged"));
		  },
		  [](Node *p_n) { EXPECT_EQ(Object::cast_to<Control>(p_n)->get_drag_data(Point2(1, 10)), Variant("dragged")); },
		  nullptr },
		{ "CanvasItem::_toplevel_raise_self", [] { return memnew(Node2D); }, nullptr,
		  [](Node *p_n) { p_n->call("_toplevel_raise_self"); }, nullptr, nullptr },
		{ "TileMap::set_cell",
		  [tiles] {
		      TileMap *map = memnew(TileMap);
		      map->set_tileset(tiles);
		      return map;
		  },
		  nullptr,
		  [](Node *p_n) {
		      Object::cast_to<TileMap>(p_n)->set_cell(0, 0, 0);
		      EXPECT_EQ(Object::cast_to<TileMap>(p_n)->get_cell(0, 0), 0);
		  },
		  nullptr, nullptr },
		{ "Tabs::get_drag_data",
		  [] {
		      Tabs *tabs = memnew(Tabs);
		      tabs->add_tab("first");
		      tabs->set_drag_to_rearrange_enabled(true);
		      return tabs;
		  },
		  nullptr,
		  [](Node *p_n) { EXPECT_EQ(Dictionary(Object::cast_to<Control>(p_n)->get_drag_data(Point2(1, 1)))["tab_element"], Variant(0)); },
		  nullptr, nullptr },
		{ "TabContainer::get_drag_data",
		  [] {
		      TabContainer *tabs = memnew(TabContainer);
		      tabs->set_size(Size2(200, 100));
		      Control *page = memnew(Control);
		      page->set_name("page");
		      tabs->add_child(page);
		      tabs->set_drag_to_rearrange_enabled(true);
		      return tabs;
		  },
		  nullptr,
		  [](Node *p_n) { EXPECT_EQ(Dictionary(Object::cast_to<Control>(p_n)->get_drag_data(Point2(5, 5)))["tabc_element"], Variant(0)); },
		  nullptr, nullptr },
		{ "Node::add_to_group", [] { return memnew(Node); }, nullptr,
		  [](Node *p_n) { p_n->add_to_group("joined"); },
		  [this](Node *p_n) { EXPECT_TRUE(in_group("joined", p_n)); },
		  [this](Node *p_n) {
		      EXPECT_TRUE(p_n->is_in_group("joined"));
		      EXPECT_FALSE(in_group("joined", p_n));
		  } },
		// The tree let go of its groups already, and of the group with it
		// when the node was its only member: leaving it there is no fault.
		{ "Node::remove_from_group", [] { return memnew(Node); },
		  [](Node *p_n) { p_n->add_to_group("left"); },
		  [](Node *p_n) {
		      ReportCapture reports;
		      p_n->remove_from_group("left");
		      EXPECT_EQ(reports.messages(), std::vector<std::string>());
		  },
		  [this](Node *p_n) { EXPECT_FALSE(in_group("left", p_n)); },
		  [](Node *p_n) { EXPECT_FALSE(p_n->is_in_group("left")); } },
	};
	arvr->add_interface(headset);
	arvr->set_primary_interface(headset);
	LastStepHook *hook = memnew(LastStepHook);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Node *node = c.make();
		root()->add_child(node);
		if (c.prepare) {
			c.prepare(node);
		}
		bool asked_inside = false;
		// The node's own last step, not one of its children's.
		hook->action = [&c, &asked_inside, node] {
			if (!asked_inside && node->is_inside_tree() && !node->get_viewport()) {
				asked_inside = true;
				c.ask(node);
			}
		};
		tree->connect("tree_changed", hook, "run");
		const int objects = ObjectDB::get_object_count();
		{
			ReportCapture reports;
			root()->remove_child(node);
		}
		// The answer leaves nothing behind.
		EXPECT_EQ(ObjectDB::get_object_count(), objects);
		tree->disconnect("tree_changed", hook, "run");
		hook->action = nullptr;
		EXPECT_TRUE(asked_inside);
		EXPECT_FALSE(node->is_inside_tree());
		EXPECT_FALSE(root()->gui_is_dragging());
		if (c.left) {
			c.left(node);
		}
		// Nothing of the last step outlives the node: back in, it takes its
		// place again, and freed it leaves none behind.
		root()->add_child(node);
		if (c.back) {
			c.back(node);
		}
		memdelete(node);
		MessageQueue::get_singleton()->flush();
		step();
	}
	memdelete(hook);
	memdelete(not_a_viewport);
	memdelete(other);
	arvr->remove_interface(headset);
}

TEST_F(NodeLastExitStepTest, ChangedAsTheNodeLeavesANodeWaitsForItsReturn) {
	// A handler of the tree's node_removed finds the node still inside, with
	// its viewport, after its exit let go of the world: what it changes there
	// takes effect at the node's next entry.
	Ref<Environment> env;
	env.instance();
	Viewport *other = memnew(Viewport);
	Ref<TileSet> tiles;
	tiles.instance();
	tiles->create_tile(0);
	const struct {
		const char *name;
		std::function<Node *()> make;
		std::function<void(Node *)> change;
		// Checked once it is out, and once it is back.
		std::function<void(Node *)> left;
		std::function<void(Node *)> back;
	} cases[] = {
		{ "WorldEnvironment::set_environment", [] { return memnew(WorldEnvironment); },
		  [env](Node *p_n) { Object::cast_to<WorldEnvironment>(p_n)->set_environment(env); },
		  [this, env](Node *p_n) {
		      EXPECT_EQ(Object::cast_to<WorldEnvironment>(p_n)->get_environment(), env);
		      EXPECT_TRUE(root()->find_world()->get_environment().is_null());
		  },
		  [this, env](Node *) { EXPECT_EQ(root()->find_world()->get_environment(), env); } },
		{ "Camera2D::set_offset",
		  [] {
		      Camera2D *camera = memnew(Camera2D);
		      camera->set_anchor_mode(Camera2D::ANCHOR_MODE_FIXED_TOP_LEFT);
		      camera->make_current();
		      return camera;
		  },
		  [](Node *p_n) { Object::cast_to<Camera2D>(p_n)->set_offset(Vector2(10, 20)); },
		  [this](Node *) { EXPECT_EQ(root()->get_canvas_transform(), Transform2D()); },
		  [this](Node *) { EXPECT_EQ(root()->get_canvas_transform().get_origin(), Vector2(-10, -20)); } },
		{ "TileMap::set_cell",
		  [tiles] {
		      TileMap *map = memnew(TileMap);
		      map->set_tileset(tiles);
		      return map;
		  },
		  [](Node *p_n) { Object::cast_to<TileMap>(p_n)->set_cell(0, 0, 0); },
		  [this](Node *p_n) {
		      // Its quadrant's body is in no space while the map is out.
		      const TileMap *map = Object::cast_to<TileMap>(p_n);
		      ASSERT_EQ(map->get_quadrant_map().size(), 1);
		      EXPECT_FALSE(physics->body_get_space(map->get_quadrant_map().front()->get().body).is_valid());
		  },
		  [this](Node *p_n) {
		      const TileMap *map = Object::cast_to<TileMap>(p_n);
		      ASSERT_EQ(map->get_quadrant_map().size(), 1);
		      EXPECT_EQ(physics->body_get_space(map->get_quadrant_map().front()->get().body), root()->find_world_2d()->get_space());
		  } },
		{ "CanvasLayer::set_custom_viewport", [] { return memnew(CanvasLayer); },
		  [other](Node *p_n) { Object::cast_to<CanvasLayer>(p_n)->set_custom_viewport(other); },
		  [other](Node *p_n) { EXPECT_FALSE(other->get_canvas_layers().has(Object::cast_to<CanvasLayer>(p_n))); },
		  [other](Node *p_n) { EXPECT_TRUE(other->get_canvas_layers().has(Object::cast_to<CanvasLayer>(p_n))); } },
	};
	LastStepHook *hook = memnew(LastStepHook);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Node *node = c.make();
		root()->add_child(node);
		hook->action = [&c, node] { c.change(node); };
		tree->connect("node_removed", hook, "run_with");
		root()->remove_child(node);
		tree->disconnect("node_removed", hook, "run_with");
		hook->action = nullptr;
		c.left(node);
		root()->add_child(node);
		c.back(node);
		memdelete(node);
	}
	EXPECT_TRUE(root()->find_world()->get_environment().is_null());
	memdelete(hook);
	memdelete(other);
}

TEST_F(NodeLastExitStepTest, AChildAddedInTheLastStepsOfLeavingLeavesWithTheNode) {
	// A handler of the tree's node_removed or tree_changed finds the node
	// still inside and adds a child to it: the child enters the tree there,
	// and leaves it with the node rather than staying inside under a node
	// outside (where it read the tree once the tree was gone).
	const struct {
		const char *signal;
		const char *method;
	} cases[] = { { "node_removed", "run_with" }, { "tree_changed", "run" } };
	LastStepHook *hook = memnew(LastStepHook);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.signal);
		const int before = tree->get_node_count();
		Node *node = memnew(Node);
		root()->add_child(node);
		Node *late = memnew(Node);
		late->add_to_group("late");
		hook->action = [node, late] {
			if (node->is_inside_tree() && !late->get_parent()) {
				node->add_child(late);
			}
		};
		tree->connect(c.signal, hook, c.method);
		root()->remove_child(node);
		tree->disconnect(c.signal, hook, c.method);
		hook->action = nullptr;
		EXPECT_EQ(late->get_parent(), node);
		EXPECT_FALSE(late->is_inside_tree());
		EXPECT_FALSE(in_group("late", late));
		EXPECT_EQ(tree->get_node_count(), before);
		memdelete(node);
	}
	memdelete(hook);
}

TEST_F(NodeLastExitStepTest, ANodeInTheLastStepsOfLeavingIsNotRemovedAgain) {
	// A handler of the tree's node_removed or tree_changed takes the node
	// leaving out of its parent itself and adds it back, or to another
	// parent: refused, as the removal under way ends it out of the tree.
	const struct {
		const char *signal;
		const char *method;
		bool same_parent;
	} cases[] = { { "node_removed", "run_with", true }, { "node_removed", "run_with", false },
		{ "tree_changed", "run", true }, { "tree_changed", "run", false } };
	LastStepHook *hook = memnew(LastStepHook);
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.signal) + (c.same_parent ? ", back to its parent" : ", to another parent"));
		// Under a node that is no canvas item, the control is one of the
		// viewport's root controls.
		Node *holder = memnew(Node);
		Node *other = memnew(Node);
		root()->add_child(holder);
		root()->add_child(other);
		Control *control = memnew(Control);
		holder->add_child(control);
		const int before = tree->get_node_count();
		Node *to = c.same_parent ? holder : other;
		bool tried = false;
		hook->action = [&tried, control, holder, to] {
			if (!tried && control->is_inside_tree()) {
				tried = true;
				holder->remove_child(control);
				if (!control->get_parent()) {
					to->add_child(control);
				}
			}
		};
		tree->connect(c.signal, hook, c.method);
		EXPECT_REPORT(holder->remove_child(control), "Condition ' p_child->data.leaving ' is true.");
		tree->disconnect(c.signal, hook, c.method);
		hook->action = nullptr;

		EXPECT_TRUE(tried);
		EXPECT_EQ(control->get_parent(), nullptr);
		EXPECT_FALSE(control->is_inside_tree());
		EXPECT_EQ(tree->get_node_count(), before - 1);
		EXPECT_EQ(other->get_child_count(), 0);
		// Back in and out again, then freed, it leaves nothing behind that
		// input reads.
		root()->add_child(control);
		root()->remove_child(control);
		memdelete(control);
		Ref<InputEventMouseButton> press;
		press.instance();
		press->set_button_index(BUTTON_LEFT);
		press->set_pressed(true);
		press->set_position(Point2(5, 5));
		press->set_global_position(Point2(5, 5));
		root()->input(press);
		memdelete(holder);
		memdelete(other);
	}
	memdelete(hook);
}

} // namespace
