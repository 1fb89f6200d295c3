#include "core/command_queue_mt.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/os/thread.h"

#include "support/test_os.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts live copies, to show that queued arguments are released.
struct CommandQueueMtCounted {
	static std::atomic<int> live;
	static std::atomic<int> copies;
	int value = 0;
	explicit CommandQueueMtCounted(int p_value = 0) :
			value(p_value) { live++; }
	CommandQueueMtCounted(const CommandQueueMtCounted &p_other) :
			value(p_other.value) {
		live++;
		copies++;
	}
	CommandQueueMtCounted &operator=(const CommandQueueMtCounted &) = default;
	~CommandQueueMtCounted() { live--; }
};
std::atomic<int> CommandQueueMtCounted::live(0);
std::atomic<int> CommandQueueMtCounted::copies(0);

struct Server {
	std::vector<int> calls;
	std::string text;
	bool stop = false;

	void record(int p_value) { calls.push_back(p_value); }
	void record_counted(const CommandQueueMtCounted &p_value) { calls.push_back(p_value.value); }
	template <class B>
	void record_big(const B &p_value) { calls.push_back(p_value.id); }
	void set_text(const std::string &p_text, int p_repeat) {
		text.clear();
		for (int i = 0; i < p_repeat; i++) {
			text += p_text;
		}
	}
	std::string get_text() const { return text; }
	int add(int a, int b) { return a + b; }
	std::string describe(const CommandQueueMtCounted &p_value) { return "value " + std::to_string(p_value.value); }
	void fill(std::vector<int> *r_list) { r_list->assign(calls.begin(), calls.end()); }
	void finish() { stop = true; }
	void record13(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l, int m) {
		calls.push_back(a + b + c + d + e + f + g + h + i + j + k + l + m);
	}
};

// A server thread: runs one command per wake until told to finish.
struct ConsumerThread {
	CommandQueueMT *queue;
	Server *server;
	Thread *thread = nullptr;

	static void run(void *p_user) {
		ConsumerThread *self = static_cast<ConsumerThread *>(p_user);
		while (!self->server->stop) {
			self->queue->wait_and_flush_one();
		}
	}
	void start() { thread = Thread::create(run, this); }
	void stop() {
		queue->push(server, &Server::finish);
		WITHIN_DEADLINE(Thread::wait_to_finish(thread));
		memdelete(thread);
	}
};

} // namespace

TEST(CommandQueueMT, WithoutConsumerNothingRunsUntilFlushed) {
	CommandQueueMT queue(false);
	Server server;
	EXPECT_NO_REPORT(queue.flush_all()); // Empty: returns at once.

	for (int i = 0; i < 5; i++) {
		queue.push(&server, &Server::record, i);
	}
	EXPECT_TRUE(server.calls.empty());
	queue.flush_all();
	EXPECT_EQ(server.calls, (std::vector<int>{ 0, 1, 2, 3, 4 }));
	queue.flush_all();
	EXPECT_EQ(server.calls.size(), 5u);
}

