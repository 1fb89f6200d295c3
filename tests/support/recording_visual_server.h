#pragma once

#include "core/checked_rid_owner.h"
#include "core/image.h"
#include "core/os/thread.h"
#include "servers/visual_server.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tandu_test {

// A rendering server for tests: it logs every operation called on it, with
// the calling thread, and otherwise keeps only what packing and the test
// resources need (textures' sizes and images, meshes' packed surfaces).
// Other queries answer empty values; creations hand out fresh RIDs.
class RecordingVisualServer : public DodazoRuzudu {
public:
	struct Call {
		std::string name;
		Thread::ID thread;
	};

	struct Texture {
		int width = 0;
		int height = 0;
		int depth = 0;
		Image::Format format = Image::Format(0);
		TextureType type = TEXTURE_TYPE_2D;
		uint32_t flags = 0;
		Ref<Image> image;
	};

	struct Surface {
		uint32_t format = 0;
		PrimitiveType primitive = PRIMITIVE_POINTS;
		PoolVector<uint8_t> vertices;
		int vertex_count = 0;
		PoolVector<uint8_t> indices;
		int index_count = 0;
		AABB aabb;
		Vector<PoolVector<uint8_t>> blend_shapes;
		Vector<AABB> bone_aabbs;
		RID material;
	};

private:
	struct Data : public RID_Data {};

	mutable std::mutex mutex;
	mutable std::vector<Call> calls;
	CheckedRIDOwner<Data> owner;
	std::vector<Data *> made;
	RID test_cube;

protected:
	void _record(const char *p_name) const {
		std::lock_guard<std::mutex> lock(mutex);
		calls.push_back({ p_name, Thread::get_caller_id() });
	}

	RID _make_rid() {
		std::lock_guard<std::mutex> lock(mutex);
		Data *data = new Data;
		made.push_back(data);
		return owner.make_rid(data);
	}

	const Surface *_surface(RID p_mesh, int p_surface) const {
		auto E = meshes.find(p_mesh);
		if (E == meshes.end() || p_surface < 0 || p_surface >= int(E->second.size())) {
			return nullptr;
		}
		return &E->second[p_surface];
	}

	const Texture *_texture(RID p_texture) const {
		auto E = textures.find(p_texture);
		return E == textures.end() ? nullptr : &E->second;
	}

public:
	std::map<RID, Texture> textures;
	std::map<RID, std::vector<Surface>> meshes;
	std::vector<RID> freed;

	// The calls so far, oldest first.
	std::vector<Call> get_calls() const {
		std::lock_guard<std::mutex> lock(mutex);
		return calls;
	}
	// Only the names, oldest first.
	std::vector<std::string> call_names() const {
		std::vector<std::string> names;
		for (const Call &call : get_calls()) {
			names.push_back(call.name);
		}
		return names;
	}
	size_t count_calls(const std::string &p_name) const {
		size_t n = 0;
		for (const Call &call : get_calls()) {
			n += call.name == p_name;
		}
		return n;
	}
	void clear_calls() {
		std::lock_guard<std::mutex> lock(mutex);
		calls.clear();
	}

