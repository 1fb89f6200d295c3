/*
 * Exercises the visual script language object through its public calls: the catalogue of node
 * factories, the bounds of the call depth limit, and breaks under a local and a remote debugger.
 * Registering the module's types makes the language singleton and unregistering clears it, so a
 * case that wants a fresh language does both and then fetches the pointer again. The debugger
 * cases make their debugger before registering and delete it after unregistering, and they queue
 * its commands before the call that will stop, because the break is handled inside that call on
 * the same thread. What was printed or reported is then compared with the expected text.
 */
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"

#include "core/class_db.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/script_debugger_local.h"
#include "core/script_debugger_remote.h"
#include "support/debugger_host.h"
#include "support/test_os.h"
#include "visual_script_probe_node.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace visual_script_test;

namespace {

// The types are registered once for the whole suite, not for each test. A test that unregisters
// them must register them again before it ends, since the next test and the suite's teardown both
// expect them registered.
class VisualScriptLanguageCatalogue : public ::testing::Test {
protected:
	// The call stack case reads its setting; run alone, no earlier suite has
	// made the settings.
	inline static ProjectSettings *own_settings = nullptr;

	static void SetUpTestSuite() {
		// Stays null when settings already exist, so the teardown deletes only an object that this
		// suite made.
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		register_visual_script_types();
	}
	static void TearDownTestSuite() {
		// The language goes before the settings do, the reverse of the order in which they were
		// set up.
		unregister_visual_script_types();
		if (own_settings) {
			memdelete(own_settings);
			own_settings = nullptr;
		}
	}
};

// The port count shows which name the factory was given: "test/two" yields a probe with 2 sequence
// outputs, any other name one with 1.
Ref<VisualScriptNode> make_catalogue_probe(const String &p_name) {
	return make_probe(p_name == "test/two" ? 2 : 1);
}

// Ignores the name and gives 7 ports, a count no check expects. Had the refused second
// registration of "test/one" replaced the first factory, the port check there would see 7 instead
// of 1.
Ref<VisualScriptNode> make_other_catalogue_probe(const String &p_name) {
	return make_probe(7);
}

TEST_F(VisualScriptLanguageCatalogue, FactoriesByPath) {
	VisualScriptLanguage *language = VisualScriptLanguage::get_singleton();
	ASSERT_NE(language, nullptr);
	language->add_register_func("test/one", make_catalogue_probe);
	language->add_register_func("test/two", make_catalogue_probe);
	EXPECT_REPORT(language->add_register_func("test/one", make_other_catalogue_probe), "Condition ' register_funcs.has(p_name) ' is true.");
	// One factory serves several names and tells them apart.
	EXPECT_EQ(language->create_node_from_name("test/one")->get_output_sequence_port_count(), 1);
	EXPECT_EQ(language->create_node_from_name("test/two")->get_output_sequence_port_count(), 2);
	// Two requests for the same path must give two nodes. The references compare by the object
	// they point to, so equality here would mean a shared node.
	Ref<VisualScriptNode> a = language->create_node_from_name("flow_control/condition");
	Ref<VisualScriptNode> b = language->create_node_from_name("flow_control/condition");
	ASSERT_TRUE(a.is_valid());
	EXPECT_NE(a, b);
	EXPECT_EQ(a->get_class(), "VisualScriptCondition");

	Ref<VisualScriptNode> none;
	// The assignment sits inside the macro so that both the report and the returned value of the
	// same call can be checked.
	EXPECT_REPORT(none = language->create_node_from_name("test/none"), "Condition ' !register_funcs.has(p_name) ' is true. returned: Ref<VisualScriptNode>()");
	EXPECT_TRUE(none.is_null());

	List<String> names;
	language->get_registered_node_names(&names);
	std::vector<std::string> listed;
	for (List<String>::Element *E = names.front(); E; E = E->next()) {
		listed.push_back(E->get().utf8().get_data());
	}
	// The order is checked on the UTF-8 bytes, the way std::string compares, so upper case sorts
	// before lower case.
	EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
	for (const char *path : { "flow_control/return", "flow_control/return_with_value", "flow_control/condition", "flow_control/while", "flow_control/iterator", "flow_control/sequence", "flow_control/switch", "test/one" }) {
		EXPECT_NE(std::find(listed.begin(), listed.end(), path), listed.end()) << path;
	}
	// Takes the test paths out again. The second removal of "test/two" then meets a name that is
	// no longer there, which is reported rather than passed over.
	language->remove_register_func("test/one");
	language->remove_register_func("test/two");
	EXPECT_REPORT(language->remove_register_func("test/two"), "Condition ' !register_funcs.has(p_name) ' is true.");

	// Shares its node class with "flow_control/return"; the path alone decides that the value is
	// enabled, and with it the single input port.
	Ref<VisualScriptReturn> with_value = language->create_node_from_name("flow_control/return_with_value");
	EXPECT_TRUE(with_value->is_return_value_enabled());
	EXPECT_EQ(with_value->get_input_value_port_count(), 1);
}

// Keeps the order the language lists the paths in, so comparing two results checks order as well
// as content. Asking for the list is itself a use that fills a pending catalogue, so the pending
// flag has to be read before this is called.
std::vector<std::string> catalogue_paths() {
	List<String> names;
	VisualScriptLanguage::get_singleton()->get_registered_node_names(&names);
	std::vector<std::string> paths;
	for (List<String>::Element *E = names.front(); E; E = E->next()) {
		paths.push_back(E->get().utf8().get_data());
	}
	return paths;
}

TEST_F(VisualScriptLanguageCatalogue, FilledByItsFirstUseOfAnyKindWithTheWholeLibrary) {
	// One way of touching the catalogue first. The function must itself be the first use after
	// registration, or it would not be what triggers the fill.
	struct Case {
		const char *use;
		std::function<void(VisualScriptLanguage *)> run;
	};
	const Case cases[] = {
		{ "a node made by path", [](VisualScriptLanguage *p_language) {
			 EXPECT_EQ(p_language->create_node_from_name("functions/by_type/Vector2/normalized")->get_class(), "VisualScriptFunctionCall");
		 } },
		{ "the list of paths", [](VisualScriptLanguage *p_language) {
			 List<String> names;
			 p_language->get_registered_node_names(&names);
			 EXPECT_GT(names.size(), 500);
		 } },
		// An addition is checked against the whole library, as when the
		// library was added at registration.
		{ "an addition", [](VisualScriptLanguage *p_language) {
			 EXPECT_REPORT(p_language->add_register_func("flow_control/condition", make_catalogue_probe), "Condition ' register_funcs.has(p_name) ' is true.");
			 EXPECT_EQ(p_language->create_node_from_name("flow_control/condition")->get_class(), "VisualScriptCondition");
		 } },
		{ "a removal", [](VisualScriptLanguage *p_language) {
			 // The path is put back so that the list of names matches the other cases. Only names
			 // are compared, so the probe factory now standing behind "data/comment" makes no
			 // difference to the comparison.
			 p_language->remove_register_func("data/comment");
			 p_language->add_register_func("data/comment", make_catalogue_probe);
		 } },
	};
	std::vector<std::string> whole;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.use);
		// Registering anew for each case brings back the pending state, which the previous case
		// used up. The singleton is fetched afterwards because the earlier language is gone.
		unregister_visual_script_types();
		register_visual_script_types();
		VisualScriptLanguage *language = VisualScriptLanguage::get_singleton();
		ASSERT_NE(language, nullptr);
		EXPECT_TRUE(language->is_catalogue_fill_pending());
		c.run(language);
		EXPECT_FALSE(language->is_catalogue_fill_pending());
		const std::vector<std::string> paths = catalogue_paths();
		// The first case supplies the list that the later ones are held to; for that case the
		// comparison below is with itself.
		if (whole.empty()) {
			whole = paths;
		}
		EXPECT_EQ(paths, whole);
	}
	for (const char *path : { "functions/by_type/Vector2/normalized", "functions/constructors/Color(r, g, b)", "flow_control/while", "functions/yield", "operators/expression", "functions/built_in/sin", "data/self" }) {
		EXPECT_NE(std::find(whole.begin(), whole.end(), path), whole.end()) << path;
	}
}

