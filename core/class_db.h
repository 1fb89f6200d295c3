#pragma once

#include "core/hash_map.h"
#include "core/list.h"
#include "core/method_bind.h"
#include "core/method_info.h"
#include "core/object.h"
#include "core/os/mutex.h"
#include "core/property_info.h"
#include "core/registry_allocator.h"
#include "core/string_name.h"

class RWLock;

// The process-wide registry of engine classes, reached by name: each class's
// parent, API, creation function, bound methods, properties, signals,
// integer constants and enums. Static members only.
//
// One read-write lock guards the tables (queries shared, additions
// exclusive). The hot paths of property and method access (set_property,
// get_property, has_method, has_property) take no lock: they rely on
// registration being finished, or on running on the registering thread.
// Include this header only in the .cpp files that bind or query classes.
class ClassDB {
public:
	enum APIType {
		API_CORE,
		API_EDITOR,
		API_NONE
	};

	struct PropertySetGet {
		// First argument of both accessors; -1 when they take no index.
		int index = -1;
		StringName setter;
		StringName getter;
		MethodBind *_setptr = nullptr;
		MethodBind *_getptr = nullptr;
		Variant::Type type = Variant::NIL;
		// The type a set's value is checked against: the property's, but
		// none for an internal stored form, whose declared type may differ
		// from what its setter takes (a curve's points are declared an int).
		Variant::Type value_type = Variant::NIL;
		StringName name;

		// Whether a value goes to the setter without a look: of the
		// property's own type, or any for a property of no type. Every value
		// reaches the setter: an enumerated property's setter decides what a
		// value no constant names does, as a call of it would.
		_FORCE_INLINE_ bool takes_as_is(const Variant &p_value) const {
			return p_value.get_type() == value_type || value_type == Variant::NIL;
		}
	};

	template <class T>
	using RecordMap = HashMap<StringName, T, HashMapHasherDefault, HashMapComparatorDefault<StringName>, 3, 8, RegistryAllocator>;

	struct ClassInfo {
		APIType api = API_NONE;
		ClassInfo *inherits_ptr = nullptr;
		// This class's own members; inherited ones are found through
		// inherits_ptr. Their elements live as long as the registry, in its
		// own blocks (see RegistryAllocator).
		RecordMap<MethodBind *> method_map;
		RecordMap<int> constant_map;
		RecordMap<List<StringName, RegistryAllocator>> enum_map;
		HashMap<StringName, MethodInfo> signal_map;
		List<PropertyInfo, RegistryAllocator> property_list;
		RecordMap<PropertySetGet> property_setget;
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
	// Made at load time and never destroyed, so that a process that ends
	// right after cleanup(true) does not free every record on its way out.
	static HashMap<StringName, ClassInfo> &classes;
	static HashMap<StringName, StringName> resource_base_extensions;
	static HashMap<StringName, StringName> compat_classes;
	static HashMap<StringName, HashMap<StringName, Variant>> default_values;
	static RWLock *lock;
	static APIType current_api;
	// Bumped on every change to a method table (a binding published, the
	// registry freed).
	static std::atomic<uint32_t> methods_version;

	static MethodBind *_bind_vararg_method(MethodBind *p_bind, const StringName &p_name, const Vector<Variant> &p_defaults, uint32_t p_flags);
	// The record of the class a binding belongs to, by the class's static
	// name; null when it has none. Called with the lock held for writing.
	static ClassInfo *_binding_owner(const char *p_class);
	// Publishes a whole binding as p_name on its class's record, under the
	// registry's lock: the owner's record, or null without one; r_taken tells
	// a name the class binds already (the first binding stays).
	static ClassInfo *_publish_binding(MethodBind *p_bind, const StringName &p_name, bool &r_taken);
	// The method of that name of the class or the nearest ancestor; null
	// when none has one. Called with the lock held.
	static MethodBind *_find_method(ClassInfo *p_type, const StringName &p_name);
	// Called with the lock held for writing.
	static void _add_property(ClassInfo *p_type, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index);
	// The slow road of set_property_through, for a value takes_as_is does not
	// pass: a value of a type the property cannot take is named; the setter
	// still gets it, converted.
	static void _check_value_type(Object *p_object, const PropertySetGet &p_accessors, const Variant &p_value);
	// True, after a report naming the property, when p_value holds a live
	// object of another class than the setter takes.
	static bool _check_value_class(Object *p_object, const PropertySetGet &p_accessors, const Variant &p_value);
	static const Variant &_nil_value();
	// False, binding nothing, when the class has a constant of that name.
	// Called with the lock held for writing.
	static bool _bind_integer_constant(ClassInfo *p_type, const StringName &p_enum, const StringName &p_name, int p_constant);

public:
	static void init();
	// Frees the registry. With p_leave_records the class records and their
	// method bindings, which hold nothing but memory, are left to the system:
	// only for a process that ends right after (the registry cannot be used
	// or set up again). The default values, which may hold objects, always go.
	static void cleanup(bool p_leave_records = false);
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
	// The class's own creation function (parents are not searched); null for
	// a class that is not registered or cannot be instanced.
	static Object *(*get_creation_func(const StringName &p_class))();
	static Object *instance(const StringName &p_class);
	// True when instance(p_class) would make an object of the class of a
	// published engine singleton (see Engine::is_singleton_class), or of one
	// deriving from it. Readers of outside data (text values, decoded
	// packets) refuse such names: the object's constructor would take over
	// the live singleton. False when no engine exists yet, and for names
	// instance() refuses anyway.
	static bool is_singleton_class(const StringName &p_class);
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

