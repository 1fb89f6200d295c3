// The set-up that the platform's core set-up does before core registration:
// the POSIX thread and lock factories, the file and directory back-ends and
// the socket and the name resolver. Static initialisation suffices: registering only stores
// function pointers, and no engine thread exists yet. Core registration
// itself runs when the test binary starts (test_os.cpp), as start-up runs it.

#include "drivers/unix/os_unix.h"

namespace {

bool register_test_platform() {
	OS_Unix::register_core_factories();
	return true;
}

const bool registered = register_test_platform();

} // namespace
