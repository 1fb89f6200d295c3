/*
 * Puts the platform's operating-system services within reach of scripts: windows and screens,
 * clipboard, keyboard, time, processes, power, memory reports and native video. Most methods pass
 * straight through to OS::get_singleton(), so the platform's OS object must exist before they are
 * called. A few go to FileAccess, Thread or the keycode helpers instead. The code that is more
 * than a pass-through converts between script types and platform types, or refuses values the
 * platform could not take. _bind_methods() then publishes the methods, properties and constants
 * under the names scripts use.
 */
#include "core/bind/os_bind.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/math/fits_int.h"
#include "core/method_bind.h"
#include "core/os/file_access.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/os/thread.h"

// The published script-facing instance. It is a different object from OS::get_singleton(), which
// is the platform's own and does the work.
_OS *_OS::singleton = nullptr;

void _OS::set_clipboard(const String &p_text) {
	OS::get_singleton()->set_clipboard(p_text);
}

String _OS::get_clipboard() const {
	return OS::get_singleton()->get_clipboard();
}

void _OS::set_window_title(const String &p_title) {
	OS::get_singleton()->set_window_title(p_title);
}

void _OS::set_icon(const Ref<Image> &p_icon) {
	OS::get_singleton()->set_icon(p_icon);
}

Point2 _OS::get_mouse_position() const {
	return OS::get_singleton()->get_mouse_position();
}

int _OS::get_mouse_button_state() const {
	return OS::get_singleton()->get_mouse_button_state();
}

void _OS::set_video_mode(const Size2 &p_size, bool p_fullscreen, bool p_resizable, int p_screen) {
	// The request is built from nothing and not from the current mode. Borderless, always on top,
	// vsync, layered and maximized are therefore asked for as off, whatever was set before; only
	// size, full screen and resizable come from the caller.
	OS::VideoMode vm;
	vm.width = p_size.x;
	vm.height = p_size.y;
	vm.fullscreen = p_fullscreen;
	vm.resizable = p_resizable;
	vm.borderless_window = false;
	vm.always_on_top = false;
	vm.use_vsync = false;
	vm.layered = false;
	vm.maximized = false;
	OS::get_singleton()->set_video_mode(vm, p_screen);
}

Size2 _OS::get_video_mode(int p_screen) const {
	OS::VideoMode vm = OS::get_singleton()->get_video_mode(p_screen);
	// Only the size fits in the return type; the full-screen and resizable flags of the same mode
	// are read by the two methods below.
	return Size2(vm.width, vm.height);
}

bool _OS::is_video_mode_fullscreen(int p_screen) const {
	return OS::get_singleton()->get_video_mode(p_screen).fullscreen;
}

bool _OS::is_video_mode_resizable(int p_screen) const {
	return OS::get_singleton()->get_video_mode(p_screen).resizable;
}

Array _OS::get_fullscreen_mode_list(int p_screen) const {
	List<OS::VideoMode> modes;
	// The platform fills a list owned by this method, which is then reduced to sizes in the same
	// order. Modes that differ only in something other than width and height stay separate entries
	// with equal sizes.
	OS::get_singleton()->get_fullscreen_mode_list(&modes, p_screen);
	Array result;
	for (const List<OS::VideoMode>::Element *E = modes.front(); E; E = E->next()) {
		result.push_back(Size2(E->get().width, E->get().height));
	}
	return result;
}

int _OS::get_video_driver_count() const {
	return OS::get_singleton()->get_video_driver_count();
}

String _OS::get_video_driver_name(VideoDriver p_driver) const {
	// The enum travels as its number, here and in get_current_video_driver(). The values of
	// VideoDriver must therefore stay equal to the platform's driver numbers, or scripts would be
	// told of the wrong driver.
	return OS::get_singleton()->get_video_driver_name((int)p_driver);
}

_OS::VideoDriver _OS::get_current_video_driver() const {
	return (VideoDriver)OS::get_singleton()->get_current_video_driver();
}

int _OS::get_audio_driver_count() const {
	return OS::get_singleton()->get_audio_driver_count();
}

String _OS::get_audio_driver_name(int p_driver) const {
	return OS::get_singleton()->get_audio_driver_name(p_driver);
}

PoolStringArray _OS::get_connected_midi_inputs() {
	return OS::get_singleton()->get_connected_midi_inputs();
}

void _OS::open_midi_inputs() {
	OS::get_singleton()->open_midi_inputs();
}

void _OS::close_midi_inputs() {
	OS::get_singleton()->close_midi_inputs();
}

int _OS::get_screen_count() const {
	return OS::get_singleton()->get_screen_count();
}

int _OS::get_current_screen() const {
	return OS::get_singleton()->get_current_screen();
}

void _OS::set_current_screen(int p_screen) {
	OS::get_singleton()->set_current_screen(p_screen);
}

// Scripts may leave out the screen here and in the two methods below; -1 is then passed on, and
// the platform gives that number its meaning.
Point2 _OS::get_screen_position(int p_screen) const {
	return OS::get_singleton()->get_screen_position(p_screen);
}

