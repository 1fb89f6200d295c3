/*
 * Checks that ConnectionLoss calls a registered function with the target's id when a connection to
 * a method of the registered name ends and its target is not the cause. Each case connects a new
 * source and target through "grand_signal", ends the connection in one way and compares what the
 * recording functions stored in shared vectors. Those vectors are cleared before each case, and
 * registrations last until stop_listening(), so each test takes back its own.
 */
#include "core/connection_loss.h"

#include "core/message_queue.h"
#include "core/object.h"

#include "object_model_env.h"
#include "object_test_classes.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace tandu_test;

namespace {

// What the listener heard: each target, and whether the source could still
// be found by id when it was told.
struct Heard {
	ObjectID target = 0;
	bool source_found = false;
};
std::vector<Heard> heard;
// Set before each watched connection, because a listener is given only the target's id and looks
// the source up through this one; an id can still be asked for once the object is gone.
ObjectID watched_source = 0;

void record_loss(ObjectID p_target) {
	heard.push_back({ p_target, ObjectDB::get_instance(watched_source) != nullptr });
}

// The listener hears of a connection to the watched method that goes
// without its target asking, once it is gone; never of one whose target is
// being destroyed, nor of other methods' connections.
TEST(ConnectionLossTest, TheListenerHearsOfWatchedConnectionsThatGoWithoutTheirTarget) {
	enum How {
		SOURCE_FREED,
		DISCONNECTED,
		ONE_SHOT_EMITTED,
		TARGET_FREED,
		ONE_OF_TWO_COUNTS_DROPPED,
	};
	struct Case {
		const char *name;
		How how;
		const char *method;
		bool told;
		bool source_found; // When told.
	};
	const Case cases[] = {
		{ "the source freed", SOURCE_FREED, "other", true, false },
		{ "disconnected", DISCONNECTED, "other", true, true },
		{ "a one-shot connection emitted", ONE_SHOT_EMITTED, "other", true, true },
		{ "the target freed", TARGET_FREED, "other", false, false },
		{ "one of two counts of a counted connection dropped", ONE_OF_TWO_COUNTS_DROPPED, "other", false, false },
		{ "another method's connection, the source freed", SOURCE_FREED, "act", false, false },
		{ "another method's connection, disconnected", DISCONNECTED, "act", false, false },
	};
	setup_object_model();
	MessageQueue::get_singleton()->flush();
	const StringName watched = StringName("other");
	ConnectionLoss::listen(&watched, &record_loss);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		heard.clear();
		TestGrand *source = memnew(TestGrand);
		TestReceiver *target = memnew(TestReceiver);
		watched_source = source->get_instance_id();
		const ObjectID target_id = target->get_instance_id();
		const StringName method = StringName(c.method);
		uint32_t flags = 0;
		if (c.how == ONE_SHOT_EMITTED) {
			flags = Object::CONNECT_ONESHOT;
		} else if (c.how == ONE_OF_TWO_COUNTS_DROPPED) {
			flags = Object::CONNECT_REFERENCE_COUNTED;
		}
		ASSERT_EQ(source->connect("grand_signal", target, method, Vector<Variant>(), flags), OK);
		// With this flag a second identical connect succeeds and raises the count, so the one
		// disconnect below leaves the connection standing and nobody is told.
		if (c.how == ONE_OF_TWO_COUNTS_DROPPED) {
			ASSERT_EQ(source->connect("grand_signal", target, method, Vector<Variant>(), flags), OK);
		}
		switch (c.how) {
			case SOURCE_FREED:
				memdelete(source);
				// Null keeps the cleanup below from freeing it twice.
				source = nullptr;
				break;
			case DISCONNECTED:
			case ONE_OF_TWO_COUNTS_DROPPED:
				source->disconnect("grand_signal", target, method);
				break;
			case ONE_SHOT_EMITTED:
				source->emit_signal("grand_signal");
				break;
			case TARGET_FREED:
				memdelete(target);
				target = nullptr;
				break;
		}
		// Checked before the cleanup, since freeing the source of a connection that still stands,
		// as in the two-count case, ends it and calls the listener.
		ASSERT_EQ(heard.size(), c.told ? 1u : 0u);
		if (c.told) {
			EXPECT_EQ(heard[0].target, target_id);
			EXPECT_EQ(heard[0].source_found, c.source_found);
		}
		if (source) {
			memdelete(source);
		}
		if (target) {
			memdelete(target);
		}
	}
	// A listener is taken out by its function; the name is not needed.
	ConnectionLoss::stop_listening(&record_loss);
	// Nobody listens any more.
	heard.clear();
	TestGrand *source = memnew(TestGrand);
	TestReceiver *target = memnew(TestReceiver);
	source->connect("grand_signal", target, "other");
	memdelete(source);
	memdelete(target);
	EXPECT_TRUE(heard.empty());
}

