/*
 * Runs the node kinds of the visual script module inside small scripts and checks their results,
 * the branches they take and the text of their reports. Many tests wire nodes into function f,
 * whose entry node is 0, and hand the script to call_on, which attaches it to an owner, calls it
 * and returns the owner, result, call error and reports. A node that yields a value is wrapped by
 * returning_script, while sequence branches are observed through probe nodes that write their ids
 * to a shared log. That log is emptied before each test, so a test that makes several calls has to
 * clear it in between.
 */
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_func_nodes.h"
#include "modules/visual_script/visual_script_yield_nodes.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"

#include "core/class_db.h"
#include "core/global_constants.h"
#include "core/reference.h"
#include "scene/main/node.h"
#include "support/test_os.h"
#include "visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace visual_script_test;

namespace {

// The types are registered once for the suite, but the probe log is global and outlives a test, so
// SetUp empties it before each one.
class VisualScriptNodeLibrary : public ::testing::Test {
protected:
	static void SetUpTestSuite() { register_visual_script_types(); }
	static void TearDownTestSuite() { unregister_visual_script_types(); }
	void SetUp() override { probe_log().clear(); }
};

// Creates a node that is already held by a Ref, so that it can be passed straight to add_node or
// queried in a single expression.
template <class T>
Ref<T> make_node() {
	Ref<T> node;
	node.instance();
	return node;
}

// What one call left behind. Keeping the owner here keeps its script instance alive too, so a test
// can still read member variables and node instances after the call.
struct LibraryRun {
	Ref<Reference> owner;
	Variant result;
	Variant::CallError error;
	std::vector<std::string> reports;
};

// Calls a function without arguments. Without an owner it attaches p_script to a new Reference.
// With an owner p_script is not used: the instance already attached runs, and its members keep the
// values of earlier calls.
LibraryRun call_on(const Ref<VisualScript> &p_script, const char *p_function = "f", Ref<Reference> p_owner = Ref<Reference>()) {
	LibraryRun run;
	run.owner = p_owner;
	if (run.owner.is_null()) {
		run.owner.instance();
		run.owner->set_script(p_script.get_ref_ptr());
	}
	::tandu_test::ReportCapture capture;
	// The capture begins after set_script, so for a new owner the reports made while its instance
	// was built are not part of run.reports.
	run.result = run.owner->get_script_instance()->call(p_function, nullptr, 0, run.error);
	run.reports = capture.messages();
	return run;
}

// total = 0; i = 1; while i <= 100: total = total + i; i = i + 1; then
// if total == 5050 return total.
Ref<VisualScript> make_sum_script() {
	Ref<VisualScript> vs = make_function_script();
	// Both values are member variables and not locals, so they can be read from the owner after
	// the call and persist into the next one.
	vs->add_variable("total", 0);
	vs->add_variable("i", 1);
	Ref<VisualScriptVariableGet> get_i = make_node<VisualScriptVariableGet>();
	get_i->set_variable("i");
	Ref<VisualScriptVariableGet> get_total = make_node<VisualScriptVariableGet>();
	get_total->set_variable("total");
	Ref<VisualScriptOperator> le = make_node<VisualScriptOperator>();
	le->set_operator(Variant::OP_LESS_EQUAL);
	// Input 0 gets i through a connection and input 1 stays on this default, which gives i <= 100.
	le->set_default_input_value(1, 100);
	// sum and next keep the operator a new node starts with, which is addition.
	Ref<VisualScriptOperator> sum = make_node<VisualScriptOperator>();
	Ref<VisualScriptOperator> next = make_node<VisualScriptOperator>();
	next->set_default_input_value(1, 1);
	Ref<VisualScriptVariableSet> set_total = make_node<VisualScriptVariableSet>();
	set_total->set_variable("total");
	Ref<VisualScriptVariableSet> set_i = make_node<VisualScriptVariableSet>();
	set_i->set_variable("i");
	Ref<VisualScriptOperator> eq = make_node<VisualScriptOperator>();
	eq->set_operator(Variant::OP_EQUAL);
	eq->set_default_input_value(1, 5050);
	Ref<VisualScriptReturn> ret = make_node<VisualScriptReturn>();
	ret->set_enable_return_value(true);

	vs->add_node("f", 1, make_node<VisualScriptWhile>());
	vs->add_node("f", 2, get_i);
	vs->add_node("f", 3, get_total);
	vs->add_node("f", 4, le);
	vs->add_node("f", 5, sum);
	vs->add_node("f", 6, next);
	vs->add_node("f", 7, set_total);
	vs->add_node("f", 8, set_i);
	vs->add_node("f", 9, make_node<VisualScriptCondition>());
	vs->add_node("f", 10, eq);
	vs->add_node("f", 11, ret);
	// Sequence links. Output 0 of the loop is its body, node 7 and then node 8; output 1 is the
	// exit to the condition. Node 8 leads nowhere, and control then goes back to the loop for the
	// next test.
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 7);
	// total is written before i. With the two swapped, each round would add the already increased
	// i, 2 to 101 instead of 1 to 100, and the sum would be 5150.
	vs->sequence_connect("f", 7, 0, 8);
	vs->sequence_connect("f", 1, 1, 9);
	vs->sequence_connect("f", 9, 0, 11);
	// Data links. The getters, operators 4, 5, 6 and 10 have no sequence link of their own: they
	// are evaluated when a sequence node needs its input, so each round works on the current i and
	// total. Getter 2 feeds three operators, and getter 3 feeds two operators and the return.
	vs->data_connect("f", 2, 0, 4, 0);
	vs->data_connect("f", 4, 0, 1, 0);
	vs->data_connect("f", 3, 0, 5, 0);
	vs->data_connect("f", 2, 0, 5, 1);
	vs->data_connect("f", 5, 0, 7, 0);
	vs->data_connect("f", 2, 0, 6, 0);
	vs->data_connect("f", 6, 0, 8, 0);
	vs->data_connect("f", 3, 0, 10, 0);
	vs->data_connect("f", 10, 0, 9, 0);
	vs->data_connect("f", 3, 0, 11, 0);
	return vs;
}

// Runs the sum twice on one owner, to check both the loop and how long its member variables live.
TEST_F(VisualScriptNodeLibrary, WhileLoopSumsIntoAMember) {
	LibraryRun run = call_on(make_sum_script());
	EXPECT_EQ(run.error.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(run.reports.empty());
	EXPECT_EQ(run.result, Variant(5050));
	EXPECT_EQ(run.owner->get("total"), Variant(5050));
	// The last round runs with i = 100 and leaves 101, the first value that fails i <= 100.
	EXPECT_EQ(run.owner->get("i"), Variant(101));
	// Members keep their values between calls: the loop does not run again.
	LibraryRun again = call_on(Ref<VisualScript>(), "f", run.owner);
	// With i still at 101 the loop exits at once, and the equality test on the kept total returns
	// it again.
	EXPECT_EQ(again.result, Variant(5050));
}

TEST_F(VisualScriptNodeLibrary, VariableNodesReportMissingNames) {
	Ref<VisualScript> vs = make_function_script();
	Ref<VisualScriptVariableGet> ghost = make_node<VisualScriptVariableGet>();
	ghost->set_variable("ghost");
	// The node is in no script yet, so there is no declaration to take a type from and the port is
	// NIL.
	EXPECT_EQ(ghost->get_output_value_port_info(0).type, Variant::NIL);
	EXPECT_EQ(ghost->get_output_value_port_info(0).name, "value");
	Ref<VisualScriptReturn> ret = make_node<VisualScriptReturn>();
	ret->set_enable_return_value(true);
	vs->add_node("f", 1, ghost);
	vs->add_node("f", 2, ret);
	// The getter is left out of the sequence; it runs because the return node asks for its value.
	vs->sequence_connect("f", 0, 0, 2);
	vs->data_connect("f", 1, 0, 2, 0);
	LibraryRun run = call_on(vs);
	EXPECT_EQ(run.reports, std::vector<std::string>{ "VariableGet not found in script: 'ghost'" });

	Ref<VisualScript> set = make_function_script();
	Ref<VisualScriptVariableSet> setter = make_node<VisualScriptVariableSet>();
	setter->set_variable("ghost");
	set->add_node("f", 1, setter);
	set->sequence_connect("f", 0, 0, 1);
	run = call_on(set);
	EXPECT_EQ(run.reports, std::vector<std::string>{ "VariableSet not found in script: 'ghost'" });
	// A failed set does not create the member: the instance still does not know the name
	// afterwards.
	EXPECT_FALSE(run.owner->get_script_instance()->get("ghost", run.result));

	// With a script that declares it, the port takes the variable's type.
	Ref<VisualScript> typed = make_function_script();
	typed->add_variable("speed", 2.5);
	Ref<VisualScriptVariableGet> speed = make_node<VisualScriptVariableGet>();
	speed->set_variable("speed");
	typed->add_node("f", 1, speed);
	// The type is available once the node has been added to the script that declares speed; 2.5
	// makes it REAL.
	EXPECT_EQ(speed->get_output_value_port_info(0).type, Variant::REAL);
}

// Local variable nodes of one function with the same trimmed name share a
// slot; another function's are its own; every call starts with nil.
TEST_F(VisualScriptNodeLibrary, LocalVariablesShareASlotByTrimmedName) {
	Ref<VisualScript> vs = make_function_script();
	Ref<VisualScriptLocalVarSet> set = make_node<VisualScriptLocalVarSet>();
	set->set_var_name("count");
	set->set_default_input_value(0, 7);
	Ref<VisualScriptLocalVar> get = make_node<VisualScriptLocalVar>();
	get->set_var_name(" count ");
	Ref<VisualScriptLocalVar> other = make_node<VisualScriptLocalVar>();
	other->set_var_name("total");
	Ref<VisualScriptReturn> ret = make_node<VisualScriptReturn>();
	ret->set_enable_return_value(true);
	vs->add_node("f", 1, set);
	vs->add_node("f", 2, get);
	vs->add_node("f", 3, other);
	vs->add_node("f", 4, ret);
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 4);
	vs->data_connect("f", 2, 0, 4, 0);
	LibraryRun run = call_on(vs);
	EXPECT_EQ(run.result, Variant(7));
	// The cast holds because the owner carries a visual script, and the pointer stays valid
	// because run still holds the owner.
	VisualScriptInstance *instance = static_cast<VisualScriptInstance *>(run.owner->get_script_instance());
	EXPECT_EQ(instance->get_node_instances()[1]->get_working_memory_slot(), 0);
	EXPECT_EQ(instance->get_node_instances()[2]->get_working_memory_slot(), 0);
	// Nodes 1 and 2 share slot 0. The name total is new and takes the next slot, although node 3
	// is connected to nothing.
	EXPECT_EQ(instance->get_node_instances()[3]->get_working_memory_slot(), 1);

	// A read before any write in the call is nil.
	Ref<VisualScript> unread = make_function_script();
	Ref<VisualScriptLocalVar> lonely = make_node<VisualScriptLocalVar>();
	Ref<VisualScriptReturn> ret2 = make_node<VisualScriptReturn>();
	ret2->set_enable_return_value(true);
	unread->add_node("f", 1, lonely);
	unread->add_node("f", 2, ret2);
	unread->sequence_connect("f", 0, 0, 2);
	unread->data_connect("f", 1, 0, 2, 0);
	EXPECT_EQ(call_on(unread).result, Variant());
}

