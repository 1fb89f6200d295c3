#include "core/engine.h"
#include "core/os/input_event.h"
#include "modules/rovozazu/rovozazu.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/canvas_test_util.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "scene/3d/camera.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/tree.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"

#include "rovozazu_scene_suite.h"

#include "support/engine_frame_stepper.h"
#include "support/recording_physics_2d_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// A game's handler frees (or only takes out of the tree) a node near the
// one whose signal it hears, and the engine runs on: the code that emitted
// goes on with the objects it had in hand. Run on the ASan build, a row
// whose engine code read freed memory is a use after free; in release some
// were a crash.

// Named, as the test batch builds this file together with the others.
namespace handler_frees_row_test {

using namespace tandu_test;

// The game's handler: frees its victim, or takes it out of the tree, the
// first time a signal reaches it (with none to three arguments).
const char *const FREER =
		"extends Node\n"
		"var victim\n"
		"var remove_only = false\n"
		"var fired = 0\n"
		"func _hit():\n"
		"\tfired += 1\n"
		"\tif victim == null:\n"
		"\t\treturn\n"
		"\tvar v = victim\n"
		"\tvictim = null\n"
		"\tif remove_only:\n"
		"\t\tv.get_parent().remove_child(v)\n"
		"\telse:\n"
		"\t\tv.free()\n"
		"func _on0():\n"
		"\t_hit()\n"
		"func _on1(a):\n"
		"\t_hit()\n"
		"func _on3(a, b, c):\n"
		"\t_hit()\n";

// Selects or folds an item from a game's process step.
const char *const ITEM_DRIVER =
		"extends Node\n"
		"var item\n"
		"var fold = false\n"
		"func _process(delta):\n"
		"\tif item == null:\n"
		"\t\treturn\n"
		"\tvar i = item\n"
		"\titem = null\n"
		"\tif fold:\n"
		"\t\ti.collapsed = true\n"
		"\telse:\n"
		"\t\ti.select(0)\n";

Ref<ROVozazu> script(const char *p_source) {
	Ref<ROVozazu> s;
	s.instance();
	s->set_source_code(String::utf8(p_source));
	EXPECT_EQ(s->reload(), OK);
	return s;
}

// Every pointer event hits the one object the test chose, on the canvas of
// whatever viewport asks.
class OnePickSpace2D : public EmptyPhysics2DDirectSpaceState {
	TDCLASS(OnePickSpace2D, EmptyPhysics2DDirectSpaceState);

public:
	ObjectID hit = 0;

	int intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) override {
		if (!hit || p_canvas_instance_id != 0 || p_result_max < 1 || !ObjectDB::get_instance(hit)) {
			return 0;
		}
		r_results[0].collider_id = hit;
		r_results[0].collider = ObjectDB::get_instance(hit);
		r_results[0].shape = 0;
		return 1;
	}
};

class OnePickServer2D : public LoggingPhysics2DServer {
	TDCLASS(OnePickServer2D, LoggingPhysics2DServer);

public:
	OnePickSpace2D space;

	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void end_sync() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }
	Physics2DDirectSpaceState *space_get_direct_state(RID p_space) override { return &space; }
};

struct HandlerRow;

