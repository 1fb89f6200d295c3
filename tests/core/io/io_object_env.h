#pragma once

namespace tandu_test {

// Nothing left to do: the core start-up of every test binary (tests/support)
// brings up the object and class registries and the core classes before the
// first test. Kept for the tests that call it.
inline void setup_io_object_model() {}

} // namespace tandu_test
