#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_function_state.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_nodes.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_yield_nodes.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/reference.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/scene_test_util.h"
#include "support/test_os.h"
#include "visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace visual_script_test;

namespace {

class VisualScriptSuspension : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_visual_script_types();
		ClassDB::register_class<VisualScriptSuspensionEmitter>();
	}
	static void TearDownTestSuite() { unregister_visual_script_types(); }
	void SetUp() override { probe_log().clear(); }

public:
	// An object with a two-argument signal.
	class VisualScriptSuspensionEmitter : public Reference {
		TDCLASS(VisualScriptSuspensionEmitter, Reference);

	protected:
		static void _bind_methods() { ADD_SIGNAL(MethodInfo("fired", PropertyInfo(Variant::INT, "a"), PropertyInfo(Variant::INT, "b"))); }
	};
};

// Yields p_times times, then passes what it was resumed with to its output.
Ref<VisualScriptTestProbe> make_yield_probe(int p_times) {
	Ref<VisualScriptTestProbe> probe = make_probe(1, [p_times](ProbeContext &c) {
		if (c.mode == VisualScriptNodeInstance::START_MODE_RESUME_YIELD) {
			*c.outputs[0] = c.working_mem[0];
			if (c.call >= p_times) {
				return 0;
			}
		}
		Ref<VisualScriptFunctionState> state;
		state.instance();
		c.working_mem[0] = state;
		return int(VisualScriptNodeInstance::STEP_YIELD_BIT);
	});
	probe->value_outputs = 1;
	probe->working_memory = 1;
	return probe;
}

// entry(0, with argument "held") -> yield probe (1) -> return of its output (2)
Ref<VisualScript> make_yield_script(int p_times) {
	Ref<VisualScript> vs = make_function_script({ "held" });
	vs->add_node("f", 1, make_yield_probe(p_times));
	Ref<VisualScriptReturn> ret;
	ret.instance();
	ret->set_enable_return_value(true);
	vs->add_node("f", 2, ret);
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 2);
	vs->data_connect("f", 1, 0, 2, 0);
	return vs;
}

struct Suspended {
	Ref<Reference> owner;
	Ref<VisualScriptFunctionState> state;
};

Suspended start(const Ref<VisualScript> &p_script, const Variant &p_held = 0) {
	Suspended s;
	s.owner.instance();
	s.owner->set_script(p_script.get_ref_ptr());
	s.state = s.owner->call("f", p_held);
	return s;
}

TEST_F(VisualScriptSuspension, ResumeContinuesAtTheYieldingNode) {
	Suspended s = start(make_yield_script(1));
	ASSERT_TRUE(s.state.is_valid());
	EXPECT_TRUE(s.state->is_valid());
	Array args;
	args.push_back(5);
	Variant result = s.state->resume(args);
	ASSERT_EQ(result.get_type(), Variant::ARRAY);
	EXPECT_EQ(Array(result).size(), 1);
	EXPECT_EQ(Array(result)[0], Variant(5));
	EXPECT_FALSE(s.state->is_valid());
	std::vector<int> modes;
	for (const ProbeStep &p : probe_log()) {
		modes.push_back(p.mode);
	}
	EXPECT_EQ(modes, (std::vector<int>{ VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, VisualScriptNodeInstance::START_MODE_RESUME_YIELD }));

	Variant again;
	EXPECT_REPORT(again = s.state->resume(args), "Condition ' function == StringName() ' is true. returned: Variant()");
	EXPECT_EQ(again, Variant());
}

TEST_F(VisualScriptSuspension, YieldingAgainGivesANewState) {
	Suspended s = start(make_yield_script(2));
	Variant next = s.state->resume(Array());
	Ref<VisualScriptFunctionState> second = next;
	ASSERT_TRUE(second.is_valid());
	EXPECT_NE(second, s.state);
	EXPECT_FALSE(s.state->is_valid());
	EXPECT_TRUE(second->is_valid());
	Array args;
	args.push_back("last");
	Variant result = second->resume(args);
	EXPECT_EQ(Array(result)[0], Variant("last"));
}

