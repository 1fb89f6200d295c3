/*
 * Keeps one table of method records per Variant type and answers calls and queries by name from
 * it. At start-up each family's rows pass through register_rows, which turns plain data into Arg
 * and Variant values, and addfunc, which stores them as a FuncData. A call goes from Variant::call
 * to call_ptr, which hands objects to their own dispatch and looks other values up with
 * get_func_data; call_func then completes the arguments and runs the thunk. The static tables are
 * shared without a lock, so registration has to finish before the first lookup and unregistration
 * has to follow the last.
 */
#include "core/variant_call.h"

#include "core/core_string_names.h"
#include "core/method_info.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "core/variant_internal.h"

// The registry of built-in methods and the dynamic call on values.

_VariantCall::TypeFunc *_VariantCall::type_funcs = nullptr;
// Unregistering does not reset this, so tables made later get a new number; 0 means none were made
// yet.
uint32_t _VariantCall::registration = 0;
_VariantCall::ConstructFunc *_VariantCall::construct_funcs = nullptr;
_VariantCall::ConstantData *_VariantCall::constant_data = nullptr;

// Each entry owns its constructor list, so freeing the construct_funcs array releases the lists
// too.
_VariantCall::ConstructFunc::~ConstructFunc() {
	if (constructors) {
		memdelete(constructors);
	}
}

void _VariantCall::addfunc(bool p_const, Variant::Type p_type, Variant::Type p_return, bool p_has_return, const StringName &p_name, BuiltinMethodFn p_func, const Vector<Variant> &p_defaults, const Arg &p_arg1, const Arg &p_arg2, const Arg &p_arg3, const Arg &p_arg4, const Arg &p_arg5) {
	FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	FAIL_NULL(type_funcs);

	FuncData funcdata;
	funcdata.function = p_func;
	funcdata.default_arguments = p_defaults;
	funcdata.is_const = p_const;
	funcdata.has_return = p_has_return;
	funcdata.return_type = p_return;

	// Unused parameters default to Arg(), whose empty name stops the loop below.
	const Arg *args[MAX_METHOD_ARGS] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	for (const Arg *arg : args) {
		// A name is the only mark of a used slot; the first empty one ends the list.
		if (String(arg->name).empty()) {
			break;
		}
		funcdata.argument_types.push_back(arg->type);
	}
	// Taken from the list just built, so the count cannot exceed MAX_METHOD_ARGS; call_func relies
	// on that for its fixed array.
	funcdata.argument_count = funcdata.argument_types.size();

	type_funcs[p_type].methods[p_name] = funcdata;
}

// `type` decides which one field is read. A bool travels in `integer`: default_bool(true) stores
// 1, and 1 != 0 gives back true.
Variant _VariantCall::RowDefault::to_variant() const {
	switch (type) {
		case Variant::BOOL:
			return Variant(integer != 0);
		case Variant::INT:
			return Variant(integer);
		case Variant::REAL:
			return Variant(real);
		case Variant::STRING:
			return Variant(String(text));
		default:
			return Variant();
	}
}

void _VariantCall::register_rows(Variant::Type p_type, const MethodRow *p_rows, int p_count) {
	for (int i = 0; i < p_count; i++) {
		const MethodRow &row = p_rows[i];

		Arg args[MAX_METHOD_ARGS];
		// Slots a row leaves out are zero-initialised, so their name is null. The matching Arg
		// keeps its empty name, which is where addfunc ends the list.
		for (int j = 0; j < MAX_METHOD_ARGS && row.args[j].name; j++) {
			args[j] = Arg(row.args[j].type, _scs_create(row.args[j].name));
		}

		Vector<Variant> defaults;
		// The `used` flag ends the list, not the type, because Nil is itself a valid default.
		for (int j = 0; j < MAX_METHOD_ARGS && row.defaults[j].used; j++) {
			defaults.push_back(row.defaults[j].to_variant());
		}

		addfunc(row.is_const, p_type, row.return_type, row.has_return, _scs_create(row.name), row.function, defaults, args[0], args[1], args[2], args[3], args[4]);
	}
}