Size2 _OS::get_screen_size(int p_screen) const {
	return OS::get_singleton()->get_screen_size(p_screen);
}

int _OS::get_screen_dpi(int p_screen) const {
	return OS::get_singleton()->get_screen_dpi(p_screen);
}

Point2 _OS::get_window_position() const {
	return OS::get_singleton()->get_window_position();
}

// The platform takes the window's position and size as whole pixels: the
// conversion of NaN or of a value past the int range is undefined.
void _OS::set_window_position(const Point2 &p_position) {
	// Negative coordinates are allowed, since a window may lie left of or above the origin: (-100,
	// 50) goes through, while a NaN or 3000000000 in either place is refused.
	if (!fits_int32(p_position.x) || !fits_int32(p_position.y)) {
		REPORT_ERROR("OS.set_window_position: " + String(Variant(p_position)) + " is refused: each coordinate must be a number of pixels in the int range.");
		// Returning here leaves the window where it was. The window_position property uses this
		// same setter, so an assignment is checked as well.
		return;
	}
	OS::get_singleton()->set_window_position(p_position);
}

Size2 _OS::get_window_size() const {
	return OS::get_singleton()->get_window_size();
}

Size2 _OS::get_real_window_size() const {
	return OS::get_singleton()->get_real_window_size();
}

Rect2 _OS::get_window_safe_area() const {
	return OS::get_singleton()->get_window_safe_area();
}

// Stricter than the position: (0, 600) and (0.5, 600) are refused, (1, 1) is the smallest size
// accepted. The range test is also what catches a NaN, because every comparison with NaN is false
// and it would slip past the two tests for less than 1.
void _OS::set_window_size(const Size2 &p_size) {
	// Below one pixel there is no window (and negative sides read back as set).
	if (!fits_int32(p_size.x) || !fits_int32(p_size.y) || p_size.x < 1 || p_size.y < 1) {
		REPORT_ERROR("OS.set_window_size: " + String(Variant(p_size)) + " is refused: each side must be a number of pixels from 1 to 2147483647.");
		// The call ends before the platform hears of it, so the window keeps its current size and
		// get_window_size() does not report the refused one.
		return;
	}
	OS::get_singleton()->set_window_size(p_size);
}

void _OS::set_window_fullscreen(bool p_enabled) {
	OS::get_singleton()->set_window_fullscreen(p_enabled);
}

bool _OS::is_window_fullscreen() const {
	return OS::get_singleton()->is_window_fullscreen();
}

void _OS::set_window_resizable(bool p_enabled) {
	OS::get_singleton()->set_window_resizable(p_enabled);
}

bool _OS::is_window_resizable() const {
	return OS::get_singleton()->is_window_resizable();
}

void _OS::set_window_minimized(bool p_enabled) {
	OS::get_singleton()->set_window_minimized(p_enabled);
}

bool _OS::is_window_minimized() const {
	return OS::get_singleton()->is_window_minimized();
}

void _OS::set_window_maximized(bool p_enabled) {
	OS::get_singleton()->set_window_maximized(p_enabled);
}

bool _OS::is_window_maximized() const {
	return OS::get_singleton()->is_window_maximized();
}

void _OS::set_window_always_on_top(bool p_enabled) {
	OS::get_singleton()->set_window_always_on_top(p_enabled);
}

bool _OS::is_window_always_on_top() const {
	return OS::get_singleton()->is_window_always_on_top();
}

void _OS::request_attention() {
	OS::get_singleton()->request_attention();
}

void _OS::center_window() {
	OS::get_singleton()->center_window();
}

void _OS::move_window_to_foreground() {
	OS::get_singleton()->move_window_to_foreground();
}

void _OS::set_borderless_window(bool p_borderless) {
	OS::get_singleton()->set_borderless_window(p_borderless);
}

bool _OS::get_borderless_window() const {
	return OS::get_singleton()->get_borderless_window();
}

bool _OS::get_window_per_pixel_transparency_enabled() const {
	return OS::get_singleton()->get_window_per_pixel_transparency_enabled();
}

void _OS::set_window_per_pixel_transparency_enabled(bool p_enabled) {
	OS::get_singleton()->set_window_per_pixel_transparency_enabled(p_enabled);
}

void _OS::set_ime_active(const bool p_active) {
	OS::get_singleton()->set_ime_active(p_active);
}

void _OS::set_ime_position(const Point2 &p_pos) {
	OS::get_singleton()->set_ime_position(p_pos);
}

Point2 _OS::get_ime_selection() const {
	return OS::get_singleton()->get_ime_selection();
}

String _OS::get_ime_text() const {
	return OS::get_singleton()->get_ime_text();
}

bool _OS::can_draw() const {
	return OS::get_singleton()->can_draw();
}

void _OS::set_use_vsync(bool p_enable) {
	OS::get_singleton()->set_use_vsync(p_enable);
}

bool _OS::is_vsync_enabled() const {
	return OS::get_singleton()->is_vsync_enabled();
}

