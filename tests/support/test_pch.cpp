// The owner of the test framework's precompiled header (see tests/CMakeLists.txt);
// it has no code of its own.
