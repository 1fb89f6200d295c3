#include "servers/visual/visual_server_raster.h"

#include "core/error_macros.h"
#include "core/object_db.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_scene.h"
#include "servers/visual/visual_server_viewport.h"

int DodazoRuzuduRaster::changes = 0;

void DodazoRuzuduRaster::_draw_margins() {
	DodazoRuzuduGlobals::canvas_render->draw_window_margins(bar_margins, bar_images);
}

void DodazoRuzuduRaster::draw(bool p_swap_buffers, double p_frame_step) {
	DodazoRuzudu::get_singleton()->emit_signal("frame_pre_draw");
	changes = 0;

	DodazoRuzuduGlobals::rasterizer->begin_frame(p_frame_step);
	DodazoRuzuduGlobals::scene->update_dirty_instances();
	DodazoRuzuduGlobals::viewport->draw_viewports();
	DodazoRuzuduGlobals::scene->render_probes();
	_draw_margins();
	DodazoRuzuduGlobals::rasterizer->end_frame(p_swap_buffers);

	// Only the callbacks requested before this point run now: one requested
	// by a callback waits for the next frame, so the loop always ends.
	int count = pending_frame_callbacks.size();
	while (count-- > 0 && pending_frame_callbacks.front()) {
		FrameDrawnCallbacks &callback = pending_frame_callbacks.front()->get();
		Object *object = ObjectDB::get_instance(callback.object_id);
		if (object) {
			Variant::CallError error;
			const Variant *args[1] = { &callback.user_data };
			object->call(callback.method, args, 1, error);
			if (error.error != Variant::CallError::CALL_OK) {
				const String text = Variant::get_call_error_text(object, callback.method, args, 1, error);
				REPORT_ERROR("Error calling frame drawn function: " + text);
			}
		}
		pending_frame_callbacks.pop_front();
	}

	DodazoRuzudu::get_singleton()->emit_signal("frame_post_draw");
}

void DodazoRuzuduRaster::sync() {
}

bool DodazoRuzuduRaster::has_changed() const {
	return changes > 0;
}

void DodazoRuzuduRaster::init() {
	DodazoRuzuduGlobals::rasterizer->initialize();
}

void DodazoRuzuduRaster::finish() {
	if (cached_test_cube.is_valid()) {
		free(cached_test_cube);
		cached_test_cube = RID();
	}
	DodazoRuzuduGlobals::rasterizer->finalize();
}

void DodazoRuzuduRaster::free(RID p_rid) {
	if (DodazoRuzuduGlobals::storage->free(p_rid)) {
		return;
	}
	if (DodazoRuzuduGlobals::canvas->free(p_rid)) {
		return;
	}
	if (DodazoRuzuduGlobals::viewport->free(p_rid)) {
		return;
	}
	DodazoRuzuduGlobals::scene->free(p_rid);
}

void DodazoRuzuduRaster::request_frame_drawn_callback(Object *p_where, const StringName &p_method, const Variant &p_user_data) {
	FAIL_NULL(p_where);
	FrameDrawnCallbacks callback;
	callback.object_id = p_where->get_instance_id();
	callback.method = p_method;
	callback.user_data = p_user_data;
	pending_frame_callbacks.push_back(callback);
}

void DodazoRuzuduRaster::black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) {
	bar_margins[MARGIN_LEFT] = p_left;
	bar_margins[MARGIN_TOP] = p_top;
	bar_margins[MARGIN_RIGHT] = p_right;
	bar_margins[MARGIN_BOTTOM] = p_bottom;
}

void DodazoRuzuduRaster::black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) {
	bar_images[MARGIN_LEFT] = p_left;
	bar_images[MARGIN_TOP] = p_top;
	bar_images[MARGIN_RIGHT] = p_right;
	bar_images[MARGIN_BOTTOM] = p_bottom;
}

int DodazoRuzuduRaster::get_render_info(RenderInfo p_info) {
	return DodazoRuzuduGlobals::storage->get_render_info(p_info);
}

RID DodazoRuzuduRaster::get_test_cube() {
	if (!cached_test_cube.is_valid()) {
		cached_test_cube = _make_test_cube();
	}
	return cached_test_cube;
}

void DodazoRuzuduRaster::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) {
	redraw_request();
	DodazoRuzuduGlobals::rasterizer->set_boot_image(p_image, p_color, p_scale);
}

void DodazoRuzuduRaster::set_default_clear_color(const Color &p_color) {
	DodazoRuzuduGlobals::viewport->set_default_clear_color(p_color);
}

bool DodazoRuzuduRaster::has_feature(Features p_feature) const {
	return false;
}

bool DodazoRuzuduRaster::has_os_feature(const String &p_feature) const {
	return DodazoRuzuduGlobals::storage->has_os_feature(p_feature);
}

void DodazoRuzuduRaster::set_debug_generate_wireframes(bool p_generate) {
	DodazoRuzuduGlobals::storage->set_debug_generate_wireframes(p_generate);
}

void DodazoRuzuduRaster::call_set_use_vsync(bool p_enable) {
	OS::get_singleton()->_set_use_vsync(p_enable);
}

bool DodazoRuzuduRaster::is_low_end() const {
	return DodazoRuzuduGlobals::rasterizer->is_low_end();
}

RID DodazoRuzuduRaster::texture_create() {
	return DodazoRuzuduGlobals::storage->texture_create();
}

void DodazoRuzuduRaster::texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, TextureType p_type, uint32_t p_flags) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_allocate(p_texture, p_width, p_height, p_depth, p_format, p_type, p_flags);
}

void DodazoRuzuduRaster::texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_set_data(p_texture, p_image, p_layer);
}

void DodazoRuzuduRaster::texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_source_x, int p_source_y, int p_source_width, int p_source_height, int p_destination_x, int p_destination_y, int p_destination_mipmap, int p_layer) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_set_data_partial(p_texture, p_image, p_source_x, p_source_y, p_source_width, p_source_height, p_destination_x, p_destination_y, p_destination_mipmap, p_layer);
}

Ref<Image> DodazoRuzuduRaster::texture_get_data(RID p_texture, int p_layer) const {
	return DodazoRuzuduGlobals::storage->texture_get_data(p_texture, p_layer);
}

void DodazoRuzuduRaster::texture_set_flags(RID p_texture, uint32_t p_flags) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_set_flags(p_texture, p_flags);
}

uint32_t DodazoRuzuduRaster::texture_get_flags(RID p_texture) const {
	return DodazoRuzuduGlobals::storage->texture_get_flags(p_texture);
}

Image::Format DodazoRuzuduRaster::texture_get_format(RID p_texture) const {
	return DodazoRuzuduGlobals::storage->texture_get_format(p_texture);
}

DodazoRuzudu::TextureType DodazoRuzuduRaster::texture_get_type(RID p_texture) const {
	return DodazoRuzuduGlobals::storage->texture_get_type(p_texture);
}

uint32_t DodazoRuzuduRaster::texture_get_texid(RID p_texture) const {
	return DodazoRuzuduGlobals::storage->texture_get_texid(p_texture);
}

uint32_t DodazoRuzuduRaster::texture_get_width(RID p_texture) const {
	return DodazoRuzuduGlobals::storage->texture_get_width(p_texture);
}

uint32_t DodazoRuzuduRaster::texture_get_height(RID p_texture) const {
	return DodazoRuzuduGlobals::storage->texture_get_height(p_texture);
}

uint32_t DodazoRuzuduRaster::texture_get_depth(RID p_texture) const {
	return DodazoRuzuduGlobals::storage->texture_get_depth(p_texture);
}

void DodazoRuzuduRaster::texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_set_size_override(p_texture, p_width, p_height, p_depth);
}

void DodazoRuzuduRaster::texture_set_path(RID p_texture, const String &p_path) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_set_path(p_texture, p_path);
}

String DodazoRuzuduRaster::texture_get_path(RID p_texture) const {
	return DodazoRuzuduGlobals::storage->texture_get_path(p_texture);
}

void DodazoRuzuduRaster::texture_set_shrink_all_x2_on_set_data(bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_set_shrink_all_x2_on_set_data(p_enable);
}

void DodazoRuzuduRaster::texture_set_detect_3d_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_set_detect_3d_callback(p_texture, p_callback, p_user_data);
}

void DodazoRuzuduRaster::texture_set_detect_srgb_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_set_detect_srgb_callback(p_texture, p_callback, p_user_data);
}

