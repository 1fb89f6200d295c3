#include "modules/rovozazu/rovozazu.h"
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_expression.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_function_state.h"
#include "modules/visual_script/visual_script_nodes.h"
#include "modules/visual_script/visual_script_yield_nodes.h"
#include "scene/main/scene_tree.h"

#include "../rovozazu/rovozazu_scene_suite.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// A visual script reloaded or loaded over while something is in its code:
// a reload of a visual script changes nothing, and loading other content into
// it is refused while it has instances, so every table a call reads answers
// the same before and after, on every route into the script, with no report
// but the refusal. In use, a load that went through freed the nodes a running
// call steps and the tables a thread reads.

namespace visual_script_reload_routes_test {

class VisualScriptReloadRoutes : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		::tandu_test::start_rovozazu_for_scenes();
		register_visual_script_types();
	}
	static void TearDownTestSuite() {
		unregister_visual_script_types();
		::tandu_test::stop_rovozazu_for_scenes();
	}
};

// One table a call reads, as the probe's expression reads it; each answers
// an int.
struct Table {
	const char *name;
	const char *probe;
};

const Table TABLES[] = {
	{ "functions by call", "self.f()" },
	{ "functions by name", "self.call(\"f\")" },
	{ "members by name", "self.get(\"m\")" },
	{ "member list", "self.get_property_list().size()" },
	{ "signals", "self.get_signal_list().size()" },
	{ "method list", "self.get_method_list().size()" },
	// The helper held in "maker" makes a new object of the script.
	{ "construction", "self.get(\"maker\").make(self.get_script()).f()" },
};
const int TABLE_COUNT = int(sizeof(TABLES) / sizeof(TABLES[0]));

// What is done to the script: reload it, or load the stored content of
// another script into it.
enum Action {
	ACTION_RELOAD,
	ACTION_LOAD,
	ACTION_MAX,
};

const char *const ACTION_NAMES[ACTION_MAX] = { "reload", "load over" };

const char *const REFUSAL = "Condition ' instances.size() ' is true.";

Ref<VisualScriptExpression> expression(const char *p_text, int p_inputs, bool p_sequenced = false) {
	Ref<VisualScriptExpression> e;
	e.instance();
	e->set("input_count", p_inputs);
	e->set("sequenced", p_sequenced);
	e->set("expression", String::utf8(p_text));
	return e;
}

Ref<VisualScriptReturn> returning() {
	Ref<VisualScriptReturn> ret;
	ret.instance();
	ret->set_enable_return_value(true);
	return ret;
}

// A function named p_name with p_args, whose entry is node p_first_id.
void add_entry(Ref<VisualScript> &p_vs, const char *p_name, int p_first_id, const std::vector<const char *> &p_args = {}) {
	p_vs->add_function(p_name);
	Ref<VisualScriptFunction> entry;
	entry.instance();
	for (const char *arg : p_args) {
		entry->add_argument(Variant::NIL, arg);
	}
	p_vs->add_node(p_name, p_first_id, entry);
}

// f returns 1; probe returns the table's read; loop(d) calls d.count(probe())
// until d.stopped(); inside() reloads or loads over its own script, then
// probes; around(c) has c do it; suspended() yields, then probes.
Ref<VisualScript> target_script(const Table &p_table, Action p_action) {
	Ref<VisualScript> vs;
	vs.instance();
	vs->set_instance_base_type("Reference");
	vs->add_variable("m", 1);
	vs->add_variable("maker");
	vs->add_custom_signal("ping");

	add_entry(vs, "f", 0);
	vs->add_node("f", 1, returning());
	vs->add_node("f", 2, expression("1", 0));
	vs->sequence_connect("f", 0, 0, 1);
	vs->data_connect("f", 2, 0, 1, 0);

	add_entry(vs, "probe", 10);
	vs->add_node("probe", 11, returning());
	vs->add_node("probe", 12, expression(p_table.probe, 0));
	vs->sequence_connect("probe", 10, 0, 11);
	vs->data_connect("probe", 12, 0, 11, 0);

	add_entry(vs, "loop", 20, { "d" });
	Ref<VisualScriptWhile> loop;
	loop.instance();
	vs->add_node("loop", 21, loop);
	vs->add_node("loop", 22, expression("not a.stopped()", 1));
	vs->add_node("loop", 23, expression("a.count(self.probe())", 1, true));
	vs->sequence_connect("loop", 20, 0, 21);
	vs->sequence_connect("loop", 21, 0, 23);
	vs->data_connect("loop", 20, 0, 22, 0);
	vs->data_connect("loop", 22, 0, 21, 0);
	vs->data_connect("loop", 20, 0, 23, 0);

	// The content loaded over it: another script's, with other answers.
	add_entry(vs, "inside", 30, { "other" });
	vs->add_node("inside", 31, returning());
	vs->add_node("inside", 32, expression(p_action == ACTION_RELOAD ? "self.get_script().reload(true)" : "self.get_script().set(\"data\", a)", 1, true));
	vs->add_node("inside", 33, expression(p_table.probe, 0));
	vs->sequence_connect("inside", 30, 0, 32);
	vs->sequence_connect("inside", 32, 0, 31);
	vs->data_connect("inside", 30, 0, 32, 0);
	vs->data_connect("inside", 33, 0, 31, 0);

	add_entry(vs, "around", 40, { "c", "other" });
	vs->add_node("around", 41, returning());
	vs->add_node("around", 42, expression("a.act(self.get_script(), b)", 2, true));
	vs->add_node("around", 43, expression(p_table.probe, 0));
	vs->sequence_connect("around", 40, 0, 42);
	vs->sequence_connect("around", 42, 0, 41);
	vs->data_connect("around", 40, 0, 42, 0);
	vs->data_connect("around", 40, 1, 42, 1);
	vs->data_connect("around", 43, 0, 41, 0);

	add_entry(vs, "suspended", 50);
	Ref<VisualScriptYield> yield;
	yield.instance();
	yield->set_yield_mode(VisualScriptYield::YIELD_TO_CALLER);
	vs->add_node("suspended", 51, yield);
	vs->add_node("suspended", 52, returning());
	vs->add_node("suspended", 53, expression(p_table.probe, 0));
	vs->sequence_connect("suspended", 50, 0, 51);
	vs->sequence_connect("suspended", 51, 0, 52);
	vs->data_connect("suspended", 53, 0, 52, 0);
	return vs;
}

