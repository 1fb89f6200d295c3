#pragma once

// Native libraries: the description of one library for every platform at
// once (REDozeviLibrary, stored as a .tunlib configuration file), the object
// that loads the file chosen for the running platform and runs its entry
// points (REDozevi), and the registry of call types through which scripts
// call the library's procedures (REDozeviCallRegistry).
//
// Trust: a library is code of the project, as trusted as the game. Only
// files inside the project are loaded (never a user:// file or an absolute
// path, so nothing downloaded becomes code), and scripts can call only the
// library's own symbols.
//
// Everything here runs on the main thread, without locks.

#include "core/io/config_file.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/map.h"
#include "core/resource.h"
#include "core/vector.h"
#include "modules/redozevi/redozevi_code_hold.h"

class REDozevi;

class REDozeviLibrary : public Resource {
	TDCLASS(REDozeviLibrary, Resource);

	Ref<ConfigFile> config_file;

	String current_library_path;
	Vector<String> current_dependencies;

	bool singleton = false;
	bool load_once = true;
	String symbol_prefix;
	bool reloadable = true;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	// The library path, as written in the description, of every loaded
	// load-once library, with the REDozevi that loaded it first.
	static Map<String, Vector<Ref<REDozevi>>> *loaded_libraries;

	// Derives the four settings and the path and dependencies for the
	// running platform from the configuration (which is not stored).
	void set_config_file(Ref<ConfigFile> p_config_file);
	Ref<ConfigFile> get_config_file() const { return config_file; }

	String get_current_library_path() const { return current_library_path; }
	Vector<String> get_current_dependencies() const { return current_dependencies; }

	bool should_load_once() const { return load_once; }
	bool is_singleton() const { return singleton; }
	String get_symbol_prefix() const { return symbol_prefix; }
	bool is_reloadable() const { return reloadable; }

	void set_load_once(bool p_load_once) { load_once = p_load_once; }
	void set_singleton(bool p_singleton) { singleton = p_singleton; }
	void set_symbol_prefix(const String &p_symbol_prefix) { symbol_prefix = p_symbol_prefix; }
	void set_reloadable(bool p_reloadable) { reloadable = p_reloadable; }

	REDozeviLibrary();
};

class REDozevi : public Reference {
	TDCLASS(REDozevi, Reference);

	Ref<REDozeviLibrary> library;
	void *library_handle = nullptr;
	// The file the handle was opened from; a load-once copy shared by
	// several REDozevi is closed when the last of them terminates.
	String loaded_path;
	// Counted among the users of the shared copy of loaded_path.
	bool shares_copy = false;
	bool initialized = false;

	Variant _call_native_bound(const StringName &p_call_type, const StringName &p_procedure_name, const Array &p_arguments);

protected:
	static void _bind_methods();

public:
	void set_library(Ref<REDozeviLibrary> p_library);
	Ref<REDozeviLibrary> get_library() const { return library; }

	bool initialize();
	bool terminate();

	// Calls a procedure of the library itself, through a registered call
	// type; nil with a report for anything else.
	Variant call_native(const StringName &p_call_type, const StringName &p_procedure_name, const Array &p_arguments);

	bool is_initialized() const { return initialized; }
	// A symbol of the loaded library (ERR_CANT_OPEN while not initialised).
	Error get_symbol(const StringName &p_name, void *&r_symbol, bool p_optional = true) const;

	// The file a library path names, inside the project, or empty with a
	// report: absolute paths, user:// paths and paths that climb out of
	// the project, by ".." or through a symbolic link, are refused, and a
	// missing file is not looked for elsewhere.
	static String resolve_library_path(const String &p_path);

	REDozevi() {}
	// Gives up a share of a load-once copy that was never terminated, so the
	// copy's clean-up still runs once, when its last user goes. Anything
	// else is left loaded, as terminate was not asked for.
	~REDozevi();
};

// A handler of one call type: the procedure's address and the argument
// array, as the C tables see them; the result is a C variant by value.
struct tandu_variant;
typedef struct tandu_variant (*native_call_cb)(void *p_procedure, struct tandu_array *p_arguments);

class REDozeviCallRegistry {
	struct NativeCall {
		native_call_cb callback = nullptr;
		// A library's handler keeps its code mapped while registered.
		REDozeviCodeHold code_hold;
	};
	Map<StringName, NativeCall> native_calls;

public:
	static REDozeviCallRegistry *singleton;

	static REDozeviCallRegistry *get_singleton() { return singleton; }

	// A later registration under the same name replaces the earlier one.
	void register_native_call_type(const StringName &p_call_type, native_call_cb p_callback);
	// Null when the name is not registered.
	native_call_cb get_native_call(const StringName &p_call_type) const;
	Vector<StringName> get_native_call_types() const;
};

class REDozeviLibraryResourceLoader : public ResourceFormatLoader {
public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

class REDozeviLibraryResourceSaver : public ResourceFormatSaver {
public:
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;
};

// Entry-point names, put after a library's symbol prefix.
extern const char *const default_symbol_prefix;
extern const char *const init_symbol;
extern const char *const terminate_symbol;