void _OS::alert(const String &p_text, const String &p_title) {
	OS::get_singleton()->alert(p_text, p_title);
}

bool _OS::is_ok_left_and_cancel_right() const {
	// The platform calls the same flag by another name. It is returned as it is, not inverted:
	// true means that OK stands on the left.
	return OS::get_singleton()->get_swap_ok_cancel();
}

// The script enum and the platform enum are unrelated types, so the value is taken through int and
// keeps its number. The two enums must list the orientations in the same order.
void _OS::set_screen_orientation(ScreenOrientation p_orientation) {
	// Stored as given; the platform sends the surface only those it knows.
	OS::get_singleton()->set_screen_orientation(OS::ScreenOrientation(int(p_orientation)));
}

_OS::ScreenOrientation _OS::get_screen_orientation() const {
	// The reverse cast does not check the number either: an unknown value that was stored comes
	// back as the same number and may match none of the bound constants.
	return (ScreenOrientation)OS::get_singleton()->get_screen_orientation();
}

void _OS::set_keep_screen_on(bool p_enabled) {
	OS::get_singleton()->set_keep_screen_on(p_enabled);
}

bool _OS::is_keep_screen_on() const {
	return OS::get_singleton()->is_keep_screen_on();
}

bool _OS::has_touchscreen_ui_hint() const {
	return OS::get_singleton()->has_touchscreen_ui_hint();
}

bool _OS::has_virtual_keyboard() const {
	return OS::get_singleton()->has_virtual_keyboard();
}

void _OS::show_virtual_keyboard(const String &p_existing_text) {
	// The platform call also wants a rectangle, which scripts have no way to give; an empty one is
	// sent each time.
	OS::get_singleton()->show_virtual_keyboard(p_existing_text, Rect2());
}

void _OS::hide_virtual_keyboard() {
	OS::get_singleton()->hide_virtual_keyboard();
}

int _OS::get_virtual_keyboard_height() {
	return OS::get_singleton()->get_virtual_keyboard_height();
}

// Turns the platform's layout number into a fixed text that scripts can compare. The texts are
// part of the script interface, so changing one breaks scripts that test for it.
String _OS::get_latin_keyboard_variant() const {
	switch (OS::get_singleton()->get_latin_keyboard_variant()) {
		case OS::LATIN_KEYBOARD_QWERTY:
			return "QWERTY";
		case OS::LATIN_KEYBOARD_QWERTZ:
			return "QWERTZ";
		case OS::LATIN_KEYBOARD_AZERTY:
			return "AZERTY";
		case OS::LATIN_KEYBOARD_QZERTY:
			return "QZERTY";
		case OS::LATIN_KEYBOARD_DVORAK:
			return "DVORAK";
		case OS::LATIN_KEYBOARD_NEO:
			return "NEO";
		case OS::LATIN_KEYBOARD_COLEMAK:
			return "COLEMAK";
	}
	// Reached only for a layout that has no case above. As the switch has no default label,
	// compilers that check enum switches can point out a layout added later.
	return "ERROR";
}

// This method and the next two are answered by the engine's keycode functions, without the
// platform's OS object.
String _OS::get_scancode_string(uint32_t p_code) const {
	return keycode_get_string(p_code);
}

bool _OS::is_scancode_unicode(uint32_t p_code) const {
	return keycode_has_unicode(p_code);
}

int _OS::find_scancode_from_string(const String &p_code) const {
	return find_keycode(p_code);
}

uint64_t _OS::get_unix_time() const {
	return OS::get_singleton()->get_unix_time();
}

uint64_t _OS::get_system_time_secs() const {
	return OS::get_singleton()->get_system_time_secs();
}

uint64_t _OS::get_system_time_msecs() const {
	return OS::get_singleton()->get_system_time_msecs();
}

uint32_t _OS::get_ticks_msec() const {
	// Cut to 32 bits, so the count starts again at 0 after 4294967296 ms, a little under 50 days.
	// For longer spans there is get_ticks_usec(), which keeps all 64 bits.
	return (uint32_t)OS::get_singleton()->get_ticks_msec();
}

uint64_t _OS::get_ticks_usec() const {
	return OS::get_singleton()->get_ticks_usec();
}

uint32_t _OS::get_splash_tick_msec() const {
	return (uint32_t)OS::get_singleton()->get_splash_tick_msec();
}

// The waits take the script's whole integer so that a negative one can be
// told apart: cut to 32 unsigned bits, -1 became a sleep of 71 minutes.
void _OS::delay_usec(int64_t p_usec) const {
	// Only waits below zero are stopped here; a wait of 0 is passed on to the platform.
	if (p_usec < 0) {
		REPORT_ERROR("OS.delay_usec: a negative wait (" + itos(p_usec) + " us) is refused.");
		return;
	}
	OS::get_singleton()->delay_usec(uint32_t(p_usec));
}