TEST_F(VisualScriptSuspension, SignalArgumentsThenBindsResumeOnce) {
	Ref<VisualScriptSuspensionEmitter> emitter;
	emitter.instance();
	Suspended s = start(make_yield_script(1));
	Array binds;
	binds.push_back("bound");
	s.state->connect_to_signal(emitter.ptr(), "fired", binds);
	// The connection holds the state alive on its own.
	Ref<VisualScriptFunctionState> watched = s.state;
	s.state.unref();
	emitter->emit_signal("fired", 1, 2);
	EXPECT_FALSE(watched->is_valid());
	ASSERT_EQ(probe_log().size(), 2u);
	// A second emission reaches nobody: the connection was one-shot.
	emitter->emit_signal("fired", 3, 4);
	EXPECT_EQ(probe_log().size(), 2u);

	// What the resumed node read: the signal's two values, then the bind.
	Suspended t = start(make_yield_script(1));
	Variant a = 1, b = 2, bound = "bound", state = t.state;
	const Variant *args[4] = { &a, &b, &bound, &state };
	Variant::CallError ce;
	Variant result = t.state->_signal_callback(args, 4, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	Array got = result;
	ASSERT_EQ(got.size(), 3);
	EXPECT_EQ(got[0], Variant(1));
	EXPECT_EQ(got[1], Variant(2));
	EXPECT_EQ(got[2], Variant("bound"));
}

TEST_F(VisualScriptSuspension, SignalCallbackRefusesWhatIsNotAState) {
	Suspended s = start(make_yield_script(1));
	Variant::CallError ce;
	s.state->_signal_callback(nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 1);
	Variant one = 1;
	const Variant *args[1] = { &one };
	s.state->_signal_callback(args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(ce.expected, Variant::OBJECT);
	EXPECT_TRUE(s.state->is_valid());
}

// A state dropped without resuming releases what the suspended frame held;
// nothing runs.
TEST_F(VisualScriptSuspension, DroppedStateReleasesTheFrame) {
	Ref<Reference> held;
	held.instance();
	int before = held->reference_get_count();
	{
		Suspended s = start(make_yield_script(1), held);
		EXPECT_GT(held->reference_get_count(), before);
	}
	EXPECT_EQ(held->reference_get_count(), before);
	EXPECT_EQ(probe_log().size(), 1u);
}

// A state whose object is gone refuses, and stays valid.
TEST_F(VisualScriptSuspension, StateOfAFreedOwnerRefuses) {
	Suspended s = start(make_yield_script(1));
	Ref<VisualScriptFunctionState> state = s.state;
	s.owner.unref();
	::tandu_test::ReportCapture capture;
	EXPECT_EQ(state->resume(Array()), Variant());
	EXPECT_EQ(capture.messages().size(), 1u);
	EXPECT_TRUE(state->is_valid());
}

// Suspension moves a frame's variants by a byte copy: every type stays
// valid at its new address and is destroyed from there only.
TEST_F(VisualScriptSuspension, VariantsSurviveAByteMove) {
	std::vector<Variant> expected;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		Variant::CallError ce;
		expected.push_back(Variant::construct(Variant::Type(t), nullptr, 0, ce));
	}
	expected[Variant::STRING] = "a string long enough to live on the heap";
	Array arr;
	arr.push_back(1);
	expected[Variant::ARRAY] = arr;
	Dictionary dict;
	dict["k"] = "v";
	expected[Variant::DICTIONARY] = dict;
	Ref<Reference> ref;
	ref.instance();
	expected[Variant::OBJECT] = ref;
	expected[Variant::TRANSFORM] = Transform(Basis(Vector3(0, 1, 0), 0.5), Vector3(1, 2, 3));
	expected[Variant::NODE_PATH] = NodePath("a/b:c");
	int count = int(expected.size());

	std::vector<uint8_t> from(count * sizeof(Variant)), to(count * sizeof(Variant));
	Variant *src = (Variant *)from.data();
	for (int i = 0; i < count; i++) {
		memnew_placement(&src[i], Variant(expected[i]));
	}
	memcpy(to.data(), from.data(), from.size());
	memset(from.data(), 0xA5, from.size());
	Variant *dst = (Variant *)to.data();
	for (int i = 0; i < count; i++) {
		EXPECT_EQ(dst[i].get_type(), Variant::Type(i));
		EXPECT_TRUE(dst[i] == expected[i]) << Variant::get_type_name(Variant::Type(i)).utf8().get_data();
		dst[i].~Variant();
	}
	EXPECT_EQ(ref->reference_get_count(), 2);
}

} // namespace

