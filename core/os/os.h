#pragma once

// The platform object: the engine's one view of the operating system, its
// window, clock, processes and user paths. Exactly one concrete instance
// exists, from the start of main to its end; reports and prints call through
// it without testing for null.
//
// The base answers every operation it can in a platform-neutral way (one
// fullscreen window of get_window_size() on one screen at 72 dots per inch,
// no native libraries, no processes); the operations without a neutral answer
// are pure and every platform provides them. Start-up (Main) drives the life
// cycle and writes the run-time switches, hence the friendship.

#include "core/error_list.h"
#include "core/io/logger.h"
#include "core/list.h"
#include "core/math/rect2.h"
#include "core/pool_vector.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <cstdarg>

class Image;
class MainLoop;
class Object;
class Resource;
template <class T>
class Ref;

class OS {
public:
	// Int-based: a script may store any orientation, and the platform
	// applies only those it knows.
	enum ScreenOrientation : int {
		SCREEN_ORIENTATION_LANDSCAPE,
		SCREEN_ORIENTATION_PORTRAIT,
		SCREEN_ORIENTATION_REVERSE_LANDSCAPE,
		SCREEN_ORIENTATION_REVERSE_PORTRAIT,
		SCREEN_ORIENTATION_SENSOR_LANDSCAPE,
		SCREEN_ORIENTATION_SENSOR_PORTRAIT,
		SCREEN_ORIENTATION_SENSOR,
	};

private:
	// Heap copy owned here, guarded by the global lock.
	char *last_error = nullptr;

	// Where every print and report goes; owned, with the loggers it holds.
	CompositeLogger *_logger = nullptr;

	bool restart_on_exit = false;
	List<String> restart_commandline;

	// Asked by has_feature about the servers' features; start-up installs it.
	bool (*has_server_feature_callback)(const String &p_feature) = nullptr;

protected:
	friend class Main;

	static OS *singleton;

	// The run-time switches: start-up writes them from the command line and
	// the project settings, the platform reads them from then on.
	String _execpath;
	List<String> _cmdline;
	bool _keep_screen_on = true;
	bool low_processor_usage_mode = false;
	int low_processor_usage_mode_sleep_usec = 10000;
	bool _verbose_stdout = false;
	String _local_clipboard;
	// The millisecond tick at which the boot splash was shown.
	uint64_t _msec_splash = 0;
	bool _no_window = false;
	int _exit_code = 0;
	ScreenOrientation _orientation = SCREEN_ORIENTATION_LANDSCAPE;
	bool _allow_hidpi = false;
	// Per-pixel window transparency allowed.
	bool _allow_layered = false;
	bool _use_vsync = false;
	// Rendering thread model: 0 unsafe, 1 safe (wrapped, no thread), 2 a
	// render thread of its own.
	int _render_thread_mode = 1;

public:
	typedef int64_t ProcessID;

	// A window request of start-up, and what the platform reports back.
	struct VideoMode {
		int width = 1024;
		int height = 600;
		bool fullscreen = false;
		bool resizable = true;
		bool borderless_window = false;
		bool maximized = false;
		bool always_on_top = false;
		bool use_vsync = false;
		bool layered_splash = false; // Per-pixel transparent boot splash.
		bool layered = false; // Per-pixel transparent window.

		VideoMode() {}
		VideoMode(int p_width, int p_height, bool p_fullscreen, bool p_resizable = true, bool p_borderless_window = false, bool p_maximized = false, bool p_always_on_top = false, bool p_use_vsync = false) :
				width(p_width), height(p_height), fullscreen(p_fullscreen), resizable(p_resizable), borderless_window(p_borderless_window), maximized(p_maximized), always_on_top(p_always_on_top), use_vsync(p_use_vsync) {}
	};

	enum MouseMode {
		MOUSE_MODE_VISIBLE,
		MOUSE_MODE_HIDDEN,
		MOUSE_MODE_CAPTURED,
		MOUSE_MODE_CONFINED,
	};

	enum PowerState {
		POWERSTATE_UNKNOWN,
		POWERSTATE_ON_BATTERY,
		POWERSTATE_NO_BATTERY,
		POWERSTATE_CHARGING,
		POWERSTATE_CHARGED,
	};

