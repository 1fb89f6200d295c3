// The set-up that engine code relies on, made before any benchmark runs, as
// start-up makes it: the POSIX thread and lock factories, the global lock and
// the interned-name table.

#include "core/os/mutex.h"
#include "core/string_name.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/thread_posix.h"

namespace {

bool register_bench_platform() {
	ThreadPosix::make_default();
	SemaphorePosix::make_default();
	MutexPosix::make_default();
	RWLockPosix::make_default();

	_global_mutex = Mutex::create(true);
	StringName::setup();
	return true;
}

const bool registered = register_bench_platform();

} // namespace
