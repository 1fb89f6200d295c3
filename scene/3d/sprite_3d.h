#pragma once

#include "core/math/triangle_mesh.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/sprite_frames.h"
#include "scene/resources/texture.h"

// The base of the 3D sprites: a flat textured rectangle, sized in texture
// pixels times the pixel size, facing one local axis, drawn as one
// four-vertex fan into an immediate object that is the instance's base.
// Settings are coalesced: a burst of changes queues one redraw on the
// message queue. A sprite's colour is its modulate times its direct parent
// sprite's accumulated colour.
class SpriteBase3D : public GeometryInstance {
	TDCLASS(SpriteBase3D, GeometryInstance);
	TD_MOVED_IN_PARENT_HEED(SpriteBase3D, Object::MOVED_HEED_NONE);

public:
	enum DrawFlags : int {
		FLAG_TRANSPARENT,
		FLAG_SHADED,
		FLAG_DOUBLE_SIDED,
		FLAG_MAX,
	};

	enum AlphaCutMode : int {
		ALPHA_CUT_DISABLED,
		ALPHA_CUT_DISCARD,
		ALPHA_CUT_OPAQUE_PREPASS,
	};

private:
	mutable Ref<TriangleMesh> triangle_mesh;
	bool color_dirty = true;
	Color color_accum;
	SpriteBase3D *parent_sprite = nullptr;
	List<SpriteBase3D *> children;
	List<SpriteBase3D *>::Element *pI = nullptr;

	bool centered = true;
	Point2 offset;
	bool hflip = false;
	bool vflip = false;
	Color modulate = Color(1, 1, 1, 1);
	float opacity = 1.0;
	Vector3::Axis axis = Vector3::AXIS_Z;
	float pixel_size = 0.01;
	AABB aabb;
	RID immediate;
	bool flags[FLAG_MAX] = { true, false, true };
	AlphaCutMode alpha_cut = ALPHA_CUT_DISABLED;
	bool pending_update = false;

	void _im_update();
	void _propagate_color_changed();

protected:
	Color _get_color_accum();
	void _notification(int p_what);
	static void _bind_methods();
	virtual void _draw() = 0;
	void _queue_update();
	RID get_immediate() const { return immediate; }
	// The quad of both sprites: R and S as the texture's region maps them,
	// the binormal sign the subclass's tangent carries.
	void _emit_quad(const Ref<Texture> &p_texture, const Rect2 &p_dst, const Rect2 &p_src, float p_binormal_sign);

public:
	void set_centered(bool p_center);
	bool is_centered() const { return centered; }
	void set_offset(const Point2 &p_offset);
	Point2 get_offset() const { return offset; }
	void set_flip_h(bool p_flip);
	bool is_flipped_h() const { return hflip; }
	void set_flip_v(bool p_flip);
	bool is_flipped_v() const { return vflip; }
	void set_modulate(const Color &p_color);
	Color get_modulate() const { return modulate; }
	void set_opacity(float p_amount);
	float get_opacity() const { return opacity; }
	void set_pixel_size(float p_amount);
	float get_pixel_size() const { return pixel_size; }
	void set_axis(Vector3::Axis p_axis);
	Vector3::Axis get_axis() const { return axis; }
	void set_draw_flag(DrawFlags p_flag, bool p_enable);
	bool get_draw_flag(DrawFlags p_flag) const;
	void set_alpha_cut_mode(AlphaCutMode p_mode);
	AlphaCutMode get_alpha_cut_mode() const { return alpha_cut; }

	virtual Rect2 get_item_rect() const = 0;
	// The sprite's rectangle as two triangles, cached until the next update.
	Ref<TriangleMesh> generate_triangle_mesh() const;

	AABB get_aabb() const override { return aabb; }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	SpriteBase3D();
	~SpriteBase3D();
};

// A 3D sprite of one texture, a region of it, or one frame of a grid.
class Sprite3D : public SpriteBase3D {
	TDCLASS(Sprite3D, SpriteBase3D);

	Ref<Texture> texture;
	bool region = false;
	Rect2 region_rect;
	int frame = 0;
	// Wide enough that their product, which a frame is checked against,
	// cannot overflow whatever counts a script sets.
	int64_t vframes = 1;
	int64_t hframes = 1;

protected:
	void _draw() override;
	void _validate_property(PropertyInfo &property) const override;
	static void _bind_methods();

public:
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_region(bool p_region);
	bool is_region() const { return region; }
	void set_region_rect(const Rect2 &p_region_rect);
	Rect2 get_region_rect() const { return region_rect; }
	void set_frame(int p_frame);
	int get_frame() const { return frame; }
	void set_vframes(int p_amount);
	int get_vframes() const { return int(vframes); }
	void set_hframes(int p_amount);
	int get_hframes() const { return int(hframes); }

	Rect2 get_item_rect() const override;
};

// A 3D sprite that plays the frame animations of a SpriteFrames resource.
// A step advances floor(elapsed x speed) frames at once, so no speed makes
// a frame loop long.
class AnimatedSprite3D : public SpriteBase3D {
	TDCLASS(AnimatedSprite3D, SpriteBase3D);
	TD_MOVED_IN_PARENT_HEED(AnimatedSprite3D, Object::MOVED_HEED_NONE);

	Ref<SpriteFrames> frames;
	bool playing = false;
	StringName animation = "default";
	int frame = 0;
	float timeout = 0;

	void _res_changed();
	void _reset_timeout();
	void _set_playing(bool p_playing);
	bool _is_playing() const { return playing; }

protected:
	void _draw() override;
	void _validate_property(PropertyInfo &property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_sprite_frames(const Ref<SpriteFrames> &p_frames);
	Ref<SpriteFrames> get_sprite_frames() const { return frames; }
	void play(const StringName &p_animation = StringName());
	void stop();
	bool is_playing() const { return playing; }
	void set_animation(const StringName &p_animation);
	StringName get_animation() const { return animation; }
	void set_frame(int p_frame);
	int get_frame() const { return frame; }

	Rect2 get_item_rect() const override;
	String get_configuration_warning() const override { return String(); }
};
