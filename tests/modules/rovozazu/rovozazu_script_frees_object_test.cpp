/*
 * Checks how engine calls end when a script frees the object they are working on: what the call
 * answers, which errors it reports, and that the object is gone. A row pairs a description with a
 * closure that builds its own nodes, sets off one engine path and returns the id of the freed
 * object, or 0 when it has made its own checks. One test body runs the rows under a report capture
 * and compares the messages exactly. Picking rows use small physics servers that always name one
 * chosen object as the hit. A last test covers loops over siblings, where the child after the
 * freed one must still be visited once.
 */
#include "core/bind/file_bind.h"
#include "core/engine.h"
#include "core/io/marshalls.h"
#include "core/io/resource_saver.h"
#include "core/os/input_event.h"
#include "core/variant_parser.h"
#include "modules/rovozazu/rovozazu.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/canvas_test_util.h"
#include "scene/3d/area.h"
#include "scene/3d/baked_lightmap.h"
#include "scene/3d/camera.h"
#include "scene/3d/gi_probe.h"
#include "scene/animation/tween.h"
#include "scene/gui/control.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/theme.h"
#include "scene/resources/world.h"

#include "rovozazu_scene_suite.h"

#include "support/project_dir_scope.h"
#include "support/recording_physics_2d_server.h"
#include "support/recording_physics_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// A game's script frees its own object from a callback the engine runs on
// it (a setter, _init, an input callback, a property listing or read),
// and the engine code that ran the callback goes on with the object. Run on
// the ASan build, a row whose engine code read the object after its free
// is a use after free.

// Named, as the test batch builds this file together with the others.
namespace script_frees_object_test {

using namespace tandu_test;

// Every pointer event hits the one object the test chose, in 2D and 3D.
class OnePickSpace2D : public EmptyPhysics2DDirectSpaceState {
	TDCLASS(OnePickSpace2D, EmptyPhysics2DDirectSpaceState);

public:
	// 0 means nothing is under the pointer. The rows set it to an object's id for a hit and back
	// to 0 to make the pointer leave that object.
	ObjectID hit = 0;

	int intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) override {
		// Only the query for canvas id 0 gets the hit, so a pick that asks about several canvases
		// finds the object once. The p_result_max test guards the write to r_results[0] below.
		if (!hit || p_canvas_instance_id != 0 || p_result_max < 1) {
			return 0;
		}
		r_results[0].collider_id = hit;
		// Looked up from the id at each query rather than kept as a pointer, so an object freed
		// since the last query comes out as null.
		r_results[0].collider = ObjectDB::get_instance(hit);
		r_results[0].shape = 0;
		return 1;
	}
};

// The frame calls do nothing, so stepping the tree runs its picking without any simulation. The
// space is a member, so the pointer handed out below lasts as long as the server does.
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
	// The RID is ignored: whichever world is asked about, the answer comes from the one space
	// whose hit the test sets.
	Physics2DDirectSpaceState *space_get_direct_state(RID p_space) override { return &space; }
};

class OnePickSpace3D : public PhysicsDirectSpaceState {
	TDCLASS(OnePickSpace3D, PhysicsDirectSpaceState);

public:
	ObjectID hit = 0;

	// The ray itself is not looked at, so where the camera and the area stand makes no difference.
	// With hit at 0 the result is left untouched and the ray counts as a miss.
	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_ray) override {
		if (!hit) {
			return false;
		}
		r_result.collider_id = hit;
		r_result.collider = ObjectDB::get_instance(hit);
		r_result.shape = 0;
		return true;
	}
};

class OnePickServer3D : public LoggingPhysicsServer {
	TDCLASS(OnePickServer3D, LoggingPhysicsServer);

public:
	OnePickSpace3D space;

	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }
	PhysicsDirectSpaceState *space_get_direct_state(RID p_space) override { return &space; }
};

// Compiles a script from its source text. A failed compile is recorded with the source, but the
// script is still returned and the row goes on: gtest's ASSERT macros cannot be used in a function
// that returns a value.
Ref<ROVozazu> script(const char *p_source) {
	Ref<ROVozazu> s;
	s.instance();
	s->set_source_code(String::utf8(p_source));
	EXPECT_EQ(s->reload(), OK) << p_source;
	return s;
}

// A scene of "Root" and its child "Foe": the script on the one named,
// with "hp" set to 7 when the script has it.
Ref<PackedScene> scene_with(const Ref<ROVozazu> &p_script, bool p_on_root) {
	Node *root = memnew(Node);
	root->set_name("Root");
	Node *foe = memnew(Node);
	foe->set_name("Foe");
	root->add_child(foe);
	// pack() stores only nodes owned by the root it is given, so without an owner Foe would be
	// missing from the scene.
	foe->set_owner(root);
	Node *scripted = p_on_root ? root : foe;
	// The script goes on after the names are set. SETTER_FREES and INIT_FREES free a node whose
	// name is empty, so in the other order the node would be freed here instead of when the scene
	// is instanced.
	scripted->set_script(p_script.get_ref_ptr());
	// 7 differs from the exported default of 1, so the scene stores the value and has to run the
	// setter when it is instanced.
	scripted->set("hp", 7);
	Ref<PackedScene> scene;
	scene.instance();
	EXPECT_EQ(scene->pack(root), OK);
	memdelete(root);
	return scene;
}

// Declared ahead because the two types need each other: the fixture takes a FreedRow as its
// parameter, and a FreedRow holds a function that takes the fixture.
struct FreedRow;

