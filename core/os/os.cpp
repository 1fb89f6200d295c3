#include "core/os/os.h"

#include "core/object_db.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/input.h"
#include "core/os/memory.h"
#include "core/os/midi_driver.h"
#include "core/os/mutex.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/resource.h"

#include <cstdio>
#include <cstring>

OS *OS::singleton = nullptr;
void (*OS::switch_vsync_function)(bool) = nullptr;
int (*OS::audio_driver_count_func)() = nullptr;
const char *(*OS::audio_driver_name_func)(int) = nullptr;

OS *OS::get_singleton() {
	return singleton;
}

// Printing and error reports.

void OS::_set_logger(CompositeLogger *p_logger) {
	if (_logger) {
		memdelete(_logger);
	}
	_logger = p_logger;
}

void OS::add_logger(Logger *p_logger) {
	if (!_logger) {
		Vector<Logger *> loggers;
		loggers.push_back(p_logger);
		_logger = memnew(CompositeLogger(loggers));
	} else {
		_logger->add_logger(p_logger);
	}
}

void OS::print(const char *p_format, ...) {
	if (!_logger) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	_logger->logv(p_format, argp, false);
	va_end(argp);
}

void OS::printerr(const char *p_format, ...) {
	if (!_logger) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	_logger->logv(p_format, argp, true);
	va_end(argp);
}

void OS::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type) {
	if (!_logger) {
		return;
	}
	_logger->log_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
}

// Last error.

void OS::set_last_error(const char *p_error) {
	_global_lock();
	if (!p_error) {
		p_error = "Unknown Error";
	}
	if (last_error) {
		Memory::free_static(last_error);
	}
	size_t len = strlen(p_error);
	last_error = (char *)Memory::alloc_static(len + 1);
	if (last_error) {
		memcpy(last_error, p_error, len + 1);
	}
	_global_unlock();
}

const char *OS::get_last_error() const {
	_global_lock();
	const char *error = last_error ? last_error : "";
	_global_unlock();
	return error;
}

void OS::clear_last_error() {
	_global_lock();
	if (last_error) {
		Memory::free_static(last_error);
		last_error = nullptr;
	}
	_global_unlock();
}

// Clock, command line and switches.

uint64_t OS::get_ticks_msec() const {
	return get_ticks_usec() / 1000;
}

void OS::set_cmdline(const char *p_execpath, const List<String> &p_args) {
	// The bytes as they came, one character each: the path is only handed
	// back to the system.
	_execpath = p_execpath;
	_cmdline = p_args;
}

void OS::set_restart_on_exit(bool p_restart, const List<String> &p_restart_arguments) {
	restart_on_exit = p_restart;
	restart_commandline = p_restart_arguments;
}

void OS::set_use_vsync(bool p_enable) {
	_use_vsync = p_enable;
	if (switch_vsync_function) {
		switch_vsync_function(p_enable);
	} else {
		_set_use_vsync(p_enable);
	}
}

// Features.

// This build's own tags: the run-time is a release build without editor,
// and its pointer width and processor family are those it was compiled for
// (32-bit x86 on the device).
static const char *_build_features[] = {
	"release",
	"standalone",
	sizeof(void *) == 8 ? "64" : "32",
#if defined(__i386__) || defined(__x86_64__)
	"x86",
#elif defined(__aarch64__)
	"arm64",
#elif defined(__arm__)
	"arm",
#endif
};

bool OS::has_feature(const String &p_feature) {
	if (p_feature == get_name()) {
		return true;
	}
	for (const char *tag : _build_features) {
		if (p_feature == tag) {
			return true;
		}
	}
	if (_check_internal_feature_support(p_feature)) {
		return true;
	}
	if (has_server_feature_callback && has_server_feature_callback(p_feature)) {
		return true;
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && settings->has_custom_feature(p_feature);
}

// Names and directories.

String OS::get_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator) const {
	Vector<String> invalid_chars = String(": * ? \" < > |").split(" ");
	if (p_allow_dir_separator) {
		// Separators stay, but no climbing out of the directory.
		invalid_chars.push_back("..");
	} else {
		invalid_chars.push_back("/");
	}

	String safe_dir_name = p_dir_name.replace("\\", "/").strip_edges();
	for (int i = 0; i < invalid_chars.size(); i++) {
		safe_dir_name = safe_dir_name.replace(invalid_chars[i], "-");
	}
	return safe_dir_name;
}

