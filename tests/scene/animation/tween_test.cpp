// Tween: creating records and refusing bad ones, the step with its signals
// and writes as logged tables, control of records, seeking, repetition and
// requests made from inside the Tween's own walk.

#include "scene/animation/tween.h"
#include "scene/animation/animation_test_util.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace tandu_test;

// Logs a Tween's signals as "<tick> <signal> <key>[@elapsed=value]".
class TweenListener : public Node {
	TDCLASS(TweenListener, Node);

protected:
	static void _bind_methods() {
		// SetUp connects the Tween's signals by these names, and one case further down also hands
		// "on_all_completed" to interpolate_callback. A name changed here has to change in those
		// strings as well, since the compiler does not compare them.
		ClassDB::bind_method("on_started", &TweenListener::on_started);
		ClassDB::bind_method("on_step", &TweenListener::on_step);
		ClassDB::bind_method("on_completed", &TweenListener::on_completed);
		ClassDB::bind_method("on_all_completed", &TweenListener::on_all_completed);
	}

public:
	// Called at the end of each step signal, after its line is logged and its type stored, so the
	// lines an action causes follow the step that set it off.
	std::function<void()> on_step_action;
	// The type of each step's value, in order.
	std::vector<Variant::Type> step_value_types;
	// Runs after every logged signal, with the signal's word ("started",
	// "step", "completed", "all_completed").
	std::function<void(const std::string &)> on_signal_action;

	void on_started(Object *p_object, const NodePath &p_key) { log("started", anim_text(p_key)); }
	void on_step(Object *p_object, const NodePath &p_key, float p_elapsed, const Variant &p_value) {
		// The elapsed time counts from the start of the record, delay included: a record with a
		// delay of 0.4 logs "@0.5" where its value has moved by only 0.1.
		log("step", anim_text(p_key) + "@" + anim_text(p_elapsed) + "=" + anim_text(p_value));
		step_value_types.push_back(p_value.get_type());
		if (on_step_action) {
			on_step_action();
		}
	}
	void on_completed(Object *p_object, const NodePath &p_key) { log("completed", anim_text(p_key)); }
	void on_all_completed() { log("all_completed", ""); }

private:
	void log(const std::string &p_signal, const std::string &p_detail) {
		// A signal without a key logs its bare word, so the last signal reads "6 all_completed"
		// with no trailing space to match in the tables.
		anim_log(p_detail.empty() ? p_signal : p_signal + " " + p_detail);
		// Runs inside log(), so for a step it comes before step_value_types grows and before
		// on_step_action. An action that frees the Tween here does so while the Tween is still
		// emitting.
		if (on_signal_action) {
			on_signal_action(p_signal);
		}
	}
};

class TweenTest : public TreeTest {
protected:
	Tween *tween = nullptr;
	AnimTarget *target = nullptr;
	TweenListener *listener = nullptr;

	void SetUp() override {
		TreeTest::SetUp();
		// SetUp runs for each test while the class registry lasts for the whole process; the
		// static flag keeps the listener from being registered a second time.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<TweenListener>();
			registered = true;
		}
		// The tick is shared by all tests, so it goes back to 0 here; the first frame of a test
		// then logs as 1, and writes made before any frame log as 0.
		anim_tick() = 0;
		target = make_anim_target("t");
		// Being a child of the root gives the target the path "/root/t", which the expected
		// reports spell out. The target, the Tween and the listener all hang on the root rather
		// than being freed by hand in the tests.
		root()->add_child(target);
		tween = memnew(Tween);
		root()->add_child(tween);
		listener = memnew(TweenListener);
		root()->add_child(listener);
		tween->connect("tween_started", listener, "on_started");
		tween->connect("tween_step", listener, "on_step");
		tween->connect("tween_completed", listener, "on_completed");
		tween->connect("tween_all_completed", listener, "on_all_completed");
		// Drops whatever building the scene has logged, so a test starts from an empty trace.
		trace().clear();
	}

	// One idle frame of the tree (which steps the Tween and then flushes the
	// message queue), logged under the next tick.
	void step(float p_delta) {
		// Raised before the frame runs, so all lines of a frame carry its number. Calls made
		// between frames keep the number of the last one: a reset after the third frame logs as 3.
		anim_tick()++;
		tree->idle(p_delta);
	}
	// Returns the lines of these frames alone, because the trace is emptied first. The tick is not
	// reset, so a second call goes on counting where the first one stopped.
	std::vector<std::string> steps(int p_count, float p_delta) {
		trace().clear();
		for (int i = 0; i < p_count; i++) {
			step(p_delta);
		}
		return trace();
	}
};