const _VariantCall::FuncData *_VariantCall::get_func_data(Variant::Type p_type, const StringName &p_method) {
	// The unsigned cast lets one comparison reject both ends: -1 becomes a huge number and fails
	// like VARIANT_MAX does.
	if (!type_funcs || (unsigned int)p_type >= (unsigned int)Variant::VARIANT_MAX) {
		return nullptr;
	}
	const Map<StringName, FuncData>::Element *E = type_funcs[p_type].methods.find(p_method);
	// Points into the table itself, so the record must not be used after
	// unregister_variant_methods.
	return E ? &E->value() : nullptr;
}

void register_variant_methods() {
	// A second registration would leak the first tables and leave callers of
	// the old records dangling.
	FAIL_IF(_VariantCall::type_funcs);

	_VariantCall::registration++;
	// All three tables must exist before the registrations below, since addfunc writes straight
	// into type_funcs.
	_VariantCall::type_funcs = memnew_arr(_VariantCall::TypeFunc, Variant::VARIANT_MAX);
	_VariantCall::construct_funcs = memnew_arr(_VariantCall::ConstructFunc, Variant::VARIANT_MAX);
	_VariantCall::constant_data = memnew_arr(_VariantCall::ConstantData, Variant::VARIANT_MAX);

	_VariantCall::register_string_methods();
	_VariantCall::register_vector_methods();
	_VariantCall::register_transform_methods();
	_VariantCall::register_color_methods();
	_VariantCall::register_node_path_methods();
	_VariantCall::register_collection_methods();
	_VariantCall::register_pool_array_methods();

	_VariantCall::register_constructors();
	_VariantCall::register_constants();
}

void unregister_variant_methods() {
	// type_funcs stands for all three tables, which are made and cleared together; a second call
	// does nothing.
	if (!_VariantCall::type_funcs) {
		return;
	}
	memdelete_arr(_VariantCall::type_funcs);
	memdelete_arr(_VariantCall::construct_funcs);
	memdelete_arr(_VariantCall::constant_data);
	// Cleared so that a late call finds no method instead of freed records.
	_VariantCall::type_funcs = nullptr;
	_VariantCall::construct_funcs = nullptr;
	_VariantCall::constant_data = nullptr;
}

// ---- Calls ----

void _VariantCall::call_func(const FuncData &p_func, Variant &p_self, const Variant **p_args, int p_argcount, Variant *r_ret, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	// The thunk writes to a fresh Nil, so a method without a result gives the caller Nil, not an
	// old value.
	Variant ret;
	const int args_needed = p_func.argument_count;
	if (p_argcount >= args_needed) {
		// Surplus arguments are passed along and never read.
		p_func.function(ret, p_self, p_args);
	} else {
		// `least` is below 0 for a record with more defaults than
		// arguments; a negative count is refused all the same.
		const int default_count = p_func.default_arguments.size();
		// With 3 arguments and 2 defaults, least is 1. A call with 1 argument then fills args[1]
		// from defaults[0] and args[2] from defaults[1]; a call with 2 fills only args[2], from
		// defaults[1].
		const int least = args_needed - default_count;
		if (p_argcount < least || p_argcount < 0) {
			r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
			r_error.argument = least > 0 ? least : 0;
			return;
		}

		// The caller's arguments, then pointers into the record's own defaults.
		const Variant *args[MAX_METHOD_ARGS];
		const Variant *defaults = p_func.default_arguments.ptr();
		for (int i = 0; i < p_argcount; i++) {
			args[i] = p_args[i];
		}
		for (int i = p_argcount; i < args_needed; i++) {
			args[i] = &defaults[i - least];
		}
		p_func.function(ret, p_self, args);
	}
	if (r_ret) {
		*r_ret = ret;
	}
}

