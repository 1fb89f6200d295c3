// The native-script C tables: libraries describe their classes through
// these from their "nativescript_init" hook. The handle they pass is the
// String of their library path that the hook received.

#include "modules/redozevi/nativescript/nativescript.h"
#include "modules/redozevi/redozevi_api.h"

#include <cstring>

// The class table of the library the handle names; null, with a report,
// without a language or a handle.
static Map<StringName, NativeScriptDesc> *nativescript_classes(void *p_handle) {
	FAIL_IF_V(NativeScriptLanguage::singleton == nullptr || p_handle == nullptr, nullptr);
	return &NativeScriptLanguage::singleton->library_class_tables[*static_cast<String *>(p_handle)];
}

static NativeScriptDesc *nativescript_class(void *p_handle, const char *p_name) {
	Map<StringName, NativeScriptDesc> *classes = nativescript_classes(p_handle);
	if (!classes || !p_name) {
		return nullptr;
	}
	Map<StringName, NativeScriptDesc>::Element *E = classes->find(StringName(p_name));
	return E ? &E->get() : nullptr;
}

// A variant copied out of a record, which may lie anywhere (records pack
// their fields without alignment). One of no known type (a record's value
// left unmade) is reported, naming p_source, and read as nil.
static Variant nativescript_record_variant(const tandu_variant *p_value, const String &p_source) {
	alignas(Variant) unsigned char aligned[sizeof(Variant)];
	memcpy(aligned, p_value, sizeof(Variant));
	if (!redozevi_variant_type_known(reinterpret_cast<const tandu_variant *>(aligned))) {
		redozevi_refuse_variant(reinterpret_cast<const tandu_variant *>(aligned), p_source);
		return Variant();
	}
	return *reinterpret_cast<const Variant *>(aligned);
}

static String nativescript_record_string(const tandu_string *p_value) {
	alignas(String) unsigned char aligned[sizeof(String)];
	memcpy(aligned, p_value, sizeof(String));
	return *reinterpret_cast<const String *>(aligned);
}

static void nativescript_register_class(void *p_handle, const char *p_name, const char *p_base, tandu_class_create_callback p_create_func, tandu_class_destroy_callback p_destroy_func, bool p_tool) {
	Map<StringName, NativeScriptDesc> *classes = nativescript_classes(p_handle);
	FAIL_IF(!classes || !p_name);
	// Every instance calls both: a class without them could never be made
	// or freed.
	if (!p_create_func.create_func || !p_destroy_func.destroy_func) {
		REPORT_ERROR("Native class '" + String::utf8(p_name) + "' refused: its create or destroy function is null.");
		return;
	}
	NativeScriptDesc desc;
	desc.constructor = p_create_func;
	desc.destructor = p_destroy_func;
	desc.tool = p_tool;
	desc.code_hold.hold(redozevi_code_address(p_create_func.create_func));
	desc.base_name = p_base ? p_base : "";
	Map<StringName, NativeScriptDesc>::Element *B = classes->find(desc.base_name);
	// A class registered again replaces its description in place: a base
	// whose chain reaches that description would close the chain into a
	// ring, and every walk along it would never end.
	Map<StringName, NativeScriptDesc>::Element *existing = classes->find(StringName(p_name));
	for (const NativeScriptDesc *chain = B ? &B->get() : nullptr; existing && chain; chain = chain->base_desc) {
		if (chain == &existing->get()) {
			REPORT_ERROR("Native class '" + String::utf8(p_name) + "' refused: its base chain leads back to it.");
			return;
		}
	}
	if (B) {
		desc.base_desc = &B->get();
		desc.native_base = B->get().native_base;
	} else {
		desc.native_base = desc.base_name;
	}
	// Replaced in place, so that derived classes pointing here see the new
	// description.
	(*classes)[StringName(p_name)] = desc;
}

extern "C" void tandu_nativescript_register_class(void *p_handle, const char *p_name, const char *p_base, tandu_class_create_callback p_create_func, tandu_class_destroy_callback p_destroy_func) {
	nativescript_register_class(p_handle, p_name, p_base, p_create_func, p_destroy_func, false);
}

extern "C" void tandu_nativescript_register_tool_class(void *p_handle, const char *p_name, const char *p_base, tandu_class_create_callback p_create_func, tandu_class_destroy_callback p_destroy_func) {
	nativescript_register_class(p_handle, p_name, p_base, p_create_func, p_destroy_func, true);
}

extern "C" void tandu_nativescript_register_method(void *p_handle, const char *p_name, const char *p_function_name, tandu_method_options p_options, tandu_method_callback p_method) {
	NativeScriptDesc *desc = nativescript_class(p_handle, p_name);
	if (!desc || !p_function_name) {
		FAIL_NOW();
	}
	if (!p_method.method) {
		REPORT_ERROR("Native method '" + String::utf8(p_name) + "." + String::utf8(p_function_name) + "' refused: its function is null.");
		return;
	}
	NativeScriptDesc::Method method;
	method.callback = p_method;
	method.info = MethodInfo(String(p_function_name));
	method.rpc_mode = p_options.rpc_mode;
	desc->methods[StringName(p_function_name)] = method;
}

