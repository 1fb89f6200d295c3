#pragma once

#include <functional>

namespace tandu_test {

// Waits until every other thread of the process sleeps (one the fixture
// started may still be starting), caps the address space at what is mapped
// then and 256 KiB more (room for small blocks, none for a large array),
// runs p_make, and exits the process with 0 when p_make answers true, 1 when
// it answers false. Meant for the child of a death test, which has a heap of
// its own; the sanitizers' allocators end the process on a failed allocation
// instead of answering null, so their builds leave such tests out.
[[noreturn]] void run_under_a_memory_cap(const std::function<bool()> &p_make);

} // namespace tandu_test
