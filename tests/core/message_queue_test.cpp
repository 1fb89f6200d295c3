#include "core/message_queue.h"

#include "core/project_settings.h"

#include "object_model_env.h"
#include "object_test_classes.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tandu_test;

namespace {

// Queues of chosen sizes replace the shared queue for one test; a default
// one takes its place again afterwards.
class MessageQueueTest : public ::testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	MessageQueue *queue = nullptr;

	void SetUp() override {
		setup_object_model();
		MessageQueue::get_singleton()->flush();
		TestReceiver::log().clear();
	}

	void make_queue(int64_t p_size_kb) {
		memdelete(MessageQueue::get_singleton());
		settings = memnew(ProjectSettings);
		settings->set_setting("memory/limits/message_queue/max_size_kb", p_size_kb);
		queue = memnew(MessageQueue);
	}

	void TearDown() override {
		if (queue) {
			memdelete(queue);
			memdelete(settings);
			memnew(MessageQueue);
		}
	}
};

} // namespace

TEST_F(MessageQueueTest, CallsSetsAndNotificationsRunInOrder) {
	TestReceiver *r = memnew(TestReceiver);
	TestChild *c = memnew(TestChild);
	MessageQueue *q = MessageQueue::get_singleton();

	EXPECT_EQ(q->push_call(r, "act", 1, Variant(), 2), OK);
	EXPECT_EQ(q->push_set(c, "g", 5), OK);
	EXPECT_EQ(q->push_notification(c, 77), OK);
	c->call_deferred("record", "deferred");
	notification_log().clear();
	q->flush();

	EXPECT_EQ(TestReceiver::log(), std::vector<std::string>{ std::to_string(r->get_instance_id()) + ":act(1)" });
	EXPECT_EQ(c->g, 5);
	EXPECT_EQ(notification_log(), (std::vector<std::string>{ "G:77", "P:77", "C:77" }));
	EXPECT_EQ(c->calls, std::vector<std::string>{ "deferred" });
	EXPECT_GT(q->get_max_buffer_usage(), 0);
	memdelete(c);
	memdelete(r);
}

namespace {

void message_queue_direct_other(Object *p_target) {
	static_cast<TestReceiver *>(p_target)->other();
}

void message_queue_direct_script_method(Object *p_target) {
	notification_log().push_back("direct:script_method");
}

const StringName &message_queue_other_name() {
	static const StringName name = _scs_create("other");
	return name;
}

const StringName &message_queue_script_method_name() {
	static const StringName name = _scs_create("script_method");
	return name;
}

} // namespace

