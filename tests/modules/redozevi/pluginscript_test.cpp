// Script languages supplied by a C library (tests/data/redozevi/
// toy_language_library.c, whose "compile" reads `var name = value` lines):
// descriptors registered or refused, every language operation forwarded,
// scripts attached to nodes answering their properties, methods and signals,
// and source files loaded and saved through the language's extension.

#include "modules/redozevi/pluginscript/pluginscript_instance.h"
#include "modules/redozevi/pluginscript/pluginscript_language.h"
#include "modules/redozevi/pluginscript/pluginscript_loader.h"
#include "modules/redozevi/pluginscript/pluginscript_script.h"
#include "modules/redozevi/pluginscript/register_types.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/register_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/reference.h"
#include "scene/main/node.h"

#include "redozevi_test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The library's two entry points are looked up by name with dlsym, which checks no types, so these
// signatures must match the C definitions by hand. The int picks the descriptor: 0 is the language
// named Toy, 1 the one named Bare.
typedef const tandu_pluginscript_language_desc *(*ToyDescriptorFunc)(const tandu_core_api_struct *, int);
// Answers a number the library keeps under a name: running totals such as "calls_seen", live
// counts such as "instances_alive", or the last value seen, such as "last_notification".
typedef int (*ToyCountFunc)(const char *);

// Copies an engine list into a vector so that a test can compare contents, length and order in one
// EXPECT_EQ. The buffer from utf8() is a temporary that lives to the end of the statement, and
// push_back has made its own std::string by then.
std::vector<std::string> pluginscript_strings(const List<String> &p_list) {
	std::vector<std::string> out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(E->get().utf8().get_data());
	}
	return out;
}

// Every test shares one loaded library and one registration of its languages, made once for the
// suite. The library's counters therefore run on from test to test, which is why most checks take
// a reading first and compare with that reading plus or minus the expected change.
class PluginScriptToy : public ::testing::Test {
protected:
	static tandu_test::TempDir *dir;
	static void *library;
	static ToyDescriptorFunc descriptor;
	static ToyCountFunc count;

	// Runs once before the first test. It returns early when the library cannot be built or
	// loaded, leaving `library` null; SetUp then turns that into a failure of each test instead of
	// a crash on a null entry point.
	static void SetUpTestSuite() {
		register_redozevi_types();
		dir = new tandu_test::TempDir;
		std::string path = redozevi_test::build_library(dir->path(), "toy_language_library.c", "libtoy.so");
		// RTLD_NOW resolves the library's symbols at load, so an unresolved function makes dlopen
		// return null here and not in the middle of a test. RTLD_LOCAL keeps its names out of the
		// global lookup, so they are reached through the handle.
		library = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (!library) {
			return;
		}
		descriptor = reinterpret_cast<ToyDescriptorFunc>(dlsym(library, "toy_descriptor"));
		count = reinterpret_cast<ToyCountFunc>(dlsym(library, "toy_count"));
		// Registered as the library's init would: through the extension table.
		api_extension_pluginscript_struct.tandu_pluginscript_register_language(descriptor(&api_struct, 0));
		// Bare is the counterpart used to see what the engine side answers by itself where Toy's
		// answer comes from the library.
		api_extension_pluginscript_struct.tandu_pluginscript_register_language(descriptor(&api_struct, 1));
		// Registering and starting are separate steps. The forwarding test expects
		// "languages_started" to be exactly 2, one start for each language, so a further init()
		// before that test would upset it.
		language("Toy")->init();
		language("Bare")->init();
	}
	static void TearDownTestSuite() {
		// The languages go before the library that holds their entries.
		unregister_redozevi_types();
		// Null when the build or the load failed. The directory is deleted last because the loaded
		// file lies in it.
		if (library) {
			dlclose(library);
		}
		delete dir;
	}
	// A fatal failure in SetUp makes gtest skip the test's body, so the bodies can use
	// language("Toy") without checking it for null. The library is checked first, since without it
	// no language was registered.
	void SetUp() override {
		ASSERT_NE(library, nullptr);
		ASSERT_NE(language("Toy"), nullptr);
	}

	// Searches the server's list afresh on each call instead of keeping a pointer, because the
	// last test unregisters the languages and registers one again. The answer is null when no
	// language has the name, or when the one that has it is not a plug-in language.
	static PluginScriptLanguage *language(const char *p_name) {
		for (int i = 0; i < ScriptServer::get_language_count(); i++) {
			ScriptLanguage *l = ScriptServer::get_language(i);
			if (l->get_name() == p_name) {
				return dynamic_cast<PluginScriptLanguage *>(l);
			}
		}
		return nullptr;
	}
	// A script of the toy language compiled from the text.
	static Ref<PluginScript> compile(const std::string &p_source, Error *r_error = nullptr) {
		// create_script() hands back a bare pointer; the Ref takes it at once, so the script is
		// counted from the start and goes when the last Ref does.
		Ref<PluginScript> script = Ref<PluginScript>(static_cast<PluginScript *>(language("Toy")->create_script()));
		script->set_source_code(redozevi_test::rz_str(p_source));
		// The error is handed out and not asserted, because several tests compile text that must
		// fail. Even then the returned Ref holds a script, one whose can_instance() is false.
		Error err = script->reload();
		if (r_error) {
			*r_error = err;
		}
		return script;
	}
};

