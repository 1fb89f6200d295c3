// Every bound method of the registry that takes an object, called the way a
// script calls it (Object::call) with null and with an object of another
// class in each object argument: the method runs to its own answer or the
// binding refuses the call with an argument error naming the argument, and
// nothing crashes. Each method is tried on an object outside the tree and,
// for a node, on one inside it.

#include "scene_test_util.h"

#include "core/method_bind.h"
#include "core/object_db.h"
#include "core/os/input_event.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "support/audio_test_driver.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace bound_object_arguments_test {

using namespace tandu_test;

struct ObjectArgumentRow {
	StringName owner;
	StringName method;
	MethodBind *bind = nullptr;
};

// Each method of the engine's classes with an object argument, under the
// class that binds it (the classes tests register are not the engine's).
std::vector<ObjectArgumentRow> object_argument_rows() {
	std::vector<ObjectArgumentRow> rows;
	for (const StringName &owner : engine_class_names()) {
		List<MethodInfo> methods;
		ClassDB::get_method_list(owner, &methods, true);
		for (const List<MethodInfo>::Element *M = methods.front(); M; M = M->next()) {
			MethodBind *bind = ClassDB::get_method(owner, M->get().name);
			if (!bind) {
				continue;
			}
			for (int i = 0; i < bind->get_argument_count(); i++) {
				if (bind->get_argument_class(i)) {
					rows.push_back({ owner, M->get().name, bind });
					break;
				}
			}
		}
	}
	return rows;
}

// A server of the registry: making one takes the place of the one the
// engine runs on, and freeing it leaves the engine without one.
bool is_server_class(const StringName &p_class) {
	for (StringName c = p_class; c != StringName(); c = ClassDB::get_parent_class_nocheck(c)) {
		if (String(c).ends_with("Server") || String(c) == "DodazoRuzudu") {
			return true;
		}
	}
	return false;
}

// An object of the class, or of the first class made from it that can be.
Object *instance_of(const StringName &p_class) {
	if (is_server_class(p_class)) {
		return nullptr;
	}
	if (ClassDB::can_instance(p_class)) {
		return ClassDB::instance(p_class);
	}
	List<StringName> inheriters;
	ClassDB::get_inheriters_from_class(p_class, &inheriters);
	for (const List<StringName>::Element *E = inheriters.front(); E; E = E->next()) {
		const bool engine_class = std::find(engine_class_names().begin(), engine_class_names().end(), E->get()) != engine_class_names().end();
		if (engine_class && ClassDB::can_instance(E->get()) && !is_server_class(E->get())) {
			return ClassDB::instance(E->get());
		}
	}
	return nullptr;
}

void release(Object *p_object) {
	if (!Object::cast_to<Reference>(p_object)) {
		memdelete(p_object);
	}
}

// The servers a game has in place while its scripts run.
class BoundObjectArguments : public TreeTest {
protected:
	std::unique_ptr<RecordingVisualServer> visual;
	PhysicsServer *physics = nullptr;
	Physics2DServer *physics_2d = nullptr;
	std::unique_ptr<ManualAudioServer> audio;

	void SetUp() override {
		if (!DodazoRuzudu::get_singleton()) {
			visual.reset(new RecordingVisualServer);
		}
		physics = memnew(PhysicsServerSW);
		physics->init();
		physics_2d = memnew(Physics2DServerSW);
		physics_2d->init();
		audio.reset(new ManualAudioServer);
		TreeTest::SetUp();
	}
	void TearDown() override {
		TreeTest::TearDown();
		audio.reset();
		physics_2d->finish();
		memdelete(physics_2d);
		physics->finish();
		memdelete(physics);
		visual.reset();
	}
};

