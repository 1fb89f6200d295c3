#include "core/bind/thread_bind.h"

void _Thread::_bind_methods() {
}
