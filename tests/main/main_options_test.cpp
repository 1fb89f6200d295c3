// The command line of start-up: argument lists and the start-up state they
// leave, the messages of missing and malformed values, and the cleaning of
// the process arguments.

#include "core/engine.h"
#include "main/main_options.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Feeds argument lists to MainOptions::parse and checks the returned code, the fields left in the
// object and the text captured during the call. Most cases are table rows that go in through
// make_args; where leftover game arguments matter, to_std turns them back for comparison. A few
// options act on the OS and Engine singletons instead of the options object, so the fixture
// creates an engine if there is none and resets those settings after each test. Splitting a remote
// address and preparing the raw process arguments are static calls, tested without the fixture.
List<String> make_args(const std::vector<std::string> &p_args) {
	List<String> args;
	for (const std::string &arg : p_args) {
		args.push_back(String::utf8(arg.c_str()));
	}
	return args;
}

std::vector<std::string> to_std(const List<String> &p_list) {
	std::vector<std::string> out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		// The buffer from utf8() is a temporary that lasts until the end of this statement, so the
		// text has to be copied into the std::string here and its pointer not kept.
		out.push_back(E->get().utf8().get_data());
	}
	return out;
}

class MainOptionsTest : public ::testing::Test {
protected:
	// Stays null when an engine already existed, so TearDown frees only an engine this fixture
	// made.
	Engine *own_engine = nullptr;
	bool verbose_before = false;

	void SetUp() override {
		if (!Engine::get_singleton()) {
			own_engine = memnew(Engine);
		}
		verbose_before = OS::get_singleton()->is_stdout_verbose();
	}
	// Runs after a failed ASSERT as well, so a test may stop early without leaking its settings
	// into the next. The time scale is reset before the engine is deleted, because the reset goes
	// through the Engine singleton.
	void TearDown() override {
		OS::get_singleton()->set_stdout_verbose(verbose_before);
		OS::get_singleton()->set_no_window_mode(false);
		Engine::get_singleton()->set_time_scale(1);
		if (own_engine) {
			memdelete(own_engine);
		}
	}
};

// One row of a successful parse. The name appears in failure output through SCOPED_TRACE, and
// check returns void so that it may use ASSERT macros.
struct ParseCase {
	const char *name;
	std::vector<std::string> args;
	// The state the parse must leave, checked on a successful parse.
	std::function<void(const MainOptions &)> check;
};

