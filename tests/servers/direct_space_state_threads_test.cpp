// A direct space state answers on the main thread only: a thread that kept
// one would read its space while the main thread steps it. Every query a
// script can call on either state (the class's own bound methods, whatever
// is added to them) is refused on another thread with a report and gives
// an empty answer, and is not refused on the main thread.

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/method_info.h"
#include "core/os/memory.h"
#include "core/os/thread.h"
#include "servers/physics_2d_direct_space_state.h"
#include "servers/physics_2d_shape_query_parameters.h"
#include "servers/physics_direct_space_state.h"
#include "servers/physics_shape_query_parameters.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tandu_test;

namespace direct_space_state_threads_test {

// An empty 2D space: the class leaves every query to its server's state.
class EmptySpace2D : public Physics2DDirectSpaceState {
	TDCLASS(EmptySpace2D, Physics2DDirectSpaceState);

public:
	bool intersect_ray(const Vector2 &, const Vector2 &, RayResult &, const Set<RID> &, uint32_t, bool, bool) override { return false; }
	int intersect_point(const Vector2 &, ShapeResult *, int, const Set<RID> &, uint32_t, bool, bool, bool) override { return 0; }
	int intersect_point_on_canvas(const Vector2 &, ObjectID, ShapeResult *, int, const Set<RID> &, uint32_t, bool, bool, bool) override { return 0; }
	int intersect_shape(const RID &, const Transform2D &, const Vector2 &, real_t, ShapeResult *, int, const Set<RID> &, uint32_t, bool, bool) override { return 0; }
	bool cast_motion(const RID &, const Transform2D &, const Vector2 &, real_t, real_t &, real_t &, const Set<RID> &, uint32_t, bool, bool) override { return false; }
	bool collide_shape(RID, const Transform2D &, const Vector2 &, real_t, Vector2 *, int, int &, const Set<RID> &, uint32_t, bool, bool) override { return false; }
	bool rest_info(RID, const Transform2D &, const Vector2 &, real_t, ShapeRestInfo *, const Set<RID> &, uint32_t, bool, bool) override { return false; }
};

// The test's thread plays the main thread.
struct QueriesMainThread : Thread {
	static ID make_caller_main() {
		const ID previous = _main_thread_id;
		_main_thread_id = Thread::get_caller_id();
		return previous;
	}
	static void restore(ID p_previous) { _main_thread_id = p_previous; }
};

struct MainThreadScope {
	const Thread::ID previous = QueriesMainThread::make_caller_main();
	~MainThreadScope() { QueriesMainThread::restore(previous); }
};

struct SpaceStateClass {
	const char *name;
	Object *(*make)();
	// A query's parameters object, for the shape queries.
	Variant (*make_query)();
};

template <class T>
Variant make_ref() {
	Ref<T> made;
	made.instance();
	return made;
}

const SpaceStateClass space_state_classes[] = {
	{ "Physics2DDirectSpaceState", []() -> Object * { return memnew(EmptySpace2D); }, make_ref<Physics2DShapeQueryParameters> },
	// Its own queries answer as an empty space.
	{ "PhysicsDirectSpaceState", []() -> Object * { return memnew(PhysicsDirectSpaceState); }, make_ref<PhysicsShapeQueryParameters> },
};

struct QueryCall {
	Object *space = nullptr;
	StringName method;
	std::vector<Variant> args;
	Variant answer;
	Variant::CallError error;

	void run() {
		std::vector<const Variant *> pointers;
		for (const Variant &arg : args) {
			pointers.push_back(&arg);
		}
		answer = space->call(method, pointers.data(), int(pointers.size()), error);
	}
	static void run_on_thread(void *p_self) { static_cast<QueryCall *>(p_self)->run(); }
};

// A call of p_method with the arguments it needs: the query parameters
// object where it takes an object, nothing (the type's empty value)
// elsewhere.
QueryCall call_of(Object *p_space, const MethodInfo &p_method, const SpaceStateClass &p_class) {
	QueryCall call;
	call.space = p_space;
	call.method = p_method.name;
	const MethodBind *bind = ClassDB::get_method(p_class.name, p_method.name);
	EXPECT_NE(bind, nullptr);
	if (!bind) {
		return call;
	}
	const int required = bind->get_argument_count() - bind->get_default_argument_count();
	for (int i = 0; i < required; i++) {
		call.args.push_back(bind->get_argument_class(i) ? p_class.make_query() : Variant());
	}
	return call;
}

bool mentions_the_main_thread(const std::vector<std::string> &p_messages) {
	for (const std::string &message : p_messages) {
		if (message.find("off_main_thread") != std::string::npos) {
			return true;
		}
	}
	return false;
}

} // namespace direct_space_state_threads_test

using namespace direct_space_state_threads_test;

TEST(DirectSpaceStateThreads, EveryScriptQueryIsRefusedOffTheMainThreadOnly) {
	const MainThreadScope main_thread;
	for (const SpaceStateClass &row : space_state_classes) {
		SCOPED_TRACE(row.name);
		Object *space = row.make();
		List<MethodInfo> queries;
		ClassDB::get_method_list(row.name, &queries, true);
		// The list is the class's own; the query the refusal was once
		// missing from is among it.
		bool has_cast_motion = false;
		for (const List<MethodInfo>::Element *E = queries.front(); E; E = E->next()) {
			has_cast_motion = has_cast_motion || E->get().name == "cast_motion";
		}
		EXPECT_TRUE(has_cast_motion);
		for (const List<MethodInfo>::Element *E = queries.front(); E; E = E->next()) {
			const MethodInfo &query = E->get();
			SCOPED_TRACE(std::string(query.name.utf8().get_data()));
			{
				ReportCapture capture;
				QueryCall call = call_of(space, query, row);
				Thread *thread = Thread::create(QueryCall::run_on_thread, &call);
				ASSERT_NE(thread, nullptr);
				WITHIN_DEADLINE(Thread::wait_to_finish(thread));
				memdelete(thread);
				EXPECT_EQ(call.error.error, Variant::CallError::CALL_OK);
				EXPECT_EQ(capture.messages().size(), 1u);
				EXPECT_TRUE(mentions_the_main_thread(capture.messages()));
				EXPECT_TRUE(call.answer.is_zero()) << call.answer.operator String().utf8().get_data();
			}
			{
				ReportCapture capture;
				QueryCall call = call_of(space, query, row);
				call.run();
				EXPECT_EQ(call.error.error, Variant::CallError::CALL_OK);
				EXPECT_FALSE(mentions_the_main_thread(capture.messages()));
			}
		}
		memdelete(space);
	}
}