// A direct call runs in its place among the other messages, is skipped for
// a freed target, takes the room of a call without arguments, counts as a
// call in the census, and yields to a script that defines the method.
TEST_F(MessageQueueTest, DirectCallsRunInOrderAsCallsByName) {
	static const int other = MessageQueue::register_direct_call(&message_queue_direct_other, &message_queue_other_name);
	static const int script_method = MessageQueue::register_direct_call(&message_queue_direct_script_method, &message_queue_script_method_name);
	ASSERT_GE(other, 0);
	ASSERT_GE(script_method, 0);
	MessageQueue *q = MessageQueue::get_singleton();

	TestReceiver *r = memnew(TestReceiver);
	TestReceiver *gone = memnew(TestReceiver);
	const std::string id = std::to_string(r->get_instance_id());
	EXPECT_EQ(q->push_call(r, "act", 1), OK);
	EXPECT_EQ(q->push_direct_call(r->get_instance_id(), other), OK);
	EXPECT_EQ(q->push_direct_call(gone->get_instance_id(), other), OK);
	EXPECT_EQ(q->push_call(r, "act", 2), OK);
	memdelete(gone);
	EXPECT_NO_REPORT(q->flush());
	EXPECT_EQ(TestReceiver::log(), (std::vector<std::string>{ id + ":act(1)", id + ":other()", id + ":act(2)" }));

	// With a script that has the method, the script runs, as a call by name
	// would have it; without one, the function.
	TestChild *c = memnew(TestChild);
	TestChild *plain = memnew(TestChild);
	Ref<TestScript> script;
	script.instance();
	c->set_script(script.get_ref_ptr());
	notification_log().clear();
	q->push_direct_call(c->get_instance_id(), script_method);
	q->push_direct_call(plain->get_instance_id(), script_method);
	q->flush();
	EXPECT_EQ(notification_log(), (std::vector<std::string>{ "script:script_method", "direct:script_method" }));
	memdelete(plain);
	memdelete(c);

	EXPECT_REPORT(EXPECT_EQ(q->push_direct_call(r->get_instance_id(), 64), ERR_INVALID_PARAMETER), "Condition ' p_direct_call < 0 || p_direct_call >= registered ' is true. returned: ERR_INVALID_PARAMETER");

	// As many fit as calls without arguments, and the census names them.
	make_queue(1);
	int calls = 0;
	while (queue->push_call(r->get_instance_id(), "other", nullptr, 0) == OK) {
		calls++;
	}
	queue->flush();
	int direct = 0;
	ReportCapture capture;
	while (queue->push_direct_call(r->get_instance_id(), other) == OK) {
		direct++;
	}
	EXPECT_EQ(direct, calls);
	EXPECT_NE(capture.printed.find("CALL other: " + std::to_string(direct)), std::string::npos);
	TestReceiver::log().clear();
	queue->flush();
	EXPECT_EQ(int(TestReceiver::log().size()), direct);
	memdelete(r);
}

TEST_F(MessageQueueTest, FreedTargetsAreSkippedSilentlyAndTheirValuesReleased) {
	TestReceiver *r = memnew(TestReceiver);
	int destroyed = TestRef::destroyed();
	{
		Ref<TestRef> value;
		value.instance();
		MessageQueue::get_singleton()->push_call(r, "act", value);
	}
	EXPECT_EQ(TestRef::destroyed(), destroyed);
	memdelete(r);
	EXPECT_NO_REPORT(MessageQueue::get_singleton()->flush());
	EXPECT_EQ(TestRef::destroyed(), destroyed + 1);
	EXPECT_TRUE(TestReceiver::log().empty());
}

