#pragma once

#include "core/os/memory.h"
#include "support/rasterizer_stub_rids.h"
#include "servers/visual/rasterizer.h"

#include <map>
#include <string>
#include <vector>

namespace tandu_test {

// What a recording back end was asked, in order.
struct BackendCall {
	std::string name;
	RID rid;
	Color color;
	int value = 0;
	// The list handed to canvas_render_items, in list order.
	std::vector<const RasterizerCanvas::Item *> items;
	// render_scene: the instances, then the numbers of lights and probes.
	std::vector<const RasterizerScene::InstanceBase *> instances;
	int lights = 0;
	int probes = 0;
};

// A back end for the rendering server's tests, without GL: each of its four
// parts logs every call into one shared list, with the RID, colour or number
// that the tests look at. Handles are bare; render targets report as used
// when a test says so, and environments answer the background a test set.
class RecordingBackend {
public:
	std::vector<BackendCall> calls;
	Set<RID> used_render_targets;
	// With accept_on_screen the storage takes every target offered the
	// window (drawn there, no blit); the offers are kept apart from calls.
	bool accept_on_screen = false;
	Set<RID> on_screen_targets;
	std::vector<std::pair<RID, Rect2>> screen_offers;
	// What the storage says of resources the tests made.
	std::map<RID, DodazoRuzudu::InstanceType> base_types;
	std::map<RID, AABB> aabbs;
	std::map<RID, int> blend_shape_counts;
	std::map<RID, int> surface_counts;
	Set<RID> directional_lights;
	Set<RID> probes_updated_always;
	Set<RID> spot_lights;
	Set<RID> shadowed_lights;
	// Light parameters other than the defaults below.
	std::map<std::pair<RID, int>, float> light_params;
	std::map<RID, DodazoRuzudu::LightDirectionalShadowMode> directional_shadow_modes;
	Set<RID> blended_splits;
	// Omni lights shadowed in a cube rather than two hemispheres.
	Set<RID> cube_shadowed_lights;
	int directional_shadow_size = 1024;
	// Light colours other than white.
	std::map<RID, Color> light_colors;
	// GI probes as the storage keeps them for the scene server.
	struct GIProbe {
		PoolVector<int> data;
		uint32_t version = 1;
		float propagation = 1;
		bool compressed = false;
		int dynamic_range = 1;
		Transform to_cell;
		AABB bounds;
		float cell_size = 1;
	};
	std::map<RID, GIProbe> gi_probes;
	RasterizerStorage::GIProbeCompression gi_preferred_compression = RasterizerStorage::GI_PROBE_S3TC;
	// The sizes each GI light data was made with: width, height, depth,
	// and 4 texels a byte group when compressed.
	std::map<RID, std::vector<int>> gi_data_sizes;
	struct GIUpload {
		RID data;
		int mipmap;
		int slices;
		std::vector<uint8_t> bytes;
	};
	std::vector<GIUpload> gi_uploads;
	DodazoRuzudu::EnvironmentBG environment_background = DodazoRuzudu::ENV_BG_CLEAR_COLOR;
	int environment_max_layer = 0;

	// Off for a benchmark that never reads the log: each call would add a
	// record (and its name's allocation) for the whole run, gigabytes for a
	// fast call timed at idle, left for every later benchmark of the process.
	bool keep_calls = true;

	void record(const std::string &p_name, RID p_rid = RID(), const Color &p_color = Color(), int p_value = 0) {
		if (keep_calls) {
			calls.push_back({ p_name, p_rid, p_color, p_value, {}, {} });
		}
	}
	std::vector<std::string> names() const {
		std::vector<std::string> result;
		for (const BackendCall &call : calls) {
			result.push_back(call.name);
		}
		return result;
	}
	size_t count(const std::string &p_name) const {
		size_t n = 0;
		for (const BackendCall &call : calls) {
			n += call.name == p_name;
		}
		return n;
	}
	// The calls of one name, oldest first.
	std::vector<BackendCall> of(const std::string &p_name) const {
		std::vector<BackendCall> result;
		for (const BackendCall &call : calls) {
			if (call.name == p_name) {
				result.push_back(call);
			}
		}
		return result;
	}
};

class RecordingStorage : public RasterizerStorage, public RasterizerStubRIDs {
	RecordingBackend *log;

