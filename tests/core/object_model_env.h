#pragma once

// What objects need before the first one is made, brought up once per test
// binary as the core registration does at start-up: the name table and the
// core names, the object and class registries, and a message queue.
namespace tandu_test {

void setup_object_model();

} // namespace tandu_test
