#include "core/undo_redo.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "object_model_env.h"
#include "support/test_os.h"
#include "variant_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Records every call of "log" and holds one property, "value".
class UndoTarget : public Object {
	TDCLASS(UndoTarget, Object);

	int value = 0;

protected:
	static void _bind_methods() {
		ClassDB::bind_method("log", &UndoTarget::log);
		ClassDB::bind_method("act", &UndoTarget::act);
		ClassDB::bind_method("log_count", &UndoTarget::log_count);
		ClassDB::bind_method("set_value", &UndoTarget::set_value);
		ClassDB::bind_method("get_value", &UndoTarget::get_value);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}

public:
	std::vector<std::string> calls;
	void log(const String &p_what) { calls.push_back(utf8(p_what)); }
	// What "act" does, set by the test.
	std::function<void()> action;
	void act() {
		if (action) {
			action();
		}
	}
	// The number of values it was called with, for the nil cut-off.
	void log_count(const Variant &p_a, const Variant &p_b, const Variant &p_c) {}
	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
};

class UndoRef : public Reference {
	TDCLASS(UndoRef, Reference);

public:
	static int &alive() {
		static int count = 0;
		return count;
	}
	UndoRef() { alive()++; }
	~UndoRef() { alive()--; }
};

// A target of the rounds below: every step it is called with (by method or
// by its "value" property) goes to a log shared by all targets, then the
// round's effect for that step runs, which may free anything.
class StepTarget : public Object {
	TDCLASS(StepTarget, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("step", &StepTarget::step);
		ClassDB::bind_method("set_value", &StepTarget::step);
		ClassDB::bind_method("get_value", &StepTarget::get_value);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}

public:
	std::vector<std::string> *log = nullptr;
	int index = 0;
	std::function<void(int)> *effect = nullptr;
	void step(int p_step) {
		log->push_back(std::to_string(index) + ":" + std::to_string(p_step));
		(*effect)(p_step);
	}
	int get_value() const { return 0; }
};

// A counted target whose method drops its last handle.
class CountedStepTarget : public Reference {
	TDCLASS(CountedStepTarget, Reference);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("drop", &CountedStepTarget::drop);
		ClassDB::bind_method("set_value", &CountedStepTarget::set_value);
		ClassDB::bind_method("get_value", &CountedStepTarget::get_value);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}

public:
	Ref<CountedStepTarget> *handle = nullptr;
	void drop() { handle->unref(); }
	void set_value(int p_value) { handle->unref(); }
	int get_value() const { return 0; }
};

class UndoRedoTest : public ::testing::Test {
protected:
	UndoRedo *ur = nullptr;
	UndoTarget *target = nullptr;

	void SetUp() override {
		setup_object_model();
		ClassDB::register_class<UndoRedo>();
		ClassDB::register_class<UndoTarget>();
		ClassDB::register_class<UndoRef>();
		ClassDB::register_class<StepTarget>();
		ClassDB::register_class<CountedStepTarget>();
		ur = memnew(UndoRedo);
		target = memnew(UndoTarget);
	}
	void TearDown() override {
		if (ur) {
			memdelete(ur);
		}
		memdelete(target);
	}

	void record(const char *p_name, const char *p_do, const char *p_undo, UndoRedo::MergeMode p_mode = UndoRedo::MERGE_DISABLE) {
		ur->create_action(p_name, p_mode);
		ur->add_do_method(target, "log", p_do);
		ur->add_undo_method(target, "log", p_undo);
		ur->commit_action();
	}
};

} // namespace