// The null values matter: they are what SetUp and TearDownTestSuite see if the suite's setup gave
// up early.
tandu_test::TempDir *PluginScriptToy::dir = nullptr;
void *PluginScriptToy::library = nullptr;
ToyDescriptorFunc PluginScriptToy::descriptor = nullptr;
ToyCountFunc PluginScriptToy::count = nullptr;

// Each case spoils one field of an otherwise good descriptor and expects the report for exactly
// that field. The reports quote the conditions as they are spelled in the source, so renaming a
// field or rewording a check means changing the text here as well.
TEST_F(PluginScriptToy, DescriptorsMissingAMandatoryPartAreRefused) {
	// One entry more than the limit and no null among them: with a limit of 4096 the array has
	// 4097 words, so reading up to the limit stays inside it. It is static so that the lambdas
	// below can name it without a capture, as a lambda with captures does not convert to a plain
	// function pointer.
	static const char *endless[PluginScriptLanguage::MAX_LIST_ENTRIES + 1];
	for (const char *&entry : endless) {
		entry = "word";
	}
	// A list that is present but whose first entry is already the end. It must be refused just
	// like a missing list, which is the second half of the recognized_extensions condition.
	static const char *no_extension[] = { nullptr };
	typedef void (*Change)(tandu_pluginscript_language_desc &);
	struct Case {
		Change change;
		std::string report;
	} cases[] = {
		{ [](tandu_pluginscript_language_desc &d) { d.name = nullptr; }, "Condition ' !desc->name || desc->name == String() ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.name = ""; }, "Condition ' !desc->name || desc->name == String() ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.type = ""; }, "Condition ' !desc->type || desc->type == String() ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.extension = nullptr; }, "Condition ' !desc->extension || desc->extension == String() ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.recognized_extensions = nullptr; }, "Condition ' !desc->recognized_extensions || !desc->recognized_extensions[0] ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.recognized_extensions = no_extension; }, "Condition ' !desc->recognized_extensions || !desc->recognized_extensions[0] ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.init = nullptr; }, "Condition ' !desc->init ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.finish = nullptr; }, "Condition ' !desc->finish ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.add_global_constant = nullptr; }, "Condition ' !desc->add_global_constant ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.script_desc.init = nullptr; }, "Condition ' !desc->script_desc.init ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.script_desc.finish = nullptr; }, "Condition ' !desc->script_desc.finish ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.script_desc.instance_desc.init = nullptr; }, "Condition ' !desc->script_desc.instance_desc.init ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.script_desc.instance_desc.finish = nullptr; }, "Condition ' !desc->script_desc.instance_desc.finish ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.script_desc.instance_desc.set_prop = nullptr; }, "Condition ' !desc->script_desc.instance_desc.set_prop ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.script_desc.instance_desc.get_prop = nullptr; }, "Condition ' !desc->script_desc.instance_desc.get_prop ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.script_desc.instance_desc.call_method = nullptr; }, "Condition ' !desc->script_desc.instance_desc.call_method ' is true. returned: ERR_BUG" },
		{ [](tandu_pluginscript_language_desc &d) { d.script_desc.instance_desc.notification = nullptr; }, "Condition ' !desc->script_desc.instance_desc.notification ' is true. returned: ERR_BUG" },
		// Lists without their null are refused, not read on.
		{ [](tandu_pluginscript_language_desc &d) { d.reserved_words = endless; }, "Plug-in language \"Toy\" refused: its list reserved_words has no null entry within 4096 entries." },
		{ [](tandu_pluginscript_language_desc &d) { d.recognized_extensions = endless; }, "Plug-in language \"Toy\" refused: its list recognized_extensions has no null entry within 4096 entries." },
	};
	// Read once, before the loop, so a case that registered something would show in its own check
	// and in those of the cases after it.
	const int languages = ScriptServer::get_language_count();
	const int loaders = ResourceLoader::get_loader_count();
	for (const Case &c : cases) {
		// A copy by value, nested script and instance descriptions included, so a change does not
		// reach the library's own descriptor or the next case. The lists are pointers; the cases
		// replace them and do not write through them.
		tandu_pluginscript_language_desc desc = *descriptor(&api_struct, 0);
		c.change(desc);
		// Two reports are expected in this order: the check that found the fault, then the
		// registration that gave up because of it.
		EXPECT_REPORTS(tandu_pluginscript_register_language(&desc), c.report, "Method/Function Failed.");
		EXPECT_EQ(ScriptServer::get_language_count(), languages) << c.report;
		// Registering a language also adds a resource loader, so a refusal must leave that count
		// alone too.
		EXPECT_EQ(ResourceLoader::get_loader_count(), loaders) << c.report;
	}
}

