#include "core/scoped_owner.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Handles are small integers, 0 is none; every release is recorded.
std::vector<int> &released() {
	static std::vector<int> handles;
	return handles;
}

struct RecordingPolicy {
	static int none() { return 0; }
	static void release(int p_handle) { released().push_back(p_handle); }
};

typedef ScopedOwner<int, RecordingPolicy> HandleOwner;

// Every way out of a scope releases what is held, exactly once.
TEST(ScopedOwner, ReleasesOnceWhateverTheWayOut) {
	struct Case {
		const char *name;
		void (*run)();
		std::vector<int> released;
	};
	const Case cases[] = {
		{ "scope end", [] { HandleOwner owner(7); }, { 7 } },
		{ "early return", [] {
			 HandleOwner owner(7);
			 if (owner) {
				 return;
			 }
			 owner.reset(8);
		 },
				{ 7 } },
		{ "reset then scope end", [] {
			 HandleOwner owner(7);
			 owner.reset(8);
		 },
				{ 7, 8 } },
		{ "handed on", [] {
			 HandleOwner owner(7);
			 EXPECT_EQ(owner.release(), 7);
			 EXPECT_FALSE(owner);
		 },
				{} },
		{ "holding none", [] { HandleOwner owner; }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		released().clear();
		c.run();
		EXPECT_EQ(released(), c.released);
	}
}

TEST(ScopedOwner, MemdeletePolicyFreesObjects) {
	struct Counted {
		int *alive;
		explicit Counted(int *p_alive) :
				alive(p_alive) { (*alive)++; }
		~Counted() { (*alive)--; }
	};
	int alive = 0;
	{
		ScopedOwner<Counted *, MemdeletePolicy<Counted>> owner(memnew(Counted(&alive)));
		EXPECT_EQ(alive, 1);
		EXPECT_EQ(owner->alive, &alive);
	}
	EXPECT_EQ(alive, 0);
}

} // namespace
