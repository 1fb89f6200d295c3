// Expression and built-in function nodes in a visual script: saved to a .vs
// file and loaded back with their settings, then run as the script's
// function on an object, "self" being that object.
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_builtin_funcs.h"
#include "modules/visual_script/visual_script_expression.h"
#include "modules/visual_script/visual_script_flow_control.h"

#include "core/array.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/project_settings.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Registers the visual script types once for the whole suite, so that saving, loading and calling
// a script work in each test. own_settings is null unless the fixture itself made the settings
// object.
class VisualScriptExpressionStored : public ::testing::Test {
protected:
	// The text resource format localises paths through the settings.
	inline static ProjectSettings *own_settings = nullptr;

	static void SetUpTestSuite() {
		// An existing singleton is left in place and own_settings stays null, so teardown deletes
		// nothing it did not create.
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		register_visual_script_types();
	}
	static void TearDownTestSuite() {
		// Teardown runs in the reverse order of setup: the types go first, while the settings
		// still exist.
		unregister_visual_script_types();
		if (own_settings) {
			memdelete(own_settings);
			own_settings = nullptr;
		}
	}
};

// f(a, b, v): [a * 2 + sin(b), wrapi(v, 0, 3), self], returned.
Ref<VisualScript> make_stored_expression_script() {
	// Node 0 is the function's entry, whose output ports 0, 1 and 2 carry a, b and v; the nodes
	// added here take the ids 1 to 4 that the connections and the tests refer to.
	Ref<VisualScript> vs = visual_script_test::make_function_script({ "a", "b", "v" });
	Ref<VisualScriptExpression> expression;
	expression.instance();
	expression->set("out_type", Variant::REAL);
	expression->set("input_count", 2);
	expression->set("input_0/name", "x");
	expression->set("input_1/name", "y");
	expression->set("input_1/type", Variant::REAL);
	expression->set("expression", "x * 2 + sin(y)");
	vs->add_node("f", 1, expression);

	Ref<VisualScriptBuiltinFunc> wrap;
	wrap.instance();
	wrap->set_func(VisualScriptBuiltinFunc::MATH_WRAP);
	// Ports 1 and 2 stay unconnected, so these defaults serve as the range: wrapi(v, 0, 3).
	wrap->set_default_input_value(1, 0);
	wrap->set_default_input_value(2, 3);
	vs->add_node("f", 2, wrap);

	Ref<VisualScriptExpression> combine;
	combine.instance();
	combine->set("input_count", 2);
	// Being sequenced gives this node the sequence ports that the chain 0, 3, 4 needs; nodes 1 and
	// 2 have no place in the chain and are reached through their data connections.
	combine->set("sequenced", true);
	combine->set("expression", "[a, b, self]");
	vs->add_node("f", 3, combine);

	Ref<VisualScriptReturn> ret;
	ret.instance();
	ret->set_enable_return_value(true);
	vs->add_node("f", 4, ret);

	vs->sequence_connect("f", 0, 0, 3);
	vs->sequence_connect("f", 3, 0, 4);
	vs->data_connect("f", 0, 0, 1, 0);
	vs->data_connect("f", 0, 1, 1, 1);
	vs->data_connect("f", 0, 2, 2, 0);
	vs->data_connect("f", 1, 0, 3, 0);
	vs->data_connect("f", 2, 0, 3, 1);
	vs->data_connect("f", 3, 0, 4, 0);
	return vs;
}

TEST_F(VisualScriptExpressionStored, NodesRoundTripThroughVsFilesAndRunOnTheirObject) {
	Ref<VisualScript> vs = make_stored_expression_script();
	tandu_test::TempDir dir;
	const String path = String::utf8(dir.file("expression.vs").c_str());
	ASSERT_EQ(ResourceSaver::save(path, vs), OK);
	Error err = FAILED;
	// true asks the loader to bypass its cache, so the checks below see what was read from the
	// file and not the object just saved.
	Ref<VisualScript> loaded = ResourceLoader::load(path, "Script", true, &err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(loaded.is_valid());

	Ref<VisualScriptExpression> expression = loaded->get_node("f", 1);
	ASSERT_TRUE(expression.is_valid());
	EXPECT_EQ(expression->get("expression"), Variant("x * 2 + sin(y)"));
	EXPECT_EQ(expression->get("out_type"), Variant(Variant::REAL));
	EXPECT_EQ(expression->get("input_count"), Variant(2));
	EXPECT_EQ(expression->get("input_0/name"), Variant("x"));
	EXPECT_EQ(expression->get("input_1/type"), Variant(Variant::REAL));
	Ref<VisualScriptExpression> combine = loaded->get_node("f", 3);
	ASSERT_TRUE(combine.is_valid());
	EXPECT_TRUE(combine->has_input_sequence_port());
	Ref<VisualScriptBuiltinFunc> wrap = loaded->get_node("f", 2);
	ASSERT_TRUE(wrap.is_valid());
	EXPECT_EQ(wrap->get_func(), VisualScriptBuiltinFunc::MATH_WRAP);
	EXPECT_EQ(wrap->get_default_input_value(2), Variant(3));

	Object owner;
	owner.set_script(loaded.get_ref_ptr());
	Variant::CallError error;
	const Variant a = 3, b = 0.5, v = -1;
	const Variant *args[] = { &a, &b, &v };
	const Variant result = owner.call("f", args, 3, error);
	ASSERT_EQ(error.error, Variant::CallError::CALL_OK);
	const Array values = result;
	ASSERT_EQ(values.size(), 3);
	// With a = 3 and b = 0.5 this is 6 + sin(0.5); below, -1 wrapped into 0 to 3, the end left
	// out, gives 2.
	EXPECT_EQ(values[0], Variant(3 * 2 + std::sin(0.5)));
	EXPECT_EQ(values[1], Variant(2));
	EXPECT_EQ(values[2].operator Object *(), &owner);
	// Takes the script off the stack object before either of them is destroyed.
	owner.set_script(RefPtr());
}

TEST_F(VisualScriptExpressionStored, AFailingExpressionStopsTheFunctionWithItsMessage) {
	Ref<VisualScript> vs = make_stored_expression_script();
	Object owner;
	owner.set_script(vs.get_ref_ptr());
	Variant::CallError error;
	// x * 2 is the operation that fails, as "text" cannot be multiplied by the int 2; b and v keep
	// values that work.
	const Variant a = "text", b = 0.5, v = -1;
	const Variant *args[] = { &a, &b, &v };
	tandu_test::ReportCapture capture;
	owner.call("f", args, 3, error);
	bool reported = false;
	for (const tandu_test::ErrorReport &report : capture.reports) {
		reported = reported || report.message.find("Invalid operands to operator *: String and int.") != std::string::npos;
	}
	EXPECT_TRUE(reported);
	owner.set_script(RefPtr());
}

} // namespace