// Checks how ports follow the chosen operator and type, then runs one binary and one unary
// operator on operands they cannot handle.
TEST_F(VisualScriptNodeLibrary, OperatorPortsAndErrors) {
	Ref<VisualScriptOperator> op = make_node<VisualScriptOperator>();
	EXPECT_EQ(op->get_operator(), Variant::OP_ADD);
	EXPECT_EQ(op->get_caption(), "A + B");
	EXPECT_EQ(op->get_input_value_port_count(), 2);
	// NOT takes a single operand, so the second input disappears.
	op->set_operator(Variant::OP_NOT);
	EXPECT_EQ(op->get_input_value_port_count(), 1);
	EXPECT_EQ(op->get_input_value_port_info(0).type, Variant::BOOL);
	op->set_operator(Variant::OP_LESS);
	op->set_typed(Variant::INT);
	EXPECT_EQ(op->get_input_value_port_info(1).type, Variant::INT);
	// The type set above applies to the inputs. A comparison still yields a BOOL, whatever it
	// compares.
	EXPECT_EQ(op->get_output_value_port_info(0).type, Variant::BOOL);
	// Two bounds guard this lookup. 25 fails the one against the number of operators; a smaller
	// index that the node has no input for fails the one against its port count, as
	// OutOfRangeStoredSettingsAreRefused shows.
	EXPECT_REPORT(op->get_input_value_port_info(25), "Index p_idx=25 out of size (Variant::OP_MAX=25)");

	struct Row {
		Variant::Operator op;
		Variant a, b;
		const char *report;
	};
	// The reports name the types of the operands: both for a binary operator, one for a unary
	// operator.
	const Row rows[] = {
		{ Variant::OP_ADD, 1, "x", "Add: Invalid arguments: A: int  B: String" },
		{ Variant::OP_NEGATE, "x", Variant(), "Negate: Invalid argument of type: String" },
	};
	for (const Row &row : rows) {
		Ref<VisualScript> vs = make_function_script();
		Ref<VisualScriptOperator> node = make_node<VisualScriptOperator>();
		node->set_operator(row.op);
		node->set_default_input_value(0, row.a);
		// OP_NEGATE has only input 0, so there is no second port to give a default to.
		if (node->get_input_value_port_count() > 1) {
			node->set_default_input_value(1, row.b);
		}
		Ref<VisualScriptReturn> ret = make_node<VisualScriptReturn>();
		ret->set_enable_return_value(true);
		vs->add_node("f", 1, node);
		vs->add_node("f", 2, ret);
		vs->sequence_connect("f", 0, 0, 2);
		vs->data_connect("f", 1, 0, 2, 0);
		LibraryRun run = call_on(vs);
		EXPECT_EQ(run.reports, std::vector<std::string>{ row.report });
	}
}

TEST_F(VisualScriptNodeLibrary, ConstantsGiveTheirValues) {
	Ref<VisualScriptConstant> constant = make_node<VisualScriptConstant>();
	EXPECT_EQ(constant->get_output_value_port_info(0).name, "Null");
	constant->set_constant_type(Variant::INT);
	constant->set_constant_value(5);
	constant->set_constant_type(Variant::STRING);
	EXPECT_EQ(constant->get_constant_value(), Variant(""));
	constant->set_constant_value("hello");
	// Setting the type the constant already has keeps its value, so hello is still there
	// afterwards.
	constant->set_constant_type(Variant::STRING);
	EXPECT_EQ(constant->get_constant_value(), Variant("hello"));

	struct Row {
		VisualScriptMathConstant::MathConstant which;
		double value;
	};
	// The expected numbers for pi and e are the nearest 32-bit floats widened to double. That is
	// why the result can be compared exactly, without a tolerance.
	const Row rows[] = {
		{ VisualScriptMathConstant::MATH_CONSTANT_PI, 3.1415927410125732 },
		{ VisualScriptMathConstant::MATH_CONSTANT_E, 2.7182817459106445 },
		{ VisualScriptMathConstant::MATH_CONSTANT_INF, INFINITY },
	};
	for (const Row &row : rows) {
		Ref<VisualScript> vs = make_function_script();
		Ref<VisualScriptMathConstant> math = make_node<VisualScriptMathConstant>();
		math->set_math_constant(row.which);
		Ref<VisualScriptReturn> ret = make_node<VisualScriptReturn>();
		ret->set_enable_return_value(true);
		vs->add_node("f", 1, math);
		vs->add_node("f", 2, ret);
		vs->sequence_connect("f", 0, 0, 2);
		vs->data_connect("f", 1, 0, 2, 0);
		EXPECT_EQ(double(call_on(vs).result), row.value);
	}
}

