#pragma once

#include "core/script_language.h"

// The instance of a script that cannot run where it is attached: it runs no
// code, keeps the property values that differ from the script's defaults and
// the script's constants, and refuses every call.
//
// In fallback mode (the script's is_placeholder_fallback_enabled, asked anew
// on every operation) it takes any name through the fallback operations and
// answers only from what it stored; otherwise the script describes the
// properties.
class PlaceHolderScriptInstance : public ScriptInstance {
	Object *owner = nullptr;
	List<PropertyInfo> properties;
	// Values that differ from the script's defaults (fallback mode: every
	// value set).
	Map<StringName, Variant> values;
	Map<StringName, Variant> constants;
	ScriptLanguage *language = nullptr;
	Ref<Script> script;

public:
	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	Object *get_owner() override { return owner; }

	void get_method_list(List<MethodInfo> *p_list) const override;
	bool has_method(const StringName &p_method) const override;
	Variant call(const StringName &p_method, VARIANT_ARG_LIST) override { return Variant(); }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	void notification(int p_notification) override {}
	bool takes_notifications() const override { return false; }

	Ref<Script> get_script() const override { return script; }
	bool is_placeholder() const override { return true; }

	void property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr) override;
	Variant property_get_fallback(const StringName &p_name, bool *r_valid = nullptr) override;

	MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const override { return MultiplayerAPI::RPC_MODE_DISABLED; }
	MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_property) const override { return MultiplayerAPI::RPC_MODE_DISABLED; }
	ScriptLanguage *get_language() override { return language; }

	// Run by the script kind when the script's declarations change: keeps
	// only current properties whose values differ from the new defaults,
	// and takes the constants anew.
	void update(const List<PropertyInfo> &p_properties, const Map<StringName, Variant> &p_values);

	PlaceHolderScriptInstance(ScriptLanguage *p_language, Ref<Script> p_script, Object *p_owner);
	~PlaceHolderScriptInstance() override;
};
