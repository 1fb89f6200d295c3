#include "servers/physics_2d/physics_2d_server_wrap_mt.h"

#include "core/os/os.h"
#include "core/project_settings.h"
#include "support/factory_access.h"
#include "support/recording_physics_2d_server.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using tandu_test::LoggingPhysics2DServer;
typedef Physics2DServer PS;

namespace {

// The wrapped server: logs calls and threads, keeps the values the
// forwarding tests read back, and can hold a step until the test lets it go.
class WrappedPhysics2D : public LoggingPhysics2DServer {
public:
	// Guards the containers below, which the server thread fills while the test thread reads them
	// through made(), freed_rids() and step_count().
	std::mutex values_mutex;
	std::map<RID, float> masses;
	std::vector<Variant> shape_data;
	std::vector<RID> bodies_made;
	std::vector<RID> freed;
	std::vector<float> steps;
	Thread::ID init_thread = 0;
	Thread::ID finish_thread = 0;
	// Has to be set before the step is asked for. Otherwise the step may run through, and in_step
	// go back to false, before a test that spins on in_step sees it true.
	std::atomic<bool> hold_step{ false };
	std::atomic<bool> in_step{ false };
	// Only its address is used, as a direct state that is not null. It is no real
	// Physics2DDirectBodyState, so tests may compare the pointer but not call through it.
	Object direct_state_stand_in;

	void init() override {
		_record("init");
		init_thread = Thread::get_caller_id();
	}
	void finish() override {
		_record("finish");
		finish_thread = Thread::get_caller_id();
	}
	void step(float p_step) override {
		_record("step");
		in_step = true;
		while (hold_step) {
			std::this_thread::yield();
		}
		// Taken only after the hold ends, so step_count() can be read while a step is held, and a
		// held step is not yet counted.
		std::lock_guard<std::mutex> lock(values_mutex);
		steps.push_back(p_step);
		in_step = false;
	}
	void free(RID p_rid) override {
		_record("free");
		std::lock_guard<std::mutex> lock(values_mutex);
		freed.push_back(p_rid);
	}
	RID body_create() override {
		_record("body_create");
		const RID rid = _make_rid();
		std::lock_guard<std::mutex> lock(values_mutex);
		bodies_made.push_back(rid);
		return rid;
	}
	void body_set_param(RID p_body, BodyParameter p_param, real_t p_value) override {
		_record("body_set_param");
		std::lock_guard<std::mutex> lock(values_mutex);
		// One value is kept for each body whichever parameter is set, so tests that read back must
		// use a single parameter.
		masses[p_body] = p_value;
	}
	real_t body_get_param(RID p_body, BodyParameter p_param) const override {
		_record("body_get_param");
		// The method is const and the mutex is not mutable, hence the cast.
		std::lock_guard<std::mutex> lock(const_cast<std::mutex &>(values_mutex));
		auto it = masses.find(p_body);
		// A body that was never given a value answers -1, which no test sets, so a lost setter
		// shows up.
		return it == masses.end() ? -1 : it->second;
	}
	void shape_set_data(RID p_shape, const Variant &p_data) override {
		_record("shape_set_data");
		std::lock_guard<std::mutex> lock(values_mutex);
		shape_data.push_back(p_data);
	}
	void body_get_collision_exceptions(RID p_body, List<RID> *r_exceptions) override {
		_record("body_get_collision_exceptions");
		// Returns the body itself as its own exception, which shows both that the argument arrived
		// and that the caller's list was written.
		r_exceptions->push_back(p_body);
	}
	RID pin_joint_create(const Vector2 &p_anchor, RID p_body_a, RID p_body_b) override {
		_record("pin_joint_create");
		return _make_rid();
	}
	Physics2DDirectBodyState *body_get_direct_state(RID p_body) override {
		_record("body_get_direct_state");
		return reinterpret_cast<Physics2DDirectBodyState *>(&direct_state_stand_in);
	}
	bool body_collide_shape(RID p_body, int p_body_shape, RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, Vector2 *r_results, int p_result_max, int &r_result_count) override {
		_record("body_collide_shape");
		// True is the opposite of the wrapper's refusal value, so the result alone tells a
		// forwarded call from a refused one. r_result_count is left as it was.
		return true;
	}
	int get_process_info(ProcessInfo p_info) override {
		_record("get_process_info");
		// The offset makes the answer differ from 0 and from one statistic to the next:
		// INFO_ACTIVE_OBJECTS gives 70 and INFO_ISLAND_COUNT 72.
		return 70 + int(p_info);
	}

