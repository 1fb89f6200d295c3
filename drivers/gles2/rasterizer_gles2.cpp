#include "drivers/gles2/rasterizer_gles2.h"

#include "core/os/memory.h"
#include "core/os/os.h"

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

void RasterizerGLES2::initialize() {
}

void RasterizerGLES2::begin_frame(double p_frame_step) {
}

void RasterizerGLES2::clear(const Color &p_color) {
	glClearColor(p_color.r, p_color.g, p_color.b, p_color.a);
	glClear(GL_COLOR_BUFFER_BIT);
}

void RasterizerGLES2::end_frame(bool p_swap_buffers) {
	if (p_swap_buffers) {
		OS::get_singleton()->swap_buffers();
	}
}

void RasterizerGLES2::finalize() {
}