	// Methods. Bindings are made with RegistryAllocator. The registry owns
	// every binding that it accepts; a refused binding is deleted at once.
	static MethodBind *bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const char *p_name, const Variant **p_defs, int p_defcount);

	// Binds a member under a name, with the default values of its trailing
	// arguments in argument order.
	template <class M, class... VarArgs>
	static MethodBind *bind_method(const char *p_name, M p_method, const VarArgs &...p_defaults) {
		MethodBind *bind = create_method_bind(p_method);
		if constexpr (sizeof...(VarArgs) == 0) {
			return bind_methodfi(METHOD_FLAGS_DEFAULT, bind, p_name, nullptr, 0);
		} else {
			const Variant defaults[sizeof...(VarArgs)] = { Variant(p_defaults)... };
			const Variant *ptrs[sizeof...(VarArgs)];
			for (size_t i = 0; i < sizeof...(VarArgs); i++) {
				ptrs[i] = &defaults[i];
			}
			return bind_methodfi(METHOD_FLAGS_DEFAULT, bind, p_name, ptrs, sizeof...(VarArgs));
		}
	}

	// Binds an engine hook that reads its object arguments unchecked: a call
	// that gives one no live object of its class is refused by the binding
	// with an argument error (MethodBind::needs_object_arguments).
	template <class M>
	static MethodBind *bind_method_needing_objects(const char *p_name, M p_method) {
		MethodBind *bind = create_method_bind(p_method);
		bind->set_needs_object_arguments();
		return bind_methodfi(METHOD_FLAGS_DEFAULT, bind, p_name, nullptr, 0);
	}

	// Binds a member taking its arguments as values, any number of them.
	// Only the argument count of the description is kept.
	template <class T>
	static MethodBind *bind_vararg_method(uint32_t p_flags, const StringName &p_name, Variant (T::*p_method)(const Variant **, int, Variant::CallError &), const MethodInfo &p_info = MethodInfo(), const Vector<Variant> &p_default_args = Vector<Variant>()) {
		MethodBind *bind = memnew_allocator(MethodBindVarArg<T>(p_method), RegistryAllocator);
		bind->set_argument_count(p_info.args.size());
		return _bind_vararg_method(bind, p_name, p_default_args, p_flags);
	}

