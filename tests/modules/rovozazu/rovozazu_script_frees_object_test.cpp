#include "core/bind/file_bind.h"
#include "core/io/marshalls.h"
#include "core/io/resource_saver.h"
#include "core/os/input_event.h"
#include "core/variant_parser.h"
#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/canvas_test_util.h"
#include "scene/3d/area.h"
#include "scene/3d/camera.h"
#include "scene/animation/tween.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/packed_scene.h"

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
	ObjectID hit = 0;

	int intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) override {
		if (!hit || p_canvas_instance_id != 0 || p_result_max < 1) {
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

class OnePickSpace3D : public PhysicsDirectSpaceState {
	TDCLASS(OnePickSpace3D, PhysicsDirectSpaceState);

public:
	ObjectID hit = 0;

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
	foe->set_owner(root);
	Node *scripted = p_on_root ? root : foe;
	scripted->set_script(p_script.get_ref_ptr());
	scripted->set("hp", 7);
	Ref<PackedScene> scene;
	scene.instance();
	EXPECT_EQ(scene->pack(root), OK);
	memdelete(root);
	return scene;
}

struct FreedRow;

class ROVozazuScriptFreesObject : public CanvasTreeTest, public ::testing::WithParamInterface<FreedRow> {
protected:
	TempDir dir;
	ProjectDirScope project{ dir.path() };

	static void SetUpTestSuite() {
		ensure_scene_types();
		register_rovozazu_types();
		ROVozazuLanguage::get_singleton()->init();
	}
	static void TearDownTestSuite() {
		unregister_rovozazu_types();
	}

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
};

// The scripts. A node without a name is one being made (instanced, copied
// or parsed: the name comes after its properties), so a setter or _init
// frees only those, and the original keeps its script and value.
const char *const SETTER_FREES = "extends Node\nexport var hp = 1 setget set_hp\nfunc set_hp(v):\n\thp = v\n\tif get_name() == \"\":\n\t\tfree()\n";
const char *const INIT_FREES = "extends Node\nexport var hp = 1\nfunc _init():\n\tif get_name() == \"\":\n\t\tfree()\n";
const char *const LISTING_FREES = "extends Object\nexport var hp = 1\nfunc _get_property_list():\n\tfree()\n\treturn []\n";
const char *const READ_FREES = "extends Object\nexport var hp = 1\nfunc _get(p_name):\n\tfree()\n\treturn null\n";
// A read or a method that answers, having freed the object.
const char *const READ_ANSWERS_FREES = "extends Object\nfunc _get(p_name):\n\tfree()\n\treturn 1.0\n";
const char *const METHOD_FREES = "extends Object\nfunc where():\n\tfree()\n\treturn 1.0\n";
// An object a Tween eases, and one whose method frees the other object.
const char *const EASED = "extends Object\nvar speed = 0.0\nfunc put(v):\n\tspeed = v\n";
const char *const METHOD_FREES_OTHER = "extends Object\nvar other\nfunc where():\n\tother.free()\n\treturn 1.0\n";

struct FreedRow {
	const char *what;
	// Runs the engine code that sets the script off and checks what it
	// gave; returns the id of the object the script freed.
	std::function<ObjectID(ROVozazuScriptFreesObject *)> run;
	// The reports, in order.
	std::vector<std::string> reports;
};

void PrintTo(const FreedRow &p_row, std::ostream *r_out) {
	*r_out << p_row.what;
}

// The rows, each its own test so that one that fails on the ASan build
// leaves the others to run.
std::vector<FreedRow> freed_rows() {
	// The node a scene or a copy would make is freed: the caller gets none.
	auto instanced = [](const char *p_source, bool p_on_root) {
		return [p_source, p_on_root](ROVozazuScriptFreesObject *) -> ObjectID {
			const Ref<PackedScene> scene = scene_with(script(p_source), p_on_root);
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
			EXPECT_TRUE(o->get_script_instance());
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
			area->set_script(script((std::string("extends Area2D\nfunc ") + p_callback + ":\n\tfree()\n").c_str()).get_ref_ptr());
			const ObjectID id = area->get_instance_id();
			t->root()->set_physics_object_picking(true);
			physics.space.hit = id;
			t->pick(t->motion(Vector2(10, 10)));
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
			memdelete(camera);
			return id;
		};
	};
	// A Tween call given an object whose script frees it as the call reads
	// it, and a second object (which an "other" of its script names): the
	// call adds nothing.
	auto tweened = [](const char *p_freed, const char *p_kept, std::function<bool(Tween *, Object *, Object *)> p_add) {
		return [p_freed, p_kept, p_add](ROVozazuScriptFreesObject *) -> ObjectID {
			Object *freed = memnew(Object);
			freed->set_script(script(p_freed).get_ref_ptr());
			Object *kept = memnew(Object);
			kept->set_script(script(p_kept).get_ref_ptr());
			kept->set("other", freed);
			const ObjectID id = freed->get_instance_id();
			Tween *tween = memnew(Tween);
			EXPECT_FALSE(p_add(tween, freed, kept));
			EXPECT_EQ(tween->get_runtime(), 0.0f);
			memdelete(tween);
			memdelete(kept);
			return id;
		};
	};
	auto tween_freed = [](const char *p_scope, const char *p_call, const char *p_role, const char *p_key) {
		return std::string("Condition ' ") + p_scope + ".freed() ' is true. returned: false Tween." + p_call + ": the " + p_role + " for \"" + p_key + "\" was freed by a script while it was read; nothing is added.";
	};
	const Tween::TransitionType L = Tween::TRANS_LINEAR;
	const Tween::EaseType I = Tween::EASE_IN;

	auto to_bytes = [](Object *p_object) {
		int len = 0;
		EXPECT_NE(encode_variant(p_object, nullptr, len, true), OK);
	};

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
					MessageQueue::get_singleton()->flush();
					EXPECT_EQ(t->tree->get_current_scene(), nullptr);
					return 0;
				},
				{ child_freed, "Condition ' !new_scene ' is true. returned: ERR_CANT_CREATE" } },
		{ "change_scene to a saved scene whose node's setter frees it",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					Ref<ROVozazu> s = script(SETTER_FREES);
					EXPECT_EQ(ResourceSaver::save("res://foe.tu", s), OK);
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
					const int before = ObjectDB::get_object_count();
					EXPECT_EQ(foe->duplicate(), nullptr);
					EXPECT_EQ(ObjectDB::get_object_count(), before);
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
			 EXPECT_EQ(text, "Object(Object,)\n");
		 }),
				{ written } },
		{ "var2str of an object whose _get frees it", encoded(READ_FREES, [](Object *p_object) {
			 String text;
			 EXPECT_EQ(VariantWriter::write_to_string(p_object, text), OK);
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
		{ "str2var of Object() text whose script's setter frees the object",
				[](ROVozazuScriptFreesObject *t) -> ObjectID {
					EXPECT_EQ(ResourceSaver::save("res://foe.tu", script(SETTER_FREES)), OK);
					VariantParser::StreamString ss;
					ss.text = "Object(Node,\"script\":Resource(\"res://foe.tu\"),\"hp\":7,\"pause_mode\":1)";
					Variant value;
					String error;
					int line = 0;
					const int before = ObjectDB::get_object_count();
					EXPECT_EQ(VariantParser::parse(&ss, value, error, line), ERR_PARSE_ERROR);
					EXPECT_EQ(std::string(error.utf8().get_data()), "The Object() of class Node was freed by its script while it was being read");
					EXPECT_EQ(ObjectDB::get_object_count(), before);
					return 0;
				},
				{} },
	};
}

TEST_P(ROVozazuScriptFreesObject, EngineCodeGoesOnWithTheObjectAndItIsGoneAfter) {
	const FreedRow &row = GetParam();
	ReportCapture capture;
	const ObjectID id = row.run(this);
	EXPECT_EQ(capture.messages(), row.reports);
	if (id) {
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

INSTANTIATE_TEST_SUITE_P(Rows, ROVozazuScriptFreesObject, ::testing::ValuesIn(freed_rows()), [](const ::testing::TestParamInfo<FreedRow> &p_info) {
	std::string name;
	for (const char *c = p_info.param.what; *c; c++) {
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

} // namespace script_frees_object_test
