/*
 * Tests the static language table and global class registry of ScriptServer, then the base
 * behaviour of script instances and scripts. Stub languages record or count their hooks, so a test
 * can tell which slots a walk reached and in what order, also while another thread walks the
 * table. The table and the registry outlive a single test, so the fixtures start from an empty
 * table and clear both afterwards. The global class tests add project settings rooted in a
 * temporary directory, from which classes are loaded and to which they are saved.
 */
#include "core/script_language.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"

#include "support/test_os.h"
#include "support/test_script.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tandu_test;

namespace {

// Turns engine text into a std::string that compares and prints easily in the checks. The bytes
// are copied before the temporary UTF-8 buffer goes away.
std::string script_language_utf8(const String &p_text) {
	return p_text.utf8().get_data();
}

// A language that logs its hooks under its own name.
class LoggingLanguage : public StubScriptLanguage {
public:
	std::string name;
	// Must be set before a hook runs, since the hooks use it unchecked; the fixture's SetUp points
	// it at the shared log.
	std::vector<std::string> *log = nullptr;

	String get_name() const override { return String(name.c_str()); }
	void init() override { log->push_back(name + ".init"); }
	void finish() override { log->push_back(name + ".finish"); }
	void thread_enter() override { log->push_back(name + ".enter"); }
	void thread_exit() override { log->push_back(name + ".exit"); }
};

// Languages registered for one test and unregistered after it, whatever the
// test left behind.
class ScriptServerTest : public ::testing::Test {
protected:
	std::vector<std::string> log;
	// One more than the table holds, so that a test can try to overfill it.
	LoggingLanguage languages[ScriptServer::MAX_LANGUAGES + 1];

	void SetUp() override {
		// A language left over from another test would shift the slots that the tests below count
		// on.
		ASSERT_EQ(ScriptServer::get_language_count(), 0);
		for (int i = 0; i <= ScriptServer::MAX_LANGUAGES; i++) {
			// Index 0 is named A, index 15 is P and index 16, the one too many, is Q.
			languages[i].name = std::string(1, char('A' + i));
			languages[i].log = &log;
		}
	}
	void TearDown() override {
		// Unregistering a language that is not in the table does nothing, so the loop can name all
		// of them without knowing which ones the test registered.
		for (int i = 0; i <= ScriptServer::MAX_LANGUAGES; i++) {
			ScriptServer::unregister_language(&languages[i]);
		}
		ScriptServer::global_classes_clear();
	}

