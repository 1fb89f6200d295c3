#pragma once

#include "core/hash_map.h"
#include "core/map.h"
#include "core/os/thread.h"
#include "core/resource.h"

class Mutex;

// Loads one resource in stages. poll() answers OK while stages remain,
// ERR_FILE_EOF once the resource is complete and any other code on failure.
// A loader made by ResourceLoader with the cache holds its path's entry in
// the loading map until it is destroyed, on whatever thread that happens.
class ResourceInteractiveLoader : public Reference {
	TDCLASS(ResourceInteractiveLoader, Reference);
	friend class ResourceLoader;

	String loading_path;
	Thread::ID loading_thread = 0;

protected:
	static void _bind_methods();

public:
	virtual void set_local_path(const String &p_local_path) = 0;
	virtual Ref<Resource> get_resource() = 0;
	virtual Error poll() = 0;
	virtual int get_stage() const = 0;
	virtual int get_stage_count() const = 0;
	virtual void set_translation_remapped(bool p_remapped) = 0;
	// Polls until anything but OK comes back, and returns that.
	virtual Error wait();

	~ResourceInteractiveLoader();
};

// The base of every format loader. Each operation first offers itself to
// the loader's script, so script classes can define whole formats. A class
// provides load, load_interactive or both: each base form falls back on the
// other.
class ResourceFormatLoader : public Reference {
	TDCLASS(ResourceFormatLoader, Reference);

protected:
	static void _bind_methods();

public:
	virtual Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr);
	virtual Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr);
	virtual bool exists(const String &p_path) const;
	// The file extensions, without the dot, that this loader reads.
	virtual void get_recognized_extensions(List<String> *p_extensions) const;
	virtual void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const;
	// Whether the path's extension, without regard to case, is one of the
	// extensions for the type (any type when it is empty).
	virtual bool recognize_path(const String &p_path, const String &p_for_type = String()) const;
	virtual bool handles_type(const String &p_type) const;
	virtual String get_resource_type(const String &p_path) const;
	virtual void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	virtual Error rename_dependencies(const String &p_path, const Map<String, String> &p_map);
	virtual bool is_import_valid(const String &p_path) const { return true; }
	virtual bool is_imported(const String &p_path) const { return false; }
	virtual int get_import_order(const String &p_path) const { return 0; }

	virtual ~ResourceFormatLoader() {}
};

// Hands out a resource that is already there: one stage, done at once.
class ResourceInteractiveLoaderDefault : public ResourceInteractiveLoader {
	TDCLASS(ResourceInteractiveLoaderDefault, ResourceInteractiveLoader);

public:
	Ref<Resource> loaded_resource;

	void set_local_path(const String &p_local_path) override {}
	Ref<Resource> get_resource() override { return loaded_resource; }
	Error poll() override { return ERR_FILE_EOF; }
	int get_stage() const override { return 1; }
	int get_stage_count() const override { return 1; }
	void set_translation_remapped(bool p_remapped) override;
};

typedef void (*DependencyErrorNotify)(void *p_ud, const String &p_loading, const String &p_which, const String &p_type);
typedef void (*ResourceLoaderImport)(const String &p_path);

// The registry of format loaders and the one way to load a resource by
// path: the cache first, then the remaps, then the loaders in table order.
// A thread that asks for a path it is itself loading gets null, which is
// how cyclic dependencies end instead of recursing.
class ResourceLoader {
	friend class Resource;
	friend class ResourceInteractiveLoader;

	// Tables of 64 slots: registering, removing and choosing a loader never
	// allocate, and a build has far fewer formats.
	enum {
		MAX_LOADERS = 64
	};

	// Made by initialize() and freed by finalize(), not at process exit: an
	// exit without the shutdown must not release objects after the
	// registries they belong to may be gone.
	static Ref<ResourceFormatLoader> *loader;
	static int loader_count;

	static void *dep_err_notify_ud;
	static DependencyErrorNotify dep_err_notify;
	static bool abort_on_missing_resource;

	static void (*_loaded_callback)(const Ref<Resource> &p_resource, const String &p_path);

	// The paths being loaded, per thread. The value is always 1.
	struct LoadingMapKey {
		String path;
		Thread::ID thread;
		bool operator==(const LoadingMapKey &p_key) const {
			return (thread == p_key.thread) && (path == p_key.path);
		}
	};
	struct LoadingMapKeyHasher {
		static _FORCE_INLINE_ uint32_t hash(const LoadingMapKey &p_key) { return p_key.path.hash() + HashMapHasherDefault::hash(p_key.thread); }
	};
	static HashMap<LoadingMapKey, int, LoadingMapKeyHasher> loading_map;
	// Recursive; null until initialize(), and until then the map is used
	// without it.
	static Mutex *loading_map_mutex;

public:
	// The report of a path that names no file suggests a near name from its
	// folder, listing the folder at every miss. A folder of more entries than
	// this gives no suggestion: listing it (a look-up per entry) would cost
	// each miss milliseconds, and a game that misses a file every frame would
	// spend its frames there.
	static constexpr int NEAR_FILE_HINT_MAX_ENTRIES = 1024;
	// " (did you mean \"<path>\"?)" for a path that names no file, when one
	// file of its folder is plainly meant; else empty. Also for the readers
	// that open their files themselves (fonts).
	static String near_file_hint(const String &p_path);

