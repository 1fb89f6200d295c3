#include "core/class_db.h"
#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/viewport.h"
#include "scene/scene_test_util.h"

#include "rovozazu_scene_suite.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

// Calls suspended by yield and resumed later, by hand or by a signal, when
// what they ran on went meanwhile or goes while they run.

// Named, as the test batch builds this file together with the others.
namespace suspended_call_test {

class ROVozazuSuspendedCall : public ::tandu_test::ROVozazuSceneSuite {};

Ref<ROVozazu> compiled_script(const char *p_source) {
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(String::utf8(p_source));
	if (script->reload() != OK) {
		return Ref<ROVozazu>();
	}
	return script;
}

// A plain object carrying a script that only the object holds.
Object *scripted_object(const char *p_source, ObjectID *r_script_id = nullptr) {
	Ref<ROVozazu> script = compiled_script(p_source);
	if (script.is_null()) {
		return nullptr;
	}
	if (r_script_id) {
		*r_script_id = script->get_instance_id();
	}
	Object *obj = ClassDB::instance("Object");
	obj->set_script(script.get_ref_ptr());
	return obj;
}

// An object with a signal "hit", standing for a timer or a button that
// outlives the object whose call waits on it.
Object *make_emitter() {
	Object *emitter = ClassDB::instance("Object");
	emitter->add_user_signal(MethodInfo("hit"));
	return emitter;
}

Variant call_on(Object *p_obj, const char *p_method, const std::vector<Variant> &p_args) {
	std::vector<const Variant *> args;
	for (const Variant &v : p_args) {
		args.push_back(&v);
	}
	Variant::CallError ce;
	ScriptInstance *si = p_obj->get_script_instance();
	if (!si) {
		return Variant();
	}
	return si->call(p_method, args.data(), int(args.size()), ce);
}

// Whether the state's call can still go on: the extended check, which asks
// after the instance the call ran on as well as its function.
bool state_valid(const Variant &p_state) {
	return bool(const_cast<Variant &>(p_state).call("is_valid", true));
}

std::string refused_text(const char *p_function) {
	return std::string("Resumed function '") + p_function + "' after yield, but its class or instance is gone.";
}

// A call whose object was freed while it waited is not run on: resumed by
// hand, any number of times, or by the signal it waits for, it answers nil
// with no report and the state stays as it was (valid but for the extended
// check, its frame kept) until it is itself dropped.
TEST_F(ROVozazuSuspendedCall, AResumeAfterTheOwnerWasFreedAnswersNilSilentlyAndLeavesTheState) {
	struct Case {
		const char *name;
		bool by_signal;
		int resumes; // By hand, after the signal if any.
	};
	const Case cases[] = {
		{ "resumed by hand", false, 1 },
		{ "resumed by hand three times", false, 3 },
		{ "resumed by the signal", true, 0 },
		{ "resumed by the signal, then by hand", true, 2 },
		{ "never resumed", false, 0 },
	};
	const char *source = "extends Object\nvar m = 1\nfunc wait(token, emitter):\n\tif emitter:\n\t\tyield(emitter, \"hit\")\n\telse:\n\t\tyield()\n\tm = token\n\tprint(\"ran on\")\n\treturn 1\n";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		::tandu_test::ReportCapture capture;
		Object *emitter = make_emitter();
		Object *obj = scripted_object(source);
		ASSERT_TRUE(obj);
		Ref<Reference> token;
		token.instance();
		Variant state = call_on(obj, "wait", { token, c.by_signal ? Variant(emitter) : Variant() });
		ASSERT_TRUE(Object::cast_to<ROVozazuFunctionState>(state));
		memdelete(obj);
		EXPECT_FALSE(state_valid(state));
		EXPECT_TRUE(bool(state.call("is_valid")));

		if (c.by_signal) {
			emitter->emit_signal("hit");
		}
		for (int i = 0; i < c.resumes; i++) {
			EXPECT_EQ(state.call("resume", 5), Variant());
		}
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		EXPECT_EQ(capture.printed, "");
		// Unchanged: the frame still holds what the call held.
		EXPECT_TRUE(bool(state.call("is_valid")));
		EXPECT_FALSE(state_valid(state));
		EXPECT_EQ(token->reference_get_count(), 2);
		state = Variant();
		EXPECT_EQ(token->reference_get_count(), 1);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		memdelete(emitter);
	}
}