// The steps of the flow control kinds, through a function that logs which
// branch ran.
TEST_F(VisualScriptNodeLibrary, FlowControlNodesChooseTheirBranches) {
	// Condition false: "false" then "done".
	{
		Ref<VisualScript> vs = make_function_script();
		Ref<VisualScriptCondition> cond = make_node<VisualScriptCondition>();
		cond->set_default_input_value(0, false);
		vs->add_node("f", 1, cond);
		vs->add_node("f", 10, make_probe(0));
		vs->add_node("f", 11, make_probe(0));
		vs->add_node("f", 12, make_probe(0));
		// Probes 10, 11 and 12 sit on outputs 0, 1 and 2, so the ids in the log tell which outputs
		// were taken and in what order.
		vs->sequence_connect("f", 0, 0, 1);
		vs->sequence_connect("f", 1, 0, 10);
		vs->sequence_connect("f", 1, 1, 11);
		vs->sequence_connect("f", 1, 2, 12);
		call_on(vs);
		// Output 0, the true branch, is left out. Output 2 runs after the chosen branch has
		// finished.
		EXPECT_EQ(probe_ids(), (std::vector<int>{ 11, 12 }));
	}
	// While false at the start takes "exit" at once.
	{
		probe_log().clear();
		Ref<VisualScript> vs = make_function_script();
		// The condition input has neither a connection nor a default here, and counts as false.
		vs->add_node("f", 1, make_node<VisualScriptWhile>());
		vs->add_node("f", 10, make_probe(0));
		vs->add_node("f", 11, make_probe(0));
		vs->sequence_connect("f", 0, 0, 1);
		vs->sequence_connect("f", 1, 0, 10);
		vs->sequence_connect("f", 1, 1, 11);
		call_on(vs);
		EXPECT_EQ(probe_ids(), std::vector<int>{ 11 });
	}
	// Sequence of 3: outputs 0, 1, 2 in order, "current" reads 0, 1, 2.
	{
		probe_log().clear();
		Ref<VisualScript> vs = make_function_script();
		Ref<VisualScriptSequence> seq = make_node<VisualScriptSequence>();
		seq->set_steps(3);
		vs->add_node("f", 1, seq);
		std::vector<int> currents;
		for (int i = 0; i < 3; i++) {
			// The lambda writes to currents by reference, so the vector has to outlive the call;
			// both stay in this block.
			Ref<VisualScriptTestProbe> p = make_probe(0, [&currents](ProbeContext &c) {
				currents.push_back(*c.inputs[0]);
				return 0;
			});
			// Gives the probe one value input, which the data connection below links to output 0
			// of the sequence node.
			p->value_inputs = 1;
			vs->add_node("f", 10 + i, p);
			vs->sequence_connect("f", 1, i, 10 + i);
			vs->data_connect("f", 1, 0, 10 + i, 0);
		}
		// Made after the branches on purpose or not, it runs first: output numbers and links
		// decide the order of execution, not the order of the connect calls.
		vs->sequence_connect("f", 0, 0, 1);
		call_on(vs);
		EXPECT_EQ(probe_ids(), (std::vector<int>{ 10, 11, 12 }));
		EXPECT_EQ(currents, (std::vector<int>{ 0, 1, 2 }));
		EXPECT_REPORT(seq->set_steps(0), "Condition ' p_steps < 1 ' is true.");
		EXPECT_NO_REPORT(seq->set_steps(100));
		// Past every output a connection can name, a stored count is
		// clamped instead of sizing the node's tables.
		EXPECT_NO_REPORT(seq->set_steps(VisualScriptSequence::MAX_STEPS));
		// Too small a count is refused, but too large a one is lowered to the limit. The node ends
		// at 65536, the MAX_STEPS that the line above accepts silently.
		EXPECT_REPORT(seq->set_steps(2147483647), "Sequence steps 2147483647 clamped to the most a sequence takes, 65536.");
		EXPECT_EQ(seq->get_steps(), 65536);
	}
	// Switch: the first equal case wins; no match goes to "done".
	{
		probe_log().clear();
		Ref<VisualScript> vs = make_function_script();
		Ref<VisualScriptSwitch> sw = make_node<VisualScriptSwitch>();
		sw->set("case_count", 2);
		// With two cases, ports 0 and 1 hold the case values and port 2, the last one, holds the
		// value to test. With 4 in all three both cases match, and only the first may run.
		sw->set_default_input_value(0, 4);
		sw->set_default_input_value(1, 4);
		sw->set_default_input_value(2, 4);
		vs->add_node("f", 1, sw);
		vs->add_node("f", 10, make_probe(0));
		vs->add_node("f", 11, make_probe(0));
		vs->add_node("f", 12, make_probe(0));
		vs->sequence_connect("f", 0, 0, 1);
		vs->sequence_connect("f", 1, 0, 10);
		vs->sequence_connect("f", 1, 1, 11);
		vs->sequence_connect("f", 1, 2, 12);
		call_on(vs);
		// Case output 1 is skipped although it matches too. Output 2 is "done" and follows the
		// chosen case.
		EXPECT_EQ(probe_ids(), (std::vector<int>{ 10, 12 }));
	}
	// Iterator: each element, then exit; a bool is not iterable.
	{
		probe_log().clear();
		Ref<VisualScript> vs = make_function_script();
		Ref<VisualScriptIterator> it = make_node<VisualScriptIterator>();
		Array items;
		items.push_back(3);
		items.push_back(4);
		// The array is a default of the iterator's input, so nothing has to be connected to it.
		it->set_default_input_value(0, items);
		vs->add_node("f", 1, it);
		std::vector<int> seen;
		Ref<VisualScriptTestProbe> each = make_probe(0, [&seen](ProbeContext &c) {
			seen.push_back(*c.inputs[0]);
			return 0;
		});
		each->value_inputs = 1;
		vs->add_node("f", 10, each);
		vs->add_node("f", 11, make_probe(0));
		vs->sequence_connect("f", 0, 0, 1);
		vs->sequence_connect("f", 1, 0, 10);
		vs->sequence_connect("f", 1, 1, 11);
		vs->data_connect("f", 1, 0, 10, 0);
		call_on(vs);
		// Output 0 runs once for each element, and value output 0 holds that element while the
		// branch runs.
		EXPECT_EQ(seen, (std::vector<int>{ 3, 4 }));
		EXPECT_EQ(probe_ids(), (std::vector<int>{ 10, 10, 11 }));

		// The script refers to this same node, so a new default takes effect at the next call_on,
		// which builds a new instance.
		it->set_default_input_value(0, Array());
		probe_log().clear();
		call_on(vs);
		// Without elements the body is passed over, and only the exit branch runs.
		EXPECT_EQ(probe_ids(), std::vector<int>{ 11 });
		it->set_default_input_value(0, true);
		LibraryRun run = call_on(vs);
		EXPECT_EQ(run.reports, std::vector<std::string>{ "Input type not iterable: bool" });
	}
}

// Cases are stored as properties, a count and one type per case, so this goes through set and get
// as a load would.
TEST_F(VisualScriptNodeLibrary, SwitchCasesFollowTheirCount) {
	Ref<VisualScriptSwitch> sw = make_node<VisualScriptSwitch>();
	// Without cases the only value input is the value to test, and output 0 is "done".
	EXPECT_EQ(sw->get_input_value_port_count(), 1);
	EXPECT_EQ(sw->get_output_sequence_port_text(0), "done");
	sw->set("case_count", 3);
	sw->set("case/1", Variant::INT);
	// Growing from 3 to 5 keeps the types already stored and gives the new cases NIL.
	sw->set("case_count", 5);
	EXPECT_EQ(sw->get("case/1"), Variant(Variant::INT));
	EXPECT_EQ(sw->get("case/4"), Variant(Variant::NIL));
	// The value to test comes after the cases. With five cases it is port 5, so its index moves
	// whenever the count changes.
	EXPECT_EQ(sw->get_input_value_port_info(5).name, "input");
	EXPECT_EQ(sw->get_input_value_port_info(1).name, " =");
	// Counts from files outside the range are brought back to it.
	::tandu_test::ReportCapture capture;
	sw->set("case_count", -4);
	// -4 is raised to 0 cases, which leaves the one port for the value to test. The huge count
	// below is lowered to MAX_CASES, giving one port more than that. Each correction makes one
	// report.
	EXPECT_EQ(sw->get_input_value_port_count(), 1);
	sw->set("case_count", 1 << 30);
	EXPECT_EQ(sw->get_input_value_port_count(), VisualScriptSwitch::MAX_CASES + 1);
	EXPECT_EQ(capture.messages().size(), 2u);
	bool valid = true;
	// The 128 in the message is the number of cases left by the clamp above; a case index is
	// checked against the current count.
	EXPECT_REPORT(sw->get("case/999", &valid), "Index idx=999 out of size (case_values.size()=128)");
}

// A return deep in a loop body has to end the whole function, and not just the current round.
TEST_F(VisualScriptNodeLibrary, ReturnEndsTheFunctionFromInsideALoop) {
	Ref<VisualScript> vs = make_function_script();
	Ref<VisualScriptWhile> loop = make_node<VisualScriptWhile>();
	// The condition is always true here, so the loop cannot end by itself: if the return did not
	// stop it, the test would hang.
	loop->set_default_input_value(0, true);
	vs->add_node("f", 1, loop);
	vs->add_node("f", 2, make_node<VisualScriptReturn>());
	vs->add_node("f", 3, make_probe(0));
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 2);
	// Probe 3 hangs on the loop's exit. An empty log shows that the return did not go through that
	// exit.
	vs->sequence_connect("f", 1, 1, 3);
	LibraryRun run = call_on(vs);
	EXPECT_EQ(run.error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(run.result, Variant());
	EXPECT_TRUE(probe_log().empty());
	// The value input exists only while returning a value is enabled, and a new return node starts
	// without it.
	EXPECT_EQ(make_node<VisualScriptReturn>()->get_input_value_port_count(), 0);
	EXPECT_EQ(make_node<VisualScriptReturn>()->get_text(), "");
}

} // namespace

