#include "core/math/a_star.h"

void AStar::_bind_methods() {
}