// The call stack setting is taken within 1..MAX_CALL_STACK; a value outside
// is reported once and the nearest bound used.
TEST_F(VisualScriptLanguageCatalogue, TheCallStackSettingIsKeptWithinItsBounds) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	ASSERT_NE(settings, nullptr);
	const char *name = "debug/settings/visual_script/max_call_stack";
	const Variant saved = settings->get(name);
	// The value written to the project setting and the limit the language should then use. For
	// example, 0 and INT_MIN both become 1, while MAX_CALL_STACK + 1 and INT_MAX both become
	// MAX_CALL_STACK.
	struct Case {
		int setting;
		int used;
	};
	const Case cases[] = {
		{ 1024, 1024 },
		{ 1, 1 },
		{ VisualScriptLanguage::MAX_CALL_STACK, VisualScriptLanguage::MAX_CALL_STACK },
		{ VisualScriptLanguage::MAX_CALL_STACK + 1, VisualScriptLanguage::MAX_CALL_STACK },
		{ INT_MAX, VisualScriptLanguage::MAX_CALL_STACK },
		{ 0, 1 },
		{ INT_MIN, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.setting);
		// The setting is written before the language is made again. The capture opens between
		// unregistering and registering, so it holds nothing that unregistering might report.
		settings->set(name, c.setting);
		unregister_visual_script_types();
		tandu_test::ReportCapture capture;
		register_visual_script_types();
		EXPECT_EQ(VisualScriptLanguage::get_singleton()->get_call_depth_limit(), c.used);
		const std::vector<std::string> cut{ vformat(VisualScriptLanguage::CALL_STACK_SETTING_CUT, c.setting, VisualScriptLanguage::MAX_CALL_STACK, c.used).utf8().get_data() };
		// A value used unchanged must leave no report at all. For a cut one the list holds exactly
		// one text, so for the setting 0 it names 0, the upper bound and 1; a second report would
		// fail the comparison.
		EXPECT_EQ(capture.messages(), c.setting == c.used ? std::vector<std::string>() : cut);
	}
	// The limit follows the setting at registration, so putting the old value back takes another
	// round of unregistering and registering.
	settings->set(name, saved);
	unregister_visual_script_types();
	register_visual_script_types();
}

