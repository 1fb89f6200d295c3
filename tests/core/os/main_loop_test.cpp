/*
 * Drives a MainLoop with a fake script attached and checks which calls reach the script, what
 * their results turn into and when the loop may be freed. make_script fills a LoopScript with a
 * name and a map from method to answer; once it is set on the loop, a LoopScriptInstance holding
 * copies of both answers the calls and writes them to one shared log. The fixture clears that log
 * and makes a new loop before each of its tests, so expected logs start empty. The last test uses
 * no fixture and looks at what ClassDB holds for the class.
 */
#include "core/os/main_loop.h"

#include "core/class_db.h"
#include "core/script_language.h"
#include "support/test_script.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Every call a script instance receives, as "method(arg, ...)".
std::vector<std::string> &script_log() {
	// A function-local static is built on first use, so it is ready whatever the order in which
	// other statics are set up.
	static std::vector<std::string> log;
	return log;
}

// An object is logged by its class, so a key event reads "InputEventKey", and a null object gives
// "null" without a call through the pointer. Other values use their String conversion.
std::string describe(const Variant &p_value) {
	if (p_value.get_type() == Variant::OBJECT) {
		Object *object = p_value;
		return object ? std::string(object->get_class().utf8().get_data()) : "null";
	}
	return std::string(String(p_value).utf8().get_data());
}

class LoopScript;

// Defines the methods its script lists, answering each with the script's
// value for it; every other call is a method it lacks.
class LoopScriptInstance : public tandu_test::StubScriptInstance {
public:
	// Holding a reference keeps the script alive for as long as this instance exists.
	Ref<Script> script;
	// Copied in instance_create, so a later change to the script's map does not reach an instance
	// already made.
	std::map<std::string, Variant> methods;
	std::string name;

	bool set(const StringName &p_name, const Variant &p_value) override { return false; }
	bool get(const StringName &p_name, Variant &r_ret) const override { return false; }
	void get_property_list(List<PropertyInfo> *p_properties) const override {}
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid) const override { return Variant::NIL; }
	void get_method_list(List<MethodInfo> *p_list) const override {}
	bool has_method(const StringName &p_method) const override { return methods.count(String(p_method).utf8().get_data()) > 0; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		std::string method = String(p_method).utf8().get_data();
		auto found = methods.find(method);
		// A missing method is reported through r_error and leaves no log entry, which is how the
		// tests tell an ignored call from an answered one. has_method reads the same map, so the
		// two agree.
		if (found == methods.end()) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		std::string entry = name + "." + method + "(";
		// The separator goes before each argument but the first: two arguments read "(a, b)" and
		// none reads "()".
		for (int i = 0; i < p_argcount; i++) {
			entry += (i ? ", " : "") + describe(*p_args[i]);
		}
		script_log().push_back(entry + ")");
		r_error.error = Variant::CallError::CALL_OK;
		return found->second;
	}
	void notification(int p_notification) override {}
	Ref<Script> get_script() const override { return script; }
};

class LoopScript : public tandu_test::StubScript {
	TDCLASS(LoopScript, tandu_test::StubScript);

public:
	std::map<std::string, Variant> methods;
	std::string name = "script";

	bool can_instance() const override { return true; }
	ScriptInstance *instance_create(Object *p_this) override {
		LoopScriptInstance *instance = memnew(LoopScriptInstance);
		instance->script = Ref<Script>(this);
		instance->methods = methods;
		instance->name = name;
		return instance;
	}
	bool has_script_signal(const StringName &p_signal) const override { return false; }
	void get_script_signal_list(List<MethodInfo> *r_signals) const override {}
};

Ref<LoopScript> make_script(const std::string &p_name, const std::map<std::string, Variant> &p_methods) {
	Ref<LoopScript> script;
	// The Ref is null until instance() creates the object, so this has to come before the fields
	// are written.
	script.instance();
	script->name = p_name;
	script->methods = p_methods;
	return script;
}

class MainLoopTest : public ::testing::Test {
protected:
	MainLoop *loop = nullptr;

	void SetUp() override {
		// The log is static and outlives each test, so entries from an earlier one would otherwise
		// show up here.
		script_log().clear();
		loop = memnew(MainLoop);
	}
	// Deletes whatever loop points to, so a test that frees the loop itself has to put a live one
	// back.
	void TearDown() override { memdelete(loop); }
};

