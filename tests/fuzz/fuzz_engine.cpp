// The core start-up of the libFuzzer build, before the first input: the
// class registry and the core types, taken down at exit before the leak
// checker looks. Registration allocates for the life of the process; done
// inside a run, the leak checker would take it for a leak of that input. The
// replay in the test build has the test binaries' own core start-up.
#include "fuzz_target.h"

#include "core/class_db.h"
#include "core/register_core_types.h"

#include <cstdlib>

namespace tandu_fuzz {

void setup_engine_objects() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	ClassDB::init();
	register_core_types();
	atexit(unregister_core_types);
}

} // namespace tandu_fuzz
