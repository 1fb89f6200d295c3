#include "core/bind/semaphore_bind.h"

void _Semaphore::_bind_methods() {
}
