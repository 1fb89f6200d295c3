#include "core/bind/directory_bind.h"

void _Directory::_bind_methods() {
}