void DodazoRuzuduRaster::texture_set_detect_normal_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_set_detect_normal_callback(p_texture, p_callback, p_user_data);
}

void DodazoRuzuduRaster::texture_debug_usage(List<TextureInfo> *p_info_list) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_debug_usage(p_info_list);
}

void DodazoRuzuduRaster::textures_keep_original(bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->textures_keep_original(p_enable);
}

void DodazoRuzuduRaster::texture_set_proxy(RID p_texture, RID p_proxied_texture) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_set_proxy(p_texture, p_proxied_texture);
}

void DodazoRuzuduRaster::texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_set_force_redraw_if_visible(p_texture, p_enable);
}

RID DodazoRuzuduRaster::sky_create() {
	return DodazoRuzuduGlobals::storage->sky_create();
}

void DodazoRuzuduRaster::sky_set_texture(RID p_sky, RID p_panorama_texture, int p_radiance_size) {
	redraw_request();
	DodazoRuzuduGlobals::storage->sky_set_texture(p_sky, p_panorama_texture, p_radiance_size);
}

RID DodazoRuzuduRaster::shader_create() {
	return DodazoRuzuduGlobals::storage->shader_create();
}

void DodazoRuzuduRaster::shader_set_code(RID p_shader, const String &p_code) {
	redraw_request();
	DodazoRuzuduGlobals::storage->shader_set_code(p_shader, p_code);
}

String DodazoRuzuduRaster::shader_get_code(RID p_shader) const {
	return DodazoRuzuduGlobals::storage->shader_get_code(p_shader);
}

void DodazoRuzuduRaster::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_parameter_list) const {
	DodazoRuzuduGlobals::storage->shader_get_param_list(p_shader, p_parameter_list);
}

void DodazoRuzuduRaster::shader_set_default_texture_param(RID p_shader, const StringName &p_parameter_name, RID p_texture) {
	redraw_request();
	DodazoRuzuduGlobals::storage->shader_set_default_texture_param(p_shader, p_parameter_name, p_texture);
}

RID DodazoRuzuduRaster::shader_get_default_texture_param(RID p_shader, const StringName &p_parameter_name) const {
	return DodazoRuzuduGlobals::storage->shader_get_default_texture_param(p_shader, p_parameter_name);
}

RID DodazoRuzuduRaster::material_create() {
	return DodazoRuzuduGlobals::storage->material_create();
}

void DodazoRuzuduRaster::material_set_shader(RID p_material, RID p_shader) {
	redraw_request();
	DodazoRuzuduGlobals::storage->material_set_shader(p_material, p_shader);
}

RID DodazoRuzuduRaster::material_get_shader(RID p_material) const {
	return DodazoRuzuduGlobals::storage->material_get_shader(p_material);
}

void DodazoRuzuduRaster::material_set_param(RID p_material, const StringName &p_parameter_name, const Variant &p_value) {
	redraw_request();
	DodazoRuzuduGlobals::storage->material_set_param(p_material, p_parameter_name, p_value);
}

Variant DodazoRuzuduRaster::material_get_param(RID p_material, const StringName &p_parameter_name) const {
	return DodazoRuzuduGlobals::storage->material_get_param(p_material, p_parameter_name);
}

Variant DodazoRuzuduRaster::material_get_param_default(RID p_material, const StringName &p_parameter_name) const {
	return DodazoRuzuduGlobals::storage->material_get_param_default(p_material, p_parameter_name);
}

void DodazoRuzuduRaster::material_set_render_priority(RID p_material, int p_priority) {
	redraw_request();
	DodazoRuzuduGlobals::storage->material_set_render_priority(p_material, p_priority);
}

void DodazoRuzuduRaster::material_set_line_width(RID p_material, float p_width) {
	redraw_request();
	DodazoRuzuduGlobals::storage->material_set_line_width(p_material, p_width);
}

void DodazoRuzuduRaster::material_set_next_pass(RID p_material, RID p_next_material) {
	redraw_request();
	DodazoRuzuduGlobals::storage->material_set_next_pass(p_material, p_next_material);
}

RID DodazoRuzuduRaster::mesh_create() {
	return DodazoRuzuduGlobals::storage->mesh_create();
}

void DodazoRuzuduRaster::mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) {
	redraw_request();
	DodazoRuzuduGlobals::storage->mesh_add_surface(p_mesh, p_format, p_primitive, p_vertex_bytes, p_vertex_count, p_index_bytes, p_index_count, p_bounds, p_blend_shape_bytes, p_bone_bounds);
}

void DodazoRuzuduRaster::mesh_set_blend_shape_count(RID p_mesh, int p_count) {
	redraw_request();
	DodazoRuzuduGlobals::storage->mesh_set_blend_shape_count(p_mesh, p_count);
}

int DodazoRuzuduRaster::mesh_get_blend_shape_count(RID p_mesh) const {
	return DodazoRuzuduGlobals::storage->mesh_get_blend_shape_count(p_mesh);
}

void DodazoRuzuduRaster::mesh_set_blend_shape_mode(RID p_mesh, BlendShapeMode p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::storage->mesh_set_blend_shape_mode(p_mesh, p_mode);
}

DodazoRuzudu::BlendShapeMode DodazoRuzuduRaster::mesh_get_blend_shape_mode(RID p_mesh) const {
	return DodazoRuzuduGlobals::storage->mesh_get_blend_shape_mode(p_mesh);
}

void DodazoRuzuduRaster::mesh_surface_update_region(RID p_mesh, int p_surface, int p_byte_offset, const PoolVector<uint8_t> &p_data) {
	redraw_request();
	DodazoRuzuduGlobals::storage->mesh_surface_update_region(p_mesh, p_surface, p_byte_offset, p_data);
}

void DodazoRuzuduRaster::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) {
	redraw_request();
	DodazoRuzuduGlobals::storage->mesh_surface_set_material(p_mesh, p_surface, p_material);
}

RID DodazoRuzuduRaster::mesh_surface_get_material(RID p_mesh, int p_surface) const {
	return DodazoRuzuduGlobals::storage->mesh_surface_get_material(p_mesh, p_surface);
}

int DodazoRuzuduRaster::mesh_surface_get_array_len(RID p_mesh, int p_surface) const {
	return DodazoRuzuduGlobals::storage->mesh_surface_get_array_len(p_mesh, p_surface);
}

int DodazoRuzuduRaster::mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const {
	return DodazoRuzuduGlobals::storage->mesh_surface_get_array_index_len(p_mesh, p_surface);
}

PoolVector<uint8_t> DodazoRuzuduRaster::mesh_surface_get_array(RID p_mesh, int p_surface) const {
	return DodazoRuzuduGlobals::storage->mesh_surface_get_array(p_mesh, p_surface);
}

PoolVector<uint8_t> DodazoRuzuduRaster::mesh_surface_get_index_array(RID p_mesh, int p_surface) const {
	return DodazoRuzuduGlobals::storage->mesh_surface_get_index_array(p_mesh, p_surface);
}

uint32_t DodazoRuzuduRaster::mesh_surface_get_format(RID p_mesh, int p_surface) const {
	return DodazoRuzuduGlobals::storage->mesh_surface_get_format(p_mesh, p_surface);
}

DodazoRuzudu::PrimitiveType DodazoRuzuduRaster::mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const {
	return DodazoRuzuduGlobals::storage->mesh_surface_get_primitive_type(p_mesh, p_surface);
}

AABB DodazoRuzuduRaster::mesh_surface_get_aabb(RID p_mesh, int p_surface) const {
	return DodazoRuzuduGlobals::storage->mesh_surface_get_aabb(p_mesh, p_surface);
}

Vector<PoolVector<uint8_t>> DodazoRuzuduRaster::mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const {
	return DodazoRuzuduGlobals::storage->mesh_surface_get_blend_shapes(p_mesh, p_surface);
}

Vector<AABB> DodazoRuzuduRaster::mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const {
	return DodazoRuzuduGlobals::storage->mesh_surface_get_skeleton_aabb(p_mesh, p_surface);
}

void DodazoRuzuduRaster::mesh_remove_surface(RID p_mesh, int p_surface) {
	redraw_request();
	DodazoRuzuduGlobals::storage->mesh_remove_surface(p_mesh, p_surface);
}

int DodazoRuzuduRaster::mesh_get_surface_count(RID p_mesh) const {
	return DodazoRuzuduGlobals::storage->mesh_get_surface_count(p_mesh);
}

