/*
 * Checks what the OS base class answers and does on its own, through a small test platform that
 * serves as the OS singleton. Tests that need an override, or a platform they can change freely,
 * install their own with ScopedOS, which brings the earlier singleton back when its scope ends.
 * The others ask the shared singleton and undo what they set on it. The audio and vsync function
 * pointers are static members of OS and outlive any one platform, so a test that sets them puts
 * them back to null before it ends.
 */
#include "core/os/os.h"

#include "core/os/memory.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using tandu_test::ScopedOS;
using tandu_test::TestOS;

namespace {

// A platform that overrides nothing of the window group answers as one
// fullscreen, maximised window on one screen.
TEST(OSBase, WindowGroupDefaults) {
	OS *os = OS::get_singleton();
	EXPECT_TRUE(os->is_window_fullscreen());
	EXPECT_TRUE(os->is_window_maximized());
	EXPECT_FALSE(os->is_window_resizable());
	EXPECT_FALSE(os->is_window_minimized());
	EXPECT_FALSE(os->is_window_always_on_top());
	EXPECT_EQ(os->get_screen_count(), 1);
	EXPECT_EQ(os->get_current_screen(), 0);
	EXPECT_EQ(os->get_screen_dpi(), 72);
	// With one screen filled by one window, the screen, window and real window sizes must agree,
	// and the safe area is the whole window from the origin.
	EXPECT_EQ(os->get_screen_size(), os->get_window_size());
	EXPECT_EQ(os->get_real_window_size(), os->get_window_size());
	EXPECT_EQ(os->get_screen_position(), Point2());
	EXPECT_EQ(os->get_window_safe_area(), Rect2(Point2(), os->get_window_size()));
	EXPECT_EQ(os->get_mouse_mode(), OS::MOUSE_MODE_VISIBLE);
	EXPECT_EQ(os->get_power_state(), OS::POWERSTATE_UNKNOWN);
	// -1 goes with the unknown power state, since 0 could be a real reading.
	EXPECT_EQ(os->get_power_seconds_left(), -1);
	EXPECT_EQ(os->get_power_percent_left(), -1);
	EXPECT_EQ(os->get_model_name(), "GenericDevice");
	EXPECT_EQ(os->get_tandu_dir_name(), "tandu");
	EXPECT_EQ(os->get_joy_guid(0), "Default Joypad");
}

TEST(OSBase, VideoDriverNames) {
	// 2 and -1 lie just outside the two valid indices, one on each side, and fall back to the
	// GLES3 name instead of a null pointer.
	const struct {
		int index;
		const char *name;
	} cases[] = {
		{ 0, "GLES3" },
		{ 1, "GLES2" },
		{ 2, "GLES3" },
		{ -1, "GLES3" },
	};
	OS *os = OS::get_singleton();
	EXPECT_EQ(os->get_video_driver_count(), 2);
	for (const auto &c : cases) {
		EXPECT_STREQ(os->get_video_driver_name(c.index), c.name) << c.index;
	}
}

// Plays the audio layer's lookup. Its null outside 0 to 1 is what get_audio_driver_name has to
// turn into a report and an empty string.
const char *test_driver_name(int p_index) {
	static const char *names[] = { "PulseAudio", "Dummy" };
	return (p_index >= 0 && p_index < 2) ? names[p_index] : nullptr;
}

int test_driver_count() {
	return 2;
}

TEST(OSBase, AudioDriverNamesComeFromTheAudioLayer) {
	OS *os = OS::get_singleton();
	// Without the functions there are no drivers, and asking for a name is reported. The caller
	// still gets an empty string, which EXPECT_STREQ tells apart from null.
	EXPECT_EQ(os->get_audio_driver_count(), 0);
	EXPECT_REPORT(EXPECT_STREQ(os->get_audio_driver_name(0), ""), "Condition ' !driver ' is true. returned: \"\"");

	OS::audio_driver_count_func = test_driver_count;
	OS::audio_driver_name_func = test_driver_name;
	EXPECT_EQ(os->get_audio_driver_count(), 2);
	EXPECT_STREQ(os->get_audio_driver_name(1), "Dummy");
	// One past the end: test_driver_name gives null, which is reported just as the missing
	// function was.
	EXPECT_REPORT(EXPECT_STREQ(os->get_audio_driver_name(2), ""), "Condition ' !driver ' is true. returned: \"\"");
	OS::audio_driver_count_func = nullptr;
	OS::audio_driver_name_func = nullptr;
}

TEST(OSBase, UniqueIdFailsEveryTime) {
	OS *os = OS::get_singleton();
	// Two rounds, because a report given only the first time would pass a single one.
	for (int i = 0; i < 2; i++) {
		EXPECT_REPORT(EXPECT_EQ(os->get_unique_id(), ""), "Method/Function Failed, returning: \"\"");
	}
}

TEST(OSBase, NoMidiDriverListsNothing) {
	OS *os = OS::get_singleton();
	EXPECT_EQ(os->get_connected_midi_inputs().size(), 0);
	// Nothing is checked after these calls: they only have to return when there is no driver to
	// act on.
	os->open_midi_inputs();
	os->close_midi_inputs();
}

struct TicksOS : TestOS {
	// The clock in microseconds, set by the test, so that the milliseconds worked out from
	// get_ticks_usec are known beforehand.
	uint64_t ticks = 0;
	uint64_t get_ticks_usec() const override { return ticks; }
};

TEST(OSBase, TicksInMillisecondsRoundDown) {
	ScopedOS<TicksOS> scoped;
	// 1999 must give 1, where rounding to the nearest would give 2. 5000000000 is above
	// 4294967295, the largest 32-bit value.
	const struct {
		uint64_t usec;
		uint64_t msec;
	} cases[] = {
		{ 0, 0 },
		{ 999, 0 },
		{ 1999, 1 },
		{ 2000, 2 },
		// Past 32 bits of milliseconds: no wrap.
		{ 5000000000000ULL, 5000000000ULL },
	};
	for (const auto &c : cases) {
		scoped.os.ticks = c.usec;
		EXPECT_EQ(scoped.os.get_ticks_msec(), c.msec) << c.usec;
	}
}

TEST(OSBase, LastError) {
	OS *os = OS::get_singleton();
	// A null message reads back as a fixed text while a cleared one reads back empty, so the two
	// states stay distinct. The clear at the end also leaves no message behind on the shared
	// singleton.
	os->set_last_error(nullptr);
	EXPECT_STREQ(os->get_last_error(), "Unknown Error");
	os->set_last_error("disk full");
	EXPECT_STREQ(os->get_last_error(), "disk full");
	os->clear_last_error();
	EXPECT_STREQ(os->get_last_error(), "");
}

TEST(OSBase, SafeDirName) {
	// Outer spaces are dropped and each forbidden character becomes one dash, so the five after
	// the q give five dashes. Where separators are allowed, a backslash turns into a slash and a
	// parent step into a dash: x\y/../z becomes x/y/-/z.
	const struct {
		const char *name;
		bool allow_separator;
		const char *safe;
	} cases[] = {
		{ " a:b*c ", false, "a-b-c" },
		{ "x\\y/../z", true, "x/y/-/z" },
		{ "my/game", false, "my-game" },
		{ "a\\b", false, "a-b" },
		{ "a/../b", true, "a/-/b" },
		{ "q?\"<>|", false, "q-----" },
		{ "..", false, ".." },
		{ "", true, "" },
	};
	OS *os = OS::get_singleton();
	for (const auto &c : cases) {
		EXPECT_EQ(os->get_safe_dir_name(c.name, c.allow_separator), c.safe) << c.name;
	}
}

bool server_features(const String &p_feature) {
	return p_feature == "etc";
}

TEST(OSBase, Features) {
	// Taken from the pointer size of the build itself, so that exactly one of the two width tags
	// must hold on either kind of machine.
	const char *pointer_width = sizeof(void *) == 8 ? "64" : "32";
	const char *other_width = sizeof(void *) == 8 ? "32" : "64";
	const struct {
		const char *tag;
		bool holds;
	} cases[] = {
		{ "Test", true }, // The platform's name.
		{ "release", true },
		{ "standalone", true },
		{ pointer_width, true },
		{ other_width, false },
#if defined(__i386__) || defined(__x86_64__)
		{ "x86", true },
#endif
		{ "debug", false },
		{ "editor", false },
		{ "", false },
		{ "etc", false },
	};
	OS *os = OS::get_singleton();
	for (const auto &c : cases) {
		EXPECT_EQ(os->has_feature(c.tag), c.holds) << c.tag;
	}

	// The table above has "etc" as false, so only the callback can make it true. "s3tc" shows that
	// a tag the callback refuses stays false.
	os->set_has_server_feature_callback(server_features);
	EXPECT_TRUE(os->has_feature("etc"));
	EXPECT_FALSE(os->has_feature("s3tc"));
	// Other tests use this same singleton, so the callback must not stay set.
	os->set_has_server_feature_callback(nullptr);
	EXPECT_FALSE(os->has_feature("etc"));
}

// Logs the calls of the platform hook, to tell a change made through it from one made by the
// switch function.
struct VsyncOS : TestOS {
	std::vector<bool> applied;
	void _set_use_vsync(bool p_enable) override { applied.push_back(p_enable); }
};

// switch_vsync is a plain function and can't carry state, so its calls are kept here. The vector
// must be empty when the test starts, as the last check expects a single entry.
std::vector<bool> switched;
void switch_vsync(bool p_enable) {
	switched.push_back(p_enable);
}

TEST(OSBase, VsyncGoesToTheSwitchFunctionWhenOneIsSet) {
	ScopedOS<VsyncOS> scoped;
	scoped.os.set_use_vsync(true);
	EXPECT_TRUE(scoped.os.is_vsync_enabled());
	EXPECT_EQ(scoped.os.applied, std::vector<bool>{ true });

	// From here the switch function takes the hook's place: applied keeps its one entry while
	// switched gains one. The enabled flag has to follow in both cases.
	OS::switch_vsync_function = switch_vsync;
	scoped.os.set_use_vsync(false);
	OS::switch_vsync_function = nullptr;
	EXPECT_FALSE(scoped.os.is_vsync_enabled());
	EXPECT_EQ(scoped.os.applied, std::vector<bool>{ true });
	EXPECT_EQ(switched, std::vector<bool>{ false });
}

// A windowed platform with a second screen, recording where the window goes.
struct WindowedOS : TestOS {
	bool fullscreen = false;
	// No centring on these screens gives (-1, -1), so it marks that set_window_position was not
	// called.
	Point2 moved_to = Point2(-1, -1);

