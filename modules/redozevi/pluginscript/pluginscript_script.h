#pragma once

// A script of a plug-in language: its source text and path, compiled by the
// language's native script entry into a manifest, of which it keeps the base,
// the tool flag, the methods, signals and properties and their network modes.

#include "core/map.h"
#include "core/ordered_hash_map.h"
#include "core/script_language.h"
#include "core/set.h"
#include "modules/redozevi/include/tandu_native.h"

class PluginScriptLanguage;
class PluginScriptInstance;

class PluginScript : public Script {
	TDCLASS(PluginScript, Script);

	friend class PluginScriptInstance;
	friend class PluginScriptLanguage;

	void *_data = nullptr;
	const tandu_pluginscript_script_desc *_desc = nullptr;
	PluginScriptLanguage *_language = nullptr;
	bool _tool = false;
	bool _valid = false;

	Ref<Script> _ref_base_parent;
	StringName _native_parent;

	// In the manifest's order, so that lists come back as the library gave
	// them; a later manifest adds to them and replaces equal names.
	OrderedHashMap<StringName, PropertyInfo> _properties_info;
	OrderedHashMap<StringName, MethodInfo> _signals_info;
	OrderedHashMap<StringName, MethodInfo> _methods_info;
	Map<StringName, MultiplayerAPI::RPCMode> _variables_rset_mode;
	Map<StringName, MultiplayerAPI::RPCMode> _methods_rpc_mode;

	// Objects carrying an instance of this script, under the language's lock.
	Set<Object *> _instances;

	String _source;
	String _path;

	ScriptInstance *_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, Variant::CallError &r_error);
	Variant _new(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	void _release_script_data();

protected:
	static void _bind_methods();

public:
	// The longest source file read: far beyond any script, and short of
	// what a 32-bit length could wrap around.
	static const uint64_t MAX_SOURCE_SIZE = 64 * 1024 * 1024;

	void init(PluginScriptLanguage *p_language);

	bool can_instance() const override;
	Ref<Script> get_base_script() const override;
	StringName get_instance_base_type() const override;
	ScriptInstance *instance_create(Object *p_this) override;
	bool instance_has(const Object *p_this) const override;
	bool has_source_code() const override;
	String get_source_code() const override;
	void set_source_code(const String &p_code) override;
	Error reload(bool p_keep_state = false) override;
	bool has_method(const StringName &p_method) const override;
	MethodInfo get_method_info(const StringName &p_method) const override;
	bool is_tool() const override { return _tool; }
	bool is_valid() const override { return true; }
	ScriptLanguage *get_language() const override;
	bool has_script_signal(const StringName &p_signal) const override;
	void get_script_signal_list(List<MethodInfo> *r_signals) const override;
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override { return false; }
	void update_exports() override {}
	void get_script_method_list(List<MethodInfo> *p_list) const override;
	void get_script_property_list(List<PropertyInfo> *p_list) const override;
	int get_member_line(const StringName &p_member) const override { return -1; }

	// Reads the file as UTF-8 into the source and keeps the path; the
	// script is not compiled here. The previous text and path stay on error.
	Error load_source_code(const String &p_path);

	bool has_property(const StringName &p_name) const;
	PropertyInfo get_property_info(const StringName &p_name) const;
	MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const;
	MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_variable) const;

	PluginScript() {}
	~PluginScript();
};
