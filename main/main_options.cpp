/*
 * Turns the process arguments into start-up state: one pass decodes and tidies them, a second
 * walks the list and records each recognised option. Most options only fill fields of MainOptions
 * for later phases, but some act at once on the OS or Engine singleton or change the working
 * directory, so those objects must exist before parsing. Options are handled in the order given,
 * so when one is repeated the last value usually stands. Parsing stops at the first bad option,
 * and what earlier options did is not undone.
 */
#include "main/main_options.h"

#include "core/engine.h"
#include "core/print_string.h"
#include "main/main.h"

// Gives parse its list, in the original order. Escapes are stripped and "%20" becomes a space in
// every argument, values included, so "My%20Game" arrives as "My Game".
List<String> MainOptions::prepare_arguments(int p_argc, char *p_argv[]) {
	List<String> args;
	for (int i = 0; i < p_argc; i++) {
		args.push_back(String::utf8(p_argv[i]));
	}
	for (List<String>::Element *E = args.front(); E; E = E->next()) {
		E->get() = E->get().strip_escapes().replace("%20", " ");
	}
	return args;
}

namespace {

// Changes the working directory to p_dir; when that fails, p_dir becomes the
// project path instead.
void change_to_project_dir(const String &p_dir, String &r_project_path) {
	// On success r_project_path is left alone, so a value from an earlier failed change remains.
	if (OS::get_singleton()->set_cwd(p_dir) != OK) {
		r_project_path = p_dir;
	}
}

} // namespace

void MainOptions::split_remote_fs(const String &p_address, int p_default_port, String &r_host, int &r_port) {
	// The defaults are written first, so an address without a colon returns with the whole text as
	// host and p_default_port as port. "files:6010" gives host "files" and port 6010.
	r_host = p_address;
	r_port = p_default_port;
	if (p_address.find(":") == -1) {
		return;
	}
	const int64_t port = p_address.get_slicec(':', 1).to_int64();
	r_port = int(CLAMP(port, int64_t(0), int64_t(65536)));
	r_host = p_address.get_slicec(':', 0);
}