TEST_F(MessageQueueTest, BadCountsAndCodesAreRefused) {
	MessageQueue *q = MessageQueue::get_singleton();
	EXPECT_REPORT(EXPECT_EQ(q->push_notification(1, -1), ERR_INVALID_PARAMETER), "Condition ' p_notification < 0 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_REPORT(EXPECT_EQ(q->push_notification(1, 40000), ERR_INVALID_PARAMETER), "Condition ' p_notification > MAX_NOTIFICATION ' is true. returned: ERR_INVALID_PARAMETER");

	// More arguments than the record's 16-bit count can say.
	std::vector<Variant> values(32768);
	std::vector<const Variant *> ptrs;
	for (const Variant &v : values) {
		ptrs.push_back(&v);
	}
	EXPECT_REPORT(EXPECT_EQ(q->push_call(1, "m", ptrs.data(), int(values.size())), ERR_INVALID_PARAMETER), "Condition ' p_argcount < 0 || p_argcount > MAX_ARGS ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_NO_REPORT(q->flush());
}

TEST_F(MessageQueueTest, FlushInsideAFlushIsRefused) {
	TestReceiver *r = memnew(TestReceiver);
	MessageQueue *q = MessageQueue::get_singleton();
	r->action = [q, r]() {
		if (TestReceiver::log().size() == 1) {
			EXPECT_REPORT(q->flush(), "Condition ' flushing ' is true.");
			q->push_call(r, "act", 2);
		}
	};
	q->push_call(r, "act", 1);
	q->flush();
	EXPECT_EQ(TestReceiver::log().size(), 2u);
	memdelete(r);
}

TEST_F(MessageQueueTest, DeferredFailuresAreReportedOnlyWhenAsked) {
	TestReceiver *r = memnew(TestReceiver);
	MessageQueue *q = MessageQueue::get_singleton();
	q->push_call(r->get_instance_id(), "missing", nullptr, 0, true);
	q->push_call(r->get_instance_id(), "missing", nullptr, 0, false);
	EXPECT_REPORT(q->flush(), "Error calling deferred method: 'TestReceiver::missing': Method not found.");
	memdelete(r);
}

// A queue whose buffer holds a few records: the overflow drops the message
// with its report and keeps the earlier ones.
TEST_F(MessageQueueTest, OverflowDropsTheMessageWithAReport) {
	make_queue(1);
	TestReceiver *r = memnew(TestReceiver);
	Error err = OK;
	int pushed = 0;
	ReportCapture capture;
	while ((err = queue->push_call(r->get_instance_id(), "act", nullptr, 0)) == OK) {
		pushed++;
	}
	EXPECT_EQ(err, ERR_OUT_OF_MEMORY);
	EXPECT_GT(pushed, 0);
	std::string line = "Failed method: TestReceiver:act target ID: " + std::to_string(r->get_instance_id());
	EXPECT_NE(capture.printed.find(line), std::string::npos);
	EXPECT_NE(capture.printed.find("CALL act: " + std::to_string(pushed)), std::string::npos);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Method/Function Failed, returning: ERR_OUT_OF_MEMORY" });

	queue->flush();
	EXPECT_EQ(int(TestReceiver::log().size()), pushed);
	memdelete(r);
}

// A flood into a full buffer reports the first dropped messages (the census
// with the first only) and counts the rest, which the flush reports in one
// line; the next overflow is reported again.
TEST_F(MessageQueueTest, AFloodIntoAFullBufferReportsItsFirstDropsAndCountsTheRest) {
	make_queue(1);
	TestReceiver *r = memnew(TestReceiver);
	auto occurrences = [](const std::string &p_text, const char *p_what) {
		size_t n = 0;
		for (size_t at = p_text.find(p_what); at != std::string::npos; at = p_text.find(p_what, at + 1)) {
			n++;
		}
		return n;
	};
	const char *const FULL = "Method/Function Failed, returning: ERR_OUT_OF_MEMORY";
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		const int pushes = 10000;
		int pushed = 0;
		int refused = 0;
		ReportCapture capture;
		for (int i = 0; i < pushes; i++) {
			const Error err = i % 2 ? queue->push_call(r, "act") : queue->push_set(r, "p", i);
			pushed += err == OK;
			refused += err == ERR_OUT_OF_MEMORY;
		}
		EXPECT_EQ(pushed + refused, pushes);
		EXPECT_GT(refused, int(MessageQueue::REPORTED_DROPS));
		const uint32_t reported = MessageQueue::REPORTED_DROPS;
		EXPECT_EQ(capture.messages(), std::vector<std::string>(reported, FULL));
		// A failure line for each reported call or set, and one census.
		EXPECT_EQ(occurrences(capture.printed, "Failed "), reported);
		EXPECT_EQ(occurrences(capture.printed, "TOTAL BYTES: "), 1u);

		capture.reports.clear();
		queue->flush();
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ std::to_string(refused - reported) + " more messages were dropped after the " + std::to_string(reported) + " reported: the buffer was full. Raise \"memory/limits/message_queue/max_size_kb\" or queue fewer." });
	}
	// A flush after which nothing more was dropped says nothing.
	EXPECT_NO_REPORT(queue->flush());
	memdelete(r);
}

TEST_F(MessageQueueTest, ZeroCapacityRefusesEverything) {
	make_queue(0);
	ReportCapture capture;
	EXPECT_EQ(queue->push_notification(123456, 3), ERR_OUT_OF_MEMORY);
	EXPECT_NE(capture.printed.find("Failed notification: 3 target ID: 123456"), std::string::npos);
	EXPECT_NE(capture.printed.find("TOTAL BYTES: 0"), std::string::npos);
}