// Other content: one function g, no members, no signals.
Dictionary other_data() {
	Ref<VisualScript> vs;
	vs.instance();
	vs->set_instance_base_type("Reference");
	add_entry(vs, "g", 0);
	vs->add_node("g", 1, returning());
	vs->add_node("g", 2, expression("2", 0));
	vs->sequence_connect("g", 0, 0, 1);
	vs->data_connect("g", 2, 0, 1, 0);
	return vs->get("data");
}

// Does the action on a script for a caller or a handler; counts the rounds
// of a thread and keeps its wrong answers, under its lock.
const char *const HELPER_SOURCE = "extends Reference\n"
								  "var action = 0\n"
								  "var expected = 0\n"
								  "var lock = Mutex.new()\n"
								  "var stop = false\n"
								  "var rounds = 0\n"
								  "var wrong = []\n"
								  "var thread = Thread.new()\n"
								  "func make(s):\n"
								  "\tvar r = Reference.new()\n"
								  "\tr.set_script(s)\n"
								  "\treturn r\n"
								  "func act(s, other):\n"
								  "\tif action == 0:\n"
								  "\t\treturn s.reload(true)\n"
								  "\ts.set(\"data\", other)\n"
								  "\treturn 0\n"
								  "func act_and_record(s, other, t, record):\n"
								  "\tact(s, other)\n"
								  "\trecord.append(\"acted\")\n"
								  "func record_probe(t, record):\n"
								  "\trecord.append(t.probe())\n"
								  "func stopped():\n"
								  "\tlock.lock()\n"
								  "\tvar s = stop\n"
								  "\tlock.unlock()\n"
								  "\treturn s\n"
								  "func count(r):\n"
								  "\tlock.lock()\n"
								  "\trounds += 1\n"
								  "\tif typeof(r) != TYPE_INT or r != expected:\n"
								  "\t\twrong.append(r)\n"
								  "\tlock.unlock()\n"
								  "func get_rounds():\n"
								  "\tlock.lock()\n"
								  "\tvar n = rounds\n"
								  "\tlock.unlock()\n"
								  "\treturn n\n"
								  "func get_wrong():\n"
								  "\tlock.lock()\n"
								  "\tvar w = str(wrong)\n"
								  "\tlock.unlock()\n"
								  "\treturn w\n"
								  "func halt():\n"
								  "\tlock.lock()\n"
								  "\tstop = true\n"
								  "\tlock.unlock()\n"
								  "func begin_own(target):\n"
								  "\treturn thread.start(target, \"loop\", self)\n"
								  "func begin_calling(target):\n"
								  "\treturn thread.start(self, \"calling\", target)\n"
								  "func calling(target):\n"
								  "\twhile not stopped():\n"
								  "\t\tcount(target.probe())\n"
								  "func finish():\n"
								  "\treturn thread.wait_to_finish()\n";

Ref<ROVozazu> helper_script() {
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(HELPER_SOURCE);
	if (script->reload() != OK) {
		return Ref<ROVozazu>();
	}
	return script;
}

// Who is in the script's code when the action falls.
enum Route {
	ROUTE_INSIDE,
	ROUTE_FROM_A_CALLER,
	ROUTE_SIGNAL_EMISSION,
	ROUTE_SUSPENDED,
	ROUTE_OWN_LOOP,
	ROUTE_FROM_ANOTHER_SCRIPT,
	ROUTE_MAX,
};

const char *const ROUTE_NAMES[ROUTE_MAX] = {
	"inside a call",
	"from a caller",
	"during a signal's emission",
	"a suspended function resumed",
	"a thread in the script's own loop",
	"a thread calling in from another script",
};

const int THREAD_ACTIONS = 24;

int rounds_of(Variant &p_helper) {
	return int(p_helper.call("get_rounds"));
}

