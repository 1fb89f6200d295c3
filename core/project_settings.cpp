#include "core/project_settings.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/default_input_actions.h"
#include "core/dictionary.h"
#include "core/io/compression.h"
#include "core/near_name.h"
#include "core/os/dir_access.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/project_run_warnings.h"

ProjectSettings *ProjectSettings::singleton = nullptr;

ProjectSettings *ProjectSettings::get_singleton() {
	return singleton;
}

String ProjectSettings::get_resource_path() const {
	return resource_path;
}

bool ProjectSettings::is_using_datapack() const {
	return using_datapack;
}

bool ProjectSettings::is_resource_tree_read_only() const {
	return using_datapack && resource_path == "";
}

bool ProjectSettings::has_custom_feature(const String &p_feature) const {
	return custom_features.has(p_feature);
}

void ProjectSettings::set_disable_feature_overrides(bool p_disable) {
	// Read in two places: _set then records no overrides and _stored_name ignores those recorded.
	// Overrides recorded earlier are hidden, not dropped, and names set in the meantime stay
	// unrecorded after it is switched back.
	disable_feature_overrides = p_disable;
}

// Values.

static bool _is_custom_features_key(const StringName &p_name) {
	CoreStringNames *names = CoreStringNames::get_singleton();
	// Settings may be set before the core names exist; the text is compared then.
	return names ? p_name == names->_custom_features : String(p_name) == "_custom_features";
}

// Takes any name and returns true on every path: nil removes the setting, the custom features key
// feeds the feature set, and anything else is stored under its full name, dots included.
bool ProjectSettings::_set(const StringName &p_name, const Variant &p_value) {
	MutexLock lock(mutex);
	// Raised even when the value stays the same or the erased key was absent: the count says that
	// something may have changed, not that it did.
	changes.fetch_add(1, std::memory_order_release);

	if (p_value.get_type() == Variant::NIL) {
		// The description, the features and any override naming the key stay.
		props.erase(p_name);
		return true;
	}

	if (_is_custom_features_key(p_name)) {
		// The features join those already there, so a second assignment adds to the first.
		// "demo,web" adds two. The key itself does not enter props and so has no value to read
		// back.
		Vector<String> features = String(p_value).split(",");
		for (int i = 0; i < features.size(); i++) {
			custom_features.insert(features[i]);
		}
		return true;
	}

	if (!disable_feature_overrides) {
		const String name = p_name;
		// In "a/size.web.demo" the base is "a/size" and the rest are features, of which one
		// present is enough. They are tested only now, so a custom feature must be set before the
		// overrides that depend on it.
		if (name.find(".") != -1) {
			Vector<String> parts = name.split(".");
			OS *os = OS::get_singleton();
			bool override_valid = false;
			for (int i = 1; i < parts.size(); i++) {
				// The OS asks has_custom_feature in turn, without the lock.
				const String feature = parts[i].strip_edges();
				if (os ? os->has_feature(feature) : custom_features.has(feature)) {
					override_valid = true;
					break;
				}
			}
			if (override_valid) {
				// One override is kept per base name: of several that apply, the one set last
				// wins.
				feature_overrides[parts[0]] = p_name;
			}
		}
	}

	// An existing setting keeps its order, default and restart flag; a new one takes the next
	// order.
	VariantContainer *v = props.getptr(p_name);
	if (v) {
		v->value = p_value;
	} else {
		props[p_name] = VariantContainer(p_value, next_order++);
	}
	return true;
}

// Looks up one step and does not resolve the result again. It reads feature_overrides, so callers
// hold the lock, as _get and read_value do.
StringName ProjectSettings::_stored_name(const StringName &p_name) const {
	if (!disable_feature_overrides) {
		const Map<StringName, StringName>::Element *E = feature_overrides.find(p_name);
		if (E) {
			return E->get();
		}
	}
	return p_name;
}

bool ProjectSettings::_get(const StringName &p_name, Variant &r_ret) const {
	MutexLock lock(mutex);
	const StringName name = _stored_name(p_name);
	const VariantContainer *v = props.getptr(name);
	if (!v) {
		// The name reported is the one after the override, which may differ from the one asked
		// for. r_ret is left untouched.
		REPORT_WARNING("Property not found: " + String(name));
		return false;
	}
	r_ret = v->value;
	return true;
}