// The test OS cannot change the working directory, so --path and a project
// file argument leave their directory as the project path.
TEST_F(MainOptionsTest, ArgumentListsGiveTheirStartUpState) {
	const std::vector<ParseCase> cases = {
		{ "nothing", {}, [](const MainOptions &o) {
			 EXPECT_EQ(o.video_mode.width, 1024);
			 EXPECT_EQ(o.video_mode.height, 600);
			 EXPECT_TRUE(o.video_mode.resizable);
			 // -1 stands for an option that was not given. It has to differ from 0, which "unsafe"
			 // sets as a render thread mode and an unreadable number sets as a frame rate.
			 EXPECT_EQ(o.fixed_fps, -1);
			 EXPECT_EQ(o.render_thread_mode, -1);
			 EXPECT_EQ(o.project_path, ".");
			 EXPECT_FALSE(o.auto_quit);
			 EXPECT_TRUE(o.game_args.empty());
		 } },
		{ "resolution", { "--resolution", "640x480" }, [](const MainOptions &o) {
			 EXPECT_EQ(o.video_mode.width, 640);
			 EXPECT_EQ(o.video_mode.height, 480);
			 EXPECT_TRUE(o.window_size_forced);
		 } },
		{ "resolution with a third part", { "--resolution", "800x600x32" }, [](const MainOptions &o) {
			 EXPECT_EQ(o.video_mode.width, 800);
			 EXPECT_EQ(o.video_mode.height, 600);
		 } },
		{ "negative position", { "--position", "-10,20" }, [](const MainOptions &o) {
			 EXPECT_TRUE(o.init_use_custom_pos);
			 // The value begins with a dash like an option, yet it must be taken as the position.
			 EXPECT_EQ(o.init_custom_pos, Vector2(-10, 20));
		 } },
		{ "window flags", { "-m", "-w", "-t", "-f" }, [](const MainOptions &o) {
			 EXPECT_TRUE(o.init_maximized);
			 // One -m sets two fields, the start-up flag and the one in the video mode.
			 EXPECT_TRUE(o.video_mode.maximized);
			 EXPECT_TRUE(o.init_windowed);
			 EXPECT_TRUE(o.init_always_on_top);
			 EXPECT_TRUE(o.init_fullscreen);
		 } },
		{ "long window flags", { "--maximized", "--windowed", "--always-on-top", "--fullscreen", "--low-dpi" }, [](const MainOptions &o) {
			 EXPECT_TRUE(o.init_maximized && o.init_windowed && o.init_always_on_top && o.init_fullscreen);
			 EXPECT_TRUE(o.force_lowdpi);
		 } },
		{ "render thread modes", { "--render-thread", "separate" }, [](const MainOptions &o) { EXPECT_EQ(o.render_thread_mode, 2); } },
		{ "render thread safe", { "--render-thread", "safe" }, [](const MainOptions &o) { EXPECT_EQ(o.render_thread_mode, 1); } },
		{ "render thread unsafe", { "--render-thread", "unsafe" }, [](const MainOptions &o) { EXPECT_EQ(o.render_thread_mode, 0); } },
		{ "unknown render thread mode changes nothing", { "--render-thread", "bogus" }, [](const MainOptions &o) { EXPECT_EQ(o.render_thread_mode, -1); } },
		{ "drivers and language", { "--video-driver", "GLES2", "--audio-driver", "Nope", "-l", "fr" }, [](const MainOptions &o) {
			 // Driver names are stored as given: parse returns OK for "Nope" too.
			 EXPECT_EQ(o.video_driver, "GLES2");
			 EXPECT_EQ(o.audio_driver, "Nope");
			 EXPECT_EQ(o.locale, "fr");
		 } },
		{ "path", { "--path", "/no/such/dir" }, [](const MainOptions &o) { EXPECT_EQ(o.project_path, "/no/such/dir"); } },
		{ "project file names its directory", { "game/project.tandu" }, [](const MainOptions &o) {
			 EXPECT_EQ(o.project_path, "game");
			 // The project file is used up by the parser and must not reach the game as an
			 // argument as well.
			 EXPECT_TRUE(o.game_args.empty());
		 } },
		{ "project file with backslashes", { "C:\\games\\g\\project.tandu" }, [](const MainOptions &o) { EXPECT_EQ(o.project_path, "C:\\games\\g"); } },
		{ "bare project file keeps the working directory", { "project.tandu" }, [](const MainOptions &o) { EXPECT_EQ(o.project_path, "."); } },
		{ "main pack takes an option as its value", { "--main-pack", "--quit" }, [](const MainOptions &o) {
			 EXPECT_EQ(o.main_pack, "--quit");
			 EXPECT_FALSE(o.auto_quit);
		 } },
		{ "upwards and quit", { "-u", "-q" }, [](const MainOptions &o) {
			 EXPECT_TRUE(o.upwards);
			 EXPECT_TRUE(o.auto_quit);
		 } },
		{ "long upwards and quit", { "--upwards", "--quit", "--quiet" }, [](const MainOptions &o) {
			 EXPECT_TRUE(o.upwards);
			 EXPECT_TRUE(o.auto_quit);
			 EXPECT_TRUE(o.quiet);
		 } },
		{ "breakpoints keep empty pieces", { "-b", "res://a.gd:3,,res://b.gd:9" }, [](const MainOptions &o) {
			 // Fatal, since the lines below index three entries. The empty text between the two
			 // commas counts as an entry of its own.
			 ASSERT_EQ(o.breakpoints.size(), 3);
			 EXPECT_EQ(o.breakpoints[0], "res://a.gd:3");
			 EXPECT_EQ(o.breakpoints[1], "");
			 EXPECT_EQ(o.breakpoints[2], "res://b.gd:9");
		 } },
		{ "timing switches", { "--frame-delay", "15", "--fixed-fps", "30", "--print-fps", "--disable-render-loop" }, [](const MainOptions &o) {
			 EXPECT_EQ(o.frame_delay, 15);
			 EXPECT_EQ(o.fixed_fps, 30);
			 EXPECT_TRUE(o.print_fps);
			 EXPECT_TRUE(o.disable_render_loop);
		 } },
		{ "numbers that are no numbers give 0", { "--frame-delay", "soon", "--fixed-fps", "many" }, [](const MainOptions &o) {
			 EXPECT_EQ(o.frame_delay, 0);
			 // Text without a number is no error and replaces the -1 with 0. Main::iteration
			 // treats a forced rate below one as no forced rate.
			 EXPECT_EQ(o.fixed_fps, 0);
		 } },
		{ "local debugger and profiler", { "-d", "--profiling" }, [](const MainOptions &o) {
			 EXPECT_EQ(o.debug_mode, "local");
			 EXPECT_TRUE(o.use_debug_profiler);
		 } },
		{ "remote debugger", { "--remote-debug", "10.0.0.2:6007" }, [](const MainOptions &o) {
			 EXPECT_EQ(o.debug_mode, "remote");
			 EXPECT_EQ(o.debug_host, "10.0.0.2:6007");
		 } },
		{ "remote file system", { "--remote-fs", "host:7000", "--remote-fs-password", "pw" }, [](const MainOptions &o) {
			 EXPECT_EQ(o.remote_fs, "host:7000");
			 EXPECT_EQ(o.remote_fs_password, "pw");
		 } },
		{ "focus stealing pid is 64-bit", { "--allow_focus_steal_pid", "5000000000" }, [](const MainOptions &o) { EXPECT_EQ(o.allow_focus_steal_pid, 5000000000LL); } },
		{ "game arguments keep their order", { "res://level.tscn", "-s", "main.gd", "--check-only", "--test", "x" }, [](const MainOptions &o) {
			 // Arguments the parser does not act on are passed through instead of failing the
			 // parse. Keeping "-s" directly before "main.gd" lets a later reader still pair the
			 // two.
			 EXPECT_EQ(to_std(o.game_args), (std::vector<std::string>{ "res://level.tscn", "-s", "main.gd", "--check-only", "--test", "x" }));
		 } },
		{ "options are case-sensitive", { "-Q", "--Quit" }, [](const MainOptions &o) {
			 EXPECT_FALSE(o.auto_quit);
			 EXPECT_EQ(to_std(o.game_args), (std::vector<std::string>{ "-Q", "--Quit" }));
		 } },
	};

	for (const ParseCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Fresh options for each row, so no field set by one row can satisfy the check of another.
		MainOptions options;
		tandu_test::ReportCapture capture;
		// A failed parse ends the whole test here, as the fields would mean nothing. A fatal
		// assertion inside check leaves only the lambda, and the loop goes on to the next row.
		ASSERT_EQ(options.parse(make_args(c.args)), OK);
		EXPECT_EQ(capture.printed, "");
		c.check(options);
	}
}

