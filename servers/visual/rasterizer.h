#pragma once

#include "core/image.h"
#include "core/math/camera_matrix.h"
#include "core/math/transform_2d.h"
#include "core/rid.h"
#include "core/self_list.h"
#include "servers/visual/visual_rid_kind.h"
#include "servers/visual_server.h"

// The back end of the rendering server: the server never touches a graphics
// API, only these four interfaces. The back end registers a creator
// (make_current) before the server is made; the server's constructor alone
// calls create. Every operation named as one of DodazoRuzudu's takes the same
// arguments and means the same.

class RasterizerScene {
public:
	// A scene instance as the back end sees it; the scene server's records
	// derive from it.
	struct InstanceBase;

	// Shadow atlases.
	virtual RID shadow_atlas_create() = 0;
	virtual void shadow_atlas_set_size(RID p_atlas, int p_size) = 0;
	virtual void shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) = 0;
	virtual bool shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) = 0;
	virtual int get_directional_light_shadow_size(RID p_light_instance) = 0;
	virtual void set_directional_shadow_count(int p_count) = 0;

	// Environments.
	virtual RID environment_create() = 0;
	virtual void environment_set_background(RID p_environment, DodazoRuzudu::EnvironmentBG p_mode) = 0;
	virtual void environment_set_sky(RID p_environment, RID p_sky) = 0;
	virtual void environment_set_sky_custom_fov(RID p_environment, float p_field_of_view) = 0;
	virtual void environment_set_sky_orientation(RID p_environment, const Basis &p_orientation) = 0;
	virtual void environment_set_bg_color(RID p_environment, const Color &p_color) = 0;
	virtual void environment_set_bg_energy(RID p_environment, float p_energy) = 0;
	virtual void environment_set_canvas_max_layer(RID p_environment, int p_max_layer) = 0;
	virtual void environment_set_ambient_light(RID p_environment, const Color &p_color, float p_energy, float p_sky_contribution) = 0;
	virtual void environment_set_dof_blur_near(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, DodazoRuzudu::EnvironmentDOFBlurQuality p_quality) = 0;
	virtual void environment_set_dof_blur_far(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, DodazoRuzudu::EnvironmentDOFBlurQuality p_quality) = 0;
	virtual void environment_set_glow(RID p_environment, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, DodazoRuzudu::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) = 0;
	virtual void environment_set_fog(RID p_environment, bool p_enable, float p_begin, float p_end, RID p_gradient_texture) = 0;
	virtual void environment_set_ssr(RID p_environment, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) = 0;
	virtual void environment_set_ssao(RID p_environment, bool p_enable, float p_radius, float p_intensity, float p_second_radius, float p_second_intensity, float p_bias, float p_direct_light_affect, float p_ao_channel_affect, const Color &p_color, DodazoRuzudu::EnvironmentSSAOQuality p_quality, DodazoRuzudu::EnvironmentSSAOBlur p_blur, float p_edge_sharpness) = 0;
	virtual void environment_set_tonemap(RID p_environment, DodazoRuzudu::EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_minimum_luminance, float p_maximum_luminance, float p_auto_exposure_speed, float p_auto_exposure_grey) = 0;
	virtual void environment_set_adjustment(RID p_environment, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_color_correction_texture) = 0;
	virtual void environment_set_fog(RID p_environment, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) = 0;
	virtual void environment_set_fog_depth(RID p_environment, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit_enable, float p_transmit_curve) = 0;
	virtual void environment_set_fog_height(RID p_environment, bool p_enable, float p_minimum_height, float p_maximum_height, float p_height_curve) = 0;
	virtual bool is_environment(RID p_environment) = 0;
	virtual DodazoRuzudu::EnvironmentBG environment_get_background(RID p_environment) = 0;
	virtual int environment_get_canvas_max_layer(RID p_environment) = 0;

	// Light instances.
	virtual RID light_instance_create(RID p_light) = 0;
	virtual void light_instance_set_transform(RID p_light_instance, const Transform &p_transform) = 0;
	virtual void light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) = 0;
	virtual void light_instance_mark_visible(RID p_light_instance) = 0;
	// True lets omni shadows render as cube maps.
	virtual bool light_instances_can_render_shadow_cube() const { return true; }

	// Reflection atlases and probe instances.
	virtual RID reflection_atlas_create() = 0;
	virtual void reflection_atlas_set_size(RID p_atlas, int p_size) = 0;
	virtual void reflection_atlas_set_subdivision(RID p_atlas, int p_subdiv) = 0;
	virtual RID reflection_probe_instance_create(RID p_probe) = 0;
	virtual void reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) = 0;
	virtual void reflection_probe_release_atlas_index(RID p_instance) = 0;
	virtual bool reflection_probe_instance_needs_redraw(RID p_instance) = 0;
	virtual bool reflection_probe_instance_has_reflection(RID p_instance) = 0;
	virtual bool reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) = 0;
	virtual bool reflection_probe_instance_postprocess_step(RID p_instance) = 0;

	// GI probe instances.
	virtual RID gi_probe_instance_create() = 0;
	virtual void gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) = 0;
	virtual void gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) = 0;
	virtual void gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) = 0;

	// Rendering.
	virtual void render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) = 0;
	virtual void render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) = 0;
	virtual void set_scene_pass(uint64_t p_pass) = 0;
	virtual void set_debug_draw_mode(DodazoRuzudu::ViewportDebugDraw p_debug_draw) = 0;
	virtual bool free(RID p_rid) = 0;

	virtual ~RasterizerScene() {}
};

