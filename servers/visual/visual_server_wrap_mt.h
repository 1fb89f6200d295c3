#pragma once

#include "core/command_queue_mt.h"
#include "core/list.h"
#include "core/os/thread.h"
#include "servers/visual_server.h"

#include <atomic>

class Mutex;

// The rendering server behind a command queue, so that any thread may call
// it. One thread, the server thread, calls the wrapped server directly: the
// render thread of its own when the wrapper makes one, else the thread that
// made the wrapper. Other threads queue their calls; the server thread runs
// them in queue order (the render thread as they come, the making thread at
// its next sync). A call with a result, or one that fills the caller's list,
// waits until it has run; a capability or statistics question is answered at
// once on the calling thread.
//
// Frames in threaded mode: draw never waits, and a draw that the render
// thread reaches after a later draw or sync was asked for is dropped, so the
// render thread is never more than one frame behind a caller that syncs
// every frame.
//
// Creations off the server thread take RIDs that the server thread made in
// advance, one pool per kind, refilled in batches (the setting
// "memory/limits/multithreaded_server/rid_pool_prealloc"), so they rarely
// wait. canvas_light_create is not pooled: it waits like any query.
class DodazoRuzuduWrapMT : public DodazoRuzudu {
	TDCLASS(DodazoRuzuduWrapMT, DodazoRuzudu);

public:
	// The pooled kinds, in the order of their creating operations.
	enum PoolKind {
		POOL_TEXTURE,
		POOL_SKY,
		POOL_SHADER,
		POOL_MATERIAL,
		POOL_MESH,
		POOL_MULTIMESH,
		POOL_IMMEDIATE,
		POOL_SKELETON,
		POOL_DIRECTIONAL_LIGHT,
		POOL_OMNI_LIGHT,
		POOL_SPOT_LIGHT,
		POOL_REFLECTION_PROBE,
		POOL_GI_PROBE,
		POOL_LIGHTMAP_CAPTURE,
		POOL_PARTICLES,
		POOL_CAMERA,
		POOL_VIEWPORT,
		POOL_ENVIRONMENT,
		POOL_SCENARIO,
		POOL_INSTANCE,
		POOL_CANVAS,
		POOL_CANVAS_ITEM,
		POOL_CANVAS_LIGHT_OCCLUDER,
		POOL_CANVAS_OCCLUDER_POLYGON,
		POOL_MAX,
	};

private:
	static DodazoRuzuduWrapMT *singleton_mt;

	DodazoRuzudu *wrapped_server;
	mutable CommandQueueMT command_queue;
	// 0, an id no thread has, until the render thread records its own.
	std::atomic<Thread::ID> render_thread_id;
	// Only the render thread reads and writes it.
	bool exit_requested = false;
	Thread *render_thread = nullptr;
	std::atomic<bool> render_thread_ready;
	bool threaded;

protected:
	// Draw and sync requests the render thread has not taken up yet.
	std::atomic<uint64_t> pending_frame_requests;

private:
	Mutex *pool_mutex;
	int pool_size;
	List<RID> pools[POOL_MAX];

	static void _thread_callback(void *p_instance);
	void thread_loop();
	void thread_exit();
	void thread_draw(bool p_swap_buffers, double p_frame_step);
	void thread_flush();
	// Fills one pool; runs on the server thread only, while the thread that
	// asked holds pool_mutex and waits.
	int _pool_refill(PoolKind p_kind);
	// Makes one RID of the kind on the wrapped server; server thread only.
	RID _create_one(PoolKind p_kind);
	RID _pooled_create(PoolKind p_kind);
	void _free_pools();

	static void set_use_vsync_callback(bool p_enable);

	bool _is_server_thread() const {
		return Thread::get_caller_id() == render_thread_id.load(std::memory_order_relaxed);
	}

	// The three ways a call reaches the wrapped server from another thread.
	template <class M, class... A>
	void _queue(M p_method, const A &...p_args) const {
		if (_is_server_thread()) {
			(wrapped_server->*p_method)(p_args...);
		} else {
			command_queue.push(wrapped_server, p_method, p_args...);
		}
	}

	template <class M, class... A>
	auto _queue_ret(M p_method, const A &...p_args) const {
		typedef std::decay_t<decltype((wrapped_server->*p_method)(p_args...))> R;
		if (_is_server_thread()) {
			return (wrapped_server->*p_method)(p_args...);
		}
		R ret = R();
		command_queue.push_and_ret(wrapped_server, p_method, p_args..., &ret);
		return ret;
	}

