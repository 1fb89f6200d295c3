// An object a script thread makes keeps its deferred work until it is handed
// over: every kind of message the queue carries, queued by the building
// thread for its own object, never runs in a main-thread flush while the
// thread holds the object, runs once and in order at the first flush after
// each kind of handover, and is dropped unrun when the thread frees the
// object first. The building thread and the main thread take their steps in
// turn through a handshake, so each flush meets one known state; in one row
// the main thread sees the thread's end only by a flag that orders nothing,
// so the handover alone must order the thread's writes before the work.

#include "core/message_queue.h"
#include "core/project_settings.h"
#include "core/thread_owned_objects.h"

#include "object_model_env.h"
#include "support/test_os.h"
#include "support/turns.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tandu_test;

namespace thread_owned_objects_test {

// What ran on built objects, in order, each entry "<what>@<main|thread>".
std::mutex work_lock;
std::vector<std::string> work;
std::thread::id main_thread;

void note(const std::string &p_what) {
	std::lock_guard<std::mutex> guard(work_lock);
	work.push_back(p_what + (std::this_thread::get_id() == main_thread ? "@main" : "@thread"));
}

std::vector<std::string> take_work() {
	std::lock_guard<std::mutex> guard(work_lock);
	std::vector<std::string> taken;
	taken.swap(work);
	return taken;
}

// What the last work to run read of its object's stamp, which the
// building thread writes last of all.
int stamp_seen = 0;

class BuiltObject : public Object {
	TDCLASS(BuiltObject, Object);

public:
	enum { NOTIFICATION_REBUILD = 9001 };
	// Written by the building thread with no lock: whoever runs the work
	// after the handover must see the writes before it.
	int stamp = 0;
	void rebuild(int p_step) {
		stamp_seen = stamp;
		note("call " + std::to_string(p_step));
	}
	void take(Object *p_object) { note(std::string("take ") + (p_object ? "object" : "null")); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("rebuild", &BuiltObject::rebuild);
		ClassDB::bind_method("take", &BuiltObject::take);
	}
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (String(p_name) == "level") {
			stamp_seen = stamp;
			note("set " + std::to_string(int(p_value)));
			return true;
		}
		return false;
	}
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_REBUILD) {
			stamp_seen = stamp;
			note("notification");
		}
	}
};

void direct_rebuild(Object *p_target) {
	stamp_seen = static_cast<BuiltObject *>(p_target)->stamp;
	note("direct");
}

const StringName &direct_rebuild_name() {
	static const StringName name("rebuild");
	return name;
}

// Every kind of record the queue carries, queued for p_id.
struct WorkKind {
	const char *name;
	std::function<void(ObjectID)> queue;
	const char *ran;
};

std::vector<WorkKind> work_kinds() {
	static const int direct = MessageQueue::register_direct_call(direct_rebuild, direct_rebuild_name);
	return {
		{ "a call", [](ObjectID p_id) { MessageQueue::get_singleton()->push_call(p_id, "rebuild", 1); }, "call 1" },
		{ "a set", [](ObjectID p_id) { MessageQueue::get_singleton()->push_set(p_id, "level", 2); }, "set 2" },
		{ "a notification", [](ObjectID p_id) { MessageQueue::get_singleton()->push_notification(p_id, BuiltObject::NOTIFICATION_REBUILD); }, "notification" },
		{ "a direct call", [](ObjectID p_id) { MessageQueue::get_singleton()->push_direct_call(p_id, direct); }, "direct" },
		{ "call_deferred", [](ObjectID p_id) { ObjectDB::get_instance(p_id)->call_deferred("rebuild", 3); }, "call 3" },
	};
}

// How the building thread's hold on its object ends.
enum Ending {
	// It queues a call on a main-thread object with the object as a value.
	PASSED_IN_A_DEFERRED_CALL,
	// The main thread takes it, as a node entering the tree does.
	TAKEN_BY_THE_MAIN_THREAD,
	// Its method returns.
	THE_THREAD_ENDS,
	// Its method returns, and the main thread flushes before any join,
	// having seen the end only by a flag that orders nothing: the handover
	// itself must order the thread's writes before the work.
	THE_THREAD_ENDS_UNJOINED,
	// It frees the object: the work is dropped.
	FREED_BY_THE_THREAD,
};

