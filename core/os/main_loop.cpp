#include "core/os/main_loop.h"

void MainLoop::_bind_methods() {
}
