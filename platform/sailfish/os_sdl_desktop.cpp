// The services of the platform that face the desktop rather than the frame:
// directories, opening files and links, the trash, the clipboard, cursors,
// the icon, the message box, the battery and the audio resource grant.

#include "platform/sailfish/os_sdl.h"

#include "core/error_macros.h"
#include "core/image.h"
#include "core/print_string.h"
#include <audioresource.h>
#include "platform/sailfish/power_sdl.h"
#include "scene/resources/texture.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <mntent.h>
#include <sys/stat.h>
#include <unistd.h>

// Directories of the XDG scheme. A variable counts only when it is set and
// not empty.

static bool _has_nonempty_environment(const OS *p_os, const String &p_name) {
	return p_os->has_environment(p_name) && !p_os->get_environment(p_name).empty();
}

String OS_SDL::get_config_path() const {
	if (_has_nonempty_environment(this, "XDG_CONFIG_HOME")) {
		return get_environment("XDG_CONFIG_HOME");
	}
	if (_has_nonempty_environment(this, "HOME")) {
		return get_environment("HOME").plus_file(".config");
	}
	return ".";
}

String OS_SDL::get_data_path() const {
	if (_has_nonempty_environment(this, "XDG_DATA_HOME")) {
		return get_environment("XDG_DATA_HOME");
	}
	if (_has_nonempty_environment(this, "HOME")) {
		return get_environment("HOME").plus_file(".local/share");
	}
	return get_config_path();
}

String OS_SDL::get_cache_path() const {
	if (_has_nonempty_environment(this, "XDG_CACHE_HOME")) {
		return get_environment("XDG_CACHE_HOME");
	}
	if (_has_nonempty_environment(this, "HOME")) {
		return get_environment("HOME").plus_file(".cache");
	}
	return get_config_path();
}

String OS_SDL::get_system_dir(SystemDir p_dir) const {
	String name;
	switch (p_dir) {
		case SYSTEM_DIR_DESKTOP:
			name = "DESKTOP";
			break;
		case SYSTEM_DIR_DCIM:
		case SYSTEM_DIR_PICTURES:
			name = "PICTURES";
			break;
		case SYSTEM_DIR_DOCUMENTS:
			name = "DOCUMENTS";
			break;
		case SYSTEM_DIR_DOWNLOADS:
			name = "DOWNLOAD";
			break;
		case SYSTEM_DIR_MOVIES:
			name = "VIDEOS";
			break;
		case SYSTEM_DIR_MUSIC:
		case SYSTEM_DIR_RINGTONES:
			name = "MUSIC";
			break;
		default:
			break;
	}
	List<String> arguments;
	arguments.push_back(name);
	String pipe;
	Error err = const_cast<OS_SDL *>(this)->execute("xdg-user-dir", arguments, true, nullptr, &pipe);
	if (err != OK) {
		return ".";
	}
	return pipe.strip_edges();
}

// Desktop.

Error OS_SDL::shell_open(String p_uri) {
	static const char *const openers[] = { "xdg-open", "gnome-open", "kde-open" };
	// The openers take no "--": a text starting with "-" would be read as
	// one of their options. No address begins so, so it is a relative file
	// name, and "./" keeps it one.
	const String target = p_uri.begins_with("-") ? "./" + p_uri : p_uri;
	Error err = FAILED;
	for (const char *opener : openers) {
		List<String> arguments;
		arguments.push_back(target);
		err = execute(opener, arguments, false);
		if (err == OK) {
			break;
		}
	}
	return err;
}

// The mount point of the volume that holds the path, or "" when it cannot be
// told.
static String _get_mountpoint(const String &p_path) {
	struct stat path_stat;
	if (stat(p_path.utf8().get_data(), &path_stat) != 0) {
		return "";
	}
	FILE *mounts = setmntent("/proc/mounts", "r");
	if (!mounts) {
		return "";
	}
	String result;
	struct mntent entry;
	char strings[1024];
	while (getmntent_r(mounts, &entry, strings, sizeof(strings))) {
		struct stat mount_stat;
		if (stat(entry.mnt_dir, &mount_stat) != 0) {
			continue;
		}
		if (mount_stat.st_dev == path_stat.st_dev) {
			result.parse_utf8(entry.mnt_dir);
			break;
		}
	}
	endmntent(mounts);
	return result;
}

