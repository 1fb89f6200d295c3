#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ROVOZAZU_TEST_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROVOZAZU_TEST_SANITIZED
#endif
#endif

namespace {

// The language, its classes and its globals, once for the whole binary.
class ROVozazuRuntime : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_rovozazu_types();
		ROVozazuLanguage::get_singleton()->init();
	}
	static void TearDownTestSuite() {
		unregister_rovozazu_types();
	}
};

struct RunResult {
	std::string printed;
	std::vector<std::string> errors;
	std::vector<int> error_lines;
	bool compiled = false;
};

// Compiles the script, makes an instance and calls its run().
RunResult run_script(const char *p_source) {
	RunResult r;
	::tandu_test::ReportCapture capture;
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(String::utf8(p_source));
	r.compiled = script->reload() == OK;
	if (r.compiled) {
		Variant::CallError ce;
		Variant obj = script->_new(nullptr, 0, ce);
		if (obj.get_type() == Variant::OBJECT) {
			Variant result = obj.call("run");
			(void)result;
		}
	}
	r.printed = capture.printed;
	for (const ::tandu_test::ErrorReport &e : capture.reports) {
		r.errors.push_back(e.message);
		r.error_lines.push_back(e.line);
	}
	return r;
}

struct ScriptCase {
	const char *name;
	const char *source;
	const char *output;
};