	static void initialize();
	// Reports the loads still registered, then drops the loading map, its
	// lock and the table.
	static void finalize();

	// Loaders are asked in table order: appended last, or put first.
	static void add_resource_format_loader(Ref<ResourceFormatLoader> p_format_loader, bool p_at_front = false);
	static void remove_resource_format_loader(Ref<ResourceFormatLoader> p_format_loader);
	static int get_loader_count() { return loader_count; }
	static Ref<ResourceFormatLoader> get_loader(int p_index);

	// A relative path is taken under res://; any other goes through the
	// project's localisation. Cache keys, loading-map keys and resource
	// paths are all local paths.
	static String _localize(const String &p_path);

	// The file a path read from outside (a resource file, a side file, the
	// project settings) leads to: a relative path is taken from p_base_dir,
	// a file-system path inside the project becomes its res:// form, and the
	// simplified result must lie in res:// or user://. Empty when it leads
	// anywhere else; the caller reports it, naming its own file.
	static String confine_path(const String &p_path, const String &p_base_dir);

	static Ref<Resource> load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false, Error *r_error = nullptr);
	// Asks the loaders that recognise the (already remapped) path in table
	// order; the first resource wins. No cache, no loading map.
	static Ref<Resource> _load(const String &p_path, const String &p_original_path, const String &p_type_hint, bool p_no_cache, Error *r_error);
	static Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false, Error *r_error = nullptr);

	static bool exists(const String &p_path, const String &p_type_hint = "");
	static String get_resource_type(const String &p_path);
	static void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions);
	static void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	static Error rename_dependencies(const String &p_path, const Map<String, String> &p_map);
	static bool is_import_valid(const String &p_path);
	static bool is_imported(const String &p_path);
	static int get_import_order(const String &p_path);

	// False when the calling thread is already loading the path.
	static bool _add_to_loading_map(const String &p_path);
	static void _remove_from_loading_map(const String &p_path);
	static void _remove_from_loading_map_and_thread(const String &p_path, Thread::ID p_thread);

	static void set_load_callback(void (*p_callback)(const Ref<Resource> &p_resource, const String &p_path)) { _loaded_callback = p_callback; }

	static void set_abort_on_missing_resources(bool p_abort) { abort_on_missing_resource = p_abort; }
	static bool get_abort_on_missing_resources() { return abort_on_missing_resource; }

	// Called by format loaders, when set, for a missing dependency whose
	// load goes on.
	static void notify_dependency_error(const String &p_path, const String &p_dependency, const String &p_type) {
		if (dep_err_notify) {
			dep_err_notify(dep_err_notify_ud, p_path, p_dependency, p_type);
		}
	}
	static void set_dependency_error_notify_func(void *p_ud, DependencyErrorNotify p_err_notify) {
		dep_err_notify = p_err_notify;
		dep_err_notify_ud = p_ud;
	}

	// Set by nothing in the run-time; a tool may install it.
	static ResourceLoaderImport import;

	// Loaders defined by script classes: each global script class whose
	// first engine ancestor is ResourceFormatLoader, appended when the main
	// loop starts and removed first at shutdown.
	static Ref<ResourceFormatLoader> _find_custom_resource_format_loader(const String &p_script_path);
	// Loads the script at p_script_path and instances its native class with
	// the script set, when that class derives from p_native_base (format
	// loaders and savers defined by script classes); false, reported, else.
	static bool instance_script_class(const String &p_script_path, const StringName &p_native_base, Object **r_object);
	// The paths of the global script classes whose native base is p_native_base.
	static void get_script_class_paths(const StringName &p_native_base, List<String> *r_paths);
	static bool add_custom_resource_format_loader(const String &p_script_path);
	static void remove_custom_resource_format_loader(const String &p_script_path);
	static void add_custom_loaders();
	static void remove_custom_loaders();

	// Path and translation remaps (resource_remaps.cpp). -----------------
private:
	// Resource path to its alternatives, each "path:locale".
	static HashMap<String, Vector<String>> translation_remaps;
	// Path to the path loaded instead.
	static HashMap<String, String> path_remaps;

	// The replacement a ".remap" file next to the path names; empty when
	// there is none, it does not redirect, or it leads outside the project.
	static String _read_remap_file(const String &p_path);

public:
	// The translation-remapped resources, newest first; changed and walked
	// only under the resource cache's lock.
	static SelfList<Resource>::List remapped_list;

	// The path to load instead of p_path: the current locale's alternative,
	// then a path remap, then (when neither applied) a ".remap" side file.
	// Sets the flag when the path has translation remaps at all.
	static String _path_remap(const String &p_path, bool *r_translation_remapped = nullptr);
	static String path_remap(const String &p_path);
	// The imported resource's path for an imported source file.
	static String import_remap(const String &p_path);

	static void load_path_remaps();
	static void clear_path_remaps();
	static void load_translation_remaps();
	static void clear_translation_remaps();
	// Reloads every translation-remapped resource from its file for the
	// current locale.
	static void reload_translation_remaps();
	// --------------------------------------------------------------------
};
