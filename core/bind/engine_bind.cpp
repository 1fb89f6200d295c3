/*
 * Passes script calls on to the core Engine, so that a script and the frame loop work with the
 * same values. Two things are answered elsewhere: the main loop comes from OS, and the editor hint
 * is a constant. The class's own state is the singleton pointer, set by the first instance and
 * cleared when that instance goes. Binding then publishes the methods and lays five properties
 * over the getter and setter pairs.
 */
#include "core/bind/engine_bind.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/math/math_funcs.h"
#include "core/method_bind.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"

// Null until the first instance is constructed, so C++ callers of get_singleton must come after
// that.
_Engine *_Engine::singleton = nullptr;

void _Engine::set_iterations_per_second(int p_ips) {
	// The physics step is one second divided by this.
	FAIL_IF(p_ips <= 0);
	// Reached only with a positive rate: 60 gives a step of 1/60 second, while 0 would leave
	// nothing to divide by. A refused value leaves the earlier rate in force.
	Engine::get_singleton()->set_iterations_per_second(p_ips);
}

int _Engine::get_iterations_per_second() const {
	return Engine::get_singleton()->get_iterations_per_second();
}

void _Engine::set_physics_jitter_fix(float p_threshold) {
	Engine::get_singleton()->set_physics_jitter_fix(p_threshold);
}

float _Engine::get_physics_jitter_fix() const {
	return Engine::get_singleton()->get_physics_jitter_fix();
}

void _Engine::set_target_fps(int p_fps) {
	Engine::get_singleton()->set_target_fps(p_fps);
}

// What is read back can differ from what was set: a float holds every int only up to 2^24, so
// 16777217 comes back as 16777216. At the top, 2147483647 becomes 2147483648, which a plain cast
// to int could not represent.
int _Engine::get_target_fps() const {
	// Kept as a float: the largest ints round up past the int range.
	return Math::truncate_to_int(Engine::get_singleton()->get_target_fps());
}

void _Engine::set_time_scale(float p_scale) {
	Engine::get_singleton()->set_time_scale(p_scale);
}

float _Engine::get_time_scale() {
	return Engine::get_singleton()->get_time_scale();
}

int _Engine::get_frames_drawn() {
	return (int)Engine::get_singleton()->get_frames_drawn();
}

float _Engine::get_frames_per_second() const {
	return Engine::get_singleton()->get_frames_per_second();
}

// Asks OS at each call and keeps no pointer, so a change of main loop is seen at once.
MainLoop *_Engine::get_main_loop() const {
	return OS::get_singleton()->get_main_loop();
}

Dictionary _Engine::get_version_info() const {
	return Engine::get_singleton()->get_version_info();
}

Dictionary _Engine::get_author_info() const {
	return Engine::get_singleton()->get_author_info();
}

Array _Engine::get_copyright_info() const {
	return Engine::get_singleton()->get_copyright_info();
}

Dictionary _Engine::get_donor_info() const {
	return Engine::get_singleton()->get_donor_info();
}

Dictionary _Engine::get_license_info() const {
	return Engine::get_singleton()->get_license_info();
}

String _Engine::get_license_text() const {
	return Engine::get_singleton()->get_license_text();
}

bool _Engine::is_in_physics_frame() const {
	return Engine::get_singleton()->is_in_physics_frame();
}

bool _Engine::has_singleton(const String &p_name) const {
	return Engine::get_singleton()->has_singleton(p_name);
}

Object *_Engine::get_singleton_object(const String &p_name) const {
	return Engine::get_singleton()->get_singleton_object(p_name);
}

// Kept so that the editor_hint property has a setter to name. A script may assign to it, but the
// value is dropped and is_editor_hint goes on returning false.
void _Engine::set_editor_hint(bool p_enabled) {
	// The run-time has no editor.
}

bool _Engine::is_editor_hint() const {
	return false;
}

void _Engine::_bind_methods() {
	ClassDB::bind_method("set_iterations_per_second", &_Engine::set_iterations_per_second);
	ClassDB::bind_method("get_iterations_per_second", &_Engine::get_iterations_per_second);
	ClassDB::bind_method("set_physics_jitter_fix", &_Engine::set_physics_jitter_fix);
	ClassDB::bind_method("get_physics_jitter_fix", &_Engine::get_physics_jitter_fix);
	ClassDB::bind_method("set_target_fps", &_Engine::set_target_fps);
	ClassDB::bind_method("get_target_fps", &_Engine::get_target_fps);

	ClassDB::bind_method("set_time_scale", &_Engine::set_time_scale);
	ClassDB::bind_method("get_time_scale", &_Engine::get_time_scale);

	ClassDB::bind_method("get_frames_drawn", &_Engine::get_frames_drawn);
	ClassDB::bind_method("get_frames_per_second", &_Engine::get_frames_per_second);

	ClassDB::bind_method("get_main_loop", &_Engine::get_main_loop);

	ClassDB::bind_method("get_version_info", &_Engine::get_version_info);
	ClassDB::bind_method("get_author_info", &_Engine::get_author_info);
	ClassDB::bind_method("get_copyright_info", &_Engine::get_copyright_info);
	ClassDB::bind_method("get_donor_info", &_Engine::get_donor_info);
	ClassDB::bind_method("get_license_info", &_Engine::get_license_info);
	ClassDB::bind_method("get_license_text", &_Engine::get_license_text);

	ClassDB::bind_method("is_in_physics_frame", &_Engine::is_in_physics_frame);

	ClassDB::bind_method("has_singleton", &_Engine::has_singleton);
	// The script name differs from the C++ one because get_singleton is already the static
	// accessor for this wrapper, while scripts use that name to fetch any singleton by its name.
	ClassDB::bind_method("get_singleton", &_Engine::get_singleton_object);

	ClassDB::bind_method("set_editor_hint", &_Engine::set_editor_hint);
	ClassDB::bind_method("is_editor_hint", &_Engine::is_editor_hint);

	// Properties name their setter and getter by the script names bound above, as strings the
	// compiler can't check: a renamed binding must be changed here too.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_hint"), "set_editor_hint", "is_editor_hint");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "iterations_per_second"), "set_iterations_per_second", "get_iterations_per_second");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "target_fps"), "set_target_fps", "get_target_fps");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "time_scale"), "set_time_scale", "get_time_scale");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "physics_jitter_fix"), "set_physics_jitter_fix", "get_physics_jitter_fix");
}

_Engine::_Engine() {
	// With instances A and then B, the pointer stays on A.
	if (!singleton) {
		singleton = this;
	}
}

_Engine::~_Engine() {
	// Destroying B must not clear a pointer that still leads to A; once A is destroyed it is null,
	// even if B lives on.
	if (singleton == this) {
		singleton = nullptr;
	}
}
