#pragma once

#include "core/list.h"
#include "core/map.h"
#include "core/string_name.h"
#include "core/variant.h"

#include <atomic>

class Object;

// The process-wide record of the frame and timing settings, the frame
// counters, the registry of named singletons that scripts see as globals,
// and the build's version and credits.
//
// A plain class with exactly one instance: start-up creates it before the
// class registry and deletes it near the end of the shutdown. Nothing here
// locks: the settings and the registry are written during start-up and the
// frame state by the frame loop, all on the main thread. Threads read the
// frame state too (a script's Engine.get_frames_drawn, the input's
// just-pressed checks), so each of its fields is atomic on its own; relaxed
// order serves, since no reader takes one field to vouch for other data.
class Engine {
public:
	struct Singleton {
		StringName name;
		Object *ptr = nullptr; // Not owned.

		Singleton(const StringName &p_name = StringName(), Object *p_ptr = nullptr) :
				name(p_name),
				ptr(p_ptr) {}
	};

private:
	// The frame loop writes the counters directly; tests of what depends on
	// them step them the same way.
	friend class Main;
	friend struct EngineFrameStepper;

	std::atomic<uint64_t> frames_drawn{ 0 };
	uint32_t frame_delay = 0;
	std::atomic<uint64_t> frame_ticks{ 0 };
	std::atomic<float> frame_step{ 0 };

	int iterations_per_second = 60;
	float physics_jitter_fix = 0.5;
	std::atomic<float> frames_per_second{ 1 };
	int target_fps = 0;
	float time_scale = 1;
	bool use_pixel_snap = false;
	std::atomic<uint64_t> physics_frames{ 0 };
	std::atomic<uint64_t> idle_frames{ 0 };
	std::atomic<bool> in_physics_frame{ false };

	// In registration order, duplicates kept; the map holds the last
	// registration of each name (ordered by the names' identity).
	List<Singleton> singletons;
	Map<StringName, Object *> singleton_ptrs;
	// The class of each published object, taken when it is published, so
	// that the check below never reads an object that has since been freed.
	List<StringName> singleton_classes;

	bool editor_hint = false;

	static Engine *singleton;

public:
	// Inline: read per item by hot paths (a sprite's pixel snap per redraw).
	static Engine *get_singleton() { return singleton; }

	// At least 1: the frame timer divides by it.
	virtual void set_iterations_per_second(int p_ips);
	virtual int get_iterations_per_second() const;

	// 0 means no limit; a negative value is stored as 0.
	virtual void set_target_fps(int p_fps);
	virtual float get_target_fps() const;

	virtual float get_frames_per_second() const { return frames_per_second.load(std::memory_order_relaxed); }

	// At least 0; NaN is stored as 0.
	void set_physics_jitter_fix(float p_threshold);
	float get_physics_jitter_fix() const;

	uint64_t get_frames_drawn() { return frames_drawn.load(std::memory_order_relaxed); }

	void set_frame_delay(uint32_t p_msec);
	uint32_t get_frame_delay() const;

	void set_time_scale(float p_scale);
	float get_time_scale() const;

	uint64_t get_frame_ticks() const { return frame_ticks.load(std::memory_order_relaxed); }
	float get_frame_step() const { return frame_step.load(std::memory_order_relaxed); }
	uint64_t get_physics_frames() const { return physics_frames.load(std::memory_order_relaxed); }
	uint64_t get_idle_frames() const { return idle_frames.load(std::memory_order_relaxed); }
	bool is_in_physics_frame() const { return in_physics_frame.load(std::memory_order_relaxed); }
	bool get_use_pixel_snap() const { return use_pixel_snap; }

	// The run-time has no editor: the hint stays false.
	void set_editor_hint(bool p_enabled) {}
	bool is_editor_hint() const { return false; }

	// Neither the pointer nor an earlier entry of the name is checked.
	void add_singleton(const Singleton &p_singleton);
	// Null, after a report, for a name never registered.
	Object *get_singleton_object(const String &p_name) const;
	bool has_singleton(const String &p_name) const;
	// Appends every registration, in order.
	void get_singletons(List<Singleton> *p_singletons);
	// True when p_class (a registered class) is the class of a published
	// object, or derives from it. Such classes set a process-wide pointer
	// when constructed and clear it when destroyed, so a second object of
	// one would replace, then null, the live singleton: data read from
	// outside must not create them.
	bool is_singleton_class(const StringName &p_class) const;

	Dictionary get_version_info() const;
	Dictionary get_author_info() const;
	Dictionary get_donor_info() const;
	Array get_copyright_info() const;
	Dictionary get_license_info() const;
	String get_license_text() const;

	Engine();
	virtual ~Engine();
};
