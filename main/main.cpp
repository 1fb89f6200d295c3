#include "main/main.h"

#include "core/bind/thread_bind.h"
#include "core/class_db.h"
#include "core/engine.h"
#include "core/error_macros.h"
#include "core/input_map.h"
#include "core/io/file_access_network.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/io/image_loader.h"
#include "core/io/logger.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stream_peer_ssl.h"
#include "core/math/math_funcs.h"
#include "core/message_queue.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "core/project_run_warnings.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "core/script_debugger_local.h"
#include "core/script_debugger_remote.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "core/version.h"
#include "drivers/register_driver_types.h"
#include "main/app_icon.gen.h"
#include "main/boot_splash.gen.h"
#include "main/input_default.h"
#include "main/main_options.h"
#include "main/main_timer_sync.h"
#include "main/performance.h"
#include "modules/register_module_types.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/texture.h"
#include "servers/arvr_server.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_2d_server_manager.h"
#include "servers/physics/physics_server_wrap_mt.h"
#include "servers/physics_server.h"
#include "servers/register_server_types.h"
#include "servers/visual_server.h"

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

// The start-up state: what the command line and the settings decided.
static MainOptions options;
static Main::PlatformHooks platform_hooks;
static MainTimerSync main_timer_sync;
static Color boot_splash_bg_color = Color::html("#232323");

// Made by phase one.
static Engine *engine = nullptr;
static ProjectSettings *globals = nullptr;
static InputMap *input_map = nullptr;
static TranslationServer *translation_server = nullptr;
static PackedData *packed_data = nullptr;
static ZipArchive *zip_packed_data = nullptr;
static FileAccessNetworkClient *file_access_network_client = nullptr;
static ScriptDebugger *script_debugger = nullptr;
static MessageQueue *message_queue = nullptr;

static Performance *performance = nullptr;

// Made by phase two.
static AudioServer *audio_server = nullptr;
static ARVRServer *arvr_server = nullptr;
static PhysicsServer *physics_server = nullptr;
static Physics2DServer *physics_2d_server = nullptr;

// Set when phase two has completed; phase three and the shutdown need it.
static bool _start_success = false;
// Set by a cleanup that ends the process in a run that frees nothing for a
// report (see end_process).
static bool _exit_handlers_only_free = false;

// The address and thread checkers report leaks and races from exit handlers
// (GCC names them by macro, Clang by feature).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
static const bool SANITIZER_CHECKS_AT_EXIT = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
static const bool SANITIZER_CHECKS_AT_EXIT = true;
#else
static const bool SANITIZER_CHECKS_AT_EXIT = false;
#endif
#else
static const bool SANITIZER_CHECKS_AT_EXIT = false;
#endif

// Longest physics step and idle phase since the last statistics, in
// microseconds.
static uint64_t physics_process_max = 0;
static uint64_t idle_process_max = 0;

int Main::iterating = 0;
bool Main::force_redraw_requested = false;
uint32_t Main::frame = 0;
uint32_t Main::frames = 0;
uint64_t Main::last_ticks = 0;
uint64_t Main::target_ticks = 0;

String get_full_version_string() {
	String hash = String(VERSION_HASH);
	if (hash.length() != 0) {
		hash = "." + hash.left(7);
	}
	return String(VERSION_FULL_CONFIG) + hash;
}

void Main::set_platform_hooks(const PlatformHooks &p_hooks) {
	platform_hooks = p_hooks;
}

MainOptions &Main::get_options() {
	return options;
}

void Main::reset_frame_state() {
	iterating = 0;
	force_redraw_requested = false;
	frame = 0;
	frames = 0;
	last_ticks = 0;
	target_ticks = 0;
	physics_process_max = 0;
	idle_process_max = 0;
	main_timer_sync = MainTimerSync();
	main_timer_sync.init(OS::get_singleton()->get_ticks_usec());
}

void Main::print_help(const char *p_binary) {
	OS *os = OS::get_singleton();
	print_line(String(VERSION_NAME) + " v" + get_full_version_string() + " - " + String(VERSION_WEBSITE));
	os->print("Free and open source software under the terms of the MIT license.\n");
	os->print("(c) the Tandu Engine contributors.\n");
	os->print("\n");
	os->print("Usage: %s [options] [path to scene or 'project.tandu' file]\n", p_binary);
	os->print("\n");

	os->print("General options:\n");
	os->print("  -h, --help                       Display this help message.\n");
	os->print("  --version                        Display the version string.\n");
	os->print("  -v, --verbose                    Use verbose stdout mode.\n");
	os->print("  --quiet                          Quiet mode, silences stdout messages. Errors are still displayed.\n");
	os->print("\n");

	os->print("Run options:\n");
	os->print("  -q, --quit                       Quit after the first iteration.\n");
	os->print("  -l, --language <locale>          Use a specific locale (<locale> being a two-letter code).\n");
	os->print("  --path <directory>               Path to a project (<directory> must contain a 'project.tandu' file).\n");
	os->print("  -u, --upwards                    Scan folders upwards for project.tandu file.\n");
	os->print("  --main-pack <file>               Path to a pack (.pck) file to load.\n");
	os->print("  --render-thread <mode>           Render thread mode ('unsafe', 'safe', 'separate').\n");
	os->print("  --remote-fs <address>            Remote filesystem (<host/IP>[:<port>] address).\n");
	os->print("  --remote-fs-password <password>  Password for remote filesystem.\n");
	os->print("  --audio-driver <driver>          Audio driver (");
	for (int i = 0; i < os->get_audio_driver_count(); i++) {
		if (i != 0) {
			os->print(", ");
		}
		os->print("'%s'", os->get_audio_driver_name(i));
	}
	os->print(").\n");
	os->print("  --video-driver <driver>          Video driver (");
	for (int i = 0; i < os->get_video_driver_count(); i++) {
		if (i != 0) {
			os->print(", ");
		}
		os->print("'%s'", os->get_video_driver_name(i));
	}
	os->print(").\n");
	os->print("\n");

	os->print("Display options:\n");
	os->print("  -f, --fullscreen                 Request fullscreen mode.\n");
	os->print("  -m, --maximized                  Request a maximized window.\n");
	os->print("  -w, --windowed                   Request windowed mode.\n");
	os->print("  -t, --always-on-top              Request an always-on-top window.\n");
	os->print("  --resolution <W>x<H>             Request window resolution.\n");
	os->print("  --position <X>,<Y>               Request window position.\n");
	os->print("  --low-dpi                        Force low-DPI mode (macOS and Windows only).\n");
	os->print("  --no-window                      Disable window creation (Windows only). Useful together with --script.\n");
	os->print("\n");

	os->print("Debug options:\n");
	os->print("  -d, --debug                      Debug (local stdout debugger).\n");
	os->print("  -b, --breakpoints                Breakpoint list as source::line comma-separated pairs, no spaces (use %%20 instead).\n");
	os->print("  --profiling                      Enable profiling in the script debugger.\n");
	os->print("  --remote-debug <address>         Remote debug (<host/IP>:<port> address).\n");
	os->print("  --frame-delay <ms>               Simulate high CPU load (delay each frame by <ms> milliseconds).\n");
	os->print("  --time-scale <scale>             Force time scale (higher values are faster, 1.0 is normal speed).\n");
	os->print("  --disable-render-loop            Disable render loop so rendering only occurs when called explicitly from script.\n");
	os->print("  --disable-crash-handler          Disable crash handler when supported by the platform code.\n");
	os->print("  --fixed-fps <fps>                Force a fixed number of frames per second. This setting disables real-time synchronization.\n");
	os->print("  --print-fps                      Print the frames per second to the stdout.\n");
	os->print("\n");

	os->print("Standalone tools:\n");
	os->print("  -s, --script <script>            Run a script.\n");
	os->print("  --check-only                     Only parse for errors and quit (use with --script).\n");
}

