#include "core/math/expression.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/func_ref.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::string utf8(const String &p_text) {
	return p_text.utf8().get_data();
}

Vector<String> names(std::initializer_list<const char *> p_names) {
	Vector<String> v;
	for (const char *n : p_names) {
		v.push_back(n);
	}
	return v;
}

Array args(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

// Parses and runs the text; returns the value, or the error text prefixed
// with "parse: " or "run: ".
Variant run(const char *p_text, const Vector<String> &p_names = Vector<String>(), const Array &p_inputs = Array(), Object *p_base = nullptr) {
	Ref<Expression> e;
	e.instance();
	if (e->parse(String::utf8(p_text), p_names) != OK) {
		return "parse: " + e->get_error_text();
	}
	Variant v = e->execute(p_inputs, p_base, false);
	if (e->has_execute_failed()) {
		return "run: " + e->get_error_text();
	}
	return v;
}

struct ValueCase {
	const char *text;
	Variant value;
};

TEST(Expression, ValuesAndPriorities) {
	const ValueCase cases[] = {
		{ "1 + 2 * 3", 7 },
		{ "2 - 3 - 4", -5 },
		{ "2 * 3 % 4", 2 },
		{ "1 << 2 + 1", 8 },
		{ "6 & 3 == 2", true },
		{ "- - 3", 3 },
		{ "-2 * 3", -6 },
		{ "2 - -3", 5 },
		{ "not 1 == 2", true },
		{ "!1 == 1", false },
		{ "true and not false", true },
		{ "1 2", 1 }, // the rest is not read
		{ "7)", 7 },
		{ "1.5", 1.5 },
		{ ".5", 0.5 },
		{ "5.", 5.0 },
		{ "2e-3", 0.002 },
		// Only a '.' or a '-' makes a number a float; an exponent scales an
		// int instead of running on as more digits.
		{ "1e5", 100000 },
		{ "2e+3", 2000 },
		{ "1e", 1 },
		{ "0e99999999999", 0 },
		{ "9e18", int64_t(9000000000000000000LL) },
		{ "1.5e3", 1500.0 },
		{ "0.0e309", 0.0 },
		{ "\"a\\tb\"", "a\tb" },
		{ "\"\\u00e9\"", String::chr(233) },
		{ "\"\\q\"", "q" },
		{ "[1, 2,].size()", 2 },
		{ "{1: 2, 1: 3}[1]", 3 },
		{ "Vector2(1, 2,).y", 2.0 },
		{ "PI > 3", true },
		{ "1 in [1, 2]", true },
		{ "abs(-3)", 3 },
		{ "abs(-2.5)", 2.5 },
		{ "sign(-0.5)", -1.0 },
		{ "sign(0)", 0 },
		{ "sign(1e-50)", 1.0 },
		{ "sign(-1e-50)", -1.0 },
		{ "round(2.5)", 3.0 },
		{ "round(-2.5)", -3.0 },
		{ "fmod(-1, 3)", -1.0 },
		{ "fposmod(-1, 3)", 2.0 },
		{ "wrapi(-1, 0, 3)", 2 },
		{ "wrapi(7, 3, 3)", 3 },
		{ "wrapf(5.5, 0, 2)", 1.5 },
		{ "max(1, 2)", 2 },
		{ "max(1, 2.5)", 2.5 },
		{ "clamp(5, 0, 3)", 3 },
		{ "clamp(5, 0, 3.0)", 3.0 },
		{ "clamp(NAN, 0, 3.0)", 3.0 }, // a NaN is not below the maximum
		{ "nearest_po2(5)", 8 },
		{ "nearest_po2(8)", 8 },
		{ "nearest_po2(0)", 0 },
		{ "smoothstep(1, 1, 5)", 1.0 },
		{ "smoothstep(0, 2, 1)", 0.5 },
		{ "typeof(1.0)", 3 },
		{ "typeof(null)", 0 },
		{ "char(65)", "A" },
		{ "str(12)", "12" },
		{ "lerp(0, 10, 0.25)", 2.5 },
		{ "range_lerp(5, 0, 10, 0, 100)", 50.0 },
		{ "convert(\"12\", 2)", 12 },
		{ "bytes2var(var2bytes([1, \"x\"], false), false)[1]", "x" },
		{ "str2var(\"Vector2(1, 2)\")", Vector2(1, 2) },
		{ "randomize()", Variant() },
		{ "seed(1)", Variant() },
		{ "type_exists(\"Object\")", true },
	};
	for (const ValueCase &c : cases) {
		Variant got = run(c.text);
		EXPECT_EQ(got.get_type(), c.value.get_type()) << c.text << " gave " << utf8(String(got));
		EXPECT_TRUE(got == c.value) << c.text << " gave " << utf8(String(got));
	}
	// Extreme wraps stay in range instead of trapping or overflowing.
	EXPECT_EQ(int64_t(run("wrapi(-9223372036854775807 - 1, 0, -1)")), 0);
	EXPECT_EQ(int64_t(run("wrapi(9223372036854775807, -9223372036854775807 - 1, 9223372036854775807)")), INT64_MIN);
	EXPECT_TRUE(std::isnan(double(run("NAN"))));
	EXPECT_EQ(String(run("color_named(\"red\", 0.5)")), String(Color(1, 0, 0, 0.5)));
}

struct ErrorCase {
	const char *text;
	const char *error;
};

TEST(Expression, ParseErrors) {
	const ErrorCase cases[] = {
		{ "", "Expected expression." },
		{ "   ", "Expected expression." },
		{ "a +", "Expected expression." },
		{ "x=1", "Expected '='" },
		{ "a < = b", "Expected '='" },
		{ "\"open", "Unterminated String" },
		{ "\"\\u12\"", "Malformed hex constant in string" },
		{ "$x", "Expected number after '$'" },
		{ "$99999999999", "Input index too large after '$'" },
		{ "99999999999999999999", "Integer constant too large." },
		{ "1e19", "Integer constant too large." },
		{ "1e99999999999999999999", "Integer constant too large." },
		{ "#", "Unexpected character." },
		{ "(1", "Expected ')'" },
		{ "{1 2}", "Expected ':'" },
		{ "{1: 2 3}", "Expected ',' or '}'" },
		{ "[1 2]", "Expected ',' or ']'" },
		{ "f(1 2)", "Expected ',' or ')'" },
		{ "sin", "Expected '('" },
		{ "int", "Expected '('" },
		{ "sin(1, 2)", "Builtin func 'sin' expects 1 arguments." },
		{ "a[1", "Expected ']' at end of index." },
		{ "a.", "Expected identifier after '.'" },
		{ "v.abs()", "Expected identifier after '.'" },
		{ "a == not b", "Unexpected two consecutive operators." },
		{ "a * !b", "Unexpected two consecutive operators." },
		{ "a not b", "Yet another parser bug...." },
		{ "~1", "Expected expression." },
	};
	for (const ErrorCase &c : cases) {
		tandu_test::ReportCapture capture; // the parser bug path also reports
		EXPECT_EQ(utf8(String(run(c.text))), std::string("parse: ") + c.error) << c.text;
	}
	// A negative character code is no blank.
	{
		String text;
		text += CharType(-1);
		text += "1";
		Ref<Expression> e;
		e.instance();
		EXPECT_EQ(e->parse(text), ERR_INVALID_PARAMETER);
		EXPECT_EQ(utf8(e->get_error_text()), "Unexpected character.");
	}
	// A character 0 in the text ends it, wherever it stands.
	const struct {
		const char *before;
		const char *after;
		const char *result;
	} nul_cases[] = {
		{ "1", "+2", "1" },
		{ "sin", "(1)", "parse: Expected '('" }, // the end right after a word
		{ "[1,", "2]", "parse: Expected expression." },
		{ "\"a", "b\"", "parse: Unterminated String" },
		{ "2 *", "3", "parse: Expected expression." },
	};
	for (const auto &c : nul_cases) {
		String text = c.before;
		text += CharType(0);
		for (const char *a = c.after; *a; a++) {
			text += CharType(*a);
		}
		ASSERT_EQ(text.length(), int(strlen(c.before) + 1 + strlen(c.after)));
		Ref<Expression> e;
		e.instance();
		std::string got = e->parse(text) == OK ? utf8(String(e->execute(Array(), nullptr, false))) : "parse: " + utf8(e->get_error_text());
		EXPECT_EQ(got, c.result) << c.before;
	}
	// A chain of prefix operators after a two-operand one parses.
	Ref<Expression> e;
	e.instance();
	EXPECT_EQ(e->parse("a * -!b"), OK);
}

TEST(Expression, DepthAndSizeAreBounded) {
	// A sum of many terms, nested parentheses and a long chain of calls are
	// refused at parse time instead of overflowing the stack.
	std::string sum = "1";
	for (int i = 0; i < 100000; i++) {
		sum += "+1";
	}
	std::string nested(100000, '(');
	std::string chain = "[0]";
	for (int i = 0; i < 2000; i++) {
		chain += "[0]";
	}
	for (const std::string &text : { sum, nested, chain }) {
		std::string err = utf8(String(run(text.c_str())));
		EXPECT_TRUE(err == "parse: Expression nests too deeply." || err == "parse: Expression has too many nodes.") << err.substr(0, 80);
	}
	// Well inside the bounds: evaluated.
	std::string small = "1";
	for (int i = 0; i < 200; i++) {
		small += "+1";
	}
	EXPECT_EQ(int(run(small.c_str())), 201);
}

TEST(Expression, InputsSelfAndExecutionErrors) {
	EXPECT_EQ(int(run("x + y", names({ "x", "y" }), args({ 2, 3 }))), 5);
	EXPECT_EQ(int(run("x", names({ "x", "x" }), args({ 7, 8 }))), 7);
	EXPECT_EQ(int(run("$1", Vector<String>(), args({ 7, 8 }))), 8);

	// Arithmetic on numbers keeps the value rules whichever way it is
	// evaluated: ints with ints stay ints, anything with a float is a float.
	const struct {
		const char *text;
		Array inputs;
		Variant value;
	} numbers[] = {
		{ "x / y", args({ 7, 2 }), 3 },
		{ "x / y", args({ 7.0, 2 }), 3.5 },
		{ "x / y", args({ 7, 2.0 }), 3.5 },
		{ "-x", args({ 7, 0 }), -7 },
		{ "-x * 1.5", args({ 2, 0 }), -3.0 },
		{ "x * 2.5 + sin(y) - x / (y + 1)", args({ 3.0, 0.0 }), 4.5 },
		{ "sqrt(x) + y", args({ 16, 1 }), 5.0 },
		{ "x / 0.0", args({ 1.0, 0 }), std::numeric_limits<double>::infinity() },
		{ "x + y", args({ "a", "b" }), "ab" },
	};
	for (const auto &c : numbers) {
		Variant got = run(c.text, names({ "x", "y" }), c.inputs);
		EXPECT_EQ(got.get_type(), c.value.get_type()) << c.text;
		EXPECT_TRUE(got == c.value) << c.text << " gave " << utf8(String(got));
	}
	EXPECT_EQ(utf8(String(run("x / y", names({ "x", "y" }), args({ 1, 0 })))), "run: Invalid operands to operator /, int and int.");
	EXPECT_EQ(utf8(String(run("$1 + 1", Vector<String>(), args({ 1 })))), "run: Invalid input 1 (not passed) in expression");
	EXPECT_EQ(utf8(String(run("self"))), "run: self can't be used because instance is null (not passed)");
	EXPECT_EQ(utf8(String(run("z"))), "run: self can't be used because instance is null (not passed)");
	EXPECT_EQ(utf8(String(run("-\"a\""))), "run: Invalid operands to operator - (negation), String and Nil.");
	EXPECT_EQ(utf8(String(run("[1, 2][5]"))), "run: Invalid index of type int for base type Array");
	EXPECT_EQ(utf8(String(run("Vector2(1, 2).z"))), "run: Invalid named index 'z' for base type Vector2");
	EXPECT_EQ(utf8(String(run("Vector2(1, 2, 3)"))), "run: Invalid arguments to construct 'Vector2'");
	EXPECT_EQ(utf8(String(run("sqrt(\"a\")"))), "run: Builtin Call Failed. ");
	EXPECT_EQ(utf8(String(run("convert(1, 99)"))), "run: Builtin Call Failed. Invalid type argument to convert(), use TYPE_* constants.");
	EXPECT_EQ(utf8(String(run("weakref(1)"))), "run: Builtin Call Failed. ");

	// A base object: members and methods on self.
	Ref<FuncRef> base;
	base.instance();
	Object *obj = base.ptr();
	EXPECT_TRUE(run("self", Vector<String>(), Array(), obj) == Variant(obj));
	EXPECT_EQ(utf8(String(run("get_class()", Vector<String>(), Array(), obj))), "FuncRef");

	Ref<Expression> e;
	e.instance();
	// Never parsed: refused with a report, and nothing failed.
	EXPECT_REPORT(EXPECT_TRUE(e->execute(Array()).get_type() == Variant::NIL), "Method/Function Failed, returning: Variant()");
	EXPECT_FALSE(e->has_execute_failed());
	EXPECT_EQ(utf8(e->get_error_text()), "");
	ASSERT_EQ(e->parse("1 / $0"), OK);
	EXPECT_REPORT(e->execute(Array()), "Method/Function Failed, returning: Variant()");
	EXPECT_TRUE(e->has_execute_failed());
	EXPECT_EQ(int(e->execute(args({ 2 }))), 0);
	EXPECT_FALSE(e->has_execute_failed());
	EXPECT_EQ(utf8(e->get_error_text()), "Invalid input 0 (not passed) in expression"); // kept
	// A failed parse after a good one leaves no tree.
	EXPECT_EQ(e->parse("1 +"), ERR_INVALID_PARAMETER);
	EXPECT_REPORT(e->execute(Array()), "Method/Function Failed, returning: Variant()");
	// str2var's parse message comes back when errors are not shown.
	ASSERT_EQ(e->parse("str2var(\"(\")"), OK);
	Variant msg = e->execute(Array(), nullptr, false);
	EXPECT_TRUE(e->has_execute_failed());
	EXPECT_EQ(utf8(String(msg)).rfind("Parse error at line ", 0), 0u);
	EXPECT_EQ(utf8(e->get_error_text()), "Builtin Call Failed. ");
	// The message names the line of the text, counted from 1.
	const struct {
		const char *text;
		const char *prefix;
	} lines[] = {
		{ "str2var(\"(\")", "Parse error at line 1: " },
		{ "str2var(\"\n\n(\")", "Parse error at line 3: " },
	};
	for (const auto &c : lines) {
		ASSERT_EQ(e->parse(c.text), OK) << c.text;
		std::string got = utf8(String(e->execute(Array(), nullptr, false)));
		EXPECT_EQ(got.rfind(c.prefix, 0), 0u) << c.text << " gave " << got;
	}
}

TEST(Expression, BaseObjectCannotReparseOrReenterTheWalk) {
	// The base object here is the Expression itself, as a script could
	// hand it (or an object holding it) to its own execute.
	const struct {
		const char *text;
		Variant value;
		const char *report;
	} cases[] = {
		{ "[parse(\"1\"), 1 + 2, [4, 5, 6][2]]", args({ int(ERR_BUSY), 3, 6 }), "Condition ' executing ' is true. returned: ERR_BUSY" },
		{ "[execute([], self), 7]", args({ Variant(), 7 }), "Condition ' executing ' is true. returned: Variant()" },
	};
	for (const auto &c : cases) {
		Ref<Expression> e;
		e.instance();
		ASSERT_EQ(e->parse(c.text), OK);
		Variant got;
		EXPECT_REPORT(got = e->execute(Array(), e.ptr(), false), c.report);
		EXPECT_FALSE(e->has_execute_failed()) << c.text;
		EXPECT_TRUE(got == c.value) << c.text << " gave " << utf8(String(got));
		// The walk over, both work again.
		EXPECT_EQ(e->parse("2 * 4"), OK);
		EXPECT_EQ(int(e->execute(Array(), e.ptr(), false)), 8);
	}
}

TEST(Expression, ABaseFreedByItsOwnCallIsNotReachedAgain) {
	// The base object is a plain one, which a call of free() deletes at
	// once; whatever reaches self after that must not touch it.
	const char *texts[] = {
		"[free(), self]",
		"[free(), get_class()]",
		"[free(), script]",
	};
	for (const char *text : texts) {
		Ref<Expression> e;
		e.instance();
		ASSERT_EQ(e->parse(text), OK);
		Object *base = memnew(Object);
		const ObjectID id = base->get_instance_id();
		e->execute(Array(), base, false);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr) << text;
		EXPECT_TRUE(e->has_execute_failed()) << text;
		EXPECT_EQ(utf8(e->get_error_text()), "self can't be used because the instance was freed") << text;
	}
}

TEST(Expression, FunctionTable) {
	EXPECT_EQ(Expression::find_function("sin"), Expression::MATH_SIN);
	EXPECT_EQ(Expression::find_function("Sin"), Expression::FUNC_MAX);
	EXPECT_EQ(Expression::find_function("color_named"), Expression::COLORN);
	EXPECT_EQ(Expression::get_func_argument_count(Expression::MATH_RANGE_LERP), 5);
	EXPECT_EQ(Expression::get_func_argument_count(Expression::FUNC_MAX), 0);
	EXPECT_REPORT(EXPECT_EQ(utf8(Expression::get_func_name(Expression::FUNC_MAX)), ""), "Index p_func=64 out of size (FUNC_MAX=64)");
	for (int i = 0; i < Expression::FUNC_MAX; i++) {
		EXPECT_EQ(Expression::find_function(Expression::get_func_name(Expression::BuiltinFunc(i))), i);
	}
}

} // namespace