TEST_F(ROVozazuRuntime, ScriptsPrintWhatTheyCompute) {
	const ScriptCase cases[] = {
		{ "arithmetic", "func run():\n\tvar a = 7\n\tvar b = 2\n\tprint(a + b, \" \", a - b, \" \", a * b, \" \", a / b, \" \", a % b, \" \", 7.0 / 2)\n", "9 5 14 3 1 3.5\n" },
		{ "conversions", "func run():\n\tvar n: int = 2.5\n\tvar f: float = 3\n\tprint(n, \" \", f, \" \", int(\"12\") + 1, \" \", str(4) + \"x\")\n", "2 3 13 4x\n" },
		{ "strings", "func run():\n\tvar s = \"a%sb%d\" % [\"X\", 5]\n\tprint(s, \" \", s.length(), \" \", \"abc\".to_upper())\n", "aXb5 4 ABC\n" },
		{ "arrays", "func run():\n\tvar a = [3, 1, 2]\n\ta.append(4)\n\ta.sort()\n\tprint(a, \" \", a.size(), \" \", a[0] + a[-1])\n", "[1, 2, 3, 4] 4 5\n" },
		{ "dictionaries", "func run():\n\tvar d = {\"x\": 1}\n\td[\"y\"] = 2\n\td.z = 3\n\tprint(d.size(), \" \", d[\"x\"] + d.y + d[\"z\"], \" \", d.has(\"y\"))\n", "3 6 True\n" },
		{ "control flow", "func run():\n\tvar s = 0\n\tfor i in range(10):\n\t\tif i == 3:\n\t\t\tcontinue\n\t\tif i > 6:\n\t\t\tbreak\n\t\ts += i\n\tvar w = 0\n\twhile w < 5:\n\t\tw += 2\n\tprint(s, \" \", w, \" \", \"y\" if s > 10 else \"n\")\n", "18 6 y\n" },
		{ "range bounds", "func run():\n\tvar c = 0\n\tfor i in range(20000000001, 20000000004):\n\t\tc = i\n\tprint(c, \" \", range(2, 8, 3))\n", "20000000003 [2, 5]\n" },
		// Bounds at the ends of the integer range: the distance between them
		// does not fit a signed 64-bit number.
		{ "range at the integer ends", "func run():\n\tvar lo = -9223372036854775807 - 1\n\tvar hi = 9223372036854775807\n\tvar big = 4611686018427387904\n\tprint(range(lo, hi, big), range(hi, lo, -big), range(lo, hi, hi), range(hi, lo, lo))\n",
				"[-9223372036854775808, -4611686018427387904, 0, 4611686018427387904][9223372036854775807, 4611686018427387903, -1, -4611686018427387905][-9223372036854775808, -1, 9223372036854775806][9223372036854775807, -1]\n" },
		{ "match", "func m(x):\n\tmatch x:\n\t\t1:\n\t\t\treturn \"one\"\n\t\t2, 3:\n\t\t\treturn \"two or three\"\n\t\t[var a, ..]:\n\t\t\treturn \"array from \" + str(a)\n\t\t{\"k\": var v}:\n\t\t\treturn \"dict \" + str(v)\n\t\t_:\n\t\t\treturn \"other\"\nfunc run():\n\tprint(m(1), \",\", m(3), \",\", m([5, 6]), \",\", m({\"k\": 9}), \",\", m(\"1\"))\n", "one,two or three,array from 5,dict 9,other\n" },
		{ "recursion and defaults", "func fib(n):\n\treturn n if n < 2 else fib(n - 1) + fib(n - 2)\nfunc add(a, b = 10, c = 100):\n\treturn a + b + c\nfunc run():\n\tprint(fib(15), \" \", add(1), \" \", add(1, 2), \" \", add(1, 2, 3))\n", "610 111 103 6\n" },
		{ "inner classes and inheritance", "class Base:\n\tvar v = 1\n\tfunc name():\n\t\treturn \"base\"\n\tfunc twice():\n\t\treturn v * 2\nclass Derived extends Base:\n\tfunc _init():\n\t\tv = 5\n\tfunc name():\n\t\treturn \"derived+\" + .name()\nfunc run():\n\tvar d = Derived.new()\n\tprint(d.name(), \" \", d.twice(), \" \", d is Base, \" \", d is Derived)\n", "derived+base 10 True True\n" },
		{ "setget", "var hp = 10 setget set_hp, get_hp\nvar history = []\nfunc set_hp(v):\n\thistory.append(v)\n\thp = clamp(v, 0, 100)\nfunc get_hp():\n\treturn hp * 2\nfunc run():\n\tself.hp = 150\n\tprint(self.hp, \" \", hp, \" \", history)\n", "200 100 [150]\n" },
		{ "signals", "signal hit(amount)\nvar total = 0\nfunc on_hit(amount):\n\ttotal += amount\nfunc run():\n\tconnect(\"hit\", self, \"on_hit\")\n\temit_signal(\"hit\", 3)\n\temit_signal(\"hit\", 4)\n\tprint(total)\n", "7\n" },
		{ "yield and resume", "func gen():\n\tprint(\"a\")\n\tvar got = yield()\n\tprint(\"b \", got)\n\treturn 5\nfunc run():\n\tvar state = gen()\n\tprint(\"between \", state.is_valid())\n\tprint(\"result \", state.resume(42))\n", "a\nbetween True\nb 42\nresult 5\n" },
		{ "built-ins", "func run():\n\tprint(abs(-3), \" \", max(1, 2.5), \" \", wrapi(-1, 0, 3), \" \", len(\"abc\"), \" \", typeof(1) == TYPE_INT, \" \", str2var(\"Vector2(1, 2)\"), \" \", stepify(1.26, 0.1))\n", "3 2.5 2 3 True (1, 2) 1.3\n" },
		{ "constants and enums", "const K = 3\nenum Dir {UP, DOWN = 5, LEFT}\nfunc run():\n\tprint(K * 2, \" \", Dir.LEFT, \" \", Dir.size())\n", "6 6 3\n" },
		{ "static functions", "static func sq(x):\n\treturn x * x\nfunc run():\n\tprint(sq(4))\n", "16\n" },
		// This run-time records no call levels: the stack queries see none.
		{ "stack queries", "func run():\n\tprint_stack()\n\tprint_debug(\"d\")\n\tprint(get_stack())\n", "d\n[]\n" },
	};
	for (const ScriptCase &c : cases) {
		RunResult r = run_script(c.source);
		EXPECT_TRUE(r.compiled) << c.name << (r.errors.size() ? ": " + r.errors[0] : std::string());
		EXPECT_EQ(r.printed, c.output) << c.name;
		EXPECT_EQ(r.errors, std::vector<std::string>{}) << c.name;
	}
}