	// The single-letter names joined in slot order, so a table state reads as one short string
	// such as "CB".
	std::string order() {
		std::string names;
		for (int i = 0; i < ScriptServer::get_language_count(); i++) {
			names += script_language_utf8(ScriptServer::get_language(i)->get_name());
		}
		return names;
	}
};

TEST_F(ScriptServerTest, SixteenLanguagesFitTheSeventeenthIsRefused) {
	for (int i = 0; i < ScriptServer::MAX_LANGUAGES; i++) {
		ScriptServer::register_language(&languages[i]);
	}
	EXPECT_REPORT(ScriptServer::register_language(&languages[ScriptServer::MAX_LANGUAGES]), "Condition ' _language_count >= MAX_LANGUAGES ' is true.");
	EXPECT_EQ(ScriptServer::get_language_count(), 16);
	EXPECT_EQ(order(), "ABCDEFGHIJKLMNOP");
}

// The table stays dense without shifting. Taking A out of A, B, C puts C into slot 0 and gives
// "CB", taking B out gives "AC", and taking the last one just shortens the table. Slot order is
// therefore not registration order once something has left.
TEST_F(ScriptServerTest, UnregisteringMovesTheLastLanguageIntoTheGap) {
	const struct {
		int removed;
		const char *left;
	} cases[] = {
		{ 0, "CB" },
		{ 1, "AC" },
		{ 2, "AB" },
		{ 5, "ABC" }, // Not registered: nothing changes.
	};
	for (const auto &c : cases) {
		for (int i = 0; i < 3; i++) {
			ScriptServer::register_language(&languages[i]);
		}
		ScriptServer::unregister_language(&languages[c.removed]);
		EXPECT_EQ(order(), c.left) << c.removed;
		// Empties the table so that the next row starts again with A, B, C in slots 0 to 2.
		for (int i = 0; i < 3; i++) {
			ScriptServer::unregister_language(&languages[i]);
		}
	}
}

TEST_F(ScriptServerTest, SlotsOutsideTheTableAnswerNullWithAnIndexReport) {
	ScriptServer::register_language(&languages[0]);
	// With one language registered, 0 is the sole valid index, so -1 and 1 are the nearest misses
	// on either side.
	EXPECT_REPORT(EXPECT_EQ(ScriptServer::get_language(-1), nullptr), "Index p_idx=-1 out of size (_language_count=1)");
	EXPECT_REPORT(EXPECT_EQ(ScriptServer::get_language(1), nullptr), "Index p_idx=1 out of size (_language_count=1)");
}

TEST_F(ScriptServerTest, HooksRunInSlotOrder) {
	for (int i = 0; i < 3; i++) {
		ScriptServer::register_language(&languages[i]);
	}
	ScriptServer::thread_enter();
	ScriptServer::thread_exit();
	EXPECT_EQ(log, (std::vector<std::string>{ "A.enter", "B.enter", "C.enter", "A.exit", "B.exit", "C.exit" }));
}

// A language that counts the hooks it gets from any thread.
class CountingLanguage : public StubScriptLanguage {
public:
	// Atomic because the engine thread adds to the counters while the test thread reads them.
	std::atomic<int> enters{ 0 };
	std::atomic<int> exits{ 0 };

	void thread_enter() override { enters++; }
	void thread_exit() override { exits++; }
};

// The renderer starts its threads before the modules register their
// languages, so an engine thread walks the table while it fills and empties.
TEST(ScriptServerThreadsTest, ThreadsWalkTheTableWhileLanguagesComeAndGo) {
	ASSERT_EQ(ScriptServer::get_language_count(), 0);
	CountingLanguage counting[3];
	std::atomic<bool> done{ false };
	std::thread engine_thread([&]() {
		while (!done) {
			ScriptServer::thread_enter();
			ScriptServer::thread_exit();
		}
	});
	for (int round = 0; round < 200; round++) {
		for (CountingLanguage &language : counting) {
			ScriptServer::register_language(&language);
		}
		// The thread meets the last slot at least once while all three are in.
		const int enters_before = counting[2].enters;
		// Without this wait the test thread could fill and empty the table before the other thread
		// walked it even once, and the round would prove nothing.
		while (counting[2].enters == enters_before) {
			std::this_thread::yield();
		}
		for (CountingLanguage &language : counting) {
			ScriptServer::unregister_language(&language);
		}
	}
	// Has to come before the join, because the thread loops until it sees the flag.
	done = true;
	WITHIN_DEADLINE(engine_thread.join());
	EXPECT_EQ(ScriptServer::get_language_count(), 0);
	// Every round waited for at least one more enter of this language, so 200 rounds give at least
	// 200 enters.
	EXPECT_GE(counting[2].enters, 200);
	EXPECT_GT(counting[0].enters, 0);
	EXPECT_GT(counting[1].exits, 0);
}

// A language whose exit hook takes a while, as a library's hook may; it
// writes into itself at the end, after its nap.
class SlowExitLanguage : public StubScriptLanguage {
public:
	// Tells the test that the other thread is now in the hook; finished is the hook's last write
	// into the object.
	std::atomic<bool> inside{ false };
	std::atomic<bool> finished{ false };