void DodazoRuzuduRaster::mesh_set_custom_aabb(RID p_mesh, const AABB &p_bounds) {
	redraw_request();
	DodazoRuzuduGlobals::storage->mesh_set_custom_aabb(p_mesh, p_bounds);
}

AABB DodazoRuzuduRaster::mesh_get_custom_aabb(RID p_mesh) const {
	return DodazoRuzuduGlobals::storage->mesh_get_custom_aabb(p_mesh);
}

void DodazoRuzuduRaster::mesh_clear(RID p_mesh) {
	redraw_request();
	DodazoRuzuduGlobals::storage->mesh_clear(p_mesh);
}

RID DodazoRuzuduRaster::multimesh_create() {
	return DodazoRuzuduGlobals::storage->multimesh_create();
}

void DodazoRuzuduRaster::multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format, MultimeshCustomDataFormat p_custom_data_format) {
	redraw_request();
	DodazoRuzuduGlobals::storage->multimesh_allocate(p_multimesh, p_instances, p_transform_format, p_color_format, p_custom_data_format);
}

int DodazoRuzuduRaster::multimesh_get_instance_count(RID p_multimesh) const {
	return DodazoRuzuduGlobals::storage->multimesh_get_instance_count(p_multimesh);
}

void DodazoRuzuduRaster::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	redraw_request();
	DodazoRuzuduGlobals::storage->multimesh_set_mesh(p_multimesh, p_mesh);
}

void DodazoRuzuduRaster::multimesh_instance_set_transform(RID p_multimesh, int p_instance, const Transform &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::storage->multimesh_instance_set_transform(p_multimesh, p_instance, p_transform);
}

void DodazoRuzuduRaster::multimesh_instance_set_transform_2d(RID p_multimesh, int p_instance, const Transform2D &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::storage->multimesh_instance_set_transform_2d(p_multimesh, p_instance, p_transform);
}

void DodazoRuzuduRaster::multimesh_instance_set_color(RID p_multimesh, int p_instance, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::storage->multimesh_instance_set_color(p_multimesh, p_instance, p_color);
}

void DodazoRuzuduRaster::multimesh_instance_set_custom_data(RID p_multimesh, int p_instance, const Color &p_custom_data) {
	redraw_request();
	DodazoRuzuduGlobals::storage->multimesh_instance_set_custom_data(p_multimesh, p_instance, p_custom_data);
}

RID DodazoRuzuduRaster::multimesh_get_mesh(RID p_multimesh) const {
	return DodazoRuzuduGlobals::storage->multimesh_get_mesh(p_multimesh);
}

AABB DodazoRuzuduRaster::multimesh_get_aabb(RID p_multimesh) const {
	return DodazoRuzuduGlobals::storage->multimesh_get_aabb(p_multimesh);
}

Transform DodazoRuzuduRaster::multimesh_instance_get_transform(RID p_multimesh, int p_instance) const {
	return DodazoRuzuduGlobals::storage->multimesh_instance_get_transform(p_multimesh, p_instance);
}

Transform2D DodazoRuzuduRaster::multimesh_instance_get_transform_2d(RID p_multimesh, int p_instance) const {
	return DodazoRuzuduGlobals::storage->multimesh_instance_get_transform_2d(p_multimesh, p_instance);
}

Color DodazoRuzuduRaster::multimesh_instance_get_color(RID p_multimesh, int p_instance) const {
	return DodazoRuzuduGlobals::storage->multimesh_instance_get_color(p_multimesh, p_instance);
}

Color DodazoRuzuduRaster::multimesh_instance_get_custom_data(RID p_multimesh, int p_instance) const {
	return DodazoRuzuduGlobals::storage->multimesh_instance_get_custom_data(p_multimesh, p_instance);
}

void DodazoRuzuduRaster::multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) {
	redraw_request();
	DodazoRuzuduGlobals::storage->multimesh_set_as_bulk_array(p_multimesh, p_data);
}

void DodazoRuzuduRaster::multimesh_set_visible_instances(RID p_multimesh, int p_count) {
	redraw_request();
	DodazoRuzuduGlobals::storage->multimesh_set_visible_instances(p_multimesh, p_count);
}

int DodazoRuzuduRaster::multimesh_get_visible_instances(RID p_multimesh) const {
	return DodazoRuzuduGlobals::storage->multimesh_get_visible_instances(p_multimesh);
}

RID DodazoRuzuduRaster::immediate_create() {
	return DodazoRuzuduGlobals::storage->immediate_create();
}

void DodazoRuzuduRaster::immediate_begin(RID p_immediate, PrimitiveType p_primitive, RID p_texture) {
	redraw_request();
	DodazoRuzuduGlobals::storage->immediate_begin(p_immediate, p_primitive, p_texture);
}

void DodazoRuzuduRaster::immediate_vertex(RID p_immediate, const Vector3 &p_position) {
	redraw_request();
	DodazoRuzuduGlobals::storage->immediate_vertex(p_immediate, p_position);
}

void DodazoRuzuduRaster::immediate_normal(RID p_immediate, const Vector3 &p_normal) {
	redraw_request();
	DodazoRuzuduGlobals::storage->immediate_normal(p_immediate, p_normal);
}

void DodazoRuzuduRaster::immediate_tangent(RID p_immediate, const Plane &p_tangent) {
	redraw_request();
	DodazoRuzuduGlobals::storage->immediate_tangent(p_immediate, p_tangent);
}

void DodazoRuzuduRaster::immediate_color(RID p_immediate, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::storage->immediate_color(p_immediate, p_color);
}

void DodazoRuzuduRaster::immediate_uv(RID p_immediate, const Vector2 &p_uv) {
	redraw_request();
	DodazoRuzuduGlobals::storage->immediate_uv(p_immediate, p_uv);
}

void DodazoRuzuduRaster::immediate_uv2(RID p_immediate, const Vector2 &p_uv) {
	redraw_request();
	DodazoRuzuduGlobals::storage->immediate_uv2(p_immediate, p_uv);
}

void DodazoRuzuduRaster::immediate_end(RID p_immediate) {
	redraw_request();
	DodazoRuzuduGlobals::storage->immediate_end(p_immediate);
}

void DodazoRuzuduRaster::immediate_clear(RID p_immediate) {
	redraw_request();
	DodazoRuzuduGlobals::storage->immediate_clear(p_immediate);
}

void DodazoRuzuduRaster::immediate_set_material(RID p_immediate, RID p_material) {
	redraw_request();
	DodazoRuzuduGlobals::storage->immediate_set_material(p_immediate, p_material);
}

RID DodazoRuzuduRaster::immediate_get_material(RID p_immediate) const {
	return DodazoRuzuduGlobals::storage->immediate_get_material(p_immediate);
}

RID DodazoRuzuduRaster::skeleton_create() {
	return DodazoRuzuduGlobals::storage->skeleton_create();
}

void DodazoRuzuduRaster::skeleton_allocate(RID p_skeleton, int p_bones, bool p_is_2d) {
	redraw_request();
	DodazoRuzuduGlobals::storage->skeleton_allocate(p_skeleton, p_bones, p_is_2d);
}

int DodazoRuzuduRaster::skeleton_get_bone_count(RID p_skeleton) const {
	return DodazoRuzuduGlobals::storage->skeleton_get_bone_count(p_skeleton);
}

void DodazoRuzuduRaster::skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::storage->skeleton_bone_set_transform(p_skeleton, p_bone, p_transform);
}

Transform DodazoRuzuduRaster::skeleton_bone_get_transform(RID p_skeleton, int p_bone) const {
	return DodazoRuzuduGlobals::storage->skeleton_bone_get_transform(p_skeleton, p_bone);
}

void DodazoRuzuduRaster::skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::storage->skeleton_bone_set_transform_2d(p_skeleton, p_bone, p_transform);
}

Transform2D DodazoRuzuduRaster::skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const {
	return DodazoRuzuduGlobals::storage->skeleton_bone_get_transform_2d(p_skeleton, p_bone);
}

void DodazoRuzuduRaster::skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::storage->skeleton_set_base_transform_2d(p_skeleton, p_transform);
}

void DodazoRuzuduRaster::skeleton_set_world_transform(RID p_skeleton, bool p_enable, const Transform &p_world_transform) {
	redraw_request();
	DodazoRuzuduGlobals::storage->skeleton_set_world_transform(p_skeleton, p_enable, p_world_transform);
}

