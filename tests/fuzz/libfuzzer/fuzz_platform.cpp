// The engine set-up of every libFuzzer binary: a quiet platform object (the
// readers report bad input all the time; printing it would only slow the
// search) and what core start-up registers before any reader runs.
//
// The ordinary test build compiles this file too (into the replay test,
// where nothing calls it), so that a change of the OS interface that breaks
// it shows in `make test` and not only in `make fuzz`.

#include "../fuzz_target.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/thread_posix.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace {

// Quiet: its composite logger holds no logger. The window and process
// operations answer as a platform without either.
class FuzzOS : public OS {
protected:
	void initialize_core() override {}
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return OK; }
	void set_main_loop(MainLoop *p_main_loop) override {}
	void delete_main_loop() override {}
	void finalize() override {}
	void finalize_core() override {}
	bool _check_internal_feature_support(const String &p_feature) override { return false; }

public:
	void alert(const String &p_alert, const String &p_title) override {}
	String get_stdin_string(bool p_block) override { return String(); }
	Point2 get_mouse_position() const override { return Point2(); }
	int get_mouse_button_state() const override { return 0; }
	void set_window_title(const String &p_title) override {}
	void set_video_mode(const VideoMode &p_video_mode, int p_screen) override {}
	VideoMode get_video_mode(int p_screen) const override { return VideoMode(); }
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const override {}
	int get_current_video_driver() const override { return 0; }
	Size2 get_window_size() const override { return Size2(); }
	Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr) override { return ERR_UNAVAILABLE; }
	Error kill(const ProcessID &p_pid) override { return ERR_UNAVAILABLE; }
	bool has_environment(const String &p_var) const override { return false; }
	String get_environment(const String &p_var) const override { return String(); }
	bool set_environment(const String &p_var, const String &p_value) const override { return false; }
	String get_name() const override { return "Fuzz"; }
	MainLoop *get_main_loop() const override { return nullptr; }
	// No reader asks for the calendar; a fixed moment keeps runs repeatable.
	Date get_date(bool p_utc) const override { return Date(); }
	Time get_time(bool p_utc) const override { return Time(); }
	TimeZoneInfo get_time_zone_info() const override { return TimeZoneInfo(); }
	void delay_usec(uint32_t p_usec) const override {
		std::this_thread::sleep_for(std::chrono::microseconds(p_usec));
	}
	uint64_t get_ticks_usec() const override {
		static const auto start = std::chrono::steady_clock::now();
		return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
	}
	bool can_draw() const override { return false; }
	void set_cursor_shape(CursorShape p_shape) override {}
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {}

	FuzzOS() {
		_set_logger(memnew(CompositeLogger(Vector<Logger *>())));
	}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static FuzzOS os;
	ThreadPosix::make_default();
	SemaphorePosix::make_default();
	MutexPosix::make_default();
	RWLockPosix::make_default();
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);
	tandu_fuzz::setup_engine_objects();
	return 0;
}