extern "C" void tandu_nativescript_register_property(void *p_handle, const char *p_name, const char *p_path, tandu_property_options *p_options, tandu_property_set_callback p_set_func, tandu_property_get_callback p_get_func) {
	NativeScriptDesc *desc = nativescript_class(p_handle, p_name);
	if (!desc || !p_path || !p_options) {
		FAIL_NOW();
	}
	NativeScriptDesc::Property property;
	property.setter = p_set_func;
	property.getter = p_get_func;
	int32_t type = 0;
	int32_t hint = 0;
	int32_t usage = 0;
	int32_t rset_mode = 0;
	memcpy(&type, &p_options->type, sizeof(type));
	memcpy(&hint, &p_options->hint, sizeof(hint));
	memcpy(&usage, &p_options->usage, sizeof(usage));
	memcpy(&rset_mode, &p_options->rset_mode, sizeof(rset_mode));
	property.info = PropertyInfo((Variant::Type)type, String(p_path), (PropertyHint)hint, nativescript_record_string(&p_options->hint_string), usage);
	property.default_value = nativescript_record_variant(&p_options->default_value, "Native property '" + String::utf8(p_name) + "." + String::utf8(p_path) + "' default");
	property.rset_mode = rset_mode;
	// A name registered again keeps its place.
	desc->properties[StringName(p_path)] = property;
}

extern "C" void tandu_nativescript_register_signal(void *p_handle, const char *p_name, const tandu_signal_record *p_signal) {
	NativeScriptDesc *desc = nativescript_class(p_handle, p_name);
	if (!desc || !p_signal) {
		FAIL_NOW();
	}
	int num_args = p_signal->num_args;
	if (num_args > 0 && !p_signal->args) {
		FAIL_NOW();
	}
	MethodInfo info(nativescript_record_string(&p_signal->name));
	for (int i = 0; i < num_args; i++) {
		const tandu_signal_argument_record &arg = p_signal->args[i];
		PropertyInfo argument;
		argument.name = nativescript_record_string(&arg.name);
		argument.type = (Variant::Type)arg.type;
		argument.hint = (PropertyHint)arg.hint;
		argument.hint_string = nativescript_record_string(&arg.hint_string);
		argument.usage = arg.usage;
		info.args.push_back(argument);
	}
	// More defaults than arguments would read past the records.
	int num_defaults = CLAMP(p_signal->num_default_args, 0, MAX(num_args, 0));
	for (int i = 0; i < num_defaults; i++) {
		info.default_args.push_back(nativescript_record_variant(&p_signal->args[i].default_value, "Native signal '" + String::utf8(p_name) + "." + info.name + "' default"));
	}
	NativeScriptDesc::Signal signal;
	signal.info = info;
	desc->signals[StringName(info.name)] = signal;
}

// The native-script instance of an object, or null; a pointer to an object
// no longer alive is refused (p_function names the asker in the report).
static NativeScriptInstance *nativescript_instance_of(const tandu_object *p_object, const char *p_function) {
	if (p_object && !redozevi_object_live(p_object)) {
		REPORT_ERROR(String(p_function) + " needs a live object or null");
		return nullptr;
	}
	const Object *object = static_cast<const Object *>(p_object);
	if (!object || !object->get_script_instance() || !NativeScriptLanguage::singleton) {
		return nullptr;
	}
	ScriptInstance *instance = object->get_script_instance();
	if (instance->get_language() != NativeScriptLanguage::singleton) {
		return nullptr;
	}
	return static_cast<NativeScriptInstance *>(instance);
}

extern "C" void *tandu_nativescript_get_userdata(tandu_object *p_instance) {
	NativeScriptInstance *instance = nativescript_instance_of(p_instance, "tandu_nativescript_get_userdata");
	return instance ? instance->get_userdata() : nullptr;
}

extern "C" void tandu_nativescript_set_method_argument_information(void *p_handle, const char *p_name, const char *p_function_name, int p_num_args, const tandu_method_argument_record *p_args) {
	NativeScriptDesc *desc = nativescript_class(p_handle, p_name);
	if (!desc || !p_function_name) {
		FAIL_NOW();
	}
	Map<StringName, NativeScriptDesc::Method>::Element *M = desc->methods.find(StringName(p_function_name));
	if (!M) {
		FAIL_NOW();
	}
	if (p_num_args > 0 && !p_args) {
		FAIL_NOW();
	}
	List<PropertyInfo> args;
	for (int i = 0; i < p_num_args; i++) {
		const tandu_method_argument_record &arg = p_args[i];
		args.push_back(PropertyInfo((Variant::Type)arg.type, nativescript_record_string(&arg.name), (PropertyHint)arg.hint, nativescript_record_string(&arg.hint_string)));
	}
	M->get().info.args = args;
}