namespace {

float usec_to_sec(uint64_t p_usec) {
	return p_usec / 1000000.0f;
}

// A setting as start-up takes it (its default when the project gives a value
// of another kind); nil without a project (a frame run outside start-up, as by the platform's
// own tests).
Variant global_get(const String &p_name) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	return ps ? ps->get_typed_setting(p_name) : Variant();
}

// Defines a setting with its default and an editor range hint.
Variant global_def_range(const String &p_name, const Variant &p_default, const String &p_range) {
	Variant value = GLOBAL_DEF(p_name, p_default);
	ProjectSettings::get_singleton()->set_custom_property_info(p_name, PropertyInfo(p_default.get_type(), p_name, PROPERTY_HINT_RANGE, p_range));
	return value;
}

} // namespace

// Whether the file ends as a pack appended to it does (its magic last): a
// game shipped as one file, which start-up reads only through --main-pack.
static bool _carries_pack(const String &p_path) {
	FileAccessOwner f(FileAccess::open(p_path, FileAccess::READ));
	if (!f || f->get_len() < 4) {
		return false;
	}
	f->seek(f->get_len() - 4);
	return f->get_32() == PACK_HEADER_MAGIC;
}

// The first pack start-up looks for when given neither a pack nor a
// project, named after the executable, that is there; empty when none is.
static String _pack_named_after(const String &p_executable) {
	if (p_executable.empty()) {
		return String();
	}
	const String file = p_executable.get_file();
	const String candidates[] = { p_executable.get_base_dir().plus_file(file.get_basename() + ".pck"), p_executable.get_base_dir().plus_file(file + ".pck"), file.get_basename() + ".pck", file + ".pck" };
	for (const String &candidate : candidates) {
		if (FileAccess::exists(candidate)) {
			return candidate;
		}
	}
	return String();
}

// The message when no project could be loaded: the line games and tools
// know, naming the path that was used (".", the folder --path changed to,
// unless it could not be entered), then on a line of its own what was tried
// and why it failed.
static String _game_data_error(const MainOptions &p_options, Error p_err) {
	const String text = "Error: Could not load game data at path '" + p_options.project_path + "'. Is the .pck file missing?\n";
	if (p_options.main_pack != "") {
		String cause;
		if (!FileAccess::exists(p_options.main_pack)) {
			cause = "the file does not exist";
		} else if (p_err == ERR_CANT_OPEN) {
			cause = "it is not a pack this engine reads";
		} else if (p_err == ERR_FILE_NOT_FOUND || p_err == ERR_FILE_CANT_OPEN) {
			cause = "it holds no project.tandu or project.binary";
		} else {
			cause = "its project file could not be read";
		}
		return text + "The pack '" + p_options.main_pack + "': " + cause + ".\n";
	}
	const String executable = OS::get_singleton()->get_executable_path();
	String cause;
	if (p_err == ERR_CANT_OPEN) {
		cause = "The directory can't be opened";
	} else if (p_err == ERR_FILE_NOT_FOUND || p_err == ERR_FILE_CANT_OPEN) {
		const String beside = _pack_named_after(executable);
		if (beside.empty()) {
			cause = "No project.tandu or project.binary there, and no .pck file beside the executable";
		} else if (ProjectSettings::get_singleton()->is_using_datapack()) {
			cause = "The pack '" + beside + "' beside the executable holds no project.tandu or project.binary";
		} else {
			cause = "No project.tandu or project.binary there, and the pack '" + beside + "' beside the executable is not one this engine reads";
		}
	} else {
		cause = "Its project file could not be read";
	}
	String why = cause + ".";
	if (p_err != ERR_CANT_OPEN && !executable.empty() && _carries_pack(executable)) {
		const String name = executable.get_file();
		why += " The executable " + name + " carries its game: run it from its folder as './" + name + " --main-pack " + name + "'.";
	}
	// A folder named without --path is taken as an argument for the game.
	for (const List<String>::Element *E = p_options.game_args.front(); E; E = E->next()) {
		if (DirAccess::exists(E->get())) {
			why += " To run the project in '" + E->get() + "', give --path " + E->get() + ".";
			break;
		}
	}
	return text + why + "\n";
}

