#include "core/os/os.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"

#include "rovozazu_scene_suite.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// A script reloaded while another thread is in its code (a mod loader or a
// live-coding tool on the main thread, the game's worker threads running
// on): every table a call reads of a class (its constants, its functions by
// name and by call, its members by name, its signals, its inner classes,
// its base's functions, the class itself as new() makes it) is read whole,
// the old one or the new, and a call already running keeps what it began
// with. A thread loops over one read
// while the main thread reloads the script between each of its rounds; the
// two sources answer 1 and 2, and every answer must be one of them, with no
// report. In release a row crashed or reported a function missing; TSan and
// ASan name the race and the freed table.

namespace reload_under_threads_test {

class ROVozazuReloadUnderThreads : public ::tandu_test::ROVozazuSceneSuite, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// One table a call reads: the probe's body, in a function of the reloaded
// class, answering the generation of the source it read.
struct Table {
	const char *name;
	const char *probe;
	// What a call made after the reload to the second source answers (a
	// member keeps its value, 1, across it; there is one signal ping).
	int after_reload;
};

const Table TABLES[] = {
	{ "constants", "return VALUE", 2 },
	{ "functions by call", "return f()", 2 },
	{ "functions by name", "return call(\"f\")", 2 },
	{ "members by name", "return get(\"m\")", 1 },
	{ "signals", "var n = 0\n\tfor s in get_signal_list():\n\t\tif s.name == \"ping\":\n\t\t\tn += 1\n\treturn n", 1 },
	{ "inner classes", "return Inner.new().v()", 2 },
	{ "construction", "return get_script().new().f()", 2 },
	{ "base functions", "return bv()", 2 },
	{ "base constants", "return BASE_VALUE", 2 },
};

// Who is in the class's code while it is reloaded.
enum Route {
	// A thread running the class's own loop, which calls its probe.
	ROUTE_OWN_LOOP,
	// A thread running another script's loop, which calls the probe on it.
	ROUTE_FROM_ANOTHER_SCRIPT,
	ROUTE_MAX,
};

const char *const ROUTE_NAMES[ROUTE_MAX] = { "a thread in the class's own loop", "a thread calling in from another script" };

// The base rows reload the base script; the others the class itself.
bool reloads_base(const Table &p_table) {
	return std::string(p_table.name).rfind("base", 0) == 0;
}

std::string base_source(int p_generation) {
	const std::string g = std::to_string(p_generation);
	return "extends Reference\nconst BASE_VALUE = " + g + "\nfunc bv():\n\treturn " + g + "\n";
}

std::string class_source(const Table &p_table, const std::string &p_base_path, int p_generation) {
	const std::string g = std::to_string(p_generation);
	std::string text = "extends \"" + p_base_path + "\"\n";
	text += "const VALUE = " + g + "\n";
	text += "signal ping\n";
	text += "var m = 1\n";
	text += "class Inner:\n\tfunc v():\n\t\treturn " + g + "\n";
	text += "func f():\n\treturn " + g + "\n";
	text += "func probe():\n\t" + std::string(p_table.probe) + "\n";
	text += "func loop(d):\n\twhile not d.stopped():\n\t\td.count(probe())\n";
	// The routes on one thread: a handler of ping, a function that reloads
	// a script and goes on, and one suspended across the reload.
	text += "var answers = []\n";
	text += "func answer():\n\tanswers.append(probe())\n";
	text += "func run_reloading(s, src):\n\ts.source_code = src\n\ts.reload(true)\n\treturn probe()\n";
	text += "func suspended():\n\tyield()\n\treturn probe()\n";
	return text;
}

// Counts the rounds and keeps the wrong answers, under its lock: the main
// thread reads them between reloads. Never reloaded.
const char *const DRIVER_SOURCE = "extends Reference\n"
								  "var lock = Mutex.new()\n"
								  "var stop = false\n"
								  "var rounds = 0\n"
								  "var wrong = []\n"
								  "var thread = Thread.new()\n"
								  "func stopped():\n"
								  "\tlock.lock()\n"
								  "\tvar s = stop\n"
								  "\tlock.unlock()\n"
								  "\treturn s\n"
								  "func count(r):\n"
								  "\tlock.lock()\n"
								  "\trounds += 1\n"
								  "\tif typeof(r) != TYPE_INT or (r != 1 and r != 2):\n"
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
								  "\treturn thread.start(self, \"loop\", target)\n"
								  "func loop(target):\n"
								  "\twhile not stopped():\n"
								  "\t\tcount(target.probe())\n"
								  "func finish():\n"
								  "\treturn thread.wait_to_finish()\n";

Ref<ROVozazu> compiled(const std::string &p_source, const String &p_path = String()) {
	Ref<ROVozazu> script;
	script.instance();
	if (!p_path.empty()) {
		// Held in the resource cache under its path, so that an extends of
		// it reads no file.
		script->set_path(p_path);
	}
	script->set_source_code(String::utf8(p_source.c_str()));
	if (script->reload() != OK) {
		return Ref<ROVozazu>();
	}
	return script;
}

// Reloads between the thread's rounds: each reload waits for the thread to
// finish one more round, so every reload falls inside the loop.
const int RELOADS = 24;

int rounds_of(Variant &p_driver) {
	return int(p_driver.call("get_rounds"));
}

bool wait_for_rounds(Variant &p_driver, int p_rounds) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (rounds_of(p_driver) < p_rounds) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::yield();
	}
	return true;
}