class RasterizerStorage {
public:
	static RasterizerStorage *base_singleton;

	enum RenderTargetFlags {
		RENDER_TARGET_VFLIP,
		RENDER_TARGET_TRANSPARENT,
		RENDER_TARGET_NO_3D_EFFECTS,
		RENDER_TARGET_NO_3D,
		RENDER_TARGET_NO_SAMPLING,
		RENDER_TARGET_HDR,
		RENDER_TARGET_KEEP_3D_LINEAR,
		RENDER_TARGET_FLAG_MAX,
	};

	enum GIProbeCompression {
		GI_PROBE_UNCOMPRESSED,
		GI_PROBE_S3TC,
	};

	// One cell of a lightmap capture's octree.
	struct LightmapCaptureOctree;

	// Textures.
	virtual RID texture_create() = 0;
	virtual void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, DodazoRuzudu::TextureType p_type, uint32_t p_flags) = 0;
	virtual void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) = 0;
	virtual void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_source_x, int p_source_y, int p_source_width, int p_source_height, int p_destination_x, int p_destination_y, int p_destination_mipmap, int p_layer) = 0;
	virtual Ref<Image> texture_get_data(RID p_texture, int p_layer) const = 0;
	virtual void texture_set_flags(RID p_texture, uint32_t p_flags) = 0;
	virtual uint32_t texture_get_flags(RID p_texture) const = 0;
	virtual Image::Format texture_get_format(RID p_texture) const = 0;
	virtual DodazoRuzudu::TextureType texture_get_type(RID p_texture) const = 0;
	virtual uint32_t texture_get_texid(RID p_texture) const = 0;
	virtual uint32_t texture_get_width(RID p_texture) const = 0;
	virtual uint32_t texture_get_height(RID p_texture) const = 0;
	virtual uint32_t texture_get_depth(RID p_texture) const = 0;
	virtual void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) = 0;
	virtual void texture_set_path(RID p_texture, const String &p_path) = 0;
	virtual String texture_get_path(RID p_texture) const = 0;
	virtual void texture_set_shrink_all_x2_on_set_data(bool p_enable) = 0;
	virtual void texture_debug_usage(List<DodazoRuzudu::TextureInfo> *p_info_list) = 0;
	virtual RID texture_create_radiance_cubemap(RID p_source, int p_resolution) const = 0;
	virtual void texture_set_detect_3d_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) = 0;
	virtual void texture_set_detect_srgb_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) = 0;
	virtual void texture_set_detect_normal_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) = 0;
	virtual void textures_keep_original(bool p_enable) = 0;
	virtual void texture_set_proxy(RID p_texture, RID p_proxied_texture) = 0;
	virtual Size2 texture_size_with_proxy(RID p_texture) const = 0;
	virtual void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) = 0;

	// Skies.
	virtual RID sky_create() = 0;
	virtual void sky_set_texture(RID p_sky, RID p_panorama_texture, int p_radiance_size) = 0;

	// Shaders.
	virtual RID shader_create() = 0;
	virtual void shader_set_code(RID p_shader, const String &p_code) = 0;
	virtual String shader_get_code(RID p_shader) const = 0;
	virtual void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_parameter_list) const = 0;
	virtual void shader_set_default_texture_param(RID p_shader, const StringName &p_parameter_name, RID p_texture) = 0;
	virtual RID shader_get_default_texture_param(RID p_shader, const StringName &p_parameter_name) const = 0;

	// Materials.
	virtual RID material_create() = 0;
	virtual void material_set_render_priority(RID p_material, int p_priority) = 0;
	virtual void material_set_shader(RID p_material, RID p_shader) = 0;
	virtual RID material_get_shader(RID p_material) const = 0;
	virtual void material_set_param(RID p_material, const StringName &p_parameter_name, const Variant &p_value) = 0;
	virtual Variant material_get_param(RID p_material, const StringName &p_parameter_name) const = 0;
	virtual Variant material_get_param_default(RID p_material, const StringName &p_parameter_name) const = 0;
	virtual void material_set_line_width(RID p_material, float p_width) = 0;
	virtual void material_set_next_pass(RID p_material, RID p_next_material) = 0;
	virtual bool material_is_animated(RID p_material) = 0;
	virtual bool material_casts_shadows(RID p_material) = 0;
	virtual void material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) = 0;
	virtual void material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) = 0;

	// Meshes.
	virtual RID mesh_create() = 0;
	virtual void mesh_add_surface(RID p_mesh, uint32_t p_format, DodazoRuzudu::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) = 0;
	virtual void mesh_set_blend_shape_count(RID p_mesh, int p_count) = 0;
	virtual int mesh_get_blend_shape_count(RID p_mesh) const = 0;
	virtual void mesh_set_blend_shape_mode(RID p_mesh, DodazoRuzudu::BlendShapeMode p_mode) = 0;
	virtual DodazoRuzudu::BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const = 0;
	virtual void mesh_surface_update_region(RID p_mesh, int p_surface, int p_byte_offset, const PoolVector<uint8_t> &p_data) = 0;
	virtual void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) = 0;
	virtual RID mesh_surface_get_material(RID p_mesh, int p_surface) const = 0;
	virtual int mesh_surface_get_array_len(RID p_mesh, int p_surface) const = 0;
	virtual int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const = 0;
	virtual PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const = 0;
	virtual PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const = 0;
	virtual uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const = 0;
	virtual DodazoRuzudu::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const = 0;
	virtual AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const = 0;
	virtual Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const = 0;
	virtual Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const = 0;
	virtual void mesh_remove_surface(RID p_mesh, int p_surface) = 0;
	virtual int mesh_get_surface_count(RID p_mesh) const = 0;
	virtual void mesh_set_custom_aabb(RID p_mesh, const AABB &p_bounds) = 0;
	virtual AABB mesh_get_custom_aabb(RID p_mesh) const = 0;
	virtual AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const = 0;
	virtual void mesh_clear(RID p_mesh) = 0;

	// Multimeshes.
	virtual RID multimesh_create() = 0;
	virtual void multimesh_allocate(RID p_multimesh, int p_instances, DodazoRuzudu::MultimeshTransformFormat p_transform_format, DodazoRuzudu::MultimeshColorFormat p_color_format, DodazoRuzudu::MultimeshCustomDataFormat p_custom_data_format) = 0;
	virtual int multimesh_get_instance_count(RID p_multimesh) const = 0;
	virtual void multimesh_set_mesh(RID p_multimesh, RID p_mesh) = 0;
	virtual void multimesh_instance_set_transform(RID p_multimesh, int p_instance, const Transform &p_transform) = 0;
	virtual void multimesh_instance_set_transform_2d(RID p_multimesh, int p_instance, const Transform2D &p_transform) = 0;
	virtual void multimesh_instance_set_color(RID p_multimesh, int p_instance, const Color &p_color) = 0;
	virtual void multimesh_instance_set_custom_data(RID p_multimesh, int p_instance, const Color &p_custom_data) = 0;
	virtual RID multimesh_get_mesh(RID p_multimesh) const = 0;
	virtual Transform multimesh_instance_get_transform(RID p_multimesh, int p_instance) const = 0;
	virtual Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_instance) const = 0;
	virtual Color multimesh_instance_get_color(RID p_multimesh, int p_instance) const = 0;
	virtual Color multimesh_instance_get_custom_data(RID p_multimesh, int p_instance) const = 0;
	virtual void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) = 0;
	virtual void multimesh_set_visible_instances(RID p_multimesh, int p_count) = 0;
	virtual int multimesh_get_visible_instances(RID p_multimesh) const = 0;
	virtual AABB multimesh_get_aabb(RID p_multimesh) const = 0;

	// Immediate geometry.
	virtual RID immediate_create() = 0;
	virtual void immediate_begin(RID p_immediate, DodazoRuzudu::PrimitiveType p_primitive, RID p_texture) = 0;
	virtual void immediate_vertex(RID p_immediate, const Vector3 &p_position) = 0;
	virtual void immediate_normal(RID p_immediate, const Vector3 &p_normal) = 0;
	virtual void immediate_tangent(RID p_immediate, const Plane &p_tangent) = 0;
	virtual void immediate_color(RID p_immediate, const Color &p_color) = 0;
	virtual void immediate_uv(RID p_immediate, const Vector2 &p_uv) = 0;
	virtual void immediate_uv2(RID p_immediate, const Vector2 &p_uv) = 0;
	virtual void immediate_end(RID p_immediate) = 0;
	virtual void immediate_clear(RID p_immediate) = 0;
	virtual void immediate_set_material(RID p_immediate, RID p_material) = 0;
	virtual RID immediate_get_material(RID p_immediate) const = 0;
	virtual AABB immediate_get_aabb(RID p_immediate) const = 0;

	// Skeletons.
	virtual RID skeleton_create() = 0;
	virtual void skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) = 0;
	virtual int skeleton_get_bone_count(RID p_skeleton) const = 0;
	virtual void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) = 0;
	virtual Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const = 0;
	virtual void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) = 0;
	virtual Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const = 0;
	virtual void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_transform) = 0;
	virtual void skeleton_set_world_transform(RID p_skeleton, bool p_enable, const Transform &p_world_transform) = 0;

	// Lights.
	virtual RID light_create(DodazoRuzudu::LightType p_type) = 0;
	virtual void light_set_color(RID p_light, const Color &p_color) = 0;
	virtual void light_set_param(RID p_light, DodazoRuzudu::LightParam p_parameter, float p_value) = 0;
	virtual void light_set_shadow(RID p_light, bool p_enable) = 0;
	virtual void light_set_shadow_color(RID p_light, const Color &p_color) = 0;
	virtual void light_set_projector(RID p_light, RID p_texture) = 0;
	virtual void light_set_negative(RID p_light, bool p_enable) = 0;
	virtual void light_set_cull_mask(RID p_light, uint32_t p_mask) = 0;
	virtual void light_set_reverse_cull_face_mode(RID p_light, bool p_enable) = 0;
	virtual void light_omni_set_shadow_mode(RID p_light, DodazoRuzudu::LightOmniShadowMode p_mode) = 0;
	virtual void light_omni_set_shadow_detail(RID p_light, DodazoRuzudu::LightOmniShadowDetail p_detail) = 0;
	virtual void light_directional_set_shadow_mode(RID p_light, DodazoRuzudu::LightDirectionalShadowMode p_mode) = 0;
	virtual void light_directional_set_blend_splits(RID p_light, bool p_enable) = 0;
	virtual bool light_directional_get_blend_splits(RID p_light) const = 0;
	virtual void light_directional_set_shadow_depth_range_mode(RID p_light, DodazoRuzudu::LightDirectionalShadowDepthRangeMode p_mode) = 0;
	virtual DodazoRuzudu::LightDirectionalShadowDepthRangeMode light_directional_get_shadow_depth_range_mode(RID p_light) const = 0;
	virtual DodazoRuzudu::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) = 0;
	virtual DodazoRuzudu::LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) = 0;
	virtual bool light_has_shadow(RID p_light) const = 0;
	virtual DodazoRuzudu::LightType light_get_type(RID p_light) const = 0;
	virtual AABB light_get_aabb(RID p_light) const = 0;
	virtual float light_get_param(RID p_light, DodazoRuzudu::LightParam p_param) = 0;
	virtual Color light_get_color(RID p_light) = 0;
	virtual uint64_t light_get_version(RID p_light) const = 0;

	// Reflection probes.
	virtual RID reflection_probe_create() = 0;
	virtual void reflection_probe_set_update_mode(RID p_probe, DodazoRuzudu::ReflectionProbeUpdateMode p_mode) = 0;
	virtual void reflection_probe_set_resolution(RID p_probe, int p_resolution) = 0;
	virtual void reflection_probe_set_intensity(RID p_probe, float p_intensity) = 0;
	virtual void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) = 0;
	virtual void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) = 0;
	virtual void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contribution) = 0;
	virtual void reflection_probe_set_max_distance(RID p_probe, float p_distance) = 0;
	virtual void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) = 0;
	virtual void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) = 0;
	virtual void reflection_probe_set_as_interior(RID p_probe, bool p_enable) = 0;
	virtual void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) = 0;
	virtual void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) = 0;
	virtual void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_mask) = 0;
	virtual AABB reflection_probe_get_aabb(RID p_probe) const = 0;
	virtual DodazoRuzudu::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_probe) const = 0;
	virtual uint32_t reflection_probe_get_cull_mask(RID p_probe) const = 0;
	virtual Vector3 reflection_probe_get_extents(RID p_probe) const = 0;
	virtual Vector3 reflection_probe_get_origin_offset(RID p_probe) const = 0;
	virtual float reflection_probe_get_origin_max_distance(RID p_probe) const = 0;
	virtual bool reflection_probe_renders_shadows(RID p_probe) const = 0;

	// Which instances use a resource, so they hear of its changes.
	virtual void instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) = 0;
	virtual void instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) = 0;
	virtual void instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) = 0;
	virtual void instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) = 0;

	// GI probes.
	virtual RID gi_probe_create() = 0;
	virtual void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) = 0;
	virtual AABB gi_probe_get_bounds(RID p_probe) const = 0;
	virtual void gi_probe_set_cell_size(RID p_probe, float p_size) = 0;
	virtual float gi_probe_get_cell_size(RID p_probe) const = 0;
	virtual void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_transform) = 0;
	virtual Transform gi_probe_get_to_cell_xform(RID p_probe) const = 0;
	virtual void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) = 0;
	virtual PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const = 0;
	virtual void gi_probe_set_dynamic_range(RID p_probe, int p_range) = 0;
	virtual int gi_probe_get_dynamic_range(RID p_probe) const = 0;
	virtual void gi_probe_set_energy(RID p_probe, float p_energy) = 0;
	virtual float gi_probe_get_energy(RID p_probe) const = 0;
	virtual void gi_probe_set_bias(RID p_probe, float p_bias) = 0;
	virtual float gi_probe_get_bias(RID p_probe) const = 0;
	virtual void gi_probe_set_normal_bias(RID p_probe, float p_bias) = 0;
	virtual float gi_probe_get_normal_bias(RID p_probe) const = 0;
	virtual void gi_probe_set_propagation(RID p_probe, float p_propagation) = 0;
	virtual float gi_probe_get_propagation(RID p_probe) const = 0;
	virtual void gi_probe_set_interior(RID p_probe, bool p_enable) = 0;
	virtual bool gi_probe_is_interior(RID p_probe) const = 0;
	virtual void gi_probe_set_compress(RID p_probe, bool p_enable) = 0;
	virtual bool gi_probe_is_compressed(RID p_probe) const = 0;
	virtual uint32_t gi_probe_get_version(RID p_probe) = 0;
	virtual GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const = 0;
	virtual RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) = 0;
	virtual void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) = 0;

	// Lightmap captures.
	virtual RID lightmap_capture_create() = 0;
	virtual void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) = 0;
	virtual AABB lightmap_capture_get_bounds(RID p_capture) const = 0;
	virtual void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) = 0;
	virtual PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const = 0;
	virtual void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_transform) = 0;
	virtual Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const = 0;
	virtual void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdivision) = 0;
	virtual int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const = 0;
	virtual void lightmap_capture_set_energy(RID p_capture, float p_energy) = 0;
	virtual float lightmap_capture_get_energy(RID p_capture) const = 0;
	virtual const PoolVector<LightmapCaptureOctree> *lightmap_capture_get_octree_ptr(RID p_capture) const = 0;

	// Particles.
	virtual RID particles_create() = 0;
	virtual void particles_set_emitting(RID p_particles, bool p_enable) = 0;
	virtual bool particles_get_emitting(RID p_particles) = 0;
	virtual void particles_set_amount(RID p_particles, int p_amount) = 0;
	virtual void particles_set_lifetime(RID p_particles, float p_seconds) = 0;
	virtual void particles_set_one_shot(RID p_particles, bool p_enable) = 0;
	virtual void particles_set_pre_process_time(RID p_particles, float p_seconds) = 0;
	virtual void particles_set_explosiveness_ratio(RID p_particles, float p_ratio) = 0;
	virtual void particles_set_randomness_ratio(RID p_particles, float p_ratio) = 0;
	virtual void particles_set_custom_aabb(RID p_particles, const AABB &p_bounds) = 0;
	virtual void particles_set_speed_scale(RID p_particles, float p_scale) = 0;
	virtual void particles_set_use_local_coordinates(RID p_particles, bool p_enable) = 0;
	virtual void particles_set_process_material(RID p_particles, RID p_material) = 0;
	virtual void particles_set_fixed_fps(RID p_particles, int p_fps) = 0;
	virtual void particles_set_fractional_delta(RID p_particles, bool p_enable) = 0;
	virtual void particles_restart(RID p_particles) = 0;
	virtual bool particles_is_inactive(RID p_particles) const = 0;
	virtual void particles_set_draw_order(RID p_particles, DodazoRuzudu::ParticlesDrawOrder p_order) = 0;
	virtual void particles_set_draw_passes(RID p_particles, int p_count) = 0;
	virtual void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) = 0;
	virtual void particles_request_process(RID p_particles) = 0;
	virtual AABB particles_get_current_aabb(RID p_particles) = 0;
	virtual AABB particles_get_aabb(RID p_particles) const = 0;
	virtual void particles_set_emission_transform(RID p_particles, const Transform &p_transform) = 0;
	virtual int particles_get_draw_passes(RID p_particles) const = 0;
	virtual RID particles_get_draw_pass_mesh(RID p_particles, int p_pass) const = 0;

	// Render targets.
	virtual RID render_target_create() = 0;
	virtual void render_target_set_size(RID p_render_target, int p_width, int p_height) = 0;
	virtual RID render_target_get_texture(RID p_render_target) const = 0;
	virtual void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) = 0;
	virtual bool render_target_was_used(RID p_render_target) = 0;
	virtual void render_target_clear_used(RID p_render_target) = 0;
	virtual void render_target_set_msaa(RID p_render_target, DodazoRuzudu::ViewportMSAA p_msaa) = 0;
	// A target shown over the whole window (p_screen_rect, empty when it is
	// not shown or may not be) can be drawn straight into the window while
	// nothing reads its picture: it then needs no colour buffer and no blit.
	// Asked before each draw of the target; true when that draw goes to the
	// window. A back end without the shortcut keeps every target off screen.
	virtual bool render_target_set_on_screen(RID p_render_target, const Rect2 &p_screen_rect) { return false; }
	// Still on screen after its draw: a reader that came during the draw gave
	// the target its own buffer, which must then be blitted.
	virtual bool render_target_is_on_screen(RID p_render_target) const { return false; }
	// Set by the viewport server: draws the viewport of a render target into
	// the target again, at once, when the data of a target that was drawn on
	// screen (so holds no picture) is asked for.
	void (*redraw_render_target)(RID p_render_target) = nullptr;

	// Canvas light shadows and occluders.
	virtual RID canvas_light_shadow_buffer_create(int p_width) = 0;
	virtual RID canvas_light_occluder_create() = 0;
	virtual void canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) = 0;

	// General.
	virtual DodazoRuzudu::InstanceType get_base_type(RID p_rid) const = 0;
	virtual bool free(RID p_rid) = 0;
	virtual bool has_os_feature(const String &p_feature) const = 0;
	virtual void update_dirty_resources() = 0;
	virtual void set_debug_generate_wireframes(bool p_generate) = 0;
	virtual void render_info_begin_capture() = 0;
	virtual void render_info_end_capture() = 0;
	virtual int get_captured_render_info(DodazoRuzudu::RenderInfo p_info) = 0;
	virtual int get_render_info(DodazoRuzudu::RenderInfo p_info) = 0;

	RasterizerStorage();
	virtual ~RasterizerStorage() {}
};

