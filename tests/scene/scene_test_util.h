#pragma once

// Shared pieces of the scene tests: the scene classes registered once per
// binary, a trace that nodes, their scripts and their signals write into, and
// a tree fixture.

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "support/test_script.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "support/scene_types_server.h"
#include "scene/scene_string_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tandu_test {

inline std::vector<std::string> &trace() {
	static std::vector<std::string> log;
	return log;
}

inline std::string utf8(const String &p_text) {
	return p_text.utf8().get_data();
}

// The script behind TraceScriptInstance: an object with a script is told
// apart from one without.
class TraceScript : public tandu_test::StubScript {
	TDCLASS(TraceScript, tandu_test::StubScript);

public:
	bool can_instance() const override { return false; }
	ScriptInstance *instance_create(Object *p_this) override { return nullptr; }
	bool has_script_signal(const StringName &p_signal) const override { return false; }
	void get_script_signal_list(List<MethodInfo> *r_signals) const override {}
};

// A script instance that defines the given methods and traces the calls the
// node makes on it as "<node>:<method>".
class TraceScriptInstance : public tandu_test::StubScriptInstance {
public:
	Object *owner = nullptr;
	std::set<std::string> methods;
	Ref<Script> script;

	bool has_method(const StringName &p_method) const override { return methods.count(utf8(p_method)) > 0; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (!has_method(p_method)) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		_trace(p_method);
		r_error.error = Variant::CallError::CALL_OK;
		if (utf8(p_method) == "_get_configuration_warning") {
			return "warned";
		}
		return Variant();
	}
	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override {
		if (has_method(p_method)) {
			_trace(p_method);
		}
	}
	void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override {
		call_multilevel(p_method, p_args, p_argcount);
	}
	void notification(int p_notification) override {}
	Ref<Script> get_script() const override { return script; }

	void _trace(const StringName &p_method) {
		Node *node = Object::cast_to<Node>(owner);
		trace().push_back(utf8(String(node ? node->get_name() : StringName())) + ":" + utf8(p_method));
	}
};

// A node that traces the notifications of its life in the tree as
// "<name>:<what>", and whose signals of the tree passes are traced too.
class TraceNode : public Node {
	TDCLASS(TraceNode, Node);

public:
	// Run from the handler of one notification, for handlers that act.
	int action_on = -1;
	std::function<void(TraceNode *)> action;

	int stored = 0;
	void set_stored(int p_value) { stored = p_value; }
	int get_stored() const { return stored; }

	void on_signal(const String &p_signal) { trace().push_back(utf8(String(get_name())) + ":" + utf8(p_signal)); }
	void on_method(const Variant &p_arg) { trace().push_back(utf8(String(get_name())) + ":on_method(" + utf8(String(p_arg)) + ")"); }
	// A name taken as it is, as scene instancing gives it.
	void force_name(const StringName &p_name) { _set_name_nocheck(p_name); }

	void on_plain() { trace().push_back(utf8(String(get_name())) + ":on_plain"); }

	// Attaches a tracing script instance defining these methods.
	TraceScriptInstance *attach_script(std::set<std::string> p_methods) {
		TraceScriptInstance *si = memnew(TraceScriptInstance);
		si->owner = this;
		si->methods = p_methods;
		Ref<TraceScript> script;
		script.instance();
		si->script = script;
		set_script_instance(si);
		return si;
	}

	// Traces the four tree signals.
	void trace_signals() {
		const char *signals[] = { "tree_entered", "tree_exiting", "tree_exited", "ready", "renamed" };
		for (const char *s : signals) {
			connect(s, this, "on_signal", make_binds(String(s)));
		}
	}

	static const char *label(int p_what) {
		switch (p_what) {
			case NOTIFICATION_ENTER_TREE:
				return "ENTER";
			case NOTIFICATION_EXIT_TREE:
				return "EXIT";
			case NOTIFICATION_READY:
				return "READY";
			case NOTIFICATION_AFTER_ENTER_TREE:
				return "AFTER_ENTER";
			case NOTIFICATION_PARENTED:
				return "PARENTED";
			case NOTIFICATION_UNPARENTED:
				return "UNPARENTED";
			case NOTIFICATION_MOVED_IN_PARENT:
				return "MOVED";
			case NOTIFICATION_PATH_CHANGED:
				return "PATH";
			case NOTIFICATION_PROCESS:
				return "PROCESS";
			case NOTIFICATION_PHYSICS_PROCESS:
				return "PHYSICS";
			case NOTIFICATION_INTERNAL_PROCESS:
				return "INTERNAL_PROCESS";
			case NOTIFICATION_PAUSED:
				return "PAUSED";
			case NOTIFICATION_UNPAUSED:
				return "UNPAUSED";
			case NOTIFICATION_PREDELETE:
				return "PREDELETE";
			case 1000:
				return "CUSTOM";
		}
		return nullptr;
	}

