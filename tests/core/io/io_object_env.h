#pragma once

// The object and class registries for the file-layer tests that make
// objects by class name, brought up once per test binary as the core
// registration does at start-up.
namespace tandu_test {

void setup_io_object_model();

} // namespace tandu_test