	void thread_exit() override {
		inside = true;
		// Holds the hook open long enough for the test thread to call unregister_language while it
		// is still running.
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		finished = true;
	}
};

// A thread nobody joins may be ending while its module unregisters and frees
// the language at shut-down.
TEST(ScriptServerThreadsTest, UnregisteringWaitsForAThreadInsideAHook) {
	ASSERT_EQ(ScriptServer::get_language_count(), 0);
	std::unique_ptr<SlowExitLanguage> language(new SlowExitLanguage);
	ScriptServer::register_language(language.get());
	std::thread ending([]() { ScriptServer::thread_exit(); });
	// Unregistering before the thread is in the hook would take the language out with nothing to
	// wait for.
	while (!language->inside) {
		std::this_thread::yield();
	}
	ScriptServer::unregister_language(language.get());
	// Read straight after unregister_language returns: true means that the call held until the
	// hook had made its last write.
	EXPECT_TRUE(language->finished);
	EXPECT_EQ(ScriptServer::get_language_count(), 0);
	// The language is freed before the join on purpose. The ending thread may still be on its way
	// out of thread_exit, and from here on it must not touch the language.
	language.reset();
	WITHIN_DEADLINE(ending.join());
}

// A language that leaves the table from its own enter hook.
class LeavingLanguage : public StubScriptLanguage {
public:
	// Since unregistering waits for threads inside a hook, a call from within the hook must not
	// wait for its own thread, or it would hang here.
	void thread_enter() override { ScriptServer::unregister_language(this); }
};

// The leaving language sits in slot 1 between A and B. When it goes during the walk, B moves from
// slot 2 into slot 1, so the table changes under the loop that is calling the hooks.
TEST_F(ScriptServerTest, AHookMayUnregisterItsOwnLanguage) {
	LeavingLanguage leaving;
	ScriptServer::register_language(&languages[0]);
	ScriptServer::register_language(&leaving);
	ScriptServer::register_language(&languages[1]);
	ScriptServer::thread_enter();
	EXPECT_EQ(order(), "AB");
	// Drops what the enter walk logged, so the next check sees the exit walk alone. That B was
	// entered during the walk is not checked.
	log.clear();
	ScriptServer::thread_exit();
	EXPECT_EQ(log, (std::vector<std::string>{ "A.exit", "B.exit" }));
}

class GlobalClassesTest : public ScriptServerTest {
protected:
	// Opens up resource_path so that the project file is written into the test's temporary
	// directory.
	class Settings : public ProjectSettings {
	public:
		void set_resource_path(const String &p_path) { resource_path = p_path; }
	};
	Settings *settings = nullptr;
	TempDir dir;

	void SetUp() override {
		ScriptServerTest::SetUp();
		settings = memnew(Settings);
		settings->set_resource_path(String::utf8(dir.path().c_str()));
	}
	void TearDown() override {
		memdelete(settings);
		ScriptServerTest::TearDown();
	}

	// Builds one entry as the project setting holds it. A null p_base leaves the key out
	// altogether, which makes the entry incomplete.
	static Dictionary entry(const char *p_class, const char *p_language, const char *p_path, const char *p_base) {
		Dictionary d;
		d["class"] = p_class;
		d["language"] = p_language;
		d["path"] = p_path;
		if (p_base) {
			d["base"] = p_base;
		}
		return d;
	}

	// Joins the names with commas in the order the server lists them, which the tests expect to be
	// sorted and not the order of adding.
	std::string listed() {
		List<StringName> names;
		ScriptServer::get_global_class_list(&names);
		std::string text;
		for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
			text += (text.empty() ? "" : ",") + script_language_utf8(E->get());
		}
		return text;
	}
};

