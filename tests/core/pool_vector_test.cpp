/*
 * These tests exercise a copy-on-write array whose storage is counted in records of a global
 * MemoryPool. Arrays are built with make, changed directly or through Read and Write accesses, and
 * read back with contents for comparison. Sharing shows in MemoryPool::allocs_used: a copy adds no
 * record, and the first write to a shared array adds one. Refusals show in a ReportCapture, which
 * has to be in scope while the failing call runs. The two tests that close the pool run in child
 * processes, because the other tests use the same pool.
 */
#include "core/os/memory.h"
#include "core/os/thread.h"
#include "core/pool_vector.h"
#include "core/ustring.h"

#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

using tandu_test::ReportCapture;

namespace {

PoolVector<int> make(std::initializer_list<int> p_values) {
	PoolVector<int> v;
	for (int value : p_values) {
		v.push_back(value);
	}
	return v;
}

// The Read locks the size until the function returns, so the result must be taken before the array
// is resized. For an empty array the loop does not run and r is not indexed.
std::vector<int> contents(const PoolVector<int> &p_v) {
	std::vector<int> out;
	PoolVector<int>::Read r = p_v.read();
	for (int i = 0; i < p_v.size(); i++) {
		out.push_back(r[i]);
	}
	return out;
}

} // namespace

TEST(PoolVector, ResizeTakesAndReturnsRecords) {
	// Later counts are compared with this one rather than with zero, so records held elsewhere do
	// not matter.
	uint32_t used = MemoryPool::allocs_used;
	PoolVector<int> v;
	EXPECT_EQ(v.size(), 0);
	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(MemoryPool::allocs_used, used);

	// One record covers the whole array, whatever its length: four elements raise the count by
	// one.
	EXPECT_EQ(v.resize(4), OK);
	EXPECT_EQ(MemoryPool::allocs_used, used + 1);
	// New numbers start at 0.
	EXPECT_EQ(contents(v), (std::vector<int>{ 0, 0, 0, 0 }));

	// The array goes from 0, 0, 0, 7 to 0, 0 and then to 0, 0, 0: the shrink cuts off the 7 and
	// the growth adds a new zero.
	v.set(3, 7);
	EXPECT_EQ(v.resize(2), OK);
	EXPECT_EQ(v.resize(3), OK);
	EXPECT_EQ(contents(v), (std::vector<int>{ 0, 0, 0 }));

	// Shrinking to nothing gives the record back, so an empty array occupies none.
	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(v.size(), 0);
	EXPECT_EQ(MemoryPool::allocs_used, used);
	EXPECT_EQ(MemoryPool::total_memory, 0u);
	EXPECT_EQ(MemoryPool::max_memory, 0u);
}

TEST(PoolVector, BadSizesAreRefused) {
	PoolVector<int> v = make({ 1 });
	ReportCapture capture;
	// The two sizes fail for different reasons. 0x7fffffff ints take 8,589,934,588 bytes, which is
	// over MAX_BYTES; the product is made in 64 bits because in 32 bits it would wrap. The array
	// keeps its element after both.
	EXPECT_EQ(v.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(v.resize(0x7fffffff), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(contents(v), (std::vector<int>{ 1 }));
	EXPECT_EQ(capture.messages(), (std::vector<std::string>{
										  "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER",
										  "Condition ' (uint64_t)p_size * sizeof(T) > MAX_BYTES ' is true. returned: ERR_OUT_OF_MEMORY",
								  }));
}

TEST(PoolVector, CopiesShareUntilWritten) {
	uint32_t used = MemoryPool::allocs_used;
	PoolVector<int> a = make({ 1, 2, 3 });
	PoolVector<int> b = a;
	EXPECT_EQ(MemoryPool::allocs_used, used + 1);

	// Same size: nothing to do, even while shared.
	EXPECT_EQ(b.resize(3), OK);
	EXPECT_EQ(MemoryPool::allocs_used, used + 1);

	// The write finds the record shared and gives b its own before changing it, so the count rises
	// to used + 2 and a still starts with 1.
	b.set(0, 9);
	EXPECT_EQ(MemoryPool::allocs_used, used + 2);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 9, 2, 3 }));

	PoolVector<int> c;
	c = a;
	// Assigning c to itself must not drop the storage it is about to take. It still shares with a
	// afterwards, so the push has to copy before it grows.
	c = c;
	c.push_back(4);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(contents(c), (std::vector<int>{ 1, 2, 3, 4 }));
}