namespace {

// f calls itself through a call node: the depth limit ends it with one
// script error, whatever the native stack would allow.
TEST_F(VisualScriptNodeLibrary, EndlessRecursionEndsWithTheCallDepthError) {
	Ref<VisualScript> vs = make_function_script();
	Ref<VisualScriptFunctionCall> call = make_node<VisualScriptFunctionCall>();
	vs->add_node("f", 1, call);
	call->set_function("f");
	vs->sequence_connect("f", 0, 0, 1);
	EXPECT_EQ(call->get_caption(), "  f()");
	// The ports follow the function that is called: f takes no arguments, so there are no inputs,
	// and one output carries its result.
	EXPECT_EQ(call->get_input_value_port_count(), 0);
	EXPECT_EQ(call->get_output_value_port_count(), 1);
	LibraryRun run = call_on(vs);
	EXPECT_EQ(run.error.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	// More than a thousand calls are open when the limit is hit, yet there is one report: the
	// callers unwind without adding their own.
	ASSERT_EQ(run.reports.size(), 1u);
	EXPECT_EQ(run.reports[0], "Call depth limit reached: more than 1024 nested visual script calls (\"debug/settings/visual_script/max_call_stack\").");
	// The thread is usable again: a plain call after it runs.
	LibraryRun after = call_on(make_sum_script());
	// Shows that the unwinding gave the depth back. If the aborted calls still counted, this call
	// would run into the limit too.
	EXPECT_EQ(after.result, Variant(5050));
}

// Covers the targets a call node can have here: the owner itself, a built-in value and a node
// path, and then a call that fails with validation switched off.
TEST_F(VisualScriptNodeLibrary, CallNodesCallMethodsOfSelfValuesAndInstances) {
	// Self: g returns f's result plus one.
	Ref<VisualScript> vs = make_sum_script();
	vs->add_function("g");
	// The entry node of g. f uses the ids 0 to 11, so starting at 100 keeps each id unique within
	// the script.
	vs->add_node("g", 100, Ref<VisualScriptFunction>(memnew(VisualScriptFunction)));
	Ref<VisualScriptFunctionCall> call = make_node<VisualScriptFunctionCall>();
	vs->add_node("g", 101, call);
	call->set_function("f");
	Ref<VisualScriptOperator> plus = make_node<VisualScriptOperator>();
	plus->set_default_input_value(1, 1);
	vs->add_node("g", 102, plus);
	Ref<VisualScriptReturn> ret = make_node<VisualScriptReturn>();
	ret->set_enable_return_value(true);
	vs->add_node("g", 103, ret);
	vs->sequence_connect("g", 100, 0, 101);
	vs->sequence_connect("g", 101, 0, 103);
	vs->data_connect("g", 101, 0, 102, 0);
	vs->data_connect("g", 102, 0, 103, 0);
	// f gives 5050 at output 0 of the call node, and the operator adds its default of 1.
	EXPECT_EQ(call_on(vs, "g").result, Variant(5051));

	// A constant built-in method is a data node.
	Ref<VisualScriptNode> normalized = VisualScriptLanguage::get_singleton()->create_node_from_name("functions/by_type/Vector2/normalized");
	ASSERT_TRUE(normalized.is_valid());
	// Without sequence ports the node is evaluated only when the return node below asks for its
	// value.
	EXPECT_EQ(normalized->get_output_sequence_port_count(), 0);
	EXPECT_FALSE(normalized->has_input_sequence_port());
	// Input 0 is the value the method is called on, named after its type in lower case.
	EXPECT_EQ(normalized->get_input_value_port_info(0).name, "vector2");
	Ref<VisualScript> values = make_function_script();
	normalized->set_default_input_value(0, Vector2(3, 4));
	values->add_node("f", 1, normalized);
	Ref<VisualScriptReturn> ret2 = make_node<VisualScriptReturn>();
	ret2->set_enable_return_value(true);
	values->add_node("f", 2, ret2);
	values->sequence_connect("f", 0, 0, 2);
	values->data_connect("f", 1, 0, 2, 0);
	// (3, 4) has length 5, so the normalized vector is (3/5, 4/5).
	EXPECT_EQ(call_on(values).result, Variant(Vector2(0.6, 0.8)));

	Ref<VisualScriptNode> none;
	// Only complete names are registered. The path of the type alone leads to no node, and the
	// answer is a null Ref with a report.
	EXPECT_REPORT(none = VisualScriptLanguage::get_singleton()->create_node_from_name("functions/by_type/Vector2"), "Condition ' !register_funcs.has(p_name) ' is true. returned: Ref<VisualScriptNode>()");

	// Node path mode on an owner that is not a node.
	Ref<VisualScript> path = make_function_script();
	Ref<VisualScriptFunctionCall> by_path = make_node<VisualScriptFunctionCall>();
	by_path->set_call_mode(VisualScriptFunctionCall::CALL_MODE_NODE_PATH);
	by_path->set_base_path(NodePath("child"));
	by_path->set_function("queue_free");
	path->add_node("f", 1, by_path);
	path->sequence_connect("f", 0, 0, 1);
	// call_on makes a plain Reference the owner, and a node path can only be resolved from a Node.
	EXPECT_EQ(call_on(path).reports, std::vector<std::string>{ "Base object is not a Node!" });

	// With validate off a failed call goes on silently.
	Ref<VisualScript> quiet = make_function_script();
	Ref<VisualScriptFunctionCall> missing = make_node<VisualScriptFunctionCall>();
	missing->set_function("no_such_method");
	// Switches off both the report and the abort: after the failed call the sequence goes on to
	// probe 2.
	missing->set_validate(false);
	quiet->add_node("f", 1, missing);
	quiet->add_node("f", 2, make_probe(0));
	quiet->sequence_connect("f", 0, 0, 1);
	quiet->sequence_connect("f", 1, 0, 2);
	probe_log().clear();
	LibraryRun run = call_on(quiet);
	EXPECT_TRUE(run.reports.empty());
	EXPECT_EQ(probe_ids(), std::vector<int>{ 2 });
}

} // namespace

namespace {

// Records the values of the signals it is connected to.
class VisualScriptSignalRecorder : public Reference {
	TDCLASS(VisualScriptSignalRecorder, Reference);

public:
	// A flat list with two entries per emission, the first and the second argument.
	Array received;
	void on_ping(const Variant &p_a, const Variant &p_b) {
		received.push_back(p_a);
		received.push_back(p_b);
	}

protected:
	// connect names its target method by a string, so on_ping has to be bound here to be found.
	static void _bind_methods() { ClassDB::bind_method("on_ping", &VisualScriptSignalRecorder::on_ping); }
};

// A custom signal declared by the script is a signal of its objects: the
// emission node and the object itself emit it with its arguments.
TEST_F(VisualScriptNodeLibrary, DeclaredSignalsAreEmittedFromTheOwner) {
	// The recorder is a class of this test and not of the module, so the fixture does not register
	// it. It has to be known before connect looks up on_ping.
	ClassDB::register_class<VisualScriptSignalRecorder>();
	Ref<VisualScript> vs = make_function_script();
	vs->add_custom_signal("ping");
	vs->custom_signal_add_argument("ping", Variant::INT, "a");
	vs->custom_signal_add_argument("ping", Variant::STRING, "b");
	Ref<VisualScriptEmitSignal> emit = make_node<VisualScriptEmitSignal>();
	EXPECT_EQ(emit->get_caption(), "Emit ");
	emit->set_signal("ping");
	vs->add_node("f", 1, emit);
	// Its ports follow the script's declaration now that it belongs to it.
	emit->ports_changed_notify();
	ASSERT_EQ(emit->get_input_value_port_count(), 2);
	EXPECT_EQ(emit->get_input_value_port_info(1).name, "b");
	EXPECT_EQ(emit->get_input_value_port_info(0).type, Variant::INT);
	emit->set_default_input_value(0, 3);
	emit->set_default_input_value(1, "three");
	vs->sequence_connect("f", 0, 0, 1);

	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	Ref<VisualScriptSignalRecorder> recorder;
	recorder.instance();
	// Has to come before the call, since an emission reaches only what is connected at that
	// moment. The signal is found because the script attached above declares it.
	ASSERT_EQ(owner->connect("ping", recorder.ptr(), "on_ping"), OK);
	// Passes the connected owner along. Otherwise call_on would make a new object that nobody
	// listens to.
	LibraryRun run = call_on(vs, "f", owner);
	EXPECT_TRUE(run.reports.empty());
	owner->emit_signal("ping", 4, "four");
	// Two emissions with two arguments each: 3 and "three" from the node's defaults, then 4 and
	// "four" from the owner's own emit_signal.
	ASSERT_EQ(recorder->received.size(), 4);
	EXPECT_EQ(recorder->received[0], Variant(3));
	EXPECT_EQ(recorder->received[1], Variant("three"));
	EXPECT_EQ(recorder->received[3], Variant("four"));
	// Undone while both objects are still alive.
	owner->disconnect("ping", recorder.ptr(), "on_ping");
}

} // namespace

namespace {

// f returns what data node 1 gives, after the sequence node 2 (if any) ran.
Ref<VisualScript> returning_script(const Ref<VisualScriptNode> &p_data, const Ref<VisualScriptNode> &p_before = Ref<VisualScriptNode>()) {
	// Node ids are fixed by role: 1 is the data node, 2 the optional sequence node and 3 the
	// return.
	Ref<VisualScript> vs = make_function_script();
	Ref<VisualScriptReturn> ret = make_node<VisualScriptReturn>();
	ret->set_enable_return_value(true);
	vs->add_node("f", 1, p_data);
	vs->add_node("f", 3, ret);
	if (p_before.is_valid()) {
		vs->add_node("f", 2, p_before);
		vs->sequence_connect("f", 0, 0, 2);
		vs->sequence_connect("f", 2, 0, 3);
	} else {
		vs->sequence_connect("f", 0, 0, 3);
	}
	// The data node is evaluated for the return node, and therefore after node 2 has run.
	// IndexNodesReadAndWriteElements uses this to read back what the set node wrote.
	vs->data_connect("f", 1, 0, 3, 0);
	return vs;
}

// The same two nodes are put into a new script for each call, and only their default inputs change
// in between.
TEST_F(VisualScriptNodeLibrary, IndexNodesReadAndWriteElements) {
	Array items;
	items.push_back(10);
	items.push_back(20);
	Ref<VisualScriptIndexGet> get = make_node<VisualScriptIndexGet>();
	get->set_default_input_value(0, items);
	get->set_default_input_value(1, 1);
	// Input 0 is the base and input 1 the index, so index 1 of 10, 20 gives 20.
	EXPECT_EQ(call_on(returning_script(get)).result, Variant(20));

	get->set_default_input_value(1, "nope");
	LibraryRun bad = call_on(returning_script(get));
	ASSERT_EQ(bad.reports.size(), 1u);
	// rfind with position 0 is a prefix test. Only the start of the message is fixed here, and the
	// whole text is printed if it does not match.
	EXPECT_EQ(bad.reports[0].rfind("Invalid get: ", 0), 0u) << bad.reports[0];

	// Arrays share their data: the set is seen through the base's source.
	Ref<VisualScriptIndexSet> set = make_node<VisualScriptIndexSet>();
	set->set_default_input_value(0, items);
	set->set_default_input_value(1, 0);
	// The inputs of the set node are base, index and value, in this order.
	set->set_default_input_value(2, 9);
	get->set_default_input_value(1, 0);
	EXPECT_EQ(call_on(returning_script(get, set)).result, Variant(9));
	// Running the script changed the local array too, because the node's default input shares its
	// data.
	EXPECT_EQ(items[0], Variant(9));

	// For a Vector2 the index is the name of a member: x is accepted, while w is not a member and
	// gives a report.
	set->set_default_input_value(0, Vector2(1, 2));
	set->set_default_input_value(1, "x");
	EXPECT_TRUE(call_on(returning_script(get, set)).reports.empty());
	set->set_default_input_value(1, "w");
	LibraryRun bad_set = call_on(returning_script(get, set));
	ASSERT_EQ(bad_set.reports.size(), 1u);
	EXPECT_EQ(bad_set.reports[0], "Invalid set: \"w\"");
}

// Self works for an object of any class, but the scene nodes need a Node as owner, and the scene
// tree node also needs that owner to be inside a tree.
TEST_F(VisualScriptNodeLibrary, SceneAccessNodesNeedANodeOwner) {
	LibraryRun self = call_on(returning_script(make_node<VisualScriptSelf>()));
	// The result must be the owner itself, not just an object of the same class, so the pointers
	// are compared.
	EXPECT_EQ(Object::cast_to<Reference>(self.result), self.owner.ptr());
	EXPECT_EQ(make_node<VisualScriptSelf>()->get_output_value_port_info(0).name, "instance");

	EXPECT_EQ(call_on(returning_script(make_node<VisualScriptSceneNode>())).reports, std::vector<std::string>{ "Base object is not a Node!" });
	EXPECT_EQ(call_on(returning_script(make_node<VisualScriptSceneTree>())).reports, std::vector<std::string>{ "Base object is not a Node!" });
	EXPECT_EQ(make_node<VisualScriptSceneNode>()->get_output_value_port_info(0).name, ".");

	// A node outside a tree has no scene tree.
	Ref<VisualScript> tree_script = returning_script(make_node<VisualScriptSceneTree>());
	// A Node is not reference counted, so it is freed by hand at the end. call_on takes only
	// Reference owners, and so the call is written out here.
	Node *node = memnew(Node);
	node->set_script(tree_script.get_ref_ptr());
	::tandu_test::ReportCapture capture;
	Variant::CallError ce;
	node->get_script_instance()->call("f", nullptr, 0, ce);
	std::vector<std::string> messages = capture.messages();
	ASSERT_FALSE(messages.empty());
	// Only the last message is fixed; others may come before it.
	EXPECT_EQ(messages.back(), "Attempt to get SceneTree while node is not in the active tree.");
	memdelete(node);

}

TEST_F(VisualScriptNodeLibrary, CommentAndInputActionNodes) {
	Ref<VisualScriptComment> comment = make_node<VisualScriptComment>();
	EXPECT_EQ(comment->get_caption(), "Comment");
	EXPECT_EQ(comment->get_size(), Size2(150, 150));
	// Port counts are not negative, so a sum of 0 means that a comment has none of these ports.
	EXPECT_EQ(comment->get_input_value_port_count() + comment->get_output_value_port_count() + comment->get_output_sequence_port_count(), 0);

	Ref<VisualScriptInputAction> action = make_node<VisualScriptInputAction>();
	EXPECT_EQ(action->get_caption(), "Action ");
	EXPECT_EQ(action->get_output_value_port_info(0).name, "pressed");
	// The mode changes the name of the output, but its type stays BOOL.
	action->set_action_mode(VisualScriptInputAction::MODE_RELEASED);
	EXPECT_EQ(action->get_output_value_port_info(0).name, "not pressed");
	EXPECT_EQ(action->get_output_value_port_info(0).type, Variant::BOOL);
}

} // namespace

namespace {

// f(x): type cast of x; "yes" returns the cast output, "no" returns "no".
Ref<VisualScript> type_cast_script(const Ref<VisualScriptTypeCast> &p_cast) {
	Ref<VisualScript> vs = make_function_script({ "x" });
	Ref<VisualScriptReturn> yes = make_node<VisualScriptReturn>();
	yes->set_enable_return_value(true);
	Ref<VisualScriptReturn> no = make_node<VisualScriptReturn>();
	no->set_enable_return_value(true);
	// Nothing is connected to this input, so the node returns the default and marks the negative
	// branch in the result.
	no->set_default_input_value(0, "no");
	vs->add_node("f", 1, p_cast);
	vs->add_node("f", 2, yes);
	vs->add_node("f", 3, no);
	vs->sequence_connect("f", 0, 0, 1);
	// Output 0 of the cast is taken when the test holds, output 1 when it does not. The argument x
	// reaches the cast from value output 0 of the entry node.
	vs->sequence_connect("f", 1, 0, 2);
	vs->sequence_connect("f", 1, 1, 3);
	vs->data_connect("f", 0, 0, 1, 0);
	vs->data_connect("f", 1, 0, 2, 0);
	return vs;
}

// Calls f with one argument on a new owner. r_reports may be left out; when given, it is
// overwritten, so one vector can serve several calls in turn.
Variant cast_result(const Ref<VisualScript> &p_script, const Variant &p_value, std::vector<std::string> *r_reports = nullptr) {
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(p_script.get_ref_ptr());
	// The script interface takes an array of pointers to the arguments. p_value belongs to the
	// caller and outlives the call.
	const Variant *args[1] = { &p_value };
	Variant::CallError ce;
	::tandu_test::ReportCapture capture;
	Variant result = owner->get_script_instance()->call("f", args, 1, ce);
	if (r_reports) {
		*r_reports = capture.messages();
	}
	return result;
}

TEST_F(VisualScriptNodeLibrary, TypeCastTestsClassesAndScripts) {
	Ref<VisualScriptTypeCast> cast = make_node<VisualScriptTypeCast>();
	Ref<VisualScript> vs = type_cast_script(cast);
	Ref<Reference> plain;
	plain.instance();
	// No base type has been chosen yet. The cast then accepts a plain Reference and passes the
	// same object on.
	EXPECT_EQ(cast_result(vs, plain), Variant(plain));
	std::vector<std::string> reports;
	// An int holds no object to test, and that is reported as an error.
	cast_result(vs, 5, &reports);
	EXPECT_EQ(reports, std::vector<std::string>{ "Instance is null" });

	cast->set_base_type("Node");
	EXPECT_EQ(cast->get_text(), "Is Node?");
	// A Reference is not a Node. That is an ordinary negative answer, so the other branch runs.
	EXPECT_EQ(cast_result(type_cast_script(cast), plain), Variant("no"));

	// Only the script decides once one is set.
	Ref<VisualScript> enemy = make_function_script();
	// Setting the path enters the script in the resource cache, where the cast can find it by name
	// without a file on disk. The true takes the path over from an earlier holder.
	enemy->set_path("res://ai/enemy.vs", true);
	Ref<VisualScriptTypeCast> by_script = make_node<VisualScriptTypeCast>();
	// The base type is set to Node so that it contradicts the script test below.
	by_script->set_base_type("Node");
	by_script->set_base_script("res://ai/enemy.vs");
	EXPECT_EQ(by_script->get_text(), "Is enemy.vs?");
	Ref<Reference> scripted;
	scripted.instance();
	scripted->set_script(enemy.get_ref_ptr());
	// scripted is a Reference and would fail the test for Node. It passes because its script
	// matches, which shows that the base type is not consulted.
	EXPECT_EQ(cast_result(type_cast_script(by_script), scripted), Variant(scripted));
	EXPECT_EQ(cast_result(type_cast_script(by_script), plain), Variant("no"));

	Ref<Resource> not_a_script;
	not_a_script.instance();
	not_a_script->set_path("res://ai/texture.res", true);
	// The path leads to a resource in the cache, but one that is not a script. This comes out as a
	// report of its own and not as a failed test.
	by_script->set_base_script("res://ai/texture.res");
	cast_result(type_cast_script(by_script), scripted, &reports);
	EXPECT_EQ(reports, std::vector<std::string>{ "Script path is not a script: res://ai/texture.res" });
}

} // namespace

namespace {

// The three constant nodes differ in where they look a name up: in a class, in a built-in type or
// in the global table.
TEST_F(VisualScriptNodeLibrary, ClassGlobalAndBasicTypeConstants) {
	Ref<VisualScriptClassConstant> unnamed = make_node<VisualScriptClassConstant>();
	LibraryRun run = call_on(returning_script(unnamed));
	EXPECT_EQ(run.reports, std::vector<std::string>{ "Invalid constant name, pick a valid class constant." });

	Ref<VisualScriptClassConstant> notification = make_node<VisualScriptClassConstant>();
	// No class was chosen, so the name is looked up in Object, as the port name below shows.
	notification->set_class_constant("NOTIFICATION_PREDELETE");
	EXPECT_EQ(notification->get_output_value_port_info(0).name, "Object.NOTIFICATION_PREDELETE");
	EXPECT_EQ(call_on(returning_script(notification)).result, Variant(Object::NOTIFICATION_PREDELETE));

	Ref<VisualScriptBasicTypeConstant> basic = make_node<VisualScriptBasicTypeConstant>();
	EXPECT_EQ(basic->get_text(), "Nil.");
	EXPECT_EQ(call_on(returning_script(basic)).reports, std::vector<std::string>{ "Invalid constant name, pick a valid basic type constant." });
	List<StringName> vector_constants;
	Variant::get_constants_for_type(Variant::VECTOR2, &vector_constants);
	// Guards the use of front(), which is null for an empty list. The constants are asked from the
	// engine, so the test does not depend on their names.
	if (!vector_constants.empty()) {
		basic->set_basic_type(Variant::VECTOR2);
		basic->set_basic_type_constant(vector_constants.front()->get());
		LibraryRun ok = call_on(returning_script(basic));
		EXPECT_TRUE(ok.reports.empty());
		EXPECT_EQ(ok.result, Variant::get_constant_value(Variant::VECTOR2, vector_constants.front()->get()));
	}

	Ref<VisualScriptGlobalConstant> global = make_node<VisualScriptGlobalConstant>();
	// With an empty table there would be no constant 0 to read.
	if (GlobalConstants::get_global_constant_count() > 0) {
		EXPECT_EQ(global->get_output_value_port_info(0).type, Variant::REAL);
		Variant value = call_on(returning_script(global)).result;
		EXPECT_EQ(value.get_type(), Variant::INT);
		// The node was not configured, so it stands at index 0 of the table.
		EXPECT_EQ(int(value), GlobalConstants::get_global_constant_value(0));
	}
	// The number of constants comes from the engine, so the expected message is put together at
	// run time.
	EXPECT_REPORT(global->set_global_constant(-1), "Index p_which=-1 out of size (GlobalConstants::get_global_constant_count()=" + std::to_string(GlobalConstants::get_global_constant_count()) + ")");
}

} // namespace

namespace {

// Constructor nodes are created by name, and the name carries the type and the arguments of one
// particular constructor.
TEST_F(VisualScriptNodeLibrary, ConstructorPathsBuildValues) {
	VisualScriptLanguage *language = VisualScriptLanguage::get_singleton();
	List<String> names;
	language->get_registered_node_names(&names);
	int constructors = 0;
	// No constructor without arguments and none for Dictionary may be registered as a node. The
	// others are counted on the way.
	for (List<String>::Element *E = names.front(); E; E = E->next()) {
		if (E->get().begins_with("functions/constructors/")) {
			constructors++;
			EXPECT_FALSE(E->get().begins_with("functions/constructors/Dictionary")) << E->get().utf8().get_data();
			EXPECT_FALSE(E->get().ends_with("()")) << E->get().utf8().get_data();
		}
	}
	// A fixed total: adding or removing a registered constructor changes it.
	EXPECT_EQ(constructors, 78);

	Ref<VisualScriptConstructor> color = language->create_node_from_name("functions/constructors/Color(r, g, b)");
	// The typed Ref becomes null if the node is of another class, so this tests the class as well
	// as the lookup.
	ASSERT_TRUE(color.is_valid());
	EXPECT_EQ(color->get_caption(), "Construct Color");
	ASSERT_EQ(color->get_input_value_port_count(), 3);
	// The argument names of the constructor become the port names, in the same order.
	EXPECT_EQ(color->get_input_value_port_info(1).name, "g");
	EXPECT_EQ(color->get_input_value_port_info(1).type, Variant::REAL);
	color->set_default_input_value(0, 1.0);
	color->set_default_input_value(1, 0.5);
	color->set_default_input_value(2, 0.0);
	EXPECT_EQ(call_on(returning_script(color)).result, Variant(Color(1, 0.5, 0)));

	Ref<VisualScriptConstructor> from_text = language->create_node_from_name("functions/constructors/int(String)");
	ASSERT_TRUE(from_text.is_valid());
	// A conversion has one argument, and its port is called "from".
	EXPECT_EQ(from_text->get_input_value_port_info(0).name, "from");
	from_text->set_default_input_value(0, "42");
	EXPECT_EQ(call_on(returning_script(from_text)).result, Variant(42));
	// The type of the port is not enforced when a default is set. The mismatch shows when the
	// constructor runs, since an int cannot be built from a Vector2.
	from_text->set_default_input_value(0, Vector2(1, 2));
	EXPECT_EQ(call_on(returning_script(from_text)).reports, std::vector<std::string>{ "Invalid arguments for constructor" });
}

// A deconstruct node keeps a list of named elements for its type, and has one output for each of
// them.
TEST_F(VisualScriptNodeLibrary, DeconstructGivesTheNamedElements) {
	Ref<VisualScriptDeconstruct> node = make_node<VisualScriptDeconstruct>();
	EXPECT_EQ(node->get_caption(), "Deconstruct Nil");
	EXPECT_EQ(node->get_output_value_port_count(), 0);
	node->set_deconstruct_type(Variant::VECTOR2);
	// The list is stored flat as pairs of name and type. The two elements of a Vector2, x and y,
	// give 4 entries.
	Array cache = node->get("elem_cache");
	ASSERT_EQ(cache.size(), 4);
	EXPECT_EQ(cache[0], Variant("x"));
	EXPECT_EQ(cache[1], Variant(int(Variant::REAL)));
	Array odd;
	odd.push_back("x");
	odd.push_back(3);
	odd.push_back("y");
	// Three entries cannot be split into pairs. The list is refused as a whole, and the two
	// outputs from before remain.
	EXPECT_REPORT(node->set("elem_cache", odd), "Condition ' p_elements.size() % 2 == 1 ' is true.");
	EXPECT_EQ(node->get_output_value_port_count(), 2);

	Ref<VisualScript> vs = make_function_script();
	node->set_default_input_value(0, Vector2(3, 4));
	Ref<VisualScriptReturn> ret = make_node<VisualScriptReturn>();
	ret->set_enable_return_value(true);
	vs->add_node("f", 1, node);
	vs->add_node("f", 2, ret);
	vs->sequence_connect("f", 0, 0, 2);
	// Output 1 is the second element, y, so the vector (3, 4) gives 4.0.
	vs->data_connect("f", 1, 1, 2, 0);
	EXPECT_EQ(call_on(vs).result, Variant(4.0));

	// The outputs still belong to a Vector2 while the value is now an int, so the run stops at the
	// first element, x.
	node->set_default_input_value(0, 5);
	EXPECT_EQ(call_on(vs).reports, std::vector<std::string>{ "Can't obtain element 'x' from int" });

	node->set_deconstruct_type(Variant::COLOR);
	// A new type replaces the list: the two outputs of a Vector2 give way to eleven for a Color.
	EXPECT_EQ(node->get_output_value_port_count(), 11);
	EXPECT_EQ(node->get_output_value_port_info(10).type, Variant::INT);
}

} // namespace

namespace {

// Goes through the assignment operators on the owner, the effect of the setters on each other, and
// then the modes for built-in values and for another instance.
TEST_F(VisualScriptNodeLibrary, PropertySetWritesCombinesAndReports) {
	// Self: the owner's property (here a member variable), old value first.
	struct Row {
		VisualScriptPropertySet::AssignOp op;
		int input;
		int expected;
	};
	// The variable starts at 2 and is the left operand: 2 + 3 = 5, 2 - 3 = -1 and 2 << 3 = 16. The
	// other way round the last two would give 1 and 12.
	const Row rows[] = {
		{ VisualScriptPropertySet::ASSIGN_OP_NONE, 3, 3 },
		{ VisualScriptPropertySet::ASSIGN_OP_ADD, 3, 5 },
		{ VisualScriptPropertySet::ASSIGN_OP_SUB, 3, -1 },
		{ VisualScriptPropertySet::ASSIGN_OP_SHIFT_LEFT, 3, 16 },
	};
	for (const Row &row : rows) {
		Ref<VisualScript> vs = make_function_script();
		vs->add_variable("amount", 2);
		Ref<VisualScriptPropertySet> set = make_node<VisualScriptPropertySet>();
		set->set_property("amount");
		set->set_assign_op(row.op);
		set->set_default_input_value(0, row.input);
		vs->add_node("f", 1, set);
		vs->sequence_connect("f", 0, 0, 1);
		// call_on makes a new owner for each row, so amount starts at 2 again.
		LibraryRun run = call_on(vs);
		EXPECT_TRUE(run.reports.empty()) << row.op;
		EXPECT_EQ(run.owner->get("amount"), Variant(row.expected)) << row.op;
	}
	Ref<VisualScriptPropertySet> caption = make_node<VisualScriptPropertySet>();
	caption->set_property("position");
	caption->set_index("x");
	caption->set_assign_op(VisualScriptPropertySet::ASSIGN_OP_ADD);
	EXPECT_EQ(caption->get_caption(), "Add position.x");
	// The index x was chosen for position, so choosing another property clears it.
	caption->set_property("scale");
	EXPECT_EQ(caption->get_index(), StringName());
	// 11 equals ASSIGN_OP_MAX, the first value past the valid operators.
	EXPECT_REPORT(caption->set_assign_op(VisualScriptPropertySet::AssignOp(11)), "Index p_op=11 out of size (ASSIGN_OP_MAX=11)");

	// Basic type: the changed copy comes out; no sequence ports.
	Ref<VisualScriptPropertySet> basic = make_node<VisualScriptPropertySet>();
	basic->set_call_mode(VisualScriptPropertySet::CALL_MODE_BASIC_TYPE);
	basic->set_basic_type(Variant::VECTOR2);
	basic->set_property("x");
	EXPECT_EQ(basic->get_output_sequence_port_count(), 0);
	// In this mode port 0 is the value to change and port 1 the new member value. When the target
	// is the owner, port 0 is the new value itself.
	basic->set_default_input_value(0, Vector2(1, 2));
	basic->set_default_input_value(1, 7);
	// Only x is replaced: (1, 2) becomes (7, 2).
	EXPECT_EQ(call_on(returning_script(basic)).result, Variant(Vector2(7, 2)));

	// Instance mode on an object without the property.
	Ref<Reference> target;
	target.instance();
	Ref<VisualScriptPropertySet> on_instance = make_node<VisualScriptPropertySet>();
	on_instance->set_call_mode(VisualScriptPropertySet::CALL_MODE_INSTANCE);
	on_instance->set_property("ghost");
	// In instance mode port 0 takes the target object, and the value moves to port 1.
	on_instance->set_default_input_value(0, target);
	on_instance->set_default_input_value(1, 4);
	Ref<VisualScript> flow = make_function_script();
	flow->add_node("f", 1, on_instance);
	flow->sequence_connect("f", 0, 0, 1);
	LibraryRun failed = call_on(flow);
	// Only the first report is compared; others may follow it.
	ASSERT_FALSE(failed.reports.empty());
	EXPECT_EQ(failed.reports[0], "Invalid set value '4' (int) on property 'ghost' of type Object");
}

// Reads a member of a built-in value, an indexed part of an owner's variable, and a property that
// does not exist.
TEST_F(VisualScriptNodeLibrary, PropertyGetReadsWholeValuesAndMembers) {
	Ref<VisualScriptPropertyGet> red = make_node<VisualScriptPropertyGet>();
	red->set_call_mode(VisualScriptPropertyGet::CALL_MODE_BASIC_TYPE);
	red->set_basic_type(Variant::COLOR);
	red->set_property("r");
	EXPECT_EQ(red->get_output_value_port_info(0).type, Variant::REAL);
	red->set_default_input_value(0, Color(0.25, 0.5, 1));
	// 0.25 has an exact binary form, so it passes through the color unchanged and can be compared
	// exactly.
	EXPECT_EQ(call_on(returning_script(red)).result, Variant(0.25));

	Ref<VisualScript> vs = make_function_script();
	vs->add_variable("where", Vector2(3, 4));
	Ref<VisualScriptPropertyGet> where = make_node<VisualScriptPropertyGet>();
	where->set_property("where");
	where->set_index("y");
	// The index becomes part of the port name, even before the node is in a script.
	EXPECT_EQ(where->get_output_value_port_info(0).name, "value.y");
	Ref<VisualScriptReturn> ret = make_node<VisualScriptReturn>();
	ret->set_enable_return_value(true);
	vs->add_node("f", 1, where);
	vs->add_node("f", 2, ret);
	vs->sequence_connect("f", 0, 0, 2);
	vs->data_connect("f", 1, 0, 2, 0);
	// The variable holds (3, 4), and the index y picks 4 from it.
	EXPECT_EQ(call_on(vs).result, Variant(4.0));

	Ref<VisualScriptPropertyGet> ghost = make_node<VisualScriptPropertyGet>();
	ghost->set_property("ghost");
	EXPECT_EQ(call_on(returning_script(ghost)).reports, std::vector<std::string>{ "Invalid index property name." });
	EXPECT_EQ(ghost->get_caption(), "Get ghost");
	EXPECT_EQ(ghost->get_text(), "On Self");
}

} // namespace

namespace {

// Neither node needs a file on disk: one holds the resource itself, the other only a path as text.
TEST_F(VisualScriptNodeLibrary, ResourceNodesHandOutWhatTheyHold) {
	Ref<VisualScriptPreload> preload = make_node<VisualScriptPreload>();
	EXPECT_EQ(preload->get_output_value_port_info(0).name, "<empty>");
	Variant empty = call_on(returning_script(preload)).result;
	// An empty preload still yields a value of type OBJECT, one that refers to no object.
	EXPECT_EQ(empty.get_type(), Variant::OBJECT);
	Ref<Resource> held;
	held.instance();
	preload->set_preload(held);
	EXPECT_EQ(preload->get_output_value_port_info(0).name, "Resource");
	// Renamed after it was handed over: the port name is read from the resource at each query. It
	// is the resource's own name if there is one, otherwise its class.
	held->set_name("named");
	EXPECT_EQ(preload->get_output_value_port_info(0).name, "named");
	EXPECT_EQ(call_on(returning_script(preload)).result, Variant(held));

	Ref<VisualScriptResourcePath> path = make_node<VisualScriptResourcePath>();
	path->set_resource_path("res://nowhere.png");
	EXPECT_EQ(path->get_output_value_port_info(0).name, "res://nowhere.png");
	EXPECT_EQ(call_on(returning_script(path)).result, Variant("res://nowhere.png"));
}

} // namespace

namespace {

// Settings that would index a table past its end are refused when stored,
// through the setters the stored form goes through.
TEST_F(VisualScriptNodeLibrary, OutOfRangeStoredSettingsAreRefused) {
	Ref<VisualScriptFunctionCall> call = make_node<VisualScriptFunctionCall>();
	Ref<VisualScriptYieldSignal> wait = make_node<VisualScriptYieldSignal>();
	Ref<VisualScriptMathConstant> math = make_node<VisualScriptMathConstant>();
	Ref<VisualScriptOperator> op = make_node<VisualScriptOperator>();
	// The lambdas refer to the nodes above by reference, so those have to be declared before the
	// rows. The loop runs each store under a capture of its own.
	struct Row {
		const char *what;
		std::function<void()> store;
		const char *report;
	};
	// Apart from the negative amount, each row uses the first value past its range: 3, 8, 25 and
	// port 2 are equal to the bound in their message.
	const Row rows[] = {
		{ "negative default arguments", [&] { call->set("use_default_args", -3); }, "Condition ' p_amount < 0 ' is true." },
		{ "call mode of a signal wait", [&] { wait->set("call_mode", 3); }, "Index mode=3 out of size (CALL_MODE_INSTANCE + 1=3)" },
		{ "math constant", [&] { math->set("constant", 8); }, "Index p_which=8 out of size (MATH_CONSTANT_MAX=8)" },
		{ "operator", [&] { op->set("operator", 25); }, "Index p_op=25 out of size (Variant::OP_MAX=25)" },
		{ "operator port past the inputs", [&] { op->get_input_value_port_info(2); }, "Index p_idx=2 out of size (get_input_value_port_count()=2)" },
	};
	for (const Row &row : rows) {
		::tandu_test::ReportCapture capture;
		row.store();
		// Compares the complete list, so a second report from the same store would fail as well.
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ row.report }) << row.what;
	}
	// The refused values left nothing behind: the nodes still have the settings they were created
	// with.
	EXPECT_EQ(call->get_use_default_args(), 0);
	EXPECT_EQ(math->get_math_constant(), VisualScriptMathConstant::MATH_CONSTANT_ONE);
	EXPECT_EQ(op->get_operator(), Variant::OP_ADD);
}

} // namespace