extern "C" void tandu_nativescript_set_class_documentation(void *p_handle, const char *p_name, tandu_string p_documentation) {
	NativeScriptDesc *desc = nativescript_class(p_handle, p_name);
	if (!desc) {
		FAIL_NOW();
	}
	desc->documentation = redozevi_value<String>(&p_documentation);
}

extern "C" void tandu_nativescript_set_method_documentation(void *p_handle, const char *p_name, const char *p_function_name, tandu_string p_documentation) {
	NativeScriptDesc *desc = nativescript_class(p_handle, p_name);
	if (!desc || !p_function_name) {
		FAIL_NOW();
	}
	Map<StringName, NativeScriptDesc::Method>::Element *M = desc->methods.find(StringName(p_function_name));
	if (!M) {
		FAIL_NOW();
	}
	M->get().documentation = redozevi_value<String>(&p_documentation);
}

extern "C" void tandu_nativescript_set_property_documentation(void *p_handle, const char *p_name, const char *p_path, tandu_string p_documentation) {
	NativeScriptDesc *desc = nativescript_class(p_handle, p_name);
	if (!desc || !p_path) {
		FAIL_NOW();
	}
	OrderedHashMap<StringName, NativeScriptDesc::Property>::Element P = desc->properties.find(StringName(p_path));
	if (!P) {
		FAIL_NOW();
	}
	P.get().documentation = redozevi_value<String>(&p_documentation);
}

extern "C" void tandu_nativescript_set_signal_documentation(void *p_handle, const char *p_name, const char *p_signal_name, tandu_string p_documentation) {
	NativeScriptDesc *desc = nativescript_class(p_handle, p_name);
	if (!desc || !p_signal_name) {
		FAIL_NOW();
	}
	Map<StringName, NativeScriptDesc::Signal>::Element *S = desc->signals.find(StringName(p_signal_name));
	if (!S) {
		FAIL_NOW();
	}
	S->get().documentation = redozevi_value<String>(&p_documentation);
}

extern "C" void tandu_nativescript_set_global_type_tag(int p_idx, const char *p_name, const void *p_type_tag) {
	FAIL_IF(NativeScriptLanguage::singleton == nullptr || p_name == nullptr);
	NativeScriptLanguage::singleton->set_global_type_tag(p_idx, StringName(p_name), p_type_tag);
}

extern "C" const void *tandu_nativescript_get_global_type_tag(int p_idx, const char *p_name) {
	FAIL_IF_V(NativeScriptLanguage::singleton == nullptr || p_name == nullptr, nullptr);
	return NativeScriptLanguage::singleton->get_global_type_tag(p_idx, StringName(p_name));
}

extern "C" void tandu_nativescript_set_type_tag(void *p_handle, const char *p_name, const void *p_type_tag) {
	NativeScriptDesc *desc = nativescript_class(p_handle, p_name);
	if (!desc) {
		FAIL_NOW();
	}
	desc->type_tag = p_type_tag;
}

extern "C" const void *tandu_nativescript_get_type_tag(const tandu_object *p_object) {
	NativeScriptInstance *instance = nativescript_instance_of(p_object, "tandu_nativescript_get_type_tag");
	if (!instance) {
		return nullptr;
	}
	Ref<NativeScript> script = instance->get_script();
	NativeScriptDesc *desc = script.is_valid() ? script->get_script_desc() : nullptr;
	return desc ? desc->type_tag : nullptr;
}

extern "C" int tandu_nativescript_register_instance_binding_data_functions(tandu_instance_binding_functions p_binding_functions) {
	FAIL_IF_V(NativeScriptLanguage::singleton == nullptr, -1);
	return NativeScriptLanguage::singleton->register_binding_functions(p_binding_functions);
}

extern "C" void tandu_nativescript_unregister_instance_binding_data_functions(int p_idx) {
	FAIL_IF(NativeScriptLanguage::singleton == nullptr);
	NativeScriptLanguage::singleton->unregister_binding_functions(p_idx);
}

extern "C" void *tandu_nativescript_get_instance_binding_data(int p_idx, tandu_object *p_object) {
	FAIL_IF_V(NativeScriptLanguage::singleton == nullptr, nullptr);
	if (p_object && !redozevi_object_live(p_object)) {
		REPORT_ERROR("tandu_nativescript_get_instance_binding_data needs a live object or null");
		return nullptr;
	}
	return NativeScriptLanguage::singleton->get_instance_binding_data(p_idx, static_cast<Object *>(p_object));
}

extern "C" void tandu_nativescript_profiling_add_data(const char *p_signature, uint64_t p_time) {
	FAIL_IF(NativeScriptLanguage::singleton == nullptr || p_signature == nullptr);
	NativeScriptLanguage::singleton->profiling_add_data(StringName(p_signature), p_time);
}