// Growing for overwrite keeps what the array held and, like resize, takes
// its own copy first and refuses while the size is locked.
TEST(PoolVector, ResizeForOverwriteKeepsContentsAndSharers) {
	PoolVector<int> a = make({ 1, 2, 3 });
	PoolVector<int> shared = a;
	ASSERT_EQ(a.resize_for_overwrite(5), OK);
	ASSERT_EQ(a.size(), 5);
	{
		// The new slots 3 and 4 are written before anything reads them; only the three old
		// elements are expected to survive the growth. The block ends the Write, whose lock would
		// refuse the resize further down.
		PoolVector<int>::Write w = a.write();
		w[3] = 4;
		w[4] = 5;
	}
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3, 4, 5 }));
	EXPECT_EQ(contents(shared), (std::vector<int>{ 1, 2, 3 }));

	ASSERT_EQ(a.resize_for_overwrite(2), OK);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2 }));
	{
		PoolVector<int>::Read r = a.read();
		ReportCapture capture;
		EXPECT_EQ(a.resize_for_overwrite(8), ERR_LOCKED);
		EXPECT_EQ(capture.messages(), (std::vector<std::string>{ "Condition ' alloc->lock > 0 ' is true. returned: ERR_LOCKED" }));
	}
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2 }));
}

TEST(PoolVector, OpenAccessesLockTheSize) {
	PoolVector<int> a = make({ 1, 2 });
	PoolVector<int> shared = a;
	{
		// The Read is opened on the copy, yet it blocks a as well: the lock sits in the record
		// they share, not in either array.
		PoolVector<int>::Read r = shared.read();
		ReportCapture capture;
		EXPECT_EQ(a.resize(5), ERR_LOCKED);
		// The push meets the same lock and leaves a at two elements. Its report has the same text
		// as that of resize, so the list holds it twice.
		a.push_back(3);
		EXPECT_EQ(capture.messages(), (std::vector<std::string>{
											  "Condition ' alloc->lock > 0 ' is true. returned: ERR_LOCKED",
											  "Condition ' alloc->lock > 0 ' is true. returned: ERR_LOCKED",
									  }));
		EXPECT_EQ(capture.reports[0].function, "resize");
	}
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2 }));
	a.push_back(3);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
}

// A remove under an open access, on the array or on a copy sharing its
// storage, is refused before anything moves (the shrink after the move was
// refused, and the last element was left twice); once the access ends the
// remove goes through.
TEST(PoolVector, RemoveUnderAnOpenAccessChangesNothing) {
	struct Case {
		const char *name;
		bool on_copy;
		bool write;
	} cases[] = {
		{ "a read of the array", false, false },
		{ "a write of the array", false, true },
		{ "a read of a copy sharing it", true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PoolVector<int> a = make({ 1, 2, 3, 4 });
		PoolVector<int> copy = a;
		PoolVector<int> &opened = c.on_copy ? copy : a;
		{
			// Both accesses are declared here so that the one opened lasts to the end of the
			// block. The other stays empty and locks nothing.
			PoolVector<int>::Read r;
			PoolVector<int>::Write w;
			// Opening a Write on a first separates it from copy, so the lock is on a's own record.
			// A Read leaves the sharing as it is and locks the common record.
			if (c.write) {
				w = opened.write();
			} else {
				r = opened.read();
			}
			ReportCapture capture;
			a.remove(1);
			EXPECT_EQ(capture.messages(), (std::vector<std::string>{ "Condition ' alloc->lock > 0 ' is true." }));
			EXPECT_EQ(capture.reports[0].function, "remove");
		}
		EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3, 4 }));
		// The same call works once the lock is gone, and copy keeps its four elements because a is
		// separated before anything moves.
		a.remove(1);
		EXPECT_EQ(contents(a), (std::vector<int>{ 1, 3, 4 }));
		EXPECT_EQ(contents(copy), (std::vector<int>{ 1, 2, 3, 4 }));
	}
}

TEST(PoolVector, AccessesKeepTheirStorageAlive) {
	uint32_t used = MemoryPool::allocs_used;
	// Declared outside the block so that they outlive the arrays they are opened on.
	PoolVector<String>::Read r;
	PoolVector<String>::Write w;
	{
		PoolVector<String> a;
		a.push_back("kept");
		PoolVector<String> b;
		b.push_back("written");
		r = a.read();
		w = b.write();
	}
	// Both arrays are gone; their accesses still hold the elements.
	ASSERT_NE(r.ptr(), nullptr);
	EXPECT_TRUE(r[0] == "kept");
	w[0] = "changed";
	EXPECT_TRUE(w[0] == "changed");
	EXPECT_EQ(MemoryPool::allocs_used, used + 2);

	// Assigning an empty access lets go of the last hold on each record, and only then does the
	// count fall back to its start.
	r = PoolVector<String>::Read();
	w = PoolVector<String>::Write();
	EXPECT_EQ(MemoryPool::allocs_used, used);
}

