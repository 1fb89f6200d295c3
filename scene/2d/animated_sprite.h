#pragma once

#include "scene/2d/node_2d.h"

class SpriteFrames;

// Shows one frame of one animation of a SpriteFrames resource and, while
// playing, advances it on internal idle processing at the animation's speed
// times a speed scale, forwards or backwards.
class AnimatedSprite : public Node2D {
	TDCLASS(AnimatedSprite, Node2D);
	TD_MOVED_IN_PARENT_HEED(AnimatedSprite, Object::MOVED_HEED_NONE);

	Ref<SpriteFrames> frames;
	bool playing = false;
	bool backwards = false;
	StringName animation = "default";
	int frame = 0;
	float speed_scale = 1.0;
	bool centered = true;
	Point2 offset;
	bool is_over = false;
	float timeout = 0;
	bool hflip = false;
	bool vflip = false;

	// Seconds one frame lasts; 0 when the animation does not play.
	float _get_frame_duration() const;
	void _reset_timeout();
	void _res_changed();
	Rect2 _get_rect() const;
	void _advance(float p_delta);

protected:
	void _notification(int p_what);
	void _validate_property(PropertyInfo &r_property) const override;
	static void _bind_methods();

public:
	Dictionary _edit_get_state() const override;
	void _edit_set_state(const Dictionary &p_state) override;
	void _edit_set_pivot(const Point2 &p_pivot) override;
	Point2 _edit_get_pivot() const override { return Point2(); }
	bool _edit_use_pivot() const override { return true; }
	Rect2 _edit_get_rect() const override { return _get_rect(); }
	bool _edit_use_rect() const override;
	Rect2 get_anchorable_rect() const override { return _get_rect(); }

	void set_sprite_frames(const Ref<SpriteFrames> &p_frames);
	Ref<SpriteFrames> get_sprite_frames() const;

	// An empty name keeps the current animation and frame.
	void play(const StringName &p_animation = StringName(), bool p_backwards = false);
	void stop();
	bool is_playing() const { return playing; }
	void _set_playing(bool p_playing);
	bool _is_playing() const { return playing; }

	void set_animation(const StringName &p_animation);
	StringName get_animation() const { return animation; }

	// Clamped to the animation's frames.
	void set_frame(int p_frame);
	int get_frame() const { return frame; }

	// Never negative.
	void set_speed_scale(float p_speed_scale);
	float get_speed_scale() const { return speed_scale; }

	void set_centered(bool p_center);
	bool is_centered() const { return centered; }
	void set_offset(const Point2 &p_offset);
	Point2 get_offset() const { return offset; }
	void set_flip_h(bool p_flip);
	bool is_flipped_h() const { return hflip; }
	void set_flip_v(bool p_flip);
	bool is_flipped_v() const { return vflip; }

	String get_configuration_warning() const override { return String(); }

	AnimatedSprite();
	~AnimatedSprite();
};