// Each row spoils one request and names the exact report it must give. The rows share a single
// Tween, so a record that slipped in would also fail the runtime check of the rows after it.
TEST_F(TweenTest, BadRequestsAreRefusedWithTheirReportAndAddNothing) {
	// A typed null variable lets the rows pass a null Object pointer without a cast in each call.
	Object *none = nullptr;
	const float nan = NAN, inf = INFINITY;
	struct Case {
		std::function<bool()> call;
		// The whole text is compared, the condition as the macro spells it included. Rewording a
		// check in the Tween therefore changes a row here, and `__null` is what GCC and Clang make
		// of an expanded NULL.
		const char *report;
	};
	const Tween::TransitionType L = Tween::TRANS_LINEAR;
	const Tween::EaseType I = Tween::EASE_IN;
	const Case cases[] = {
		{ [&] { return tween->interpolate_property(none, NodePath("value"), 0, 1, 1, L, I); }, "Condition ' p_object == __null ' is true. returned: false Tween.interpolate_property was given a null object for \"value\"; nothing is added." },
		{ [&] { return tween->interpolate_property(target, NodePath("value"), 0, Vector2(), 1, L, I); }, "Condition ' p_initial_val.get_type() != p_final_val.get_type() ' is true. returned: false" },
		{ [&] { return tween->interpolate_property(target, NodePath("value"), 0, 1, 0, L, I); }, "Condition ' p_duration <= 0 ' is true. returned: false" },
		{ [&] { return tween->interpolate_property(target, NodePath("value"), 0, 1, nan, L, I); }, "Condition ' !std::isfinite(p_duration) ' is true. returned: false Tween.interpolate_property was given a duration of nan for \"value\", not a finite number; nothing is added." },
		{ [&] { return tween->interpolate_property(target, NodePath("value"), 0, 1, inf, L, I); }, "Condition ' !std::isfinite(p_duration) ' is true. returned: false Tween.interpolate_property was given a duration of inf for \"value\", not a finite number; nothing is added." },
		{ [&] { return tween->interpolate_property(target, NodePath("value"), 0, 1, 1, Tween::TransitionType(11), I); }, "Condition ' p_trans_type < 0 || p_trans_type >= TRANS_COUNT ' is true. returned: false" },
		{ [&] { return tween->interpolate_property(target, NodePath("value"), 0, 1, 1, L, Tween::EaseType(-1)); }, "Condition ' p_ease_type < 0 || p_ease_type >= EASE_COUNT ' is true. returned: false" },
		{ [&] { return tween->interpolate_property(target, NodePath("value"), 0, 1, 1, L, I, -0.5f); }, "Condition ' p_delay < 0 ' is true. returned: false" },
		{ [&] { return tween->interpolate_property(target, NodePath("value"), 0, 1, 1, L, I, nan); }, "Condition ' !std::isfinite(p_delay) ' is true. returned: false Tween.interpolate_property was given a delay of nan for \"value\", not a finite number; nothing is added." },
		{ [&] { return tween->interpolate_property(target, NodePath("missing"), 0, 1, 1, L, I); }, "Condition ' !prop_valid ' is true. returned: false Property \"missing\" does not exist in AnimTarget \"/root/t\"." },
		{ [&] { return tween->interpolate_property(target, NodePath("vaule"), Variant(), 1, 1, L, I); }, "Condition ' p_initial_val.get_type() != p_final_val.get_type() ' is true. returned: false Property \"vaule\" does not exist in AnimTarget \"/root/t\". (did you mean \"value\"?)" },
		{ [&] { return tween->interpolate_property(target, NodePath("value"), Rect2(), Rect2(0, 0, 1, 1), 1, L, I); }, "Invalid param type, except(int/real/vector2/vector/matrix/matrix32/quat/aabb/transform/color)" },
		{ [&] { return tween->interpolate_method(target, "nothing", 0, 1, 1, L, I); }, "Condition ' !p_object->has_method(p_method) ' is true. returned: false Method \"nothing\" does not exist in AnimTarget \"/root/t\"." },
		{ [&] { return tween->interpolate_method(target, "tkae", 0, 1, 1, L, I); }, "Condition ' !p_object->has_method(p_method) ' is true. returned: false Method \"tkae\" does not exist in AnimTarget \"/root/t\". (did you mean \"take\"?)" },
		{ [&] { return tween->interpolate_callback(target, -1, "take"); }, "Condition ' p_duration < 0 ' is true. returned: false" },
		{ [&] { return tween->interpolate_callback(target, nan, "take"); }, "Condition ' !std::isfinite(p_duration) ' is true. returned: false Tween.interpolate_callback was given a duration of nan for \"take\", not a finite number; nothing is added." },
		{ [&] { return tween->interpolate_callback(target, 1, "nothing"); }, "Condition ' !p_object->has_method(p_callback) ' is true. returned: false Method \"nothing\" does not exist in AnimTarget \"/root/t\"." },
		{ [&] { return tween->follow_property(target, NodePath("value"), 0, none, NodePath("value"), 1, L, I); }, "Condition ' p_target == __null ' is true. returned: false Tween.follow_property was given a null target for \"value\"; nothing is added." },
		{ [&] { return tween->follow_property(target, NodePath("value"), 0, target, NodePath("offset"), 1, L, I); }, "Condition ' target_val.get_type() != p_initial_val.get_type() ' is true. returned: false" },
		{ [&] { return tween->follow_property(target, NodePath("value"), 0, target, NodePath("missing"), 1, L, I); }, "Condition ' !target_prop_valid ' is true. returned: false Property \"missing\" does not exist in AnimTarget \"/root/t\"." },
		{ [&] { return tween->follow_method(target, "take", 0, target, "nothing", 1, L, I); }, "Condition ' !p_target->has_method(p_target_method) ' is true. returned: false Method \"nothing\" does not exist in AnimTarget \"/root/t\"." },
		{ [&] { return tween->follow_method(target, "take", 0, target, "fail", 1, L, I); }, "Condition ' error.error != Variant::CallError::CALL_OK ' is true. returned: false" },
		{ [&] { return tween->targeting_property(target, NodePath("value"), none, NodePath("value"), 1, 1, L, I); }, "Condition ' p_initial == __null ' is true. returned: false Tween.targeting_property was given a null initial object for \"value\"; nothing is added." },
		{ [&] { return tween->targeting_property(target, NodePath("value"), target, NodePath("missing"), 1, 1, L, I); }, "Condition ' !initial_prop_valid ' is true. returned: false Property \"missing\" does not exist in AnimTarget \"/root/t\"." },
		{ [&] { return tween->targeting_property(target, NodePath("value"), target, NodePath("offset"), 1, 1, L, I); }, "Condition ' initial_val.get_type() != p_final_val.get_type() ' is true. returned: false" },
		{ [&] { return tween->targeting_method(target, "take", target, "nothing", 1, 1, L, I); }, "Condition ' !p_initial->has_method(p_initial_method) ' is true. returned: false Method \"nothing\" does not exist in AnimTarget \"/root/t\"." },
	};
	int row = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(row++);
		// Starts as the wrong answer, so the check below passes only if the call really ran and
		// returned false.
		bool added = true;
		EXPECT_REPORT(added = c.call(), c.report);
		EXPECT_FALSE(added);
		// An empty Tween has a runtime of 0, while a record would contribute its delay and
		// duration; this is how the test sees that nothing was added.
		EXPECT_EQ(tween->get_runtime(), 0.0f);
	}
	// The object is given up to the checks as a variant in scripts: a freed
	// one is no live object, told apart from null.
	Variant freed = memnew(Object);
	// The variant goes on naming the object after it is deleted, which is the state the next call
	// has to recognise.
	memdelete(Object::cast_to<Object>(freed));
	Variant::CallError err;
	const Variant prop = NodePath("value"), zero = 0, one = 1, l = 0, i = 0;
	// The generic call takes pointers to variants, in the order of the parameters. Seven are
	// given: object, key, start, end, duration, transition and ease, with the delay left to its
	// default.
	const Variant *args[] = { &freed, &prop, &zero, &one, &one, &l, &i };
	Variant result;
	EXPECT_REPORT(result = tween->call("interpolate_property", args, 7, err), "Condition ' !ObjectDB::instance_validate(p_object) ' is true. returned: false Tween.interpolate_property was given a freed object for \"value\"; nothing is added.");
	// The refusal comes back as an ordinary false, the same answer the typed calls above give.
	EXPECT_EQ(result, Variant(false));
}