// A call whose instance went while it waited though its object stays (the
// script taken off the owner or set on it anew) is not run on: resumed by
// hand or by the signal it waits for, it is refused with an error naming
// the function, and the state lets go of what it held (its frame, the
// script) at once rather than when it is itself freed.
TEST_F(ROVozazuSuspendedCall, AResumeAfterTheInstanceWentIsRefusedAndLetsGo) {
	enum How {
		SCRIPT_TAKEN_OFF,
		SCRIPT_SET_ANEW,
	};
	struct Case {
		const char *name;
		How how;
		bool by_signal;
	};
	const Case cases[] = {
		{ "script taken off, resumed by hand", SCRIPT_TAKEN_OFF, false },
		{ "script taken off, resumed by the signal", SCRIPT_TAKEN_OFF, true },
		{ "script set anew, resumed by hand", SCRIPT_SET_ANEW, false },
		{ "script set anew, resumed by the signal", SCRIPT_SET_ANEW, true },
	};
	const char *source = "extends Object\nvar m = 1\nfunc wait(token, emitter):\n\tif emitter:\n\t\tyield(emitter, \"hit\")\n\telse:\n\t\tyield()\n\tm = token\n\tprint(\"ran on\")\n\treturn 1\n";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		::tandu_test::ReportCapture capture;
		Object *emitter = make_emitter();
		ObjectID script_id = 0;
		Object *obj = scripted_object(source, &script_id);
		ASSERT_TRUE(obj);
		const ObjectID id = obj->get_instance_id();
		Ref<Reference> token;
		token.instance();
		Variant state = call_on(obj, "wait", { token, c.by_signal ? Variant(emitter) : Variant() });
		ASSERT_TRUE(Object::cast_to<ROVozazuFunctionState>(state));
		EXPECT_TRUE(state_valid(state));
		EXPECT_EQ(token->reference_get_count(), 2);

		{
			// The state keeps the script while it waits.
			Ref<ROVozazu> script = Ref<ROVozazu>(Object::cast_to<ROVozazu>(ObjectDB::get_instance(script_id)));
			ASSERT_TRUE(script.is_valid());
			obj->set_script(RefPtr());
			if (c.how == SCRIPT_SET_ANEW) {
				obj->set_script(script.get_ref_ptr());
			}
		}
		EXPECT_FALSE(state_valid(state));
		// Without the extended check only the function is asked after.
		EXPECT_TRUE(bool(state.call("is_valid")));

		if (c.by_signal) {
			emitter->emit_signal("hit");
		} else {
			EXPECT_EQ(state.call("resume"), Variant());
		}
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ refused_text("wait") });
		EXPECT_EQ(capture.printed, "");
		EXPECT_FALSE(state_valid(state));
		// The state still exists here: what it held went with the refusal.
		EXPECT_EQ(token->reference_get_count(), 1);
		if (c.how == SCRIPT_SET_ANEW) {
			EXPECT_EQ(obj->get("m"), Variant(1));
		} else {
			EXPECT_EQ(ObjectDB::get_instance(script_id), nullptr);
		}
		if (ObjectDB::get_instance(id)) {
			memdelete(obj);
		}
		memdelete(emitter);
	}
}