TEST_F(VisualScriptLanguageCatalogue, ThreadsUsingItAtOnceShareOneFill) {
	unregister_visual_script_types();
	register_visual_script_types();
	VisualScriptLanguage *language = VisualScriptLanguage::get_singleton();
	const int THREADS = 4;
	// Sized before the threads start, so that the vector never reallocates under them. Each thread
	// writes only its own element, which needs no lock.
	std::vector<String> made(THREADS);
	std::vector<std::thread> users;
	for (int i = 0; i < THREADS; i++) {
		users.emplace_back([language, &made, i] {
			Ref<VisualScriptNode> node = language->create_node_from_name("functions/constructors/Color(r, g, b)");
			made[i] = node.is_valid() ? String(node->get_class()) : String();
		});
	}
	for (std::thread &user : users) {
		// The names are read only after every join, which makes the threads' writes visible here.
		WITHIN_DEADLINE(user.join());
	}
	for (const String &name : made) {
		EXPECT_EQ(name, "VisualScriptConstructor");
	}
	const std::vector<std::string> paths = catalogue_paths();
	// A set drops repeats, so the sizes agree only if no path is listed twice.
	EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), paths.size());
}

TEST_F(VisualScriptLanguageCatalogue, IdentityTemplatesAndRegistration) {
	VisualScriptLanguage *language = VisualScriptLanguage::get_singleton();
	bool listed = false;
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptLanguage *l = ScriptServer::get_language(i);
		if (l->get_name() == "VisualScript") {
			listed = true;
			EXPECT_EQ(l->get_extension(), "vs");
			EXPECT_EQ(l->get_type(), "VisualScript");
		}
	}
	EXPECT_TRUE(listed);
	List<String> extensions;
	language->get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "vs");

	Ref<VisualScript> templ = language->get_template("Player", "Node2D");
	ASSERT_TRUE(templ.is_valid());
	EXPECT_EQ(templ->get_instance_base_type(), StringName("Node2D"));
	// Both references hold the same script object, so the base type written through this one is
	// read back through the other, changing from Node2D to Spatial.
	Ref<Script> as_script = templ;
	language->make_template("", "Spatial", as_script);
	EXPECT_EQ(templ->get_instance_base_type(), StringName("Spatial"));
	// Comes back as a bare pointer with no reference holding it, so the test deletes it itself.
	Script *made = language->create_script();
	EXPECT_EQ(made->get_class(), "VisualScript");
	memdelete(made);

	EXPECT_TRUE(ClassDB::can_instance("VisualScriptCondition"));
	EXPECT_FALSE(ClassDB::can_instance("VisualScriptNode"));
	EXPECT_TRUE(ClassDB::class_exists("VisualScriptFunctionState"));

	// Without a debugger breaks are refused and change nothing.
	ASSERT_EQ(ScriptDebugger::get_singleton(), nullptr);
	String before = language->debug_get_error();
	EXPECT_FALSE(language->debug_break("nope", false));
	EXPECT_FALSE(language->debug_break_parse("res://x.vs", 4, "nope"));
	EXPECT_EQ(language->debug_get_error(), before);
	EXPECT_EQ(language->debug_get_stack_level_count(), 0);
	// Starts at 0 so that the -1 expected afterwards can only have come from the call.
	int line = 0;
	EXPECT_REPORT(line = language->debug_get_stack_level_line(0), "Index p_level=0 out of size (_debug_call_stack_pos=0)");
	EXPECT_EQ(line, -1);
}