// A setting too large for a 32-bit byte count falls back to the default
// instead of wrapping to a tiny buffer.
TEST_F(MessageQueueTest, OversizedSettingFallsBackToTheDefault) {
	ReportCapture capture;
	make_queue(4194304);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Message queue size out of range (0 to 4194303 KiB): 4194304; using the default " + std::to_string(MessageQueue::DEFAULT_SIZE_KB) + "." });
	EXPECT_EQ(queue->push_notification(1, 1), OK);
}

// The statistics of a full queue during a flush read only live records:
// the ones already run have been destroyed.
TEST_F(MessageQueueTest, StatisticsDuringAFlushSkipRunRecords) {
	make_queue(1);
	TestReceiver *r = memnew(TestReceiver);
	int runs = 0;
	r->action = [this, r, &runs]() {
		// Keeps queueing itself until the buffer is full.
		runs++;
		queue->push_call(r, "act", runs);
	};
	ReportCapture capture;
	queue->push_call(r, "act", 0);
	queue->flush();
	EXPECT_GT(runs, 1);
	EXPECT_NE(capture.printed.find("TOTAL BYTES: "), std::string::npos);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Method/Function Failed, returning: ERR_OUT_OF_MEMORY" });
	memdelete(r);
}

TEST_F(MessageQueueTest, StatisticsCountDeletedTargets) {
	make_queue(64);
	TestReceiver *r = memnew(TestReceiver);
	queue->push_set(r, "p", 1);
	queue->push_call(r, "act");
	memdelete(r);
	ReportCapture capture;
	queue->statistics();
	EXPECT_EQ(capture.printed.find("Object was deleted while awaiting a callback\nObject was deleted while awaiting a callback\nTOTAL BYTES: "), 0u);
	EXPECT_NE(capture.printed.find("NULL count: 2"), std::string::npos);
}

namespace {

// Logs as "other" does, then runs the receiver's action.
void message_queue_direct_chain(Object *p_target) {
	TestReceiver *r = static_cast<TestReceiver *>(p_target);
	r->other();
	if (r->action) {
		r->action();
	}
}

std::string message_queue_other_of(Object *p_target) {
	return std::to_string(p_target->get_instance_id()) + ":other()";
}

} // namespace