// A resumed call whose instance a call out frees goes on without it, as a
// call that was never suspended does: a later self call or member use is
// refused with an error, and a yield after it hands back a state that is
// not valid. An instance of another object freed meanwhile leaves the
// call's own instance in use.
TEST_F(ROVozazuSuspendedCall, AResumedCallWhoseInstanceACallOutFreesGoesOnWithoutIt) {
	enum Result {
		SEVEN,
		NOTHING,
		STATE,
	};
	struct Case {
		const char *name;
		const char *how; // What _a does.
		bool by_signal;
		const char *after; // What run() does after _a.
		Result result; // Of a resume by hand.
		bool owner_freed;
		bool instance_kept;
		const char *message; // The one report, or null.
	};
	const char *gone_call = "Attempt to call function '_b' after the instance was freed while its function ran.";
	const char *gone_member = "Member access after the instance was freed while its function ran.";
	const Case cases[] = {
		{ "free, then a self call", "free()", false, "_b()", SEVEN, true, false, gone_call },
		{ "free from the signal's call, then a self call", "free()", true, "_b()", SEVEN, true, false, gone_call },
		{ "script change, then a member write", "set_script(null)", false, "m = 2", NOTHING, false, false, gone_member },
		{ "script change from the signal's call, then a member write", "set_script(null)", true, "m = 2", NOTHING, false, false, gone_member },
		{ "another object's script change", "other.set_script(null)", false, "m = 2", SEVEN, false, true, nullptr },
		{ "another object freed from the signal's call", "other.free()", true, "m = 2", SEVEN, false, true, nullptr },
		{ "free, then another yield", "free()", false, "yield()", STATE, true, false, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string source = std::string("extends Object\nvar m = 1\nfunc run(other, emitter):\n\tif emitter:\n\t\tyield(emitter, \"hit\")\n\telse:\n\t\tyield()\n\t_a(other)\n\t") + c.after + "\n\treturn 7\nfunc _a(other):\n\t" + c.how + "\nfunc _b():\n\tpass\n";
		::tandu_test::ReportCapture capture;
		Object *emitter = make_emitter();
		Object *other = scripted_object("extends Object\nvar x = 0\n");
		ASSERT_TRUE(other);
		const ObjectID other_id = other->get_instance_id();
		Object *obj = scripted_object(source.c_str());
		ASSERT_TRUE(obj);
		const ObjectID id = obj->get_instance_id();
		Variant state = call_on(obj, "run", { other, c.by_signal ? Variant(emitter) : Variant() });
		ASSERT_TRUE(Object::cast_to<ROVozazuFunctionState>(state));
		Variant result;
		if (c.by_signal) {
			emitter->emit_signal("hit");
		} else {
			result = state.call("resume");
		}
		std::vector<std::string> expected;
		if (c.message) {
			expected.push_back(c.message);
		}
		EXPECT_EQ(capture.messages(), expected);
		if (!c.by_signal) {
			switch (c.result) {
				case SEVEN:
					EXPECT_EQ(result, Variant(7));
					break;
				case NOTHING:
					EXPECT_EQ(result, Variant());
					break;
				case STATE: {
					// Suspended again without its instance: not valid, and a
					// resume is refused.
					ASSERT_TRUE(Object::cast_to<ROVozazuFunctionState>(result));
					EXPECT_FALSE(state_valid(result));
					EXPECT_EQ(result.call("resume"), Variant());
					EXPECT_EQ(capture.messages(), std::vector<std::string>{ refused_text("run") });
				} break;
			}
		}
		Object *still = ObjectDB::get_instance(id);
		EXPECT_EQ(still == nullptr, c.owner_freed);
		if (still) {
			EXPECT_EQ(still->get_script_instance() != nullptr, c.instance_kept);
			if (c.instance_kept) {
				EXPECT_EQ(still->get("m"), Variant(2));
			}
			memdelete(still);
		}
		if (Object *o = ObjectDB::get_instance(other_id)) {
			memdelete(o);
		}
		memdelete(emitter);
	}
}

// A function waiting on another function's state (yield on its "completed")
// goes on when the other completes; where either one's object was freed,
// the one that would run on it goes no further, silently, and neither state
// keeps the other (nor what their frames held) once it can no longer go on.
TEST_F(ROVozazuSuspendedCall, AChainOfSuspendedCallsEndsCleanlyWhereAnInstanceWent) {
	enum Freed {
		NONE,
		WAITER, // The owner of the function waiting on the other.
		WAITED, // The owner of the function waited on.
		BOTH, // One object runs both functions.
	};
	struct Case {
		const char *name;
		Freed freed;
		const char *printed;
	};
	const Case cases[] = {
		{ "nothing freed", NONE, "b goes on\na got 4\n" },
		{ "the waiter's owner freed", WAITER, "b goes on\n" },
		{ "the waited one's owner freed", WAITED, "" },
		{ "the one owner of both freed", BOTH, "" },
	};
	const char *source = "extends Object\nfunc a(emitter, token, other):\n\tvar r = yield(other.b(emitter), \"completed\")\n\tprint(\"a got \", r)\n\treturn r\nfunc b(emitter):\n\tyield(emitter, \"hit\")\n\tprint(\"b goes on\")\n\treturn 4\n";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		::tandu_test::ReportCapture capture;
		Object *emitter = make_emitter();
		Object *waiter = scripted_object(source);
		ASSERT_TRUE(waiter);
		Object *waited = c.freed == BOTH ? waiter : scripted_object(source);
		ASSERT_TRUE(waited);
		const ObjectID waiter_id = waiter->get_instance_id();
		const ObjectID waited_id = waited->get_instance_id();
		Ref<Reference> token;
		token.instance();
		Variant state = call_on(waiter, "a", { emitter, token, waited });
		ASSERT_TRUE(Object::cast_to<ROVozazuFunctionState>(state));
		EXPECT_EQ(token->reference_get_count(), 2);
		if (c.freed == WAITER || c.freed == BOTH) {
			memdelete(waiter);
		}
		if (c.freed == WAITED) {
			memdelete(waited);
		}
		emitter->emit_signal("hit");
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		EXPECT_EQ(capture.printed, c.printed);
		// Once the test lets go of the waiter's state, nothing holds its
		// frame: no count of the token is left behind in a cycle of states.
		state = Variant();
		EXPECT_EQ(token->reference_get_count(), 1);
		if (Object *o = ObjectDB::get_instance(waiter_id)) {
			memdelete(o);
		}
		if (Object *o = ObjectDB::get_instance(waited_id)) {
			memdelete(o);
		}
		memdelete(emitter);
	}
}