TEST_F(MainOptionsTest, OptionsThatActAtOnceChangeTheSingletons) {
	MainOptions options;
	ASSERT_EQ(options.parse(make_args({ "-v", "--no-window", "--time-scale", "2.5" })), OK);
	EXPECT_TRUE(OS::get_singleton()->is_stdout_verbose());
	EXPECT_TRUE(OS::get_singleton()->is_no_window_mode_enabled());
	EXPECT_FLOAT_EQ(Engine::get_singleton()->get_time_scale(), 2.5f);
}

// One row of a failing parse. The args must not be empty, because the trace reads the first one,
// and printed is compared whole, including its newline.
struct FailureCase {
	std::vector<std::string> args;
	std::string printed;
};

TEST_F(MainOptionsTest, MissingAndMalformedValuesStopStartUpWithTheirMessage) {
	// The resolution rows separate two checks. "1280" has no "x" and fails on its form, while
	// "1280x" has one and fails on its empty height; a lone "x" therefore gets the second message
	// too.
	const std::vector<FailureCase> cases = {
		{ { "--resolution" }, "Missing resolution argument, aborting.\n" },
		{ { "--resolution", "1280" }, "Invalid resolution '1280', it should be e.g. '1280x720'.\n" },
		{ { "--resolution", "1280x" }, "Invalid resolution '1280x', width and height must be above 0.\n" },
		{ { "--resolution", "0x600" }, "Invalid resolution '0x600', width and height must be above 0.\n" },
		{ { "--position" }, "Missing position argument, aborting.\n" },
		{ { "--position", "80" }, "Invalid position '80', it should be e.g. '80,128'.\n" },
		{ { "--video-driver" }, "Missing video driver argument, aborting.\n" },
		{ { "-l" }, "Missing language argument, aborting.\n" },
		{ { "--remote-fs" }, "Missing remote filesystem address, aborting.\n" },
		{ { "--remote-fs-password" }, "Missing remote filesystem password, aborting.\n" },
		{ { "--render-thread" }, "Missing render thread mode argument, aborting.\n" },
		{ { "--audio-driver" }, "Missing audio driver argument, aborting.\n" },
		{ { "--path" }, "Missing relative or absolute path, aborting.\n" },
		{ { "-b" }, "Missing list of breakpoints, aborting.\n" },
		{ { "--frame-delay" }, "Missing frame delay argument, aborting.\n" },
		{ { "--time-scale" }, "Missing time scale argument, aborting.\n" },
		{ { "--main-pack" }, "Missing path to main pack file, aborting.\n" },
		{ { "--remote-debug" }, "Missing remote debug host address, aborting.\n" },
		{ { "--remote-debug", "localhost" }, "Invalid debug host address, it should be of the form <host/IP>:<port>.\n" },
		{ { "--allow_focus_steal_pid" }, "Missing editor PID argument, aborting.\n" },
		{ { "--fixed-fps" }, "Missing fixed-fps argument, aborting.\n" },
		// The walk stops at the first failure.
		{ { "--resolution", "x", "--fixed-fps" }, "Invalid resolution 'x', width and height must be above 0.\n" },
	};
	for (const FailureCase &c : cases) {
		SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
		MainOptions options;
		tandu_test::ReportCapture capture;
		// Not fatal, so one wrong row does not hide the results of those after it.
		EXPECT_EQ(options.parse(make_args(c.args)), ERR_INVALID_PARAMETER);
		EXPECT_EQ(capture.printed, c.printed);
	}
}

