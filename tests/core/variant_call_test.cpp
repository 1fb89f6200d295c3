#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/method_info.h"
#include "core/object.h"
#include "core/variant_call.h"

#include "object_model_env.h"
#include "support/test_os.h"
#include "variant_test_util.h"

#include <algorithm>
#include <set>
#include <string>

// The built-in method registry: finding a method by name, completing its
// arguments from the defaults, the call errors, and the descriptions that tools
// read. The registry is filled once by the test platform, as at start-up.

namespace {

typedef Variant::CallError CE;

struct CallOutcome {
	Variant result;
	CE error;
};

// Calls through call_ptr with a result that starts as a marker, so that "left
// untouched" is visible.
CallOutcome call_method(Variant &p_self, const char *p_method, const std::vector<Variant> &p_args) {
	std::vector<const Variant *> ptrs;
	for (const Variant &arg : p_args) {
		ptrs.push_back(&arg);
	}
	CallOutcome out;
	out.result = "untouched";
	out.error.error = CE::CALL_ERROR_INSTANCE_IS_NULL; // Must be overwritten.
	p_self.call_ptr(StringName(p_method), ptrs.data(), (int)ptrs.size(), &out.result, out.error);
	return out;
}


const MethodInfo *find_info(const List<MethodInfo> &p_list, const char *p_name) {
	for (const List<MethodInfo>::Element *E = p_list.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			return &E->get();
		}
	}
	return nullptr;
}

void _thunk_returns_one(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = 1;
}

void _thunk_returns_two(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = 2;
}

} // namespace

TEST(VariantCall, CallsAMethodByName) {
	Variant s = "abc";
	CallOutcome out = call_method(s, "length", {});
	EXPECT_EQ(out.error.error, CE::CALL_OK);
	EXPECT_TRUE(SameVariant(out.result, 3));

	// Surplus arguments are passed along and ignored.
	out = call_method(s, "length", { 7 });
	EXPECT_EQ(out.error.error, CE::CALL_OK);
	EXPECT_TRUE(SameVariant(out.result, 3));

	// The name is matched by identity of the interned name: one built at run
	// time finds the same record.
	String name = String("len") + "gth";
	Variant::CallError ce;
	EXPECT_TRUE(SameVariant(s.call(StringName(name), nullptr, 0, ce), 3));
	EXPECT_EQ(ce.error, CE::CALL_OK);
}

TEST(VariantCall, DefaultsCompleteTheLastArguments) {
	Variant s = "abcabc";
	// find's from defaults to 0, rfind's to -1 (the end).
	EXPECT_TRUE(SameVariant(call_method(s, "find", { "bc" }).result, 1));
	EXPECT_TRUE(SameVariant(call_method(s, "find", { "bc", 2 }).result, 4));
	EXPECT_TRUE(SameVariant(call_method(s, "rfind", { "bc" }).result, 4));

	// split: divisor, allow_empty = true, maxsplit = 0; any count from 1 to 3.
	Variant csv = "a,,b";
	EXPECT_EQ(call_method(csv, "split", { "," }).result.operator PoolStringArray().size(), 3);
	EXPECT_EQ(call_method(csv, "split", { ",", false }).result.operator PoolStringArray().size(), 2);
	EXPECT_EQ(call_method(csv, "split", { ",", true, 1 }).result.operator PoolStringArray().size(), 2);
}

