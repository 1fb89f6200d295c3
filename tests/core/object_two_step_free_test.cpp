#include "core/object.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/reference.h"

#include "support/test_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Every destructor and every deletion notice of the witnesses, in order:
// "~<tag>" and "predelete <tag>".
std::vector<std::string> &witness_log() {
	static std::vector<std::string> log;
	return log;
}

// A script instance that says when it goes.
class WitnessScriptInstance : public tandu_test::StubScriptInstance {
public:
	std::string tag;
	~WitnessScriptInstance() override { witness_log().push_back("~script " + tag); }
};

// An object that logs its deletion notice and its destructor, and runs what a
// test gives it from a bound method (so under that call's scope, as a
// script's handler runs).
class FreeWitness : public Object {
	TDCLASS(FreeWitness, Object);

public:
	std::string tag;
	std::function<void()> on_run;
	// Freed by this object's destructor, with no scope left on the thread.
	FreeWitness *frees_on_destruction = nullptr;

	void run() {
		if (on_run) {
			on_run();
		}
	}
	void heard() { witness_log().push_back("heard by " + tag); }
	~FreeWitness() override {
		witness_log().push_back("~" + tag);
		if (frees_on_destruction) {
			memdelete(frees_on_destruction);
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("run", &FreeWitness::run);
		ClassDB::bind_method("heard", &FreeWitness::heard);
		ADD_SIGNAL(MethodInfo("poked"));
	}
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PREDELETE) {
			witness_log().push_back("predelete " + tag);
		}
	}
};

FreeWitness *make_witness(const std::string &p_tag) {
	FreeWitness *w = memnew(FreeWitness);
	w->tag = p_tag;
	return w;
}

bool logged(const std::string &p_line) {
	for (const std::string &line : witness_log()) {
		if (line == p_line) {
			return true;
		}
	}
	return false;
}

int count_logged(const std::string &p_line) {
	int count = 0;
	for (const std::string &line : witness_log()) {
		count += line == p_line;
	}
	return count;
}

void call_run(Object *p_object) {
	Variant::CallError ce;
	p_object->call("run", nullptr, 0, ce);
	ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
}

class ObjectTwoStepFreeTest : public ::testing::Test {
protected:
	void SetUp() override { witness_log().clear(); }
};

} // namespace

