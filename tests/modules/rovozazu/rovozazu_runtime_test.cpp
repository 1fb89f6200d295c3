#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_compiler.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_functions.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/rovozazu/rovozazu_short_forms.h"

#include "core/class_db.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ROVOZAZU_TEST_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROVOZAZU_TEST_SANITIZED
#endif
#endif

namespace {

// An engine class whose one property can be read and not written.
class FixedProperty : public Object {
	TDCLASS(FixedProperty, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("get_fixed", &FixedProperty::get_fixed);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed"), "", "get_fixed");
	}

public:
	int get_fixed() const { return 1; }
};

// An engine class with a method whose argument is an enum.
class EnumArgumentProbe : public Object {
	TDCLASS(EnumArgumentProbe, Object);

public:
	enum Mode : int {
		MODE_A,
		MODE_B,
	};
	Mode mode = MODE_B;
	void set_mode(Mode p_mode) { mode = p_mode; }
	Mode get_mode() const { return mode; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_mode", &EnumArgumentProbe::set_mode);
		ClassDB::bind_method("get_mode", &EnumArgumentProbe::get_mode);
		BIND_ENUM_CONSTANT(MODE_A);
		BIND_ENUM_CONSTANT(MODE_B);
	}
};

// The language, its classes and its globals, once for the whole binary.
class ROVozazuRuntime : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		// Before the language lists the classes scripts may extend.
		ClassDB::register_class<FixedProperty>();
		ClassDB::register_class<EnumArgumentProbe>();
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

// Compiles the script, makes an instance and calls its run(). A script
// given a path names it in the reports of its calls.
RunResult run_script(const char *p_source, const char *p_path = nullptr) {
	RunResult r;
	::tandu_test::ReportCapture capture;
	Ref<ROVozazu> script;
	script.instance();
	if (p_path) {
		script->set_path(p_path, true);
	}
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

// What scripts print and report is the script corpus's contract
// (tests/data/scripts/vm, run through the executable); these cases need the
// language's own settings and objects.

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

// Records the script calls running whenever a script calls record().
class StackRecorder : public Reference {
	TDCLASS(StackRecorder, Reference);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("record", &StackRecorder::record);
	}

public:
	std::vector<std::string> stacks;

	void record() {
		std::string text;
		const Vector<ScriptLanguage::StackInfo> stack = ROVozazuLanguage::get_singleton()->debug_get_current_stack_info();
		for (int i = 0; i < stack.size(); i++) {
			text += (i ? " < " : "") + std::string(stack[i].file.utf8().get_data()) + ":" + std::to_string(stack[i].line) + " " + std::string(stack[i].function.utf8().get_data());
		}
		stacks.push_back(text);
	}
};

TEST_F(ROVozazuRuntime, TheRunningCallsAreListedInnermostFirst) {
	ClassDB::register_class<StackRecorder>();
	struct Case {
		const char *source;
		std::vector<std::string> stacks;
	};
	const Case cases[] = {
		// Calls on self.
		{ "func run(rec):\n\trec.record()\n\tinner(rec)\nfunc inner(rec):\n\tvar a = 1\n\trec.call(\"record\")\n",
				{ "res://stack.tu:2 run", "res://stack.tu:6 inner < res://stack.tu:3 run" } },
		// Calls on other objects of ours, and on self inside them.
		{ "class Inner:\n\tfunc go(rec):\n\t\trec.record()\n\t\tdeeper(rec)\n\tfunc deeper(rec):\n\t\trec.record()\nfunc run(rec):\n\tvar o = Inner.new()\n\to.go(rec)\n\trec.record()\n",
				{ "res://stack.tu:3 go < res://stack.tu:9 run", "res://stack.tu:6 deeper < res://stack.tu:4 go < res://stack.tu:9 run", "res://stack.tu:10 run" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		Ref<StackRecorder> recorder;
		recorder.instance();
		Ref<ROVozazu> script;
		script.instance();
		script->set_path("res://stack.tu");
		script->set_source_code(c.source);
		ASSERT_EQ(script->reload(), OK);
		Variant::CallError ce;
		Variant obj = script->_new(nullptr, 0, ce);
		ASSERT_EQ(obj.get_type(), Variant::OBJECT);
		obj.call("run", Variant(recorder));
		EXPECT_EQ(recorder->stacks, c.stacks);
		// Nothing is left listed once the calls have returned.
		EXPECT_EQ(ROVozazuLanguage::get_singleton()->debug_get_current_stack_info().size(), 0);
	}
}

// Adds a project global, as an autoload does, while a script runs: enough
// of them that the language's table of globals moves.
class GlobalAdder : public Reference {
	TDCLASS(GlobalAdder, Reference);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("add_globals", &GlobalAdder::add_globals);
	}

public:
	void add_globals() {
		ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
		const int count = language->get_global_array().size() + 1;
		for (int i = 0; i < count; i++) {
			language->add_global_constant(StringName("GlobalAdderFill" + itos(i)), i);
		}
		language->add_global_constant("GlobalAdderMarker", 2);
	}
};

TEST_F(ROVozazuRuntime, GlobalsAddedDuringACallAreReadFromTheTableAsItIsNow) {
	ClassDB::register_class<GlobalAdder>();
	ROVozazuLanguage::get_singleton()->add_global_constant("GlobalAdderMarker", 1);
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code("func run(adder):\n\tvar before = GlobalAdderMarker\n\tadder.add_globals()\n\treturn [before, GlobalAdderMarker]\n");
	ASSERT_EQ(script->reload(), OK);
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);
	ASSERT_EQ(obj.get_type(), Variant::OBJECT);
	Ref<GlobalAdder> adder;
	adder.instance();
	const Variant result = obj.call("run", Variant(adder));
	ASSERT_EQ(result.get_type(), Variant::ARRAY);
	const Array values = result;
	ASSERT_EQ(values.size(), 2);
	EXPECT_EQ(int(values[0]), 1);
	EXPECT_EQ(int(values[1]), 2);
}

// Checks that every value a script passes it sits at a variant's alignment.
// A call's arguments point straight at the caller's frame slots, so this sees
// where the frames of calls run inside the machine's loop were carved.
class SlotProbe : public Reference {
	TDCLASS(SlotProbe, Reference);

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "check", &SlotProbe::check, MethodInfo("check"));
	}

public:
	int checked = 0;
	// Each misaligned value's offset past the alignment.
	std::vector<size_t> misaligned;

	Variant check(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		for (int i = 0; i < p_argcount; i++) {
			checked++;
			const size_t offset = reinterpret_cast<uintptr_t>(p_args[i]) % alignof(Variant);
			if (offset) {
				misaligned.push_back(offset);
			}
		}
		return Variant();
	}
};

