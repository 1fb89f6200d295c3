#include "core/math/expression.h"

void Expression::_bind_methods() {
}
