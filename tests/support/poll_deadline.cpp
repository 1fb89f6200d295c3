/*
 * Fixes the end time once, at construction, scaled to the build's speed.
 */
#include "support/poll_deadline.h"

#include "support/wait_deadline.h"

namespace tandu_test {

// Widened before multiplying, so a long wait does not overflow int.
PollDeadline::PollDeadline(int p_msec) :
		end(std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(p_msec) * deadline_sec(1))) {
}

} // namespace tandu_test