TEST_F(BoundObjectArguments, NullOrAnotherClassGetsTheMethodsAnswerOrAnArgumentError) {
	const std::vector<ObjectArgumentRow> rows = object_argument_rows();
	// Enough of the registry to mean something: the scene's classes alone
	// bind hundreds.
	EXPECT_GT(rows.size(), 300u);
	Object *stranger = memnew(Object);
	Ref<Reference> stranger_reference;
	stranger_reference.instance();
	int refused = 0;
	for (const ObjectArgumentRow &row : rows) {
		for (bool in_tree : { false, true }) {
			for (bool wrong_class : { false, true }) {
				Object *target = instance_of(row.owner);
				if (!target) {
					continue;
				}
				Ref<Reference> hold(Object::cast_to<Reference>(target));
				const ObjectID id = target->get_instance_id();
				Node *node = Object::cast_to<Node>(target);
				if (in_tree && !node) {
					release(target);
					continue;
				}
				if (in_tree) {
					root()->add_child(node);
				}
				SCOPED_TRACE(std::string(utf8(row.owner)) + "." + utf8(row.method) + (wrong_class ? " with another class" : " with null") + (in_tree ? ", in the tree" : ""));
				const MethodBind *bind = row.bind;
				Vector<Variant> args;
				int first_object = -1;
				for (int i = 0; i < bind->get_argument_count(); i++) {
					const char *argument_class = bind->get_argument_class(i);
					if (argument_class && first_object < 0) {
						first_object = i;
					}
					if (argument_class && wrong_class) {
						const bool counted = ClassDB::is_parent_class(argument_class, "Reference");
						args.push_back(counted ? Variant(stranger_reference.ptr()) : Variant(stranger));
					} else {
						args.push_back(Variant());
					}
				}
				Vector<const Variant *> pointers;
				for (int i = 0; i < args.size(); i++) {
					pointers.push_back(&args[i]);
				}
				// Another class only where the argument takes something narrower
				// than any object.
				const char *first_class = bind->get_argument_class(first_object);
				const bool stranger_fits = wrong_class && (String(first_class) == "Object" || String(first_class) == "Reference");
				Variant::CallError error;
				target->call(row.method, pointers.ptrw(), pointers.size(), error);
				if (bind->needs_object_arguments() && !stranger_fits) {
					EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
					EXPECT_EQ(error.argument, first_object);
					EXPECT_EQ(error.expected, Variant::OBJECT);
					refused++;
				}
				MessageQueue::get_singleton()->flush();
				if (!hold.is_valid()) {
					if (Object *left = ObjectDB::get_instance(id)) {
						memdelete(left);
					}
				}
			}
		}
	}
	// The hooks that read their argument unchecked are among the rows.
	EXPECT_GE(refused, 4);
	memdelete(stranger);
}

// The reports of an object of another class than a typed argument or
// property takes (it gets null, or a hook that needs the object refuses the
// call): one for each such argument, naming the method or the property, the
// class taken and the class given. Null is taken silently.
bool is_other_class_report(const std::string &p_message) {
	return p_message.find("takes an object of class") != std::string::npos;
}

std::vector<std::string> other_class_reports(const ReportCapture &p_capture) {
	std::vector<std::string> found;
	for (const std::string &m : p_capture.messages()) {
		if (is_other_class_report(m)) {
			found.push_back(m);
		}
	}
	return found;
}

