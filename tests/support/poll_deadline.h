#pragma once

#include <chrono>

namespace tandu_test {

// The time a polling wait may take: a wait that polls for a condition goes
// on while the condition is unmet and its time runs, never for a number of
// rounds, which lasts as long as the machine makes each round last
// (tools/check-test-waits finds counted rounds that sleep or poll). The
// time is p_msec, times how much slower this build runs.
//
//     for (PollDeadline deadline(5000); deadline.running() && !done();) {
//         client->poll();
//         OS::get_singleton()->delay_usec(1000);
//     }
class PollDeadline {
	std::chrono::steady_clock::time_point end;

public:
	explicit PollDeadline(int p_msec);
	bool running() const { return std::chrono::steady_clock::now() < end; }
};

} // namespace tandu_test