class RasterizerCanvas {
public:
	// The records the canvas server fills and this renderer draws.
	struct Item;
	struct Light;
	struct LightOccluderInstance;

	virtual RID light_internal_create() = 0;
	virtual void light_internal_update(RID p_rid, Light *p_light) = 0;
	virtual void light_internal_free(RID p_rid) = 0;
	virtual void canvas_begin() = 0;
	virtual void canvas_end() = 0;
	virtual void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) = 0;
	virtual void canvas_debug_viewport_shadows(Light *p_lights_with_shadow) = 0;
	virtual void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) = 0;
	virtual void reset_canvas() = 0;
	virtual void draw_window_margins(int *p_black_margin, RID *p_black_image) = 0;

	virtual ~RasterizerCanvas() {}
};

// The back end as a whole: its three parts, frames, render targets and the
// copies to the window.
class Rasterizer {
protected:
	static Rasterizer *(*_create_func)();

public:
	// A new back end from the registered creator, or null when none is.
	static Rasterizer *create();

	virtual RasterizerStorage *get_storage() = 0;
	virtual RasterizerCanvas *get_canvas() = 0;
	virtual RasterizerScene *get_scene() = 0;

	// Shows the start-up image at once.
	virtual void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) = 0;

	// Creates the GL state; a context is current.
	virtual void initialize() = 0;
	virtual void begin_frame(double p_frame_step) = 0;

	// An empty RID is the window.
	virtual void set_current_render_target(RID p_render_target) = 0;
	virtual void restore_render_target() = 0;
	// The current target is cleared with the colour before its next draw.
	virtual void clear_render_target(const Color &p_color) = 0;
	virtual void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen = 0) = 0;
	virtual void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) = 0;

	virtual void end_frame(bool p_swap_buffers) = 0;
	virtual void finalize() = 0;

	virtual bool is_low_end() const = 0;

	virtual ~Rasterizer() {}
};

