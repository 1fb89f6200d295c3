/*
 * Runs a second input over the first for one playback, fading it in and out, and can start it
 * again after a wait. The playback values are read from tree parameters at the top of process()
 * and written back as it goes. A set active flag with a cleared previous-active flag starts the
 * shot from 0. The end of the shot clears both flags and may set a wait, which later steps count
 * down while the node is inactive.
 */
#include "scene/animation/animation_node_one_shot.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"
#include "scene/animation/animation_reports.h"

void AnimationNodeOneShot::get_parameter_list(List<PropertyInfo> *r_list) const {
	// Only the active flag has the default usage; the others are bookkeeping with usage 0, neither
	// shown nor saved.
	r_list->push_back(PropertyInfo(Variant::BOOL, active));
	r_list->push_back(PropertyInfo(Variant::BOOL, prev_active, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, time, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, remaining, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, time_to_restart, PROPERTY_HINT_NONE, "", 0));
}

Variant AnimationNodeOneShot::get_parameter_default_value(const StringName &p_parameter) const {
	if (p_parameter == active || p_parameter == prev_active) {
		return false;
	}
	if (p_parameter == time_to_restart) {
		// Negative means that no restart is waiting; 0 would count as a wait that runs out at the
		// next step forward.
		return -1;
	}
	return 0.0;
}

String AnimationNodeOneShot::get_caption() const {
	return "OneShot";
}

void AnimationNodeOneShot::set_fadein_time(float p_time) {
	fade_in = p_time;
}

void AnimationNodeOneShot::set_fadeout_time(float p_time) {
	fade_out = p_time;
}

float AnimationNodeOneShot::get_fadein_time() const {
	return fade_in;
}

float AnimationNodeOneShot::get_fadeout_time() const {
	return fade_out;
}

void AnimationNodeOneShot::set_autorestart(bool p_active) {
	autorestart = p_active;
}

// A delay that is no number makes the wait before the restart none, which
// reads as "no restart pending": the shot would never restart.
void AnimationNodeOneShot::set_autorestart_delay(float p_time) {
	FAIL_IF_MSG(Math::is_nan(p_time), refused_number_text(this, "autorestart_delay", p_time, false, "it keeps its value"));
	autorestart_delay = p_time;
}

void AnimationNodeOneShot::set_autorestart_random_delay(float p_time) {
	FAIL_IF_MSG(Math::is_nan(p_time), refused_number_text(this, "autorestart_random_delay", p_time, false, "it keeps its value"));
	autorestart_random_delay = p_time;
}

bool AnimationNodeOneShot::has_autorestart() const {
	return autorestart;
}

float AnimationNodeOneShot::get_autorestart_delay() const {
	return autorestart_delay;
}

float AnimationNodeOneShot::get_autorestart_random_delay() const {
	return autorestart_random_delay;
}

void AnimationNodeOneShot::set_mix_mode(MixMode p_mix) {
	mix = p_mix;
}

AnimationNodeOneShot::MixMode AnimationNodeOneShot::get_mix_mode() const {
	return mix;
}

void AnimationNodeOneShot::set_use_sync(bool p_sync) {
	sync = p_sync;
}

bool AnimationNodeOneShot::is_using_sync() const {
	return sync;
}

bool AnimationNodeOneShot::has_filter() const {
	return true;
}

