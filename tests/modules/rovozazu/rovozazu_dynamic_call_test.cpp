#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/visual_script/register_types.h"

#include "core/message_queue.h"
#include "core/reference.h"
#include "support/test_os.h"
#include "../visual_script/both_languages_fixture.h"
#include "../visual_script/visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace visual_script_test;

namespace {

// Calls by name from scripts, of engine methods and of a visual script's
// function.
class ROVozazuDynamicCalls : public BothLanguagesTest {};

// A visual script whose function f fails in its one node, which reports why.
Ref<VisualScript> failing_function_script() {
	Ref<VisualScript> vs = make_function_script();
	vs->add_node("f", 1, make_probe(1, [](ProbeContext &p_ctx) {
		p_ctx.error->error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		*p_ctx.error_text = "the node failed";
		return 0;
	}));
	vs->sequence_connect("f", 0, 0, 1);
	return vs;
}

// A failed call by name, on each road a script has (call, callv,
// call_deferred, a FuncRef, a signal, the method itself), is reported once: as the
// method that failed, with that method's own argument numbers, or not again
// where the method that failed reported it (a visual script function whose
// node failed, a refused free()). `o` is a plain Reference; `v` one whose
// visual script's function f fails; the calling script's own typed() takes
// an int.
TEST_F(ROVozazuDynamicCalls, AFailedCallIsReportedOnceAsTheMethodThatFailed) {
	struct Case {
		const char *name;
		const char *body;
		std::vector<std::string> reports;
	};
	const std::string too_few = "Invalid call to function 'has_method' in base 'Reference'. Expected 1 arguments.";
	const std::string too_few_engine = "'Reference::has_method': Method expected 1 arguments, but called with 0.";
	const std::string held = "Can't free a reference-counted object while references to it are held.";
	const std::string node_failed = "the node failed";
	const Case cases[] = {
		{ "call, too few arguments", "o.call(\"has_method\")", { too_few } },
		{ "call, an argument refused", "call(\"typed\", \"x\")", { "Invalid type in function 'typed' in base 'Reference'. Cannot convert argument 1 from String to int." } },
		{ "call, a missing method", "o.call(\"nope\")", { "Invalid call. Nonexistent function 'nope' in base 'Reference'." } },
		{ "call through call", "o.call(\"call\", \"has_method\")", { too_few } },
		{ "call refusing its own arguments", "o.call(5)", { "Invalid type in function 'call' in base 'Reference'. Cannot convert argument 1 from int to String." } },
		{ "callv", "o.callv(\"has_method\", [])", { "Error calling method from callv: " + too_few_engine } },
		{ "call_deferred", "o.call_deferred(\"has_method\")", { "Error calling deferred method: " + too_few_engine } },
		{ "a FuncRef", "funcref(o, \"has_method\").call_func()", { too_few } },
		{ "a FuncRef whose object went", "var p = Reference.new()\n\tvar f = funcref(p, \"get_class\")\n\tp = null\n\tf.call_func()", { "Attempt to call function 'get_class' on a null instance." } },
		{ "free of a held reference", "o.free()", { held } },
		{ "free of a held reference by call", "o.call(\"free\")", { held } },
		{ "free of a held reference by callv", "o.callv(\"free\", [])", { held } },
		{ "free of a held reference by call_deferred", "o.call_deferred(\"free\")", { held } },
		{ "free of a held reference by a FuncRef", "funcref(o, \"free\").call_func()", { held } },
		{ "a failing visual script function", "v.f()", { node_failed } },
		{ "a failing visual script function by call", "v.call(\"f\")", { node_failed } },
		{ "a failing visual script function by callv", "v.callv(\"f\", [])", { node_failed } },
		{ "a failing visual script function by call_deferred", "v.call_deferred(\"f\")", { node_failed } },
		{ "a failing visual script function by a FuncRef", "funcref(v, \"f\").call_func()", { node_failed } },
		{ "a failing visual script function by a signal", "var s = Reference.new()\n\ts.add_user_signal(\"go\")\n\ts.connect(\"go\", v, \"f\")\n\ts.emit_signal(\"go\")", { node_failed } },
		{ "a visual script function given too many arguments by call", "v.call(\"f\", 1)", { "Invalid call to function 'f' in base 'Reference'. Expected 0 arguments." } },
	};
	Ref<Reference> plain;
	plain.instance();
	Ref<Reference> scripted;
	scripted.instance();
	scripted->set_script(failing_function_script().get_ref_ptr());
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<ROVozazu> script;
		script.instance();
		script->set_source_code(String::utf8((std::string("func typed(n: int):\n\treturn n\nfunc run(o, v):\n\t") + c.body + "\n\tprint(\"after\")\n").c_str()));
		ASSERT_EQ(script->reload(), OK);
		Variant::CallError ce;
		Variant caller = script->_new(nullptr, 0, ce);
		ASSERT_EQ(caller.get_type(), Variant::OBJECT);
		::tandu_test::ReportCapture capture;
		const Variant o = plain;
		const Variant v = scripted;
		const Variant *args[2] = { &o, &v };
		caller.operator Object *()->call("run", args, 2, ce);
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(capture.printed, "after\n");
		EXPECT_EQ(capture.messages(), c.reports);
	}
}

} // namespace
