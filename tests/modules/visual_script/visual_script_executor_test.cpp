#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"

#include "core/reference.h"
#include "support/test_os.h"
#include "visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace visual_script_test;

namespace {

class VisualScriptExecutor : public ::testing::Test {
protected:
	static void SetUpTestSuite() { register_visual_script_types(); }
	static void TearDownTestSuite() { unregister_visual_script_types(); }
	void SetUp() override { probe_log().clear(); }
};

// Attaches the script to a fresh reference-counted object and calls "f".
struct ExecutorRun {
	Ref<Reference> owner;
	Variant result;
	Variant::CallError error;
	std::vector<std::string> reports;
	std::vector<int> report_lines;
};

ExecutorRun run_function(const Ref<VisualScript> &p_script, const std::vector<Variant> &p_args = {}) {
	ExecutorRun run;
	run.owner.instance();
	run.owner->set_script(p_script.get_ref_ptr());
	std::vector<const Variant *> args;
	for (const Variant &a : p_args) {
		args.push_back(&a);
	}
	::tandu_test::ReportCapture capture;
	// The instance itself: the object would try its class after an error.
	run.result = run.owner->get_script_instance()->call("f", args.empty() ? nullptr : args.data(), int(args.size()), run.error);
	for (const ::tandu_test::ErrorReport &r : capture.reports) {
		run.reports.push_back(r.message);
		run.report_lines.push_back(r.line);
	}
	return run;
}

// Ids 1..p_count in a straight line after the entry node.
void add_chain(Ref<VisualScript> p_script, int p_count) {
	for (int i = 1; i <= p_count; i++) {
		p_script->add_node("f", i, make_probe());
		p_script->sequence_connect("f", i - 1, 0, i);
	}
}

TEST_F(VisualScriptExecutor, ReturnsTheValueOfAReturnNode) {
	Ref<VisualScript> vs = make_function_script({ "a" });
	Ref<VisualScriptReturn> ret;
	ret.instance();
	ret->set_enable_return_value(true);
	vs->add_node("f", 1, ret);
	vs->sequence_connect("f", 0, 0, 1);
	vs->data_connect("f", 0, 0, 1, 0);
	ExecutorRun run = run_function(vs, { 42 });
	EXPECT_EQ(run.error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(run.result, Variant(42));
	EXPECT_TRUE(run.reports.empty());
}

TEST_F(VisualScriptExecutor, ArgumentCountsAreCheckedWithoutAReport) {
	struct Row {
		int given;
		Variant::CallError::Error error;
	};
	const Row rows[] = {
		{ 2, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS },
		{ 4, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS },
		{ 3, Variant::CallError::CALL_OK },
	};
	Ref<VisualScript> vs = make_function_script({ "a", "b", "c" });
	for (const Row &row : rows) {
		std::vector<Variant> args(row.given, Variant(1));
		ExecutorRun run = run_function(vs, args);
		EXPECT_EQ(run.error.error, row.error) << row.given;
		if (row.error != Variant::CallError::CALL_OK) {
			EXPECT_EQ(run.error.argument, 3);
		}
		EXPECT_TRUE(run.reports.empty());
	}
}

// The flow stack holds the entry node and 255 more: one node further
// overflows when it would be entered.
TEST_F(VisualScriptExecutor, FlowStackDepthBoundsAStraightChain) {
	struct Row {
		int chain;
		bool overflows;
	};
	const Row rows[] = { { 255, false }, { 256, true } };
	for (const Row &row : rows) {
		probe_log().clear();
		Ref<VisualScript> vs = make_function_script();
		add_chain(vs, row.chain);
		ExecutorRun run = run_function(vs);
		if (row.overflows) {
			EXPECT_EQ(run.error.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
			EXPECT_EQ(run.reports, std::vector<std::string>{ "Stack overflow with stack depth: 256" });
			ASSERT_EQ(run.report_lines.size(), 1u);
			EXPECT_EQ(run.report_lines[0], 255);
			EXPECT_EQ(int(probe_log().size()), 255);
		} else {
			EXPECT_EQ(run.error.error, Variant::CallError::CALL_OK);
			EXPECT_TRUE(run.reports.empty());
			EXPECT_EQ(int(probe_log().size()), 255);
		}
	}
}


typedef VisualScriptNodeInstance VSNI;

// A node that pushes itself on output 0 twice, then takes output 1 plainly;
// outputs 0 and 1 each lead to one plain node.
TEST_F(VisualScriptExecutor, PushedNodeIsEnteredAgainInContinueMode) {
	Ref<VisualScript> vs = make_function_script();
	vs->add_node("f", 1, make_probe(2, [](ProbeContext &c) { return c.call < 2 ? (0 | VSNI::STEP_PUSH_STACK_BIT) : 1; }));
	vs->add_node("f", 2, make_probe(0));
	vs->add_node("f", 3, make_probe(0));
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 2);
	vs->sequence_connect("f", 1, 1, 3);
	ExecutorRun run = run_function(vs);
	EXPECT_EQ(run.error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(probe_ids(), (std::vector<int>{ 1, 2, 1, 2, 1, 3 }));
	std::vector<int> modes;
	for (const ProbeStep &s : probe_log()) {
		modes.push_back(s.mode);
	}
	EXPECT_EQ(modes, (std::vector<int>{ 0, 0, 1, 0, 1, 0 }));
}

// A loop body that leads back into the loop node restarts it at its own
// entry (begin mode) instead of growing the stack; a stack of 3 suffices.
TEST_F(VisualScriptExecutor, LoopBackCutsTheFlowStack) {
	Ref<VisualScript> vs = make_function_script({}, 3);
	vs->add_node("f", 1, make_probe(2, [](ProbeContext &c) { return c.call < 50 ? (0 | VSNI::STEP_PUSH_STACK_BIT) : 1; }));
	vs->add_node("f", 2, make_probe(1));
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 2);
	vs->sequence_connect("f", 2, 0, 1);
	ExecutorRun run = run_function(vs);
	EXPECT_EQ(run.error.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(run.reports.empty());
	ASSERT_EQ(probe_log().size(), 101u);
	for (const ProbeStep &s : probe_log()) {
		EXPECT_EQ(s.mode, VSNI::START_MODE_BEGIN_SEQUENCE);
	}
}

// Without a flow stack a node is never entered again: flags only decide
// whether an output is followed.
TEST_F(VisualScriptExecutor, StackLessFunctionsNeverReturnToANode) {
	struct Row {
		const char *what;
		int result;
		std::vector<int> ran;
	};
	const Row rows[] = {
		{ "push follows the output once", 0 | VSNI::STEP_PUSH_STACK_BIT, { 1, 2 } },
		{ "no advance ends the function", 0 | VSNI::STEP_NO_ADVANCE_BIT, { 1 } },
		{ "go back ends the function", 0 | VSNI::STEP_GO_BACK_BIT, { 1 } },
		{ "plain output is followed", 0, { 1, 2 } },
	};
	for (const Row &row : rows) {
		probe_log().clear();
		Ref<VisualScript> vs = make_function_script({}, 256, true);
		int result = row.result;
		vs->add_node("f", 1, make_probe(1, [result](ProbeContext &) { return result; }));
		vs->add_node("f", 2, make_probe(0));
		vs->sequence_connect("f", 0, 0, 1);
		vs->sequence_connect("f", 1, 0, 2);
		ExecutorRun run = run_function(vs);
		EXPECT_EQ(run.error.error, Variant::CallError::CALL_OK) << row.what;
		EXPECT_EQ(probe_ids(), row.ran) << row.what;
		for (const ProbeStep &s : probe_log()) {
			EXPECT_EQ(s.mode, VSNI::START_MODE_BEGIN_SEQUENCE) << row.what;
		}
	}
}

// Go back returns to the node below on the flow stack: in continue mode
// when that entry carries the pushed mark, in begin mode otherwise. (Only
// the entry node sits at the bottom, and it never goes back.)
TEST_F(VisualScriptExecutor, GoBackReturnsToTheEntryBelow) {
	struct Row {
		const char *what;
		int below_result; // node 1's first result
		std::vector<int> ran;
		std::vector<int> modes;
	};
	const Row rows[] = {
		{ "pushed entry below", 0 | VSNI::STEP_PUSH_STACK_BIT, { 1, 2, 1 }, { 0, 0, 1 } },
		{ "plain entry below", 0, { 1, 2, 1 }, { 0, 0, 0 } },
	};
	for (const Row &row : rows) {
		probe_log().clear();
		Ref<VisualScript> vs = make_function_script();
		int first = row.below_result;
		// Node 1 at position 1, node 2 at position 2 goes back once.
		vs->add_node("f", 1, make_probe(1, [first](ProbeContext &c) { return c.call == 0 ? first : (0 | VSNI::STEP_NO_ADVANCE_BIT); }));
		vs->add_node("f", 2, make_probe(1, [](ProbeContext &) { return VSNI::STEP_GO_BACK_BIT; }));
		vs->sequence_connect("f", 0, 0, 1);
		vs->sequence_connect("f", 1, 0, 2);
		ExecutorRun run = run_function(vs);
		EXPECT_EQ(run.error.error, Variant::CallError::CALL_OK) << row.what;
		EXPECT_EQ(probe_ids(), row.ran) << row.what;
		std::vector<int> modes;
		for (const ProbeStep &s : probe_log()) {
			modes.push_back(s.mode);
		}
		EXPECT_EQ(modes, row.modes) << row.what;
	}

}

// Data nodes run lazily: once per main step that reads them, a cycle of two
// is stepped once each, and an error in one is reported at that node.
TEST_F(VisualScriptExecutor, DataDependenciesRunOncePerMainStep) {
	Ref<VisualScript> vs = make_function_script();
	// 10 and 11 read each other; 12 reads both; 13 reads 12 too.
	vs->add_node("f", 10, make_data_probe(1, 1, [](ProbeContext &c) { *c.outputs[0] = 10; return 0; }));
	vs->add_node("f", 11, make_data_probe(1, 1, [](ProbeContext &c) { *c.outputs[0] = 11; return 0; }));
	Ref<VisualScriptTestProbe> reader = make_probe(1);
	reader->value_inputs = 2;
	vs->add_node("f", 12, reader);
	Ref<VisualScriptTestProbe> second = make_probe(0);
	second->value_inputs = 1;
	vs->add_node("f", 13, second);
	vs->data_connect("f", 10, 0, 11, 0);
	vs->data_connect("f", 11, 0, 10, 0);
	vs->data_connect("f", 10, 0, 12, 0);
	vs->data_connect("f", 11, 0, 12, 1);
	vs->data_connect("f", 10, 0, 13, 0);
	vs->sequence_connect("f", 0, 0, 12);
	vs->sequence_connect("f", 12, 0, 13);
	ExecutorRun run = run_function(vs);
	EXPECT_EQ(run.error.error, Variant::CallError::CALL_OK);
	// Main step of 12: 10 (which first steps 11), then 12; main step of 13:
	// 10 again (11 anew through it), then 13.
	EXPECT_EQ(probe_ids(), (std::vector<int>{ 11, 10, 12, 11, 10, 13 }));

	probe_log().clear();
	Ref<VisualScript> failing = make_function_script();
	failing->add_node("f", 5, make_data_probe(0, 1, [](ProbeContext &c) { c.error->error = Variant::CallError::CALL_ERROR_INVALID_METHOD; *c.error_text = "data failed"; return 0; }));
	Ref<VisualScriptTestProbe> target = make_probe(0);
	target->value_inputs = 1;
	failing->add_node("f", 6, target);
	failing->data_connect("f", 5, 0, 6, 0);
	failing->sequence_connect("f", 0, 0, 6);
	run = run_function(failing);
	EXPECT_EQ(run.error.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(run.reports, std::vector<std::string>{ "data failed" });
	EXPECT_EQ(run.report_lines, std::vector<int>{ 5 });
	EXPECT_EQ(probe_ids(), std::vector<int>{ 5 });
}

// How a failing step's error becomes the report text.
TEST_F(VisualScriptExecutor, StepErrorsBecomeScriptErrorsAtTheNode) {
	struct Row {
		const char *what;
		Variant::CallError::Error kind;
		int argument;
		Variant::Type expected;
		const char *text;
		const char *report;
	};
	const Row rows[] = {
		{ "invalid method, no text", Variant::CallError::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL, "", "Invalid Call." },
		{ "invalid method, own text", Variant::CallError::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL, "own words", "own words" },
		{ "invalid argument", Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::INT, "x", "x Cannot convert argument 2 to int." },
		{ "too many", Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 2, Variant::NIL, "", "Expected 2 arguments." },
		{ "too few", Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 3, Variant::NIL, "y", "y Expected 3 arguments." },
		{ "null instance", Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL, 0, Variant::NIL, "", "Base Instance is null" },
	};
	for (const Row &row : rows) {
		Ref<VisualScript> vs = make_function_script();
		Row copy = row;
		vs->add_node("f", 7, make_probe(1, [copy](ProbeContext &c) {
			c.error->error = copy.kind;
			c.error->argument = copy.argument;
			c.error->expected = copy.expected;
			*c.error_text = copy.text;
			return 0;
		}));
		vs->sequence_connect("f", 0, 0, 7);
		ExecutorRun run = run_function(vs);
		EXPECT_EQ(run.error.error, row.kind) << row.what;
		EXPECT_EQ(run.result, Variant()) << row.what;
		EXPECT_EQ(run.reports, std::vector<std::string>{ row.report }) << row.what;
		EXPECT_EQ(run.report_lines, std::vector<int>{ 7 }) << row.what;
	}
}

// The executor's own failures, each with its fixed text.
TEST_F(VisualScriptExecutor, BrokenStepResultsAreRefusedWithTheirTexts) {
	struct Row {
		const char *what;
		int outputs;
		int working_memory;
		int result;
		const char *report;
	};
	const Row rows[] = {
		{ "output past the count", 3, 0, 5, "Node returned an invalid sequence output: 5" },
		{ "yield without memory", 1, 0, VSNI::STEP_YIELD_BIT, "A node yielded without working memory, please read the docs on how to yield properly!" },
		{ "yield without a state", 1, 1, VSNI::STEP_YIELD_BIT, "Node yielded, but did not return a function state in the first working memory." },
		{ "return without memory", 1, 0, VSNI::STEP_EXIT_FUNCTION_BIT, "Return value must be assigned to first element of node working memory! Fix your node please." },
	};
	for (const Row &row : rows) {
		Ref<VisualScript> vs = make_function_script();
		int result = row.result;
		Ref<VisualScriptTestProbe> probe = make_probe(row.outputs, [result](ProbeContext &) { return result; });
		probe->working_memory = row.working_memory;
		vs->add_node("f", 4, probe);
		vs->sequence_connect("f", 0, 0, 4);
		ExecutorRun run = run_function(vs);
		EXPECT_EQ(run.error.error, Variant::CallError::CALL_ERROR_INVALID_METHOD) << row.what;
		EXPECT_EQ(run.reports, std::vector<std::string>{ row.report }) << row.what;
		EXPECT_EQ(run.report_lines, std::vector<int>{ 4 }) << row.what;
	}

	// The largest output index is kept apart from the flags.
	Ref<VisualScript> vs = make_function_script();
	vs->add_node("f", 4, make_probe(1, [](ProbeContext &) { return VSNI::STEP_OUTPUT_MASK; }));
	vs->sequence_connect("f", 0, 0, 4);
	ExecutorRun run = run_function(vs);
	EXPECT_EQ(run.reports, std::vector<std::string>{ "Node returned an invalid sequence output: 16777215" });
}

// Variants of the frame are destroyed when a call ends normally or with an
// error: a reference held only by the frame goes with it.
TEST_F(VisualScriptExecutor, FrameVariantsAreReleasedWhenTheCallEnds) {
	for (bool fail : { false, true }) {
		Ref<Reference> held;
		held.instance();
		Ref<VisualScript> vs = make_function_script({ "a" });
		vs->add_node("f", 1, make_probe(1, [fail](ProbeContext &c) {
			if (fail) {
				c.error->error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			}
			return 0;
		}));
		vs->sequence_connect("f", 0, 0, 1);
		int before = held->reference_get_count();
		run_function(vs, { Variant(held) });
		EXPECT_EQ(held->reference_get_count(), before) << fail;
	}
}

// An engine report made while a node runs names the script and the node
// after the engine's own text; one made once the call is over names none.
TEST_F(VisualScriptExecutor, EngineReportsDuringACallNameTheScriptAndNode) {
	Ref<VisualScript> vs = make_function_script();
	vs->set_path("res://probe.vs");
	vs->add_node("f", 7, make_probe(0, [](ProbeContext &) { REPORT_ERROR("The engine refused."); return 0; }));
	vs->sequence_connect("f", 0, 0, 7);
	ExecutorRun run = run_function(vs);
	EXPECT_EQ(run.error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(run.reports, std::vector<std::string>{ "The engine refused. (called from res://probe.vs:7)" });

	::tandu_test::ReportCapture after;
	REPORT_ERROR("The engine refused.");
	ASSERT_EQ(after.reports.size(), size_t(1));
	EXPECT_EQ(after.reports[0].message, "The engine refused.");
}

} // namespace
