/*
 * Keeps a full set of rendering options on the client side and pushes them to a server under one
 * handle. A public setter writes its field, then calls the private _send_ method of that field's
 * group, which reads the group back out of the object. The order matters: sending before storing
 * would pass on the old value. A new option therefore needs a field with a default, an accessor
 * pair, a place in one _send_ method and a binding by name. The sky angles are the one case
 * without fields of their own, since they are another view of the stored orientation.
 */
#pragma once

#include "core/color.h"
#include "core/math/basis.h"
#include "core/resource.h"
#include "scene/resources/sky.h"
#include "scene/resources/texture.h"

// The look of a 3D world: background, ambient light, fog, tone mapping with
// automatic exposure, and the screen effects (reflections, occlusion,
// depth-of-field blur, glow and colour adjustments).
//
// Every value lives here and setters store it unchanged (the ranges are
// editor hints), then send the server the whole group the value belongs to;
// a setter sends even when the value did not change. No lock of its own.
class Environment : public Resource {
	TDCLASS(Environment, Resource);

public:
	// Int-based: scripts and files may hand any number to the setters.
	enum BGMode : int {
		// Numbering runs from 0 here to 5 for BG_KEEP, which makes BG_MAX 6: a count to compare
		// against, not a mode. A new mode goes just before BG_MAX, because inserting one earlier
		// would shift the numbers that files and scripts already use.
		BG_CLEAR_COLOR,
		BG_COLOR,
		BG_SKY,
		BG_COLOR_SKY,
		BG_CANVAS,
		BG_KEEP,
		BG_MAX,
	};

	enum ToneMapper : int {
		// The fixed int base makes every int a legal value of the type, so a cast from a script's
		// number is well defined even when no name matches. A switch over it needs a default
		// branch for that reason.
		TONE_MAPPER_LINEAR,
		TONE_MAPPER_REINHARDT,
		TONE_MAPPER_FILMIC,
		TONE_MAPPER_ACES,
	};

	enum GlowBlendMode : int {
		// Kept as plain numbers 0 to 3 outside the program, so the order is part of the saved
		// format.
		GLOW_BLEND_MODE_ADDITIVE,
		GLOW_BLEND_MODE_SCREEN,
		GLOW_BLEND_MODE_SOFTLIGHT,
		GLOW_BLEND_MODE_REPLACE,
	};

	enum DOFBlurQuality : int {
		// Shared by the far and the near blur, which each store their own choice: a change to
		// these names or numbers affects both.
		DOF_BLUR_QUALITY_LOW,
		DOF_BLUR_QUALITY_MEDIUM,
		DOF_BLUR_QUALITY_HIGH,
	};

	enum SSAOBlur : int {
		// The number equals the digit in the name: 0 is off, 1 is 1x1, 2 is 2x2 and 3 is 3x3.
		// Reordering would break that match as well as saved values.
		SSAO_BLUR_DISABLED,
		SSAO_BLUR_1x1,
		SSAO_BLUR_2x2,
		SSAO_BLUR_3x3,
	};

	enum SSAOQuality : int {
		SSAO_QUALITY_LOW,
		SSAO_QUALITY_MEDIUM,
		SSAO_QUALITY_HIGH,
	};

private:
	// No public method replaces this handle, so code that fetched it through get_rid() can hold on
	// to it while the values behind it change.
	RID environment;