// A call waiting on a signal can only go on by that signal. Once its
// connection goes without the signal (the emitter freed, or the connection
// taken off), the state lets go of all it held at once (its frame, the
// script), and so does every call waiting on it to complete; a resume by
// hand afterwards is refused as for a state already used. A waiter and the
// call it waits on hold each other, so without this neither would ever go.
TEST_F(ROVozazuSuspendedCall, ACallWhoseSignalCanNoLongerComeLetsGoOfWhatItHeld) {
	enum Shape {
		LONE, // wait(): waits on the emitter.
		CHAIN, // a(): waits on b(), which waits on the emitter.
		CHAIN_WENT_ON, // a() on b(), which went on once and waits on a second emitter.
	};
	enum Gone {
		EMITTER_FREED,
		DISCONNECTED, // The emitter's connections to the state taken off by hand.
	};
	struct Case {
		const char *name;
		Shape shape;
		Gone gone;
		bool state_kept; // The test still holds the first state when the signal goes.
	};
	const Case cases[] = {
		{ "a lone call, its emitter freed", LONE, EMITTER_FREED, true },
		{ "a lone call, disconnected", LONE, DISCONNECTED, true },
		{ "a chain, the waited call's emitter freed", CHAIN, EMITTER_FREED, true },
		{ "a chain left to itself, the waited call's emitter freed", CHAIN, EMITTER_FREED, false },
		{ "a chain left to itself, the waited call disconnected", CHAIN, DISCONNECTED, false },
		{ "a chain whose waited call went on once, its second emitter freed", CHAIN_WENT_ON, EMITTER_FREED, true },
		{ "a chain left to itself whose waited call went on once, its second emitter freed", CHAIN_WENT_ON, EMITTER_FREED, false },
	};
	const char *source = "extends Object\n"
						 "func wait(emitter, token):\n\tyield(emitter, \"hit\")\n\tprint(\"wait goes on\")\n"
						 "func a(first, second, token):\n\tvar r = yield(b(first, second), \"completed\")\n\tprint(\"a got \", r)\n\treturn r\n"
						 "func b(first, second):\n\tyield(first, \"hit\")\n\tif second:\n\t\tyield(second, \"hit\")\n\tprint(\"b goes on\")\n\treturn 4\n";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		::tandu_test::ReportCapture capture;
		Object *first = make_emitter();
		Object *second = c.shape == CHAIN_WENT_ON ? make_emitter() : nullptr;
		Object *obj = scripted_object(source);
		ASSERT_TRUE(obj);
		Ref<Reference> token;
		token.instance();
		Variant state = c.shape == LONE ? call_on(obj, "wait", { first, token }) : call_on(obj, "a", { first, second ? Variant(second) : Variant(), token });
		ASSERT_TRUE(Object::cast_to<ROVozazuFunctionState>(state));
		EXPECT_EQ(token->reference_get_count(), 2);
		Object *gone = first;
		if (c.shape == CHAIN_WENT_ON) {
			first->emit_signal("hit");
			gone = second;
		}
		EXPECT_EQ(token->reference_get_count(), 2);
		if (!c.state_kept) {
			state = Variant();
		}
		if (c.gone == EMITTER_FREED) {
			memdelete(gone);
			if (gone == first) {
				first = nullptr;
			} else {
				second = nullptr;
			}
		} else {
			List<Object::Connection> connections;
			gone->get_signal_connection_list("hit", &connections);
			ASSERT_EQ(connections.size(), 1);
			gone->disconnect("hit", connections.front()->get().target, connections.front()->get().method);
		}
		// Nothing ran on, and nothing the calls held is kept.
		EXPECT_EQ(capture.printed, "");
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		EXPECT_EQ(token->reference_get_count(), 1);
		if (c.state_kept) {
			EXPECT_FALSE(state_valid(state));
			EXPECT_EQ(state.call("resume"), Variant());
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Condition ' !function ' is true. returned: Variant()" });
			EXPECT_EQ(capture.printed, "");
		}
		state = Variant();
		EXPECT_EQ(token->reference_get_count(), 1);
		memdelete(obj);
		if (first) {
			memdelete(first);
		}
		if (second) {
			memdelete(second);
		}
	}
}