namespace {

// A yield signal node waits for an object's signal and passes its values on.
TEST_F(VisualScriptSuspension, YieldSignalNodeWaitsForTheSignalAndPassesItsValues) {
	Ref<VisualScriptSuspension::VisualScriptSuspensionEmitter> emitter;
	emitter.instance();
	Ref<VisualScript> vs = make_function_script();
	vs->add_variable("got", 0);
	Ref<VisualScriptYieldSignal> wait;
	wait.instance();
	wait->set_call_mode(VisualScriptYieldSignal::CALL_MODE_INSTANCE);
	wait->set_base_type("VisualScriptSuspensionEmitter");
	wait->set_signal("fired");
	ASSERT_EQ(wait->get_input_value_port_count(), 1);
	ASSERT_EQ(wait->get_output_value_port_count(), 2);
	EXPECT_EQ(wait->get_output_value_port_info(1).name, "b");
	wait->set_default_input_value(0, emitter);
	Ref<VisualScriptVariableSet> set;
	set.instance();
	set->set_variable("got");
	vs->add_node("f", 1, wait);
	vs->add_node("f", 2, set);
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 2);
	vs->data_connect("f", 1, 1, 2, 0);

	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	Ref<VisualScriptFunctionState> state = owner->call("f");
	ASSERT_TRUE(state.is_valid());
	EXPECT_EQ(owner->get("got"), Variant(0));
	emitter->emit_signal("fired", 3, 9);
	EXPECT_EQ(owner->get("got"), Variant(9));
	EXPECT_FALSE(state->is_valid());

	// Without an instance on its input the node fails.
	wait->set_default_input_value(0, Variant());
	Ref<Reference> other;
	other.instance();
	other->set_script(vs.get_ref_ptr());
	::tandu_test::ReportCapture capture;
	other->call("f");
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Supplied instance input is null." });
}

TEST_F(VisualScriptSuspension, YieldNodesNameTheirWait) {
	Ref<VisualScriptNode> wait = VisualScriptLanguage::get_singleton()->create_node_from_name("functions/wait/wait_time");
	ASSERT_TRUE(wait.is_valid());
	EXPECT_EQ(wait->get_text(), "1 sec(s)");
	Ref<VisualScriptYield> half = wait;
	half->set_wait_time(0.5);
	EXPECT_EQ(half->get_text(), "0.5 sec(s)");
	EXPECT_EQ(half->get_caption(), "Wait");
	half->set_yield_mode(VisualScriptYield::YIELD_FRAME);
	EXPECT_EQ(half->get_text(), "Next Frame");
	Ref<VisualScriptYield> to_caller = VisualScriptLanguage::get_singleton()->create_node_from_name("functions/yield");
	EXPECT_EQ(to_caller->get_caption(), "Yield");

	// Outside a scene tree the frame and time waits fail.
	Ref<VisualScript> vs = make_function_script();
	vs->add_node("f", 1, half);
	vs->sequence_connect("f", 0, 0, 1);
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	::tandu_test::ReportCapture capture;
	owner->call("f");
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Main Loop is not SceneTree" });
}

} // namespace

namespace {

// Two waits in a row on the same signal each wake once: the first emission
// moves the flow to the second wait, the second emission past it.
TEST_F(VisualScriptSuspension, TwoWaitsInARowEachWakeOnce) {
	Ref<VisualScriptSuspension::VisualScriptSuspensionEmitter> emitter;
	emitter.instance();
	Ref<VisualScript> vs = make_function_script();
	vs->add_variable("stage", 0);
	for (int i = 0; i < 2; i++) {
		Ref<VisualScriptYieldSignal> wait;
		wait.instance();
		wait->set_call_mode(VisualScriptYieldSignal::CALL_MODE_INSTANCE);
		wait->set_base_type("VisualScriptSuspensionEmitter");
		wait->set_signal("fired");
		wait->set_default_input_value(0, emitter);
		Ref<VisualScriptVariableSet> set;
		set.instance();
		set->set_variable("stage");
		set->set_default_input_value(0, i + 1);
		vs->add_node("f", 1 + 2 * i, wait);
		vs->add_node("f", 2 + 2 * i, set);
		vs->sequence_connect("f", 2 * i, 0, 1 + 2 * i);
		vs->sequence_connect("f", 1 + 2 * i, 0, 2 + 2 * i);
	}
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	owner->call("f");
	EXPECT_EQ(owner->get("stage"), Variant(0));
	emitter->emit_signal("fired", 1, 2);
	EXPECT_EQ(owner->get("stage"), Variant(1));
	emitter->emit_signal("fired", 1, 2);
	EXPECT_EQ(owner->get("stage"), Variant(2));
	emitter->emit_signal("fired", 1, 2);
	EXPECT_EQ(owner->get("stage"), Variant(2));
}

} // namespace