Error Main::setup(const char *p_execpath, int p_argc, char *p_argv[], bool p_second_phase) {
	RID_OwnerBase::init_rid();

	OS::get_singleton()->initialize_core();

	engine = memnew(Engine);

	ClassDB::init();
	register_core_types();
	register_core_driver_types();

	Thread::_main_thread_id = Thread::get_caller_id();

	globals = memnew(ProjectSettings);
	input_map = memnew(InputMap);

	register_core_settings();

	translation_server = memnew(TranslationServer);
	performance = memnew(Performance);
	ClassDB::register_class<Performance>();
	engine->add_singleton(Engine::Singleton("Performance", performance));

	GLOBAL_DEF("debug/settings/crash_handler/message", String("Please include this when reporting the bug on " VERSION_WEBSITE "/issues"));

	MainOptions &o = options;
	o = MainOptions();
	List<String> args = MainOptions::prepare_arguments(p_argc, p_argv);

	packed_data = PackedData::get_singleton();
	if (!packed_data) {
		packed_data = memnew(PackedData);
	}
	zip_packed_data = ZipArchive::get_singleton();
	if (!zip_packed_data) {
		zip_packed_data = memnew(ZipArchive);
	}
	packed_data->add_pack_source(zip_packed_data);

	Error err = o.parse(args);
	if (err != OK) {
		goto error;
	}

	FileAccessNetwork::configure();

	if (o.remote_fs != "") {
		int port = 0;
		String host;
		MainOptions::split_remote_fs(o.remote_fs, 6010, host, port);
		file_access_network_client = memnew(FileAccessNetworkClient);
		if (file_access_network_client->connect(host, port, o.remote_fs_password) != OK) {
			OS::get_singleton()->printerr("Could not connect to remotefs: %s:%i.\n", host.utf8().get_data(), port);
			goto error;
		}
		FileAccess::make_default<FileAccessNetwork>(FileAccess::ACCESS_RESOURCES);
	}

	err = globals->setup(o.project_path, o.main_pack, o.upwards);
	if (err != OK) {
		const String message = _game_data_error(o, err);
		OS::get_singleton()->print("%s", message.ascii().get_data());
		// Printed already: where no box can be shown, nothing more.
		OS::get_singleton()->show_alert_box(message);
		goto error;
	}
	// A project run from its directory is one being made: its developer is
	// told about likely mistakes; an exported game (a pack) is not. Both
	// tell an error the game makes every frame once.
	ProjectRunWarnings::start_run(globals->is_using_datapack());

	global_def_range("memory/limits/multithreaded_server/rid_pool_prealloc", 60, "0,500,1");
	global_def_range("network/limits/debugger_stdout/max_chars_per_second", 2048, "0, 4096, 1, or_greater");
	global_def_range("network/limits/debugger_stdout/max_messages_per_frame", 10, "0, 20, 1, or_greater");
	global_def_range("network/limits/debugger_stdout/max_errors_per_frame", 10, "0, 20, 1, or_greater");

	if (o.debug_mode == "remote") {
		ScriptDebuggerRemote *remote = memnew(ScriptDebuggerRemote);
		int debug_port = 6007;
		String debug_host = o.debug_host;
		if (debug_host.find(":") != -1) {
			const int sep = debug_host.find_last(":");
			// Read whole, so that a port past 32 bits is refused as out of
			// range instead of wrapping onto another port.
			const int64_t port = debug_host.substr(sep + 1, debug_host.length()).to_int64();
			debug_port = int(CLAMP(port, int64_t(0), int64_t(65536)));
			debug_host = debug_host.substr(0, sep);
		}
		if (remote->connect_to_host(debug_host, debug_port) == OK) {
			script_debugger = remote;
		} else {
			memdelete(remote);
		}
	} else if (o.debug_mode == "local") {
		script_debugger = memnew(ScriptDebuggerLocal);
		OS::get_singleton()->initialize_debugging();
	}
	if (script_debugger) {
		for (int i = 0; i < o.breakpoints.size(); i++) {
			const String bp = o.breakpoints[i];
			const int sp = bp.find_last(":");
			CONTINUE_IF(sp == -1);
			int line = 0;
			if (!ScriptDebugger::read_number(bp.substr(sp + 1, bp.length()), line)) {
				REPORT_ERROR("Breakpoint \"" + bp + "\" is refused: its line is outside " + itos(INT32_MIN) + " to " + itos(INT32_MAX) + ".");
				continue;
			}
			script_debugger->insert_breakpoint(line, bp.substr(0, sp));
		}
	}

	GLOBAL_DEF("logging/file_logging/enable_file_logging", false);
	GLOBAL_DEF("logging/file_logging/log_path", "user://logs/log.txt");
	global_def_range("logging/file_logging/max_log_files", 10, "0,20,1,or_greater");
	{
		FileAccess *user_access = FileAccess::create(FileAccess::ACCESS_USERDATA);
		if (user_access) {
			memdelete(user_access);
			if (global_get("logging/file_logging/enable_file_logging")) {
				// The platform makes the user data directory later in the
				// start-up; the log's own folders are made inside it.
				OS::get_singleton()->_ensure_user_data_dir();
				const String base_path = global_get("logging/file_logging/log_path");
				const int max_files = global_get("logging/file_logging/max_log_files");
				OS::get_singleton()->add_logger(memnew(RotatedFileLogger(base_path, max_files)));
			}
		}
	}

	if (o.game_args.size() == 0) {
		const String main_scene = GLOBAL_DEF("application/run/main_scene", "");
		if (main_scene == "") {
			String where = "the project file";
			const String project_file = globals->get_resource_path().plus_file("project.tandu");
			if (!globals->is_using_datapack() && FileAccess::exists(project_file)) {
				where = project_file;
			}
			OS::get_singleton()->print("Error: Can't run project: no main scene defined.\n");
			OS::get_singleton()->print("%s", ("Set application/run/main_scene in " + where + " to the scene to run.\n").utf8().get_data());
			goto error;
		}
	}
	if (p_second_phase && platform_hooks.start_up_goes_on) {
		platform_hooks.start_up_goes_on();
	}

	input_map->load_from_globals();

	if (global_get("application/run/disable_stderr")) {
		_print_error_enabled = false;
	}
	if (o.quiet || global_get("application/run/disable_stdout")) {
		_print_line_enabled = false;
	}

	OS::get_singleton()->set_cmdline(p_execpath, o.game_args);

	{
		ProjectSettings *ps = ProjectSettings::get_singleton();
		const String driver_setting = "rendering/quality/driver/driver_name";
		GLOBAL_DEF(driver_setting, "GLES3");
		ps->set_custom_property_info(driver_setting, PropertyInfo(Variant::STRING, driver_setting, PROPERTY_HINT_ENUM, "GLES2,GLES3"));
		if (o.video_driver == "") {
			o.video_driver = global_get(driver_setting);
		}
		GLOBAL_DEF("rendering/quality/driver/fallback_to_gles2", false);
		GLOBAL_DEF("rendering/quality/2d/gles2_use_nvidia_rect_flicker_workaround", false);

		OS::VideoMode &vm = o.video_mode;
		global_def_range("display/window/size/width", vm.width, "0,7680,or_greater");
		global_def_range("display/window/size/height", vm.height, "0,4320,or_greater");
		GLOBAL_DEF("display/window/size/resizable", vm.resizable);
		GLOBAL_DEF("display/window/size/borderless", vm.borderless_window);
		GLOBAL_DEF("display/window/size/fullscreen", vm.fullscreen);
		GLOBAL_DEF("display/window/size/always_on_top", vm.always_on_top);
		global_def_range("display/window/size/test_width", 0, "0,7680,or_greater");
		global_def_range("display/window/size/test_height", 0, "0,4320,or_greater");
		if (!o.window_size_forced) {
			vm.width = global_get("display/window/size/width");
			vm.height = global_get("display/window/size/height");
			if (globals->has_setting("display/window/size/test_width") && globals->has_setting("display/window/size/test_height")) {
				const int test_width = global_get("display/window/size/test_width");
				const int test_height = global_get("display/window/size/test_height");
				if (test_width > 0 && test_height > 0) {
					vm.width = test_width;
					vm.height = test_height;
				}
			}
		}
		vm.resizable = global_get("display/window/size/resizable");
		vm.borderless_window = global_get("display/window/size/borderless");
		vm.fullscreen = global_get("display/window/size/fullscreen");
		vm.always_on_top = global_get("display/window/size/always_on_top");

		OS *os = OS::get_singleton();
		if (!o.force_lowdpi) {
			os->_allow_hidpi = GLOBAL_DEF("display/window/dpi/allow_hidpi", false);
		}
		vm.use_vsync = GLOBAL_DEF("display/window/vsync/use_vsync", true);
		os->_use_vsync = vm.use_vsync;
		os->_allow_layered = GLOBAL_DEF("display/window/per_pixel_transparency/allowed", false);
		vm.layered = GLOBAL_DEF("display/window/per_pixel_transparency/enabled", false);
		vm.layered_splash = GLOBAL_DEF("display/window/per_pixel_transparency/splash", false);

		GLOBAL_DEF("rendering/quality/intended_usage/framebuffer_allocation", 2);
		GLOBAL_DEF("rendering/quality/intended_usage/framebuffer_allocation.mobile", 3);

		engine->use_pixel_snap = GLOBAL_DEF("rendering/quality/2d/use_pixel_snap", false);
		os->_keep_screen_on = GLOBAL_DEF("display/window/energy_saving/keep_screen_on", true);

		if (o.render_thread_mode == -1) {
			o.render_thread_mode = GLOBAL_DEF("rendering/threads/thread_model", 1);
		}
		if (o.render_thread_mode >= 0 && o.render_thread_mode <= 2) {
			os->_render_thread_mode = o.render_thread_mode;
		}

		o.video_driver_idx = 0;
		for (int i = 0; i < os->get_video_driver_count(); i++) {
			if (o.video_driver == os->get_video_driver_name(i)) {
				o.video_driver_idx = i;
				break;
			}
		}

		if (o.audio_driver == "") {
			o.audio_driver = GLOBAL_DEF_RST("audio/driver", os->get_audio_driver_count() > 0 ? String(os->get_audio_driver_name(0)) : String());
		}
		o.audio_driver_idx = -1;
		for (int i = 0; i < os->get_audio_driver_count(); i++) {
			if (o.audio_driver == os->get_audio_driver_name(i)) {
				o.audio_driver_idx = i;
				break;
			}
		}
		if (o.audio_driver_idx < 0) {
			os->alert("Invalid Audio Driver: " + o.audio_driver);
			o.audio_driver_idx = 0;
		}

		const String orientation = GLOBAL_DEF("display/window/handheld/orientation", "landscape");
		OS::ScreenOrientation screen_orientation = OS::SCREEN_ORIENTATION_LANDSCAPE;
		if (orientation == "portrait") {
			screen_orientation = OS::SCREEN_ORIENTATION_PORTRAIT;
		} else if (orientation == "reverse_landscape") {
			screen_orientation = OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE;
		} else if (orientation == "reverse_portrait") {
			screen_orientation = OS::SCREEN_ORIENTATION_REVERSE_PORTRAIT;
		} else if (orientation == "sensor_landscape") {
			screen_orientation = OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE;
		} else if (orientation == "sensor_portrait") {
			screen_orientation = OS::SCREEN_ORIENTATION_SENSOR_PORTRAIT;
		} else if (orientation == "sensor") {
			screen_orientation = OS::SCREEN_ORIENTATION_SENSOR;
		}
		os->set_screen_orientation(screen_orientation);

		engine->set_iterations_per_second(GLOBAL_DEF("physics/common/physics_fps", 60));
		engine->set_physics_jitter_fix(GLOBAL_DEF("physics/common/physics_jitter_fix", 0.5));
		engine->set_target_fps(global_def_range("debug/settings/fps/force_fps", 0, "0,120,1,or_greater"));
		GLOBAL_DEF("debug/settings/stdout/print_fps", false);

		if (!os->_verbose_stdout) {
			os->_verbose_stdout = GLOBAL_DEF("debug/settings/stdout/verbose_stdout", false);
		}

		if (o.frame_delay == 0) {
			o.frame_delay = global_def_range("application/run/frame_delay_msec", 0, "0,100,1,or_greater");
		}

		os->set_low_processor_usage_mode(GLOBAL_DEF("application/run/low_processor_mode", false));
		os->set_low_processor_usage_mode_sleep_usec(global_def_range("application/run/low_processor_mode_sleep_usec", 8000, "0,33200,1,or_greater"));

		// The engine keeps the delay unsigned: a negative one would become a
		// sleep of weeks, so it counts as none.
		engine->set_frame_delay(o.frame_delay > 0 ? uint32_t(o.frame_delay) : 0);
	}

	message_queue = memnew(MessageQueue);

	if (p_second_phase) {
		return setup2();
	}
	return OK;

error:
	ProjectRunWarnings::end_run();
	o.video_driver = "";
	o.audio_driver = "";
	o.project_path = "";
	args.clear();
	o.game_args.clear();

	if (o.show_help) {
		print_help(p_execpath);
	}

	if (performance) {
		memdelete(performance);
		performance = nullptr;
	}
	if (input_map) {
		memdelete(input_map);
		input_map = nullptr;
	}
	if (translation_server) {
		memdelete(translation_server);
		translation_server = nullptr;
	}
	if (globals) {
		memdelete(globals);
		globals = nullptr;
	}
	if (engine) {
		memdelete(engine);
		engine = nullptr;
	}
	if (script_debugger) {
		memdelete(script_debugger);
		script_debugger = nullptr;
	}
	if (packed_data) {
		memdelete(packed_data);
		packed_data = nullptr;
		zip_packed_data = nullptr;
	}
	if (file_access_network_client) {
		memdelete(file_access_network_client);
		file_access_network_client = nullptr;
	}

	unregister_core_driver_types();
	unregister_core_types();

	OS::get_singleton()->_cmdline.clear();

	if (message_queue) {
		memdelete(message_queue);
		message_queue = nullptr;
	}
	OS::get_singleton()->finalize_core();
	o.locale = "";

	return ERR_INVALID_PARAMETER;
}