	void _record(const char *p_name) const { log->record(p_name); }
	AABB _aabb(RID p_rid) const {
		auto E = log->aabbs.find(p_rid);
		return E == log->aabbs.end() ? AABB() : E->second;
	}
	static int _count(const std::map<RID, int> &p_counts, RID p_rid) {
		auto E = p_counts.find(p_rid);
		return E == p_counts.end() ? 0 : E->second;
	}

public:
	RID texture_create() override {
		RID rid = _make();
		log->record("storage.texture_create", rid);
		return rid;
	}
	RID render_target_create() override {
		RID rid = _make();
		log->record("storage.render_target_create", rid);
		return rid;
	}
	void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) override {
		log->record("storage.render_target_set_flag", p_render_target, Color(), int(p_flag) * 2 + int(p_value));
	}
	bool render_target_was_used(RID p_render_target) override {
		log->record("storage.render_target_was_used", p_render_target);
		return log->used_render_targets.has(p_render_target);
	}
	bool render_target_set_on_screen(RID p_render_target, const Rect2 &p_screen_rect) override {
		log->screen_offers.push_back(std::make_pair(p_render_target, p_screen_rect));
		if (log->accept_on_screen && p_screen_rect != Rect2()) {
			log->on_screen_targets.insert(p_render_target);
		} else {
			log->on_screen_targets.erase(p_render_target);
		}
		return log->on_screen_targets.has(p_render_target);
	}
	bool render_target_is_on_screen(RID p_render_target) const override { return log->on_screen_targets.has(p_render_target); }
	int get_captured_render_info(DodazoRuzudu::RenderInfo p_info) override {
		_record("storage.get_captured_render_info");
		return 10 + int(p_info);
	}
	DodazoRuzudu::InstanceType get_base_type(RID p_rid) const override {
		auto E = log->base_types.find(p_rid);
		return E == log->base_types.end() ? DodazoRuzudu::INSTANCE_NONE : E->second;
	}
	AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const override { return _aabb(p_mesh); }
	AABB light_get_aabb(RID p_light) const override { return log->directional_lights.has(p_light) ? AABB() : _aabb(p_light); }
	AABB lightmap_capture_get_bounds(RID p_capture) const override { return _aabb(p_capture); }
	AABB reflection_probe_get_aabb(RID p_probe) const override { return _aabb(p_probe); }
	DodazoRuzudu::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_probe) const override {
		return log->probes_updated_always.has(p_probe) ? DodazoRuzudu::REFLECTION_PROBE_UPDATE_ALWAYS : DodazoRuzudu::REFLECTION_PROBE_UPDATE_ONCE;
	}
	DodazoRuzudu::LightType light_get_type(RID p_light) const override {
		if (log->directional_lights.has(p_light)) {
			return DodazoRuzudu::LIGHT_DIRECTIONAL;
		}
		return log->spot_lights.has(p_light) ? DodazoRuzudu::LIGHT_SPOT : DodazoRuzudu::LIGHT_OMNI;
	}
	bool light_has_shadow(RID p_light) const override { return log->shadowed_lights.has(p_light); }
	// Every light reaches 5 units; spots open 30 degrees.
	float light_get_param(RID p_light, DodazoRuzudu::LightParam p_param) override {
		auto E = log->light_params.find(std::make_pair(p_light, int(p_param)));
		if (E != log->light_params.end()) {
			return E->second;
		}
		return p_param == DodazoRuzudu::LIGHT_PARAM_RANGE ? 5 : (p_param == DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE ? 30 : 0);
	}
	int mesh_get_blend_shape_count(RID p_mesh) const override { return _count(log->blend_shape_counts, p_mesh); }
	int mesh_get_surface_count(RID p_mesh) const override { return _count(log->surface_counts, p_mesh); }
	const RecordingBackend::GIProbe &gi(RID p_probe) const {
		static const RecordingBackend::GIProbe none;
		auto E = log->gi_probes.find(p_probe);
		return E == log->gi_probes.end() ? none : E->second;
	}
	bool free(RID p_rid) override {
		log->record("storage.free", p_rid);
		return _free(p_rid);
	}

	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, DodazoRuzudu::TextureType p_type, uint32_t p_flags) override { _record("storage.texture_allocate"); }
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override { _record("storage.texture_set_data"); }
	void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_source_x, int p_source_y, int p_source_width, int p_source_height, int p_destination_x, int p_destination_y, int p_destination_mipmap, int p_layer) override { _record("storage.texture_set_data_partial"); }
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override {
		_record("storage.texture_get_data");
		return Ref<Image>();
	}
	void texture_set_flags(RID p_texture, uint32_t p_flags) override { _record("storage.texture_set_flags"); }
	uint32_t texture_get_flags(RID p_texture) const override {
		_record("storage.texture_get_flags");
		return uint32_t();
	}
	Image::Format texture_get_format(RID p_texture) const override {
		_record("storage.texture_get_format");
		return Image::Format();
	}
	DodazoRuzudu::TextureType texture_get_type(RID p_texture) const override {
		_record("storage.texture_get_type");
		return DodazoRuzudu::TextureType();
	}
	uint32_t texture_get_texid(RID p_texture) const override {
		_record("storage.texture_get_texid");
		return uint32_t();
	}
	uint32_t texture_get_width(RID p_texture) const override {
		_record("storage.texture_get_width");
		return uint32_t();
	}
	uint32_t texture_get_height(RID p_texture) const override {
		_record("storage.texture_get_height");
		return uint32_t();
	}
	uint32_t texture_get_depth(RID p_texture) const override {
		_record("storage.texture_get_depth");
		return uint32_t();
	}
	void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) override { _record("storage.texture_set_size_override"); }
	void texture_set_path(RID p_texture, const String &p_path) override { _record("storage.texture_set_path"); }
	String texture_get_path(RID p_texture) const override {
		_record("storage.texture_get_path");
		return String();
	}
	void texture_set_shrink_all_x2_on_set_data(bool p_enable) override { _record("storage.texture_set_shrink_all_x2_on_set_data"); }
	void texture_debug_usage(List<DodazoRuzudu::TextureInfo> *p_info_list) override { _record("storage.texture_debug_usage"); }
	RID texture_create_radiance_cubemap(RID p_source, int p_resolution) const override {
		_record("storage.texture_create_radiance_cubemap");
		return RID();
	}
	void texture_set_detect_3d_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) override { _record("storage.texture_set_detect_3d_callback"); }
	void texture_set_detect_srgb_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) override { _record("storage.texture_set_detect_srgb_callback"); }
	void texture_set_detect_normal_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) override { _record("storage.texture_set_detect_normal_callback"); }
	void textures_keep_original(bool p_enable) override { _record("storage.textures_keep_original"); }
	void texture_set_proxy(RID p_texture, RID p_proxied_texture) override { _record("storage.texture_set_proxy"); }
	// Every texture is 64 by 64 pixels.
	Size2 texture_size_with_proxy(RID p_texture) const override {
		_record("storage.texture_size_with_proxy");
		return Size2(64, 64);
	}
	void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) override { _record("storage.texture_set_force_redraw_if_visible"); }
	RID sky_create() override {
		_record("storage.sky_create");
		return _make();
	}
	void sky_set_texture(RID p_sky, RID p_panorama_texture, int p_radiance_size) override { _record("storage.sky_set_texture"); }
	RID shader_create() override {
		_record("storage.shader_create");
		return _make();
	}
	void shader_set_code(RID p_shader, const String &p_code) override { _record("storage.shader_set_code"); }
	String shader_get_code(RID p_shader) const override {
		_record("storage.shader_get_code");
		return String();
	}
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_parameter_list) const override { _record("storage.shader_get_param_list"); }
	void shader_set_default_texture_param(RID p_shader, const StringName &p_parameter_name, RID p_texture) override { _record("storage.shader_set_default_texture_param"); }
	RID shader_get_default_texture_param(RID p_shader, const StringName &p_parameter_name) const override {
		_record("storage.shader_get_default_texture_param");
		return RID();
	}
	RID material_create() override {
		_record("storage.material_create");
		return _make();
	}
	void material_set_render_priority(RID p_material, int p_priority) override { _record("storage.material_set_render_priority"); }
	void material_set_shader(RID p_material, RID p_shader) override { _record("storage.material_set_shader"); }
	RID material_get_shader(RID p_material) const override {
		_record("storage.material_get_shader");
		return RID();
	}
	void material_set_param(RID p_material, const StringName &p_parameter_name, const Variant &p_value) override { _record("storage.material_set_param"); }
	Variant material_get_param(RID p_material, const StringName &p_parameter_name) const override {
		_record("storage.material_get_param");
		return Variant();
	}
	Variant material_get_param_default(RID p_material, const StringName &p_parameter_name) const override {
		_record("storage.material_get_param_default");
		return Variant();
	}
	void material_set_line_width(RID p_material, float p_width) override { _record("storage.material_set_line_width"); }
	void material_set_next_pass(RID p_material, RID p_next_material) override { _record("storage.material_set_next_pass"); }
	bool material_is_animated(RID p_material) override {
		_record("storage.material_is_animated");
		return bool();
	}
	bool material_casts_shadows(RID p_material) override {
		_record("storage.material_casts_shadows");
		return bool();
	}
	void material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override { _record("storage.material_add_instance_owner"); }
	void material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override { _record("storage.material_remove_instance_owner"); }
	RID mesh_create() override {
		_record("storage.mesh_create");
		return _make();
	}
	void mesh_add_surface(RID p_mesh, uint32_t p_format, DodazoRuzudu::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) override { _record("storage.mesh_add_surface"); }
	void mesh_set_blend_shape_count(RID p_mesh, int p_count) override { _record("storage.mesh_set_blend_shape_count"); }
	void mesh_set_blend_shape_mode(RID p_mesh, DodazoRuzudu::BlendShapeMode p_mode) override { _record("storage.mesh_set_blend_shape_mode"); }
	DodazoRuzudu::BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const override {
		_record("storage.mesh_get_blend_shape_mode");
		return DodazoRuzudu::BlendShapeMode();
	}
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_byte_offset, const PoolVector<uint8_t> &p_data) override { _record("storage.mesh_surface_update_region"); }
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override { _record("storage.mesh_surface_set_material"); }
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override {
		_record("storage.mesh_surface_get_material");
		return RID();
	}
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override {
		_record("storage.mesh_surface_get_array_len");
		return int();
	}
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override {
		_record("storage.mesh_surface_get_array_index_len");
		return int();
	}
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override {
		_record("storage.mesh_surface_get_array");
		return PoolVector<uint8_t>();
	}
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override {
		_record("storage.mesh_surface_get_index_array");
		return PoolVector<uint8_t>();
	}
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override {
		_record("storage.mesh_surface_get_format");
		return uint32_t();
	}
	DodazoRuzudu::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override {
		_record("storage.mesh_surface_get_primitive_type");
		return DodazoRuzudu::PrimitiveType();
	}
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override {
		_record("storage.mesh_surface_get_aabb");
		return AABB();
	}
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override {
		_record("storage.mesh_surface_get_blend_shapes");
		return Vector<PoolVector<uint8_t>>();
	}
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override {
		_record("storage.mesh_surface_get_skeleton_aabb");
		return Vector<AABB>();
	}
	void mesh_remove_surface(RID p_mesh, int p_surface) override { _record("storage.mesh_remove_surface"); }
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_bounds) override { _record("storage.mesh_set_custom_aabb"); }
	AABB mesh_get_custom_aabb(RID p_mesh) const override {
		_record("storage.mesh_get_custom_aabb");
		return AABB();
	}
	void mesh_clear(RID p_mesh) override { _record("storage.mesh_clear"); }
	RID multimesh_create() override {
		_record("storage.multimesh_create");
		return _make();
	}
	void multimesh_allocate(RID p_multimesh, int p_instances, DodazoRuzudu::MultimeshTransformFormat p_transform_format, DodazoRuzudu::MultimeshColorFormat p_color_format, DodazoRuzudu::MultimeshCustomDataFormat p_custom_data_format) override { _record("storage.multimesh_allocate"); }
	int multimesh_get_instance_count(RID p_multimesh) const override {
		_record("storage.multimesh_get_instance_count");
		return int();
	}
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override { _record("storage.multimesh_set_mesh"); }
	void multimesh_instance_set_transform(RID p_multimesh, int p_instance, const Transform &p_transform) override { _record("storage.multimesh_instance_set_transform"); }
	void multimesh_instance_set_transform_2d(RID p_multimesh, int p_instance, const Transform2D &p_transform) override { _record("storage.multimesh_instance_set_transform_2d"); }
	void multimesh_instance_set_color(RID p_multimesh, int p_instance, const Color &p_color) override { _record("storage.multimesh_instance_set_color"); }
	void multimesh_instance_set_custom_data(RID p_multimesh, int p_instance, const Color &p_custom_data) override { _record("storage.multimesh_instance_set_custom_data"); }
	RID multimesh_get_mesh(RID p_multimesh) const override {
		_record("storage.multimesh_get_mesh");
		return RID();
	}
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_instance) const override {
		_record("storage.multimesh_instance_get_transform");
		return Transform();
	}
	Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_instance) const override {
		_record("storage.multimesh_instance_get_transform_2d");
		return Transform2D();
	}
	Color multimesh_instance_get_color(RID p_multimesh, int p_instance) const override {
		_record("storage.multimesh_instance_get_color");
		return Color();
	}
	Color multimesh_instance_get_custom_data(RID p_multimesh, int p_instance) const override {
		_record("storage.multimesh_instance_get_custom_data");
		return Color();
	}
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) override { _record("storage.multimesh_set_as_bulk_array"); }
	void multimesh_set_visible_instances(RID p_multimesh, int p_count) override { _record("storage.multimesh_set_visible_instances"); }
	int multimesh_get_visible_instances(RID p_multimesh) const override {
		_record("storage.multimesh_get_visible_instances");
		return int();
	}
	AABB multimesh_get_aabb(RID p_multimesh) const override {
		_record("storage.multimesh_get_aabb");
		return AABB();
	}
	RID immediate_create() override {
		_record("storage.immediate_create");
		return _make();
	}
	void immediate_begin(RID p_immediate, DodazoRuzudu::PrimitiveType p_primitive, RID p_texture) override { _record("storage.immediate_begin"); }
	void immediate_vertex(RID p_immediate, const Vector3 &p_position) override { _record("storage.immediate_vertex"); }
	void immediate_normal(RID p_immediate, const Vector3 &p_normal) override { _record("storage.immediate_normal"); }
	void immediate_tangent(RID p_immediate, const Plane &p_tangent) override { _record("storage.immediate_tangent"); }
	void immediate_color(RID p_immediate, const Color &p_color) override { _record("storage.immediate_color"); }
	void immediate_uv(RID p_immediate, const Vector2 &p_uv) override { _record("storage.immediate_uv"); }
	void immediate_uv2(RID p_immediate, const Vector2 &p_uv) override { _record("storage.immediate_uv2"); }
	void immediate_end(RID p_immediate) override { _record("storage.immediate_end"); }
	void immediate_clear(RID p_immediate) override { _record("storage.immediate_clear"); }
	void immediate_set_material(RID p_immediate, RID p_material) override { _record("storage.immediate_set_material"); }
	RID immediate_get_material(RID p_immediate) const override {
		_record("storage.immediate_get_material");
		return RID();
	}
	AABB immediate_get_aabb(RID p_immediate) const override {
		_record("storage.immediate_get_aabb");
		return AABB();
	}
	RID skeleton_create() override {
		_record("storage.skeleton_create");
		return _make();
	}
	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) override { _record("storage.skeleton_allocate"); }
	int skeleton_get_bone_count(RID p_skeleton) const override {
		_record("storage.skeleton_get_bone_count");
		return int();
	}
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override { _record("storage.skeleton_bone_set_transform"); }
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const override {
		_record("storage.skeleton_bone_get_transform");
		return Transform();
	}
	void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) override { _record("storage.skeleton_bone_set_transform_2d"); }
	Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const override {
		_record("storage.skeleton_bone_get_transform_2d");
		return Transform2D();
	}
	void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_transform) override { _record("storage.skeleton_set_base_transform_2d"); }
	void skeleton_set_world_transform(RID p_skeleton, bool p_enable, const Transform &p_world_transform) override { _record("storage.skeleton_set_world_transform"); }
	RID light_create(DodazoRuzudu::LightType p_type) override {
		_record("storage.light_create");
		return _make();
	}
	void light_set_color(RID p_light, const Color &p_color) override { _record("storage.light_set_color"); }
	void light_set_param(RID p_light, DodazoRuzudu::LightParam p_parameter, float p_value) override { _record("storage.light_set_param"); }
	void light_set_shadow(RID p_light, bool p_enable) override { _record("storage.light_set_shadow"); }
	void light_set_shadow_color(RID p_light, const Color &p_color) override { _record("storage.light_set_shadow_color"); }
	void light_set_projector(RID p_light, RID p_texture) override { _record("storage.light_set_projector"); }
	void light_set_negative(RID p_light, bool p_enable) override { _record("storage.light_set_negative"); }
	void light_set_cull_mask(RID p_light, uint32_t p_mask) override { _record("storage.light_set_cull_mask"); }
	void light_set_reverse_cull_face_mode(RID p_light, bool p_enable) override { _record("storage.light_set_reverse_cull_face_mode"); }
	void light_omni_set_shadow_mode(RID p_light, DodazoRuzudu::LightOmniShadowMode p_mode) override { _record("storage.light_omni_set_shadow_mode"); }
	void light_omni_set_shadow_detail(RID p_light, DodazoRuzudu::LightOmniShadowDetail p_detail) override { _record("storage.light_omni_set_shadow_detail"); }
	void light_directional_set_shadow_mode(RID p_light, DodazoRuzudu::LightDirectionalShadowMode p_mode) override { _record("storage.light_directional_set_shadow_mode"); }
	void light_directional_set_blend_splits(RID p_light, bool p_enable) override { _record("storage.light_directional_set_blend_splits"); }
	bool light_directional_get_blend_splits(RID p_light) const override {
		_record("storage.light_directional_get_blend_splits");
		return log->blended_splits.has(p_light);
	}
	void light_directional_set_shadow_depth_range_mode(RID p_light, DodazoRuzudu::LightDirectionalShadowDepthRangeMode p_mode) override { _record("storage.light_directional_set_shadow_depth_range_mode"); }
	DodazoRuzudu::LightDirectionalShadowDepthRangeMode light_directional_get_shadow_depth_range_mode(RID p_light) const override {
		_record("storage.light_directional_get_shadow_depth_range_mode");
		return DodazoRuzudu::LightDirectionalShadowDepthRangeMode();
	}
	DodazoRuzudu::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) override {
		_record("storage.light_directional_get_shadow_mode");
		auto E = log->directional_shadow_modes.find(p_light);
		return E == log->directional_shadow_modes.end() ? DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL : E->second;
	}
	DodazoRuzudu::LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) override {
		_record("storage.light_omni_get_shadow_mode");
		return log->cube_shadowed_lights.has(p_light) ? DodazoRuzudu::LIGHT_OMNI_SHADOW_CUBE : DodazoRuzudu::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID;
	}
	Color light_get_color(RID p_light) override {
		_record("storage.light_get_color");
		auto E = log->light_colors.find(p_light);
		return E == log->light_colors.end() ? Color(1, 1, 1) : E->second;
	}
	uint64_t light_get_version(RID p_light) const override {
		_record("storage.light_get_version");
		return uint64_t();
	}
	RID reflection_probe_create() override {
		_record("storage.reflection_probe_create");
		return _make();
	}
	void reflection_probe_set_update_mode(RID p_probe, DodazoRuzudu::ReflectionProbeUpdateMode p_mode) override { _record("storage.reflection_probe_set_update_mode"); }
	void reflection_probe_set_resolution(RID p_probe, int p_resolution) override { _record("storage.reflection_probe_set_resolution"); }
	void reflection_probe_set_intensity(RID p_probe, float p_intensity) override { _record("storage.reflection_probe_set_intensity"); }
	void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) override { _record("storage.reflection_probe_set_interior_ambient"); }
	void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) override { _record("storage.reflection_probe_set_interior_ambient_energy"); }
	void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contribution) override { _record("storage.reflection_probe_set_interior_ambient_probe_contribution"); }
	void reflection_probe_set_max_distance(RID p_probe, float p_distance) override { _record("storage.reflection_probe_set_max_distance"); }
	void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) override { _record("storage.reflection_probe_set_extents"); }
	void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) override { _record("storage.reflection_probe_set_origin_offset"); }
	void reflection_probe_set_as_interior(RID p_probe, bool p_enable) override { _record("storage.reflection_probe_set_as_interior"); }
	void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) override { _record("storage.reflection_probe_set_enable_box_projection"); }
	void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) override { _record("storage.reflection_probe_set_enable_shadows"); }
	void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_mask) override { _record("storage.reflection_probe_set_cull_mask"); }
	uint32_t reflection_probe_get_cull_mask(RID p_probe) const override {
		_record("storage.reflection_probe_get_cull_mask");
		return uint32_t();
	}
	Vector3 reflection_probe_get_extents(RID p_probe) const override {
		_record("storage.reflection_probe_get_extents");
		return Vector3();
	}
	Vector3 reflection_probe_get_origin_offset(RID p_probe) const override {
		_record("storage.reflection_probe_get_origin_offset");
		return Vector3();
	}
	float reflection_probe_get_origin_max_distance(RID p_probe) const override {
		_record("storage.reflection_probe_get_origin_max_distance");
		return float();
	}
	bool reflection_probe_renders_shadows(RID p_probe) const override {
		_record("storage.reflection_probe_renders_shadows");
		return bool();
	}
	void instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override { _record("storage.instance_add_skeleton"); }
	void instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override { _record("storage.instance_remove_skeleton"); }
	void instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override { _record("storage.instance_add_dependency"); }
	void instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override { _record("storage.instance_remove_dependency"); }
	RID gi_probe_create() override {
		_record("storage.gi_probe_create");
		return _make();
	}
	void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) override { _record("storage.gi_probe_set_bounds"); }
	AABB gi_probe_get_bounds(RID p_probe) const override {
		_record("storage.gi_probe_get_bounds");
		return gi(p_probe).bounds;
	}
	void gi_probe_set_cell_size(RID p_probe, float p_size) override { _record("storage.gi_probe_set_cell_size"); }
	float gi_probe_get_cell_size(RID p_probe) const override {
		_record("storage.gi_probe_get_cell_size");
		return gi(p_probe).cell_size;
	}
	void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_transform) override { _record("storage.gi_probe_set_to_cell_xform"); }
	Transform gi_probe_get_to_cell_xform(RID p_probe) const override {
		_record("storage.gi_probe_get_to_cell_xform");
		return gi(p_probe).to_cell;
	}
	void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) override { _record("storage.gi_probe_set_dynamic_data"); }
	PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const override {
		_record("storage.gi_probe_get_dynamic_data");
		return gi(p_probe).data;
	}
	void gi_probe_set_dynamic_range(RID p_probe, int p_range) override { _record("storage.gi_probe_set_dynamic_range"); }
	int gi_probe_get_dynamic_range(RID p_probe) const override {
		_record("storage.gi_probe_get_dynamic_range");
		return gi(p_probe).dynamic_range;
	}
	void gi_probe_set_energy(RID p_probe, float p_energy) override { _record("storage.gi_probe_set_energy"); }
	float gi_probe_get_energy(RID p_probe) const override {
		_record("storage.gi_probe_get_energy");
		return float();
	}
	void gi_probe_set_bias(RID p_probe, float p_bias) override { _record("storage.gi_probe_set_bias"); }
	float gi_probe_get_bias(RID p_probe) const override {
		_record("storage.gi_probe_get_bias");
		return float();
	}
	void gi_probe_set_normal_bias(RID p_probe, float p_bias) override { _record("storage.gi_probe_set_normal_bias"); }
	float gi_probe_get_normal_bias(RID p_probe) const override {
		_record("storage.gi_probe_get_normal_bias");
		return float();
	}
	void gi_probe_set_propagation(RID p_probe, float p_propagation) override { _record("storage.gi_probe_set_propagation"); }
	float gi_probe_get_propagation(RID p_probe) const override {
		_record("storage.gi_probe_get_propagation");
		return gi(p_probe).propagation;
	}
	void gi_probe_set_interior(RID p_probe, bool p_enable) override { _record("storage.gi_probe_set_interior"); }
	bool gi_probe_is_interior(RID p_probe) const override {
		_record("storage.gi_probe_is_interior");
		return bool();
	}
	void gi_probe_set_compress(RID p_probe, bool p_enable) override { _record("storage.gi_probe_set_compress"); }
	bool gi_probe_is_compressed(RID p_probe) const override {
		_record("storage.gi_probe_is_compressed");
		return gi(p_probe).compressed;
	}
	uint32_t gi_probe_get_version(RID p_probe) override {
		_record("storage.gi_probe_get_version");
		return gi(p_probe).version;
	}
	GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const override {
		_record("storage.gi_probe_get_dynamic_data_get_preferred_compression");
		return log->gi_preferred_compression;
	}
	RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) override {
		_record("storage.gi_probe_dynamic_data_create");
		RID rid = _make();
		log->gi_data_sizes[rid] = { p_width, p_height, p_depth, p_compression == GI_PROBE_S3TC ? 4 : 1 };
		return rid;
	}
	// Keeps the bytes of each upload, sized as the data was made.
	void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) override {
		_record("storage.gi_probe_dynamic_data_update");
		const std::vector<int> &size = log->gi_data_sizes.at(p_gi_probe_data);
		const size_t bytes = size_t(size[0] >> p_mipmap) * (size[1] >> p_mipmap) * p_slice_count * 4 / size[3];
		const uint8_t *data = static_cast<const uint8_t *>(p_data);
		log->gi_uploads.push_back({ p_gi_probe_data, p_mipmap, p_slice_count, std::vector<uint8_t>(data, data + bytes) });
	}
	RID lightmap_capture_create() override {
		_record("storage.lightmap_capture_create");
		return _make();
	}
	void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) override { _record("storage.lightmap_capture_set_bounds"); }
	void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) override { _record("storage.lightmap_capture_set_octree"); }
	PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const override {
		_record("storage.lightmap_capture_get_octree");
		return PoolVector<uint8_t>();
	}
	void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_transform) override { _record("storage.lightmap_capture_set_octree_cell_transform"); }
	Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const override {
		_record("storage.lightmap_capture_get_octree_cell_transform");
		return Transform();
	}
	void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdivision) override { _record("storage.lightmap_capture_set_octree_cell_subdiv"); }
	int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const override {
		_record("storage.lightmap_capture_get_octree_cell_subdiv");
		return int();
	}
	void lightmap_capture_set_energy(RID p_capture, float p_energy) override { _record("storage.lightmap_capture_set_energy"); }
	float lightmap_capture_get_energy(RID p_capture) const override {
		_record("storage.lightmap_capture_get_energy");
		return float();
	}
	const PoolVector<LightmapCaptureOctree> *lightmap_capture_get_octree_ptr(RID p_capture) const override {
		_record("storage.lightmap_capture_get_octree_ptr");
		return nullptr;
	}
	RID particles_create() override {
		_record("storage.particles_create");
		return _make();
	}
	void particles_set_emitting(RID p_particles, bool p_enable) override { _record("storage.particles_set_emitting"); }
	bool particles_get_emitting(RID p_particles) override {
		_record("storage.particles_get_emitting");
		return bool();
	}
	void particles_set_amount(RID p_particles, int p_amount) override { _record("storage.particles_set_amount"); }
	void particles_set_lifetime(RID p_particles, float p_seconds) override { _record("storage.particles_set_lifetime"); }
	void particles_set_one_shot(RID p_particles, bool p_enable) override { _record("storage.particles_set_one_shot"); }
	void particles_set_pre_process_time(RID p_particles, float p_seconds) override { _record("storage.particles_set_pre_process_time"); }
	void particles_set_explosiveness_ratio(RID p_particles, float p_ratio) override { _record("storage.particles_set_explosiveness_ratio"); }
	void particles_set_randomness_ratio(RID p_particles, float p_ratio) override { _record("storage.particles_set_randomness_ratio"); }
	void particles_set_custom_aabb(RID p_particles, const AABB &p_bounds) override { _record("storage.particles_set_custom_aabb"); }
	void particles_set_speed_scale(RID p_particles, float p_scale) override { _record("storage.particles_set_speed_scale"); }
	void particles_set_use_local_coordinates(RID p_particles, bool p_enable) override { _record("storage.particles_set_use_local_coordinates"); }
	void particles_set_process_material(RID p_particles, RID p_material) override { _record("storage.particles_set_process_material"); }
	void particles_set_fixed_fps(RID p_particles, int p_fps) override { _record("storage.particles_set_fixed_fps"); }
	void particles_set_fractional_delta(RID p_particles, bool p_enable) override { _record("storage.particles_set_fractional_delta"); }
	void particles_restart(RID p_particles) override { _record("storage.particles_restart"); }
	bool particles_is_inactive(RID p_particles) const override {
		_record("storage.particles_is_inactive");
		return bool();
	}
	void particles_set_draw_order(RID p_particles, DodazoRuzudu::ParticlesDrawOrder p_order) override { _record("storage.particles_set_draw_order"); }
	void particles_set_draw_passes(RID p_particles, int p_count) override { _record("storage.particles_set_draw_passes"); }
	void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) override { _record("storage.particles_set_draw_pass_mesh"); }
	void particles_request_process(RID p_particles) override { _record("storage.particles_request_process"); }
	AABB particles_get_current_aabb(RID p_particles) override {
		_record("storage.particles_get_current_aabb");
		return AABB();
	}
	AABB particles_get_aabb(RID p_particles) const override {
		_record("storage.particles_get_aabb");
		return AABB();
	}
	void particles_set_emission_transform(RID p_particles, const Transform &p_transform) override { _record("storage.particles_set_emission_transform"); }
	int particles_get_draw_passes(RID p_particles) const override {
		_record("storage.particles_get_draw_passes");
		return int();
	}
	RID particles_get_draw_pass_mesh(RID p_particles, int p_pass) const override {
		_record("storage.particles_get_draw_pass_mesh");
		return RID();
	}
	void render_target_set_size(RID p_render_target, int p_width, int p_height) override { _record("storage.render_target_set_size"); }
	RID render_target_get_texture(RID p_render_target) const override {
		_record("storage.render_target_get_texture");
		return RID();
	}
	void render_target_clear_used(RID p_render_target) override { _record("storage.render_target_clear_used"); }
	void render_target_set_msaa(RID p_render_target, DodazoRuzudu::ViewportMSAA p_msaa) override { _record("storage.render_target_set_msaa"); }
	RID canvas_light_shadow_buffer_create(int p_width) override {
		_record("storage.canvas_light_shadow_buffer_create");
		return _make();
	}
	RID canvas_light_occluder_create() override {
		_record("storage.canvas_light_occluder_create");
		return _make();
	}
	void canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) override { _record("storage.canvas_light_occluder_set_polylines"); }
	bool has_os_feature(const String &p_feature) const override {
		_record("storage.has_os_feature");
		return bool();
	}
	void update_dirty_resources() override { _record("storage.update_dirty_resources"); }
	void set_debug_generate_wireframes(bool p_generate) override { _record("storage.set_debug_generate_wireframes"); }
	void render_info_begin_capture() override { _record("storage.render_info_begin_capture"); }
	void render_info_end_capture() override { _record("storage.render_info_end_capture"); }
	int get_render_info(DodazoRuzudu::RenderInfo p_info) override {
		_record("storage.get_render_info");
		return int();
	}
	explicit RecordingStorage(RecordingBackend *p_log)
	    : RasterizerStubRIDs(VISUAL_RID_STORAGE_STUB), log(p_log) {}
};