namespace {

// A call waiting on a signal that can no longer come (its source freed or
// its connection taken off, or the scene tree gone while the call waits on
// its next frame or one of its timers) lets go at once of what its frame
// held, though its state may still be kept: by the caller, or by the
// call's own owner, whom the frame holds in turn (a cycle nothing else
// breaks). Nothing of the call runs, and a resume by hand later is refused
// as for a spent state.
TEST_F(VisualScriptSuspension, ACallWhoseSignalCanNoLongerComeLetsGoOfItsFrame) {
	enum Wait {
		NODE_SIGNAL,
		TIMER,
		IDLE_FRAME,
		PHYSICS_FRAME,
	};
	enum Gone {
		SOURCE_FREED,
		DISCONNECTED,
		TREE_FREED,
	};
	struct Case {
		const char *name;
		Wait wait;
		Gone gone;
		bool owner_keeps; // The state kept only in a member of its owner.
	};
	const Case cases[] = {
		{ "a node's signal, the node freed", NODE_SIGNAL, SOURCE_FREED, false },
		{ "a node's signal, disconnected", NODE_SIGNAL, DISCONNECTED, false },
		{ "a node's signal, the node freed, the state kept by its owner", NODE_SIGNAL, SOURCE_FREED, true },
		{ "a node's signal, disconnected, the state kept by its owner", NODE_SIGNAL, DISCONNECTED, true },
		{ "a timer, the tree freed", TIMER, TREE_FREED, false },
		{ "a timer, the tree freed, the state kept by its owner", TIMER, TREE_FREED, true },
		{ "the next frame, the tree freed", IDLE_FRAME, TREE_FREED, false },
		{ "the next physics frame, the tree freed, the state kept by its owner", PHYSICS_FRAME, TREE_FREED, true },
	};
	::tandu_test::ensure_scene_types();
	::tandu_test::ScopedOS<::tandu_test::TestOS> os;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		probe_log().clear();
		::tandu_test::ReportCapture capture;
		SceneTree *tree = memnew(SceneTree);
		tree->init();
		os.os.set_test_main_loop(tree);
		Node *source = memnew(Node);
		source->add_user_signal(MethodInfo("hit"));

		// entry(0, with argument "held") -> wait (1) -> probe (2)
		Ref<VisualScript> vs = make_function_script({ "held" });
		vs->add_variable("pending");
		if (c.wait == NODE_SIGNAL) {
			Ref<VisualScriptYieldSignal> wait;
			wait.instance();
			wait->set_call_mode(VisualScriptYieldSignal::CALL_MODE_INSTANCE);
			wait->set_base_type("Node");
			wait->set_signal("hit");
			wait->set_default_input_value(0, source);
			vs->add_node("f", 1, wait);
		} else {
			Ref<VisualScriptYield> wait;
			wait.instance();
			const VisualScriptYield::YieldMode modes[] = { VisualScriptYield::YIELD_WAIT, VisualScriptYield::YIELD_FRAME, VisualScriptYield::YIELD_PHYSICS_FRAME };
			wait->set_yield_mode(modes[c.wait - TIMER]);
			wait->set_wait_time(1000);
			vs->add_node("f", 1, wait);
		}
		vs->add_node("f", 2, make_probe(1));
		vs->sequence_connect("f", 0, 0, 1);
		vs->sequence_connect("f", 1, 0, 2);

		Ref<Reference> token;
		token.instance();
		Ref<Reference> owner;
		owner.instance();
		owner->set_script(vs.get_ref_ptr());
		const ObjectID owner_id = owner->get_instance_id();
		Ref<VisualScriptFunctionState> state;
		if (c.owner_keeps) {
			// The frame holds the owner, the owner the state.
			{
				Array held;
				held.push_back(token);
				held.push_back(owner);
				owner->set("pending", owner->call("f", held));
			}
			ASSERT_TRUE(Ref<VisualScriptFunctionState>(owner->get("pending")).is_valid());
			owner.unref();
		} else {
			state = owner->call("f", token);
			ASSERT_TRUE(state.is_valid());
		}
		// The frame holds the token (once or more).
		EXPECT_GT(token->reference_get_count(), 1);
		if (c.wait == NODE_SIGNAL || c.wait == TIMER) {
			// Frames go by without the signal (a frame wait would go on).
			tree->iteration(0.25);
			tree->idle(0.25);
			EXPECT_EQ(probe_log().size(), 0u);
		}

		switch (c.gone) {
			case SOURCE_FREED:
				memdelete(source);
				source = nullptr;
				break;
			case DISCONNECTED: {
				List<Object::Connection> connections;
				source->get_signal_connection_list("hit", &connections);
				ASSERT_EQ(connections.size(), 1);
				source->disconnect("hit", connections.front()->get().target, connections.front()->get().method);
			} break;
			case TREE_FREED:
				tree->finish();
				os.os.set_test_main_loop(nullptr);
				memdelete(tree);
				tree = nullptr;
				MessageQueue::get_singleton()->flush();
				break;
		}
		// Nothing ran on, and nothing the frame held is kept.
		EXPECT_EQ(probe_log().size(), 0u);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		EXPECT_EQ(token->reference_get_count(), 1);
		if (c.owner_keeps) {
			EXPECT_EQ(ObjectDB::get_instance(owner_id), nullptr);
		} else {
			EXPECT_FALSE(state->is_valid());
			Variant again;
			EXPECT_REPORT(again = state->resume(Array()), "Condition ' function == StringName() ' is true. returned: Variant()");
			EXPECT_EQ(again, Variant());
			EXPECT_EQ(probe_log().size(), 0u);
		}
		state.unref();
		EXPECT_EQ(token->reference_get_count(), 1);
		if (source) {
			memdelete(source);
		}
		if (tree) {
			tree->finish();
			os.os.set_test_main_loop(nullptr);
			memdelete(tree);
		}
	}
}

} // namespace