// Creates the 3D and 2D physics servers: the engine the project names, else
// the registered engine of the highest priority.
static void initialize_physics() {
	physics_server = PhysicsServerManager::new_server(ProjectSettings::get_singleton()->get_setting(PhysicsServerManager::setting_property_name));
	if (!physics_server) {
		physics_server = PhysicsServerManager::new_default_server();
	}
	FAIL_IF(!physics_server);
	// The server is the main thread's; the wrapper brings other threads'
	// calls to it instead of letting them race it.
	physics_server = memnew(PhysicsServerWrapMT(physics_server));
	physics_server->init();

	physics_2d_server = Physics2DServerManager::new_server(ProjectSettings::get_singleton()->get_setting(Physics2DServerManager::setting_property_name));
	if (!physics_2d_server) {
		physics_2d_server = Physics2DServerManager::new_default_server();
	}
	FAIL_IF(!physics_2d_server);
	physics_2d_server->init();
}

static void finalize_physics() {
	if (physics_server) {
		physics_server->finish();
		memdelete(physics_server);
		physics_server = nullptr;
	}
	if (physics_2d_server) {
		physics_2d_server->finish();
		memdelete(physics_2d_server);
		physics_2d_server = nullptr;
	}
}

Error Main::setup2(uint64_t p_main_thread_id_override) {
	if (p_main_thread_id_override) {
		Thread::_main_thread_id = p_main_thread_id_override;
	}

	// The classes' records are pure work (no setting, message, server or
	// file): made while the main thread would wait for the driver, they leave
	// registration below only its own steps, in their order.
	if (platform_hooks.driver_starts_beside && platform_hooks.driver_starts_beside()) {
		set_up_server_classes();
		set_up_scene_classes();
	}

	OS *os = OS::get_singleton();
	MainOptions &o = options;
	Error err = os->initialize(o.video_mode, o.video_driver_idx, o.audio_driver_idx);
	if (err != OK) {
		return err;
	}

	if (o.init_use_custom_pos) {
		os->set_window_position(o.init_custom_pos);
	}

	audio_server = memnew(AudioServer);
	audio_server->init();
	arvr_server = memnew(ARVRServer);

	register_core_singletons();

	if (!o.init_windowed) {
		if (o.init_maximized) {
			os->set_window_maximized(true);
		} else if (o.init_fullscreen) {
			os->set_window_fullscreen(true);
		}
	}
	if (o.init_always_on_top) {
		os->set_window_always_on_top(true);
	}
	if (o.allow_focus_steal_pid) {
		os->enable_for_stealing_focus(o.allow_focus_steal_pid);
	}

	register_server_types();

	ProjectSettings *ps = ProjectSettings::get_singleton();
	DodazoRuzudu *rendering_server = DodazoRuzudu::get_singleton();
	{
		const Color clear = GLOBAL_DEF("rendering/environment/default_clear_color", Color(0.3, 0.3, 0.3));
		rendering_server->set_default_clear_color(clear);

		String boot_logo_path = GLOBAL_DEF("application/boot_splash/image", String());
		const bool boot_logo_scale = GLOBAL_DEF("application/boot_splash/fullsize", true);
		ps->set_custom_property_info("application/boot_splash/image", PropertyInfo(Variant::STRING, "application/boot_splash/image", PROPERTY_HINT_FILE, "*.png"));
		boot_logo_path = boot_logo_path.strip_edges();
		const Color boot_bg_color = GLOBAL_DEF("application/boot_splash/bg_color", boot_splash_bg_color);
		Ref<Image> boot_logo;
		if (boot_logo_path != "") {
			boot_logo.instance();
			if (ImageLoader::load_image(boot_logo_path, boot_logo) != OK) {
				REPORT_ERROR("Non-existing or invalid boot splash at: " + boot_logo_path + ". Loading default splash.");
				boot_logo.unref();
			}
		}
		if (boot_logo.is_valid()) {
			os->_msec_splash = os->get_ticks_msec();
			rendering_server->set_boot_image(boot_logo, boot_bg_color, boot_logo_scale);
		} else {
			// The built-in splash is never scaled.
			Ref<Image> splash = memnew(Image(boot_splash_png, sizeof(boot_splash_png)));
			rendering_server->set_default_clear_color(boot_bg_color);
			rendering_server->set_boot_image(splash, boot_bg_color, false);
		}

		rendering_server->set_default_clear_color(global_get("rendering/environment/default_clear_color"));
	}

	GLOBAL_DEF("application/config/icon", String());
	ps->set_custom_property_info("application/config/icon", PropertyInfo(Variant::STRING, "application/config/icon", PROPERTY_HINT_FILE, "*.png,*.webp"));

	InputDefault *id = Object::cast_to<InputDefault>(Input::get_singleton());
	if (id) {
		if (bool(GLOBAL_DEF("input_devices/pointing/emulate_touch_from_mouse", false)) && !os->has_touchscreen_ui_hint()) {
			id->set_emulate_touch_from_mouse(true);
		}
		id->set_emulate_mouse_from_touch(bool(GLOBAL_DEF("input_devices/pointing/emulate_mouse_from_touch", true)));
	}

	register_scene_types();

	GLOBAL_DEF("display/mouse_cursor/custom_image", String());
	GLOBAL_DEF("display/mouse_cursor/custom_image_hotspot", Vector2());
	GLOBAL_DEF("display/mouse_cursor/tooltip_position_offset", Point2(10, 10));
	ps->set_custom_property_info("display/mouse_cursor/custom_image", PropertyInfo(Variant::STRING, "display/mouse_cursor/custom_image", PROPERTY_HINT_FILE, "*.png,*.webp"));
	const String cursor_path = global_get("display/mouse_cursor/custom_image");
	if (cursor_path != "") {
		Ref<Texture> cursor = ResourceLoader::load(cursor_path);
		if (cursor.is_valid() && Input::get_singleton()) {
			const Vector2 hotspot = global_get("display/mouse_cursor/custom_image_hotspot");
			Input::get_singleton()->set_custom_mouse_cursor(cursor, Input::CURSOR_ARROW, hotspot);
		}
	}

	if (platform_hooks.register_apis) {
		platform_hooks.register_apis();
	}
	register_module_types();
	initialize_physics();
	register_server_singletons();
	register_driver_types();

	ScriptServer::init_languages();

	translation_server->setup();
	if (o.locale != "") {
		translation_server->set_locale(o.locale);
	}
	translation_server->load_translations();
	ResourceLoader::load_translation_remaps();
	ResourceLoader::load_path_remaps();
	audio_server->load_default_bus_layout();

	if (o.use_debug_profiler && script_debugger) {
		script_debugger->profiling_start();
	}

	_start_success = true;
	o.locale = String();

	ClassDB::set_current_api(ClassDB::API_NONE);
	print_verbose("CORE API HASH: " + String::num_uint64(ClassDB::get_api_hash(ClassDB::API_CORE)));
	print_verbose("EDITOR API HASH: " + String::num_uint64(ClassDB::get_api_hash(ClassDB::API_EDITOR)));

	return OK;
}

