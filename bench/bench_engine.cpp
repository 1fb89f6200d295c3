#include "bench_engine.h"

#include "bench_resources.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/logger.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "scene/register_scene_types.h"

#include <chrono>
#include <thread>

namespace {

// What the scene tree and renderers ask of a platform: a window size, a clock,
// and whether frames are drawn. Everything else answers "nothing here".
class BenchOS : public OS {
	Size2 window_size;
	bool drawing = false;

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
	Size2 get_window_size() const override { return window_size; }
	Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr) override { return ERR_UNAVAILABLE; }
	Error kill(const ProcessID &p_pid) override { return ERR_UNAVAILABLE; }
	bool has_environment(const String &p_var) const override { return false; }
	String get_environment(const String &p_var) const override { return String(); }
	bool set_environment(const String &p_var, const String &p_value) const override { return false; }
	String get_name() const override { return "Bench"; }
	MainLoop *get_main_loop() const override { return nullptr; }
	Date get_date(bool p_utc) const override { return Date(); }
	Time get_time(bool p_utc) const override { return Time(); }
	TimeZoneInfo get_time_zone_info() const override { return TimeZoneInfo(); }
	void delay_usec(uint32_t p_usec) const override {
		if (drawing) {
			std::this_thread::sleep_for(std::chrono::microseconds(p_usec));
		}
	}
	uint64_t get_ticks_usec() const override {
		static const auto start = std::chrono::steady_clock::now();
		return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
	}
	bool can_draw() const override { return drawing; }
	void set_cursor_shape(CursorShape p_shape) override {}
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {}

	void configure(const Size2 &p_window_size, bool p_can_draw) {
		window_size = p_window_size;
		drawing = p_can_draw;
	}

	BenchOS() {
		_set_logger(memnew(CompositeLogger(Vector<Logger *>())));
	}
};

} // namespace

void bench_ensure_core() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	if (!CoreStringNames::get_singleton()) {
		CoreStringNames::create();
	}
	ObjectDB::setup();
	ClassDB::init();
	if (!MessageQueue::get_singleton()) {
		memnew(MessageQueue);
	}
	if (!MemoryPool::allocs) {
		MemoryPool::setup(65536);
	}
	bench_ensure_resource_system();
	if (!ProjectSettings::get_singleton()) {
		memnew(ProjectSettings);
	}
}

void bench_ensure_scene_types() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	bench_ensure_core();
	register_scene_types();
}

OS *bench_ensure_os(const Size2 &p_window_size, bool p_can_draw) {
	static BenchOS *os = new BenchOS;
	os->configure(p_window_size, p_can_draw);
	return os;
}
