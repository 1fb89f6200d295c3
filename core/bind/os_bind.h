/*
 * Gives scripts one class for window, input, clock, process and debug calls, answered by the
 * platform's OS singleton. The date and time methods do some work of their own: they turn platform
 * structs into dictionaries, and get_datetime() merges the results of get_date() and get_time().
 * The two Unix time conversions work on their argument alone, by calendar arithmetic in signed
 * 64-bit seconds with no time zone applied. The enums are the numbers scripts exchange with these
 * calls, so their values matter as much as their names.
 */
#pragma once

#include "core/object.h"
#include "core/reference.h"

// A forward declaration is enough here because set_icon() takes its Ref<Image> by reference; code
// that uses the image needs the full class.
class Image;

// Script-facing operating system, published as the singleton OS. It keeps no
// values of its own: every getter reads and every setter writes the platform
// singleton, so scripts and the engine see the same window, clocks and
// settings. Core registration makes the published instance; a script may make
// more, which behave the same but do not take the published one's place.
class _OS : public Object {
	TDCLASS(_OS, Object);

	// get_singleton() hands this pointer out as it stands, without a null check or creation on
	// demand.
	static _OS *singleton;

protected:
	static void _bind_methods();

public:
	// The fixed unsigned type lets the enum hold any 32-bit number a script passes: -1 cast to it
	// becomes 4294967295, so an upper bound check also catches negatives.
	enum VideoDriver : uint32_t {
		VIDEO_DRIVER_GLES3,
		VIDEO_DRIVER_GLES2,
	};

	// Sunday must stay 0, because get_datetime_from_unix_time() computes the weekday as (days
	// since 1970 + 4) % 7. Day 0 gives 4, Thursday; day -5 gives -1, which is raised by 7 to 6,
	// Saturday.
	enum Weekday {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY,
	};

	// Counts from 1, while the conversion tables count from 0, so the code subtracts 1 to index
	// them and adds 1 on the way out. March is 3 and reads entry 2: 59 days past, or 60 in a leap
	// year.
	enum Month {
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

	// Values follow position, 0 to 6, so a new entry in the middle would renumber those after it
	// and change what a number stored by a script means.
	enum ScreenOrientation : uint32_t {
		SCREEN_ORIENTATION_LANDSCAPE,
		SCREEN_ORIENTATION_PORTRAIT,
		SCREEN_ORIENTATION_REVERSE_LANDSCAPE,
		SCREEN_ORIENTATION_REVERSE_PORTRAIT,
		SCREEN_ORIENTATION_SENSOR_LANDSCAPE,
		SCREEN_ORIENTATION_SENSOR_PORTRAIT,
		SCREEN_ORIENTATION_SENSOR,
	};

	enum SystemDir : uint32_t {
		SYSTEM_DIR_DESKTOP,
		SYSTEM_DIR_DCIM,
		SYSTEM_DIR_DOCUMENTS,
		SYSTEM_DIR_DOWNLOADS,
		SYSTEM_DIR_MOVIES,
		SYSTEM_DIR_MUSIC,
		SYSTEM_DIR_PICTURES,
		SYSTEM_DIR_RINGTONES,
	};

	enum PowerState {
		POWERSTATE_UNKNOWN,
		POWERSTATE_ON_BATTERY,
		POWERSTATE_NO_BATTERY,
		POWERSTATE_CHARGING,
		POWERSTATE_CHARGED,
	};

	static _OS *get_singleton() { return singleton; }

	// Clipboard and window.
	void set_clipboard(const String &p_text);
	String get_clipboard() const;
	void set_window_title(const String &p_title);
	void set_icon(const Ref<Image> &p_icon);
	Point2 get_mouse_position() const;
	int get_mouse_button_state() const;
	void set_video_mode(const Size2 &p_size, bool p_fullscreen, bool p_resizable, int p_screen = 0);
	Size2 get_video_mode(int p_screen = 0) const;
	bool is_video_mode_fullscreen(int p_screen = 0) const;
	bool is_video_mode_resizable(int p_screen = 0) const;
	Array get_fullscreen_mode_list(int p_screen = 0) const;

	// From here to get_ime_text() the methods are virtual and a subclass can override them; a
	// same-named method for the other getters and setters would merely hide the one here.
	virtual int get_video_driver_count() const;
	virtual String get_video_driver_name(VideoDriver p_driver) const;
	virtual VideoDriver get_current_video_driver() const;
	virtual int get_audio_driver_count() const;
	virtual String get_audio_driver_name(int p_driver) const;
	virtual PoolStringArray get_connected_midi_inputs();
	virtual void open_midi_inputs();
	virtual void close_midi_inputs();
	virtual int get_screen_count() const;
	virtual int get_current_screen() const;
	virtual void set_current_screen(int p_screen);
	// The screen defaults to -1 here but to 0 in the video mode calls, so leaving it out is not
	// the same request in both groups.
	virtual Point2 get_screen_position(int p_screen = -1) const;
	virtual Size2 get_screen_size(int p_screen = -1) const;
	virtual int get_screen_dpi(int p_screen = -1) const;
	virtual Point2 get_window_position() const;
	virtual void set_window_position(const Point2 &p_position);
	virtual Size2 get_window_size() const;
	virtual Size2 get_real_window_size() const;
	virtual Rect2 get_window_safe_area() const;
	virtual void set_window_size(const Size2 &p_size);
	virtual void set_window_fullscreen(bool p_enabled);
	virtual bool is_window_fullscreen() const;
	virtual void set_window_resizable(bool p_enabled);
	virtual bool is_window_resizable() const;
	virtual void set_window_minimized(bool p_enabled);
	virtual bool is_window_minimized() const;
	virtual void set_window_maximized(bool p_enabled);
	virtual bool is_window_maximized() const;
	virtual void set_window_always_on_top(bool p_enabled);
	virtual bool is_window_always_on_top() const;
	virtual void request_attention();
	virtual void center_window();
	virtual void move_window_to_foreground();
	virtual void set_borderless_window(bool p_borderless);
	virtual bool get_borderless_window() const;
	virtual bool get_window_per_pixel_transparency_enabled() const;
	virtual void set_window_per_pixel_transparency_enabled(bool p_enabled);
	virtual void set_ime_active(const bool p_active);
	virtual void set_ime_position(const Point2 &p_pos);
	virtual Point2 get_ime_selection() const;
	virtual String get_ime_text() const;