// The nodes the project loads with the game ("autoload/<name>" settings, a
// scene or a script path), added under the scene tree's root in their order.
// A "*" before the path also makes the node a global name in every script
// language; the names exist (as nil) before any autoload loads, so that
// autoloads can refer to one another.
static void add_autoloads(SceneTree *p_tree) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	List<String> settings;
	ps->get_keys_with_prefix("autoload/", &settings);

	for (List<String>::Element *E = settings.front(); E; E = E->next()) {
		const String &setting = E->get();
		const String name = setting.get_slicec('/', 1);
		const String path = ps->get_setting(setting);
		if (path.begins_with("*")) {
			for (int i = 0; i < ScriptServer::get_language_count(); i++) {
				ScriptServer::get_language(i)->add_global_constant(name, Variant());
			}
		}
	}

	List<Node *> to_add;
	for (List<String>::Element *E = settings.front(); E; E = E->next()) {
		const String &setting = E->get();
		const String name = setting.get_slicec('/', 1);
		String path = ps->get_setting(setting);
		const bool global_var = path.begins_with("*");
		if (global_var) {
			path = path.substr(1, path.length() - 1);
		}

		Ref<Resource> res = ResourceLoader::load(path);
		if (unlikely(res.is_null())) {
			// The failed check, then which autoload it was.
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String(_ERR_CONDITION_TEXT(res.is_null())) + " Continuing..: the autoload \"" + name + "\" (" + path + ") does not load.");
			continue;
		}

		Node *n = nullptr;
		Ref<PackedScene> scene_res = res;
		Ref<Script> script_res = res;
		if (scene_res.is_valid()) {
			n = scene_res->instance();
		}
		if (!n && script_res.is_valid()) {
			const StringName ibt = script_res->get_instance_base_type();
			const bool valid_type = ClassDB::is_parent_class(ibt, "Node");
			CONTINUE_IF(!valid_type);

			Object *obj = ClassDB::instance(ibt);
			CONTINUE_IF(obj == nullptr);

			n = Object::cast_to<Node>(obj);
			// Its script's _init may free it: the free waits for the
			// scope, and the autoload is left out.
			bool freed = false;
			{
				const Object::CallOutScope call_out(n);
				n->set_script(script_res.get_ref_ptr());
				freed = call_out.freed();
			}
			if (freed) {
				REPORT_ERROR("The autoload \"" + name + "\" (" + path + ") was freed by its script as it was made; it is left out.");
				continue;
			}
		}
		CONTINUE_IF(!n);

		n->set_name(name);
		if (global_var) {
			for (int i = 0; i < ScriptServer::get_language_count(); i++) {
				ScriptServer::get_language(i)->add_global_constant(name, n);
			}
		}
		to_add.push_back(n);
	}

	for (List<Node *>::Element *E = to_add.front(); E; E = E->next()) {
		p_tree->get_root()->add_child(E->get());
	}
}