// The record of one canvas item as the canvas renderer draws it; the canvas
// server's item derives from it. The item owns its commands.
struct RasterizerCanvas::Item : public RID_Data {
	struct Command {
		enum Type {
			TYPE_LINE,
			TYPE_POLYLINE,
			TYPE_RECT,
			TYPE_NINEPATCH,
			TYPE_PRIMITIVE,
			TYPE_POLYGON,
			TYPE_MESH,
			TYPE_MULTIMESH,
			TYPE_PARTICLES,
			TYPE_CIRCLE,
			TYPE_TRANSFORM,
			TYPE_CLIP_IGNORE,
		};

		Type type;

		explicit Command(Type p_type)
		    : type(p_type) {}
		virtual ~Command() {}
	};

	struct CommandLine : public Command {
		Point2 from;
		Point2 to;
		Color color;
		float width = 1;
		bool antialiased = false;
		CommandLine()
		    : Command(TYPE_LINE) {}
	};

	struct CommandPolyLine : public Command {
		bool antialiased = false;
		// lines holds independent segments, two points each.
		bool multiline = false;
		Vector<Point2> triangles;
		Vector<Color> triangle_colors;
		Vector<Point2> lines;
		Vector<Color> line_colors;
		CommandPolyLine()
		    : Command(TYPE_POLYLINE) {}
	};

