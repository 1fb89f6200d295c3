#pragma once

// Small classes that exercise the class macro, the registry and the binding
// templates, shared by the object model tests.

#include "core/class_db.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "support/test_script.h"

#include <functional>
#include <string>
#include <vector>

namespace tandu_test {

// Every notification handler appends "<class>:<code>" here. One log a
// thread: tests that make these objects on several threads at once would
// otherwise push into one vector together and corrupt it.
inline std::vector<std::string> &notification_log() {
	thread_local std::vector<std::string> log;
	return log;
}

// Grandparent: a registered property with accessors, a constant, a signal.
class TestGrand : public Object {
	TDCLASS(TestGrand, Object);

public:
	int g = 0;
	void set_g(int p_g) { g = p_g; }
	int get_g() const { return g; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_g", &TestGrand::set_g);
		ClassDB::bind_method("get_g", &TestGrand::get_g);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "g"), "set_g", "get_g");
		ClassDB::bind_integer_constant(get_class_static(), StringName(), "GRAND_CONST", 7);
		ADD_SIGNAL(MethodInfo("grand_signal"));
	}
	void _notification(int p_what) { notification_log().push_back("G:" + std::to_string(p_what)); }
};

// Parent: class hooks for a computed property, and a read-only property.
class TestParent : public TestGrand {
	TDCLASS(TestParent, TestGrand);

public:
	int hook = 0;
	// The listing of "hook" frees the object.
	bool frees_on_listing = false;
	int ro() const { return 11; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("ro", &TestParent::ro);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "read_only"), "", "ro");
	}
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (String(p_name) == "hook" || String(p_name) == "both") {
			hook = p_value;
			return true;
		}
		if (String(p_name) == "parent_frees") {
			// Frees the object and leaves the name to the rest.
			memdelete(this);
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (String(p_name) == "hook") {
			r_ret = hook;
			return true;
		}
		if (String(p_name) == "parent_frees") {
			// Frees the object and leaves the name to the rest.
			memdelete(const_cast<TestParent *>(this));
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "hook"));
		if (frees_on_listing) {
			memdelete(const_cast<TestParent *>(this));
		}
	}
	void _notification(int p_what) {
		notification_log().push_back("P:" + std::to_string(p_what));
		if (p_what == NOTIFICATION_FREE_SELF) {
			memdelete(this);
		}
	}

public:
	// The middle class frees the object when it hears this.
	enum { NOTIFICATION_FREE_SELF = 4242 };
};

// Child: methods of several shapes for the binding tests.
class TestChild : public TestParent {
	TDCLASS(TestChild, TestParent);

public:
	int child_hook = 0;
	std::vector<std::string> calls;

	int sum(int p_a, int p_b, int p_c, const Array &p_d) {
		calls.push_back("sum");
		return p_a + p_b + p_c + p_d.size();
	}
	void record(const String &p_text) { calls.push_back(p_text.utf8().get_data()); }
	void free_self() { memdelete(this); }
	// Frees the object, then goes on with it.
	int free_self_and_count() {
		memdelete(this);
		calls.push_back("freed");
		return int(calls.size());
	}
	int64_t narrow(int p_value) { return p_value; }
	String name_of(Object *p_object) const { return p_object ? p_object->get_class() : String("null"); }
	// What an object argument that keeps freed apart from null was given,
	// and the same argument handed on again (a queued call) as a Variant.
	String given(ObjectArgument<TestChild> p_object) const {
		if (p_object == nullptr) {
			return "null";
		}
		if (!ObjectDB::instance_validate(p_object)) {
			return p_object.get() == nullptr && p_object.is_freed() ? "freed" : "?";
		}
		return p_object->get_class();
	}
	Variant hand_on(ObjectArgument<TestChild> p_object) const { return p_object.to_variant(); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("sum", &TestChild::sum, 5, Array());
		ClassDB::bind_method("record", &TestChild::record);
		ClassDB::bind_method("free_self", &TestChild::free_self);
		ClassDB::bind_method("free_self_and_count", &TestChild::free_self_and_count);
		ClassDB::bind_method("narrow", &TestChild::narrow);
		ClassDB::bind_method("name_of", &TestChild::name_of);
		ClassDB::bind_method("given", &TestChild::given);
		ClassDB::bind_method("hand_on", &TestChild::hand_on);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "child_prop"), "set_g", "get_g");
	}
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (String(p_name) == "both") {
			child_hook = p_value;
			return true;
		}
		if (String(p_name).ends_with("_frees")) {
			notification_log().push_back("child_set");
		}
		if (String(p_name) == "child_frees") {
			memdelete(this);
		}
		return false;
	}

public:
	void setvar(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr) override {
		if (String(p_key).ends_with("_frees")) {
			notification_log().push_back("setvar");
		}
		Object::setvar(p_key, p_value, r_valid);
	}

protected:
	void _notification(int p_what) { notification_log().push_back("C:" + std::to_string(p_what)); }
};

// A receiver of signals: records every call with its arguments.
class TestReceiver : public Object {
	TDCLASS(TestReceiver, Object);

public:
	// "<id>:<method>(<args>)" of every call, in order, across receivers.
	static std::vector<std::string> &log() {
		static std::vector<std::string> calls;
		return calls;
	}
	// Run by "act" before it logs.
	std::function<void()> action;

