#pragma once

#include "core/list.h"
#include "core/map.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"

// The built-in value types' methods, constructors and constants, called by name
// through Variant::call, Variant::construct and the constant queries.
//
// Three tables with one entry per Variant::Type are made once by
// register_variant_methods() at start-up and freed by
// unregister_variant_methods() at shutdown. In between they are only read, by
// any thread, without locks; nothing may call, construct or look up a constant
// outside that window (a call then finds no method).
//
// Each type's method rows live in their own .cpp file as a static table of
// MethodRow (the data) and one small thunk per row (the code), registered by
// that file's register_*_methods(). Adding a type's rows touches only that file.
struct _VariantCall {
	// A method thunk: runs one method on p_self, in place (a method that
	// changes its value changes p_self), reading exactly as many arguments as
	// the row declares (the caller has filled in the defaults). It converts each
	// argument to the type its operation takes and never fails the call. A row
	// with a result assigns it to r_ret, which starts as Nil; one without
	// leaves r_ret alone.
	typedef void (*BuiltinMethodFn)(Variant &r_ret, Variant &p_self, const Variant **p_args);
	// A constructor function: builds a value from exactly as many arguments as
	// its record declares, each one convertible to the declared type.
	typedef void (*BuiltinConstructFn)(Variant &r_ret, const Variant **p_args);

	enum {
		// Argument slots of a method: the call path completes defaults into a
		// fixed array of this size on the stack.
		MAX_METHOD_ARGS = 5,
		MAX_CONSTRUCT_ARGS = 4,
	};

	// An argument descriptor at registration. Its name only marks the slot as
	// used: the registry does not keep method argument names.
	struct Arg {
		StringName name;
		Variant::Type type = Variant::NIL;

		Arg() {}
		Arg(Variant::Type p_type, const StringName &p_name) :
				name(p_name), type(p_type) {}
	};

	// One registered method.
	struct FuncData {
		int32_t argument_count = 0;
		// Defaults of the last arguments, in argument order: with k defaults,
		// default i serves argument argument_count - k + i.
		Vector<Variant> default_arguments;
		// NIL takes a value of any type.
		Vector<Variant::Type> argument_types;
		// Always empty (see Arg).
		Vector<StringName> argument_names;
		// NIL both for "no result" and for "a result of any type"; has_return
		// tells them apart.
		Variant::Type return_type = Variant::NIL;
		// Reported only; nothing in the call path depends on it.
		bool is_const = false;
		bool has_return = false;
		BuiltinMethodFn function = nullptr;
	};

	struct TypeFunc {
		// Ordered by name identity, so a lookup compares pointers only.
		Map<StringName, FuncData> methods;
	};

	// One registered constructor of two or more arguments (and Quat's single
	// Euler-angle one, listed but never chosen by construct).
	struct ConstructData {
		int32_t argument_count = 0;
		Vector<Variant::Type> argument_types;
		// Kept, unlike method argument names: the constructor list shows them.
		Vector<String> argument_names;
		BuiltinConstructFn function = nullptr;
	};

	struct ConstructFunc {
		// In registration order, which decides between records of one count.
		// Made by the type's first add_constructor; null for a type without.
		List<ConstructData> *constructors = nullptr;

		~ConstructFunc();
	};

	struct ConstantData {
		Map<StringName, int32_t> int_constants;
		Map<StringName, Variant> value_constants;
	};

	static TypeFunc *type_funcs;
	// How many times the tables were made: a caller keeping a record found
	// under one registration knows it is gone once this changes.
	static uint32_t registration;
	static ConstructFunc *construct_funcs;
	static ConstantData *constant_data;

	// Registers one method under p_type, replacing an earlier one of that name.
	// The argument list ends at the first descriptor with an empty name.
	static void addfunc(bool p_const, Variant::Type p_type, Variant::Type p_return, bool p_has_return, const StringName &p_name, BuiltinMethodFn p_func, const Vector<Variant> &p_defaults, const Arg &p_arg1 = Arg(), const Arg &p_arg2 = Arg(), const Arg &p_arg3 = Arg(), const Arg &p_arg4 = Arg(), const Arg &p_arg5 = Arg());