TEST(PoolVector, AccessAssignment) {
	PoolVector<int> a = make({ 5 });
	PoolVector<int>::Read r1 = a.read();
	PoolVector<int>::Read r2;
	r2 = r1;
	// Self-assignment has to leave the access open with the same pointer; the refused resize at
	// the end depends on it.
	r2 = r2;
	EXPECT_EQ(r2[0], 5);
	EXPECT_EQ(r2.ptr(), r1.ptr());
	// Both still open.
	EXPECT_REPORT(EXPECT_EQ(a.resize(2), ERR_LOCKED), "Condition ' alloc->lock > 0 ' is true. returned: ERR_LOCKED");
}

TEST(PoolVector, InsertRemoveAndIndexChecks) {
	PoolVector<int> v = make({ 1, 2, 3 });
	// A position equal to the size is allowed and appends, so 3 is valid for three elements.
	EXPECT_EQ(v.insert(3, 4), OK);
	EXPECT_EQ(v.insert(0, 0), OK);
	EXPECT_EQ(contents(v), (std::vector<int>{ 0, 1, 2, 3, 4 }));

	ReportCapture capture;
	// With five elements an insert may go at 0 to 5, while remove and set accept 0 to 4. That is
	// why 6, 5 and -1 are the values refused.
	EXPECT_EQ(v.insert(6, 9), ERR_INVALID_PARAMETER);
	v.remove(5);
	v.set(-1, 9);
	EXPECT_EQ(capture.messages(), (std::vector<std::string>{
										  "Index p_pos=6 out of size (s + 1=6)",
										  "Index p_index=5 out of size (s=5)",
										  "Condition ' p_index < 0 || p_index >= size() ' is true.",
								  }));
	EXPECT_EQ(capture.reports[0].function, "insert");
	EXPECT_EQ(capture.reports[1].function, "remove");
	EXPECT_EQ(capture.reports[2].function, "set");
	EXPECT_EQ(contents(v), (std::vector<int>{ 0, 1, 2, 3, 4 }));

	v.remove(0);
	// After the first removal the array is 1, 2, 3, 4, so index 3 now means the 4.
	v.remove(3);
	EXPECT_EQ(contents(v), (std::vector<int>{ 1, 2, 3 }));

	uint32_t used = MemoryPool::allocs_used;
	PoolVector<int> one = make({ 8 });
	EXPECT_EQ(MemoryPool::allocs_used, used + 1);
	one.remove(0);
	EXPECT_EQ(one.size(), 0);
	EXPECT_EQ(MemoryPool::allocs_used, used);
}

// A run of pushes onto two arrays at once (so neither block can simply
// grow into free space beside it) keeps every value, leaves a copy taken
// midway as it was, and moves each array's storage only as it doubles, not
// once per push.
TEST(PoolVector, PushesKeepContentsAndRarelyMoveTheStorage) {
	const int count = 20000;
	PoolVector<int> a;
	PoolVector<String> b;
	PoolVector<int> a_midway;
	int a_moves = 0;
	int b_moves = 0;
	const int *a_mem = nullptr;
	const String *b_mem = nullptr;
	for (int i = 0; i < count; i++) {
		a.push_back(i * 3);
		b.push_back(itos(i));
		// The copy is taken after the push of i = 10,000 and so holds 10,001 elements. The next
		// push onto a must first give it storage of its own.
		if (i == count / 2) {
			a_midway = a;
		}
		// Each Read is a temporary that ends with its line; kept open, it would lock the size and
		// the next push would be refused. The pointers are only compared later, not followed. The
		// first pass counts as a move, as the old pointer is null.
		const int *am = a.read().ptr();
		const String *bm = b.read().ptr();
		a_moves += am != a_mem;
		b_moves += bm != b_mem;
		a_mem = am;
		b_mem = bm;
	}
	ASSERT_EQ(a.size(), count);
	ASSERT_EQ(b.size(), count);
	ASSERT_EQ(a_midway.size(), count / 2 + 1);
	{
		PoolVector<int>::Read ra = a.read();
		PoolVector<String>::Read rb = b.read();
		PoolVector<int>::Read rm = a_midway.read();
		int wrong = 0;
		for (int i = 0; i < count; i++) {
			wrong += ra[i] != i * 3;
			wrong += rb[i] != itos(i);
			// The midway copy ends at index 10,000, and the test before && keeps rm from being
			// indexed beyond that.
			wrong += i <= count / 2 && rm[i] != i * 3;
		}
		EXPECT_EQ(wrong, 0);
	}
	// Doubling from one element to 20,000 is 16 moves; the copy made
	// midway costs one more.
	EXPECT_LE(a_moves, 20);
	EXPECT_LE(b_moves, 20);

	// Inserting grows the same way; removing and shrinking keep the values.
	const int inserts = 5000;
	PoolVector<int> c;
	int c_moves = 0;
	const int *c_mem = nullptr;
	for (int i = 0; i < inserts; i++) {
		// Values go in at the front, so c ends up descending: 4999, 4998, 4997 and so on.
		c.insert(0, i);
		a.push_back(i);
		const int *cm = c.read().ptr();
		c_moves += cm != c_mem;
		c_mem = cm;
	}
	EXPECT_LE(c_moves, 20);
	EXPECT_EQ(c.size(), inserts);
	// This drops 4999, so the shrink to three keeps 4998, 4997 and 4996, which are inserts - 2, -
	// 3 and - 4.
	c.remove(0);
	EXPECT_EQ(c.resize(3), OK);
	EXPECT_EQ(contents(c), (std::vector<int>{ inserts - 2, inserts - 3, inserts - 4 }));
	c.push_back(7);
	EXPECT_EQ(contents(c), (std::vector<int>{ inserts - 2, inserts - 3, inserts - 4, 7 }));
}

