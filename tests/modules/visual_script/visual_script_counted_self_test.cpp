#include "core/object_db.h"
#include "core/reference.h"
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_expression.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_nodes.h"

#include "support/test_os.h"
#include "visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace visual_script_test;

// A visual script on a Reference hands `self` out of its function (a
// builder returning itself, an event bus registration): the value it hands
// out holds the object as any other reference does, so the object lives
// once the caller let go of its own, and goes when that value goes.

namespace {

class VisualScriptCountedSelf : public ::testing::Test {
protected:
	static void SetUpTestSuite() { register_visual_script_types(); }
	static void TearDownTestSuite() { unregister_visual_script_types(); }
};

// Where self goes, as the expression writes it with its own `self`, and with
// the Self node's output at input b (a is the holder the call is given).
struct Route {
	const char *name;
	const char *with_self;
	const char *with_self_node;
};

const Route ROUTES[] = {
	{ "returned", "self", "b" },
	{ "stored", "a.set_meta(\"k\", self)", "a.set_meta(\"k\", b)" },
	{ "bound", "a.connect(\"hit\", a, \"get_instance_id\", [self])", "a.connect(\"hit\", a, \"get_instance_id\", [b])" },
};

// f(a): returns the expression's value; s is the Self node's output or the
// expression's own `self`.
Ref<VisualScript> route_script(const Route &p_route, bool p_self_node) {
	Ref<VisualScript> vs = make_function_script({ "a" });
	Ref<VisualScriptReturn> ret;
	ret.instance();
	ret->set_enable_return_value(true);
	vs->add_node("f", 1, ret);
	vs->sequence_connect("f", 0, 0, 1);
	Ref<VisualScriptExpression> expression;
	expression.instance();
	expression->set("input_count", p_self_node ? 2 : 1);
	const String text = String::utf8(p_self_node ? p_route.with_self_node : p_route.with_self);
	expression->set("expression", text);
	vs->add_node("f", 2, expression);
	vs->data_connect("f", 0, 0, 2, 0);
	if (p_self_node) {
		Ref<VisualScriptSelf> self_node;
		self_node.instance();
		vs->add_node("f", 3, self_node);
		vs->data_connect("f", 3, 0, 2, 1);
	}
	vs->data_connect("f", 2, 0, 1, 0);
	return vs;
}

TEST_F(VisualScriptCountedSelf, SelfHandedOutKeepsTheObjectUntilWhatHoldsItGoes) {
	for (const Route &route : ROUTES) {
		for (bool self_node : { true, false }) {
			SCOPED_TRACE(std::string(route.name) + (self_node ? ", Self node" : ", expression self"));
			::tandu_test::ReportCapture capture;
			Ref<VisualScript> vs = route_script(route, self_node);
			Object *holder = memnew(Object);
			holder->add_user_signal(MethodInfo("hit"));
			Ref<Reference> owner;
			owner.instance();
			owner->set_script(vs.get_ref_ptr());
			ASSERT_TRUE(owner->get_script_instance());
			const ObjectID id = owner->get_instance_id();
			Variant a = holder;
			const Variant *args[] = { &a };
			Variant::CallError ce;
			Variant result = owner->get_script_instance()->call("f", args, 1, ce);
			EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
			owner = Ref<Reference>();

			// What self went to holds the object.
			Object *kept = nullptr;
			if (String(route.name) == "returned") {
				kept = result;
			} else if (String(route.name) == "stored") {
				kept = holder->get_meta("k");
			} else {
				List<Object::Connection> connections;
				holder->get_signal_connection_list("hit", &connections);
				if (connections.size() == 1 && connections.front()->get().binds.size() == 1) {
					kept = connections.front()->get().binds[0];
				}
			}
			EXPECT_NE(kept, nullptr);
			EXPECT_EQ(ObjectDB::get_instance(id), kept);

			// And the object goes with it.
			result = Variant();
			if (holder->has_meta("k")) {
				holder->set_meta("k", Variant());
			}
			if (holder->is_connected("hit", holder, "get_instance_id")) {
				holder->disconnect("hit", holder, "get_instance_id");
			}
			EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
			memdelete(holder);
			EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		}
	}
}

} // namespace