// Frames of nested calls follow each other in one area: a frame whose
// argument array holds an odd count of pointers must not push the next
// frame's slots off a variant's alignment (pointers are 4 bytes on 32-bit
// targets, a variant is 8-aligned on both). The check is the address modulo
// the alignment, whatever the word size.
TEST_F(ROVozazuRuntime, NestedFramesKeepTheirSlotsAligned) {
	ClassDB::register_class<SlotProbe>();
	struct Case {
		const char *source;
		int checked;
	};
	const Case cases[] = {
		// Calls on self, each caller passing an odd count of arguments.
		{ "func run(p):\n\tone(p)\nfunc one(p):\n\ttwo(p, 1, 2)\nfunc two(p, a, b):\n\tvar x = a + b\n\tp.check(x, a, p)\n\tthree(p)\nfunc three(p):\n\tvar y = 2.5\n\tp.check(y, p)\n", 5 },
		// A call on another object of ours, after a frame with one argument.
		{ "class Inner:\n\tfunc go(p):\n\t\tvar z = 3\n\t\tp.check(z, p)\n\t\tdeeper(p)\n\tfunc deeper(p):\n\t\tvar w = 4\n\t\tp.check(w)\nfunc run(p):\n\tone(p)\nfunc one(p):\n\tvar o = Inner.new()\n\to.go(p)\n", 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		Ref<SlotProbe> probe;
		probe.instance();
		::tandu_test::ReportCapture capture;
		Ref<ROVozazu> script;
		script.instance();
		script->set_source_code(c.source);
		ASSERT_EQ(script->reload(), OK);
		Variant::CallError ce;
		Variant obj = script->_new(nullptr, 0, ce);
		ASSERT_EQ(obj.get_type(), Variant::OBJECT);
		// The first run finds what each call reaches; the second runs the
		// calls inside the loop.
		obj.call("run", Variant(probe));
		obj.call("run", Variant(probe));
		EXPECT_TRUE(capture.reports.empty());
		EXPECT_EQ(probe->checked, 2 * c.checked);
		EXPECT_EQ(probe->misaligned, std::vector<size_t>{});
	}
}

// Every function the compiler makes, walked instruction by instruction with
// the lengths the opcode list gives: each opcode has a name, the walk ends
// exactly at the code's end on OPCODE_END, and every jump lands on the start
// of an instruction. A length typed wrong in the list, or an instruction the
// compiler lays out differently from it, throws the walk off.
void walk_functions(const ROVozazu *p_script, std::vector<std::string> &r_faults, std::set<std::string> &r_seen) {
	const Map<StringName, ROVozazuFunction *> &functions = p_script->debug_get_member_functions();
	for (const Map<StringName, ROVozazuFunction *>::Element *E = functions.front(); E; E = E->next()) {
		const ROVozazuFunction *function = E->get();
		const std::string where = String(function->get_name()).utf8().get_data();
		const int *code = function->get_code();
		const int size = function->get_code_size();
		if (!code) {
			continue;
		}
		std::set<int> starts;
		std::vector<std::pair<int, int>> targets;
		int ip = 0;
		int last = -1;
		while (ip < size) {
			const int opcode = code[ip];
			const char *name = ROVozazuFunction::get_opcode_name(opcode);
			if (!name) {
				r_faults.push_back(where + ": no opcode " + std::to_string(opcode) + " at " + std::to_string(ip));
				break;
			}
			r_seen.insert(name);
			starts.insert(ip);
			switch (opcode) {
				case ROVozazuFunction::OPCODE_JUMP:
					targets.emplace_back(ip, code[ip + 1]);
					break;
				case ROVozazuFunction::OPCODE_JUMP_IF:
				case ROVozazuFunction::OPCODE_JUMP_IF_NOT:
					targets.emplace_back(ip, code[ip + 2]);
					break;
				case ROVozazuFunction::OPCODE_ITERATE_BEGIN:
				case ROVozazuFunction::OPCODE_ITERATE:
				case ROVozazuFunction::OPCODE_ITERATE_BACK:
					targets.emplace_back(ip, code[ip + 3]);
					break;
				default:
					break;
			}
			last = opcode;
			ip += ROVozazuFunction::get_instruction_length(code + ip);
		}
		if (ip != size || last != ROVozazuFunction::OPCODE_END) {
			r_faults.push_back(where + ": the walk ends at " + std::to_string(ip) + " of " + std::to_string(size) + " on " + std::to_string(last));
		}
		for (const std::pair<int, int> &jump : targets) {
			if (!starts.count(jump.second)) {
				r_faults.push_back(where + ": the jump at " + std::to_string(jump.first) + " lands inside an instruction, at " + std::to_string(jump.second));
			}
		}
	}
	const Map<StringName, Ref<ROVozazu>> &subclasses = p_script->get_subclasses();
	for (const Map<StringName, Ref<ROVozazu>>::Element *E = subclasses.front(); E; E = E->next()) {
		walk_functions(E->get().ptr(), r_faults, r_seen);
	}
}

TEST_F(ROVozazuRuntime, CompiledCodeWalksByTheOpcodeListsLengths) {
	// Together these use every instruction the compiler writes.
	const char *const sources[] = {
		"var m = 1\nfunc run():\n\tvar a = 2\n\tvar q = m * a\n\tm += 1\n\tm -= a\n\tvar b = a + 3 - m * 4 / 5 % 6\n\tvar t = a < b and a <= b or a > b and a >= b\n\tt = a == b or a != b\n\tt = not t\n\tvar c = 1.5\n\tc = c + a - b * 2 / 3.0\n\tif c > 0.5:\n\t\tc -= 0.5\n\tif a < 2.5 or c >= 1 or c == a or a != c or a > 1 or a <= 0:\n\t\tt = -a\n\treturn [t, {\"k\": a, 1: b}, \"%d:%s\" % [a, \"x\"], \"%d\" % a]\n",
		"var m = Vector2()\nfunc f(x, y = 2, z = [1]):\n\treturn x\nfunc run():\n\tvar v = Vector2(1, 2)\n\tv.x = 3\n\tvar d = {}\n\td[\"a\"] = v.y\n\tvar e = d[\"a\"]\n\tm.y = e\n\tf(1)\n\tf(1, 2, 3)\n\tvar w = v.normalized()\n\td.clear()\n\tm.normalized()\n\tw = m.normalized()\n\tvar s = str(e) + str(1)\n\tfor i in range(3):\n\t\ts += str(i)\n\tfor k in d:\n\t\tpass\n\tfor i in 4:\n\t\tcontinue\n\tvar n = 0\n\twhile n < 3:\n\t\tn += 1\n\t\tif n == 2:\n\t\t\tbreak\n\tvar lt = n < 3\n\treturn s\n",
		"extends Resource\nvar k = 2\nfunc run():\n\tresource_name = \"a\"\n\tresource_local_to_scene = not resource_local_to_scene\n\tvar axes = [resource_path.x, resource_path.y]\n\tresource_name += \"b\"\n\tresource_path -= \"c\"\n\tvar t = \"t\"\n\tresource_name = t + t\n\tresource_path = t - t\n\tif resource_path.x > 1.0:\n\t\tt = 1\n\tresource_name += k * t\n\tresource_path -= k * t\n\twhile resource_path.y <= 2.0:\n\t\tt = 2\n\treturn resource_name\n",
		"extends Reference\nvar r : int = 1\nfunc g():\n\tvar got = yield()\n\treturn got\nfunc w(o):\n\tyield(o, \"changed\")\nfunc run():\n\tvar q : String = \"x\"\n\tvar u = 3\n\tvar fl : float = u\n\tfl = u + get_reference_count()\n\tvar o : Object = self\n\tvar b = 1 is int\n\tb = self is Reference\n\tvar c = 2.5 as int\n\tvar e = o as Reference\n\tmatch r:\n\t\t1:\n\t\t\tb = true\n\t\t_:\n\t\t\tb = false\n\treturn [q, b, c, e, .get_reference_count()]\nclass Inner:\n\textends Reference\n\tfunc _init():\n\t\tpass\n\tfunc run():\n\t\treturn .run()\n",
	};
	std::set<std::string> seen;
	std::vector<std::string> faults;
	for (const char *source : sources) {
		::tandu_test::ReportCapture capture;
		Ref<ROVozazu> script;
		script.instance();
		script->set_source_code(String::utf8(source));
		ASSERT_EQ(script->reload(), OK) << source;
		walk_functions(script.ptr(), faults, seen);
	}
	EXPECT_EQ(faults, std::vector<std::string>{});
	// The cases reach the instructions with counted operands and the short
	// forms, whose lengths are the ones most easily typed wrong.
	for (const char *name : { "OPCODE_CONSTRUCT", "OPCODE_CONSTRUCT_ARRAY", "OPCODE_CONSTRUCT_DICTIONARY", "OPCODE_CALL", "OPCODE_CALL_RETURN", "OPCODE_CALL_SELF", "OPCODE_CALL_SELF_RETURN", "OPCODE_CALL_SLOT", "OPCODE_CALL_SLOT_RETURN", "OPCODE_CALL_BUILTIN", "OPCODE_CALL_BASE", "OPCODE_YIELD", "OPCODE_YIELD_SIGNAL", "OPCODE_FORMAT_LIST", "OPCODE_ITERATE_BACK", "OPCODE_JUMP_TO_DEFAULT_ARGUMENT", "OPCODE_OPERATOR", "OPCODE_ADD_SLOTS", "OPCODE_LESS_SLOT_CONSTANT", "OPCODE_ASSIGN_TYPED_BUILTIN", "OPCODE_IS_INSTANCE", "OPCODE_IS_BUILTIN_TYPE", "OPCODE_CAST_TO_BUILTIN", "OPCODE_GET_MEMBER", "OPCODE_SET_MEMBER", "OPCODE_GET_NAMED" }) {
		EXPECT_TRUE(seen.count(name)) << name;
	}
}

// The code dump of a script's run(), or "" where it does not compile.
std::string run_dump(const char *p_source) {
	::tandu_test::ReportCapture capture;
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(String::utf8(p_source));
	if (script->reload() != OK || !script->debug_get_member_functions().has("run")) {
		return "";
	}
	return script->debug_get_member_functions()["run"]->dump_code().utf8().get_data();
}

// The short forms are a speed-up only: every case prints and reports the
// same with the compiler's short-forms pass on and off, and with it off no
// short form is left in the code (the corpus benchmark's reference).
TEST_F(ROVozazuRuntime, ShortFormsGiveWhatTheGeneralOpcodesGive) {
	const char *const sources[] = {
		"func run():\n\tvar a = 7\n\tvar b = 2\n\tprint(a + b, a - b, a * b, a / b, a % b, a == b, a != b, a < b, a <= b, a > b, a >= b)\n\tprint(a + 0.5, 1.5 * b, a / 2.0, 7.5 > a, a <= 7.0)\n\tif a > 3:\n\t\tprint(\"big\")\n",
		"func run():\n\tvar v = Vector2(1, 2)\n\tvar w = Vector2(3, 4)\n\tprint(v + w, v - w, v * w, v * 2.0, v == w, v != w)\n\tvar s = \"ab\"\n\ts += \"cd\"\n\tprint(s, s + \"e\", s == \"abcd\", s < \"b\")\n",
		"func run():\n\tvar a = 1\n\tvar z = 0\n\tprint(a / z)\n\tprint(a % z)\n\tprint(a + \"x\")\n",
		"var n = 0\nfunc add(k):\n\tn += k\n\treturn n\nfunc fib(x):\n\tif x < 2:\n\t\treturn x\n\treturn fib(x - 1) + fib(x - 2)\nfunc run():\n\tvar t = 0\n\tfor i in range(5):\n\t\tt = add(i)\n\tvar c = Counter.new()\n\tc.step(3)\n\tprint(t, fib(10), c.m, \"%d:%s\" % [t, \"x\"])\nclass Counter:\n\tvar m = 1\n\tfunc step(k):\n\t\tm *= k\n",
	};
	const char *const forms[] = { "_SLOTS ", "_SLOT_CONSTANT ", "OPCODE_CALL_SELF", "OPCODE_CALL_SLOT" };
	for (const char *source : sources) {
		SCOPED_TRACE(source);
		const RunResult with_forms = run_script(source);
		const std::string with_forms_dump = run_dump(source);
		ROVozazuShortForms::choosing = false;
		const RunResult general = run_script(source);
		const std::string general_dump = run_dump(source);
		ROVozazuShortForms::choosing = true;
		ASSERT_TRUE(with_forms.compiled);
		EXPECT_FALSE(with_forms.printed.empty());
		EXPECT_EQ(general.printed, with_forms.printed);
		EXPECT_EQ(general.errors, with_forms.errors);
		ASSERT_FALSE(general_dump.empty());
		bool any_form = false;
		for (const char *form : forms) {
			any_form = any_form || with_forms_dump.find(form) != std::string::npos;
			EXPECT_EQ(general_dump.find(form), std::string::npos) << form << "\n" << general_dump;
		}
		EXPECT_TRUE(any_form) << with_forms_dump;
	}
}

TEST_F(ROVozazuRuntime, EveryOpcodeHasOneName) {
	std::set<std::string> names;
	for (int op = 0; op < ROVozazuFunction::OPCODE_MAX; op++) {
		const char *name = ROVozazuFunction::get_opcode_name(op);
		ASSERT_NE(name, nullptr) << op;
		EXPECT_EQ(std::string(name).compare(0, 7, "OPCODE_"), 0) << name;
		names.insert(name);
	}
	EXPECT_EQ(names.size(), size_t(ROVozazuFunction::OPCODE_MAX));
	EXPECT_STREQ(ROVozazuFunction::get_opcode_name(ROVozazuFunction::OPCODE_END), "OPCODE_END");
	EXPECT_STREQ(ROVozazuFunction::get_opcode_name(ROVozazuFunction::OPCODE_GREATER_EQUAL_SLOT_CONSTANT), "OPCODE_GREATER_EQUAL_SLOT_CONSTANT");
	EXPECT_EQ(ROVozazuFunction::get_opcode_name(ROVozazuFunction::OPCODE_MAX), nullptr);
	EXPECT_EQ(ROVozazuFunction::get_opcode_name(-1), nullptr);
}

// The dump names each instruction and reads its operands by the opcode
// list's layout: slots, constants with their values, names, operators and
// jump targets, one instruction a line, the counted operands included.
TEST_F(ROVozazuRuntime, TheCodeDumpReadsOperandsByTheOpcodeListsLayout) {
	::tandu_test::ReportCapture capture;
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code("var hp = 3\nfunc f(n):\n\tvar s = 0\n\tfor i in range(n):\n\t\ts += i % 7\n\tif s < 2:\n\t\treturn s\n\thp += n\n\treturn [s, hp]\n");
	ASSERT_EQ(script->reload(), OK);
	const ROVozazuFunction *f = script->debug_get_member_functions()["f"];
	ASSERT_NE(f, nullptr);
	const char *expected =
			"0 OPCODE_ASSIGN slot 1, constant 0 (0)\n"
			"3 OPCODE_CONSTRUCT int, 1, slot 0, slot 5\n"
			"8 OPCODE_ASSIGN slot 4, slot 5\n"
			"11 OPCODE_ITERATE_BEGIN slot 3, slot 4, to 18, slot 2\n"
			"16 OPCODE_JUMP to 25\n"
			"18 OPCODE_JUMP to 40\n"
			"20 OPCODE_ITERATE slot 3, slot 4, to 18, slot 2\n"
			"25 OPCODE_MODULE_SLOT_CONSTANT %, slot 2, constant 1 (7), slot 5\n"
			"30 OPCODE_ADD_SLOTS +, slot 1, slot 5, slot 1\n"
			"35 OPCODE_ITERATE_BACK slot 3, slot 4, to 25, slot 2\n"
			"40 OPCODE_LESS_SLOT_CONSTANT <, slot 1, constant 2 (2), slot 2\n"
			"45 OPCODE_JUMP_IF_NOT slot 2, to 50\n"
			"48 OPCODE_RETURN slot 1\n"
			"50 OPCODE_OPERATOR +, member 0, slot 0, member 0\n"
			"55 OPCODE_CONSTRUCT_ARRAY 2, slot 1, member 0, slot 2\n"
			"60 OPCODE_RETURN slot 2\n"
			"62 OPCODE_END\n";
	EXPECT_EQ(std::string(f->dump_code().utf8().get_data()), expected);
}

TEST_F(ROVozazuRuntime, CompileErrorsAreReported) {
	// A name near nothing in scope (engine classes among the globals
	// included) gets no suggestion; a misspelt local gets the local.
	RunResult r = run_script("func run():\n\tprint(qzxqzx)\n");
	EXPECT_FALSE(r.compiled);
	ASSERT_GE(r.errors.size(), 1u);
	EXPECT_EQ(r.errors[0], "Compile Error: Identifier not found: qzxqzx");
	r = run_script("func run():\n\tvar score = 1\n\tprint(scroe)\n");
	EXPECT_FALSE(r.compiled);
	ASSERT_GE(r.errors.size(), 1u);
	EXPECT_EQ(r.errors[0], "Compile Error: Identifier not found: scroe (did you mean \"score\"?)");
	r = run_script("func run():\n\tbreak\n");
	EXPECT_FALSE(r.compiled);
	ASSERT_GE(r.errors.size(), 1u);
	EXPECT_EQ(r.errors[0], "Compile Error: 'break'' not within loop");
}

// A shift folded while the script compiles, one run by the machine and one
// in place give what the engine's operator gives, for every count: the
// folding and the running share one rule (its values are the core tests').
TEST_F(ROVozazuRuntime, ShiftsFoldedAndRunGiveTheOperatorsResult) {
	const int64_t values[] = { 5, -5 };
	const int64_t counts[] = { -65, -1, 0, 63, 64, 1000 };
	const Variant::Operator ops[] = { Variant::OP_SHIFT_LEFT, Variant::OP_SHIFT_RIGHT };
	std::string constants;
	std::string body = "func v(x):\n\treturn x\nfunc run():\n";
	std::string expected;
	int row = 0;
	for (Variant::Operator op : ops) {
		const std::string sign = op == Variant::OP_SHIFT_LEFT ? "<<" : ">>";
		for (int64_t value : values) {
			for (int64_t count : counts) {
				const std::string a = std::to_string(value);
				const std::string n = std::to_string(count);
				const std::string c = "C" + std::to_string(row++);
				constants += "const " + c + " = " + a + " " + sign + " " + n + "\n";
				// Through v() the operands are unknown until the call runs.
				body += "\tvar " + c + "_run = v(" + a + ") " + sign + " v(" + n + ")\n";
				body += "\tvar " + c + "_in_place = v(" + a + ")\n\t" + c + "_in_place " + sign + "= v(" + n + ")\n";
				body += "\tprint(" + c + ", \" \", " + c + "_run, \" \", " + c + "_in_place)\n";
				Variant result;
				bool valid = true;
				Variant::evaluate(op, value, count, result, valid);
				ASSERT_TRUE(valid) << a << " " << sign << " " << n;
				const std::string text = String(result).utf8().get_data();
				expected += text + " " + text + " " + text + "\n";
			}
		}
	}
	RunResult r = run_script((constants + body).c_str());
	ASSERT_TRUE(r.compiled) << (r.errors.empty() ? std::string() : r.errors[0]);
	EXPECT_EQ(r.errors, std::vector<std::string>{});
	EXPECT_EQ(r.printed, expected);
}

// Every run-time error the machine words itself, by the one rule of
// rovozazu_function.h: each is reported once at its statement's line, and
// then either the function goes on ("b" is printed) or the call ends with
// null. A yield on a missing signal is told by the engine's connect first.
// A call refused before it starts (past the call limit or the instruction
// budget, where a case sets them; making the instance spends one call of
// it) names the refused function's first statement.
TEST_F(ROVozazuRuntime, EveryRunTimeErrorIsReportedAtItsLineThenGoesOnOrEndsTheCall) {
	struct Case {
		const char *name;
		const char *source;
		bool goes_on;
		const char *error;
		int line;
		size_t reports = 1;
		int call_limit = 0;
		int64_t budget = -1;
	};
	// A class whose iteration has a first element it cannot give.
	const char *no_element = "class NoElement:\n\textends Reference\n\tfunc _iter_init(arg):\n\t\treturn true\n\tfunc _iter_next(arg):\n\t\treturn false\n";
	// An object of its own iteration, freed by the loop's body.
	const std::string walk_freed = "class Walker:\n\textends Object\n\tfunc _iter_init(arg):\n\t\treturn true\n\tfunc _iter_next(arg):\n\t\treturn true\n\tfunc _iter_get(arg):\n\t\treturn 1\nfunc run():\n\tvar w = Walker.new()\n\tfor e in w:\n\t\tprint(\"a\")\n\t\tw.free()\n\tprint(\"b\")\n";
	const std::string iterate_no_element = std::string(no_element) + "func run():\n\tprint(\"a\")\n\tfor e in NoElement.new():\n\t\tprint(e)\n\tprint(\"b\")\n";
	const Case cases[] = {
		// What goes on, its destination null.
		{ "an operator on operands it does not take", "func run():\n\tvar d = {}\n\tprint(\"a\")\n\tvar x = d + 1\n\tprint(\"b\")\n", true, "Invalid operands 'Dictionary' and 'int' in operator '+'.", 4 },
		{ "an integer division by zero", "func run():\n\tvar z = 0\n\tprint(\"a\")\n\tvar x = 1 / z\n\tprint(\"b\")\n", true, "Invalid operands 'int' and 'int' in operator '/'. It is a division by zero.", 4 },
		{ "a format that lacks values", "func run():\n\tvar f = \"%d %d\"\n\tprint(\"a\")\n\tvar x = f % [1]\n\tprint(\"b\")\n", true, "Invalid operands 'String' and 'Array' in operator '%': not enough arguments for format string.", 4 },
		{ "a read of a missing key", "func run():\n\tvar d = {}\n\tprint(\"a\")\n\tvar x = d[\"k\"]\n\tprint(\"b\")\n", true, "Invalid get index 'k' (on base: 'Dictionary').", 4 },
		{ "a write past an array's end", "func run():\n\tvar a = []\n\tprint(\"a\")\n\ta[3] = 1\n\tprint(\"b\")\n", true, "Invalid set index '3' (on base: 'Array') with value of type 'int'.", 4 },
		{ "a read of a missing name", "func run():\n\tvar v = Vector2()\n\tprint(\"a\")\n\tvar x = v.nope\n\tprint(\"b\")\n", true, "Invalid get index 'nope' (on base: 'Vector2').", 4 },
		{ "a write of a missing name", "func run():\n\tvar o = Reference.new()\n\tprint(\"a\")\n\to.nope = 1\n\tprint(\"b\")\n", true, "Invalid set index 'nope' (on base: 'Reference') with value of type 'int'.", 4 },
		{ "a construction from values it does not take", "func run():\n\tvar d = {}\n\tprint(\"a\")\n\tvar x = Vector2(d, d)\n\tprint(\"b\")\n", true, "Invalid type in 'Vector2' constructor. Cannot convert argument 1 from Dictionary to float.", 4 },
		{ "a call of a missing method", "func run():\n\tvar a = []\n\tprint(\"a\")\n\ta.nope()\n\tprint(\"b\")\n", true, "Invalid call. Nonexistent function 'nope' in base 'Array'.", 4 },
		{ "a call on null", "func run():\n\tvar o = null\n\tprint(\"a\")\n\to.foo()\n\tprint(\"b\")\n", true, "Attempt to call function 'foo' on a null instance.", 4 },
		{ "a call with too many arguments", "func f(a):\n\treturn a\nfunc run():\n\tprint(\"a\")\n\tf(1, 2)\n\tprint(\"b\")\n", true, "Invalid call to function 'f' in base 'Reference'. Expected 1 arguments.", 5 },
		{ "a built-in function's refusal", "func run():\n\tvar r = Reference.new()\n\tprint(\"a\")\n\tvar x = inst2dict(r)\n\tprint(\"b\")\n", true, "Error calling built-in function 'inst2dict': Not a script with an instance", 4 },
		{ "a call on self after the instance went", "extends Object\nfunc f():\n\tpass\nfunc run():\n\tfree()\n\tprint(\"a\")\n\tf()\n\tprint(\"b\")\n", true, "Attempt to call function 'f' after the instance was freed while its function ran.", 7 },
		{ "a cast to a type the value cannot become", "func run():\n\tvar v = Vector2()\n\tprint(\"a\")\n\tvar w = v as Vector3\n\tprint(\"b \", w)\n", true, "Invalid cast: could not convert value to 'Vector3'.", 4 },
		{ "a loop over a value that cannot be iterated", "func run():\n\tvar n = null\n\tprint(\"a\")\n\tfor x in n:\n\t\tprint(\"never\")\n\tprint(\"b\")\n", true, "Unable to iterate on object of type 'Nil'.", 4 },
		{ "a loop whose object is freed in its body", walk_freed.c_str(), true, "Unable to iterate on object of type 'null instance'.", 11 },
		{ "a loop step whose element cannot be read", iterate_no_element.c_str(), true, "Unable to obtain iterator object of type 'Reference'.", 9 },
		{ "a write of an engine property that refuses it", "extends FixedProperty\nfunc run():\n\tprint(\"a\")\n\tfixed = 2\n\tprint(\"b\")\n\tfree()\n", true, "Invalid set property 'fixed' (on base: 'FixedProperty').", 4 },
		{ "a call past the call limit", "func f():\n\treturn 1\nfunc run():\n\tprint(\"a\")\n\tf()\n\tprint(\"b\")\n", true, "Stack overflow (stack size: 1). Check for infinite recursion in your script.", 2, 1, 1 },
		{ "a call past the instruction budget", "func f():\n\treturn 1\nfunc run():\n\tprint(\"a\")\n\tf()\n\tprint(\"b\")\n", true, "Instruction budget spent.", 2, 1, 0, 2 },
		// What ends the call.
		{ "a typed assignment of a value of another type", "func run():\n\tvar n: int = 0\n\tvar s = \"x\"\n\tprint(\"a\")\n\tn = s\n\tprint(\"b\")\n", false, "Trying to assign value of type 'String' to a variable of type 'int'.", 5 },
		{ "a typed assignment of an object of another class", "func run():\n\tvar n: FuncRef = null\n\tvar held = [Reference.new()]\n\tprint(\"a\")\n\tn = held[0]\n\tprint(\"b\")\n", false, "Trying to assign value of type 'Reference' to a variable of a different type.", 5 },
		{ "a loop past the instruction budget", "func run():\n\tprint(\"a\")\n\twhile true:\n\t\tpass\n\tprint(\"b\")\n", false, "Instruction budget spent.", 3, 1, 0, 10 },
		{ "an engine property read after the instance went", "extends FixedProperty\nfunc run():\n\tfree()\n\tprint(\"a\")\n\tvar x = fixed\n\tprint(\"b\")\n", false, "Property access without an instance.", 5 },
		{ "a member read after the instance went", "extends Object\nvar m = 1\nfunc run():\n\tfree()\n\tprint(\"a\")\n\tvar x = m\n\tprint(\"b\")\n", false, "Member access after the instance was freed while its function ran.", 6 },
		{ "a base call that no base answers", "class Base:\n\textends Reference\nclass Derived:\n\textends Base\n\tfunc h():\n\t\tprint(\"a\")\n\t\t.nope()\n\t\tprint(\"b\")\nfunc run():\n\tDerived.new().h()\n", false, "Invalid call. Nonexistent function 'nope' in base class.", 7 },
		{ "yield on a value that is no object", "func run():\n\tvar o = 5\n\tprint(\"a\")\n\tyield(o, \"done\")\n\tprint(\"b\")\n", false, "First argument of yield() is not a valid object.", 4 },
		{ "yield on a signal named by no string", "func run():\n\tvar o = Reference.new()\n\tvar s = 5\n\tprint(\"a\")\n\tyield(o, s)\n\tprint(\"b\")\n", false, "Second argument of yield() is not a string (for signal name).", 5 },
		{ "yield on a signal the object lacks", "func run():\n\tvar o = Reference.new()\n\tprint(\"a\")\n\tyield(o, \"no_such_signal\")\n\tprint(\"b\")\n", false, "Yield: object has no signal 'no_such_signal'.", 4, 2 },
		{ "is on an object with no class on its right", "func run():\n\tvar t = Reference.new()\n\tprint(\"a\")\n\tprint(t is t)\n\tprint(\"b\")\n", false, "Right operand of 'is' is not a class.", 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const int saved_limit = ROVozazuFunction::max_call_depth;
		if (c.call_limit) {
			ROVozazuFunction::max_call_depth = c.call_limit;
		}
		ROVozazuFunction::instruction_budget = c.budget;
		const RunResult r = run_script(c.source);
		ROVozazuFunction::instruction_budget = -1;
		ROVozazuFunction::max_call_depth = saved_limit;
		ASSERT_TRUE(r.compiled) << (r.errors.empty() ? "" : r.errors[0]);
		EXPECT_EQ(r.printed.compare(0, 2, "a\n"), 0) << r.printed;
		EXPECT_EQ(r.printed.find("b") != std::string::npos, c.goes_on) << r.printed;
		ASSERT_EQ(r.errors.size(), c.reports) << (r.errors.empty() ? "" : r.errors[0]);
		if (c.error) {
			EXPECT_EQ(r.errors.back(), c.error);
			EXPECT_EQ(r.error_lines.back(), c.line);
		}
	}
}

// A script's call of an engine method with a value no constant of its enum
// argument names reaches the method, however the script makes it: the method,
// not the binding, says what the value does.
TEST_F(ROVozazuRuntime, AnEnumArgumentOutsideItsEnumReachesTheMethod) {
	const RunResult r = run_script("extends EnumArgumentProbe\nfunc run():\n\tset_mode(5)\n\tprint(get_mode())\n\tcall(\"set_mode\", -1)\n\tprint(get_mode())\n\t.set_mode(7)\n\tprint(get_mode())\n\tfree()\n", "res://enum_argument.tu");
	ASSERT_TRUE(r.compiled) << (r.errors.empty() ? "" : r.errors[0]);
	EXPECT_EQ(r.printed, "5\n-1\n7\n");
	EXPECT_EQ(r.errors, std::vector<std::string>());
}

// An operand indexes a function's constants, names and frame slots in the
// bits below its address kind: a function needing one more is refused
// whole, in every build. The limit is lowered so that small functions reach it.
TEST_F(ROVozazuRuntime, FunctionsPastTheOperandIndexAreRefused) {
	struct Case {
		const char *table;
		// A function run() using n entries of the table.
		std::string (*source)(int n);
	};
	const Case cases[] = {
		{ "constants", [](int n) {
			 std::string s = "func run():\n";
			 for (int i = 1; i <= n; i++) {
				 s += "\tprint(" + std::to_string(i) + ")\n";
			 }
			 return s;
		 } },
		{ "names", [](int n) {
			 std::string s = "func run(o):\n";
			 for (int i = 1; i <= n; i++) {
				 s += "\tprint(o.n" + std::to_string(i) + ")\n";
			 }
			 return s;
		 } },
		// The arguments and one slot for the body's first value.
		{ "stack slots", [](int n) {
			 std::string s = "func run(";
			 for (int i = 1; i < n; i++) {
				 s += (i > 1 ? ", a" : "a") + std::to_string(i);
			 }
			 return s + "):\n\tpass\n";
		 } },
	};
	const int limit = 8;
	const int saved = ROVozazuCompiler::operand_index_limit;
	ROVozazuCompiler::operand_index_limit = limit;
	for (const Case &c : cases) {
		for (int n : { limit, limit + 1 }) {
			SCOPED_TRACE(std::string(c.table) + " " + std::to_string(n));
			::tandu_test::ReportCapture capture;
			Ref<ROVozazu> script;
			script.instance();
			script->set_path("res://operands.tu");
			script->set_source_code(String::utf8(c.source(n).c_str()));
			const Error err = script->reload();
			if (n == limit) {
				EXPECT_EQ(err, OK);
				EXPECT_TRUE(capture.reports.empty());
				continue;
			}
			EXPECT_NE(err, OK);
			ASSERT_GE(capture.reports.size(), 1u);
			EXPECT_EQ(capture.reports[0].line, 1);
			EXPECT_EQ(capture.reports[0].message, "Compile Error: Function 'run' in 'res://operands.tu' uses 9 " + std::string(c.table) + ", more than the 8 an operand can index.");
		}
	}
	ROVozazuCompiler::operand_index_limit = saved;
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
	EXPECT_FALSE(bool(state.call("is_valid", true)));
	// Without the extended check only the function is asked after.
	EXPECT_TRUE(bool(state.call("is_valid")));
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

Ref<ROVozazu> compiled_script(const char *p_source) {
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(String::utf8(p_source));
	if (script->reload() != OK) {
		return Ref<ROVozazu>();
	}
	return script;
}

// A resource of the class carrying the script, named.
Ref<Resource> scripted_resource(const StringName &p_class, const Ref<ROVozazu> &p_script, const String &p_name) {
	Ref<Resource> resource = Ref<Resource>(Object::cast_to<Resource>(ClassDB::instance(p_class)));
	if (resource.is_valid()) {
		resource->set_name(p_name);
		resource->set_script(p_script.get_ref_ptr());
	}
	return resource;
}

// A body of nothing, or of the return of a constant or an argument, ends its
// call every way any other function does: the result, the refusal of a
// wrong argument count, the instruction budget each call spends, the call
// depth limit, and the counts of the objects passed. Each case's f is
// checked against g, the same body behind a statement that does nothing.
TEST_F(ROVozazuRuntime, OneStatementBodiesEndTheirCallsAsAnyOther) {
	Ref<Reference> held;
	held.instance();
	struct Case {
		const char *params;
		// How many arguments f declares.
		int declared;
		const char *body;
		std::vector<Variant> args;
		// The arguments as call_f passes them to f.
		const char *args_text;
		Variant expected;
		bool expect_self;
	};
	const Case cases[] = {
		{ "", 0, "pass", {}, "", Variant(), false },
		{ "", 0, "return", {}, "", Variant(), false },
		{ "", 0, "return null", {}, "", Variant(), false },
		{ "", 0, "return 7", {}, "", 7, false },
		{ "", 0, "return \"text\"", {}, "", "text", false },
		{ "a", 1, "return a", { 5 }, "5", 5, false },
		{ "a, b", 2, "return b", { 1, "two" }, "1, \"two\"", "two", false },
		{ "a, b", 2, "pass", { 1, 2 }, "1, 2", Variant(), false },
		{ "a", 1, "return a", { held }, "held", held, false },
		{ "a : int", 1, "return a", { 2.5 }, "2.5", 2, false },
		{ "a = 4", 1, "return a", {}, "", 4, false },
		{ "", 0, "return self", {}, "", Variant(), true },
	};
	const int held_outside = held->reference_get_count();
	const std::string overflow = "Stack overflow (stack size: 1). Check for infinite recursion in your script.";
	for (const Case &c : cases) {
		const std::string source = std::string("var held = null\nfunc f(") + c.params + "):\n\t" + c.body + "\nfunc g(" + c.params + "):\n\tvar unused = 0\n\t" + c.body + "\nfunc call_f():\n\treturn f(" + c.args_text + ")\nfunc call_f_by_name():\n\treturn call(\"f\"" + (*c.args_text ? ", " : "") + c.args_text + ")\n";
		SCOPED_TRACE(source);
		Ref<ROVozazu> script = compiled_script(source.c_str());
		ASSERT_TRUE(script.is_valid());
		Variant::CallError ce;
		Variant obj = script->_new(nullptr, 0, ce);
		Object *o = obj;
		ASSERT_NE(o, nullptr);
		o->set("held", held);
		std::vector<const Variant *> args;
		for (const Variant &v : c.args) {
			args.push_back(&v);
		}
		const Variant extra = 0;
		std::vector<const Variant *> too_many = args;
		while (int(too_many.size()) <= c.declared) {
			too_many.push_back(&extra);
		}
		const Variant expected = c.expect_self ? obj : c.expected;
		const int held_count = held->reference_get_count();
		for (const char *name : { "f", "g" }) {
			SCOPED_TRACE(name);
			::tandu_test::ReportCapture capture;
			const Variant result = o->call(name, args.data(), int(args.size()), ce);
			EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
			EXPECT_EQ(result.get_type(), expected.get_type());
			EXPECT_TRUE(result == expected) << String(result).utf8().get_data();

			const Variant refused = o->call(name, too_many.data(), int(too_many.size()), ce);
			EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
			EXPECT_EQ(ce.argument, c.declared);
			EXPECT_EQ(refused.get_type(), Variant::NIL);
			EXPECT_EQ(capture.reports.size(), 0u);

			// Each call spends one; the call that finds none left is refused.
			ROVozazuFunction::instruction_budget = 2;
			std::vector<Variant::Type> budget_results;
			for (int i = 0; i < 3; i++) {
				budget_results.push_back(o->call(name, args.data(), int(args.size()), ce).get_type());
			}
			const int64_t budget_left = ROVozazuFunction::instruction_budget;
			ROVozazuFunction::instruction_budget = -1;
			EXPECT_EQ(budget_results, (std::vector<Variant::Type>{ expected.get_type(), expected.get_type(), Variant::NIL }));
			EXPECT_EQ(budget_left, 0);
			ASSERT_EQ(capture.reports.size(), 1u);
			EXPECT_EQ(capture.reports[0].message, "Instruction budget spent.");
		}
		// From a script, by a call instruction and through the engine.
		for (const char *caller : { "call_f", "call_f_by_name" }) {
			SCOPED_TRACE(caller);
			{
				::tandu_test::ReportCapture capture;
				EXPECT_TRUE(obj.call(caller) == expected);
				EXPECT_EQ(capture.reports.size(), 0u);
			}
			// The caller runs at depth 0; f, a level deeper, is refused.
			::tandu_test::ReportCapture capture;
			const int saved = ROVozazuFunction::max_call_depth;
			ROVozazuFunction::max_call_depth = 1;
			const Variant refused = obj.call(caller);
			ROVozazuFunction::max_call_depth = saved;
			EXPECT_EQ(refused.get_type(), Variant::NIL);
			ASSERT_EQ(capture.reports.size(), 1u);
			EXPECT_EQ(capture.reports[0].message, overflow);
		}
		EXPECT_EQ(held->reference_get_count(), held_count);
	}
	EXPECT_EQ(held->reference_get_count(), held_outside);
}

// Calls reach what the callee's script has now: each step reloads it with
// other source, and the same call site then reaches the new function, or
// the class's own method once the script no longer has one of that name.
TEST_F(ROVozazuRuntime, CallsReachWhatTheReloadedScriptHasNow) {
	::tandu_test::ReportCapture capture;
	Ref<ROVozazu> caller = compiled_script("func run(o):\n\treturn o.get_name() + \"/\" + o.resource_name\n");
	Ref<ROVozazu> callee = compiled_script("extends Resource\n");
	ASSERT_TRUE(caller.is_valid() && callee.is_valid());
	Variant::CallError ce;
	Variant runner = caller->_new(nullptr, 0, ce);
	Ref<Resource> plain = scripted_resource("Resource", callee, "plain");
	Ref<Resource> image = scripted_resource("Image", callee, "image");
	ASSERT_TRUE(plain.is_valid() && image.is_valid());

	struct Step {
		const char *callee_source;
		const char *plain_result;
		const char *image_result;
	};
	const Step steps[] = {
		{ "extends Resource\nfunc get_name():\n\treturn \"first\"\n", "first/plain", "first/image" },
		{ "extends Resource\nfunc get_name():\n\treturn \"second \" + resource_name\n", "second plain/plain", "second image/image" },
		{ "extends Resource\nfunc other():\n\treturn 0\n", "plain/plain", "image/image" },
		{ "extends Resource\nfunc get_name():\n\treturn \"back\"\n", "back/plain", "back/image" },
	};
	for (const Step &step : steps) {
		SCOPED_TRACE(step.callee_source);
		callee->set_source_code(step.callee_source);
		ASSERT_EQ(callee->reload(true), OK);
		// Each object twice, alternating, so the site sees both classes.
		for (int round = 0; round < 2; round++) {
			EXPECT_EQ(std::string(String(runner.call("run", Variant(plain))).utf8().get_data()), step.plain_result);
			EXPECT_EQ(std::string(String(runner.call("run", Variant(image))).utf8().get_data()), step.image_result);
		}
	}
	EXPECT_TRUE(capture.reports.empty());
}

// The engine's per-frame calls and notifications on a scripted object reach
// the functions its script has after each reload, and nothing the script no
// longer has.
TEST_F(ROVozazuRuntime, FrameCallsAndNotificationsReachWhatTheReloadedScriptHasNow) {
	::tandu_test::ReportCapture capture;
	Ref<ROVozazu> script = compiled_script("extends Reference\nvar seen = []\n");
	ASSERT_TRUE(script.is_valid());
	Variant::CallError ce;
	Variant holder = script->_new(nullptr, 0, ce);
	Object *object = holder;
	ASSERT_TRUE(object && object->get_script_instance());

	struct Step {
		const char *source;
		const char *seen;
	};
	const Step steps[] = {
		{ "extends Reference\nvar seen = []\nfunc _process(d):\n\tseen.append(\"process\")\nfunc _notification(what):\n\tseen.append(\"note %d\" % what)\n", "[process, note 7]" },
		{ "extends Reference\nvar seen = []\nfunc _physics_process(d):\n\tseen.append(\"physics\")\n", "[physics]" },
		{ "extends Reference\nvar seen = []\nfunc other():\n\tpass\n", "[]" },
		{ "extends Reference\nvar seen = []\nfunc _notification(what):\n\tseen.append(\"again %d\" % what)\nstatic func _process(d):\n\tpass\n", "[again 7]" },
	};
	const Variant delta = 0.5;
	const Variant *args[] = { &delta };
	for (const Step &step : steps) {
		SCOPED_TRACE(step.source);
		script->set_source_code(step.source);
		ASSERT_EQ(script->reload(true), OK);
		object->set("seen", Array());
		object->get_script_instance()->call_multilevel("_process", args, 1);
		object->get_script_instance()->call_multilevel("_physics_process", args, 1);
		object->get_script_instance()->notification(7);
		EXPECT_EQ(std::string(String(object->get("seen")).utf8().get_data()), step.seen);
	}
	EXPECT_TRUE(capture.reports.empty());
}

// The engine's per-frame calls on an object whose script class extends
// another script class run each class's function of that name, the most
// derived first, and skip a class without one.
TEST_F(ROVozazuRuntime, FrameCallsRunEveryClassOfTheChainMostDerivedFirst) {
	::tandu_test::ReportCapture capture;
	Ref<ROVozazu> script = compiled_script(
			"class Base:\n\tvar seen = []\n\tfunc _process(d):\n\t\tseen.append(\"base %s\" % d)\n\tfunc _physics_process(d):\n\t\tseen.append(\"base physics\")\n"
			"class Middle extends Base:\n\tfunc _process(d):\n\t\tseen.append(\"middle %s\" % d)\n"
			"class Top extends Middle:\n\tfunc _physics_process(d):\n\t\tseen.append(\"top physics\")\n"
			"func make(which):\n\treturn [Base, Middle, Top][which].new()\n");
	ASSERT_TRUE(script.is_valid());
	Variant::CallError ce;
	Variant maker = script->_new(nullptr, 0, ce);
	struct Case {
		int which;
		const char *seen;
	};
	const Case cases[] = {
		{ 0, "[base 0.5, base physics]" },
		{ 1, "[middle 0.5, base 0.5, base physics]" },
		{ 2, "[middle 0.5, base 0.5, top physics, base physics]" },
	};
	const Variant delta = 0.5;
	const Variant *args[] = { &delta };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.which);
		Variant made = maker.call("make", c.which);
		Object *object = made;
		ASSERT_TRUE(object && object->get_script_instance());
		object->get_script_instance()->call_multilevel("_process", args, 1);
		object->get_script_instance()->call_multilevel("_physics_process", args, 1);
		EXPECT_EQ(std::string(String(object->get("seen")).utf8().get_data()), c.seen);
	}
	EXPECT_TRUE(capture.reports.empty());
}

// One function run by several threads at once over objects of different
// classes and scripts: each thread gets its own objects' answers.
TEST_F(ROVozazuRuntime, OneFunctionOnSeveralThreadsGetsEachObjectsAnswers) {
	Ref<ROVozazu> caller = compiled_script("func run(o, n):\n\tvar total = 0\n\tfor i in range(n):\n\t\ttotal += o.step()\n\t\to.resource_name = o.get_name() + \".\"\n\treturn [total, resource_name_length(o)]\nfunc resource_name_length(o):\n\treturn o.resource_name.length()\n");
	Ref<ROVozazu> ones = compiled_script("extends Resource\nfunc step():\n\treturn 1\n");
	Ref<ROVozazu> twos = compiled_script("extends Resource\nfunc step():\n\treturn 2\n");
	ASSERT_TRUE(caller.is_valid() && ones.is_valid() && twos.is_valid());
	const int THREADS = 4;
	const int ROUNDS = 2000;
	std::vector<Variant> runners;
	std::vector<Ref<Resource>> objects;
	for (int t = 0; t < THREADS; t++) {
		Variant::CallError ce;
		runners.push_back(caller->_new(nullptr, 0, ce));
		objects.push_back(scripted_resource(t % 2 ? "Image" : "Resource", t < 2 ? ones : twos, ""));
		ASSERT_TRUE(objects.back().is_valid());
	}
	std::vector<Array> results(THREADS);
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t]() {
			results[t] = runners[t].call("run", Variant(objects[t]), ROUNDS);
		});
	}
	for (std::thread &thread : threads) {
		WITHIN_DEADLINE(thread.join());
	}
	for (int t = 0; t < THREADS; t++) {
		SCOPED_TRACE(t);
		ASSERT_EQ(results[t].size(), 2);
		EXPECT_EQ(int(results[t][0]), ROUNDS * (t < 2 ? 1 : 2));
		EXPECT_EQ(int(results[t][1]), ROUNDS);
	}
}

