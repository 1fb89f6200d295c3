// The core entries of the C tables: objects, bound methods, singletons,
// class constructors, global constants, call types, memory and printing.

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/global_constants.h"
#include "core/method_bind.h"
#include "core/object_db.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "modules/redozevi/redozevi.h"
#include "modules/redozevi/redozevi_api.h"

// Libraries reach engine objects here in two steps: a method is looked up by class and method
// name, and the resulting bind is then run on an object, either with raw typed pointers or with
// variants. Object pointers are checked for being alive before a method runs on them or they are
// deleted. The memory entries form a set of their own: a block from tandu_alloc is resized and
// released by its siblings, all passing the same false flag, which has to stay equal among them.
static_assert(sizeof(tandu_variant_call_error) == sizeof(Variant::CallError), "the C call record copies the engine's field by field");

static void redozevi_copy_call_error(const Variant::CallError &p_error, tandu_variant_call_error *r_error) {
	// The record is optional: a caller that passes null gets no details of a failure.
	if (r_error) {
		r_error->error = (int32_t)p_error.error;
		r_error->argument = p_error.argument;
		r_error->expected = (tandu_variant_type)p_error.expected;
	}
}

// A pointer a library kept past the object's deletion is refused here: it
// would be deleted again, or have a method run on freed memory.
bool redozevi_object_live(const tandu_object *p_object) {
	// Null is answered here without asking the object database. The const_cast only fits the
	// parameter type of instance_validate.
	return p_object && ObjectDB::instance_validate(static_cast<Object *>(const_cast<tandu_object *>(p_object)));
}

extern "C" void tandu_object_destroy(tandu_object *p_object) {
	FAIL_IF(p_object == nullptr);
	if (!redozevi_object_live(p_object)) {
		REPORT_ERROR("tandu_object_destroy needs a live object");
		return;
	}
	// This ends the object itself, not just its memory, so tandu_free is no substitute for it. The
	// caller's pointer is dead afterwards.
	memdelete(static_cast<Object *>(p_object));
}

extern "C" tandu_object *tandu_global_get_singleton(const char *p_name) {
	// A library asking before the engine singleton exists gets null.
	FAIL_IF_V(p_name == nullptr || Engine::get_singleton() == nullptr, nullptr);
	return Engine::get_singleton()->get_singleton_object(String(p_name));
}

// A null result may be passed on: tandu_method_bind_ptrcall returns without calling, and
// tandu_method_bind_call reports an invalid method.
extern "C" tandu_method_bind *tandu_method_bind_get_method(const char *p_class_name, const char *p_method_name) {
	FAIL_IF_V(p_class_name == nullptr || p_method_name == nullptr, nullptr);
	return ClassDB::get_method(StringName(p_class_name), StringName(p_method_name));
}

// No argument count is passed, so p_args must hold as many pointers as the method declares, each
// to a value of the type the method expects.
extern "C" void tandu_method_bind_ptrcall(tandu_method_bind *p_method_bind, tandu_object *p_instance, const void **p_args, void *r_ret) {
	FAIL_IF(p_method_bind == nullptr);
	if (!redozevi_object_live(p_instance)) {
		REPORT_ERROR("tandu_method_bind_ptrcall needs a live object");
		return;
	}
	// The bind reads its arguments and writes its result unchecked.
	MethodBind *method = static_cast<MethodBind *>(p_method_bind);
	// Each pointer is required only if the method uses it: one with two arguments and no result
	// needs p_args but may get a null r_ret.
	if ((method->get_argument_count() > 0 && p_args == nullptr) || (method->has_return() && r_ret == nullptr)) {
		REPORT_ERROR("tandu_method_bind_ptrcall needs the method's arguments and a place for its result");
		return;
	}
	method->ptrcall(static_cast<Object *>(p_instance), p_args, r_ret);
}