TEST_F(MainOptionsTest, HelpStopsTheWalkAndVersionPrintsOneLine) {
	for (const char *help : { "-h", "--help", "/?" }) {
		MainOptions options;
		tandu_test::ReportCapture capture;
		// The bad option after the help request is never looked at.
		EXPECT_EQ(options.parse(make_args({ help, "--resolution", "bad" })), ERR_INVALID_PARAMETER);
		// Help returns the same code as a malformed value, so show_help is what tells the two
		// apart. Parse itself prints nothing for it.
		EXPECT_TRUE(options.show_help);
		EXPECT_EQ(capture.printed, "");
	}

	MainOptions options;
	tandu_test::ReportCapture capture;
	// The walk ends at --version, so the -h behind it must not set show_help.
	EXPECT_EQ(options.parse(make_args({ "--version", "-h" })), ERR_INVALID_PARAMETER);
	EXPECT_FALSE(options.show_help);
	// Searching backwards from position 0 can match only at the start, which makes this a prefix
	// test. What follows the last dot is left open.
	EXPECT_TRUE(capture.printed.rfind("3.1.0.stable.", 0) == 0) << capture.printed;
	// The first newline must be the last character, so exactly one line is printed. With empty
	// output both sides would be the largest size_t and agree; the prefix test above rules that
	// out.
	EXPECT_EQ(capture.printed.find('\n'), capture.printed.size() - 1);
}

// A --remote-fs address gives its host and port; a port past 16 bits stays
// past them (the connection refuses it) rather than wrapping onto a port
// (4294967297 read as 1).
TEST(MainOptionsRemoteFs, AddressesGiveTheirHostAndPort) {
	struct Case {
		const char *address;
		const char *host;
		// The expected port. Anything above 65535 is held at 65536, and a negative number or plain
		// text after the colon gives 0.
		int port;
	} cases[] = {
		{ "host", "host", 6010 },
		{ "host:7000", "host", 7000 },
		{ "10.0.0.2:65535", "10.0.0.2", 65535 },
		{ "host:4294967297", "host", 65536 },
		{ "host:65536", "host", 65536 },
		{ "host:-1", "host", 0 },
		{ "host:port", "host", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.address);
		String host;
		// No row expects -5, so a call that leaves the port unset fails the comparison.
		int port = -5;
		// 6010 is the port for an address without a colon. "host" gets it, but "host:port" has a
		// colon and gives 0 instead.
		MainOptions::split_remote_fs(c.address, 6010, host, port);
		EXPECT_EQ(host, String(c.host));
		EXPECT_EQ(port, c.port);
	}
}

TEST(MainOptionsPrepare, ArgumentsLoseOuterControlCharactersAndCarrySpaces) {
	// Writable arrays, because argv holds char pointers and a string literal does not convert to
	// one.
	char a0[] = "a%20b";
	char a1[] = "level.tscn\n";
	// The hex escape ends at the "s", which is no hex digit. The tab and carriage return at the
	// ends are removed, while the control character inside the word stays.
	char a2[] = "\tin\x01side\r";
	char a3[] = "caf\xc3\xa9";
	char *argv[] = { a0, a1, a2, a3 };
	// The count must match the length of argv. Entry 0 is converted like the others, not skipped
	// as a program name, and the two UTF-8 bytes of the last entry must come back unchanged.
	EXPECT_EQ(to_std(MainOptions::prepare_arguments(4, argv)), (std::vector<std::string>{ "a b", "level.tscn", "in\x01side", "caf\xc3\xa9" }));
}

} // namespace