// A call waiting on the scene tree (one of its timers, or one of its own
// signals) waits for good once the tree goes: a timer the tree no longer
// counts never times out. With the tree, such a call lets go of its frame
// and its script, and so does a call waiting on it; nothing of it runs.
TEST_F(ROVozazuSuspendedCall, ACallWaitingOnTheTreeLetsGoWhenTheTreeGoes) {
	struct Case {
		const char *name;
		const char *call;
		double seconds;
	};
	const double infinity = std::numeric_limits<double>::infinity();
	const Case cases[] = {
		{ "a timer that never fires", "wait_timer", infinity },
		{ "a timer still counting", "wait_timer", 1000 },
		{ "a call waiting on a timer that never fires", "wait_chain", infinity },
		{ "a call waiting on a timer still counting", "wait_chain", 1000 },
		{ "a tree signal", "wait_signal", 0 },
		{ "a call waiting on a tree signal", "wait_signal_chain", 0 },
	};
	const char *source = "extends Node\n"
						 "func wait_timer(seconds, token):\n\tyield(get_tree().create_timer(seconds), \"timeout\")\n\tprint(\"timer went\")\n"
						 "func wait_chain(seconds, token):\n\tyield(wait_timer(seconds, null), \"completed\")\n\tprint(\"chain went\")\n"
						 "func wait_signal(seconds, token):\n\tyield(get_tree(), \"connected_to_server\")\n\tprint(\"signal went\")\n"
						 "func wait_signal_chain(seconds, token):\n\tyield(wait_signal(seconds, null), \"completed\")\n\tprint(\"chain went\")\n";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		::tandu_test::ReportCapture capture;
		SceneTree *tree = memnew(SceneTree);
		tree->init();
		ObjectID script_id = 0;
		ObjectID timer_id = 0;
		Ref<Reference> token;
		token.instance();
		{
			Ref<ROVozazu> script = compiled_script(source);
			ASSERT_TRUE(script.is_valid());
			script_id = script->get_instance_id();
			Node *node = memnew(Node);
			node->set_script(script.get_ref_ptr());
			tree->get_root()->add_child(node);
			Variant state = call_on(node, c.call, { c.seconds, token });
			ASSERT_TRUE(Object::cast_to<ROVozazuFunctionState>(state));
			List<Object::Connection> waits;
			Object::cast_to<ROVozazuFunctionState>(state)->get_signals_connected_to_this(&waits);
			ASSERT_EQ(waits.size(), 1);
			if (Object::cast_to<SceneTreeTimer>(waits.front()->get().source)) {
				timer_id = waits.front()->get().source->get_instance_id();
			}
		}
		for (int i = 0; i < 3; i++) {
			tree->iteration(0.25);
			tree->idle(0.25);
		}
		EXPECT_EQ(capture.printed, "");
		EXPECT_EQ(token->reference_get_count(), 2);
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(capture.printed, "");
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		EXPECT_EQ(token->reference_get_count(), 1);
		EXPECT_EQ(ObjectDB::get_instance(script_id), nullptr);
		if (timer_id) {
			EXPECT_EQ(ObjectDB::get_instance(timer_id), nullptr);
		}
	}
}