class ROVozazuScriptFreesObject : public CanvasTreeTest, public ::testing::WithParamInterface<FreedRow> {
protected:
	// Must stay above project, which is built from its path. Members are destroyed in reverse
	// order, so the project scope ends before the directory goes.
	TempDir dir;
	ProjectDirScope project{ dir.path() };

	// gtest runs this pair once per suite, not once per row. The sibling suite further down
	// inherits them, so it gets a start and a stop of its own.
	static void SetUpTestSuite() { start_rovozazu_for_scenes(); }
	static void TearDownTestSuite() { stop_rovozazu_for_scenes(); }

public:
	using CanvasTreeTest::root;
	using CanvasTreeTest::tree;

	Ref<InputEvent> motion(const Vector2 &p_at) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(p_at);
		mm->set_global_position(p_at);
		return mm;
	}
	// Queues the event as the unhandled-input pass does and runs one physics
	// step, which picks.
	void pick(const Ref<InputEvent> &p_event) {
		root()->unhandled_input(p_event);
		tree->iteration(1.0 / 60);
	}
	// The GUI's events, as the tree's input pass hands them on.
	void button(const Point2 &p_at, bool p_pressed) {
		// Unlike pick(), this needs no step of the tree afterwards: callers check the result as
		// soon as input_event returns.
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(1);
		mb->set_pressed(p_pressed);
		mb->set_position(p_at);
		mb->set_global_position(p_at);
		tree->input_event(mb);
	}
	void move(const Point2 &p_at) { tree->input_event(motion(p_at)); }
};

// The scripts. A node without a name is one being made (instanced, copied
// or parsed: the name comes after its properties), so a setter or _init
// frees only those, and the original keeps its script and value.
const char *const SETTER_FREES = "extends Node\nexport var hp = 1 setget set_hp\nfunc set_hp(v):\n\thp = v\n\tif get_name() == \"\":\n\t\tfree()\n";
// Differs from SETTER_FREES in timing: the object goes while its script is being attached, before
// any stored property has been set on it.
const char *const INIT_FREES = "extends Node\nexport var hp = 1\nfunc _init():\n\tif get_name() == \"\":\n\t\tfree()\n";
// Frees the object as its properties are being listed, so the caller is left with a list but no
// object to read the values from.
const char *const LISTING_FREES = "extends Object\nexport var hp = 1\nfunc _get_property_list():\n\tfree()\n\treturn []\n";
// Frees the object at the first read that reaches _get. The null answer leaves the reader with
// neither an object nor a value.
const char *const READ_FREES = "extends Object\nexport var hp = 1\nfunc _get(p_name):\n\tfree()\n\treturn null\n";
// A read or a method that answers, having freed the object.
const char *const READ_ANSWERS_FREES = "extends Object\nfunc _get(p_name):\n\tfree()\n\treturn 1.0\n";
// Answers an ordinary number after the free, so the caller cannot tell from the returned value
// that the object is gone.
const char *const METHOD_FREES = "extends Object\nfunc where():\n\tfree()\n\treturn 1.0\n";
// A node that frees itself when the engine asks it for its meshes, and one
// that frees itself on a notification.
const char *const MESHES_FREE = "extends Spatial\nfunc get_meshes():\n\tfree()\n\treturn []\nfunc get_bake_meshes():\n\tfree()\n\treturn []\n";
// Freeing a node that is in the tree makes it leave the world as well, so the same notice arrives
// again inside free(). The going flag keeps that second notice from calling free() once more.
const char *const WORLD_EXIT_FREES = "extends Spatial\nvar going = false\nfunc _notification(what):\n\tif what == NOTIFICATION_EXIT_WORLD and not going:\n\t\tgoing = true\n\t\tfree()\n";
const char *const DRAG_END_FREES = "extends Control\nfunc _notification(what):\n\tif what == NOTIFICATION_DRAG_END:\n\t\tfree()\n";
// An open menu whose close frees the node it names.
const char *const MENU_CLOSE_FREES = "extends PopupMenu\nvar freed\nfunc _notification(what):\n\tif what == NOTIFICATION_MODAL_CLOSE and freed:\n\t\tvar f = freed\n\t\tfreed = null\n\t\tf.free()\n";
// A node that frees itself when it is read in the tree: a copy's source.
const char *const READ_IN_TREE_FREES = "extends Node\nfunc _get(p_name):\n\tif is_inside_tree():\n\t\tfree()\n\treturn null\n";
// An object a Tween eases, and one whose method frees the other object.
const char *const EASED = "extends Object\nvar speed = 0.0\nfunc put(v):\n\tspeed = v\n";
// The freed object is not the one being called: other is filled in by the tweened factory below,
// through set("other", freed).
const char *const METHOD_FREES_OTHER = "extends Object\nvar other\nfunc where():\n\tother.free()\n\treturn 1.0\n";

struct FreedRow {
	// Also the source of the gtest name built at the end of the rows, so two rows must still
	// differ once punctuation is dropped.
	const char *what;
	// Runs the engine code that sets the script off and checks what it
	// gave; returns the id of the object the script freed.
	std::function<ObjectID(ROVozazuScriptFreesObject *)> run;
	// The reports, in order.
	std::vector<std::string> reports;
};

// gtest finds this by argument lookup, so it has to be in the namespace of FreedRow. With it a
// failing row prints its description instead of raw bytes.
void PrintTo(const FreedRow &p_row, std::ostream *r_out) {
	*r_out << p_row.what;
}

