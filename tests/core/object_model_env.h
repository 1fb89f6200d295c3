#pragma once

// What objects need before the first one is made, brought up once per test
// binary as the core registration does at start-up: the object and class
// registries. The name table and the core names come from the test platform.
namespace tandu_test {

void setup_object_model();

} // namespace tandu_test