	std::vector<RID> made() {
		// The lock covers the copy, so the caller can walk the result while the server thread goes
		// on creating.
		std::lock_guard<std::mutex> lock(values_mutex);
		return bodies_made;
	}
	std::vector<RID> freed_rids() {
		std::lock_guard<std::mutex> lock(values_mutex);
		return freed;
	}
	size_t step_count() {
		std::lock_guard<std::mutex> lock(values_mutex);
		return steps.size();
	}
};

const char *POOL_SETTING = "memory/limits/multithreaded_server/rid_pool_prealloc";
const char *MODEL_SETTING = "physics/2d/thread_model";

// Runs p_fn on a thread of its own and waits for it.
void on_worker(const std::function<void()> &p_fn) {
	// Without a server thread, p_fn may make only calls that do not wait for an answer: the main
	// thread sits in the join and cannot make the step that would answer them.
	std::thread worker(p_fn);
	WITHIN_DEADLINE(worker.join());
}

class Physics2DWrapMT : public ::testing::Test {
public:
	static ProjectSettings *own_settings;
	WrappedPhysics2D *server = nullptr;
	Physics2DServerWrapMT *wrapper = nullptr;
	const Thread::ID main_id = Thread::get_caller_id();

	static void SetUpTestSuite() {
		// Stays null when settings already exist, so that the teardown deletes only an instance
		// made here.
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	}
	static void TearDownTestSuite() {
		if (own_settings) {
			memdelete(own_settings);
		}
	}

	// With p_init false the caller runs init() itself, for instance to check what it reports.
	// Calling make() again without drop() would lose the previous wrapper.
	void make(bool p_threaded, int p_pool_size = 60, bool p_init = true) {
		// Set before the wrapper is built, so the size is in place whenever the wrapper reads it.
		ProjectSettings::get_singleton()->set(POOL_SETTING, p_pool_size);
		server = memnew(WrappedPhysics2D);
		wrapper = memnew(Physics2DServerWrapMT(server, p_threaded));
		if (p_init) {
			wrapper->init();
		}
	}

	// Does nothing once wrapper is null, so a test may drop early and TearDown() can still call
	// it. The fixture does not touch server after this.
	void drop() {
		if (wrapper) {
			wrapper->finish();
			memdelete(wrapper);
			wrapper = nullptr;
		}
	}

	void TearDown() override { drop(); }

	// Gives one entry for each call of that name, in call order, so comparing the whole list
	// checks the number of calls too.
	std::vector<Thread::ID> threads_of(const std::string &p_name) const {
		std::vector<Thread::ID> threads;
		for (const LoggingPhysics2DServer::Call &call : server->get_calls()) {
			if (call.name == p_name) {
				threads.push_back(call.thread);
			}
		}
		return threads;
	}