// Direct calls by pointer run in their place among the other messages, two
// for one target both run, and a target withdraws all of its entries
// through its ticket before it is freed; a ticket of an earlier flush is
// stale and withdraws nothing.
TEST_F(MessageQueueTest, DirectCallsByPointerRunInOrderAndAreWithdrawnByTicket) {
	static const int chain = MessageQueue::register_direct_call(&message_queue_direct_chain, &message_queue_other_name);
	ASSERT_GE(chain, 0);
	MessageQueue *q = MessageQueue::get_singleton();
	TestReceiver *a = memnew(TestReceiver);
	TestReceiver *b = memnew(TestReceiver);
	TestReceiver *gone = memnew(TestReceiver);
	MessageQueue::DirectCallTicket ta, tb, tg;
	const std::string ida = std::to_string(a->get_instance_id());

	EXPECT_EQ(q->push_call(a, "act", 1), OK);
	EXPECT_EQ(q->push_direct_call(a, chain, ta), OK);
	EXPECT_EQ(q->push_direct_call(gone, chain, tg), OK);
	EXPECT_EQ(q->push_direct_call(b, chain, tb), OK);
	EXPECT_EQ(q->push_call(a, "act", 2), OK);
	EXPECT_FALSE(tg.more);
	EXPECT_EQ(q->push_direct_call(gone, chain, tg), OK);
	EXPECT_TRUE(tg.more);
	EXPECT_EQ(q->push_direct_call(b, chain, tb), OK);
	q->cancel_direct_calls(tg, gone);
	memdelete(gone);
	EXPECT_NO_REPORT(q->flush());
	EXPECT_EQ(TestReceiver::log(), (std::vector<std::string>{ ida + ":act(1)", message_queue_other_of(a), message_queue_other_of(b), ida + ":act(2)", message_queue_other_of(b) }));

	// A single entry is withdrawn alone; the stale ticket of the last flush
	// withdraws nothing of this one's.
	const MessageQueue::DirectCallTicket stale = tb;
	TestReceiver::log().clear();
	EXPECT_EQ(q->push_direct_call(a, chain, ta), OK);
	EXPECT_EQ(q->push_direct_call(b, chain, tb), OK);
	EXPECT_FALSE(tb.more);
	q->cancel_direct_calls(stale, b);
	q->cancel_direct_calls(ta, a);
	q->flush();
	EXPECT_EQ(TestReceiver::log(), std::vector<std::string>{ message_queue_other_of(b) });

	// A script that has the method runs instead, as with the call by id.
	static const int script_method = MessageQueue::register_direct_call(&message_queue_direct_script_method, &message_queue_script_method_name);
	ASSERT_GE(script_method, 0);
	TestChild *scripted = memnew(TestChild);
	TestChild *plain = memnew(TestChild);
	Ref<TestScript> script;
	script.instance();
	scripted->set_script(script.get_ref_ptr());
	MessageQueue::DirectCallTicket ts, tp;
	notification_log().clear();
	q->push_direct_call(scripted, script_method, ts);
	q->push_direct_call(plain, script_method, tp);
	q->flush();
	EXPECT_EQ(notification_log(), (std::vector<std::string>{ "script:script_method", "direct:script_method" }));
	memdelete(plain);
	memdelete(scripted);
	memdelete(b);
	memdelete(a);
}

// Entries pushed while their run runs join it when it is still the last
// record, and come after any message pushed meanwhile; a target freed by an
// earlier entry's call is skipped.
TEST_F(MessageQueueTest, DirectCallsByPointerPushedDuringTheFlushRunInIt) {
	static const int chain = MessageQueue::register_direct_call(&message_queue_direct_chain, &message_queue_other_name);
	MessageQueue *q = MessageQueue::get_singleton();
	TestReceiver *a = memnew(TestReceiver);
	TestReceiver *b = memnew(TestReceiver);
	TestReceiver *c = memnew(TestReceiver);
	TestReceiver *d = memnew(TestReceiver);
	TestReceiver *freed = memnew(TestReceiver);
	MessageQueue::DirectCallTicket ta, tb, tc, td, tf;
	a->action = [&]() {
		q->push_direct_call(c, chain, tc);
		q->push_call(b, "act", 3);
		q->push_direct_call(d, chain, td);
		q->cancel_direct_calls(tf, freed);
		memdelete(freed);
		freed = nullptr;
	};
	q->push_direct_call(a, chain, ta);
	q->push_direct_call(freed, chain, tf);
	q->push_direct_call(b, chain, tb);
	EXPECT_NO_REPORT(q->flush());
	EXPECT_EQ(freed, nullptr);
	EXPECT_EQ(TestReceiver::log(), (std::vector<std::string>{ message_queue_other_of(a), message_queue_other_of(b), message_queue_other_of(c), std::to_string(b->get_instance_id()) + ":act(3)", message_queue_other_of(d) }));
	memdelete(d);
	memdelete(c);
	memdelete(b);
	memdelete(a);
}