// The hooks that need their objects (the two a game crashed with among
// them), given null and an object of another class in each object argument:
// refused by the binding through the path a script's call takes, with the
// argument error's own text, which names types only, and a report for each
// argument given another class that names both classes.
TEST_F(BoundObjectArguments, TheHooksAGameCrashedWithAreRefused) {
	std::vector<ObjectArgumentRow> hooks;
	for (const ObjectArgumentRow &row : object_argument_rows()) {
		if (row.bind->needs_object_arguments()) {
			hooks.push_back(row);
		}
	}
	for (const char *crashed : { "Tree._gui_input", "VisibilityEnabler2D._node_removed" }) {
		EXPECT_TRUE(std::any_of(hooks.begin(), hooks.end(), [&](const ObjectArgumentRow &p_row) { return utf8(p_row.owner) + "." + utf8(p_row.method) == crashed; })) << crashed;
	}
	Object *stranger = memnew(Object);
	Ref<Reference> stranger_reference;
	stranger_reference.instance();
	int tried = 0;
	for (const ObjectArgumentRow &hook : hooks) {
		for (bool wrong_class : { false, true }) {
			SCOPED_TRACE(utf8(hook.owner) + "." + utf8(hook.method) + (wrong_class ? " with another class" : " with null"));
			Object *target = instance_of(hook.owner);
			if (!target) {
				continue;
			}
			Ref<Reference> hold(Object::cast_to<Reference>(target));
			if (Node *node = Object::cast_to<Node>(target)) {
				root()->add_child(node);
			}
			const MethodBind *bind = hook.bind;
			Vector<Variant> args;
			int first_missing = -1;
			std::vector<std::string> expected;
			for (int i = 0; i < bind->get_argument_count(); i++) {
				const char *argument_class = bind->get_argument_class(i);
				if (!argument_class) {
					args.push_back(Variant());
					continue;
				}
				const bool counted = ClassDB::is_parent_class(argument_class, "Reference");
				Object *given = wrong_class ? (counted ? (Object *)stranger_reference.ptr() : stranger) : nullptr;
				args.push_back(given ? Variant(given) : Variant());
				if (given && given->is_class(argument_class)) {
					continue;
				}
				if (first_missing < 0) {
					first_missing = i;
				}
				if (given) {
					expected.push_back(std::string("Method '") + bind->get_instance_class() + "::" + utf8(hook.method) + "' takes an object of class " + argument_class + " as argument " + std::to_string(i + 1) + ", not " + utf8(given->get_class()) + "; the call is refused.");
				}
			}
			if (first_missing < 0) {
				// Every argument takes any object.
				if (!hold.is_valid()) {
					memdelete(target);
				}
				continue;
			}
			Vector<const Variant *> pointers;
			for (int i = 0; i < args.size(); i++) {
				pointers.push_back(&args[i]);
			}
			ReportCapture capture;
			Variant::CallError error;
			target->call(hook.method, pointers.ptrw(), pointers.size(), error);
			EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
			EXPECT_EQ(error.argument, first_missing);
			EXPECT_EQ(utf8(Variant::get_call_error_text(target, hook.method, pointers.ptrw(), pointers.size(), error)),
					"'" + utf8(target->get_class()) + "::" + utf8(hook.method) + "': Cannot convert argument " + std::to_string(first_missing + 1) + " from " + (wrong_class ? "Object" : "Nil") + " to Object.");
			EXPECT_EQ(other_class_reports(capture), expected);
			// A native caller's null is refused too, with a report.
			std::vector<const void *> native(bind->get_argument_count() + 1, nullptr);
			EXPECT_REPORT(hook.bind->ptrcall(target, native.data(), nullptr), std::string("Method '") + bind->get_instance_class() + "::" + utf8(hook.method) + "' needs an object of class " + bind->get_argument_class(first_missing) + " as argument " + std::to_string(first_missing + 1) + ".");
			tried++;
			if (!hold.is_valid()) {
				memdelete(target);
			}
		}
	}
	EXPECT_GE(tried, 4);
	memdelete(stranger);
}