void Variant::call_ptr(const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret, CallError &r_error) {
	if (type == Variant::OBJECT) {
		// A freed plain object must not be called: it reads as no object.
		Object *obj = _get_obj_checked();
		if (!obj) {
			r_error.error = CallError::CALL_ERROR_INSTANCE_IS_NULL;
			return;
		}
		// A reference-counted object skips this branch and takes the ordinary call below, even for
		// call_deferred. The deferred path leaves r_ret untouched.
		if (p_method == CoreStringNames::get_singleton()->call_deferred && !is_ref()) {
			// Another thread may free it from here on: only its id is used.
			Object::call_deferred_by_id(_get_obj().id, p_args, p_argcount, r_error);
			return;
		}
		Variant ret = VariantObjectAccess::call(obj, p_method, p_args, p_argcount, r_error);
		// On failure r_ret keeps what it held before.
		if (r_error.error == CallError::CALL_OK && r_ret) {
			*r_ret = ret;
		}
		return;
	}
	const _VariantCall::FuncData *funcdata = _VariantCall::get_func_data(type, p_method);
	if (!funcdata) {
		r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
		return;
	}
	// Passing *this lets a method that changes its value change this Variant in place.
	_VariantCall::call_func(*funcdata, *this, p_args, p_argcount, r_ret, r_error);
}

Variant Variant::call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error) {
	// Stays Nil when the call fails, so only r_error tells a failure from a Nil result.
	Variant ret;
	call_ptr(p_method, p_args, p_argcount, &ret, r_error);
	return ret;
}

bool Variant::has_method(const StringName &p_method) const {
	if (type == OBJECT) {
		Object *obj = _get_obj_checked();
		// A null or freed object reports no method instead of raising an error.
		return obj && VariantObjectAccess::has_method(obj, p_method);
	}
	return _VariantCall::get_func_data(type, p_method) != nullptr;
}

// ---- Queries ----

bool Variant::is_method_const(Variant::Type p_type, const StringName &p_method) {
	const _VariantCall::FuncData *funcdata = _VariantCall::get_func_data(p_type, p_method);
	// False for an unknown method as well as for a non-const one.
	return funcdata && funcdata->is_const;
}

Vector<StringName> Variant::get_method_argument_names(Variant::Type p_type, const StringName &p_method) {
	const _VariantCall::FuncData *funcdata = _VariantCall::get_func_data(p_type, p_method);
	// addfunc never fills argument_names, so a known method gives an empty list too; the argument
	// types give the count.
	return funcdata ? funcdata->argument_names : Vector<StringName>();
}

Vector<Variant::Type> Variant::get_method_argument_types(Variant::Type p_type, const StringName &p_method) {
	const _VariantCall::FuncData *funcdata = _VariantCall::get_func_data(p_type, p_method);
	return funcdata ? funcdata->argument_types : Vector<Variant::Type>();
}

Vector<Variant> Variant::get_method_default_arguments(Variant::Type p_type, const StringName &p_method) {
	const _VariantCall::FuncData *funcdata = _VariantCall::get_func_data(p_type, p_method);
	// The list lines up with the last arguments: for 3 arguments and 1 default, element 0 belongs
	// to the third.
	return funcdata ? funcdata->default_arguments : Vector<Variant>();
}

Variant::Type Variant::get_method_return_type(Variant::Type p_type, const StringName &p_method, bool *r_has_return) {
	const _VariantCall::FuncData *funcdata = _VariantCall::get_func_data(p_type, p_method);
	// r_has_return is not written for an unknown method, so the caller should set it beforehand.
	if (!funcdata) {
		return NIL;
	}
	if (r_has_return) {
		*r_has_return = funcdata->has_return;
	}
	return funcdata->return_type;
}

void Variant::get_method_list(List<MethodInfo> *p_list) const {
	if (!_VariantCall::type_funcs) {
		return;
	}
	// Follows the map's key order, which is neither alphabetical nor the order of registration.
	const Map<StringName, _VariantCall::FuncData> &methods = _VariantCall::type_funcs[type].methods;
	for (const Map<StringName, _VariantCall::FuncData>::Element *E = methods.front(); E; E = E->next()) {
		const _VariantCall::FuncData &funcdata = E->value();

		MethodInfo mi;
		mi.name = E->key();
		if (funcdata.is_const) {
			mi.flags |= METHOD_FLAG_CONST;
		}
		for (int i = 0; i < funcdata.argument_types.size(); i++) {
			// Only the type is set, because the registry keeps no argument names.
			PropertyInfo pi;
			pi.type = funcdata.argument_types[i];
			mi.args.push_back(pi);
		}
		mi.default_args = funcdata.default_arguments;
		// The result type is left out, as the list has always shown it:
		// get_method_return_type gives it.
		p_list->push_back(mi);
	}
}