	// Bits of CommandRect::flags.
	enum RectFlags {
		CANVAS_RECT_REGION = 1,
		CANVAS_RECT_TILE = 2,
		CANVAS_RECT_FLIP_H = 4,
		CANVAS_RECT_FLIP_V = 8,
		CANVAS_RECT_TRANSPOSE = 16,
		CANVAS_RECT_CLIP_UV = 32,
	};

	struct CommandRect : public Command {
		Rect2 rect;
		RID texture;
		RID normal_map;
		Color modulate;
		Rect2 source;
		uint8_t flags = 0;
		CommandRect()
		    : Command(TYPE_RECT) {}
	};

	struct CommandNinePatch : public Command {
		Rect2 rect;
		Rect2 source;
		RID texture;
		RID normal_map;
		// Left, top, right, bottom.
		float margin[4] = {};
		bool draw_center = true;
		Color color;
		DodazoRuzudu::NinePatchAxisMode axis_x = DodazoRuzudu::NINE_PATCH_STRETCH;
		DodazoRuzudu::NinePatchAxisMode axis_y = DodazoRuzudu::NINE_PATCH_STRETCH;
		CommandNinePatch()
		    : Command(TYPE_NINEPATCH) {}
	};

	struct CommandPrimitive : public Command {
		Vector<Point2> points;
		Vector<Point2> uvs;
		Vector<Color> colors;
		RID texture;
		RID normal_map;
		float width = 1;
		CommandPrimitive()
		    : Command(TYPE_PRIMITIVE) {}
	};