class HandlerFreesRow : public CanvasTreeTest, public ::testing::WithParamInterface<HandlerRow> {
protected:
	static void SetUpTestSuite() { start_rovozazu_for_scenes(); }
	static void TearDownTestSuite() { stop_rovozazu_for_scenes(); }

public:
	using CanvasTreeTest::root;
	using CanvasTreeTest::step;
	using CanvasTreeTest::tree;
	Node *freer = nullptr;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		freer = memnew(Node);
		freer->set_name("Freer");
		freer->set_script(script(FREER).get_ref_ptr());
		root()->add_child(freer);
	}
	void TearDown() override {
		if (ObjectDB::get_instance(freer_id())) {
			memdelete(freer);
		}
		CanvasTreeTest::TearDown();
	}
	ObjectID freer_id() const { return freer ? freer->get_instance_id() : 0; }

	// Connects p_signal of p_emitter to the freer's handler taking p_args
	// arguments, with p_victim as what it frees (or takes out).
	void arm(Object *p_emitter, const char *p_signal, int p_args, Node *p_victim, bool p_remove_only) {
		const char *method = p_args == 0 ? "_on0" : p_args == 1 ? "_on1" : "_on3";
		ASSERT_EQ(p_emitter->connect(p_signal, freer, method), OK) << p_signal;
		freer->set("victim", p_victim);
		freer->set("remove_only", p_remove_only);
	}
	int fired() { return freer->get("fired"); }

	void mouse_button(const Point2 &p_at, bool p_pressed) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(1);
		mb->set_pressed(p_pressed);
		mb->set_position(p_at);
		mb->set_global_position(p_at);
		tree->input_event(mb);
	}
	void mouse_motion(const Point2 &p_at) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(p_at);
		mm->set_global_position(p_at);
		tree->input_event(mm);
	}
	// The engine runs on: frames, physics steps and pointer events.
	void run_on() {
		for (int i = 0; i < 3; i++) {
			mouse_motion(Point2(12 + i, 12));
			mouse_button(Point2(12, 12), true);
			mouse_button(Point2(12, 12), false);
			tree->iteration(1.0f / 60);
			step();
			MessageQueue::get_singleton()->flush();
		}
	}
};

struct HandlerRow {
	const char *what;
	// Builds the scene, arms the freer and sets the signal off; returns the
	// id of the victim, which is freed (or only out of the tree) after.
	std::function<ObjectID(HandlerFreesRow *)> run;
	bool remove_only = false;
};

void PrintTo(const HandlerRow &p_row, std::ostream *r_out) {
	*r_out << p_row.what;
}

// A menu button's popup open, closed by a click outside it; the
// "popup_hide" handler frees the node p_victim picks.
std::function<ObjectID(HandlerFreesRow *)> popup_closed_outside(std::function<Node *(MenuButton *, Control *)> p_victim) {
	return [p_victim](HandlerFreesRow *t) -> ObjectID {
		Engine engine;
		t->root()->set_attach_to_screen_rect(Rect2(Point2(), t->root()->get_size()));
		Control *bar = memnew(Control);
		bar->set_size(Size2(400, 20));
		t->root()->add_child(bar);
		MenuButton *button = memnew(MenuButton);
		button->set_size(Size2(50, 20));
		bar->add_child(button);
		PopupMenu *popup = button->get_popup();
		popup->add_item("one");
		popup->set_size(Size2(100, 100));
		t->mouse_button(Point2(10, 10), true);
		t->mouse_button(Point2(10, 10), false);
		EXPECT_TRUE(popup->is_visible());
		// A click in the frame the popup opened in keeps it open.
		EngineFrameStepper::draw_frame(engine);
		Node *victim = p_victim(button, bar);
		t->arm(popup, "popup_hide", 0, victim, false);
		const ObjectID id = victim->get_instance_id();
		t->mouse_button(Point2(300, 300), true);
		t->mouse_button(Point2(300, 300), false);
		return id;
	};
}

