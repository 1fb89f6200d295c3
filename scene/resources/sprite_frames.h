#pragma once

#include "core/map.h"
#include "core/pool_vector.h"
#include "core/resource.h"
#include "core/string_name.h"
#include "scene/resources/texture.h"

// Named frame animations for sprites: each an ordered list of frame textures
// with a speed in frames per second and a loop flag. It holds no clock; the
// sprites that play it do. Saved through the one property "animations".
class SpriteFrames : public Resource {
	TDCLASS(SpriteFrames, Resource);

	struct Anim {
		float speed = 5.0;
		bool loop = true;
		Vector<Ref<Texture>> frames;
		// The animation whose frames are this one's normal maps.
		StringName normal_name;
	};

	Map<StringName, Anim> animations;

	Array _get_frames() const;
	void _set_frames(const Array &p_frames);
	Array _get_animations() const;
	void _set_animations(const Array &p_animations);
	Vector<String> _get_animation_list() const;

protected:
	static void _bind_methods();

public:
	void add_animation(const StringName &p_anim);
	bool has_animation(const StringName &p_anim) const;
	void remove_animation(const StringName &p_anim);
	void rename_animation(const StringName &p_prev, const StringName &p_next);

	void get_animation_list(List<StringName> *r_animations) const;
	// Sorted by text.
	PoolVector<String> get_animation_names() const;

	void set_animation_speed(const StringName &p_anim, float p_fps);
	float get_animation_speed(const StringName &p_anim) const;
	void set_animation_loop(const StringName &p_anim, bool p_loop);
	bool get_animation_loop(const StringName &p_anim) const;

	// A position outside the frames appends.
	void add_frame(const StringName &p_anim, const Ref<Texture> &p_frame, int p_at_pos = -1);
	int get_frame_count(const StringName &p_anim) const;
	Ref<Texture> get_frame(const StringName &p_anim, int p_idx) const;
	Ref<Texture> get_normal_frame(const StringName &p_anim, int p_idx) const;
	void set_frame(const StringName &p_anim, int p_idx, const Ref<Texture> &p_frame);
	void remove_frame(const StringName &p_anim, int p_idx);
	void clear(const StringName &p_anim);
	// Back to one empty "default" animation.
	void clear_all();

	SpriteFrames();
};