	// Textures.
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, TextureType p_type, uint32_t p_flags) override {
		_record("texture_allocate");
		Texture &t = textures[p_texture];
		t.width = p_width;
		t.height = p_height;
		t.depth = p_depth;
		t.format = p_format;
		t.type = p_type;
		t.flags = p_flags;
	}
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override {
		_record("texture_set_data");
		textures[p_texture].image = p_image;
	}
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override {
		_record("texture_get_data");
		const Texture *t = _texture(p_texture);
		return t ? t->image : Ref<Image>();
	}
	uint32_t texture_get_flags(RID p_texture) const override {
		_record("texture_get_flags");
		const Texture *t = _texture(p_texture);
		return t ? t->flags : 0;
	}
	Image::Format texture_get_format(RID p_texture) const override {
		_record("texture_get_format");
		const Texture *t = _texture(p_texture);
		return t ? t->format : Image::Format(0);
	}
	TextureType texture_get_type(RID p_texture) const override {
		_record("texture_get_type");
		const Texture *t = _texture(p_texture);
		return t ? t->type : TEXTURE_TYPE_2D;
	}
	uint32_t texture_get_width(RID p_texture) const override {
		_record("texture_get_width");
		const Texture *t = _texture(p_texture);
		return t ? t->width : 0;
	}
	uint32_t texture_get_height(RID p_texture) const override {
		_record("texture_get_height");
		const Texture *t = _texture(p_texture);
		return t ? t->height : 0;
	}
	uint32_t texture_get_depth(RID p_texture) const override {
		_record("texture_get_depth");
		const Texture *t = _texture(p_texture);
		return t ? t->depth : 0;
	}

	// Meshes.
	void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) override {
		_record("mesh_add_surface");
		Surface s;
		s.format = p_format;
		s.primitive = p_primitive;
		s.vertices = p_vertex_bytes;
		s.vertex_count = p_vertex_count;
		s.indices = p_index_bytes;
		s.index_count = p_index_count;
		s.aabb = p_bounds;
		s.blend_shapes = p_blend_shape_bytes;
		s.bone_aabbs = p_bone_bounds;
		meshes[p_mesh].push_back(s);
	}
	int mesh_get_surface_count(RID p_mesh) const override {
		_record("mesh_get_surface_count");
		auto E = meshes.find(p_mesh);
		return E == meshes.end() ? 0 : int(E->second.size());
	}
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override {
		_record("mesh_surface_set_material");
		if (_surface(p_mesh, p_surface)) {
			meshes[p_mesh][p_surface].material = p_material;
		}
	}
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_material");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->material : RID();
	}
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_array_len");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->vertex_count : 0;
	}
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_array_index_len");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->index_count : 0;
	}
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_array");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->vertices : PoolVector<uint8_t>();
	}
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_index_array");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->indices : PoolVector<uint8_t>();
	}
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_format");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->format : 0;
	}
	PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_primitive_type");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->primitive : PRIMITIVE_POINTS;
	}
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_aabb");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->aabb : AABB();
	}
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_blend_shapes");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->blend_shapes : Vector<PoolVector<uint8_t>>();
	}
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_skeleton_aabb");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->bone_aabbs : Vector<AABB>();
	}

	RID get_test_cube() override {
		_record("get_test_cube");
		if (!test_cube.is_valid()) {
			test_cube = _make_test_cube();
		}
		return test_cube;
	}
	void free(RID p_rid) override {
		_record("free");
		freed.push_back(p_rid);
	}

	// Everything else: logged, with empty answers.

	// Textures.
	RID texture_create() override {
		_record("texture_create");
		return _make_rid();
	}
	void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_source_x, int p_source_y, int p_source_width, int p_source_height, int p_destination_x, int p_destination_y, int p_destination_mipmap, int p_layer) override { _record("texture_set_data_partial"); }
	void texture_set_flags(RID p_texture, uint32_t p_flags) override { _record("texture_set_flags"); }
	uint32_t texture_get_texid(RID p_texture) const override {
		_record("texture_get_texid");
		return uint32_t();
	}
	void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) override { _record("texture_set_size_override"); }
	void texture_set_path(RID p_texture, const String &p_path) override { _record("texture_set_path"); }
	String texture_get_path(RID p_texture) const override {
		_record("texture_get_path");
		return String();
	}
	void texture_set_shrink_all_x2_on_set_data(bool p_enable) override { _record("texture_set_shrink_all_x2_on_set_data"); }
	void texture_set_detect_3d_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) override { _record("texture_set_detect_3d_callback"); }
	void texture_set_detect_srgb_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) override { _record("texture_set_detect_srgb_callback"); }
	void texture_set_detect_normal_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) override { _record("texture_set_detect_normal_callback"); }
	void texture_debug_usage(List<TextureInfo> *p_info_list) override { _record("texture_debug_usage"); }
	void textures_keep_original(bool p_enable) override { _record("textures_keep_original"); }
	void texture_set_proxy(RID p_texture, RID p_proxied_texture) override { _record("texture_set_proxy"); }
	void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) override { _record("texture_set_force_redraw_if_visible"); }

	// Skies.
	RID sky_create() override {
		_record("sky_create");
		return _make_rid();
	}
	void sky_set_texture(RID p_sky, RID p_panorama_texture, int p_radiance_size) override { _record("sky_set_texture"); }

	// Shaders.
	RID shader_create() override {
		_record("shader_create");
		return _make_rid();
	}
	void shader_set_code(RID p_shader, const String &p_code) override { _record("shader_set_code"); }
	String shader_get_code(RID p_shader) const override {
		_record("shader_get_code");
		return String();
	}
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_parameter_list) const override { _record("shader_get_param_list"); }
	void shader_set_default_texture_param(RID p_shader, const StringName &p_parameter_name, RID p_texture) override { _record("shader_set_default_texture_param"); }
	RID shader_get_default_texture_param(RID p_shader, const StringName &p_parameter_name) const override {
		_record("shader_get_default_texture_param");
		return RID();
	}

	// Materials.
	RID material_create() override {
		_record("material_create");
		return _make_rid();
	}
	void material_set_shader(RID p_material, RID p_shader) override { _record("material_set_shader"); }
	RID material_get_shader(RID p_material) const override {
		_record("material_get_shader");
		return RID();
	}
	void material_set_param(RID p_material, const StringName &p_parameter_name, const Variant &p_value) override { _record("material_set_param"); }
	Variant material_get_param(RID p_material, const StringName &p_parameter_name) const override {
		_record("material_get_param");
		return Variant();
	}
	Variant material_get_param_default(RID p_material, const StringName &p_parameter_name) const override {
		_record("material_get_param_default");
		return Variant();
	}
	void material_set_render_priority(RID p_material, int p_priority) override { _record("material_set_render_priority"); }
	void material_set_line_width(RID p_material, float p_width) override { _record("material_set_line_width"); }
	void material_set_next_pass(RID p_material, RID p_next_material) override { _record("material_set_next_pass"); }

	// Meshes.
	RID mesh_create() override {
		_record("mesh_create");
		return _make_rid();
	}
	void mesh_set_blend_shape_count(RID p_mesh, int p_count) override { _record("mesh_set_blend_shape_count"); }
	int mesh_get_blend_shape_count(RID p_mesh) const override {
		_record("mesh_get_blend_shape_count");
		return int();
	}
	void mesh_set_blend_shape_mode(RID p_mesh, BlendShapeMode p_mode) override { _record("mesh_set_blend_shape_mode"); }
	BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const override {
		_record("mesh_get_blend_shape_mode");
		return BlendShapeMode();
	}
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_byte_offset, const PoolVector<uint8_t> &p_data) override { _record("mesh_surface_update_region"); }
	void mesh_remove_surface(RID p_mesh, int p_surface) override { _record("mesh_remove_surface"); }
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_bounds) override { _record("mesh_set_custom_aabb"); }
	AABB mesh_get_custom_aabb(RID p_mesh) const override {
		_record("mesh_get_custom_aabb");
		return AABB();
	}
	void mesh_clear(RID p_mesh) override { _record("mesh_clear"); }

	// Multimeshes.
	RID multimesh_create() override {
		_record("multimesh_create");
		return _make_rid();
	}
	void multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format, MultimeshCustomDataFormat p_custom_data_format) override { _record("multimesh_allocate"); }
	int multimesh_get_instance_count(RID p_multimesh) const override {
		_record("multimesh_get_instance_count");
		return int();
	}
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override { _record("multimesh_set_mesh"); }
	void multimesh_instance_set_transform(RID p_multimesh, int p_instance, const Transform &p_transform) override { _record("multimesh_instance_set_transform"); }
	void multimesh_instance_set_transform_2d(RID p_multimesh, int p_instance, const Transform2D &p_transform) override { _record("multimesh_instance_set_transform_2d"); }
	void multimesh_instance_set_color(RID p_multimesh, int p_instance, const Color &p_color) override { _record("multimesh_instance_set_color"); }
	void multimesh_instance_set_custom_data(RID p_multimesh, int p_instance, const Color &p_custom_data) override { _record("multimesh_instance_set_custom_data"); }
	RID multimesh_get_mesh(RID p_multimesh) const override {
		_record("multimesh_get_mesh");
		return RID();
	}
	AABB multimesh_get_aabb(RID p_multimesh) const override {
		_record("multimesh_get_aabb");
		return AABB();
	}
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_instance) const override {
		_record("multimesh_instance_get_transform");
		return Transform();
	}
	Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_instance) const override {
		_record("multimesh_instance_get_transform_2d");
		return Transform2D();
	}
	Color multimesh_instance_get_color(RID p_multimesh, int p_instance) const override {
		_record("multimesh_instance_get_color");
		return Color();
	}
	Color multimesh_instance_get_custom_data(RID p_multimesh, int p_instance) const override {
		_record("multimesh_instance_get_custom_data");
		return Color();
	}
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) override { _record("multimesh_set_as_bulk_array"); }
	void multimesh_set_visible_instances(RID p_multimesh, int p_count) override { _record("multimesh_set_visible_instances"); }
	int multimesh_get_visible_instances(RID p_multimesh) const override {
		_record("multimesh_get_visible_instances");
		return int();
	}

	// Immediate geometry.
	RID immediate_create() override {
		_record("immediate_create");
		return _make_rid();
	}
	void immediate_begin(RID p_immediate, PrimitiveType p_primitive, RID p_texture) override { _record("immediate_begin"); }
	void immediate_vertex(RID p_immediate, const Vector3 &p_position) override { _record("immediate_vertex"); }
	void immediate_normal(RID p_immediate, const Vector3 &p_normal) override { _record("immediate_normal"); }
	void immediate_tangent(RID p_immediate, const Plane &p_tangent) override { _record("immediate_tangent"); }
	void immediate_color(RID p_immediate, const Color &p_color) override { _record("immediate_color"); }
	void immediate_uv(RID p_immediate, const Vector2 &p_uv) override { _record("immediate_uv"); }
	void immediate_uv2(RID p_immediate, const Vector2 &p_uv) override { _record("immediate_uv2"); }
	void immediate_end(RID p_immediate) override { _record("immediate_end"); }
	void immediate_clear(RID p_immediate) override { _record("immediate_clear"); }
	void immediate_set_material(RID p_immediate, RID p_material) override { _record("immediate_set_material"); }
	RID immediate_get_material(RID p_immediate) const override {
		_record("immediate_get_material");
		return RID();
	}

	// Skeletons.
	RID skeleton_create() override {
		_record("skeleton_create");
		return _make_rid();
	}
	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_is_2d) override { _record("skeleton_allocate"); }
	int skeleton_get_bone_count(RID p_skeleton) const override {
		_record("skeleton_get_bone_count");
		return int();
	}
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override { _record("skeleton_bone_set_transform"); }
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const override {
		_record("skeleton_bone_get_transform");
		return Transform();
	}
	void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) override { _record("skeleton_bone_set_transform_2d"); }
	Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const override {
		_record("skeleton_bone_get_transform_2d");
		return Transform2D();
	}
	void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_transform) override { _record("skeleton_set_base_transform_2d"); }
	void skeleton_set_world_transform(RID p_skeleton, bool p_enable, const Transform &p_world_transform) override { _record("skeleton_set_world_transform"); }

	// Lights.
	RID directional_light_create() override {
		_record("directional_light_create");
		return _make_rid();
	}
	RID omni_light_create() override {
		_record("omni_light_create");
		return _make_rid();
	}
	RID spot_light_create() override {
		_record("spot_light_create");
		return _make_rid();
	}
	void light_set_color(RID p_light, const Color &p_color) override { _record("light_set_color"); }
	void light_set_param(RID p_light, LightParam p_parameter, float p_value) override { _record("light_set_param"); }
	void light_set_shadow(RID p_light, bool p_enable) override { _record("light_set_shadow"); }
	void light_set_shadow_color(RID p_light, const Color &p_color) override { _record("light_set_shadow_color"); }
	void light_set_projector(RID p_light, RID p_texture) override { _record("light_set_projector"); }
	void light_set_negative(RID p_light, bool p_enable) override { _record("light_set_negative"); }
	void light_set_cull_mask(RID p_light, uint32_t p_mask) override { _record("light_set_cull_mask"); }
	void light_set_reverse_cull_face_mode(RID p_light, bool p_enable) override { _record("light_set_reverse_cull_face_mode"); }
	void light_omni_set_shadow_mode(RID p_light, LightOmniShadowMode p_mode) override { _record("light_omni_set_shadow_mode"); }
	void light_omni_set_shadow_detail(RID p_light, LightOmniShadowDetail p_detail) override { _record("light_omni_set_shadow_detail"); }
	void light_directional_set_shadow_mode(RID p_light, LightDirectionalShadowMode p_mode) override { _record("light_directional_set_shadow_mode"); }
	void light_directional_set_blend_splits(RID p_light, bool p_enable) override { _record("light_directional_set_blend_splits"); }
	void light_directional_set_shadow_depth_range_mode(RID p_light, LightDirectionalShadowDepthRangeMode p_mode) override { _record("light_directional_set_shadow_depth_range_mode"); }

	// Reflection probes.
	RID reflection_probe_create() override {
		_record("reflection_probe_create");
		return _make_rid();
	}
	void reflection_probe_set_update_mode(RID p_probe, ReflectionProbeUpdateMode p_mode) override { _record("reflection_probe_set_update_mode"); }
	void reflection_probe_set_intensity(RID p_probe, float p_intensity) override { _record("reflection_probe_set_intensity"); }
	void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) override { _record("reflection_probe_set_interior_ambient"); }
	void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) override { _record("reflection_probe_set_interior_ambient_energy"); }
	void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contribution) override { _record("reflection_probe_set_interior_ambient_probe_contribution"); }
	void reflection_probe_set_max_distance(RID p_probe, float p_distance) override { _record("reflection_probe_set_max_distance"); }
	void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) override { _record("reflection_probe_set_extents"); }
	void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) override { _record("reflection_probe_set_origin_offset"); }
	void reflection_probe_set_as_interior(RID p_probe, bool p_enable) override { _record("reflection_probe_set_as_interior"); }
	void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) override { _record("reflection_probe_set_enable_box_projection"); }
	void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) override { _record("reflection_probe_set_enable_shadows"); }
	void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_mask) override { _record("reflection_probe_set_cull_mask"); }
	void reflection_probe_set_resolution(RID p_probe, int p_resolution) override { _record("reflection_probe_set_resolution"); }

	// GI probes.
	RID gi_probe_create() override {
		_record("gi_probe_create");
		return _make_rid();
	}
	void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) override { _record("gi_probe_set_bounds"); }
	AABB gi_probe_get_bounds(RID p_probe) const override {
		_record("gi_probe_get_bounds");
		return AABB();
	}
	void gi_probe_set_cell_size(RID p_probe, float p_size) override { _record("gi_probe_set_cell_size"); }
	float gi_probe_get_cell_size(RID p_probe) const override {
		_record("gi_probe_get_cell_size");
		return float();
	}
	void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_transform) override { _record("gi_probe_set_to_cell_xform"); }
	Transform gi_probe_get_to_cell_xform(RID p_probe) const override {
		_record("gi_probe_get_to_cell_xform");
		return Transform();
	}
	void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) override { _record("gi_probe_set_dynamic_data"); }
	PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const override {
		_record("gi_probe_get_dynamic_data");
		return PoolVector<int>();
	}
	void gi_probe_set_dynamic_range(RID p_probe, int p_range) override { _record("gi_probe_set_dynamic_range"); }
	int gi_probe_get_dynamic_range(RID p_probe) const override {
		_record("gi_probe_get_dynamic_range");
		return int();
	}
	void gi_probe_set_energy(RID p_probe, float p_energy) override { _record("gi_probe_set_energy"); }
	float gi_probe_get_energy(RID p_probe) const override {
		_record("gi_probe_get_energy");
		return float();
	}
	void gi_probe_set_bias(RID p_probe, float p_bias) override { _record("gi_probe_set_bias"); }
	float gi_probe_get_bias(RID p_probe) const override {
		_record("gi_probe_get_bias");
		return float();
	}
	void gi_probe_set_normal_bias(RID p_probe, float p_bias) override { _record("gi_probe_set_normal_bias"); }
	float gi_probe_get_normal_bias(RID p_probe) const override {
		_record("gi_probe_get_normal_bias");
		return float();
	}
	void gi_probe_set_propagation(RID p_probe, float p_propagation) override { _record("gi_probe_set_propagation"); }
	float gi_probe_get_propagation(RID p_probe) const override {
		_record("gi_probe_get_propagation");
		return float();
	}
	void gi_probe_set_interior(RID p_probe, bool p_enable) override { _record("gi_probe_set_interior"); }
	bool gi_probe_is_interior(RID p_probe) const override {
		_record("gi_probe_is_interior");
		return bool();
	}
	void gi_probe_set_compress(RID p_probe, bool p_enable) override { _record("gi_probe_set_compress"); }
	bool gi_probe_is_compressed(RID p_probe) const override {
		_record("gi_probe_is_compressed");
		return bool();
	}

	// Lightmap captures.
	RID lightmap_capture_create() override {
		_record("lightmap_capture_create");
		return _make_rid();
	}
	void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) override { _record("lightmap_capture_set_bounds"); }
	AABB lightmap_capture_get_bounds(RID p_capture) const override {
		_record("lightmap_capture_get_bounds");
		return AABB();
	}
	void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) override { _record("lightmap_capture_set_octree"); }
	void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_transform) override { _record("lightmap_capture_set_octree_cell_transform"); }
	Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const override {
		_record("lightmap_capture_get_octree_cell_transform");
		return Transform();
	}
	void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdivision) override { _record("lightmap_capture_set_octree_cell_subdiv"); }
	int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const override {
		_record("lightmap_capture_get_octree_cell_subdiv");
		return int();
	}
	PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const override {
		_record("lightmap_capture_get_octree");
		return PoolVector<uint8_t>();
	}
	void lightmap_capture_set_energy(RID p_capture, float p_energy) override { _record("lightmap_capture_set_energy"); }
	float lightmap_capture_get_energy(RID p_capture) const override {
		_record("lightmap_capture_get_energy");
		return float();
	}

	// Particles.
	RID particles_create() override {
		_record("particles_create");
		return _make_rid();
	}
	void particles_set_emitting(RID p_particles, bool p_enable) override { _record("particles_set_emitting"); }
	bool particles_get_emitting(RID p_particles) override {
		_record("particles_get_emitting");
		return bool();
	}
	void particles_set_amount(RID p_particles, int p_amount) override { _record("particles_set_amount"); }
	void particles_set_lifetime(RID p_particles, float p_seconds) override { _record("particles_set_lifetime"); }
	void particles_set_one_shot(RID p_particles, bool p_enable) override { _record("particles_set_one_shot"); }
	void particles_set_pre_process_time(RID p_particles, float p_seconds) override { _record("particles_set_pre_process_time"); }
	void particles_set_explosiveness_ratio(RID p_particles, float p_ratio) override { _record("particles_set_explosiveness_ratio"); }
	void particles_set_randomness_ratio(RID p_particles, float p_ratio) override { _record("particles_set_randomness_ratio"); }
	void particles_set_custom_aabb(RID p_particles, const AABB &p_bounds) override { _record("particles_set_custom_aabb"); }
	void particles_set_speed_scale(RID p_particles, float p_scale) override { _record("particles_set_speed_scale"); }
	void particles_set_use_local_coordinates(RID p_particles, bool p_enable) override { _record("particles_set_use_local_coordinates"); }
	void particles_set_process_material(RID p_particles, RID p_material) override { _record("particles_set_process_material"); }
	void particles_set_fixed_fps(RID p_particles, int p_fps) override { _record("particles_set_fixed_fps"); }
	void particles_set_fractional_delta(RID p_particles, bool p_enable) override { _record("particles_set_fractional_delta"); }
	void particles_restart(RID p_particles) override { _record("particles_restart"); }
	void particles_set_draw_order(RID p_particles, ParticlesDrawOrder p_order) override { _record("particles_set_draw_order"); }
	void particles_set_draw_passes(RID p_particles, int p_count) override { _record("particles_set_draw_passes"); }
	void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) override { _record("particles_set_draw_pass_mesh"); }
	AABB particles_get_current_aabb(RID p_particles) override {
		_record("particles_get_current_aabb");
		return AABB();
	}
	void particles_set_emission_transform(RID p_particles, const Transform &p_transform) override { _record("particles_set_emission_transform"); }

	// Cameras.
	RID camera_create() override {
		_record("camera_create");
		return _make_rid();
	}
	void camera_set_perspective(RID p_camera, float p_field_of_view, float p_near, float p_far) override { _record("camera_set_perspective"); }
	void camera_set_orthogonal(RID p_camera, float p_size, float p_near, float p_far) override { _record("camera_set_orthogonal"); }
	void camera_set_transform(RID p_camera, const Transform &p_transform) override { _record("camera_set_transform"); }
	void camera_set_cull_mask(RID p_camera, uint32_t p_mask) override { _record("camera_set_cull_mask"); }
	void camera_set_environment(RID p_camera, RID p_environment) override { _record("camera_set_environment"); }
	void camera_set_use_vertical_aspect(RID p_camera, bool p_enable) override { _record("camera_set_use_vertical_aspect"); }

	// Viewports.
	RID viewport_create() override {
		_record("viewport_create");
		return _make_rid();
	}
	void viewport_set_use_arvr(RID p_viewport, bool p_enable) override { _record("viewport_set_use_arvr"); }
	void viewport_set_size(RID p_viewport, int p_width, int p_height) override { _record("viewport_set_size"); }
	void viewport_set_active(RID p_viewport, bool p_enable) override { _record("viewport_set_active"); }
	void viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport) override { _record("viewport_set_parent_viewport"); }
	void viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen) override { _record("viewport_attach_to_screen"); }
	void viewport_detach(RID p_viewport) override { _record("viewport_detach"); }
	void viewport_set_update_mode(RID p_viewport, ViewportUpdateMode p_mode) override { _record("viewport_set_update_mode"); }
	void viewport_set_vflip(RID p_viewport, bool p_enable) override { _record("viewport_set_vflip"); }
	void viewport_set_clear_mode(RID p_viewport, ViewportClearMode p_mode) override { _record("viewport_set_clear_mode"); }
	RID viewport_get_texture(RID p_viewport) const override {
		_record("viewport_get_texture");
		return RID();
	}
	void viewport_set_hide_scenario(RID p_viewport, bool p_enable) override { _record("viewport_set_hide_scenario"); }
	void viewport_set_hide_canvas(RID p_viewport, bool p_enable) override { _record("viewport_set_hide_canvas"); }
	void viewport_set_disable_environment(RID p_viewport, bool p_enable) override { _record("viewport_set_disable_environment"); }
	void viewport_set_disable_3d(RID p_viewport, bool p_enable) override { _record("viewport_set_disable_3d"); }
	void viewport_set_keep_3d_linear(RID p_viewport, bool p_enable) override { _record("viewport_set_keep_3d_linear"); }
	void viewport_attach_camera(RID p_viewport, RID p_camera) override { _record("viewport_attach_camera"); }
	void viewport_set_scenario(RID p_viewport, RID p_scenario) override { _record("viewport_set_scenario"); }
	void viewport_attach_canvas(RID p_viewport, RID p_canvas) override { _record("viewport_attach_canvas"); }
	void viewport_remove_canvas(RID p_viewport, RID p_canvas) override { _record("viewport_remove_canvas"); }
	void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_transform) override { _record("viewport_set_canvas_transform"); }
	void viewport_set_transparent_background(RID p_viewport, bool p_enable) override { _record("viewport_set_transparent_background"); }
	void viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform) override { _record("viewport_set_global_canvas_transform"); }
	void viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer) override { _record("viewport_set_canvas_stacking"); }
	void viewport_set_shadow_atlas_size(RID p_viewport, int p_size) override { _record("viewport_set_shadow_atlas_size"); }
	void viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdivision) override { _record("viewport_set_shadow_atlas_quadrant_subdivision"); }
	void viewport_set_msaa(RID p_viewport, ViewportMSAA p_msaa) override { _record("viewport_set_msaa"); }
	void viewport_set_hdr(RID p_viewport, bool p_enable) override { _record("viewport_set_hdr"); }
	void viewport_set_usage(RID p_viewport, ViewportUsage p_usage) override { _record("viewport_set_usage"); }
	int viewport_get_render_info(RID p_viewport, ViewportRenderInfo p_info) override {
		_record("viewport_get_render_info");
		return int();
	}
	void viewport_set_debug_draw(RID p_viewport, ViewportDebugDraw p_mode) override { _record("viewport_set_debug_draw"); }

	// Environments.
	RID environment_create() override {
		_record("environment_create");
		return _make_rid();
	}
	void environment_set_background(RID p_environment, EnvironmentBG p_mode) override { _record("environment_set_background"); }
	void environment_set_sky(RID p_environment, RID p_sky) override { _record("environment_set_sky"); }
	void environment_set_sky_custom_fov(RID p_environment, float p_field_of_view) override { _record("environment_set_sky_custom_fov"); }
	void environment_set_sky_orientation(RID p_environment, const Basis &p_orientation) override { _record("environment_set_sky_orientation"); }
	void environment_set_bg_color(RID p_environment, const Color &p_color) override { _record("environment_set_bg_color"); }
	void environment_set_bg_energy(RID p_environment, float p_energy) override { _record("environment_set_bg_energy"); }
	void environment_set_canvas_max_layer(RID p_environment, int p_max_layer) override { _record("environment_set_canvas_max_layer"); }
	void environment_set_ambient_light(RID p_environment, const Color &p_color, float p_energy, float p_sky_contribution) override { _record("environment_set_ambient_light"); }
	void environment_set_dof_blur_near(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, EnvironmentDOFBlurQuality p_quality) override { _record("environment_set_dof_blur_near"); }
	void environment_set_dof_blur_far(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, EnvironmentDOFBlurQuality p_quality) override { _record("environment_set_dof_blur_far"); }
	void environment_set_glow(RID p_environment, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) override { _record("environment_set_glow"); }
	void environment_set_tonemap(RID p_environment, EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_minimum_luminance, float p_maximum_luminance, float p_auto_exposure_speed, float p_auto_exposure_grey) override { _record("environment_set_tonemap"); }
	void environment_set_adjustment(RID p_environment, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_color_correction_texture) override { _record("environment_set_adjustment"); }
	void environment_set_ssr(RID p_environment, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) override { _record("environment_set_ssr"); }
	void environment_set_ssao(RID p_environment, bool p_enable, float p_radius, float p_intensity, float p_second_radius, float p_second_intensity, float p_bias, float p_direct_light_affect, float p_ao_channel_affect, const Color &p_color, EnvironmentSSAOQuality p_quality, EnvironmentSSAOBlur p_blur, float p_edge_sharpness) override { _record("environment_set_ssao"); }
	void environment_set_fog(RID p_environment, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) override { _record("environment_set_fog"); }
	void environment_set_fog_depth(RID p_environment, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit_enable, float p_transmit_curve) override { _record("environment_set_fog_depth"); }
	void environment_set_fog_height(RID p_environment, bool p_enable, float p_minimum_height, float p_maximum_height, float p_height_curve) override { _record("environment_set_fog_height"); }

	// Scenarios.
	RID scenario_create() override {
		_record("scenario_create");
		return _make_rid();
	}
	void scenario_set_debug(RID p_scenario, ScenarioDebugMode p_mode) override { _record("scenario_set_debug"); }
	void scenario_set_environment(RID p_scenario, RID p_environment) override { _record("scenario_set_environment"); }
	void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdivision) override { _record("scenario_set_reflection_atlas_size"); }
	void scenario_set_fallback_environment(RID p_scenario, RID p_environment) override { _record("scenario_set_fallback_environment"); }

	// Instances, culling queries and geometry settings.
	RID instance_create() override {
		_record("instance_create");
		return _make_rid();
	}
	void instance_set_base(RID p_instance, RID p_base) override { _record("instance_set_base"); }
	void instance_set_scenario(RID p_instance, RID p_scenario) override { _record("instance_set_scenario"); }
	void instance_set_layer_mask(RID p_instance, uint32_t p_mask) override { _record("instance_set_layer_mask"); }
	void instance_set_transform(RID p_instance, const Transform &p_transform) override { _record("instance_set_transform"); }
	void instance_attach_object_instance_id(RID p_instance, uint64_t p_object_id) override { _record("instance_attach_object_instance_id"); }
	void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) override { _record("instance_set_blend_shape_weight"); }
	void instance_set_surface_material(RID p_instance, int p_surface, RID p_material) override { _record("instance_set_surface_material"); }
	void instance_set_visible(RID p_instance, bool p_visible) override { _record("instance_set_visible"); }
	void instance_set_use_lightmap(RID p_instance, RID p_lightmap_capture_instance, RID p_lightmap_texture) override { _record("instance_set_use_lightmap"); }
	void instance_set_custom_aabb(RID p_instance, const AABB &p_bounds) override { _record("instance_set_custom_aabb"); }
	void instance_attach_skeleton(RID p_instance, RID p_skeleton) override { _record("instance_attach_skeleton"); }
	void instance_set_exterior(RID p_instance, bool p_enable) override { _record("instance_set_exterior"); }
	void instance_set_extra_visibility_margin(RID p_instance, float p_margin) override { _record("instance_set_extra_visibility_margin"); }
	Vector<uint64_t> instances_cull_aabb(const AABB &p_box, RID p_scenario) const override {
		_record("instances_cull_aabb");
		return Vector<uint64_t>();
	}
	Vector<uint64_t> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const override {
		_record("instances_cull_ray");
		return Vector<uint64_t>();
	}
	Vector<uint64_t> instances_cull_convex(const Vector<Plane> &p_planes, RID p_scenario) const override {
		_record("instances_cull_convex");
		return Vector<uint64_t>();
	}
	void instance_geometry_set_flag(RID p_instance, InstanceFlags p_flag, bool p_enable) override { _record("instance_geometry_set_flag"); }
	void instance_geometry_set_cast_shadows_setting(RID p_instance, ShadowCastingSetting p_setting) override { _record("instance_geometry_set_cast_shadows_setting"); }
	void instance_geometry_set_material_override(RID p_instance, RID p_material) override { _record("instance_geometry_set_material_override"); }
	void instance_geometry_set_draw_range(RID p_instance, float p_minimum_distance, float p_maximum_distance, float p_minimum_margin, float p_maximum_margin) override { _record("instance_geometry_set_draw_range"); }
	void instance_geometry_set_as_instance_lod(RID p_instance, RID p_level_of_detail_owner) override { _record("instance_geometry_set_as_instance_lod"); }

	// Canvases.
	RID canvas_create() override {
		_record("canvas_create");
		return _make_rid();
	}
	void canvas_set_item_mirroring(RID p_canvas, RID p_item, const Vector2 &p_mirroring) override { _record("canvas_set_item_mirroring"); }
	void canvas_set_modulate(RID p_canvas, const Color &p_color) override { _record("canvas_set_modulate"); }

	// Canvas items.
	RID canvas_item_create() override {
		_record("canvas_item_create");
		return _make_rid();
	}
	void canvas_item_set_parent(RID p_item, RID p_parent) override { _record("canvas_item_set_parent"); }
	void canvas_item_set_visible(RID p_item, bool p_visible) override { _record("canvas_item_set_visible"); }
	void canvas_item_set_light_mask(RID p_item, int p_mask) override { _record("canvas_item_set_light_mask"); }
	void canvas_item_set_update_when_visible(RID p_item, bool p_enable) override { _record("canvas_item_set_update_when_visible"); }
	void canvas_item_set_transform(RID p_item, const Transform2D &p_transform) override { _record("canvas_item_set_transform"); }
	void canvas_item_set_clip(RID p_item, bool p_enable) override { _record("canvas_item_set_clip"); }
	void canvas_item_set_distance_field_mode(RID p_item, bool p_enable) override { _record("canvas_item_set_distance_field_mode"); }
	void canvas_item_set_custom_rect(RID p_item, bool p_enable, const Rect2 &p_rect) override { _record("canvas_item_set_custom_rect"); }
	void canvas_item_set_modulate(RID p_item, const Color &p_color) override { _record("canvas_item_set_modulate"); }
	void canvas_item_set_self_modulate(RID p_item, const Color &p_color) override { _record("canvas_item_set_self_modulate"); }
	void canvas_item_set_draw_behind_parent(RID p_item, bool p_enable) override { _record("canvas_item_set_draw_behind_parent"); }
	void canvas_item_add_line(RID p_item, const Vector2 &p_from, const Vector2 &p_to, const Color &p_color, float p_width, bool p_antialiased) override { _record("canvas_item_add_line"); }
	void canvas_item_add_polyline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) override { _record("canvas_item_add_polyline"); }
	void canvas_item_add_multiline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) override { _record("canvas_item_add_multiline"); }
	void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) override { _record("canvas_item_add_rect"); }
	void canvas_item_add_circle(RID p_item, const Vector2 &p_center, float p_radius, const Color &p_color) override { _record("canvas_item_add_circle"); }
	void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) override { _record("canvas_item_add_texture_rect"); }
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_source_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) override { _record("canvas_item_add_texture_rect_region"); }
	void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source_rect, RID p_texture, const Vector2 &p_top_left_margin, const Vector2 &p_bottom_right_margin, NinePatchAxisMode p_x_axis_mode, NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) override { _record("canvas_item_add_nine_patch"); }
	void canvas_item_add_primitive(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width, RID p_normal_map) override { _record("canvas_item_add_primitive"); }
	void canvas_item_add_polygon(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased) override { _record("canvas_item_add_polygon"); }
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map) override { _record("canvas_item_add_triangle_array"); }
	void canvas_item_add_mesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map) override { _record("canvas_item_add_mesh"); }
	void canvas_item_add_multimesh(RID p_item, RID p_multimesh, RID p_texture, RID p_normal_map) override { _record("canvas_item_add_multimesh"); }
	void canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map) override { _record("canvas_item_add_particles"); }
	void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) override { _record("canvas_item_add_set_transform"); }
	void canvas_item_add_clip_ignore(RID p_item, bool p_ignore) override { _record("canvas_item_add_clip_ignore"); }
	void canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) override { _record("canvas_item_set_sort_children_by_y"); }
	void canvas_item_set_z_index(RID p_item, int p_z) override { _record("canvas_item_set_z_index"); }
	void canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) override { _record("canvas_item_set_z_as_relative_to_parent"); }
	void canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) override { _record("canvas_item_set_copy_to_backbuffer"); }
	void canvas_item_attach_skeleton(RID p_item, RID p_skeleton) override { _record("canvas_item_attach_skeleton"); }
	void canvas_item_clear(RID p_item) override { _record("canvas_item_clear"); }
	void canvas_item_set_draw_index(RID p_item, int p_index) override { _record("canvas_item_set_draw_index"); }
	void canvas_item_set_material(RID p_item, RID p_material) override { _record("canvas_item_set_material"); }
	void canvas_item_set_use_parent_material(RID p_item, bool p_enable) override { _record("canvas_item_set_use_parent_material"); }

	// Canvas lights.
	RID canvas_light_create() override {
		_record("canvas_light_create");
		return _make_rid();
	}
	void canvas_light_attach_to_canvas(RID p_light, RID p_canvas) override { _record("canvas_light_attach_to_canvas"); }
	void canvas_light_set_enabled(RID p_light, bool p_enable) override { _record("canvas_light_set_enabled"); }
	void canvas_light_set_scale(RID p_light, float p_scale) override { _record("canvas_light_set_scale"); }
	void canvas_light_set_transform(RID p_light, const Transform2D &p_transform) override { _record("canvas_light_set_transform"); }
	void canvas_light_set_texture(RID p_light, RID p_texture) override { _record("canvas_light_set_texture"); }
	void canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) override { _record("canvas_light_set_texture_offset"); }
	void canvas_light_set_color(RID p_light, const Color &p_color) override { _record("canvas_light_set_color"); }
	void canvas_light_set_height(RID p_light, float p_height) override { _record("canvas_light_set_height"); }
	void canvas_light_set_energy(RID p_light, float p_energy) override { _record("canvas_light_set_energy"); }
	void canvas_light_set_z_range(RID p_light, int p_minimum_z, int p_maximum_z) override { _record("canvas_light_set_z_range"); }
	void canvas_light_set_layer_range(RID p_light, int p_minimum_layer, int p_maximum_layer) override { _record("canvas_light_set_layer_range"); }
	void canvas_light_set_item_cull_mask(RID p_light, int p_mask) override { _record("canvas_light_set_item_cull_mask"); }
	void canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask) override { _record("canvas_light_set_item_shadow_cull_mask"); }
	void canvas_light_set_mode(RID p_light, CanvasLightMode p_mode) override { _record("canvas_light_set_mode"); }
	void canvas_light_set_shadow_enabled(RID p_light, bool p_enable) override { _record("canvas_light_set_shadow_enabled"); }
	void canvas_light_set_shadow_buffer_size(RID p_light, int p_size) override { _record("canvas_light_set_shadow_buffer_size"); }
	void canvas_light_set_shadow_gradient_length(RID p_light, float p_length) override { _record("canvas_light_set_shadow_gradient_length"); }
	void canvas_light_set_shadow_filter(RID p_light, CanvasLightShadowFilter p_filter) override { _record("canvas_light_set_shadow_filter"); }
	void canvas_light_set_shadow_color(RID p_light, const Color &p_color) override { _record("canvas_light_set_shadow_color"); }
	void canvas_light_set_shadow_smooth(RID p_light, float p_smooth) override { _record("canvas_light_set_shadow_smooth"); }

	// Light occluders.
	RID canvas_light_occluder_create() override {
		_record("canvas_light_occluder_create");
		return _make_rid();
	}
	void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) override { _record("canvas_light_occluder_attach_to_canvas"); }
	void canvas_light_occluder_set_enabled(RID p_occluder, bool p_enable) override { _record("canvas_light_occluder_set_enabled"); }
	void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) override { _record("canvas_light_occluder_set_polygon"); }
	void canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_transform) override { _record("canvas_light_occluder_set_transform"); }
	void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) override { _record("canvas_light_occluder_set_light_mask"); }

	// Occluder polygons.
	RID canvas_occluder_polygon_create() override {
		_record("canvas_occluder_polygon_create");
		return _make_rid();
	}
	void canvas_occluder_polygon_set_shape(RID p_polygon, const PoolVector<Vector2> &p_points, bool p_closed) override { _record("canvas_occluder_polygon_set_shape"); }
	void canvas_occluder_polygon_set_shape_as_lines(RID p_polygon, const PoolVector<Vector2> &p_segment_points) override { _record("canvas_occluder_polygon_set_shape_as_lines"); }
	void canvas_occluder_polygon_set_cull_mode(RID p_polygon, CanvasOccluderPolygonCullMode p_mode) override { _record("canvas_occluder_polygon_set_cull_mode"); }

	// Black bars.
	void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) override { _record("black_bars_set_margins"); }
	void black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) override { _record("black_bars_set_images"); }

	// Frame and server-wide operations.
	void request_frame_drawn_callback(Object *p_object, const StringName &p_method, const Variant &p_user_data) override { _record("request_frame_drawn_callback"); }
	void draw(bool p_swap_buffers, double p_frame_step) override { _record("draw"); }
	void sync() override { _record("sync"); }
	bool has_changed() const override {
		_record("has_changed");
		return bool();
	}
	void init() override { _record("init"); }
	void finish() override { _record("finish"); }
	int get_render_info(RenderInfo p_info) override {
		_record("get_render_info");
		return int();
	}
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) override { _record("set_boot_image"); }
	void set_default_clear_color(const Color &p_color) override { _record("set_default_clear_color"); }
	bool has_feature(Features p_feature) const override {
		_record("has_feature");
		return bool();
	}
	bool has_os_feature(const String &p_feature_name) const override {
		_record("has_os_feature");
		return bool();
	}
	void set_debug_generate_wireframes(bool p_enable) override { _record("set_debug_generate_wireframes"); }
	void call_set_use_vsync(bool p_enable) override { _record("call_set_use_vsync"); }
	bool is_low_end() const override {
		_record("is_low_end");
		return bool();
	}

	~RecordingVisualServer() {
		for (Data *data : made) {
			delete data;
		}
	}
};

} // namespace tandu_test