// A Tree of a root item and two children, a game script selecting or
// folding one from its process step; the handler frees the item or the
// tree.
std::function<ObjectID(HandlerFreesRow *)> tree_item_handler(const char *p_signal, bool p_fold, bool p_free_tree, Tree::SelectMode p_mode) {
	return [=](HandlerFreesRow *t) -> ObjectID {
		Tree *tree_control = memnew(Tree);
		tree_control->set_size(Size2(200, 200));
		tree_control->set_select_mode(p_mode);
		t->root()->add_child(tree_control);
		TreeItem *top = tree_control->create_item();
		TreeItem *first = tree_control->create_item(top);
		tree_control->create_item(first);
		tree_control->create_item(top);
		Node *driver = memnew(Node);
		driver->set_script(script(ITEM_DRIVER).get_ref_ptr());
		t->root()->add_child(driver);
		TreeItem *item = p_fold ? first : first;
		driver->set("item", item);
		driver->set("fold", p_fold);
		const ObjectID item_id = item->get_instance_id();
		const ObjectID tree_id = tree_control->get_instance_id();
		t->arm(tree_control, p_signal, std::string(p_signal) == "item_collapsed" ? 1 : 0, p_free_tree ? tree_control : nullptr, false);
		if (!p_free_tree) {
			// An item is no node: the freer is told to free it by value.
			t->freer->set("victim", Variant(item));
		}
		t->step();
		if (ObjectDB::get_instance(driver->get_instance_id())) {
			memdelete(driver);
		}
		return p_free_tree ? tree_id : item_id;
	};
}

// A 2D notifier under a parent; the "viewport_entered" handler frees the
// parent as the world's walk tells the notifier.
ObjectID notifier_2d_parent_freed(HandlerFreesRow *t) {
	Node2D *parent = memnew(Node2D);
	t->root()->add_child(parent);
	VisibilityNotifier2D *notifier = memnew(VisibilityNotifier2D);
	notifier->set_position(Vector2(100, 100));
	parent->add_child(notifier);
	// A second notifier the same walk tells after the first.
	VisibilityNotifier2D *other = memnew(VisibilityNotifier2D);
	other->set_position(Vector2(120, 100));
	parent->add_child(other);
	t->arm(notifier, "viewport_entered", 1, parent, false);
	const ObjectID id = parent->get_instance_id();
	t->step();
	return id;
}

// A sub-viewport with its own world, a camera and a notifier under a
// parent; the handler of p_signal frees the node p_victim picks.
std::function<ObjectID(HandlerFreesRow *)> notifier_3d(const char *p_signal, std::function<Node *(Viewport *, Camera *, Spatial *)> p_victim) {
	return [=](HandlerFreesRow *t) -> ObjectID {
		Viewport *sub = memnew(Viewport);
		sub->set_size(Size2(64, 64));
		sub->set_use_own_world(true);
		t->root()->add_child(sub);
		Camera *camera = memnew(Camera);
		sub->add_child(camera);
		camera->make_current();
		Spatial *parent = memnew(Spatial);
		sub->add_child(parent);
		for (int i = 0; i < 2; i++) {
			VisibilityNotifier *notifier = memnew(VisibilityNotifier);
			notifier->set_translation(Vector3(float(i), 0, -10));
			parent->add_child(notifier);
			if (i == 0) {
				t->arm(notifier, p_signal, std::string(p_signal) == "camera_entered" ? 1 : 0, p_victim(sub, camera, parent), false);
			}
		}
		Node *victim = Object::cast_to<Node>(t->freer->get("victim"));
		const ObjectID id = victim->get_instance_id();
		// The world's pass runs once per physics frame.
		t->tree->iteration(1.0f / 60);
		return id;
	};
}

// An Area2D inside a sub-viewport that picks; its handler of p_signal frees
// the sub-viewport's parent or takes the sub-viewport out of the tree.
std::function<ObjectID(HandlerFreesRow *)> picked_in_sub_viewport(const char *p_signal, bool p_remove_only) {
	return [=](HandlerFreesRow *t) -> ObjectID {
		OnePickServer2D physics;
		Node *holder = memnew(Node);
		t->root()->add_child(holder);
		Viewport *sub = memnew(Viewport);
		sub->set_size(Size2(64, 64));
		sub->set_physics_object_picking(true);
		holder->add_child(sub);
		Area2D *area = memnew(Area2D);
		sub->add_child(area);
		physics.space.hit = area->get_instance_id();
		t->arm(area, p_signal, std::string(p_signal) == "input_event" ? 3 : 0, p_remove_only ? (Node *)sub : holder, p_remove_only);
		const ObjectID id = p_remove_only ? sub->get_instance_id() : holder->get_instance_id();
		// The events reach the sub-viewport as a game's script hands them
		// on, and its physics step picks.
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(Vector2(10, 10));
		mm->set_global_position(Vector2(10, 10));
		sub->unhandled_input(mm);
		sub->unhandled_input(mm);
		t->tree->iteration(1.0f / 60);
		if (p_remove_only && ObjectDB::get_instance(id)) {
			memdelete(sub);
		}
		physics.space.hit = 0;
		return p_remove_only ? 0 : id;
	};
}

