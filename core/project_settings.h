#pragma once

#include "core/hash_map.h"
#include "core/map.h"
#include "core/object.h"
#include "core/set.h"

class Mutex;

// The one store of the project's settings, published to scripts as the
// singleton "ProjectSettings". A setting is a value under a key such as
// "application/config/name"; beside the value it keeps an order number
// (built-in settings first, in the order they were defined), the default it
// reverts to and a restart mark. A key "base.tag" whose tag names a feature
// of the running system or of the project stands in for "base" on reads.
//
// Threads: values are stored, read and listed under one recursive lock; the
// bookkeeping operations (orders, defaults, descriptions) take no lock and
// belong to start-up.
class ProjectSettings : public Object {
	TDCLASS(ProjectSettings, Object);

public:
	// The configuration version written into text project files, and the
	// highest one read.
	enum {
		CONFIG_VERSION = 4
	};

	// Orders below this are the built-in range.
	enum {
		NO_BUILTIN_ORDER_BASE = 1 << 16
	};

	struct VariantContainer {
		int order = 0;
		Variant value; // Never Nil: storing Nil removes the setting.
		Variant initial_value; // Nil until a default is recorded.
		bool restart_if_changed = false;

		VariantContainer() {}
		VariantContainer(const Variant &p_value, int p_order) :
				order(p_order), value(p_value) {}
	};

	// One setting in a listing or a save: by order, then by key.
	struct _VCSort {
		String name;
		Variant::Type type = Variant::NIL;
		int order = 0;
		uint32_t flags = 0;

		bool operator<(const _VCSort &p_vcs) const { return order == p_vcs.order ? name < p_vcs.name : order < p_vcs.order; }
	};

	// A definition or a description kept back by hold_definitions.
	struct HeldDefinition {
		String var;
		StringName name;
		Variant default_value;
		bool restart_if_changed = false;
		// A set_custom_property_info call rather than a definition.
		bool is_description = false;
		PropertyInfo description;
	};

private:
	HashMap<StringName, VariantContainer> props;
	// May describe keys that are not stored (a removed setting keeps it).
	Map<StringName, PropertyInfo> custom_property_info;
	// The project's own feature tags; only ever added to.
	Set<String> custom_features;
	// Base key to the full key ("base.tag...") whose value stands in for it.
	Map<StringName, StringName> feature_overrides;

	int next_order = NO_BUILTIN_ORDER_BASE;
	int next_builtin_order = 0;
	List<HeldDefinition> *held = nullptr;
	bool disable_feature_overrides = false;
	bool using_datapack = false;

	Mutex *mutex = nullptr;
	// Counts the stores and removals of values, so that a reader on another
	// thread (the renderer's) reads a setting again only when one changed.
	std::atomic<uint32_t> changes{ 0 };

	static ProjectSettings *singleton;

	// The override file named by a setting, confined to res:// and user://;
	// empty (after a report) when it would lead elsewhere.
	String _confine_override_path(const String &p_path);
	Error _save_settings_text(const String &p_file, const Map<String, List<String>> &p_props, const Map<String, Variant> &p_custom, const String &p_custom_features);
	Error _save_settings_binary(const String &p_file, const Map<String, List<String>> &p_props, const Map<String, Variant> &p_custom, const String &p_custom_features);
	Error _save_custom_bnd(const String &p_file);

	void _add_property_info_bind(const Dictionary &p_info);

protected:
	// The project directory res:// stands for, without a trailing "/"; empty
	// while the project comes from a pack or the remote file system.
	String resource_path;

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	// The key whose value a read of p_name gives (a feature override's, as
	// "base.tag" for "base"); under the lock.
	StringName _stored_name(const StringName &p_name) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();

	Error _setup(const String &p_path, const String &p_main_pack, bool p_upwards = false);
	bool _load_resource_pack(const String &p_pack);

	// Reading project files (project_settings_files.cpp). Values are stored
	// over what is there; a file that fails midway keeps what it stored.
	Error _load_settings_text(const String &p_path);
	Error _load_settings_binary(const String &p_path);
	Error _load_settings_text_or_binary(const String &p_text_path, const String &p_bin_path);
	void _convert_to_last_version(int p_from_version);

public:
	static ProjectSettings *get_singleton();