struct RovozazuRuntimeErrorCase {
	const char *name;
	const char *source;
	const char *error;
	int line;
	const char *output;
};

TEST_F(ROVozazuRuntime, RunTimeErrorsNameTheirLineAndGiveNull) {
	const RovozazuRuntimeErrorCase cases[] = {
		{ "bad operands leave no stale value", "func run():\n\tvar x = 5\n\tx = [1] * 2\n\tprint(x)\n", "Invalid operands 'Array' and 'int' in operator '*'.", 3, "Null\n" },
		{ "missing method", "func run():\n\tvar a = [1]\n\tvar r = a.nope()\n\tprint(r)\n", "Invalid call. Nonexistent function 'nope' in base 'Array'.", 3, "Null\n" },
		{ "call on null", "func run():\n\tvar o = null\n\to.foo()\n\tprint(\"after\")\n", "Attempt to call function 'foo' on a null instance.", 3, "after\n" },
		{ "wrong argument count", "func f(a):\n\treturn a\nfunc run():\n\tprint(f(1, 2))\n", "Invalid call to function 'f' in base 'Reference'. Expected 1 arguments.", 4, "Null\n" },
		{ "bad index", "func run():\n\tvar d = {}\n\tprint(d[\"missing\"])\n", "Invalid get index 'missing' (on base: 'Dictionary').", 3, "Null\n" },
		{ "typed variable refuses", "func run():\n\tvar n: int = 0\n\tvar s = \"x\"\n\tn = s\n\tprint(n)\n", "Trying to assign value of type 'String' to a variable of type 'int'.", 4, "" },
		{ "failed built-in", "func run():\n\tprint(range(0, 5, 0))\n", "Error calling built-in function 'range': Step argument is zero!", 2, "Null\n" },
		{ "range over its limit", "func run():\n\tvar n = 300000000\n\tprint(range(n))\n", "Error calling built-in function 'range': The range has 300000000 elements, more than the limit of 268435456.", 3, "Null\n" },
		{ "range over the whole integers", "func run():\n\tvar lo = -9223372036854775807 - 1\n\tprint(range(lo, 9223372036854775807))\n", "Error calling built-in function 'range': The range has 18446744073709551615 elements, more than the limit of 268435456.", 3, "Null\n" },
		{ "inst2dict without a script", "func run():\n\tprint(inst2dict(Reference.new()))\n", "Error calling built-in function 'inst2dict': Not a script with an instance", 2, "Null\n" },
		{ "inst2dict without a file", "func run():\n\tprint(inst2dict(self))\n", "Error calling built-in function 'inst2dict': Not based on a resource file", 2, "Null\n" },
	};
	for (const RovozazuRuntimeErrorCase &c : cases) {
		RunResult r = run_script(c.source);
		ASSERT_TRUE(r.compiled) << c.name;
		ASSERT_GE(r.errors.size(), 1u) << c.name;
		EXPECT_EQ(r.errors[0], c.error) << c.name;
		EXPECT_EQ(r.error_lines[0], c.line) << c.name;
		EXPECT_EQ(r.printed, c.output) << c.name;
	}
}

