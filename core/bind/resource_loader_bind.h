#pragma once

#include "core/object.h"

// Script-facing resource loading, published as the singleton ResourceLoader.
// Core registration makes the one instance at start-up; a later instance
// does not take its place. So far only the class and its instance; the
// methods join with the core script bindings.
class _ResourceLoader : public Object {
	TDCLASS(_ResourceLoader, Object);

	static _ResourceLoader *singleton;

protected:
	static void _bind_methods();

public:
	static _ResourceLoader *get_singleton() { return singleton; }

	_ResourceLoader();
	~_ResourceLoader();
};