// From another thread a direct call by pointer goes by id, under the lock,
// and leaves the ticket unused; it closes the run before it, so the order of
// the pushes holds.
TEST_F(MessageQueueTest, DirectCallsByPointerFromAnotherThreadGoById) {
	static const int chain = MessageQueue::register_direct_call(&message_queue_direct_chain, &message_queue_other_name);
	MessageQueue *q = MessageQueue::get_singleton();
	TestReceiver *a = memnew(TestReceiver);
	TestReceiver *b = memnew(TestReceiver);
	TestReceiver *c = memnew(TestReceiver);
	MessageQueue::DirectCallTicket ta, tb, tc;
	q->push_direct_call(a, chain, ta);
	Error pushed = FAILED;
	std::thread other([&]() { pushed = q->push_direct_call(b, chain, tb); });
	WITHIN_DEADLINE(other.join());
	q->push_direct_call(c, chain, tc);
	EXPECT_EQ(pushed, OK);
	EXPECT_EQ(tb.generation, 0u);
	q->flush();
	EXPECT_EQ(TestReceiver::log(), (std::vector<std::string>{ message_queue_other_of(a), message_queue_other_of(b), message_queue_other_of(c) }));
	memdelete(c);
	memdelete(b);
	memdelete(a);
}

// A run takes one record of the buffer: a full buffer refuses to open one
// with the report of a dropped call; the census counts a run's entries as
// calls and its withdrawn ones as deleted targets.
TEST_F(MessageQueueTest, DirectCallRunsNeedRoomForTheirRecordAndAreCounted) {
	static const int chain = MessageQueue::register_direct_call(&message_queue_direct_chain, &message_queue_other_name);
	make_queue(1);
	TestReceiver *a = memnew(TestReceiver);
	TestReceiver *b = memnew(TestReceiver);
	MessageQueue::DirectCallTicket ta, tb;
	EXPECT_EQ(queue->push_direct_call(a, chain, ta), OK);
	EXPECT_EQ(queue->push_direct_call(b, chain, tb), OK);
	queue->cancel_direct_calls(tb, b);
	{
		ReportCapture capture;
		queue->statistics();
		EXPECT_NE(capture.printed.find("CALL other: 1"), std::string::npos);
		EXPECT_NE(capture.printed.find("NULL count: 1"), std::string::npos);
	}
	int calls = 0;
	while (queue->push_call(a->get_instance_id(), "act", nullptr, 0) == OK) {
		calls++;
	}
	EXPECT_GT(calls, 0);
	{
		ReportCapture capture;
		EXPECT_EQ(queue->push_direct_call(b, chain, tb), ERR_OUT_OF_MEMORY);
		EXPECT_NE(capture.printed.find("Failed method: TestReceiver:other target ID: " + std::to_string(b->get_instance_id())), std::string::npos);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Method/Function Failed, returning: ERR_OUT_OF_MEMORY" });
	}
	TestReceiver::log().clear();
	queue->flush();
	EXPECT_EQ(int(TestReceiver::log().size()), calls + 1);
	EXPECT_EQ(TestReceiver::log().front(), message_queue_other_of(a));
	memdelete(b);
	memdelete(a);
}

namespace {

std::vector<uintptr_t> &message_queue_prefetched() {
	static std::vector<uintptr_t> targets;
	return targets;
}

void message_queue_prefetch_log(const Object *p_target) {
	message_queue_prefetched().push_back(reinterpret_cast<uintptr_t>(p_target));
}

} // namespace

