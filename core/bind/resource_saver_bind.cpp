/*
 * Forwards script calls for saving to ResourceSaver, refusing a null resource first and copying
 * the extension list into a pool array for the script.
 */
#include "core/bind/resource_saver_bind.h"

#include "core/class_db.h"
#include "core/io/resource_saver.h"
#include "core/method_bind.h"

_ResourceSaver *_ResourceSaver::singleton = nullptr;

Error _ResourceSaver::save(const String &p_path, const RES &p_resource, SaverFlags p_flags) {
	FAIL_IF_V(p_resource.is_null(), ERR_INVALID_PARAMETER);
	return ResourceSaver::save(p_path, p_resource, p_flags);
}

PoolVector<String> _ResourceSaver::get_recognized_extensions(const RES &p_resource) {
	// A null resource gives an empty array, the same shape as a resource with no recognized
	// extension.
	FAIL_IF_V(p_resource.is_null(), PoolVector<String>());
	List<String> exts;
	ResourceSaver::get_recognized_extensions(p_resource, &exts);
	PoolVector<String> ret;
	for (const List<String>::Element *E = exts.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void _ResourceSaver::_bind_methods() {
	// Scripts may leave out the flags, which then are 0, no flag set. C++ callers must pass them,
	// for the declaration has no default.
	ClassDB::bind_method("save", &_ResourceSaver::save, 0);
	ClassDB::bind_method("get_recognized_extensions", &_ResourceSaver::get_recognized_extensions);

	BIND_CONSTANT(FLAG_RELATIVE_PATHS);
	BIND_CONSTANT(FLAG_BUNDLE_RESOURCES);
	BIND_CONSTANT(FLAG_CHANGE_PATH);
	BIND_CONSTANT(FLAG_OMIT_EDITOR_PROPERTIES);
	BIND_CONSTANT(FLAG_SAVE_BIG_ENDIAN);
	BIND_CONSTANT(FLAG_COMPRESS);
	BIND_CONSTANT(FLAG_REPLACE_SUBRESOURCE_PATHS);
}

_ResourceSaver::_ResourceSaver() {
	if (!singleton) {
		singleton = this;
	}
}

_ResourceSaver::~_ResourceSaver() {
	// Destroying a later instance must leave the pointer to the first one alone.
	if (singleton == this) {
		singleton = nullptr;
	}
}
