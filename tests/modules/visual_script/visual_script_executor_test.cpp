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
	run.result = run.owner->call("f", args.empty() ? nullptr : args.data(), int(args.size()), run.error);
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

} // namespace