// A function may free its own instance (a script change or the owner's
// free(), from a function it calls or from a signal handler it sets off)
// while the object holds the only count of the script: the rest of the
// function runs without the instance, and a later use of it is refused with
// an error (a failed call goes on, as any failed call does; a member use
// ends the function), and nothing freed is read.
TEST_F(ROVozazuRuntime, AFunctionThatFreesItsOwnInstanceGoesOnWithoutIt) {
	struct Case {
		const char *name;
		const char *how; // What frees the instance.
		bool from_signal;
		bool object_freed;
		const char *after; // What run() does once the instance is gone.
		bool goes_on; // Whether run() gets to its return.
	};
	const Case cases[] = {
		{ "script change from a called function", "set_script(null)", false, false, "_b()", true },
		{ "free from a called function", "free()", false, true, "_b()", true },
		{ "script change from a signal handler", "set_script(null)", true, false, "_b()", true },
		{ "free from a signal handler", "free()", true, true, "_b()", true },
		{ "member read after a script change", "set_script(null)", false, false, "print(m)", false },
		{ "member write after a free", "free()", true, true, "m = 2", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string source = "extends Object\nsignal hit\nvar m = 1\nfunc run():\n";
		source += c.from_signal ? "\tconnect(\"hit\", self, \"_a\")\n\temit_signal(\"hit\")\n" : "\t_a()\n";
		source += std::string("\t") + c.after + "\n\treturn 7\nfunc _a():\n\t" + c.how + "\nfunc _b():\n\tpass\n";
		::tandu_test::ReportCapture capture;
		Object *obj = ClassDB::instance("Object");
		ASSERT_TRUE(obj);
		const ObjectID id = obj->get_instance_id();
		{
			Ref<ROVozazu> script = compiled_script(source.c_str());
			ASSERT_TRUE(script.is_valid());
			obj->set_script(script.get_ref_ptr());
		}
		ScriptInstance *si = obj->get_script_instance();
		ASSERT_TRUE(si);
		Variant::CallError ce;
		const Variant result = si->call("run", nullptr, 0, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(result, c.goes_on ? Variant(7) : Variant());
		Object *still = ObjectDB::get_instance(id);
		EXPECT_EQ(still == nullptr, c.object_freed);
		if (still) {
			EXPECT_EQ(still->get_script_instance(), nullptr);
			memdelete(still);
		}
		const std::vector<std::string> messages = capture.messages();
		ASSERT_EQ(messages.size(), 1u);
		EXPECT_NE(messages[0].find("after the instance was freed while its function ran."), std::string::npos) << messages[0];
	}
}

// A script change in the notification the owner gets as it is deleted frees
// the instance while the instance sends it: the deletion ends cleanly, and a
// later use of a member in that function is refused with an error.
TEST_F(ROVozazuRuntime, AScriptChangeInTheDeletionNoticeEndsTheInstanceCleanly) {
	struct Case {
		const char *name;
		const char *after; // What the notification does after the change.
		bool error;
	};
	const Case cases[] = {
		{ "change alone", "pass", false },
		{ "member write after the change", "seen = 1", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string source = std::string("extends Object\nvar seen = 0\nfunc _notification(what):\n\tif what == NOTIFICATION_PREDELETE:\n\t\tset_script(null)\n\t\t") + c.after + "\n";
		::tandu_test::ReportCapture capture;
		Object *obj = ClassDB::instance("Object");
		ASSERT_TRUE(obj);
		{
			Ref<ROVozazu> script = compiled_script(source.c_str());
			ASSERT_TRUE(script.is_valid());
			obj->set_script(script.get_ref_ptr());
		}
		ASSERT_TRUE(obj->get_script_instance());
		const ObjectID id = obj->get_instance_id();
		memdelete(obj);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		bool reported = false;
		for (const std::string &m : capture.messages()) {
			reported = reported || m.find("instance was freed while its function ran") != std::string::npos;
		}
		EXPECT_EQ(reported, c.error);
		if (!c.error) {
			EXPECT_TRUE(capture.messages().empty());
		}
	}
}

// The engine's call of a function on every level of the script (the ready
// and tree calls) stops once the function freed the instance, whose script
// the object held alone, instead of walking on through the freed script.
TEST_F(ROVozazuRuntime, ACallOnEveryLevelStopsOnceTheInstanceIsFreed) {
	struct Case {
		const char *how;
		bool object_freed;
	};
	const Case cases[] = {
		{ "set_script(null)", false },
		{ "free()", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.how);
		const std::string source = std::string("extends Object\nfunc _ready():\n\t") + c.how + "\n";
		::tandu_test::ReportCapture capture;
		Object *obj = ClassDB::instance("Object");
		ASSERT_TRUE(obj);
		const ObjectID id = obj->get_instance_id();
		{
			Ref<ROVozazu> script = compiled_script(source.c_str());
			ASSERT_TRUE(script.is_valid());
			obj->set_script(script.get_ref_ptr());
		}
		ScriptInstance *si = obj->get_script_instance();
		ASSERT_TRUE(si);
		si->call_multilevel("_ready", nullptr, 0);
		Object *still = ObjectDB::get_instance(id);
		EXPECT_EQ(still == nullptr, c.object_freed);
		if (still) {
			EXPECT_EQ(still->get_script_instance(), nullptr);
			memdelete(still);
		}
		EXPECT_TRUE(capture.messages().empty());
	}
}

// Inner classes of one name in different enclosing classes are each their own
// class: code names the one its own scope sees, and each is reached by its
// full path from outside.
TEST_F(ROVozazuRuntime, InnerClassesOfOneNameInDifferentClassesStayApart) {
	const char *source =
			"class A:\n"
			"\tclass Data:\n"
			"\t\tvar x = 'A.Data'\n"
			"\tclass Kid extends Data:\n"
			"\t\tvar k = 1\n"
			"\tfunc make():\n"
			"\t\treturn Data.new()\n"
			"class B:\n"
			"\tclass Data:\n"
			"\t\tvar x = 'B.Data'\n"
			"\t\tclass Deep:\n"
			"\t\t\tvar x = 'B.Data.Deep'\n"
			"\tfunc make():\n"
			"\t\treturn Data.new()\n"
			"class Data:\n"
			"\tvar x = 'Data'\n"
			"func run():\n"
			"\tprint(A.new().make().x)\n"
			"\tprint(B.new().make().x)\n"
			"\tprint(Data.new().x)\n"
			"\tprint(A.Data.new().x)\n"
			"\tprint(B.Data.new().x)\n"
			"\tprint(A.Kid.new().x)\n"
			"\tprint(B.Data.Deep.new().x)\n"
			"\tprint(A.Data.new() is B.Data)\n"
			"\tprint(A.Kid.new() is A.Data)\n";
	RunResult r = run_script(source);
	ASSERT_TRUE(r.compiled) << (r.errors.empty() ? "" : r.errors[0]);
	EXPECT_EQ(r.printed, "A.Data\nB.Data\nData\nA.Data\nB.Data\nA.Data\nB.Data.Deep\nFalse\nTrue\n");
	EXPECT_TRUE(r.errors.empty()) << r.errors[0];
}

// A script kept inside another file (a scene's own script) has no file of
// its own but does have the path it is known by; its parse and compile
// errors name that path, as its run-time errors do. A script with neither
// is "built-in".
TEST_F(ROVozazuRuntime, ErrorsOfAScriptInsideAnotherFileNameThatFile) {
	struct Case {
		const char *source;
		const char *resource_path;
		const char *file;
		int line;
	};
	const Case cases[] = {
		{ "func f():\n\tvar x = )\n", "res://level.tscn::3", "res://level.tscn::3", 2 },
		{ "func f():\n\tprint(nope)\n", "res://level.tscn::4", "res://level.tscn::4", 2 },
		{ "func f():\n\tvar x = )\n", "", "built-in", 2 },
		{ "func f():\n\tprint(nope)\n", "", "built-in", 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.source) + " at '" + c.resource_path + "'");
		Ref<ROVozazu> script;
		script.instance();
		script->set_path(c.resource_path);
		script->set_source_code(c.source);
		::tandu_test::ReportCapture capture;
		EXPECT_NE(script->reload(), OK);
		ASSERT_GE(capture.reports.size(), 1u);
		EXPECT_EQ(capture.reports[0].file, c.file);
		EXPECT_EQ(capture.reports[0].line, c.line);
	}
}

// The failure told after a script's parse or compile error is the plain
// failed-call report: the script error before it names the script.
TEST_F(ROVozazuRuntime, FailuresAfterScriptErrorsFollowTheErrorThatNamesTheScript) {
	const std::string parse = "Method/Function Failed, returning: ERR_PARSE_ERROR";
	const std::string compile = "Method/Function Failed, returning: ERR_COMPILATION_FAILED";
	struct Case {
		const char *source;
		const char *resource_path;
		const char *file;
		std::string failure;
	};
	const Case cases[] = {
		{ "func f():\n\tvar x = )\n", "res://player.tu", "res://player.tu", parse },
		{ "func f():\n\tprint(nope)\n", "res://player.tu", "res://player.tu", compile },
		{ "func f():\n\tvar x = )\n", "res://level.tscn::3", "res://level.tscn::3", parse },
		{ "func f():\n\tvar x = )\n", "", "built-in", parse },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.source) + " at '" + c.resource_path + "'");
		Ref<ROVozazu> script;
		script.instance();
		script->set_path(c.resource_path);
		script->set_source_code(c.source);
		::tandu_test::ReportCapture capture;
		EXPECT_NE(script->reload(), OK);
		const std::vector<std::string> messages = capture.messages();
		ASSERT_EQ(messages.size(), 2u);
		EXPECT_EQ(capture.reports[0].file, c.file);
		EXPECT_EQ(messages[1], c.failure);
	}

	// Compiled tokens that do not read: the failure comes last.
	tandu_test::TempDir tmp;
	const std::string path = tmp.write("broken.tuc", "not compiled tokens");
	Ref<ROVozazu> script;
	script.instance();
	::tandu_test::ReportCapture capture;
	EXPECT_EQ(script->load_byte_code(String::utf8(path.c_str())), ERR_PARSE_ERROR);
	// The parser's text comes under one "Parse Error: ", as for source text.
	// After the buffer's own refusal.
	const std::vector<std::string> messages = capture.messages();
	ASSERT_GE(messages.size(), 2u);
	EXPECT_EQ(messages[messages.size() - 2], "Parse Error: Invalid compiled-token file.");
	EXPECT_EQ(messages.back(), parse);
}


