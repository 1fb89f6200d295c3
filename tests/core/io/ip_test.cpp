/*
 * Tests host name look-ups, both direct and queued, against a scripted resolver that replaces the
 * system call. A queued name gets a slot number and is looked up on a worker thread, while the
 * test polls the slot for its status and then its address. Holding the resolver freezes the worker
 * inside a look-up, so tests can act at that exact moment. The last test uses the resolver
 * singleton instead of the scripted one.
 */
#include "core/io/ip.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace tandu_test;

namespace {

// A resolver whose look-ups answer from a table, and can be held until
// released, so that a stalled system resolver is played without the network.
class ScriptedIP : public IP {
public:
	std::mutex lock;
	std::condition_variable changed;
	// Keys join the type number and the host, as in "3:host.test"; 3 is what a call without a type
	// yields, 1 is TYPE_IPV4. Tests fill this before the first look-up starts.
	std::map<std::string, std::string> answers;
	std::map<std::string, int> calls;
	bool hold = false;
	int held = 0;

	IP_Address _resolve_hostname(const String &p_hostname, Type p_type) override {
		// The wait below gives the mutex up while it sleeps, which lets release() and wait_held()
		// take it during a held look-up.
		std::unique_lock<std::mutex> l(lock);
		std::string key = std::to_string(p_type) + ":" + p_hostname.utf8().get_data();
		calls[key]++;
		held++;
		changed.notify_all();
		// Bounded: a test that forgets to release fails instead of hanging.
		changed.wait_for(l, std::chrono::seconds(10), [this] { return !hold; });
		held--;
		auto it = answers.find(key);
		return it == answers.end() ? IP_Address() : IP_Address(String(it->second.c_str()));
	}

	void release() {
		std::lock_guard<std::mutex> l(lock);
		hold = false;
		changed.notify_all();
	}