TEST_F(UndoRedoTest, CommitUndoRedoMoveThroughTheHistory) {
	EXPECT_EQ(ur->get_version(), 1u);
	record("first", "do1", "undo1");
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_EQ(utf8(ur->get_current_action_name()), "first");

	EXPECT_TRUE(ur->undo());
	EXPECT_EQ(ur->get_version(), 1u);
	EXPECT_EQ(utf8(ur->get_current_action_name()), "");
	EXPECT_FALSE(ur->undo()); // Nothing done.
	EXPECT_EQ(ur->get_version(), 1u);

	EXPECT_TRUE(ur->redo());
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_FALSE(ur->redo()); // Nothing to redo.
	EXPECT_EQ(ur->get_version(), 2u);

	EXPECT_EQ(target->calls, (std::vector<std::string>{ "do1", "undo1", "do1" }));

	ur->clear_history();
	EXPECT_EQ(ur->get_version(), 3u);
	ur->clear_history(false);
	EXPECT_EQ(ur->get_version(), 3u);
	EXPECT_FALSE(ur->undo());
}

TEST_F(UndoRedoTest, UndoOperationsRunInTheOrderTheyWereAdded) {
	ur->create_action("two");
	ur->add_do_method(target, "log", "d1");
	ur->add_do_method(target, "log", "d2");
	ur->add_undo_method(target, "log", "u1");
	ur->add_undo_method(target, "log", "u2");
	ur->add_do_property(target, "value", 5);
	ur->add_undo_property(target, "value", 1);
	ur->commit_action();
	EXPECT_EQ(target->get_value(), 5);
	ur->undo();
	EXPECT_EQ(target->get_value(), 1);
	EXPECT_EQ(target->calls, (std::vector<std::string>{ "d1", "d2", "u1", "u2" }));
}

TEST_F(UndoRedoTest, NestedActionsJoinTheOuterOne) {
	ur->create_action("outer");
	ur->add_do_method(target, "log", "outer");
	ur->create_action("inner");
	ur->add_do_method(target, "log", "inner");
	ur->commit_action();
	EXPECT_TRUE(target->calls.empty()); // Only the outermost commit runs.
	ur->commit_action();
	EXPECT_EQ(target->calls, (std::vector<std::string>{ "outer", "inner" }));
	EXPECT_EQ(utf8(ur->get_current_action_name()), "outer");
	ur->undo();
	EXPECT_EQ(utf8(ur->get_current_action_name()), "");
}

TEST_F(UndoRedoTest, CommitDepthShowsOnlyDuringTheCommit) {
	struct Probe {
		static void notify(void *p_ud, Object *p_base, const StringName &p_name, VARIANT_ARG_DECLARE) {
			UndoRedo *ur = static_cast<UndoRedo *>(p_ud);
			ur->set_meta("seen", ur->is_commiting_action());
		}
	};
	ur->set_method_notify_callback(Probe::notify, ur);
	record("a", "x", "y");
	EXPECT_TRUE((bool)ur->get_meta("seen"));
	ur->undo();
	ur->redo();
	EXPECT_FALSE((bool)ur->get_meta("seen"));
}

TEST_F(UndoRedoTest, MergingConsecutiveActionsOfOneName) {
	// Every recording within the merge window of 800 ms of the one before,
	// on a held clock: however long the machine takes between them.
	HeldClockScope held;
	record("drag", "d1", "u1", UndoRedo::MERGE_ENDS);
	record("drag", "d2", "u2", UndoRedo::MERGE_ENDS);
	target->calls.clear();
	ur->undo();
	EXPECT_FALSE(ur->undo()); // One action.
	ur->redo();
	// The first recording's undo side, the second's do side.
	EXPECT_EQ(target->calls, (std::vector<std::string>{ "u1", "d2" }));

	ur->clear_history();
	record("all", "d1", "u1", UndoRedo::MERGE_ALL);
	target->calls.clear();
	record("all", "d2", "u2", UndoRedo::MERGE_ALL);
	// The merged commit runs every do operation again.
	EXPECT_EQ(target->calls, (std::vector<std::string>{ "d1", "d2" }));
	target->calls.clear();
	ur->undo();
	EXPECT_EQ(target->calls, (std::vector<std::string>{ "u1", "u2" }));

	// Another name, or merging off, makes a new action.
	ur->clear_history();
	record("a", "d", "u", UndoRedo::MERGE_ALL);
	record("b", "d", "u", UndoRedo::MERGE_ALL);
	record("b", "d", "u", UndoRedo::MERGE_DISABLE);
	EXPECT_TRUE(ur->undo());
	EXPECT_TRUE(ur->undo());
	EXPECT_TRUE(ur->undo());
	EXPECT_FALSE(ur->undo());
}

