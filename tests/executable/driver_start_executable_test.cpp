// The driver's start-up (SDL's video, the GL library, the window and its
// context) runs on a thread of its own beside the engine's start-up steps;
// what a game or a script sees must not tell the two apart. A fixture
// project prints every class with its methods and every setting with its
// order number and value, and the whole output (the log's lines among it)
// of a threaded start-up is compared with that of a serial one, the way the
// engine started before the driver had a thread (DriverStartSDL's variable).

#include "support/child_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace driver_start_executable_test {

const int RUN_TIMEOUT_SEC = 60;
const char *const SERIAL_VARIABLE = "TANDU_SERIAL_DRIVER_START=1";

// Each run has a program binary cache of its own, empty at its start: with
// the user's shared one, a run could find binaries another process (another
// build, another test) left there and say so in its verbose lines.
tandu_test::ChildRun run_engine(const tandu_test::TempDir &p_dir, const std::vector<std::string> &p_args, bool p_serial, const std::string &p_video_driver = "offscreen") {
	const std::string data_home = p_dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string cache_home = p_dir.file(p_serial ? "cache-serial" : "cache-threaded");
	mkdir(cache_home.c_str(), 0700);
	std::vector<std::string> env = { "XDG_DATA_HOME=" + data_home, "XDG_CACHE_HOME=" + cache_home, "SDL_VIDEODRIVER=" + p_video_driver, "SDL_AUDIODRIVER=dummy" };
	if (p_serial) {
		env.push_back(SERIAL_VARIABLE);
	}
	return tandu_test::run_child_process(TANDU_EXECUTABLE, p_args, p_dir.path(), env, RUN_TIMEOUT_SEC);
}

// The class list comes in the order of its names' addresses, which differs
// from run to run whatever thread made the window: its lines are compared
// sorted, everything else in its order.
std::string with_class_lines_sorted(const std::string &p_output) {
	std::istringstream in(p_output);
	std::vector<std::string> classes;
	std::string rest;
	for (std::string line; std::getline(in, line);) {
		if (line.rfind("class ", 0) == 0) {
			classes.push_back(line);
		} else {
			rest += line + "\n";
		}
	}
	std::sort(classes.begin(), classes.end());
	for (const std::string &line : classes) {
		rest += line + "\n";
	}
	return rest;
}

TEST(DriverStartExecutableTest, AThreadedStartUpShowsWhatASerialOneShows) {
	const std::string census = tandu_test::data_path("projects/startup_census");
	struct Case {
		const char *name;
		std::vector<std::string> args;
	};
	const Case cases[] = {
		{ "plain", { "--path", census, "-q" } },
		// The context's verbose lines (the refused flag, the compositor) too.
		{ "verbose", { "--path", census, "-q", "--verbose" } },
		{ "render thread", { "--path", census, "-q", "--render-thread", "separate" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tandu_test::TempDir dir;
		const tandu_test::ChildRun threaded = run_engine(dir, c.args, false);
		const tandu_test::ChildRun serial = run_engine(dir, c.args, true);
		ASSERT_FALSE(threaded.timed_out);
		ASSERT_FALSE(serial.timed_out);
		EXPECT_EQ(threaded.status, 0) << threaded.err;
		EXPECT_EQ(serial.status, 0) << serial.err;
		// What the census found, so that an empty output cannot pass.
		EXPECT_NE(threaded.out.find("Get display mode\nResolution is: "), std::string::npos) << threaded.out;
		EXPECT_NE(threaded.out.find("\nclass Node "), std::string::npos);
		EXPECT_NE(threaded.out.find("\nsetting application/config/name 0 Start-up Census\n"), std::string::npos);
		EXPECT_NE(threaded.out.find("\nsetting rendering/quality/directional_shadow/size "), std::string::npos);
		EXPECT_EQ(with_class_lines_sorted(threaded.out), with_class_lines_sorted(serial.out));
		EXPECT_EQ(threaded.err, serial.err);
	}
}

TEST(DriverStartExecutableTest, AWindowThatCannotBeMadeEndsStartUpAsBefore) {
	const std::string census = tandu_test::data_path("projects/startup_census");
	struct Case {
		const char *video_driver;
		const char *reported;
	};
	const Case cases[] = {
		// SDL's video cannot start.
		{ "no_such_driver", "SDL Initialization Failed!" },
		// The video starts; the window cannot be made (the dummy driver has no GL).
		{ "dummy", "Condition ' !sdl_window ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.video_driver);
		tandu_test::TempDir dir;
		const tandu_test::ChildRun threaded = run_engine(dir, { "--path", census, "-q" }, false, c.video_driver);
		const tandu_test::ChildRun serial = run_engine(dir, { "--path", census, "-q" }, true, c.video_driver);
		ASSERT_FALSE(threaded.timed_out);
		EXPECT_EQ(threaded.status, 255);
		EXPECT_EQ(serial.status, 255);
		EXPECT_NE(threaded.err.find(c.reported), std::string::npos) << threaded.err;
		EXPECT_EQ(threaded.out, serial.out);
		EXPECT_EQ(threaded.err, serial.err);
	}
}

} // namespace driver_start_executable_test