// Too few arguments even with the defaults is refused before anything runs,
// naming the least count the method accepts.
TEST(VariantCall, TooFewArgumentsAreRefused) {
	struct Case {
		Variant self;
		const char *method;
		std::vector<Variant> args;
		int least;
	};
	const Case cases[] = {
		{ "a,b", "split", {}, 1 }, // 3 arguments, 2 defaults
		{ "abc", "substr", { 1 }, 2 }, // no defaults
		{ "abc", "casecmp_to", {}, 1 },
		{ Array(), "insert", { 0 }, 2 },
		{ Array(), "bsearch_custom", { 1, Variant() }, 3 }, // obj and func have no defaults
		{ Dictionary(), "get", {}, 1 },
	};
	for (const Case &c : cases) {
		Variant self = c.self;
		const Variant before = self;
		CallOutcome out = call_method(self, c.method, c.args);
		EXPECT_EQ(out.error.error, CE::CALL_ERROR_TOO_FEW_ARGUMENTS) << c.method;
		EXPECT_EQ(out.error.argument, c.least) << c.method;
		EXPECT_TRUE(SameVariant(out.result, "untouched")) << c.method;
		EXPECT_TRUE(SameVariant(self, before)) << c.method;
	}

	// A negative count is never enough, even for a method without arguments.
	Variant s = "abc";
	Variant::CallError ce;
	Variant result = "untouched";
	s.call_ptr(StringName("length"), nullptr, -1, &result, ce);
	EXPECT_EQ(ce.error, CE::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_TRUE(SameVariant(result, "untouched"));
}

TEST(VariantCall, UnknownMethodsAndNullInstances) {
	Variant s = "abc";
	CallOutcome out = call_method(s, "no_such_method", {});
	EXPECT_EQ(out.error.error, CE::CALL_ERROR_INVALID_METHOD);
	EXPECT_TRUE(SameVariant(out.result, "untouched"));
	EXPECT_FALSE(s.has_method(StringName("no_such_method")));
	EXPECT_TRUE(s.has_method(StringName("length")));
	// Names are case-sensitive.
	EXPECT_FALSE(s.has_method(StringName("Length")));

	// Nil, bool, int and float have no methods of their own.
	for (Variant v : { Variant(), Variant(true), Variant(5), Variant(1.5) }) {
		out = call_method(v, "length", {});
		EXPECT_EQ(out.error.error, CE::CALL_ERROR_INVALID_METHOD) << variant_text(v);
		EXPECT_FALSE(v.has_method(StringName("length")));
	}

	Variant null_object = (Object *)nullptr;
	out = call_method(null_object, "length", {});
	EXPECT_EQ(out.error.error, CE::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_TRUE(SameVariant(out.result, "untouched"));
	EXPECT_FALSE(null_object.has_method(StringName("length")));
}

TEST(VariantCall, MethodsWithoutResultAndChangingMethods) {
	Variant s = "abcd";
	CallOutcome out = call_method(s, "erase", { 1, 2 });
	EXPECT_EQ(out.error.error, CE::CALL_OK);
	// A successful call without result stores Nil.
	EXPECT_TRUE(SameVariant(out.result, Variant()));
	// The receiver is changed in place.
	EXPECT_TRUE(SameVariant(s, "ad"));

	// With no result pointer the call still runs.
	Variant a = Array();
	Variant item = 5;
	const Variant *args[] = { &item };
	Variant::CallError ce;
	a.call_ptr(StringName("push_back"), args, 1, nullptr, ce);
	EXPECT_EQ(ce.error, CE::CALL_OK);
	EXPECT_EQ(a.operator Array().size(), 1);
}

// The convenience form reports failures itself, with the engine's wording.
TEST(VariantCall, ConvenienceFormReportsFailures) {
	Variant s = "abc";
	EXPECT_REPORT(s.call(StringName("nope")), "Invalid method 'nope' for type 'String'.");
	// Too few arguments is not reported by the convenience form.
	EXPECT_NO_REPORT(s.call(StringName("substr"), 1));
	Variant result;
	EXPECT_NO_REPORT(result = s.call(StringName("substr"), 1, 1));
	EXPECT_TRUE(SameVariant(result, "b"));
}

TEST(VariantCall, CallErrorTextsOfBuiltinCalls) {
	tandu_test::setup_object_model();
	Object *base = memnew(Object);

	Variant s = "a,b";
	const Variant *no_args[1] = { nullptr };
	Variant::CallError ce;
	s.call(StringName("split"), no_args, 0, ce);
	EXPECT_EQ(utf8(Variant::get_call_error_text(base, StringName("split"), no_args, 0, ce)), "'Object::split': Method expected 1 arguments, but called with 0.");

	s.call(StringName("nope"), no_args, 0, ce);
	EXPECT_EQ(utf8(Variant::get_call_error_text(base, StringName("nope"), no_args, 0, ce)), "'Object::nope': Method not found.");

	ce.error = CE::CALL_OK;
	EXPECT_EQ(utf8(Variant::get_call_error_text(base, StringName("split"), no_args, 0, ce)), "Call OK");

	memdelete(base);
}

TEST(VariantCall, QueriesReportTheRegisteredRecord) {
	// Argument names are never kept.
	EXPECT_TRUE(Variant::get_method_argument_names(Variant::STRING, StringName("split")).empty());

	Vector<Variant::Type> types = Variant::get_method_argument_types(Variant::STRING, StringName("split"));
	ASSERT_EQ(types.size(), 3);
	EXPECT_EQ(types[0], Variant::STRING);
	EXPECT_EQ(types[1], Variant::BOOL);
	EXPECT_EQ(types[2], Variant::INT);

	Vector<Variant> defaults = Variant::get_method_default_arguments(Variant::STRING, StringName("split"));
	ASSERT_EQ(defaults.size(), 2);
	EXPECT_TRUE(SameVariant(defaults[0], true));
	EXPECT_TRUE(SameVariant(defaults[1], 0));

	defaults = Variant::get_method_default_arguments(Variant::STRING, StringName("format"));
	ASSERT_EQ(defaults.size(), 1);
	EXPECT_TRUE(SameVariant(defaults[0], "{_}"));
	types = Variant::get_method_argument_types(Variant::STRING, StringName("format"));
	ASSERT_EQ(types.size(), 2);
	EXPECT_EQ(types[0], Variant::NIL);
	EXPECT_EQ(types[1], Variant::STRING);

	bool has_return = true;
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, StringName("erase"), &has_return), Variant::NIL);
	EXPECT_FALSE(has_return);
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, StringName("length"), &has_return), Variant::INT);
	EXPECT_TRUE(has_return);
	// A result of any type: Nil with the flag set.
	EXPECT_EQ(Variant::get_method_return_type(Variant::ARRAY, StringName("pop_back"), &has_return), Variant::NIL);
	EXPECT_TRUE(has_return);

	// A name not registered: NIL, and the caller's flag left alone.
	has_return = true;
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, StringName("nope"), &has_return), Variant::NIL);
	EXPECT_TRUE(has_return);
	has_return = false;
	Variant::get_method_return_type(Variant::STRING, StringName("nope"), &has_return);
	EXPECT_FALSE(has_return);

	EXPECT_FALSE(Variant::is_method_const(Variant::STRING, StringName("nope")));
	EXPECT_TRUE(Variant::get_method_argument_types(Variant::STRING, StringName("nope")).empty());
	EXPECT_TRUE(Variant::get_method_default_arguments(Variant::STRING, StringName("nope")).empty());

	// Type numbers out of range answer as for a name not registered.
	EXPECT_FALSE(Variant::is_method_const(Variant::Type(27), StringName("length")));
	EXPECT_FALSE(Variant::is_method_const(Variant::Type(-1), StringName("length")));
	EXPECT_EQ(Variant::get_method_return_type(Variant::Type(100), StringName("length")), Variant::NIL);
}

