#pragma once

// A plug-in script on one object: property access, calls, notifications and
// reference-count notices go to the language's instance entries with the
// instance data the library made for this object.

#include "core/script_language.h"
#include "modules/redozevi/include/tandu_native.h"

class PluginScript;

class PluginScriptInstance : public ScriptInstance {
	friend class PluginScript;

	Ref<PluginScript> _script;
	Object *_owner = nullptr;
	const tandu_pluginscript_instance_desc *_desc = nullptr;
	void *_data = nullptr;

public:
	// Asks the library for its instance data and, when it gives some,
	// installs this instance as the owner's script instance.
	bool init(PluginScript *p_script, Object *p_owner);

	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	Object *get_owner() override { return _owner; }
	void get_method_list(List<MethodInfo> *p_list) const override;
	bool has_method(const StringName &p_method) const override;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	void notification(int p_notification) override;
	void refcount_incremented() override;
	bool refcount_decremented() override;
	bool hears_refcount() const override;
	Ref<Script> get_script() const override;
	MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const override;
	MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_variable) const override;
	ScriptLanguage *get_language() override;

	// Both out of line: the script handle needs the whole PluginScript.
	PluginScriptInstance();
	~PluginScriptInstance();
};
