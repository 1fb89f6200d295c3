#pragma once

#include "core/object.h"
#include "core/io/resource_loader.h"
#include "core/resource.h"

// Script-facing resource loading, published as the singleton ResourceLoader.
// Core registration makes the one instance at start-up; a later instance
// does not take its place.
class _ResourceLoader : public Object {
	TDCLASS(_ResourceLoader, Object);

	static _ResourceLoader *singleton;

protected:
	static void _bind_methods();

public:
	static _ResourceLoader *get_singleton() { return singleton; }

	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_type_hint = "");
	RES load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false);
	PoolVector<String> get_recognized_extensions_for_type(const String &p_type);
	void set_abort_on_missing_resources(bool p_abort);
	PoolStringArray get_dependencies(const String &p_path);
	bool has_cached(const String &p_path);
	bool exists(const String &p_path, const String &p_type_hint = "");
	bool has(const String &p_path);

	_ResourceLoader();
	~_ResourceLoader();
};