// Broken has no base and is skipped, while Enemy and Boss are loaded. The native base of Boss is
// found by walking from Boss to Enemy to KinematicBody2D, the first name that is not a global
// class.
TEST_F(GlobalClassesTest, StartUpLoadsCompleteEntriesThenInitialisesLanguages) {
	Array classes;
	classes.push_back(entry("Enemy", "ROVozazu", "res://enemy.tu", "KinematicBody2D"));
	classes.push_back(entry("Broken", "ROVozazu", "res://broken.tu", nullptr));
	classes.push_back(entry("Boss", "ROVozazu", "res://boss.tu", "Enemy"));
	settings->set("_global_script_classes", classes);
	ScriptServer::register_language(&languages[0]);
	ScriptServer::register_language(&languages[1]);

	// What was there before start-up is dropped, also on a second run.
	ScriptServer::add_global_class("Stale", "Node", "ROVozazu", "res://stale.tu");
	ScriptServer::init_languages();
	ScriptServer::init_languages();

	EXPECT_EQ(listed(), "Boss,Enemy");
	EXPECT_EQ(script_language_utf8(ScriptServer::get_global_class_path("Boss")), "res://boss.tu");
	EXPECT_EQ(script_language_utf8(ScriptServer::get_global_class_language("Boss")), "ROVozazu");
	EXPECT_EQ(script_language_utf8(ScriptServer::get_global_class_base("Boss")), "Enemy");
	EXPECT_EQ(script_language_utf8(ScriptServer::get_global_class_native_base("Boss")), "KinematicBody2D");
	// The second start-up calls init on both languages again; nothing remembers that they were
	// initialised before.
	EXPECT_EQ(log, (std::vector<std::string>{ "A.init", "B.init", "A.init", "B.init" }));

	ScriptServer::finish_languages();
	EXPECT_TRUE(ScriptServer::languages_finished);
	EXPECT_EQ(listed(), "");
	// The flag is static, so it is put back for the tests that run after this one.
	ScriptServer::languages_finished = false;
}

TEST_F(GlobalClassesTest, LookupsOfUnknownClassesReportAndAnswerEmpty) {
	EXPECT_REPORT(EXPECT_EQ(script_language_utf8(ScriptServer::get_global_class_path("Nope")), ""), "Condition ' !global_classes.has(p_class) ' is true. returned: String()");
	EXPECT_REPORT(EXPECT_EQ(script_language_utf8(ScriptServer::get_global_class_base("Nope")), ""), "Condition ' !global_classes.has(p_class) ' is true. returned: String()");
	EXPECT_REPORT(EXPECT_EQ(script_language_utf8(ScriptServer::get_global_class_native_base("Nope")), ""), "Condition ' !global_classes.has(p_class) ' is true. returned: String()");
	EXPECT_REPORT(EXPECT_EQ(script_language_utf8(ScriptServer::get_global_class_language("Nope")), ""), "Condition ' !global_classes.has(p_class) ' is true. returned: StringName()");
	// Removing an unknown class is silent, unlike looking one up.
	EXPECT_NO_REPORT(ScriptServer::remove_global_class("Nope"));
}

// The walk goes from A to B and back to A, where it reports the cycle and answers the name it has
// reached instead of looping for ever.
TEST_F(GlobalClassesTest, ACycleOfBasesEndsTheNativeBaseWalk) {
	ScriptServer::add_global_class("A", "B", "L", "res://a.tu");
	ScriptServer::add_global_class("B", "A", "L", "res://b.tu");
	EXPECT_REPORT(EXPECT_EQ(script_language_utf8(ScriptServer::get_global_class_native_base("A")), "A"), "Cyclic inheritance of global script class 'A'.");
}