TEST(CommandQueueMT, PushCopiesArgumentsAtOnce) {
	CommandQueueMT queue(false);
	Server server;
	{
		std::string text = "ab";
		queue.push(&server, &Server::set_text, text, 3);
		text = "changed";
	}
	// A literal becomes the stored parameter type, not a pointer to the caller's text.
	queue.flush_all();
	EXPECT_EQ(server.text, "ababab");

	// The widest call the servers make.
	queue.push(&server, &Server::record13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
	queue.flush_all();
	EXPECT_EQ(server.calls.back(), 91);
}

TEST(CommandQueueMT, WithoutConsumerWaitAndFlushOneIsRefused) {
	CommandQueueMT queue(false);
	tandu_test::ReportCapture capture;
	queue.wait_and_flush_one();
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(capture.reports[0].message, "Condition ' !sync ' is true.");
	EXPECT_EQ(capture.reports[0].function, "wait_and_flush_one");
}

TEST(CommandQueueMT, ConsumerRunsEachWakeInOrder) {
	CommandQueueMT queue(true);
	Server server;
	ConsumerThread consumer = { &queue, &server };
	consumer.start();
	ASSERT_NE(consumer.thread, nullptr);

	for (int i = 0; i < 100; i++) {
		queue.push(&server, &Server::record, i);
	}
	int sum = 0;
	queue.push_and_ret(&server, &Server::add, 40, 2, &sum);
	EXPECT_EQ(sum, 42);
	// Everything pushed before has run by now.
	ASSERT_EQ(server.calls.size(), 100u);
	for (int i = 0; i < 100; i++) {
		EXPECT_EQ(server.calls[i], i);
	}

	std::vector<int> filled;
	queue.push_and_sync(&server, &Server::fill, &filled);
	EXPECT_EQ(filled.size(), 100u);

	consumer.stop();
}

TEST(CommandQueueMT, ResultsArriveAndCopiesAreReleased) {
	CommandQueueMT queue(true);
	Server server;
	ConsumerThread consumer = { &queue, &server };
	consumer.start();

	queue.push(&server, &Server::set_text, std::string("xy"), 2);
	std::string text;
	queue.push_and_ret(&server, &Server::get_text, &text);
	EXPECT_EQ(text, "xyxy");

	{
		CommandQueueMtCounted value(5);
		std::string described;
		queue.push_and_ret(&server, &Server::describe, value, &described);
		EXPECT_EQ(described, "value 5");
		// Only the caller's own object is left.
		EXPECT_EQ(CommandQueueMtCounted::live, 1);
	}
	EXPECT_EQ(CommandQueueMtCounted::live, 0);
	consumer.stop();
}

TEST(CommandQueueMT, FullBufferMakesTheProducerWaitAndRecordsWrap) {
	// Far more than the ring holds: the records wrap to its start, and
	// whenever the flushes fall behind, the producer waits for room.
	const int count = 20000;
	CommandQueueMT queue(false);
	Server server;
	std::atomic<bool> done(false);

	struct Producer {
		CommandQueueMT *queue;
		Server *server;
		std::atomic<bool> *done;
	} producer = { &queue, &server, &done };
	Thread *t = Thread::create([](void *p_user) {
		Producer *p = static_cast<Producer *>(p_user);
		for (int i = 0; i < count; i++) {
			p->queue->push(p->server, &Server::record_counted, CommandQueueMtCounted(i));
		}
		*p->done = true;
	},
			&producer);
	ASSERT_NE(t, nullptr);

	while (!done) {
		queue.flush_all();
		std::this_thread::yield();
	}
	queue.flush_all();
	WITHIN_DEADLINE(Thread::wait_to_finish(t));
	memdelete(t);

	ASSERT_EQ(server.calls.size(), (size_t)count);
	for (int i = 0; i < count; i++) {
		ASSERT_EQ(server.calls[i], i);
	}
	EXPECT_EQ(CommandQueueMtCounted::live, 0);
}

// Commands a quarter of the ring in size: four fill it, the fifth wraps.
struct QuarterRing {
	int id = 0;
	char payload[CommandQueueMT::COMMAND_MEM_SIZE / 4 - 96] = {};
};

TEST(CommandQueueMT, ReclaimingNeverPassesAnUnreadWrapMarker) {
	// Four records fill the ring and run; four more wrap to its start while
	// the wrap marker at the old end is still unread. Reclaiming must stop at
	// that marker: passing it made the writer think the ring's end was free
	// and write over the marker, so the reader ran garbage or looped.
	CommandQueueMT queue(false);
	Server server;
	for (int i = 0; i < 4; i++) {
		QuarterRing big;
		big.id = i;
		queue.push(&server, &Server::record_big<QuarterRing>, big);
	}
	queue.flush_all();

	std::atomic<bool> done(false);
	const uint64_t delays_before = tandu_test::TestOS::get_test_singleton()->get_delay_count();
	struct Producer {
		CommandQueueMT *queue;
		Server *server;
		std::atomic<bool> *done;
	} producer = { &queue, &server, &done };
	Thread *t = Thread::create([](void *p_user) {
		Producer *p = static_cast<Producer *>(p_user);
		for (int i = 4; i < 8; i++) {
			QuarterRing big;
			big.id = i;
			p->queue->push(p->server, &Server::record_big<QuarterRing>, big);
		}
		*p->done = true;
	},
			&producer);
	ASSERT_NE(t, nullptr);
	// Nothing is read until the producer has run into the full ring and
	// waits for room (only it waits on this queue).
	while (tandu_test::TestOS::get_test_singleton()->get_delay_count() == delays_before) {
		std::this_thread::yield();
	}
	while (!done) {
		queue.flush_all();
		std::this_thread::yield();
	}
	queue.flush_all();
	WITHIN_DEADLINE(Thread::wait_to_finish(t));
	memdelete(t);

	ASSERT_EQ(server.calls.size(), 8u);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(server.calls[i], i);
	}
}

