// The set-up that engine code relies on, made before any benchmark runs, as
// start-up makes it: the POSIX thread and lock factories, the file and
// directory back-ends, the socket and the name resolver, the global lock and the interned-name table.

#include "core/os/mutex.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "drivers/unix/os_unix.h"
#include "tests/support/recording_visual_server.h"

namespace {

bool register_bench_platform() {
	OS_Unix::register_core_factories();

	_global_mutex = Mutex::create(true);
	// Pooled arrays (HTTP bodies among them) take their records from here.
	MemoryPool::setup(4096);
	StringName::setup();
	// The recording visual servers stand in for a renderer here: their call
	// log would only grow.
	tandu_test::LoggingVisualServer::keeping_calls = false;
	return true;
}

const bool registered = register_bench_platform();

} // namespace
