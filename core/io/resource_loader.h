#pragma once

#include "core/hash_map.h"
#include "core/resource.h"
#include "core/self_list.h"

class Mutex;

// Loading resources by path through the registered format loaders. So far
// the least the core needs: the table of loaders that core registration
// fills, and loading by path for the text notation. Interactive loading,
// type hints, import remaps, dependencies and the cache join with the
// resource system.

// One step-by-step load. The class is known to the registry; its steps join
// with the resource system.
class ResourceInteractiveLoader : public Reference {
	TDCLASS(ResourceInteractiveLoader, Reference);

protected:
	static void _bind_methods();
};

// A loader of one or more resource file formats.
class ResourceFormatLoader : public Reference {
	TDCLASS(ResourceFormatLoader, Reference);

protected:
	static void _bind_methods();

public:
	// The resource at the path, or null with r_error set. The base loads
	// nothing.
	virtual Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr);
	// The file extensions, without the dot, that this loader reads.
	virtual void get_recognized_extensions(List<String> *p_extensions) const {}
	// Whether the path's extension is one of get_recognized_extensions,
	// without regard to case.
	bool recognize_path(const String &p_path) const;
};

class ResourceLoader {
	// At most this many loaders; the formats of one build are far fewer.
	enum {
		MAX_LOADERS = 64
	};

	// Made by initialize() and freed by finalize(), not at process exit: an
	// exit without the shutdown must not release objects after the
	// registries they belong to may be gone.
	static Ref<ResourceFormatLoader> *loader;
	static int loader_count;
	// Guards the loads in progress; created by initialize().
	static Mutex *loading_map_mutex;

public:
	// The table of loaders and the lock of the loads in progress; finalize
	// releases the loaders still in the table.
	static void initialize();
	static void finalize();

	// Loaders are asked in table order: appended last, or put first.
	static void add_resource_format_loader(Ref<ResourceFormatLoader> p_format_loader, bool p_at_front = false);
	static void remove_resource_format_loader(Ref<ResourceFormatLoader> p_format_loader);
	static int get_loader_count() { return loader_count; }
	static Ref<ResourceFormatLoader> get_loader(int p_index);

	// The resource at the path from the first loader that recognises it and
	// loads it; null with r_error set when none does.
	static Ref<Resource> load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false, Error *r_error = nullptr);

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