bool wait_for_rounds(Variant &p_helper, int p_rounds) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (rounds_of(p_helper) < p_rounds) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::yield();
	}
	return true;
}

class VisualScriptReloadRouteRows : public VisualScriptReloadRoutes, public ::testing::WithParamInterface<std::tuple<int, int, int>> {};

TEST_P(VisualScriptReloadRouteRows, EveryTableAnswersTheSameAfterTheAction) {
	const Route route = Route(std::get<0>(GetParam()));
	const Action action = Action(std::get<1>(GetParam()));
	const Table &table = TABLES[std::get<2>(GetParam())];
	SCOPED_TRACE(std::string(ACTION_NAMES[action]) + " " + ROUTE_NAMES[route] + " reads " + table.name);

	Ref<ROVozazu> helper_class = helper_script();
	ASSERT_TRUE(helper_class.is_valid());
	Ref<VisualScript> script = target_script(table, action);
	const Dictionary data_before = script->get("data");
	const Variant other = other_data();

	::tandu_test::ReportCapture capture;
	Variant::CallError ce;
	Variant helper = helper_class->_new(nullptr, 0, ce);
	helper.operator Object *()->set("action", int(action));
	Ref<Reference> target;
	target.instance();
	target->set_script(script.get_ref_ptr());
	ASSERT_EQ(script->get_instance_count(), 1);
	target->set("maker", helper);
	const Variant expected = target->call("probe");
	ASSERT_EQ(expected.get_type(), Variant::INT);
	helper.operator Object *()->set("expected", expected);

	// One refusal per action that loads over the script.
	int actions = 0;
	switch (route) {
		case ROUTE_INSIDE: {
			EXPECT_EQ(target->call("inside", other), expected);
			actions = 1;
		} break;
		case ROUTE_FROM_A_CALLER: {
			EXPECT_EQ(target->call("around", helper, other), expected);
			actions = 1;
		} break;
		case ROUTE_SIGNAL_EMISSION: {
			// Made after the helper: an emission calls its handlers in the
			// order their objects were made, so the action comes first.
			Variant recorder = helper_class->_new(nullptr, 0, ce);
			Array record;
			ASSERT_EQ(target->connect("ping", helper, "act_and_record", varray(script, other, Variant(target), record)), OK);
			ASSERT_EQ(target->connect("ping", recorder, "record_probe", varray(Variant(target), record)), OK);
			target->emit_signal("ping");
			Array wanted;
			wanted.push_back("acted");
			wanted.push_back(expected);
			EXPECT_EQ(std::string(String(Variant(record)).utf8().get_data()), std::string(String(Variant(wanted)).utf8().get_data()));
			target->disconnect("ping", helper, "act_and_record");
			target->disconnect("ping", recorder, "record_probe");
			actions = 1;
		} break;
		case ROUTE_SUSPENDED: {
			// A yield asks for the scene tree, though it only goes back to
			// its caller.
			::tandu_test::ScopedOS<::tandu_test::TestOS> os;
			SceneTree *tree = memnew(SceneTree);
			tree->init();
			os.os.set_test_main_loop(tree);
			Variant state = target->call("suspended");
			ASSERT_TRUE(Object::cast_to<VisualScriptFunctionState>(state.operator Object *())) << String(state).utf8().get_data() << " " << capture.messages().size() << (capture.messages().size() ? capture.messages()[0] : "");
			helper.call("act", script, other);
			EXPECT_EQ(state.call("resume"), expected);
			os.os.set_test_main_loop(nullptr);
			tree->finish();
			memdelete(tree);
			actions = 1;
		} break;
		case ROUTE_OWN_LOOP:
		case ROUTE_FROM_ANOTHER_SCRIPT: {
			ASSERT_EQ(int(helper.call(route == ROUTE_OWN_LOOP ? "begin_own" : "begin_calling", Variant(target))), int(OK));
			ASSERT_TRUE(wait_for_rounds(helper, 1)) << "the thread never ran a round";
			for (int i = 0; i < THREAD_ACTIONS; i++) {
				helper.call("act", script, other);
				ASSERT_TRUE(wait_for_rounds(helper, rounds_of(helper) + 1)) << "the thread stopped after action " << i;
			}
			helper.call("halt");
			helper.call("finish");
			EXPECT_EQ(std::string(String(helper.call("get_wrong")).utf8().get_data()), "[]");
			actions = THREAD_ACTIONS;
		} break;
		default:
			FAIL();
	}

	// A call made now answers the same, and the script holds what it held.
	EXPECT_EQ(target->call("probe"), expected);
	target->set("maker", Variant());
	EXPECT_EQ(String(script->get("data")), String(Variant(data_before)));
	std::vector<std::string> reports;
	if (action == ACTION_LOAD) {
		reports.assign(actions, REFUSAL);
	}
	EXPECT_EQ(capture.messages(), reports);
}

INSTANTIATE_TEST_SUITE_P(EveryRouteActionAndTable, VisualScriptReloadRouteRows, ::testing::Combine(::testing::Range(0, int(ROUTE_MAX)), ::testing::Range(0, int(ACTION_MAX)), ::testing::Range(0, TABLE_COUNT)));

} // namespace visual_script_reload_routes_test