// The folders of p_dir made one by one from its first missing one, as
// make_dir_recursive does, but quietly: the caller names the folder and the
// reason once. r_reason says what stopped it.
static Error make_user_data_dirs(DirAccess *p_da, const String &p_dir, String &r_reason) {
	// A relative folder is joined to the current directory before it is
	// simplified, as make_dir_recursive joins it: simplified alone, its
	// leading ".." would be dropped and the folder made elsewhere than where
	// its files are opened.
	const String dir = p_dir.is_rel_path() ? p_da->get_current_dir().plus_file(p_dir) : p_dir;
	const bool absolute = dir.begins_with("/");
	const Vector<String> parts = dir.simplify_path().split("/", false);
	String made = absolute ? "/" : "";
	for (int i = 0; i < parts.size(); i++) {
		made = made.empty() ? parts[i] : made.plus_file(parts[i]);
		if (p_da->dir_exists(made)) {
			continue;
		}
		if (p_da->file_exists(made)) {
			r_reason = made + " is a file, not a folder";
			return ERR_ALREADY_EXISTS;
		}
		const Error err = p_da->make_dir(made);
		if (err != OK && err != ERR_ALREADY_EXISTS) {
			r_reason = "the system refused to make " + made + " (no permission to write in " + made.get_base_dir() + ", or a read-only disk)";
			return err;
		}
	}
	return OK;
}

void OS::_ensure_user_data_dir() {
	String dd = get_user_data_dir();
	DirAccess *da = DirAccess::open(dd);
	if (da) {
		memdelete(da);
		return;
	}

	da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	FAIL_NULL(da);
	String reason;
	Error err = make_user_data_dirs(da, dd, reason);
	memdelete(da);
	FAIL_IF_MSG(err != OK, "The user data folder " + dd + " cannot be made: " + reason + "; nothing the game saves in user:// can be written.");
}

String OS::get_resource_dir() const {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings ? settings->get_resource_path() : String();
}

// Window.

void OS::center_window() {
	if (is_window_fullscreen()) {
		return;
	}

	int screen = get_current_screen();
	Point2 screen_position = get_screen_position(screen);
	Size2 screen_size = get_screen_size(screen);
	Size2 window_size = get_real_window_size();

	// Computed in floating point, then cut towards zero.
	int x = (int)(screen_position.x + (screen_size.x - window_size.x) / 2);
	int y = (int)(screen_position.y + (screen_size.y - window_size.y) / 2);
	set_window_position(Point2(x, y));
}

Rect2 OS::get_window_safe_area() const {
	return Rect2(Point2(), get_window_size());
}

bool OS::has_touchscreen_ui_hint() const {
	Input *input = Input::get_singleton();
	return input && input->is_emulating_touch_from_mouse();
}

// Drivers.

int OS::get_video_driver_count() const {
	return 2;
}

const char *OS::get_video_driver_name(int p_driver) const {
	return p_driver == 1 ? "GLES2" : "GLES3";
}

int OS::get_audio_driver_count() const {
	return audio_driver_count_func ? audio_driver_count_func() : 0;
}

const char *OS::get_audio_driver_name(int p_driver) const {
	const char *driver = audio_driver_name_func ? audio_driver_name_func(p_driver) : nullptr;
	FAIL_IF_V(!driver, "");
	return driver;
}

PoolVector<String> OS::get_connected_midi_inputs() {
	MIDIDriver *driver = MIDIDriver::get_singleton();
	return driver ? driver->get_connected_inputs() : PoolVector<String>();
}

void OS::open_midi_inputs() {
	MIDIDriver *driver = MIDIDriver::get_singleton();
	if (driver) {
		driver->open();
	}
}

