#include "modules/redozevi/redozevi.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "drivers/unix/path_confinement.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/redozevi_code_hold.h"

const char *const default_symbol_prefix = "tandu_";
const char *const init_symbol = "redozevi_init";
const char *const terminate_symbol = "redozevi_terminate";

Map<String, Vector<Ref<REDozevi>>> *REDozeviLibrary::loaded_libraries = nullptr;
REDozeviCallRegistry *REDozeviCallRegistry::singleton = nullptr;

// The loaded copy of a load-once library and how many REDozevi use it: the
// copy is cleaned up and closed when the last of them terminates or, having
// shared it, is dropped, whichever loaded it.
struct REDozeviSharedCopy {
	void *handle = nullptr;
	int users = 0;
};
static Map<String, REDozeviSharedCopy> redozevi_shared_copies;

// Library description.

REDozeviLibrary::REDozeviLibrary() {
	config_file.instance();
	symbol_prefix = default_symbol_prefix;
	if (!loaded_libraries) {
		loaded_libraries = memnew((Map<String, Vector<Ref<REDozevi>>>));
	}
}

// The value of the first key of the section whose feature tags all hold on
// the running platform; nil when none does. Keys are tag lists joined by
// "."; an empty tag never holds.
static Variant redozevi_choose_for_platform(const Ref<ConfigFile> &p_config, const String &p_section) {
	OS *os = OS::get_singleton();
	if (!os || !p_config->has_section(p_section)) {
		return Variant();
	}
	List<String> keys;
	p_config->get_section_keys(p_section, &keys);
	for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
		Vector<String> tags = E->get().split(".");
		bool all = true;
		for (int i = 0; i < tags.size(); i++) {
			if (tags[i].empty() || !os->has_feature(tags[i])) {
				all = false;
				break;
			}
		}
		if (all) {
			return p_config->get_value(p_section, E->get());
		}
	}
	return Variant();
}

void REDozeviLibrary::set_config_file(Ref<ConfigFile> p_config_file) {
	FAIL_IF(p_config_file.is_null());
	singleton = p_config_file->get_value("general", "singleton", false);
	load_once = p_config_file->get_value("general", "load_once", true);
	symbol_prefix = p_config_file->get_value("general", "symbol_prefix", default_symbol_prefix);
	reloadable = p_config_file->get_value("general", "reloadable", true);

	Variant path = redozevi_choose_for_platform(p_config_file, "entry");
	current_library_path = path.get_type() == Variant::NIL ? String() : String(path);
	Variant dependencies = redozevi_choose_for_platform(p_config_file, "dependencies");
	current_dependencies = dependencies.get_type() == Variant::NIL ? Vector<String>() : Vector<String>(dependencies);
}

bool REDozeviLibrary::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (name.begins_with("entry/")) {
		config_file->set_value("entry", name.substr(6, name.length() - 6), p_value);
		set_config_file(config_file);
		return true;
	}
	if (name.begins_with("dependency/")) {
		config_file->set_value("dependencies", name.substr(11, name.length() - 11), p_value);
		set_config_file(config_file);
		return true;
	}
	return false;
}

bool REDozeviLibrary::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name.begins_with("entry/")) {
		r_ret = config_file->get_value("entry", name.substr(6, name.length() - 6));
		return true;
	}
	if (name.begins_with("dependency/")) {
		r_ret = config_file->get_value("dependencies", name.substr(11, name.length() - 11));
		return true;
	}
	return false;
}

void REDozeviLibrary::_get_property_list(List<PropertyInfo> *p_list) const {
	List<String> keys;
	if (config_file->has_section("entry")) {
		config_file->get_section_keys("entry", &keys);
		for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
			p_list->push_back(PropertyInfo(Variant::STRING, "entry/" + E->get()));
		}
	}
	keys.clear();
	if (config_file->has_section("dependencies")) {
		config_file->get_section_keys("dependencies", &keys);
		for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
			p_list->push_back(PropertyInfo(Variant::STRING, "dependency/" + E->get()));
		}
	}
}