TEST(CommandQueueMT, MoreWaitersThanSemaphoresAllGetTheirResults) {
	CommandQueueMT queue(true);
	Server server;

	struct Caller {
		CommandQueueMT *queue;
		Server *server;
		int input;
		int result = -1;
	};
	const int callers = 9;
	Caller calls[callers];
	Thread *threads[callers];
	for (int i = 0; i < callers; i++) {
		calls[i] = { &queue, &server, i * 10 };
		threads[i] = Thread::create([](void *p_user) {
			Caller *c = static_cast<Caller *>(p_user);
			c->queue->push_and_ret(c->server, &Server::add, c->input, 1, &c->result);
		},
				&calls[i]);
		ASSERT_NE(threads[i], nullptr);
	}
	// The consumer starts only now: up to eight callers hold semaphores and
	// the others wait for one.
	ConsumerThread consumer = { &queue, &server };
	consumer.start();
	for (int i = 0; i < callers; i++) {
		WITHIN_DEADLINE(Thread::wait_to_finish(threads[i]));
		memdelete(threads[i]);
		EXPECT_EQ(calls[i].result, i * 10 + 1);
	}
	consumer.stop();
}

TEST(CommandQueueMT, WakeWithEmptyQueueRunsNothingAndLeavesTheLockFree) {
	CommandQueueMT queue(true);
	Server server;
	queue.push(&server, &Server::record, 1);
	queue.flush_all(); // Runs it; its wake is still pending.
	queue.wait_and_flush_one();
	EXPECT_EQ(server.calls.size(), 1u);

	// Another thread can still queue.
	struct Args {
		CommandQueueMT *queue;
		Server *server;
	} args = { &queue, &server };
	Thread *t = Thread::create([](void *p_user) {
		Args *a = static_cast<Args *>(p_user);
		a->queue->push(a->server, &Server::record, 2);
	},
			&args);
	ASSERT_NE(t, nullptr);
	WITHIN_DEADLINE(Thread::wait_to_finish(t));
	memdelete(t);
	queue.wait_and_flush_one();
	EXPECT_EQ(server.calls, (std::vector<int>{ 1, 2 }));
}

TEST(CommandQueueMT, DestroyingReleasesQueuedCommandsAndWakesWaiters) {
	Server server;
	{
		CommandQueueMT queue(false);
		for (int i = 0; i < 3; i++) {
			queue.push(&server, &Server::record_counted, CommandQueueMtCounted(i));
		}
		EXPECT_EQ(CommandQueueMtCounted::live, 3);
	}
	EXPECT_EQ(CommandQueueMtCounted::live, 0);
	EXPECT_TRUE(server.calls.empty());

	// A producer waiting for a call that will never run is let go.
	CommandQueueMT *queue = memnew(CommandQueueMT(false));
	struct Waiter {
		CommandQueueMT *queue;
		Server *server;
		std::string result = "untouched";
		std::atomic<bool> returned{ false };
	} waiter = { queue, &server };
	int copies_before = CommandQueueMtCounted::copies;
	Thread *t = Thread::create([](void *p_user) {
		Waiter *w = static_cast<Waiter *>(p_user);
		w->queue->push_and_ret(w->server, &Server::describe, CommandQueueMtCounted(9), &w->result);
		w->returned = true;
	},
			&waiter);
	ASSERT_NE(t, nullptr);
	// The argument is copied into the queue under its lock: once the copy
	// exists, the command is queued or about to be.
	while (CommandQueueMtCounted::copies == copies_before) {
		std::this_thread::yield();
	}
	memdelete(queue);
	WITHIN_DEADLINE(Thread::wait_to_finish(t));
	memdelete(t);
	EXPECT_TRUE(waiter.returned);
	EXPECT_EQ(waiter.result, "untouched");
	EXPECT_EQ(CommandQueueMtCounted::live, 0);
}