	template <class M, class... A>
	void _queue_wait(M p_method, const A &...p_args) const {
		if (_is_server_thread()) {
			(wrapped_server->*p_method)(p_args...);
		} else {
			command_queue.push_and_sync(wrapped_server, p_method, p_args...);
		}
	}

public:
	void init() override;
	void finish() override;
	void sync() override;
	void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) override;

	// Textures.
	RID texture_create() override { return _pooled_create(POOL_TEXTURE); }
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, TextureType p_type, uint32_t p_flags) override { _queue(&DodazoRuzudu::texture_allocate, p_texture, p_width, p_height, p_depth, p_format, p_type, p_flags); }
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override { _queue(&DodazoRuzudu::texture_set_data, p_texture, p_image, p_layer); }
	void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_source_x, int p_source_y, int p_source_width, int p_source_height, int p_destination_x, int p_destination_y, int p_destination_mipmap, int p_layer) override { _queue(&DodazoRuzudu::texture_set_data_partial, p_texture, p_image, p_source_x, p_source_y, p_source_width, p_source_height, p_destination_x, p_destination_y, p_destination_mipmap, p_layer); }
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override { return _queue_ret(&DodazoRuzudu::texture_get_data, p_texture, p_layer); }
	void texture_set_flags(RID p_texture, uint32_t p_flags) override { _queue(&DodazoRuzudu::texture_set_flags, p_texture, p_flags); }
	uint32_t texture_get_flags(RID p_texture) const override { return _queue_ret(&DodazoRuzudu::texture_get_flags, p_texture); }
	Image::Format texture_get_format(RID p_texture) const override { return _queue_ret(&DodazoRuzudu::texture_get_format, p_texture); }
	TextureType texture_get_type(RID p_texture) const override { return _queue_ret(&DodazoRuzudu::texture_get_type, p_texture); }
	uint32_t texture_get_texid(RID p_texture) const override { return _queue_ret(&DodazoRuzudu::texture_get_texid, p_texture); }
	uint32_t texture_get_width(RID p_texture) const override { return _queue_ret(&DodazoRuzudu::texture_get_width, p_texture); }
	uint32_t texture_get_height(RID p_texture) const override { return _queue_ret(&DodazoRuzudu::texture_get_height, p_texture); }
	uint32_t texture_get_depth(RID p_texture) const override { return _queue_ret(&DodazoRuzudu::texture_get_depth, p_texture); }
	void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) override { _queue(&DodazoRuzudu::texture_set_size_override, p_texture, p_width, p_height, p_depth); }
	void texture_set_path(RID p_texture, const String &p_path) override { _queue(&DodazoRuzudu::texture_set_path, p_texture, p_path); }
	String texture_get_path(RID p_texture) const override { return _queue_ret(&DodazoRuzudu::texture_get_path, p_texture); }
	void texture_set_shrink_all_x2_on_set_data(bool p_enable) override { _queue(&DodazoRuzudu::texture_set_shrink_all_x2_on_set_data, p_enable); }
	void texture_set_detect_3d_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) override { _queue(&DodazoRuzudu::texture_set_detect_3d_callback, p_texture, p_callback, p_user_data); }
	void texture_set_detect_srgb_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) override { _queue(&DodazoRuzudu::texture_set_detect_srgb_callback, p_texture, p_callback, p_user_data); }
	void texture_set_detect_normal_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) override { _queue(&DodazoRuzudu::texture_set_detect_normal_callback, p_texture, p_callback, p_user_data); }
	void texture_debug_usage(List<TextureInfo> *p_info_list) override { _queue_wait(&DodazoRuzudu::texture_debug_usage, p_info_list); }
	void textures_keep_original(bool p_enable) override { _queue(&DodazoRuzudu::textures_keep_original, p_enable); }
	void texture_set_proxy(RID p_texture, RID p_proxied_texture) override { _queue(&DodazoRuzudu::texture_set_proxy, p_texture, p_proxied_texture); }
	void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) override { _queue(&DodazoRuzudu::texture_set_force_redraw_if_visible, p_texture, p_enable); }

	// Skies.
	RID sky_create() override { return _pooled_create(POOL_SKY); }
	void sky_set_texture(RID p_sky, RID p_panorama_texture, int p_radiance_size) override { _queue(&DodazoRuzudu::sky_set_texture, p_sky, p_panorama_texture, p_radiance_size); }

	// Shaders.
	RID shader_create() override { return _pooled_create(POOL_SHADER); }
	void shader_set_code(RID p_shader, const String &p_code) override { _queue(&DodazoRuzudu::shader_set_code, p_shader, p_code); }
	String shader_get_code(RID p_shader) const override { return _queue_ret(&DodazoRuzudu::shader_get_code, p_shader); }
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_parameter_list) const override { _queue_wait(&DodazoRuzudu::shader_get_param_list, p_shader, p_parameter_list); }
	void shader_set_default_texture_param(RID p_shader, const StringName &p_parameter_name, RID p_texture) override { _queue(&DodazoRuzudu::shader_set_default_texture_param, p_shader, p_parameter_name, p_texture); }
	RID shader_get_default_texture_param(RID p_shader, const StringName &p_parameter_name) const override { return _queue_ret(&DodazoRuzudu::shader_get_default_texture_param, p_shader, p_parameter_name); }

	// Materials.
	RID material_create() override { return _pooled_create(POOL_MATERIAL); }
	void material_set_shader(RID p_material, RID p_shader) override { _queue(&DodazoRuzudu::material_set_shader, p_material, p_shader); }
	RID material_get_shader(RID p_material) const override { return _queue_ret(&DodazoRuzudu::material_get_shader, p_material); }
	void material_set_param(RID p_material, const StringName &p_parameter_name, const Variant &p_value) override { _queue(&DodazoRuzudu::material_set_param, p_material, p_parameter_name, p_value); }
	Variant material_get_param(RID p_material, const StringName &p_parameter_name) const override { return _queue_ret(&DodazoRuzudu::material_get_param, p_material, p_parameter_name); }
	Variant material_get_param_default(RID p_material, const StringName &p_parameter_name) const override { return _queue_ret(&DodazoRuzudu::material_get_param_default, p_material, p_parameter_name); }
	void material_set_render_priority(RID p_material, int p_priority) override { _queue(&DodazoRuzudu::material_set_render_priority, p_material, p_priority); }
	void material_set_line_width(RID p_material, float p_width) override { _queue(&DodazoRuzudu::material_set_line_width, p_material, p_width); }
	void material_set_next_pass(RID p_material, RID p_next_material) override { _queue(&DodazoRuzudu::material_set_next_pass, p_material, p_next_material); }

	// Meshes.
	RID mesh_create() override { return _pooled_create(POOL_MESH); }
	void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) override { _queue(&DodazoRuzudu::mesh_add_surface, p_mesh, p_format, p_primitive, p_vertex_bytes, p_vertex_count, p_index_bytes, p_index_count, p_bounds, p_blend_shape_bytes, p_bone_bounds); }
	void mesh_set_blend_shape_count(RID p_mesh, int p_count) override { _queue(&DodazoRuzudu::mesh_set_blend_shape_count, p_mesh, p_count); }
	int mesh_get_blend_shape_count(RID p_mesh) const override { return _queue_ret(&DodazoRuzudu::mesh_get_blend_shape_count, p_mesh); }
	void mesh_set_blend_shape_mode(RID p_mesh, BlendShapeMode p_mode) override { _queue(&DodazoRuzudu::mesh_set_blend_shape_mode, p_mesh, p_mode); }
	BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const override { return _queue_ret(&DodazoRuzudu::mesh_get_blend_shape_mode, p_mesh); }
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_byte_offset, const PoolVector<uint8_t> &p_data) override { _queue(&DodazoRuzudu::mesh_surface_update_region, p_mesh, p_surface, p_byte_offset, p_data); }
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override { _queue(&DodazoRuzudu::mesh_surface_set_material, p_mesh, p_surface, p_material); }
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override { return _queue_ret(&DodazoRuzudu::mesh_surface_get_material, p_mesh, p_surface); }
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override { return _queue_ret(&DodazoRuzudu::mesh_surface_get_array_len, p_mesh, p_surface); }
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override { return _queue_ret(&DodazoRuzudu::mesh_surface_get_array_index_len, p_mesh, p_surface); }
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override { return _queue_ret(&DodazoRuzudu::mesh_surface_get_array, p_mesh, p_surface); }
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override { return _queue_ret(&DodazoRuzudu::mesh_surface_get_index_array, p_mesh, p_surface); }
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override { return _queue_ret(&DodazoRuzudu::mesh_surface_get_format, p_mesh, p_surface); }
	PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override { return _queue_ret(&DodazoRuzudu::mesh_surface_get_primitive_type, p_mesh, p_surface); }
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override { return _queue_ret(&DodazoRuzudu::mesh_surface_get_aabb, p_mesh, p_surface); }
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override { return _queue_ret(&DodazoRuzudu::mesh_surface_get_blend_shapes, p_mesh, p_surface); }
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override { return _queue_ret(&DodazoRuzudu::mesh_surface_get_skeleton_aabb, p_mesh, p_surface); }
	void mesh_remove_surface(RID p_mesh, int p_surface) override { _queue(&DodazoRuzudu::mesh_remove_surface, p_mesh, p_surface); }
	int mesh_get_surface_count(RID p_mesh) const override { return _queue_ret(&DodazoRuzudu::mesh_get_surface_count, p_mesh); }
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_bounds) override { _queue(&DodazoRuzudu::mesh_set_custom_aabb, p_mesh, p_bounds); }
	AABB mesh_get_custom_aabb(RID p_mesh) const override { return _queue_ret(&DodazoRuzudu::mesh_get_custom_aabb, p_mesh); }
	void mesh_clear(RID p_mesh) override { _queue(&DodazoRuzudu::mesh_clear, p_mesh); }

	// Multimeshes.
	RID multimesh_create() override { return _pooled_create(POOL_MULTIMESH); }
	void multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format, MultimeshCustomDataFormat p_custom_data_format) override { _queue(&DodazoRuzudu::multimesh_allocate, p_multimesh, p_instances, p_transform_format, p_color_format, p_custom_data_format); }
	int multimesh_get_instance_count(RID p_multimesh) const override { return _queue_ret(&DodazoRuzudu::multimesh_get_instance_count, p_multimesh); }
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override { _queue(&DodazoRuzudu::multimesh_set_mesh, p_multimesh, p_mesh); }
	void multimesh_instance_set_transform(RID p_multimesh, int p_instance, const Transform &p_transform) override { _queue(&DodazoRuzudu::multimesh_instance_set_transform, p_multimesh, p_instance, p_transform); }
	void multimesh_instance_set_transform_2d(RID p_multimesh, int p_instance, const Transform2D &p_transform) override { _queue(&DodazoRuzudu::multimesh_instance_set_transform_2d, p_multimesh, p_instance, p_transform); }
	void multimesh_instance_set_color(RID p_multimesh, int p_instance, const Color &p_color) override { _queue(&DodazoRuzudu::multimesh_instance_set_color, p_multimesh, p_instance, p_color); }
	void multimesh_instance_set_custom_data(RID p_multimesh, int p_instance, const Color &p_custom_data) override { _queue(&DodazoRuzudu::multimesh_instance_set_custom_data, p_multimesh, p_instance, p_custom_data); }
	RID multimesh_get_mesh(RID p_multimesh) const override { return _queue_ret(&DodazoRuzudu::multimesh_get_mesh, p_multimesh); }
	AABB multimesh_get_aabb(RID p_multimesh) const override { return _queue_ret(&DodazoRuzudu::multimesh_get_aabb, p_multimesh); }
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_instance) const override { return _queue_ret(&DodazoRuzudu::multimesh_instance_get_transform, p_multimesh, p_instance); }
	Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_instance) const override { return _queue_ret(&DodazoRuzudu::multimesh_instance_get_transform_2d, p_multimesh, p_instance); }
	Color multimesh_instance_get_color(RID p_multimesh, int p_instance) const override { return _queue_ret(&DodazoRuzudu::multimesh_instance_get_color, p_multimesh, p_instance); }
	Color multimesh_instance_get_custom_data(RID p_multimesh, int p_instance) const override { return _queue_ret(&DodazoRuzudu::multimesh_instance_get_custom_data, p_multimesh, p_instance); }
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) override { _queue(&DodazoRuzudu::multimesh_set_as_bulk_array, p_multimesh, p_data); }
	void multimesh_set_visible_instances(RID p_multimesh, int p_count) override { _queue(&DodazoRuzudu::multimesh_set_visible_instances, p_multimesh, p_count); }
	int multimesh_get_visible_instances(RID p_multimesh) const override { return _queue_ret(&DodazoRuzudu::multimesh_get_visible_instances, p_multimesh); }

	// Immediate geometry.
	RID immediate_create() override { return _pooled_create(POOL_IMMEDIATE); }
	void immediate_begin(RID p_immediate, PrimitiveType p_primitive, RID p_texture) override { _queue(&DodazoRuzudu::immediate_begin, p_immediate, p_primitive, p_texture); }
	void immediate_vertex(RID p_immediate, const Vector3 &p_position) override { _queue(&DodazoRuzudu::immediate_vertex, p_immediate, p_position); }
	void immediate_normal(RID p_immediate, const Vector3 &p_normal) override { _queue(&DodazoRuzudu::immediate_normal, p_immediate, p_normal); }
	void immediate_tangent(RID p_immediate, const Plane &p_tangent) override { _queue(&DodazoRuzudu::immediate_tangent, p_immediate, p_tangent); }
	void immediate_color(RID p_immediate, const Color &p_color) override { _queue(&DodazoRuzudu::immediate_color, p_immediate, p_color); }
	void immediate_uv(RID p_immediate, const Vector2 &p_uv) override { _queue(&DodazoRuzudu::immediate_uv, p_immediate, p_uv); }
	void immediate_uv2(RID p_immediate, const Vector2 &p_uv) override { _queue(&DodazoRuzudu::immediate_uv2, p_immediate, p_uv); }
	void immediate_end(RID p_immediate) override { _queue(&DodazoRuzudu::immediate_end, p_immediate); }
	void immediate_clear(RID p_immediate) override { _queue(&DodazoRuzudu::immediate_clear, p_immediate); }
	void immediate_set_material(RID p_immediate, RID p_material) override { _queue(&DodazoRuzudu::immediate_set_material, p_immediate, p_material); }
	RID immediate_get_material(RID p_immediate) const override { return _queue_ret(&DodazoRuzudu::immediate_get_material, p_immediate); }

	// Skeletons.
	RID skeleton_create() override { return _pooled_create(POOL_SKELETON); }
	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_is_2d) override { _queue(&DodazoRuzudu::skeleton_allocate, p_skeleton, p_bones, p_is_2d); }
	int skeleton_get_bone_count(RID p_skeleton) const override { return _queue_ret(&DodazoRuzudu::skeleton_get_bone_count, p_skeleton); }
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override { _queue(&DodazoRuzudu::skeleton_bone_set_transform, p_skeleton, p_bone, p_transform); }
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const override { return _queue_ret(&DodazoRuzudu::skeleton_bone_get_transform, p_skeleton, p_bone); }
	void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) override { _queue(&DodazoRuzudu::skeleton_bone_set_transform_2d, p_skeleton, p_bone, p_transform); }
	Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const override { return _queue_ret(&DodazoRuzudu::skeleton_bone_get_transform_2d, p_skeleton, p_bone); }
	void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_transform) override { _queue(&DodazoRuzudu::skeleton_set_base_transform_2d, p_skeleton, p_transform); }
	void skeleton_set_world_transform(RID p_skeleton, bool p_enable, const Transform &p_world_transform) override { _queue(&DodazoRuzudu::skeleton_set_world_transform, p_skeleton, p_enable, p_world_transform); }

	// Lights.
	RID directional_light_create() override { return _pooled_create(POOL_DIRECTIONAL_LIGHT); }
	RID omni_light_create() override { return _pooled_create(POOL_OMNI_LIGHT); }
	RID spot_light_create() override { return _pooled_create(POOL_SPOT_LIGHT); }
	void light_set_color(RID p_light, const Color &p_color) override { _queue(&DodazoRuzudu::light_set_color, p_light, p_color); }
	void light_set_param(RID p_light, LightParam p_parameter, float p_value) override { _queue(&DodazoRuzudu::light_set_param, p_light, p_parameter, p_value); }
	void light_set_shadow(RID p_light, bool p_enable) override { _queue(&DodazoRuzudu::light_set_shadow, p_light, p_enable); }
	void light_set_shadow_color(RID p_light, const Color &p_color) override { _queue(&DodazoRuzudu::light_set_shadow_color, p_light, p_color); }
	void light_set_projector(RID p_light, RID p_texture) override { _queue(&DodazoRuzudu::light_set_projector, p_light, p_texture); }
	void light_set_negative(RID p_light, bool p_enable) override { _queue(&DodazoRuzudu::light_set_negative, p_light, p_enable); }
	void light_set_cull_mask(RID p_light, uint32_t p_mask) override { _queue(&DodazoRuzudu::light_set_cull_mask, p_light, p_mask); }
	void light_set_reverse_cull_face_mode(RID p_light, bool p_enable) override { _queue(&DodazoRuzudu::light_set_reverse_cull_face_mode, p_light, p_enable); }
	void light_omni_set_shadow_mode(RID p_light, LightOmniShadowMode p_mode) override { _queue(&DodazoRuzudu::light_omni_set_shadow_mode, p_light, p_mode); }
	void light_omni_set_shadow_detail(RID p_light, LightOmniShadowDetail p_detail) override { _queue(&DodazoRuzudu::light_omni_set_shadow_detail, p_light, p_detail); }
	void light_directional_set_shadow_mode(RID p_light, LightDirectionalShadowMode p_mode) override { _queue(&DodazoRuzudu::light_directional_set_shadow_mode, p_light, p_mode); }
	void light_directional_set_blend_splits(RID p_light, bool p_enable) override { _queue(&DodazoRuzudu::light_directional_set_blend_splits, p_light, p_enable); }
	void light_directional_set_shadow_depth_range_mode(RID p_light, LightDirectionalShadowDepthRangeMode p_mode) override { _queue(&DodazoRuzudu::light_directional_set_shadow_depth_range_mode, p_light, p_mode); }

	// Reflection probes.
	RID reflection_probe_create() override { return _pooled_create(POOL_REFLECTION_PROBE); }
	void reflection_probe_set_update_mode(RID p_probe, ReflectionProbeUpdateMode p_mode) override { _queue(&DodazoRuzudu::reflection_probe_set_update_mode, p_probe, p_mode); }
	void reflection_probe_set_intensity(RID p_probe, float p_intensity) override { _queue(&DodazoRuzudu::reflection_probe_set_intensity, p_probe, p_intensity); }
	void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) override { _queue(&DodazoRuzudu::reflection_probe_set_interior_ambient, p_probe, p_color); }
	void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) override { _queue(&DodazoRuzudu::reflection_probe_set_interior_ambient_energy, p_probe, p_energy); }
	void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contribution) override { _queue(&DodazoRuzudu::reflection_probe_set_interior_ambient_probe_contribution, p_probe, p_contribution); }
	void reflection_probe_set_max_distance(RID p_probe, float p_distance) override { _queue(&DodazoRuzudu::reflection_probe_set_max_distance, p_probe, p_distance); }
	void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) override { _queue(&DodazoRuzudu::reflection_probe_set_extents, p_probe, p_extents); }
	void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) override { _queue(&DodazoRuzudu::reflection_probe_set_origin_offset, p_probe, p_offset); }
	void reflection_probe_set_as_interior(RID p_probe, bool p_enable) override { _queue(&DodazoRuzudu::reflection_probe_set_as_interior, p_probe, p_enable); }
	void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) override { _queue(&DodazoRuzudu::reflection_probe_set_enable_box_projection, p_probe, p_enable); }
	void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) override { _queue(&DodazoRuzudu::reflection_probe_set_enable_shadows, p_probe, p_enable); }
	void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_mask) override { _queue(&DodazoRuzudu::reflection_probe_set_cull_mask, p_probe, p_mask); }
	void reflection_probe_set_resolution(RID p_probe, int p_resolution) override { _queue(&DodazoRuzudu::reflection_probe_set_resolution, p_probe, p_resolution); }

	// GI probes.
	RID gi_probe_create() override { return _pooled_create(POOL_GI_PROBE); }
	void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) override { _queue(&DodazoRuzudu::gi_probe_set_bounds, p_probe, p_bounds); }
	AABB gi_probe_get_bounds(RID p_probe) const override { return _queue_ret(&DodazoRuzudu::gi_probe_get_bounds, p_probe); }
	void gi_probe_set_cell_size(RID p_probe, float p_size) override { _queue(&DodazoRuzudu::gi_probe_set_cell_size, p_probe, p_size); }
	float gi_probe_get_cell_size(RID p_probe) const override { return _queue_ret(&DodazoRuzudu::gi_probe_get_cell_size, p_probe); }
	void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_transform) override { _queue(&DodazoRuzudu::gi_probe_set_to_cell_xform, p_probe, p_transform); }
	Transform gi_probe_get_to_cell_xform(RID p_probe) const override { return _queue_ret(&DodazoRuzudu::gi_probe_get_to_cell_xform, p_probe); }
	void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) override { _queue(&DodazoRuzudu::gi_probe_set_dynamic_data, p_probe, p_data); }
	PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const override { return _queue_ret(&DodazoRuzudu::gi_probe_get_dynamic_data, p_probe); }
	void gi_probe_set_dynamic_range(RID p_probe, int p_range) override { _queue(&DodazoRuzudu::gi_probe_set_dynamic_range, p_probe, p_range); }
	int gi_probe_get_dynamic_range(RID p_probe) const override { return _queue_ret(&DodazoRuzudu::gi_probe_get_dynamic_range, p_probe); }
	void gi_probe_set_energy(RID p_probe, float p_energy) override { _queue(&DodazoRuzudu::gi_probe_set_energy, p_probe, p_energy); }
	float gi_probe_get_energy(RID p_probe) const override { return _queue_ret(&DodazoRuzudu::gi_probe_get_energy, p_probe); }
	void gi_probe_set_bias(RID p_probe, float p_bias) override { _queue(&DodazoRuzudu::gi_probe_set_bias, p_probe, p_bias); }
	float gi_probe_get_bias(RID p_probe) const override { return _queue_ret(&DodazoRuzudu::gi_probe_get_bias, p_probe); }
	void gi_probe_set_normal_bias(RID p_probe, float p_bias) override { _queue(&DodazoRuzudu::gi_probe_set_normal_bias, p_probe, p_bias); }
	float gi_probe_get_normal_bias(RID p_probe) const override { return _queue_ret(&DodazoRuzudu::gi_probe_get_normal_bias, p_probe); }
	void gi_probe_set_propagation(RID p_probe, float p_propagation) override { _queue(&DodazoRuzudu::gi_probe_set_propagation, p_probe, p_propagation); }
	float gi_probe_get_propagation(RID p_probe) const override { return _queue_ret(&DodazoRuzudu::gi_probe_get_propagation, p_probe); }
	void gi_probe_set_interior(RID p_probe, bool p_enable) override { _queue(&DodazoRuzudu::gi_probe_set_interior, p_probe, p_enable); }
	bool gi_probe_is_interior(RID p_probe) const override { return _queue_ret(&DodazoRuzudu::gi_probe_is_interior, p_probe); }
	void gi_probe_set_compress(RID p_probe, bool p_enable) override { _queue(&DodazoRuzudu::gi_probe_set_compress, p_probe, p_enable); }
	bool gi_probe_is_compressed(RID p_probe) const override { return _queue_ret(&DodazoRuzudu::gi_probe_is_compressed, p_probe); }

	// Lightmap captures.
	RID lightmap_capture_create() override { return _pooled_create(POOL_LIGHTMAP_CAPTURE); }
	void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) override { _queue(&DodazoRuzudu::lightmap_capture_set_bounds, p_capture, p_bounds); }
	AABB lightmap_capture_get_bounds(RID p_capture) const override { return _queue_ret(&DodazoRuzudu::lightmap_capture_get_bounds, p_capture); }
	void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) override { _queue(&DodazoRuzudu::lightmap_capture_set_octree, p_capture, p_octree); }
	void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_transform) override { _queue(&DodazoRuzudu::lightmap_capture_set_octree_cell_transform, p_capture, p_transform); }
	Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const override { return _queue_ret(&DodazoRuzudu::lightmap_capture_get_octree_cell_transform, p_capture); }
	void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdivision) override { _queue(&DodazoRuzudu::lightmap_capture_set_octree_cell_subdiv, p_capture, p_subdivision); }
	int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const override { return _queue_ret(&DodazoRuzudu::lightmap_capture_get_octree_cell_subdiv, p_capture); }
	PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const override { return _queue_ret(&DodazoRuzudu::lightmap_capture_get_octree, p_capture); }
	void lightmap_capture_set_energy(RID p_capture, float p_energy) override { _queue(&DodazoRuzudu::lightmap_capture_set_energy, p_capture, p_energy); }
	float lightmap_capture_get_energy(RID p_capture) const override { return _queue_ret(&DodazoRuzudu::lightmap_capture_get_energy, p_capture); }

	// Particles.
	RID particles_create() override { return _pooled_create(POOL_PARTICLES); }
	void particles_set_emitting(RID p_particles, bool p_enable) override { _queue(&DodazoRuzudu::particles_set_emitting, p_particles, p_enable); }
	bool particles_get_emitting(RID p_particles) override { return _queue_ret(&DodazoRuzudu::particles_get_emitting, p_particles); }
	void particles_set_amount(RID p_particles, int p_amount) override { _queue(&DodazoRuzudu::particles_set_amount, p_particles, p_amount); }
	void particles_set_lifetime(RID p_particles, float p_seconds) override { _queue(&DodazoRuzudu::particles_set_lifetime, p_particles, p_seconds); }
	void particles_set_one_shot(RID p_particles, bool p_enable) override { _queue(&DodazoRuzudu::particles_set_one_shot, p_particles, p_enable); }
	void particles_set_pre_process_time(RID p_particles, float p_seconds) override { _queue(&DodazoRuzudu::particles_set_pre_process_time, p_particles, p_seconds); }
	void particles_set_explosiveness_ratio(RID p_particles, float p_ratio) override { _queue(&DodazoRuzudu::particles_set_explosiveness_ratio, p_particles, p_ratio); }
	void particles_set_randomness_ratio(RID p_particles, float p_ratio) override { _queue(&DodazoRuzudu::particles_set_randomness_ratio, p_particles, p_ratio); }
	void particles_set_custom_aabb(RID p_particles, const AABB &p_bounds) override { _queue(&DodazoRuzudu::particles_set_custom_aabb, p_particles, p_bounds); }
	void particles_set_speed_scale(RID p_particles, float p_scale) override { _queue(&DodazoRuzudu::particles_set_speed_scale, p_particles, p_scale); }
	void particles_set_use_local_coordinates(RID p_particles, bool p_enable) override { _queue(&DodazoRuzudu::particles_set_use_local_coordinates, p_particles, p_enable); }
	void particles_set_process_material(RID p_particles, RID p_material) override { _queue(&DodazoRuzudu::particles_set_process_material, p_particles, p_material); }
	void particles_set_fixed_fps(RID p_particles, int p_fps) override { _queue(&DodazoRuzudu::particles_set_fixed_fps, p_particles, p_fps); }
	void particles_set_fractional_delta(RID p_particles, bool p_enable) override { _queue(&DodazoRuzudu::particles_set_fractional_delta, p_particles, p_enable); }
	void particles_restart(RID p_particles) override { _queue(&DodazoRuzudu::particles_restart, p_particles); }
	void particles_set_draw_order(RID p_particles, ParticlesDrawOrder p_order) override { _queue(&DodazoRuzudu::particles_set_draw_order, p_particles, p_order); }
	void particles_set_draw_passes(RID p_particles, int p_count) override { _queue(&DodazoRuzudu::particles_set_draw_passes, p_particles, p_count); }
	void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) override { _queue(&DodazoRuzudu::particles_set_draw_pass_mesh, p_particles, p_pass, p_mesh); }
	AABB particles_get_current_aabb(RID p_particles) override { return _queue_ret(&DodazoRuzudu::particles_get_current_aabb, p_particles); }
	void particles_set_emission_transform(RID p_particles, const Transform &p_transform) override { _queue(&DodazoRuzudu::particles_set_emission_transform, p_particles, p_transform); }

	// Cameras.
	RID camera_create() override { return _pooled_create(POOL_CAMERA); }
	void camera_set_perspective(RID p_camera, float p_field_of_view, float p_near, float p_far) override { _queue(&DodazoRuzudu::camera_set_perspective, p_camera, p_field_of_view, p_near, p_far); }
	void camera_set_orthogonal(RID p_camera, float p_size, float p_near, float p_far) override { _queue(&DodazoRuzudu::camera_set_orthogonal, p_camera, p_size, p_near, p_far); }
	void camera_set_transform(RID p_camera, const Transform &p_transform) override { _queue(&DodazoRuzudu::camera_set_transform, p_camera, p_transform); }
	void camera_set_cull_mask(RID p_camera, uint32_t p_mask) override { _queue(&DodazoRuzudu::camera_set_cull_mask, p_camera, p_mask); }
	void camera_set_environment(RID p_camera, RID p_environment) override { _queue(&DodazoRuzudu::camera_set_environment, p_camera, p_environment); }
	void camera_set_use_vertical_aspect(RID p_camera, bool p_enable) override { _queue(&DodazoRuzudu::camera_set_use_vertical_aspect, p_camera, p_enable); }

	// Viewports.
	RID viewport_create() override { return _pooled_create(POOL_VIEWPORT); }
	void viewport_set_use_arvr(RID p_viewport, bool p_enable) override { _queue(&DodazoRuzudu::viewport_set_use_arvr, p_viewport, p_enable); }
	void viewport_set_size(RID p_viewport, int p_width, int p_height) override { _queue(&DodazoRuzudu::viewport_set_size, p_viewport, p_width, p_height); }
	void viewport_set_active(RID p_viewport, bool p_enable) override { _queue(&DodazoRuzudu::viewport_set_active, p_viewport, p_enable); }
	void viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport) override { _queue(&DodazoRuzudu::viewport_set_parent_viewport, p_viewport, p_parent_viewport); }
	void viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen) override { _queue(&DodazoRuzudu::viewport_attach_to_screen, p_viewport, p_rect, p_screen); }
	void viewport_detach(RID p_viewport) override { _queue(&DodazoRuzudu::viewport_detach, p_viewport); }
	void viewport_set_update_mode(RID p_viewport, ViewportUpdateMode p_mode) override { _queue(&DodazoRuzudu::viewport_set_update_mode, p_viewport, p_mode); }
	void viewport_set_vflip(RID p_viewport, bool p_enable) override { _queue(&DodazoRuzudu::viewport_set_vflip, p_viewport, p_enable); }
	void viewport_set_clear_mode(RID p_viewport, ViewportClearMode p_mode) override { _queue(&DodazoRuzudu::viewport_set_clear_mode, p_viewport, p_mode); }
	RID viewport_get_texture(RID p_viewport) const override { return _queue_ret(&DodazoRuzudu::viewport_get_texture, p_viewport); }
	void viewport_set_hide_scenario(RID p_viewport, bool p_enable) override { _queue(&DodazoRuzudu::viewport_set_hide_scenario, p_viewport, p_enable); }
	void viewport_set_hide_canvas(RID p_viewport, bool p_enable) override { _queue(&DodazoRuzudu::viewport_set_hide_canvas, p_viewport, p_enable); }
	void viewport_set_disable_environment(RID p_viewport, bool p_enable) override { _queue(&DodazoRuzudu::viewport_set_disable_environment, p_viewport, p_enable); }
	void viewport_set_disable_3d(RID p_viewport, bool p_enable) override { _queue(&DodazoRuzudu::viewport_set_disable_3d, p_viewport, p_enable); }
	void viewport_set_keep_3d_linear(RID p_viewport, bool p_enable) override { _queue(&DodazoRuzudu::viewport_set_keep_3d_linear, p_viewport, p_enable); }
	void viewport_attach_camera(RID p_viewport, RID p_camera) override { _queue(&DodazoRuzudu::viewport_attach_camera, p_viewport, p_camera); }
	void viewport_set_scenario(RID p_viewport, RID p_scenario) override { _queue(&DodazoRuzudu::viewport_set_scenario, p_viewport, p_scenario); }
	void viewport_attach_canvas(RID p_viewport, RID p_canvas) override { _queue(&DodazoRuzudu::viewport_attach_canvas, p_viewport, p_canvas); }
	void viewport_remove_canvas(RID p_viewport, RID p_canvas) override { _queue(&DodazoRuzudu::viewport_remove_canvas, p_viewport, p_canvas); }
	void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_transform) override { _queue(&DodazoRuzudu::viewport_set_canvas_transform, p_viewport, p_canvas, p_transform); }
	void viewport_set_transparent_background(RID p_viewport, bool p_enable) override { _queue(&DodazoRuzudu::viewport_set_transparent_background, p_viewport, p_enable); }
	void viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform) override { _queue(&DodazoRuzudu::viewport_set_global_canvas_transform, p_viewport, p_transform); }
	void viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer) override { _queue(&DodazoRuzudu::viewport_set_canvas_stacking, p_viewport, p_canvas, p_layer, p_sublayer); }
	void viewport_set_shadow_atlas_size(RID p_viewport, int p_size) override { _queue(&DodazoRuzudu::viewport_set_shadow_atlas_size, p_viewport, p_size); }
	void viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdivision) override { _queue(&DodazoRuzudu::viewport_set_shadow_atlas_quadrant_subdivision, p_viewport, p_quadrant, p_subdivision); }
	void viewport_set_msaa(RID p_viewport, ViewportMSAA p_msaa) override { _queue(&DodazoRuzudu::viewport_set_msaa, p_viewport, p_msaa); }
	void viewport_set_hdr(RID p_viewport, bool p_enable) override { _queue(&DodazoRuzudu::viewport_set_hdr, p_viewport, p_enable); }
	void viewport_set_usage(RID p_viewport, ViewportUsage p_usage) override { _queue(&DodazoRuzudu::viewport_set_usage, p_viewport, p_usage); }
	int viewport_get_render_info(RID p_viewport, ViewportRenderInfo p_info) override { return wrapped_server->viewport_get_render_info(p_viewport, p_info); }
	void viewport_set_debug_draw(RID p_viewport, ViewportDebugDraw p_mode) override { _queue(&DodazoRuzudu::viewport_set_debug_draw, p_viewport, p_mode); }

	// Environments.
	RID environment_create() override { return _pooled_create(POOL_ENVIRONMENT); }
	void environment_set_background(RID p_environment, EnvironmentBG p_mode) override { _queue(&DodazoRuzudu::environment_set_background, p_environment, p_mode); }
	void environment_set_sky(RID p_environment, RID p_sky) override { _queue(&DodazoRuzudu::environment_set_sky, p_environment, p_sky); }
	void environment_set_sky_custom_fov(RID p_environment, float p_field_of_view) override { _queue(&DodazoRuzudu::environment_set_sky_custom_fov, p_environment, p_field_of_view); }
	void environment_set_sky_orientation(RID p_environment, const Basis &p_orientation) override { _queue(&DodazoRuzudu::environment_set_sky_orientation, p_environment, p_orientation); }
	void environment_set_bg_color(RID p_environment, const Color &p_color) override { _queue(&DodazoRuzudu::environment_set_bg_color, p_environment, p_color); }
	void environment_set_bg_energy(RID p_environment, float p_energy) override { _queue(&DodazoRuzudu::environment_set_bg_energy, p_environment, p_energy); }
	void environment_set_canvas_max_layer(RID p_environment, int p_max_layer) override { _queue(&DodazoRuzudu::environment_set_canvas_max_layer, p_environment, p_max_layer); }
	void environment_set_ambient_light(RID p_environment, const Color &p_color, float p_energy, float p_sky_contribution) override { _queue(&DodazoRuzudu::environment_set_ambient_light, p_environment, p_color, p_energy, p_sky_contribution); }
	void environment_set_dof_blur_near(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, EnvironmentDOFBlurQuality p_quality) override { _queue(&DodazoRuzudu::environment_set_dof_blur_near, p_environment, p_enable, p_distance, p_transition, p_amount, p_quality); }
	void environment_set_dof_blur_far(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, EnvironmentDOFBlurQuality p_quality) override { _queue(&DodazoRuzudu::environment_set_dof_blur_far, p_environment, p_enable, p_distance, p_transition, p_amount, p_quality); }
	void environment_set_glow(RID p_environment, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) override { _queue(&DodazoRuzudu::environment_set_glow, p_environment, p_enable, p_level_flags, p_intensity, p_strength, p_bloom_threshold, p_blend_mode, p_hdr_bleed_threshold, p_hdr_bleed_scale, p_hdr_luminance_cap, p_bicubic_upscale); }
	void environment_set_tonemap(RID p_environment, EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_minimum_luminance, float p_maximum_luminance, float p_auto_exposure_speed, float p_auto_exposure_grey) override { _queue(&DodazoRuzudu::environment_set_tonemap, p_environment, p_tone_mapper, p_exposure, p_white, p_auto_exposure, p_minimum_luminance, p_maximum_luminance, p_auto_exposure_speed, p_auto_exposure_grey); }
	void environment_set_adjustment(RID p_environment, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_color_correction_texture) override { _queue(&DodazoRuzudu::environment_set_adjustment, p_environment, p_enable, p_brightness, p_contrast, p_saturation, p_color_correction_texture); }
	void environment_set_ssr(RID p_environment, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) override { _queue(&DodazoRuzudu::environment_set_ssr, p_environment, p_enable, p_max_steps, p_fade_in, p_fade_out, p_depth_tolerance, p_roughness); }
	void environment_set_ssao(RID p_environment, bool p_enable, float p_radius, float p_intensity, float p_second_radius, float p_second_intensity, float p_bias, float p_direct_light_affect, float p_ao_channel_affect, const Color &p_color, EnvironmentSSAOQuality p_quality, EnvironmentSSAOBlur p_blur, float p_edge_sharpness) override { _queue(&DodazoRuzudu::environment_set_ssao, p_environment, p_enable, p_radius, p_intensity, p_second_radius, p_second_intensity, p_bias, p_direct_light_affect, p_ao_channel_affect, p_color, p_quality, p_blur, p_edge_sharpness); }
	void environment_set_fog(RID p_environment, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) override { _queue(&DodazoRuzudu::environment_set_fog, p_environment, p_enable, p_color, p_sun_color, p_sun_amount); }
	void environment_set_fog_depth(RID p_environment, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit_enable, float p_transmit_curve) override { _queue(&DodazoRuzudu::environment_set_fog_depth, p_environment, p_enable, p_depth_begin, p_depth_end, p_depth_curve, p_transmit_enable, p_transmit_curve); }
	void environment_set_fog_height(RID p_environment, bool p_enable, float p_minimum_height, float p_maximum_height, float p_height_curve) override { _queue(&DodazoRuzudu::environment_set_fog_height, p_environment, p_enable, p_minimum_height, p_maximum_height, p_height_curve); }

	// Scenarios.
	RID scenario_create() override { return _pooled_create(POOL_SCENARIO); }
	void scenario_set_debug(RID p_scenario, ScenarioDebugMode p_mode) override { _queue(&DodazoRuzudu::scenario_set_debug, p_scenario, p_mode); }
	void scenario_set_environment(RID p_scenario, RID p_environment) override { _queue(&DodazoRuzudu::scenario_set_environment, p_scenario, p_environment); }
	void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdivision) override { _queue(&DodazoRuzudu::scenario_set_reflection_atlas_size, p_scenario, p_size, p_subdivision); }
	void scenario_set_fallback_environment(RID p_scenario, RID p_environment) override { _queue(&DodazoRuzudu::scenario_set_fallback_environment, p_scenario, p_environment); }

	// Instances, culling queries and geometry settings.
	RID instance_create() override { return _pooled_create(POOL_INSTANCE); }
	void instance_set_base(RID p_instance, RID p_base) override { _queue(&DodazoRuzudu::instance_set_base, p_instance, p_base); }
	void instance_set_scenario(RID p_instance, RID p_scenario) override { _queue(&DodazoRuzudu::instance_set_scenario, p_instance, p_scenario); }
	void instance_set_layer_mask(RID p_instance, uint32_t p_mask) override { _queue(&DodazoRuzudu::instance_set_layer_mask, p_instance, p_mask); }
	void instance_set_transform(RID p_instance, const Transform &p_transform) override { _queue(&DodazoRuzudu::instance_set_transform, p_instance, p_transform); }
	void instance_attach_object_instance_id(RID p_instance, uint64_t p_object_id) override { _queue(&DodazoRuzudu::instance_attach_object_instance_id, p_instance, p_object_id); }
	void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) override { _queue(&DodazoRuzudu::instance_set_blend_shape_weight, p_instance, p_shape, p_weight); }
	void instance_set_surface_material(RID p_instance, int p_surface, RID p_material) override { _queue(&DodazoRuzudu::instance_set_surface_material, p_instance, p_surface, p_material); }
	void instance_set_visible(RID p_instance, bool p_visible) override { _queue(&DodazoRuzudu::instance_set_visible, p_instance, p_visible); }
	void instance_set_use_lightmap(RID p_instance, RID p_lightmap_capture_instance, RID p_lightmap_texture) override { _queue(&DodazoRuzudu::instance_set_use_lightmap, p_instance, p_lightmap_capture_instance, p_lightmap_texture); }
	void instance_set_custom_aabb(RID p_instance, const AABB &p_bounds) override { _queue(&DodazoRuzudu::instance_set_custom_aabb, p_instance, p_bounds); }
	void instance_attach_skeleton(RID p_instance, RID p_skeleton) override { _queue(&DodazoRuzudu::instance_attach_skeleton, p_instance, p_skeleton); }
	void instance_set_exterior(RID p_instance, bool p_enable) override { _queue(&DodazoRuzudu::instance_set_exterior, p_instance, p_enable); }
	void instance_set_extra_visibility_margin(RID p_instance, float p_margin) override { _queue(&DodazoRuzudu::instance_set_extra_visibility_margin, p_instance, p_margin); }
	Vector<uint64_t> instances_cull_aabb(const AABB &p_box, RID p_scenario) const override { return _queue_ret(&DodazoRuzudu::instances_cull_aabb, p_box, p_scenario); }
	Vector<uint64_t> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const override { return _queue_ret(&DodazoRuzudu::instances_cull_ray, p_from, p_to, p_scenario); }
	Vector<uint64_t> instances_cull_convex(const Vector<Plane> &p_planes, RID p_scenario) const override { return _queue_ret(&DodazoRuzudu::instances_cull_convex, p_planes, p_scenario); }
	void instance_geometry_set_flag(RID p_instance, InstanceFlags p_flag, bool p_enable) override { _queue(&DodazoRuzudu::instance_geometry_set_flag, p_instance, p_flag, p_enable); }
	void instance_geometry_set_cast_shadows_setting(RID p_instance, ShadowCastingSetting p_setting) override { _queue(&DodazoRuzudu::instance_geometry_set_cast_shadows_setting, p_instance, p_setting); }
	void instance_geometry_set_material_override(RID p_instance, RID p_material) override { _queue(&DodazoRuzudu::instance_geometry_set_material_override, p_instance, p_material); }
	void instance_geometry_set_draw_range(RID p_instance, float p_minimum_distance, float p_maximum_distance, float p_minimum_margin, float p_maximum_margin) override { _queue(&DodazoRuzudu::instance_geometry_set_draw_range, p_instance, p_minimum_distance, p_maximum_distance, p_minimum_margin, p_maximum_margin); }
	void instance_geometry_set_as_instance_lod(RID p_instance, RID p_level_of_detail_owner) override { _queue(&DodazoRuzudu::instance_geometry_set_as_instance_lod, p_instance, p_level_of_detail_owner); }

	// Canvases.
	RID canvas_create() override { return _pooled_create(POOL_CANVAS); }
	void canvas_set_item_mirroring(RID p_canvas, RID p_item, const Vector2 &p_mirroring) override { _queue(&DodazoRuzudu::canvas_set_item_mirroring, p_canvas, p_item, p_mirroring); }
	void canvas_set_modulate(RID p_canvas, const Color &p_color) override { _queue(&DodazoRuzudu::canvas_set_modulate, p_canvas, p_color); }

	// Canvas items.
	RID canvas_item_create() override { return _pooled_create(POOL_CANVAS_ITEM); }
	void canvas_item_set_parent(RID p_item, RID p_parent) override { _queue(&DodazoRuzudu::canvas_item_set_parent, p_item, p_parent); }
	void canvas_item_set_visible(RID p_item, bool p_visible) override { _queue(&DodazoRuzudu::canvas_item_set_visible, p_item, p_visible); }
	void canvas_item_set_light_mask(RID p_item, int p_mask) override { _queue(&DodazoRuzudu::canvas_item_set_light_mask, p_item, p_mask); }
	void canvas_item_set_update_when_visible(RID p_item, bool p_enable) override { _queue(&DodazoRuzudu::canvas_item_set_update_when_visible, p_item, p_enable); }
	void canvas_item_set_transform(RID p_item, const Transform2D &p_transform) override { _queue(&DodazoRuzudu::canvas_item_set_transform, p_item, p_transform); }
	void canvas_item_set_clip(RID p_item, bool p_enable) override { _queue(&DodazoRuzudu::canvas_item_set_clip, p_item, p_enable); }
	void canvas_item_set_distance_field_mode(RID p_item, bool p_enable) override { _queue(&DodazoRuzudu::canvas_item_set_distance_field_mode, p_item, p_enable); }
	void canvas_item_set_custom_rect(RID p_item, bool p_enable, const Rect2 &p_rect) override { _queue(&DodazoRuzudu::canvas_item_set_custom_rect, p_item, p_enable, p_rect); }
	void canvas_item_set_modulate(RID p_item, const Color &p_color) override { _queue(&DodazoRuzudu::canvas_item_set_modulate, p_item, p_color); }
	void canvas_item_set_self_modulate(RID p_item, const Color &p_color) override { _queue(&DodazoRuzudu::canvas_item_set_self_modulate, p_item, p_color); }
	void canvas_item_set_draw_behind_parent(RID p_item, bool p_enable) override { _queue(&DodazoRuzudu::canvas_item_set_draw_behind_parent, p_item, p_enable); }
	void canvas_item_add_line(RID p_item, const Vector2 &p_from, const Vector2 &p_to, const Color &p_color, float p_width, bool p_antialiased) override { _queue(&DodazoRuzudu::canvas_item_add_line, p_item, p_from, p_to, p_color, p_width, p_antialiased); }
	void canvas_item_add_polyline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) override { _queue(&DodazoRuzudu::canvas_item_add_polyline, p_item, p_points, p_colors, p_width, p_antialiased); }
	void canvas_item_add_multiline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) override { _queue(&DodazoRuzudu::canvas_item_add_multiline, p_item, p_points, p_colors, p_width, p_antialiased); }
	void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) override { _queue(&DodazoRuzudu::canvas_item_add_rect, p_item, p_rect, p_color); }
	void canvas_item_add_circle(RID p_item, const Vector2 &p_center, float p_radius, const Color &p_color) override { _queue(&DodazoRuzudu::canvas_item_add_circle, p_item, p_center, p_radius, p_color); }
	void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) override { _queue(&DodazoRuzudu::canvas_item_add_texture_rect, p_item, p_rect, p_texture, p_tile, p_modulate, p_transpose, p_normal_map); }
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_source_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) override { _queue(&DodazoRuzudu::canvas_item_add_texture_rect_region, p_item, p_rect, p_texture, p_source_rect, p_modulate, p_transpose, p_normal_map, p_clip_uv); }
	void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source_rect, RID p_texture, const Vector2 &p_top_left_margin, const Vector2 &p_bottom_right_margin, NinePatchAxisMode p_x_axis_mode, NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) override { _queue(&DodazoRuzudu::canvas_item_add_nine_patch, p_item, p_rect, p_source_rect, p_texture, p_top_left_margin, p_bottom_right_margin, p_x_axis_mode, p_y_axis_mode, p_draw_center, p_modulate, p_normal_map); }
	void canvas_item_add_primitive(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width, RID p_normal_map) override { _queue(&DodazoRuzudu::canvas_item_add_primitive, p_item, p_points, p_colors, p_uvs, p_texture, p_width, p_normal_map); }
	void canvas_item_add_polygon(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased) override { _queue(&DodazoRuzudu::canvas_item_add_polygon, p_item, p_points, p_colors, p_uvs, p_texture, p_normal_map, p_antialiased); }
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map) override { _queue(&DodazoRuzudu::canvas_item_add_triangle_array, p_item, p_indices, p_points, p_colors, p_uvs, p_bones, p_weights, p_texture, p_count, p_normal_map); }
	void canvas_item_add_mesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map) override { _queue(&DodazoRuzudu::canvas_item_add_mesh, p_item, p_mesh, p_texture, p_normal_map); }
	void canvas_item_add_multimesh(RID p_item, RID p_multimesh, RID p_texture, RID p_normal_map) override { _queue(&DodazoRuzudu::canvas_item_add_multimesh, p_item, p_multimesh, p_texture, p_normal_map); }
	void canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map) override { _queue(&DodazoRuzudu::canvas_item_add_particles, p_item, p_particles, p_texture, p_normal_map); }
	void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) override { _queue(&DodazoRuzudu::canvas_item_add_set_transform, p_item, p_transform); }
	void canvas_item_add_clip_ignore(RID p_item, bool p_ignore) override { _queue(&DodazoRuzudu::canvas_item_add_clip_ignore, p_item, p_ignore); }
	void canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) override { _queue(&DodazoRuzudu::canvas_item_set_sort_children_by_y, p_item, p_enable); }
	void canvas_item_set_z_index(RID p_item, int p_z) override { _queue(&DodazoRuzudu::canvas_item_set_z_index, p_item, p_z); }
	void canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) override { _queue(&DodazoRuzudu::canvas_item_set_z_as_relative_to_parent, p_item, p_enable); }
	void canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) override { _queue(&DodazoRuzudu::canvas_item_set_copy_to_backbuffer, p_item, p_enable, p_rect); }
	void canvas_item_attach_skeleton(RID p_item, RID p_skeleton) override { _queue(&DodazoRuzudu::canvas_item_attach_skeleton, p_item, p_skeleton); }
	void canvas_item_clear(RID p_item) override { _queue(&DodazoRuzudu::canvas_item_clear, p_item); }
	void canvas_item_set_draw_index(RID p_item, int p_index) override { _queue(&DodazoRuzudu::canvas_item_set_draw_index, p_item, p_index); }
	void canvas_item_set_material(RID p_item, RID p_material) override { _queue(&DodazoRuzudu::canvas_item_set_material, p_item, p_material); }
	void canvas_item_set_use_parent_material(RID p_item, bool p_enable) override { _queue(&DodazoRuzudu::canvas_item_set_use_parent_material, p_item, p_enable); }

	// Canvas lights.
	RID canvas_light_create() override { return _queue_ret(&DodazoRuzudu::canvas_light_create); }
	void canvas_light_attach_to_canvas(RID p_light, RID p_canvas) override { _queue(&DodazoRuzudu::canvas_light_attach_to_canvas, p_light, p_canvas); }
	void canvas_light_set_enabled(RID p_light, bool p_enable) override { _queue(&DodazoRuzudu::canvas_light_set_enabled, p_light, p_enable); }
	void canvas_light_set_scale(RID p_light, float p_scale) override { _queue(&DodazoRuzudu::canvas_light_set_scale, p_light, p_scale); }
	void canvas_light_set_transform(RID p_light, const Transform2D &p_transform) override { _queue(&DodazoRuzudu::canvas_light_set_transform, p_light, p_transform); }
	void canvas_light_set_texture(RID p_light, RID p_texture) override { _queue(&DodazoRuzudu::canvas_light_set_texture, p_light, p_texture); }
	void canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) override { _queue(&DodazoRuzudu::canvas_light_set_texture_offset, p_light, p_offset); }
	void canvas_light_set_color(RID p_light, const Color &p_color) override { _queue(&DodazoRuzudu::canvas_light_set_color, p_light, p_color); }
	void canvas_light_set_height(RID p_light, float p_height) override { _queue(&DodazoRuzudu::canvas_light_set_height, p_light, p_height); }
	void canvas_light_set_energy(RID p_light, float p_energy) override { _queue(&DodazoRuzudu::canvas_light_set_energy, p_light, p_energy); }
	void canvas_light_set_z_range(RID p_light, int p_minimum_z, int p_maximum_z) override { _queue(&DodazoRuzudu::canvas_light_set_z_range, p_light, p_minimum_z, p_maximum_z); }
	void canvas_light_set_layer_range(RID p_light, int p_minimum_layer, int p_maximum_layer) override { _queue(&DodazoRuzudu::canvas_light_set_layer_range, p_light, p_minimum_layer, p_maximum_layer); }
	void canvas_light_set_item_cull_mask(RID p_light, int p_mask) override { _queue(&DodazoRuzudu::canvas_light_set_item_cull_mask, p_light, p_mask); }
	void canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask) override { _queue(&DodazoRuzudu::canvas_light_set_item_shadow_cull_mask, p_light, p_mask); }
	void canvas_light_set_mode(RID p_light, CanvasLightMode p_mode) override { _queue(&DodazoRuzudu::canvas_light_set_mode, p_light, p_mode); }
	void canvas_light_set_shadow_enabled(RID p_light, bool p_enable) override { _queue(&DodazoRuzudu::canvas_light_set_shadow_enabled, p_light, p_enable); }
	void canvas_light_set_shadow_buffer_size(RID p_light, int p_size) override { _queue(&DodazoRuzudu::canvas_light_set_shadow_buffer_size, p_light, p_size); }
	void canvas_light_set_shadow_gradient_length(RID p_light, float p_length) override { _queue(&DodazoRuzudu::canvas_light_set_shadow_gradient_length, p_light, p_length); }
	void canvas_light_set_shadow_filter(RID p_light, CanvasLightShadowFilter p_filter) override { _queue(&DodazoRuzudu::canvas_light_set_shadow_filter, p_light, p_filter); }
	void canvas_light_set_shadow_color(RID p_light, const Color &p_color) override { _queue(&DodazoRuzudu::canvas_light_set_shadow_color, p_light, p_color); }
	void canvas_light_set_shadow_smooth(RID p_light, float p_smooth) override { _queue(&DodazoRuzudu::canvas_light_set_shadow_smooth, p_light, p_smooth); }

	// Light occluders.
	RID canvas_light_occluder_create() override { return _pooled_create(POOL_CANVAS_LIGHT_OCCLUDER); }
	void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) override { _queue(&DodazoRuzudu::canvas_light_occluder_attach_to_canvas, p_occluder, p_canvas); }
	void canvas_light_occluder_set_enabled(RID p_occluder, bool p_enable) override { _queue(&DodazoRuzudu::canvas_light_occluder_set_enabled, p_occluder, p_enable); }
	void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) override { _queue(&DodazoRuzudu::canvas_light_occluder_set_polygon, p_occluder, p_polygon); }
	void canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_transform) override { _queue(&DodazoRuzudu::canvas_light_occluder_set_transform, p_occluder, p_transform); }
	void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) override { _queue(&DodazoRuzudu::canvas_light_occluder_set_light_mask, p_occluder, p_mask); }

	// Occluder polygons.
	RID canvas_occluder_polygon_create() override { return _pooled_create(POOL_CANVAS_OCCLUDER_POLYGON); }
	void canvas_occluder_polygon_set_shape(RID p_polygon, const PoolVector<Vector2> &p_points, bool p_closed) override { _queue(&DodazoRuzudu::canvas_occluder_polygon_set_shape, p_polygon, p_points, p_closed); }
	void canvas_occluder_polygon_set_shape_as_lines(RID p_polygon, const PoolVector<Vector2> &p_segment_points) override { _queue(&DodazoRuzudu::canvas_occluder_polygon_set_shape_as_lines, p_polygon, p_segment_points); }
	void canvas_occluder_polygon_set_cull_mode(RID p_polygon, CanvasOccluderPolygonCullMode p_mode) override { _queue(&DodazoRuzudu::canvas_occluder_polygon_set_cull_mode, p_polygon, p_mode); }

	// Black bars.
	void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) override { _queue(&DodazoRuzudu::black_bars_set_margins, p_left, p_top, p_right, p_bottom); }
	void black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) override { _queue(&DodazoRuzudu::black_bars_set_images, p_left, p_top, p_right, p_bottom); }

	// Frame and server-wide operations.
	void free(RID p_rid) override { _queue(&DodazoRuzudu::free, p_rid); }
	void request_frame_drawn_callback(Object *p_object, const StringName &p_method, const Variant &p_user_data) override { _queue(&DodazoRuzudu::request_frame_drawn_callback, p_object, p_method, p_user_data); }
	bool has_changed() const override { return _queue_ret(&DodazoRuzudu::has_changed); }
	int get_render_info(RenderInfo p_info) override { return wrapped_server->get_render_info(p_info); }
	RID get_test_cube() override { return _queue_ret(&DodazoRuzudu::get_test_cube); }
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) override { _queue(&DodazoRuzudu::set_boot_image, p_image, p_color, p_scale); }
	void set_default_clear_color(const Color &p_color) override { _queue(&DodazoRuzudu::set_default_clear_color, p_color); }
	bool has_feature(Features p_feature) const override { return wrapped_server->has_feature(p_feature); }
	bool has_os_feature(const String &p_feature_name) const override { return wrapped_server->has_os_feature(p_feature_name); }
	void set_debug_generate_wireframes(bool p_enable) override { _queue(&DodazoRuzudu::set_debug_generate_wireframes, p_enable); }
	void call_set_use_vsync(bool p_enable) override { _queue(&DodazoRuzudu::call_set_use_vsync, p_enable); }
	bool is_low_end() const override { return wrapped_server->is_low_end(); }

	// Takes ownership of p_contained; p_create_thread asks for a render thread.
	DodazoRuzuduWrapMT(DodazoRuzudu *p_contained, bool p_create_thread);
	~DodazoRuzuduWrapMT();
};