struct EndingRow {
	const char *name;
	Ending ending;
};

const EndingRow ENDINGS[] = {
	{ "passed in a deferred call", PASSED_IN_A_DEFERRED_CALL },
	{ "taken by the main thread", TAKEN_BY_THE_MAIN_THREAD },
	{ "the thread ends", THE_THREAD_ENDS },
	{ "the thread ends, not yet joined", THE_THREAD_ENDS_UNJOINED },
	{ "freed by the thread", FREED_BY_THE_THREAD },
};

using tandu_test::Turns;

// Waits, a yield at a time, until p_done holds.
bool wait_until(const std::function<bool()> &p_done) {
	while (!p_done()) {
		std::this_thread::yield();
	}
	return true;
}

} // namespace thread_owned_objects_test

using namespace thread_owned_objects_test;

TEST(ThreadOwnedObjectsTest, WorkABuildingThreadQueuesForItsOwnObjectWaitsForTheHandover) {
	setup_object_model();
	MessageQueue *queue = MessageQueue::get_singleton();
	queue->flush();
	main_thread = std::this_thread::get_id();
	BuiltObject *receiver = memnew(BuiltObject);

	for (const WorkKind &kind : work_kinds()) {
		for (const EndingRow &row : ENDINGS) {
			SCOPED_TRACE(std::string(kind.name) + ", " + row.name);
			take_work();
			stamp_seen = 0;
			Turns turns;
			ObjectID built = 0;
			std::atomic<bool> ended{ false };
			std::thread builder([&] {
				{
					const ThreadOwnedObjects::BuilderScope building;
					BuiltObject *object = memnew(BuiltObject);
					built = object->get_instance_id();
					kind.queue(built);
					turns.reach(1);
					turns.wait_for(2);
					object->stamp = 7;
					if (row.ending != THE_THREAD_ENDS_UNJOINED) {
						if (row.ending == PASSED_IN_A_DEFERRED_CALL) {
							queue->push_call(receiver->get_instance_id(), "take", object);
						} else if (row.ending == FREED_BY_THE_THREAD) {
							memdelete(object);
						}
						turns.reach(3);
						// Alive until the main thread looked: only the
						// handover above (or none) lets go of the object.
						turns.wait_for(4);
					}
				}
				ended.store(true, std::memory_order_relaxed);
			});
			turns.wait_for(1);
			// The thread holds the object: a flush runs nothing of it.
			queue->flush();
			EXPECT_EQ(take_work(), std::vector<std::string>{});
			turns.reach(2);
			if (row.ending == THE_THREAD_ENDS_UNJOINED) {
				WITHIN_DEADLINE(wait_until([&]() { return ended.load(std::memory_order_relaxed); }));
			} else {
				turns.wait_for(3);
			}
			if (row.ending == TAKEN_BY_THE_MAIN_THREAD) {
				ThreadOwnedObjects::hand_over(built);
			}
			if (row.ending == THE_THREAD_ENDS || row.ending == FREED_BY_THE_THREAD) {
				turns.reach(4);
				WITHIN_DEADLINE(builder.join());
			}
			queue->flush();
			std::vector<std::string> expected;
			if (row.ending != FREED_BY_THE_THREAD) {
				expected.push_back(std::string(kind.ran) + "@main");
			}
			if (row.ending == PASSED_IN_A_DEFERRED_CALL) {
				expected.push_back("take object@main");
			}
			EXPECT_EQ(take_work(), expected);
			if (row.ending != FREED_BY_THE_THREAD) {
				EXPECT_EQ(stamp_seen, 7);
			}
			// Once, not again at the next flush.
			queue->flush();
			EXPECT_EQ(take_work(), std::vector<std::string>{});
			if (builder.joinable()) {
				turns.reach(4);
				WITHIN_DEADLINE(builder.join());
			}
			if (Object *left = ObjectDB::get_instance(built)) {
				memdelete(left);
			}
		}
	}
	memdelete(receiver);
}