RID DodazoRuzuduRaster::directional_light_create() {
	return DodazoRuzuduGlobals::storage->light_create(LIGHT_DIRECTIONAL);
}

RID DodazoRuzuduRaster::omni_light_create() {
	return DodazoRuzuduGlobals::storage->light_create(LIGHT_OMNI);
}

RID DodazoRuzuduRaster::spot_light_create() {
	return DodazoRuzuduGlobals::storage->light_create(LIGHT_SPOT);
}

void DodazoRuzuduRaster::light_set_color(RID p_light, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_set_color(p_light, p_color);
}

void DodazoRuzuduRaster::light_set_param(RID p_light, LightParam p_parameter, float p_value) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_set_param(p_light, p_parameter, p_value);
}

void DodazoRuzuduRaster::light_set_shadow(RID p_light, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_set_shadow(p_light, p_enable);
}

void DodazoRuzuduRaster::light_set_shadow_color(RID p_light, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_set_shadow_color(p_light, p_color);
}

void DodazoRuzuduRaster::light_set_projector(RID p_light, RID p_texture) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_set_projector(p_light, p_texture);
}

void DodazoRuzuduRaster::light_set_negative(RID p_light, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_set_negative(p_light, p_enable);
}

void DodazoRuzuduRaster::light_set_cull_mask(RID p_light, uint32_t p_mask) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_set_cull_mask(p_light, p_mask);
}

void DodazoRuzuduRaster::light_set_reverse_cull_face_mode(RID p_light, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_set_reverse_cull_face_mode(p_light, p_enable);
}

void DodazoRuzuduRaster::light_omni_set_shadow_mode(RID p_light, LightOmniShadowMode p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_omni_set_shadow_mode(p_light, p_mode);
}

void DodazoRuzuduRaster::light_omni_set_shadow_detail(RID p_light, LightOmniShadowDetail p_detail) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_omni_set_shadow_detail(p_light, p_detail);
}

void DodazoRuzuduRaster::light_directional_set_shadow_mode(RID p_light, LightDirectionalShadowMode p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_directional_set_shadow_mode(p_light, p_mode);
}

void DodazoRuzuduRaster::light_directional_set_blend_splits(RID p_light, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_directional_set_blend_splits(p_light, p_enable);
}

void DodazoRuzuduRaster::light_directional_set_shadow_depth_range_mode(RID p_light, LightDirectionalShadowDepthRangeMode p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::storage->light_directional_set_shadow_depth_range_mode(p_light, p_mode);
}

RID DodazoRuzuduRaster::reflection_probe_create() {
	return DodazoRuzuduGlobals::storage->reflection_probe_create();
}

void DodazoRuzuduRaster::reflection_probe_set_update_mode(RID p_probe, ReflectionProbeUpdateMode p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_update_mode(p_probe, p_mode);
}

void DodazoRuzuduRaster::reflection_probe_set_intensity(RID p_probe, float p_intensity) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_intensity(p_probe, p_intensity);
}

void DodazoRuzuduRaster::reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_interior_ambient(p_probe, p_color);
}

void DodazoRuzuduRaster::reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_interior_ambient_energy(p_probe, p_energy);
}

void DodazoRuzuduRaster::reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contribution) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_interior_ambient_probe_contribution(p_probe, p_contribution);
}

void DodazoRuzuduRaster::reflection_probe_set_max_distance(RID p_probe, float p_distance) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_max_distance(p_probe, p_distance);
}

void DodazoRuzuduRaster::reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_extents(p_probe, p_extents);
}

void DodazoRuzuduRaster::reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_origin_offset(p_probe, p_offset);
}

void DodazoRuzuduRaster::reflection_probe_set_as_interior(RID p_probe, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_as_interior(p_probe, p_enable);
}

void DodazoRuzuduRaster::reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_enable_box_projection(p_probe, p_enable);
}

void DodazoRuzuduRaster::reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_enable_shadows(p_probe, p_enable);
}

void DodazoRuzuduRaster::reflection_probe_set_cull_mask(RID p_probe, uint32_t p_mask) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_cull_mask(p_probe, p_mask);
}

void DodazoRuzuduRaster::reflection_probe_set_resolution(RID p_probe, int p_resolution) {
	redraw_request();
	DodazoRuzuduGlobals::storage->reflection_probe_set_resolution(p_probe, p_resolution);
}

RID DodazoRuzuduRaster::gi_probe_create() {
	return DodazoRuzuduGlobals::storage->gi_probe_create();
}

void DodazoRuzuduRaster::gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) {
	redraw_request();
	DodazoRuzuduGlobals::storage->gi_probe_set_bounds(p_probe, p_bounds);
}

AABB DodazoRuzuduRaster::gi_probe_get_bounds(RID p_probe) const {
	return DodazoRuzuduGlobals::storage->gi_probe_get_bounds(p_probe);
}

void DodazoRuzuduRaster::gi_probe_set_cell_size(RID p_probe, float p_size) {
	redraw_request();
	DodazoRuzuduGlobals::storage->gi_probe_set_cell_size(p_probe, p_size);
}

float DodazoRuzuduRaster::gi_probe_get_cell_size(RID p_probe) const {
	return DodazoRuzuduGlobals::storage->gi_probe_get_cell_size(p_probe);
}

void DodazoRuzuduRaster::gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::storage->gi_probe_set_to_cell_xform(p_probe, p_transform);
}

Transform DodazoRuzuduRaster::gi_probe_get_to_cell_xform(RID p_probe) const {
	return DodazoRuzuduGlobals::storage->gi_probe_get_to_cell_xform(p_probe);
}

void DodazoRuzuduRaster::gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) {
	redraw_request();
	DodazoRuzuduGlobals::storage->gi_probe_set_dynamic_data(p_probe, p_data);
}

PoolVector<int> DodazoRuzuduRaster::gi_probe_get_dynamic_data(RID p_probe) const {
	return DodazoRuzuduGlobals::storage->gi_probe_get_dynamic_data(p_probe);
}

void DodazoRuzuduRaster::gi_probe_set_dynamic_range(RID p_probe, int p_range) {
	redraw_request();
	DodazoRuzuduGlobals::storage->gi_probe_set_dynamic_range(p_probe, p_range);
}

int DodazoRuzuduRaster::gi_probe_get_dynamic_range(RID p_probe) const {
	return DodazoRuzuduGlobals::storage->gi_probe_get_dynamic_range(p_probe);
}

void DodazoRuzuduRaster::gi_probe_set_energy(RID p_probe, float p_energy) {
	redraw_request();
	DodazoRuzuduGlobals::storage->gi_probe_set_energy(p_probe, p_energy);
}

float DodazoRuzuduRaster::gi_probe_get_energy(RID p_probe) const {
	return DodazoRuzuduGlobals::storage->gi_probe_get_energy(p_probe);
}

void DodazoRuzuduRaster::gi_probe_set_bias(RID p_probe, float p_bias) {
	redraw_request();
	DodazoRuzuduGlobals::storage->gi_probe_set_bias(p_probe, p_bias);
}

float DodazoRuzuduRaster::gi_probe_get_bias(RID p_probe) const {
	return DodazoRuzuduGlobals::storage->gi_probe_get_bias(p_probe);
}

void DodazoRuzuduRaster::gi_probe_set_normal_bias(RID p_probe, float p_bias) {
	redraw_request();
	DodazoRuzuduGlobals::storage->gi_probe_set_normal_bias(p_probe, p_bias);
}

float DodazoRuzuduRaster::gi_probe_get_normal_bias(RID p_probe) const {
	return DodazoRuzuduGlobals::storage->gi_probe_get_normal_bias(p_probe);
}

void DodazoRuzuduRaster::gi_probe_set_propagation(RID p_probe, float p_propagation) {
	redraw_request();
	DodazoRuzuduGlobals::storage->gi_probe_set_propagation(p_probe, p_propagation);
}

float DodazoRuzuduRaster::gi_probe_get_propagation(RID p_probe) const {
	return DodazoRuzuduGlobals::storage->gi_probe_get_propagation(p_probe);
}

void DodazoRuzuduRaster::gi_probe_set_interior(RID p_probe, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->gi_probe_set_interior(p_probe, p_enable);
}

bool DodazoRuzuduRaster::gi_probe_is_interior(RID p_probe) const {
	return DodazoRuzuduGlobals::storage->gi_probe_is_interior(p_probe);
}

