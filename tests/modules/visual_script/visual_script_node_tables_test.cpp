/*
 * Checks visual script nodes by building small scripts around them, running function "f" on a
 * Reference, and comparing what comes out with the Variant operators evaluated directly. The
 * operator checks go through one helper that wires a node into a return node and hands back the
 * result with the captured reports. The property set checks look at a member of the owner after
 * the call instead. The last test runs nothing: it sends a script with many node kinds through
 * save, load and save, then compares the two files. All of them need the visual script types
 * registered, which the fixture does once for the suite.
 */
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_func_nodes.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"
#include "modules/visual_script/visual_script_yield_nodes.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace visual_script_test;

namespace {

class VisualScriptNodeTables : public ::testing::Test {
protected:
	// Set only when the suite had to make the settings itself. It stays null when a singleton
	// already existed, so teardown never deletes settings that belong to someone else.
	inline static ProjectSettings *own_settings = nullptr;

	static void SetUpTestSuite() {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		// Registration comes after the settings exist, and teardown runs in the reverse order, so
		// the types never outlive the settings made here.
		register_visual_script_types();
	}
	static void TearDownTestSuite() {
		unregister_visual_script_types();
		if (own_settings) {
			memdelete(own_settings);
			own_settings = nullptr;
		}
	}
};

// f returns what node 1's output 0 gives; the reports of the call.
struct TableRun {
	Variant result;
	std::vector<std::string> reports;
};

// The tested node sits at id 1 with no sequence connection. It runs only because the return node
// (id 2) needs its output 0, so it must be a data node. A script passed in must already have "f"
// with its entry at id 0, and ids 1 and 2 free.
TableRun return_output_of(const Ref<VisualScriptNode> &p_node, Ref<Reference> p_owner = Ref<Reference>(), Ref<VisualScript> p_script = Ref<VisualScript>()) {
	Ref<VisualScript> vs = p_script.is_valid() ? p_script : make_function_script();
	Ref<VisualScriptReturn> ret;
	ret.instance();
	ret->set_enable_return_value(true);
	vs->add_node("f", 1, p_node);
	vs->add_node("f", 2, ret);
	vs->sequence_connect("f", 0, 0, 2);
	vs->data_connect("f", 1, 0, 2, 0);
	if (p_owner.is_null()) {
		p_owner.instance();
	}
	// The script is attached only once its graph is complete, because the instance that runs "f"
	// is created here.
	p_owner->set_script(vs.get_ref_ptr());
	TableRun run;
	::tandu_test::ReportCapture capture;
	Variant::CallError ce;
	run.result = p_owner->get_script_instance()->call("f", nullptr, 0, ce);
	run.reports = capture.messages();
	return run;
}

// Every operator node over a grid of operand types gives what the value
// operators give, or fails with its text where they refuse.
TEST_F(VisualScriptNodeTables, OperatorNodesAgreeWithTheValueOperators) {
	Array list;
	list.push_back(2);
	const Variant samples[] = { Variant(), true, 6, 2.5, String("ab"), Vector2(1, 2), list };
	int compared = 0;
	for (int op = 0; op < Variant::OP_MAX; op++) {
		for (const Variant &a : samples) {
			for (const Variant &b : samples) {
				Ref<VisualScriptOperator> node;
				node.instance();
				node->set_operator(Variant::Operator(op));
				bool unary = node->get_input_value_port_count() == 1;
				// A unary operator has no second port, so it runs once for each a, with b nil: 7
				// comparisons, against 7 * 7 = 49 for a binary one.
				if (unary && b.get_type() != Variant::NIL) {
					continue;
				}
				// Untyped ports keep whatever default they are given.
				node->set_default_input_value(0, a);
				if (!unary) {
					node->set_default_input_value(1, b);
				}
				Variant expected;
				bool valid = false;
				Variant::evaluate(Variant::Operator(op), a, unary ? Variant() : b, expected, valid);
				TableRun run = return_output_of(node);
				const std::string what = std::string(Variant::get_operator_name(Variant::Operator(op)).utf8().get_data()) + " " + Variant::get_type_name(a.get_type()).utf8().get_data() + " " + Variant::get_type_name(b.get_type()).utf8().get_data();
				if (valid) {
					EXPECT_TRUE(run.reports.empty()) << what;
					// NaN is not equal to itself, so a plain comparison would fail on it. The
					// second half accepts a real result that differs from itself.
					EXPECT_TRUE(run.result == expected || (run.result.get_type() == Variant::REAL && double(run.result) != double(run.result))) << what;
				} else {
					// A refused pair must give exactly one report and a nil result. The assert
					// stops the test at the first wrong count, with the operator and both types
					// named.
					ASSERT_EQ(run.reports.size(), 1u) << what;
					EXPECT_EQ(run.result, Variant()) << what;
				}
				compared++;
			}
		}
	}
	// Guards against the loops skipping most of the grid and passing with little compared.
	EXPECT_GT(compared, 800);
}

// Every assign operation of the property set node on int, float, Vector2
// and String values (member variables of the owner), against the operators.
TEST_F(VisualScriptNodeTables, PropertySetAssignsLikeTheOperators) {
	// Values are paired by index with the inputs below, so each member meets an operand of its own
	// type: 12 with 3, 7.5 with 2.0.
	const Variant olds[] = { 12, 7.5, Vector2(4, 8), String("ab") };
	const Variant inputs[] = { 3, 2.0, Vector2(2, 2), String("cd") };
	// Indexed by AssignOp, so the order must follow that enum. Slot 0 is plain assignment and its
	// OP_MAX is only a filler, never evaluated.
	const Variant::Operator ops[VisualScriptPropertySet::ASSIGN_OP_MAX] = {
		Variant::OP_MAX, Variant::OP_ADD, Variant::OP_SUBTRACT, Variant::OP_MULTIPLY, Variant::OP_DIVIDE, Variant::OP_MODULE,
		Variant::OP_SHIFT_LEFT, Variant::OP_SHIFT_RIGHT, Variant::OP_BIT_AND, Variant::OP_BIT_OR, Variant::OP_BIT_XOR
	};
	for (int i = 0; i < 4; i++) {
		for (int op = 0; op < int(VisualScriptPropertySet::ASSIGN_OP_MAX); op++) {
			// A new script and owner each round, so the member starts from olds[i] and not from
			// the last result.
			Ref<VisualScript> vs = make_function_script();
			vs->add_variable("member", olds[i]);
			Ref<VisualScriptPropertySet> set;
			set.instance();
			set->set_property("member");
			set->set_assign_op(VisualScriptPropertySet::AssignOp(op));
			set->set_default_input_value(0, inputs[i]);
			vs->add_node("f", 1, set);
			vs->sequence_connect("f", 0, 0, 1);
			Ref<Reference> owner;
			owner.instance();
			owner->set_script(vs.get_ref_ptr());
			Variant::CallError ce;
			::tandu_test::ReportCapture capture;
			owner->get_script_instance()->call("f", nullptr, 0, ce);
			// For i = 0 and op = 4 this is 12 / 3 = 4. Pairs an operator does not support are
			// compared too, against whatever evaluate returns; the captured reports are not looked
			// at.
			Variant expected = op == 0 ? inputs[i] : Variant::evaluate(ops[op], olds[i], inputs[i]);
			EXPECT_EQ(owner->get("member"), expected) << i << " " << op;
		}
	}
	// One member of a Vector2: divide y by 2.
	Ref<VisualScript> vs = make_function_script();
	vs->add_variable("where", Vector2(4, 8));
	Ref<VisualScriptPropertySet> set;
	set.instance();
	set->set_property("where");
	// Only y takes part: 8 / 2 = 4, while x keeps its 4.
	set->set_index("y");
	set->set_assign_op(VisualScriptPropertySet::ASSIGN_OP_DIV);
	set->set_default_input_value(0, 2);
	vs->add_node("f", 1, set);
	vs->sequence_connect("f", 0, 0, 1);
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	owner->call("f");
	EXPECT_EQ(owner->get("where"), Variant(Vector2(4, 4)));
}

// Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
// empty string, so callers should first know that it was written.
std::string read_whole_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// A script holding one node of every kind with settings off their
// defaults saves, loads and saves again to the same bytes.
TEST_F(VisualScriptNodeTables, EveryNodeKindSavesLoadsAndSavesTheSame) {
	Ref<VisualScript> vs = make_function_script({ "a" });
	vs->add_variable("member", 3);
	vs->add_custom_signal("ping");
	vs->custom_signal_add_argument("ping", Variant::INT, "n");
	VisualScriptLanguage *language = VisualScriptLanguage::get_singleton();
	// The order matters: the path at index k becomes node k + 1, and the settings below pick nodes
	// by those ids, such as 8 for the comment and 35 for the sequence. Insert new paths at the
	// end, or renumber.
	const char *paths[] = {
		"data/set_variable", "data/get_variable", "data/engine_singleton", "data/scene_node", "data/scene_tree", "data/resource_path",
		"data/self", "data/comment", "data/get_local_variable", "data/set_local_variable", "data/preload", "data/action",
		"constants/constant", "constants/math_constant", "constants/class_constant", "constants/global_constant", "constants/basic_type_constant",
		"custom/custom_node", "custom/sub_call", "index/get_index", "index/set_index", "operators/math/multiply", "operators/logic/select",
		"functions/deconstruct", "functions/constructors/Vector3(x, y, z)", "functions/call", "functions/set", "functions/get", "functions/emit_signal",
		"functions/by_type/Vector2/normalized", "flow_control/return_with_value", "flow_control/condition", "flow_control/while", "flow_control/iterator",
		"flow_control/sequence", "flow_control/switch", "flow_control/type_cast", "functions/wait/wait_time", "functions/yield", "functions/yield_signal"
	};
	// Id 0 is already the entry node.
	int id = 1;
	for (const char *path : paths) {
		Ref<VisualScriptNode> node = language->create_node_from_name(path);
		ASSERT_TRUE(node.is_valid()) << path;
		vs->add_node("f", id, node, Vector2(id * 10, id));
		id++;
	}
	// A few settings off their defaults.
	Ref<VisualScriptVariableSet>(vs->get_node("f", 1))->set_variable("member");
	Ref<VisualScriptSequence>(vs->get_node("f", 35))->set_steps(3);
	Ref<VisualScriptSwitch> sw = vs->get_node("f", 36);
	// The count goes first, so that the case set next exists.
	sw->set("case_count", 2);
	sw->set("case/1", Variant::INT);
	Ref<VisualScriptPropertySet> set = vs->get_node("f", 27);
	set->set_property("member");
	set->set_assign_op(VisualScriptPropertySet::ASSIGN_OP_MUL);
	Ref<VisualScriptDeconstruct>(vs->get_node("f", 24))->set_deconstruct_type(Variant::COLOR);
	Ref<VisualScriptYield>(vs->get_node("f", 38))->set_wait_time(0.25);
	Ref<VisualScriptComment>(vs->get_node("f", 8))->set_title("Note");
	vs->sequence_connect("f", 0, 0, 1);
	// The entry's output 0 is its argument "a". Most nodes stay unconnected, as nothing is run.
	vs->data_connect("f", 0, 0, 1, 0);

	tandu_test::TempDir dir;
	const std::string first = dir.file("first.vs");
	const std::string second = dir.file("second.vs");
	ASSERT_EQ(ResourceSaver::save(String::utf8(first.c_str()), vs), OK);
	Error err = FAILED;
	Ref<VisualScript> loaded = ResourceLoader::load(String::utf8(first.c_str()), "Script", true, &err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(loaded.is_valid());
	ASSERT_EQ(ResourceSaver::save(String::utf8(second.c_str()), loaded), OK);
	EXPECT_EQ(read_whole_file(second), read_whole_file(first));
	// Equal files alone would not show a setting dropped by the first save, since both would lack
	// it. These two checks read the values from the loaded script.
	EXPECT_EQ(Ref<VisualScriptSequence>(loaded->get_node("f", 35))->get_steps(), 3);
	EXPECT_EQ(Ref<VisualScriptPropertySet>(loaded->get_node("f", 27))->get_assign_op(), VisualScriptPropertySet::ASSIGN_OP_MUL);
}

} // namespace
