#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"

#include "core/class_db.h"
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
	Ref<StackRecorder> recorder;
	recorder.instance();
	Ref<ROVozazu> script;
	script.instance();
	script->set_path("res://stack.tu");
	script->set_source_code("func run(rec):\n\trec.record()\n\tinner(rec)\nfunc inner(rec):\n\tvar a = 1\n\trec.call(\"record\")\n");
	ASSERT_EQ(script->reload(), OK);
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);
	ASSERT_EQ(obj.get_type(), Variant::OBJECT);
	obj.call("run", Variant(recorder));
	EXPECT_EQ(recorder->stacks, (std::vector<std::string>{
										"res://stack.tu:2 run",
										"res://stack.tu:6 inner < res://stack.tu:3 run",
								}));
	// Nothing is left listed once the calls have returned.
	EXPECT_EQ(ROVozazuLanguage::get_singleton()->debug_get_current_stack_info().size(), 0);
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
