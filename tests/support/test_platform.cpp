// The platform side of the engine tests: the POSIX thread and lock factories
// registered as the platform's core set-up does, and the global lock made as
// core registration does, all before any test runs. Static initialisation
// suffices: registering only stores function pointers, and no engine thread
// exists yet.

#include "core/os/mutex.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/thread_posix.h"

namespace {

bool register_test_platform() {
	ThreadPosix::make_default();
	SemaphorePosix::make_default();
	MutexPosix::make_default();
	RWLockPosix::make_default();

	_global_mutex = Mutex::create(true);
	return true;
}

const bool registered = register_test_platform();

} // namespace