	bool has_setting(const String &p_var) const;
	void set_setting(const String &p_setting, const Variant &p_value);
	Variant get_setting(const String &p_setting) const;
	// The value, or the default it was defined with when the value is of
	// another kind (a text where a number belongs): what start-up goes on
	// with. The stored value is left as it is.
	Variant get_typed_setting(const String &p_setting) const;
	// For any thread: the value under the settings' lock (feature overrides
	// applied), or p_default where there is none or it is of another kind.
	// It goes round the object's property path (no call-out scope, no
	// script, no warning), which belongs to the thread that owns the object.
	Variant read_value(const StringName &p_name, const Variant &p_default) const;
	// Changes with every value stored or removed; for any thread.
	uint32_t get_changes() const { return changes.load(std::memory_order_acquire); }

	void set_initial_value(const String &p_name, const Variant &p_value);
	void set_restart_if_changed(const String &p_name, bool p_restart);
	// Moves a setting stored before its first definition into the built-in range.
	void set_builtin_order(const String &p_name);
	void set_order(const String &p_name, int p_order);
	int get_order(const String &p_name) const;
	// What _GLOBAL_DEF does: stores the default unless the setting has a
	// value, records it as the initial value with the restart mark, moves
	// the setting into the built-in range, and answers its value. The name
	// is interned once for all of it; p_var is its text.
	Variant define_builtin(const String &p_var, const StringName &p_name, const Variant &p_default, bool p_restart_if_changed);
	void clear(const String &p_name);

	// The keys that begin with p_prefix ("autoload/", "input/"), in the
	// order the property listing gives them (by order, then by key),
	// without making the whole listing.
	void get_keys_with_prefix(const String &p_prefix, List<String> *r_keys) const;

	bool property_can_revert(const String &p_name);
	Variant property_get_revert(const String &p_name);

	void set_custom_property_info(const String &p_prop, const PropertyInfo &p_info);
	const Map<StringName, PropertyInfo> &get_custom_property_info() const;

	// While p_into is set, define_builtin and set_custom_property_info add
	// their requests to it, in order, instead of acting (define_builtin
	// answers the stored value, else the default); null ends the hold.
	// Start-up sets classes up ahead of their place in its order, while the
	// driver starts, and their settings are defined by apply_held_definitions
	// at that place: same order numbers, same reports. Main thread only.
	void hold_definitions(List<HeldDefinition> *p_into);
	// Acts on each held request in its order and empties the list.
	void apply_held_definitions(List<HeldDefinition> *r_held);

	void set_disable_feature_overrides(bool p_disable);
	bool has_custom_feature(const String &p_feature) const;
	bool is_using_datapack() const;
	// Whether res:// is the loaded packs alone, with no project directory
	// behind it: a game run from its pack. Nothing may be written there.
	bool is_resource_tree_read_only() const;

	String get_resource_path() const;
	// res:// and user:// paths to file-system paths; others unchanged.
	String globalize_path(const String &p_path) const;
	// A file-system path inside the project to its res:// form.
	String localize_path(const String &p_path) const;

	// Finds the project (a pack, a project directory, upwards when asked),
	// points res:// at it and reads its project file and overrides.
	Error setup(const String &p_path, const String &p_main_pack, bool p_upwards = false);

	// Writes a project file: ".tandu" text or ".binary". With p_merge_with_current
	// the stored settings that differ from their defaults are written too.
	Error save_custom(const String &p_path = "", const Map<String, Variant> &p_custom = Map<String, Variant>(), const Vector<String> &p_custom_features = Vector<String>(), bool p_merge_with_current = true);
	// The project's own project.tandu.
	Error save();

	ProjectSettings();
	~ProjectSettings();
};

// Defines a built-in setting: stores the default unless the key is stored
// already (a project's value wins), records it as the value to revert to and
// gives the key its built-in order. Returns the setting's current value;
// without a settings store, the default.
Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed = false);
#define GLOBAL_DEF(m_var, m_value) _GLOBAL_DEF(m_var, m_value)
#define GLOBAL_DEF_RST(m_var, m_value) _GLOBAL_DEF(m_var, m_value, true)