namespace {

// Call, set and get modes no constant names are stored as a scene or a
// script gives them; each node then has a self node's ports and its step
// stays inside them: a call names no target and fails, a set does nothing,
// a get answers nothing with an invalid property.
TEST_F(VisualScriptNodeLibrary, ModesNoConstantNamesAreStoredAndRunWithinTheirPorts) {
	// Two values above the named modes and one below them.
	for (int mode : { 5, 7, -1 }) {
		// Adds the mode to the failure messages from inside the loop.
		SCOPED_TRACE(mode);
		Ref<VisualScriptFunctionCall> call = make_node<VisualScriptFunctionCall>();
		// The owner really has this method, so the failed call below is due to the mode and not to
		// an unknown name.
		call->set_function("get_class");
		EXPECT_NO_REPORT(call->set("call_mode", mode));
		EXPECT_EQ(int(call->get_call_mode()), mode);
		EXPECT_EQ(call->get_input_value_port_count(), 0);
		EXPECT_NO_REPORT(call->set("rpc_call_mode", mode + 4));
		EXPECT_EQ(int(call->get_rpc_call_mode()), mode + 4);
		// Back to local calls before the run, so that the call mode alone decides the outcome.
		call->set_rpc_call_mode(VisualScriptFunctionCall::RPC_DISABLED);
		Ref<VisualScript> calls = make_function_script();
		calls->add_node("f", 1, call);
		calls->sequence_connect("f", 0, 0, 1);
		LibraryRun run = call_on(calls);
		ASSERT_FALSE(run.reports.empty());
		EXPECT_EQ(run.reports.back(), "Invalid call mode " + std::to_string(mode) + ": it names no target.");

		Ref<VisualScriptPropertySet> set = make_node<VisualScriptPropertySet>();
		// Objects have a property called script, so neither the silent set here nor the failed get
		// below comes from a missing name.
		set->set_property("script");
		EXPECT_NO_REPORT(set->set("set_mode", mode));
		EXPECT_EQ(int(set->get_call_mode()), mode);
		EXPECT_EQ(set->get_input_value_port_count(), 1);
		Ref<VisualScript> sets = make_function_script();
		sets->add_node("f", 1, set);
		sets->sequence_connect("f", 0, 0, 1);
		run = call_on(sets);
		EXPECT_TRUE(run.reports.empty());

		Ref<VisualScriptPropertyGet> get = make_node<VisualScriptPropertyGet>();
		get->set_property("script");
		EXPECT_NO_REPORT(get->set("set_mode", mode));
		EXPECT_EQ(int(get->get_call_mode()), mode);
		EXPECT_EQ(get->get_input_value_port_count(), 0);
		run = call_on(returning_script(get));
		EXPECT_EQ(run.result, Variant());
		ASSERT_FALSE(run.reports.empty());
		// The get reports as it does for an unknown property and leaves its output at nil.
		EXPECT_EQ(run.reports.back(), "Invalid index property name.");
	}
}

TEST_F(VisualScriptNodeLibrary, SingletonCallsNeedAKnownSingleton) {
	Ref<VisualScriptFunctionCall> call = make_node<VisualScriptFunctionCall>();
	call->set_call_mode(VisualScriptFunctionCall::CALL_MODE_SINGLETON);
	call->set_function("get_class");
	// No singleton has been named, so nothing stands before the colon.
	EXPECT_EQ(call->get_caption(), ":get_class()");
	Ref<VisualScript> vs = make_function_script();
	vs->add_node("f", 1, call);
	vs->sequence_connect("f", 0, 0, 1);
	LibraryRun run = call_on(vs);
	ASSERT_FALSE(run.reports.empty());
	// The name is looked up when the call runs. The setters above accept the node without it.
	EXPECT_EQ(run.reports.back(), "Invalid singleton name: ''");
}

} // namespace