// A run asks for the memory of the entry PREFETCH_NEAR ahead of the one it
// calls, never for a withdrawn entry or past its end; an entry freed after
// it was asked for is still skipped.
TEST_F(MessageQueueTest, DirectCallRunsPrefetchLiveEntriesAhead) {
	static const int prefetched = MessageQueue::register_direct_call(&message_queue_direct_chain, &message_queue_other_name, &message_queue_prefetch_log);
	ASSERT_GE(prefetched, 0);
	ASSERT_EQ(MessageQueue::PREFETCH_NEAR, 4u);
	MessageQueue *q = MessageQueue::get_singleton();
	std::vector<TestReceiver *> targets;
	std::vector<uintptr_t> at;
	std::vector<MessageQueue::DirectCallTicket> tickets(12);
	for (int i = 0; i < 12; i++) {
		targets.push_back(memnew(TestReceiver));
		at.push_back(reinterpret_cast<uintptr_t>(targets[i]));
		q->push_direct_call(targets[i], prefetched, tickets[i]);
	}
	// The fourth call frees the eighth, which was asked for just before.
	targets[3]->action = [&]() {
		q->cancel_direct_calls(tickets[7], targets[7]);
		memdelete(targets[7]);
		targets[7] = nullptr;
	};
	q->cancel_direct_calls(tickets[5], targets[5]);
	message_queue_prefetched().clear();
	q->flush();

	EXPECT_EQ(message_queue_prefetched(), (std::vector<uintptr_t>{ at[4], at[6], at[7], at[8], at[9], at[10], at[11] }));
	std::vector<std::string> ran;
	for (int i : { 0, 1, 2, 3, 4, 6, 8, 9, 10, 11 }) {
		ran.push_back(message_queue_other_of(targets[i]));
	}
	EXPECT_EQ(TestReceiver::log(), ran);
	for (TestReceiver *t : targets) {
		if (t) {
			memdelete(t);
		}
	}
}

// Runs longer than the entries' first allocation keep every target in
// order as the entries grow, across runs split by other messages; a
// target pushed again while pending runs twice.
TEST_F(MessageQueueTest, DirectCallRunsKeepTheirOrderWhileTheirEntriesGrow) {
	static const int chain = MessageQueue::register_direct_call(&message_queue_direct_chain, &message_queue_other_name);
	MessageQueue *q = MessageQueue::get_singleton();
	const int count = 700;
	std::vector<TestReceiver *> targets;
	std::vector<MessageQueue::DirectCallTicket> tickets(count);
	std::vector<std::string> expected;
	for (int i = 0; i < count; i++) {
		targets.push_back(memnew(TestReceiver));
	}
	for (int i = 0; i < count; i++) {
		if (i == 300) {
			ASSERT_EQ(q->push_call(targets[0], "act", 1), OK);
			expected.push_back(std::to_string(targets[0]->get_instance_id()) + ":act(1)");
		}
		ASSERT_EQ(q->push_direct_call(targets[i], chain, tickets[i]), OK);
		expected.push_back(message_queue_other_of(targets[i]));
	}
	ASSERT_EQ(q->push_direct_call(targets[5], chain, tickets[5]), OK);
	EXPECT_TRUE(tickets[5].more);
	expected.push_back(message_queue_other_of(targets[5]));
	EXPECT_NO_REPORT(q->flush());
	EXPECT_EQ(TestReceiver::log(), expected);
	for (TestReceiver *t : targets) {
		memdelete(t);
	}
}

// A target queued twice, run once, then queued again in the same flush still
// has its second entry waiting: freeing it withdraws that one too.
TEST_F(MessageQueueTest, DirectCallsByPointerQueuedAgainAfterOneRanAreAllWithdrawn) {
	static const int chain = MessageQueue::register_direct_call(&message_queue_direct_chain, &message_queue_other_name);
	ASSERT_GE(chain, 0);
	MessageQueue *q = MessageQueue::get_singleton();
	TestReceiver *a = memnew(TestReceiver);
	TestReceiver *x = memnew(TestReceiver);
	MessageQueue::DirectCallTicket ta, tx;
	const std::string ran_x = message_queue_other_of(x);
	a->action = [&]() {
		EXPECT_EQ(q->push_direct_call(x, chain, tx), OK);
		q->cancel_direct_calls(tx, x);
		memdelete(x);
		x = nullptr;
	};
	EXPECT_EQ(q->push_direct_call(x, chain, tx), OK);
	EXPECT_EQ(q->push_direct_call(a, chain, ta), OK);
	EXPECT_EQ(q->push_direct_call(x, chain, tx), OK);
	EXPECT_NO_REPORT(q->flush());
	EXPECT_EQ(x, nullptr);
	EXPECT_EQ(TestReceiver::log(), (std::vector<std::string>{ ran_x, message_queue_other_of(a) }));
	memdelete(a);
}
