// A script's free() of an engine singleton (a server, the project settings,
// the input) is refused with a report naming it: freed, the next frame ran
// on freed memory. The rows are the engine's own list: every registered
// class published as a singleton under its name, each freed in turn, and
// the game then draws frames and quits by itself.

#include "support/child_process.h"
#include "support/script_game.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const int SINGLETON_FREE_TIMEOUT_SEC = 120;

const char *const SINGLETON_FREE_SCRIPT = R"(extends Node

var frames = 0

func _ready():
	var tried = 0
	for name in ClassDB.get_class_list():
		if Engine.has_singleton(name):
			var singleton = Engine.get_singleton(name)
			var kept = singleton.get_instance_id()
			singleton.free()
			tried += 1
			if not is_instance_valid(singleton) or instance_from_id(kept) != singleton:
				print("freed: ", name)
	print("singletons tried: ", tried)

func _process(_delta):
	frames += 1
	if frames == 3:
		print("frames drawn: ", frames)
		get_tree().quit()
)";

TEST(SingletonFreeExecutableTest, AScriptFreeingEachEngineSingletonIsRefusedAndTheGameRunsOn) {
	const tandu_test::ChildRun run = tandu_test::run_script_game("Free singletons", SINGLETON_FREE_SCRIPT, {}, SINGLETON_FREE_TIMEOUT_SEC);
	const std::string err = tandu_test::without_colour_codes(run.err);
	EXPECT_FALSE(run.timed_out);
	ASSERT_EQ(run.status, 0) << run.out << err;
	EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
	EXPECT_EQ(run.out.find("freed: "), std::string::npos) << run.out;
	EXPECT_TRUE(tandu_test::has_line(run.out, "frames drawn: 3")) << run.out << err;
	// The servers and the project settings at least: every one tried is
	// named in its refusal.
	const size_t at = run.out.find("singletons tried: ");
	ASSERT_NE(at, std::string::npos) << run.out;
	const int tried = std::stoi(run.out.substr(at + 18));
	EXPECT_GE(tried, 6) << run.out;
	int refused = 0;
	for (size_t p = err.find("Can't free the engine singleton '"); p != std::string::npos; p = err.find("Can't free the engine singleton '", p + 1)) {
		refused++;
	}
	EXPECT_EQ(refused, tried) << err;
}

} // namespace