// Upper case sorts before lower case, so the classes added as b, C, a are saved as C, a, b, and
// index 1 below is a.
TEST_F(GlobalClassesTest, SavingWritesTheClassesInTextOrder) {
	ScriptServer::add_global_class("b", "Node", "L", "res://b.tu");
	ScriptServer::add_global_class("C", "Node", "L", "res://c.tu");
	ScriptServer::add_global_class("a", "b", "M", "res://a.tu");
	ScriptServer::save_global_classes();

	Array saved = settings->get("_global_script_classes");
	ASSERT_EQ(saved.size(), 3);
	const char *order[] = { "C", "a", "b" };
	for (int i = 0; i < 3; i++) {
		Dictionary d = saved[i];
		EXPECT_EQ(script_language_utf8(d["class"]), order[i]);
		List<Variant> keys;
		d.get_key_list(&keys);
		// The keys are checked in sequence as well, so a change in the order in which they are put
		// into the dictionary fails here.
		std::string key_order;
		for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
			key_order += script_language_utf8(E->get()) + " ";
		}
		EXPECT_EQ(key_order, "class language path base ");
	}
	Dictionary a = saved[1];
	EXPECT_EQ(script_language_utf8(a["language"]), "M");
	EXPECT_EQ(script_language_utf8(a["base"]), "b");
	// Saving also writes the project file to disk, not just the setting in memory.
	EXPECT_FALSE(read_file(dir.file("project.tandu")).empty());
}

// An instance that answers calls with their argument count and lists one
// stored and one shown-only property.
class CountingInstance : public StubScriptInstance {
public:
	mutable std::vector<std::string> calls;

	// Refuses one listed property, so that the state test can see what happens to a property that
	// cannot be read.
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (String(p_name) == "broken") {
			return false;
		}
		r_ret = String(p_name) + "!";
		return true;
	}
	// The first and last rows take the default usage, which includes storage; "shown" has the
	// editor flag alone.
	void get_property_list(List<PropertyInfo> *p_properties) const override {
		p_properties->push_back(PropertyInfo(Variant::STRING, "stored"));
		p_properties->push_back(PropertyInfo(Variant::STRING, "shown", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		p_properties->push_back(PropertyInfo(Variant::STRING, "broken"));
	}
	using ScriptInstance::call;
	using ScriptInstance::call_multilevel;
	// An override hides the base overloads of the same name, so the using declarations above bring
	// back the forms that take five values. The argument count is both logged and returned,
	// letting the test check the two.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		calls.push_back(script_language_utf8(p_method) + ":" + std::to_string(p_argcount));
		r_error.error = Variant::CallError::CALL_OK;
		return p_argcount;
	}
};

// A nil marks the end of the arguments, even with values after it. In the second row 1 and 2 are
// passed and the 4 behind the nil is dropped; in the first row nothing is passed although a 5
// follows.
TEST(ScriptInstance, FiveValueCallsEndAtTheFirstNil) {
	const struct {
		Variant args[5];
		int count;
	} cases[] = {
		{ { Variant(), 5 }, 0 },
		{ { 1, 2, Variant(), 4 }, 2 },
		{ { 1, 2, 3, 4, 5 }, 5 },
	};
	for (const auto &c : cases) {
		CountingInstance si;
		EXPECT_EQ(int(si.call("f", c.args[0], c.args[1], c.args[2], c.args[3], c.args[4])), c.count);
		si.call_multilevel("g", c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]);
		const Variant *ptrs[1] = { &c.args[0] };
		// This form takes an explicit count, so a nil is passed on like another value: the first
		// row hands over a nil and still logs "h:1".
		si.call_multilevel_reversed("h", ptrs, 1);
		EXPECT_EQ(si.calls, (std::vector<std::string>{ "f:" + std::to_string(c.count), "g:" + std::to_string(c.count), "h:1" }));
	}
}

// The state is appended to, so "earlier" stays in front. Of the three listed properties "shown" is
// left out for its usage and "broken" because its read fails, which makes two entries in all.
TEST(ScriptInstance, PropertyStateHoldsStoredPropertiesThatRead) {
	CountingInstance si;
	List<Pair<StringName, Variant>> state;
	state.push_back(Pair<StringName, Variant>("earlier", 1));
	si.get_property_state(state);
	ASSERT_EQ(state.size(), 2);
	EXPECT_EQ(script_language_utf8(state.back()->get().first), "stored");
	EXPECT_EQ(script_language_utf8(state.back()->get().second), "stored!");
}

