#pragma once

namespace tandu_test {

// Nothing left to do: the core start-up of every test binary (tests/support)
// brings up the name table, the object and class registries, the core types
// and a message queue before the first test. Kept for the tests that call it.
inline void setup_object_model() {}

} // namespace tandu_test