void REDozeviLibrary::_bind_methods() {
	ClassDB::bind_method("get_config_file", &REDozeviLibrary::get_config_file);
	ClassDB::bind_method("set_config_file", &REDozeviLibrary::set_config_file);
	ClassDB::bind_method("get_current_library_path", &REDozeviLibrary::get_current_library_path);
	ClassDB::bind_method("get_current_dependencies", &REDozeviLibrary::get_current_dependencies);
	ClassDB::bind_method("should_load_once", &REDozeviLibrary::should_load_once);
	ClassDB::bind_method("is_singleton", &REDozeviLibrary::is_singleton);
	ClassDB::bind_method("get_symbol_prefix", &REDozeviLibrary::get_symbol_prefix);
	ClassDB::bind_method("is_reloadable", &REDozeviLibrary::is_reloadable);
	ClassDB::bind_method("set_load_once", &REDozeviLibrary::set_load_once);
	ClassDB::bind_method("set_singleton", &REDozeviLibrary::set_singleton);
	ClassDB::bind_method("set_symbol_prefix", &REDozeviLibrary::set_symbol_prefix);
	ClassDB::bind_method("set_reloadable", &REDozeviLibrary::set_reloadable);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "config_file", PROPERTY_HINT_RESOURCE_TYPE, "ConfigFile"), "set_config_file", "get_config_file");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "load_once"), "set_load_once", "should_load_once");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "singleton"), "set_singleton", "is_singleton");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "symbol_prefix"), "set_symbol_prefix", "get_symbol_prefix");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "reloadable"), "set_reloadable", "is_reloadable");
}

// Loading.

void REDozevi::set_library(Ref<REDozeviLibrary> p_library) {
	FAIL_IF(library.is_valid());
	library = p_library;
}

String REDozevi::resolve_library_path(const String &p_path) {
	// Only files of the project become code: nothing the game downloaded
	// (user://) and nothing named by an absolute path.
	String local;
	if (p_path.begins_with("res://")) {
		local = p_path.substr(6, p_path.length() - 6);
	} else if (p_path.find("://") != -1 || p_path.is_abs_path()) {
		REPORT_ERROR("Native library path refused, only files of the project load: " + p_path);
		return String();
	} else {
		local = p_path;
	}
	// Walk the parts: a ".." above the project's top refuses the path.
	Vector<String> parts = local.split("/");
	Vector<String> kept;
	for (int i = 0; i < parts.size(); i++) {
		if (parts[i].empty() || parts[i] == ".") {
			continue;
		}
		if (parts[i] == "..") {
			if (kept.empty()) {
				REPORT_ERROR("Native library path refused, it leads out of the project: " + p_path);
				return String();
			}
			kept.resize_shrink(kept.size() - 1);
			continue;
		}
		kept.push_back(parts[i]);
	}
	if (kept.empty()) {
		REPORT_ERROR("Native library path refused, it names no file: " + p_path);
		return String();
	}
	local = String("/").join(kept);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	String project = settings ? settings->get_resource_path() : String();
	if (project.empty()) {
		REPORT_ERROR("Native library path refused, no project is open: " + p_path);
		return String();
	}
	String path = settings->globalize_path("res://" + local);
	if (!FileAccess::exists(path)) {
		// No search elsewhere: a missing file is an error of the project.
		REPORT_ERROR("Native library file not found: " + path);
		return String();
	}
	// The text stays inside the project; where it leads must too, since a
	// symbolic link in the project (to the file or a folder on its way) may
	// point anywhere. Judged on the real paths of both.
	if (!path_is_inside_root(path, project)) {
		REPORT_ERROR("Native library path refused, it leads out of the project: " + p_path);
		return String();
	}
	print_verbose("Native library: " + path);
	return path;
}

bool REDozevi::initialize() {
	if (library.is_null()) {
		REPORT_ERROR("No library set, can't initialize REDozevi object");
		return false;
	}
	String lib_path = library->get_current_library_path();
	if (lib_path.empty()) {
		REPORT_ERROR("No library set for this platform");
		return false;
	}
	String path = resolve_library_path(lib_path);
	if (path.empty()) {
		return false;
	}

	if (library->should_load_once()) {
		Map<String, REDozeviSharedCopy>::Element *shared = redozevi_shared_copies.find(lib_path);
		if (shared && REDozeviLibrary::loaded_libraries->has(lib_path)) {
			if (!shares_copy || loaded_path != lib_path) {
				shared->get().users++;
			}
			library_handle = shared->get().handle;
			loaded_path = lib_path;
			shares_copy = true;
			initialized = true;
			return true;
		}
	}

	Error err = OS::get_singleton()->open_dynamic_library(path, library_handle, true);
	if (err != OK) {
		library_handle = nullptr;
		return false;
	}
	// Known before its init entry runs, which may register already.
	REDozeviCodeHold::library_opened(library_handle);

	// The look-up refuses while not initialised.
	initialized = true;
	void *init_address = nullptr;
	err = get_symbol(library->get_symbol_prefix() + init_symbol, init_address, false);
	initialized = false;
	if (err != OK || !init_address) {
		REDozeviCodeHold::library_released(library_handle);
		library_handle = nullptr;
		REPORT_ERROR("Failed to obtain tandu_redozevi_init symbol");
		return false;
	}

	tandu_init_options options = {};
	options.in_editor = TANDU_FALSE;
	options.core_api_hash = ClassDB::get_api_hash(ClassDB::API_CORE);
	options.editor_api_hash = ClassDB::get_api_hash(ClassDB::API_EDITOR);
	options.no_api_hash = ClassDB::get_api_hash(ClassDB::API_NONE);
	options.report_version_mismatch = &_redozevi_report_version_mismatch;
	options.report_loading_error = &_redozevi_report_loading_error;
	options.library = library.ptr();
	options.api_struct = &api_struct;
	options.active_library_path = reinterpret_cast<const tandu_string *>(&path);

	typedef void (*InitFunc)(tandu_init_options *);
	reinterpret_cast<InitFunc>(init_address)(&options);

	initialized = true;
	loaded_path = lib_path;
	if (library->should_load_once() && !REDozeviLibrary::loaded_libraries->has(lib_path)) {
		Vector<Ref<REDozevi>> natives;
		natives.push_back(Ref<REDozevi>(this));
		(*REDozeviLibrary::loaded_libraries)[lib_path] = natives;
		REDozeviSharedCopy copy;
		copy.handle = library_handle;
		copy.users = 1;
		redozevi_shared_copies[lib_path] = copy;
		shares_copy = true;
	}
	return true;
}