TEST_F(ROVozazuRuntime, DeepRecursionStopsWithAnError) {
	const char *source = "func down(n):\n\treturn down(n + 1)\nfunc run():\n\tprint(\"start\")\n\tdown(0)\n\tprint(\"survived\")\n";
	// Small call limits are reached before the thread's stack runs short,
	// in every build.
	const int limits[] = { 16, 100 };
	const int saved = ROVozazuFunction::max_call_depth;
	for (int limit : limits) {
		ROVozazuFunction::max_call_depth = limit;
		RunResult r = run_script(source);
		ASSERT_TRUE(r.compiled) << limit;
		// One report, not one per level on the way out.
		EXPECT_EQ(r.errors, std::vector<std::string>{ "Stack overflow (stack size: " + std::to_string(limit) + "). Check for infinite recursion in your script." }) << limit;
		EXPECT_EQ(r.printed, "start\nsurvived\n") << limit;
	}
	ROVozazuFunction::max_call_depth = saved;

	// The default limit: 1024 calls, unless the frames are so large (as
	// under the sanitizers) that the stack budget stops the calls first.
	RunResult r = run_script(source);
	ASSERT_TRUE(r.compiled);
	ASSERT_EQ(r.errors.size(), 1u);
	const std::string head = "Stack overflow (stack size: ";
	ASSERT_EQ(r.errors[0].compare(0, head.size(), head), 0) << r.errors[0];
	const int depth = std::stoi(r.errors[0].substr(head.size()));
	EXPECT_GT(depth, 100);
	EXPECT_LE(depth, 1024);
#if !defined(ROVOZAZU_TEST_SANITIZED)
	EXPECT_EQ(depth, 1024);
#endif
	EXPECT_EQ(r.errors[0], head + std::to_string(depth) + "). Check for infinite recursion in your script.");
	EXPECT_EQ(r.printed, "start\nsurvived\n");
}

TEST_F(ROVozazuRuntime, CompileErrorsAreReported) {
	RunResult r = run_script("func run():\n\tprint(nope)\n");
	EXPECT_FALSE(r.compiled);
	ASSERT_GE(r.errors.size(), 1u);
	EXPECT_EQ(r.errors[0], "Compile Error: Identifier not found: nope");
	r = run_script("func run():\n\tbreak\n");
	EXPECT_FALSE(r.compiled);
	ASSERT_GE(r.errors.size(), 1u);
	EXPECT_EQ(r.errors[0], "Compile Error: 'break'' not within loop");
}

TEST_F(ROVozazuRuntime, SuspendedCallOutlivingItsFunctionOrInstanceIsRefused) {
	::tandu_test::ReportCapture capture;
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code("func gen():\n\tyield()\n\treturn 1\n");
	ASSERT_EQ(script->reload(), OK);
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);

	// The function is recompiled while its call waits.
	Variant state = obj.call("gen");
	ASSERT_EQ(state.get_type(), Variant::OBJECT);
	EXPECT_TRUE(bool(state.call("is_valid")));
	ASSERT_EQ(script->reload(true), OK);
	EXPECT_FALSE(bool(state.call("is_valid")));
	EXPECT_EQ(state.call("resume").get_type(), Variant::NIL);

	// The object drops its script, and with it the instance.
	state = obj.call("gen");
	EXPECT_TRUE(bool(state.call("is_valid")));
	static_cast<Object *>(obj)->set_script(RefPtr());
	EXPECT_FALSE(bool(state.call("is_valid")));
	EXPECT_EQ(state.call("resume").get_type(), Variant::NIL);
}

TEST_F(ROVozazuRuntime, AReloadKeepingStateGivesLiveInstancesTheNewMembers) {
	::tandu_test::ReportCapture capture;
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code("var a = 1\nfunc get_b():\n\treturn 0\n");
	ASSERT_EQ(script->reload(), OK);
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);
	Object *o = obj;
	ASSERT_TRUE(o);

	script->set_source_code("var a = 1\nvar b = 2\nfunc get_b():\n\treturn b\n");
	ASSERT_EQ(script->reload(true), OK);
	// The live instance now has a slot for b, which starts empty.
	EXPECT_EQ(obj.call("get_b").get_type(), Variant::NIL);
	o->set("b", 5);
	EXPECT_EQ(int(obj.call("get_b")), 5);
	EXPECT_EQ(int(o->get("a")), 1);
}

} // namespace
