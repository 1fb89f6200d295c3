#include "core/reference.h"

bool Reference::reference() {
	uint32_t count = refcount.load();
	do {
		if (count == 0) {
			return false;
		}
	} while (!refcount.compare_exchange_weak(count, count + 1));
	return true;
}

bool Reference::unreference() {
	return --refcount == 0;
}

bool Reference::init_ref() {
	if (!reference()) {
		return false;
	}
	// The first handle takes over the construction's count. Taking the mark
	// on two threads at once is not supported.
	uint32_t mark = refcount_init.load();
	if (mark > 0 && refcount_init.compare_exchange_strong(mark, mark - 1)) {
		unreference();
	}
	return true;
}

Reference::Reference() :
		refcount(1),
		refcount_init(1) {
}

Reference::~Reference() {
}
