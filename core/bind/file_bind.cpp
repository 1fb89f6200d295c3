#include "core/bind/file_bind.h"

void _File::_bind_methods() {
}
