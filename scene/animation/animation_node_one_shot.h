#pragma once

#include "scene/animation/animation_node.h"

// Plays its "shot" input once over its "in" input when the parameter
// "active" is set: fades it in, plays it to its end, fades it out and clears
// "active"; it may restart itself after a delay with a random part. Every
// per-playback value is a tree parameter, so one node serves many places.
//
// The mix mode is a stored property ("mix_mode"); files without it load as
// blend, its default.
class AnimationNodeOneShot : public AnimationNode {
	TDCLASS(AnimationNodeOneShot, AnimationNode);

public:
	enum MixMode : uint32_t {
		MIX_MODE_BLEND,
		MIX_MODE_ADD
	};

private:
	float fade_in = 0.1;
	float fade_out = 0.1;

	bool autorestart = false;
	float autorestart_delay = 1;
	float autorestart_random_delay = 0;
	MixMode mix = MIX_MODE_BLEND;

	bool sync = false;

	StringName active = "active";
	StringName prev_active = "prev_active";
	StringName time = "time";
	StringName remaining = "remaining";
	StringName time_to_restart = "time_to_restart";

protected:
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;

	String get_caption() const override;

	void set_fadein_time(float p_time);
	void set_fadeout_time(float p_time);

	float get_fadein_time() const;
	float get_fadeout_time() const;

	void set_autorestart(bool p_active);
	void set_autorestart_delay(float p_time);
	void set_autorestart_random_delay(float p_time);

	bool has_autorestart() const;
	float get_autorestart_delay() const;
	float get_autorestart_random_delay() const;

	void set_mix_mode(MixMode p_mix);
	MixMode get_mix_mode() const;

	void set_use_sync(bool p_sync);
	bool is_using_sync() const;

	bool has_filter() const override;
	float process(float p_time, bool p_seek) override;

	AnimationNodeOneShot();
};