TEST(ThreadOwnedObjectsTest, HeldWorkRunsBeforeLaterWorkForTheSameObjectAndOtherObjectsWorkRunsAtOnce) {
	setup_object_model();
	MessageQueue *queue = MessageQueue::get_singleton();
	queue->flush();
	main_thread = std::this_thread::get_id();
	take_work();
	BuiltObject *shown = memnew(BuiltObject);
	Turns turns;
	ObjectID built = 0;
	std::thread builder([&] {
		const ThreadOwnedObjects::BuilderScope building;
		BuiltObject *object = memnew(BuiltObject);
		built = object->get_instance_id();
		object->call_deferred("rebuild", 1);
		// A main-thread object's work (a progress label) is not held.
		shown->call_deferred("rebuild", 100);
		turns.reach(1);
		turns.wait_for(2);
		object->call_deferred("rebuild", 2);
		turns.reach(3);
	});
	turns.wait_for(1);
	queue->flush();
	EXPECT_EQ(take_work(), std::vector<std::string>{ "call 100@main" });
	turns.reach(2);
	turns.wait_for(3);
	WITHIN_DEADLINE(builder.join());
	// Queued on the main thread after the handover, behind the held work.
	ObjectDB::get_instance(built)->call_deferred("rebuild", 3);
	queue->flush();
	EXPECT_EQ(take_work(), (std::vector<std::string>{ "call 1@main", "call 2@main", "call 3@main" }));
	memdelete(ObjectDB::get_instance(built));
	memdelete(shown);
}

// Held work shares the queue's room: a thread that queues work on its own
// object flush after flush, never handing it over, has what no longer fits
// dropped with one report; what was kept runs, in order, at the handover.
TEST(ThreadOwnedObjectsTest, HeldWorkPastTheQueuesRoomIsDroppedWithOneReport) {
	setup_object_model();
	MessageQueue::get_singleton()->flush();
	memdelete(MessageQueue::get_singleton());
	ProjectSettings *settings = memnew(ProjectSettings);
	settings->set_setting("memory/limits/message_queue/max_size_kb", 1);
	MessageQueue *queue = memnew(MessageQueue);
	main_thread = std::this_thread::get_id();
	take_work();

	// Each batch fits the buffer; together they are several times its size.
	const int batches = 8;
	const int batch = 8;
	Turns turns;
	ObjectID built = 0;
	std::thread builder([&] {
		const ThreadOwnedObjects::BuilderScope building;
		BuiltObject *object = memnew(BuiltObject);
		built = object->get_instance_id();
		for (int b = 0; b < batches; b++) {
			for (int i = 0; i < batch; i++) {
				EXPECT_EQ(queue->push_call(built, "rebuild", b * batch + i), OK);
			}
			turns.reach(2 * b + 1);
			turns.wait_for(2 * b + 2);
		}
	});
	ReportCapture capture;
	for (int b = 0; b < batches; b++) {
		turns.wait_for(2 * b + 1);
		queue->flush();
		turns.reach(2 * b + 2);
	}
	WITHIN_DEADLINE(builder.join());
	EXPECT_EQ(take_work(), std::vector<std::string>{});
	queue->flush();
	const std::vector<std::string> ran = take_work();
	// Some kept, some dropped, and the kept ones are the first, in order.
	EXPECT_GT(ran.size(), 0u);
	EXPECT_LT(ran.size(), size_t(batches * batch));
	for (size_t i = 0; i < ran.size(); i++) {
		EXPECT_EQ(ran[i], "call " + std::to_string(i) + "@main");
	}
	ASSERT_EQ(capture.messages().size(), 1u) << capture.printed;
	EXPECT_NE(capture.messages()[0].find("Deferred work for objects that threads still hold fills the message queue's"), std::string::npos) << capture.messages()[0];

	memdelete(ObjectDB::get_instance(built));
	memdelete(queue);
	memdelete(settings);
	memnew(MessageQueue);
}