TEST_F(MainLoopTest, WithoutAScriptNothingHappens) {
	// The null event and the empty file list are accepted without a report when there is no script
	// to receive them.
	EXPECT_NO_REPORT({
		loop->init();
		EXPECT_FALSE(loop->iteration(1.0f / 60));
		EXPECT_FALSE(loop->idle(1.0f / 60));
		loop->input_text("x");
		loop->input_event(Ref<InputEvent>());
		loop->drop_files(Vector<String>());
		loop->finish();
	});
	EXPECT_TRUE(loop->get_script().is_null());
	EXPECT_TRUE(script_log().empty());
}

TEST_F(MainLoopTest, EveryCallReachesTheScript) {
	// The two step methods answer differently, false and 1, so a mix-up of their results would
	// show; the 1 also has to be converted to true.
	Ref<LoopScript> script = make_script("game", { { "_initialize", Variant() }, { "_iteration", false }, { "_idle", 1 }, { "_input_event", Variant() }, { "_input_text", Variant() }, { "_drop_files", Variant() }, { "_finalize", Variant() } });
	loop->set_script(script.get_ref_ptr());

	Ref<InputEventKey> key;
	key.instance();
	Vector<String> files;
	files.push_back("/home/nemo/a.png");
	files.push_back("b c.txt");

	EXPECT_NO_REPORT({
		loop->init();
		EXPECT_FALSE(loop->iteration(0.5f));
		EXPECT_TRUE(loop->idle(0.25f));
		loop->input_event(key);
		loop->input_text("hello");
		loop->drop_files(files, 0);
		loop->finish();
	});
	// One log records all the methods, so this checks the order of the calls as well as their
	// arguments. 0.5 and 0.25 are exact in binary floating point, so their text carries no
	// rounding.
	EXPECT_EQ(script_log(), (std::vector<std::string>{
									"game._initialize()",
									"game._iteration(0.5)",
									"game._idle(0.25)",
									"game._input_event(InputEventKey)",
									"game._input_text(hello)",
									"game._drop_files([/home/nemo/a.png, b c.txt], 0)",
									"game._finalize()",
							}));
	// finish detaches the script.
	EXPECT_TRUE(loop->get_script().is_null());
	EXPECT_EQ(loop->get_script_instance(), nullptr);
}

TEST_F(MainLoopTest, ResultsConvertToBool) {
	// The same value answers both methods, so each row is checked twice. A null result counts as
	// false, so a script method that returns nothing does not end the loop; a string counts as
	// true unless it is empty.
	const struct {
		Variant result;
		bool ends;
	} cases[] = {
		{ true, true },
		{ false, false },
		{ 1, true },
		{ 0, false },
		{ Variant(), false },
		{ "", false },
		{ "yes", true },
	};
	for (const auto &c : cases) {
		Ref<LoopScript> script = make_script("s", { { "_iteration", c.result }, { "_idle", c.result } });
		loop->set_script(script.get_ref_ptr());
		EXPECT_EQ(loop->iteration(0.1f), c.ends) << describe(c.result);
		EXPECT_EQ(loop->idle(0.1f), c.ends) << describe(c.result);
		// Detaches the script so that the next row starts from a loop without one.
		loop->set_script(RefPtr());
	}
}

TEST_F(MainLoopTest, MethodsTheScriptLacksAreIgnored) {
	Ref<LoopScript> script = make_script("bare", { { "_idle", true } });
	loop->set_script(script.get_ref_ptr());
	// A missing _iteration gives false, just as having no script does, and a missing _finalize
	// does not stop finish from detaching the script.
	EXPECT_NO_REPORT({
		loop->init();
		EXPECT_FALSE(loop->iteration(0.1f));
		loop->input_text("ignored");
		Vector<String> files;
		files.push_back("x");
		loop->drop_files(files);
		EXPECT_TRUE(loop->idle(0.1f));
		loop->finish();
	});
	EXPECT_EQ(script_log(), std::vector<std::string>{ "bare._idle(0.1)" });
	EXPECT_TRUE(loop->get_script().is_null());
}

