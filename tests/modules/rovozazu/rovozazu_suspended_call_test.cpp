#include "core/class_db.h"
#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Calls suspended by yield and resumed later, by hand or by a signal, when
// what they ran on went meanwhile or goes while they run.

// Named, as the test batch builds this file together with the others.
namespace suspended_call_test {

class ROVozazuSuspendedCall : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_rovozazu_types();
		ROVozazuLanguage::get_singleton()->init();
	}
	static void TearDownTestSuite() {
		unregister_rovozazu_types();
	}
};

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

bool state_valid(const Variant &p_state) {
	return bool(const_cast<Variant &>(p_state).call("is_valid"));
}

std::string refused_text(const char *p_function) {
	return std::string("Resumed function '") + p_function + "' after yield, but its class or instance is gone.";
}

// A call whose instance went while it waited (its owner freed, or the
// script taken off the owner or set on it anew) is not run on: resumed by
// hand or by the signal it waits for, it is refused with an error naming
// the function, and the state lets go of what it held (its frame, the
// script) at once rather than when it is itself freed.
TEST_F(ROVozazuSuspendedCall, AResumeAfterTheInstanceWentIsRefusedAndLetsGo) {
	enum How {
		OWNER_FREED,
		SCRIPT_TAKEN_OFF,
		SCRIPT_SET_ANEW,
	};
	struct Case {
		const char *name;
		How how;
		bool by_signal;
	};
	const Case cases[] = {
		{ "owner freed, resumed by hand", OWNER_FREED, false },
		{ "owner freed, resumed by the signal", OWNER_FREED, true },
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

		if (c.how == OWNER_FREED) {
			memdelete(obj);
		} else {
			// The state keeps the script while it waits.
			Ref<ROVozazu> script = Ref<ROVozazu>(Object::cast_to<ROVozazu>(ObjectDB::get_instance(script_id)));
			ASSERT_TRUE(script.is_valid());
			obj->set_script(RefPtr());
			if (c.how == SCRIPT_SET_ANEW) {
				obj->set_script(script.get_ref_ptr());
			}
		}
		EXPECT_FALSE(state_valid(state));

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
// goes on when the other completes; where either one's instance went, the
// one that would run on it is refused with an error naming it, and neither
// state keeps the other (nor what their frames held) once it can no longer
// go on.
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
		const char *refused; // The function refused, or null.
	};
	const Case cases[] = {
		{ "nothing freed", NONE, "b goes on\na got 4\n", nullptr },
		{ "the waiter's owner freed", WAITER, "b goes on\n", "a" },
		{ "the waited one's owner freed", WAITED, "", "b" },
		{ "the one owner of both freed", BOTH, "", "b" },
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
		std::vector<std::string> expected;
		if (c.refused) {
			expected.push_back(refused_text(c.refused));
		}
		EXPECT_EQ(capture.messages(), expected);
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