// A scene path given on the command line as a project path: relative ones
// are made absolute through the working directory (unless the project runs
// from a pack, where they are res:// paths), then localised to res://.
static String project_path_of(const String &p_path) {
	String path = p_path.replace("\\", "/");
	const bool absolute = path.begins_with("res://") || (path.length() >= 2 && (path[0] == '/' || path[1] == ':'));
	if (!absolute) {
		if (ProjectSettings::get_singleton()->is_using_datapack()) {
			path = "res://" + path;
		} else {
			const int sep = path.find_last("/");
			if (sep == -1) {
				DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
				path = da->get_current_dir().plus_file(path);
				memdelete(da);
			} else {
				DirAccess *da = DirAccess::open(path.substr(0, sep));
				if (da) {
					path = da->get_current_dir().plus_file(path.substr(sep + 1, path.length()));
					memdelete(da);
				}
			}
		}
	}
	return ProjectSettings::get_singleton()->localize_path(path);
}

bool Main::start() {
	FAIL_IF_V(!_start_success, false);

	OS *os = OS::get_singleton();
	main_timer_sync.init(os->get_ticks_usec());

	String game_path;
	// Named by the project's main scene setting, not by the command line.
	bool game_path_from_setting = false;
	String script;
	String test;
	bool check_only = false;

	const List<String> args = os->get_cmdline_args();
	for (const List<String>::Element *E = args.front(); E; E = E->next()) {
		const String &arg = E->get();
		if (arg == "--check-only") {
			check_only = true;
		} else if (arg.length() && arg[0] != '-' && game_path == "") {
			game_path = arg;
		} else if (E->next()) {
			bool consumed = true;
			if (arg == "-s" || arg == "--script") {
				script = E->next()->get();
			} else if (arg == "--test") {
				test = E->next()->get();
			} else {
				consumed = false;
			}
			if (consumed) {
				E = E->next();
			}
		}
	}

	GLOBAL_DEF("editor/active", false);

	// The roots TLS streams trust: the project's certificate file, else the
	// built-in bundle, as the setting is now, before any game code runs;
	// loaded by the first stream made.
	StreamPeerSSL::load_project_certs_on_first_use();

	const String main_scene = GLOBAL_DEF("application/run/main_scene", "");
	if (script == "" && game_path == "" && main_scene != "") {
		// The project's own setting, unlike a path on the command line, may
		// only lead into the project or the user's data.
		game_path = ResourceLoader::confine_path(main_scene, "res://");
		game_path_from_setting = true;
		if (game_path.empty()) {
			REPORT_ERROR("Main scene '" + main_scene + "' is outside res:// and user://.");
			os->set_exit_code(1);
			return false;
		}
	}

	// Every failure below ends the process with exit status 1, so that a
	// game that cannot start is not taken for one that ran.
	MainLoop *main_loop = nullptr;
	String main_loop_type;
	if (test != "") {
		main_loop_type = "SceneTree";
	} else if (script != "") {
		Ref<Script> script_res = ResourceLoader::load(script);
		if (script_res.is_null()) {
			os->set_exit_code(1);
			FAIL_IF_V(script_res.is_null(), false);
		}
		if (check_only) {
			// A script that does not compile still loads (its errors were
			// reported as it did); the check must not pass it as clean.
			if (!script_res->is_valid()) {
				os->set_exit_code(1);
			}
			return false;
		}
		if (!script_res->can_instance()) {
			os->set_exit_code(1);
			return false;
		}
		const StringName instance_type = script_res->get_instance_base_type();
		Object *obj = ClassDB::instance(instance_type);
		MainLoop *script_loop = Object::cast_to<MainLoop>(obj);
		if (!script_loop) {
			if (obj) {
				memdelete(obj);
			}
			os->set_exit_code(1);
			FAIL_IF_V(!script_loop, false);
		}
		script_loop->set_init_script(script_res);
		main_loop = script_loop;
	} else {
		main_loop_type = GLOBAL_DEF("application/run/main_loop_type", "");
	}

	if (!main_loop && main_loop_type == "") {
		main_loop_type = "SceneTree";
	}

	if (!main_loop) {
		if (!ClassDB::class_exists(main_loop_type)) {
			os->alert("Error: MainLoop type doesn't exist: " + main_loop_type);
			os->set_exit_code(1);
			return false;
		}
		Object *ml = ClassDB::instance(main_loop_type);
		main_loop = Object::cast_to<MainLoop>(ml);
		if (!main_loop) {
			if (ml) {
				memdelete(ml);
			}
			os->set_exit_code(1);
			FAIL_NOW_V(false);
		}
	}

	bool has_icon = false;
	SceneTree *sml = Object::cast_to<SceneTree>(main_loop);
	if (sml) {
		ResourceLoader::add_custom_loaders();
		ResourceSaver::add_custom_savers();

		if (game_path != "" || script != "") {
			add_autoloads(sml);
		}

		GLOBAL_DEF("display/window/stretch/mode", "disabled");
		GLOBAL_DEF("display/window/stretch/aspect", "ignore");
		GLOBAL_DEF("display/window/stretch/shrink", 1.0);
		// Each through the typed read, as the window's size was read in
		// setup: a value of the wrong kind stretches as its default does.
		// The size keeps the defaults setup gave it (defining it again here
		// with 0 would make 0 its default).
		const String stretch_mode = global_get("display/window/stretch/mode");
		const String stretch_aspect = global_get("display/window/stretch/aspect");
		const Size2 stretch_size = Size2((int)global_get("display/window/size/width"), (int)global_get("display/window/size/height"));
		const real_t stretch_shrink = global_get("display/window/stretch/shrink");

		SceneTree::StretchMode sml_sm = SceneTree::STRETCH_MODE_DISABLED;
		if (stretch_mode == "2d") {
			sml_sm = SceneTree::STRETCH_MODE_2D;
		} else if (stretch_mode == "viewport") {
			sml_sm = SceneTree::STRETCH_MODE_VIEWPORT;
		}
		SceneTree::StretchAspect sml_aspect = SceneTree::STRETCH_ASPECT_IGNORE;
		if (stretch_aspect == "keep") {
			sml_aspect = SceneTree::STRETCH_ASPECT_KEEP;
		} else if (stretch_aspect == "keep_width") {
			sml_aspect = SceneTree::STRETCH_ASPECT_KEEP_WIDTH;
		} else if (stretch_aspect == "keep_height") {
			sml_aspect = SceneTree::STRETCH_ASPECT_KEEP_HEIGHT;
		} else if (stretch_aspect == "expand") {
			sml_aspect = SceneTree::STRETCH_ASPECT_EXPAND;
		}
		sml->set_screen_stretch(sml_sm, sml_aspect, stretch_size, stretch_shrink);

		sml->set_auto_accept_quit(GLOBAL_DEF("application/config/auto_accept_quit", true));
		sml->set_quit_on_go_back(GLOBAL_DEF("application/config/quit_on_go_back", true));

		const String app_name = global_get("application/config/name");
		os->set_window_title(TranslationServer::get_singleton()->translate(app_name));

		// The root viewport takes the project's rendering settings; the other
		// viewports keep their own.
		Viewport *root = sml->get_root();
		root->set_shadow_atlas_size(global_get("rendering/quality/shadow_atlas/size"));
		for (int quadrant = 0; quadrant < 4; quadrant++) {
			const int subdiv = global_get("rendering/quality/shadow_atlas/quadrant_" + itos(quadrant) + "_subdiv");
			root->set_shadow_atlas_quadrant_subdiv(quadrant, Viewport::ShadowAtlasQuadrantSubdiv(subdiv));
		}
		const int usage = global_get("rendering/quality/intended_usage/framebuffer_allocation");
		root->set_usage(Viewport::Usage(usage));
		root->set_snap_controls_to_pixels(GLOBAL_DEF("gui/common/snap_controls_to_pixels", true));
		sml->set_use_font_oversampling(GLOBAL_DEF("rendering/quality/dynamic_fonts/use_oversampling", true));

		if (game_path != "") {
			game_path = project_path_of(game_path);
			// The context is the engine (2); this platform ignores it.
			os->set_context(2);
		}

		// The project's TLS certificates were handed to the TLS layer above,
		// before any game code ran (load_project_certs_on_first_use).

		if (game_path != "") {
			// A missing scene is told once, here, rather than by each loader
			// that recognises its extension.
			const bool found = ResourceLoader::exists(game_path);
			Ref<Resource> loaded = found ? ResourceLoader::load(game_path) : Ref<Resource>();
			Ref<PackedScene> scenedata = loaded;
			Node *scene = scenedata.is_valid() ? scenedata->instance() : nullptr;
			if (!scene) {
				String cause;
				if (!found) {
					cause = "not found";
				} else if (loaded.is_null()) {
					cause = "it could not be loaded (see the errors above)";
				} else if (scenedata.is_null()) {
					cause = "not a scene but a " + loaded->get_class();
				} else {
					cause = "its nodes could not be made (see the errors above)";
				}
				String text = "Can't run the main scene '" + game_path + "': " + cause + ".";
				if (!found && game_path_from_setting) {
					text += " Set application/run/main_scene in the project file to a scene that exists.";
				}
				REPORT_ERROR(text);
				memdelete(main_loop);
				os->set_exit_code(1);
				return false;
			}
			sml->add_current_scene(scene);

			const String icon_path = global_get("application/config/icon");
			if (icon_path != "") {
				Ref<Image> icon;
				icon.instance();
				if (ImageLoader::load_image(icon_path, icon) == OK) {
					os->set_icon(icon);
					has_icon = true;
				}
			}
		}
	}

	if (!has_icon) {
		Ref<Image> icon = memnew(Image(app_icon_png, sizeof(app_icon_png)));
		os->set_icon(icon);
	}

	os->set_main_loop(main_loop);
	return true;
}