// A plain test without the catalogue fixture, because it has to see the singleton both appear and
// go, and the fixture keeps the types registered around its tests.
TEST(VisualScriptLanguageLife, UnregisteringClearsTheSingleton) {
	register_visual_script_types();
	EXPECT_NE(VisualScriptLanguage::get_singleton(), nullptr);
	unregister_visual_script_types();
	EXPECT_EQ(VisualScriptLanguage::get_singleton(), nullptr);
}

// Breaks are taken on the main thread only; the test's thread plays it.
struct VisualScriptMainThreadAccess : Thread {
	// Returns the former main thread id, which the caller must keep and hand to restore once its
	// debugger is gone.
	static ID make_caller_main() {
		ID previous = _main_thread_id;
		_main_thread_id = Thread::get_caller_id();
		return previous;
	}
	static void restore(ID p_previous) { _main_thread_id = p_previous; }
};

// The built local debugger, made before the language so that the language
// keeps call levels for it.
class VisualScriptLocalDebugger : public ::testing::Test {
protected:
	::tandu_test::ScopedOS<::tandu_test::TestOS> os;
	ScriptDebuggerLocal *debugger = nullptr;
	Thread::ID previous_main = 0;

	void SetUp() override {
		previous_main = VisualScriptMainThreadAccess::make_caller_main();
		debugger = memnew(ScriptDebuggerLocal);
		register_visual_script_types();
	}
	// Undoes the setup in reverse, so the debugger outlives the language that keeps call levels
	// for it.
	void TearDown() override {
		unregister_visual_script_types();
		memdelete(debugger);
		VisualScriptMainThreadAccess::restore(previous_main);
	}
	// Queues commands on the test system's standard input, each ended by a newline. They must be
	// queued before the call that breaks and must include a "c" for each break, or the debugger is
	// left without the command that resumes the call.
	void type(const std::vector<std::string> &p_lines) {
		for (const std::string &l : p_lines) {
			os.os.push_stdin_line(String::utf8((l + "\n").c_str()));
		}
	}
};

TEST_F(VisualScriptLocalDebugger, BreakpointOnANodeStopsThereAndListsTheFunction) {
	Ref<VisualScript> vs = make_function_script();
	vs->set_path("res://dbg.vs", true);
	vs->add_node("f", 3, make_probe(1));
	vs->sequence_connect("f", 0, 0, 3);
	debugger->insert_breakpoint(3, "res://dbg.vs");
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());

	type({ "bt", "c" });
	::tandu_test::ReportCapture capture;
	Variant::CallError ce;
	owner->call("f", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_NE(capture.printed.find("Debugger Break, Reason: 'Breakpoint'"), std::string::npos) << capture.printed;
	EXPECT_NE(capture.printed.find("*Frame 0 - res://dbg.vs:3 in function 'f'"), std::string::npos) << capture.printed;
	// Only the node with the breakpoint stopped.
	size_t first = capture.printed.find("Debugger Break");
	// Searching from one past the first match finds only a second break. The entry node runs in
	// the same call and must not stop.
	EXPECT_EQ(capture.printed.find("Debugger Break", first + 1), std::string::npos);
	EXPECT_EQ(VisualScriptLanguage::get_singleton()->debug_get_stack_level_count(), 0);
}

