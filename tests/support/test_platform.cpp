// The set-up that engine code relies on before any test runs: the POSIX
// thread and lock factories and the file and directory back-ends, registered
// as the platform's core set-up does, then what core registration makes for
// everyone (the pooled-array record pool, the global lock, the interned-name
// table, the core names and the built-in methods of the value types).
// Static initialisation suffices: registering only stores function pointers,
// and no engine thread exists yet.

#include "core/core_string_names.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/mutex.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "core/variant_call.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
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

	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);

	MemoryPool::setup();
	_global_mutex = Mutex::create(true);
	StringName::setup();
	CoreStringNames::create();
	register_variant_methods();
	return true;
}

const bool registered = register_test_platform();

} // namespace
