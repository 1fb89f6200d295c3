#pragma once

#include "core/object.h"

// Script-facing engine settings and singletons, published as the singleton Engine.
// Core registration makes the one instance at start-up; a later instance
// does not take its place. So far only the class and its instance; the
// methods join with the core script bindings.
class _Engine : public Object {
	TDCLASS(_Engine, Object);

	static _Engine *singleton;

protected:
	static void _bind_methods();

public:
	static _Engine *get_singleton() { return singleton; }

	_Engine();
	~_Engine();
};