void _OS::delay_msec(int64_t p_msec) const {
	// The sign is tested while the value is still 64 bits wide. After the conversion below, a
	// negative number could no longer be told from a large positive one.
	if (p_msec < 0) {
		REPORT_ERROR("OS.delay_msec: a negative wait (" + itos(p_msec) + " ms) is refused.");
		// Nothing has slept at this point: the script goes on at once, with the report as the only
		// trace.
		return;
	}
	// Unsigned 32-bit on purpose: scripts rely on the product wrapping.
	OS::get_singleton()->delay_usec(uint32_t(uint32_t(p_msec) * 1000u));
}

// Runs a program and returns its process id, or -1 if the platform reports an error. The text
// output goes into p_output. The array is passed by value, but copies of an Array share their
// elements, so the caller sees what is written here.
int _OS::execute(const String &p_path, const Vector<String> &p_arguments, bool p_blocking, Array p_output) {
	// The platform takes a linked list, so the arguments are copied over one by one in their
	// order; an empty vector starts the program without arguments.
	List<String> args;
	for (int i = 0; i < p_arguments.size(); i++) {
		args.push_back(p_arguments[i]);
	}
	// A start value that differs from the -1 for failure. If the platform reports success without
	// filling in an id, the caller gets -2.
	OS::ProcessID pid = -2;
	String pipe;
	Error err = OS::get_singleton()->execute(p_path, args, p_blocking, &pid, &pipe);
	// Whatever the caller had in the array is thrown away, so one array can be used for several
	// calls without old output piling up. Afterwards it holds exactly one element, the whole
	// output as one text.
	p_output.clear();
	p_output.push_back(pipe);
	// Tested only after the output has been handed over, so a failed call also leaves its one
	// element, with whatever text the platform had written by then.
	if (err != OK) {
		return -1;
	}
	return (int)pid;
}

// Takes an id such as execute() returns. The -1 and -2 that execute() can also return are not
// process ids, so a script should rule them out first.
Error _OS::kill(int p_pid) {
	return OS::get_singleton()->kill(p_pid);
}

Error _OS::shell_open(String p_uri) {
	return OS::get_singleton()->shell_open(p_uri);
}

int _OS::get_process_id() const {
	return OS::get_singleton()->get_process_id();
}

String _OS::get_executable_path() const {
	return OS::get_singleton()->get_executable_path();
}

Vector<String> _OS::get_cmdline_args() {
	// Works on a copy of the platform's list and returns a vector in the same order, so a script
	// that changes the result does not change the real command line.
	List<String> cmdline = OS::get_singleton()->get_cmdline_args();
	Vector<String> result;
	for (const List<String>::Element *E = cmdline.front(); E; E = E->next()) {
		result.push_back(E->get());
	}
	return result;
}

// The return type has no room for "not set"; has_environment() is the way to tell a missing
// variable from one whose value is empty.
String _OS::get_environment(const String &p_var) const {
	return OS::get_singleton()->get_environment(p_var);
}

bool _OS::has_environment(const String &p_var) const {
	return OS::get_singleton()->has_environment(p_var);
}

String _OS::get_name() const {
	return OS::get_singleton()->get_name();
}

String _OS::get_model_name() const {
	return OS::get_singleton()->get_model_name();
}

String _OS::get_locale() const {
	return OS::get_singleton()->get_locale();
}

String _OS::get_unique_id() const {
	return OS::get_singleton()->get_unique_id();
}

int _OS::get_processor_count() const {
	return OS::get_singleton()->get_processor_count();
}

bool _OS::can_use_threads() const {
	return OS::get_singleton()->can_use_threads();
}

Error _OS::set_thread_name(const String &p_name) {
	// Goes to a static function of Thread and names no thread object; the returned error tells
	// whether the name was taken.
	return Thread::set_name(p_name);
}

int _OS::get_exit_code() const {
	return OS::get_singleton()->get_exit_code();
}

void _OS::set_exit_code(int p_code) {
	OS::get_singleton()->set_exit_code(p_code);
}

void _OS::set_low_processor_usage_mode(bool p_enabled) {
	OS::get_singleton()->set_low_processor_usage_mode(p_enabled);
}

bool _OS::is_in_low_processor_usage_mode() const {
	return OS::get_singleton()->is_in_low_processor_usage_mode();
}

bool _OS::is_stdout_verbose() const {
	return OS::get_singleton()->is_stdout_verbose();
}

bool _OS::is_debug_build() const {
	// A constant, so scripts that branch on it take their non-debug path in this build, whatever
	// has_feature() says about other features.
	return false;
}

bool _OS::has_feature(const String &p_feature) const {
	return OS::get_singleton()->has_feature(p_feature);
}

bool _OS::request_permission(const String &p_name) {
	return OS::get_singleton()->request_permission(p_name);
}

String _OS::get_user_data_dir() const {
	return OS::get_singleton()->get_user_data_dir();
}

String _OS::get_system_dir(SystemDir p_dir) const {
	// Converted by number, so the SystemDir values here must stay in step with those of OS; a
	// value moved in one enum alone would return another folder.
	return OS::get_singleton()->get_system_dir((OS::SystemDir)p_dir);
}

