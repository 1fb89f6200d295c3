#pragma once

// The core start-up and shutdown of programs that run the engine without
// its main (the test binaries, the fuzz targets), as start-up and shutdown
// do them: the class registry, the core types and the message queue, taken
// down again in the reverse order. A platform object must exist first.

namespace tandu_test {

// Once per process; again only after stop_headless_core.
void start_headless_core();
// Does nothing when the core is not up, so it may both run at the end of a
// run and be left to atexit for a process that leaves early.
void stop_headless_core();

} // namespace tandu_test