bool ProjectSettings::has_setting(const String &p_var) const {
	MutexLock lock(mutex);
	// Tests the exact name, without overrides: with only "a/size.web" stored, "a/size" is reported
	// absent even while a read of it would be answered by the override.
	return props.has(p_var);
}

void ProjectSettings::set_setting(const String &p_setting, const Variant &p_value) {
	set(p_setting, p_value);
}

Variant ProjectSettings::get_setting(const String &p_setting) const {
	return get(p_setting);
}

// Bookkeeping.

// The bookkeeping steps below take the lock too: a node made on a thread
// (a Viewport) defines its settings and their descriptions as the main
// thread's do.
void ProjectSettings::set_initial_value(const String &p_name, const Variant &p_value) {
	MutexLock lock(mutex);
	// Indexing props creates a missing entry, as _set relies on, so this check keeps a mistyped
	// name from becoming a setting. The setters below check for the same reason.
	FAIL_IF(!props.has(p_name));
	props[p_name].initial_value = p_value;
}

void ProjectSettings::set_restart_if_changed(const String &p_name, bool p_restart) {
	MutexLock lock(mutex);
	FAIL_IF(!props.has(p_name));
	props[p_name].restart_if_changed = p_restart;
}

void ProjectSettings::set_builtin_order(const String &p_name) {
	MutexLock lock(mutex);
	FAIL_IF(!props.has(p_name));
	VariantContainer &v = props[p_name];
	// An order already below the base is kept, so defining a setting again neither moves it in
	// listings nor uses up a number.
	if (v.order >= NO_BUILTIN_ORDER_BASE) {
		v.order = next_builtin_order++;
	}
}

void ProjectSettings::set_order(const String &p_name, int p_order) {
	MutexLock lock(mutex);
	FAIL_IF(!props.has(p_name));
	// Taken as given: the counters do not move, and nothing here keeps two settings from sharing
	// an order.
	props[p_name].order = p_order;
}

int ProjectSettings::get_order(const String &p_name) const {
	MutexLock lock(mutex);
	FAIL_IF_V(!props.has(p_name), -1);
	return props[p_name].order;
}

void ProjectSettings::clear(const String &p_name) {
	MutexLock lock(mutex);
	// Unlike setting nil, which accepts an absent name silently, this reports one. As there, the
	// description and any override naming the key stay.
	FAIL_IF(!props.has(p_name));
	props.erase(p_name);
	changes.fetch_add(1, std::memory_order_release);
}

bool ProjectSettings::property_can_revert(const String &p_name) {
	const VariantContainer *v = props.getptr(p_name);
	// Compares the entry of exactly this name, not an active override of it. A missing setting has
	// nothing to revert.
	return v && v->initial_value != v->value;
}

Variant ProjectSettings::property_get_revert(const String &p_name) {
	const VariantContainer *v = props.getptr(p_name);
	return v ? v->initial_value : Variant();
}

void ProjectSettings::set_custom_property_info(const String &p_prop, const PropertyInfo &p_info) {
	// Queued without asking whether the setting exists, since its definition may be waiting in the
	// same list; the check comes at the replay.
	if (held) {
		HeldDefinition d;
		d.var = p_prop;
		d.is_description = true;
		d.description = p_info;
		held->push_back(d);
		return;
	}
	MutexLock lock(mutex);
	FAIL_IF(!props.has(p_prop));
	custom_property_info[p_prop] = p_info;
	// The caller's info may carry another name or none; the map key decides.
	custom_property_info[p_prop].name = p_prop;
}

const Map<StringName, PropertyInfo> &ProjectSettings::get_custom_property_info() const {
	return custom_property_info;
}

