/*
 * Checks a visual script as a container of variables, custom signals, functions, nodes and
 * connections, together with the dictionary it is stored as. The fixture registers the module's
 * types once for the suite, and each test builds its own scripts, so no test needs what another
 * one built. The tests of the stored form read the "data" property, set it on a second script and
 * compare the two by hash, by queries or by the order of the stored numbers; one of them goes
 * through a real .vs file. Refusals are matched against the text of the engine's report, so
 * rewording a condition in the module breaks these expectations.
 */
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/project_settings.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace visual_script_test;

namespace {

// Holds suite-wide setup only. There is no per-test SetUp, so a test that reads the shared probe
// log has to empty it first, as DanglingConnectionsSurviveSaveAndLoad does.
class VisualScriptMembers : public ::testing::Test {
protected:
	// The text resource format localises paths through the settings.
	inline static ProjectSettings *own_settings = nullptr;

	static void SetUpTestSuite() {
		// Creates settings only if the process has none. A null own_settings then means that they
		// belong to someone else, and the teardown leaves them alone.
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		register_visual_script_types();
	}
	static void TearDownTestSuite() {
		// Reverse order of the setup: the types are unregistered while the settings still exist.
		unregister_visual_script_types();
		if (own_settings) {
			memdelete(own_settings);
			own_settings = nullptr;
		}
	}
};

// Copies an engine list into std strings in its own order, so that one EXPECT_EQ compares the
// whole list and prints it on a mismatch.
std::vector<std::string> names_of(const List<StringName> &p_list) {
	std::vector<std::string> names;
	for (const List<StringName>::Element *E = p_list.front(); E; E = E->next()) {
		// The temporary made by utf8() lives until the end of this statement, which is long enough
		// for push_back to copy its characters.
		names.push_back(String(E->get()).utf8().get_data());
	}
	return names;
}

// Renders the arguments of a signal as "name:type" in their stored order, so an INT argument x
// becomes "x:int". A signal the script does not have gives a count of 0 with a report, and so an
// empty vector.
std::vector<std::string> signal_arguments(const Ref<VisualScript> &p_script, const char *p_signal) {
	std::vector<std::string> args;
	for (int i = 0; i < p_script->custom_signal_get_argument_count(p_signal); i++) {
		args.push_back((p_script->custom_signal_get_argument_name(p_signal, i) + ":" + Variant::get_type_name(p_script->custom_signal_get_argument_type(p_signal, i))).utf8().get_data());
	}
	return args;
}

// Follows one variable through declaration, renaming and redescription, and ends with the listing
// and the answer for an unknown name.
TEST_F(VisualScriptMembers, VariablesHaveTypesDefaultsAndExport) {
	Ref<VisualScript> vs;
	vs.instance();
	// No type is passed: it is taken from the default value, so 2.5 makes the variable a REAL.
	vs->add_variable("speed", 2.5);
	PropertyInfo info = vs->get_variable_info("speed");
	EXPECT_EQ(info.type, Variant::REAL);
	EXPECT_EQ(info.name, "speed");
	EXPECT_EQ(info.hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(info.usage, PROPERTY_USAGE_DEFAULT);
	EXPECT_FALSE(vs->get_variable_export("speed"));
	EXPECT_EQ(vs->get_variable_default_value("speed"), Variant(2.5));

	// A name must be a valid identifier, so a leading digit is refused and a leading underscore is
	// not. The refused add leaves no entry, as the list further down shows.
	EXPECT_REPORT(vs->add_variable("1st"), "Condition ' !String(p_name).is_valid_identifier() ' is true.");
	EXPECT_NO_REPORT(vs->add_variable("_ok1"));
	vs->add_function("f");
	// A rename tests the new name against the functions, while add_variable on the next line
	// accepts f although a function has that name. The refused rename leaves speed in place for
	// the next step.
	EXPECT_REPORT(vs->rename_variable("speed", "f"), "Condition ' functions.has(p_new_name) ' is true.");
	EXPECT_NO_REPORT(vs->add_variable("f"));

	// The rename moves the entry to the new key and rewrites the name inside its description too.
	vs->rename_variable("speed", "pace");
	EXPECT_FALSE(vs->has_variable("speed"));
	EXPECT_EQ(vs->get_variable_info("pace").name, "pace");

	// The description's own name never sticks.
	vs->set_variable_info("pace", PropertyInfo(Variant::INT, "other", PROPERTY_HINT_RANGE, "0,10"));
	EXPECT_EQ(vs->get_variable_info("pace").name, "pace");
	EXPECT_EQ(vs->get_variable_info("pace").hint_string, "0,10");

	// The dictionary form, in its key order; an empty one resets it.
	vs->call("set_variable_info", "pace", Dictionary());
	// Going through call() and get reaches the bound methods, which exchange dictionaries, instead
	// of the PropertyInfo functions used above.
	Dictionary d = vs->call("get_variable_info", "pace");
	Array keys = d.keys();
	// Asserted rather than expected, because the indexed reads below need five keys.
	ASSERT_EQ(keys.size(), 5);
	EXPECT_EQ(keys[0], Variant("type"));
	EXPECT_EQ(keys[4], Variant("usage"));
	// Type 0 is NIL: the INT set a few lines earlier is gone. The name is filled in from the key,
	// although the dictionary passed in held none.
	EXPECT_EQ(d["type"], Variant(0));
	EXPECT_EQ(d["name"], Variant("pace"));
	EXPECT_EQ(d["usage"], Variant(7));
	EXPECT_EQ(d["hint_string"], Variant(""));

	List<StringName> list;
	vs->get_variable_list(&list);
	// Names are listed in sorted order, not in order of insertion: pace was the first variable
	// added, as speed, and comes last.
	EXPECT_EQ(names_of(list), (std::vector<std::string>{ "_ok1", "f", "pace" }));

	PropertyInfo missing;
	// The assignment stands inside the macro so that the report is caught while the returned
	// fallback stays available for the check below.
	EXPECT_REPORT(missing = vs->get_variable_info("none"), "Condition ' !variables.has(p_name) ' is true. returned: PropertyInfo()");
	EXPECT_EQ(missing.type, Variant::NIL);
}

// Covers the positions an argument can be inserted at, the removal and swapping of arguments, and
// the reports for bad indices and unknown signals.
TEST_F(VisualScriptMembers, SignalArgumentsInsertSwapAndRefuse) {
	Ref<VisualScript> vs;
	vs.instance();
	EXPECT_REPORT(vs->add_custom_signal(""), "Condition ' !String(p_name).is_valid_identifier() ' is true.");
	vs->add_custom_signal("hit");
	vs->custom_signal_add_argument("hit", Variant::INT, "x");
	vs->custom_signal_add_argument("hit", Variant::STRING, "y");
	// The last parameter is the position to insert at. 0 puts the argument before x and y; the two
	// calls above leave it out and append.
	vs->custom_signal_add_argument("hit", Variant::BOOL, "first", 0);
	EXPECT_EQ(signal_arguments(vs, "hit"), (std::vector<std::string>{ "first:bool", "x:int", "y:String" }));
	vs->custom_signal_remove_argument("hit", 0);
	// After the removal two arguments remain, so position 2 equals the size and appends.
	vs->custom_signal_add_argument("hit", Variant::BOOL, "last", 2);
	EXPECT_EQ(signal_arguments(vs, "hit"), (std::vector<std::string>{ "x:int", "y:String", "last:bool" }));
	// With three arguments the positions 0 to 3 are valid, which is the bound of size() + 1 = 4 in
	// the message; 4 is the first value refused.
	EXPECT_REPORT(vs->custom_signal_add_argument("hit", Variant::BOOL, "far", 4), "Index p_pos=4 out of size (size() + 1=4)");
	vs->custom_signal_swap_argument("hit", 0, 1);
	EXPECT_EQ(signal_arguments(vs, "hit"), (std::vector<std::string>{ "y:String", "x:int", "last:bool" }));
	// Starts as INT so that the NIL checked below can only come from the failed call.
	Variant::Type type = Variant::INT;
	EXPECT_REPORT(type = vs->custom_signal_get_argument_type("hit", -1), "Index p_argidx=-1 out of size (custom_signals[p_func].size()=3)");
	EXPECT_EQ(type, Variant::NIL);
	EXPECT_REPORT(vs->custom_signal_get_argument_count("none"), "Condition ' !custom_signals.has(p_func) ' is true. returned: 0");

	vs->rename_custom_signal("hit", "struck");
	EXPECT_TRUE(vs->has_custom_signal("struck"));
	EXPECT_FALSE(vs->has_custom_signal("hit"));
	vs->add_custom_signal("alpha");
	List<StringName> list;
	vs->get_custom_signal_list(&list);
	// Sorted by name, so alpha comes first although it was added after the renamed signal.
	EXPECT_EQ(names_of(list), (std::vector<std::string>{ "alpha", "struck" }));
}

// The stored dictionary: its layout, and loading it back gives the same one.
TEST_F(VisualScriptMembers, DataDictionaryRoundTrips) {
	// The helper supplies function f with entry node 0, whose value output 0 carries the argument
	// n. The connections below start there.
	Ref<VisualScript> vs = make_function_script({ "n" });
	vs->set_instance_base_type("Node");
	vs->add_variable("total", 0, true);
	vs->add_custom_signal("done");
	vs->custom_signal_add_argument("done", Variant::OBJECT, "target");
	vs->custom_signal_add_argument("done", Variant::INT, "amount");
	Ref<VisualScriptReturn> ret;
	ret.instance();
	// Without this the return node has no value input, and the data connection into its port 0
	// would name a port that is not there.
	ret->set_enable_return_value(true);
	vs->add_node("f", 9, ret, Vector2(3, 4));
	vs->sequence_connect("f", 0, 0, 9);
	vs->data_connect("f", 0, 0, 9, 0);

	Dictionary d = vs->get("data");
	EXPECT_EQ(d["base_type"], Variant("Node"));
	Array funcs = d["functions"];
	ASSERT_EQ(funcs.size(), 1);
	// Dictionaries and arrays share their data when assigned, so f is still the entry inside d.
	// The later writes to function_id through f depend on that.
	Dictionary f = funcs[0];
	EXPECT_EQ(f["function_id"], Variant(0));
	Array nodes = f["nodes"];
	// Nodes are stored flat, as id, position and node object. Two nodes give 6 entries, and the
	// second triple begins at index 3 with id 9.
	ASSERT_EQ(nodes.size(), 6);
	EXPECT_EQ(nodes[3], Variant(9));
	EXPECT_EQ(nodes[4], Variant(Vector2(3, 4)));
	Array sequence = f["sequence_connections"];
	// One sequence connection takes three numbers: source node, source output and target node.
	EXPECT_EQ(sequence.size(), 3);
	EXPECT_EQ(sequence[2], Variant(9));
	Array data = f["data_connections"];
	// One data connection takes four numbers: source node, source port, target node and target
	// port.
	ASSERT_EQ(data.size(), 4);
	EXPECT_EQ(data[2], Variant(9));
	Array sigs = d["signals"];
	Dictionary sig = sigs[0];
	Array args = sig["arguments"];
	// Signal arguments are stored as pairs of name and type number: args[1] is the OBJECT type of
	// target and args[3] the INT type of amount.
	ASSERT_EQ(args.size(), 4);
	EXPECT_EQ(args[0], Variant("target"));
	EXPECT_EQ(args[1], Variant(17));
	EXPECT_EQ(args[3], Variant(2));

	// Loading ignores a stored entry id that disagrees with the nodes.
	f["function_id"] = 9;
	Ref<VisualScript> loaded;
	loaded.instance();
	EXPECT_NO_REPORT(loaded->set("data", d));
	EXPECT_EQ(loaded->get_function_node_id("f"), 0);
	// Puts the real id back through f before the hashes are compared. With 9 left in d, the two
	// dictionaries would differ.
	f["function_id"] = 0;
	Dictionary again = loaded->get("data");
	// The node objects take part in this hash, so equality also means that the loaded script
	// refers to the same nodes. After a trip through a file that no longer holds, and
	// VsFilesSaveAndLoad leaves them out.
	EXPECT_EQ(Variant(again).hash(), Variant(d).hash());
	EXPECT_TRUE(loaded->get_variable_export("total"));
	EXPECT_EQ(signal_arguments(loaded, "done"), (std::vector<std::string>{ "target:Object", "amount:int" }));
	EXPECT_TRUE(loaded->has_data_connection("f", 0, 0, 9, 0));

	// An empty script keeps its base type through the dictionary.
	Ref<VisualScript> empty;
	empty.instance();
	Dictionary e = empty->get("data");
	EXPECT_EQ(Array(e["functions"]).size(), 0);
	Ref<VisualScript> keeps;
	keeps.instance();
	keeps->set_instance_base_type("Node2D");
	// A stored form without base_type must not reset the receiving script, so Node2D has to
	// survive. The erase works on a copy and leaves e whole.
	Dictionary without_base = e.duplicate();
	without_base.erase("base_type");
	keeps->set("data", without_base);
	EXPECT_EQ(keeps->get_instance_base_type(), StringName("Node2D"));
}

// Turns a flat connection array into ints, so that a mismatch prints the complete sequence.
std::vector<int> ints_of(const Array &p_array) {
	std::vector<int> ints;
	for (int i = 0; i < p_array.size(); i++) {
		ints.push_back(p_array[i]);
	}
	return ints;
}

// Stored content that does not fit is dropped record by record, with a
// report each, and the rest loads. Connections are stored edges: those that
// name missing nodes or ports come back too (connecting tests neither), and
// only what the key fields cannot hold is refused.
TEST_F(VisualScriptMembers, BadStoredRecordsAreDroppedOneByOne) {
	Ref<VisualScript> source = make_function_script();
	source->add_node("f", 5, make_probe(1));
	Dictionary d = source->get("data");
	Dictionary f = Array(d["functions"])[0];
	Array seq;
	seq.push_back(0);
	seq.push_back(0);
	seq.push_back(5); // fits
	seq.push_back(0);
	seq.push_back(0);
	seq.push_back(99); // no node 99
	seq.push_back(5);
	seq.push_back(4);
	seq.push_back(0); // output 4 of a node with one, and into the entry node
	seq.push_back(7); // a partial record
	// Ten numbers read in threes give three whole records and a leftover 7.
	f["sequence_connections"] = seq;
	Array data;
	data.push_back(0);
	data.push_back(200);
	data.push_back(5);
	data.push_back(0); // port 200 of a node without value outputs
	data.push_back(0);
	data.push_back(300);
	data.push_back(5);
	data.push_back(0); // port 300 does not fit its 8-bit field
	// The 8-bit port field ends at 255, so 200 can be kept although the node has no such port,
	// while 300 cannot be represented at all.
	f["data_connections"] = data;
	Array nodes = f["nodes"];
	nodes.push_back(6);
	nodes.push_back(Vector2());
	nodes.push_back("not a node");
	f["nodes"] = nodes;
	Array funcs;
	funcs.push_back(f);
	funcs.push_back(12);
	d["functions"] = funcs;
	Array vars;
	vars.push_back("not a dictionary");
	d["variables"] = vars;

	Ref<VisualScript> loaded;
	loaded.instance();
	::tandu_test::ReportCapture capture;
	loaded->set("data", d);
	// Five reports for five dropped records: the leftover 7, the connection from port 300, the
	// text stored as node 6, the 12 among the functions and the text among the variables.
	EXPECT_EQ(capture.messages().size(), 5u);
	// Output 0 of node 0 leads to both 5 and 99. Both stay, because the target is part of what
	// identifies a connection.
	EXPECT_TRUE(loaded->has_sequence_connection("f", 0, 0, 5));
	EXPECT_TRUE(loaded->has_sequence_connection("f", 0, 0, 99));
	EXPECT_TRUE(loaded->has_sequence_connection("f", 5, 4, 0));
	EXPECT_TRUE(loaded->has_data_connection("f", 0, 200, 5, 0));
	EXPECT_FALSE(loaded->has_data_connection("f", 0, 300, 5, 0));
	EXPECT_FALSE(loaded->has_node("f", 6));
	EXPECT_TRUE(loaded->has_node("f", 5));

	// Saved again, the kept connections come back in key order.
	Dictionary saved = Array(Dictionary(loaded->get("data"))["functions"])[0];
	// The records come back ordered by target node, 0, 5 and then 99, so the one that starts at
	// node 5 leads.
	EXPECT_EQ(ints_of(saved["sequence_connections"]), (std::vector<int>{ 5, 4, 0, 0, 0, 5, 0, 0, 99 }));
	EXPECT_EQ(ints_of(saved["data_connections"]), (std::vector<int>{ 0, 200, 5, 0 }));
}

// Connections naming nodes or ports that do not exist survive a save and a
// load; the instance skips them, with its reports, and runs the rest.
TEST_F(VisualScriptMembers, DanglingConnectionsSurviveSaveAndLoad) {
	Ref<VisualScript> vs = make_function_script();
	vs->add_node("f", 5, make_probe(1));
	vs->sequence_connect("f", 0, 0, 5);
	vs->sequence_connect("f", 5, 0, 40); // no node 40
	vs->sequence_connect("f", 5, 3, 0); // output 3 of a node with one
	vs->data_connect("f", 40, 0, 5, 0); // from a missing node
	vs->data_connect("f", 0, 2, 5, 1); // ports neither node has

	Ref<VisualScript> loaded;
	loaded.instance();
	// Loading says nothing about dangling connections. Their reports come when an instance is
	// built from the script, at set_script below.
	EXPECT_NO_REPORT(loaded->set("data", vs->get("data")));
	EXPECT_EQ(Variant(loaded->get("data")).hash(), Variant(vs->get("data")).hash());
	EXPECT_TRUE(loaded->has_sequence_connection("f", 5, 0, 40));
	EXPECT_TRUE(loaded->has_sequence_connection("f", 5, 3, 0));
	EXPECT_TRUE(loaded->has_data_connection("f", 40, 0, 5, 0));
	EXPECT_TRUE(loaded->has_data_connection("f", 0, 2, 5, 1));

	Ref<Reference> owner;
	owner.instance();
	::tandu_test::ReportCapture capture;
	// Building the instance resolves the connections. The data ones are reported first, node 40
	// and then port 2, followed by the sequence ones, where target 0 comes before target 40.
	owner->set_script(loaded.get_ref_ptr());
	EXPECT_EQ(capture.messages(), (std::vector<std::string>{
										  "Condition ' !instances.has(dc.from_node) ' is true. Continuing..:",
										  "Condition ' dc.from_port >= from->output_port_count ' is true. Continuing..:",
										  "Condition ' sc.from_output >= from->sequence_output_count ' is true. Continuing..:",
										  "Condition ' !instances.has(sc.to_node) ' is true. Continuing..:",
								  }));
	// The log is shared with other tests and this fixture does not clear it, so old ids would
	// otherwise mix with those of the call.
	probe_log().clear();
	Variant::CallError ce;
	owner->get_script_instance()->call("f", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	// The connection from 0 to 5 is followed. The one from 5 to 40 was skipped, so the function
	// ends normally after the probe.
	EXPECT_EQ(probe_ids(), std::vector<int>{ 5 });
}

// A script saved to a .vs file loads back as an equal dictionary.
TEST_F(VisualScriptMembers, VsFilesSaveAndLoad) {
	Ref<VisualScript> vs = make_function_script({ "a" });
	vs->add_variable("count", 4, true);
	vs->add_custom_signal("ping");
	vs->custom_signal_add_argument("ping", Variant::INT, "n");
	Ref<VisualScriptReturn> ret;
	ret.instance();
	ret->set_enable_return_value(true);
	ret->set_return_type(Variant::INT);
	vs->add_node("f", 2, ret, Vector2(10, 20));
	vs->sequence_connect("f", 0, 0, 2);
	vs->data_connect("f", 0, 0, 2, 0);

	tandu_test::TempDir dir;
	String path = String::utf8(dir.file("graph.vs").c_str());
	ASSERT_EQ(ResourceSaver::save(path, vs), OK);
	// Starts as FAILED, so that the OK below has to come from the loader.
	Error err = FAILED;
	// The true asks for a load without the resource cache, so the script is read from the file and
	// is not an object already in memory.
	Ref<VisualScript> loaded = ResourceLoader::load(path, "Script", true, &err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(loaded.is_valid());
	Dictionary a = vs->get("data");
	Dictionary b = loaded->get("data");
	// Nodes are sub-resources: compare everything but their identity.
	Array fa = a["functions"], fb = b["functions"];
	ASSERT_EQ(fb.size(), 1);
	Dictionary da = fa[0], db = fb[0];
	Array na = da["nodes"], nb = db["nodes"];
	ASSERT_EQ(nb.size(), na.size());
	// Walks the triples of id, position and object. Ids and positions are compared by value, but
	// the node only by its class, because loading creates new objects.
	for (int i = 0; i < na.size(); i += 3) {
		EXPECT_EQ(nb[i], na[i]);
		EXPECT_EQ(nb[i + 1], na[i + 1]);
		Object *node = nb[i + 2];
		ASSERT_NE(node, nullptr);
		Object *original = na[i + 2];
		EXPECT_EQ(node->get_class(), original->get_class());
	}
	// Without the node objects only plain values are left in the function's dictionary, so the
	// hashes of both sides can be equal.
	da.erase("nodes");
	db.erase("nodes");
	EXPECT_EQ(Variant(db).hash(), Variant(da).hash());
	a.erase("functions");
	b.erase("functions");
	EXPECT_EQ(Variant(b).hash(), Variant(a).hash());
	// Comparing classes says nothing about a node's settings, so the return node's type and flag
	// are read back here.
	Ref<VisualScriptReturn> loaded_ret = loaded->get_node("f", 2);
	ASSERT_TRUE(loaded_ret.is_valid());
	EXPECT_EQ(loaded_ret->get_return_type(), Variant::INT);
	EXPECT_TRUE(loaded_ret->is_return_value_enabled());
}


// What the script answers through the script interface.
TEST_F(VisualScriptMembers, ScriptInterfaceDescribesMethodsPropertiesSignals) {
	Ref<VisualScript> vs;
	vs.instance();
	vs->add_function("f");
	Ref<VisualScriptFunction> entry;
	entry.instance();
	entry->add_argument(Variant::INT, "a");
	entry->add_argument(Variant::STRING, "b");
	entry->set_sequenced(false);
	vs->add_node("f", 0, entry);
	// Has no entry node at all, and must still be described as a method, one without arguments.
	vs->add_function("bare");
	vs->add_variable("b", 1, true);
	vs->add_variable("a", "x");
	vs->add_custom_signal("ping");
	vs->custom_signal_add_argument("ping", Variant::VECTOR2, "where");

	MethodInfo mi = vs->get_method_info("f");
	EXPECT_EQ(mi.name, "f");
	ASSERT_EQ(mi.args.size(), 2);
	EXPECT_EQ(mi.args.front()->get().name, "a");
	EXPECT_EQ(mi.args.front()->get().type, Variant::INT);
	EXPECT_EQ(mi.args.back()->get().type, Variant::STRING);
	// f is marked constant because its entry node was set to be not sequenced.
	EXPECT_EQ(mi.flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST));
	EXPECT_EQ(vs->get_method_info("bare").args.size(), 0);
	// a is a variable and not a function. The answer is an empty MethodInfo without a report,
	// unlike get_variable_info, which reports an unknown name.
	EXPECT_NO_REPORT(mi = vs->get_method_info("a"));
	EXPECT_EQ(mi.name, "");

	List<MethodInfo> methods;
	vs->get_script_method_list(&methods);
	ASSERT_EQ(methods.size(), 2);
	for (List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		// The method list gives plain flags for f as well, although get_method_info marks it
		// constant.
		EXPECT_EQ(E->get().flags, uint32_t(METHOD_FLAG_NORMAL));
	}

	List<PropertyInfo> props;
	vs->get_script_property_list(&props);
	ASSERT_EQ(props.size(), 2);
	// Sorted by name, so a leads although b was added first.
	EXPECT_EQ(props.front()->get().name, "a");
	EXPECT_EQ(props.back()->get().name, "b");
	EXPECT_EQ(props.front()->get().usage, PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_SCRIPT_VARIABLE);

	List<MethodInfo> signals;
	vs->get_script_signal_list(&signals);
	ASSERT_EQ(signals.size(), 1);
	EXPECT_EQ(signals.front()->get().name, "ping");
	EXPECT_EQ(signals.front()->get().args.front()->get().type, Variant::VECTOR2);
	EXPECT_TRUE(vs->has_script_signal("ping"));
	// The signal changed and the method get_path belong to the native resource class. These
	// queries answer only for what the script itself declares.
	EXPECT_FALSE(vs->has_script_signal("changed"));
	EXPECT_FALSE(vs->has_method("get_path"));

	// Starts at 9 to show that a failed lookup leaves the out parameter untouched.
	Variant value = 9;
	EXPECT_FALSE(vs->get_property_default_value("ping", value));
	EXPECT_EQ(value, Variant(9));
	EXPECT_TRUE(vs->get_property_default_value("a", value));
	EXPECT_EQ(value, Variant("x"));

	EXPECT_EQ(vs->reload(), OK);
	// A visual script has no source text: the setter is accepted without effect, and
	// has_source_code stays false.
	vs->set_source_code("anything");
	EXPECT_EQ(vs->get_source_code(), "");
	EXPECT_FALSE(vs->has_source_code());
	EXPECT_EQ(vs->get_base_extension(), "vs");
	EXPECT_TRUE(vs->get_base_script().is_null());
	EXPECT_EQ(vs->get_language(), VisualScriptLanguage::get_singleton());
}

} // namespace
