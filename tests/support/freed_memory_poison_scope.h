#pragma once

// While alive, the C library fills every block it frees with a poison byte,
// so code that goes on using an object a handler freed reads garbage (and
// most often crashes) instead of the stale values that would let it pass.
// Blocks small enough for the per-thread cache are not filled: objects as
// large as a control are.

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tandu_test {

class FreedMemoryPoisonScope {
public:
	FreedMemoryPoisonScope() {
#ifdef __GLIBC__
		mallopt(M_PERTURB, POISON);
#endif
	}
	~FreedMemoryPoisonScope() {
#ifdef __GLIBC__
		mallopt(M_PERTURB, 0);
#endif
	}
	FreedMemoryPoisonScope(const FreedMemoryPoisonScope &) = delete;
	FreedMemoryPoisonScope &operator=(const FreedMemoryPoisonScope &) = delete;

private:
	// Freed bytes read as 0x5a after the inversion the library applies; any
	// byte but 0 serves.
	static const int POISON = 0xa5;
};

} // namespace tandu_test