	// Appends one constructor to p_type's list. The argument list ends at the
	// first empty name.
	static void add_constructor(BuiltinConstructFn p_func, Variant::Type p_type, const String &p_name1 = String(), Variant::Type p_type1 = Variant::NIL, const String &p_name2 = String(), Variant::Type p_type2 = Variant::NIL, const String &p_name3 = String(), Variant::Type p_type3 = Variant::NIL, const String &p_name4 = String(), Variant::Type p_type4 = Variant::NIL);

	// Sets (or replaces) a value constant of a type.
	static void add_variant_constant(int p_type, const StringName &p_name, const Variant &p_value);

	// The record of a method, or null (also for a type number out of range or
	// before the tables exist).
	static const FuncData *get_func_data(Variant::Type p_type, const StringName &p_method);
	// Runs a method's record on p_self as Variant::call does once it has
	// found it: the count is checked, defaults filled in, and r_ret (when not
	// null) assigned the result if the call succeeds.
	static void call_func(const FuncData &p_func, Variant &p_self, const Variant **p_args, int p_argcount, Variant *r_ret, Variant::CallError &r_error);

	// ---- Method rows as data ----

	struct RowArg {
		const char *name;
		Variant::Type type;
	};

	// A default value written as a constant: Nil, a bool, an int, a float or a
	// text. Unused slots have `used` clear.
	struct RowDefault {
		bool used;
		Variant::Type type;
		int64_t integer;
		double real;
		const char *text;

		Variant to_variant() const;
	};

	static constexpr RowDefault default_nil() { return RowDefault{ true, Variant::NIL, 0, 0.0, nullptr }; }
	static constexpr RowDefault default_bool(bool p_value) { return RowDefault{ true, Variant::BOOL, p_value ? 1 : 0, 0.0, nullptr }; }
	static constexpr RowDefault default_int(int64_t p_value) { return RowDefault{ true, Variant::INT, p_value, 0.0, nullptr }; }
	static constexpr RowDefault default_real(double p_value) { return RowDefault{ true, Variant::REAL, 0, p_value, nullptr }; }
	static constexpr RowDefault default_string(const char *p_text) { return RowDefault{ true, Variant::STRING, 0, 0.0, p_text }; }

	// One method row: name, thunk, result type, whether it returns a value,
	// the const flag, the arguments (a null name ends them) and the defaults
	// of the last arguments in argument order. Names are static text, interned
	// without copying.
	struct MethodRow {
		const char *name;
		BuiltinMethodFn function;
		Variant::Type return_type;
		bool has_return;
		bool is_const;
		RowArg args[MAX_METHOD_ARGS];
		RowDefault defaults[MAX_METHOD_ARGS];
	};

	// Registers the rows in order under p_type.
	static void register_rows(Variant::Type p_type, const MethodRow *p_rows, int p_count);

	// The per-family registrations, run by register_variant_methods in this
	// order. Each lives in its own file.
	static void register_string_methods(); // variant_call_string.cpp
	static void register_vector_methods(); // Vector2, Rect2, Vector3, Plane, AABB
	static void register_transform_methods(); // Quat, Transform2D, Basis, Transform
	static void register_color_methods();
	static void register_node_path_methods(); // RID, NodePath
	static void register_collection_methods(); // Dictionary, Array
	static void register_pool_array_methods();
	static void register_constructors(); // variant_call_construct.cpp
	static void register_constants(); // variant_call_constants.cpp
};

// Makes the three tables and registers every method, constructor and
// constant. Once, at start-up, before any value is called by name.
void register_variant_methods();
// Frees the tables. At shutdown, after the last call by name.
void unregister_variant_methods();

// A value read as exactly T: the Variant conversion to T. A copy-initialisation,
// so T's own constructors are not tried (NodePath, for one, also takes a String,
// which would make a direct initialisation ambiguous). Thunks read their
// arguments with it.
template <class T>
_FORCE_INLINE_ T variant_as(const Variant &p_value) {
	return p_value;
}