bool Main::iteration() {
	OS *os = OS::get_singleton();
	Engine *engine = Engine::get_singleton();
	MessageQueue *message_queue = MessageQueue::get_singleton();
	ScriptDebugger *script_debugger = ScriptDebugger::get_singleton();
	iterating++;

	const uint64_t ticks = os->get_ticks_usec();
	engine->frame_ticks.store(ticks, std::memory_order_relaxed);
	main_timer_sync.set_cpu_ticks_usec(ticks);
	main_timer_sync.set_fixed_fps(options.fixed_fps);

	const uint64_t ticks_elapsed = ticks - last_ticks;

	const int physics_fps = engine->get_iterations_per_second();
	const float frame_slice = 1.0f / physics_fps;
	const float time_scale = engine->get_time_scale();

	// A forced rate below 1 counts as none, here as in the timer: such a
	// frame keeps the step limit and the sleeps.
	const bool forced_rate = options.fixed_fps > 0;

	MainFrameTime advance = main_timer_sync.advance(frame_slice, physics_fps);
	double step = advance.idle_step;
	const double scaled_step = step * time_scale;

	engine->frame_step.store(float(step), std::memory_order_relaxed);

	frame += ticks_elapsed;
	last_ticks = ticks;

	// A slow frame does not snowball: at most 8 steps, and the idle step
	// gives up what the dropped steps would have covered.
	static const int max_physics_steps = 8;
	if (!forced_rate && advance.physics_steps > max_physics_steps) {
		step -= (advance.physics_steps - max_physics_steps) * frame_slice;
		advance.physics_steps = max_physics_steps;
	}

	bool quit = false;

	engine->in_physics_frame.store(true, std::memory_order_relaxed);
	const float physics_step = frame_slice * time_scale;
	uint64_t physics_process_ticks = 0;
	MainLoop *main_loop = os->get_main_loop();

	for (int iters = 0; iters < advance.physics_steps; ++iters) {
		// Each step is a call-out: what its handlers free is detached at
		// once and released as the step ends, so no engine code of the step
		// meets freed memory (Object::CallOutScope).
		const Object::CallOutScope physics_step_scope(main_loop);
		const uint64_t physics_begin = os->get_ticks_usec();

		if (physics_server) {
			physics_server->sync();
			physics_server->flush_queries();
		}
		if (physics_2d_server) {
			physics_2d_server->sync();
			physics_2d_server->flush_queries();
		}

		if (main_loop && main_loop->iteration(physics_step)) {
			quit = true;
			break;
		}

		message_queue->flush();

		if (physics_server) {
			physics_server->step(physics_step);
		}
		if (physics_2d_server) {
			physics_2d_server->end_sync();
			physics_2d_server->step(physics_step);
		}

		message_queue->flush();

		const uint64_t physics_time = os->get_ticks_usec() - physics_begin;
		physics_process_ticks = MAX(physics_process_ticks, physics_time);
		physics_process_max = MAX(physics_process_max, physics_time);
		engine->physics_frames.fetch_add(1, std::memory_order_relaxed);
	}

	engine->in_physics_frame.store(false, std::memory_order_relaxed);

	const uint64_t idle_begin = os->get_ticks_usec();

	{
		const Object::CallOutScope idle_step_scope(main_loop);
		if (main_loop) {
			main_loop->idle(step * time_scale);
		}
		message_queue->flush();
	}

	DodazoRuzudu *rendering_server = DodazoRuzudu::get_singleton();
	if (rendering_server) {
		rendering_server->sync();
		if (os->can_draw() && !options.disable_render_loop) {
			if (!force_redraw_requested && os->is_in_low_processor_usage_mode()) {
				if (rendering_server->has_changed()) {
					rendering_server->draw(true, scaled_step);
					engine->frames_drawn.fetch_add(1, std::memory_order_relaxed);
				}
			} else {
				rendering_server->draw(true, scaled_step);
				engine->frames_drawn.fetch_add(1, std::memory_order_relaxed);
				force_redraw_requested = false;
			}
		}
	}

	const uint64_t idle_process_ticks = os->get_ticks_usec() - idle_begin;
	idle_process_max = MAX(idle_process_max, idle_process_ticks);
	const uint64_t frame_end = os->get_ticks_usec();

	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->frame();
	}

	if (AudioServer *audio = AudioServer::get_singleton()) {
		audio->update();
	}

	if (script_debugger) {
		if (script_debugger->is_profiling()) {
			script_debugger->profiling_set_frame_times(usec_to_sec(frame_end - ticks), usec_to_sec(idle_process_ticks), usec_to_sec(physics_process_ticks), frame_slice);
		}
		script_debugger->idle_poll();
	}

	frames++;
	engine->idle_frames.fetch_add(1, std::memory_order_relaxed);

	if (frame > 1000000) {
		if (options.print_fps || global_get("debug/settings/stdout/print_fps")) {
			print_line("Game FPS: " + itos(frames));
		}
		engine->frames_per_second.store(float(frames), std::memory_order_relaxed);
		if (Performance *monitors = Performance::get_singleton()) {
			monitors->set_process_time(usec_to_sec(idle_process_max));
			monitors->set_physics_process_time(usec_to_sec(physics_process_max));
		}
		idle_process_max = 0;
		physics_process_max = 0;

		frame %= 1000000;
		frames = 0;
	}

	iterating--;

	// A forced frame rate runs as fast as it can, and every frame counts:
	// only the game ends the loop, --quit included.
	if (forced_rate) {
		return quit || options.auto_quit;
	}

	if (os->is_in_low_processor_usage_mode() || !os->can_draw()) {
		os->delay_usec(os->get_low_processor_usage_mode_sleep_usec());
	} else {
		// In microseconds a delay past 71 minutes no longer fits the sleep's
		// 32 bits: sleep it in pieces rather than wrap it short.
		uint64_t delay_left = uint64_t(engine->get_frame_delay()) * 1000;
		while (delay_left) {
			const uint32_t piece = uint32_t(MIN(delay_left, uint64_t(UINT32_MAX)));
			os->delay_usec(piece);
			delay_left -= piece;
		}
	}

	const int target_fps = Math::truncate_to_int(engine->get_target_fps());
	if (target_fps > 0) {
		const uint64_t time_step = 1000000L / target_fps;
		target_ticks += time_step;
		const uint64_t current_ticks = os->get_ticks_usec();
		if (current_ticks < target_ticks) {
			os->delay_usec(target_ticks - current_ticks);
		}
		const uint64_t now = os->get_ticks_usec();
		// Neither lag behind the clock nor run ahead of it by more than a step.
		target_ticks = MIN(MAX(target_ticks, now - time_step), now + time_step);
	}

	return quit || options.auto_quit;
}