// Most operations are asked of both languages. Toy's answers come from the library; Bare's show
// the fallback: empty lists, a script without source, true from validate, -1 from find_function,
// ERR_UNAVAILABLE from complete_code and unchanged text from auto_indent_code.
TEST_F(PluginScriptToy, LanguageOperationsForwardToTheLibraryOrAnswerNeutrally) {
	PluginScriptLanguage *toy = language("Toy");
	PluginScriptLanguage *bare = language("Bare");
	ASSERT_NE(bare, nullptr);
	EXPECT_EQ(count("languages_started"), 2);

	EXPECT_EQ(toy->get_type(), "PluginScript");
	EXPECT_EQ(toy->get_extension(), "toy");
	EXPECT_FALSE(toy->has_named_classes());
	EXPECT_TRUE(toy->supports_builtin_mode());
	EXPECT_TRUE(toy->can_inherit_from_file());
	List<String> words, comments, strings, extensions, bare_words;
	toy->get_reserved_words(&words);
	toy->get_comment_delimiters(&comments);
	toy->get_string_delimiters(&strings);
	toy->get_recognized_extensions(&extensions);
	bare->get_reserved_words(&bare_words);
	EXPECT_EQ(pluginscript_strings(words), (std::vector<std::string>{ "var", "func", "signal", "set", "extends", "tool", "remote" }));
	EXPECT_EQ(pluginscript_strings(comments), std::vector<std::string>{ "#" });
	// One entry describes a pair of marks, the opening and the closing one, separated by a space.
	EXPECT_EQ(pluginscript_strings(strings), std::vector<std::string>{ "\" \"" });
	EXPECT_EQ(pluginscript_strings(extensions), (std::vector<std::string>{ "toy", "toyscript" }));
	EXPECT_TRUE(bare_words.empty());

	// Templates, validation and the editing helpers.
	Ref<Script> made = toy->get_template("Hero", "Node");
	ASSERT_TRUE(made.is_valid());
	EXPECT_EQ(made->get_source_code(), "extends Node\nvar class_name = \"Hero\"\n");
	Ref<Script> bare_made = bare->get_template("Hero", "Node");
	ASSERT_TRUE(bare_made.is_valid());
	// The fallback is still a script object, with no source, so a caller need not handle a null
	// template.
	EXPECT_FALSE(bare_made->has_source_code());

	int line = 0, column = 0;
	String error;
	List<String> functions;
	EXPECT_TRUE(toy->validate("func a = 1\nvar b = 2\nfunc c = 3", line, column, error, "res://x.toy", &functions));
	EXPECT_EQ(pluginscript_strings(functions), (std::vector<std::string>{ "a", "c" }));
	EXPECT_FALSE(toy->validate("var a = 1\n\nwhile", line, column, error));
	EXPECT_EQ(line, 3);
	EXPECT_EQ(column, 1);
	EXPECT_EQ(error, "not a statement");
	EXPECT_TRUE(bare->validate("while", line, column, error));

	// The answer is a line number counted from 1, so a function on the second line gives 2; -1
	// means not found.
	EXPECT_EQ(toy->find_function("c", "var a = 1\nfunc c = 2"), 2);
	EXPECT_EQ(bare->find_function("c", "var a = 1\nfunc c = 2"), -1);
	PoolVector<String> args;
	args.push_back("x");
	args.push_back("y");
	EXPECT_EQ(toy->make_function("Hero", "jump", args), "func jump = 2");
	EXPECT_EQ(bare->make_function("Hero", "jump", args), "");

	List<String> options;
	bool force = false;
	String hint;
	EXPECT_EQ(toy->complete_code("v", "res://", nullptr, &options, force, hint), OK);
	EXPECT_EQ(pluginscript_strings(options), (std::vector<std::string>{ "var", "signal" }));
	EXPECT_TRUE(force);
	EXPECT_EQ(hint, "name = value");
	EXPECT_EQ(bare->complete_code("v", "res://", nullptr, &options, force, hint), ERR_UNAVAILABLE);

	String code = "var a = 1\nvar b = 2\nvar c = 3";
	// Here lines are counted from 0 and the range includes both ends: 1 to 1 indents the second
	// line and no other. Bare's call over 0 to 2 then leaves the text as it is, with the tab from
	// Toy's call still in it.
	toy->auto_indent_code(code, 1, 1);
	EXPECT_EQ(code, "var a = 1\n\tvar b = 2\nvar c = 3");
	bare->auto_indent_code(code, 0, 2);
	EXPECT_EQ(code, "var a = 1\n\tvar b = 2\nvar c = 3");

	// add_global_constant is a mandatory entry, so Bare forwards it as well and the total rises by
	// two, not by one.
	const int constants = count("constants_added");
	toy->add_global_constant("PI", 3.14);
	bare->add_global_constant("TAU", 6.28);
	EXPECT_EQ(count("constants_added"), constants + 2);

	// The debugger's questions.
	EXPECT_EQ(toy->debug_get_error(), "toy error");
	EXPECT_EQ(toy->debug_get_stack_level_count(), 3);
	EXPECT_EQ(toy->debug_get_stack_level_line(2), 12);
	EXPECT_EQ(toy->debug_get_stack_level_function(1), "level1");
	EXPECT_EQ(toy->debug_get_stack_level_source(0), "res://main.toy");
	EXPECT_EQ(toy->debug_parse_stack_level_expression(4, "hp", 1, 1), "hp@4");
	EXPECT_EQ(bare->debug_get_error(), "Nothing");
	EXPECT_EQ(bare->debug_get_stack_level_count(), 1);
	EXPECT_EQ(bare->debug_get_stack_level_line(2), 1);
	EXPECT_EQ(bare->debug_get_stack_level_function(1), "Nothing");
	EXPECT_EQ(bare->debug_get_stack_level_source(1), "Nothing");
	EXPECT_EQ(bare->debug_parse_stack_level_expression(4, "hp", 1, 1), "Nothing");
	List<String> names;
	List<Variant> values;
	// These calls append and do not clear, so the lists hold Toy's locals, then its globals, and
	// nothing from Bare. The values show the arguments arriving: locals give the level 5 and 2 *
	// 100 + 3 = 203 from the two limits; globals have no level, giving -1, and 1 * 100 + 1 = 101.
	toy->debug_get_stack_level_locals(5, &names, &values, 2, 3);
	toy->debug_get_globals(&names, &values, 1, 1);
	bare->debug_get_stack_level_members(5, &names, &values, 2, 3);
	EXPECT_EQ(pluginscript_strings(names), (std::vector<std::string>{ "a", "b", "a", "b" }));
	std::vector<int> numbers;
	for (const List<Variant>::Element *E = values.front(); E; E = E->next()) {
		numbers.push_back(E->get());
	}
	EXPECT_EQ(numbers, (std::vector<int>{ 5, 203, -1, 101 }));

	List<MethodInfo> public_functions;
	toy->get_public_functions(&public_functions);
	ASSERT_EQ(public_functions.size(), 1);
	EXPECT_EQ(public_functions.front()->get().name, "toy_print");
	EXPECT_EQ(public_functions.front()->get().flags, 1u);
	List<Pair<String, Variant>> public_constants, bare_constants;
	toy->get_public_constants(&public_constants);
	bare->get_public_constants(&bare_constants);
	ASSERT_EQ(public_constants.size(), 2);
	EXPECT_EQ(public_constants.front()->get().first, "A");
	EXPECT_EQ(public_constants.front()->get().second, Variant(1));
	EXPECT_EQ(public_constants.back()->get().first, "B");
	EXPECT_EQ(public_constants.back()->get().second, Variant(2));
	EXPECT_TRUE(bare_constants.empty());
}