TEST_F(MainLoopTest, InitAttachesTheInitScriptInPlaceOfAnother) {
	Ref<LoopScript> first = make_script("first", { { "_initialize", Variant() } });
	Ref<LoopScript> second = make_script("second", { { "_initialize", Variant() }, { "_iteration", true } });
	loop->set_script(first.get_ref_ptr());
	// Only stores the script. The swap happens in init, before _initialize is called, so the first
	// script gets no call at all.
	loop->set_init_script(second);
	EXPECT_TRUE(script_log().empty()); // Nothing until init.
	loop->init();
	EXPECT_EQ(script_log(), std::vector<std::string>{ "second._initialize()" });
	// Both sides are turned into Ref<Script> so that they compare as the same kind of reference.
	EXPECT_EQ(Ref<Script>(loop->get_script()), Ref<Script>(second.ptr()));
	EXPECT_TRUE(loop->iteration(0.1f));
}

TEST_F(MainLoopTest, TheLoopTheOSRunsCannotBeFreedUntilTheOSLetsGo) {
	// The OS steps its main loop every frame: a free while it holds the
	// loop (a script's free, a caller's memdelete) would leave the next
	// frame stepping freed memory.
	const struct {
		const char *name;
		// Lambdas that capture nothing convert to a plain function pointer, so both ways of
		// freeing fit in one table.
		void (*free)(MainLoop *);
	} cases[] = {
		{ "a script's free", [](MainLoop *p_loop) {
			 Variant::CallError err;
			 p_loop->call("free", nullptr, 0, err);
		 } },
		{ "a caller's memdelete", [](MainLoop *p_loop) { memdelete(p_loop); } },
	};
	tandu_test::TestOS *os = tandu_test::TestOS::get_test_singleton();
	// Taken while the loop is alive: with the id, ObjectDB can tell whether the object still
	// exists without anyone following a pointer that may dangle.
	const ObjectID id = loop->get_instance_id();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		os->set_test_main_loop(loop);
		EXPECT_REPORT(c.free(loop), "Can't free the main loop while the OS runs it: the OS frees it when the game ends (a scene tree ends it with quit()).");
		// Let go before the ASSERT, so a failure there does not leave the OS holding a loop that
		// the test no longer controls.
		os->set_test_main_loop(nullptr);
		ASSERT_EQ(ObjectDB::get_instance(id), loop);
	}
	// Once the OS has let go, it is freed like any object.
	EXPECT_NO_REPORT(memdelete(loop));
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	// TearDown deletes the loop unconditionally and needs a live one.
	loop = memnew(MainLoop);
}

TEST(MainLoopClass, RegisteredForScriptsAndStartUp) {
	// ClassDB hands back a raw pointer, which the test deletes itself.
	Object *made = ClassDB::instance("MainLoop");
	ASSERT_NE(made, nullptr);
	EXPECT_NE(Object::cast_to<MainLoop>(made), nullptr);
	memdelete(made);

	for (const char *method : { "input_event", "input_text", "init", "iteration", "idle", "finish" }) {
		EXPECT_TRUE(ClassDB::has_method("MainLoop", method)) << method;
	}
	// These two are for C++ callers: they are not bound, so a script cannot call them by name.
	for (const char *method : { "drop_files", "set_init_script" }) {
		EXPECT_FALSE(ClassDB::has_method("MainLoop", method)) << method;
	}

	// The values are written as plain numbers, not through the class's own constants, so
	// renumbering them there makes this test fail.
	const struct {
		const char *name;
		int value;
	} constants[] = {
		{ "NOTIFICATION_WM_MOUSE_ENTER", 2 },
		{ "NOTIFICATION_WM_MOUSE_EXIT", 3 },
		{ "NOTIFICATION_WM_FOCUS_IN", 4 },
		{ "NOTIFICATION_WM_FOCUS_OUT", 5 },
		{ "NOTIFICATION_WM_QUIT_REQUEST", 6 },
		{ "NOTIFICATION_WM_GO_BACK_REQUEST", 7 },
		{ "NOTIFICATION_WM_UNFOCUS_REQUEST", 8 },
		{ "NOTIFICATION_OS_MEMORY_WARNING", 9 },
		{ "NOTIFICATION_TRANSLATION_CHANGED", 90 },
		{ "NOTIFICATION_WM_ABOUT", 91 },
		{ "NOTIFICATION_CRASH", 92 },
		{ "NOTIFICATION_OS_IME_UPDATE", 93 },
	};
	for (const auto &c : constants) {
		// The flag, not the returned value, tells a registered constant from an absent one, so it
		// is reset for each row.
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("MainLoop", c.name, &found), c.value) << c.name;
		EXPECT_TRUE(found) << c.name;
	}
}

} // namespace