TEST(PoolVector, InvertSubarrayAppendAndJoin) {
	// Lengths 0 and 1 have nothing to swap, 2 is an even count, and 5 is an odd one whose middle
	// element stays put.
	struct Case {
		std::vector<int> in, out;
	};
	const Case cases[] = {
		{ {}, {} },
		{ { 1 }, { 1 } },
		{ { 1, 2 }, { 2, 1 } },
		{ { 1, 2, 3, 4, 5 }, { 5, 4, 3, 2, 1 } },
	};
	for (const Case &c : cases) {
		PoolVector<int> v;
		for (int x : c.in) {
			v.append(x);
		}
		v.invert();
		EXPECT_EQ(contents(v), c.out);
	}

	PoolVector<int> five = make({ 1, 2, 3, 4, 5 });
	// Negative bounds count from the end and both bounds are included: of five elements, -2 is
	// index 3 and -1 is index 4.
	EXPECT_EQ(contents(five.subarray(-2, -1)), (std::vector<int>{ 4, 5 }));
	EXPECT_EQ(contents(five.subarray(1, 1)), (std::vector<int>{ 2 }));
	EXPECT_REPORT(EXPECT_EQ(five.subarray(3, 1).size(), 0), "Condition ' p_to < p_from ' is true. returned: PoolVector<T>()");

	PoolVector<int> self = make({ 1, 2 });
	// The source grows together with the target here. Only the two elements it held at the call
	// may be added.
	self.append_array(self);
	EXPECT_EQ(contents(self), (std::vector<int>{ 1, 2, 1, 2 }));
	self.append_array(PoolVector<int>());
	EXPECT_EQ(self.size(), 4);

	PoolVector<String> words;
	EXPECT_TRUE(words.join(", ") == "");
	words.push_back("one");
	EXPECT_TRUE(words.join(", ") == "one");
	words.push_back("two");
	EXPECT_TRUE(words.join(", ") == "one, two");
	EXPECT_TRUE(words[1] == "two");
}

TEST(PoolVectorDeathTest, OutOfRangeReadsStopTheProgram) {
	PoolVector<int> v = make({ 1, 2, 3 });
	// An index equal to the size is the first bad one. The expected text is a regular expression,
	// hence the escaped parentheses.
	EXPECT_DEATH(v[3], "FATAL: Index p_index=3 out of size \\(size\\(\\)=3\\)");
	EXPECT_DEATH(v.subarray(0, 3), "FATAL: Index p_to=3 out of size \\(size\\(\\)=3\\)");
}