	// One physics frame as the frame loop drives it.
	void frame(float p_step = 1.0f / 60.0f) {
		// sync() comes first because it waits for the previous frame's step; the queries then run
		// inside the window, and the new step is asked for only after end_sync() has closed it.
		wrapper->sync();
		wrapper->flush_queries();
		wrapper->end_sync();
		wrapper->step(p_step);
	}
};

ProjectSettings *Physics2DWrapMT::own_settings = nullptr;

// The wrapper's edge cases, one row a scenario; each states its model.
struct EdgeCase {
	const char *name;
	bool threaded;
	// The table is built before any wrapper exists, so each row gets the fixture, server and
	// wrapper as arguments instead of capturing them.
	std::function<void(Physics2DWrapMT *, WrappedPhysics2D *, Physics2DServerWrapMT *)> run;
};

TEST_F(Physics2DWrapMT, EdgeCasesOfTheThreadModels) {
	const EdgeCase cases[] = {
		{ "a worker's setter waits for the main thread's next step and runs before it, in call order", false,
				[](Physics2DWrapMT *, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					const RID body = w->body_create();
					on_worker([&]() {
						w->body_set_param(body, PS::BODY_PARAM_MASS, 3);
						w->body_set_param(body, PS::BODY_PARAM_MASS, 4);
					});
					// The worker has already finished, so its setters returned without waiting,
					// yet nothing has reached the server.
					EXPECT_EQ(s->count_calls("body_set_param"), 0u);
					w->step(0.5f);
					EXPECT_EQ(s->call_names(), (std::vector<std::string>{ "init", "body_create", "body_set_param", "body_set_param", "step" }));
					// The setters wrote 3 and then 4, so reading 4 confirms their order. This
					// comes after the log comparison because it adds a call of its own.
					EXPECT_EQ(w->body_get_param(body, PS::BODY_PARAM_MASS), 4);
				} },
		{ "a worker's getter returns only after the main thread's step", false,
				[](Physics2DWrapMT *, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					const RID body = w->body_create();
					w->body_set_param(body, PS::BODY_PARAM_MASS, 9);
					std::atomic<bool> answered{ false };
					float answer = 0;
					std::thread worker([&]() {
						answer = w->body_get_param(body, PS::BODY_PARAM_MASS);
						answered = true;
					});
					OS::get_singleton()->delay_usec(20000);
					// A slow worker can only leave this false, so the delay cannot make the check
					// fail on a loaded machine.
					EXPECT_FALSE(answered.load());
					// On a loaded machine the worker may queue its call only
					// after a step: step on until it is answered, as a game's
					// frames would (one step before it queued left it waiting).
					while (!answered) {
						w->step(0.5f);
						OS::get_singleton()->delay_usec(1000);
					}
					WITHIN_DEADLINE(worker.join());
					EXPECT_EQ(answer, 9);
				} },
		{ "the main thread creates directly and leaves every pool empty", false,
				[](Physics2DWrapMT *, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					EXPECT_TRUE(w->body_create().is_valid());
					// A single creation, not a batch of 60: the pool is bypassed here.
					EXPECT_EQ(s->made().size(), 1u);
					w->finish();
					EXPECT_TRUE(s->freed_rids().empty());
				} },
		{ "a worker's first body_create fills the pool with 60 and takes the first; the 61st refills", true,
				[](Physics2DWrapMT *, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					std::vector<RID> got;
					on_worker([&]() {
						for (int i = 0; i < 61; i++) {
							got.push_back(w->body_create());
						}
					});
					const std::vector<RID> made = s->made();
					// Two fills of 60: one at the first call and one at the 61st, when the pool
					// has run out. The assertion also protects the indexing below.
					ASSERT_EQ(made.size(), 120u);
					for (int i = 0; i < 61; i++) {
						// Handles come out in the order they were made, so got[60] is made[60],
						// the first of the second batch.
						EXPECT_EQ(got[i], made[i]) << i;
					}
					EXPECT_EQ(s->count_calls("body_create"), 120u);
				} },
		{ "finish frees every pooled handle never handed out, on the server thread before finishing the server", true,
				[](Physics2DWrapMT *t, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					on_worker([&]() {
						w->body_create();
						w->circle_shape_create();
					});
					w->finish();
					// Bodies and circle shapes have separate pools. Each was filled with 60 and
					// gave one away, which leaves 59 + 59 = 118 to free; the two handed out belong
					// to the caller.
					EXPECT_EQ(s->freed_rids().size(), 59u + 59u);
					const std::vector<std::string> names = s->call_names();
					ASSERT_FALSE(names.empty());
					EXPECT_EQ(names.back(), "finish");
					EXPECT_EQ(names[names.size() - 2], "free");
					for (Thread::ID id : t->threads_of("free")) {
						EXPECT_EQ(id, s->init_thread);
					}
				} },
		{ "the first sync does not wait; a later one waits for the step before it", true,
				[](Physics2DWrapMT *t, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					w->sync();
					w->end_sync();
					s->hold_step = true;
					w->step(0.25f);
					std::atomic<bool> synced{ false };
					// The waiting sync() needs a thread of its own, because this one has to stay
					// free to release the step.
					std::thread host([&]() {
						w->sync();
						synced = true;
					});
					while (!s->in_step) {
						std::this_thread::yield();
					}
					OS::get_singleton()->delay_usec(20000);
					EXPECT_FALSE(synced.load());
					s->hold_step = false;
					WITHIN_DEADLINE(host.join());
					EXPECT_TRUE(synced.load());
					// The step was already complete when sync() returned. The window stays open
					// here, so the finish() in drop() has to cope with that.
					EXPECT_EQ(s->step_count(), 1u);
				} },
		{ "a worker asking for direct state is refused with the neutral value", true,
				[](Physics2DWrapMT *, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					on_worker([&]() {
						// Starts as a value that is neither null nor valid, so the null below must
						// come from the call. hit starts as true for the same reason.
						Physics2DDirectBodyState *state = reinterpret_cast<Physics2DDirectBodyState *>(1);
						EXPECT_REPORT(state = w->body_get_direct_state(RID()), "Condition ' main_thread != Thread::get_caller_id() ' is true. returned: __null");
						EXPECT_EQ(state, nullptr);
						bool hit = true;
						Vector2 points[2];
						int count = -1;
						EXPECT_REPORT(hit = w->body_collide_shape(RID(), 0, RID(), Transform2D(), Vector2(), points, 1, count), "Condition ' main_thread != Thread::get_caller_id() ' is true. returned: false");
						EXPECT_FALSE(hit);
						EXPECT_REPORT(w->space_get_contact_count(RID()), "Condition ' main_thread != Thread::get_caller_id() ' is true. returned: 0");
					});
					EXPECT_EQ(s->count_calls("body_get_direct_state"), 0u);
					EXPECT_EQ(s->count_calls("body_collide_shape"), 0u);
				} },
		{ "the main thread's direct state is forwarded at once without a thread", false,
				[](Physics2DWrapMT *, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					EXPECT_NE(w->body_get_direct_state(RID()), nullptr);
					EXPECT_EQ(s->count_calls("body_get_direct_state"), 1u);
				} },
		{ "with a thread, the sync window holds the queue: the main thread calls the server itself, after what a worker queued before", true,
				[](Physics2DWrapMT *t, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					const RID body = w->body_create();
					w->sync();
					// The worker returns although the window holds the queue, so a setter must not
					// wait for its turn.
					on_worker([&]() { w->body_set_param(body, PS::BODY_PARAM_MASS, 5); });
					// Only the main thread calls the server inside the window,
					// and the worker's earlier setter runs before its calls.
					EXPECT_NE(w->body_get_direct_state(body), nullptr);
					EXPECT_EQ(w->body_get_param(body, PS::BODY_PARAM_MASS), 5);
					w->flush_queries();
					w->end_sync();
					w->step(0.1f);
					w->sync();
					EXPECT_EQ(w->body_get_param(body, PS::BODY_PARAM_MASS), 5);
					const Thread::ID main = Thread::get_caller_id();
					EXPECT_EQ(t->threads_of("body_get_direct_state"), std::vector<Thread::ID>{ main });
					// Both reads, one in each window, ran on the main thread.
					EXPECT_EQ(t->threads_of("body_get_param"), (std::vector<Thread::ID>{ main, main }));
					// The worker made this call, but the main thread ran it from the queue.
					EXPECT_EQ(t->threads_of("body_set_param"), std::vector<Thread::ID>{ main });
					w->end_sync();
					w->step(0.1f);
				} },
		{ "with a thread, a main-thread operation outside the window waits behind the step", true,
				[](Physics2DWrapMT *t, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					s->hold_step = true;
					w->step(0.25f);
					while (!s->in_step) {
						std::this_thread::yield();
					}
					Vector2 points[2];
					int count = 0;
					// The main thread is about to block in body_collide_shape(), so another thread
					// has to let the step go.
					std::thread releaser([&]() {
						OS::get_singleton()->delay_usec(20000);
						EXPECT_EQ(s->count_calls("body_collide_shape"), 0u);
						s->hold_step = false;
					});
					EXPECT_TRUE(w->body_collide_shape(RID(), 0, RID(), Transform2D(), Vector2(), points, 1, count));
					WITHIN_DEADLINE(releaser.join());
					EXPECT_EQ(s->step_count(), 1u);
					// The collision query is the last call logged and ran on another thread than
					// its caller's. It has to be checked before anything else reaches the server.
					EXPECT_NE(s->get_calls().back().thread, Thread::get_caller_id());
					w->sync();
					w->end_sync();
				} },
		{ "finish after a sync whose end_sync never came does not hang", true,
				[](Physics2DWrapMT *, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					w->sync();
					w->finish();
					EXPECT_EQ(s->count_calls("finish"), 1u);
				} },
		{ "statistics and flush state are answered on the calling thread", true,
				[](Physics2DWrapMT *, WrappedPhysics2D *s, Physics2DServerWrapMT *w) {
					int info = 0;
					on_worker([&]() { info = w->get_process_info(PS::INFO_ISLAND_COUNT); });
					EXPECT_EQ(info, 72);
					const std::vector<LoggingPhysics2DServer::Call> calls = s->get_calls();
					EXPECT_NE(calls.back().thread, s->init_thread);
				} },
	};
	for (const EdgeCase &c : cases) {
		SCOPED_TRACE(c.name);
		make(c.threaded);
		// A failed ASSERT inside a row returns only from its lambda, so the cleanup below still
		// runs and the next row starts afresh.
		c.run(this, server, wrapper);
		// A case that finished the wrapper itself must not finish it twice.
		if (server->count_calls("finish")) {
			// Deleted only after the log was consulted, and set to null so that TearDown() does
			// not finish it again.
			memdelete(wrapper);
			wrapper = nullptr;
		} else {
			drop();
		}
	}
}

TEST_F(Physics2DWrapMT, TheThreadModelSettingChoosesTheServer) {
	struct Case {
		int model;
		bool wrapped;
		bool own_thread;
	};
	// Model 0 gives the plain server, and 1 and 2 the wrapper. Values outside that range, here 3
	// and -1, are wrapped as well.
	const Case cases[] = { { 0, false, false }, { 1, true, false }, { 2, true, true }, { 3, true, true }, { -1, true, true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.model);
		ProjectSettings::get_singleton()->set(MODEL_SETTING, c.model);
		Physics2DServer *made = Physics2DServerWrapMT::init_server<WrappedPhysics2D>();
		EXPECT_EQ(Physics2DServer::get_singleton(), made);
		EXPECT_EQ(Object::cast_to<Physics2DServerWrapMT>(made) != nullptr, c.wrapped);
		made->init();
		// The step runs where the server lives: on its own thread or here.
		made->sync();
		made->end_sync();
		made->step(0.1f);
		// This second sync waits for the step just asked for, so the query below does not overlap
		// it.
		made->sync();
		made->end_sync();
		const int info = made->get_process_info(PS::INFO_ACTIVE_OBJECTS);
		EXPECT_EQ(info, 70);
		made->finish();
		memdelete(made);
		EXPECT_EQ(Physics2DServer::get_singleton(), nullptr);
	}
	// Keeps the last case's -1 from reaching later tests.
	ProjectSettings::get_singleton()->clear(MODEL_SETTING);
}

TEST_F(Physics2DWrapMT, InitRunsWithoutAThreadWhenNoneCanStart) {
	// The factory function is shared state. It is put back right after init(), before any check
	// could leave the test, because later tests need real threads.
	tandu_test::ThreadFactory::Func saved = tandu_test::ThreadFactory::func();
	tandu_test::ThreadFactory::func() = [](Thread::ThreadCreateCallback, void *, const Thread::Settings &) -> Thread * { return nullptr; };
	make(true, 60, false);
	EXPECT_REPORT(wrapper->init(), "Could not start the 2D physics server thread; the server runs on the main thread.");
	tandu_test::ThreadFactory::func() = saved;
	EXPECT_EQ(server->init_thread, main_id);
	// Served as without a thread: the main thread calls the server.
	frame();
	const RID body = wrapper->body_create();
	wrapper->body_set_param(body, PS::BODY_PARAM_MASS, 2);
	// No step was made after the setter, so it ran at once instead of being queued.
	EXPECT_EQ(threads_of("body_set_param"), std::vector<Thread::ID>{ main_id });
	EXPECT_EQ(server->step_count(), 1u);
}

TEST_F(Physics2DWrapMT, QueuedCallsTakeCopiesAndWaitingCallsComeBackAnswered) {
	for (bool threaded : { false, true }) {
		SCOPED_TRACE(threaded);
		make(threaded);
		std::atomic<bool> worker_done{ false };
		// Plain variables, written by the worker and read here only after the join; only
		// worker_done is polled while it runs.
		RID body, joint;
		List<RID> exceptions;
		float mass = 0;
		std::thread worker([&]() {
			body = wrapper->body_create();
			wrapper->body_set_param(body, PS::BODY_PARAM_MASS, 7);
			mass = wrapper->body_get_param(body, PS::BODY_PARAM_MASS);
			Variant data = Vector2(1, 2);
			wrapper->shape_set_data(RID(), data);
			// Changed after the setter returned. Had the queue kept a reference to data instead of
			// a copy, the server could record (3, 4) where (1, 2) is expected.
			data = Vector2(3, 4);
			// The list lives on the caller's side, so the call may return only once the server has
			// filled it. Calls run in order, so the shape data has been recorded by then as well.
			wrapper->body_get_collision_exceptions(body, &exceptions);
			joint = wrapper->pin_joint_create(Vector2(), body, RID());
			worker_done = true;
		});
		if (!threaded) {
			// Without a thread each waiting call waits for a step of the
			// main thread.
			while (!worker_done) {
				wrapper->step(0.01f);
				std::this_thread::yield();
			}
		}
		WITHIN_DEADLINE(worker.join());
		EXPECT_EQ(mass, 7);
		ASSERT_EQ(server->shape_data.size(), 1u);
		EXPECT_EQ(Vector2(server->shape_data[0]), Vector2(1, 2));
		ASSERT_EQ(exceptions.size(), 1);
		EXPECT_EQ(exceptions.front()->get(), body);
		EXPECT_TRUE(joint.is_valid());
		const std::vector<Thread::ID> joint_threads = threads_of("pin_joint_create");
		// Exactly one joint was made for one request: joints are created on demand, with no batch
		// as for bodies.
		ASSERT_EQ(joint_threads.size(), 1u);
		// init_thread is the main thread in the first round and the server's own thread in the
		// second, so one check fits both models.
		EXPECT_EQ(joint_threads[0], server->init_thread);
		// Needed inside the loop, as the next make() overwrites both pointers.
		drop();
	}
}

TEST_F(Physics2DWrapMT, CallsOnTheServerThreadRunAtOnce) {
	make(false);
	const RID body = wrapper->body_create();
	wrapper->body_set_param(body, PS::BODY_PARAM_MASS, 6);
	// No step() occurs in this test, so this and the results below can only come from calls run on
	// the spot.
	EXPECT_EQ(server->count_calls("body_set_param"), 1u);
	EXPECT_EQ(wrapper->body_get_param(body, PS::BODY_PARAM_MASS), 6);
	List<RID> exceptions;
	wrapper->body_get_collision_exceptions(body, &exceptions);
	EXPECT_EQ(exceptions.size(), 1);
	EXPECT_TRUE(wrapper->pin_joint_create(Vector2(), body, RID()).is_valid());
	wrapper->free(body);
	EXPECT_EQ(server->freed_rids(), std::vector<RID>{ body });
	for (const LoggingPhysics2DServer::Call &call : server->get_calls()) {
		EXPECT_EQ(call.thread, main_id) << call.name;
	}
}

TEST_F(Physics2DWrapMT, WorkersSettingGettingAndCreatingTogether) {
	// With 7 handles a fill, the 800 creations below need at least 115 fills, so workers meet an
	// empty pool again and again.
	make(true, 7);
	const int THREADS = 4;
	const int ROUNDS = 200;
	std::vector<std::thread> workers;
	std::atomic<int> wrong{ 0 };
	for (int t = 0; t < THREADS; t++) {
		// t is captured by value because the loop changes it while the workers run.
		workers.emplace_back([&, t]() {
			for (int i = 0; i < ROUNDS; i++) {
				const RID body = wrapper->body_create();
				// The value is unique to thread and round, such as 3199 for thread 3 in round 199.
				// That holds while ROUNDS is at most 1000.
				wrapper->body_set_param(body, PS::BODY_PARAM_MASS, float(t * 1000 + i));
				if (wrapper->body_get_param(body, PS::BODY_PARAM_MASS) != float(t * 1000 + i)) {
					wrong++;
				}
				wrapper->free(body);
			}
		});
	}
	// The workers may outlast these 20 frames. The last frame ends with its window closed, so the
	// server thread goes on answering them.
	for (int f = 0; f < 20; f++) {
		frame();
	}
	for (std::thread &w : workers) {
		WITHIN_DEADLINE(w.join());
	}
	EXPECT_EQ(wrong.load(), 0);
	// The workers' last free() calls may still be queued when they are joined. This frame's step
	// is queued behind them and the next sync() waits for that step, so the count below is final.
	frame();
	wrapper->sync();
	wrapper->end_sync();
	// 4 * 200 = 800. Handles left in the pool are not counted, since they are freed only by the
	// finish() in TearDown().
	EXPECT_EQ(server->freed_rids().size(), size_t(THREADS * ROUNDS));
	// Every body handed out was made on the server thread.
	for (Thread::ID id : threads_of("body_create")) {
		EXPECT_EQ(id, server->init_thread);
	}
}

} // namespace