float AnimationNodeOneShot::process(float p_time, bool p_seek) {
	bool is_active = get_parameter(active);
	const bool was_prev_active = get_parameter(prev_active);
	float shot_time = get_parameter(time);
	const float start_remaining = get_parameter(remaining);
	float restart_in = get_parameter(time_to_restart);

	if (!is_active) {
		// Make it as stopped.
		if (was_prev_active) {
			set_parameter(prev_active, false);
		}
		// Written as a negation so that a wait that is not a number also counts as none. A seek
		// passes straight through and leaves the wait untouched.
		if (!(restart_in >= 0) || p_seek) {
			return blend_input(0, p_time, p_seek, 1.0, FILTER_IGNORE, !sync);
		}
		// A wait of 1 with steps of 0.4 goes to 0.6, 0.2 and -0.2, so the shot restarts on the
		// third step. The negative value is stored below and so marks the wait as over.
		restart_in -= p_time;
		if (restart_in < 0) {
			// Restart: go on as active in this same step.
			is_active = true;
			set_parameter(active, true);
		}
		set_parameter(time_to_restart, restart_in);
		if (!is_active) {
			return blend_input(0, p_time, p_seek, 1.0, FILTER_IGNORE, !sync);
		}
	}

	bool os_seek = p_seek;
	if (p_seek) {
		shot_time = p_time;
	}

	// The start value of "prev_active": a restart found this step reads as
	// not running before.
	const bool do_start = !was_prev_active;
	// A start seeks the shot input to 0 even on a plain step, since that input may still stand
	// where it last ended.
	if (do_start) {
		shot_time = 0;
		os_seek = true;
		set_parameter(prev_active, true);
	}

	float blend;
	// The fade-in is tested first, so a very short shot does not fade out before fade_in has
	// passed. At 0.05 of a 0.1 fade-in the weight is 0.5.
	if (shot_time < fade_in) {
		// The test guards the division when a seek to a negative time meets a fade-in of 0.
		blend = fade_in > 0 ? shot_time / fade_in : 0;
	} else if (!do_start && start_remaining < fade_out && fade_out != 0) {
		// Uses the remaining time stored by an earlier step, as this step's is known only after
		// the shot is evaluated. With 0.02 left of a 0.1 fade-out the weight is 0.2.
		blend = start_remaining / fade_out;
	} else {
		blend = 1.0;
	}

	float main_rem;
	if (mix == MIX_MODE_ADD) {
		// An added shot leaves the main input at full weight; a blended one takes its share from
		// it.
		main_rem = blend_input(0, p_time, p_seek, 1.0, FILTER_IGNORE, !sync);
	} else {
		main_rem = blend_input(0, p_time, p_seek, 1.0 - blend, FILTER_BLEND, !sync);
	}

	// The last argument is false, so the shot is evaluated even at weight 0, as on the first step
	// of a fade-in; its remaining time is needed below.
	const float os_rem = blend_input(1, os_seek ? shot_time : p_time, os_seek, blend, FILTER_PASS, false);

	float new_remaining = do_start ? os_rem : start_remaining;

	// Only a plain step can end the shot; a seek stores the new time but leaves the active flag
	// alone.
	if (!p_seek) {
		shot_time += p_time;
		new_remaining = os_rem;
		if (new_remaining <= 0) {
			set_parameter(active, false);
			set_parameter(prev_active, false);
			if (autorestart) {
				// A delay of 1 with a random part of 2 and a draw of 0.5 waits 2 seconds.
				const float restart_sec = autorestart_delay + Math::randf() * autorestart_random_delay;
				set_parameter(time_to_restart, restart_sec);
			}
		}
	}

	set_parameter(time, shot_time);
	set_parameter(remaining, new_remaining);

	// The longer of the two counts: 2 left of the main input and 0.5 of the shot give 2.
	return MAX(main_rem, new_remaining);
}

void AnimationNodeOneShot::_bind_methods() {
	ClassDB::bind_method("set_fadein_time", &AnimationNodeOneShot::set_fadein_time);
	ClassDB::bind_method("get_fadein_time", &AnimationNodeOneShot::get_fadein_time);

	ClassDB::bind_method("set_fadeout_time", &AnimationNodeOneShot::set_fadeout_time);
	ClassDB::bind_method("get_fadeout_time", &AnimationNodeOneShot::get_fadeout_time);

	ClassDB::bind_method("set_autorestart", &AnimationNodeOneShot::set_autorestart);
	ClassDB::bind_method("has_autorestart", &AnimationNodeOneShot::has_autorestart);

	ClassDB::bind_method("set_autorestart_delay", &AnimationNodeOneShot::set_autorestart_delay);
	ClassDB::bind_method("get_autorestart_delay", &AnimationNodeOneShot::get_autorestart_delay);

	ClassDB::bind_method("set_autorestart_random_delay", &AnimationNodeOneShot::set_autorestart_random_delay);
	ClassDB::bind_method("get_autorestart_random_delay", &AnimationNodeOneShot::get_autorestart_random_delay);

	ClassDB::bind_method("set_mix_mode", &AnimationNodeOneShot::set_mix_mode);
	ClassDB::bind_method("get_mix_mode", &AnimationNodeOneShot::get_mix_mode);

	ClassDB::bind_method("set_use_sync", &AnimationNodeOneShot::set_use_sync);
	ClassDB::bind_method("is_using_sync", &AnimationNodeOneShot::is_using_sync);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fadein_time", PROPERTY_HINT_RANGE, "0,60,0.01,or_greater"), "set_fadein_time", "get_fadein_time");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fadeout_time", PROPERTY_HINT_RANGE, "0,60,0.01,or_greater"), "set_fadeout_time", "get_fadeout_time");

	ADD_GROUP("Auto Restart", "autorestart_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autorestart"), "set_autorestart", "has_autorestart");

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "autorestart_delay", PROPERTY_HINT_RANGE, "0,60,0.01,or_greater"), "set_autorestart_delay", "get_autorestart_delay");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "autorestart_random_delay", PROPERTY_HINT_RANGE, "0,60,0.01,or_greater"), "set_autorestart_random_delay", "get_autorestart_random_delay");

	ADD_GROUP("", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "sync"), "set_use_sync", "is_using_sync");
	// Stored, so that an additive shot stays additive after saving.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mix_mode", PROPERTY_HINT_ENUM, "Blend,Add"), "set_mix_mode", "get_mix_mode");

	BIND_ENUM_CONSTANT(MIX_MODE_BLEND);
	BIND_ENUM_CONSTANT(MIX_MODE_ADD);
}

AnimationNodeOneShot::AnimationNodeOneShot() {
	add_input("in");
	add_input("shot");
}