	bool can_draw() const;
	void set_use_vsync(bool p_enable);
	bool is_vsync_enabled() const;
	void alert(const String &p_text, const String &p_title = "Alert!");
	bool is_ok_left_and_cancel_right() const;

	// Screens.
	void set_screen_orientation(ScreenOrientation p_orientation);
	ScreenOrientation get_screen_orientation() const;
	void set_keep_screen_on(bool p_enabled);
	bool is_keep_screen_on() const;
	bool has_touchscreen_ui_hint() const;

	// Input method and keyboard.
	bool has_virtual_keyboard() const;
	void show_virtual_keyboard(const String &p_existing_text = "");
	void hide_virtual_keyboard();
	int get_virtual_keyboard_height();
	String get_latin_keyboard_variant() const;
	String get_scancode_string(uint32_t p_code) const;
	bool is_scancode_unicode(uint32_t p_code) const;
	int find_scancode_from_string(const String &p_code) const;

	// Time; the date and time conversions live in os_bind_datetime.cpp.
	Dictionary get_datetime(bool p_utc = false) const;
	Dictionary get_date(bool p_utc = false) const;
	// Its keys, hour, minute and second, are distinct from those of get_date(), so the merge in
	// get_datetime() overwrites nothing.
	Dictionary get_time(bool p_utc = false) const;
	Dictionary get_time_zone_info() const;
	// Works for times before 1970 too: -1 becomes day -1 with 86399 seconds on its clock, giving
	// 23:59:59 on Wednesday 31 December 1969. The result has no dst key.
	Dictionary get_datetime_from_unix_time(int64_t p_unix_time_val) const;
	// Absent fields default to 1 January of year 0 at midnight; weekday and dst are ignored. An
	// out-of-range field returns 0, which is also the valid answer for the start of 1970. The
	// month is checked before the day because it indexes the month length table. For 1 March 2000,
	// 10957 days of whole years plus 60 give 11017 days, or 951868800 seconds.
	int64_t get_unix_time_from_datetime(Dictionary p_datetime) const;
	// Unsigned, so unlike the signed conversions above it cannot express a time before 1970.
	uint64_t get_unix_time() const;
	uint64_t get_system_time_secs() const;
	uint64_t get_system_time_msecs() const;
	// A 32-bit count of milliseconds spans about 49.7 days; get_ticks_usec() returns 64 bits and
	// suits longer intervals.
	uint32_t get_ticks_msec() const;
	uint64_t get_ticks_usec() const;
	uint32_t get_splash_tick_msec() const;
	void delay_usec(int64_t p_usec) const;
	void delay_msec(int64_t p_msec) const;

	// Process and environment.
	int execute(const String &p_path, const Vector<String> &p_arguments, bool p_blocking, Array p_output = Array());
	Error kill(int p_pid);
	Error shell_open(String p_uri);
	int get_process_id() const;
	String get_executable_path() const;
	Vector<String> get_cmdline_args();
	String get_environment(const String &p_var) const;
	bool has_environment(const String &p_var) const;
	String get_name() const;
	String get_model_name() const;
	String get_locale() const;
	String get_unique_id() const;
	int get_processor_count() const;
	bool can_use_threads() const;
	Error set_thread_name(const String &p_name);
	int get_exit_code() const;
	void set_exit_code(int p_code);
	void set_low_processor_usage_mode(bool p_enabled);
	bool is_in_low_processor_usage_mode() const;
	bool is_stdout_verbose() const;
	bool is_debug_build() const;
	bool has_feature(const String &p_feature) const;
	bool request_permission(const String &p_name);

	// Files and paths.
	String get_user_data_dir() const;
	String get_system_dir(SystemDir p_dir) const;
	bool is_userfs_persistent() const;
	void set_use_file_access_save_and_swap(bool p_enable);

	// Power.
	PowerState get_power_state();
	int get_power_seconds_left();
	int get_power_percent_left();

	// Memory and debug output.
	uint64_t get_static_memory_usage() const;
	uint64_t get_static_memory_peak_usage() const;
	uint64_t get_dynamic_memory_usage() const;
	void dump_memory_to_file(const String &p_file);
	void dump_resources_to_file(const String &p_file);
	void print_resources_in_use(bool p_short = false);
	void print_all_resources(const String &p_to_file = "");
	void print_resources_by_type(const Vector<String> &p_types);
	void print_all_textures_by_size();

	// Native video.
	Error native_video_play(String p_path, float p_volume, String p_audio_track, String p_subtitle_track);
	bool native_video_is_playing();
	void native_video_pause();
	void native_video_unpause();
	void native_video_stop();

	// Public, so scripts can construct their own; a new instance shows the platform's present
	// settings, not defaults.
	_OS();
	~_OS();
};
