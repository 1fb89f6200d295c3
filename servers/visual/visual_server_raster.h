#pragma once

#include "core/set.h"
#include "servers/visual_server.h"

class Rasterizer;

// The rendering server over a rasterizer. Least form: a frame is the clear
// colour over the whole window; every other operation keeps nothing and
// answers empty values, and the creating operations hand out RIDs that free
// releases. Viewports, canvases, scenarios and the storage join with the
// rendering server itself.
class DodazoRuzuduRaster : public DodazoRuzudu {
	TDCLASS(DodazoRuzuduRaster, DodazoRuzudu);

	struct Resource : public RID_Data {};

	Rasterizer *rasterizer = nullptr;
	Color clear_color = Color(0.3, 0.3, 0.3);
	bool changed = true;
	bool initialized = false;
	RID test_cube;
	RID_Owner<Resource> resource_owner;
	// What free may release: an RID_Owner keeps no table of its own.
	Set<RID> live_resources;

	RID _make_rid();

public:
	void init() override;
	void finish() override;
	void sync() override;
	bool has_changed() const override;
	void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) override;
	int get_render_info(RenderInfo p_info) override;
	bool has_os_feature(const String &p_feature) const override;
	void set_default_clear_color(const Color &p_color) override;
	// The background colour alone, presented at once.
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) override;
	void free(RID p_rid) override;
	RID get_test_cube() override;

	// Textures.
	RID texture_create() override { return _make_rid(); }
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, TextureType p_type, uint32_t p_flags) override {}
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override {}
	void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_source_x, int p_source_y, int p_source_width, int p_source_height, int p_destination_x, int p_destination_y, int p_destination_mipmap, int p_layer) override {}
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override { return Ref<Image>(); }
	void texture_set_flags(RID p_texture, uint32_t p_flags) override {}
	uint32_t texture_get_flags(RID p_texture) const override { return uint32_t(); }
	Image::Format texture_get_format(RID p_texture) const override { return Image::Format(); }
	TextureType texture_get_type(RID p_texture) const override { return TextureType(); }
	uint32_t texture_get_texid(RID p_texture) const override { return uint32_t(); }
	uint32_t texture_get_width(RID p_texture) const override { return uint32_t(); }
	uint32_t texture_get_height(RID p_texture) const override { return uint32_t(); }
	uint32_t texture_get_depth(RID p_texture) const override { return uint32_t(); }
	void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) override {}
	void texture_set_path(RID p_texture, const String &p_path) override {}
	String texture_get_path(RID p_texture) const override { return String(); }
	void texture_set_shrink_all_x2_on_set_data(bool p_enable) override {}
	void texture_set_detect_3d_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) override {}
	void texture_set_detect_srgb_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) override {}
	void texture_set_detect_normal_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) override {}
	void texture_debug_usage(List<TextureInfo> *p_info_list) override {}
	void textures_keep_original(bool p_enable) override {}
	void texture_set_proxy(RID p_texture, RID p_proxied_texture) override {}
	void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) override {}

	// Skies.
	RID sky_create() override { return _make_rid(); }
	void sky_set_texture(RID p_sky, RID p_panorama_texture, int p_radiance_size) override {}

	// Shaders.
	RID shader_create() override { return _make_rid(); }
	void shader_set_code(RID p_shader, const String &p_code) override {}
	String shader_get_code(RID p_shader) const override { return String(); }
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_parameter_list) const override {}
	void shader_set_default_texture_param(RID p_shader, const StringName &p_parameter_name, RID p_texture) override {}
	RID shader_get_default_texture_param(RID p_shader, const StringName &p_parameter_name) const override { return RID(); }

	// Materials.
	RID material_create() override { return _make_rid(); }
	void material_set_shader(RID p_material, RID p_shader) override {}
	RID material_get_shader(RID p_material) const override { return RID(); }
	void material_set_param(RID p_material, const StringName &p_parameter_name, const Variant &p_value) override {}
	Variant material_get_param(RID p_material, const StringName &p_parameter_name) const override { return Variant(); }
	Variant material_get_param_default(RID p_material, const StringName &p_parameter_name) const override { return Variant(); }
	void material_set_render_priority(RID p_material, int p_priority) override {}
	void material_set_line_width(RID p_material, float p_width) override {}
	void material_set_next_pass(RID p_material, RID p_next_material) override {}

	// Meshes.
	RID mesh_create() override { return _make_rid(); }
	void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) override {}
	void mesh_set_blend_shape_count(RID p_mesh, int p_count) override {}
	int mesh_get_blend_shape_count(RID p_mesh) const override { return int(); }
	void mesh_set_blend_shape_mode(RID p_mesh, BlendShapeMode p_mode) override {}
	BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const override { return BlendShapeMode(); }
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_byte_offset, const PoolVector<uint8_t> &p_data) override {}
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override {}
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override { return RID(); }
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override { return int(); }
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override { return int(); }
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override { return PoolVector<uint8_t>(); }
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override { return PoolVector<uint8_t>(); }
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override { return uint32_t(); }
	PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override { return PrimitiveType(); }
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override { return AABB(); }
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override { return Vector<PoolVector<uint8_t>>(); }
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override { return Vector<AABB>(); }
	void mesh_remove_surface(RID p_mesh, int p_surface) override {}
	int mesh_get_surface_count(RID p_mesh) const override { return int(); }
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_bounds) override {}
	AABB mesh_get_custom_aabb(RID p_mesh) const override { return AABB(); }
	void mesh_clear(RID p_mesh) override {}

	// Multimeshes.
	RID multimesh_create() override { return _make_rid(); }
	void multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format, MultimeshCustomDataFormat p_custom_data_format) override {}
	int multimesh_get_instance_count(RID p_multimesh) const override { return int(); }
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override {}
	void multimesh_instance_set_transform(RID p_multimesh, int p_instance, const Transform &p_transform) override {}
	void multimesh_instance_set_transform_2d(RID p_multimesh, int p_instance, const Transform2D &p_transform) override {}
	void multimesh_instance_set_color(RID p_multimesh, int p_instance, const Color &p_color) override {}
	void multimesh_instance_set_custom_data(RID p_multimesh, int p_instance, const Color &p_custom_data) override {}
	RID multimesh_get_mesh(RID p_multimesh) const override { return RID(); }
	AABB multimesh_get_aabb(RID p_multimesh) const override { return AABB(); }
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_instance) const override { return Transform(); }
	Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_instance) const override { return Transform2D(); }
	Color multimesh_instance_get_color(RID p_multimesh, int p_instance) const override { return Color(); }
	Color multimesh_instance_get_custom_data(RID p_multimesh, int p_instance) const override { return Color(); }
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) override {}
	void multimesh_set_visible_instances(RID p_multimesh, int p_count) override {}
	int multimesh_get_visible_instances(RID p_multimesh) const override { return int(); }

	// Immediate geometry.
	RID immediate_create() override { return _make_rid(); }
	void immediate_begin(RID p_immediate, PrimitiveType p_primitive, RID p_texture) override {}
	void immediate_vertex(RID p_immediate, const Vector3 &p_position) override {}
	void immediate_normal(RID p_immediate, const Vector3 &p_normal) override {}
	void immediate_tangent(RID p_immediate, const Plane &p_tangent) override {}
	void immediate_color(RID p_immediate, const Color &p_color) override {}
	void immediate_uv(RID p_immediate, const Vector2 &p_uv) override {}
	void immediate_uv2(RID p_immediate, const Vector2 &p_uv) override {}
	void immediate_end(RID p_immediate) override {}
	void immediate_clear(RID p_immediate) override {}
	void immediate_set_material(RID p_immediate, RID p_material) override {}
	RID immediate_get_material(RID p_immediate) const override { return RID(); }

	// Skeletons.
	RID skeleton_create() override { return _make_rid(); }
	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_is_2d) override {}
	int skeleton_get_bone_count(RID p_skeleton) const override { return int(); }
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override {}
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const override { return Transform(); }
	void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) override {}
	Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const override { return Transform2D(); }
	void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_transform) override {}
	void skeleton_set_world_transform(RID p_skeleton, bool p_enable, const Transform &p_world_transform) override {}

	// Lights.
	RID directional_light_create() override { return _make_rid(); }
	RID omni_light_create() override { return _make_rid(); }
	RID spot_light_create() override { return _make_rid(); }
	void light_set_color(RID p_light, const Color &p_color) override {}
	void light_set_param(RID p_light, LightParam p_parameter, float p_value) override {}
	void light_set_shadow(RID p_light, bool p_enable) override {}
	void light_set_shadow_color(RID p_light, const Color &p_color) override {}
	void light_set_projector(RID p_light, RID p_texture) override {}
	void light_set_negative(RID p_light, bool p_enable) override {}
	void light_set_cull_mask(RID p_light, uint32_t p_mask) override {}
	void light_set_reverse_cull_face_mode(RID p_light, bool p_enable) override {}
	void light_omni_set_shadow_mode(RID p_light, LightOmniShadowMode p_mode) override {}
	void light_omni_set_shadow_detail(RID p_light, LightOmniShadowDetail p_detail) override {}
	void light_directional_set_shadow_mode(RID p_light, LightDirectionalShadowMode p_mode) override {}
	void light_directional_set_blend_splits(RID p_light, bool p_enable) override {}
	void light_directional_set_shadow_depth_range_mode(RID p_light, LightDirectionalShadowDepthRangeMode p_mode) override {}

	// Reflection probes.
	RID reflection_probe_create() override { return _make_rid(); }
	void reflection_probe_set_update_mode(RID p_probe, ReflectionProbeUpdateMode p_mode) override {}
	void reflection_probe_set_intensity(RID p_probe, float p_intensity) override {}
	void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) override {}
	void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) override {}
	void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contribution) override {}
	void reflection_probe_set_max_distance(RID p_probe, float p_distance) override {}
	void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) override {}
	void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) override {}
	void reflection_probe_set_as_interior(RID p_probe, bool p_enable) override {}
	void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) override {}
	void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) override {}
	void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_mask) override {}
	void reflection_probe_set_resolution(RID p_probe, int p_resolution) override {}

	// GI probes.
	RID gi_probe_create() override { return _make_rid(); }
	void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) override {}
	AABB gi_probe_get_bounds(RID p_probe) const override { return AABB(); }
	void gi_probe_set_cell_size(RID p_probe, float p_size) override {}
	float gi_probe_get_cell_size(RID p_probe) const override { return float(); }
	void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_transform) override {}
	Transform gi_probe_get_to_cell_xform(RID p_probe) const override { return Transform(); }
	void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) override {}
	PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const override { return PoolVector<int>(); }
	void gi_probe_set_dynamic_range(RID p_probe, int p_range) override {}
	int gi_probe_get_dynamic_range(RID p_probe) const override { return int(); }
	void gi_probe_set_energy(RID p_probe, float p_energy) override {}
	float gi_probe_get_energy(RID p_probe) const override { return float(); }
	void gi_probe_set_bias(RID p_probe, float p_bias) override {}
	float gi_probe_get_bias(RID p_probe) const override { return float(); }
	void gi_probe_set_normal_bias(RID p_probe, float p_bias) override {}
	float gi_probe_get_normal_bias(RID p_probe) const override { return float(); }
	void gi_probe_set_propagation(RID p_probe, float p_propagation) override {}
	float gi_probe_get_propagation(RID p_probe) const override { return float(); }
	void gi_probe_set_interior(RID p_probe, bool p_enable) override {}
	bool gi_probe_is_interior(RID p_probe) const override { return bool(); }
	void gi_probe_set_compress(RID p_probe, bool p_enable) override {}
	bool gi_probe_is_compressed(RID p_probe) const override { return bool(); }

	// Lightmap captures.
	RID lightmap_capture_create() override { return _make_rid(); }
	void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) override {}
	AABB lightmap_capture_get_bounds(RID p_capture) const override { return AABB(); }
	void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) override {}
	void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_transform) override {}
	Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const override { return Transform(); }
	void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdivision) override {}
	int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const override { return int(); }
	PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const override { return PoolVector<uint8_t>(); }
	void lightmap_capture_set_energy(RID p_capture, float p_energy) override {}
	float lightmap_capture_get_energy(RID p_capture) const override { return float(); }

	// Particles.
	RID particles_create() override { return _make_rid(); }
	void particles_set_emitting(RID p_particles, bool p_enable) override {}
	bool particles_get_emitting(RID p_particles) override { return bool(); }
	void particles_set_amount(RID p_particles, int p_amount) override {}
	void particles_set_lifetime(RID p_particles, float p_seconds) override {}
	void particles_set_one_shot(RID p_particles, bool p_enable) override {}
	void particles_set_pre_process_time(RID p_particles, float p_seconds) override {}
	void particles_set_explosiveness_ratio(RID p_particles, float p_ratio) override {}
	void particles_set_randomness_ratio(RID p_particles, float p_ratio) override {}
	void particles_set_custom_aabb(RID p_particles, const AABB &p_bounds) override {}
	void particles_set_speed_scale(RID p_particles, float p_scale) override {}
	void particles_set_use_local_coordinates(RID p_particles, bool p_enable) override {}
	void particles_set_process_material(RID p_particles, RID p_material) override {}
	void particles_set_fixed_fps(RID p_particles, int p_fps) override {}
	void particles_set_fractional_delta(RID p_particles, bool p_enable) override {}
	void particles_restart(RID p_particles) override {}
	void particles_set_draw_order(RID p_particles, ParticlesDrawOrder p_order) override {}
	void particles_set_draw_passes(RID p_particles, int p_count) override {}
	void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) override {}
	AABB particles_get_current_aabb(RID p_particles) override { return AABB(); }
	void particles_set_emission_transform(RID p_particles, const Transform &p_transform) override {}

	// Cameras.
	RID camera_create() override { return _make_rid(); }
	void camera_set_perspective(RID p_camera, float p_field_of_view, float p_near, float p_far) override {}
	void camera_set_orthogonal(RID p_camera, float p_size, float p_near, float p_far) override {}
	void camera_set_transform(RID p_camera, const Transform &p_transform) override {}
	void camera_set_cull_mask(RID p_camera, uint32_t p_mask) override {}
	void camera_set_environment(RID p_camera, RID p_environment) override {}
	void camera_set_use_vertical_aspect(RID p_camera, bool p_enable) override {}

	// Viewports.
	RID viewport_create() override { return _make_rid(); }
	void viewport_set_use_arvr(RID p_viewport, bool p_enable) override {}
	void viewport_set_size(RID p_viewport, int p_width, int p_height) override {}
	void viewport_set_active(RID p_viewport, bool p_enable) override {}
	void viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport) override {}
	void viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen) override {}
	void viewport_detach(RID p_viewport) override {}
	void viewport_set_update_mode(RID p_viewport, ViewportUpdateMode p_mode) override {}
	void viewport_set_vflip(RID p_viewport, bool p_enable) override {}
	void viewport_set_clear_mode(RID p_viewport, ViewportClearMode p_mode) override {}
	RID viewport_get_texture(RID p_viewport) const override { return RID(); }
	void viewport_set_hide_scenario(RID p_viewport, bool p_enable) override {}
	void viewport_set_hide_canvas(RID p_viewport, bool p_enable) override {}
	void viewport_set_disable_environment(RID p_viewport, bool p_enable) override {}
	void viewport_set_disable_3d(RID p_viewport, bool p_enable) override {}
	void viewport_set_keep_3d_linear(RID p_viewport, bool p_enable) override {}
	void viewport_attach_camera(RID p_viewport, RID p_camera) override {}
	void viewport_set_scenario(RID p_viewport, RID p_scenario) override {}
	void viewport_attach_canvas(RID p_viewport, RID p_canvas) override {}
	void viewport_remove_canvas(RID p_viewport, RID p_canvas) override {}
	void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_transform) override {}
	void viewport_set_transparent_background(RID p_viewport, bool p_enable) override {}
	void viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform) override {}
	void viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer) override {}
	void viewport_set_shadow_atlas_size(RID p_viewport, int p_size) override {}
	void viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdivision) override {}
	void viewport_set_msaa(RID p_viewport, ViewportMSAA p_msaa) override {}
	void viewport_set_hdr(RID p_viewport, bool p_enable) override {}
	void viewport_set_usage(RID p_viewport, ViewportUsage p_usage) override {}
	int viewport_get_render_info(RID p_viewport, ViewportRenderInfo p_info) override { return int(); }
	void viewport_set_debug_draw(RID p_viewport, ViewportDebugDraw p_mode) override {}

	// Environments.
	RID environment_create() override { return _make_rid(); }
	void environment_set_background(RID p_environment, EnvironmentBG p_mode) override {}
	void environment_set_sky(RID p_environment, RID p_sky) override {}
	void environment_set_sky_custom_fov(RID p_environment, float p_field_of_view) override {}
	void environment_set_sky_orientation(RID p_environment, const Basis &p_orientation) override {}
	void environment_set_bg_color(RID p_environment, const Color &p_color) override {}
	void environment_set_bg_energy(RID p_environment, float p_energy) override {}
	void environment_set_canvas_max_layer(RID p_environment, int p_max_layer) override {}
	void environment_set_ambient_light(RID p_environment, const Color &p_color, float p_energy, float p_sky_contribution) override {}
	void environment_set_dof_blur_near(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, EnvironmentDOFBlurQuality p_quality) override {}
	void environment_set_dof_blur_far(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, EnvironmentDOFBlurQuality p_quality) override {}
	void environment_set_glow(RID p_environment, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) override {}
	void environment_set_tonemap(RID p_environment, EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_minimum_luminance, float p_maximum_luminance, float p_auto_exposure_speed, float p_auto_exposure_grey) override {}
	void environment_set_adjustment(RID p_environment, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_color_correction_texture) override {}
	void environment_set_ssr(RID p_environment, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) override {}
	void environment_set_ssao(RID p_environment, bool p_enable, float p_radius, float p_intensity, float p_second_radius, float p_second_intensity, float p_bias, float p_direct_light_affect, float p_ao_channel_affect, const Color &p_color, EnvironmentSSAOQuality p_quality, EnvironmentSSAOBlur p_blur, float p_edge_sharpness) override {}
	void environment_set_fog(RID p_environment, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) override {}
	void environment_set_fog_depth(RID p_environment, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit_enable, float p_transmit_curve) override {}
	void environment_set_fog_height(RID p_environment, bool p_enable, float p_minimum_height, float p_maximum_height, float p_height_curve) override {}

	// Scenarios.
	RID scenario_create() override { return _make_rid(); }
	void scenario_set_debug(RID p_scenario, ScenarioDebugMode p_mode) override {}
	void scenario_set_environment(RID p_scenario, RID p_environment) override {}
	void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdivision) override {}
	void scenario_set_fallback_environment(RID p_scenario, RID p_environment) override {}

	// Instances, culling queries and geometry settings.
	RID instance_create() override { return _make_rid(); }
	void instance_set_base(RID p_instance, RID p_base) override {}
	void instance_set_scenario(RID p_instance, RID p_scenario) override {}
	void instance_set_layer_mask(RID p_instance, uint32_t p_mask) override {}
	void instance_set_transform(RID p_instance, const Transform &p_transform) override {}
	void instance_attach_object_instance_id(RID p_instance, uint64_t p_object_id) override {}
	void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) override {}
	void instance_set_surface_material(RID p_instance, int p_surface, RID p_material) override {}
	void instance_set_visible(RID p_instance, bool p_visible) override {}
	void instance_set_use_lightmap(RID p_instance, RID p_lightmap_capture_instance, RID p_lightmap_texture) override {}
	void instance_set_custom_aabb(RID p_instance, const AABB &p_bounds) override {}
	void instance_attach_skeleton(RID p_instance, RID p_skeleton) override {}
	void instance_set_exterior(RID p_instance, bool p_enable) override {}
	void instance_set_extra_visibility_margin(RID p_instance, float p_margin) override {}
	Vector<uint64_t> instances_cull_aabb(const AABB &p_box, RID p_scenario) const override { return Vector<uint64_t>(); }
	Vector<uint64_t> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const override { return Vector<uint64_t>(); }
	Vector<uint64_t> instances_cull_convex(const Vector<Plane> &p_planes, RID p_scenario) const override { return Vector<uint64_t>(); }
	void instance_geometry_set_flag(RID p_instance, InstanceFlags p_flag, bool p_enable) override {}
	void instance_geometry_set_cast_shadows_setting(RID p_instance, ShadowCastingSetting p_setting) override {}
	void instance_geometry_set_material_override(RID p_instance, RID p_material) override {}
	void instance_geometry_set_draw_range(RID p_instance, float p_minimum_distance, float p_maximum_distance, float p_minimum_margin, float p_maximum_margin) override {}
	void instance_geometry_set_as_instance_lod(RID p_instance, RID p_level_of_detail_owner) override {}

	// Canvases.
	RID canvas_create() override { return _make_rid(); }
	void canvas_set_item_mirroring(RID p_canvas, RID p_item, const Vector2 &p_mirroring) override {}
	void canvas_set_modulate(RID p_canvas, const Color &p_color) override {}

	// Canvas items.
	RID canvas_item_create() override { return _make_rid(); }
	void canvas_item_set_parent(RID p_item, RID p_parent) override {}
	void canvas_item_set_visible(RID p_item, bool p_visible) override {}
	void canvas_item_set_light_mask(RID p_item, int p_mask) override {}
	void canvas_item_set_update_when_visible(RID p_item, bool p_enable) override {}
	void canvas_item_set_transform(RID p_item, const Transform2D &p_transform) override {}
	void canvas_item_set_clip(RID p_item, bool p_enable) override {}
	void canvas_item_set_distance_field_mode(RID p_item, bool p_enable) override {}
	void canvas_item_set_custom_rect(RID p_item, bool p_enable, const Rect2 &p_rect) override {}
	void canvas_item_set_modulate(RID p_item, const Color &p_color) override {}
	void canvas_item_set_self_modulate(RID p_item, const Color &p_color) override {}
	void canvas_item_set_draw_behind_parent(RID p_item, bool p_enable) override {}
	void canvas_item_add_line(RID p_item, const Vector2 &p_from, const Vector2 &p_to, const Color &p_color, float p_width, bool p_antialiased) override {}
	void canvas_item_add_polyline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) override {}
	void canvas_item_add_multiline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) override {}
	void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) override {}
	void canvas_item_add_circle(RID p_item, const Vector2 &p_center, float p_radius, const Color &p_color) override {}
	void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) override {}
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_source_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) override {}
	void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source_rect, RID p_texture, const Vector2 &p_top_left_margin, const Vector2 &p_bottom_right_margin, NinePatchAxisMode p_x_axis_mode, NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) override {}
	void canvas_item_add_primitive(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width, RID p_normal_map) override {}
	void canvas_item_add_polygon(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased) override {}
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map) override {}
	void canvas_item_add_mesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map) override {}
	void canvas_item_add_multimesh(RID p_item, RID p_multimesh, RID p_texture, RID p_normal_map) override {}
	void canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map) override {}
	void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) override {}
	void canvas_item_add_clip_ignore(RID p_item, bool p_ignore) override {}
	void canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) override {}
	void canvas_item_set_z_index(RID p_item, int p_z) override {}
	void canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) override {}
	void canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) override {}
	void canvas_item_attach_skeleton(RID p_item, RID p_skeleton) override {}
	void canvas_item_clear(RID p_item) override {}
	void canvas_item_set_draw_index(RID p_item, int p_index) override {}
	void canvas_item_set_material(RID p_item, RID p_material) override {}
	void canvas_item_set_use_parent_material(RID p_item, bool p_enable) override {}

	// Canvas lights.
	RID canvas_light_create() override { return _make_rid(); }
	void canvas_light_attach_to_canvas(RID p_light, RID p_canvas) override {}
	void canvas_light_set_enabled(RID p_light, bool p_enable) override {}
	void canvas_light_set_scale(RID p_light, float p_scale) override {}
	void canvas_light_set_transform(RID p_light, const Transform2D &p_transform) override {}
	void canvas_light_set_texture(RID p_light, RID p_texture) override {}
	void canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) override {}
	void canvas_light_set_color(RID p_light, const Color &p_color) override {}
	void canvas_light_set_height(RID p_light, float p_height) override {}
	void canvas_light_set_energy(RID p_light, float p_energy) override {}
	void canvas_light_set_z_range(RID p_light, int p_minimum_z, int p_maximum_z) override {}
	void canvas_light_set_layer_range(RID p_light, int p_minimum_layer, int p_maximum_layer) override {}
	void canvas_light_set_item_cull_mask(RID p_light, int p_mask) override {}
	void canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask) override {}
	void canvas_light_set_mode(RID p_light, CanvasLightMode p_mode) override {}
	void canvas_light_set_shadow_enabled(RID p_light, bool p_enable) override {}
	void canvas_light_set_shadow_buffer_size(RID p_light, int p_size) override {}
	void canvas_light_set_shadow_gradient_length(RID p_light, float p_length) override {}
	void canvas_light_set_shadow_filter(RID p_light, CanvasLightShadowFilter p_filter) override {}
	void canvas_light_set_shadow_color(RID p_light, const Color &p_color) override {}
	void canvas_light_set_shadow_smooth(RID p_light, float p_smooth) override {}

	// Light occluders.
	RID canvas_light_occluder_create() override { return _make_rid(); }
	void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) override {}
	void canvas_light_occluder_set_enabled(RID p_occluder, bool p_enable) override {}
	void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) override {}
	void canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_transform) override {}
	void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) override {}

	// Occluder polygons.
	RID canvas_occluder_polygon_create() override { return _make_rid(); }
	void canvas_occluder_polygon_set_shape(RID p_polygon, const PoolVector<Vector2> &p_points, bool p_closed) override {}
	void canvas_occluder_polygon_set_shape_as_lines(RID p_polygon, const PoolVector<Vector2> &p_segment_points) override {}
	void canvas_occluder_polygon_set_cull_mode(RID p_polygon, CanvasOccluderPolygonCullMode p_mode) override {}

	// Black bars.
	void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) override {}
	void black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) override {}

	// Frame and server-wide operations.
	void request_frame_drawn_callback(Object *p_object, const StringName &p_method, const Variant &p_user_data) override {}
	bool has_feature(Features p_feature) const override { return bool(); }
	void set_debug_generate_wireframes(bool p_enable) override {}
	void call_set_use_vsync(bool p_enable) override {}
	bool is_low_end() const override { return bool(); }

	// Takes its rasterizer from the installed creator.
	DodazoRuzuduRaster();
	~DodazoRuzuduRaster();
};