Error OS_SDL::move_to_trash(const String &p_path) {
	String trash_folder;
	String mountpoint = _get_mountpoint(p_path);
	if (!mountpoint.empty()) {
		String candidate = mountpoint + "/.Trash-" + itos(getuid()) + "/files";
		struct stat folder_stat;
		if (stat(candidate.utf8().get_data(), &folder_stat) == 0 && S_ISDIR(folder_stat.st_mode)) {
			trash_folder = candidate;
		}
	}
	if (trash_folder.empty() && _has_nonempty_environment(this, "XDG_DATA_HOME")) {
		trash_folder = get_environment("XDG_DATA_HOME") + "/Trash/files";
	}
	if (trash_folder.empty() && _has_nonempty_environment(this, "HOME")) {
		trash_folder = get_environment("HOME") + "/.local/share/Trash/files";
	}
	if (trash_folder.empty()) {
		REPORT_ERROR("move_to_trash: Could not determine trashcan location");
		return FAILED;
	}

	List<String> mkdir_arguments;
	mkdir_arguments.push_back("-p");
	mkdir_arguments.push_back(trash_folder);
	int exit_code = 0;
	Error err = execute("mkdir", mkdir_arguments, true, nullptr, nullptr, &exit_code);
	if (err != OK) {
		return err;
	}

	// "--" ends mv's options: a file whose name starts with "-" is still a
	// file to move, never an option.
	List<String> mv_arguments;
	mv_arguments.push_back("--");
	mv_arguments.push_back(p_path);
	mv_arguments.push_back(trash_folder);
	return execute("mv", mv_arguments, true, nullptr, nullptr, &exit_code);
}

// Whether SDL shows windows anywhere a person could answer them. The
// offscreen and dummy drivers have no screen: a message box there would
// either fail or, through a desktop helper, wait for nobody.
static bool _has_visible_display() {
	const char *driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : SDL_getenv("SDL_VIDEODRIVER");
	if (!driver) {
		return true;
	}
	return strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
}

bool OS_SDL::show_alert_box(const String &p_alert, const String &p_title) {
	// Before the window, the driver's thread may still be in SDL.
	if (driver_start.is_pending()) {
		driver_start.finish();
	}
	return _has_visible_display() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, p_title.utf8().get_data(), p_alert.utf8().get_data(), sdl_window) == 0;
}

void OS_SDL::alert(const String &p_alert, const String &p_title) {
	if (show_alert_box(p_alert, p_title)) {
		return;
	}
	// No box could be shown: the text still reaches the person running it.
	OS_Unix::alert(p_alert, p_title);
}

void OS_SDL::set_ime_position(const Point2 &p_pos) {
	const int x = (int)p_pos.x;
	const int y = (int)p_pos.y;
	if (x != 0 && y != 0) {
		SDL_StartTextInput();
	} else {
		SDL_StopTextInput();
	}
	SDL_Rect rect = { x, y, 100, 32 };
	SDL_SetTextInputRect(&rect);
}

// Clipboard.

void OS_SDL::set_clipboard(const String &p_text) {
	OS::set_clipboard(p_text);
	SDL_SetClipboardText(p_text.utf8().get_data());
}

String OS_SDL::get_clipboard() const {
	char *text = SDL_GetClipboardText();
	String result;
	if (text) {
		result.parse_utf8(text);
		SDL_free(text);
	}
	return result;
}

// Cursors and icon.

static SDL_SystemCursor _system_cursor_for(OS::CursorShape p_shape) {
	switch (p_shape) {
		case OS::CURSOR_IBEAM:
			return SDL_SYSTEM_CURSOR_IBEAM;
		case OS::CURSOR_POINTING_HAND:
		case OS::CURSOR_DRAG:
		case OS::CURSOR_CAN_DROP:
		case OS::CURSOR_MOVE:
			return SDL_SYSTEM_CURSOR_HAND;
		case OS::CURSOR_CROSS:
			return SDL_SYSTEM_CURSOR_CROSSHAIR;
		case OS::CURSOR_WAIT:
		case OS::CURSOR_BUSY:
			return SDL_SYSTEM_CURSOR_WAIT;
		case OS::CURSOR_FORBIDDEN:
			return SDL_SYSTEM_CURSOR_NO;
		case OS::CURSOR_VSIZE:
		case OS::CURSOR_VSPLIT:
			return SDL_SYSTEM_CURSOR_SIZENS;
		case OS::CURSOR_HSIZE:
		case OS::CURSOR_HSPLIT:
			return SDL_SYSTEM_CURSOR_SIZEWE;
		case OS::CURSOR_BDIAGSIZE:
			return SDL_SYSTEM_CURSOR_SIZENWSE;
		case OS::CURSOR_FDIAGSIZE:
			return SDL_SYSTEM_CURSOR_SIZENESW;
		default:
			return SDL_SYSTEM_CURSOR_ARROW;
	}
}

void OS_SDL::set_cursor_shape(CursorShape p_shape) {
	FAIL_INDEX(p_shape, CURSOR_MAX);
	if (p_shape == cursor_shape) {
		return;
	}
	if (!cursor_handles[p_shape]) {
		cursor_handles[p_shape] = SDL_CreateSystemCursor(_system_cursor_for(p_shape));
	}
	cursor_shape = p_shape;
	SDL_SetCursor(cursor_handles[p_shape]);
}