	struct CommandPolygon : public Command {
		Vector<int> indices;
		Vector<Point2> points;
		Vector<Point2> uvs;
		Vector<Color> colors;
		// Four per vertex.
		Vector<int> bones;
		Vector<float> weights;
		RID texture;
		RID normal_map;
		// Indices to draw, or vertices when there are no indices.
		int count = 0;
		bool antialiased = false;
		CommandPolygon()
		    : Command(TYPE_POLYGON) {}
	};

	struct CommandMesh : public Command {
		RID mesh;
		RID texture;
		RID normal_map;
		CommandMesh()
		    : Command(TYPE_MESH) {}
	};

	struct CommandMultiMesh : public Command {
		RID multimesh;
		RID texture;
		RID normal_map;
		CommandMultiMesh()
		    : Command(TYPE_MULTIMESH) {}
	};

	struct CommandParticles : public Command {
		RID particles;
		RID texture;
		RID normal_map;
		CommandParticles()
		    : Command(TYPE_PARTICLES) {}
	};

	struct CommandCircle : public Command {
		Point2 pos;
		float radius = 0;
		Color color;
		CommandCircle()
		    : Command(TYPE_CIRCLE) {}
	};

	struct CommandTransform : public Command {
		// Replaces the transform of the following commands.
		Transform2D xform;
		CommandTransform()
		    : Command(TYPE_TRANSFORM) {}
	};

