#include "core/class_db.h"
#include "core/os/os.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"

#include "rovozazu_scene_suite.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

// A script reloaded while one of its functions runs (a mod loader, a
// live-coding tool, a development host's reload): the running call goes on
// in the code it began in, calls it makes reach the new code, and the old
// code goes once the last call in it ends. Run on the ASan build, a row whose
// call went on in freed code is a use after free; in release it crashed.

namespace reload_while_running_test {

class ROVozazuReloadWhileRunning : public ::tandu_test::ROVozazuSceneSuite {};

// Who reloads the script while its function runs.
struct Form {
	const char *name;
	// The call of the reloading function from run().
	const char *call;
};

// The reload, in the function that then goes on: its own script's (s),
// with the new source src.
const char *const RELOAD_SELF = "s.source_code = src\n\ts.reload(true)\n";

const Form FORMS[] = {
	{ "its own function", "var r = go(get_script(), src, helper)\n\treturn r\n" },
	{ "a helper of another script", "var r = go(get_script(), src, helper)\n\treturn r\n" },
	{ "an inner class's function", "var r = Inner.new().go(get_script(), src, helper)\n\treturn r\n" },
};

// What the reloading function does once the reload returned, and what it
// then answers. The new code's step() answers 2, the old one's 1.
struct After {
	const char *body;
	const char *result;
};

const After AFTERS[] = {
	{ "return str(keep)", "[0]" },
	{ "keep.append(step())\n\treturn str(keep)", "[0, 2]" },
	{ "for i in 3:\n\t\tkeep.append(i)\n\treturn str(keep)", "[0, 0, 1, 2]" },
	{ "var more = [keep, \"x\"]\n\tkeep.append(str(more).length())\n\treturn str(keep)", "[0, 8]" },
	{ "var a = 0\n\twhile a < 1000:\n\t\ta += 1\n\tkeep.append(a)\n\treturn str(keep)", "[0, 1000]" },
};

std::string indent(const std::string &p_text) {
	std::string out = "\t";
	for (char c : p_text) {
		out += c;
		if (c == '\n') {
			out += '\t';
		}
	}
	return out;
}

// go(s, src, helper): keeps a local, reloads (itself or through the
// helper), then runs the row's body.
std::string go_function(bool p_helper, const After &p_after, int p_step) {
	std::string text = "func step():\n\treturn " + std::to_string(p_step) + "\n";
	text += "func go(s, src, helper):\n\tvar keep = [0]\n";
	text += p_helper ? "\thelper.reload_other(s, src)\n" : "\t" + std::string(RELOAD_SELF);
	text += "\t" + std::string(p_after.body) + "\n";
	return text;
}

std::string script_source(int p_form, const After &p_after, int p_step) {
	const Form &form = FORMS[p_form];
	const std::string go = go_function(p_form == 1, p_after, p_step);
	std::string text = "extends Reference\n";
	if (p_form == 2) {
		text += "class Inner:\n" + indent(go) + "\n";
	} else {
		text += go;
	}
	text += "func run(src, helper):\n\t" + std::string(form.call);
	return text;
}

TEST_F(ROVozazuReloadWhileRunning, ACallGoesOnInItsOwnCodeAndTheOldCodeGoesWhenItEnds) {
	::tandu_test::ReportCapture capture;
	Ref<ROVozazu> helper_script = ::tandu_test::compiled_rovozazu("extends Reference\nfunc reload_other(s, src):\n\ts.source_code = src\n\treturn s.reload(true)\n");
	ASSERT_TRUE(helper_script.is_valid());
	for (int f = 0; f < int(sizeof(FORMS) / sizeof(FORMS[0])); f++) {
		for (const After &after : AFTERS) {
			SCOPED_TRACE(std::string(FORMS[f].name) + ": " + after.body);
			Ref<ROVozazu> script = ::tandu_test::compiled_rovozazu(script_source(f, after, 1));
			ASSERT_TRUE(script.is_valid()) << script_source(f, after, 1);
			Variant::CallError ce;
			Variant obj = script->_new(nullptr, 0, ce);
			Variant helper = helper_script->_new(nullptr, 0, ce);
			const String src = String::utf8(script_source(f, after, 2).c_str());
			const Variant result = obj.call("run", src, helper);
			EXPECT_EQ(std::string(String(result).utf8().get_data()), after.result);
			// The new code is what later calls run.
			EXPECT_EQ(script->get_source_code(), src);
			EXPECT_TRUE(script->is_valid());
			// The call that ran the old code ended: nothing keeps it.
			EXPECT_EQ(ROVozazuFunction::get_retired_count(), 0);
		}
	}
	EXPECT_EQ(capture.messages(), std::vector<std::string>{});
}

// Another thread runs a long function of the script while the main thread
// reloads it: the thread's call ends in the code it began in.
const char *const THREAD_SOURCE = "extends Reference\n"
								  "var lock = Mutex.new()\n"
								  "var go = Semaphore.new()\n"
								  "var started = false\n"
								  "var thread = Thread.new()\n"
								  "func long_run(_u):\n"
								  "\tlock.lock()\n"
								  "\tstarted = true\n"
								  "\tlock.unlock()\n"
								  "\tgo.wait()\n"
								  "\tvar n = 0\n"
								  "\twhile n < 3000000:\n"
								  "\t\tn += 1\n"
								  "\treturn n\n"
								  "func begin():\n"
								  "\treturn thread.start(self, \"long_run\")\n"
								  "func is_started():\n"
								  "\tlock.lock()\n"
								  "\tvar s = started\n"
								  "\tlock.unlock()\n"
								  "\treturn s\n"
								  "func release():\n"
								  "\tgo.post()\n"
								  "func finish():\n"
								  "\treturn thread.wait_to_finish()\n";

TEST_F(ROVozazuReloadWhileRunning, TheMainThreadReloadsWhileAThreadRunsALongFunction) {
	::tandu_test::ReportCapture capture;
	Ref<ROVozazu> script = ::tandu_test::compiled_rovozazu(THREAD_SOURCE);
	ASSERT_TRUE(script.is_valid());
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);
	ASSERT_EQ(int(obj.call("begin")), int(OK));
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (!bool(obj.call("is_started")) && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::yield();
	}
	ASSERT_TRUE(bool(obj.call("is_started"))) << "the thread never entered its function";