// A surface over the pixels of an RGBA8 image: the masks describe the bytes
// in memory, red first, whatever the machine's byte order.
static SDL_Surface *_surface_over(const uint8_t *p_pixels, int p_width, int p_height) {
	return SDL_CreateRGBSurfaceWithFormatFrom((void *)p_pixels, p_width, p_height, 32, p_width * 4, SDL_PIXELFORMAT_RGBA32);
}

// Whether an image converted for the window holds RGBA8 pixels for its whole
// size. A compressed image does not convert: its smaller data, read as
// RGBA8, ran past its end (a 4096x4096 DXT1 icon crashed the game). What is
// refused is reported with p_what.
static bool _has_rgba8_pixels(const Ref<Image> &p_image, const char *p_what) {
	const int w = p_image->get_width();
	const int h = p_image->get_height();
	if (w > 0 && h > 0 && p_image->get_format() == Image::FORMAT_RGBA8 && int64_t(p_image->get_data().size()) >= int64_t(w) * h * 4) {
		return true;
	}
	REPORT_ERROR(String(p_what) + " is refused: its image (" + itos(w) + "x" + itos(h) + ", " + Image::get_format_name(p_image->get_format()) + ") has no pixels that convert to RGBA8.");
	return false;
}

void OS_SDL::set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) {
	if (p_cursor.is_null()) {
		return;
	}
	Ref<Texture> texture = p_cursor;
	if (texture.is_null()) {
		return;
	}
	FAIL_INDEX(p_shape, CURSOR_MAX);
	Ref<Image> image = texture->get_data();
	FAIL_IF(image.is_null());
	image = image->duplicate();
	image->convert(Image::FORMAT_RGBA8);
	const int w = image->get_width();
	const int h = image->get_height();
	FAIL_IF(w != 32 || h != 32);
	if (!_has_rgba8_pixels(image, "The custom mouse cursor")) {
		return;
	}

	PoolVector<uint8_t> data = image->get_data();
	PoolVector<uint8_t>::Read pixels = data.read();
	SDL_Surface *surface = _surface_over(pixels.ptr(), w, h);
	if (!surface) {
		fprintf(stderr, "%s\n", SDL_GetError());
		return;
	}
	SDL_Cursor *cursor = SDL_CreateColorCursor(surface, (int)p_hotspot.x, (int)p_hotspot.y);
	if (cursor_handles[p_shape]) {
		SDL_FreeCursor(cursor_handles[p_shape]);
	}
	cursor_handles[p_shape] = cursor;
	SDL_SetCursor(cursor);
	SDL_FreeSurface(surface);
}

void OS_SDL::set_icon(const Ref<Image> &p_icon) {
	if (!sdl_window) {
		return;
	}
	if (p_icon.is_null()) {
		SDL_SetWindowIcon(sdl_window, nullptr);
		return;
	}
	Ref<Image> image = p_icon->duplicate();
	image->convert(Image::FORMAT_RGBA8);
	if (!_has_rgba8_pixels(image, "The window icon")) {
		return;
	}
	PoolVector<uint8_t> data = image->get_data();
	PoolVector<uint8_t>::Read pixels = data.read();
	SDL_Surface *surface = _surface_over(pixels.ptr(), image->get_width(), image->get_height());
	if (!surface) {
		fprintf(stderr, "Creating window icon surface failed: %s", SDL_GetError());
	}
	SDL_SetWindowIcon(sdl_window, surface);
	if (surface) {
		SDL_FreeSurface(surface);
	}
}

// Battery.

OS::PowerState OS_SDL::get_power_state() {
	return battery ? battery->get_power_state() : POWERSTATE_UNKNOWN;
}

int OS_SDL::get_power_seconds_left() {
	return battery ? battery->get_power_seconds_left() : -1;
}

int OS_SDL::get_power_percent_left() {
	return battery ? battery->get_power_percent_left() : -1;
}

// Audio.

int OS_SDL::get_audio_driver_count() const {
	return AudioDriverManager::get_driver_count();
}

const char *OS_SDL::get_audio_driver_name(int p_driver) const {
	AudioDriver *driver = AudioDriverManager::get_driver(p_driver);
	FAIL_IF_V(!driver, "");
	return driver->get_name();
}

void OS_SDL::on_audio_resource_acquired(audioresource_t *p_resource, bool p_acquired, void *p_data) {
	OS_SDL *os = (OS_SDL *)p_data;
	if (p_acquired) {
		print_line("\nAudiorRsource initialization finished.\n");
		os->audio_granted = true;
		AudioDriverManager::initialize(-1);
	} else {
		print_line("stopping audio driver");
		os->stop_audio_driver();
	}
}

void OS_SDL::stop_audio_driver() {
	for (int i = 0; i < get_audio_driver_count(); i++) {
		AudioDriverManager::get_driver(i)->finish();
	}
}

// Crash handler.

void OS_SDL::disable_crash_handler() {
	crash_reporter.disable();
}

bool OS_SDL::is_disable_crash_handler() const {
	return crash_reporter.is_disabled();
}