std::vector<HandlerRow> handler_rows() {
	return {
		{ "popup_hide frees the popup", popup_closed_outside([](MenuButton *p_button, Control *) -> Node * { return p_button->get_popup(); }) },
		{ "popup_hide frees its MenuButton", popup_closed_outside([](MenuButton *p_button, Control *) -> Node * { return p_button; }) },
		{ "popup_hide frees the button's parent", popup_closed_outside([](MenuButton *, Control *p_bar) -> Node * { return p_bar; }) },
		{ "item_collapsed frees the item", tree_item_handler("item_collapsed", true, false, Tree::SELECT_SINGLE) },
		{ "item_collapsed frees the tree", tree_item_handler("item_collapsed", true, true, Tree::SELECT_SINGLE) },
		{ "cell_selected frees the item", tree_item_handler("cell_selected", false, false, Tree::SELECT_SINGLE) },
		{ "cell_selected frees the tree", tree_item_handler("cell_selected", false, true, Tree::SELECT_SINGLE) },
		{ "item_selected frees the item", tree_item_handler("item_selected", false, false, Tree::SELECT_SINGLE) },
		{ "item_selected frees the tree", tree_item_handler("item_selected", false, true, Tree::SELECT_SINGLE) },
		{ "item_selected of a row frees the tree", tree_item_handler("item_selected", false, true, Tree::SELECT_ROW) },
		{ "VisibilityNotifier2D viewport_entered frees the parent", notifier_2d_parent_freed },
		{ "VisibilityNotifier camera_entered frees the parent", notifier_3d("camera_entered", [](Viewport *, Camera *, Spatial *p_parent) -> Node * { return p_parent; }) },
		{ "VisibilityNotifier camera_entered frees the camera", notifier_3d("camera_entered", [](Viewport *, Camera *p_camera, Spatial *) -> Node * { return p_camera; }) },
		{ "VisibilityNotifier camera_entered frees the viewport", notifier_3d("camera_entered", [](Viewport *p_sub, Camera *, Spatial *) -> Node * { return p_sub; }) },
		{ "VisibilityNotifier screen_entered frees the parent", notifier_3d("screen_entered", [](Viewport *, Camera *, Spatial *p_parent) -> Node * { return p_parent; }) },
		{ "VisibilityNotifier screen_entered frees the camera", notifier_3d("screen_entered", [](Viewport *, Camera *p_camera, Spatial *) -> Node * { return p_camera; }) },
		{ "VisibilityNotifier screen_entered frees the viewport", notifier_3d("screen_entered", [](Viewport *p_sub, Camera *, Spatial *) -> Node * { return p_sub; }) },
		{ "Area2D in a sub-viewport, input_event frees the viewport's parent", picked_in_sub_viewport("input_event", false) },
		{ "Area2D in a sub-viewport, mouse_entered frees the viewport's parent", picked_in_sub_viewport("mouse_entered", false) },
		{ "Area2D in a sub-viewport, input_event takes the viewport out", picked_in_sub_viewport("input_event", true), true },
		{ "Area2D in a sub-viewport, mouse_entered takes the viewport out", picked_in_sub_viewport("mouse_entered", true), true },
	};
}