// The rows, each its own test so that one that fails on the ASan build
// leaves the others to run.
std::vector<FreedRow> freed_rows() {
	// The node a scene or a copy would make is freed: the caller gets none.
	auto instanced = [](const char *p_source, bool p_on_root) {
		// The closure runs long after this function has returned, so it captures by value. Copying
		// the char pointer is enough, as the sources are string constants that live for the whole
		// run.
		return [p_source, p_on_root](ROVozazuScriptFreesObject *) -> ObjectID {
			const Ref<PackedScene> scene = scene_with(script(p_source), p_on_root);
			// Counted once the scene and script exist, so only what instance() makes can change
			// it. Equal counts show that the freed node's parent or child was not left behind
			// either. The row returns 0 because no node was ever handed out to take an id from.
			const int before = ObjectDB::get_object_count();
			EXPECT_EQ(scene->instance(), nullptr);
			EXPECT_EQ(ObjectDB::get_object_count(), before);
			return 0;
		};
	};
	auto encoded = [](const char *p_source, std::function<void(Object *)> p_encode) {
		return [p_source, p_encode](ROVozazuScriptFreesObject *) -> ObjectID {
			Object *o = memnew(Object);
			o->set_script(script(p_source).get_ref_ptr());
			// Without a script instance the encoder would never run the script, and the row would
			// fail later for a reason that is hard to see.
			EXPECT_TRUE(o->get_script_instance());
			// Read before the call, since o may not be touched after it. There is no memdelete
			// here because the script has already freed the object.
			const ObjectID id = o->get_instance_id();
			p_encode(o);
			return id;
		};
	};
	auto picked_2d = [](const char *p_callback, bool p_enter_first) {
		return [p_callback, p_enter_first](ROVozazuScriptFreesObject *t) -> ObjectID {
			OnePickServer2D physics;
			Area2D *area = memnew(Area2D);
			t->root()->add_child(area);
			// p_callback holds the name and the parameter list. "_mouse_enter()" gives "extends
			// Area2D\nfunc _mouse_enter():\n\tfree()\n". The temporary string lives until the end
			// of the whole statement, so the pointer is good while script() reads it.
			area->set_script(script((std::string("extends Area2D\nfunc ") + p_callback + ":\n\tfree()\n").c_str()).get_ref_ptr());
			const ObjectID id = area->get_instance_id();
			t->root()->set_physics_object_picking(true);
			physics.space.hit = id;
			t->pick(t->motion(Vector2(10, 10)));
			// An exit needs an enter first. The first pick makes the area the object under the
			// pointer, and with hit back at 0 the second pick finds nothing, so the viewport tells
			// the area that the pointer left. For the other callbacks the first pick has already
			// freed it.
			if (p_enter_first) {
				physics.space.hit = 0;
				t->pick(t->motion(Vector2(20, 20)));
			}
			return id;
		};
	};
	auto picked_3d = [](const char *p_callback, bool p_enter_first) {
		return [p_callback, p_enter_first](ROVozazuScriptFreesObject *t) -> ObjectID {
			OnePickServer3D physics;
			// 3D picking casts its ray from the viewport's current camera. With no camera there is
			// no ray and the area's callback would not run.
			Camera *camera = memnew(Camera);
			t->root()->add_child(camera);
			camera->make_current();
			Area *area = memnew(Area);
			t->root()->add_child(area);
			area->set_script(script((std::string("extends Area\nfunc ") + p_callback + ":\n\tfree()\n").c_str()).get_ref_ptr());
			const ObjectID id = area->get_instance_id();
			t->root()->set_physics_object_picking(true);
			physics.space.hit = id;
			t->pick(t->motion(Vector2(10, 10)));
			if (p_enter_first) {
				physics.space.hit = 0;
				t->pick(t->motion(Vector2(20, 20)));
			}
			// The camera is still a child of the root, while the physics server is a local that
			// ends at the return, so the camera has to go first. The area was already freed by its
			// script.
			memdelete(camera);
			return id;
		};
	};
	// A Tween call given an object whose script frees it as the call reads
	// it, and a second object (which an "other" of its script names): the
	// call adds nothing.
	auto tweened = [](const char *p_freed, const char *p_kept, std::function<bool(Tween *, Object *, Object *)> p_add) {
		// p_add receives the object that will be freed and the one that survives, in that order.
		// Each row's lambda decides which of them is the eased object and which is the target or
		// initial object.
		return [p_freed, p_kept, p_add](ROVozazuScriptFreesObject *) -> ObjectID {
			Object *freed = memnew(Object);
			freed->set_script(script(p_freed).get_ref_ptr());
			Object *kept = memnew(Object);
			kept->set_script(script(p_kept).get_ref_ptr());
			// Only METHOD_FREES_OTHER has a member named other. EASED has none, so for the
			// remaining rows this changes nothing.
			kept->set("other", freed);
			const ObjectID id = freed->get_instance_id();
			Tween *tween = memnew(Tween);
			EXPECT_FALSE(p_add(tween, freed, kept));
			// The rows ask for a duration of 1, so an entry stored in spite of the false answer
			// would show as a runtime above 0.
			EXPECT_EQ(tween->get_runtime(), 0.0f);
			// The tween goes before the object it was given. freed is not deleted here, as a
			// script has done that during the call.
			memdelete(tween);
			memdelete(kept);
			return id;
		};
	};
	auto tween_freed = [](const char *p_scope, const char *p_call, const char *p_role, const char *p_key) {
		// Joins the failed condition and its explanation as one report. p_scope is the variable
		// named in the condition and p_role the word used for it in the text: "initial_call_out"
		// and "initial object" belong together, as do "target_call_out" and "target".
		return std::string("Condition ' ") + p_scope + ".freed() ' is true. returned: false Tween." + p_call + ": the " + p_role + " for \"" + p_key + "\" was freed by a script while it was read; nothing is added.";
	};
	// A menu bar of two buttons that switch on hover, the first one's menu
	// open and its close freeing the node p_freed picks; the pointer then
	// moves onto the second. Returns the freed node's id.
	auto switched = [](std::function<Node *(MenuButton *, MenuButton *)> p_freed) {
		return [p_freed](ROVozazuScriptFreesObject *t) -> ObjectID {
			Engine engine;
			t->root()->set_attach_to_screen_rect(Rect2(Point2(), t->root()->get_size()));
			Control *bar = memnew(Control);
			bar->set_size(Size2(400, 20));
			t->root()->add_child(bar);
			MenuButton *buttons[2];
			for (int i = 0; i < 2; i++) {
				buttons[i] = memnew(MenuButton);
				// The buttons cover x from 0 to 50 and from 60 to 110, both with y from 0 to 20.
				// The click at (10, 10) therefore lands on the first and the move to (70, 10) on
				// the second.
				buttons[i]->set_position(Point2(60 * i, 0));
				buttons[i]->set_size(Size2(50, 20));
				buttons[i]->set_switch_on_hover(true);
				buttons[i]->get_popup()->set_size(Size2(100, 200));
				bar->add_child(buttons[i]);
			}
			PopupMenu *open = buttons[0]->get_popup();
			open->set_script(script(MENU_CLOSE_FREES).get_ref_ptr());
			// Chosen once both buttons exist, because p_freed may pick the open menu itself or the
			// button that the pointer moves to.
			Node *freed = p_freed(buttons[0], buttons[1]);
			open->set("freed", freed);
			const ObjectID id = freed->get_instance_id();
			// Taken apart from id, because the second button is the freed node in one row and
			// survives in the other. The check after the move uses this id to tell which case it
			// is in.
			const ObjectID next = buttons[1]->get_instance_id();
			// The menu belongs to its button and goes with it, so this pointer may be used only
			// while the button still exists. The comparison below looks the button up first.
			PopupMenu *next_menu = buttons[1]->get_popup();
			t->button(Point2(10, 10), true);
			t->button(Point2(10, 10), false);
			// Press and release must leave the first menu open on top of the modal stack.
			// Otherwise the move would have no menu to close and MENU_CLOSE_FREES would not run.
			EXPECT_EQ(t->root()->get_modal_stack_top(), open);
			t->move(Point2(70, 10));
			// The next menu opens, unless its button went.
			EXPECT_EQ(t->root()->get_modal_stack_top(), ObjectDB::get_instance(next) ? next_menu : nullptr);
			// Deletes whatever is left under the bar. A node freed by the script has already left
			// its parent, so it is not deleted twice.
			memdelete(bar);
			return id;
		};
	};
	const Tween::TransitionType L = Tween::TRANS_LINEAR;
	const Tween::EaseType I = Tween::EASE_IN;

	auto to_bytes = [](Object *p_object) {
		// With no buffer encode_variant only measures the length. That pass already lists and
		// reads the properties, so the free happens and the error is returned without a byte being
		// written.
		int len = 0;
		EXPECT_NE(encode_variant(p_object, nullptr, len, true), OK);
	};

	// The scripts free only a node with an empty name, so the name in the report has to come from
	// the scene's data and not from the node. A scene without a path is called unsaved; the row
	// that saves its scene expects a file and line there instead.
	const std::string child_freed = "Node \"Foe\" (an unsaved scene) was freed by its script while it was being made; the scene is not instanced.";
	const std::string root_freed = "Node \"Root\" (an unsaved scene) was freed by its script while it was being made; the scene is not instanced.";
	const std::string copy_freed = "The copy of node 'Foe' was freed by its script while it was being made; the node is not copied.";
	const std::string written = "An object of class Object was freed by its script while it was being written; the rest of its properties are left out.";
	const std::string encoded_report = "An object of class Object was freed by its script while it was being encoded; the value is not encoded.";
	return {
		{ "a scene's node whose exported setter frees it", instanced(SETTER_FREES, false), { child_freed } },
		{ "a scene's root whose exported setter frees it", instanced(SETTER_FREES, true), { root_freed } },
		{ "a scene's node whose _init frees it", instanced(INIT_FREES, false), { child_freed } },
		{ "a scene's root whose _init frees it", instanced(INIT_FREES, true), { root_freed } },
		{ "change_scene_to a scene whose node's setter frees it",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					EXPECT_EQ(t->tree->change_scene_to(scene_with(script(SETTER_FREES), false)), ERR_CANT_CREATE);
					// Runs anything the call put off to the message queue, so that a scene change
					// still waiting there would be seen by the next check.
					MessageQueue::get_singleton()->flush();
					EXPECT_EQ(t->tree->get_current_scene(), nullptr);
					return 0;
				},
				{ child_freed, "Condition ' !new_scene ' is true. returned: ERR_CANT_CREATE" } },
		{ "change_scene to a saved scene whose node's setter frees it",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					Ref<ROVozazu> s = script(SETTER_FREES);
					EXPECT_EQ(ResourceSaver::save("res://foe.tu", s), OK);
					// With a path of its own the script is saved in the scene as a reference and
					// not as embedded text. The line number expected in the report, level.tscn:7,
					// depends on that layout.
					s->set_path("res://foe.tu");
					EXPECT_EQ(ResourceSaver::save("res://level.tscn", scene_with(s, false)), OK);
					EXPECT_EQ(t->tree->change_scene("res://level.tscn"), ERR_CANT_CREATE);
					MessageQueue::get_singleton()->flush();
					EXPECT_EQ(t->tree->get_current_scene(), nullptr);
					return 0;
				},
				{ "Node \"Foe\" (res://level.tscn:7) was freed by its script while it was being made; the scene is not instanced.", "Condition ' !new_scene ' is true. returned: ERR_CANT_CREATE" } },
		{ "duplicate() whose copy's setter frees the copy",
				[](ROVozazuScriptFreesObject *) -> ObjectID {
					Node *foe = memnew(Node);
					foe->set_name("Foe");
					foe->set_script(script(SETTER_FREES).get_ref_ptr());
					foe->set("hp", 7);
					// foe is already counted here, so equal counts mean that the original is still
					// there and nothing of the copy is.
					const int before = ObjectDB::get_object_count();
					EXPECT_EQ(foe->duplicate(), nullptr);
					EXPECT_EQ(ObjectDB::get_object_count(), before);
					// The original has a name, so the setter stored 7 and did not free it. The
					// value shows that the failed copy left the original as it was.
					EXPECT_EQ(int(foe->get("hp")), 7);
					memdelete(foe);
					return 0;
				},
				{ copy_freed } },
		{ "Script.new() whose _init frees the object",
				[](ROVozazuScriptFreesObject *) -> ObjectID {
					Ref<ROVozazu> s = script(INIT_FREES);
					const int before = ObjectDB::get_object_count();
					Variant::CallError ce;
					const Variant made = s->call("new", nullptr, 0, ce);
					// The caller must get nil rather than a Variant that still refers to the freed
					// object.
					EXPECT_EQ(made.get_type(), Variant::NIL);
					EXPECT_EQ(ObjectDB::get_object_count(), before);
					return 0;
				},
				{ "The object made by new() of script 'built-in' was freed by its _init()." } },
		{ "a 2D pick whose _input_event frees the object", picked_2d("_input_event(v, e, s)", false), {} },
		{ "a 2D pick whose _mouse_enter frees the object", picked_2d("_mouse_enter()", false), {} },
		{ "a 2D pick whose _mouse_exit frees the object", picked_2d("_mouse_exit()", true), {} },
		{ "a 3D pick whose _input_event frees the object", picked_3d("_input_event(c, e, p, n, s)", false), {} },
		{ "a 3D pick whose _mouse_enter frees the object", picked_3d("_mouse_enter()", false), {} },
		{ "a 3D pick whose _mouse_exit frees the object", picked_3d("_mouse_exit()", true), {} },
		{ "var2str of an object whose listing frees it", encoded(LISTING_FREES, [](Object *p_object) {
			 String text;
			 EXPECT_EQ(VariantWriter::write_to_string(p_object, text), OK);
			 // The listing freed the object before any property could be written, so only the
			 // class name and its comma remain. The text is still closed and the call still
			 // answers OK; the loss shows only in the report.
			 EXPECT_EQ(text, "Object(Object,)\n");
		 }),
				{ written } },
		{ "var2str of an object whose _get frees it", encoded(READ_FREES, [](Object *p_object) {
			 String text;
			 EXPECT_EQ(VariantWriter::write_to_string(p_object, text), OK);
			 // How many properties come out before a read reaches _get is not fixed here. Only the
			 // opening and the closing bracket are checked, so that a shortened object still ends
			 // properly.
			 EXPECT_TRUE(text.begins_with("Object(Object,")) << text.utf8().get_data();
			 EXPECT_TRUE(text.ends_with(")\n")) << text.utf8().get_data();
		 }),
				{ written } },
		{ "var2bytes(o, true) of an object whose listing frees it", encoded(LISTING_FREES, to_bytes), { encoded_report } },
		{ "var2bytes(o, true) of an object whose _get frees it", encoded(READ_FREES, to_bytes), { encoded_report } },
		{ "File.store_var(o, true) of an object whose _get frees it", encoded(READ_FREES, [](Object *p_object) {
			 Ref<_File> f;
			 f.instance();
			 EXPECT_EQ(f->open("res://var.bin", _File::WRITE), OK);
			 // Two reports follow from this one call: the encoder's own, then the failed check on
			 // its result.
			 f->store_var(p_object, true);
			 f->close();
		 }),
				{ encoded_report, "Condition ' err != OK ' is true." } },
		{ "Tween.interpolate_property of an object whose _get frees it", tweened(READ_ANSWERS_FREES, EASED, [=](Tween *p_tween, Object *p_freed, Object *) { return p_tween->interpolate_property(p_freed, NodePath("speed"), Variant(), 1.0, 1, L, I); }),
				{ tween_freed("object_call_out", "interpolate_property", "object", "speed") } },
		{ "Tween.interpolate_property of an object whose _get frees it and answers nothing", tweened(READ_FREES, EASED, [=](Tween *p_tween, Object *p_freed, Object *) { return p_tween->interpolate_property(p_freed, NodePath("speed"), 0.0, 1.0, 1, L, I); }),
				{ tween_freed("object_call_out", "interpolate_property", "object", "speed") } },
		{ "Tween.follow_property of an object whose _get frees it", tweened(READ_ANSWERS_FREES, EASED, [=](Tween *p_tween, Object *p_freed, Object *p_kept) { return p_tween->follow_property(p_freed, NodePath("speed"), Variant(), p_kept, NodePath("speed"), 1, L, I); }),
				{ tween_freed("object_call_out", "follow_property", "object", "speed") } },
		{ "Tween.follow_property of a target whose _get frees it", tweened(READ_ANSWERS_FREES, EASED, [=](Tween *p_tween, Object *p_freed, Object *p_kept) { return p_tween->follow_property(p_kept, NodePath("speed"), 0.0, p_freed, NodePath("pace"), 1, L, I); }),
				{ tween_freed("target_call_out", "follow_property", "target", "pace") } },
		{ "Tween.follow_method of a target whose method frees it", tweened(METHOD_FREES, EASED, [=](Tween *p_tween, Object *p_freed, Object *p_kept) { return p_tween->follow_method(p_kept, "put", 0.0, p_freed, "where", 1, L, I); }),
				{ tween_freed("target_call_out", "follow_method", "target", "where") } },
		{ "Tween.follow_method of a target whose method frees the object", tweened(EASED, METHOD_FREES_OTHER, [=](Tween *p_tween, Object *p_freed, Object *p_kept) { return p_tween->follow_method(p_freed, "put", 0.0, p_kept, "where", 1, L, I); }),
				{ tween_freed("object_call_out", "follow_method", "object", "put") } },
		{ "Tween.targeting_property of an object whose _get frees it", tweened(READ_ANSWERS_FREES, EASED, [=](Tween *p_tween, Object *p_freed, Object *p_kept) { return p_tween->targeting_property(p_freed, NodePath("pace"), p_kept, NodePath("speed"), 1.0, 1, L, I); }),
				{ tween_freed("object_call_out", "targeting_property", "object", "pace") } },
		{ "Tween.targeting_property of an initial object whose _get frees it", tweened(READ_ANSWERS_FREES, EASED, [=](Tween *p_tween, Object *p_freed, Object *p_kept) { return p_tween->targeting_property(p_kept, NodePath("speed"), p_freed, NodePath("pace"), 1.0, 1, L, I); }),
				{ tween_freed("initial_call_out", "targeting_property", "initial object", "pace") } },
		{ "Tween.targeting_method of an initial object whose method frees it", tweened(METHOD_FREES, EASED, [=](Tween *p_tween, Object *p_freed, Object *p_kept) { return p_tween->targeting_method(p_kept, "put", p_freed, "where", 1.0, 1, L, I); }),
				{ tween_freed("initial_call_out", "targeting_method", "initial object", "where") } },
		{ "a GI probe bake whose node frees itself in get_meshes",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					GIProbe *probe = memnew(GIProbe);
					t->root()->add_child(probe);
					Spatial *node = memnew(Spatial);
					t->root()->add_child(node);
					node->set_script(script(MESHES_FREE).get_ref_ptr());
					const ObjectID id = node->get_instance_id();
					// There is no result to compare, so the row rests on the node being gone
					// afterwards and on no error being reported.
					probe->bake(node);
					memdelete(probe);
					return id;
				},
				{} },
		{ "a lightmap bake whose node frees itself in get_bake_meshes",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					BakedLightmap *lightmap = memnew(BakedLightmap);
					// The bake looks for a place to save before it collects meshes. Without a
					// usable path it would stop early with another error and never call
					// get_bake_meshes.
					lightmap->set_image_path("res://");
					t->root()->add_child(lightmap);
					Spatial *node = memnew(Spatial);
					t->root()->add_child(node);
					node->set_script(script(MESHES_FREE).get_ref_ptr());
					const ObjectID id = node->get_instance_id();
					EXPECT_EQ(lightmap->bake(node), BakedLightmap::BAKE_ERROR_NO_MESHES);
					memdelete(lightmap);
					return id;
				},
				{} },
		{ "a menu switch whose open menu frees itself as it closes", switched([](MenuButton *p_open, MenuButton *) -> Node * { return p_open->get_popup(); }), {} },
		{ "a menu switch whose open menu frees the menu button switched to", switched([](MenuButton *, MenuButton *p_next) -> Node * { return p_next; }), {} },
		{ "a world change whose node frees itself as it leaves the world",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					Spatial *node = memnew(Spatial);
					t->root()->add_child(node);
					node->set_script(script(WORLD_EXIT_FREES).get_ref_ptr());
					const ObjectID id = node->get_instance_id();
					Ref<World> world;
					world.instance();
					// Giving the viewport a new world makes the 3D nodes below it leave the old
					// one, so the script frees its node while the viewport is still going through
					// them.
					t->root()->set_world(world);
					return id;
				},
				{} },
		{ "a drag's end whose control frees itself on its notice",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					Control *control = memnew(Control);
					t->root()->add_child(control);
					control->set_script(script(DRAG_END_FREES).get_ref_ptr());
					const ObjectID id = control->get_instance_id();
					// Starts a drag with 1 as its data and no preview, without any earlier mouse
					// press. The button release on the next line ends it and sends the notice that
					// the script waits for.
					control->force_drag(1, nullptr);
					t->button(Point2(300, 300), false);
					return id;
				},
				{} },
		{ "duplicate() of an instanced scene whose node frees itself when read",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					// Saved and loaded again so that the root carries the file of its scene, which
					// is what makes it an instanced scene to duplicate(). The script frees only
					// inside the tree, so packing, saving and instancing leave Foe alone.
					EXPECT_EQ(ResourceSaver::save("res://copied.tscn", scene_with(script(READ_IN_TREE_FREES), false)), OK);
					const Ref<PackedScene> scene = ResourceLoader::load("res://copied.tscn");
					Node *root = scene->instance();
					// From here on Foe is in the tree, and the next read that reaches its _get
					// frees it. That read comes from duplicate().
					t->root()->add_child(root);
					const ObjectID id = root->get_node(NodePath("Foe"))->get_instance_id();
					EXPECT_EQ(root->duplicate(), nullptr);
					memdelete(root);
					return id;
				},
				{ "Node 'Root' is not copied: a script freed it, or a node of it, while it was being copied." } },
		{ "str2var of Object() text whose script's setter frees the object",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					EXPECT_EQ(ResourceSaver::save("res://foe.tu", script(SETTER_FREES)), OK);
					VariantParser::StreamString ss;
					// The order of the properties matters. The script comes first, then hp runs
					// the setter on a node without a name and frees it, and pause_mode is still
					// left for the parser to deal with after the free.
					ss.text = "Object(Node,\"script\":Resource(\"res://foe.tu\"),\"hp\":7,\"pause_mode\":1)";
					Variant value;
					String error;
					int line = 0;
					const int before = ObjectDB::get_object_count();
					// The parser gives its failure through the return value and the error text,
					// not as a report, so this row's list of reports is empty.
					EXPECT_EQ(VariantParser::parse(&ss, value, error, line), ERR_PARSE_ERROR);
					EXPECT_EQ(std::string(error.utf8().get_data()), "The Object() of class Node was freed by its script while it was being read");
					EXPECT_EQ(ObjectDB::get_object_count(), before);
					return 0;
				},
				{} },
	};
}

