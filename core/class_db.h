#pragma once

#include "core/hash_map.h"
#include "core/list.h"
#include "core/object.h"
#include "core/os/mutex.h"
#include "core/string_name.h"

class RWLock;

// The process-wide registry of engine classes, reached by name: each class's
// parent, API and creation function. Static members only.
//
// One read-write lock guards the tables (queries shared, additions
// exclusive).
// Include this header only in the .cpp files that bind or query classes.
class ClassDB {
public:
	enum APIType {
		API_CORE,
		API_EDITOR,
		API_NONE
	};

	struct ClassInfo {
		APIType api = API_NONE;
		ClassInfo *inherits_ptr = nullptr;
		StringName inherits;
		StringName name;
		bool disabled = false;
		bool exposed = false;
		Object *(*creation_func)() = nullptr;
	};

	template <class T>
	static Object *creator() {
		return memnew(T);
	}

	template <class T>
	static Object *_create_ptr_func() {
		return T::create();
	}

private:
	static HashMap<StringName, ClassInfo> classes;
	static HashMap<StringName, StringName> resource_base_extensions;
	static HashMap<StringName, StringName> compat_classes;
	static RWLock *lock;
	static APIType current_api;

public:
	static void init();
	static void cleanup();
	static void set_current_api(APIType p_api);
	static APIType get_current_api();

	// Registry records.
	static void _add_class2(const StringName &p_class, const StringName &p_inherits);

	template <class T>
	static void _add_class() {
		_add_class2(T::get_class_static(), T::get_parent_class_static());
	}

	// Registers T as a class that can be created by name.
	template <class T>
	static void register_class() {
		_register<T>(&creator<T>, true, "register_class");
	}

	// Registers T without a creation function: listed and exposed, but
	// instance() refuses it.
	template <class T>
	static void register_virtual_class() {
		_register<T>(nullptr, false, "register_virtual_class");
	}

	// Registers T with its own static factory T::create() as creation
	// function, for objects whose implementation is chosen elsewhere.
	template <class T>
	static void register_custom_instance_class() {
		_register<T>(&_create_ptr_func<T>, true, "register_custom_instance_class");
	}

	static void get_class_list(List<StringName> *p_classes);
	static void get_inheriters_from_class(const StringName &p_class, List<StringName> *p_classes);
	static StringName get_parent_class_nocheck(const StringName &p_class);
	static StringName get_parent_class(const StringName &p_class);
	static bool class_exists(const StringName &p_class);
	static bool is_parent_class(const StringName &p_class, const StringName &p_inherits);
	static bool can_instance(const StringName &p_class);
	static Object *instance(const StringName &p_class);
	static APIType get_api_type(const StringName &p_class);
	static uint64_t get_api_hash(APIType p_api);

	static void add_compatibility_class(const StringName &p_class, const StringName &p_fallback);
	static void set_class_enabled(const StringName &p_class, bool p_enable);
	static bool is_class_enabled(const StringName &p_class);
	static bool is_class_exposed(const StringName &p_class);
	static StringName get_category(const StringName &p_node);

	static void add_resource_base_extension(const StringName &p_extension, const StringName &p_class);
	static void get_resource_base_extensions(List<String> *p_extensions);
	static void get_extensions_for_type(const StringName &p_class, List<String> *p_extensions);

private:
	static ClassInfo *_get_info(const StringName &p_class) { return classes.getptr(p_class); }
	static bool _is_parent_class(const StringName &p_class, const StringName &p_inherits);
	// Sets the creation function (when given) and the exposed mark; false,
	// after a report naming the template, when the record is missing.
	static bool _expose_class(const char *p_class, Object *(*p_creation_func)(), const char *p_template);

	// The three registration templates differ only in the creation function
	// and in the name their report carries. Whole registrations are
	// serialised on the global lock.
	template <class T>
	static void _register(Object *(*p_creation_func)(), bool p_custom_data, const char *p_template) {
		_global_lock();
		T::initialize_class();
		if (_expose_class(T::get_class_static(), p_creation_func, p_template) && p_custom_data) {
			T::register_custom_data_to_otdb();
		}
		_global_unlock();
	}
};

