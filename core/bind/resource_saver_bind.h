#pragma once

#include "core/object.h"
#include "core/resource.h"

// Script-facing resource saving, published as the singleton ResourceSaver.
// Core registration makes the one instance at start-up; a later instance
// does not take its place.
class _ResourceSaver : public Object {
	TDCLASS(_ResourceSaver, Object);

	static _ResourceSaver *singleton;

protected:
	static void _bind_methods();

public:
	static _ResourceSaver *get_singleton() { return singleton; }

	enum SaverFlags : uint32_t {
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4,
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
		FLAG_REPLACE_SUBRESOURCE_PATHS = 64,
	};

	Error save(const String &p_path, const RES &p_resource, SaverFlags p_flags);
	PoolVector<String> get_recognized_extensions(const RES &p_resource);

	_ResourceSaver();
	~_ResourceSaver();
};
