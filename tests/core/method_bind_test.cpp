#include "core/method_bind.h"

#include "object_model_env.h"
#include "object_test_classes.h"
#include "registry_reading_handler.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

using namespace tandu_test;

namespace {

class MethodBindTest : public ::testing::Test {
protected:
	TestChild *child = nullptr;
	MethodBind *sum = nullptr;

	void SetUp() override {
		setup_object_model();
		child = memnew(TestChild);
		sum = ClassDB::get_method("TestChild", "sum");
		ASSERT_NE(sum, nullptr);
	}
	void TearDown() override { memdelete(child); }
};

// Classes whose bindings are made in turns, to show each lands in its own
// record whichever class bound before it.
class BindingTurnA : public Object {
	TDCLASS(BindingTurnA, Object);

public:
	int one() const { return 1; }
	int two() const { return 2; }
};

class BindingTurnB : public Object {
	TDCLASS(BindingTurnB, Object);

public:
	int one() const { return 10; }
	Variant any(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		return p_argcount;
	}
};

class BindingTurnUnregistered : public Object {
	TDCLASS(BindingTurnUnregistered, Object);

public:
	int one() const { return 100; }
};

} // namespace

TEST_F(MethodBindTest, BindingsInTurnsLandInTheirOwnClasses) {
	ClassDB::_add_class<BindingTurnA>();
	ClassDB::_add_class<BindingTurnB>();
	ASSERT_NE(ClassDB::bind_method("one", &BindingTurnA::one), nullptr);
	ASSERT_NE(ClassDB::bind_method("one", &BindingTurnB::one), nullptr);
	EXPECT_REPORTS(EXPECT_EQ(ClassDB::bind_method("one", &BindingTurnUnregistered::one), nullptr), "Couldn't bind method 'one' for instance: BindingTurnUnregistered", "Method/Function Failed, returning: __null");
	ASSERT_NE(ClassDB::bind_method("two", &BindingTurnA::two), nullptr);
	ASSERT_NE(ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "any", &BindingTurnB::any), nullptr);
	EXPECT_REPORT(EXPECT_EQ(ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "any", &BindingTurnB::any), nullptr), "Method/Function Failed, returning: __null");
	ASSERT_NE(ClassDB::bind_method("two_again", &BindingTurnA::two), nullptr);
	// Properties and constants by the static names the binding macros pass.
	const StaticCString a_name = StaticCString::create(BindingTurnA::get_class_static());
	const StaticCString b_name = StaticCString::create(BindingTurnB::get_class_static());
	ClassDB::add_property(a_name, PropertyInfo(Variant::INT, "turn_one"), StringName(), "one");
	ClassDB::bind_integer_constant(b_name, StringName(), "TURN_B", 20);
	ClassDB::add_property(b_name, PropertyInfo(Variant::INT, "turn_one"), StringName(), "one");
	ClassDB::bind_integer_constant(a_name, StringName(), "TURN_A", 2);
	EXPECT_REPORT(ClassDB::add_property(StaticCString::create(BindingTurnUnregistered::get_class_static()), PropertyInfo(Variant::INT, "turn_one"), StringName(), "one"), "Condition ' !type ' is true.");
	EXPECT_REPORT(ClassDB::bind_integer_constant(StaticCString::create(BindingTurnUnregistered::get_class_static()), StringName(), "TURN_U", 1), "Condition ' !type ' is true.");

	struct Case {
		const char *owner;
		const char *method;
		int result; // -1: not bound there.
	};
	const Case cases[] = {
		{ "BindingTurnA", "one", 1 },
		{ "BindingTurnA", "two", 2 },
		{ "BindingTurnA", "two_again", 2 },
		{ "BindingTurnA", "any", -1 },
		{ "BindingTurnB", "one", 10 },
		{ "BindingTurnB", "two", -1 },
		{ "BindingTurnB", "any", 0 },
		{ "BindingTurnUnregistered", "one", -1 },
	};
	BindingTurnA *a = memnew(BindingTurnA);
	BindingTurnB *b = memnew(BindingTurnB);
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.owner) + "." + c.method);
		MethodBind *method = ClassDB::get_method(c.owner, c.method);
		EXPECT_EQ(ClassDB::has_method(c.owner, c.method, true), c.result >= 0);
		if (c.result < 0) {
			EXPECT_EQ(method, nullptr);
			continue;
		}
		ASSERT_NE(method, nullptr);
		EXPECT_EQ(method->get_name(), StringName(c.method));
		EXPECT_STREQ(method->get_instance_class(), c.owner);
		Variant::CallError ce;
		Object *self = String(c.owner) == "BindingTurnA" ? static_cast<Object *>(a) : static_cast<Object *>(b);
		EXPECT_EQ(int(method->call(self, nullptr, 0, ce)), c.result);
	}
	bool found = false;
	EXPECT_EQ(ClassDB::get_integer_constant("BindingTurnA", "TURN_A", &found), 2);
	EXPECT_TRUE(found);
	EXPECT_EQ(ClassDB::get_integer_constant("BindingTurnB", "TURN_B", &found), 20);
	EXPECT_TRUE(found);
	ClassDB::get_integer_constant("BindingTurnA", "TURN_B", &found);
	EXPECT_FALSE(found);
	Variant value;
	ASSERT_TRUE(ClassDB::get_property(a, "turn_one", value));
	EXPECT_EQ(int(value), 1);
	ASSERT_TRUE(ClassDB::get_property(b, "turn_one", value));
	EXPECT_EQ(int(value), 10);
	memdelete(a);
	memdelete(b);
}

