/*
 * Checks that the audio resource library reports grants and releases through GLib's default main
 * context, not from inside the acquiring call. Each test gathers the callback's answers in a Calls
 * and uses iterate to let pending ones through, so what arrived before and after can be told
 * apart.
 */
#include <audioresource.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Calls {
	// The library gets this object's address as user data, so it has to outlive the handle.
	std::vector<bool> acquired;
};

void on_acquired(audioresource_t *p_resource, bool p_acquired, void *p_data) {
	((Calls *)p_data)->acquired.push_back(p_acquired);
}

// Runs what is ready in GLib's default main context, without blocking.
void iterate() {
	// FALSE makes the call return at once when nothing is ready; the cap of ten stops a source
	// that is always ready from looping forever.
	for (int i = 0; i < 10 && g_main_context_iteration(nullptr, FALSE); i++) {
	}
}

TEST(AudioResource, GrantArrivesOnlyWhenTheDefaultContextIsIterated) {
	Calls calls;
	audioresource_t *resource = audioresource_init(AUDIO_RESOURCE_GAME, on_acquired, &calls);
	ASSERT_NE(resource, nullptr);
	audioresource_acquire(resource);
	EXPECT_TRUE(calls.acquired.empty());
	iterate();
	EXPECT_EQ(calls.acquired, std::vector<bool>{ true });
	// Asking again while holding it tells nothing new.
	audioresource_acquire(resource);
	iterate();
	EXPECT_EQ(calls.acquired, (std::vector<bool>{ true }));
	audioresource_release(resource);
	iterate();
	EXPECT_EQ(calls.acquired, (std::vector<bool>{ true, false }));
	audioresource_free(resource);
}

TEST(AudioResource, ReleaseOrFreeWithdrawsAPendingGrant) {
	Calls calls;
	audioresource_t *resource = audioresource_init(AUDIO_RESOURCE_GAME, on_acquired, &calls);
	audioresource_acquire(resource);
	// Released before any iteration, so neither a true nor a false is reported.
	audioresource_release(resource);
	iterate();
	EXPECT_TRUE(calls.acquired.empty());

	audioresource_acquire(resource);
	audioresource_free(resource);
	// The callback must not run on the freed handle.
	iterate();
	EXPECT_TRUE(calls.acquired.empty());
}

TEST(AudioResource, RefusesBadArguments) {
	Calls calls;
	EXPECT_EQ(audioresource_init(AUDIO_RESOURCE_INVALID, on_acquired, &calls), nullptr);
	EXPECT_EQ(audioresource_init(AUDIO_RESOURCE_GAME, nullptr, &calls), nullptr);
	// Null handles have no result to compare; getting past these calls is the check.
	audioresource_acquire(nullptr);
	audioresource_release(nullptr);
	audioresource_free(nullptr);
}

} // namespace
