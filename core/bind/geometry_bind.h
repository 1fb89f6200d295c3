#pragma once

#include "core/object.h"

// Script-facing geometry helpers, published as the singleton Geometry. Core
// registration makes the one instance at start-up; a later instance does not
// take its place.
// Least form: only the class and its instance; the methods join with the core
// script bindings.
class _Geometry : public Object {
	TDCLASS(_Geometry, Object);

	static _Geometry *singleton;

protected:
	static void _bind_methods();

public:
	static _Geometry *get_singleton() { return singleton; }

	_Geometry();
	~_Geometry();
};