TEST_F(MethodBindTest, DefaultsFillTheTrailingArguments) {
	EXPECT_EQ(sum->get_argument_count(), 4);
	EXPECT_EQ(sum->get_default_argument_count(), 2);
	// Stored last argument first.
	EXPECT_EQ(sum->get_default_arguments()[0].get_type(), Variant::ARRAY);
	EXPECT_EQ(int(sum->get_default_argument(2)), 5);
	EXPECT_EQ(sum->get_default_argument(0).get_type(), Variant::NIL);

	Variant a = 1, b = 2;
	const Variant *args[2] = { &a, &b };
	Variant::CallError ce;
	EXPECT_EQ(int(sum->call(child, args, 2, ce)), 1 + 2 + 5 + 0);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
}

// Fewer arguments than the defaults can cover: refused, the method not run.
TEST_F(MethodBindTest, TooFewArgumentsAreRefused) {
	Variant a = 1;
	const Variant *args[1] = { &a };
	Variant::CallError ce;
	EXPECT_EQ(sum->call(child, args, 1, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 2);
	EXPECT_TRUE(child->calls.empty());
	EXPECT_EQ(Variant::get_call_error_text(child, "sum", args, 1, ce), "'TestChild::sum': Method expected 2 arguments, but called with 1.");

	MethodBind *record = ClassDB::get_method("TestChild", "record");
	record->call(child, nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 1);
}

TEST_F(MethodBindTest, SurplusArgumentsAreIgnored) {
	Variant v[6] = { 1, 1, 1, Array(), 99, 99 };
	const Variant *args[6] = { &v[0], &v[1], &v[2], &v[3], &v[4], &v[5] };
	Variant::CallError ce;
	EXPECT_EQ(int(sum->call(child, args, 6, ce)), 3);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
}

TEST_F(MethodBindTest, ObjectArgumentsOfAnotherClassArriveAsNull) {
	MethodBind *name_of = ClassDB::get_method("TestChild", "name_of");
	Variant::CallError ce;
	Variant self = child;
	const Variant *args[1] = { &self };
	EXPECT_EQ(String(name_of->call(child, args, 1, ce)), "TestChild");
	Variant nil;
	const Variant *nil_args[1] = { &nil };
	EXPECT_EQ(String(name_of->call(child, nil_args, 1, ce)), "null");
}

// A script's variable still names an object it freed; an ObjectArgument
// parameter gets it as freed, never as the object or one made since at its
// address, and a Variant made of it again is that freed object once more.
TEST_F(MethodBindTest, AnObjectArgumentTellsAFreedObjectFromNull) {
	MethodBind *given = ClassDB::get_method("TestChild", "given");
	MethodBind *hand_on = ClassDB::get_method("TestChild", "hand_on");
	ASSERT_NE(given, nullptr);
	ASSERT_NE(hand_on, nullptr);
	auto call = [&](MethodBind *p_bind, const Variant &p_arg) {
		const Variant *args[1] = { &p_arg };
		Variant::CallError ce;
		const Variant ret = p_bind->call(child, args, 1, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		return ret;
	};
	// Many freed, then as many made, so that new ones stand where old ones were.
	std::vector<Variant> freed_children, freed_others, made;
	for (int i = 0; i < 200; i++) {
		freed_children.push_back(Variant(memnew(TestChild)));
		freed_others.push_back(Variant(memnew(TestGrand)));
	}
	for (int i = 0; i < 200; i++) {
		memdelete(Object::cast_to<Object>(freed_children[i]));
		memdelete(Object::cast_to<Object>(freed_others[i]));
	}
	for (int i = 0; i < 400; i++) {
		made.push_back(Variant(memnew(TestChild)));
	}
	Object *grand = memnew(TestGrand);
	struct Case {
		const char *what;
		Variant arg;
		const char *expected;
	} cases[] = {
		{ "a live object", Variant(child), "TestChild" },
		{ "nil", Variant(), "null" },
		{ "a null object", Variant((Object *)nullptr), "null" },
		{ "a number", Variant(7), "null" },
		{ "a live object of another class", Variant(grand), "null" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(call(given, c.arg)), c.expected) << c.what;
		EXPECT_EQ(String(call(given, call(hand_on, c.arg))), c.expected) << c.what << ", handed on";
	}
	for (int i = 0; i < 200; i++) {
		for (const Variant &freed : { freed_children[i], freed_others[i] }) {
			ASSERT_EQ(String(call(given, freed)), "freed") << i;
			const Variant again = call(hand_on, freed);
			ASSERT_EQ(again.get_type(), Variant::OBJECT) << i;
			EXPECT_EQ(Object::cast_to<Object>(again), nullptr) << i;
			ASSERT_EQ(String(call(given, again)), "freed") << i << ", handed on";
		}
	}
	// A native caller's pointer is taken as given.
	MethodBind *by_pointer = given;
	String ret;
	const void *live_args[1] = { child };
	by_pointer->ptrcall(child, live_args, &ret);
	EXPECT_EQ(ret, "TestChild");
	const void *null_args[1] = { nullptr };
	by_pointer->ptrcall(child, null_args, &ret);
	EXPECT_EQ(ret, "null");
	memdelete(grand);
	for (const Variant &v : made) {
		memdelete(Object::cast_to<Object>(v));
	}
}

TEST_F(MethodBindTest, PtrcallNarrowsIntegers) {
	MethodBind *narrow = ClassDB::get_method("TestChild", "narrow");
	int64_t arg = (int64_t(1) << 32) + 7;
	const void *args[1] = { &arg };
	int64_t ret = 0;
	narrow->ptrcall(child, args, &ret);
	EXPECT_EQ(ret, 7);

	MethodBind *act = ClassDB::get_method("TestReceiver", "act");
	if (!act) {
		TestReceiver::initialize_class();
		act = ClassDB::get_method("TestReceiver", "act");
	}
	ASSERT_NE(act, nullptr);
	EXPECT_TRUE(act->is_vararg());
	EXPECT_REPORT(act->ptrcall(child, nullptr, nullptr), "Method/Function Failed.");
}

TEST_F(MethodBindTest, BindingANameTwiceKeepsTheFirst) {
	int first_id = sum->get_method_id();
	EXPECT_REPORT(EXPECT_EQ(ClassDB::bind_method("sum", &TestChild::record), nullptr), "Method/Function Failed, returning: __null");
	EXPECT_EQ(ClassDB::get_method("TestChild", "sum")->get_method_id(), first_id);
	EXPECT_REPORT(EXPECT_EQ(ClassDB::bind_methodfi(1, nullptr, "x", nullptr, 0), nullptr), "Condition ' !p_bind ' is true. returned: __null");
}

namespace {

// A class with no record in the registry: its bindings have no owner.
class UnrecordedOwner : public Object {
	TDCLASS(UnrecordedOwner, Object);

public:
	int value() const { return 3; }
};

} // namespace

// Each refused binding is reported with the registry unlocked, so a report
// handler that reads the registry sees it (instead of failing to lock it).
TEST_F(MethodBindTest, RefusedBindingsAreReportedWithTheRegistryReadable) {
	const int first_id = sum->get_method_id();
	{
		RegistryReadingHandler reader("TestChild");
		EXPECT_REPORT(EXPECT_EQ(ClassDB::bind_method("sum", &TestChild::record), nullptr), "Method/Function Failed, returning: __null");
		EXPECT_EQ(reader.seen, 1);
		EXPECT_REPORTS(EXPECT_EQ(ClassDB::bind_method("value", &UnrecordedOwner::value), nullptr), "Couldn't bind method 'value' for instance: UnrecordedOwner", "Method/Function Failed, returning: __null");
		EXPECT_EQ(reader.seen, 3);
	}
	EXPECT_EQ(ClassDB::get_method("TestChild", "sum")->get_method_id(), first_id);
	EXPECT_FALSE(ClassDB::class_exists("UnrecordedOwner"));
}

TEST_F(MethodBindTest, DerivedBindingHidesTheParents) {
	ClassDB::bind_method("ro", &TestChild::narrow);
	EXPECT_NE(ClassDB::get_method("TestChild", "ro"), ClassDB::get_method("TestParent", "ro"));
	EXPECT_TRUE(ClassDB::has_method("TestChild", "ro", true));
	EXPECT_FALSE(ClassDB::has_method("TestChild", "get_g", true));
	EXPECT_TRUE(ClassDB::has_method("TestChild", "get_g"));
}

namespace {

// Each parameter type of the numbers, handed back as it arrived.
class NumberTaker : public Object {
	TDCLASS(NumberTaker, Object);

public:
	int64_t take_int(int p_value) { return p_value; }
	int64_t take_int64(int64_t p_value) { return p_value; }
	double take_float(float p_value) { return p_value; }
	double take_double(double p_value) { return p_value; }
	bool take_bool(bool p_value) { return p_value; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("take_int", &NumberTaker::take_int);
		ClassDB::bind_method("take_int64", &NumberTaker::take_int64);
		ClassDB::bind_method("take_float", &NumberTaker::take_float);
		ClassDB::bind_method("take_double", &NumberTaker::take_double);
		ClassDB::bind_method("take_bool", &NumberTaker::take_bool);
	}
};

} // namespace

// A value of any type reaches a number parameter as the value's own
// conversion to that type gives it.
TEST_F(MethodBindTest, NumberArgumentsArriveConverted) {
	struct Case {
		const char *method;
		Variant given;
		Variant expected;
	};
	const int64_t wide = (int64_t(1) << 32) + 7;
	const Case cases[] = {
		{ "take_int", 7, 7 },
		{ "take_int", wide, 7 },
		{ "take_int", -2.9, -2 },
		{ "take_int", true, 1 },
		{ "take_int", "12", 12 },
		{ "take_int", Variant(), 0 },
		{ "take_int64", wide, wide },
		{ "take_int64", 3.7, 3 },
		{ "take_int64", "-5", -5 },
		{ "take_int64", false, 0 },
		{ "take_float", 0.1, double(0.1f) },
		{ "take_float", 3, 3.0 },
		{ "take_float", true, 1.0 },
		{ "take_float", "1.5", 1.5 },
		{ "take_double", 0.1, 0.1 },
		{ "take_double", -4, -4.0 },
		{ "take_double", Variant(), 0.0 },
		{ "take_bool", true, true },
		{ "take_bool", 0, false },
		{ "take_bool", 2, true },
		{ "take_bool", 0.5, true },
		{ "take_bool", "", false },
		{ "take_bool", Variant(), false },
	};
	NumberTaker *taker = memnew(NumberTaker);
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.method) + " of " + String(c.given).utf8().get_data());
		MethodBind *method = ClassDB::get_method("NumberTaker", c.method);
		ASSERT_NE(method, nullptr);
		const Variant *args[1] = { &c.given };
		Variant::CallError ce;
		const Variant got = method->call(taker, args, 1, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(got.get_type(), c.expected.get_type());
		EXPECT_TRUE(got == c.expected) << String(got).utf8().get_data();
	}
	memdelete(taker);
}