	// The initialisers here and below run before the constructor's body, so a _send_ method called
	// from there already finds every field set.
	BGMode bg_mode = BG_CLEAR_COLOR;
	// Null until a sky is set, and set_sky() can bring it back to null, so whatever reads it must
	// cope with an empty Ref. While set, it shares ownership and keeps the sky alive.
	Ref<Sky> bg_sky;
	float bg_sky_custom_fov = 0;
	// The single store behind three accessor pairs: orientation, rotation, and rotation in
	// degrees.
	Basis bg_sky_orientation;
	Color bg_color = Color(0, 0, 0, 1);
	float bg_energy = 1;
	int bg_canvas_max_layer = 0;
	Color ambient_color = Color(0, 0, 0, 1);
	float ambient_energy = 1;
	float ambient_sky_contribution = 1;
	bool fog_enabled = false;
	Color fog_color = Color(0.5, 0.6, 0.7, 1);
	Color fog_sun_color = Color(1, 0.9, 0.7, 1);
	float fog_sun_amount = 0;
	// On from the start although fog_enabled is off, so switching fog on brings the depth part
	// with it without a second call.
	bool fog_depth_enabled = true;
	float fog_depth_begin = 10;
	// Starts below fog_depth_begin (0 against 10), so code that uses the two cannot assume that
	// the end is the larger number or divide by their difference unchecked.
	float fog_depth_end = 0;
	float fog_depth_curve = 1;
	bool fog_transmit_enabled = false;
	float fog_transmit_curve = 1;
	bool fog_height_enabled = false;
	float fog_height_min = 0;
	float fog_height_max = 100;
	float fog_height_curve = 1;
	ToneMapper tone_mapper = TONE_MAPPER_LINEAR;
	float tonemap_exposure = 1;
	float tonemap_white = 1;
	bool tonemap_auto_exposure = false;
	float tonemap_auto_exposure_grey = 0.4;
	// The two limits have separate setters and each one sends, so a mixed pair can go out. Going
	// from 0.05..8 to 10..20 with the minimum first sends 10..8 in between; setting the maximum
	// first avoids it.
	float tonemap_auto_exposure_min = 0.05;
	float tonemap_auto_exposure_max = 8;
	float tonemap_auto_exposure_speed = 0.5;
	bool ssr_enabled = false;
	int ssr_max_steps = 64;
	float ssr_fade_in = 0.15;
	float ssr_fade_out = 2;
	float ssr_depth_tolerance = 0.2;
	bool ssr_roughness = true;
	bool ssao_enabled = false;
	float ssao_radius = 1;
	float ssao_intensity = 1;
	float ssao_radius2 = 0;
	float ssao_intensity2 = 1;
	float ssao_bias = 0.01;
	float ssao_direct_light_affect = 0;
	float ssao_ao_channel_affect = 0;
	Color ssao_color = Color(0, 0, 0, 1);
	SSAOQuality ssao_quality = SSAO_QUALITY_LOW;
	SSAOBlur ssao_blur = SSAO_BLUR_3x3;
	float ssao_edge_sharpness = 4;
	bool dof_blur_far_enabled = false;
	float dof_blur_far_distance = 10;
	float dof_blur_far_transition = 5;
	float dof_blur_far_amount = 0.1;
	DOFBlurQuality dof_blur_far_quality = DOF_BLUR_QUALITY_MEDIUM;
	bool dof_blur_near_enabled = false;
	float dof_blur_near_distance = 2;
	float dof_blur_near_transition = 1;
	float dof_blur_near_amount = 0.1;
	DOFBlurQuality dof_blur_near_quality = DOF_BLUR_QUALITY_MEDIUM;
	bool glow_enabled = false;
	float glow_intensity = 0.8;
	float glow_strength = 1;
	float glow_bloom = 0;
	// The default is the third mode (2), not the zero value, so a zeroed number read from
	// elsewhere selects additive blending instead.
	GlowBlendMode glow_blend_mode = GLOW_BLEND_MODE_SOFTLIGHT;
	float glow_hdr_bleed_threshold = 1;
	float glow_hdr_luminance_cap = 12;
	float glow_hdr_bleed_scale = 2;
	bool glow_bicubic_upscale = false;
	bool adjustment_enabled = false;
	float adjustment_brightness = 1;
	float adjustment_contrast = 1;
	float adjustment_saturation = 1;
	// Null means that no texture has been given, and this is the starting state. Like bg_sky it is
	// a counted reference, released when replaced or when the environment goes.
	Ref<Texture> adjustment_color_correction;
	// Bit i for glow level i + 1; levels 3 and 5 on.
	int glow_levels = (1 << 2) | (1 << 4);