	// The thread waits inside long_run; the new code's answers differ.
	std::string changed = THREAD_SOURCE;
	changed.replace(changed.find("\treturn n\n"), 10, "\treturn -1\n");
	script->set_source_code(String::utf8(changed.c_str()));
	ASSERT_EQ(script->reload(true), OK);
	// The running call keeps its code.
	EXPECT_GT(ROVozazuFunction::get_retired_count(), 0);
	obj.call("release");
	EXPECT_EQ(int(obj.call("finish")), 3000000);
	EXPECT_EQ(ROVozazuFunction::get_retired_count(), 0);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{});
}

// The control: a yielded call whose script was reloaded is refused with a
// report, and holds none of the old code.
TEST_F(ROVozazuReloadWhileRunning, AYieldedCallWhoseScriptWasReloadedIsRefused) {
	const char *const sources[] = {
		"extends Reference\nfunc gen():\n\tyield()\n\treturn 1\n",
		"extends Reference\nfunc gen():\n\tvar s = get_script()\n\ts.source_code = s.source_code + \"\\n\"\n\ts.reload(true)\n\tyield()\n\treturn 1\n",
	};
	for (const char *source : sources) {
		SCOPED_TRACE(source);
		::tandu_test::ReportCapture capture;
		Ref<ROVozazu> script = ::tandu_test::compiled_rovozazu(source);
		ASSERT_TRUE(script.is_valid());
		Variant::CallError ce;
		Variant obj = script->_new(nullptr, 0, ce);
		Variant state = obj.call("gen");
		ASSERT_EQ(state.get_type(), Variant::OBJECT);
		if (bool(state.call("is_valid"))) {
			ASSERT_EQ(script->reload(true), OK);
		}
		EXPECT_EQ(ROVozazuFunction::get_retired_count(), 0);
		EXPECT_FALSE(bool(state.call("is_valid")));
		EXPECT_EQ(state.call("resume").get_type(), Variant::NIL);
		EXPECT_EQ(capture.messages(), (std::vector<std::string>{ "Resumed function 'gen' after yield, but its class or instance is gone." }));
	}
}

} // namespace reload_while_running_test
