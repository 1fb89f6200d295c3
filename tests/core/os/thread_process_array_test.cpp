// The parallel loop over an index range: every index once, index 0 first on
// the calling thread, the rest on the workers of that one call.

#include "core/os/thread_process_array.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <vector>

using tandu_test::ScopedOS;
using tandu_test::TestOS;

namespace {

template <int N>
class ProcessorCountOS : public TestOS {
public:
	int get_processor_count() const override { return N; }
};

// Records, per index, how often and on which thread it ran, and what had
// run before index 0.
struct IndexRecorder {
	std::mutex lock;
	std::vector<int> calls;
	std::vector<Thread::ID> threads;
	int seen_before_zero = -1;
	int total = 0;

	explicit IndexRecorder(int p_count) :
			calls(p_count), threads(p_count) {}

	void visit(uint32_t p_index, int p_tag) {
		std::lock_guard<std::mutex> guard(lock);
		EXPECT_EQ(p_tag, 17);
		if (p_index == 0) {
			seen_before_zero = total;
		}
		calls[p_index]++;
		threads[p_index] = Thread::get_caller_id();
		total++;
	}
};

template <class OSType>
void check_every_index_once(int p_count, size_t p_max_threads, ThreadArrayWorkers *p_workers = nullptr) {
	ScopedOS<OSType> os;
	IndexRecorder rec(MAX(p_count, 1));
	thread_process_array(uint32_t(p_count), &rec, &IndexRecorder::visit, 17, p_workers);
	EXPECT_EQ(rec.seen_before_zero, 0);
	EXPECT_EQ(rec.threads[0], Thread::get_caller_id());
	std::set<Thread::ID> workers;
	for (int i = 0; i < p_count; i++) {
		EXPECT_EQ(rec.calls[i], 1) << i;
		if (i > 0) {
			// The calling thread takes only index 0 and then waits.
			EXPECT_NE(rec.threads[i], Thread::get_caller_id()) << i;
			workers.insert(rec.threads[i]);
		}
	}
	EXPECT_LE(workers.size(), p_max_threads);
}

TEST(ThreadProcessArrayTest, EveryIndexRunsOnceAndIndexZeroFirstOnTheCaller) {
	check_every_index_once<ProcessorCountOS<1>>(500, 1);
	check_every_index_once<ProcessorCountOS<4>>(2000, 4);
	check_every_index_once<ProcessorCountOS<3>>(1, 3);
	// Index 0 runs even for an empty range.
	ScopedOS<ProcessorCountOS<2>> os;
	IndexRecorder rec(1);
	thread_process_array(0u, &rec, &IndexRecorder::visit, 17);
	EXPECT_EQ(rec.calls[0], 1);
	EXPECT_EQ(rec.total, 1);
}

TEST(ThreadProcessArrayTest, KeptWorkersServeCallAfterCall) {
	ScopedOS<ProcessorCountOS<3>> os;
	ThreadArrayWorkers workers;
	EXPECT_EQ(workers.get_count(), 3);
	// The same three threads serve every call, whatever its size.
	for (int count : { 300, 1, 0, 2000, 7 }) {
		SCOPED_TRACE(count);
		check_every_index_once<ProcessorCountOS<3>>(count, 3, &workers);
	}
	ThreadArrayWorkers none(0);
	EXPECT_EQ(none.get_count(), 0);
	// Without workers the calling thread does everything.
	IndexRecorder rec(50);
	thread_process_array(50u, &rec, &IndexRecorder::visit, 17, &none);
	for (int i = 0; i < 50; i++) {
		EXPECT_EQ(rec.calls[i], 1);
		EXPECT_EQ(rec.threads[i], Thread::get_caller_id());
	}
}

} // namespace
