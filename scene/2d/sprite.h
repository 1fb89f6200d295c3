#pragma once

#include "scene/2d/node_2d.h"

// Draws one texture: whole, one cell of a sheet of hframes x vframes cells,
// or one cell of a region of it; placed at an offset, optionally centred and
// mirrored. Answers whether a local point hits an opaque texel.
//
// The frame is checked only when set: shrinking the sheet later keeps it, so
// it may point past the last cell.
class Sprite : public Node2D {
	TDCLASS(Sprite, Node2D);
	TD_MOVED_IN_PARENT_HEED(Sprite, Object::MOVED_HEED_NONE);

	// First and together, in one or two cache lines: what a redraw reads.
	// The rectangles of the last redraw are kept while nothing they come
	// from changes: the setters clear the flag, and the two inputs outside
	// the sprite (the texture's size and the pixel snap setting) are compared.
	Ref<Texture> texture;
	Ref<Texture> normal_map;
	Rect2 draw_src_rect;
	Rect2 draw_dst_rect;
	// The texture's width and height at the last redraw, in one word: one
	// integer compare per redraw (see _size_word).
	uint64_t draw_texture_size = 0;
	bool region = false;
	bool draw_rects_valid = false;
	bool draw_pixel_snap = false;
	bool draw_filter_clip = false;
	// The texture is an image texture, whose region command the redraw sends
	// itself (see ImageTexture::get_region_rid). Set with the texture.
	bool draw_image_texture = false;

	// What the rectangles come from.
	Rect2 region_rect;
	Point2 offset;
	int frame = 0;
	int vframes = 1;
	int hframes = 1;
	bool centered = true;
	bool hflip = false;
	bool vflip = false;
	bool region_filter_clip = false;

	void _get_rects(Rect2 &r_src_rect, Rect2 &r_dst_rect, bool &r_filter_clip) const;
	void _rects_changed() { draw_rects_valid = false; }
	static bool _pixel_snap();
	static uint64_t _size_word(int p_width, int p_height) { return uint64_t(uint32_t(p_width)) | (uint64_t(uint32_t(p_height)) << 32); }

protected:
	void _prefetch_draw_state() const override;
	void _notification(int p_what);
	void _changed_callback(Object *p_changed, const char *p_prop) override;
	void _validate_property(PropertyInfo &r_property) const override;
	static void _bind_methods();

public:
	Dictionary _edit_get_state() const override;
	void _edit_set_state(const Dictionary &p_state) override;
	void _edit_set_pivot(const Point2 &p_pivot) override;
	Point2 _edit_get_pivot() const override { return Point2(); }
	bool _edit_use_pivot() const override { return true; }
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;
	Rect2 _edit_get_rect() const override { return get_rect(); }
	bool _edit_use_rect() const override { return texture.is_valid(); }
	Rect2 get_anchorable_rect() const override { return get_rect(); }

	bool is_pixel_opaque(const Point2 &p_point) const;

	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normal_map(const Ref<Texture> &p_texture);
	Ref<Texture> get_normal_map() const { return normal_map; }

	void set_centered(bool p_center);
	bool is_centered() const { return centered; }
	void set_offset(const Point2 &p_offset);
	Point2 get_offset() const { return offset; }
	void set_flip_h(bool p_flip);
	bool is_flipped_h() const { return hflip; }
	void set_flip_v(bool p_flip);
	bool is_flipped_v() const { return vflip; }

	void set_region(bool p_region);
	bool is_region() const { return region; }
	void set_region_filter_clip(bool p_enable);
	bool is_region_filter_clip_enabled() const { return region_filter_clip; }
	void set_region_rect(const Rect2 &p_region_rect);
	Rect2 get_region_rect() const { return region_rect; }

	void set_frame(int p_frame);
	int get_frame() const { return frame; }
	void set_vframes(int p_amount);
	int get_vframes() const { return vframes; }
	void set_hframes(int p_amount);
	int get_hframes() const { return hframes; }

	Rect2 get_rect() const;

	Sprite() {}
	~Sprite();
};
