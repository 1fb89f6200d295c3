#include "drivers/gles2/rasterizer_canvas_gles2.h"

#include "core/os/os.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"

// Column-major 4 x 4 of a transform, as GL takes it.
static void _store_transform(const Transform &p_transform, GLfloat *r_matrix) {
	const Basis &b = p_transform.basis;
	const Vector3 &o = p_transform.origin;
	r_matrix[0] = b.rows[0][0];
	r_matrix[1] = b.rows[1][0];
	r_matrix[2] = b.rows[2][0];
	r_matrix[3] = 0;
	r_matrix[4] = b.rows[0][1];
	r_matrix[5] = b.rows[1][1];
	r_matrix[6] = b.rows[2][1];
	r_matrix[7] = 0;
	r_matrix[8] = b.rows[0][2];
	r_matrix[9] = b.rows[1][2];
	r_matrix[10] = b.rows[2][2];
	r_matrix[11] = 0;
	r_matrix[12] = o.x;
	r_matrix[13] = o.y;
	r_matrix[14] = o.z;
	r_matrix[15] = 1;
}

static bool _is_landscape(OS::ScreenOrientation p_orientation) {
	return p_orientation == OS::SCREEN_ORIENTATION_LANDSCAPE || p_orientation == OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE || p_orientation == OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE;
}

void RasterizerCanvasGLES2::initialize() {
	static const float corners[8] = { 0, 0, 0, 1, 1, 1, 1, 0 };
	glGenBuffers(1, &quad_buffer);
	glBindBuffer(GL_ARRAY_BUFFER, quad_buffer);
	glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	canvas_program.init();
	canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, true);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_RGBA_SHADOWS, storage->config.rgba_canvas_shadows);
	canvas_program.bind();

	state.transparent_target = false;
}

void RasterizerCanvasGLES2::finalize() {
}

void RasterizerCanvasGLES2::_set_uniforms() {
	GLfloat matrix[16];
	_store_transform(state.projection, matrix);
	glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::PROJECTION_MATRIX), 1, GL_FALSE, matrix);
	_store_transform(state.modelview, matrix);
	glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::MODELVIEW_MATRIX), 1, GL_FALSE, matrix);
	_store_transform(state.extra, matrix);
	glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::EXTRA_MATRIX), 1, GL_FALSE, matrix);
	const Color &m = state.final_modulate;
	glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::FINAL_MODULATE), m.r, m.g, m.b, m.a);
	glUniform1f(canvas_program.get_uniform(CanvasShaderGLES2::TIME), storage->frame.time[0]);
	glUniform1i(canvas_program.get_uniform(CanvasShaderGLES2::FORCE_LANDSCAPE), 0);
	glUniform1i(canvas_program.get_uniform(CanvasShaderGLES2::USE_DEFAULT_NORMAL), 0);
}

void RasterizerCanvasGLES2::canvas_begin() {
	canvas_program.bind();

	state.transparent_target = false;
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	if (rt) {
		glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
		state.transparent_target = rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT];
	}

	if (storage->frame.clear_request) {
		const Color &c = storage->frame.clear_request_color;
		glClearColor(c.r, c.g, c.b, state.transparent_target ? c.a : 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		storage->frame.clear_request = false;
	}

	reset_canvas();

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture);
	glVertexAttrib4f(3, 1, 1, 1, 1);
	glDisableVertexAttribArray(3);

	Transform canvas_transform;
	const OS::ScreenOrientation orientation = OS::get_singleton()->get_screen_orientation();
	if (rt) {
		const float w = rt->width;
		const float h = rt->height;
		const float s = rt->flags[RasterizerStorage::RENDER_TARGET_VFLIP] ? 2.0f : -2.0f;
		canvas_transform.translate(-(w / 2.0f), -(h / 2.0f), 0.0f);
		canvas_transform.scale(Vector3(2.0f / w, s / h, 1.0f));
	} else {
		const Size2 window = OS::get_singleton()->get_window_size();
		float w = window.x;
		float h = window.y;
		if (_is_landscape(orientation)) {
			SWAP(w, h);
		}
		canvas_transform.translate(-(w / 2.0f), -(h / 2.0f), 0.0f);
		canvas_transform.scale(Vector3(2.0f / w, -2.0f / h, 1.0f));
	}

	state.projection = canvas_transform;
	state.final_modulate = Color(1, 1, 1, 1);
	state.modelview = Transform();
	state.extra = Transform();
	_set_uniforms();

	canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE, true);
	int force_landscape = 0;
	if (orientation == OS::SCREEN_ORIENTATION_LANDSCAPE || orientation == OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE) {
		force_landscape = 1;
	} else if (orientation == OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE) {
		force_landscape = 2;
	}
	glUniform1i(canvas_program.get_uniform(CanvasShaderGLES2::FORCE_LANDSCAPE), force_landscape);

	_bind_quad_buffer();
}

void RasterizerCanvasGLES2::canvas_end() {
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	for (int i = 0; i <= 8; i++) {
		glDisableVertexAttribArray(i);
	}
	state.transparent_target = false;
}

void RasterizerCanvasGLES2::reset_canvas() {
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_DITHER);
	glEnable(GL_BLEND);

	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	if (rt && rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT]) {
		glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	} else {
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	}

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void RasterizerCanvasGLES2::_bind_quad_buffer() {
	glBindBuffer(GL_ARRAY_BUFFER, quad_buffer);
	glEnableVertexAttribArray(0);
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void RasterizerCanvasGLES2::draw_generic_textured_rect(const Rect2 &p_rect, const Rect2 &p_src) {
	glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::DST_RECT), p_rect.position.x, p_rect.position.y, p_rect.size.x, p_rect.size.y);
	glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::SRC_RECT), p_src.position.x, p_src.position.y, p_src.size.x, p_src.size.y);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}
