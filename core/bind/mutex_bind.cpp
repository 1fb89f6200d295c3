#include "core/bind/mutex_bind.h"

void _Mutex::_bind_methods() {
}
