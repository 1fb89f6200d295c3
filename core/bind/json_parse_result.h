#pragma once

#include "core/reference.h"

// The outcome of a script's JSON parse: error, message, line and value.
// So far only the class itself, registered at core start-up; its members
// join with the core script bindings.
class JSONParseResult : public Reference {
	TDCLASS(JSONParseResult, Reference);

protected:
	static void _bind_methods();
};