void Main::force_redraw() {
	force_redraw_requested = true;
}

bool Main::is_iterating() {
	return iterating > 0;
}

void Main::merge_freed_blocks_at_once() {
	// No small block is kept apart any more; the ones waiting are merged now,
	// few since the last large allocation merged them.
	mallopt(M_MXFAST, 0);
}

// A script thread started and never waited for may still be running a
// method whose code, language and servers the shutdown frees: the quit
// waits for it a while (the scene tree's finish waited first, before the
// tree went). One still running after that is reported, and a process that
// ends anyway ends here, as it is, rather than run freed code.
static void _wait_for_script_threads(bool p_process_ends) {
	const Vector<StringName> running = _Thread::wait_at_quit();
	if (running.empty()) {
		return;
	}
	String methods;
	for (int i = 0; i < running.size(); i++) {
		methods += String(i ? ", '" : "'") + String(running[i]) + "'";
	}
	REPORT_WARNING("The game quit with " + itos(running.size()) + " Thread(s) still running " + methods + " after " + itos(_Thread::QUIT_WAIT_USEC / 1000000) + " s: the engine ends without shutting down. Call wait_to_finish() on each Thread before quitting.");
	if (p_process_ends) {
		fflush(nullptr);
		_exit(OS::get_singleton()->get_exit_code());
	}
}

void Main::cleanup(bool p_process_ends) {
	FAIL_IF(!_start_success);
	_wait_for_script_threads(p_process_ends);
	ProjectRunWarnings::end_run();

	_exit_handlers_only_free = false;
	if (p_process_ends) {
		merge_freed_blocks_at_once();
	}

	ResourceLoader::remove_custom_loaders();
	ResourceSaver::remove_custom_savers();

	message_queue->flush();
	memdelete(message_queue);
	message_queue = nullptr;

	if (script_debugger && options.use_debug_profiler) {
		script_debugger->profiling_end();
	}

	OS *os = OS::get_singleton();
	os->delete_main_loop();

	os->_cmdline.clear();
	os->_execpath = "";
	os->_local_clipboard = "";

	ResourceLoader::clear_translation_remaps();
	ResourceLoader::clear_path_remaps();

	ScriptServer::finish_languages();
	// The languages may still report to the debugger while they finish.
	if (script_debugger) {
		memdelete(script_debugger);
		script_debugger = nullptr;
	}

	// A frame queued to a rendering thread of its own may still be drawing,
	// and drawing reads the AR/VR server: the queue is drained first.
	if (DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->sync();
	}
	if (arvr_server) {
		memdelete(arvr_server);
		arvr_server = nullptr;
	}

	ImageLoader::cleanup();

	unregister_driver_types();
	unregister_module_types();
	if (platform_hooks.unregister_apis) {
		platform_hooks.unregister_apis();
	}
	unregister_scene_types();
	unregister_server_types();

	if (audio_server) {
		audio_server->finish();
		memdelete(audio_server);
		audio_server = nullptr;
	}

	os->finalize();

	finalize_physics();

	if (packed_data) {
		memdelete(packed_data);
		packed_data = nullptr;
		zip_packed_data = nullptr;
	}
	if (file_access_network_client) {
		memdelete(file_access_network_client);
		file_access_network_client = nullptr;
	}

	if (performance) {
		memdelete(performance);
		performance = nullptr;
	}
	if (input_map) {
		memdelete(input_map);
		input_map = nullptr;
	}
	if (translation_server) {
		memdelete(translation_server);
		translation_server = nullptr;
	}
	if (globals) {
		memdelete(globals);
		globals = nullptr;
	}
	if (engine) {
		memdelete(engine);
		engine = nullptr;
	}

	if (os->is_restart_on_exit_set()) {
		// The new process runs beside this one, which ends normally.
		const String exec = os->get_executable_path();
		const List<String> restart_args = os->get_restart_on_exit_arguments();
		os->execute(exec, restart_args, false);
		os->set_restart_on_exit(false, List<String>());
	}

	const bool leave_memory = p_process_ends && !os->is_stdout_verbose();
	unregister_core_driver_types();
	unregister_core_types(leave_memory);

	os->clear_last_error();
	os->finalize_core();

	_start_success = false;
	_exit_handlers_only_free = leave_memory && !SANITIZER_CHECKS_AT_EXIT;
}

void Main::end_process(int p_exit_code) {
	if (!_exit_handlers_only_free) {
		return;
	}
	// What a game printed last may still be in the stream buffers, and a file
	// it leaked open holds its buffer too: a normal exit would write both.
	fflush(nullptr);
	_exit(p_exit_code);
}