namespace {

// Records which object each call got.
struct ObjectServer {
	std::vector<ObjectID> seen;
	void take(Object *p_object, int p_value) { seen.push_back(p_object ? p_object->get_instance_id() : ObjectID(p_value)); }
	int ask(Object *p_object) { return p_object ? 1 : 2; }
};

// A thread that asks the queue for an answer, as a node made on a thread asks
// its server.
struct AskingThread {
	CommandQueueMT *queue;
	ObjectServer *server;
	Object *object = nullptr;
	int answer = 0;
	static void run(void *p_user) {
		AskingThread *self = static_cast<AskingThread *>(p_user);
		self->queue->push_and_ret(self->server, &ObjectServer::ask, self->object, &self->answer);
	}
};

} // namespace

TEST(CommandQueueMT, ACallWhoseObjectIsFreedBeforeItRunsIsPassedOver) {
	struct Row {
		const char *name;
		bool give_object;
		bool free_before_run;
		size_t calls;
	};
	const Row rows[] = {
		{ "alive", true, false, 1 },
		{ "freed", true, true, 0 },
		{ "null", false, false, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		CommandQueueMT queue(false);
		ObjectServer server;
		Object *object = memnew(Object);
		const ObjectID id = object->get_instance_id();
		queue.push(&server, &ObjectServer::take, row.give_object ? object : nullptr, 7);
		if (row.free_before_run) {
			memdelete(object);
			object = nullptr;
		}
		queue.flush_all();
		ASSERT_EQ(server.seen.size(), row.calls);
		if (row.calls) {
			EXPECT_EQ(server.seen[0], row.give_object ? id : ObjectID(7));
		}
		if (object) {
			memdelete(object);
		}
	}
}

TEST(CommandQueueMT, CatchUpRunsWhatWaitsButNotFromInsideItsOwnCommand) {
	CommandQueueMT queue(false);
	struct Nested {
		CommandQueueMT *queue;
		std::vector<int> order;
		void first() {
			order.push_back(1);
			// A command calling back into its server: the second must not
			// run before the first has ended.
			queue->catch_up();
			order.push_back(2);
		}
		void second() { order.push_back(3); }
	} nested{ &queue, {} };
	EXPECT_NO_REPORT(queue.catch_up()); // Nothing waits.
	queue.push(&nested, &Nested::first);
	queue.push(&nested, &Nested::second);
	queue.catch_up();
	EXPECT_EQ(nested.order, (std::vector<int>{ 1, 2, 3 }));
	queue.catch_up();
	EXPECT_EQ(nested.order.size(), 3u);
}

TEST(CommandQueueMT, AServerThreadWaitingForAThreadRunsItsQueueMeanwhile) {
	// Without it the thread waits for the queue and this thread for the
	// thread, for ever.
	CommandQueueMT queue(false);
	queue.serve_while_waiting(Thread::get_caller_id());
	ObjectServer server;
	Object *object = memnew(Object);
	for (Object *given : { object, static_cast<Object *>(nullptr) }) {
		AskingThread asking{ &queue, &server, given };
		Thread *thread = Thread::create(AskingThread::run, &asking);
		ASSERT_NE(thread, nullptr);
		WITHIN_DEADLINE(Thread::wait_to_finish(thread));
		memdelete(thread);
		EXPECT_EQ(asking.answer, given ? 1 : 2);
	}
	memdelete(object);
}

namespace {

// A thread that waits for a call to run, as a thread's change that must
// reach its server before the thread goes on.
struct SyncingThread {
	CommandQueueMT *queue;
	ObjectServer *server;
	static void run(void *p_user) {
		SyncingThread *self = static_cast<SyncingThread *>(p_user);
		self->queue->push_and_sync(self->server, &ObjectServer::take, static_cast<Object *>(nullptr), 5);
	}
};

} // namespace

// Where the server's thread waits decides whether it may run its queue:
// outside the server's frame work, and inside it where the server runs game
// code (a signal the draw emits, a physics callback), it runs it; inside
// the frame work itself it may not, and a wait that game code asks for is
// refused at once instead of lasting for ever, and may be made again later.
TEST(CommandQueueMT, AWaitRunsTheQueueWhereItMayAndIsRefusedWhereItCannot) {
	enum Scope {
		OUTSIDE,
		GAME_CODE,
		FRAME_WORK,
	};
	enum Asks {
		NOTHING,
		AN_ANSWER,
		A_SYNC,
	};
	struct Row {
		const char *name;
		Scope scope;
		Asks asks;
		Error waited;
	};
	const Row rows[] = {
		{ "outside the frame work, for a thread that asks an answer", OUTSIDE, AN_ANSWER, OK },
		{ "outside the frame work, for a thread that waits for a call", OUTSIDE, A_SYNC, OK },
		{ "in game code inside the frame work, for a thread that asks an answer", GAME_CODE, AN_ANSWER, OK },
		{ "in game code inside the frame work, for a thread that waits for a call", GAME_CODE, A_SYNC, OK },
		{ "in the frame work itself, for a thread that asks an answer", FRAME_WORK, AN_ANSWER, ERR_LOCKED },
		{ "in the frame work itself, for a thread that waits for a call", FRAME_WORK, A_SYNC, ERR_LOCKED },
		{ "in the frame work itself, for a thread that asks nothing", FRAME_WORK, NOTHING, OK },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		CommandQueueMT queue(false);
		queue.serve_while_waiting(Thread::get_caller_id());
		ObjectServer server;
		AskingThread asking{ &queue, &server, nullptr };
		SyncingThread syncing{ &queue, &server };
		Thread *thread = nullptr;
		{
			std::optional<CommandQueueMT::RunningScope> work;
			std::optional<CommandQueueMT::GameCodeScope> game_code;
			if (row.scope != OUTSIDE) {
				work.emplace(queue);
			}
			if (row.scope == GAME_CODE) {
				game_code.emplace();
			}
			switch (row.asks) {
				case NOTHING:
					thread = Thread::create([](void *) {}, nullptr);
					break;
				case AN_ANSWER:
					thread = Thread::create(AskingThread::run, &asking);
					break;
				case A_SYNC:
					thread = Thread::create(SyncingThread::run, &syncing);
					break;
			}
			ASSERT_NE(thread, nullptr);
			EXPECT_EQ(WITHIN_DEADLINE(Thread::wait_to_finish_unless_stuck(thread)), row.waited);
		}
		if (row.waited != OK) {
			// Out of the frame work the same wait serves the thread.
			EXPECT_EQ(WITHIN_DEADLINE(Thread::wait_to_finish_unless_stuck(thread)), OK);
		}
		memdelete(thread);
		EXPECT_EQ(asking.answer, row.asks == AN_ANSWER ? 2 : 0);
		EXPECT_EQ(server.seen.size(), row.asks == A_SYNC ? 1u : 0u);
	}
}

namespace {

// A call that reads its object, lets another thread free it, and reads it
// again, as a server keeps what it was handed.
struct SlowObjectServer {
	std::atomic<bool> in_call{ false };
	std::atomic<bool> may_end{ false };
	ObjectID first = 0, second = 0;
	void take(Object *p_object) {
		first = p_object->get_instance_id();
		in_call = true;
		for (tandu_test::PollDeadline deadline(2000); deadline.running() && !may_end;) {
			OS::get_singleton()->delay_usec(1000);
		}
		second = p_object->get_instance_id();
	}
};

struct FreeingThread {
	Object *object;
	SlowObjectServer *server;
	std::atomic<bool> freed{ false };
	bool freed_during_call = true;
	static void run(void *p_user) {
		FreeingThread *self = static_cast<FreeingThread *>(p_user);
		while (!self->server->in_call) {
			OS::get_singleton()->delay_usec(100);
		}
		// The object is out of reach for new calls but stays whole until the
		// running one ends.
		self->server->may_end = true;
		memdelete(self->object);
		self->freed_during_call = false;
		self->freed = true;
	}
};

} // namespace

TEST(CommandQueueMT, AnObjectFreedOnAnotherThreadOutlivesTheCallRunningWithIt) {
	CommandQueueMT queue(false);
	SlowObjectServer server;
	Object *object = memnew(Object);
	const ObjectID id = object->get_instance_id();
	queue.push(&server, &SlowObjectServer::take, object);
	FreeingThread freeing{ object, &server };
	Thread *thread = Thread::create(FreeingThread::run, &freeing);
	ASSERT_NE(thread, nullptr);
	queue.flush_all();
	WITHIN_DEADLINE(Thread::wait_to_finish(thread));
	memdelete(thread);
	EXPECT_TRUE(freeing.freed.load());
	EXPECT_EQ(server.first, id);
	EXPECT_EQ(server.second, id);
}

namespace {

// A server on a thread of its own whose calls each ask another server's
// queue, one that only the producer waiting for it runs: a frame handler on
// the render thread asking the main thread's physics, while the main thread
// waits for the render thread.
struct RelayServer {
	CommandQueueMT *first = nullptr;
	ObjectServer *first_server = nullptr;
	bool stop = false;
	int relay() {
		first->push_and_sync(first_server, &ObjectServer::take, static_cast<Object *>(nullptr), 3);
		return 9;
	}
	void relay_only() { relay(); }
	void finish() { stop = true; }
	static void consume(void *p_user) {
		RelayServer *self = static_cast<RelayServer *>(p_user);
		while (!self->stop) {
			self->relay_queue->wait_and_flush_one();
		}
	}
	CommandQueueMT *relay_queue = nullptr;
};

// Runs its own queue (as the main thread runs its servers' queues) and asks
// the relay's, for an answer or to wait for the call.
struct ServingProducer {
	CommandQueueMT *own;
	CommandQueueMT *relay_queue;
	RelayServer *relay;
	bool wants_answer;
	int answer = 0;
	static void run(void *p_user) {
		ServingProducer *self = static_cast<ServingProducer *>(p_user);
		self->own->serve_while_waiting(Thread::get_caller_id());
		if (self->wants_answer) {
			self->relay_queue->push_and_ret(self->relay, &RelayServer::relay, &self->answer);
		} else {
			self->relay_queue->push_and_sync(self->relay, &RelayServer::relay_only);
		}
		self->own->serve_while_waiting(0);
	}
};

} // namespace

// The producer waits for the relay, whose call waits on the producer's own
// queue: the two threads stop there, each waiting for the other, and only a
// producer that runs its queues while it waits lets both end.
TEST(CommandQueueMT, AProducerWaitingForAnotherServerRunsItsOwnQueueMeanwhile) {
	for (const bool wants_answer : { true, false }) {
		SCOPED_TRACE(wants_answer ? "waiting for an answer" : "waiting for the call to run");
		CommandQueueMT own(false);
		CommandQueueMT relay_queue(true);
		ObjectServer first_server;
		RelayServer relay;
		relay.first = &own;
		relay.first_server = &first_server;
		relay.relay_queue = &relay_queue;
		Thread *consumer = Thread::create(RelayServer::consume, &relay);
		ASSERT_NE(consumer, nullptr);
		ServingProducer producer{ &own, &relay_queue, &relay, wants_answer };
		Thread *thread = Thread::create(ServingProducer::run, &producer);
		ASSERT_NE(thread, nullptr);
		WITHIN_DEADLINE_SEC(10, Thread::wait_to_finish(thread));
		memdelete(thread);
		EXPECT_EQ(producer.answer, wants_answer ? 9 : 0);
		EXPECT_EQ(first_server.seen, std::vector<ObjectID>{ 3 });
		relay_queue.push(&relay, &RelayServer::finish);
		WITHIN_DEADLINE(Thread::wait_to_finish(consumer));
		memdelete(consumer);
	}
}