TEST_F(BoundObjectArguments, AnObjectOfAnotherClassIsNamedAndNullIsTakenSilently) {
	const std::vector<ObjectArgumentRow> rows = object_argument_rows();
	EXPECT_GT(rows.size(), 300u);
	Object *stranger = memnew(Object);
	Ref<Reference> stranger_reference;
	stranger_reference.instance();
	int named = 0;
	int named_twice = 0;
	for (const ObjectArgumentRow &row : rows) {
		for (bool wrong_class : { false, true }) {
			Object *target = instance_of(row.owner);
			if (!target) {
				continue;
			}
			Ref<Reference> hold(Object::cast_to<Reference>(target));
			const ObjectID id = target->get_instance_id();
			SCOPED_TRACE(std::string(utf8(row.owner)) + "." + utf8(row.method) + (wrong_class ? " with another class" : " with null"));
			const MethodBind *bind = row.bind;
			Vector<Variant> args;
			// One report for each object argument the stranger is not of the
			// class of, every one, the second too; a hook that needs its
			// objects refuses the call instead of passing null.
			std::vector<std::string> expected;
			const std::string outcome = bind->needs_object_arguments() ? "; the call is refused." : "; it gets null.";
			for (int i = 0; i < bind->get_argument_count(); i++) {
				const char *argument_class = bind->get_argument_class(i);
				if (argument_class && wrong_class) {
					const bool counted = ClassDB::is_parent_class(argument_class, "Reference");
					const Variant value = counted ? Variant(stranger_reference.ptr()) : Variant(stranger);
					args.push_back(value);
					const Object *o = value;
					if (!o->is_class(argument_class)) {
						expected.push_back(std::string("Method '") + bind->get_instance_class() + "::" + utf8(row.method) + "' takes an object of class " + argument_class + " as argument " + std::to_string(i + 1) + ", not " + utf8(o->get_class()) + outcome);
					}
				} else {
					args.push_back(Variant());
				}
			}
			Vector<const Variant *> pointers;
			for (int i = 0; i < args.size(); i++) {
				pointers.push_back(&args[i]);
			}
			ReportCapture capture;
			Variant::CallError error;
			target->call(row.method, pointers.ptrw(), pointers.size(), error);
			MessageQueue::get_singleton()->flush();
			// Null, or an argument of any object, is taken silently.
			EXPECT_EQ(other_class_reports(capture), expected);
			named += expected.empty() ? 0 : 1;
			named_twice += expected.size() > 1 ? 1 : 0;
			if (!hold.is_valid()) {
				if (Object *left = ObjectDB::get_instance(id)) {
					memdelete(left);
				}
			}
		}
	}
	EXPECT_GT(named, 150);
	// Calls with two arguments of the wrong class name both.
	EXPECT_GT(named_twice, 0);
	memdelete(stranger);
}

TEST_F(BoundObjectArguments, APropertyGivenAnObjectOfAnotherClassNamesItselfAndNullIsTakenSilently) {
	Object *stranger = memnew(Object);
	Ref<Reference> stranger_reference;
	stranger_reference.instance();
	int named = 0;
	for (const StringName &owner : engine_class_names()) {
		List<PropertyInfo> properties;
		ClassDB::get_property_list(owner, &properties, true);
		for (const List<PropertyInfo>::Element *P = properties.front(); P; P = P->next()) {
			if (P->get().type != Variant::OBJECT) {
				continue;
			}
			const ClassDB::PropertySetGet *accessors = ClassDB::get_property_accessors(owner, P->get().name, false);
			if (!accessors || !accessors->_setptr) {
				continue;
			}
			const char *taken = accessors->_setptr->get_argument_class(accessors->index >= 0 ? 1 : 0);
			if (!taken) {
				continue;
			}
			for (bool wrong_class : { false, true }) {
				Object *target = instance_of(owner);
				if (!target) {
					continue;
				}
				Ref<Reference> hold(Object::cast_to<Reference>(target));
				const ObjectID id = target->get_instance_id();
				SCOPED_TRACE(std::string(utf8(owner)) + "." + utf8(P->get().name) + (wrong_class ? " given another class" : " given null"));
				const bool counted = ClassDB::is_parent_class(taken, "Reference");
				const Variant value = !wrong_class ? Variant() : counted ? Variant(stranger_reference.ptr()) : Variant(stranger);
				const Object *given = value;
				ReportCapture capture;
				target->set(P->get().name, value);
				MessageQueue::get_singleton()->flush();
				if (given && !given->is_class(taken)) {
					const std::vector<std::string> found = other_class_reports(capture);
					ASSERT_EQ(found.size(), 1u);
					EXPECT_EQ(found[0].rfind("Property \"" + utf8(P->get().name) + "\" of ", 0), 0u) << found[0];
					const std::string tail = std::string(" takes an object of class ") + taken + ", not " + utf8(given->get_class()) + "; it gets null.";
					EXPECT_TRUE(found[0].size() > tail.size() && found[0].compare(found[0].size() - tail.size(), tail.size(), tail) == 0) << found[0];
					named++;
				} else {
					EXPECT_EQ(other_class_reports(capture), std::vector<std::string>{});
				}
				if (!hold.is_valid()) {
					if (Object *left = ObjectDB::get_instance(id)) {
						memdelete(left);
					}
				}
			}
		}
	}
	EXPECT_GT(named, 50);
	memdelete(stranger);
}

} // namespace bound_object_arguments_test
