// The engine set-up of every libFuzzer binary: a quiet platform object (the
// readers report bad input all the time; printing it would only slow the
// search) and every factory core start-up registers before any reader
// runs (sockets among them: the remote file system's client needs one).
//
// The ordinary test build compiles this file too (into the replay test,
// where nothing calls it), so that a change of the OS interface that breaks
// it shows in `make test` and not only in `make fuzz`.

#include "../fuzz_target.h"

#include "drivers/unix/os_unix.h"
#include "support/headless_os.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	// No window and no logger; the environment and the calendar are blank, so
	// a run depends on its input alone.
	static tandu_test::HeadlessOS os("Fuzz");
	OS_Unix::register_core_factories();
	tandu_fuzz::setup_engine_objects();
	return 0;
}
