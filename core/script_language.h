#pragma once

#include "core/hash_map.h"
#include "core/list.h"
#include "core/method_info.h"
#include "core/property_info.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/variant.h"

class Object;
class Script;
class ScriptLanguage;

// The registry of script languages. A language's index is the index of its
// binding slot on every object (below MAX_SCRIPT_INSTANCE_BINDINGS).
class ScriptServer {
	enum {
		MAX_LANGUAGES = 8
	};

	static ScriptLanguage *_languages[MAX_LANGUAGES];
	static int _language_count;

public:
	// Set by finish_languages at shutdown: from then on objects no longer
	// hand their instance bindings back to the languages.
	static bool languages_finished;

	static int get_language_count();
	static ScriptLanguage *get_language(int p_idx);
	static void register_language(ScriptLanguage *p_language);
	static void unregister_language(ScriptLanguage *p_language);
	// Registers the global script classes the project lists, then
	// initialises every language in registration order.
	static void init_languages();
	static void finish_languages();

	// Called by every engine thread right before its callback runs and right
	// after it returns; each language's hook in registration order.
	static void thread_enter();
	static void thread_exit();

	// Named script classes of the project. LEAST FORM: the registry the
	// resource loaders and savers read; the script languages fill it.
	static void add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path);
	static void remove_global_class(const StringName &p_class);
	static void global_classes_clear();
	static bool is_global_class(const StringName &p_class);
	static String get_global_class_path(const String &p_class);
	static StringName get_global_class_base(const String &p_class);
	// The first ancestor that is not itself a global script class: the
	// engine class the script finally extends.
	static StringName get_global_class_native_base(const String &p_class);
	// Appends the names, sorted by name.
	static void get_global_class_list(List<StringName> *r_global_classes);

private:
	struct GlobalScriptClass {
		StringName language;
		String path;
		StringName base;
	};
	static HashMap<StringName, GlobalScriptClass> global_classes;
};

// The running instance of a script attached to one object. The object owns
// it and asks it first for properties, methods and notifications.
class ScriptInstance {
public:
	// True when the script owns the property and took the value.
	virtual bool set(const StringName &p_name, const Variant &p_value) = 0;
	virtual bool get(const StringName &p_name, Variant &r_ret) const = 0;
	virtual void get_property_list(List<PropertyInfo> *p_properties) const = 0;
	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const = 0;
	virtual void get_method_list(List<MethodInfo> *p_list) const = 0;
	virtual bool has_method(const StringName &p_method) const = 0;
	// Sets the invalid-method kind when the script has no such method, so
	// that the object can try its class.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) = 0;
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void notification(int p_notification) = 0;
	virtual Ref<Script> get_script() const = 0;

	// The owner's reference count rose to 2 or less.
	virtual void refcount_incremented() {}
	// The owner's count fell to 1 or less; false keeps the owner alive.
	virtual bool refcount_decremented() { return true; }

	virtual ~ScriptInstance();
};

// A script resource, the interface that every language's scripts implement.
class Script : public Resource {
	TDCLASS(Script, Resource);
	TDSAVE_TYPE(Script);

public:
	virtual bool can_instance() const = 0;
	// The engine class the script extends; objects carrying it are made of
	// that class.
	virtual StringName get_instance_base_type() const { return StringName(); }
	// A new instance bound to the owner, or null.
	virtual ScriptInstance *instance_create(Object *p_this) = 0;
	virtual bool has_script_signal(const StringName &p_signal) const = 0;
	virtual void get_script_signal_list(List<MethodInfo> *r_signals) const = 0;
};

// One script language, as the object model sees it.
class ScriptLanguage {
public:
	virtual void init() {}
	virtual void finish() {}
	// Once a frame, after drawing.
	virtual void frame() {}
	// A global name visible to every script of the language (autoloads).
	virtual void add_global_constant(const StringName &p_variable, const Variant &p_value) {}

	virtual void thread_enter() {}
	virtual void thread_exit() {}

	// A language's own data for an object, kept in the object's binding slot.
	virtual void *alloc_instance_binding_data(Object *p_object) { return nullptr; }
	virtual void free_instance_binding_data(void *p_data) {}
	// Notices of reference-count moves at or below 2 (incremented) and 1
	// (decremented) of an object that has this language's binding; a false
	// answer keeps the object alive.
	virtual void refcount_incremented_instance_binding(Object *p_object) {}
	virtual bool refcount_decremented_instance_binding(Object *p_object) { return true; }

	virtual ~ScriptLanguage() {}
};