TEST(ScriptInstance, BaseFallbacksRefuseAndTheBaseAnswersDefaults) {
	CountingInstance si;
	bool valid = true;
	// The flag starts as true, so a false afterwards must have been written by the call.
	si.property_set_fallback("x", 1, &valid);
	EXPECT_FALSE(valid);
	valid = true;
	EXPECT_EQ(si.property_get_fallback("x", &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_EQ(si.get_owner(), nullptr);
	EXPECT_FALSE(si.is_placeholder());

	StubScriptLanguage lang;
	EXPECT_EQ(lang.debug_get_current_stack_info().size(), 0);
	bool forced = false;
	String hint;
	EXPECT_EQ(lang.complete_code("", "", nullptr, nullptr, forced, hint), ERR_UNAVAILABLE);
	EXPECT_EQ(lang.debug_get_stack_level_instance(0), nullptr);
	EXPECT_TRUE(lang.refcount_decremented_instance_binding(nullptr));

	Ref<StubScript> script = memnew(StubScript);
	EXPECT_EQ(script->get_member_line("x"), -1);
	EXPECT_EQ(script->placeholder_instance_create(nullptr), nullptr);
}

class LanguageScript : public StubScript {
	TDCLASS(LanguageScript, StubScript);

public:
	// Static because the language is asked for while a script is being made, before a test could
	// set a member on the new object.
	static ScriptLanguage *language;
	ScriptLanguage *get_language() const override { return language; }
};
ScriptLanguage *LanguageScript::language = nullptr;

TEST(Script, PropertyListPutsTheScriptCategoryAfterTheResourceRows) {
	Ref<StubScript> script = memnew(StubScript);
	for (bool reversed : { false, true }) {
		List<PropertyInfo> list;
		script->get_property_list(&list, reversed);
		std::vector<std::string> names;
		for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			names.push_back(script_language_utf8(E->get().name));
		}
		// Gives the row's position, or the number of rows when the name is absent, which is why
		// the check on the next line comes before the comparisons.
		auto at = [&](const char *p_name) { return std::find(names.begin(), names.end(), p_name) - names.begin(); };
		ASSERT_LT(at("source_code"), long(names.size()));
		// The category heading must come directly before source_code in both directions, or the
		// property would show up under another heading.
		EXPECT_EQ(at("Script") + 1, at("source_code"));
		if (reversed) {
			EXPECT_LT(at("source_code"), at("Resource"));
		} else {
			EXPECT_LT(at("resource_name"), at("Script"));
		}
	}
	// Neither stored nor shown.
	List<PropertyInfo> list;
	script->get_property_list(&list);
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().name == "source_code") {
			EXPECT_EQ(E->get().usage, 0u);
			EXPECT_EQ(E->get().type, Variant::STRING);
		}
	}
}

TEST(Script, MadeWhileADebuggerRunsItBecomesTheBreakLanguage) {
	StubScriptLanguage lang;
	LanguageScript::language = &lang;
	{
		// Made with no debugger alive, so it has nowhere to register its language, and the
		// debugger created next starts without one.
		Ref<LanguageScript> before = memnew(LanguageScript);
		StubScriptDebugger debugger;
		EXPECT_EQ(debugger.get_break_language(), nullptr);
		Ref<LanguageScript> during = memnew(LanguageScript);
		EXPECT_EQ(debugger.get_break_language(), &lang);
		// Sent by hand while the script is still referenced, to show that a script's end does not
		// clear the break language.
		during->notification(Object::NOTIFICATION_PREDELETE);
		EXPECT_EQ(debugger.get_break_language(), &lang);
		// A script that names no language (yet) leaves the host's break
		// request where it was.
		LanguageScript::language = nullptr;
		Ref<LanguageScript> languageless = memnew(LanguageScript);
		EXPECT_EQ(debugger.get_break_language(), &lang);
	}
	// The language lives on this test's stack, so the static pointer must not keep its address
	// after the test.
	LanguageScript::language = nullptr;
}

} // namespace