// A call further in frees the instance of an outer level and then stops on
// a breakpoint: the outer level is listed by its function name and node,
// and nothing is read of its freed instance.
TEST_F(VisualScriptLocalDebugger, ALevelWhoseInstanceWentIsListedWithoutIt) {
	probe_log().clear();
	Object *outer_owner = nullptr;
	Ref<VisualScript> inner = make_function_script();
	inner->set_path("res://inner.vs", true);
	// Captures the pointer by reference because the outer owner is made only further down; the
	// value is read when the probe runs.
	inner->add_node("f", 1, make_probe(1, [&outer_owner](ProbeContext &) {
		memdelete(outer_owner);
		return 0;
	}));
	inner->add_node("f", 2, make_probe(1));
	inner->sequence_connect("f", 0, 0, 1);
	inner->sequence_connect("f", 1, 0, 2);
	debugger->insert_breakpoint(2, "res://inner.vs");
	Ref<Reference> inner_owner;
	inner_owner.instance();
	inner_owner->set_script(inner.get_ref_ptr());

	Ref<VisualScript> outer = make_function_script();
	outer->set_path("res://outer.vs", true);
	outer->set_instance_base_type("Node");
	outer->add_variable("hp", 7);
	outer->add_node("f", 5, make_probe(1, [&inner_owner](ProbeContext &) {
		inner_owner->call("f");
		return 0;
	}));
	outer->add_node("f", 6, make_probe(1));
	outer->sequence_connect("f", 0, 0, 5);
	outer->sequence_connect("f", 5, 0, 6);
	outer_owner = memnew(Node);
	outer_owner->set_script(outer.get_ref_ptr());

	// Selects the outer frame, then asks for its locals and members. Reading the members of a live
	// instance would show the variable "hp", so its absence from the output shows that the freed
	// one was left alone.
	type({ "bt", "fr 1", "lv", "mv", "c" });
	::tandu_test::ReportCapture capture;
	Variant::CallError ce;
	outer_owner->call("f", nullptr, 0, ce);
	EXPECT_NE(capture.printed.find("*Frame 0 - res://inner.vs:2 in function 'f'"), std::string::npos) << capture.printed;
	// Node 5 and the function name are still listed, but the source before the colon is empty. The
	// leading space, in place of "*", tells it from the frame the stop was in.
	EXPECT_NE(capture.printed.find(" Frame 1 - :5 in function 'f'"), std::string::npos) << capture.printed;
	EXPECT_EQ(capture.printed.find("hp"), std::string::npos) << capture.printed;
	// The outer call stopped after the step that freed its owner.
	EXPECT_EQ(probe_ids(), (std::vector<int>{ 5, 1, 2 }));
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_NE(capture.reports[0].message.find("was freed, or lost its script, during the step of node 5"), std::string::npos) << capture.reports[0].message;
	EXPECT_EQ(VisualScriptLanguage::get_singleton()->debug_get_stack_level_count(), 0);
}