bool _OS::is_userfs_persistent() const {
	return OS::get_singleton()->is_userfs_persistent();
}

void _OS::set_use_file_access_save_and_swap(bool p_enable) {
	// A static setting of FileAccess: it does not belong to one open file or to this object, and a
	// second instance of this class changes the same setting.
	FileAccess::set_backup_save(p_enable);
}

_OS::PowerState _OS::get_power_state() {
	// Another conversion by number; the POWERSTATE constants bound below only mean the right thing
	// while both enums have the same order.
	return (PowerState)OS::get_singleton()->get_power_state();
}

int _OS::get_power_seconds_left() {
	return OS::get_singleton()->get_power_seconds_left();
}

int _OS::get_power_percent_left() {
	return OS::get_singleton()->get_power_percent_left();
}

uint64_t _OS::get_static_memory_usage() const {
	return OS::get_singleton()->get_static_memory_usage();
}

uint64_t _OS::get_static_memory_peak_usage() const {
	return OS::get_singleton()->get_static_memory_peak_usage();
}

uint64_t _OS::get_dynamic_memory_usage() const {
	return OS::get_singleton()->get_dynamic_memory_usage();
}

void _OS::dump_memory_to_file(const String &p_file) {
	// The UTF-8 copy is a temporary that lives until the end of this statement. The pointer is
	// good for the duration of the call and must not be kept by the platform code. The same goes
	// for the next method.
	OS::get_singleton()->dump_memory_to_file(p_file.utf8().get_data());
}

void _OS::dump_resources_to_file(const String &p_file) {
	OS::get_singleton()->dump_resources_to_file(p_file.utf8().get_data());
}

void _OS::print_resources_in_use(bool p_short) {
	OS::get_singleton()->print_resources_in_use(p_short);
}

void _OS::print_all_resources(const String &p_to_file) {
	OS::get_singleton()->print_all_resources(p_to_file);
}

void _OS::print_resources_by_type(const Vector<String> &p_types) {
	// Kept for scripts written against it; this build keeps no per-type listing.
}

void _OS::print_all_textures_by_size() {
	// Kept for scripts written against it; this build keeps no texture listing.
}

Error _OS::native_video_play(String p_path, float p_volume, String p_audio_track, String p_subtitle_track) {
	return OS::get_singleton()->native_video_play(p_path, p_volume, p_audio_track, p_subtitle_track);
}

bool _OS::native_video_is_playing() {
	return OS::get_singleton()->native_video_is_playing();
}

void _OS::native_video_pause() {
	OS::get_singleton()->native_video_pause();
}

void _OS::native_video_unpause() {
	OS::get_singleton()->native_video_unpause();
}

void _OS::native_video_stop() {
	OS::get_singleton()->native_video_stop();
}