	void _notification(int p_what) {
		const char *l = label(p_what);
		if (l) {
			trace().push_back(utf8(String(get_name())) + ":" + l);
		}
		if (action && p_what == action_on) {
			action(this);
		}
	}

	static void _bind_methods() {
		ClassDB::bind_method("on_signal", &TraceNode::on_signal);
		ClassDB::bind_method("on_method", &TraceNode::on_method);
		ClassDB::bind_method("on_plain", &TraceNode::on_plain);
		ClassDB::bind_method("set_stored", &TraceNode::set_stored);
		ClassDB::bind_method("get_stored", &TraceNode::get_stored);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "stored"), "set_stored", "get_stored");
	}
};

// Takes down what ensure_scene_types brought up, before the core goes.
class SceneTypesTeardown : public ::testing::EmptyTestEventListener {
public:
	ProjectSettings *settings = nullptr;

	void OnEnvironmentsTearDownStart(const ::testing::UnitTest &) override {
		tandu_test::unregister_scene_types_with_server();
		if (settings) {
			memdelete(settings);
			settings = nullptr;
		}
	}
};

// The names of the project settings defined now.
inline std::set<std::string> defined_setting_names() {
	std::set<std::string> names;
	List<PropertyInfo> properties;
	ProjectSettings::get_singleton()->get_property_list(&properties);
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		names.insert(E->get().name.utf8().get_data());
	}
	return names;
}

// The classes of the engine itself, as the registry stood once the scene
// classes were registered: tests register classes of their own after.
inline std::vector<StringName> &engine_class_names() {
	static std::vector<StringName> names;
	return names;
}

// The scene classes, registered once for the whole binary (the core comes up
// before the first test; the scene layer rides on it).
inline void ensure_scene_types() {
	static SceneTypesTeardown *teardown = new SceneTypesTeardown;
	// Start-up makes the project settings before the scene classes. A test
	// that brought its own settings up first (a project directory scope)
	// takes them down when it ends, so each test gets them again if gone.
	if (!ProjectSettings::get_singleton()) {
		teardown->settings = memnew(ProjectSettings);
	}
	// The settings the scene classes define as they register, with their
	// defaults: settings made after the registration (those above, or a
	// test's own) get them too, as start-up's would, whichever test ran
	// first.
	static std::vector<std::pair<String, Variant>> scene_defaults;
	static bool registered = false;
	if (!registered) {
		const std::set<std::string> before = defined_setting_names();
		tandu_test::register_scene_types_with_server();
		List<StringName> classes;
		ClassDB::get_class_list(&classes);
		for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
			engine_class_names().push_back(E->get());
		}
		ClassDB::register_class<TraceNode>();
		::testing::UnitTest::GetInstance()->listeners().Append(teardown);
		registered = true;
		for (const std::string &name : defined_setting_names()) {
			if (!before.count(name)) {
				const String setting = String::utf8(name.c_str());
				scene_defaults.emplace_back(setting, ProjectSettings::get_singleton()->get(setting));
			}
		}
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	for (const std::pair<String, Variant> &setting : scene_defaults) {
		if (!settings->has_setting(setting.first)) {
			_GLOBAL_DEF(setting.first, setting.second);
		}
	}
}

inline TraceNode *make_node(const char *p_name) {
	TraceNode *n = memnew(TraceNode);
	n->set_name(p_name);
	return n;
}

// Scene tests: the scene classes, an empty trace and a flushed message queue.
class SceneTest : public ::testing::Test {
protected:
	void SetUp() override {
		ensure_scene_types();
		MessageQueue::get_singleton()->flush();
		trace().clear();
	}
	void TearDown() override {
		MessageQueue::get_singleton()->flush();
	}
};

// With a scene tree whose root viewport is named "root".
class TreeTest : public SceneTest {
protected:
	SceneTree *tree = nullptr;

	Node *root() { return (Node *)tree->get_root(); }

	void SetUp() override {
		SceneTest::SetUp();
		tree = memnew(SceneTree);
		// The root enters the tree when the main loop starts.
		tree->init();
		trace().clear();
	}
	void TearDown() override {
		SceneTest::TearDown();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
	}
};

} // namespace tandu_test
