// Start-up phase one on a real project: how the command line and the
// project's settings combine into the window request, the orientation and
// the timing. Each case runs in a child process (phase one brings the core
// up once per process), which exits 0 when the state is as expected.

#include "core/engine.h"
#include "core/message_queue.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "main/main.h"
#include "main/main_options.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// In the child: takes down the core the test binary brought up, runs phase
// one without phase two and exits with 0 when p_check holds.
void run_phase_one(const std::vector<std::string> &p_args, const std::function<bool(const MainOptions &)> &p_check) {
	// The message queue is deleted before the core types are unregistered, and only if the test
	// binary made one. Phase one then builds its own core from nothing.
	if (MessageQueue::get_singleton()) {
		memdelete(MessageQueue::get_singleton());
	}
	unregister_core_types();

	// p_args is const, but setup takes plain char pointers, so the strings are copied first. argv
	// points into these copies, so args must not grow or change once the loop below has run.
	std::vector<std::string> args = p_args;
	std::vector<char *> argv;
	// The loop goes by reference: a copy made for each turn would die with it and leave its
	// pointer in argv dangling.
	for (std::string &arg : args) {
		// &arg[0] gives a writable buffer that ends in a zero byte. For an empty string it points
		// at that zero byte.
		argv.push_back(&arg[0]);
	}
	// The program name is passed on its own, so argv holds the arguments only and argc does not
	// count the name. The last argument, false, holds back phase two.
	if (Main::setup("tandu", (int)argv.size(), argv.data(), false) != OK) {
		fprintf(stderr, "phase one failed\n");
		// Code 2 tells a failed start from a failed check, which gives 1. _exit skips exit
		// handlers and static destructors, so the child takes down nothing it shares in form with
		// the parent; stderr is unbuffered, so the message still gets out.
		_exit(2);
	}
	_exit(p_check(Main::get_options()) ? 0 : 1);
}

// One row of the tables below. Rows are filled by position, so the order of the fields matters;
// main_scene stays last so that rows can leave it out.
struct SetupCase {
	const char *name;
	std::string settings; // Lines of the project file after [display].
	std::vector<std::string> args;
	// Runs in the child after phase one, so it can read the singletons that phase one set up as
	// well as the options.
	std::function<bool(const MainOptions &)> check;
	bool main_scene = true; // Whether the project names one.
};

TEST(MainSetupDeathTest, SettingsAndOptionsCombineIntoTheStartUpState) {
	// One directory serves all the rows: each writes its project file over the one before.
	tandu_test::TempDir dir;
	const std::vector<SetupCase> cases = {
		{ "defaults", "", {}, [](const MainOptions &o) {
			 return o.video_mode.width == 1024 && o.video_mode.height == 600 && o.video_mode.resizable && o.video_mode.use_vsync &&
					OS::get_singleton()->get_screen_orientation() == OS::SCREEN_ORIENTATION_LANDSCAPE &&
					Engine::get_singleton()->get_iterations_per_second() == 60;
		 } },
		{ "window size settings", "window/size/width=800\nwindow/size/height=480\nwindow/size/borderless=true\n", {}, [](const MainOptions &o) {
			 return o.video_mode.width == 800 && o.video_mode.height == 480 && o.video_mode.borderless_window;
		 } },
		{ "test sizes replace the size only in pairs", "window/size/test_width=800\nwindow/size/test_height=0\n", {}, [](const MainOptions &o) {
			 // Only the width is above zero, so the pair is incomplete and the result is 1024x600,
			 // not 800x600.
			 return o.video_mode.width == 1024 && o.video_mode.height == 600;
		 } },
		{ "both test sizes", "window/size/test_width=800\nwindow/size/test_height=600\n", {}, [](const MainOptions &o) {
			 return o.video_mode.width == 800 && o.video_mode.height == 600;
		 } },
		{ "the resolution option wins over test sizes", "window/size/test_width=800\nwindow/size/test_height=600\n", { "--resolution", "640x480" }, [](const MainOptions &o) {
			 return o.video_mode.width == 640 && o.video_mode.height == 480;
		 } },
		{ "portrait", "window/handheld/orientation=\"portrait\"\n", {}, [](const MainOptions &o) {
			 return OS::get_singleton()->get_screen_orientation() == OS::SCREEN_ORIENTATION_PORTRAIT;
		 } },
		{ "sensor", "window/handheld/orientation=\"sensor\"\n", {}, [](const MainOptions &o) {
			 return OS::get_singleton()->get_screen_orientation() == OS::SCREEN_ORIENTATION_SENSOR;
		 } },
		{ "an unknown orientation is landscape", "window/handheld/orientation=\"upside\"\n", {}, [](const MainOptions &o) {
			 return OS::get_singleton()->get_screen_orientation() == OS::SCREEN_ORIENTATION_LANDSCAPE;
		 } },
		{ "frame delay from the option", "", { "--frame-delay", "7" }, [](const MainOptions &o) {
			 // Looks at both ends of the path: the parsed option and the value handed on to the
			 // engine.
			 return o.frame_delay == 7 && Engine::get_singleton()->get_frame_delay() == 7;
		 } },
		{ "a negative frame delay counts as none", "", { "--frame-delay", "-3" }, [](const MainOptions &o) {
			 return Engine::get_singleton()->get_frame_delay() == 0;
		 } },
		{ "a negative frame delay setting counts as none", "[application]\n\nrun/frame_delay_msec=-3\n", {}, [](const MainOptions &o) {
			 // The row opens a section of its own, which ends [display], so the key is read as
			 // application/run/frame_delay_msec.
			 return Engine::get_singleton()->get_frame_delay() == 0;
		 } },
		{ "the render thread option beats the setting", "", { "--render-thread", "separate" }, [](const MainOptions &o) {
			 // "separate" becomes mode 2. The second half shows that with the option given the
			 // project setting is not even defined.
			 return o.render_thread_mode == 2 && !ProjectSettings::get_singleton()->has_setting("rendering/threads/thread_model");
		 } },
		{ "verbose from the option leaves its setting undefined", "", { "-v" }, [](const MainOptions &o) {
			 return OS::get_singleton()->is_stdout_verbose() && !ProjectSettings::get_singleton()->has_setting("debug/settings/stdout/verbose_stdout");
		 } },
		{ "a scene argument stands in for the main scene", "", { "res://level.tscn" }, [](const MainOptions &o) {
			 // This row leaves out the main scene, so the argument is the only scene named. The
			 // size is tested first because front() of an empty list has no element to read.
			 return o.game_args.size() == 1 && o.game_args.front()->get() == "res://level.tscn";
		 },
				false },
	};

	for (const SetupCase &c : cases) {
		// All rows share one EXPECT_EXIT line, so the name is what tells them apart in a failure
		// message.
		SCOPED_TRACE(c.name);
		const std::string main_scene = c.main_scene ? "run/main_scene=\"res://main.tscn\"\n" : "";
		// The settings come right after the [display] header, so window/size/width=800 is read as
		// display/window/size/width. The file is written in the parent, before the child starts.
		dir.write("project.tandu", "config_version=4\n\n[application]\n\n" + main_scene + "\n[display]\n\n" + c.settings);
		// The project directory goes first on every command line, followed by the row's own
		// arguments.
		std::vector<std::string> args = { "--path", dir.path() };
		args.insert(args.end(), c.args.begin(), c.args.end());
		// Only the exit code decides: the empty pattern matches whatever the child prints. Since
		// phase one runs in the child, the parent's core stays up for the next row.
		EXPECT_EXIT(run_phase_one(args, c.check), ::testing::ExitedWithCode(0), "");
	}
}

