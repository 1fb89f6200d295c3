#include "core/os/mutex.h"

// No-op placeholders; the thread layer replaces this file with the real
// global mutex.
void _global_lock() {
}

void _global_unlock() {
}