TEST_P(ROVozazuReloadUnderThreads, EveryTableReadsWholeWhileTheMainThreadReloads) {
	Ref<ROVozazu> driver_script = compiled(DRIVER_SOURCE);
	ASSERT_TRUE(driver_script.is_valid());
	const int r = std::get<0>(GetParam());
	const Table &table = TABLES[std::get<1>(GetParam())];
	{
		{
			SCOPED_TRACE(std::string(ROUTE_NAMES[r]) + " reads " + table.name);
			::tandu_test::ReportCapture capture;
			const String base_path = "res://reload_under_threads_base_" + itos(r) + "_" + itos(std::get<1>(GetParam())) + ".tu";
			Ref<ROVozazu> base = compiled(base_source(1), base_path);
			ASSERT_TRUE(base.is_valid());
			const std::string base_path_text = base_path.utf8().get_data();
			Ref<ROVozazu> script = compiled(class_source(table, base_path_text, 1));
			ASSERT_TRUE(script.is_valid()) << class_source(table, base_path_text, 1);
			Variant::CallError ce;
			Variant target = script->_new(nullptr, 0, ce);
			Variant driver = driver_script->_new(nullptr, 0, ce);
			ASSERT_EQ(int(driver.call(r == ROUTE_OWN_LOOP ? "begin_own" : "begin_calling", target)), int(OK));
			ASSERT_TRUE(wait_for_rounds(driver, 1)) << "the thread never ran a round";

			Ref<ROVozazu> reloaded = reloads_base(table) ? base : script;
			for (int i = 0; i < RELOADS; i++) {
				const int generation = 2 - i % 2;
				reloaded->set_source_code(String::utf8((reloads_base(table) ? base_source(generation) : class_source(table, base_path_text, generation)).c_str()));
				ASSERT_EQ(reloaded->reload(true), OK);
				ASSERT_TRUE(wait_for_rounds(driver, rounds_of(driver) + 1)) << "the thread stopped after reload " << i;
			}
			driver.call("halt");
			driver.call("finish");
			EXPECT_EQ(std::string(String(driver.call("get_wrong")).utf8().get_data()), "[]");
			// The last source answers 1 to a call made now.
			EXPECT_EQ(int(target.call("probe")), 1);
			EXPECT_EQ(capture.messages(), std::vector<std::string>{});
			EXPECT_EQ(ROVozazuFunction::get_retired_count(), 0);
		}
	}
}

INSTANTIATE_TEST_SUITE_P(EveryRouteAndTable, ROVozazuReloadUnderThreads, ::testing::Combine(::testing::Range(0, int(ROUTE_MAX)), ::testing::Range(0, int(sizeof(TABLES) / sizeof(TABLES[0])))));

// The reload falls inside a call on the main thread: during a signal's
// emission (a handler reloads, a later handler of the same emission calls
// the class), in a running function of the class whose base is reloaded
// (it goes on and calls the class), and while a function of the class is
// suspended (it is resumed after). Every table reads whole: a later call
// answers the new source for what was reloaded and the old for what was not,
// and a suspended call of a reloaded class is refused, by name.
enum CallRoute {
	CALL_ROUTE_SIGNAL_EMISSION,
	CALL_ROUTE_BASE_OF_RUNNING,
	CALL_ROUTE_SUSPENDED,
	CALL_ROUTE_MAX,
};