// Every built-in runs, through the shared table or one of the language's own
// families: called with nulls, at each count from none up to the first the
// function takes, it gives a result or refuses an argument, and never leaves
// the result it was handed as it was. print_stack alone gives no result (its
// contract).
TEST_F(ROVozazuRuntime, EveryBuiltInRunsAndAnswers) {
	const Variant nulls[5];
	const Variant *args[5] = { &nulls[0], &nulls[1], &nulls[2], &nulls[3], &nulls[4] };
	const String untouched = "untouched by the call";
	for (int f = 0; f < ROVozazuFunctions::FUNC_MAX; f++) {
		const ROVozazuFunctions::Function func = ROVozazuFunctions::Function(f);
		SCOPED_TRACE(ROVozazuFunctions::get_func_name(func));
		EXPECT_STRNE(ROVozazuFunctions::get_func_name(func), "");
		bool taken = false;
		for (int count = 0; count <= 5 && !taken; count++) {
			::tandu_test::ReportCapture capture;
			Variant ret = untouched;
			Variant::CallError err;
			ROVozazuFunctions::call(func, args, count, ret, err);
			if (err.error == Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS) {
				EXPECT_EQ(ret.get_type(), Variant::NIL);
				continue;
			}
			taken = true;
			if (func == ROVozazuFunctions::BUILTIN_PRINT_STACK) {
				EXPECT_EQ(ret, Variant(untouched));
				continue;
			}
			EXPECT_TRUE(ret != Variant(untouched) || err.error != Variant::CallError::CALL_OK) << "with " << count << " arguments";
		}
		EXPECT_TRUE(taken);
	}
}

} // namespace