void ProjectSettings::_add_property_info_bind(const Dictionary &p_info) {
	FAIL_IF(!p_info.has("name"));
	FAIL_IF(!p_info.has("type"));

	PropertyInfo pinfo;
	pinfo.name = p_info["name"];
	// A script can describe only a setting that exists already.
	FAIL_IF(!props.has(pinfo.name));
	// Checked as an integer before it becomes a type; reported as the field.
	const int type = p_info["type"];
	if (type < 0 || type >= Variant::VARIANT_MAX) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, type, Variant::VARIANT_MAX, "pinfo.type", "Variant::VARIANT_MAX");
		return;
	}
	pinfo.type = Variant::Type(type);

	if (p_info.has("hint")) {
		pinfo.hint = PropertyHint(p_info["hint"].operator int());
	}
	if (p_info.has("hint_string")) {
		pinfo.hint_string = p_info["hint_string"];
	}

	// Goes through the common setter, so a hold in force applies to scripts' descriptions too.
	set_custom_property_info(pinfo.name, pinfo);
}

// Listing.

void ProjectSettings::_get_property_list(List<PropertyInfo> *p_list) const {
	MutexLock lock(mutex);

	// Two passes: the walk over props collects entries in this sorted set, and the second loop
	// emits them in its order with their descriptions.
	Set<_VCSort> vclist;
	for (const StringName *k = props.next(nullptr); k; k = props.next(k)) {
		const VariantContainer &v = props[*k];

		_VCSort vc;
		vc.name = *k;
		vc.order = v.order;
		vc.type = v.value.get_type();
		// The leading slashes are as they have always been: "locale/..."
		// keys stay visible in listings.
		if (vc.name.begins_with("input/") || vc.name.begins_with("import/") || vc.name.begins_with("export/") || vc.name.begins_with("/remap") || vc.name.begins_with("/locale") || vc.name.begins_with("/autoload")) {
			// Saved with the project but without the editor flag.
			vc.flags = PROPERTY_USAGE_STORAGE;
		} else {
			vc.flags = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR;
		}
		if (v.restart_if_changed) {
			vc.flags |= PROPERTY_USAGE_RESTART_IF_CHANGED;
		}
		vclist.insert(vc);
	}

	for (const Set<_VCSort>::Element *E = vclist.front(); E; E = E->next()) {
		const _VCSort &vc = E->get();
		String prop_info_name = vc.name;
		const int dot = prop_info_name.find(".");
		if (dot != -1) {
			// An override shares the description of its base: "a/size.web" looks up "a/size".
			prop_info_name = prop_info_name.substr(0, dot);
		}

		const Map<StringName, PropertyInfo>::Element *I = custom_property_info.find(prop_info_name);
		if (I) {
			// Works on a copy, since the name and usage of this one entry must not reach the
			// shared description. The type listed is the description's, not the value's.
			PropertyInfo pi = I->get();
			pi.name = vc.name;
			pi.usage = vc.flags;
			p_list->push_back(pi);
		} else {
			p_list->push_back(PropertyInfo(vc.type, vc.name, PROPERTY_HINT_NONE, "", vc.flags));
		}
	}
}

// Appends to r_keys without clearing it. The names are copied out, so the caller may change
// settings while walking the result.
void ProjectSettings::get_keys_with_prefix(const String &p_prefix, List<String> *r_keys) const {
	MutexLock lock(mutex);

	Set<_VCSort> found;
	for (const StringName *k = props.next(nullptr); k; k = props.next(k)) {
		String key = *k;
		if (!key.begins_with(p_prefix)) {
			continue;
		}
		_VCSort vc;
		// Only the name and order are filled in; nothing below reads the type or flags.
		vc.name = key;
		vc.order = props[*k].order;
		found.insert(vc);
	}
	for (const Set<_VCSort>::Element *E = found.front(); E; E = E->next()) {
		r_keys->push_back(E->get().name);
	}
}

// Paths.

// The most bytes a path given to the system may have (PATH_MAX, its
// terminating zero included): no longer path can be entered.
static const int SYSTEM_PATH_LIMIT = 4096;