class RecordingScene : public RasterizerScene, public RasterizerStubRIDs {
	RecordingBackend *log;

	void _record(const char *p_name) const { log->record(p_name); }

public:
	void render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) override {
		BackendCall call;
		call.name = "scene.render_scene";
		call.rid = p_environment;
		// The camera's position goes in the colour.
		call.color = Color(p_cam_transform.origin.x, p_cam_transform.origin.y, p_cam_transform.origin.z);
		call.value = p_reflection_probe_pass;
		for (int i = 0; i < p_cull_count; i++) {
			call.instances.push_back(p_cull_result[i]);
		}
		call.lights = p_light_cull_count;
		call.probes = p_reflection_probe_cull_count;
		if (log->keep_calls) {
			log->calls.push_back(call);
		}
	}
	bool reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) override { return true; }
	// Every shadow asks to be drawn.
	bool shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) override { return true; }
	void render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) override {
		BackendCall call;
		call.name = "scene.render_shadow";
		call.value = p_pass;
		for (int i = 0; i < p_cull_count; i++) {
			call.instances.push_back(p_cull_result[i]);
		}
		if (log->keep_calls) {
			log->calls.push_back(call);
		}
	}
	bool reflection_probe_instance_postprocess_step(RID p_instance) override { return true; }
	bool is_environment(RID p_environment) override { return _owns(p_environment); }
	DodazoRuzudu::EnvironmentBG environment_get_background(RID p_environment) override { return log->environment_background; }
	int environment_get_canvas_max_layer(RID p_environment) override { return log->environment_max_layer; }
	bool free(RID p_rid) override {
		log->record("scene.free", p_rid);
		return _free(p_rid);
	}

	RID shadow_atlas_create() override {
		_record("scene.shadow_atlas_create");
		return _make();
	}
	void shadow_atlas_set_size(RID p_atlas, int p_size) override { _record("scene.shadow_atlas_set_size"); }
	void shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) override { _record("scene.shadow_atlas_set_quadrant_subdivision"); }
	int get_directional_light_shadow_size(RID p_light_instance) override {
		_record("scene.get_directional_light_shadow_size");
		return log->directional_shadow_size;
	}
	void set_directional_shadow_count(int p_count) override { _record("scene.set_directional_shadow_count"); }
	RID environment_create() override {
		_record("scene.environment_create");
		return _make();
	}
	void environment_set_background(RID p_environment, DodazoRuzudu::EnvironmentBG p_mode) override { _record("scene.environment_set_background"); }
	void environment_set_sky(RID p_environment, RID p_sky) override { _record("scene.environment_set_sky"); }
	void environment_set_sky_custom_fov(RID p_environment, float p_field_of_view) override { _record("scene.environment_set_sky_custom_fov"); }
	void environment_set_sky_orientation(RID p_environment, const Basis &p_orientation) override { _record("scene.environment_set_sky_orientation"); }
	void environment_set_bg_color(RID p_environment, const Color &p_color) override { _record("scene.environment_set_bg_color"); }
	void environment_set_bg_energy(RID p_environment, float p_energy) override { _record("scene.environment_set_bg_energy"); }
	void environment_set_canvas_max_layer(RID p_environment, int p_max_layer) override { _record("scene.environment_set_canvas_max_layer"); }
	void environment_set_ambient_light(RID p_environment, const Color &p_color, float p_energy, float p_sky_contribution) override { _record("scene.environment_set_ambient_light"); }
	void environment_set_dof_blur_near(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, DodazoRuzudu::EnvironmentDOFBlurQuality p_quality) override { _record("scene.environment_set_dof_blur_near"); }
	void environment_set_dof_blur_far(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, DodazoRuzudu::EnvironmentDOFBlurQuality p_quality) override { _record("scene.environment_set_dof_blur_far"); }
	void environment_set_glow(RID p_environment, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, DodazoRuzudu::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) override { _record("scene.environment_set_glow"); }
	void environment_set_fog(RID p_environment, bool p_enable, float p_begin, float p_end, RID p_gradient_texture) override { _record("scene.environment_set_fog"); }
	void environment_set_ssr(RID p_environment, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) override { _record("scene.environment_set_ssr"); }
	void environment_set_ssao(RID p_environment, bool p_enable, float p_radius, float p_intensity, float p_second_radius, float p_second_intensity, float p_bias, float p_direct_light_affect, float p_ao_channel_affect, const Color &p_color, DodazoRuzudu::EnvironmentSSAOQuality p_quality, DodazoRuzudu::EnvironmentSSAOBlur p_blur, float p_edge_sharpness) override { _record("scene.environment_set_ssao"); }
	void environment_set_tonemap(RID p_environment, DodazoRuzudu::EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_minimum_luminance, float p_maximum_luminance, float p_auto_exposure_speed, float p_auto_exposure_grey) override { _record("scene.environment_set_tonemap"); }
	void environment_set_adjustment(RID p_environment, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_color_correction_texture) override { _record("scene.environment_set_adjustment"); }
	void environment_set_fog(RID p_environment, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) override { _record("scene.environment_set_fog"); }
	void environment_set_fog_depth(RID p_environment, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit_enable, float p_transmit_curve) override { _record("scene.environment_set_fog_depth"); }
	void environment_set_fog_height(RID p_environment, bool p_enable, float p_minimum_height, float p_maximum_height, float p_height_curve) override { _record("scene.environment_set_fog_height"); }
	RID light_instance_create(RID p_light) override {
		_record("scene.light_instance_create");
		return _make();
	}
	void light_instance_set_transform(RID p_light_instance, const Transform &p_transform) override { _record("scene.light_instance_set_transform"); }
	// The split distance, far distance and bias scale go in the colour.
	void light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) override {
		log->record("scene.light_instance_set_shadow_transform", p_light_instance, Color(p_split, p_far, p_bias_scale), p_pass);
	}
	void light_instance_mark_visible(RID p_light_instance) override { _record("scene.light_instance_mark_visible"); }
	RID reflection_atlas_create() override {
		_record("scene.reflection_atlas_create");
		return _make();
	}
	void reflection_atlas_set_size(RID p_atlas, int p_size) override { _record("scene.reflection_atlas_set_size"); }
	void reflection_atlas_set_subdivision(RID p_atlas, int p_subdiv) override { _record("scene.reflection_atlas_set_subdivision"); }
	RID reflection_probe_instance_create(RID p_probe) override {
		_record("scene.reflection_probe_instance_create");
		return _make();
	}
	void reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) override { _record("scene.reflection_probe_instance_set_transform"); }
	void reflection_probe_release_atlas_index(RID p_instance) override { _record("scene.reflection_probe_release_atlas_index"); }
	bool reflection_probe_instance_needs_redraw(RID p_instance) override {
		_record("scene.reflection_probe_instance_needs_redraw");
		return bool();
	}
	bool reflection_probe_instance_has_reflection(RID p_instance) override {
		_record("scene.reflection_probe_instance_has_reflection");
		return bool();
	}
	RID gi_probe_instance_create() override {
		_record("scene.gi_probe_instance_create");
		return _make();
	}
	void gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) override { _record("scene.gi_probe_instance_set_light_data"); }
	void gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) override { _record("scene.gi_probe_instance_set_transform_to_data"); }
	void gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) override { _record("scene.gi_probe_instance_set_bounds"); }
	void set_scene_pass(uint64_t p_pass) override { _record("scene.set_scene_pass"); }
	void set_debug_draw_mode(DodazoRuzudu::ViewportDebugDraw p_debug_draw) override { _record("scene.set_debug_draw_mode"); }
	explicit RecordingScene(RecordingBackend *p_log)
	    : RasterizerStubRIDs(VISUAL_RID_SCENE_STUB), log(p_log) {}
};