TEST(VariantCall, MethodListDescribesEachRecord) {
	List<MethodInfo> list;
	Variant("x").get_method_list(&list);
	EXPECT_EQ(list.size(), 70);

	const MethodInfo *split = find_info(list, "split");
	ASSERT_NE(split, nullptr);
	EXPECT_EQ(split->flags, (uint32_t)(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST));
	ASSERT_EQ(split->args.size(), 3);
	EXPECT_EQ(split->args.front()->get().type, Variant::STRING);
	EXPECT_TRUE(split->args.front()->get().name.empty());
	EXPECT_EQ(split->args.front()->get().usage, (uint32_t)PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(split->default_args.size(), 2);
	// The list carries no result type.
	EXPECT_EQ(split->return_value.type, Variant::NIL);

	list.clear();
	Variant(Array()).get_method_list(&list);
	const MethodInfo *push_back = find_info(list, "push_back");
	ASSERT_NE(push_back, nullptr);
	EXPECT_EQ(push_back->flags, (uint32_t)METHOD_FLAG_NORMAL);

	// Types without methods, objects included, list nothing.
	for (Variant v : { Variant(), Variant(1), Variant(1.5), Variant(true), Variant((Object *)nullptr) }) {
		list.clear();
		v.get_method_list(&list);
		EXPECT_EQ(list.size(), 0) << variant_text(v);
	}
}

// The registration rules, tried on a type that has no methods of its own and
// put back as they were afterwards.
TEST(VariantCall, RegistrationRules) {
	typedef _VariantCall::Arg Arg;
	const StringName name("_registry_test_method");

	// The argument list ends at the first unnamed descriptor.
	_VariantCall::addfunc(true, Variant::INT, Variant::INT, true, name, _thunk_returns_one, Vector<Variant>(), Arg(Variant::INT, "a"), Arg(Variant::REAL, "b"), Arg(), Arg(Variant::STRING, "d"));
	Vector<Variant::Type> types = Variant::get_method_argument_types(Variant::INT, name);
	ASSERT_EQ(types.size(), 2);
	EXPECT_EQ(types[1], Variant::REAL);

	// A second registration of the name replaces the first.
	_VariantCall::addfunc(false, Variant::INT, Variant::STRING, true, name, _thunk_returns_two, Vector<Variant>(), Arg(Variant::BOOL, "a"));
	EXPECT_EQ(Variant::get_method_argument_types(Variant::INT, name).size(), 1);
	EXPECT_FALSE(Variant::is_method_const(Variant::INT, name));
	EXPECT_EQ(Variant::get_method_return_type(Variant::INT, name), Variant::STRING);
	List<MethodInfo> list;
	Variant(5).get_method_list(&list);
	EXPECT_EQ(list.size(), 1);

	Variant five = 5;
	CallOutcome out = call_method(five, "_registry_test_method", { 0 });
	EXPECT_EQ(out.error.error, CE::CALL_OK);
	EXPECT_TRUE(SameVariant(out.result, 2));

	_VariantCall::type_funcs[Variant::INT].methods.erase(name);
	EXPECT_FALSE(five.has_method(name));
}

TEST(VariantCall, RowCountsPerType) {
	struct Count {
		Variant value;
		int methods;
	};
	const Count counts[] = {
		{ "", 70 },
		{ RID(), 1 },
		{ NodePath(), 8 },
		{ Dictionary(), 11 },
		{ Array(), 29 },
		{ Vector2(), 28 },
		{ Rect2(), 12 },
		{ Vector3(), 28 },
		{ Plane(), 10 },
		{ Quat(), 13 },
		{ Color(), 15 },
		{ PoolByteArray(), 14 },
		{ PoolIntArray(), 9 },
		{ PoolRealArray(), 9 },
		{ PoolStringArray(), 10 },
		{ PoolVector2Array(), 9 },
		{ PoolVector3Array(), 9 },
		{ PoolColorArray(), 9 },
		{ AABB(), 20 },
		{ Transform2D(), 14 },
		{ Basis(), 17 },
		{ Transform(), 10 },
	};
	for (const Count &c : counts) {
		List<MethodInfo> list;
		c.value.get_method_list(&list);
		EXPECT_EQ(list.size(), c.methods) << variant_text(c.value);
	}

	// Every type together: 355 rows, all const but the 15 that change an
	// Array or a Dictionary.
	int total = 0;
	int non_const = 0;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		const Map<StringName, _VariantCall::FuncData> &methods = _VariantCall::type_funcs[t].methods;
		total += methods.size();
		for (const Map<StringName, _VariantCall::FuncData>::Element *E = methods.front(); E; E = E->next()) {
			non_const += E->value().is_const ? 0 : 1;
		}
	}
	EXPECT_EQ(total, 355);
	EXPECT_EQ(non_const, 15);
}