TEST(PoolVector, CopiesDroppedOnOtherThreads) {
	uint32_t used = MemoryPool::allocs_used;
	{
		PoolVector<String> original;
		original.push_back("shared");
		struct Work {
			PoolVector<String> copy;
			bool ok = false;
		} work[4];
		Thread *threads[4];
		for (int i = 0; i < 4; i++) {
			// The copy is made before its thread starts, so no PoolVector object is used by two
			// threads at once. Only the record behind the copies is shared, and its count of
			// holders is what the threads contend for.
			work[i].copy = original;
			threads[i] = Thread::create([](void *p_user) {
				Work *w = static_cast<Work *>(p_user);
				for (int j = 0; j < 1000; j++) {
					PoolVector<String> again = w->copy;
					PoolVector<String>::Read r = again.read();
					w->ok = r[0] == "shared";
				}
				// The hold is dropped on this thread, possibly while others are still copying.
				w->copy = PoolVector<String>();
			},
					&work[i]);
			ASSERT_NE(threads[i], nullptr);
		}
		for (int i = 0; i < 4; i++) {
			// The thread writes ok, so it must have finished before ok is read and before the
			// Thread is deleted.
			WITHIN_DEADLINE(Thread::wait_to_finish(threads[i]));
			memdelete(threads[i]);
			EXPECT_TRUE(work[i].ok);
		}
	}
	EXPECT_EQ(MemoryPool::allocs_used, used);
}

namespace {

// Runs in a fresh process: remakes the pool with only two records.
bool exhausted_pool_fails_cleanly() {
	// The existing pool has to be closed before one with two records is set up.
	MemoryPool::cleanup();
	MemoryPool::setup(2);
	bool ok = true;

	// a and shared use one record and b the other, so the pool is full from here on.
	PoolVector<int> a = make({ 1 });
	PoolVector<int> shared = a;
	PoolVector<int> b = make({ 2 });
	ok = ok && MemoryPool::allocs_used == 2;

	{
		ReportCapture capture;
		PoolVector<int> c;
		ok = ok && c.resize(1) == ERR_OUT_OF_MEMORY && c.size() == 0;
		c.push_back(3);
		ok = ok && c.size() == 0;
		ok = ok && capture.messages() == std::vector<std::string>({ "Method/Function Failed, returning: ERR_OUT_OF_MEMORY", "Method/Function Failed, returning: ERR_OUT_OF_MEMORY" });
		ok = ok && capture.reports[0].function == "resize";
	}
	{
		// No record for a private copy: the write fails instead of landing
		// in the storage the other array shares.
		ReportCapture capture;
		shared.set(0, 9);
		PoolVector<int>::Write w = shared.write();
		// A Write that could not get a private copy holds a null pointer, so its pointer must be
		// checked where records can run out.
		ok = ok && w.ptr() == nullptr;
		ok = ok && shared.resize(4) == ERR_OUT_OF_MEMORY;
		shared.invert();
		ok = ok && shared.insert(0, 5) == ERR_OUT_OF_MEMORY;
		ok = ok && contents(a) == std::vector<int>{ 1 } && contents(shared) == std::vector<int>{ 1 };
		ok = ok && capture.messages().size() == 4;
		for (const auto &report : capture.reports) {
			ok = ok && report.message == "Method/Function Failed." && report.function == "_copy_on_write";
		}
	}

	// With a record free again, writing works.
	b = PoolVector<int>();
	// Emptying b freed its record, which the write now takes for shared's own copy; a keeps its 1.
	shared.set(0, 9);
	ok = ok && contents(a) == std::vector<int>{ 1 } && contents(shared) == std::vector<int>{ 9 };
	return ok;
}

// Lives past the pool's clean-up, as a static array does at exit.
PoolVector<String> *survivor = nullptr;

bool arrays_outliving_the_pool_are_safe() {
	survivor = new PoolVector<String>();
	survivor->push_back("late");
	PoolVector<String>::Read r = survivor->read();

	ReportCapture capture;
	// The one record still in use is held by survivor and r, so the cleanup reports it and leaves
	// the table for them.
	MemoryPool::cleanup();
	bool ok = capture.messages() == std::vector<std::string>({ "Condition ' allocs_used > 0 ' is true." });
	ok = ok && capture.reports[0].function == "cleanup";

	// The pool is closed: nothing new gets a record.
	PoolVector<int> fresh;
	ok = ok && fresh.resize(1) == ERR_OUT_OF_MEMORY;

	ok = ok && r[0] == "late";
	delete survivor;
	// The array is deleted but r still holds its record, so the table has to be there still.
	ok = ok && MemoryPool::allocs != nullptr;
	r = PoolVector<String>::Read();
	// The last record back frees the table.
	ok = ok && MemoryPool::allocs == nullptr;
	return ok;
}

} // namespace

TEST(PoolVector, ExhaustedPoolFailsCleanly) {
	// This style runs the test binary again for the child, which starts with a pool of its own.
	// The result comes back as the exit code, and a crash fails the test too.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(exit(exhausted_pool_fails_cleanly() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(PoolVector, ArraysOutlivingThePoolAreSafe) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(exit(arrays_outliving_the_pool_are_safe() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
