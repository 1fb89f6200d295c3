#pragma once

#include "core/object.h"

// Script-facing JSON printing and parsing, published as the singleton JSON.
// Core registration makes the one instance at start-up; a later instance
// does not take its place. So far only the class and its instance; the
// methods join with the core script bindings.
class _JSON : public Object {
	TDCLASS(_JSON, Object);

	static _JSON *singleton;

protected:
	static void _bind_methods();

public:
	static _JSON *get_singleton() { return singleton; }

	_JSON();
	~_JSON();
};