// Rows of nodes whose script frees them as they enter the tree, added by
// engine code that goes on placing them.
std::vector<FreedRow> entering_rows() {
	const char *const READY_FREES = "extends Control\nfunc _ready():\n\tfree()\n";
	return {
		{ "add_child_below_node of a child whose _ready frees it",
				[READY_FREES](ROVozazuScriptFreesObject *t) -> ObjectID {
					Node *parent = memnew(Node);
					// The parent enters the tree first, so that the child's _ready runs inside
					// add_child_below_node, between adding the child and moving it to its place.
					t->root()->add_child(parent);
					Node *sibling = memnew(Node);
					parent->add_child(sibling);
					Control *child = memnew(Control);
					child->set_script(script(READY_FREES).get_ref_ptr());
					const ObjectID id = child->get_instance_id();
					parent->add_child_below_node(sibling, child);
					// Only the sibling is left: the freed child is no longer counted.
					EXPECT_EQ(parent->get_child_count(), 1);
					return id;
				},
				{} },
		{ "add_child_below_node of a child whose _ready frees the sibling",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					Node *parent = memnew(Node);
					t->root()->add_child(parent);
					Node *sibling = memnew(Node);
					parent->add_child(sibling);
					Control *child = memnew(Control);
					// get_child(0) is the sibling, as it was added first. The node that the new
					// child is to be placed after is thus gone by the time of the move.
					child->set_script(script("extends Control\nfunc _ready():\n\tget_parent().get_child(0).free()\n").get_ref_ptr());
					const ObjectID id = sibling->get_instance_id();
					parent->add_child_below_node(sibling, child);
					EXPECT_EQ(parent->get_child_count(), 1);
					EXPECT_EQ(parent->get_child(0), child);
					return id;
				},
				{} },
		{ "remove_and_skip of a node whose child's _enter_tree frees it under its new parent",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					Node *grand = memnew(Node);
					grand->set_name("Grand");
					t->root()->add_child(grand);
					Node *mid = memnew(Node);
					grand->add_child(mid);
					Node *child = memnew(Node);
					// _enter_tree runs twice. Under mid the parent's name is not "Grand" and the
					// child stays; when remove_and_skip hands it to grand the test is true and it
					// frees itself.
					child->set_script(script("extends Node\nfunc _enter_tree():\n\tif get_parent().get_name() == \"Grand\":\n\t\tfree()\n").get_ref_ptr());
					mid->add_child(child);
					// remove_and_skip carries over only children that have an owner; without this
					// line the child would stay under mid and its script would not free it.
					child->set_owner(grand);
					const ObjectID id = child->get_instance_id();
					mid->remove_and_skip();
					EXPECT_EQ(grand->get_child_count(), 0);
					// remove_and_skip takes mid out of the tree without freeing it, so it has to
					// be deleted here.
					memdelete(mid);
					return id;
				},
				{} },
		{ "force_drag with a preview whose _ready frees it",
				[READY_FREES](ROVozazuScriptFreesObject *t) -> ObjectID {
					Control *base = memnew(Control);
					t->root()->add_child(base);
					Control *preview = memnew(Control);
					preview->set_script(script(READY_FREES).get_ref_ptr());
					const ObjectID id = preview->get_instance_id();
					base->force_drag(1, preview);
					EXPECT_EQ(base->get_child_count(), 0);
					return id;
				},
				{} },
	};
}