// Outside the window between registration and shutdown nothing is found, and
// nothing freed is touched; registering twice is refused.
TEST(VariantCall, TablesExistOnlyWhileRegistered) {
	EXPECT_REPORT(register_variant_methods(), "Condition ' _VariantCall::type_funcs ' is true.");

	unregister_variant_methods();
	Variant s = "abc";
	CallOutcome out = call_method(s, "length", {});
	EXPECT_EQ(out.error.error, CE::CALL_ERROR_INVALID_METHOD);
	EXPECT_FALSE(s.has_method(StringName("length")));
	EXPECT_FALSE(Variant::is_method_const(Variant::STRING, StringName("length")));
	EXPECT_FALSE(Variant::has_constant(Variant::VECTOR3, StringName("UP")));
	Variant::CallError ce;
	const Variant *none[1] = { nullptr };
	Variant::construct(Variant::VECTOR2, none, 2, ce);
	EXPECT_EQ(ce.error, CE::CALL_ERROR_INVALID_METHOD);
	// A second shutdown is harmless.
	unregister_variant_methods();

	register_variant_methods();
	out = call_method(s, "length", {});
	EXPECT_EQ(out.error.error, CE::CALL_OK);
	EXPECT_TRUE(SameVariant(out.result, 3));
	List<StringName> colours;
	Variant::get_constants_for_type(Variant::COLOR, &colours);
	EXPECT_EQ(colours.size(), 145);
}