void DodazoRuzuduRaster::gi_probe_set_compress(RID p_probe, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->gi_probe_set_compress(p_probe, p_enable);
}

bool DodazoRuzuduRaster::gi_probe_is_compressed(RID p_probe) const {
	return DodazoRuzuduGlobals::storage->gi_probe_is_compressed(p_probe);
}

RID DodazoRuzuduRaster::lightmap_capture_create() {
	return DodazoRuzuduGlobals::storage->lightmap_capture_create();
}

void DodazoRuzuduRaster::lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) {
	redraw_request();
	DodazoRuzuduGlobals::storage->lightmap_capture_set_bounds(p_capture, p_bounds);
}

AABB DodazoRuzuduRaster::lightmap_capture_get_bounds(RID p_capture) const {
	return DodazoRuzuduGlobals::storage->lightmap_capture_get_bounds(p_capture);
}

void DodazoRuzuduRaster::lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) {
	redraw_request();
	DodazoRuzuduGlobals::storage->lightmap_capture_set_octree(p_capture, p_octree);
}

void DodazoRuzuduRaster::lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::storage->lightmap_capture_set_octree_cell_transform(p_capture, p_transform);
}

Transform DodazoRuzuduRaster::lightmap_capture_get_octree_cell_transform(RID p_capture) const {
	return DodazoRuzuduGlobals::storage->lightmap_capture_get_octree_cell_transform(p_capture);
}

void DodazoRuzuduRaster::lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdivision) {
	redraw_request();
	DodazoRuzuduGlobals::storage->lightmap_capture_set_octree_cell_subdiv(p_capture, p_subdivision);
}

int DodazoRuzuduRaster::lightmap_capture_get_octree_cell_subdiv(RID p_capture) const {
	return DodazoRuzuduGlobals::storage->lightmap_capture_get_octree_cell_subdiv(p_capture);
}

PoolVector<uint8_t> DodazoRuzuduRaster::lightmap_capture_get_octree(RID p_capture) const {
	return DodazoRuzuduGlobals::storage->lightmap_capture_get_octree(p_capture);
}

void DodazoRuzuduRaster::lightmap_capture_set_energy(RID p_capture, float p_energy) {
	redraw_request();
	DodazoRuzuduGlobals::storage->lightmap_capture_set_energy(p_capture, p_energy);
}

float DodazoRuzuduRaster::lightmap_capture_get_energy(RID p_capture) const {
	return DodazoRuzuduGlobals::storage->lightmap_capture_get_energy(p_capture);
}

RID DodazoRuzuduRaster::particles_create() {
	return DodazoRuzuduGlobals::storage->particles_create();
}

void DodazoRuzuduRaster::particles_set_emitting(RID p_particles, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_emitting(p_particles, p_enable);
}

bool DodazoRuzuduRaster::particles_get_emitting(RID p_particles) {
	return DodazoRuzuduGlobals::storage->particles_get_emitting(p_particles);
}

void DodazoRuzuduRaster::particles_set_amount(RID p_particles, int p_amount) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_amount(p_particles, p_amount);
}

void DodazoRuzuduRaster::particles_set_lifetime(RID p_particles, float p_seconds) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_lifetime(p_particles, p_seconds);
}

void DodazoRuzuduRaster::particles_set_one_shot(RID p_particles, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_one_shot(p_particles, p_enable);
}

void DodazoRuzuduRaster::particles_set_pre_process_time(RID p_particles, float p_seconds) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_pre_process_time(p_particles, p_seconds);
}

void DodazoRuzuduRaster::particles_set_explosiveness_ratio(RID p_particles, float p_ratio) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_explosiveness_ratio(p_particles, p_ratio);
}

void DodazoRuzuduRaster::particles_set_randomness_ratio(RID p_particles, float p_ratio) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_randomness_ratio(p_particles, p_ratio);
}

void DodazoRuzuduRaster::particles_set_custom_aabb(RID p_particles, const AABB &p_bounds) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_custom_aabb(p_particles, p_bounds);
}

void DodazoRuzuduRaster::particles_set_speed_scale(RID p_particles, float p_scale) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_speed_scale(p_particles, p_scale);
}

void DodazoRuzuduRaster::particles_set_use_local_coordinates(RID p_particles, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_use_local_coordinates(p_particles, p_enable);
}

void DodazoRuzuduRaster::particles_set_process_material(RID p_particles, RID p_material) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_process_material(p_particles, p_material);
}

void DodazoRuzuduRaster::particles_set_fixed_fps(RID p_particles, int p_fps) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_fixed_fps(p_particles, p_fps);
}

void DodazoRuzuduRaster::particles_set_fractional_delta(RID p_particles, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_fractional_delta(p_particles, p_enable);
}

void DodazoRuzuduRaster::particles_restart(RID p_particles) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_restart(p_particles);
}

void DodazoRuzuduRaster::particles_set_draw_order(RID p_particles, ParticlesDrawOrder p_order) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_draw_order(p_particles, p_order);
}

void DodazoRuzuduRaster::particles_set_draw_passes(RID p_particles, int p_count) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_draw_passes(p_particles, p_count);
}

void DodazoRuzuduRaster::particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_draw_pass_mesh(p_particles, p_pass, p_mesh);
}

AABB DodazoRuzuduRaster::particles_get_current_aabb(RID p_particles) {
	return DodazoRuzuduGlobals::storage->particles_get_current_aabb(p_particles);
}

void DodazoRuzuduRaster::particles_set_emission_transform(RID p_particles, const Transform &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::storage->particles_set_emission_transform(p_particles, p_transform);
}

RID DodazoRuzuduRaster::camera_create() {
	return DodazoRuzuduGlobals::scene->camera_create();
}

void DodazoRuzuduRaster::camera_set_perspective(RID p_camera, float p_field_of_view, float p_near, float p_far) {
	redraw_request();
	DodazoRuzuduGlobals::scene->camera_set_perspective(p_camera, p_field_of_view, p_near, p_far);
}

void DodazoRuzuduRaster::camera_set_orthogonal(RID p_camera, float p_size, float p_near, float p_far) {
	redraw_request();
	DodazoRuzuduGlobals::scene->camera_set_orthogonal(p_camera, p_size, p_near, p_far);
}

void DodazoRuzuduRaster::camera_set_transform(RID p_camera, const Transform &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::scene->camera_set_transform(p_camera, p_transform);
}

void DodazoRuzuduRaster::camera_set_cull_mask(RID p_camera, uint32_t p_mask) {
	redraw_request();
	DodazoRuzuduGlobals::scene->camera_set_cull_mask(p_camera, p_mask);
}

void DodazoRuzuduRaster::camera_set_environment(RID p_camera, RID p_environment) {
	redraw_request();
	DodazoRuzuduGlobals::scene->camera_set_environment(p_camera, p_environment);
}

void DodazoRuzuduRaster::camera_set_use_vertical_aspect(RID p_camera, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::scene->camera_set_use_vertical_aspect(p_camera, p_enable);
}

RID DodazoRuzuduRaster::viewport_create() {
	return DodazoRuzuduGlobals::viewport->viewport_create();
}

void DodazoRuzuduRaster::viewport_set_use_arvr(RID p_viewport, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_use_arvr(p_viewport, p_enable);
}

void DodazoRuzuduRaster::viewport_set_size(RID p_viewport, int p_width, int p_height) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_size(p_viewport, p_width, p_height);
}

void DodazoRuzuduRaster::viewport_set_active(RID p_viewport, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_active(p_viewport, p_enable);
}

void DodazoRuzuduRaster::viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_parent_viewport(p_viewport, p_parent_viewport);
}

void DodazoRuzuduRaster::viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_attach_to_screen(p_viewport, p_rect, p_screen);
}

void DodazoRuzuduRaster::viewport_detach(RID p_viewport) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_detach(p_viewport);
}

void DodazoRuzuduRaster::viewport_set_update_mode(RID p_viewport, ViewportUpdateMode p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_update_mode(p_viewport, p_mode);
}

void DodazoRuzuduRaster::viewport_set_vflip(RID p_viewport, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_vflip(p_viewport, p_enable);
}

void DodazoRuzuduRaster::viewport_set_clear_mode(RID p_viewport, ViewportClearMode p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_clear_mode(p_viewport, p_mode);
}

RID DodazoRuzuduRaster::viewport_get_texture(RID p_viewport) const {
	return DodazoRuzuduGlobals::viewport->viewport_get_texture(p_viewport);
}