	// Each sends one server group from the stored fields.
	void _send_background();
	// The sky, its field of view and its orientation go out separately, so turning the sky every
	// frame does not send the sky itself again.
	void _send_sky();
	void _send_sky_fov();
	void _send_sky_orientation();
	void _send_bg_color();
	void _send_bg_energy();
	void _send_canvas();
	void _send_ambient();
	void _send_fog();
	void _send_fog_depth();
	void _send_fog_height();
	void _send_tonemap();
	void _send_ssr();
	// Twelve fields carry the ssao_ prefix, so changing just the radius sends the other eleven
	// again with it.
	void _send_ssao();
	void _send_dof_far();
	void _send_dof_near();
	void _send_glow();
	void _send_adjustment();

protected:
	static void _bind_methods();
	// Receives the property's description by reference and may change it there. Being const, it
	// can alter how a property is presented but not the value stored.
	void _validate_property(PropertyInfo &r_property) const override;

public:
	void set_background(BGMode p_value);
	BGMode get_background() const;
	void set_sky(const Ref<Sky> &p_value);
	Ref<Sky> get_sky() const;
	void set_sky_custom_fov(float p_value);
	float get_sky_custom_fov() const;
	void set_sky_orientation(const Basis &p_value);
	Basis get_sky_orientation() const;
	// Angles are turned into the stored basis, not kept. A full turn is lost that way: 370 degrees
	// gives the same basis as 10, so the getter cannot return 370.
	void set_sky_rotation(const Vector3 &p_value);
	Vector3 get_sky_rotation() const;
	void set_sky_rotation_degrees(const Vector3 &p_value);
	Vector3 get_sky_rotation_degrees() const;
	void set_bg_color(const Color &p_value);
	Color get_bg_color() const;
	void set_bg_energy(float p_value);
	float get_bg_energy() const;
	void set_canvas_max_layer(int p_value);
	int get_canvas_max_layer() const;
	void set_ambient_light_color(const Color &p_value);
	Color get_ambient_light_color() const;
	void set_ambient_light_energy(float p_value);
	float get_ambient_light_energy() const;
	void set_ambient_light_sky_contribution(float p_value);
	float get_ambient_light_sky_contribution() const;
	void set_fog_enabled(bool p_value);
	bool is_fog_enabled() const;
	void set_fog_color(const Color &p_value);
	Color get_fog_color() const;
	void set_fog_sun_color(const Color &p_value);
	Color get_fog_sun_color() const;
	void set_fog_sun_amount(float p_value);
	float get_fog_sun_amount() const;
	void set_fog_depth_enabled(bool p_value);
	bool is_fog_depth_enabled() const;
	void set_fog_depth_begin(float p_value);
	float get_fog_depth_begin() const;
	void set_fog_depth_end(float p_value);
	float get_fog_depth_end() const;
	void set_fog_depth_curve(float p_value);
	float get_fog_depth_curve() const;
	void set_fog_transmit_enabled(bool p_value);
	bool is_fog_transmit_enabled() const;
	void set_fog_transmit_curve(float p_value);
	float get_fog_transmit_curve() const;
	void set_fog_height_enabled(bool p_value);
	bool is_fog_height_enabled() const;
	void set_fog_height_min(float p_value);
	float get_fog_height_min() const;
	void set_fog_height_max(float p_value);
	float get_fog_height_max() const;
	void set_fog_height_curve(float p_value);
	float get_fog_height_curve() const;
	void set_tonemapper(ToneMapper p_value);
	ToneMapper get_tonemapper() const;
	void set_tonemap_exposure(float p_value);
	float get_tonemap_exposure() const;
	void set_tonemap_white(float p_value);
	float get_tonemap_white() const;
	void set_tonemap_auto_exposure(bool p_value);
	bool get_tonemap_auto_exposure() const;
	void set_tonemap_auto_exposure_grey(float p_value);
	float get_tonemap_auto_exposure_grey() const;
	void set_tonemap_auto_exposure_min(float p_value);
	float get_tonemap_auto_exposure_min() const;
	void set_tonemap_auto_exposure_max(float p_value);
	float get_tonemap_auto_exposure_max() const;
	void set_tonemap_auto_exposure_speed(float p_value);
	float get_tonemap_auto_exposure_speed() const;
	void set_ssr_enabled(bool p_value);
	bool is_ssr_enabled() const;
	void set_ssr_max_steps(int p_value);
	int get_ssr_max_steps() const;
	void set_ssr_fade_in(float p_value);
	float get_ssr_fade_in() const;
	void set_ssr_fade_out(float p_value);
	float get_ssr_fade_out() const;
	void set_ssr_depth_tolerance(float p_value);
	float get_ssr_depth_tolerance() const;
	// A plain switch, stored in ssr_roughness; despite that field's name there is no amount to
	// set.
	void set_ssr_rough(bool p_value);
	bool is_ssr_rough() const;
	void set_ssao_enabled(bool p_value);
	bool is_ssao_enabled() const;
	void set_ssao_radius(float p_value);
	float get_ssao_radius() const;
	void set_ssao_intensity(float p_value);
	float get_ssao_intensity() const;
	void set_ssao_radius2(float p_value);
	float get_ssao_radius2() const;
	void set_ssao_intensity2(float p_value);
	float get_ssao_intensity2() const;
	void set_ssao_bias(float p_value);
	float get_ssao_bias() const;
	void set_ssao_direct_light_affect(float p_value);
	float get_ssao_direct_light_affect() const;
	void set_ssao_ao_channel_affect(float p_value);
	float get_ssao_ao_channel_affect() const;
	void set_ssao_color(const Color &p_value);
	Color get_ssao_color() const;
	void set_ssao_quality(SSAOQuality p_value);
	SSAOQuality get_ssao_quality() const;
	void set_ssao_blur(SSAOBlur p_value);
	SSAOBlur get_ssao_blur() const;
	void set_ssao_edge_sharpness(float p_value);
	float get_ssao_edge_sharpness() const;
	void set_dof_blur_far_enabled(bool p_value);
	bool is_dof_blur_far_enabled() const;
	void set_dof_blur_far_distance(float p_value);
	float get_dof_blur_far_distance() const;
	void set_dof_blur_far_transition(float p_value);
	float get_dof_blur_far_transition() const;
	void set_dof_blur_far_amount(float p_value);
	float get_dof_blur_far_amount() const;
	void set_dof_blur_far_quality(DOFBlurQuality p_value);
	DOFBlurQuality get_dof_blur_far_quality() const;
	void set_dof_blur_near_enabled(bool p_value);
	bool is_dof_blur_near_enabled() const;
	void set_dof_blur_near_distance(float p_value);
	float get_dof_blur_near_distance() const;
	void set_dof_blur_near_transition(float p_value);
	float get_dof_blur_near_transition() const;
	void set_dof_blur_near_amount(float p_value);
	float get_dof_blur_near_amount() const;
	void set_dof_blur_near_quality(DOFBlurQuality p_value);
	DOFBlurQuality get_dof_blur_near_quality() const;
	void set_glow_enabled(bool p_value);
	bool is_glow_enabled() const;
	void set_glow_intensity(float p_value);
	float get_glow_intensity() const;
	void set_glow_strength(float p_value);
	float get_glow_strength() const;
	void set_glow_bloom(float p_value);
	float get_glow_bloom() const;
	void set_glow_blend_mode(GlowBlendMode p_value);
	GlowBlendMode get_glow_blend_mode() const;
	void set_glow_hdr_bleed_threshold(float p_value);
	float get_glow_hdr_bleed_threshold() const;
	void set_glow_hdr_luminance_cap(float p_value);
	float get_glow_hdr_luminance_cap() const;
	void set_glow_hdr_bleed_scale(float p_value);
	float get_glow_hdr_bleed_scale() const;
	void set_glow_bicubic_upscale(bool p_value);
	bool is_glow_bicubic_upscale_enabled() const;
	void set_adjustment_enable(bool p_value);
	bool is_adjustment_enabled() const;
	void set_adjustment_brightness(float p_value);
	float get_adjustment_brightness() const;
	void set_adjustment_contrast(float p_value);
	float get_adjustment_contrast() const;
	void set_adjustment_saturation(float p_value);
	float get_adjustment_saturation() const;
	void set_adjustment_color_correction(const Ref<Texture> &p_value);
	Ref<Texture> get_adjustment_color_correction() const;

	// p_level counts from 0 for the first of the seven glow levels.
	void set_glow_level(int p_level, bool p_enabled);
	// With the default mask of 20 (4 + 16), levels 2 and 4 in this counting from 0 are on and the
	// other five are off.
	bool is_glow_level_enabled(int p_level) const;

	RID get_rid() const override { return environment; }

	Environment();
	// The two Ref members let go of the sky and the texture by themselves after the body has run.
	// An RID is only a number and frees nothing when it is destroyed.
	~Environment();
};