namespace {

// A resumed call whose frame held the last count of its own owner ends
// cleanly: the owner, and the instance the call ran on with it, go as the
// frame's values are destroyed, after the call's last use of them.
TEST_F(VisualScriptSuspension, AResumedCallWhoseFrameHeldItsOwnerLastEndsCleanly) {
	struct Case {
		const char *name;
		bool by_signal;
	};
	const Case cases[] = {
		{ "resumed by hand", false },
		{ "resumed by the signal", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		probe_log().clear();
		::tandu_test::ReportCapture capture;
		Ref<VisualScriptSuspensionEmitter> emitter;
		emitter.instance();
		Ref<Reference> token;
		token.instance();
		Ref<VisualScriptFunctionState> state;
		ObjectID owner_id = 0;
		{
			Ref<Reference> owner;
			owner.instance();
			owner->set_script(make_yield_script(1).get_ref_ptr());
			owner_id = owner->get_instance_id();
			Array held;
			held.push_back(token);
			held.push_back(owner);
			Ref<VisualScriptFunctionState> suspended = owner->call("f", held);
			ASSERT_TRUE(suspended.is_valid());
			if (c.by_signal) {
				suspended->connect_to_signal(emitter.ptr(), "fired", Array());
			} else {
				state = suspended;
			}
		}
		ASSERT_NE(ObjectDB::get_instance(owner_id), nullptr);
		if (c.by_signal) {
			emitter->emit_signal("fired", 1, 2);
		} else {
			state->resume(Array());
			EXPECT_FALSE(state->is_valid());
		}
		EXPECT_EQ(probe_log().size(), 2u);
		EXPECT_EQ(ObjectDB::get_instance(owner_id), nullptr);
		EXPECT_EQ(token->reference_get_count(), 1);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
	}
}

} // namespace