namespace {

// A remote call goes through the node's send side instead of a local call:
// outside a tree the node refuses to send, and nothing is called here.
TEST_F(VisualScriptNodeLibrary, RemoteCallsGoThroughTheNodesSendSide) {
	Ref<VisualScript> vs = make_function_script();
	vs->add_variable("calls", 0);
	// bump adds 1 to the member calls, so that counter shows whether the function ran on this
	// object.
	vs->add_function("bump");
	vs->add_node("bump", 50, Ref<VisualScriptFunction>(memnew(VisualScriptFunction)));
	Ref<VisualScriptPropertySet> add = make_node<VisualScriptPropertySet>();
	add->set_property("calls");
	add->set_assign_op(VisualScriptPropertySet::ASSIGN_OP_ADD);
	add->set_default_input_value(0, 1);
	vs->add_node("bump", 51, add);
	vs->sequence_connect("bump", 50, 0, 51);

	Ref<VisualScriptFunctionCall> call = make_node<VisualScriptFunctionCall>();
	vs->add_node("f", 1, call);
	call->set_function("bump");
	vs->sequence_connect("f", 0, 0, 1);

	struct Row {
		VisualScriptFunctionCall::RPCCallMode mode;
		int calls;
		int reports;
	};
	// A local call leaves the counter at 1 without a report. In both remote modes the counter
	// stays at 0, and the refusal to send is the one report.
	const Row rows[] = {
		{ VisualScriptFunctionCall::RPC_DISABLED, 1, 0 },
		{ VisualScriptFunctionCall::RPC_RELIABLE, 0, 1 },
		{ VisualScriptFunctionCall::RPC_UNRELIABLE_TO_ID, 0, 1 },
	};
	for (const Row &row : rows) {
		// The one call node is switched to the mode of the row. The new Node below gets an
		// instance of its own with calls at 0, so the rows do not add up.
		call->set_rpc_call_mode(row.mode);
		EXPECT_EQ(call->get_text(), row.mode == VisualScriptFunctionCall::RPC_DISABLED ? "" : "RPC");
		Node *node = memnew(Node);
		node->set_script(vs.get_ref_ptr());
		::tandu_test::ReportCapture capture;
		Variant::CallError ce;
		node->get_script_instance()->call("f", nullptr, 0, ce);
		EXPECT_EQ(node->get("calls"), Variant(row.calls)) << row.mode;
		EXPECT_EQ(int(capture.messages().size()), row.reports) << row.mode;
		if (row.reports) {
			// This refusal comes from the node's send side, which shows that the remote path was
			// taken.
			EXPECT_EQ(capture.messages()[0], "Condition ' !is_inside_tree() ' is true.");
		}
		// Nodes are not reference counted, so each row frees its own.
		memdelete(node);
	}
	// The to-id modes take a peer id port first.
	call->set_rpc_call_mode(VisualScriptFunctionCall::RPC_RELIABLE_TO_ID);
	EXPECT_EQ(call->get_input_value_port_info(0).name, "peer_id");
}

} // namespace