	// The base answers true here, and center_window leaves a fullscreen window alone, so without
	// this override no move would be seen.
	bool is_window_fullscreen() const override { return fullscreen; }
	int get_current_screen() const override { return 1; }
	Point2 get_screen_position(int p_screen) const override { return p_screen == 1 ? Point2(1920, 0) : Point2(); }
	// The odd width 1081 produces the half pixel whose cutting is tested. The two screens differ
	// in size, so using the wrong one shows.
	Size2 get_screen_size(int p_screen) const override { return p_screen == 1 ? Size2(1081, 1920) : Size2(1920, 1080); }
	Size2 get_real_window_size() const override { return Size2(540, 960); }
	void set_window_position(const Point2 &p_position) override { moved_to = p_position; }
};

TEST(OSBase, CenterWindowOnItsScreen) {
	ScopedOS<WindowedOS> scoped;
	// The screen's origin is added to the offset: x is 1920 + 270 = 2190, and y is 0 + (1920 -
	// 960) / 2 = 480.
	scoped.os.center_window();
	// (1081 - 540) / 2 = 270.5, cut to 270.
	EXPECT_EQ(scoped.os.moved_to, Point2(1920 + 270, 480));

	scoped.os.fullscreen = true;
	// Without this reset the position from the first call would still be there and look like a
	// fresh move.
	scoped.os.moved_to = Point2(-1, -1);
	scoped.os.center_window();
	EXPECT_EQ(scoped.os.moved_to, Point2(-1, -1));
}

TEST(OSBase, CenterWindowOfTheBaseNeverMoves) {
	// The base's window counts as fullscreen.
	OS::get_singleton()->center_window();
	EXPECT_EQ(OS::get_singleton()->get_window_position(), Point2());
}

// The using declaration gives set_cmdline public access here, so the test can call it on the
// object.
struct CmdlineOS : TestOS {
	using OS::set_cmdline;
};

TEST(OSBase, CommandLineAndRelaunchArgumentsAreCopies) {
	ScopedOS<CmdlineOS> scoped;
	List<String> args;
	args.push_back("--fixed-fps");
	args.push_back("30");
	scoped.os.set_cmdline("/opt/game/tandu", args);
	// The list grows after it was handed over. Had only a reference been kept, there would be
	// three arguments ending in this one, not two ending in "30".
	args.push_back("changed later");
	EXPECT_EQ(scoped.os.get_executable_path(), "/opt/game/tandu");
	ASSERT_EQ(scoped.os.get_cmdline_args().size(), 2);
	EXPECT_EQ(scoped.os.get_cmdline_args().back()->get(), "30");

	EXPECT_FALSE(scoped.os.is_restart_on_exit_set());
	scoped.os.set_restart_on_exit(true, args);
	// Emptying the caller's list must leave the three arguments stored by the call above.
	args.clear();
	EXPECT_TRUE(scoped.os.is_restart_on_exit_set());
	EXPECT_EQ(scoped.os.get_restart_on_exit_arguments().size(), 3);
	scoped.os.set_restart_on_exit(false, List<String>());
	EXPECT_EQ(scoped.os.get_restart_on_exit_arguments().size(), 0);
}

TEST(OSBase, Switches) {
	ScopedOS<TestOS> scoped;
	OS &os = scoped.os;
	EXPECT_TRUE(os.is_keep_screen_on());
	EXPECT_FALSE(os.is_in_low_processor_usage_mode());
	EXPECT_EQ(os.get_low_processor_usage_mode_sleep_usec(), 10000);
	EXPECT_FALSE(os.is_no_window_mode_enabled());
	EXPECT_EQ(os.get_exit_code(), 0);
	EXPECT_EQ(os.get_screen_orientation(), OS::SCREEN_ORIENTATION_LANDSCAPE);

	// Each default read above is changed to a different value, so a setter without effect would
	// show.
	os.set_keep_screen_on(false);
	os.set_low_processor_usage_mode(true);
	os.set_low_processor_usage_mode_sleep_usec(8000);
	os.set_no_window_mode(true);
	os.set_exit_code(3);
	os.set_screen_orientation(OS::SCREEN_ORIENTATION_SENSOR);
	os.set_clipboard("copied");
	EXPECT_FALSE(os.is_keep_screen_on());
	EXPECT_TRUE(os.is_in_low_processor_usage_mode());
	EXPECT_EQ(os.get_low_processor_usage_mode_sleep_usec(), 8000);
	EXPECT_TRUE(os.is_no_window_mode_enabled());
	EXPECT_EQ(os.get_exit_code(), 3);
	EXPECT_EQ(os.get_screen_orientation(), OS::SCREEN_ORIENTATION_SENSOR);
	EXPECT_EQ(os.get_clipboard(), "copied");
}

// Records what reaches it; counts its own deletion.
struct RecordingLogger : Logger {
	// Both targets belong to the test and must outlive the logger, whose destructor still writes
	// through deleted.
	std::string *out;
	int *deleted;
	RecordingLogger(std::string *p_out, int *p_deleted) :
			out(p_out), deleted(p_deleted) {}
	void logv(const char *p_format, va_list p_list, bool p_err) override {
		char buf[256];
		vsnprintf(buf, sizeof(buf), p_format, p_list);
		*out += std::string(p_err ? "E:" : "O:") + buf;
	}
	void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) override {
		*out += std::string("R:") + p_function + ":" + p_code + ":" + p_rationale + ";";
	}
	~RecordingLogger() override { (*deleted)++; }
};

