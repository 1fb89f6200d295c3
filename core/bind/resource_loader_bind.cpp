/*
 * Forwards script calls for loading to the static functions of ResourceLoader and ResourceCache,
 * turning out-parameters and List results into return values a script can hold. The object's one
 * piece of state is the singleton pointer. _bind_methods gives ClassDB the names scripts call, and
 * the constructor and destructor keep the pointer on the first instance.
 */
#include "core/bind/resource_loader_bind.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/project_settings.h"
#include "core/resource_cache.h"

_ResourceLoader *_ResourceLoader::singleton = nullptr;

Ref<ResourceInteractiveLoader> _ResourceLoader::load_interactive(const String &p_path, const String &p_type_hint) {
	return ResourceLoader::load_interactive(p_path, p_type_hint);
}

RES _ResourceLoader::load(const String &p_path, const String &p_type_hint, bool p_no_cache) {
	Error err = OK;
	RES ret = ResourceLoader::load(p_path, p_type_hint, p_no_cache, &err);
	// A script gets no error code: on failure the macro leaves with whatever the loader put in
	// ret, the same value the normal path returns.
	FAIL_IF_V(err != OK, ret);
	return ret;
}

PoolVector<String> _ResourceLoader::get_recognized_extensions_for_type(const String &p_type) {
	List<String> exts;
	ResourceLoader::get_recognized_extensions_for_type(p_type, &exts);
	PoolVector<String> ret;
	for (const List<String>::Element *E = exts.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void _ResourceLoader::set_abort_on_missing_resources(bool p_abort) {
	ResourceLoader::set_abort_on_missing_resources(p_abort);
}

PoolStringArray _ResourceLoader::get_dependencies(const String &p_path) {
	List<String> deps;
	ResourceLoader::get_dependencies(p_path, &deps);
	PoolStringArray ret;
	for (const List<String>::Element *E = deps.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

bool _ResourceLoader::has_cached(const String &p_path) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Without ProjectSettings there is nothing to localize with, so the cache is asked for the
	// path exactly as given.
	String local_path = settings ? settings->localize_path(p_path) : p_path;
	return ResourceCache::has(local_path);
}

bool _ResourceLoader::exists(const String &p_path, const String &p_type_hint) {
	return ResourceLoader::exists(p_path, p_type_hint);
}

bool _ResourceLoader::has(const String &p_path) {
	REPORT_WARNING("ResourceLoader.has() is deprecated, please replace it with the equivalent has_cached() or the new exists().");
	// Answers whether the path is cached, not whether a file is there to load.
	return has_cached(p_path);
}

void _ResourceLoader::_bind_methods() {
	ClassDB::bind_method("load_interactive", &_ResourceLoader::load_interactive, "");
	// Defaults fill the last parameters, here p_type_hint and p_no_cache. They repeat the
	// header's, which a method pointer does not carry.
	ClassDB::bind_method("load", &_ResourceLoader::load, "", false);
	ClassDB::bind_method("get_recognized_extensions_for_type", &_ResourceLoader::get_recognized_extensions_for_type);
	ClassDB::bind_method("set_abort_on_missing_resources", &_ResourceLoader::set_abort_on_missing_resources);
	ClassDB::bind_method("get_dependencies", &_ResourceLoader::get_dependencies);
	ClassDB::bind_method("has_cached", &_ResourceLoader::has_cached);
	ClassDB::bind_method("exists", &_ResourceLoader::exists, "");
	ClassDB::bind_method("has", &_ResourceLoader::has);
}

_ResourceLoader::_ResourceLoader() {
	if (!singleton) {
		singleton = this;
	}
}

_ResourceLoader::~_ResourceLoader() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