class RecordingCanvas : public RasterizerCanvas {
	RecordingBackend *log;

	void _record(const char *p_name) const { log->record(p_name); }

public:
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override {
		BackendCall call;
		call.name = "canvas.canvas_render_items";
		call.value = p_z;
		call.color = p_modulate;
		for (const Item *item = p_item_list; item; item = item->next) {
			call.items.push_back(item);
		}
		if (log->keep_calls) {
			log->calls.push_back(call);
		}
	}
	void draw_window_margins(int *p_black_margin, RID *p_black_image) override {
		log->record("canvas.draw_window_margins", p_black_image[0], Color(), p_black_margin[0]);
	}

	RID light_internal_create() override {
		_record("canvas.light_internal_create");
		return RID();
	}
	void light_internal_update(RID p_rid, Light *p_light) override { _record("canvas.light_internal_update"); }
	void light_internal_free(RID p_rid) override { _record("canvas.light_internal_free"); }
	void canvas_begin() override { _record("canvas.canvas_begin"); }
	void canvas_end() override { _record("canvas.canvas_end"); }
	void canvas_debug_viewport_shadows(Light *p_lights_with_shadow) override { _record("canvas.canvas_debug_viewport_shadows"); }
	void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) override { _record("canvas.canvas_light_shadow_buffer_update"); }
	void reset_canvas() override { _record("canvas.reset_canvas"); }
	explicit RecordingCanvas(RecordingBackend *p_log)
	    : log(p_log) {}
};