TEST(OSBase, OutputAndReportsReachEveryLogger) {
	std::string first, second;
	// These stand outside the inner block because the loggers write to them until they are
	// deleted, and first is read again after the platform is gone.
	int deleted = 0;
	{
		ScopedOS<TestOS> scoped;
		OS &os = scoped.os;
		// Without a composite, the first logger gets one of its own.
		os._set_logger(nullptr);
		// No logger is set yet, so this line must be dropped quietly and must not turn up in first
		// later.
		os.print("lost\n");
		os.add_logger(memnew(RecordingLogger(&first, &deleted)));
		os.add_logger(memnew(RecordingLogger(&second, &deleted)));
		os.print("n=%d\n", 3);
		os.printerr("bad\n");
		os.print_error("f", "a.cpp", 2, "code", "why", Logger::ERR_WARNING);
		EXPECT_EQ(first, "O:n=3\nE:bad\nR:f:code:why;");
		EXPECT_EQ(second, first);

		// Replacing the composite deletes the loggers it held.
		os._set_logger(memnew(CompositeLogger(Vector<Logger *>())));
		EXPECT_EQ(deleted, 2);
		// The new composite is empty, so this text reaches nobody; the check after the block shows
		// that first gained nothing.
		os.print("quiet\n");
	}
	EXPECT_EQ(first, "O:n=3\nE:bad\nR:f:code:why;");
}

// The tests that swap the platform depend on this: if the old singleton did not come back, later
// tests would use a destroyed object.
TEST(OSBase, ScopedOSRestoresTheTestOS) {
	OS *before = OS::get_singleton();
	{
		ScopedOS<TestOS> scoped;
		EXPECT_EQ(OS::get_singleton(), &scoped.os);
	}
	EXPECT_EQ(OS::get_singleton(), before);
}

} // namespace