extern "C" tandu_variant tandu_method_bind_call(tandu_method_bind *p_method_bind, tandu_object *p_instance, const tandu_variant **p_args, const tandu_int p_arg_count, tandu_variant_call_error *r_call_error) {
	Variant::CallError error;
	// The method is tested before the object, so when both are bad the caller sees the invalid
	// method error. With a count of 0, p_args may be null.
	if (p_method_bind == nullptr || (p_arg_count > 0 && p_args == nullptr)) {
		REPORT_ERROR("tandu_method_bind_call needs a method and its arguments");
		error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		redozevi_copy_call_error(error, r_call_error);
		return redozevi_result<tandu_variant>(Variant());
	}
	if (!redozevi_object_live(p_instance)) {
		REPORT_ERROR("tandu_method_bind_call needs a live object");
		error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
		redozevi_copy_call_error(error, r_call_error);
		return redozevi_result<tandu_variant>(Variant());
	}
	// The converted arguments belong to this local, which has to outlive the call below because
	// the method reads them through args.get().
	const RedozeviVariantArgs args(p_args, p_arg_count);
	Variant ret = static_cast<MethodBind *>(p_method_bind)->call(static_cast<Object *>(p_instance), args.get(), p_arg_count, error);
	// The copy also runs after a successful call, so a record reused by the caller does not keep
	// the error of an earlier one.
	redozevi_copy_call_error(error, r_call_error);
	return redozevi_result<tandu_variant>(ret);
}

extern "C" tandu_class_constructor tandu_get_class_constructor(const char *p_class_name) {
	FAIL_IF_V(p_class_name == nullptr, nullptr);
	// Nothing is created yet: the caller receives the creation function and makes objects by
	// calling it through the C signature.
	return reinterpret_cast<tandu_class_constructor>(ClassDB::get_creation_func(StringName(p_class_name)));
}

extern "C" tandu_dictionary tandu_get_global_constants() {
	Dictionary constants;
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		// The dictionary is built anew on each call. Should two constants share a name, the later
		// index wins.
		constants[String(GlobalConstants::get_global_constant_name(i))] = GlobalConstants::get_global_constant_value(i);
	}
	return redozevi_result<tandu_dictionary>(constants);
}

extern "C" void tandu_register_native_call_type(const char *p_call_type, native_call_cb p_callback) {
	// A call type registered before the registry exists is dropped, so libraries have to register
	// after it is set up.
	FAIL_IF(p_call_type == nullptr || REDozeviCallRegistry::singleton == nullptr);
	REDozeviCallRegistry::singleton->register_native_call_type(StringName(p_call_type), p_callback);
}

extern "C" void *tandu_alloc(int p_bytes) {
	// A negative count turned into an unsigned size would ask for an enormous block.
	FAIL_IF_V(p_bytes < 0, nullptr);
	return Memory::alloc_static(p_bytes, false);
}

// A block resized to 0 bytes is freed and null is returned: the caller must
// not free it again.
extern "C" void *tandu_realloc(void *p_ptr, int p_bytes) {
	// Null is returned here too, but the old block has not been freed and still belongs to the
	// caller, unlike after a resize to 0.
	FAIL_IF_V(p_bytes < 0, nullptr);
	if (p_ptr && p_bytes == 0) {
		Memory::free_static(p_ptr, false);
		return nullptr;
	}
	return Memory::realloc_static(p_ptr, p_bytes, false);
}

extern "C" void tandu_free(void *p_ptr) {
	FAIL_IF(p_ptr == nullptr);
	Memory::free_static(p_ptr, false);
}

extern "C" void tandu_print_error(const char *p_description, const char *p_function, const char *p_file, int p_line) {
	// The description comes first in the C entry but fourth in the engine call. Null texts become
	// empty strings, so any of them may be left out.
	_err_print_error(p_function ? p_function : "", p_file ? p_file : "", p_line, p_description ? p_description : "", ERR_HANDLER_ERROR);
}

extern "C" void tandu_print_warning(const char *p_description, const char *p_function, const char *p_file, int p_line) {
	_err_print_error(p_function ? p_function : "", p_file ? p_file : "", p_line, p_description ? p_description : "", ERR_HANDLER_WARNING);
}

extern "C" void tandu_print(const tandu_string *p_message) {
	FAIL_IF(p_message == nullptr);
	print_line(redozevi_value<String>(p_message));
}

extern "C" tandu_bool tandu_is_instance_valid(const tandu_object *p_object) {
	// This is a plain question: a pointer to a deleted object gives false without an error being
	// reported, unlike in tandu_object_destroy.
	return ObjectDB::instance_validate(static_cast<Object *>(const_cast<tandu_object *>(p_object)));
}

// This platform has no Android environment.
extern "C" void *tandu_android_get_env() {
	return nullptr;
}

extern "C" void *tandu_android_get_activity() {
	return nullptr;
}
