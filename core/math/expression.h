#pragma once

#include "core/reference.h"

// The evaluator of expressions in script syntax.
// So far only the class itself, registered at core start-up; its members
// join with the expression evaluator.
class Expression : public Reference {
	TDCLASS(Expression, Reference);

protected:
	static void _bind_methods();
};