	~ScriptedIP() {
		// Release comes first, as the worker may be sleeping in a held look-up. The worker is
		// stopped here and not left to the base class, because by then the mutex and maps would be
		// destroyed and the override out of reach.
		release();
		_stop_worker();
	}
	bool wait_held(int p_count) {
		std::unique_lock<std::mutex> l(lock);
		return changed.wait_for(l, std::chrono::seconds(10), [&] { return held >= p_count; });
	}
};

// Polls a queued item until it leaves the waiting state, at most ten seconds.
IP::ResolverStatus wait_item(IP *p_ip, int p_id) {
	for (int i = 0; i < 10000; i++) {
		IP::ResolverStatus s = p_ip->get_resolve_item_status(p_id);
		if (s != IP::RESOLVER_STATUS_WAITING) {
			return s;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	// Still waiting after all polls, so the caller's status check fails rather than hangs.
	return IP::RESOLVER_STATUS_WAITING;
}

TEST(IP, LookUpsAreCachedPerTypeAndFailuresAskAgain) {
	ScriptedIP ip;
	EXPECT_EQ(IP::get_singleton(), &ip);
	ip.answers["3:host.test"] = "10.0.0.1";
	ip.answers["1:host.test"] = "10.0.0.2";

	EXPECT_EQ(String(ip.resolve_hostname("host.test")), "10.0.0.1");
	EXPECT_EQ(String(ip.resolve_hostname("host.test")), "10.0.0.1");
	EXPECT_EQ(String(ip.resolve_hostname("host.test", IP::TYPE_IPV4)), "10.0.0.2");
	EXPECT_EQ(ip.calls["3:host.test"], 1);
	EXPECT_EQ(ip.calls["1:host.test"], 1);

	EXPECT_FALSE(ip.resolve_hostname("nowhere.test").is_valid());
	EXPECT_FALSE(ip.resolve_hostname("nowhere.test").is_valid());
	// Two calls, two look-ups: an invalid answer is not cached.
	EXPECT_EQ(ip.calls["3:nowhere.test"], 2);

	// Clearing one host drops its entries for both types, so each count goes from 1 to 2.
	ip.clear_cache("host.test");
	ip.resolve_hostname("host.test");
	ip.resolve_hostname("host.test", IP::TYPE_IPV4);
	EXPECT_EQ(ip.calls["3:host.test"], 2);
	EXPECT_EQ(ip.calls["1:host.test"], 2);
	ip.clear_cache();
	ip.resolve_hostname("host.test");
	EXPECT_EQ(ip.calls["3:host.test"], 3);
}

TEST(IP, QueuedLookUpsRunOnTheWorkerWithoutBlockingPolls) {
	ScriptedIP ip;
	ip.answers["3:slow.test"] = "::1";
	ip.hold = true;
	int id = ip.resolve_hostname_queue_item("slow.test");
	ASSERT_EQ(id, 0);
	// Without this wait, the waiting status below could just mean that the worker had not started
	// yet.
	ASSERT_TRUE(ip.wait_held(1));

	// The worker is inside the system look-up: polls still answer at once.
	EXPECT_EQ(ip.get_resolve_item_status(id), IP::RESOLVER_STATUS_WAITING);
	IP_Address addr;
	EXPECT_REPORT(addr = ip.get_resolve_item_address(id), "Resolve of 'slow.test'' didn't complete yet.");
	EXPECT_FALSE(addr.is_valid());
	ip.release();

	EXPECT_EQ(wait_item(&ip, id), IP::RESOLVER_STATUS_DONE);
	EXPECT_EQ(String(ip.get_resolve_item_address(id)), "0:0:0:0:0:0:0:1");
	ip.erase_resolve_item(id);

	// A cached answer is done at once; a failure ends in the error state.
	int cached = ip.resolve_hostname_queue_item("slow.test");
	EXPECT_EQ(ip.get_resolve_item_status(cached), IP::RESOLVER_STATUS_DONE);
	int failed = ip.resolve_hostname_queue_item("nowhere.test");
	EXPECT_EQ(wait_item(&ip, failed), IP::RESOLVER_STATUS_ERROR);
	EXPECT_EQ(ip.calls["3:slow.test"], 1);
}

TEST(IP, AnItemErasedWhileResolvingKeepsItsSlotFree) {
	ScriptedIP ip;
	ip.answers["3:a.test"] = "10.0.0.1";
	ip.answers["3:b.test"] = "10.0.0.2";
	ip.hold = true;
	int id = ip.resolve_hostname_queue_item("a.test");
	ASSERT_TRUE(ip.wait_held(1));
	ip.erase_resolve_item(id);
	// The slot is taken again before the first look-up ends.
	int again = ip.resolve_hostname_queue_item("b.test");
	EXPECT_EQ(again, id);
	ip.release();
	EXPECT_EQ(wait_item(&ip, again), IP::RESOLVER_STATUS_DONE);
	EXPECT_EQ(String(ip.get_resolve_item_address(again)), "10.0.0.2");
}

TEST(IP, QueueSlotsAreBounded) {
	ScriptedIP ip;
	ip.answers["3:x.test"] = "10.0.0.1";
	for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++) {
		EXPECT_EQ(ip.resolve_hostname_queue_item("x.test"), i);
	}
	int id = 0;
	EXPECT_REPORT(id = ip.resolve_hostname_queue_item("x.test"), "Out of resolver queries");
	EXPECT_EQ(id, IP::RESOLVER_INVALID_ID);

	// The nearest ids outside the range on either side.
	const int bad_ids[] = { -1, IP::RESOLVER_MAX_QUERIES };
	for (int bad : bad_ids) {
		ReportCapture capture;
		EXPECT_EQ(ip.get_resolve_item_status(bad), IP::RESOLVER_STATUS_NONE);
		EXPECT_EQ(capture.reports.size(), 1u);
	}
	// With all slots taken, the erased one is the only place the next item can go.
	ip.erase_resolve_item(3);
	EXPECT_REPORT(ip.get_resolve_item_status(3), "Condition status == IP::RESOLVER_STATUS_NONE");
	EXPECT_EQ(ip.resolve_hostname_queue_item("x.test"), 3);
}

TEST(IP_Unix, ResolvesNumericAndLocalNamesAndListsLoopback) {
	IP *ip = IP::get_singleton();
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(String(ip->resolve_hostname("127.0.0.1", IP::TYPE_IPV4)), "127.0.0.1");
	EXPECT_EQ(String(ip->resolve_hostname("localhost", IP::TYPE_IPV4)), "127.0.0.1");
	Array local = ip->call("get_local_addresses");
	EXPECT_TRUE(local.has("127.0.0.1"));
}

} // namespace