	struct CommandClipIgnore : public Command {
		bool ignore = false;
		CommandClipIgnore()
		    : Command(TYPE_CLIP_IGNORE) {}
	};

	struct CopyBackBuffer {
		Rect2 rect;
		Rect2 screen_rect;
		// The whole screen: rect is empty.
		bool full = false;
	};

	struct ViewportRender;

	// The fields are in the order the frame reads them: what only clips,
	// lights and other rare cases read first, then what the canvas walk reads
	// of every item, then what the renderer reads of every item (the canvas
	// server's own fields follow, those of every item first). A frame of
	// thousands of sprites takes a cache miss per line of each record, so
	// the lines every item needs are kept few and together.
	Rect2 final_clip_rect;
	int light_mask = 1;
	bool distance_field = false;

	Transform2D xform;
	bool clip = false;
	bool visible = true;
	bool behind = false;
	bool update_when_visible = false;
	bool custom_rect = false;
	mutable bool rect_dirty = true;
	mutable Rect2 rect;
	ViewportRender *vp_render = nullptr;
	Rect2 global_rect_cache;

	// Written by each frame's canvas walk (but commands, material and
	// skeleton), read by the renderer.
	Vector<Command *> commands;
	RID material;
	RID skeleton;
	Item *next = nullptr;
	// The item LIST_AHEAD places further along the same list where the walk
	// knew it, else null: the renderer asks for the records it will read
	// before it reaches them, rather than taking a cache miss at each step
	// along next. Valid only for the list it was built with; a hint only.
	Item *list_ahead = nullptr;
	static const int LIST_AHEAD = 8;
	CopyBackBuffer *copy_back_buffer = nullptr;
	Color final_modulate = Color(1, 1, 1, 1);
	Transform2D final_transform;
	Item *final_clip_owner = nullptr;
	Item *material_owner = nullptr;
	bool light_masked = false;

