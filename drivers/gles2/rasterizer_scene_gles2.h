#pragma once

#include "drivers/gles2/rasterizer_stub_rids.h"
#include "drivers/gles2/shaders/scene_shader_gles2.h"
#include "servers/visual/rasterizer.h"

class RasterizerStorageGLES2;

// The OpenGL ES 2.0 3D renderer.
// Least form: shadow atlases, environments and instances are bare handles and
// nothing is drawn; the scene renderer joins with the back end.
class RasterizerSceneGLES2 : public RasterizerScene, public RasterizerStubRIDs {
public:
	RasterizerStorageGLES2 *storage = nullptr;

	struct State {
		SceneShaderGLES2 scene_shader;
	} state;

	void initialize() { state.scene_shader.init(); }
	void iteration() {}

	RID shadow_atlas_create() override { return _make(); }
	void shadow_atlas_set_size(RID p_atlas, int p_size) override {}
	void shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) override {}
	bool shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) override { return bool(); }
	int get_directional_light_shadow_size(RID p_light_instance) override { return int(); }
	void set_directional_shadow_count(int p_count) override {}
	RID environment_create() override { return _make(); }
	void environment_set_background(RID p_environment, DodazoRuzudu::EnvironmentBG p_mode) override {}
	void environment_set_sky(RID p_environment, RID p_sky) override {}
	void environment_set_sky_custom_fov(RID p_environment, float p_field_of_view) override {}
	void environment_set_sky_orientation(RID p_environment, const Basis &p_orientation) override {}
	void environment_set_bg_color(RID p_environment, const Color &p_color) override {}
	void environment_set_bg_energy(RID p_environment, float p_energy) override {}
	void environment_set_canvas_max_layer(RID p_environment, int p_max_layer) override {}
	void environment_set_ambient_light(RID p_environment, const Color &p_color, float p_energy, float p_sky_contribution) override {}
	void environment_set_dof_blur_near(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, DodazoRuzudu::EnvironmentDOFBlurQuality p_quality) override {}
	void environment_set_dof_blur_far(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, DodazoRuzudu::EnvironmentDOFBlurQuality p_quality) override {}
	void environment_set_glow(RID p_environment, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, DodazoRuzudu::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) override {}
	void environment_set_fog(RID p_environment, bool p_enable, float p_begin, float p_end, RID p_gradient_texture) override {}
	void environment_set_ssr(RID p_environment, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) override {}
	void environment_set_ssao(RID p_environment, bool p_enable, float p_radius, float p_intensity, float p_second_radius, float p_second_intensity, float p_bias, float p_direct_light_affect, float p_ao_channel_affect, const Color &p_color, DodazoRuzudu::EnvironmentSSAOQuality p_quality, DodazoRuzudu::EnvironmentSSAOBlur p_blur, float p_edge_sharpness) override {}
	void environment_set_tonemap(RID p_environment, DodazoRuzudu::EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_minimum_luminance, float p_maximum_luminance, float p_auto_exposure_speed, float p_auto_exposure_grey) override {}
	void environment_set_adjustment(RID p_environment, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_color_correction_texture) override {}
	void environment_set_fog(RID p_environment, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) override {}
	void environment_set_fog_depth(RID p_environment, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit_enable, float p_transmit_curve) override {}
	void environment_set_fog_height(RID p_environment, bool p_enable, float p_minimum_height, float p_maximum_height, float p_height_curve) override {}
	bool is_environment(RID p_environment) override { return live.has(p_environment); }
	DodazoRuzudu::EnvironmentBG environment_get_background(RID p_environment) override { return DodazoRuzudu::EnvironmentBG(); }
	int environment_get_canvas_max_layer(RID p_environment) override { return int(); }
	RID light_instance_create(RID p_light) override { return _make(); }
	void light_instance_set_transform(RID p_light_instance, const Transform &p_transform) override {}
	void light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) override {}
	void light_instance_mark_visible(RID p_light_instance) override {}
	RID reflection_atlas_create() override { return _make(); }
	void reflection_atlas_set_size(RID p_atlas, int p_size) override {}
	void reflection_atlas_set_subdivision(RID p_atlas, int p_subdiv) override {}
	RID reflection_probe_instance_create(RID p_probe) override { return _make(); }
	void reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) override {}
	void reflection_probe_release_atlas_index(RID p_instance) override {}
	bool reflection_probe_instance_needs_redraw(RID p_instance) override { return bool(); }
	bool reflection_probe_instance_has_reflection(RID p_instance) override { return bool(); }
	bool reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) override { return bool(); }
	bool reflection_probe_instance_postprocess_step(RID p_instance) override { return bool(); }
	RID gi_probe_instance_create() override { return _make(); }
	void gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) override {}
	void gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) override {}
	void gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) override {}
	void render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) override {}
	void render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) override {}
	void set_scene_pass(uint64_t p_pass) override {}
	void set_debug_draw_mode(DodazoRuzudu::ViewportDebugDraw p_debug_draw) override {}
	bool free(RID p_rid) override { return _free(p_rid); }
};