// Several listeners at once, of one name or of others: each hears of the
// connections to its own name, until it stops listening.
std::vector<std::pair<char, ObjectID>> heard_by;
// A listener gets no data besides the target's id, so each one needs a function of its own to
// leave its letter.
void record_by_a(ObjectID p_target) {
	heard_by.push_back({ 'a', p_target });
}
void record_by_b(ObjectID p_target) {
	heard_by.push_back({ 'b', p_target });
}
void record_by_c(ObjectID p_target) {
	heard_by.push_back({ 'c', p_target });
}
void record_by_d(ObjectID p_target) {
	heard_by.push_back({ 'd', p_target });
}
void record_by_e(ObjectID p_target) {
	heard_by.push_back({ 'e', p_target });
}

TEST(ConnectionLossTest, SeveralListenersEachHearOfTheirOwnName) {
	struct Case {
		const char *name;
		const char *method;
		bool a_listens;   // b and c always do.
		const char *told; // Who heard, in order.
	};
	// The case without a must come last: once it stops listening, nothing in the loop puts it
	// back.
	const Case cases[] = {
		{ "a name two listen for", "other", true, "ab" },
		{ "a name one listens for", "act", true, "c" },
		{ "a name nobody listens for", "grand_signal", true, "" },
		{ "a name one of two stopped listening for", "other", false, "b" },
	};
	setup_object_model();
	MessageQueue::get_singleton()->flush();
	const StringName other = StringName("other");
	// A separate StringName with the same text, so b is found by the name and not by the address
	// passed.
	const StringName other_again = StringName("other");
	const StringName act = StringName("act");
	// a registers before b, and the expected "ab" depends on that order.
	ASSERT_EQ(ConnectionLoss::listen(&other, &record_by_a), OK);
	ASSERT_EQ(ConnectionLoss::listen(&other_again, &record_by_b), OK);
	ASSERT_EQ(ConnectionLoss::listen(&act, &record_by_c), OK);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if (!c.a_listens) {
			ConnectionLoss::stop_listening(&record_by_a);
		}
		// The first pass disconnects and the second frees the source; both must tell the same
		// listeners.
		for (int freed = 0; freed < 2; freed++) {
			heard_by.clear();
			TestGrand *source = memnew(TestGrand);
			TestReceiver *target = memnew(TestReceiver);
			ASSERT_EQ(source->connect("grand_signal", target, c.method), OK);
			if (freed) {
				memdelete(source);
			} else {
				source->disconnect("grand_signal", target, c.method);
			}
			std::string told;
			for (const std::pair<char, ObjectID> &h : heard_by) {
				told += h.first;
				EXPECT_EQ(h.second, target->get_instance_id());
			}
			EXPECT_EQ(told, c.told);
			if (!freed) {
				memdelete(source);
			}
			memdelete(target);
		}
	}

	// A listener listens once; the table has room for a few.
	::tandu_test::ReportCapture capture;
	// b still listens for "other", so it is refused even for a new name. a stopped earlier and may
	// register again; b, c, a and d then fill the table, and e finds no room. Each of the two
	// refusals makes one report.
	EXPECT_EQ(ConnectionLoss::listen(&act, &record_by_b), ERR_ALREADY_IN_USE);
	EXPECT_EQ(ConnectionLoss::listen(&act, &record_by_a), OK);
	EXPECT_EQ(ConnectionLoss::listen(&act, &record_by_d), OK);
	EXPECT_EQ(ConnectionLoss::listen(&act, &record_by_e), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.messages().size(), 2u);
	ConnectionLoss::stop_listening(&record_by_a);
	ConnectionLoss::stop_listening(&record_by_b);
	ConnectionLoss::stop_listening(&record_by_c);
	ConnectionLoss::stop_listening(&record_by_d);

	// Nobody listens any more.
	heard_by.clear();
	TestGrand *source = memnew(TestGrand);
	TestReceiver *target = memnew(TestReceiver);
	source->connect("grand_signal", target, "act");
	memdelete(source);
	memdelete(target);
	EXPECT_TRUE(heard_by.empty());
}

} // namespace
