#include "core/object_state_stripes.h"

#include <atomic>
#include <thread>

namespace {

// A waiter spins with a pause this many times before it yields its turn:
// a holder keeps a stripe for a table step, a few dozen nanoseconds, and a
// yield is a system call.
constexpr int STRIPE_SPINS_BEFORE_YIELD = 64;

// One lock: the holding thread's token (0 for none) and its depth. The
// depth is only touched by the holder, ordered by the token's release and
// acquire. Each on its own cache line, so threads working through
// different state_stripes do not slow each other.
struct alignas(64) StateStripe {
	std::atomic<uint32_t> holder{ 0 };
	uint32_t depth = 0;
};

StateStripe state_stripes[ObjectStateStripes::STRIPE_COUNT];

std::atomic<uint32_t> last_stripe_token{ 0 };

// Never 0; one per thread for the process's life (tokens are not reused, a
// 32-bit count of threads made is not reached).
uint32_t stripe_thread_token() {
	static thread_local uint32_t token = 0;
	if (unlikely(token == 0)) {
		token = last_stripe_token.fetch_add(1, std::memory_order_relaxed) + 1;
	}
	return token;
}

} // namespace

void ObjectStateStripes::lock(int p_stripe) {
	StateStripe &stripe = state_stripes[p_stripe];
	const uint32_t me = stripe_thread_token();
	if (stripe.holder.load(std::memory_order_relaxed) == me) {
		stripe.depth++;
		return;
	}
	int spins = 0;
	uint32_t expected = 0;
	while (!stripe.holder.compare_exchange_weak(expected, me, std::memory_order_acquire, std::memory_order_relaxed)) {
		expected = 0;
		if (spins < STRIPE_SPINS_BEFORE_YIELD) {
			spins++;
#if defined(__i386__) || defined(__x86_64__)
			__builtin_ia32_pause();
#endif
		} else {
			std::this_thread::yield();
		}
	}
	stripe.depth = 1;
}

bool ObjectStateStripes::try_lock(int p_stripe) {
	StateStripe &stripe = state_stripes[p_stripe];
	const uint32_t me = stripe_thread_token();
	if (stripe.holder.load(std::memory_order_relaxed) == me) {
		stripe.depth++;
		return true;
	}
	uint32_t expected = 0;
	if (!stripe.holder.compare_exchange_strong(expected, me, std::memory_order_acquire, std::memory_order_relaxed)) {
		return false;
	}
	stripe.depth = 1;
	return true;
}

void ObjectStateStripes::unlock(int p_stripe) {
	StateStripe &stripe = state_stripes[p_stripe];
	if (--stripe.depth == 0) {
		stripe.holder.store(0, std::memory_order_release);
	}
}

bool ObjectStateStripes::holds(int p_stripe) {
	return state_stripes[p_stripe].holder.load(std::memory_order_relaxed) == stripe_thread_token();
}