// Returns OK only when the whole list was read. Help and version requests also end with
// ERR_INVALID_PARAMETER, so an error here does not always mean bad input.
Error MainOptions::parse(const List<String> &p_args) {
	OS *os = OS::get_singleton();
	const List<String>::Element *I = p_args.front();
	// The value of the option at I, or null (after its message) when the
	// option is the last argument.
	auto value_of = [&I](const char *p_missing) -> const List<String>::Element * {
		if (!I->next()) {
			OS::get_singleton()->print("%s", p_missing);
		}
		return I->next();
	};

	while (I) {
		const String &arg = I->get();
		const List<String>::Element *N = nullptr; // The consumed value, if any.

		if (arg == "-h" || arg == "--help" || arg == "/?") {
			// This flag lets the caller tell a help request from a failure; the version text, by
			// contrast, is printed right here.
			show_help = true;
			return ERR_INVALID_PARAMETER;
		} else if (arg == "--version") {
			print_line(get_full_version_string());
			return ERR_INVALID_PARAMETER;
		} else if (arg == "--resolution") {
			N = value_of("Missing resolution argument, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			const String vm = N->get();
			if (vm.find("x") == -1) {
				os->print("Invalid resolution '%s', it should be e.g. '1280x720'.\n", vm.utf8().get_data());
				return ERR_INVALID_PARAMETER;
			}
			const int w = vm.get_slicec('x', 0).to_int();
			const int h = vm.get_slicec('x', 1).to_int();
			// Both numbers are checked before either is stored, so "0x720" is refused with
			// video_mode unchanged.
			if (w <= 0 || h <= 0) {
				os->print("Invalid resolution '%s', width and height must be above 0.\n", vm.utf8().get_data());
				return ERR_INVALID_PARAMETER;
			}
			video_mode.width = w;
			video_mode.height = h;
			window_size_forced = true;
		} else if (arg == "--position") {
			N = value_of("Missing position argument, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			const String vm = N->get();
			if (vm.find(",") == -1) {
				os->print("Invalid position '%s', it should be e.g. '80,128'.\n", vm.utf8().get_data());
				return ERR_INVALID_PARAMETER;
			}
			// Unlike a resolution, a position has no lower bound: "-1920,0" is accepted.
			init_custom_pos = Vector2(vm.get_slicec(',', 0).to_int(), vm.get_slicec(',', 1).to_int());
			init_use_custom_pos = true;
		} else if (arg == "-m" || arg == "--maximized") {
			init_maximized = true;
			video_mode.maximized = true;
		} else if (arg == "-w" || arg == "--windowed") {
			init_windowed = true;
		} else if (arg == "-t" || arg == "--always-on-top") {
			init_always_on_top = true;
		} else if (arg == "--profiling") {
			use_debug_profiler = true;
		} else if (arg == "--video-driver") {
			N = value_of("Missing video driver argument, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			video_driver = N->get();
		} else if (arg == "-l" || arg == "--language") {
			N = value_of("Missing language argument, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			locale = N->get();
		} else if (arg == "--low-dpi") {
			force_lowdpi = true;
		} else if (arg == "--remote-fs") {
			N = value_of("Missing remote filesystem address, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			remote_fs = N->get();
		} else if (arg == "--remote-fs-password") {
			N = value_of("Missing remote filesystem password, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			remote_fs_password = N->get();
		} else if (arg == "--render-thread") {
			N = value_of("Missing render thread mode argument, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			const String mode = N->get();
			// Any other word is consumed as the value but leaves render_thread_mode as it was.
			if (mode == "safe") {
				render_thread_mode = 1;
			} else if (mode == "unsafe") {
				render_thread_mode = 0;
			} else if (mode == "separate") {
				render_thread_mode = 2;
			}
		} else if (arg == "--audio-driver") {
			N = value_of("Missing audio driver argument, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			audio_driver = N->get();
		} else if (arg == "-f" || arg == "--fullscreen") {
			init_fullscreen = true;
		} else if (arg == "--no-window") {
			os->set_no_window_mode(true);
		} else if (arg == "--quiet") {
			quiet = true;
		} else if (arg == "-v" || arg == "--verbose") {
			os->set_stdout_verbose(true);
		} else if (arg == "--path") {
			N = value_of("Missing relative or absolute path, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			change_to_project_dir(N->get(), project_path);
		} else if (arg == "-u" || arg == "--upwards") {
			upwards = true;
		} else if (arg == "-q" || arg == "--quit") {
			auto_quit = true;
		} else if (arg.ends_with("project.tandu")) {
			// The later of the two separators wins, so mixed paths work.
			// "games/demo/project.tandu" has its last slash at index 10 and gives "games/demo"; a
			// bare file name has none and gives ".".
			const int sep = MAX(arg.find_last("/"), arg.find_last("\\"));
			change_to_project_dir(sep == -1 ? String(".") : arg.substr(0, sep), project_path);
		} else if (arg == "-b" || arg == "--breakpoints") {
			N = value_of("Missing list of breakpoints, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			breakpoints = N->get().split(",");
		} else if (arg == "--frame-delay") {
			N = value_of("Missing frame delay argument, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			frame_delay = N->get().to_int();
		} else if (arg == "--time-scale") {
			N = value_of("Missing time scale argument, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			// Kept in no field here: the scale goes straight to the engine.
			Engine::get_singleton()->set_time_scale(N->get().to_double());
		} else if (arg == "--main-pack") {
			N = value_of("Missing path to main pack file, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			main_pack = N->get();
		} else if (arg == "-d" || arg == "--debug") {
			// Shares debug_mode with --remote-debug, so the later of the two decides the mode;
			// debug_host keeps its value either way.
			debug_mode = "local";
		} else if (arg == "--remote-debug") {
			N = value_of("Missing remote debug host address, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			debug_mode = "remote";
			debug_host = N->get();
			// Only the presence of a colon is checked; the host and port are not examined here.
			if (debug_host.find(":") == -1) {
				os->print("Invalid debug host address, it should be of the form <host/IP>:<port>.\n");
				return ERR_INVALID_PARAMETER;
			}
		} else if (arg == "--allow_focus_steal_pid") {
			N = value_of("Missing editor PID argument, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			allow_focus_steal_pid = N->get().to_int64();
		} else if (arg == "--disable-render-loop") {
			disable_render_loop = true;
		} else if (arg == "--fixed-fps") {
			N = value_of("Missing fixed-fps argument, aborting.\n");
			if (!N) {
				return ERR_INVALID_PARAMETER;
			}
			fixed_fps = N->get().to_int();
		} else if (arg == "--print-fps") {
			print_fps = true;
		} else if (arg == "--disable-crash-handler") {
			os->disable_crash_handler();
		} else {
			// An unknown option is no error. It is kept in order for the game, and the argument
			// after it is still parsed by itself: "--foo --quit" stores "--foo" and sets
			// auto_quit.
			game_args.push_back(arg);
		}

		// Steps past a consumed value so that it is not read as an option. With "--language fr
		// --quiet", N is at "fr" and the loop goes on at "--quiet".
		I = N ? N->next() : I->next();
	}
	return OK;
}