REDozevi::~REDozevi() {
	if (!initialized || !shares_copy) {
		return;
	}
	Map<String, REDozeviSharedCopy>::Element *shared = redozevi_shared_copies.find(loaded_path);
	if (shared && shared->get().users > 1) {
		shared->get().users--;
		return;
	}
	// The last user of a copy whose loader already let go: its clean-up is
	// this object's to run.
	terminate();
}

bool REDozevi::terminate() {
	if (!initialized) {
		REPORT_ERROR("No valid library handle, can't terminate REDozevi object");
		return false;
	}

	Map<String, REDozeviSharedCopy>::Element *shared = shares_copy ? redozevi_shared_copies.find(loaded_path) : nullptr;
	shares_copy = false;
	if (shared) {
		if (--shared->get().users > 0) {
			// Others still run the copy: it stays loaded and initialised.
			initialized = false;
			library_handle = nullptr;
			loaded_path = String();
			return true;
		}
		redozevi_shared_copies.erase(shared);
	}

	void *terminate_address = nullptr;
	Error err = get_symbol(library->get_symbol_prefix() + terminate_symbol, terminate_address, true);
	if (err == OK && terminate_address) {
		tandu_terminate_options options = {};
		options.in_editor = TANDU_FALSE;
		typedef void (*TerminateFunc)(tandu_terminate_options *);
		reinterpret_cast<TerminateFunc>(terminate_address)(&options);
	}
	initialized = false;
	// What the library registered may outlive this: its code stays mapped
	// until the last registration goes.
	REDozeviCodeHold::library_released(library_handle);
	library_handle = nullptr;

	// Last: the entry may hold the last reference to this object.
	String path = loaded_path;
	loaded_path = String();
	if (REDozeviLibrary::loaded_libraries->has(path)) {
		REDozeviLibrary::loaded_libraries->erase(path);
	}
	return true;
}

Error REDozevi::get_symbol(const StringName &p_name, void *&r_symbol, bool p_optional) const {
	if (!initialized) {
		REPORT_ERROR("No valid library handle, can't get symbol from REDozevi object");
		return ERR_CANT_OPEN;
	}
	return OS::get_singleton()->get_dynamic_library_symbol_handle(library_handle, p_name, r_symbol, p_optional);
}

Variant REDozevi::call_native(const StringName &p_call_type, const StringName &p_procedure_name, const Array &p_arguments) {
	native_call_cb handler = REDozeviCallRegistry::singleton ? REDozeviCallRegistry::singleton->get_native_call(p_call_type) : nullptr;
	if (!handler) {
		REPORT_ERROR("No handler for native call type \"" + String(p_call_type) + "\" found");
		return Variant();
	}
	if (!initialized) {
		REPORT_ERROR("No valid library handle, can't call native procedure \"" + String(p_procedure_name) + "\" of REDozevi object");
		return Variant();
	}
	void *procedure = nullptr;
	Error err = OS::get_singleton()->get_dynamic_library_symbol_handle(library_handle, p_procedure_name, procedure, false);
	if (err != OK || !procedure) {
		return Variant();
	}
	// The look-up also finds what the library's dependencies define (the C
	// library's system, for one): only the library's own code is callable.
	if (!OS::get_singleton()->is_dynamic_library_own_symbol(library_handle, procedure)) {
		REPORT_ERROR("Native procedure \"" + String(p_procedure_name) + "\" refused, the library does not define it");
		return Variant();
	}
	Array arguments = p_arguments;
	tandu_variant result = handler(procedure, reinterpret_cast<tandu_array *>(&arguments));
	if (!redozevi_variant_type_known(&result)) {
		redozevi_refuse_variant(&result, "Native procedure \"" + String(p_procedure_name) + "\"");
		return Variant();
	}
	Variant value = *reinterpret_cast<Variant *>(&result);
	tandu_variant_destroy(&result);
	return value;
}