TEST_F(VisualScriptLocalDebugger, ErrorsAndParseErrorsBreakWithTheirText) {
	VisualScriptLanguage *language = VisualScriptLanguage::get_singleton();
	type({ "c" });
	{
		::tandu_test::ReportCapture capture;
		EXPECT_TRUE(language->debug_break_parse("res://p.vs", 4, "broken"));
	}
	// The level of a parse error can still be read after the debugger was told to continue. It
	// carries a file and line but no function, so the function name is empty.
	EXPECT_EQ(language->debug_get_stack_level_count(), 1);
	EXPECT_EQ(language->debug_get_stack_level_line(0), 4);
	EXPECT_EQ(language->debug_get_stack_level_source(0), "res://p.vs");
	EXPECT_EQ(language->debug_get_stack_level_function(0), "");
	EXPECT_EQ(language->debug_get_error(), "broken");

	// A failing node breaks into the debugger instead of printing; the
	// frame lists the node's locals.
	Ref<VisualScript> vs = make_function_script({ "a" });
	vs->set_path("res://err.vs", true);
	Ref<VisualScriptTestProbe> failing = make_probe(1, [](ProbeContext &c) {
		c.error->error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		*c.error_text = "it broke";
		return 0;
	});
	// Set before the node is added, so that the input port exists when the data connection to it
	// is made.
	failing->value_inputs = 1;
	vs->add_node("f", 6, failing);
	vs->sequence_connect("f", 0, 0, 6);
	// Leads the function's argument "a" into input 0 of the failing node. The call below passes
	// 21, which the frame's locals then show as "input/in0: 21".
	vs->data_connect("f", 0, 0, 6, 0);
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	type({ "lv", "c" });
	::tandu_test::ReportCapture capture;
	owner->call("f", 21);
	EXPECT_TRUE(capture.reports.empty());
	EXPECT_NE(capture.printed.find("Debugger Break, Reason: 'it broke'"), std::string::npos) << capture.printed;
	EXPECT_NE(capture.printed.find("*Frame 0 - res://err.vs:6 in function 'f'"), std::string::npos) << capture.printed;
	EXPECT_NE(capture.printed.find("input/in0: 21"), std::string::npos) << capture.printed;
	EXPECT_EQ(language->debug_get_stack_level_count(), 0);
}

// The remote debugger stopped in a node: the host's edits must leave the
// stopped function's instance in place, or the rest of the call runs in
// freed memory.
TEST(VisualScriptRemoteDebugger, ABreakKeepsTheInstanceItStoppedIn) {
	::tandu_test::ScopedOS<::tandu_test::TestOS> os;
	const Thread::ID previous_main = VisualScriptMainThreadAccess::make_caller_main();
	::tandu_test::DebuggerHost host;
	ScriptDebuggerRemote *debugger = memnew(ScriptDebuggerRemote);
	// The connection and the registration both come before the script is built, so the debugger is
	// in place when the language is made.
	ASSERT_EQ(debugger->connect_to_host("127.0.0.1", host.port), OK);
	ASSERT_TRUE(host.accept_debugger());
	register_visual_script_types();
	{
		// The scope releases the script and its references before the types are unregistered and
		// the debugger deleted.
		Ref<VisualScript> vs = make_function_script();
		vs->set_path("res://stop.vs", true);
		int ran = 0;
		vs->add_node("f", 3, make_probe(1, [&ran](ProbeContext &) {
			ran++;
			return 0;
		}));
		vs->sequence_connect("f", 0, 0, 3);
		debugger->insert_breakpoint(3, "res://stop.vs");
		Object *owner = memnew(Object);
		owner->set_script(vs.get_ref_ptr());
		// Kept only to compare addresses after the call; it is not dereferenced, so the comparison
		// is valid even if the instance was replaced.
		ScriptInstance *instance = owner->get_script_instance();

		// Sent ahead of the call, since the break holds this thread until "continue" is read. The
		// order matters: the edit has to arrive while the function is stopped, and the dump after
		// it shows that the frame is still there.
		host.command({ "set_object_property", owner->get_instance_id(), "script", Variant() });
		host.command({ "get_stack_dump" });
		host.command({ "continue" });
		::tandu_test::ReportCapture capture;
		owner->call("f");
		std::vector<::tandu_test::DebuggerHost::Message> got = host.read_until("debug_exit");
		EXPECT_EQ(owner->get_script_instance(), instance);
		// The node's step runs once, after the break ends, so the refused edit did not cut the
		// call short.
		EXPECT_EQ(ran, 1);
		const ::tandu_test::DebuggerHost::Message *dump = ::tandu_test::find(got, "stack_dump");
		ASSERT_NE(dump, nullptr);
		ASSERT_EQ(dump->items.size(), 1u);
		EXPECT_EQ(::tandu_test::host_utf8(Dictionary(dump->items[0])["file"]), "res://stop.vs");
		EXPECT_EQ(::tandu_test::error_texts(got), std::vector<std::string>{ "Remote Debugger: the script of an object that the stopped code runs in is not changed during a break; continue first." });
		memdelete(owner);
	}
	unregister_visual_script_types();
	memdelete(debugger);
	VisualScriptMainThreadAccess::restore(previous_main);
}

} // namespace
