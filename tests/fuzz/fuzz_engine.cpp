// The core start-up of the libFuzzer build, before the first input: the
// class registry, the core types and the message queue, taken down at exit
// before the leak checker looks. Registration allocates for the life of the
// process; done inside a run, the leak checker would take it for a leak of
// that input. The replay in the test build has the test binaries' own core
// start-up, which is the same.
#include "fuzz_target.h"

#include "support/headless_core.h"

#include <cstdlib>

namespace tandu_fuzz {

void setup_engine_objects() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	tandu_test::start_headless_core();
	atexit(tandu_test::stop_headless_core);
}

} // namespace tandu_fuzz
