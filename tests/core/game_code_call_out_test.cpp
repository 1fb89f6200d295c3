// Where the engine calls out into game code inside a server's frame work, the
// server's queue runs as it does outside the frame work, so that the game
// code may call the server and wait for threads that do. Each way the
// engine calls out, under each kind of queue: the queue is run from inside
// the game code where its thread would run it while waiting, and not where
// a consumer thread is in the middle of its own command.

#include "core/command_queue_mt.h"
#include "core/message_queue.h"
#include "core/object.h"
#include "core/object_db.h"
#include "core/os/thread.h"

#include "object_model_env.h"
#include "object_test_classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace tandu_test;

namespace {

struct CallOutServer {
	int runs = 0;
	void run() { runs++; }
};

// Run by the direct call the flush makes: no call by name on the way.
std::function<void()> &direct_call_action() {
	static std::function<void()> action;
	return action;
}

void game_code_direct_call(Object *) {
	direct_call_action()();
}

const StringName &game_code_direct_call_name() {
	static const StringName name = _scs_create("game_code_direct_call");
	return name;
}

} // namespace

TEST(GameCodeCallOut, TheEngineRunsAServersQueueFromGameCodeInsideItsWorkWhereItsThreadWould) {
	setup_object_model();
	static const int direct_call = MessageQueue::register_direct_call(&game_code_direct_call, &game_code_direct_call_name);
	ASSERT_GE(direct_call, 0);

	enum CallOut {
		EMISSION,
		CALL_BY_ID,
		QUEUED_CALL,
		QUEUED_DIRECT_CALL,
	};
	const struct {
		const char *name;
		CallOut call_out;
	} call_outs[] = {
		{ "a signal's receiver", EMISSION },
		{ "a callback kept by id, called by name", CALL_BY_ID },
		{ "a deferred call the message queue flushes", QUEUED_CALL },
		{ "a direct call the message queue flushes", QUEUED_DIRECT_CALL },
	};
	enum Queue {
		SERVED_HERE,
		CONSUMER_SERVING_WHILE_WAITING,
		CONSUMER_NOT_SERVING,
	};
	const struct {
		const char *name;
		Queue queue;
		bool runs_inside;
	} queues[] = {
		{ "a queue this thread runs, without a consumer thread (the main thread's physics)", SERVED_HERE, true },
		{ "a consumer thread's queue that it runs while it waits (the render thread's draw)", CONSUMER_SERVING_WHILE_WAITING, true },
		{ "a consumer thread's queue, inside one of its commands (the 2D physics thread's step)", CONSUMER_NOT_SERVING, false },
	};

	for (const auto &queue_row : queues) {
		for (const auto &call_out : call_outs) {
			for (const bool in_work : { false, true }) {
				SCOPED_TRACE(std::string(call_out.name) + ", " + queue_row.name + (in_work ? ", inside the frame work" : ", outside it"));
				CommandQueueMT queue(queue_row.queue != SERVED_HERE);
				if (queue_row.queue != CONSUMER_NOT_SERVING) {
					queue.serve_while_waiting(Thread::get_caller_id());
				}
				CallOutServer server;
				TestReceiver *receiver = memnew(TestReceiver);
				int ran_inside = -1;
				// The game code: what other threads queued runs when this
				// thread runs the queue before calling the server.
				const std::function<void()> game_code = [&]() {
					queue.push(&server, &CallOutServer::run);
					const int before = server.runs;
					queue.catch_up();
					ran_inside = server.runs - before;
				};
				receiver->action = game_code;
				direct_call_action() = game_code;
				Object *emitter = memnew(Object);
				emitter->add_user_signal(MethodInfo("fired"));
				ASSERT_EQ(emitter->connect("fired", receiver, "act"), OK);
				{
					std::optional<CommandQueueMT::RunningScope> work;
					if (in_work) {
						work.emplace(queue);
					}
					switch (call_out.call_out) {
						case EMISSION:
							emitter->emit_signal("fired");
							break;
						case CALL_BY_ID: {
							Variant::CallError error;
							ObjectDB::get_instance(receiver->get_instance_id())->call("act", nullptr, 0, error);
							EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
						} break;
						case QUEUED_CALL:
							ASSERT_EQ(MessageQueue::get_singleton()->push_call(receiver, "act"), OK);
							MessageQueue::get_singleton()->flush();
							break;
						case QUEUED_DIRECT_CALL:
							ASSERT_EQ(MessageQueue::get_singleton()->push_direct_call(receiver->get_instance_id(), direct_call), OK);
							MessageQueue::get_singleton()->flush();
							break;
					}
				}
				EXPECT_EQ(ran_inside, !in_work || queue_row.runs_inside ? 1 : 0);
				// Whatever waited runs once the frame work is over.
				queue.catch_up();
				EXPECT_EQ(server.runs, 1);
				memdelete(emitter);
				memdelete(receiver);
				direct_call_action() = nullptr;
				queue.serve_while_waiting(0);
			}
		}
	}
}