// Whether p_path lies inside the directory p_dir (or is it): the prefix must
// end at a separator, so /game2 is not inside /game.
static bool _path_is_inside(const String &p_path, const String &p_dir) {
	if (!p_path.begins_with(p_dir)) {
		return false;
	}
	// Equal lengths mean the directory itself. The ends_with test serves a directory such as "/":
	// in "/game" the character after that prefix is 'g', not a separator.
	return p_path.length() == p_dir.length() || p_dir.ends_with("/") || p_path[p_dir.length()] == '/';
}

String ProjectSettings::globalize_path(const String &p_path) const {
	if (p_path.begins_with("res://")) {
		if (resource_path != "") {
			return p_path.replace("res:/", resource_path);
		}
		return p_path.replace("res://", "");
	} else if (p_path.begins_with("user://")) {
		String data_dir = OS::get_singleton()->get_user_data_dir();
		if (data_dir != "") {
			return p_path.replace("user:/", data_dir);
		}
		return p_path.replace("user://", "");
	}
	return p_path;
}

String ProjectSettings::localize_path(const String &p_path) const {
	// With no project directory there is nothing to measure against, so the path comes back
	// exactly as given.
	if (resource_path == "") {
		return p_path;
	}

	// Paths already in project or user form, and absolute ones outside the project, are only
	// simplified and never looked up on disk.
	if (p_path.begins_with("res://") || p_path.begins_with("user://") || (p_path.is_abs_path() && !_path_is_inside(p_path, resource_path))) {
		return p_path.simplify_path();
	}

	const String path = p_path.replace("\\", "/").simplify_path();

	// A path as long as the system's limit on one names no directory, nor
	// does any longer prefix of it: the walk up goes straight to the
	// longest prefix below the limit instead of one level at a time (a
	// script's path of 30,000 levels took minutes, and as many nested calls).
	if (path.length() >= SYSTEM_PATH_LIMIT) {
		// The separator found is at index 4095 or lower, so the prefix before it is below the
		// limit and the nested call does not enter this branch again. The levels cut off are
		// joined back on as text.
		const int sep = path.rfind("/", SYSTEM_PATH_LIMIT - 1);
		if (sep > 0) {
			const String parent = localize_path(path.substr(0, sep));
			return parent == "" ? String() : parent + path.substr(sep, path.length());
		}
	}

	DirAccess *dir = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	FAIL_NULL_V(dir, p_path);

	// Success means an existing directory; its current path is then used, which also makes a
	// relative path absolute.
	if (dir->change_dir(path) == OK) {
		const String cwd = dir->get_current_dir().replace("\\", "/");
		memdelete(dir);

		// A relative path can lead out of the project once resolved; it is given back as it came.
		if (!_path_is_inside(cwd, resource_path)) {
			return p_path;
		}
		return cwd.replace_first(resource_path, "res:/");
	}

	memdelete(dir);

	// Not a directory, so a file or something that does not exist yet: the parent is localized and
	// the last part put back.
	const int sep = path.find_last("/");
	if (sep == -1) {
		// A bare name that is no directory is taken as lying in the project's root.
		return "res://" + path;
	}

	const String parent = localize_path(path.substr(0, sep));
	if (parent == "") {
		return "";
	}
	return parent + path.substr(sep, path.length());
}

// Script interface.

void ProjectSettings::_bind_methods() {
	// The texts are the names scripts call, so changing one breaks scripts that use it. Some
	// differ from the C++ method bound to them.
	ClassDB::bind_method("has_setting", &ProjectSettings::has_setting);
	ClassDB::bind_method("set_setting", &ProjectSettings::set_setting);
	ClassDB::bind_method("get_setting", &ProjectSettings::get_setting);
	ClassDB::bind_method("set_order", &ProjectSettings::set_order);
	ClassDB::bind_method("get_order", &ProjectSettings::get_order);
	ClassDB::bind_method("set_initial_value", &ProjectSettings::set_initial_value);
	ClassDB::bind_method("add_property_info", &ProjectSettings::_add_property_info_bind);
	ClassDB::bind_method("clear", &ProjectSettings::clear);
	ClassDB::bind_method("localize_path", &ProjectSettings::localize_path);
	ClassDB::bind_method("globalize_path", &ProjectSettings::globalize_path);
	ClassDB::bind_method("save", &ProjectSettings::save);
	ClassDB::bind_method("load_resource_pack", &ProjectSettings::_load_resource_pack);
	ClassDB::bind_method("property_can_revert", &ProjectSettings::property_can_revert);
	ClassDB::bind_method("property_get_revert", &ProjectSettings::property_get_revert);
	ClassDB::bind_method("save_custom", &ProjectSettings::_save_custom_bnd);
}