// Publishes the class to scripts. The strings are the names scripts call, so they stay fixed even
// if a C++ method is renamed. Values after a method pointer are defaults for its last parameters,
// and properties and constants follow once the methods are bound.
void _OS::_bind_methods() {
	ClassDB::bind_method("set_clipboard", &_OS::set_clipboard);
	ClassDB::bind_method("get_clipboard", &_OS::get_clipboard);
	ClassDB::bind_method("set_window_title", &_OS::set_window_title);
	ClassDB::bind_method("set_icon", &_OS::set_icon);
	ClassDB::bind_method("get_window_position", &_OS::get_window_position);
	ClassDB::bind_method("set_window_position", &_OS::set_window_position);
	ClassDB::bind_method("get_window_size", &_OS::get_window_size);
	ClassDB::bind_method("set_window_size", &_OS::set_window_size);
	ClassDB::bind_method("get_real_window_size", &_OS::get_real_window_size);
	ClassDB::bind_method("get_window_safe_area", &_OS::get_window_safe_area);
	ClassDB::bind_method("set_window_fullscreen", &_OS::set_window_fullscreen);
	ClassDB::bind_method("is_window_fullscreen", &_OS::is_window_fullscreen);
	ClassDB::bind_method("set_window_resizable", &_OS::set_window_resizable);
	ClassDB::bind_method("is_window_resizable", &_OS::is_window_resizable);
	ClassDB::bind_method("set_window_minimized", &_OS::set_window_minimized);
	ClassDB::bind_method("is_window_minimized", &_OS::is_window_minimized);
	ClassDB::bind_method("set_window_maximized", &_OS::set_window_maximized);
	ClassDB::bind_method("is_window_maximized", &_OS::is_window_maximized);
	ClassDB::bind_method("set_window_always_on_top", &_OS::set_window_always_on_top);
	ClassDB::bind_method("is_window_always_on_top", &_OS::is_window_always_on_top);
	ClassDB::bind_method("set_borderless_window", &_OS::set_borderless_window);
	ClassDB::bind_method("get_borderless_window", &_OS::get_borderless_window);
	ClassDB::bind_method("set_window_per_pixel_transparency_enabled", &_OS::set_window_per_pixel_transparency_enabled);
	ClassDB::bind_method("get_window_per_pixel_transparency_enabled", &_OS::get_window_per_pixel_transparency_enabled);
	ClassDB::bind_method("request_attention", &_OS::request_attention);
	ClassDB::bind_method("center_window", &_OS::center_window);
	ClassDB::bind_method("move_window_to_foreground", &_OS::move_window_to_foreground);
	ClassDB::bind_method("can_draw", &_OS::can_draw);
	ClassDB::bind_method("set_use_vsync", &_OS::set_use_vsync);
	ClassDB::bind_method("is_vsync_enabled", &_OS::is_vsync_enabled);
	// The default fills the last parameter, the title; the text itself must be given.
	ClassDB::bind_method("alert", &_OS::alert, "Alert!");
	ClassDB::bind_method("is_ok_left_and_cancel_right", &_OS::is_ok_left_and_cancel_right);
	ClassDB::bind_method("get_screen_count", &_OS::get_screen_count);
	ClassDB::bind_method("get_current_screen", &_OS::get_current_screen);
	ClassDB::bind_method("set_current_screen", &_OS::set_current_screen);
	// The -1 is the default screen number for this and the two bindings after it.
	ClassDB::bind_method("get_screen_position", &_OS::get_screen_position, -1);
	ClassDB::bind_method("get_screen_size", &_OS::get_screen_size, -1);
	ClassDB::bind_method("get_screen_dpi", &_OS::get_screen_dpi, -1);
	ClassDB::bind_method("set_screen_orientation", &_OS::set_screen_orientation);
	ClassDB::bind_method("get_screen_orientation", &_OS::get_screen_orientation);
	ClassDB::bind_method("set_keep_screen_on", &_OS::set_keep_screen_on);
	ClassDB::bind_method("is_keep_screen_on", &_OS::is_keep_screen_on);
	ClassDB::bind_method("has_touchscreen_ui_hint", &_OS::has_touchscreen_ui_hint);
	ClassDB::bind_method("set_ime_active", &_OS::set_ime_active);
	ClassDB::bind_method("set_ime_position", &_OS::set_ime_position);
	ClassDB::bind_method("get_ime_selection", &_OS::get_ime_selection);
	ClassDB::bind_method("get_ime_text", &_OS::get_ime_text);
	ClassDB::bind_method("has_virtual_keyboard", &_OS::has_virtual_keyboard);
	ClassDB::bind_method("show_virtual_keyboard", &_OS::show_virtual_keyboard, "");
	ClassDB::bind_method("hide_virtual_keyboard", &_OS::hide_virtual_keyboard);
	ClassDB::bind_method("get_virtual_keyboard_height", &_OS::get_virtual_keyboard_height);
	ClassDB::bind_method("get_latin_keyboard_variant", &_OS::get_latin_keyboard_variant);
	ClassDB::bind_method("get_scancode_string", &_OS::get_scancode_string);
	ClassDB::bind_method("is_scancode_unicode", &_OS::is_scancode_unicode);
	ClassDB::bind_method("find_scancode_from_string", &_OS::find_scancode_from_string);
	ClassDB::bind_method("get_datetime", &_OS::get_datetime, false);
	ClassDB::bind_method("get_date", &_OS::get_date, false);
	ClassDB::bind_method("get_time", &_OS::get_time, false);
	ClassDB::bind_method("get_time_zone_info", &_OS::get_time_zone_info);
	ClassDB::bind_method("get_datetime_from_unix_time", &_OS::get_datetime_from_unix_time);
	ClassDB::bind_method("get_unix_time_from_datetime", &_OS::get_unix_time_from_datetime);
	ClassDB::bind_method("get_unix_time", &_OS::get_unix_time);
	ClassDB::bind_method("get_system_time_secs", &_OS::get_system_time_secs);
	ClassDB::bind_method("get_system_time_msecs", &_OS::get_system_time_msecs);
	ClassDB::bind_method("get_ticks_msec", &_OS::get_ticks_msec);
	ClassDB::bind_method("get_ticks_usec", &_OS::get_ticks_usec);
	ClassDB::bind_method("get_splash_tick_msec", &_OS::get_splash_tick_msec);
	ClassDB::bind_method("delay_usec", &_OS::delay_usec);
	ClassDB::bind_method("delay_msec", &_OS::delay_msec);
	// The output array defaults to nil, which every call turns into an
	// array of its own: one array shared by all calls would be written by
	// any two threads that run programs at once.
	ClassDB::bind_method("execute", &_OS::execute, Variant());
	ClassDB::bind_method("kill", &_OS::kill);
	ClassDB::bind_method("shell_open", &_OS::shell_open);
	ClassDB::bind_method("get_process_id", &_OS::get_process_id);
	ClassDB::bind_method("get_executable_path", &_OS::get_executable_path);
	ClassDB::bind_method("get_cmdline_args", &_OS::get_cmdline_args);
	ClassDB::bind_method("get_environment", &_OS::get_environment);
	ClassDB::bind_method("has_environment", &_OS::has_environment);
	ClassDB::bind_method("get_name", &_OS::get_name);
	ClassDB::bind_method("get_model_name", &_OS::get_model_name);
	ClassDB::bind_method("get_locale", &_OS::get_locale);
	ClassDB::bind_method("get_unique_id", &_OS::get_unique_id);
	ClassDB::bind_method("get_processor_count", &_OS::get_processor_count);
	ClassDB::bind_method("can_use_threads", &_OS::can_use_threads);
	ClassDB::bind_method("set_thread_name", &_OS::set_thread_name);
	ClassDB::bind_method("get_exit_code", &_OS::get_exit_code);
	ClassDB::bind_method("set_exit_code", &_OS::set_exit_code);
	ClassDB::bind_method("set_low_processor_usage_mode", &_OS::set_low_processor_usage_mode);
	ClassDB::bind_method("is_in_low_processor_usage_mode", &_OS::is_in_low_processor_usage_mode);
	ClassDB::bind_method("is_stdout_verbose", &_OS::is_stdout_verbose);
	ClassDB::bind_method("is_debug_build", &_OS::is_debug_build);
	ClassDB::bind_method("has_feature", &_OS::has_feature);
	ClassDB::bind_method("request_permission", &_OS::request_permission);
	ClassDB::bind_method("get_user_data_dir", &_OS::get_user_data_dir);
	ClassDB::bind_method("get_system_dir", &_OS::get_system_dir);
	ClassDB::bind_method("is_userfs_persistent", &_OS::is_userfs_persistent);
	ClassDB::bind_method("set_use_file_access_save_and_swap", &_OS::set_use_file_access_save_and_swap);
	ClassDB::bind_method("get_power_state", &_OS::get_power_state);
	ClassDB::bind_method("get_power_seconds_left", &_OS::get_power_seconds_left);
	ClassDB::bind_method("get_power_percent_left", &_OS::get_power_percent_left);
	ClassDB::bind_method("get_video_driver_count", &_OS::get_video_driver_count);
	ClassDB::bind_method("get_video_driver_name", &_OS::get_video_driver_name);
	ClassDB::bind_method("get_current_video_driver", &_OS::get_current_video_driver);
	ClassDB::bind_method("get_audio_driver_count", &_OS::get_audio_driver_count);
	ClassDB::bind_method("get_audio_driver_name", &_OS::get_audio_driver_name);
	ClassDB::bind_method("get_connected_midi_inputs", &_OS::get_connected_midi_inputs);
	ClassDB::bind_method("open_midi_inputs", &_OS::open_midi_inputs);
	ClassDB::bind_method("close_midi_inputs", &_OS::close_midi_inputs);
	ClassDB::bind_method("get_static_memory_usage", &_OS::get_static_memory_usage);
	ClassDB::bind_method("get_static_memory_peak_usage", &_OS::get_static_memory_peak_usage);
	ClassDB::bind_method("get_dynamic_memory_usage", &_OS::get_dynamic_memory_usage);
	ClassDB::bind_method("dump_memory_to_file", &_OS::dump_memory_to_file);
	ClassDB::bind_method("dump_resources_to_file", &_OS::dump_resources_to_file);
	// By default the short form is off, so a script that passes nothing sends false.
	ClassDB::bind_method("print_resources_in_use", &_OS::print_resources_in_use, false);
	ClassDB::bind_method("print_all_resources", &_OS::print_all_resources, "");
	ClassDB::bind_method("print_resources_by_type", &_OS::print_resources_by_type);
	ClassDB::bind_method("print_all_textures_by_size", &_OS::print_all_textures_by_size);
	ClassDB::bind_method("native_video_play", &_OS::native_video_play);
	ClassDB::bind_method("native_video_is_playing", &_OS::native_video_is_playing);
	ClassDB::bind_method("native_video_stop", &_OS::native_video_stop);
	ClassDB::bind_method("native_video_pause", &_OS::native_video_pause);
	ClassDB::bind_method("native_video_unpause", &_OS::native_video_unpause);

	// Each property names its setter and getter by the strings bound above. Reading or assigning
	// one runs the same method as a direct call, checks included, and a renamed binding has to be
	// renamed here as well.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "clipboard"), "set_clipboard", "get_clipboard");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "current_screen"), "set_current_screen", "get_current_screen");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "exit_code"), "set_exit_code", "get_exit_code");
	// The property, its setter and its getter have three different names; none can be derived from
	// the others, so all three have to be looked up when one changes.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "vsync_enabled"), "set_use_vsync", "is_vsync_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "low_processor_usage_mode"), "set_low_processor_usage_mode", "is_in_low_processor_usage_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "keep_screen_on"), "set_keep_screen_on", "is_keep_screen_on");
	// The names in the hint stand for 0, 1, 2 and so on by position, Landscape being 0 and Sensor
	// 6. They must keep the order of the ScreenOrientation values, or the editor would show one
	// orientation and store another.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "screen_orientation", PROPERTY_HINT_ENUM, "Landscape,Portrait,Reverse Landscape,Reverse Portrait,Sensor Landscape,Sensor Portrait,Sensor"), "set_screen_orientation", "get_screen_orientation");
	// Collects the properties that follow and start with "window_" under one heading in the
	// editor. A property added after this line without that prefix would fall outside the group,
	// so ungrouped ones belong above it.
	ADD_GROUP("Window", "window_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "window_borderless"), "set_borderless_window", "get_borderless_window");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "window_per_pixel_transparency_enabled"), "set_window_per_pixel_transparency_enabled", "get_window_per_pixel_transparency_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "window_fullscreen"), "set_window_fullscreen", "is_window_fullscreen");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "window_maximized"), "set_window_maximized", "is_window_maximized");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "window_minimized"), "set_window_minimized", "is_window_minimized");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "window_resizable"), "set_window_resizable", "is_window_resizable");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "window_position"), "set_window_position", "get_window_position");
	// An assignment goes through set_window_size(), so a side below 1 is refused with a report and
	// the property still reads as the old size.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "window_size"), "set_window_size", "get_window_size");

	// These constants let scripts compare against get_current_video_driver() and choose the
	// argument of get_video_driver_name() without writing bare numbers.
	BIND_CONSTANT(VIDEO_DRIVER_GLES2);
	BIND_CONSTANT(VIDEO_DRIVER_GLES3);

	// Constants in an enum are not visible to scripts by themselves; each value needs its own
	// line, here and in the lists below. An enumerator added to the class without one stays
	// unknown to scripts.
	BIND_CONSTANT(DAY_SUNDAY);
	BIND_CONSTANT(DAY_MONDAY);
	BIND_CONSTANT(DAY_TUESDAY);
	BIND_CONSTANT(DAY_WEDNESDAY);
	BIND_CONSTANT(DAY_THURSDAY);
	BIND_CONSTANT(DAY_FRIDAY);
	BIND_CONSTANT(DAY_SATURDAY);

	BIND_CONSTANT(MONTH_JANUARY);
	BIND_CONSTANT(MONTH_FEBRUARY);
	BIND_CONSTANT(MONTH_MARCH);
	BIND_CONSTANT(MONTH_APRIL);
	BIND_CONSTANT(MONTH_MAY);
	BIND_CONSTANT(MONTH_JUNE);
	BIND_CONSTANT(MONTH_JULY);
	BIND_CONSTANT(MONTH_AUGUST);
	BIND_CONSTANT(MONTH_SEPTEMBER);
	BIND_CONSTANT(MONTH_OCTOBER);
	BIND_CONSTANT(MONTH_NOVEMBER);
	BIND_CONSTANT(MONTH_DECEMBER);

	// Listed in the same order as the names in the screen_orientation hint above, which makes the
	// two easy to compare when an orientation is added.
	BIND_CONSTANT(SCREEN_ORIENTATION_LANDSCAPE);
	BIND_CONSTANT(SCREEN_ORIENTATION_PORTRAIT);
	BIND_CONSTANT(SCREEN_ORIENTATION_REVERSE_LANDSCAPE);
	BIND_CONSTANT(SCREEN_ORIENTATION_REVERSE_PORTRAIT);
	BIND_CONSTANT(SCREEN_ORIENTATION_SENSOR_LANDSCAPE);
	BIND_CONSTANT(SCREEN_ORIENTATION_SENSOR_PORTRAIT);
	BIND_CONSTANT(SCREEN_ORIENTATION_SENSOR);

	// Arguments for get_system_dir(), which passes them to the platform by number.
	BIND_CONSTANT(SYSTEM_DIR_DESKTOP);
	BIND_CONSTANT(SYSTEM_DIR_DCIM);
	BIND_CONSTANT(SYSTEM_DIR_DOCUMENTS);
	BIND_CONSTANT(SYSTEM_DIR_DOWNLOADS);
	BIND_CONSTANT(SYSTEM_DIR_MOVIES);
	BIND_CONSTANT(SYSTEM_DIR_MUSIC);
	BIND_CONSTANT(SYSTEM_DIR_PICTURES);
	BIND_CONSTANT(SYSTEM_DIR_RINGTONES);

	// The possible answers of get_power_state(), for scripts to compare with.
	BIND_CONSTANT(POWERSTATE_UNKNOWN);
	BIND_CONSTANT(POWERSTATE_ON_BATTERY);
	BIND_CONSTANT(POWERSTATE_NO_BATTERY);
	BIND_CONSTANT(POWERSTATE_CHARGING);
	BIND_CONSTANT(POWERSTATE_CHARGED);
}

_OS::_OS() {
	// The first instance is the published one; later ones made by scripts
	// behave the same but leave it in place, so deleting one of them cannot
	// leave the class pointer dangling.
	if (!singleton) {
		singleton = this;
	}
}

_OS::~_OS() {
	// Once the published instance itself goes, the pointer becomes null, and the next instance
	// constructed would take the free place.
	if (singleton == this) {
		singleton = nullptr;
	}
}