void DodazoRuzuduRaster::viewport_set_hide_scenario(RID p_viewport, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_hide_scenario(p_viewport, p_enable);
}

void DodazoRuzuduRaster::viewport_set_hide_canvas(RID p_viewport, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_hide_canvas(p_viewport, p_enable);
}

void DodazoRuzuduRaster::viewport_set_disable_environment(RID p_viewport, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_disable_environment(p_viewport, p_enable);
}

void DodazoRuzuduRaster::viewport_set_disable_3d(RID p_viewport, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_disable_3d(p_viewport, p_enable);
}

void DodazoRuzuduRaster::viewport_set_keep_3d_linear(RID p_viewport, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_keep_3d_linear(p_viewport, p_enable);
}

void DodazoRuzuduRaster::viewport_attach_camera(RID p_viewport, RID p_camera) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_attach_camera(p_viewport, p_camera);
}

void DodazoRuzuduRaster::viewport_set_scenario(RID p_viewport, RID p_scenario) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_scenario(p_viewport, p_scenario);
}

void DodazoRuzuduRaster::viewport_attach_canvas(RID p_viewport, RID p_canvas) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_attach_canvas(p_viewport, p_canvas);
}

void DodazoRuzuduRaster::viewport_remove_canvas(RID p_viewport, RID p_canvas) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_remove_canvas(p_viewport, p_canvas);
}

void DodazoRuzuduRaster::viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_canvas_transform(p_viewport, p_canvas, p_transform);
}

void DodazoRuzuduRaster::viewport_set_transparent_background(RID p_viewport, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_transparent_background(p_viewport, p_enable);
}

void DodazoRuzuduRaster::viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_global_canvas_transform(p_viewport, p_transform);
}

void DodazoRuzuduRaster::viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_canvas_stacking(p_viewport, p_canvas, p_layer, p_sublayer);
}

void DodazoRuzuduRaster::viewport_set_shadow_atlas_size(RID p_viewport, int p_size) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_shadow_atlas_size(p_viewport, p_size);
}

void DodazoRuzuduRaster::viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdivision) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_shadow_atlas_quadrant_subdivision(p_viewport, p_quadrant, p_subdivision);
}

void DodazoRuzuduRaster::viewport_set_msaa(RID p_viewport, ViewportMSAA p_msaa) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_msaa(p_viewport, p_msaa);
}

void DodazoRuzuduRaster::viewport_set_hdr(RID p_viewport, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_hdr(p_viewport, p_enable);
}

void DodazoRuzuduRaster::viewport_set_usage(RID p_viewport, ViewportUsage p_usage) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_usage(p_viewport, p_usage);
}

int DodazoRuzuduRaster::viewport_get_render_info(RID p_viewport, ViewportRenderInfo p_info) {
	return DodazoRuzuduGlobals::viewport->viewport_get_render_info(p_viewport, p_info);
}

void DodazoRuzuduRaster::viewport_set_debug_draw(RID p_viewport, ViewportDebugDraw p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::viewport->viewport_set_debug_draw(p_viewport, p_mode);
}

RID DodazoRuzuduRaster::environment_create() {
	return DodazoRuzuduGlobals::scene_render->environment_create();
}

void DodazoRuzuduRaster::environment_set_background(RID p_environment, EnvironmentBG p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_background(p_environment, p_mode);
}

void DodazoRuzuduRaster::environment_set_sky(RID p_environment, RID p_sky) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_sky(p_environment, p_sky);
}

void DodazoRuzuduRaster::environment_set_sky_custom_fov(RID p_environment, float p_field_of_view) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_sky_custom_fov(p_environment, p_field_of_view);
}

void DodazoRuzuduRaster::environment_set_sky_orientation(RID p_environment, const Basis &p_orientation) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_sky_orientation(p_environment, p_orientation);
}

void DodazoRuzuduRaster::environment_set_bg_color(RID p_environment, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_bg_color(p_environment, p_color);
}

void DodazoRuzuduRaster::environment_set_bg_energy(RID p_environment, float p_energy) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_bg_energy(p_environment, p_energy);
}

void DodazoRuzuduRaster::environment_set_canvas_max_layer(RID p_environment, int p_max_layer) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_canvas_max_layer(p_environment, p_max_layer);
}

void DodazoRuzuduRaster::environment_set_ambient_light(RID p_environment, const Color &p_color, float p_energy, float p_sky_contribution) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_ambient_light(p_environment, p_color, p_energy, p_sky_contribution);
}

void DodazoRuzuduRaster::environment_set_dof_blur_near(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, EnvironmentDOFBlurQuality p_quality) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_dof_blur_near(p_environment, p_enable, p_distance, p_transition, p_amount, p_quality);
}

void DodazoRuzuduRaster::environment_set_dof_blur_far(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, EnvironmentDOFBlurQuality p_quality) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_dof_blur_far(p_environment, p_enable, p_distance, p_transition, p_amount, p_quality);
}

void DodazoRuzuduRaster::environment_set_glow(RID p_environment, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_glow(p_environment, p_enable, p_level_flags, p_intensity, p_strength, p_bloom_threshold, p_blend_mode, p_hdr_bleed_threshold, p_hdr_bleed_scale, p_hdr_luminance_cap, p_bicubic_upscale);
}

void DodazoRuzuduRaster::environment_set_tonemap(RID p_environment, EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_minimum_luminance, float p_maximum_luminance, float p_auto_exposure_speed, float p_auto_exposure_grey) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_tonemap(p_environment, p_tone_mapper, p_exposure, p_white, p_auto_exposure, p_minimum_luminance, p_maximum_luminance, p_auto_exposure_speed, p_auto_exposure_grey);
}

void DodazoRuzuduRaster::environment_set_adjustment(RID p_environment, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_color_correction_texture) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_adjustment(p_environment, p_enable, p_brightness, p_contrast, p_saturation, p_color_correction_texture);
}

void DodazoRuzuduRaster::environment_set_ssr(RID p_environment, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_ssr(p_environment, p_enable, p_max_steps, p_fade_in, p_fade_out, p_depth_tolerance, p_roughness);
}

void DodazoRuzuduRaster::environment_set_ssao(RID p_environment, bool p_enable, float p_radius, float p_intensity, float p_second_radius, float p_second_intensity, float p_bias, float p_direct_light_affect, float p_ao_channel_affect, const Color &p_color, EnvironmentSSAOQuality p_quality, EnvironmentSSAOBlur p_blur, float p_edge_sharpness) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_ssao(p_environment, p_enable, p_radius, p_intensity, p_second_radius, p_second_intensity, p_bias, p_direct_light_affect, p_ao_channel_affect, p_color, p_quality, p_blur, p_edge_sharpness);
}

void DodazoRuzuduRaster::environment_set_fog(RID p_environment, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_fog(p_environment, p_enable, p_color, p_sun_color, p_sun_amount);
}

void DodazoRuzuduRaster::environment_set_fog_depth(RID p_environment, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit_enable, float p_transmit_curve) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_fog_depth(p_environment, p_enable, p_depth_begin, p_depth_end, p_depth_curve, p_transmit_enable, p_transmit_curve);
}

void DodazoRuzuduRaster::environment_set_fog_height(RID p_environment, bool p_enable, float p_minimum_height, float p_maximum_height, float p_height_curve) {
	redraw_request();
	DodazoRuzuduGlobals::scene_render->environment_set_fog_height(p_environment, p_enable, p_minimum_height, p_maximum_height, p_height_curve);
}

RID DodazoRuzuduRaster::scenario_create() {
	return DodazoRuzuduGlobals::scene->scenario_create();
}

void DodazoRuzuduRaster::scenario_set_debug(RID p_scenario, ScenarioDebugMode p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::scene->scenario_set_debug(p_scenario, p_mode);
}

void DodazoRuzuduRaster::scenario_set_environment(RID p_scenario, RID p_environment) {
	redraw_request();
	DodazoRuzuduGlobals::scene->scenario_set_environment(p_scenario, p_environment);
}

void DodazoRuzuduRaster::scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdivision) {
	redraw_request();
	DodazoRuzuduGlobals::scene->scenario_set_reflection_atlas_size(p_scenario, p_size, p_subdivision);
}

void DodazoRuzuduRaster::scenario_set_fallback_environment(RID p_scenario, RID p_environment) {
	redraw_request();
	DodazoRuzuduGlobals::scene->scenario_set_fallback_environment(p_scenario, p_environment);
}

