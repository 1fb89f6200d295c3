#pragma once

#include "core/list.h"
#include "core/math/vector2.h"
#include "core/os/os.h"
#include "core/ustring.h"
#include "core/vector.h"

// What the command line asks of start-up.
//
// The first block is the start-up state that outlives the parse: the window
// request and options, the timing switches and the driver choices, read by
// the later start-up phases and the frame loop. The second block holds the
// working values that only phase one uses after the parse (the project to
// open, the debugger to make, the drivers asked for by name).
//
// parse walks the argument list once. Options that act at once (verbose, no
// window, time scale, crash handler, the working directory of --path and of
// a project-file argument) change the OS and Engine singletons during the
// walk; the rest only record values here.
struct MainOptions {
	// Start-up state.
	OS::VideoMode video_mode;
	bool init_fullscreen = false;
	bool init_maximized = false;
	bool init_windowed = false;
	bool init_always_on_top = false;
	bool init_use_custom_pos = false;
	Vector2 init_custom_pos;
	bool force_lowdpi = false;
	bool use_debug_profiler = false;
	int32_t frame_delay = 0;
	bool disable_render_loop = false;
	bool print_fps = false;
	// Forced frames per second; -1 for none.
	int32_t fixed_fps = -1;
	int32_t video_driver_idx = -1;
	int32_t audio_driver_idx = -1;
	int64_t allow_focus_steal_pid = 0;
	bool auto_quit = false;
	bool show_help = false;
	String locale;

	// Working values of phase one.
	List<String> game_args;
	String video_driver;
	String audio_driver;
	String project_path = ".";
	String main_pack;
	String remote_fs;
	String remote_fs_password;
	// "local", "remote" or empty for no debugger.
	String debug_mode;
	String debug_host;
	Vector<String> breakpoints;
	bool upwards = false;
	bool quiet = false;
	// 0 unsafe, 1 safe, 2 separate; -1 to take the project setting.
	int render_thread_mode = -1;
	bool window_size_forced = false;

	// The process arguments after the executable path, decoded from UTF-8;
	// control characters are trimmed from both ends of each and "%20"
	// becomes a space, which is how an argument carries spaces.
	static List<String> prepare_arguments(int p_argc, char *p_argv[]);

	// The host and port of a --remote-fs address, "<host>[:<port>]": the
	// port is read whole and held to 0..65536, so one past the 16-bit range
	// stays out of it (the connection refuses it) instead of wrapping onto
	// another port; p_default_port without one.
	static void split_remote_fs(const String &p_address, int p_default_port, String &r_host, int &r_port);

	// Walks the options; the first match of each argument wins and an
	// option's value is the next argument, whatever it looks like. A missing
	// or malformed value prints its message; then, and for the help and the
	// version, the result is ERR_INVALID_PARAMETER (start-up stops).
	Error parse(const List<String> &p_args);
};