TEST_F(PluginScriptToy, AScriptOnANodeAnswersItsPropertiesMethodsAndSignals) {
	Error err = FAILED;
	// One script with every kind of statement this test asks about. A `func` returns its value
	// when called, so jump gives 2.5; `remote` sets the network mode of what follows it; `set`
	// holds a value that reaches the node at the ready notification.
	Ref<PluginScript> script = compile("var speed = 3\nremote var label = \"toy\"\nfunc jump = 2.5\nremote func hail = true\nsignal hit\nset name = \"Renamed\"", &err);
	ASSERT_EQ(err, OK);
	EXPECT_TRUE(script->can_instance());
	EXPECT_TRUE(script->has_method("jump"));
	EXPECT_FALSE(script->has_method("speed"));
	EXPECT_TRUE(script->has_script_signal("hit"));
	EXPECT_EQ(script->get_rpc_mode("hail"), MultiplayerAPI::RPC_MODE_REMOTE);
	EXPECT_EQ(script->get_rpc_mode("jump"), MultiplayerAPI::RPC_MODE_DISABLED);
	EXPECT_EQ(script->get_rset_mode("label"), MultiplayerAPI::RPC_MODE_REMOTE);
	EXPECT_EQ(script->get_rset_mode("speed"), MultiplayerAPI::RPC_MODE_DISABLED);
	// A name the script does not have answers as disabled and is not an error.
	EXPECT_EQ(script->get_rset_mode("nothing"), MultiplayerAPI::RPC_MODE_DISABLED);
	EXPECT_EQ(script->get_member_line("speed"), -1);
	Variant unused;
	EXPECT_FALSE(script->get_property_default_value("speed", unused));
	List<PropertyInfo> properties;
	script->get_script_property_list(&properties);
	ASSERT_EQ(properties.size(), 2);
	// The order is that of the source, and the types follow from the values: 3 makes an integer,
	// "toy" a string.
	EXPECT_EQ(properties.front()->get().name, "speed");
	EXPECT_EQ(properties.front()->get().type, Variant::INT);
	EXPECT_EQ(properties.back()->get().type, Variant::STRING);
	EXPECT_EQ(script->get_property_info("nothing").usage, 7u);

	const int instances = count("instances_alive");
	Node *node = memnew(Node);
	Node *listener = memnew(Node);
	node->set_script(script.get_ref_ptr());
	ASSERT_NE(node->get_script_instance(), nullptr);
	EXPECT_TRUE(script->instance_has(node));
	EXPECT_EQ(count("instances_alive"), instances + 1);

	// Properties are the instance's own, and the node's class keeps its own.
	EXPECT_EQ(node->get("speed"), Variant(3));
	node->set("speed", 7);
	EXPECT_EQ(node->get("speed"), Variant(7));
	EXPECT_EQ(node->get("label"), Variant("toy"));
	bool valid = false;
	// `valid` is what tells the cases apart: NIL alone could also be the type of a property that
	// exists. The flag is left true by the first question, so the second must really write false.
	EXPECT_EQ(node->get_script_instance()->get_property_type("speed", &valid), Variant::INT);
	EXPECT_TRUE(valid);
	EXPECT_EQ(node->get_script_instance()->get_property_type("nothing", &valid), Variant::NIL);
	EXPECT_FALSE(valid);

	// Methods.
	Variant::CallError call_error;
	EXPECT_EQ(node->call("jump", nullptr, 0, call_error), Variant(2.5));
	EXPECT_EQ(call_error.error, Variant::CallError::CALL_OK);
	Variant one = 1, two = 2;
	const Variant *args[2] = { &one, &two };
	// Asked of the instance directly, with two arguments, so that the library's own count shows
	// that the number of arguments got through along with the call.
	EXPECT_EQ(node->get_script_instance()->call("hail", args, 2, call_error), Variant(true));
	EXPECT_EQ(count("last_argcount"), 2);
	node->get_script_instance()->call("missing", nullptr, 0, call_error);
	EXPECT_EQ(call_error.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);

	// Signals: the script's signal connects and reaches the listener's script.
	Ref<PluginScript> listening = compile("func on_hit = 1");
	listener->set_script(listening.get_ref_ptr());
	// The class Node has no signal named "hit", so connecting succeeds only if the script's
	// declaration is consulted.
	ASSERT_EQ(node->connect("hit", listener, "on_hit"), OK);
	// Read after both scripts are attached, so that just the emission counts. One more call
	// exactly means on_hit was reached, and reached once.
	const int calls = count("calls_seen");
	node->emit_signal("hit");
	EXPECT_EQ(count("calls_seen"), calls + 1);

	// Notifications: ready applies the script's settings to the node.
	node->get_script_instance()->notification(Node::NOTIFICATION_READY);
	// The node is in no tree, so ready would not arrive by itself; the test sends it to the
	// instance directly.
	EXPECT_EQ(node->get_name(), StringName("Renamed"));
	node->notification(1234);
	EXPECT_EQ(count("last_notification"), 1234);

	// A reload that drops state is refused while the node uses the script.
	EXPECT_REPORT(err = script->reload(false), "Condition ' !p_keep_state && _instances.size() ' is true. returned: ERR_ALREADY_IN_USE");
	EXPECT_EQ(err, ERR_ALREADY_IN_USE);
	// The refusal let go of the lock: another thread's question is answered.
	bool has_from_thread = false;
	// The question has to come from another thread, because a recursive lock left held would still
	// let its own thread through. The join has a deadline since a held lock would otherwise hang
	// the test, and the flag is read after the join, when the thread can no longer write it.
	std::thread asker([&] { has_from_thread = script->instance_has(node); });
	WITHIN_DEADLINE(asker.join());
	EXPECT_TRUE(has_from_thread);
	// Keeping the state is what makes the same reload allowed while the node still uses the
	// script.
	EXPECT_EQ(script->reload(true), OK);

	// Deleting the objects must end both instances in the library, the node's and the listener's,
	// which brings the count back to the first reading. The script must also forget the node, as
	// the last check shows.
	memdelete(node);
	memdelete(listener);
	EXPECT_EQ(count("instances_alive"), instances);
	EXPECT_FALSE(script->instance_has(node));
}

