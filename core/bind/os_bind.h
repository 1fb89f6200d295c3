#pragma once

#include "core/object.h"

// Script-facing operating system services, published as the singleton OS.
// Core registration makes the one instance at start-up; a later instance
// does not take its place. So far only the class and its instance; the
// methods join with the core script bindings.
class _OS : public Object {
	TDCLASS(_OS, Object);

	static _OS *singleton;

protected:
	static void _bind_methods();

public:
	static _OS *get_singleton() { return singleton; }

	_OS();
	~_OS();
};
