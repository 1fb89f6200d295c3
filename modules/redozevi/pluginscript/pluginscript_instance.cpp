#include "modules/redozevi/pluginscript/pluginscript_instance.h"

#include "core/object.h"
#include "modules/redozevi/pluginscript/pluginscript_language.h"
#include "modules/redozevi/pluginscript/pluginscript_script.h"
#include "modules/redozevi/pluginscript/pluginscript_support.h"

bool PluginScriptInstance::init(PluginScript *p_script, Object *p_owner) {
	_owner = p_owner;
	_script = Ref<PluginScript>(p_script);
	_desc = &p_script->_desc->instance_desc;
	_data = _desc->init(p_script->_data, p_owner);
	FAIL_IF_V(_data == NULL, false);
	p_owner->set_script_instance(this);
	return true;
}

PluginScriptInstance::PluginScriptInstance() {}

PluginScriptInstance::~PluginScriptInstance() {
	if (_data) {
		_desc->finish(_data);
		_data = nullptr;
	}
	if (_script.is_valid()) {
		PluginScriptLanguageLock guard(_script->_language);
		_script->_instances.erase(_owner);
	}
	_script.unref();
}

bool PluginScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	return _desc->set_prop(_data, pluginscript_c(name), pluginscript_c(p_value));
}

bool PluginScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	bool found = _desc->get_prop(_data, pluginscript_c(name), pluginscript_c(r_ret));
	// The library writes the value in place: one it wrote without making it
	// must not stay in the engine's variant.
	if (unlikely(!redozevi_variant_type_known(pluginscript_c(r_ret)))) {
		redozevi_refuse_variant(pluginscript_c(r_ret), "Plug-in property '" + name + "'");
		memnew_placement(&r_ret, Variant);
	}
	return found;
}

void PluginScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	_script->get_script_property_list(p_properties);
}

Variant::Type PluginScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	bool has = _script->has_property(p_name);
	if (r_is_valid) {
		*r_is_valid = has;
	}
	return has ? _script->get_property_info(p_name).type : Variant::NIL;
}

void PluginScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	_script->get_script_method_list(p_list);
}

bool PluginScriptInstance::has_method(const StringName &p_method) const {
	return _script->has_method(p_method);
}

Variant PluginScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	// The engine's call error is the C record field for field.
	static_assert(sizeof(Variant::CallError) == sizeof(tandu_variant_call_error), "a call error is the C record");
	// The plug-in may free objects the engine code that called holds.
	const Object::ScriptCallMark call_mark;
	tandu_variant result = _desc->call_method(_data, pluginscript_c(p_method), reinterpret_cast<const tandu_variant **>(p_args), p_argcount, reinterpret_cast<tandu_variant_call_error *>(&r_error));
	Variant value;
	if (!pluginscript_take(result, value)) {
		redozevi_refuse_variant(&result, "Plug-in method '" + String(p_method) + "'");
	}
	return value;
}

void PluginScriptInstance::notification(int p_notification) {
	const Object::ScriptCallMark call_mark;
	_desc->notification(_data, p_notification);
}

void PluginScriptInstance::refcount_incremented() {
	if (_desc->refcount_incremented) {
		_desc->refcount_incremented(_data);
	}
}

bool PluginScriptInstance::refcount_decremented() {
	if (_desc->refcount_decremented) {
		return _desc->refcount_decremented(_data);
	}
	return true;
}

bool PluginScriptInstance::hears_refcount() const {
	return _desc->refcount_incremented || _desc->refcount_decremented;
}

Ref<Script> PluginScriptInstance::get_script() const {
	return _script;
}

MultiplayerAPI::RPCMode PluginScriptInstance::get_rpc_mode(const StringName &p_method) const {
	return _script->get_rpc_mode(p_method);
}

MultiplayerAPI::RPCMode PluginScriptInstance::get_rset_mode(const StringName &p_variable) const {
	return _script->get_rset_mode(p_variable);
}

ScriptLanguage *PluginScriptInstance::get_language() {
	return _script->get_language();
}
