#pragma once

#include <utility>

namespace tandu_test {

// Every wait of a test for a thread or a process it started (a join, a
// wait_to_finish, a semaphore or condition a thread is to post) goes
// through WITHIN_DEADLINE: a wait that hangs (a wake lost, a queue nobody
// serves) ends the test binary within the deadline, naming the case and
// the wait, instead of holding the whole area until ctest kills it.
// tools/check-test-waits finds the waits that do not.
//
// The deadline is far beyond any wait that ends (the longest take a few
// seconds on a busy machine); the sanitizer builds run many times slower.
const int WAIT_DEADLINE_SEC = 30;
// A thread or a process that runs a whole game as a child: the child's own
// time limit (60 to 120 s) and a margin.
const int GAME_RUN_DEADLINE_SEC = 180;
// p_seconds times how much slower this build runs.
int deadline_sec(int p_seconds);
int wait_deadline_sec();

// Armed while it lives: when it outlives its deadline, the binary prints
// the running case, p_what and where it waits, and exits with failure.
class WaitDeadline {
	int slot;

public:
	WaitDeadline(const char *p_what, const char *p_file, int p_line, int p_seconds);
	~WaitDeadline();
	WaitDeadline(const WaitDeadline &) = delete;
	WaitDeadline &operator=(const WaitDeadline &) = delete;
};

template <class F>
decltype(auto) within_deadline(const char *p_what, const char *p_file, int p_line, int p_seconds, F &&p_wait) {
	WaitDeadline deadline(p_what, p_file, p_line, p_seconds);
	return std::forward<F>(p_wait)();
}

} // namespace tandu_test

// The value of m_wait, which must end within the deadline.
#define WITHIN_DEADLINE(m_wait) ::tandu_test::within_deadline(#m_wait, __FILE__, __LINE__, ::tandu_test::wait_deadline_sec(), [&]() -> decltype(auto) { return m_wait; })
// The same with a deadline of m_seconds (times the sanitizer slowdown),
// for a wait that must end soon to mean anything.
#define WITHIN_DEADLINE_SEC(m_seconds, m_wait) ::tandu_test::within_deadline(#m_wait, __FILE__, __LINE__, ::tandu_test::deadline_sec(m_seconds), [&]() -> decltype(auto) { return m_wait; })