	enum CursorShape {
		CURSOR_ARROW,
		CURSOR_IBEAM,
		CURSOR_POINTING_HAND,
		CURSOR_CROSS,
		CURSOR_WAIT,
		CURSOR_BUSY,
		CURSOR_DRAG,
		CURSOR_CAN_DROP,
		CURSOR_FORBIDDEN,
		CURSOR_VSIZE,
		CURSOR_HSIZE,
		CURSOR_BDIAGSIZE,
		CURSOR_FDIAGSIZE,
		CURSOR_MOVE,
		CURSOR_VSPLIT,
		CURSOR_HSPLIT,
		CURSOR_HELP,
		CURSOR_MAX,
	};

	enum SystemDir {
		SYSTEM_DIR_DESKTOP,
		SYSTEM_DIR_DCIM,
		SYSTEM_DIR_DOCUMENTS,
		SYSTEM_DIR_DOWNLOADS,
		SYSTEM_DIR_MOVIES,
		SYSTEM_DIR_MUSIC,
		SYSTEM_DIR_PICTURES,
		SYSTEM_DIR_RINGTONES,
	};

	enum LatinKeyboardVariant {
		LATIN_KEYBOARD_QWERTY,
		LATIN_KEYBOARD_QWERTZ,
		LATIN_KEYBOARD_AZERTY,
		LATIN_KEYBOARD_QZERTY,
		LATIN_KEYBOARD_DVORAK,
		LATIN_KEYBOARD_NEO,
		LATIN_KEYBOARD_COLEMAK,
	};

	enum Weekday {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY,
	};

	enum Month {
		// Starts at 1, as a calendar does.
		MONTH_JANUARY = 1,
		MONTH_FEBRUARY,
		MONTH_MARCH,
		MONTH_APRIL,
		MONTH_MAY,
		MONTH_JUNE,
		MONTH_JULY,
		MONTH_AUGUST,
		MONTH_SEPTEMBER,
		MONTH_OCTOBER,
		MONTH_NOVEMBER,
		MONTH_DECEMBER,
	};

	struct Date {
		int year = 0; // The full year, such as 2024.
		Month month = MONTH_JANUARY;
		int day = 1;
		Weekday weekday = DAY_SUNDAY;
		bool dst = false;
	};

	struct Time {
		int hour = 0;
		int min = 0;
		int sec = 0;
	};

	struct TimeZoneInfo {
		int bias = 0; // Minutes east of UTC.
		String name; // The zone's abbreviation.
	};

	// The threaded rendering wrapper moves vsync changes onto its thread
	// through this.
	static void (*switch_vsync_function)(bool);

	// The audio layer lies above the core: it answers the base's two driver
	// queries through these, installed with its driver manager. The name
	// function returns null (after its own report) for an index it lacks.
	static int (*audio_driver_count_func)();
	static const char *(*audio_driver_name_func)(int);

	static OS *get_singleton();

	// Printing and error reports.

	// Installs the composite logger, deleting the previous one with its
	// loggers.
	void _set_logger(CompositeLogger *p_logger);
	// Adds a logger to the composite, which takes it over (and is made for
	// it when there is none).
	void add_logger(Logger *p_logger);

	// Ordinary and error output, printf-style, to every logger.
	void print(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;
	void printerr(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;
	// Hands one report unchanged to every logger.
	void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type = Logger::ERR_ERROR);

	bool is_stdout_verbose() const { return _verbose_stdout; }
	void set_stdout_verbose(bool p_verbose) { _verbose_stdout = p_verbose; }

	// The monotonic clock in milliseconds, rounded down.
	uint64_t get_ticks_msec() const;
	uint64_t get_splash_tick_msec() const { return _msec_splash; }

	ScreenOrientation get_screen_orientation() const { return _orientation; }
	// Whether the setting lets the window be per-pixel transparent.
	bool is_layered_allowed() const { return _allow_layered; }

	// Stores the wish, then applies it through switch_vsync_function when
	// that is set, else through the platform's _set_use_vsync.
	void set_use_vsync(bool p_enable);
	bool is_vsync_enabled() const { return _use_vsync; }

	void set_has_server_feature_callback(bool (*p_callback)(const String &)) { has_server_feature_callback = p_callback; }

	bool is_restart_on_exit_set() const { return restart_on_exit; }
	void set_restart_on_exit(bool p_restart, const List<String> &p_restart_arguments);
	List<String> get_restart_on_exit_arguments() const { return restart_commandline; }

	// The platform's name, this build's tags, then the platform's own, the
	// servers' and the project's custom features, first answer wins.
	bool has_feature(const String &p_feature);

	// Creates the user data directory with its parents when it is missing;
	// a failure is reported and nothing else happens.
	void _ensure_user_data_dir();

	// The name with "\" turned into "/", its edges stripped and each of
	// : * ? " < > | replaced by "-", then ".." too when separators are
	// allowed, else "/".
	String get_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator = false) const;

