#pragma once

// What the platform's core set-up registers before anything else runs, for
// programs without a platform layer (tests, benchmarks, fuzz targets): the
// POSIX thread and lock factories and the Unix file and directory back-ends
// for every access kind. Registering only stores factories, so it may run
// from a static initialiser, before any engine thread exists. Sockets and the
// name resolver are left to the programs that use them.

namespace tandu_test {

void register_headless_platform();

} // namespace tandu_test
