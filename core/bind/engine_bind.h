#pragma once

#include "core/object.h"

class MainLoop;

// Script-facing engine settings and singletons, published as the singleton Engine.
// Core registration makes the one instance at start-up; a later instance
// does not take its place. Keeps no values: getters read and setters write
// the core Engine, which the frame loop reads.
class _Engine : public Object {
	TDCLASS(_Engine, Object);

	static _Engine *singleton;

protected:
	static void _bind_methods();

public:
	static _Engine *get_singleton() { return singleton; }

	void set_iterations_per_second(int p_ips);
	int get_iterations_per_second() const;

	void set_physics_jitter_fix(float p_threshold);
	float get_physics_jitter_fix() const;

	void set_target_fps(int p_fps);
	int get_target_fps() const;

	void set_time_scale(float p_scale);
	float get_time_scale();

	int get_frames_drawn();
	float get_frames_per_second() const;

	MainLoop *get_main_loop() const;

	Dictionary get_version_info() const;
	Dictionary get_author_info() const;
	Array get_copyright_info() const;
	Dictionary get_donor_info() const;
	Dictionary get_license_info() const;
	String get_license_text() const;

	bool is_in_physics_frame() const;

	bool has_singleton(const String &p_name) const;
	Object *get_singleton_object(const String &p_name) const;

	void set_editor_hint(bool p_enabled);
	bool is_editor_hint() const;

	_Engine();
	~_Engine();
};