// A mode outside the enumeration, as a script may pass it, is reported and
// the action recorded unmerged.
TEST_F(UndoRedoTest, UnknownMergeModesAreReportedAndDoNotMerge) {
	for (int mode : { -1, 3, 7 }) {
		SCOPED_TRACE(mode);
		memdelete(ur);
		ur = memnew(UndoRedo);
		target->calls.clear();
		for (int i = 0; i < 2; i++) {
			EXPECT_REPORT(ur->create_action("drag", UndoRedo::MergeMode(mode)), "Unknown merge mode " + std::to_string(mode) + " for the action \"drag\"; it is not merged.");
			ur->add_do_method(target, "log", "do");
			ur->add_undo_method(target, "log", "undo");
			ur->commit_action();
		}
		EXPECT_TRUE(ur->undo());
		EXPECT_TRUE(ur->undo());
		EXPECT_FALSE(ur->undo());
		EXPECT_EQ(target->calls, (std::vector<std::string>{ "do", "do", "undo", "undo" }));
	}
}

TEST_F(UndoRedoTest, MethodArgumentsEndAtTheFirstNil) {
	struct Probe {
		std::vector<std::string> values;
		static void notify(void *p_ud, Object *p_base, const StringName &p_name, VARIANT_ARG_DECLARE) {
			for (const Variant *v : { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 }) {
				static_cast<Probe *>(p_ud)->values.push_back(utf8(*v));
			}
		}
	} probe;
	ur->set_method_notify_callback(Probe::notify, &probe);

	// "log" takes one value: 1, nil, 3 calls it with 1 alone.
	ur->create_action("cut");
	ur->add_do_method(target, "log", "one", Variant(), "three");
	EXPECT_NO_REPORT(ur->commit_action());
	EXPECT_EQ(target->calls, (std::vector<std::string>{ "one" }));
	// The callback still sees all five values.
	EXPECT_EQ(probe.values, (std::vector<std::string>{ "one", "Null", "three", "Null", "Null" }));
}

TEST_F(UndoRedoTest, AFailedMethodIsReportedAndTheRestRuns) {
	ur->create_action("bad");
	ur->add_do_method(target, "no_such_method");
	ur->add_do_method(target, "log", "after");
	ReportCapture capture;
	ur->commit_action();
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(capture.reports[0].function, "_process_operation_list");
	EXPECT_NE(capture.reports[0].message.find("no_such_method"), std::string::npos);
	EXPECT_EQ(target->calls, (std::vector<std::string>{ "after" }));
}

// A method that refused its call and said why is not told again: a free()
// of a counted object that a handle holds.
TEST_F(UndoRedoTest, AMethodThatSaidWhyItRefusedIsNotToldAgain) {
	Ref<UndoRef> held;
	held.instance();
	ur->create_action("free");
	ur->add_do_method(held.ptr(), "free");
	ur->add_do_method(target, "log", "after");
	EXPECT_REPORT(ur->commit_action(), "Can't free a reference-counted object while references to it are held.");
	EXPECT_EQ(target->calls, (std::vector<std::string>{ "after" }));
}

TEST_F(UndoRedoTest, FreedObjectsAreSkipped) {
	UndoTarget *other = memnew(UndoTarget);
	ur->create_action("two targets");
	ur->add_do_method(other, "log", "gone");
	ur->add_do_method(target, "log", "kept");
	ur->add_undo_method(other, "log", "gone");
	ur->add_undo_method(target, "log", "kept back");
	ur->commit_action();
	memdelete(other);
	EXPECT_NO_REPORT(ur->undo());
	EXPECT_NO_REPORT(ur->redo());
	EXPECT_EQ(target->calls, (std::vector<std::string>{ "kept", "kept back", "kept" }));
}

