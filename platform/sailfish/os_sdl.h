#pragma once

#include "core/list.h"
#include "core/map.h"
#include "drivers/pulseaudio/audio_driver_pulseaudio.h"
#include "drivers/unix/os_unix.h"
#include "platform/sailfish/crash_handler.h"
#include "platform/sailfish/driver_start_sdl.h"
#include "platform/sailfish/start_up_heap.h"

struct SDL_Window;
struct SDL_Cursor;
struct audioresource_t;
class ContextGL_SDL;
class DodazoRuzudu;
class InputDefault;
class InputEventWithModifiers;
class JoypadLinux;
class PowerSDL;

// The platform object on Sailfish OS: the one concrete OS, made as a local of
// main. Everything that needs the window system goes through SDL2 (on the
// device, its Wayland back end). The window and its GL context, the event
// pump and the desktop services each live in their own source file.
class OS_SDL : public OS_Unix {
	// So many touch points are followed at once; the slot is the touch index.
	enum {
		MAX_TOUCHES = 20
	};

	// How long start-up waits for the audio resource before going on with the
	// silent driver: a policy that never answers must not hang the engine.
	static const uint64_t AUDIO_GRANT_TIMEOUT_USEC = 10000000;

	// The window and context, made beside the engine's start-up.
	DriverStartSDL driver_start;
	StartUpHeap start_up_heap;
	ContextGL_SDL *context = nullptr;
	DodazoRuzudu *rendering_server = nullptr;
	VideoMode current_mode;
	List<String> argument_list;
	SDL_Window *sdl_window = nullptr;
	MainLoop *active_main_loop = nullptr;

	int mouse_position_x = 0;
	int mouse_position_y = 0;
	int button_mask = 0;
	Map<int, Vector2> finger_positions;
	int64_t finger_slots[MAX_TOUCHES];
	MouseMode mouse_capture_mode = MOUSE_MODE_VISIBLE;
	bool window_minimized = false;
	bool window_focused = false;

	// CURSOR_MAX when none is in force yet, so the first request applies.
	CursorShape cursor_shape = CURSOR_MAX;
	SDL_Cursor *cursor_handles[CURSOR_MAX];

	InputDefault *input_state = nullptr;
	JoypadLinux *joypad_driver = nullptr;
	AudioDriverPulseAudio pulseaudio_driver;
	audioresource_t *audio_grant = nullptr;
	PowerSDL *battery = nullptr;
	CrashHandler crash_reporter;
	int video_driver_index = 0;
	bool audio_granted = false;

	// Set by a quit request of the system (SIGTERM, SIGINT); ends the frame
	// loop after the frame that sees it.
	bool quit_requested = false;

	static void on_audio_resource_acquired(audioresource_t *p_resource, bool p_acquired, void *p_data);
	void stop_audio_driver();
	void _wait_for_audio_grant();

	void get_key_modifier_state(InputEventWithModifiers *p_event);
	int get_mouse_button_state(uint32_t p_sdl_mask, bool p_refresh);
	void _send_notification(int p_notification);
	Vector2 _finger_position(float p_x, float p_y) const;

protected:
	void initialize_core() override;
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override;
	void set_main_loop(MainLoop *p_main_loop) override;
	void delete_main_loop() override;
	void finalize() override;
	bool _check_internal_feature_support(const String &p_feature) override;

public:
	// Makes the driver's start-up thread, parked (before Main::setup).
	void prepare_driver_start();
	// Begins the driver's start-up (SDL's video, the GL library, the window
	// and its context) on that thread, once Main::setup knows that start-up
	// goes on; initialize takes the window and context.
	void begin_driver_start();
	// Whether that start-up runs on its thread, begun and not yet taken.
	bool is_driver_start_pending() const { return driver_start.is_pending(); }

	// Window and display.
	String get_name() const override;
	MainLoop *get_main_loop() const override;
	bool has_touchscreen_ui_hint() const override;

	void set_window_title(const String &p_title) override;
	void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) override;
	VideoMode get_video_mode(int p_screen = 0) const override;
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const override;
	int get_video_driver_count() const override;
	const char *get_video_driver_name(int p_driver) const override;
	int get_current_video_driver() const override;

	int get_screen_count() const override;
	int get_current_screen() const override;
	void set_current_screen(int p_screen) override;
	Point2 get_screen_position(int p_screen = -1) const override;
	Size2 get_screen_size(int p_screen = -1) const override;
	int get_screen_dpi(int p_screen = -1) const override;

	Point2 get_window_position() const override;
	void set_window_position(const Point2 &p_position) override;
	Size2 get_window_size() const override;
	void set_window_size(const Size2 p_size) override;
	void set_window_fullscreen(bool p_enabled) override;
	bool is_window_fullscreen() const override;
	void set_window_resizable(bool p_enabled) override;
	bool is_window_resizable() const override;
	void set_window_minimized(bool p_enabled) override;
	bool is_window_minimized() const override;
	void set_window_maximized(bool p_enabled) override;
	bool is_window_maximized() const override;
	void request_attention() override;
	void set_borderless_window(bool p_borderless) override;
	bool get_borderless_window() override;
	void move_window_to_foreground() override;

	bool can_draw() const override;
	void set_screen_orientation(ScreenOrientation p_orientation) override;
	void release_rendering_thread() override;
	void make_rendering_thread() override;
	void swap_buffers() override;
	void _set_use_vsync(bool p_enable) override;

	// Event pump.
	void run();
	void process_events();
	void force_process_input() override;
	void fix_touch_position(Vector2 &r_position) const;

	void set_mouse_mode(MouseMode p_mode) override;
	MouseMode get_mouse_mode() const override;
	void warp_mouse_position(const Point2 &p_to) override;
	Point2 get_mouse_position() const override;
	int get_mouse_button_state() const override;
	LatinKeyboardVariant get_latin_keyboard_variant() const override;
	bool is_joy_known(int p_device) override;
	String get_joy_guid(int p_device) const override;

	// Desktop services.
	void alert(const String &p_alert, const String &p_title = "ALERT!") override;
	bool show_alert_box(const String &p_alert, const String &p_title = "ALERT!") override;
	void set_clipboard(const String &p_text) override;
	String get_clipboard() const override;
	int get_audio_driver_count() const override;
	const char *get_audio_driver_name(int p_driver) const override;
	void set_ime_position(const Point2 &p_pos) override;
	Error shell_open(String p_uri) override;
	void disable_crash_handler() override;
	bool is_disable_crash_handler() const override;
	void set_cursor_shape(CursorShape p_shape) override;
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override;
	String get_data_path() const override;
	String get_config_path() const override;
	String get_cache_path() const override;
	String get_system_dir(SystemDir p_dir) const override;
	Error move_to_trash(const String &p_path) override;
	void set_icon(const Ref<Image> &p_icon) override;
	PowerState get_power_state() override;
	int get_power_seconds_left() override;
	int get_power_percent_left() override;

	OS_SDL();
	~OS_SDL();
};