void OS::close_midi_inputs() {
	MIDIDriver *driver = MIDIDriver::get_singleton();
	if (driver) {
		driver->close();
	}
}

// Memory and resources.

uint64_t OS::get_static_memory_usage() const {
	return Memory::get_mem_usage();
}

uint64_t OS::get_static_memory_peak_usage() const {
	return Memory::get_mem_max_usage();
}

uint64_t OS::get_dynamic_memory_usage() const {
	return MemoryPool::total_memory;
}

uint64_t OS::get_free_static_memory() const {
	return Memory::get_mem_available();
}

// The resource cache keeps no listing of its own in a release build.
void OS::dump_resources_to_file(const char *p_file) {
}

void OS::print_resources_in_use(bool p_short) {
}

// The listing's file while print_all_resources runs; null otherwise.
static FileAccess *_OSPRF = nullptr;

static void _OS_printres(Object *p_obj) {
	Resource *res = Object::cast_to<Resource>(p_obj);
	if (!res) {
		return;
	}

	String str = itos(res->get_instance_id()) + res->get_class() + ":" + res->get_name() + " - " + res->get_path();
	if (_OSPRF) {
		_OSPRF->store_line(str);
	} else {
		print_line(str);
	}
}

void OS::print_all_resources(String p_to_file) {
	FAIL_IF(p_to_file != "" && _OSPRF);
	if (p_to_file != "") {
		Error err;
		_OSPRF = FileAccess::open(p_to_file, FileAccess::WRITE, &err);
		if (err != OK) {
			if (_OSPRF) {
				memdelete(_OSPRF);
			}
			_OSPRF = nullptr;
			FAIL_IF(err != OK);
		}
	}

	ObjectDB::debug_objects(_OS_printres);

	if (p_to_file != "") {
		memdelete(_OSPRF);
		_OSPRF = nullptr;
	}
}

String OS::get_unique_id() const {
	FAIL_NOW_V("");
}

// Console dialogs.

Error OS::dialog_show(String p_title, String p_description, Vector<String> p_buttons, Object *p_obj, String p_callback) {
	int button_count = p_buttons.size();
	int answer = -1;
	// The prompt numbers the buttons from 1, as people count, and the reply
	// is read the same way; the callback gets the index from 0.
	while (answer < 0) {
		print("%ls\n--------\n%ls\n", p_title.c_str(), p_description.c_str());
		for (int i = 0; i < button_count; i++) {
			if (i > 0) {
				print(", ");
			}
			print("%i=%ls", i + 1, p_buttons[i].c_str());
		}
		print("\n");

		// A line keeps its line feed: only the end of the input reads empty,
		// and then no answer will ever come.
		String line = get_stdin_string(true);
		if (line.empty()) {
			REPORT_ERROR("Standard input ended before a button was chosen.");
			return ERR_FILE_EOF;
		}
		String res = line.strip_edges();
		if (res.is_numeric()) {
			int64_t n = res.to_int64();
			if (n >= 1 && n <= button_count) {
				answer = (int)(n - 1);
			}
		}
	}

	if (p_obj && p_callback != "") {
		p_obj->call_deferred(p_callback, answer);
	}
	return OK;
}

Error OS::dialog_input_text(String p_title, String p_description, String p_partial, Object *p_obj, String p_callback) {
	FAIL_IF_V(!p_obj, FAILED);
	FAIL_IF_V(p_callback == "", FAILED);
	print("%ls\n---------\n%ls\n[%ls]:\n", p_title.c_str(), p_description.c_str(), p_partial.c_str());

	String text = get_stdin_string(true).strip_edges();
	if (text == "") {
		text = p_partial;
	}

	p_obj->call_deferred(p_callback, true, text);
	return OK;
}

OS::OS() {
	singleton = this;

	Vector<Logger *> loggers;
	loggers.push_back(memnew(StdLogger));
	_set_logger(memnew(CompositeLogger(loggers)));
}

OS::~OS() {
	_set_logger(nullptr);
	clear_last_error();
	if (singleton == this) {
		singleton = nullptr;
	}
}