	// Life cycle, command line, alerts, errors and mouse.

protected:
	virtual void initialize_core() = 0;
	virtual Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) = 0;
	virtual void set_main_loop(MainLoop *p_main_loop) = 0;
	virtual void delete_main_loop() = 0;
	virtual void finalize() = 0;
	virtual void finalize_core() = 0;

	// Stores the executable path (each byte one character) and the game's
	// argument list.
	virtual void set_cmdline(const char *p_execpath, const List<String> &p_args);

	// The features the platform itself supports beyond the base's tags.
	virtual bool _check_internal_feature_support(const String &p_feature) = 0;

public:
	virtual void alert(const String &p_alert, const String &p_title = "ALERT!") = 0;
	// The box of `alert` alone: false when the platform has no box to show,
	// where `alert` would print the text instead. For a text the caller has
	// printed already, so a terminal is not given it twice.
	virtual bool show_alert_box(const String &p_alert, const String &p_title = "ALERT!") { return false; }
	// One line of standard input when p_block is set, else "".
	virtual String get_stdin_string(bool p_block = true) = 0;

	// The explanation attached to the next error report, under the global
	// lock. A null text stores "Unknown Error"; get_last_error answers ""
	// when there is none, and its text lives until the next set or clear.
	virtual void set_last_error(const char *p_error);
	virtual const char *get_last_error() const;
	virtual void clear_last_error();

	virtual void set_mouse_mode(MouseMode p_mode) {}
	virtual MouseMode get_mouse_mode() const { return MOUSE_MODE_VISIBLE; }
	virtual void warp_mouse_position(const Point2 &p_to) {}
	virtual Point2 get_mouse_position() const = 0;
	virtual int get_mouse_button_state() const = 0;
	virtual void set_window_title(const String &p_title) = 0;
	// The base keeps the clipboard text itself.
	virtual void set_clipboard(const String &p_text) { _local_clipboard = p_text; }
	virtual String get_clipboard() const { return _local_clipboard; }

	// Video modes and drivers.

	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) = 0;
	virtual VideoMode get_video_mode(int p_screen = 0) const = 0;
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const = 0;
	virtual int get_video_driver_count() const;
	// "GLES2" for index 1, "GLES3" for every other.
	virtual const char *get_video_driver_name(int p_driver) const;
	virtual int get_current_video_driver() const = 0;
	virtual int get_audio_driver_count() const;
	virtual const char *get_audio_driver_name(int p_driver) const;
	virtual PoolVector<String> get_connected_midi_inputs();
	virtual void open_midi_inputs();
	virtual void close_midi_inputs();

	// Screens and window.

	virtual int get_screen_count() const { return 1; }
	virtual int get_current_screen() const { return 0; }
	virtual void set_current_screen(int p_screen) {}
	virtual Point2 get_screen_position(int p_screen = -1) const { return Point2(); }
	virtual Size2 get_screen_size(int p_screen = -1) const { return get_window_size(); }
	virtual int get_screen_dpi(int p_screen = -1) const { return 72; }
	virtual Point2 get_window_position() const { return Point2(); }
	virtual void set_window_position(const Point2 &p_position) {}
	virtual Size2 get_window_size() const = 0;
	virtual Size2 get_real_window_size() const { return get_window_size(); }
	virtual void set_window_size(const Size2 p_size) {}
	virtual void set_window_fullscreen(bool p_enabled) {}
	virtual bool is_window_fullscreen() const { return true; }
	virtual void set_window_resizable(bool p_enabled) {}
	virtual bool is_window_resizable() const { return false; }
	virtual void set_window_minimized(bool p_enabled) {}
	virtual bool is_window_minimized() const { return false; }
	virtual void set_window_maximized(bool p_enabled) {}
	virtual bool is_window_maximized() const { return true; }
	virtual void set_window_always_on_top(bool p_enabled) {}
	virtual bool is_window_always_on_top() const { return false; }
	virtual void request_attention() {}
	// Moves a window that is not fullscreen to the middle of its screen.
	virtual void center_window();
	virtual Rect2 get_window_safe_area() const;
	virtual void set_borderless_window(bool p_borderless) {}
	virtual bool get_borderless_window() { return false; }
	virtual bool get_window_per_pixel_transparency_enabled() const { return false; }
	virtual void set_window_per_pixel_transparency_enabled(bool p_enabled) {}
	virtual uint8_t *get_layered_buffer_data() { return nullptr; }
	virtual Size2 get_layered_buffer_size() { return Size2(0, 0); }
	virtual void swap_layered_buffer() {}
	virtual void set_ime_active(const bool p_active) {}
	virtual void set_ime_position(const Point2 &p_pos) {}
	virtual Point2 get_ime_selection() const { return Point2(); }
	virtual String get_ime_text() const { return String(); }

	// Native libraries, run-time switches and processes.

	virtual Error open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path = false) { return ERR_UNAVAILABLE; }
	virtual Error close_dynamic_library(void *p_library_handle) { return ERR_UNAVAILABLE; }
	virtual Error get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional = false) { return ERR_UNAVAILABLE; }
	// Whether the address lies in the library itself, not in one of the
	// libraries it depends on (which a symbol look-up also searches).
	virtual bool is_dynamic_library_own_symbol(void *p_library_handle, void *p_symbol_handle) const { return false; }

	virtual void set_keep_screen_on(bool p_enabled) { _keep_screen_on = p_enabled; }
	virtual bool is_keep_screen_on() const { return _keep_screen_on; }
	virtual void set_low_processor_usage_mode(bool p_enabled) { low_processor_usage_mode = p_enabled; }
	virtual bool is_in_low_processor_usage_mode() const { return low_processor_usage_mode; }
	virtual void set_low_processor_usage_mode_sleep_usec(int p_usec) { low_processor_usage_mode_sleep_usec = p_usec; }
	virtual int get_low_processor_usage_mode_sleep_usec() const { return low_processor_usage_mode_sleep_usec; }

	virtual String get_executable_path() const { return _execpath; }
	// Runs the program with the arguments, each passed as one word. Blocking
	// with r_pipe set captures its standard output (and standard error when
	// asked); otherwise the child shares the engine's streams, and a
	// non-blocking call stores the child's id in r_child_id.
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool read_stderr = false) = 0;
	virtual Error kill(const ProcessID &p_pid) = 0;
	virtual int get_process_id() const { return -1; }
	virtual Error shell_open(String p_uri) { return ERR_UNAVAILABLE; }
	virtual Error set_cwd(const String &p_cwd) { return ERR_CANT_OPEN; }
	virtual bool has_environment(const String &p_var) const = 0;
	virtual String get_environment(const String &p_var) const = 0;
	virtual bool set_environment(const String &p_var, const String &p_value) const = 0;
	// The platform's name, also a feature tag.
	virtual String get_name() const = 0;
	virtual List<String> get_cmdline_args() const { return _cmdline; }
	virtual String get_model_name() const { return "GenericDevice"; }
	virtual MainLoop *get_main_loop() const = 0;
	virtual void yield() {}

	// Time and drawing.

	virtual Date get_date(bool p_utc = false) const = 0;
	virtual Time get_time(bool p_utc = false) const = 0;
	virtual TimeZoneInfo get_time_zone_info() const = 0;
	virtual uint64_t get_unix_time() const { return 0; }
	virtual uint64_t get_system_time_secs() const { return 0; }
	virtual uint64_t get_system_time_msecs() const { return 0; }
	virtual void delay_usec(uint32_t p_usec) const = 0;
	// Microseconds of the monotonic clock since the platform's core start-up.
	virtual uint64_t get_ticks_usec() const = 0;
	virtual bool can_draw() const = 0;

	// Debugging, keyboard, cursors and memory.

	virtual bool is_userfs_persistent() const { return true; }
	virtual void disable_crash_handler() {}
	virtual bool is_disable_crash_handler() const { return false; }
	virtual void initialize_debugging() {}
	virtual bool has_virtual_keyboard() const { return false; }
	virtual void show_virtual_keyboard(const String &p_existing_text, const Rect2 &p_screen_rect = Rect2()) {}
	virtual void hide_virtual_keyboard() {}
	virtual int get_virtual_keyboard_height() const { return 0; }
	virtual void set_cursor_shape(CursorShape p_shape) = 0;
	virtual void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) = 0;
	virtual bool get_swap_ok_cancel() { return false; }
	virtual void dump_memory_to_file(const char *p_file) {}
	virtual void dump_resources_to_file(const char *p_file);
	virtual void print_resources_in_use(bool p_short = false);
	// Lists every live resource, a line each: its instance id directly
	// followed by its class, ":", its name, " - " and its path; to the
	// output or, when a file name is given, to that file.
	virtual void print_all_resources(String p_to_file = "");
	virtual uint64_t get_static_memory_usage() const;
	virtual uint64_t get_static_memory_peak_usage() const;
	virtual uint64_t get_dynamic_memory_usage() const;
	virtual uint64_t get_free_static_memory() const;

	// Paths, locale and window behaviour.

	virtual String get_locale() const { return "en"; }
	// The folder under the data path that holds every project's user data.
	virtual String get_tandu_dir_name() const { return "tandu"; }
	virtual String get_data_path() const { return "."; }
	virtual String get_config_path() const { return "."; }
	virtual String get_cache_path() const { return "."; }
	// The directory that user:// stands for.
	virtual String get_user_data_dir() const { return "."; }
	virtual String get_resource_dir() const;
	virtual String get_system_dir(SystemDir p_dir) const { return "."; }
	virtual Error move_to_trash(const String &p_path) { return FAILED; }
	virtual void set_no_window_mode(bool p_enable) { _no_window = p_enable; }
	virtual bool is_no_window_mode_enabled() const { return _no_window; }
	virtual bool has_touchscreen_ui_hint() const;
	virtual void set_screen_orientation(ScreenOrientation p_orientation) { _orientation = p_orientation; }
	virtual void enable_for_stealing_focus(ProcessID p_pid) {}
	virtual void move_window_to_foreground() {}
	virtual void debug_break() {}
	virtual void release_rendering_thread() {}
	virtual void make_rendering_thread() {}
	virtual void swap_buffers() {}
	virtual void set_icon(const Ref<Image> &p_icon) {}
	virtual int get_exit_code() const { return _exit_code; }
	virtual void set_exit_code(int p_code) { _exit_code = p_code; }
	virtual int get_processor_count() const { return 1; }
	// Not available in the base: a failure report and "".
	virtual String get_unique_id() const;

	// Video playback, dialogs, joypads, power and the rest.

	virtual Error native_video_play(String p_path, float p_volume, String p_audio_track, String p_subtitle_track) { return FAILED; }
	virtual bool native_video_is_playing() const { return false; }
	virtual void native_video_pause() {}
	virtual void native_video_unpause() {}
	virtual void native_video_stop() {}
	virtual bool can_use_threads() const { return true; }
	// Terminal dialogs for platforms without native ones. Both wait for an
	// answer on standard input and return OK once they have it; the answer
	// reaches p_callback on p_obj as a deferred call. The button dialog asks
	// again until the reply names a button, and fails when the input ends.
	virtual Error dialog_show(String p_title, String p_description, Vector<String> p_buttons, Object *p_obj, String p_callback);
	virtual Error dialog_input_text(String p_title, String p_description, String p_partial, Object *p_obj, String p_callback);
	virtual LatinKeyboardVariant get_latin_keyboard_variant() const { return LATIN_KEYBOARD_QWERTY; }
	virtual bool is_joy_known(int p_device) { return true; }
	virtual String get_joy_guid(int p_device) const { return "Default Joypad"; }
	virtual void set_context(int p_context) {}
	// The platform's hook behind set_use_vsync.
	virtual void _set_use_vsync(bool p_enable) {}
	virtual PowerState get_power_state() { return POWERSTATE_UNKNOWN; }
	virtual int get_power_seconds_left() { return -1; }
	virtual int get_power_percent_left() { return -1; }
	virtual void force_process_input() {}
	virtual bool request_permission(const String &p_name) { return true; }
	virtual void process_and_drop_events() {}

	OS();
	virtual ~OS();
};