// Covers what may become an instance: a script that did not compile, a base class that does not
// fit the owner, a base given by path, a library that refuses, and objects made with "new".
TEST_F(PluginScriptToy, InstancingFollowsTheBaseAndTheLibrarysAnswer) {
	const int scripts = count("scripts_alive");
	struct Case {
		const char *source;
		Error reload;
		bool can_instance;
	} cases[] = {
		{ "var a = 1\nwhile true", ERR_PARSE_ERROR, false },
		{ "extends res://nowhere.toy\nvar a = 1", ERR_PARSE_ERROR, false },
		{ "tool\nextends Reference", OK, true },
	};
	for (const Case &c : cases) {
		Error err = FAILED;
		{
			// The inner block ends the script's life before the count is read; a Ref still held
			// would keep the library's data alive and leave the count one too high. The capture
			// takes up the reports of the failing cases.
			tandu_test::ReportCapture quiet;
			Ref<PluginScript> script = compile(c.source, &err);
			EXPECT_EQ(err, c.reload) << c.source;
			EXPECT_EQ(script->can_instance(), c.can_instance) << c.source;
		}
		// Every script the library compiled, failed or not, is finished.
		EXPECT_EQ(count("scripts_alive"), scripts) << c.source;
	}

	// A script based on Reference does not go on a plain Node.
	Ref<PluginScript> based = compile("extends Reference\nvar a = 1");
	EXPECT_FALSE(based->is_tool());
	// `extends` takes a class name or a path. A class name sets the base type and leaves the base
	// script null.
	EXPECT_EQ(based->get_instance_base_type(), StringName("Reference"));
	EXPECT_TRUE(based->get_base_script().is_null());
	Node *node = memnew(Node);
	ScriptInstance *instance = nullptr;
	EXPECT_REPORT(instance = based->instance_create(node), "Method/Function Failed, returning: __null");
	EXPECT_EQ(instance, nullptr);

	// A base script by path: its own base class is the instances' base.
	const std::string base_path = dir->write("base.toy", "extends Reference\nvar a = 1");
	Ref<PluginScript> derived = compile("extends " + base_path + "\nvar b = 2");
	ASSERT_TRUE(derived->get_base_script().is_valid());
	EXPECT_EQ(derived->get_base_script()->get_path(), redozevi_test::rz_str(base_path));
	// The derived text names no class; Reference was found through base.toy.
	EXPECT_EQ(derived->get_instance_base_type(), StringName("Reference"));

	// An instance the library refuses is not attached.
	Ref<PluginScript> refusing = compile("var refuse = 1");
	// The first report comes from setting up the instance, where the library gave no data, and the
	// second from instance_create, which returns null because of it.
	EXPECT_REPORTS(instance = refusing->instance_create(node), "Condition ' _data == __null ' is true. returned: false", "Method/Function Failed, returning: __null");
	EXPECT_EQ(instance, nullptr);
	EXPECT_EQ(node->get_script_instance(), nullptr);
	memdelete(node);

	// "new" makes a counted object; arguments are refused with one warning.
	Ref<PluginScript> plain = compile("var hp = 10");
	Variant::CallError call_error;
	Variant made;
	Variant argument = 5;
	const Variant *args[1] = { &argument };
	// The argument is dropped with a warning, and the call still succeeds and makes the object.
	EXPECT_REPORT(made = plain->call("new", args, 1, call_error), "PluginScript doesn't support arguments in the constructor");
	EXPECT_EQ(call_error.error, Variant::CallError::CALL_OK);
	// A plain pointer that adds no count. `made` is what keeps the object alive, so `object` must
	// not be used once `made` is emptied below; letting go of it is also what makes the library
	// hear of a count going down.
	Object *object = made;
	ASSERT_NE(Object::cast_to<Reference>(object), nullptr);
	EXPECT_EQ(object->get("hp"), Variant(10));
	EXPECT_TRUE(plain->instance_has(object));
	made = Variant();
	EXPECT_EQ(count("refcounts_down") > 0, true);

	// "new" of a script that did not compile answers nil.
	Ref<PluginScript> broken;
	{
		tandu_test::ReportCapture quiet;
		broken = compile("nonsense");
	}
	EXPECT_EQ(broken->call("new", nullptr, 0, call_error), Variant());
	EXPECT_EQ(call_error.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
}

// A script compiled again on a base whose chain leads back to it would
// make every question about its base endless (and the two hold each other
// for ever): refused, and the script takes no base.
TEST_F(PluginScriptToy, ABaseChainLeadingBackToTheScriptIsRefused) {
	const std::string a_path = dir->write("ring_a.toy", "extends Reference\nvar a = 1");
	// Loaded through ResourceLoader and not compiled from text, so that `extends` with this path
	// finds this same object. The comparison of b's base with `a` below makes sure of it; with two
	// separate copies there would be no ring.
	Ref<PluginScript> a = ResourceLoader::load(redozevi_test::rz_str(a_path));
	ASSERT_TRUE(a.is_valid());
	const std::string b_path = dir->write("ring_b.toy", "extends " + a_path + "\nvar b = 2");
	Ref<PluginScript> b = ResourceLoader::load(redozevi_test::rz_str(b_path));
	ASSERT_TRUE(b.is_valid());
	ASSERT_EQ(b->get_base_script(), Ref<Script>(a));

	// Both scripts have library data at this point. The reload gives up a's old data and the
	// refused compile's data is finished too, so b's remains and the count ends one lower.
	const int scripts = count("scripts_alive");
	// b is based on a already, so this text would close the ring: a to b and back to a.
	a->set_source_code(redozevi_test::rz_str("extends " + b_path + "\nvar a = 1"));
	Error err = OK;
	EXPECT_REPORT(err = a->reload(), "Plug-in script refused: its base script leads back to it.");
	EXPECT_EQ(err, ERR_CYCLIC_LINK);
	EXPECT_TRUE(a->get_base_script().is_null());
	EXPECT_FALSE(a->can_instance());
	// The library's data for the refused compile is finished.
	EXPECT_EQ(count("scripts_alive"), scripts - 1);
}

// Values a library never made: a manifest returned as zero bytes (its
// tables never made) is refused, the library's data finished; a method's
// result or a property's value left unset (every byte 0x42) reads as nil.
TEST_F(PluginScriptToy, ValuesTheLibraryNeverMadeAreRefused) {
	const int scripts = count("scripts_alive");
	Error err = OK;
	Ref<PluginScript> hollow;
	EXPECT_REPORT(hollow = compile("hollow\nvar speed = 3", &err), "Plug-in script refused: its manifest's member lines, methods, signals or properties were never made.");
	EXPECT_EQ(err, ERR_INVALID_DATA);
	EXPECT_FALSE(hollow->can_instance());
	EXPECT_EQ(count("scripts_alive"), scripts);

	// The name stands for a method and for a property, so one script covers both ways a value
	// comes back. Compiling succeeds; the bad values show when they are asked for.
	Ref<PluginScript> script = compile("func garbage = 0\nvar garbage = 0", &err);
	ASSERT_EQ(err, OK);
	Node *node = memnew(Node);
	node->set_script(script.get_ref_ptr());
	ASSERT_NE(node->get_script_instance(), nullptr);
	Variant::CallError call_error;
	Variant answer = 1;
	// The type in the report is the unset bytes read as a number: four bytes of 0x42 make
	// 0x42424242, which is 1111638594. `answer` starts as 1 so that NIL proves it was replaced.
	EXPECT_REPORT(answer = node->call("garbage", nullptr, 0, call_error), "Plug-in method 'garbage' gave a value of unknown type 1111638594: it is taken as nil.");
	EXPECT_EQ(answer.get_type(), Variant::NIL);
	Variant value = 1;
	// get() still answers true: the property exists, and it is its value that is taken as nil.
	EXPECT_REPORT(EXPECT_TRUE(node->get_script_instance()->get("garbage", value)), "Plug-in property 'garbage' gave a value of unknown type 1111638594: it is taken as nil.");
	EXPECT_EQ(value.get_type(), Variant::NIL);
	memdelete(node);
}

TEST_F(PluginScriptToy, AScriptMadeByHandBelongsToNoLanguageAndIsRefused) {
	// As a game's PluginScript.new() makes it: no language's loader gave it
	// a library.
	Ref<Script> script = Ref<Script>(Object::cast_to<Script>(ClassDB::instance("PluginScript")));
	ASSERT_TRUE(script.is_valid());
	Object *owner = memnew(Object);
	// Called by name, the way a game's script would reach it. Without a language the question is
	// answered with false and no report, while reload, which needs the language, is refused with
	// one.
	EXPECT_NO_REPORT(EXPECT_FALSE(bool(script->call("instance_has", owner))));
	Variant err;
	EXPECT_REPORT(err = script->call("reload", false), "Condition ' !_language ' is true. returned: ERR_UNCONFIGURED This plug-in script belongs to no language: only a plug-in language's loader makes usable ones.");
	EXPECT_EQ(int(err), int(ERR_UNCONFIGURED));
	// It cannot be instanced: the object takes it without an instance.
	owner->set_script(script.get_ref_ptr());
	EXPECT_EQ(owner->get_script_instance(), nullptr);
	EXPECT_NO_REPORT(EXPECT_FALSE(bool(script->call("instance_has", owner))));
	memdelete(owner);
}

TEST_F(PluginScriptToy, SourceFilesLoadAndSaveThroughTheLanguageExtension) {
	// The last word ends in a letter of two UTF-8 bytes, so the text loads correctly only if it is
	// decoded, and the saved copy equals it byte for byte only if it is encoded again.
	const std::string source = "var speed = 3\nfunc jump = 1\n# caf\xc3\xa9";
	const std::string path = dir->write("hero.toy", source);
	Error err = FAILED;
	Ref<Resource> loaded = ResourceLoader::load(redozevi_test::rz_str(path), "", true, &err);
	ASSERT_EQ(err, OK);
	Ref<PluginScript> script = Ref<PluginScript>(Object::cast_to<PluginScript>(loaded.ptr()));
	ASSERT_TRUE(script.is_valid());
	EXPECT_EQ(script->get_source_code(), String::utf8(source.c_str()));
	EXPECT_TRUE(script->can_instance());
	EXPECT_TRUE(script->has_method("jump"));

	const std::string copy = dir->file("copy.toy");
	EXPECT_EQ(ResourceSaver::save(redozevi_test::rz_str(copy), script), OK);
	EXPECT_EQ(tandu_test::read_file(copy), source);
	Ref<PluginScript> empty = compile("");
	const std::string empty_path = dir->file("empty.toy");
	EXPECT_EQ(ResourceSaver::save(redozevi_test::rz_str(empty_path), empty), OK);
	// Saving nothing must still make a file. Its existence is asked for separately, since an empty
	// text read back would not by itself prove it.
	EXPECT_EQ(access(empty_path.c_str(), F_OK), 0);
	EXPECT_EQ(tandu_test::read_file(empty_path), "");

	ResourceFormatLoaderPluginScript *loader = language("Toy")->get_resource_loader().ptr();
	// The extension is compared without regard to case. The next check shows that "toyscript",
	// though among the recognized extensions, gets no type: only the language's main extension
	// does.
	EXPECT_EQ(loader->get_resource_type("a/HERO.TOY"), "PluginScript");
	EXPECT_EQ(loader->get_resource_type("a/hero.toyscript"), "");
	EXPECT_TRUE(loader->handles_type("Script"));
	EXPECT_TRUE(loader->handles_type("PluginScript"));
	EXPECT_FALSE(loader->handles_type("Toy"));
	ResourceFormatSaverPluginScript *saver = language("Toy")->get_resource_saver().ptr();
	EXPECT_TRUE(saver->recognize(script));
	Ref<Resource> other;
	other.instance();
	EXPECT_FALSE(saver->recognize(other));
	// The file name has the right extension, but the resource is no plug-in script, and that is
	// what decides.
	EXPECT_REPORT(err = saver->save(redozevi_test::rz_str(dir->file("other.toy")), other), "Condition ' sqscr.is_null() ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);

	// A file the library cannot compile still loads, as an invalid script.
	const std::string broken_path = dir->write("broken.toy", "while true");
	Ref<Resource> broken;
	{
		tandu_test::ReportCapture quiet;
		broken = ResourceLoader::load(redozevi_test::rz_str(broken_path), "", true, &err);
	}
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(broken.is_valid());
	EXPECT_FALSE(Object::cast_to<Script>(broken.ptr())->can_instance());

	// Text that is not UTF-8 is refused and the script keeps what it had.
	const std::string bad = dir->write("bad.toy", "var a = \"\xff\xfe\"");
	// The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so decoding must fail, and it must do
	// so before the script's old text is replaced.
	EXPECT_REPORT(err = script->load_source_code(redozevi_test::rz_str(bad)), "Method/Function Failed, returning: ERR_INVALID_DATA");
	EXPECT_EQ(err, ERR_INVALID_DATA);
	EXPECT_EQ(script->get_source_code(), String::utf8(source.c_str()));
	tandu_test::ReportCapture quiet;
	// Through the loader the same file gives no resource and ERR_FILE_CANT_OPEN, not the script's
	// own ERR_INVALID_DATA. This differs from text that reads well but does not compile, which
	// still gives a script.
	Ref<Resource> bad_loaded = loader->load(redozevi_test::rz_str(bad), "", &err);
	EXPECT_TRUE(bad_loaded.is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
}

TEST_F(PluginScriptToy, SourceFilesAboveTheCapAreRefusedBeforeAnyAllocation) {
	Ref<PluginScript> script = compile("var a = 1");
	// Gives the script a known text, which every refusal below must leave in place.
	ASSERT_EQ(script->load_source_code(redozevi_test::rz_str(dir->write("small.toy", "var b = 2"))), OK);
	// Sparse files: the sizes are only claimed, not written. The second
	// would have wrapped a 32-bit length + 1 to zero; the last two have
	// lengths that 32 bits cut to 0 and 5.
	const uint64_t sizes[] = { PluginScript::MAX_SOURCE_SIZE + 1, 0xFFFFFFFFull, 0x100000000ull, 0x100000005ull };
	// The first size is one byte above the cap of 67108864, so the limit itself is tested and not
	// just sizes far beyond it.
	for (uint64_t size : sizes) {
		const std::string path = dir->file("huge.toy");
		// write() first empties the file left by the round before, then truncate stretches it to
		// the claimed size. off_t must have 64 bits here, or the larger sizes would be cut before
		// they reach the file.
		ASSERT_EQ(truncate(dir->write("huge.toy", "").c_str(), (off_t)size), 0);
		Error err = OK;
		EXPECT_REPORT(err = script->load_source_code(redozevi_test::rz_str(path)), "Method/Function Failed, returning: ERR_FILE_CORRUPT Source file \"" + path + "\" is larger than 67108864 bytes.");
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << size;
		EXPECT_EQ(script->get_source_code(), "var b = 2");
	}
	Error err = OK;
	EXPECT_REPORT(err = script->load_source_code(redozevi_test::rz_str(dir->file("missing.toy"))), "Condition ' err ' is true. returned: err");
	EXPECT_NE(err, OK);
}

// Last: the languages go, and with them their loaders and savers.
TEST_F(PluginScriptToy, UnregisteringRemovesTheLanguagesLoadersAndSavers) {
	// Each of the two languages has one loader and one saver, so all three counts must fall by
	// two. Bare is not registered again afterwards, and the forwarding test needs it, which is why
	// this test has to stay last.
	const int loaders = ResourceLoader::get_loader_count();
	const int savers = ResourceSaver::get_saver_count();
	const int languages = ScriptServer::get_language_count();
	unregister_pluginscript_types();
	EXPECT_EQ(ResourceLoader::get_loader_count(), loaders - 2);
	EXPECT_EQ(ResourceSaver::get_saver_count(), savers - 2);
	EXPECT_EQ(ScriptServer::get_language_count(), languages - 2);
	EXPECT_EQ(language("Toy"), nullptr);
	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type("Script", &extensions);
	EXPECT_EQ(extensions.find("toy"), nullptr);
	// Registered again, the language works as before.
	tandu_pluginscript_register_language(descriptor(&api_struct, 0));
	ASSERT_NE(language("Toy"), nullptr);
	// Registering does not start a language, so the new one needs its init() before it compiles
	// anything, just as in the suite's setup.
	language("Toy")->init();
	Ref<PluginScript> script = compile("var a = 1");
	EXPECT_TRUE(script->can_instance());
}

} // namespace