TEST_P(HandlerFreesRow, TheEngineGoesOnWithWhatTheHandlerLeft) {
	const HandlerRow &row = GetParam();
	const ObjectID victim = row.run(this);
	EXPECT_EQ(fired(), 1);
	if (victim) {
		EXPECT_EQ(ObjectDB::get_instance(victim), nullptr);
	}
	run_on();
}

INSTANTIATE_TEST_SUITE_P(Rows, HandlerFreesRow, ::testing::ValuesIn(handler_rows()),
		[](const ::testing::TestParamInfo<HandlerRow> &p_info) {
			std::string name;
			for (const char *c = p_info.param.what; *c; c++) {
				name += isalnum((unsigned char)*c) ? *c : '_';
			}
			return name;
		});

// A game's script on a tree's row frees another row, the parent or the
// tree as it hears of its own free, while the tree clears its rows (from a
// script's call of clear() or from the engine's own). Every row goes, once:
// none is skipped and left alive with a freed parent, and the tree goes on
// with nothing freed under it.
const char *const ROW_FREER =
		"extends Object\n"
		"var victim\n"
		"func _notification(what):\n"
		"\tif what == NOTIFICATION_PREDELETE and victim != null:\n"
		"\t\tvar v = victim\n"
		"\t\tvictim = null\n"
		"\t\tv.free()\n";

// The fixture's scene and script language, for a test of its own.
class TreeRowScriptTest : public HandlerFreesRow {};

TEST_F(TreeRowScriptTest, AScriptOnARowFreeingRowsAsItGoesLeavesNoRowBehind) {
	struct Case {
		const char *row;
		const char *victim;
	};
	// root: a, b(b1, b2), c, d
	const Case cases[] = {
		{ "a", "b" }, { "a", "c" }, { "a", "d" }, { "b", "a" }, { "b", "c" }, { "b1", "b2" }, { "b1", "d" },
		{ "c", "b" }, { "d", "a" }, { "b", "root" }, { "b1", "b" }, { "a", "tree" }, { "b2", "tree" }, { "d", "tree" },
	};
	const Ref<ROVozazu> row_freer = script(ROW_FREER);
	for (bool from_script : { false, true }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(from_script ? "a script's clear(), " : "the engine's clear(), ") + c.row + " frees " + c.victim);
			Tree *tree_control = memnew(Tree);
			root()->add_child(tree_control);
			std::map<std::string, TreeItem *> rows;
			rows["root"] = tree_control->create_item();
			for (const char *name : { "a", "b", "c", "d" }) {
				rows[name] = tree_control->create_item(rows["root"]);
			}
			for (const char *name : { "b1", "b2" }) {
				rows[name] = tree_control->create_item(rows["b"]);
			}
			std::vector<ObjectID> ids;
			for (const auto &r : rows) {
				r.second->set_text(0, String::utf8(r.first.c_str()));
				ids.push_back(r.second->get_instance_id());
			}
			TreeItem *row = rows[c.row];
			row->set_script(row_freer.get_ref_ptr());
			Object *victim = std::string(c.victim) == "tree" ? static_cast<Object *>(tree_control) : rows[c.victim];
			row->set("victim", Variant(victim));
			const ObjectID tree_id = tree_control->get_instance_id();
			if (from_script) {
				tree_control->call("clear");
			} else {
				tree_control->clear();
			}
			for (ObjectID id : ids) {
				EXPECT_EQ(ObjectDB::get_instance(id), nullptr) << "every row goes";
			}
			if (std::string(c.victim) == "tree") {
				EXPECT_EQ(ObjectDB::get_instance(tree_id), nullptr);
			} else {
				ASSERT_NE(ObjectDB::get_instance(tree_id), nullptr);
				EXPECT_EQ(tree_control->get_root(), nullptr);
				EXPECT_EQ(tree_control->get_selected(), nullptr);
				// The tree goes on: new rows, a frame, then its own free.
				tree_control->create_item()->set_text(0, "again");
				step();
				memdelete(tree_control);
			}
			run_on();
		}
	}
}

} // namespace handler_frees_row_test
