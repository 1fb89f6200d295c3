// The set-up that engine code relies on, made before any benchmark runs, as
// start-up makes it: the POSIX thread and lock factories, the file and
// directory back-ends, the socket, the global lock and the interned-name table.

#include "core/os/mutex.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "drivers/unix/net_socket_posix.h"
#include "tests/support/headless_platform.h"

namespace {

bool register_bench_platform() {
	tandu_test::register_headless_platform();
	NetSocketPosix::make_default();

	_global_mutex = Mutex::create(true);
	// Pooled arrays (HTTP bodies among them) take their records from here.
	MemoryPool::setup(4096);
	StringName::setup();
	return true;
}

const bool registered = register_bench_platform();

} // namespace