// A state keeps what its call needs for as long as the call runs: the
// script of a function with no instance, which the caller dropped while it
// waited, and the state itself, which the resumed call may drop (the member
// that held it cleared) before it returns. A resume from inside the running
// call is refused, as it would run the frame in use a second time.
TEST_F(ROVozazuSuspendedCall, AStateKeepsWhatItsCallNeedsWhileItRuns) {
	struct Case {
		const char *name;
		const char *source;
		bool static_call; // gen() called on the script, else run() on an object.
		Variant result;
		const char *message; // The one report, or null.
	};
	const Case cases[] = {
		{ "the script of a static function dropped while it waits", "extends Object\nstatic func gen():\n\tyield()\n\treturn 3\n", true, 3, nullptr },
		{ "the state dropped by its own resumed call", "extends Object\nvar s\nfunc gen():\n\tyield()\n\ts = null\n\tvar filler = [1, 2, 3]\n\treturn filler.size()\nfunc hold():\n\ts = gen()\nfunc run():\n\thold()\n\treturn s.resume()\n", false, 3, nullptr },
		{ "the state resumed by its own resumed call", "extends Object\nvar s\nfunc gen():\n\tyield()\n\tvar again = s.resume()\n\treturn again == null\nfunc run():\n\ts = gen()\n\treturn s.resume()\n", false, true, "Resumed function 'gen' after yield, but its call is still running." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		::tandu_test::ReportCapture capture;
		Variant result;
		if (c.static_call) {
			ObjectID script_id = 0;
			Variant state;
			{
				Ref<ROVozazu> script = compiled_script(c.source);
				ASSERT_TRUE(script.is_valid());
				script_id = script->get_instance_id();
				Variant::CallError ce;
				state = script->call("gen", nullptr, 0, ce);
			}
			ASSERT_TRUE(Object::cast_to<ROVozazuFunctionState>(state));
			EXPECT_TRUE(state_valid(state));
			result = state.call("resume");
			state = Variant();
			EXPECT_EQ(ObjectDB::get_instance(script_id), nullptr);
		} else {
			Object *obj = scripted_object(c.source);
			ASSERT_TRUE(obj);
			result = call_on(obj, "run", {});
			memdelete(obj);
		}
		EXPECT_EQ(result, c.result);
		std::vector<std::string> expected;
		if (c.message) {
			expected.push_back(c.message);
		}
		EXPECT_EQ(capture.messages(), expected);
	}
}

} // namespace suspended_call_test