	static MethodBind *get_method(const StringName &p_class, const StringName &p_name);
	// A method found by get_method may be kept and called directly for as
	// long as this reads what it read before the look-up: no table changed.
	static uint32_t get_methods_version() { return methods_version.load(std::memory_order_acquire); }
	static bool has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance = false);
	static void get_method_list(const StringName &p_class, List<MethodInfo> *p_methods, bool p_no_inheritance = false, bool p_exclude_from_properties = false);
	static void set_method_flags(const StringName &p_class, const StringName &p_method, int p_flags);
	// Nothing is recorded: the run-time keeps no virtual-method declarations.
	static void add_virtual_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual = true);
	static void get_virtual_methods(const StringName &p_class, List<MethodInfo> *p_methods, bool p_no_inheritance = false);

	// Properties.
	static void add_property_group(const StringName &p_class, const String &p_name, const String &p_prefix = "");
	static void add_property(const StringName &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index = -1);
	// The same for the class of that static name (T::get_class_static(), as
	// the binding macros give): the record is found without interning it.
	static void add_property(const StaticCString &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index = -1);
	static void get_property_list(const StringName &p_class, List<PropertyInfo> *p_list, bool p_no_inheritance = false, const Object *p_validator = nullptr);
	// The first entry named p_property that get_property_list would list for
	// the class (groups and categories included), without copying the list;
	// false when there is none.
	static bool get_listed_property(const StringName &p_class, const StringName &p_property, PropertyInfo *r_info);
	// True when the class chain registers the property, whether or not the
	// setter succeeded; r_valid receives that success.
	static bool set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid = nullptr);
	// Also answers the names of integer constants.
	static bool get_property(Object *p_object, const StringName &p_property, Variant &r_value);
	// The accessors set_property (p_for_get false) or get_property (true)
	// use for that property on an object of that class; null where they find
	// none (get_property may find an integer constant of the name first).
	// Records live as long as the registry, so a caller may keep one and
	// skip the look-ups with set_property_through/get_property_through.
	static const PropertySetGet *get_property_accessors(const StringName &p_class, const StringName &p_property, bool p_for_get);
	// set_property/get_property once the accessors are found.
	static void set_property_through(Object *p_object, const PropertySetGet &p_accessors, const Variant &p_value, bool *r_valid);
	static void get_property_through(Object *p_object, const PropertySetGet &p_accessors, Variant &r_value);
	static bool has_property(const StringName &p_class, const StringName &p_property, bool p_no_inheritance = false);
	static int get_property_index(const StringName &p_class, const StringName &p_property, bool *r_is_valid = nullptr);
	static Variant::Type get_property_type(const StringName &p_class, const StringName &p_property, bool *r_is_valid = nullptr);
	static StringName get_property_setter(const StringName &p_class, const StringName &p_property);
	static StringName get_property_getter(const StringName &p_class, const StringName &p_property);
	// Computed once per class from one throwaway object, then cached. Not
	// safe to run on two threads at once.
	static Variant class_get_default_property_value(const StringName &p_class, const StringName &p_property);

	// Signals.
	static void add_signal(const StringName &p_class, const MethodInfo &p_signal);
	static bool has_signal(const StringName &p_class, const StringName &p_signal);
	static bool get_signal(const StringName &p_class, const StringName &p_signal, MethodInfo *r_signal);
	static void get_signal_list(const StringName &p_class, List<MethodInfo> *p_signals, bool p_no_inheritance = false);

	// Integer constants and enumerations.
	static void bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int p_constant);
	static void bind_integer_constant(const StaticCString &p_class, const StringName &p_enum, const StringName &p_name, int p_constant);
	static void get_integer_constant_list(const StringName &p_class, List<String> *p_constants, bool p_no_inheritance = false);
	static int get_integer_constant(const StringName &p_class, const StringName &p_name, bool *p_success = nullptr);
	static StringName get_integer_constant_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance = false);
	static void get_enum_list(const StringName &p_class, List<StringName> *p_enums, bool p_no_inheritance = false);
	static void get_enum_constants(const StringName &p_class, const StringName &p_enum, List<StringName> *p_constants, bool p_no_inheritance = false);

private:
	static ClassInfo *_get_info(const StringName &p_class) { return classes.getptr(p_class); }
	static bool _is_parent_class(const StringName &p_class, const StringName &p_inherits, StringName *r_missing = nullptr);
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

// Binding helpers for _bind_methods bodies.
// A constant's name is its literal spelling: interned over the literal, not copied.
#define BIND_CONSTANT(m_constant) \
	ClassDB::bind_integer_constant(StaticCString::create(get_class_static()), StringName(), StringName(StaticCString::create(#m_constant)), m_constant)
#define BIND_ENUM_CONSTANT(m_constant) \
	ClassDB::bind_integer_constant(StaticCString::create(get_class_static()), StringName(), StringName(StaticCString::create(#m_constant)), m_constant)
#define ADD_SIGNAL(m_signal) ClassDB::add_signal(get_class_static(), m_signal)
#define ADD_PROPERTY(m_property, m_setter, m_getter) ClassDB::add_property(StaticCString::create(get_class_static()), m_property, m_setter, m_getter)
#define ADD_PROPERTYI(m_property, m_setter, m_getter, m_index) ClassDB::add_property(StaticCString::create(get_class_static()), m_property, m_setter, m_getter, m_index)
#define ADD_GROUP(m_name, m_prefix) ClassDB::add_property_group(get_class_static(), m_name, m_prefix)