TEST_F(UndoRedoTest, RefusedCalls) {
	EXPECT_REPORT(ur->add_do_method(target, "log", "x"), "Condition ' action_level <= 0 ' is true.");
	EXPECT_REPORT(ur->commit_action(), "Condition ' action_level <= 0 ' is true.");
	ur->create_action("open");
	EXPECT_REPORT(ur->add_do_method(nullptr, "log"), "Condition ' p_object == __null ' is true.");
	EXPECT_REPORT(EXPECT_FALSE(ur->undo()), "Condition ' action_level > 0 ' is true. returned: false");
	EXPECT_REPORT(EXPECT_FALSE(ur->redo()), "Condition ' action_level > 0 ' is true. returned: false");
	EXPECT_REPORT(EXPECT_EQ(utf8(ur->get_current_action_name()), ""), "Condition ' action_level > 0 ' is true. returned: \"\"");
	EXPECT_REPORT(ur->clear_history(), "Condition ' action_level > 0 ' is true.");
	ur->commit_action();
	EXPECT_EQ(ur->get_version(), 2u);
}

// A method that runs as part of an action may not change the history under
// it: starting, merging, undoing, redoing or clearing actions there is
// refused with a report, and the rest of the action runs as recorded.
TEST_F(UndoRedoTest, HistoryChangesFromARunningActionAreRefused) {
	const char *const START = "Condition ' operations_running > 0 ' is true.";
	const char *const STEP = "Condition ' operations_running > 0 ' is true. returned: false";
	const char *const CLOSED = "Condition ' action_level <= 0 ' is true.";
	const struct {
		const char *name;
		std::function<void(UndoRedo *, UndoTarget *)> inside;
		std::vector<std::string> reports;
	} cases[] = {
		{ "clear", [](UndoRedo *p_ur, UndoTarget *) { p_ur->clear_history(); }, { START } },
		{ "undo", [](UndoRedo *p_ur, UndoTarget *) { EXPECT_FALSE(p_ur->undo()); }, { STEP } },
		{ "redo", [](UndoRedo *p_ur, UndoTarget *) { EXPECT_FALSE(p_ur->redo()); }, { STEP } },
		{ "new action", [](UndoRedo *p_ur, UndoTarget *p_t) {
			 p_ur->create_action("other");
			 p_ur->add_do_method(p_t, "log", "other");
			 p_ur->commit_action();
		 },
				{ START, CLOSED, CLOSED } },
		{ "merge", [](UndoRedo *p_ur, UndoTarget *p_t) {
			 p_ur->create_action("a", UndoRedo::MERGE_ENDS);
			 p_ur->commit_action();
		 },
				{ START, CLOSED } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		memdelete(ur);
		ur = memnew(UndoRedo);
		target->calls.clear();
		target->action = [&]() { c.inside(ur, target); };
		ur->create_action("a", UndoRedo::MERGE_ENDS);
		ur->add_do_method(target, "log", "d1");
		ur->add_do_method(target, "act");
		ur->add_do_method(target, "log", "d2");
		ur->add_undo_method(target, "log", "u1");
		ur->add_undo_method(target, "act");
		ur->add_undo_method(target, "log", "u2");
		{
			ReportCapture capture;
			ur->commit_action();
			EXPECT_TRUE(ur->undo());
			EXPECT_TRUE(ur->redo());
			std::vector<std::string> expected;
			for (int i = 0; i < 3; i++) {
				expected.insert(expected.end(), c.reports.begin(), c.reports.end());
			}
			EXPECT_EQ(capture.messages(), expected);
		}
		target->action = nullptr;
		EXPECT_EQ(target->calls, (std::vector<std::string>{ "d1", "d2", "u1", "u2", "d1", "d2" }));
		EXPECT_EQ(ur->get_version(), 2u);
		EXPECT_EQ(utf8(ur->get_current_action_name()), "a");
		EXPECT_TRUE(ur->undo());
		EXPECT_FALSE(ur->undo());
	}
}

// A history freed by a method of the side it runs (a script's
// add_do_method(undo_redo, "free")) stops the side there, and leaves the
// objects its references name alive.
TEST_F(UndoRedoTest, AHistoryFreedByItsOwnMethodStopsThere) {
	for (bool on_undo : { false, true }) {
		SCOPED_TRACE(on_undo ? "undo" : "commit");
		if (!ur) {
			ur = memnew(UndoRedo);
		}
		target->calls.clear();
		UndoTarget *kept = memnew(UndoTarget);
		const ObjectID kept_id = kept->get_instance_id();
		ur->create_action("a");
		ur->add_do_method(target, "log", "d1");
		if (!on_undo) {
			ur->add_do_method(ur, "free");
		}
		ur->add_do_method(target, "log", "d2");
		ur->add_undo_method(target, "log", "u1");
		if (on_undo) {
			ur->add_undo_method(ur, "free");
		}
		ur->add_undo_method(target, "log", "u2");
		ur->add_undo_reference(kept);
		ur->add_do_reference(kept);
		EXPECT_NO_REPORT(ur->commit_action());
		if (on_undo) {
			EXPECT_NO_REPORT(EXPECT_TRUE(ur->undo()));
		}
		ur = nullptr;
		EXPECT_EQ(target->calls, on_undo ? (std::vector<std::string>{ "d1", "d2", "u1" }) : (std::vector<std::string>{ "d1" }));
		EXPECT_EQ(ObjectDB::get_instance(kept_id), kept);
		memdelete(kept);
	}
}

TEST_F(UndoRedoTest, ScriptFormsOfAddMethod) {
	auto call = [&](const char *p_method, std::vector<Variant> p_args, Variant::CallError &r_error) {
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args) {
			ptrs.push_back(&v);
		}
		return ur->call(p_method, ptrs.data(), (int)ptrs.size(), r_error);
	};

	ur->create_action("script");
	Variant::CallError ce;
	call("add_do_method", { Variant(target) }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	call("add_do_method", { 5, "log" }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(ce.expected, Variant::OBJECT);
	call("add_do_method", { Variant(target), 5 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 1);
	EXPECT_EQ(ce.expected, Variant::STRING);

	// Nine values after the method: the first five are kept.
	struct Probe {
		int count = 0;
		static void notify(void *p_ud, Object *p_base, const StringName &p_name, VARIANT_ARG_DECLARE) {
			for (const Variant *v : { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 }) {
				static_cast<Probe *>(p_ud)->count += v->get_type() != Variant::NIL;
			}
		}
	} probe;
	ur->set_method_notify_callback(Probe::notify, &probe);
	call("add_do_method", { Variant(target), "log_count", 1, 2, 3, 4, 5, 6, 7, 8, 9 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	call("add_undo_method", { Variant(target), "log", "back" }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	{
		// log_count takes three values: five are too many, and reported.
		ReportCapture capture;
		ur->commit_action();
	}
	EXPECT_EQ(probe.count, 5);
	ur->undo();
	EXPECT_EQ(target->calls, (std::vector<std::string>{ "back" }));
}

TEST_F(UndoRedoTest, ReferencesEndTheLivesOfTheirObjects) {
	// A do reference whose redo tail is discarded.
	UndoTarget *made = memnew(UndoTarget);
	ObjectID made_id = made->get_instance_id();
	ur->create_action("make");
	ur->add_do_reference(made);
	ur->commit_action();
	ur->undo();
	ur->create_action("other"); // Discards the undone action.
	ur->commit_action();
	EXPECT_EQ(ObjectDB::get_instance(made_id), nullptr);

	// An undo reference whose action drops off the old end.
	UndoTarget *removed = memnew(UndoTarget);
	ObjectID removed_id = removed->get_instance_id();
	ur->create_action("remove");
	ur->add_undo_reference(removed);
	ur->commit_action();
	ur->clear_history();
	EXPECT_EQ(ObjectDB::get_instance(removed_id), nullptr);
}

// Clearing a history with a redo tail ends the lives of the tail's do
// references first, then those of every action's undo references, oldest
// action first; nothing is left to undo or redo.
TEST_F(UndoRedoTest, ClearingEndsReferencedLivesInHistoryOrder) {
	// Each records its name when it goes.
	class Named : public Object {
	public:
		std::vector<std::string> *gone = nullptr;
		std::string name;
		~Named() { gone->push_back(name); }
	};
	std::vector<std::string> gone;
	std::vector<ObjectID> made;
	auto named = [&](const char *p_name) {
		Named *n = memnew(Named);
		n->gone = &gone;
		n->name = p_name;
		made.push_back(n->get_instance_id());
		return n;
	};
	for (const char *action : { "a", "b", "c", "d" }) {
		ur->create_action(action);
		ur->add_do_reference(named((std::string("do ") + action).c_str()));
		ur->add_undo_reference(named((std::string("undo ") + action).c_str()));
		ur->add_undo_reference(named((std::string("undo ") + action + "2").c_str()));
		ur->commit_action();
	}
	ur->undo();
	ur->undo(); // c and d form the redo tail.
	const uint64_t version = ur->get_version();
	ur->clear_history();
	EXPECT_EQ(gone, (std::vector<std::string>{ "do c", "do d", "undo a", "undo a2", "undo b", "undo b2" }));
	EXPECT_FALSE(ur->undo());
	EXPECT_FALSE(ur->redo());
	EXPECT_EQ(utf8(ur->get_current_action_name()), "");
	EXPECT_EQ(ur->get_version(), version + 1);
	// The do references of a and b and the undo references of c and d
	// stay alive: they are no longer named by the history.
	int alive = 0;
	for (ObjectID id : made) {
		if (Object *obj = ObjectDB::get_instance(id)) {
			memdelete(obj);
			alive++;
		}
	}
	EXPECT_EQ(alive, 6);
}

TEST_F(UndoRedoTest, ReferencesLeaveHeldCountedObjectsToTheirHandles) {
	int alive = UndoRef::alive();
	{
		Ref<UndoRef> held;
		held.instance();
		ur->create_action("make");
		ur->add_do_reference(held.ptr());
		ur->commit_action();
		ur->undo();
		ur->create_action("discard"); // Would delete it under the handle.
		ur->commit_action();
		EXPECT_EQ(UndoRef::alive(), alive + 1);
		EXPECT_EQ(held->reference_get_count(), 1);
	}
	EXPECT_EQ(UndoRef::alive(), alive);

	// A resource: the history holds it too, and lets go when the action goes.
	Ref<Resource> res;
	res.instance();
	ur->create_action("resource");
	ur->add_undo_reference(res.ptr());
	ur->commit_action();
	EXPECT_EQ(res->reference_get_count(), 2);
	ur->clear_history();
	EXPECT_EQ(res->reference_get_count(), 1);

	// A counted object that no handle holds yet is deleted as any other.
	UndoRef *loose = memnew(UndoRef);
	ur->create_action("loose");
	ur->add_undo_reference(loose);
	ur->commit_action();
	ur->clear_history();
	EXPECT_EQ(UndoRef::alive(), alive);
}

TEST_F(UndoRedoTest, DestroyingWithAnOpenActionReportsAndKeepsReferencedObjects) {
	UndoTarget *kept = memnew(UndoTarget);
	ObjectID kept_id = kept->get_instance_id();
	ur->create_action("a");
	ur->add_undo_reference(kept);
	ur->commit_action();
	ur->create_action("open");
	EXPECT_REPORT(memdelete(ur), "Condition ' action_level > 0 ' is true.");
	ur = memnew(UndoRedo);
	EXPECT_EQ(ObjectDB::get_instance(kept_id), kept);
	memdelete(kept);
}

TEST_F(UndoRedoTest, Bindings) {
	EXPECT_EQ(ClassDB::get_integer_constant("UndoRedo", "MERGE_ENDS"), 1);
	for (const char *m : { "create_action", "commit_action", "is_commiting_action", "add_do_method", "add_undo_method", "add_do_property", "add_undo_property", "add_do_reference", "add_undo_reference", "clear_history", "get_current_action_name", "get_version", "redo", "undo" }) {
		EXPECT_TRUE(ClassDB::has_method("UndoRedo", m)) << m;
	}
	EXPECT_EQ(ClassDB::get_method("UndoRedo", "add_do_method")->get_argument_count(), 2);
	Variant::CallError ce;
	ur->call("create_action", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	Variant name = "by script";
	const Variant *args[] = { &name };
	ur->call("create_action", args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	ur->commit_action();
	EXPECT_EQ(utf8(ur->get_current_action_name()), "by script");
}

// Actions whose methods and property sets free, at random steps, their own
// object, the object of a later or an earlier operation, or the history
// itself, then undone and redone at random, as a game's editor meets it: a
// freed object's operations are skipped from then on, a freed history
// stops the side it runs at once, and the log matches a plain model of it.
TEST_F(UndoRedoTest, FreesFromTheRunningSidesStopOrSkipAsAModelSays) {
	const int TARGETS = 4;
	const int ROUNDS = 300;
	enum EffectKind { NONE, FREE_SELF, FREE_OTHER, FREE_HISTORY };
	struct Op {
		int target = 0;
		bool by_property = false;
		int step = 0;
	};
	struct Effect {
		EffectKind kind = NONE;
		int other = 0;
	};
	std::mt19937 rng(152);
	memdelete(ur);
	ur = nullptr;
	for (int round = 0; round < ROUNDS; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		std::vector<std::string> log;
		std::vector<std::string> expected;
		std::vector<Effect> effects;
		std::vector<ObjectID> ids;
		std::vector<bool> alive(TARGETS, true);
		bool history_alive = true;
		UndoRedo *history = memnew(UndoRedo);
		const ObjectID history_id = history->get_instance_id();
		std::function<void(int)> effect = [&](int p_step) {
			const Effect &e = effects[p_step];
			Object *victim = nullptr;
			if (e.kind == FREE_HISTORY) {
				victim = history;
			} else if (e.kind == FREE_SELF || e.kind == FREE_OTHER) {
				victim = ObjectDB::get_instance(ids[e.other]);
			}
			if (victim) {
				Variant::CallError ce;
				victim->call("free", nullptr, 0, ce);
			}
		};
		for (int t = 0; t < TARGETS; t++) {
			StepTarget *target_object = memnew(StepTarget);
			target_object->log = &log;
			target_object->index = t;
			target_object->effect = &effect;
			ids.push_back(target_object->get_instance_id());
		}

		// The model: one side's operations in order, skipping freed
		// objects, stopping with the history.
		auto model = [&](const std::vector<Op> &p_ops) {
			for (const Op &op : p_ops) {
				if (!history_alive) {
					return;
				}
				if (!alive[op.target]) {
					continue;
				}
				expected.push_back(std::to_string(op.target) + ":" + std::to_string(op.step));
				const Effect &e = effects[op.step];
				if (e.kind == FREE_HISTORY) {
					history_alive = false;
				} else if (e.kind != NONE) {
					alive[e.other] = false;
				}
			}
		};
		auto make_ops = [&]() {
			std::vector<Op> ops(1 + rng() % 5);
			for (Op &op : ops) {
				op.target = rng() % TARGETS;
				op.by_property = rng() % 3 == 0;
				op.step = effects.size();
				Effect e;
				const int roll = rng() % 10;
				e.kind = roll < 5 ? NONE : roll < 7 ? FREE_OTHER : roll < 8 ? FREE_SELF : FREE_HISTORY;
				e.other = e.kind == FREE_SELF ? op.target : int(rng() % TARGETS);
				effects.push_back(e);
			}
			return ops;
		};
		auto add = [&](const std::vector<Op> &p_ops, bool p_undo) {
			for (const Op &op : p_ops) {
				Object *target_object = ObjectDB::get_instance(ids[op.target]);
				if (!target_object) {
					continue; // Freed before it was recorded: nothing to record.
				}
				if (op.by_property) {
					p_undo ? history->add_undo_property(target_object, "value", op.step) : history->add_do_property(target_object, "value", op.step);
				} else {
					p_undo ? history->add_undo_method(target_object, "step", op.step) : history->add_do_method(target_object, "step", op.step);
				}
			}
		};

		// The history as the model keeps it: each action's sides, the
		// operations of objects freed before recording left out.
		std::vector<std::pair<std::vector<Op>, std::vector<Op>>> actions;
		int current = -1;
		const int action_count = 1 + rng() % 3;
		for (int a = 0; a < action_count && history_alive; a++) {
			std::vector<Op> do_ops = make_ops();
			std::vector<Op> undo_ops = make_ops();
			auto recorded = [&](std::vector<Op> p_ops) {
				std::vector<Op> kept;
				for (const Op &op : p_ops) {
					if (alive[op.target]) {
						kept.push_back(op);
					}
				}
				return kept;
			};
			do_ops = recorded(do_ops);
			undo_ops = recorded(undo_ops);
			history->create_action(String("a") + itos(a));
			add(do_ops, false);
			add(undo_ops, true);
			actions.resize(current + 1);
			actions.push_back({ do_ops, undo_ops });
			current++;
			EXPECT_NO_REPORT(history->commit_action());
			model(do_ops);
		}
		for (int move = 0; move < 6 && history_alive; move++) {
			if (rng() % 2) {
				const bool can = current >= 0;
				const std::vector<Op> ops = can ? actions[current].second : std::vector<Op>();
				EXPECT_NO_REPORT(EXPECT_EQ(history->undo(), can));
				model(ops);
				if (can && history_alive) {
					current--;
				}
			} else {
				const bool can = current + 1 < int(actions.size());
				const std::vector<Op> ops = can ? actions[current + 1].first : std::vector<Op>();
				EXPECT_NO_REPORT(EXPECT_EQ(history->redo(), can));
				if (can) {
					current++;
				}
				model(ops);
			}
		}
		EXPECT_EQ(log, expected);
		EXPECT_EQ(ObjectDB::get_instance(history_id) != nullptr, history_alive);
		for (int t = 0; t < TARGETS; t++) {
			Object *left = ObjectDB::get_instance(ids[t]);
			EXPECT_EQ(left != nullptr, bool(alive[t])) << "target " << t;
			if (left) {
				memdelete(left);
			}
		}
		if (history_alive) {
			memdelete(history);
		}
	}
}

// A counted object of an operation whose method or setter drops its last
// handle: what the history does after the call (its callbacks, which are
// handed the object) reads the object while it is held, and it goes after.
TEST_F(UndoRedoTest, ACountedObjectThatDropsItsLastHandleInItsOperationGoesAfterIt) {
	for (bool by_property : { false, true }) {
		SCOPED_TRACE(by_property ? "property" : "method");
		Ref<CountedStepTarget> handle;
		handle.instance();
		handle->handle = &handle;
		const ObjectID id = handle->get_instance_id();
		std::vector<std::string> seen;
		ur->set_method_notify_callback([](void *p_ud, Object *p_base, const StringName &p_name, VARIANT_ARG_DECLARE) { static_cast<std::vector<std::string> *>(p_ud)->push_back(utf8(p_base->get_class())); }, &seen);
		ur->set_property_notify_callback([](void *p_ud, Object *p_base, const StringName &p_property, const Variant &p_value) { static_cast<std::vector<std::string> *>(p_ud)->push_back(utf8(p_base->get_class())); }, &seen);
		ur->create_action("drop");
		if (by_property) {
			ur->add_do_property(handle.ptr(), "value", 1);
		} else {
			ur->add_do_method(handle.ptr(), "drop");
		}
		ur->add_do_method(target, "log", "after");
		target->calls.clear();
		EXPECT_NO_REPORT(ur->commit_action());
		EXPECT_TRUE(handle.is_null());
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(seen, (std::vector<std::string>{ "CountedStepTarget", "UndoTarget" }));
		EXPECT_EQ(target->calls, (std::vector<std::string>{ "after" }));
		ur->clear_history();
	}
}