// A project value of another kind than a setting's default (a text where a
// number belongs) is warned about, and start-up goes on with the default.
TEST(MainSetupDeathTest, SettingsOfTheWrongKindStartWithTheirDefaults) {
	tandu_test::TempDir dir;
	const std::vector<SetupCase> cases = {
		{ "window width", "window/size/width=\"wide\"\n", {}, [](const MainOptions &o) {
			 // The height is checked too: one bad setting must not disturb its neighbour.
			 return o.video_mode.width == 1024 && o.video_mode.height == 600;
		 } },
		{ "window height", "window/size/height=[ 480 ]\n", {}, [](const MainOptions &o) {
			 return o.video_mode.width == 1024 && o.video_mode.height == 600;
		 } },
		{ "resizable", "window/size/resizable=\"yes\"\n", {}, [](const MainOptions &o) {
			 return o.video_mode.resizable;
		 } },
		{ "vsync", "window/vsync/use_vsync=\"on\"\n", {}, [](const MainOptions &o) {
			 return o.video_mode.use_vsync && OS::get_singleton()->is_vsync_enabled();
		 } },
		{ "keep the screen on", "window/energy_saving/keep_screen_on=\"on\"\n", {}, [](const MainOptions &o) {
			 return OS::get_singleton()->is_keep_screen_on();
		 } },
		{ "orientation", "window/handheld/orientation=[ \"portrait\" ]\n", {}, [](const MainOptions &o) {
			 // The array holds a valid name, but it is not unpacked: the result is the default,
			 // not portrait.
			 return OS::get_singleton()->get_screen_orientation() == OS::SCREEN_ORIENTATION_LANDSCAPE;
		 } },
		{ "video driver", "[rendering]\n\nquality/driver/driver_name=2\n", {}, [](const MainOptions &o) {
			 return o.video_driver == "GLES3";
		 } },
		{ "render thread model", "[rendering]\n\nthreads/thread_model=\"separate\"\n", {}, [](const MainOptions &o) {
			 // As text, "separate" is fine for the command line option, where it gives 2. The
			 // setting holds a number, so here the default mode 1 stays.
			 return o.render_thread_mode == 1;
		 } },
		{ "physics steps", "[physics]\n\ncommon/physics_fps=\"fast\"\n", {}, [](const MainOptions &o) {
			 return Engine::get_singleton()->get_iterations_per_second() == 60;
		 } },
		{ "jitter fix", "[physics]\n\ncommon/physics_jitter_fix=\"none\"\n", {}, [](const MainOptions &o) {
			 // 0.5 has an exact binary form, so comparing with == is sound here.
			 return Engine::get_singleton()->get_physics_jitter_fix() == 0.5f;
		 } },
		{ "low-processor sleep", "[application]\n\nrun/low_processor_mode_sleep_usec=\"long\"\n", {}, [](const MainOptions &o) {
			 return OS::get_singleton()->get_low_processor_usage_mode_sleep_usec() == 8000;
		 } },
		{ "the kept value", "window/size/width=\"wide\"\n", {}, [](const MainOptions &o) {
			 // The default serves start-up only: the project's own value is still stored as
			 // written.
			 return ProjectSettings::get_singleton()->get_setting("display/window/size/width") == Variant("wide");
		 } },
	};
	for (const SetupCase &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write("project.tandu", "config_version=4\n\n[application]\n\nrun/main_scene=\"res://main.tscn\"\n\n[display]\n\n" + c.settings);
		EXPECT_EXIT(run_phase_one({ "--path", dir.path() }, c.check), ::testing::ExitedWithCode(0), "");
	}
}

} // namespace