// A free asked for inside a bound call (a script's handler) does at once all
// that a game can see: the deletion notice, the id gone, the connections gone
// both ways, the script instance destroyed, nothing emitted; the destructors
// and the memory of an object made before the call wait until the call
// returns. Each way a handler meets an object.
TEST_F(ObjectTwoStepFreeTest, AFreeInsideABoundCallDetachesAtOnceAndReleasesAsTheCallReturns) {
	struct Row {
		const char *what;
		// Frees p_victim from inside p_caller's bound call.
		std::function<void(FreeWitness *p_caller, FreeWitness *p_victim)> free;
		bool victim_is_caller;
	};
	const Row rows[] = {
		{ "memdelete of the object the call runs on", [](FreeWitness *, FreeWitness *p_victim) { memdelete(p_victim); }, true },
		{ "free() by name of the object the call runs on", [](FreeWitness *, FreeWitness *p_victim) { p_victim->call("free"); }, true },
		{ "memdelete of another object", [](FreeWitness *, FreeWitness *p_victim) { memdelete(p_victim); }, false },
		{ "free() by name of another object", [](FreeWitness *, FreeWitness *p_victim) { p_victim->call("free"); }, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		witness_log().clear();
		FreeWitness *caller = make_witness("caller");
		FreeWitness *victim = row.victim_is_caller ? caller : make_witness("victim");
		FreeWitness *listener = make_witness("listener");
		FreeWitness *speaker = make_witness("speaker");
		WitnessScriptInstance *instance = memnew(WitnessScriptInstance);
		instance->tag = victim->tag;
		victim->set_script_instance(instance);
		ASSERT_EQ(victim->connect("poked", listener, "heard"), OK);
		ASSERT_EQ(speaker->connect("poked", victim, "heard"), OK);
		const ObjectID victim_id = victim->get_instance_id();
		const std::string tag = victim->tag;

		bool checked = false;
		caller->on_run = [&]() {
			row.free(caller, victim);
			EXPECT_TRUE(logged("predelete " + tag));
			EXPECT_FALSE(logged("~" + tag));
			EXPECT_EQ(count_logged("~script " + tag), 1);
			EXPECT_EQ(ObjectDB::get_instance(victim_id), nullptr);
			EXPECT_EQ(victim->get_script_instance(), nullptr);
			List<Object::Connection> incoming;
			victim->get_signals_connected_to_this(&incoming);
			EXPECT_TRUE(incoming.empty());
			List<Object::Connection> outgoing;
			victim->get_all_signal_connections(&outgoing);
			EXPECT_TRUE(outgoing.empty());
			EXPECT_FALSE(speaker->is_connected("poked", victim, "heard"));
			EXPECT_NE(victim->emit_signal("poked"), OK);
			speaker->emit_signal("poked");
			EXPECT_FALSE(logged("heard by " + tag));
			EXPECT_FALSE(logged("heard by listener"));
			checked = true;
		};
		call_run(caller);
		EXPECT_TRUE(checked);
		EXPECT_EQ(count_logged("~" + tag), 1);
		EXPECT_EQ(count_logged("~script " + tag), 1);
		EXPECT_EQ(count_logged("predelete " + tag), 1);
		if (!row.victim_is_caller) {
			memdelete(caller);
		}
		memdelete(listener);
		memdelete(speaker);
	}
}

// The memory waits for the thread's outermost scope (a step of the main
// loop), not for the scope of the object: an inner call's end releases
// nothing. Freed again meanwhile (engine code going on with a bare pointer),
// the object goes once.
TEST_F(ObjectTwoStepFreeTest, TheMemoryWaitsForTheOutermostScopeOfTheThread) {
	FreeWitness *caller = make_witness("caller");
	FreeWitness *victim = make_witness("victim");
	const ObjectID id = victim->get_instance_id();
	caller->on_run = [victim]() { memdelete(victim); };
	{
		const Object::CallOutScope step(nullptr);
		call_run(caller);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_FALSE(logged("~victim"));
		memdelete(victim);
		victim->call("free");
		{
			const Object::CallOutScope held(victim);
			EXPECT_TRUE(held.freed());
		}
		EXPECT_FALSE(logged("~victim"));
	}
	EXPECT_EQ(count_logged("~victim"), 1);
	EXPECT_EQ(count_logged("predelete victim"), 1);
	memdelete(caller);
}

// With no scope on the thread, a free is done at once; a Reference's free
// takes two steps only while a scope holds that very reference.
TEST_F(ObjectTwoStepFreeTest, AFreeWithNoScopeIsDoneAtOnce) {
	FreeWitness *w = make_witness("alone");
	const ObjectID id = w->get_instance_id();
	memdelete(w);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(witness_log(), (std::vector<std::string>{ "predelete alone", "~alone" }));

	Reference *ref = memnew(Reference);
	const ObjectID ref_id = ref->get_instance_id();
	{
		const Object::CallOutScope step(nullptr);
		Reference *other = memnew(Reference);
		const ObjectID other_id = other->get_instance_id();
		memdelete(other);
		EXPECT_EQ(ObjectDB::get_instance(other_id), nullptr);
		{
			const Object::CallOutScope held(ref);
			memdelete(ref);
			EXPECT_TRUE(held.freed());
		}
	}
	EXPECT_EQ(ObjectDB::get_instance(ref_id), nullptr);
}

// Frees at random instants of nested calls, as handlers make them: an
// object freed under any scope is out of ObjectDB at once and destroyed
// exactly once, only after the outermost scope ends, whatever was freed
// around it (twice, by its own call, by a destructor).
TEST_F(ObjectTwoStepFreeTest, FreesAtRandomInstantsOfNestedCallsGoOnceAfterTheOutermostScope) {
	std::mt19937 random(152);
	constexpr int ROUNDS = 300;
	constexpr int OBJECTS = 8;
	for (int round = 0; round < ROUNDS; round++) {
		witness_log().clear();
		std::vector<FreeWitness *> objects;
		std::map<std::string, ObjectID> ids;
		for (int i = 0; i < OBJECTS; i++) {
			FreeWitness *w = make_witness("w" + std::to_string(i));
			ids[w->tag] = w->get_instance_id();
			objects.push_back(w);
		}
		// Some destructors free another object: with no scope left, at once.
		const bool chained = random() % 2;
		if (chained) {
			objects[0]->frees_on_destruction = objects[OBJECTS - 1];
		}
		std::vector<bool> freed(OBJECTS, false);
		int depth = 0;
		std::function<void()> act = [&]() {
			depth++;
			const int steps = 1 + random() % 4;
			for (int s = 0; s < steps; s++) {
				const int pick = random() % OBJECTS;
				const int what = random() % 3;
				if (what == 0 && depth < 5 && !freed[pick]) {
					call_run(objects[pick]);
				} else if (what == 1 && !(chained && pick == OBJECTS - 1)) {
					// Freed twice at times: the second free finds it detached.
					memdelete(objects[pick]);
					freed[pick] = true;
					EXPECT_EQ(ObjectDB::get_instance(ids[objects[pick]->tag]), nullptr);
					EXPECT_FALSE(logged("~" + objects[pick]->tag));
				}
			}
			depth--;
		};
		for (FreeWitness *w : objects) {
			w->on_run = [&act]() { act(); };
		}
		{
			const Object::CallOutScope step(nullptr);
			act();
			for (int i = 0; i < OBJECTS; i++) {
				if (freed[i]) {
					EXPECT_FALSE(logged("~" + objects[i]->tag)) << round;
				}
			}
		}
		if (chained && freed[0]) {
			freed[OBJECTS - 1] = true;
		}
		for (int i = 0; i < OBJECTS; i++) {
			const std::string tag = "w" + std::to_string(i);
			EXPECT_EQ(count_logged("~" + tag), freed[i] ? 1 : 0) << round << " " << tag;
			EXPECT_EQ(ObjectDB::get_instance(ids[tag]) == nullptr, freed[i]) << round << " " << tag;
		}
		// The chained one goes with the first.
		for (int i = 0; i < OBJECTS; i++) {
			if (!freed[i] && !(chained && i == OBJECTS - 1)) {
				memdelete(objects[i]);
			}
		}
	}
}

// An object made since the innermost scope or script call began goes whole
// at once when no scope holds it: no engine frame can hold it over a
// call-out still running, and a loop of makes and frees in one handler keeps
// nothing. One made before, one a scope holds, or one made before a script
// call that frees it, waits for the outermost scope, once.
TEST_F(ObjectTwoStepFreeTest, AnObjectMadeSinceTheInnermostCallOutGoesWholeAtOnce) {
	struct Row {
		const char *what;
		bool made_in_step;
		bool held;
		bool freed_by_a_later_script_call;
		bool whole_at_once;
	};
	const Row rows[] = {
		{ "made in the step, held by no scope", true, false, false, true },
		{ "made before the step", false, false, false, false },
		{ "made in the step, freed under a scope of its own", true, true, false, false },
		{ "made in the step, freed by a script call begun after it", true, false, true, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		witness_log().clear();
		FreeWitness *made_before = row.made_in_step ? nullptr : make_witness("w");
		ObjectID id = 0;
		{
			const Object::CallOutScope step(nullptr);
			FreeWitness *w = made_before ? made_before : make_witness("w");
			id = w->get_instance_id();
			if (row.held) {
				const Object::CallOutScope holding(w);
				memdelete(w);
				EXPECT_TRUE(holding.freed());
			} else if (row.freed_by_a_later_script_call) {
				const Object::ScriptCallMark script_call;
				memdelete(w);
			} else {
				memdelete(w);
			}
			EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
			EXPECT_TRUE(logged("predelete w"));
			EXPECT_EQ(count_logged("~w"), row.whole_at_once ? 1 : 0);
		}
		EXPECT_EQ(count_logged("~w"), 1);
	}

	// Many in one step, each gone as its free returns.
	const Object::CallOutScope step(nullptr);
	witness_log().clear();
	constexpr int MADE = 10000;
	for (int i = 0; i < MADE; i++) {
		memdelete(make_witness("w"));
		ASSERT_EQ(witness_log().size(), size_t(2 * (i + 1)));
		ASSERT_EQ(witness_log().back(), "~w");
	}
}