// gtest calls this while it registers the tests, before the suite has started the script language.
// Building a row may therefore only put together text and closures; whatever needs the engine
// belongs inside run.
std::vector<FreedRow> all_rows() {
	std::vector<FreedRow> rows = freed_rows();
	for (const FreedRow &row : entering_rows()) {
		rows.push_back(row);
	}
	return rows;
}

TEST_P(ROVozazuScriptFreesObject, EngineCodeGoesOnWithTheObjectAndItIsGoneAfter) {
	const FreedRow &row = GetParam();
	// Created before the row runs, so it also catches reports from building the scene. An
	// unexpected extra message fails the comparison just as a missing one does.
	ReportCapture capture;
	const ObjectID id = row.run(this);
	EXPECT_EQ(capture.messages(), row.reports);
	// Rows that return 0 never had an id to give and have compared object counts or results
	// themselves.
	if (id) {
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

INSTANTIATE_TEST_SUITE_P(Rows, ROVozazuScriptFreesObject, ::testing::ValuesIn(all_rows()), [](const ::testing::TestParamInfo<FreedRow> &p_info) {
	// gtest names may hold only letters, digits and underscores. A run of other characters becomes
	// one underscore: "var2bytes(o, true) of an object whose _get frees it" turns into
	// "var2bytes_o_true_of_an_object_whose_get_frees_it".
	std::string name;
	for (const char *c = p_info.param.what; *c; c++) {
		// The cast is needed because isalnum is undefined for negative values, which a plain char
		// can hold.
		if (isalnum((unsigned char)*c)) {
			name += *c;
		} else if (!name.empty() && name.back() != '_') {
			name += '_';
		}
	}
	if (!name.empty() && name.back() == '_') {
		name.pop_back();
	}
	return name;
});

// A walk over a node's children that runs a script on each: the first
// child frees itself there, and the one after it is still reached, once.
struct SiblingWalkRow {
	const char *what;
	// Chooses Control or Spatial for the parent and both children. It has to agree with the
	// extends line of the two scripts, and with a walk that casts the parent to Control.
	bool controls;
	const char *frees;
	const char *counts;
	std::function<void(ROVozazuScriptFreesObject *, Node *)> walk;
};

// A class of its own, because gtest does not allow TEST_F and TEST_P in the same suite. It reuses
// the fixture's helpers but has no parameter, so GetParam may not be called here.
class ROVozazuScriptFreesSibling : public ROVozazuScriptFreesObject {};

TEST_F(ROVozazuScriptFreesSibling, TheChildAfterOneThatFreesItselfIsStillReached) {
	// One script serves the three 3D walks: leaving the world, get_meshes and get_bake_meshes all
	// add to told. Each row makes new nodes, so counts do not carry over from one walk to the
	// next.
	const char *const SPATIAL_COUNTS = "extends Spatial\nvar told = 0\nfunc _notification(what):\n\tif what == NOTIFICATION_EXIT_WORLD:\n\t\ttold += 1\nfunc get_meshes():\n\ttold += 1\n\treturn []\nfunc get_bake_meshes():\n\ttold += 1\n\treturn []\n";
	const char *const CONTROL_COUNTS = "extends Control\nvar told = 0\nfunc _notification(what):\n\tif what == NOTIFICATION_DRAG_END or what == NOTIFICATION_THEME_CHANGED:\n\t\ttold += 1\n";
	const char *const THEME_CHANGE_FREES = "extends Control\nfunc _notification(what):\n\tif what == NOTIFICATION_THEME_CHANGED:\n\t\tfree()\n";
	const SiblingWalkRow rows[] = {
		{ "a world change", false, WORLD_EXIT_FREES, SPATIAL_COUNTS, [](ROVozazuScriptFreesObject *t, Node *) {
			 Ref<World> world;
			 world.instance();
			 t->root()->set_world(world);
		 } },
		{ "a drag's end", true, DRAG_END_FREES, CONTROL_COUNTS, [](ROVozazuScriptFreesObject *t, Node *p_parent) {
			 Object::cast_to<Control>(p_parent)->force_drag(1, nullptr);
			 t->button(Point2(300, 300), false);
		 } },
		{ "a GI probe bake", false, MESHES_FREE, SPATIAL_COUNTS, [](ROVozazuScriptFreesObject *t, Node *p_parent) {
			 GIProbe *probe = memnew(GIProbe);
			 t->root()->add_child(probe);
			 probe->bake(p_parent);
			 memdelete(probe);
		 } },
		{ "a lightmap bake", false, MESHES_FREE, SPATIAL_COUNTS, [](ROVozazuScriptFreesObject *t, Node *p_parent) {
			 BakedLightmap *lightmap = memnew(BakedLightmap);
			 lightmap->set_image_path("res://");
			 t->root()->add_child(lightmap);
			 // The second child is asked as well but answers with an empty list, so the bake finds
			 // no meshes and ends with this error.
			 EXPECT_EQ(lightmap->bake(p_parent), BakedLightmap::BAKE_ERROR_NO_MESHES);
			 memdelete(lightmap);
		 } },
		{ "a theme change", true, THEME_CHANGE_FREES, CONTROL_COUNTS, [](ROVozazuScriptFreesObject *, Node *p_parent) {
			 Ref<Theme> theme;
			 theme.instance();
			 // Set on the parent only; the children get the notice because a theme change is
			 // passed down to them.
			 Object::cast_to<Control>(p_parent)->set_theme(theme);
		 } },
	};
	for (const SiblingWalkRow &row : rows) {
		SCOPED_TRACE(row.what);
		const bool gui = row.controls;
		Node *parent = gui ? (Node *)memnew(Control) : (Node *)memnew(Spatial);
		root()->add_child(parent);
		Node *first = gui ? (Node *)memnew(Control) : (Node *)memnew(Spatial);
		Node *second = gui ? (Node *)memnew(Control) : (Node *)memnew(Spatial);
		for (Node *child : { first, second }) {
			parent->add_child(child);
			// The bakes pass over a child that has no owner, so without this neither script would
			// be called in those two rows.
			child->set_owner(parent);
		}
		// Scripts go on once both children are in the tree, so notices sent while they enter
		// neither free the first nor add to the second's count.
		first->set_script(script(row.frees).get_ref_ptr());
		second->set_script(script(row.counts).get_ref_ptr());
		const ObjectID first_id = first->get_instance_id();
		row.walk(this, parent);
		EXPECT_EQ(ObjectDB::get_instance(first_id), nullptr);
		// Stops the test here if the second child is not the one left, as the next line reads from
		// it.
		ASSERT_EQ(parent->get_child_count(), 1);
		// When the first child leaves, the second moves from index 1 to index 0, so a loop that
		// simply went on to index 1 would miss it and told would be 0. A walk that started over
		// could reach it twice and give 2.
		EXPECT_EQ(int(second->get("told")), 1);
		memdelete(parent);
	}
}

} // namespace script_frees_object_test