	// The bounds of the commands in the item's own space, recomputed only
	// when dirty (or every time while update_when_visible is set).
	const Rect2 &get_rect() const;

	// Deletes every command and resets what drawing derived from them.
	void clear();

	virtual ~Item();
};

// A canvas light as the canvas renderer sees it; the per-frame fields are
// written by the viewport server each frame.
struct RasterizerCanvas::Light : public RID_Data {
	bool enabled = true;
	Color color = Color(1, 1, 1, 1);
	Transform2D xform;
	float height = 0;
	float energy = 1;
	float scale = 1;
	// Z levels of the items lit, both ends included.
	int z_min = -1024;
	int z_max = 1024;
	int layer_min = 0;
	int layer_max = 0;
	int item_mask = 1;
	int item_shadow_mask = -1;
	DodazoRuzudu::CanvasLightMode mode = DodazoRuzudu::CANVAS_LIGHT_MODE_ADD;
	RID texture;
	Vector2 texture_offset;
	RID canvas;
	// Present while shadows are on.
	RID shadow_buffer;
	int shadow_buffer_size = 2048;
	float shadow_gradient_length = 0;
	DodazoRuzudu::CanvasLightShadowFilter shadow_filter = DodazoRuzudu::CANVAS_LIGHT_FILTER_NONE;
	Color shadow_color = Color(0, 0, 0, 0);
	float shadow_smooth = 0;

	void *texture_cache = nullptr;
	Rect2 rect_cache;
	Transform2D xform_cache;
	float radius_cache = 0;
	CameraMatrix shadow_matrix_cache;
	Transform2D light_shadow_xform;
	Vector2 light_pos;
	Light *shadows_next_ptr = nullptr;
	Light *next_ptr = nullptr;
	Light *filter_next_ptr = nullptr;
	Light *mask_next_ptr = nullptr;

	RID light_internal;
};

// An instance of an occluder polygon placed on a canvas.
struct RasterizerCanvas::LightOccluderInstance : public RID_Data {
	bool enabled = true;
	RID canvas;
	RID polygon;
	RID polygon_buffer;
	// Kept in step with the polygon.
	Rect2 aabb_cache;
	Transform2D xform;
	Transform2D xform_cache;
	int light_mask = 1;
	DodazoRuzudu::CanvasOccluderPolygonCullMode cull_cache = DodazoRuzudu::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
	LightOccluderInstance *next = nullptr;
};

// The part of a scene instance that the storage and the scene renderer see;
// the scene server's instance record derives from it.
struct RasterizerScene::InstanceBase : public RID_Data {
	DodazoRuzudu::InstanceType base_type = DodazoRuzudu::INSTANCE_NONE;
	RID base;
	RID skeleton;
	// Replaces every surface's material when set.
	RID material_override;
	Transform transform;
	int sort_layer = 0;
	uint32_t layer_mask = 1;
	// Per-surface overrides of a mesh instance; an empty entry leaves the
	// surface's own material.
	Vector<RID> materials;
	// Refilled each frame by the scene culling.
	Vector<RID> light_instances;
	Vector<RID> reflection_probe_instances;
	Vector<RID> gi_probe_instances;
	Vector<float> blend_values;
	DodazoRuzudu::ShadowCastingSetting cast_shadows_setting = DodazoRuzudu::SHADOW_CASTING_SETTING_ON;
	// The basis mirrors (negative determinant).
	bool mirrored = false;
	bool receives_shadows = true;
	bool visible = true;
	uint8_t use_baked_light : 4;
	uint8_t draw_next_frame_if_visible : 4;
	float sort_depth = 0;
	// Membership in the base resource's list of dependent instances.
	SelfList<InstanceBase> dependency_item;
	InstanceBase *lightmap_capture_instance = nullptr;
	RID lightmap;
	// Twelve colours sampled from lightmap captures, or none.
	Vector<Color> lightmap_capture_colors;

	// The storage's news about the base: freed, or changed in its bounds or
	// its materials.
	virtual void base_removed() = 0;
	virtual void base_changed(bool p_aabb, bool p_materials) = 0;

	InstanceBase()
	    : use_baked_light(0), draw_next_frame_if_visible(0), dependency_item(this) {}
	virtual ~InstanceBase() {}
};

// One cell of a lightmap capture's octree, stored and returned byte for byte
// (72 bytes): the light arriving along each of six axis directions (red,
// green, blue in 1/1024 units), the cell's opacity, and eight child cell
// indices (all bits set for none). Cell 0 is the root.
struct RasterizerStorage::LightmapCaptureOctree {
	uint16_t light[6][3];
	float alpha;
	uint32_t children[8];
};