void REDozevi::_bind_methods() {
	ClassDB::bind_method("set_library", &REDozevi::set_library);
	ClassDB::bind_method("get_library", &REDozevi::get_library);
	ClassDB::bind_method("initialize", &REDozevi::initialize);
	ClassDB::bind_method("terminate", &REDozevi::terminate);
	ClassDB::bind_method("call_native", &REDozevi::call_native);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "library", PROPERTY_HINT_RESOURCE_TYPE, "REDozeviLibrary"), "set_library", "get_library");
}

// Call types.

void REDozeviCallRegistry::register_native_call_type(const StringName &p_call_type, native_call_cb p_callback) {
	NativeCall &call = native_calls[p_call_type];
	call.callback = p_callback;
	call.code_hold.hold(redozevi_code_address(p_callback));
}

native_call_cb REDozeviCallRegistry::get_native_call(const StringName &p_call_type) const {
	const Map<StringName, NativeCall>::Element *E = native_calls.find(p_call_type);
	return E ? E->get().callback : nullptr;
}

Vector<StringName> REDozeviCallRegistry::get_native_call_types() const {
	Vector<StringName> types;
	for (const Map<StringName, NativeCall>::Element *E = native_calls.front(); E; E = E->next()) {
		types.push_back(E->key());
	}
	return types;
}

// Reports a library makes while it initialises.

static String redozevi_report_path(const tandu_object *p_library) {
	const REDozeviLibrary *library = Object::cast_to<REDozeviLibrary>(reinterpret_cast<const Object *>(p_library));
	return library ? library->get_current_library_path() : String();
}

extern "C" void _redozevi_report_version_mismatch(const tandu_object *p_library, const char *p_extension, tandu_api_version p_want, tandu_api_version p_have) {
	String path = redozevi_report_path(p_library);
	String message = "Error loading REDozevi file " + path + ": Extension \"" + String(p_extension ? p_extension : "") + "\" can't be loaded.\n";
	Dictionary versions;
	versions["have_major"] = p_have.major;
	versions["have_minor"] = p_have.minor;
	versions["want_major"] = p_want.major;
	versions["want_minor"] = p_want.minor;
	message += String("Got version {have_major}.{have_minor} but needs {want_major}.{want_minor}!").format(versions);
	_err_print_error("redozevi_init", path.utf8().get_data(), 0, message.utf8().get_data());
}

extern "C" void _redozevi_report_loading_error(const tandu_object *p_library, const char *p_message) {
	String path = redozevi_report_path(p_library);
	String message = "Error loading REDozevi file " + path + ": " + String(p_message ? p_message : "");
	_err_print_error("redozevi_init", path.utf8().get_data(), 0, message.utf8().get_data());
}

// Files.

Ref<Resource> REDozeviLibraryResourceLoader::load(const String &p_path, const String &p_original_path, Error *r_error) {
	Ref<REDozeviLibrary> library;
	library.instance();
	Error err = library->get_config_file()->load(p_path);
	if (r_error) {
		*r_error = err;
	}
	library->set_config_file(library->get_config_file());
	return library;
}

void REDozeviLibraryResourceLoader::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tunlib");
}

bool REDozeviLibraryResourceLoader::handles_type(const String &p_type) const {
	return p_type == "REDozeviLibrary";
}

String REDozeviLibraryResourceLoader::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "tunlib" ? "REDozeviLibrary" : "";
}

Error REDozeviLibraryResourceSaver::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	Ref<REDozeviLibrary> library = p_resource;
	if (library.is_null()) {
		return ERR_INVALID_DATA;
	}
	Ref<ConfigFile> config = library->get_config_file();
	config->set_value("general", "singleton", library->is_singleton());
	config->set_value("general", "load_once", library->should_load_once());
	config->set_value("general", "symbol_prefix", library->get_symbol_prefix());
	config->set_value("general", "reloadable", library->is_reloadable());
	return config->save(p_path);
}

bool REDozeviLibraryResourceSaver::recognize(const Ref<Resource> &p_resource) const {
	return Object::cast_to<REDozeviLibrary>(*p_resource) != nullptr;
}

void REDozeviLibraryResourceSaver::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<REDozeviLibrary>(*p_resource) != nullptr) {
		p_extensions->push_back("tunlib");
	}
}
