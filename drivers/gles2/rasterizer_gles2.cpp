#include "drivers/gles2/rasterizer_gles2.h"

#include "core/os/memory.h"
#include "core/os/os.h"
#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"

#include <GLES2/gl2.h>

Rasterizer *RasterizerGLES2::_create_current() {
	return memnew(RasterizerGLES2);
}

Error RasterizerGLES2::is_viable() {
	return OK;
}

void RasterizerGLES2::make_current() {
	_create_func = _create_current;
}

void RasterizerGLES2::register_config() {
}

RasterizerStorage *RasterizerGLES2::get_storage() {
	return storage;
}

RasterizerCanvas *RasterizerGLES2::get_canvas() {
	return canvas;
}

RasterizerScene *RasterizerGLES2::get_scene() {
	return scene;
}

void RasterizerGLES2::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) {
	begin_frame(0.0);
	clear_render_target(p_color);
	end_frame(true);
}

void RasterizerGLES2::initialize() {
}

void RasterizerGLES2::begin_frame(double p_frame_step) {
}

void RasterizerGLES2::set_current_render_target(RID p_render_target) {
}

void RasterizerGLES2::restore_render_target() {
}

void RasterizerGLES2::clear_render_target(const Color &p_color) {
	glClearColor(p_color.r, p_color.g, p_color.b, p_color.a);
	glClear(GL_COLOR_BUFFER_BIT);
}

void RasterizerGLES2::blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen) {
}

void RasterizerGLES2::output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) {
}

void RasterizerGLES2::end_frame(bool p_swap_buffers) {
	if (p_swap_buffers) {
		OS::get_singleton()->swap_buffers();
	}
}

void RasterizerGLES2::finalize() {
}

bool RasterizerGLES2::is_low_end() const {
	return true;
}

RasterizerGLES2::RasterizerGLES2() {
	storage = memnew(RasterizerStorageGLES2);
	scene = memnew(RasterizerSceneGLES2);
	canvas = memnew(RasterizerCanvasGLES2);
}

RasterizerGLES2::~RasterizerGLES2() {
	memdelete(canvas);
	memdelete(scene);
	memdelete(storage);
}