// Construction.

ProjectSettings::ProjectSettings() {
	// Must come before the first definition: _GLOBAL_DEF finds the settings through the singleton
	// and without it hands back the default, storing nothing.
	singleton = this;
	// Needed before the definitions below, which lock it. Recursive, since define_builtin holds it
	// while calling setters that lock it again.
	mutex = Mutex::create(true, "the project settings");

	GLOBAL_DEF("application/config/name", "");
	GLOBAL_DEF("application/run/main_scene", "");
	custom_property_info["application/run/main_scene"] = PropertyInfo(Variant::STRING, "application/run/main_scene", PROPERTY_HINT_FILE, "*.tscn,*.scn,*.res");
	GLOBAL_DEF("application/run/disable_stdout", false);
	GLOBAL_DEF("application/run/disable_stderr", false);
	GLOBAL_DEF("application/config/use_custom_user_dir", false);
	GLOBAL_DEF("application/config/custom_user_dir_name", "");
	GLOBAL_DEF("application/config/project_settings_override", "");

	define_default_input_actions();

	// Settings that other subsystems define later, described here once.
	custom_property_info["display/window/handheld/orientation"] = PropertyInfo(Variant::STRING, "display/window/handheld/orientation", PROPERTY_HINT_ENUM, "landscape,portrait,reverse_landscape,reverse_portrait,sensor_landscape,sensor_portrait,sensor");
	// Written straight into the map because set_custom_property_info refuses a setting not yet
	// defined. A later definition leaves the description in place.
	custom_property_info["rendering/threads/thread_model"] = PropertyInfo(Variant::INT, "rendering/threads/thread_model", PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	custom_property_info["physics/2d/thread_model"] = PropertyInfo(Variant::INT, "physics/2d/thread_model", PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	custom_property_info["rendering/quality/intended_usage/framebuffer_allocation"] = PropertyInfo(Variant::INT, "rendering/quality/intended_usage/framebuffer_allocation", PROPERTY_HINT_ENUM, "2D,2D Without Sampling,3D,3D Without Effects");

	GLOBAL_DEF("debug/settings/profiler/max_functions", 16384);
	custom_property_info["debug/settings/profiler/max_functions"] = PropertyInfo(Variant::INT, "debug/settings/profiler/max_functions", PROPERTY_HINT_RANGE, "128,65535,1");

	// The compression modes read these globals on every call.
	Compression::zstd_long_distance_matching = GLOBAL_DEF("compression/formats/zstd/long_distance_matching", false);
	custom_property_info["compression/formats/zstd/long_distance_matching"] = PropertyInfo(Variant::BOOL, "compression/formats/zstd/long_distance_matching");
	Compression::zstd_level = GLOBAL_DEF("compression/formats/zstd/compression_level", 3);
	custom_property_info["compression/formats/zstd/compression_level"] = PropertyInfo(Variant::INT, "compression/formats/zstd/compression_level", PROPERTY_HINT_RANGE, "1,22,1");
	Compression::zstd_window_log_size = GLOBAL_DEF("compression/formats/zstd/window_log_size", 27);
	custom_property_info["compression/formats/zstd/window_log_size"] = PropertyInfo(Variant::INT, "compression/formats/zstd/window_log_size", PROPERTY_HINT_RANGE, "10,30,1");
	Compression::zlib_level = GLOBAL_DEF("compression/formats/zlib/compression_level", -1);
	custom_property_info["compression/formats/zlib/compression_level"] = PropertyInfo(Variant::INT, "compression/formats/zlib/compression_level", PROPERTY_HINT_RANGE, "-1,9,1");
	Compression::gzip_level = GLOBAL_DEF("compression/formats/gzip/compression_level", -1);
	custom_property_info["compression/formats/gzip/compression_level"] = PropertyInfo(Variant::INT, "compression/formats/gzip/compression_level", PROPERTY_HINT_RANGE, "-1,9,1");

	GLOBAL_DEF("android/modules", "");
}

ProjectSettings::~ProjectSettings() {
	// A newer instance may have taken the singleton over; destroying an older one must not clear
	// it.
	if (singleton == this) {
		singleton = nullptr;
	}
	if (mutex) {
		memdelete(mutex);
	}
}

// Whether a project's value of type p_stored reads as the engine's default
// of type p_default does: numbers and truths stand for each other, texts for
// each other, lists for each other.
static int _kind_family(Variant::Type p_type) {
	switch (p_type) {
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL:
			return 1;
		case Variant::STRING:
		case Variant::NODE_PATH:
			return 2;
		case Variant::ARRAY:
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::POOL_VECTOR2_ARRAY:
		case Variant::POOL_VECTOR3_ARRAY:
		case Variant::POOL_COLOR_ARRAY:
			return 3;
		default:
			// No family: such a type, a dictionary for instance, matches only itself. Two zeros
			// are therefore not a match in _same_kind.
			return 0;
	}
}

static bool _same_kind(Variant::Type p_stored, Variant::Type p_default) {
	// A default of nil or object type says nothing about the kind expected, so any value passes.
	if (p_stored == p_default || p_default == Variant::NIL || p_default == Variant::OBJECT) {
		return true;
	}
	const int family = _kind_family(p_stored);
	// An integer for a real default passes (1 and 1), a text for an integer default does not (2
	// and 1).
	return family != 0 && family == _kind_family(p_default);
}

// A quiet read: a missing setting or one of the wrong kind gives p_default with no warning, and
// nothing is defined. The value is not converted, so an integer stored where the default is real
// comes back as an integer.
Variant ProjectSettings::read_value(const StringName &p_name, const Variant &p_default) const {
	MutexLock lock(mutex);
	const VariantContainer *v = props.getptr(_stored_name(p_name));
	if (!v || !_same_kind(v->value.get_type(), p_default.get_type())) {
		return p_default;
	}
	return v->value;
}

// A text setting whose description lists its values (an enumeration hint)
// and that the project gives another text: the engine takes such a text as
// it takes any unknown one, so the developer is told, once, with the list.
static void _warn_if_unlisted(const Map<StringName, PropertyInfo> &p_descriptions, const String &p_var, const Variant &p_value) {
	if (p_value.get_type() != Variant::STRING || !ProjectRunWarnings::is_enabled()) {
		return;
	}
	const Map<StringName, PropertyInfo>::Element *E = p_descriptions.find(p_var);
	// Enumerations of integer type list names for numbers, so comparing their value with the list
	// would mean nothing.
	if (!E || E->get().hint != PROPERTY_HINT_ENUM || E->get().type != Variant::STRING || E->get().hint_string.empty()) {
		return;
	}
	const String value = p_value;
	const Vector<String> listed = E->get().hint_string.split(",");
	// first_time uses up its key, so it is asked last, once the value is known to be unlisted. The
	// key names the setting, not the value: a second wrong text for the same setting is not
	// reported.
	if (listed.find(value) != -1 || !ProjectRunWarnings::first_time("setting value " + p_var)) {
		return;
	}
	REPORT_WARNING("Setting \"" + p_var + "\" is \"" + value + "\", which is none of its values (" + E->get().hint_string.replace(",", ", ") + "); correct it in project.tandu." + did_you_mean(value, listed));
}

Variant ProjectSettings::get_typed_setting(const String &p_setting) const {
	const Variant value = get_setting(p_setting);
	Variant initial;
	{
		MutexLock lock(mutex);
		// The default is looked up under the base name, while the value above may come from an
		// override: the value of "a/size.web" is judged by the default of "a/size".
		const VariantContainer *v = props.getptr(p_setting);
		if (v) {
			initial = v->initial_value;
		}
	}
	// Nil, as for a missing setting, is passed on instead of being replaced. A setting that is not
	// stored leaves initial nil, which accepts any kind.
	if (value.get_type() != Variant::NIL && !_same_kind(value.get_type(), initial.get_type())) {
		return initial;
	}
	_warn_if_unlisted(custom_property_info, p_setting, value);
	return value;
}

void ProjectSettings::hold_definitions(List<HeldDefinition> *p_into) {
	// Only the pointer is kept: the list must outlive the hold, which ends when null is passed.
	held = p_into;
}

void ProjectSettings::apply_held_definitions(List<HeldDefinition> *r_held) {
	FAIL_NULL(r_held);
	// Replaying into the list being walked would append an entry for each one read, and the walk
	// would not end.
	FAIL_IF(held == r_held);
	// Replayed in the order queued, so a definition comes before the description that needs it.
	for (const List<HeldDefinition>::Element *E = r_held->front(); E; E = E->next()) {
		const HeldDefinition &d = E->get();
		if (d.is_description) {
			set_custom_property_info(d.var, d.description);
		} else {
			define_builtin(d.var, d.name, d.default_value, d.restart_if_changed);
		}
	}
	r_held->clear();
}

Variant ProjectSettings::define_builtin(const String &p_var, const StringName &p_name, const Variant &p_default, bool p_restart_if_changed) {
	if (held) {
		HeldDefinition d;
		d.var = p_var;
		d.name = p_name;
		d.default_value = p_default;
		d.restart_if_changed = p_restart_if_changed;
		held->push_back(d);
		// Nothing is stored during a hold, but the caller still gets a usable value: the project's
		// if it is of the default's kind, otherwise the default. Warnings wait for the replay.
		if (!has_setting(p_var)) {
			return p_default;
		}
		const Variant value = get(p_name);
		return _same_kind(value.get_type(), p_default.get_type()) ? value : p_default;
	}
	bool stored;
	{
		MutexLock lock(mutex);
		// Noted before the default is stored; afterwards the project's own value could not be told
		// from it.
		stored = props.has(p_name);
	}
	if (!stored) {
		set(p_name, p_default);
	}
	// This read follows an active override, so the value may come from another key than the one
	// just tested.
	Variant ret = get(p_name);
	const bool stored_of_its_kind = stored && _same_kind(ret.get_type(), p_default.get_type());
	if (stored && !stored_of_its_kind) {
		if (ProjectRunWarnings::is_enabled() && ProjectRunWarnings::first_time("setting type " + p_var)) {
			REPORT_WARNING("Setting \"" + p_var + "\" has a value of type " + Variant::get_type_name(ret.get_type()) + " (" + ret.get_construct_string() + ") where the engine takes " + Variant::get_type_name(p_default.get_type()) + " (default " + p_default.get_construct_string() + "); correct it in project.tandu.");
		}
		// A text where a number belongs would read as 0: the engine goes on
		// with the default, as the warning says. The project's value is kept.
		ret = p_default;
	}
	// Held to the end, so that the description lookup and the bookkeeping see one state of the
	// tables.
	MutexLock lock(mutex);
	if (stored_of_its_kind) {
		_warn_if_unlisted(custom_property_info, p_var, ret);
	}

	VariantContainer *v = props.getptr(p_name);
	if (!v) {
		// A refused default (nil) leaves no setting: the steps report it.
		set_initial_value(p_var, p_default);
		set_builtin_order(p_var);
		set_restart_if_changed(p_var, p_restart_if_changed);
		return ret;
	}
	// Runs on every definition, so the latest default and restart flag win, while the stored value
	// stays as it is.
	v->initial_value = p_default;
	// A setting the project file brought in moves into the built-in range the first time the
	// engine defines it.
	if (v->order >= NO_BUILTIN_ORDER_BASE) {
		v->order = next_builtin_order++;
	}
	v->restart_if_changed = p_restart_if_changed;
	return ret;
}

Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	// Without a settings object, callers still get their default, but nothing is recorded for
	// later.
	if (!ps) {
		return p_default;
	}
	// Start-up defines a few hundred settings; each step would intern the
	// name again.
	return ps->define_builtin(p_var, StringName(p_var), p_default, p_restart_if_changed);
}