TEST_F(TweenTest, IntegersAreEasedAsFloatsAndANilStartIsTheCurrentValue) {
	// Set before the record is made, since the nil start below stands for this value: from 4 to 8,
	// a quarter of the way is 4 + 4 * 0.25 = 5.
	target->set_value(4);
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), Variant(), 8, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("count"), 0, 10, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	trace().clear();
	// Seeking writes at once although the Tween was never started. The count is eased to 10 * 0.25
	// = 2.5 and arrives in the int property as 2, which shows that the easing itself was not done
	// in integers.
	EXPECT_TRUE(tween->seek(0.25f));
	// The int property receives the float value; the object converts it.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "0 t.value=5", "0 t.count=2" }));
	EXPECT_EQ(tween->tell(), 0.25f);
}

TEST_F(TweenTest, ARecordStartsStepsCompletesAndTheTweenThenStops) {
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->start());
	EXPECT_TRUE(tween->is_active());
	// The first frame writes the start value, signals the start and then advances by its own
	// delta. In frame 5 the elapsed time would be 1.25 and is held at 1; the end value is written
	// once for the step and once more for the completion. Only the following frame finds all
	// records finished, and so all_completed comes in frame 6.
	EXPECT_EQ(steps(6, 0.25f), (std::vector<std::string>{
									   "1 t.value=0", "1 started :value", "1 t.value=0.25", "1 step :value@0.25=0.25",
									   "2 t.value=0.5", "2 step :value@0.5=0.5",
									   "3 t.value=0.75", "3 step :value@0.75=0.75",
									   // Elapsed 1.0 exactly is not yet past the end.
									   "4 t.value=1", "4 step :value@1=1",
									   "5 t.value=1", "5 step :value@1=1", "5 t.value=1", "5 completed :value",
									   "6 all_completed",
							   }));
	EXPECT_FALSE(tween->is_active());
	// The finished record left the list at the flush after its last step.
	EXPECT_EQ(tween->get_runtime(), 0.0f);
}

// tween_step declares its value an Object, as the class always has, yet
// carries the value written, of the property's own type: the reference says
// so on the signal's line, where a script's author looks for what arrives.
TEST_F(TweenTest, TheStepSignalCarriesTheValueWrittenThoughItDeclaresAnObject) {
	MethodInfo step_signal;
	ASSERT_TRUE(ClassDB::get_signal("Tween", "tween_step", &step_signal));
	ASSERT_EQ(step_signal.args.size(), 4);
	// The value is the last of the four arguments, after the object, the key and the elapsed time.
	EXPECT_EQ(step_signal.args.back()->get().type, Variant::OBJECT);

	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("tint"), Color(0, 0, 0), Color(1, 1, 1), 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->start());
	steps(1, 0.25f);
	// Records are stepped in the order they were added, so the types come as the float property
	// first and the colour second.
	EXPECT_EQ(listener->step_value_types, (std::vector<Variant::Type>{ Variant::REAL, Variant::COLOR }));

	const std::string reference = read_file(data_path("../../docs/reference/classes/Tween.md"));
	const size_t line = reference.find("- **tween_step**(");
	// Has to stop the test when the line is absent: the substr below would throw if it were given
	// npos as its start.
	ASSERT_NE(line, std::string::npos);
	// The entry runs up to the next list item. When it is the last one, find returns npos and the
	// length becomes large enough for substr to take all the rest of the text.
	const std::string entry = reference.substr(line, reference.find("\n- ", line + 1) - line);
	EXPECT_NE(entry.find("`value` is declared as Object but carries the value written"), std::string::npos) << entry;
}

TEST_F(TweenTest, AStartedTweenWithoutRecordsStopsAtItsFirstStep) {
	tween->start();
	// With no record left unfinished, the first step already counts as all done: it sends the
	// signal and switches the Tween off.
	EXPECT_EQ(steps(1, 0.1f), (std::vector<std::string>{ "1 all_completed" }));
	EXPECT_FALSE(tween->is_active());
}

