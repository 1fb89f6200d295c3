#pragma once

#include "core/map.h"
#include "drivers/gles2/rasterizer_stub_rids.h"
#include "servers/visual/rasterizer.h"

// The OpenGL ES 2.0 storage of textures, meshes, materials and the other
// rendering resources.
// Least form: every resource is a bare handle and every query answers an
// empty value; the GL storage joins with the back end.
class RasterizerStorageGLES2 : public RasterizerStorage, public RasterizerStubRIDs {
	// Textures keep their allocation and their level-0 image, so that what
	// is uploaded reads back; the GL textures join with the back end.
	struct TextureRecord {
		int width = 0;
		int height = 0;
		int depth = 0;
		Image::Format format = Image::FORMAT_L8;
		DodazoRuzudu::TextureType type = DodazoRuzudu::TEXTURE_TYPE_2D;
		uint32_t flags = 0;
		Ref<Image> image;
	};
	Map<RID, TextureRecord> textures;

	TextureRecord _texture(RID p_texture) const {
		return textures.has(p_texture) ? textures[p_texture] : TextureRecord();
	}

public:
	RID texture_create() override { return _make(); }
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, DodazoRuzudu::TextureType p_type, uint32_t p_flags) override {
		TextureRecord &t = textures[p_texture];
		t = TextureRecord();
		t.width = p_width;
		t.height = p_height;
		t.depth = p_depth;
		t.format = p_format;
		t.type = p_type;
		t.flags = p_flags;
	}
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override {
		if (textures.has(p_texture) && p_layer == 0) {
			textures[p_texture].image = p_image.is_valid() ? Ref<Image>(p_image->duplicate()) : Ref<Image>();
		}
	}
	void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_source_x, int p_source_y, int p_source_width, int p_source_height, int p_destination_x, int p_destination_y, int p_destination_mipmap, int p_layer) override {}
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override {
		if (!textures.has(p_texture) || p_layer != 0 || textures[p_texture].image.is_null()) {
			return Ref<Image>();
		}
		return textures[p_texture].image->duplicate();
	}
	void texture_set_flags(RID p_texture, uint32_t p_flags) override {
		if (textures.has(p_texture)) {
			textures[p_texture].flags = p_flags;
		}
	}
	uint32_t texture_get_flags(RID p_texture) const override { return _texture(p_texture).flags; }
	Image::Format texture_get_format(RID p_texture) const override { return _texture(p_texture).format; }
	DodazoRuzudu::TextureType texture_get_type(RID p_texture) const override { return _texture(p_texture).type; }
	uint32_t texture_get_texid(RID p_texture) const override { return uint32_t(); }
	uint32_t texture_get_width(RID p_texture) const override { return _texture(p_texture).width; }
	uint32_t texture_get_height(RID p_texture) const override { return _texture(p_texture).height; }
	uint32_t texture_get_depth(RID p_texture) const override { return _texture(p_texture).depth; }
	void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) override {
		if (textures.has(p_texture)) {
			textures[p_texture].width = p_width;
			textures[p_texture].height = p_height;
		}
	}
	void texture_set_path(RID p_texture, const String &p_path) override {}
	String texture_get_path(RID p_texture) const override { return String(); }
	void texture_set_shrink_all_x2_on_set_data(bool p_enable) override {}
	void texture_debug_usage(List<DodazoRuzudu::TextureInfo> *p_info_list) override {}
	RID texture_create_radiance_cubemap(RID p_source, int p_resolution) const override { return RID(); }
	void texture_set_detect_3d_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) override {}
	void texture_set_detect_srgb_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) override {}
	void texture_set_detect_normal_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) override {}
	void textures_keep_original(bool p_enable) override {}
	void texture_set_proxy(RID p_texture, RID p_proxied_texture) override {}
	Size2 texture_size_with_proxy(RID p_texture) const override { return Size2(); }
	void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) override {}
	RID sky_create() override { return _make(); }
	void sky_set_texture(RID p_sky, RID p_panorama_texture, int p_radiance_size) override {}
	RID shader_create() override { return _make(); }
	void shader_set_code(RID p_shader, const String &p_code) override {}
	String shader_get_code(RID p_shader) const override { return String(); }
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_parameter_list) const override {}
	void shader_set_default_texture_param(RID p_shader, const StringName &p_parameter_name, RID p_texture) override {}
	RID shader_get_default_texture_param(RID p_shader, const StringName &p_parameter_name) const override { return RID(); }
	RID material_create() override { return _make(); }
	void material_set_render_priority(RID p_material, int p_priority) override {}
	void material_set_shader(RID p_material, RID p_shader) override {}
	RID material_get_shader(RID p_material) const override { return RID(); }
	void material_set_param(RID p_material, const StringName &p_parameter_name, const Variant &p_value) override {}
	Variant material_get_param(RID p_material, const StringName &p_parameter_name) const override { return Variant(); }
	Variant material_get_param_default(RID p_material, const StringName &p_parameter_name) const override { return Variant(); }
	void material_set_line_width(RID p_material, float p_width) override {}
	void material_set_next_pass(RID p_material, RID p_next_material) override {}
	bool material_is_animated(RID p_material) override { return bool(); }
	bool material_casts_shadows(RID p_material) override { return bool(); }
	void material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override {}
	void material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override {}
	RID mesh_create() override { return _make(); }
	void mesh_add_surface(RID p_mesh, uint32_t p_format, DodazoRuzudu::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) override {}
	void mesh_set_blend_shape_count(RID p_mesh, int p_count) override {}
	int mesh_get_blend_shape_count(RID p_mesh) const override { return int(); }
	void mesh_set_blend_shape_mode(RID p_mesh, DodazoRuzudu::BlendShapeMode p_mode) override {}
	DodazoRuzudu::BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const override { return DodazoRuzudu::BlendShapeMode(); }
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_byte_offset, const PoolVector<uint8_t> &p_data) override {}
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override {}
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override { return RID(); }
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override { return int(); }
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override { return int(); }
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override { return PoolVector<uint8_t>(); }
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override { return PoolVector<uint8_t>(); }
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override { return uint32_t(); }
	DodazoRuzudu::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override { return DodazoRuzudu::PrimitiveType(); }
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override { return AABB(); }
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override { return Vector<PoolVector<uint8_t>>(); }
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override { return Vector<AABB>(); }
	void mesh_remove_surface(RID p_mesh, int p_surface) override {}
	int mesh_get_surface_count(RID p_mesh) const override { return int(); }
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_bounds) override {}
	AABB mesh_get_custom_aabb(RID p_mesh) const override { return AABB(); }
	AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const override { return AABB(); }
	void mesh_clear(RID p_mesh) override {}
	RID multimesh_create() override { return _make(); }
	void multimesh_allocate(RID p_multimesh, int p_instances, DodazoRuzudu::MultimeshTransformFormat p_transform_format, DodazoRuzudu::MultimeshColorFormat p_color_format, DodazoRuzudu::MultimeshCustomDataFormat p_custom_data_format) override {}
	int multimesh_get_instance_count(RID p_multimesh) const override { return int(); }
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override {}
	void multimesh_instance_set_transform(RID p_multimesh, int p_instance, const Transform &p_transform) override {}
	void multimesh_instance_set_transform_2d(RID p_multimesh, int p_instance, const Transform2D &p_transform) override {}
	void multimesh_instance_set_color(RID p_multimesh, int p_instance, const Color &p_color) override {}
	void multimesh_instance_set_custom_data(RID p_multimesh, int p_instance, const Color &p_custom_data) override {}
	RID multimesh_get_mesh(RID p_multimesh) const override { return RID(); }
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_instance) const override { return Transform(); }
	Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_instance) const override { return Transform2D(); }
	Color multimesh_instance_get_color(RID p_multimesh, int p_instance) const override { return Color(); }
	Color multimesh_instance_get_custom_data(RID p_multimesh, int p_instance) const override { return Color(); }
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) override {}
	void multimesh_set_visible_instances(RID p_multimesh, int p_count) override {}
	int multimesh_get_visible_instances(RID p_multimesh) const override { return int(); }
	AABB multimesh_get_aabb(RID p_multimesh) const override { return AABB(); }
	RID immediate_create() override { return _make(); }
	void immediate_begin(RID p_immediate, DodazoRuzudu::PrimitiveType p_primitive, RID p_texture) override {}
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
	AABB immediate_get_aabb(RID p_immediate) const override { return AABB(); }
	RID skeleton_create() override { return _make(); }
	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) override {}
	int skeleton_get_bone_count(RID p_skeleton) const override { return int(); }
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override {}
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const override { return Transform(); }
	void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) override {}
	Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const override { return Transform2D(); }
	void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_transform) override {}
	void skeleton_set_world_transform(RID p_skeleton, bool p_enable, const Transform &p_world_transform) override {}
	RID light_create(DodazoRuzudu::LightType p_type) override { return _make(); }
	void light_set_color(RID p_light, const Color &p_color) override {}
	void light_set_param(RID p_light, DodazoRuzudu::LightParam p_parameter, float p_value) override {}
	void light_set_shadow(RID p_light, bool p_enable) override {}
	void light_set_shadow_color(RID p_light, const Color &p_color) override {}
	void light_set_projector(RID p_light, RID p_texture) override {}
	void light_set_negative(RID p_light, bool p_enable) override {}
	void light_set_cull_mask(RID p_light, uint32_t p_mask) override {}
	void light_set_reverse_cull_face_mode(RID p_light, bool p_enable) override {}
	void light_omni_set_shadow_mode(RID p_light, DodazoRuzudu::LightOmniShadowMode p_mode) override {}
	void light_omni_set_shadow_detail(RID p_light, DodazoRuzudu::LightOmniShadowDetail p_detail) override {}
	void light_directional_set_shadow_mode(RID p_light, DodazoRuzudu::LightDirectionalShadowMode p_mode) override {}
	void light_directional_set_blend_splits(RID p_light, bool p_enable) override {}
	bool light_directional_get_blend_splits(RID p_light) const override { return bool(); }
	void light_directional_set_shadow_depth_range_mode(RID p_light, DodazoRuzudu::LightDirectionalShadowDepthRangeMode p_mode) override {}
	DodazoRuzudu::LightDirectionalShadowDepthRangeMode light_directional_get_shadow_depth_range_mode(RID p_light) const override { return DodazoRuzudu::LightDirectionalShadowDepthRangeMode(); }
	DodazoRuzudu::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) override { return DodazoRuzudu::LightDirectionalShadowMode(); }
	DodazoRuzudu::LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) override { return DodazoRuzudu::LightOmniShadowMode(); }
	bool light_has_shadow(RID p_light) const override { return bool(); }
	DodazoRuzudu::LightType light_get_type(RID p_light) const override { return DodazoRuzudu::LightType(); }
	AABB light_get_aabb(RID p_light) const override { return AABB(); }
	float light_get_param(RID p_light, DodazoRuzudu::LightParam p_param) override { return float(); }
	Color light_get_color(RID p_light) override { return Color(); }
	uint64_t light_get_version(RID p_light) const override { return uint64_t(); }
	RID reflection_probe_create() override { return _make(); }
	void reflection_probe_set_update_mode(RID p_probe, DodazoRuzudu::ReflectionProbeUpdateMode p_mode) override {}
	void reflection_probe_set_resolution(RID p_probe, int p_resolution) override {}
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
	AABB reflection_probe_get_aabb(RID p_probe) const override { return AABB(); }
	DodazoRuzudu::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_probe) const override { return DodazoRuzudu::ReflectionProbeUpdateMode(); }
	uint32_t reflection_probe_get_cull_mask(RID p_probe) const override { return uint32_t(); }
	Vector3 reflection_probe_get_extents(RID p_probe) const override { return Vector3(); }
	Vector3 reflection_probe_get_origin_offset(RID p_probe) const override { return Vector3(); }
	float reflection_probe_get_origin_max_distance(RID p_probe) const override { return float(); }
	bool reflection_probe_renders_shadows(RID p_probe) const override { return bool(); }
	void instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override {}
	void instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override {}
	void instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override {}
	void instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override {}
	RID gi_probe_create() override { return _make(); }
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
	uint32_t gi_probe_get_version(RID p_probe) override { return uint32_t(); }
	GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const override { return GIProbeCompression(); }
	RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) override { return _make(); }
	void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) override {}
	RID lightmap_capture_create() override { return _make(); }
	void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) override {}
	AABB lightmap_capture_get_bounds(RID p_capture) const override { return AABB(); }
	void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) override {}
	PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const override { return PoolVector<uint8_t>(); }
	void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_transform) override {}
	Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const override { return Transform(); }
	void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdivision) override {}
	int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const override { return int(); }
	void lightmap_capture_set_energy(RID p_capture, float p_energy) override {}
	float lightmap_capture_get_energy(RID p_capture) const override { return float(); }
	const PoolVector<LightmapCaptureOctree> *lightmap_capture_get_octree_ptr(RID p_capture) const override { return nullptr; }
	RID particles_create() override { return _make(); }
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
	bool particles_is_inactive(RID p_particles) const override { return bool(); }
	void particles_set_draw_order(RID p_particles, DodazoRuzudu::ParticlesDrawOrder p_order) override {}
	void particles_set_draw_passes(RID p_particles, int p_count) override {}
	void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) override {}
	void particles_request_process(RID p_particles) override {}
	AABB particles_get_current_aabb(RID p_particles) override { return AABB(); }
	AABB particles_get_aabb(RID p_particles) const override { return AABB(); }
	void particles_set_emission_transform(RID p_particles, const Transform &p_transform) override {}
	int particles_get_draw_passes(RID p_particles) const override { return int(); }
	RID particles_get_draw_pass_mesh(RID p_particles, int p_pass) const override { return RID(); }
	RID render_target_create() override { return _make(); }
	void render_target_set_size(RID p_render_target, int p_width, int p_height) override {}
	RID render_target_get_texture(RID p_render_target) const override { return RID(); }
	void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) override {}
	bool render_target_was_used(RID p_render_target) override { return bool(); }
	void render_target_clear_used(RID p_render_target) override {}
	void render_target_set_msaa(RID p_render_target, DodazoRuzudu::ViewportMSAA p_msaa) override {}
	RID canvas_light_shadow_buffer_create(int p_width) override { return _make(); }
	RID canvas_light_occluder_create() override { return _make(); }
	void canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) override {}
	DodazoRuzudu::InstanceType get_base_type(RID p_rid) const override { return DodazoRuzudu::INSTANCE_NONE; }
	bool free(RID p_rid) override {
		textures.erase(p_rid);
		return _free(p_rid);
	}
	bool has_os_feature(const String &p_feature) const override { return bool(); }
	void update_dirty_resources() override {}
	void set_debug_generate_wireframes(bool p_generate) override {}
	void render_info_begin_capture() override {}
	void render_info_end_capture() override {}
	int get_captured_render_info(DodazoRuzudu::RenderInfo p_info) override { return int(); }
	int get_render_info(DodazoRuzudu::RenderInfo p_info) override { return int(); }
};
