#include "core/message_queue.h"

#include "core/project_settings.h"

#include "object_model_env.h"
#include "object_test_classes.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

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