TEST_F(TweenTest, DelaysSpeedsAndKindsShapeTheSteps) {
	// A row prepares its records, then runs `count` frames of `delta` seconds and compares the
	// complete log, so a row with an empty list demands silence.
	struct Case {
		const char *name;
		std::function<void()> setup;
		int count;
		float delta;
		std::vector<std::string> log;
	};
	const Tween::TransitionType L = Tween::TRANS_LINEAR;
	const Tween::EaseType I = Tween::EASE_IN;
	// Worked times: with a delay of 0.4 and frames of 0.25, frame 1 stands at 0.25 and stays
	// silent, frame 2 at 0.5 gives 0.1 and frame 3 at 0.75 gives 0.35. The callback of length 1
	// stands at exactly 1 in frame 2, not yet past its end, and is called in frame 3 at 1.5. The
	// deferred one signals its completion first, and the call follows when the queue is flushed.
	const Case cases[] = {
		{ "delay", [&] { tween->interpolate_property(target, NodePath("value"), 0, 1, 1, L, I, 0.4f); }, 3, 0.25f,
				{ "2 t.value=0", "2 started :value", "2 t.value=0.1", "2 step :value@0.5=0.1", "3 t.value=0.35", "3 step :value@0.75=0.35" } },
		{ "double speed", [&] { tween->interpolate_property(target, NodePath("value"), 0, 1, 1, L, I); tween->set_speed_scale(2); }, 1, 0.1f,
				{ "1 t.value=0", "1 started :value", "1 t.value=0.2", "1 step :value@0.2=0.2" } },
		{ "speed 0", [&] { tween->interpolate_property(target, NodePath("value"), 0, 1, 1, L, I); tween->set_speed_scale(0); }, 3, 0.5f, {} },
		{ "backwards below the delay", [&] { tween->interpolate_property(target, NodePath("value"), 0, 1, 1, L, I, 0.1f); tween->set_speed_scale(-1); }, 2, 0.5f, {} },
		{ "method", [&] { tween->interpolate_method(target, "take", Vector2(0, 0), Vector2(2, 4), 1, L, I); }, 1, 0.5f,
				{ "1 t.take((0, 0))", "1 started :take", "1 t.take((1, 2))", "1 step :take@0.5=(1, 2)" } },
		{ "bool turns at half way", [&] { tween->interpolate_property(target, NodePath("flag"), false, true, 1, L, I); }, 3, 0.25f,
				{ "1 t.flag=False", "1 started :flag", "1 t.flag=False", "1 step :flag@0.25=False", "2 t.flag=True", "2 step :flag@0.5=True", "3 t.flag=True", "3 step :flag@0.75=True" } },
		{ "callback at its end", [&] { tween->interpolate_callback(target, 1, "take", 1, Variant(), 3); }, 3, 0.5f,
				{ "1 started :take", "3 t.take(1)", "3 completed :take" } },
		{ "deferred callback at the flush", [&] { tween->interpolate_deferred_callback(target, 0.5f, "take", 7); }, 2, 0.5f,
				{ "1 started :take", "2 completed :take", "2 t.take(7)" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The rows share one Tween, so the records, the speed and the tick of the row before must
		// go; otherwise a leftover record would log into the next row's table.
		tween->remove_all();
		tween->set_speed_scale(1);
		anim_tick() = 0;
		c.setup();
		tween->start();
		EXPECT_EQ(steps(c.count, c.delta), c.log);
	}
}

TEST_F(TweenTest, ACallbackKeepsInnerNilArgumentsAndDropsTrailingOnes) {
	// A direct call passes its stored count, nils before the last value
	// included.
	ASSERT_TRUE(tween->interpolate_callback(target, 0, "take", 1, Variant(), 3, Variant(), Variant()));
	tween->start();
	// A length of 0 is already exceeded by the first frame's 0.1, so the start, the call and the
	// completion all fall in the same tick.
	EXPECT_EQ(steps(1, 0.1f), (std::vector<std::string>{ "1 started :take", "1 t.take(1)", "1 completed :take" }));
}

// Covers the finishing frame of both follow kinds, where a last write is made besides the one of
// the step. Both writes must carry the eased value.
TEST_F(TweenTest, FollowingEndsAtTheLastEasedValueNotAtNil) {
	AnimTarget *leader = make_anim_target("leader");
	root()->add_child(leader);
	leader->set_value(10);
	ASSERT_TRUE(tween->follow_property(target, NodePath("value"), 0, leader, NodePath("value"), 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->follow_method(target, "take", 0, leader, "get_value", 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	// Two frames of 0.5 bring the records to exactly 1, which does not finish them. That leaves
	// one more frame in which the leader's new place can still count.
	steps(2, 0.5f);
	// The change towards the leader is worked out anew at each step: the third frame, held at
	// elapsed 1, gives 0 + 20 and not the 10 the leader had when the records were made.
	leader->set_value(20);
	EXPECT_EQ(steps(1, 0.5f), (std::vector<std::string>{
									  "3 t.value=20", "3 step :value@1=20", "3 t.value=20", "3 completed :value",
									  "3 t.take(20)", "3 step :take@1=20", "3 t.take(20)", "3 completed :take",
							  }));
	EXPECT_EQ(target->get_value(), 20);
}

TEST_F(TweenTest, AFollowerWhoseLeaderIsGoneKeepsHeadingForItsLastPlace) {
	// Start 4, leader at 10: halfway is 7; with the leader freed the record
	// keeps the last change it knew and ends at 10, not at twice its start.
	struct Case {
		const char *name;
		// Takes the leader as a parameter because each row gets a new one; the leader of the row
		// before has been deleted by then.
		std::function<bool(AnimTarget *)> follow;
		std::function<float()> value;
	};
	const Case cases[] = {
		{ "property", [&](AnimTarget *p_leader) { return tween->follow_property(target, NodePath("value"), 4, p_leader, NodePath("value"), 1, Tween::TRANS_LINEAR, Tween::EASE_IN); }, [&] { return target->get_value(); } },
		{ "method", [&](AnimTarget *p_leader) { return tween->follow_method(target, "set_value", 4, p_leader, "get_value", 1, Tween::TRANS_LINEAR, Tween::EASE_IN); }, [&] { return target->get_value(); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tween->remove_all();
		AnimTarget *leader = make_anim_target("leader");
		root()->add_child(leader);
		leader->set_value(10);
		ASSERT_TRUE(c.follow(leader));
		tween->start();
		// This step has to run while the leader lives: it is where the record learns the change of
		// 10 - 4 = 6 that it falls back on afterwards.
		step(0.5f);
		EXPECT_EQ(c.value(), 7);
		memdelete(leader);
		// Elapsed 0.75 with the remembered change of 6 gives 4 + 6 * 0.75 = 8.5. The missing
		// leader is reported in this step and again in the next.
		EXPECT_REPORT(step(0.25f), "Condition ' target == __null ' is true. returned: p_data.delta_val");
		EXPECT_EQ(c.value(), 8.5f);
		// Passes the end at 1.25 and is held at 1, so the value is 4 + 6 = 10.
		EXPECT_REPORT(step(0.5f), "Condition ' target == __null ' is true. returned: p_data.delta_val");
		EXPECT_EQ(c.value(), 10);
	}
	// Gone before its first step: no change known, the start holds.
	tween->remove_all();
	AnimTarget *leader = make_anim_target("leader");
	root()->add_child(leader);
	leader->set_value(10);
	ASSERT_TRUE(tween->follow_property(target, NodePath("value"), 4, leader, NodePath("value"), 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	// Deleted after start() but before any frame. Neither creating the record nor starting the
	// Tween stores a change, so the step finds none and 4 plus nothing stays 4.
	memdelete(leader);
	EXPECT_REPORT(step(0.5f), "Condition ' target == __null ' is true. returned: p_data.delta_val");
	EXPECT_EQ(target->get_value(), 4);
}

TEST_F(TweenTest, TargetingReadsItsSourceAtEveryStep) {
	AnimTarget *source = make_anim_target("source");
	root()->add_child(source);
	source->set_value(2);
	ASSERT_TRUE(tween->targeting_property(target, NodePath("value"), source, NodePath("value"), 10, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	// Halfway from the source's 2 to the end value 10 is 2 + 8 * 0.5 = 6.
	step(0.5f);
	EXPECT_EQ(target->get_value(), 6);
	// Moves the source in mid-run. At elapsed 0.75 the start is now 6 and the way left to the end
	// only 4, which gives 6 + 4 * 0.75 = 9.
	source->set_value(6);
	step(0.25f);
	EXPECT_EQ(target->get_value(), 9);
	// A source gone eases from the value read at creation, with a report.
	memdelete(source);
	// Both the start and the change depend on the source, and the single step reports its absence
	// twice. They fall back on the 2 read at creation, so the way to 10 is 8 again; the elapsed
	// time is 0.75 + 0.125 = 0.875.
	EXPECT_REPORTS(step(0.25f / 2), "Condition ' object == __null ' is true. returned: p_data.initial_val", "Condition ' object == __null ' is true. returned: p_data.initial_val");
	EXPECT_FLOAT_EQ(target->get_value(), 2 + 8 * 0.875f);
}

TEST_F(TweenTest, SeekPlacesRecordsWithoutSignalsAndFinishesThosePastTheirEnd) {
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->interpolate_callback(target, 1, "take", 5));
	trace().clear();
	// At 0.5 the property is placed halfway, while the callback, whose time is 1, is left
	// uncalled.
	EXPECT_TRUE(tween->seek(0.5f));
	EXPECT_EQ(trace(), (std::vector<std::string>{ "0 t.value=0.5" }));
	EXPECT_TRUE(tween->seek(2));
	// Seeking to 2 passes the end of both records, and the position is held at the longest
	// record's end, 1.
	EXPECT_EQ(tween->tell(), 1.0f);
	// Starting afterwards does not replay what the seek skipped: neither a completed signal nor
	// the callback appears in the next frame.
	tween->start();
	// Both finished: the next step only reports that all are done.
	EXPECT_EQ(steps(1, 0.1f), (std::vector<std::string>{ "1 all_completed" }));
	// Begins as true so that only a real refusal can turn it to false; the position read
	// afterwards shows that the records were left where they were.
	bool sought = true;
	EXPECT_REPORT(sought = tween->seek(NAN), "Condition ' !std::isfinite(p_time) ' is true. returned: false Tween \"" + utf8(String(tween->get_path())) + "\": seek is given nan, not a finite number; nothing moves.");
	EXPECT_FALSE(sought);
	EXPECT_EQ(tween->tell(), 1.0f);
}

TEST_F(TweenTest, RepeatRestartsAllRecordsOnceTheLastHasFinished) {
	tween->set_repeat(true);
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("count"), 0, 4, 2, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	// Frames of 0.6 put the first record past its end of 1 in frame 2 (1.2) and the second past
	// its end of 2 in frame 4 (2.4). The first waits, finished, until the second is done as well.
	std::vector<std::string> log = steps(6, 0.6f);
	std::vector<std::string> signals;
	for (const std::string &line : log) {
		// "completed" also matches "all_completed", so the list below shows in addition that a
		// repeating Tween does not send that signal between its rounds.
		if (line.find("completed") != std::string::npos || line.find("started") != std::string::npos) {
			signals.push_back(line);
		}
	}
	EXPECT_EQ(signals, (std::vector<std::string>{
							   "1 started :value", "1 started :count",
							   "2 completed :value",
							   "4 completed :count",
							   // Restarted at the step after the last completed, and advanced in it.
							   "5 started :value", "5 started :count",
							   "6 completed :value",
					   }));
	EXPECT_TRUE(tween->is_active());
}

// Follows three records on one object: two whose keys differ only by ":x", and one with a delay.
// Each control call is judged by which of them still write in the next frame.
TEST_F(TweenTest, StopResumeResetAndRemoveMatchObjectAndExactKey) {
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("offset"), Vector2(), Vector2(4, 4), 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("offset:x"), 0, 8, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN, 0.5f));
	tween->start();
	// The key names one record exactly, not the nested one below it.
	EXPECT_TRUE(tween->stop(target, "offset"));
	// The nested record writes through the whole vector, so the log shows offset while the signal
	// names offset:x. At 0.25 it stands at 8 * 0.25 = 2. The delayed record only gathers time in
	// this frame.
	EXPECT_EQ(steps(1, 0.25f), (std::vector<std::string>{ "1 t.offset=(0, 0)", "1 started :offset:x", "1 t.offset=(2, 0)", "1 step :offset:x@0.25=2" }));
	// Without a key, the call takes in all records of the object.
	EXPECT_TRUE(tween->stop(target));
	EXPECT_EQ(steps(1, 0.25f), (std::vector<std::string>{}));
	// The delayed record had advanced before the stop and starts now.
	EXPECT_TRUE(tween->resume(target, "value"));
	// The delayed record had 0.25 from frame 1 and nothing from frame 2, in which it was stopped.
	// This frame brings it to 0.5, exactly its delay, and so it starts with no progress yet.
	EXPECT_EQ(steps(1, 0.25f), (std::vector<std::string>{ "3 t.value=0", "3 started :value", "3 t.value=0", "3 step :value@0.5=0" }));
	// Reset writes the start value only of records without a delay.
	trace().clear();
	EXPECT_TRUE(tween->reset_all());
	// Two equal lines, one for offset and one for offset:x: each writes its own start, and both
	// are logged as the whole vector.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "3 t.offset=(0, 0)", "3 t.offset=(0, 0)" }));
	EXPECT_EQ(tween->tell(), 0.0f);
	EXPECT_TRUE(tween->remove(target, "offset:x"));
	// Had the removal before this one taken both offset records, this call would have nothing left
	// to match. What remains is the delayed record, with 0.5 + 1 = 1.5.
	EXPECT_TRUE(tween->remove(target, "offset"));
	EXPECT_EQ(tween->get_runtime(), 1.5f);
	EXPECT_TRUE(tween->remove_all());
	EXPECT_FALSE(tween->is_active());
	// After remove_all the uids start again from 1.
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 3, Tween::TRANS_LINEAR, Tween::EASE_IN));
	// No record has uid 2, so the runtime of 3 stays; removing uid 1 then empties the Tween.
	tween->_remove_by_uid(2);
	EXPECT_EQ(tween->get_runtime(), 3.0f);
	tween->_remove_by_uid(1);
	EXPECT_EQ(tween->get_runtime(), 0.0f);
}

TEST_F(TweenTest, RuntimeFollowsTheSpeedScale) {
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 3, Tween::TRANS_LINEAR, Tween::EASE_IN, 1));
	// Pairs of speed and expected runtime. The delay of 1 and the duration of 3 make 4, divided by
	// the speed: 4 / 2 = 2, 4 / -2 = -2, and infinity at speed 0, where the end is never reached.
	const float cases[][2] = { { 1, 4 }, { 2, 2 }, { -2, -2 }, { 0, INFINITY } };
	for (const auto &c : cases) {
		tween->set_speed_scale(c[0]);
		EXPECT_EQ(tween->get_runtime(), c[1]) << c[0];
	}
}

TEST_F(TweenTest, RequestsFromInsideTheWalkWaitForTheirTurn) {
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	bool queued = false;
	listener->on_step_action = [&] {
		listener->on_step_action = nullptr;
		// The answer here means only that the request was taken into the queue; the record does
		// not exist yet and adds nothing to frame 1.
		queued = tween->interpolate_property(target, NodePath("count"), 0, 10, 1, Tween::TRANS_LINEAR, Tween::EASE_IN);
		// A bad request is queued all the same: its checks run at its turn.
		tween->interpolate_property(target, NodePath("count"), 0, 10, -1, Tween::TRANS_LINEAR, Tween::EASE_IN);
	};
	EXPECT_EQ(steps(1, 0.5f), (std::vector<std::string>{ "1 t.value=0", "1 started :value", "1 t.value=0.5", "1 step :value@0.5=0.5" }));
	EXPECT_TRUE(queued);
	std::vector<std::string> second;
	// The report of the bad request appears in this frame rather than in the one that made it. The
	// good request becomes a record that starts and takes the frame's full delta, 10 * 0.5 = 5.
	EXPECT_REPORT(second = steps(1, 0.5f), "Condition ' p_duration <= 0 ' is true. returned: false");
	EXPECT_EQ(second, (std::vector<std::string>{ "2 t.value=1", "2 step :value@1=1", "2 t.count=0", "2 started :count", "2 t.count=5", "2 step :count@0.5=5" }));

	// remove_all from a handler takes effect at the flush after the step.
	listener->on_step_action = [&] { tween->remove_all(); };
	// The action stays set this time, so the step signal of each of the two records asks for the
	// removal; asking twice does no harm. Both records are still stepped, since the list is
	// emptied only after the walk.
	steps(1, 0.1f);
	EXPECT_EQ(tween->get_runtime(), 0.0f);
	EXPECT_FALSE(tween->is_active());
}

TEST_F(TweenTest, ASetterThatFreesItsObjectEndsThatRecordOnly) {
	AnimTarget *doomed = make_anim_target("doomed");
	root()->add_child(doomed);
	ASSERT_TRUE(tween->interpolate_property(doomed, NodePath("value"), 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	// Fires on the very first write, the start value, so the object disappears between two writes
	// of one record's step. The lambda captures nothing and works on its parameter alone, and it
	// clears the hook while the object still exists.
	doomed->on_write = [](AnimTarget *p_self) {
		p_self->on_write = nullptr;
		memdelete(p_self);
	};
	tween->start();
	// The freed object's write reports once; its signal carries no object.
	std::vector<std::string> log;
	EXPECT_REPORT(log = steps(1, 0.5f), "Condition ' object == __null ' is true. returned: false");
	EXPECT_EQ(log, (std::vector<std::string>{ "1 doomed.value=0", "1 started :value", "1 step :value@0.5=0.5", "1 t.value=0", "1 started :value", "1 t.value=0.5", "1 step :value@0.5=0.5" }));
	// The record of the freed object stands still and keeps the Tween busy.
	steps(3, 0.5f);
	EXPECT_TRUE(tween->is_active());
	EXPECT_EQ(tween->get_runtime(), 1.0f);
}

TEST_F(TweenTest, ScriptCodeThatFreesTheTweenEndsItsWalkThere) {
	AnimTarget *other = make_anim_target("u");
	root()->add_child(other);
	// Captured by reference in the helpers and rows below, which are built while it is still null.
	// They see the Tween that the loop creates for each row.
	Tween *doomed = nullptr;
	auto free_doomed = [&] {
		Variant::CallError err;
		// Goes through the object's callable "free" method, as script code would, instead of
		// deleting the pointer directly.
		doomed->call("free", nullptr, 0, err);
	};
	auto free_at = [&](const char *p_signal) {
		// The word is captured by value because it is a parameter of free_at, gone once that
		// returns, while this action runs later. The other names belong to the test and outlive
		// the action.
		listener->on_signal_action = [&, p_signal](const std::string &p_name) {
			if (p_name == p_signal) {
				// Copied first: clearing the action destroys this closure.
				auto free_now = free_doomed;
				listener->on_signal_action = nullptr;
				free_now();
			}
		};
	};
	auto free_on_write = [&] {
		target->on_write = [&](AnimTarget *) {
			// Takes its copy for the same reason as the signal action above: the next line
			// destroys the closure that is running.
			auto free_now = free_doomed;
			target->on_write = nullptr;
			free_now();
		};
	};
	// The second record writes to "u", so any line naming u in a row's log would show that the
	// walk went on after the Tween was freed.
	auto two_records = [&](float p_duration) {
		doomed->interpolate_property(target, NodePath("value"), 0, 1, p_duration, Tween::TRANS_LINEAR, Tween::EASE_IN);
		doomed->interpolate_property(other, NodePath("value"), 0, 1, p_duration, Tween::TRANS_LINEAR, Tween::EASE_IN);
	};
	struct Case {
		const char *name;
		// Kept apart from `run` because the trace is cleared between the two: `setup` only fills
		// the Tween, while `run` arms the hook that frees it and then causes the write or signal
		// that sets it off.
		std::function<void()> setup;
		std::function<void()> run;
		std::vector<std::string> log;
	};
	// Each row frees the Tween from code its walk runs: nothing after that
	// point is written or emitted, the second record's object is never
	// touched, and nothing reads the freed Tween.
	const Case cases[] = {
		{ "started handler", [&] { two_records(1); }, [&] { free_at("started"); doomed->start(); step(0.25f); },
				{ "1 t.value=0", "1 started :value" } },
		{ "step handler", [&] { two_records(1); }, [&] { free_at("step"); doomed->start(); step(0.25f); },
				{ "1 t.value=0", "1 started :value", "1 t.value=0.25", "1 step :value@0.25=0.25" } },
		{ "completed handler", [&] { two_records(0.25f); }, [&] { free_at("completed"); doomed->start(); step(0.5f); },
				{ "1 t.value=0", "1 started :value", "1 t.value=1", "1 step :value@0.25=1", "1 t.value=1", "1 completed :value" } },
		{ "callback", [&] { doomed->interpolate_callback(listener, 0, "on_all_completed"); two_records(1); },
				[&] { free_at("all_completed"); doomed->start(); step(0.25f); },
				{ "1 started :on_all_completed", "1 all_completed" } },
		{ "setter in the step", [&] { two_records(1); }, [&] { free_on_write(); doomed->start(); step(0.25f); },
				{ "1 t.value=0" } },
		{ "setter in reset_all", [&] { two_records(1); }, [&] { free_on_write(); doomed->reset_all(); },
				{ "0 t.value=0" } },
		{ "setter in seek", [&] { two_records(1); }, [&] { free_on_write(); doomed->seek(0.5f); },
				{ "0 t.value=0.5" } },
		{ "setter in a repeat's restart", [&] { doomed->set_repeat(true); two_records(0.25f); },
				[&] { doomed->start(); step(0.5f); trace().clear(); free_on_write(); step(0.5f); },
				{ "2 t.value=0" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A new Tween for each row, connected like the one of the fixture. That one has no records
		// and is not started, so it adds no lines of its own.
		doomed = memnew(Tween);
		root()->add_child(doomed);
		doomed->connect("tween_started", listener, "on_started");
		doomed->connect("tween_step", listener, "on_step");
		doomed->connect("tween_completed", listener, "on_completed");
		doomed->connect("tween_all_completed", listener, "on_all_completed");
		// The pointer dangles once the row has run; the id can still be looked up afterwards and
		// tells whether the object is gone.
		const ObjectID id = doomed->get_instance_id();
		c.setup();
		anim_tick() = 0;
		trace().clear();
		c.run();
		EXPECT_EQ(trace(), c.log);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		// The message queue holds nothing that reaches the freed Tween.
		trace().clear();
		// One more frame flushes the queue, so a removal or other call that the walk had queued
		// before the Tween was freed would be delivered now.
		step(0.25f);
		EXPECT_EQ(trace(), (std::vector<std::string>{}));
		// Both hooks refer to locals of this test. Clearing them keeps a hook that did not fire
		// from reaching into the next row or outliving the test.
		listener->on_signal_action = nullptr;
		target->on_write = nullptr;
	}
}

TEST_F(TweenTest, AStepEnteredAgainFromAHandlerLeavesQueuedRequestsForTheNextStep) {
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	listener->on_step_action = [&] {
		listener->on_step_action = nullptr;
		tween->interpolate_property(target, NodePath("count"), 0, 10, 1, Tween::TRANS_LINEAR, Tween::EASE_IN);
		// A script may send the process notification itself: the step it
		// enters runs the queued request while the outer walk goes on.
		tween->notification(Node::NOTIFICATION_INTERNAL_PROCESS);
	};
	steps(1, 0.25f);
	EXPECT_EQ(tween->get_runtime(), 1.0f);
	// The request made inside the walk is added at the next step.
	std::vector<std::string> log = steps(1, 0.25f);
	// Only this one line is looked for. The trace was emptied before the frame, so finding it with
	// tick 2 shows that the record began now and not during frame 1.
	EXPECT_NE(std::find(log.begin(), log.end(), "2 started :count"), log.end());
}

TEST_F(TweenTest, LeavingTheTreeStopsRecordsUntilTheyAreResumed) {
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	steps(1, 0.25f);
	root()->remove_child(tween);
	// Taking the Tween out of the tree also switches it off, so it has to be started again once it
	// is back.
	EXPECT_FALSE(tween->is_active());
	root()->add_child(tween);
	tween->start();
	// Starting the Tween does not wake the records that leaving the tree had stopped. The frame is
	// fully silent: a stopped record is not a finished one, so all_completed does not come either.
	EXPECT_EQ(steps(1, 0.25f), (std::vector<std::string>{}));
	tween->resume_all();
	// The silent frame added no time: the record goes on from 0.25 to 0.5, and without a second
	// started signal.
	EXPECT_EQ(steps(1, 0.25f), (std::vector<std::string>{ "3 t.value=0.5", "3 step :value@0.5=0.5" }));
}

TEST_F(TweenTest, ChangingTheProcessModeWhileRunningMovesTheSteps) {
	struct Case {
		Tween::TweenProcessMode from, to;
	};
	const Case cases[] = {
		{ Tween::TWEEN_PROCESS_IDLE, Tween::TWEEN_PROCESS_PHYSICS },
		{ Tween::TWEEN_PROCESS_PHYSICS, Tween::TWEEN_PROCESS_IDLE },
	};
	// One frame of the given kind, logged under the next tick.
	auto frame = [&](Tween::TweenProcessMode p_kind) {
		anim_tick()++;
		if (p_kind == Tween::TWEEN_PROCESS_IDLE) {
			tree->idle(0.25f);
		} else {
			tree->iteration(0.25f);
		}
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.from));
		tween->remove_all();
		// Set while the Tween is switched off by remove_all, so that the start below uses this
		// mode from its first frame.
		tween->set_tween_process_mode(c.from);
		ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
		tween->start();
		frame(c.from);
		// Changed with the record at 0.25. The Tween must stay active and keep that progress while
		// it moves to the other kind of frame.
		tween->set_tween_process_mode(c.to);
		EXPECT_TRUE(tween->is_active());
		// The tick runs on from row to row; setting it to 1 makes the two frames below count as 2
		// and 3 in both rows.
		anim_tick() = 1;
		trace().clear();
		// The frame of the old kind comes first and has to stay silent. If both kinds stepped the
		// Tween, the log would hold a line for tick 2 and the value would reach 0.75.
		frame(c.from);
		frame(c.to);
		EXPECT_EQ(trace(), (std::vector<std::string>{ "3 t.value=0.5", "3 step :value@0.5=0.5" }));
		// Stopping reaches the processing that now runs.
		tween->stop_all();
		EXPECT_FALSE(tween->is_active());
	}
}

TEST_F(TweenTest, QuaternionsAndColoursAreEasedComponentByComponent) {
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("turn"), Quat(), Quat(0, 0, 1, 0), 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("tint"), Color(0, 0, 0, 1), Color(1, 0.5, 0, 0), 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->seek(0.5f);
	// The default quaternion is (0, 0, 0, 1), so halfway each component is a plain mean: z is 0.5
	// and w is 0.5. Its length is about 0.71, which shows that the result is neither a rotation
	// along the arc nor normalised.
	EXPECT_EQ(target->get_turn(), Quat(0, 0, 0.5, 0.5));
	EXPECT_LT(target->get_turn().length(), 1.0f);
	// Alpha is eased like the other channels, from 1 down to 0, and so it stands at 0.5.
	EXPECT_EQ(target->get_tint(), Color(0.5, 0.25, 0, 0.5));
}

TEST_F(TweenTest, OnlyThePlaybackPropertiesAreItsOwn) {
	bool valid = false;
	// An int is accepted for the speed and reads back as the float 3, the value that the refused
	// writes below must leave in place.
	tween->set("playback/speed", 3, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(tween->get_speed_scale(), 3.0f);
	// The property names take the setter's refusal of a factor of no number.
	for (const char *name : { "playback/speed", "speed" }) {
		// Both spellings have to end in the same setter and give the same report. Plain "speed" is
		// taken too, although it is not among the names listed at the end of this test.
		SCOPED_TRACE(name);
		const NotFinite bad_factors[] = { { NAN, "nan" }, { INFINITY, "inf" } };
		for (const NotFinite &bad : bad_factors) {
			EXPECT_REPORT(tween->set(name, double(bad.value), &valid), "Condition ' !std::isfinite(p_speed) ' is true. Tween \"" + utf8(String(tween->get_path())) + "\": playback_speed is given " + bad.text + ", not a finite number; it keeps its value.");
			EXPECT_EQ(tween->get_speed_scale(), 3.0f);
		}
	}
	tween->set("playback/repeat", true, &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(tween->is_repeat());
	tween->set("playback/active", true, &valid);
	// Writing the property works like a call to start: the Tween becomes active, and reading the
	// same name gives that state back.
	EXPECT_TRUE(tween->is_active());
	EXPECT_EQ(tween->get("playback/active", &valid), Variant(true));
	EXPECT_TRUE(valid);
	// An unknown name is not the Tween's: the write is invalid and changes nothing.
	tween->set("no_such_property", 5, &valid);
	EXPECT_FALSE(valid);
	tween->get("no_such_property", &valid);
	EXPECT_FALSE(valid);

	List<PropertyInfo> props;
	tween->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		names.push_back(utf8(E->get().name));
	}
	// Its own properties come last before the object's "script".
	const std::vector<std::string> tail(names.end() - 7, names.end() - 1);
	EXPECT_EQ(tail, (std::vector<std::string>{ "repeat", "playback_process_mode", "playback_speed", "playback/active", "playback/repeat", "playback/speed" }));
}

TEST_F(TweenTest, AFinishedRecordsQueuedRemovalSparesANewerRecordWithItsUid) {
	// The step finishes record 1 and queues its removal; later in the same
	// frame a node's process empties the Tween and adds a record, which
	// gets uid 1 again. The flush at the end of the frame must not remove it.
	ASSERT_TRUE(tween->interpolate_property(target, NodePath("value"), 0, 1, 0.25f, Tween::TRANS_LINEAR, Tween::EASE_IN));
	// A frame of 0.5 against a duration of 0.25 finishes the record in the first step, which is
	// what puts its removal into the queue.
	tween->start();
	TraceNode *later = make_node("later");
	root()->add_child(later);
	later->set_process(true);
	// The log shows this node's turn after the Tween's completed signal and so still before the
	// flush. That gap, with the removal queued but not yet carried out, is what the test needs.
	later->action_on = Node::NOTIFICATION_PROCESS;
	bool added = false;
	later->action = [&](TraceNode *) {
		// The node is processed in every frame; the flag limits the exchange to the first one, or
		// the second frame would replace the new record again.
		if (!added) {
			added = true;
			EXPECT_TRUE(tween->remove_all());
			EXPECT_TRUE(tween->interpolate_property(target, NodePath("count"), 0, 10, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
			// Needed because remove_all has just switched the Tween off. The Tween's turn in this
			// frame is over, so the new record first moves in frame 2.
			EXPECT_TRUE(tween->start());
		}
	};
	EXPECT_EQ(steps(1, 0.5f), (std::vector<std::string>{ "1 t.value=0", "1 started :value", "1 t.value=1", "1 step :value@0.25=1", "1 t.value=1",
									  "1 completed :value", "later:PROCESS" }));
	ASSERT_TRUE(added);
	// The new record's duration is 1, so this value shows that it survived the flush; a removal
	// going by the uid alone would have left 0.
	EXPECT_EQ(tween->get_runtime(), 1.0f);
	EXPECT_EQ(steps(1, 0.5f), (std::vector<std::string>{ "2 t.count=0", "2 started :count", "2 t.count=5", "2 step :count@0.5=5", "later:PROCESS" }));
	// A removal asked by uid still takes the record of that uid.
	tween->_remove_by_uid(1);
	EXPECT_EQ(tween->get_runtime(), 0.0f);
	// The action refers to the local flag, so it is taken off before the test returns and the flag
	// goes out of scope.
	later->action = nullptr;
}

} // namespace