const char *const CALL_ROUTE_NAMES[CALL_ROUTE_MAX] = { "during a signal's emission", "the base of a running script", "a suspended function resumed" };

// Reloads a script from a handler; logs that it did, so the order of the
// emission's handlers is checked, not assumed.
const char *const RELOADER_SOURCE = "extends Reference\n"
									"func reload_with(s, src, record):\n"
									"\ts.source_code = src\n"
									"\ts.reload(true)\n"
									"\trecord.append(\"reloaded\")\n";

class ROVozazuReloadInACall : public ::tandu_test::ROVozazuSceneSuite, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(ROVozazuReloadInACall, EveryTableReadsWholeAfterAReloadInsideACall) {
	const int r = std::get<0>(GetParam());
	const Table &table = TABLES[std::get<1>(GetParam())];
	SCOPED_TRACE(std::string(CALL_ROUTE_NAMES[r]) + " reads " + table.name);
	::tandu_test::ReportCapture capture;
	const String base_path = "res://reload_in_a_call_base_" + itos(r) + "_" + itos(std::get<1>(GetParam())) + ".tu";
	Ref<ROVozazu> base = compiled(base_source(1), base_path);
	ASSERT_TRUE(base.is_valid());
	const std::string base_path_text = base_path.utf8().get_data();
	Ref<ROVozazu> script = compiled(class_source(table, base_path_text, 1));
	ASSERT_TRUE(script.is_valid());
	Ref<ROVozazu> reloader_script = compiled(RELOADER_SOURCE);
	ASSERT_TRUE(reloader_script.is_valid());
	// The base route reloads the base for every table; the others reload
	// what the table reads.
	const bool base_reloaded = r == CALL_ROUTE_BASE_OF_RUNNING || reloads_base(table);
	Ref<ROVozazu> reloaded = base_reloaded ? base : script;
	const String source_2 = String::utf8((base_reloaded ? base_source(2) : class_source(table, base_path_text, 2)).c_str());
	const int expected = base_reloaded && !reloads_base(table) ? 1 : table.after_reload;

	std::vector<std::string> refusals;
	Variant::CallError ce;
	// Made first: an emission calls its handlers in the order their objects
	// were made, so the reload runs before the class's own handler.
	Variant reloader = reloader_script->_new(nullptr, 0, ce);
	Variant target = script->_new(nullptr, 0, ce);
	Object *emitter = target;
	switch (r) {
		case CALL_ROUTE_SIGNAL_EMISSION: {
			const Variant answers = emitter->get("answers");
			ASSERT_EQ(emitter->connect("ping", reloader, "reload_with", varray(reloaded, source_2, answers)), OK);
			ASSERT_EQ(emitter->connect("ping", emitter, "answer"), OK);
			emitter->emit_signal("ping");
			EXPECT_EQ(std::string(String(emitter->get("answers")).utf8().get_data()), "[reloaded, " + std::to_string(expected) + "]");
		} break;
		case CALL_ROUTE_BASE_OF_RUNNING: {
			EXPECT_EQ(int(target.call("run_reloading", base, source_2)), expected);
		} break;
		case CALL_ROUTE_SUSPENDED: {
			Variant state = target.call("suspended");
			ASSERT_EQ(state.get_type(), Variant::OBJECT);
			reloaded->set_source_code(source_2);
			ASSERT_EQ(reloaded->reload(true), OK);
			const Variant resumed = state.call("resume");
			if (base_reloaded) {
				// Its own class was not reloaded: it goes on and reads the base anew.
				EXPECT_EQ(int(resumed), expected);
			} else {
				EXPECT_EQ(resumed.get_type(), Variant::NIL);
				refusals.push_back("Resumed function 'suspended' after yield, but its class or instance is gone.");
			}
		} break;
		default:
			FAIL();
	}
	EXPECT_EQ(reloaded->get_source_code(), source_2);
	// A call made now answers the same.
	EXPECT_EQ(int(target.call("probe")), expected);
	EXPECT_EQ(capture.messages(), refusals);
	EXPECT_EQ(ROVozazuFunction::get_retired_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryRouteAndTable, ROVozazuReloadInACall, ::testing::Combine(::testing::Range(0, int(CALL_ROUTE_MAX)), ::testing::Range(0, int(sizeof(TABLES) / sizeof(TABLES[0])))));

} // namespace reload_under_threads_test
