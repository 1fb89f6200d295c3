#pragma once

#include "core/reference.h"

// Script-facing encodings (Base64, value bytes), published as the singleton Marshalls.
// Core registration makes the one instance at start-up; a later instance
// does not take its place. So far only the class and its instance; the
// methods join with the core script bindings.
class _Marshalls : public Reference {
	TDCLASS(_Marshalls, Reference);

	static _Marshalls *singleton;

protected:
	static void _bind_methods();

public:
	static _Marshalls *get_singleton() { return singleton; }

	_Marshalls();
	~_Marshalls();
};