RID DodazoRuzuduRaster::instance_create() {
	return DodazoRuzuduGlobals::scene->instance_create();
}

void DodazoRuzuduRaster::instance_set_base(RID p_instance, RID p_base) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_set_base(p_instance, p_base);
}

void DodazoRuzuduRaster::instance_set_scenario(RID p_instance, RID p_scenario) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_set_scenario(p_instance, p_scenario);
}

void DodazoRuzuduRaster::instance_set_layer_mask(RID p_instance, uint32_t p_mask) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_set_layer_mask(p_instance, p_mask);
}

void DodazoRuzuduRaster::instance_set_transform(RID p_instance, const Transform &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_set_transform(p_instance, p_transform);
}

void DodazoRuzuduRaster::instance_attach_object_instance_id(RID p_instance, uint64_t p_object_id) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_attach_object_instance_id(p_instance, p_object_id);
}

void DodazoRuzuduRaster::instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_set_blend_shape_weight(p_instance, p_shape, p_weight);
}

void DodazoRuzuduRaster::instance_set_surface_material(RID p_instance, int p_surface, RID p_material) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_set_surface_material(p_instance, p_surface, p_material);
}

void DodazoRuzuduRaster::instance_set_visible(RID p_instance, bool p_visible) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_set_visible(p_instance, p_visible);
}

void DodazoRuzuduRaster::instance_set_use_lightmap(RID p_instance, RID p_lightmap_capture_instance, RID p_lightmap_texture) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_set_use_lightmap(p_instance, p_lightmap_capture_instance, p_lightmap_texture);
}

void DodazoRuzuduRaster::instance_set_custom_aabb(RID p_instance, const AABB &p_bounds) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_set_custom_aabb(p_instance, p_bounds);
}

void DodazoRuzuduRaster::instance_attach_skeleton(RID p_instance, RID p_skeleton) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_attach_skeleton(p_instance, p_skeleton);
}

void DodazoRuzuduRaster::instance_set_exterior(RID p_instance, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_set_exterior(p_instance, p_enable);
}

void DodazoRuzuduRaster::instance_set_extra_visibility_margin(RID p_instance, float p_margin) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_set_extra_visibility_margin(p_instance, p_margin);
}

Vector<uint64_t> DodazoRuzuduRaster::instances_cull_aabb(const AABB &p_box, RID p_scenario) const {
	return DodazoRuzuduGlobals::scene->instances_cull_aabb(p_box, p_scenario);
}

Vector<uint64_t> DodazoRuzuduRaster::instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const {
	return DodazoRuzuduGlobals::scene->instances_cull_ray(p_from, p_to, p_scenario);
}

Vector<uint64_t> DodazoRuzuduRaster::instances_cull_convex(const Vector<Plane> &p_planes, RID p_scenario) const {
	return DodazoRuzuduGlobals::scene->instances_cull_convex(p_planes, p_scenario);
}

void DodazoRuzuduRaster::instance_geometry_set_flag(RID p_instance, InstanceFlags p_flag, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_geometry_set_flag(p_instance, p_flag, p_enable);
}

void DodazoRuzuduRaster::instance_geometry_set_cast_shadows_setting(RID p_instance, ShadowCastingSetting p_setting) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_geometry_set_cast_shadows_setting(p_instance, p_setting);
}

void DodazoRuzuduRaster::instance_geometry_set_material_override(RID p_instance, RID p_material) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_geometry_set_material_override(p_instance, p_material);
}

void DodazoRuzuduRaster::instance_geometry_set_draw_range(RID p_instance, float p_minimum_distance, float p_maximum_distance, float p_minimum_margin, float p_maximum_margin) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_geometry_set_draw_range(p_instance, p_minimum_distance, p_maximum_distance, p_minimum_margin, p_maximum_margin);
}

void DodazoRuzuduRaster::instance_geometry_set_as_instance_lod(RID p_instance, RID p_level_of_detail_owner) {
	redraw_request();
	DodazoRuzuduGlobals::scene->instance_geometry_set_as_instance_lod(p_instance, p_level_of_detail_owner);
}

RID DodazoRuzuduRaster::canvas_create() {
	return DodazoRuzuduGlobals::canvas->canvas_create();
}

void DodazoRuzuduRaster::canvas_set_item_mirroring(RID p_canvas, RID p_item, const Vector2 &p_mirroring) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_set_item_mirroring(p_canvas, p_item, p_mirroring);
}

void DodazoRuzuduRaster::canvas_set_modulate(RID p_canvas, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_set_modulate(p_canvas, p_color);
}

RID DodazoRuzuduRaster::canvas_item_create() {
	return DodazoRuzuduGlobals::canvas->canvas_item_create();
}

void DodazoRuzuduRaster::canvas_item_set_parent(RID p_item, RID p_parent) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_parent(p_item, p_parent);
}

void DodazoRuzuduRaster::canvas_item_set_visible(RID p_item, bool p_visible) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_visible(p_item, p_visible);
}

void DodazoRuzuduRaster::canvas_item_set_light_mask(RID p_item, int p_mask) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_light_mask(p_item, p_mask);
}

void DodazoRuzuduRaster::canvas_item_set_update_when_visible(RID p_item, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_update_when_visible(p_item, p_enable);
}

void DodazoRuzuduRaster::canvas_item_set_transform(RID p_item, const Transform2D &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_transform(p_item, p_transform);
}

void DodazoRuzuduRaster::canvas_item_set_clip(RID p_item, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_clip(p_item, p_enable);
}

void DodazoRuzuduRaster::canvas_item_set_distance_field_mode(RID p_item, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_distance_field_mode(p_item, p_enable);
}

void DodazoRuzuduRaster::canvas_item_set_custom_rect(RID p_item, bool p_enable, const Rect2 &p_rect) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_custom_rect(p_item, p_enable, p_rect);
}

void DodazoRuzuduRaster::canvas_item_set_modulate(RID p_item, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_modulate(p_item, p_color);
}

void DodazoRuzuduRaster::canvas_item_set_self_modulate(RID p_item, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_self_modulate(p_item, p_color);
}

void DodazoRuzuduRaster::canvas_item_set_draw_behind_parent(RID p_item, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_draw_behind_parent(p_item, p_enable);
}

void DodazoRuzuduRaster::canvas_item_add_line(RID p_item, const Vector2 &p_from, const Vector2 &p_to, const Color &p_color, float p_width, bool p_antialiased) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_line(p_item, p_from, p_to, p_color, p_width, p_antialiased);
}

void DodazoRuzuduRaster::canvas_item_add_polyline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_polyline(p_item, p_points, p_colors, p_width, p_antialiased);
}

void DodazoRuzuduRaster::canvas_item_add_multiline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_multiline(p_item, p_points, p_colors, p_width, p_antialiased);
}

void DodazoRuzuduRaster::canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_rect(p_item, p_rect, p_color);
}

void DodazoRuzuduRaster::canvas_item_add_circle(RID p_item, const Vector2 &p_center, float p_radius, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_circle(p_item, p_center, p_radius, p_color);
}

void DodazoRuzuduRaster::canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_texture_rect(p_item, p_rect, p_texture, p_tile, p_modulate, p_transpose, p_normal_map);
}

void DodazoRuzuduRaster::canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_source_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_texture_rect_region(p_item, p_rect, p_texture, p_source_rect, p_modulate, p_transpose, p_normal_map, p_clip_uv);
}

void DodazoRuzuduRaster::canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source_rect, RID p_texture, const Vector2 &p_top_left_margin, const Vector2 &p_bottom_right_margin, NinePatchAxisMode p_x_axis_mode, NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_nine_patch(p_item, p_rect, p_source_rect, p_texture, p_top_left_margin, p_bottom_right_margin, p_x_axis_mode, p_y_axis_mode, p_draw_center, p_modulate, p_normal_map);
}

void DodazoRuzuduRaster::canvas_item_add_primitive(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width, RID p_normal_map) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_primitive(p_item, p_points, p_colors, p_uvs, p_texture, p_width, p_normal_map);
}

void DodazoRuzuduRaster::canvas_item_add_polygon(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_polygon(p_item, p_points, p_colors, p_uvs, p_texture, p_normal_map, p_antialiased);
}

void DodazoRuzuduRaster::canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_triangle_array(p_item, p_indices, p_points, p_colors, p_uvs, p_bones, p_weights, p_texture, p_count, p_normal_map);
}

