#pragma once

#include "scene/gui/range.h"

class Texture;

// A progress indicator drawn from textures: "under" behind, the part of
// "progress" that the ratio reveals in one of nine fill modes (linear,
// radial and from the middle), and "over" on top, each tinted; optionally
// all three stretched over the control as nine-patches.
class TextureProgress : public Range {
	TDCLASS(TextureProgress, Range);

public:
	enum FillMode {
		FILL_LEFT_TO_RIGHT,
		FILL_RIGHT_TO_LEFT,
		FILL_TOP_TO_BOTTOM,
		FILL_BOTTOM_TO_TOP,
		FILL_CLOCKWISE,
		FILL_COUNTER_CLOCKWISE,
		FILL_BILINEAR_LEFT_AND_RIGHT,
		FILL_BILINEAR_TOP_AND_BOTTOM,
		FILL_CLOCKWISE_AND_COUNTER_CLOCKWISE
	};

private:
	Ref<Texture> under;
	Ref<Texture> progress;
	Ref<Texture> over;
	int mode = FILL_LEFT_TO_RIGHT;
	float rad_init_angle = 0;
	float rad_max_degrees = 360;
	Point2 rad_center_off;
	bool nine_patch_stretch = false;
	int stretch_margin[4] = {};
	Color tint_under = Color(1, 1, 1);
	Color tint_progress = Color(1, 1, 1);
	Color tint_over = Color(1, 1, 1);

	void _draw_nine_patch_stretched(const Ref<Texture> &p_texture, double p_ratio, const Color &p_modulate);
	void _draw_radial(double p_ratio);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_under_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_under_texture() const;
	void set_progress_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_progress_texture() const;
	void set_over_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_over_texture() const;
	void set_fill_mode(int p_fill);
	int get_fill_mode() const { return mode; }
	void set_tint_under(const Color &p_tint);
	Color get_tint_under() const { return tint_under; }
	void set_tint_progress(const Color &p_tint);
	Color get_tint_progress() const { return tint_progress; }
	void set_tint_over(const Color &p_tint);
	Color get_tint_over() const { return tint_over; }
	// Wrapped into 0..360 (360 stays); what is not finite becomes 0.
	void set_radial_initial_angle(float p_angle);
	float get_radial_initial_angle() const { return rad_init_angle; }
	void set_radial_center_offset(const Point2 &p_offset);
	Point2 get_radial_center_offset() const { return rad_center_off; }
	void set_fill_degrees(float p_degrees);
	float get_fill_degrees() const { return rad_max_degrees; }
	void set_stretch_margin(Margin p_margin, int p_size);
	int get_stretch_margin(Margin p_margin) const;
	void set_nine_patch_stretch(bool p_stretch);
	bool get_nine_patch_stretch() const { return nine_patch_stretch; }

	// The radial fill's centre in texture coordinates 0..1, and the point
	// where the ray from it at unit angle p_value (0 up, growing clockwise)
	// meets the progress texture's border.
	Point2 get_relative_center() const;
	Point2 unit_val_to_uv(float p_value) const;

	TextureProgress();
};
