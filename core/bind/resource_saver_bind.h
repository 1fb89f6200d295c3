#pragma once

#include "core/object.h"

// Script-facing resource saving, published as the singleton ResourceSaver.
// Core registration makes the one instance at start-up; a later instance
// does not take its place. So far only the class and its instance; the
// methods join with the core script bindings.
class _ResourceSaver : public Object {
	TDCLASS(_ResourceSaver, Object);

	static _ResourceSaver *singleton;

protected:
	static void _bind_methods();

public:
	static _ResourceSaver *get_singleton() { return singleton; }

	_ResourceSaver();
	~_ResourceSaver();
};