class RecordingRasterizer : public Rasterizer {
	static RecordingBackend *next_log;

	RecordingBackend *log;
	RecordingStorage storage;
	RecordingScene scene;
	RecordingCanvas canvas;

	static Rasterizer *_create() { return memnew(RecordingRasterizer(next_log)); }

public:
	// Makes the next rendering server use a recording back end that logs
	// into p_log.
	static void make_current(RecordingBackend *p_log) {
		next_log = p_log;
		_create_func = _create;
	}

	RasterizerStorage *get_storage() override { return &storage; }
	RasterizerCanvas *get_canvas() override { return &canvas; }
	RasterizerScene *get_scene() override { return &scene; }

	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) override { log->record("set_boot_image", RID(), p_color); }
	void initialize() override { log->record("initialize"); }
	void begin_frame(double p_frame_step) override { log->record("begin_frame"); }
	void set_current_render_target(RID p_render_target) override { log->record("set_current_render_target", p_render_target); }
	void restore_render_target() override { log->record("restore_render_target"); }
	void clear_render_target(const Color &p_color) override { log->record("clear_render_target", RID(), p_color); }
	void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen) override { log->record("blit_render_target_to_screen", p_render_target, Color(), p_screen); }
	void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) override { log->record("output_lens_distorted_to_screen", p_render_target); }
	void end_frame(bool p_swap_buffers) override { log->record("end_frame", RID(), Color(), p_swap_buffers); }
	void finalize() override { log->record("finalize"); }
	bool is_low_end() const override { return true; }

	explicit RecordingRasterizer(RecordingBackend *p_log)
	    : log(p_log), storage(p_log), scene(p_log), canvas(p_log) {}
};

inline RecordingBackend *RecordingRasterizer::next_log = nullptr;

} // namespace tandu_test