	Variant act(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		std::string text = std::to_string(get_instance_id()) + ":act(";
		for (int i = 0; i < p_argcount; i++) {
			text += (i ? "," : "") + std::string(String(*p_args[i]).utf8().get_data());
		}
		log().push_back(text + ")");
		r_error.error = Variant::CallError::CALL_OK;
		if (action) {
			action();
		}
		return Variant();
	}
	void other() { log().push_back(std::to_string(get_instance_id()) + ":other()"); }

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "act", &TestReceiver::act);
		ClassDB::bind_method("other", &TestReceiver::other);
	}
};

// A reference-counted class with a notification log.
class TestRef : public Reference {
	TDCLASS(TestRef, Reference);

public:
	static int &destroyed() {
		static int count = 0;
		return count;
	}
	~TestRef() { destroyed()++; }
};

// A script that any test can attach: it owns the property "script_prop"
// and the method "script_method", and logs what it is asked.
class TestScriptInstance : public tandu_test::StubScriptInstance {
public:
	Ref<Script> script;
	Object *owner = nullptr;
	int value = 0;
	// What "script_method" answers with.
	Variant::CallError::Error method_error = Variant::CallError::CALL_OK;
	bool keep_alive = false;
	// Whether the owner asks at a count of 1, and how often it asked.
	bool hears_count = true;
	int count_asks = 0;
	// call_multilevel frees the owner (and so this instance).
	bool frees_owner = false;
	// The listing of "script_prop" frees the owner.
	bool frees_owner_on_listing = false;

	bool set(const StringName &p_name, const Variant &p_value) override {
		if (String(p_name) == "script_prop" || String(p_name) == "g") {
			value = p_value;
			return true;
		}
		if (String(p_name) == "script_frees") {
			// Frees the owner, and so this instance, and leaves the name to
			// the class.
			memdelete(owner);
		}
		return false;
	}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (String(p_name) == "script_prop" || String(p_name) == "g") {
			r_ret = value;
			return true;
		}
		if (String(p_name) == "script_frees") {
			memdelete(owner);
		}
		return false;
	}
	void get_property_list(List<PropertyInfo> *p_properties) const override {
		p_properties->push_back(PropertyInfo(Variant::INT, "script_prop"));
		if (frees_owner_on_listing) {
			memdelete(owner);
		}
	}
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid) const override {
		if (r_is_valid) {
			*r_is_valid = String(p_name) == "script_prop";
		}
		return String(p_name) == "script_prop" ? Variant::INT : Variant::NIL;
	}
	void get_method_list(List<MethodInfo> *p_list) const override { p_list->push_back(MethodInfo("script_method")); }
	bool has_method(const StringName &p_method) const override { return String(p_method) == "script_method" || String(p_method) == "sum"; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (String(p_method) == "script_method" || String(p_method) == "sum") {
			notification_log().push_back("script:" + std::string(String(p_method).utf8().get_data()));
			r_error.error = method_error;
			return 42;
		}
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override {
		notification_log().push_back("script_multilevel");
		if (frees_owner) {
			memdelete(owner);
		}
	}
	void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override {
		notification_log().push_back("script_multilevel_reversed");
	}
	// How the pre-delete notice frees the owner once more, as a script's
	// handler may: not at all, by a call of "free", or deleted outright.
	enum RefreeWay {
		REFREE_NONE,
		REFREE_CALL,
		REFREE_DELETE,
	};
	RefreeWay refree = REFREE_NONE;
	// Run from the pre-delete notice, before any freeing once more.
	std::function<void(Object *)> on_predelete;

	void notification(int p_notification) override {
		notification_log().push_back("S:" + std::to_string(p_notification));
		if (p_notification == Object::NOTIFICATION_PREDELETE && on_predelete) {
			on_predelete(owner);
		}
		if (p_notification != Object::NOTIFICATION_PREDELETE || refree == REFREE_NONE) {
			return;
		}
		if (refree == REFREE_CALL) {
			Variant::CallError ce;
			owner->call("free", nullptr, 0, ce);
		} else {
			memdelete(owner);
		}
		notification_log().push_back("S:after");
	}
	Ref<Script> get_script() const override { return script; }
	bool refcount_decremented() override {
		count_asks++;
		return !keep_alive;
	}
	bool hears_refcount() const override { return hears_count; }
};

class TestScript : public tandu_test::StubScript {
	TDCLASS(TestScript, tandu_test::StubScript);

public:
	bool instanceable = true;
	int instances_made = 0;

	bool can_instance() const override { return instanceable; }
	ScriptInstance *instance_create(Object *p_this) override {
		instances_made++;
		TestScriptInstance *si = memnew(TestScriptInstance);
		si->script = Ref<Script>(this);
		si->owner = p_this;
		return si;
	}
	bool has_script_signal(const StringName &p_signal) const override { return String(p_signal) == "script_signal"; }
	void get_script_signal_list(List<MethodInfo> *r_signals) const override { r_signals->push_back(MethodInfo("script_signal")); }
};

} // namespace tandu_test