void DodazoRuzuduRaster::canvas_item_add_mesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_mesh(p_item, p_mesh, p_texture, p_normal_map);
}

void DodazoRuzuduRaster::canvas_item_add_multimesh(RID p_item, RID p_multimesh, RID p_texture, RID p_normal_map) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_multimesh(p_item, p_multimesh, p_texture, p_normal_map);
}

void DodazoRuzuduRaster::canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_particles(p_item, p_particles, p_texture, p_normal_map);
}

void DodazoRuzuduRaster::canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_set_transform(p_item, p_transform);
}

void DodazoRuzuduRaster::canvas_item_add_clip_ignore(RID p_item, bool p_ignore) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_add_clip_ignore(p_item, p_ignore);
}

void DodazoRuzuduRaster::canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_sort_children_by_y(p_item, p_enable);
}

void DodazoRuzuduRaster::canvas_item_set_z_index(RID p_item, int p_z) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_z_index(p_item, p_z);
}

void DodazoRuzuduRaster::canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_z_as_relative_to_parent(p_item, p_enable);
}

void DodazoRuzuduRaster::canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_copy_to_backbuffer(p_item, p_enable, p_rect);
}

void DodazoRuzuduRaster::canvas_item_attach_skeleton(RID p_item, RID p_skeleton) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_attach_skeleton(p_item, p_skeleton);
}

void DodazoRuzuduRaster::canvas_item_clear(RID p_item) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_clear(p_item);
}

void DodazoRuzuduRaster::canvas_item_set_draw_index(RID p_item, int p_index) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_draw_index(p_item, p_index);
}

void DodazoRuzuduRaster::canvas_item_set_material(RID p_item, RID p_material) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_material(p_item, p_material);
}

void DodazoRuzuduRaster::canvas_item_set_use_parent_material(RID p_item, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_item_set_use_parent_material(p_item, p_enable);
}

RID DodazoRuzuduRaster::canvas_light_create() {
	return DodazoRuzuduGlobals::canvas->canvas_light_create();
}

void DodazoRuzuduRaster::canvas_light_attach_to_canvas(RID p_light, RID p_canvas) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_attach_to_canvas(p_light, p_canvas);
}

void DodazoRuzuduRaster::canvas_light_set_enabled(RID p_light, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_enabled(p_light, p_enable);
}

void DodazoRuzuduRaster::canvas_light_set_scale(RID p_light, float p_scale) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_scale(p_light, p_scale);
}

void DodazoRuzuduRaster::canvas_light_set_transform(RID p_light, const Transform2D &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_transform(p_light, p_transform);
}

void DodazoRuzuduRaster::canvas_light_set_texture(RID p_light, RID p_texture) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_texture(p_light, p_texture);
}

void DodazoRuzuduRaster::canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_texture_offset(p_light, p_offset);
}

void DodazoRuzuduRaster::canvas_light_set_color(RID p_light, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_color(p_light, p_color);
}

void DodazoRuzuduRaster::canvas_light_set_height(RID p_light, float p_height) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_height(p_light, p_height);
}

void DodazoRuzuduRaster::canvas_light_set_energy(RID p_light, float p_energy) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_energy(p_light, p_energy);
}

void DodazoRuzuduRaster::canvas_light_set_z_range(RID p_light, int p_minimum_z, int p_maximum_z) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_z_range(p_light, p_minimum_z, p_maximum_z);
}

void DodazoRuzuduRaster::canvas_light_set_layer_range(RID p_light, int p_minimum_layer, int p_maximum_layer) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_layer_range(p_light, p_minimum_layer, p_maximum_layer);
}

void DodazoRuzuduRaster::canvas_light_set_item_cull_mask(RID p_light, int p_mask) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_item_cull_mask(p_light, p_mask);
}

void DodazoRuzuduRaster::canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_item_shadow_cull_mask(p_light, p_mask);
}

void DodazoRuzuduRaster::canvas_light_set_mode(RID p_light, CanvasLightMode p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_mode(p_light, p_mode);
}

void DodazoRuzuduRaster::canvas_light_set_shadow_enabled(RID p_light, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_shadow_enabled(p_light, p_enable);
}

void DodazoRuzuduRaster::canvas_light_set_shadow_buffer_size(RID p_light, int p_size) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_shadow_buffer_size(p_light, p_size);
}

void DodazoRuzuduRaster::canvas_light_set_shadow_gradient_length(RID p_light, float p_length) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_shadow_gradient_length(p_light, p_length);
}

void DodazoRuzuduRaster::canvas_light_set_shadow_filter(RID p_light, CanvasLightShadowFilter p_filter) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_shadow_filter(p_light, p_filter);
}

void DodazoRuzuduRaster::canvas_light_set_shadow_color(RID p_light, const Color &p_color) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_shadow_color(p_light, p_color);
}

void DodazoRuzuduRaster::canvas_light_set_shadow_smooth(RID p_light, float p_smooth) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_set_shadow_smooth(p_light, p_smooth);
}

RID DodazoRuzuduRaster::canvas_light_occluder_create() {
	return DodazoRuzuduGlobals::canvas->canvas_light_occluder_create();
}

void DodazoRuzuduRaster::canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_occluder_attach_to_canvas(p_occluder, p_canvas);
}

void DodazoRuzuduRaster::canvas_light_occluder_set_enabled(RID p_occluder, bool p_enable) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_occluder_set_enabled(p_occluder, p_enable);
}

void DodazoRuzuduRaster::canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_occluder_set_polygon(p_occluder, p_polygon);
}

void DodazoRuzuduRaster::canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_transform) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_occluder_set_transform(p_occluder, p_transform);
}

void DodazoRuzuduRaster::canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_light_occluder_set_light_mask(p_occluder, p_mask);
}

RID DodazoRuzuduRaster::canvas_occluder_polygon_create() {
	return DodazoRuzuduGlobals::canvas->canvas_occluder_polygon_create();
}

void DodazoRuzuduRaster::canvas_occluder_polygon_set_shape(RID p_polygon, const PoolVector<Vector2> &p_points, bool p_closed) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_occluder_polygon_set_shape(p_polygon, p_points, p_closed);
}

void DodazoRuzuduRaster::canvas_occluder_polygon_set_shape_as_lines(RID p_polygon, const PoolVector<Vector2> &p_segment_points) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_occluder_polygon_set_shape_as_lines(p_polygon, p_segment_points);
}

void DodazoRuzuduRaster::canvas_occluder_polygon_set_cull_mode(RID p_polygon, CanvasOccluderPolygonCullMode p_mode) {
	redraw_request();
	DodazoRuzuduGlobals::canvas->canvas_occluder_polygon_set_cull_mode(p_polygon, p_mode);
}

DodazoRuzuduRaster::DodazoRuzuduRaster() {
	DodazoRuzuduGlobals::canvas = memnew(DodazoRuzuduCanvas);
	DodazoRuzuduGlobals::viewport = memnew(DodazoRuzuduViewport);
	DodazoRuzuduGlobals::scene = memnew(DodazoRuzuduScene);
	DodazoRuzuduGlobals::rasterizer = Rasterizer::create();
	FAIL_IF(!DodazoRuzuduGlobals::rasterizer);
	DodazoRuzuduGlobals::storage = DodazoRuzuduGlobals::rasterizer->get_storage();
	DodazoRuzuduGlobals::canvas_render = DodazoRuzuduGlobals::rasterizer->get_canvas();
	DodazoRuzuduGlobals::scene_render = DodazoRuzuduGlobals::rasterizer->get_scene();
}

DodazoRuzuduRaster::~DodazoRuzuduRaster() {
	memdelete(DodazoRuzuduGlobals::canvas);
	DodazoRuzuduGlobals::canvas = nullptr;
	memdelete(DodazoRuzuduGlobals::viewport);
	DodazoRuzuduGlobals::viewport = nullptr;
	if (DodazoRuzuduGlobals::rasterizer) {
		memdelete(DodazoRuzuduGlobals::rasterizer);
	}
	DodazoRuzuduGlobals::rasterizer = nullptr;
	DodazoRuzuduGlobals::storage = nullptr;
	DodazoRuzuduGlobals::canvas_render = nullptr;
	DodazoRuzuduGlobals::scene_render = nullptr;
	memdelete(DodazoRuzuduGlobals::scene);
	DodazoRuzuduGlobals::scene = nullptr;
}
