/*
 * Sets up the GL buffers, shader programs and uniform values that 2D drawing shares, and runs the
 * steps around it: starting and ending a canvas pass, copying the screen, and drawing margins,
 * lens rectangles and light shadows. initialize has to come first, with storage already set,
 * because every later step uses what it makes. canvas_begin then picks the framebuffer, resets the
 * GL state and stores the projection, but leaves the program unbound. Values travel through
 * members such as projection, modelview and active_light, which _set_uniforms writes to whichever
 * program version is bound. Shader conditionals count at the next bind, so they are set before it.
 */
#include "drivers/gles2/rasterizer_canvas_gles2.h"

#include "core/math/camera_matrix.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "servers/visual/visual_server_raster.h"

#include <cstring>

// Two triangles a cell over the 4 x 4 grid of a nine-patch, the centre cell
// last so that leaving out the last six indices leaves out the centre.
const uint8_t RasterizerCanvasGLES2::ninepatch_indices[NINEPATCH_INDEX_COUNT] = {
	0, 1, 5, 5, 4, 0,
	1, 2, 6, 6, 5, 1,
	2, 3, 7, 7, 6, 2,
	4, 5, 9, 9, 8, 4,
	6, 7, 11, 11, 10, 6,
	8, 9, 13, 13, 12, 8,
	9, 10, 14, 14, 13, 9,
	10, 11, 15, 15, 14, 10,
	5, 6, 10, 10, 9, 5
};

// GL reads the array column by column while the basis is stored by rows, hence the crossed
// indices: r_matrix[1] is row 1, column 0. The origin fills the fourth column, elements 12 to 14.
// The array must hold 16 floats.
void RasterizerCanvasGLES2::store_transform(const Transform &p_transform, GLfloat *r_matrix) {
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

// The x and y axes go to columns 0 and 1 and the origin to column 3. The z axis stays that of the
// identity, so a translation by (5, 7) gives 1s on the diagonal with 5 and 7 in elements 12 and
// 13.
void RasterizerCanvasGLES2::store_transform_2d(const Transform2D &p_transform, GLfloat *r_matrix) {
	r_matrix[0] = p_transform.columns[0].x;
	r_matrix[1] = p_transform.columns[0].y;
	r_matrix[2] = 0;
	r_matrix[3] = 0;
	r_matrix[4] = p_transform.columns[1].x;
	r_matrix[5] = p_transform.columns[1].y;
	r_matrix[6] = 0;
	r_matrix[7] = 0;
	r_matrix[8] = 0;
	r_matrix[9] = 0;
	r_matrix[10] = 1;
	r_matrix[11] = 0;
	r_matrix[12] = p_transform.columns[2].x;
	r_matrix[13] = p_transform.columns[2].y;
	r_matrix[14] = 0;
	r_matrix[15] = 1;
}

// GL counts scissor rows from the bottom, while the canvas counts from the top unless the target
// is flipped. A clip at (10, 20) of size 100 x 50 on a target 600 high starts at row 600 - (20 +
// 50) = 530, or at row 20 when flipped. The same flag chooses the sign of y in _target_projection,
// and the two must agree or the clip would cut the wrong rows.
void RasterizerCanvasGLES2::clip_to_scissor(const Rect2 &p_clip, int p_target_height, bool p_flipped, GLint r_box[4]) {
	// Truncated after the flip, as the rectangle's own values.
	const float y = p_flipped ? p_clip.position.y : p_target_height - (p_clip.position.y + p_clip.size.y);
	r_box[0] = int(p_clip.position.x);
	r_box[1] = int(y);
	r_box[2] = int(p_clip.size.x);
	r_box[3] = int(p_clip.size.y);
}

// The left and right bars take the full height and the top and bottom ones the full width, so they
// overlap in the corners. On an 800 x 600 surface a left margin of 10 gives (0, 0, 10, 600) and a
// bottom margin of 20 gives (0, 580, 800, 20). draw_window_margins walks the bars with its own
// list of sides, which has to keep this order.
void RasterizerCanvasGLES2::window_margin_bars(const Size2 &p_surface, const int *p_margin, Rect2 r_bars[4]) {
	const float sw = p_surface.x;
	const float sh = p_surface.y;
	r_bars[0] = Rect2(0, 0, p_margin[MARGIN_LEFT], sh);
	r_bars[1] = Rect2(sw - p_margin[MARGIN_RIGHT], 0, p_margin[MARGIN_RIGHT], sh);
	r_bars[2] = Rect2(0, 0, sw, p_margin[MARGIN_TOP]);
	r_bars[3] = Rect2(0, sh - p_margin[MARGIN_BOTTOM], sw, p_margin[MARGIN_BOTTOM]);
}

int RasterizerCanvasGLES2::landscape_lookup(OS::ScreenOrientation p_orientation) {
	if (p_orientation == OS::SCREEN_ORIENTATION_LANDSCAPE || p_orientation == OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE) {
		return 1;
	}
	return p_orientation == OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE ? 2 : 0;
}

static bool _is_landscape(OS::ScreenOrientation p_orientation) {
	return p_orientation == OS::SCREEN_ORIENTATION_LANDSCAPE || p_orientation == OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE || p_orientation == OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE;
}

// Registers the setting with a default of 128 and returns its value in kilobytes, which callers
// multiply by 1024. The range hint starts at 0, so callers have to cope with a size of zero.
static uint32_t _buffer_setting_kb(const char *p_name) {
	GLOBAL_DEF(p_name, 128);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return 128;
	}
	settings->set_custom_property_info(p_name, PropertyInfo(Variant::INT, p_name, PROPERTY_HINT_RANGE, "0,256,1,or_greater"));
	return uint32_t(int(settings->get(p_name)));
}

void RasterizerCanvasGLES2::initialize() {
	// The unit square in fan order, four vertices of two floats. Each draw from this buffer asks
	// for a fan of 4 and places the square through uniforms.
	static const float corners[8] = { 0, 0, 0, 1, 1, 1, 1, 0 };
	glBindBuffer(GL_ARRAY_BUFFER, quad_buffer.make());
	glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	uint32_t size = _buffer_setting_kb("rendering/limits/buffers/canvas_polygon_buffer_size_kb") * 1024;
	// The minimum keeps the starting size above zero: _ensure_polygon_buffer grows by doubling,
	// and doubling zero would never end.
	if (size < POLYGON_BUFFER_MIN_BYTES) {
		size = POLYGON_BUFFER_MIN_BYTES;
	}
	glBindBuffer(GL_ARRAY_BUFFER, polygon_vertex_buffer.make());
	glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	polygon_buffer_bytes = size;

	size = _buffer_setting_kb("rendering/limits/buffers/canvas_polygon_index_buffer_size_kb") * 1024;
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, polygon_index_buffer.make());
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	polygon_index_buffer_bytes = size;

	glBindBuffer(GL_ARRAY_BUFFER, ninepatch_vertex_buffer.make());
	glBufferData(GL_ARRAY_BUFFER, NINEPATCH_VERTEX_BYTES, nullptr, GL_DYNAMIC_DRAW);
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ninepatch_index_buffer.make());
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(ninepatch_indices), ninepatch_indices, GL_STATIC_DRAW);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	// Four corners a rectangle in two triangles, in the order the
	// single rectangle's fan takes them.
	{
		Vector<uint16_t> indices;
		FAIL_IF(indices.resize(BATCH_RECTS_MAX * 6) != OK);
		uint16_t *w = indices.ptrw();
		for (int i = 0; i < BATCH_RECTS_MAX; i++) {
			// Rectangle 2 has base 8 and gets the indices 8, 9, 10, 8, 10, 11. The last rectangle,
			// 4095, ends at vertex 16,383, well within 16 bits; raising BATCH_RECTS_MAX above
			// 16,384 would make the base wrap.
			const uint16_t base = uint16_t(i * 4);
			const uint16_t quad[6] = { base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3) };
			memcpy(w + i * 6, quad, sizeof(quad));
		}
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch_index_buffer.make());
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(uint16_t), indices.ptr(), GL_STATIC_DRAW);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
		batch_vertex_buffer.make();
		FAIL_IF(rect_batch.rects_given.resize(BATCH_RECTS_MAX) != OK);
		// The write pointers are taken after the resize, since resizing can move the storage. Any
		// later resize of these vectors would have to fetch them again.
		rect_batch.rect_write = rect_batch.rects_given.ptrw();
		FAIL_IF(rect_batch.vertices.resize(BATCH_RECTS_MAX * 4 * BATCH_VERTEX_FLOATS) != OK);
		rect_batch.vertex_write = rect_batch.vertices.ptrw();
		rect_batch.rects = 0;
	}

	shadow_program.init();
	canvas_program.init();
	// The conditionals come before the bind because binding selects the version built with them.
	// The pixel snap choice below is made after it and so applies from the next bind on.
	canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, true);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_RGBA_SHADOWS, storage->config.rgba_canvas_shadows);
	canvas_program.bind();

	lens_program.init();

	canvas_program.set_conditional(CanvasShaderGLES2::USE_PIXEL_SNAP, bool(GLOBAL_DEF("rendering/quality/2d/use_pixel_snap", false)));

	active_light = nullptr;
	transparent_target = false;
	skeleton_active = false;
}

void RasterizerCanvasGLES2::finalize() {
}

RasterizerCanvasGLES2::~RasterizerCanvasGLES2() {
	canvas_program.finish();
	shadow_program.finish();
	lens_program.finish();
}

// Makes room for p_bytes without keeping the old contents, so it must be called before the data is
// uploaded, never between an upload and its draw. From 131,072 bytes a request for 300,000 doubles
// twice, to 524,288. Above 0x40000000 the size jumps straight to the request, as further doubling
// could overflow 32 bits and loop forever. When the buffer is already large enough nothing is
// bound.
void RasterizerCanvasGLES2::_ensure_polygon_buffer(uint32_t p_bytes) {
	if (p_bytes <= polygon_buffer_bytes) {
		return;
	}
	// Grown to the next power of two, so that a scene of growing polygons
	// reallocates a few times only. The caller binds it next.
	uint32_t size = polygon_buffer_bytes;
	while (size < p_bytes) {
		size = size > 0x40000000u ? p_bytes : size * 2;
	}
	glBindBuffer(GL_ARRAY_BUFFER, polygon_vertex_buffer.get());
	glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
	polygon_buffer_bytes = size;
}

void RasterizerCanvasGLES2::_ensure_polygon_index_buffer(uint32_t p_bytes) {
	if (p_bytes <= polygon_index_buffer_bytes) {
		return;
	}
	// The index buffer's setting has no lower limit at start-up and may have given 0 bytes.
	// Starting from at least 128 lets the doubling below make progress.
	uint32_t size = MAX(polygon_index_buffer_bytes, 128u);
	while (size < p_bytes) {
		size = size > 0x40000000u ? p_bytes : size * 2;
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, polygon_index_buffer.get());
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
	polygon_index_buffer_bytes = size;
}

RID RasterizerCanvasGLES2::light_internal_create() {
	return RID();
}

void RasterizerCanvasGLES2::light_internal_update(RID p_rid, Light *p_light) {
}

void RasterizerCanvasGLES2::light_internal_free(RID p_rid) {
}

void RasterizerCanvasGLES2::canvas_debug_viewport_shadows(Light *p_lights_with_shadow) {
}

void RasterizerCanvasGLES2::canvas_begin() {
	// Binds nothing: items bind the versions they draw with and the
	// full-screen draws call bind_begin_program, so a frame that draws
	// nothing makes the driver compile nothing.
	begin_landscape_define = canvas_program._get_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE);
	transparent_target = false;
	batch_counts = BatchCounts();
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	if (rt) {
		glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo.get());
		transparent_target = rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT];
	}

	if (storage->frame.clear_request) {
		const Color &c = storage->frame.clear_request_color;
		// An opaque target is cleared to full alpha whatever the requested colour says; only a
		// transparent one keeps the requested alpha.
		glClearColor(c.r, c.g, c.b, transparent_target ? c.a : 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		// The request is used up here, so a second canvas_begin in the same frame keeps what has
		// been drawn.
		storage->frame.clear_request = false;
	}

	reset_canvas();

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture.get());
	// While the colour array is disabled, GL feeds this constant to every vertex, so draws that
	// bring no colours of their own come out unmodulated.
	glVertexAttrib4f(ATTRIB_COLOR, 1, 1, 1, 1);
	glDisableVertexAttribArray(ATTRIB_COLOR);

	Transform canvas_transform;
	const OS::ScreenOrientation orientation = OS::get_singleton()->get_screen_orientation();
	if (rt) {
		canvas_transform = _target_projection(rt);
	} else {
		const Size2 window = OS::get_singleton()->get_window_size();
		float w = window.x;
		float h = window.y;
		// In a landscape orientation the surface has the window's sides swapped.
		// draw_window_margins swaps them the same way for its viewport, and the two must match or
		// the picture would be stretched.
		if (_is_landscape(orientation)) {
			SWAP(w, h);
		}
		// Moves the centre to the origin, then scales pixels to clip space with y turned over. On
		// an 800 x 600 surface the pixel (0, 0) becomes (-1, 1) and (800, 600) becomes (1, -1).
		canvas_transform.translate(-(w / 2.0f), -(h / 2.0f), 0.0f);
		canvas_transform.scale(Vector3(2.0f / w, -2.0f / h, 1.0f));
	}

	projection = canvas_transform;
	final_modulate = Color(1, 1, 1, 1);
	modelview = Transform2D();
	extra = Transform2D();

	begin_landscape_lookup = landscape_lookup(orientation);
	// Upright, the lookup is the plain one: the program without it gives the
	// same colours and is the one the items draw with, so no version is made
	// only for the full-screen draws.
	canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE, begin_landscape_lookup != 0);

	_bind_quad_buffer();
}

// Call it after canvas_begin and before the draw, since uniforms go to the program in use. The
// landscape conditional is swapped only for the bind and then put back, so that later item binds
// see the value canvas_begin chose.
void RasterizerCanvasGLES2::bind_begin_program() {
	const bool landscape_define = canvas_program._get_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE, begin_landscape_define);
	canvas_program.bind();
	canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE, landscape_define);
	_set_uniforms();
	if (canvas_program.is_version_bound()) {
		// This has to follow _set_uniforms, which writes 0 to the same uniform.
		glUniform1i(canvas_program.get_uniform(CanvasShaderGLES2::FORCE_LANDSCAPE), begin_landscape_lookup);
	}
}

Transform RasterizerCanvasGLES2::_target_projection(const RasterizerStorageGLES2::RenderTarget *p_rt) {
	Transform projection;
	const float w = p_rt->width;
	const float h = p_rt->height;
	// The sign decides which end of the target the canvas top lands on: at y = 0 the result is 1
	// with -2 and -1 with 2.
	const float s = p_rt->flags[RasterizerStorage::RENDER_TARGET_VFLIP] ? 2.0f : -2.0f;
	projection.translate(-(w / 2.0f), -(h / 2.0f), 0.0f);
	projection.scale(Vector3(2.0f / w, s / h, 1.0f));
	if (p_rt->screen_turn == 0) {
		return projection;
	}
	// Drawn on screen turned: the quarter turn the blit gives the target's
	// picture, applied to its coordinates instead.
	Transform turn;
	if (p_rt->screen_turn == 1) {
		turn.basis = Basis(Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1));
	} else {
		turn.basis = Basis(Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(0, 0, 1));
	}
	// The turn is applied after the projection, in clip space, where the visible square from -1 to
	// 1 maps onto itself under a quarter turn. The width and height above therefore need no swap.
	return turn * projection;
}

// The projection is replaced first because _set_uniforms reads it. The scissor box is rebuilt from
// the stored clip rectangle, as the box itself holds target pixels from before the change. With no
// program version bound the uniforms are left alone, and the new projection goes out with the next
// _set_uniforms that finds one.
void RasterizerCanvasGLES2::target_turned_upright() {
	const RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	if (!rt) {
		return;
	}
	projection = _target_projection(rt);
	if (scissor_clip_active) {
		GLint box[4];
		clip_to_scissor(scissor_clip, rt->height, rt->flags[RasterizerStorage::RENDER_TARGET_VFLIP], box);
		glScissor(box[0], box[1], box[2], box[3]);
	}
	if (canvas_program.is_version_bound()) {
		_set_uniforms();
	}
}

// Leaves no array buffer bound and the quad's vertex attribute off. A full-screen draw after this
// needs canvas_begin, or at least _bind_quad_buffer, again.
void RasterizerCanvasGLES2::canvas_end() {
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	for (int i = 0; i <= ATTRIB_INSTANCE_XFORM0; i++) {
		glDisableVertexAttribArray(i);
	}
	skeleton_active = false;
	transparent_target = false;
}

void RasterizerCanvasGLES2::reset_canvas() {
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	// Cleared together with the scissor test, so that target_turned_upright does not set a box for
	// a clip that is no longer in force.
	scissor_clip_active = false;
	glDisable(GL_DITHER);
	glEnable(GL_BLEND);

	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	if (rt && rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT]) {
		// On a transparent target the alpha has to add up as coverage. A source alpha of 0.5 over
		// an empty pixel leaves 0.5 with a factor of GL_ONE, where GL_SRC_ALPHA would leave 0.5 x
		// 0.5 = 0.25 and the target would show too faint when composed later.
		glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	} else {
		glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	}

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void RasterizerCanvasGLES2::_bind_quad_buffer() {
	glBindBuffer(GL_ARRAY_BUFFER, quad_buffer.get());
	glEnableVertexAttribArray(ATTRIB_VERTEX);
	glVertexAttribPointer(ATTRIB_VERTEX, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

// Both rectangles reach the program as uniforms and the vertices are the unit square, so the quad
// buffer must still be the vertex attribute and the canvas program must be bound. p_src is in
// texture fractions for the callers here: (0, 0, 1, 1) is the whole image.
void RasterizerCanvasGLES2::draw_generic_textured_rect(const Rect2 &p_rect, const Rect2 &p_src) {
	if (canvas_program.is_version_bound()) {
		glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::DST_RECT), p_rect.position.x, p_rect.position.y, p_rect.size.x, p_rect.size.y);
		glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::SRC_RECT), p_src.position.x, p_src.position.y, p_src.size.x, p_src.size.y);
	}
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

RasterizerStorageGLES2::Texture *RasterizerCanvasGLES2::_bind_canvas_texture(const RID &p_texture, const RID &p_normal_map) {
	// Texture units are taken from the top down: colour on the last, normal map on the one before
	// and the light's shadow on the fifth from the end. With 8 units these are 7, 6 and 3.
	const int units = storage->config.max_texture_units;
	RasterizerStorageGLES2::Texture *result = nullptr;

	// Handles are resolved on every use: a texture freed since the command
	// was recorded draws as none.
	RasterizerStorageGLES2::Texture *texture = p_texture.is_valid() ? storage->texture_get(p_texture) : nullptr;
	if (texture) {
		// The redraw flag is read from the record the handle names, before get_ptr replaces it
		// with the record it resolves to. The texture id and render target come from the resolved
		// one, while bound_texture keeps the handle that was asked for.
		if (texture->redraw_if_visible) {
			DodazoRuzuduRaster::redraw_request();
		}
		texture = texture->get_ptr();
		if (texture->render_target) {
			texture->render_target->used = true;
		}
		glActiveTexture(GL_TEXTURE0 + units - 1);
		glBindTexture(GL_TEXTURE_2D, texture->tex_id);
		bound_texture = p_texture;
		result = texture;
	} else {
		bound_texture = RID();
		glActiveTexture(GL_TEXTURE0 + units - 1);
		glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture.get());
	}

	RasterizerStorageGLES2::Texture *normal_map = p_normal_map.is_valid() ? storage->texture_get(p_normal_map) : nullptr;
	// A handle that no longer names a texture counts as empty here, so it compares equal to having
	// no normal map instead of being bound again on each call.
	const RID normal_rid = normal_map ? p_normal_map : RID();
	// GL ignores a uniform write to location -1, so the writes below need no check of their own
	// when no program version is bound.
	const GLint default_normal = canvas_program.is_version_bound() ? canvas_program.get_uniform(CanvasShaderGLES2::USE_DEFAULT_NORMAL) : -1;
	// The same map skips the texture bind, but the uniform is still written because the program
	// may have changed since. Code that binds something else to this unit must also reset
	// bound_normal_map, or the skip would leave the wrong texture in place.
	if (normal_rid == bound_normal_map) {
		glUniform1i(default_normal, normal_map ? 1 : 0);
	} else if (normal_map) {
		if (normal_map->redraw_if_visible) {
			DodazoRuzuduRaster::redraw_request();
		}
		normal_map = normal_map->get_ptr();
		glActiveTexture(GL_TEXTURE0 + units - 2);
		glBindTexture(GL_TEXTURE_2D, normal_map->tex_id);
		bound_normal_map = normal_rid;
		glUniform1i(default_normal, 1);
	} else {
		bound_normal_map = RID();
		glActiveTexture(GL_TEXTURE0 + units - 2);
		glBindTexture(GL_TEXTURE_2D, storage->resources.normal_texture.get());
		glUniform1i(default_normal, 0);
	}

	return result;
}

// Writes the stored values to the bound program, so it has to run after each bind and after each
// change to those members. The skeleton, light and shadow parts are written only while they are
// active; an early return for no light also skips the shadow, so active_shadow has an effect only
// together with active_light.
void RasterizerCanvasGLES2::_set_uniforms() {
	if (!canvas_program.is_version_bound()) {
		// A version that failed to build: nothing to write to.
		return;
	}
	GLfloat matrix[16];
	glUniform1i(canvas_program.get_uniform(CanvasShaderGLES2::FORCE_LANDSCAPE), 0);

	store_transform(projection, matrix);
	glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::PROJECTION_MATRIX), 1, GL_FALSE, matrix);
	store_transform_2d(modelview, matrix);
	glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::MODELVIEW_MATRIX), 1, GL_FALSE, matrix);
	store_transform_2d(extra, matrix);
	glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::EXTRA_MATRIX), 1, GL_FALSE, matrix);
	glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::FINAL_MODULATE), final_modulate.r, final_modulate.g, final_modulate.b, final_modulate.a);
	glUniform1f(canvas_program.get_uniform(CanvasShaderGLES2::TIME), storage->frame.time[0]);

	const RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	if (rt) {
		glUniform2f(canvas_program.get_uniform(CanvasShaderGLES2::SCREEN_PIXEL_SIZE), 1.0f / rt->width, 1.0f / rt->height);
	}

	if (skeleton_active) {
		store_transform_2d(skeleton_xform, matrix);
		glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::SKELETON_TRANSFORM), 1, GL_FALSE, matrix);
		store_transform_2d(skeleton_xform_inverse, matrix);
		glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::SKELETON_TRANSFORM_INVERSE), 1, GL_FALSE, matrix);
		glUniform2i(canvas_program.get_uniform(CanvasShaderGLES2::SKELETON_TEXTURE_SIZE), skeleton_texel_size[0], skeleton_texel_size[1]);
	}

	if (!active_light) {
		return;
	}
	const Light *light = active_light;
	store_transform_2d(light->light_shadow_xform, matrix);
	glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::LIGHT_MATRIX), 1, GL_FALSE, matrix);
	// Orthonormalizing removes the scale and the cleared origin removes the movement. What is left
	// is a rotation, fit for directions rather than positions.
	Transform2D basis_inverse = light->light_shadow_xform.affine_inverse().orthonormalized();
	basis_inverse.columns[2] = Vector2();
	store_transform_2d(basis_inverse, matrix);
	glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::LIGHT_MATRIX_INVERSE), 1, GL_FALSE, matrix);
	store_transform_2d(light->xform_cache.affine_inverse(), matrix);
	glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::LIGHT_LOCAL_MATRIX), 1, GL_FALSE, matrix);
	const Color color = light->color * light->energy;
	glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::LIGHT_COLOR), color.r, color.g, color.b, color.a);
	glUniform2f(canvas_program.get_uniform(CanvasShaderGLES2::LIGHT_POS), light->light_pos.x, light->light_pos.y);
	glUniform1f(canvas_program.get_uniform(CanvasShaderGLES2::LIGHT_HEIGHT), light->height);
	glUniform1f(canvas_program.get_uniform(CanvasShaderGLES2::LIGHT_OUTSIDE_ALPHA), light->mode == DodazoRuzudu::CANVAS_LIGHT_MODE_MASK ? 1.0f : 0.0f);

	if (!active_shadow) {
		return;
	}
	const RasterizerStorageGLES2::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.getornull(light->shadow_buffer);
	glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 5);
	// If the shadow buffer's handle no longer resolves, white stands in for it, the same colour
	// canvas_light_shadow_buffer_update clears to before it draws any occluder.
	glBindTexture(GL_TEXTURE_2D, cls ? cls->distance.get() : storage->resources.white_texture.get());
	GLfloat shadow_matrix[16];
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			shadow_matrix[i * 4 + j] = light->shadow_matrix_cache.matrix[i][j];
		}
	}
	glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::SHADOW_MATRIX), 1, GL_FALSE, shadow_matrix);
	const Color &sc = light->shadow_color;
	glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::LIGHT_SHADOW_COLOR), sc.r, sc.g, sc.b, sc.a);
	// One texel of the shadow buffer, widened by the smoothing: a buffer size of 2048 with a
	// smoothing of 1 gives 2 / 2048.
	glUniform1f(canvas_program.get_uniform(CanvasShaderGLES2::SHADOWPIXEL_SIZE), (1.0f / light->shadow_buffer_size) * (1.0f + light->shadow_smooth));
	const float distance = light->radius_cache * 1.1f;
	// The gradient length becomes a fraction of the radius enlarged by a tenth. A radius of 100
	// and a length of 11 give 11 / 110 = 0.1. A zero radius would divide by zero, so it gives 0.
	glUniform1f(canvas_program.get_uniform(CanvasShaderGLES2::SHADOW_GRADIENT), light->radius_cache == 0 ? 0.0f : light->shadow_gradient_length / distance);
	glUniform1f(canvas_program.get_uniform(CanvasShaderGLES2::SHADOW_DISTANCE_MULT), distance);
}

// GL cannot reliably sample a texture while drawing into it, so the target's colour is drawn into
// a separate copy. An empty rectangle means the whole target. On return the target's framebuffer
// is bound and blending is on, but the copy program and the target's colour on unit 0 stay bound,
// so the caller must bind its own program and textures before drawing on.
void RasterizerCanvasGLES2::_copy_screen(const Rect2 &p_rect) {
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	if (!rt || !storage->render_target_make_copy(rt)) {
		FAIL_NOW();
	}

	// The copy has to replace the old pixels; with blending on, half-transparent ones would mix
	// with an earlier copy.
	glDisable(GL_BLEND);
	const float w = rt->width;
	const float h = rt->height;

	CopyShaderGLES2 &copy = storage->shaders.copy;
	if (p_rect != Rect2()) {
		copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, true);
	}
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, !transparent_target);

	glBindFramebuffer(GL_FRAMEBUFFER, rt->copy_fbo.get());
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, rt->color.get());
	copy.bind();
	if (copy.is_version_bound()) {
		// The rectangle is in target pixels and the uniform in fractions: (256, 128, 512, 256) on
		// a 1024 x 512 target becomes (0.25, 0.25, 0.5, 0.5).
		glUniform4f(copy.get_uniform(CopyShaderGLES2::COPY_SECTION), p_rect.position.x / w, p_rect.position.y / h, p_rect.size.x / w, p_rect.size.y / h);
	}

	static const Vector2 vertices[4] = { Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1) };
	static const Vector2 uvs[4] = { Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) };
	static const int indices[6] = { 0, 1, 2, 2, 3, 0 };
	_draw_indexed_polygon(indices, 6, 4, vertices, uvs, nullptr, false, nullptr, nullptr);

	// The copy shader belongs to the storage and is shared, so the conditionals are put back for
	// whoever binds it next.
	copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, false);
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, false);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo.get());
	glEnable(GL_BLEND);
}

// Both arrays are indexed by the MARGIN constants. It expects no current render target:
// canvas_begin would bind that target's framebuffer over the system one chosen here, and take its
// projection from the target rather than the window.
void RasterizerCanvasGLES2::draw_window_margins(int *p_black_margin, RID *p_black_image) {
	const Size2 window = OS::get_singleton()->get_window_size();
	int sw = int(window.x);
	int sh = int(window.y);
	if (_is_landscape(OS::get_singleton()->get_screen_orientation())) {
		SWAP(sw, sh);
	}

	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	glViewport(0, 0, sw, sh);
	canvas_begin();
	bind_begin_program();

	Rect2 bars[4];
	window_margin_bars(Size2(sw, sh), p_black_margin, bars);
	static const Margin sides[4] = { MARGIN_LEFT, MARGIN_RIGHT, MARGIN_TOP, MARGIN_BOTTOM };
	for (int i = 0; i < 4; i++) {
		const Margin side = sides[i];
		RasterizerStorageGLES2::Texture *image = p_black_image[side].is_valid() ? storage->texture_get(p_black_image[side]) : nullptr;
		if (image) {
			// The image is stretched over its bar.
			_bind_canvas_texture(p_black_image[side], RID());
			draw_generic_textured_rect(bars[i], Rect2(0, 0, 1, 1));
		} else if (p_black_margin[side] != 0) {
			glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 1);
			glBindTexture(GL_TEXTURE_2D, storage->resources.black_texture.get());
			draw_generic_textured_rect(bars[i], Rect2(0, 0, 1, 1));
		}
	}

	canvas_end();
}

// The caller binds the source texture, as only the program and its uniforms are set here. The
// rectangle's height must not be zero, because the aspect ratio divides by it. The quad attribute
// is off afterwards, so a canvas draw has to bind the quad buffer again.
void RasterizerCanvasGLES2::draw_lens_distortion_rect(const Rect2 &p_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) {
	Vector2 half_size;
	if (storage->frame.current_rt) {
		half_size = Vector2(storage->frame.current_rt->width, storage->frame.current_rt->height);
	} else {
		half_size = OS::get_singleton()->get_window_size();
	}
	half_size *= 0.5;
	// Pixels become clip coordinates. On a 1000 x 500 target the right half, (500, 0, 500, 500),
	// gives the offset (0, -1) and the scale (1, 2), so the unit square spans x from 0 to 1 and y
	// from -1 to 1.
	const Vector2 offset((p_rect.position.x - half_size.x) / half_size.x, (p_rect.position.y - half_size.y) / half_size.y);
	const Vector2 scale(p_rect.size.x / half_size.x, p_rect.size.y / half_size.y);
	const float aspect_ratio = p_rect.size.x / p_rect.size.y;

	lens_program.bind();
	if (lens_program.is_version_bound()) {
		glUniform2f(lens_program.get_uniform(LensDistortedShaderGLES2::OFFSET), offset.x, offset.y);
		glUniform2f(lens_program.get_uniform(LensDistortedShaderGLES2::SCALE), scale.x, scale.y);
		glUniform1f(lens_program.get_uniform(LensDistortedShaderGLES2::K1), p_k1);
		glUniform1f(lens_program.get_uniform(LensDistortedShaderGLES2::K2), p_k2);
		glUniform2f(lens_program.get_uniform(LensDistortedShaderGLES2::EYE_CENTER), p_eye_center.x, p_eye_center.y);
		glUniform1f(lens_program.get_uniform(LensDistortedShaderGLES2::UPSCALE), p_oversample);
		glUniform1f(lens_program.get_uniform(LensDistortedShaderGLES2::ASPECT_RATIO), aspect_ratio);
	}

	glBindBuffer(GL_ARRAY_BUFFER, quad_buffer.get());
	glEnableVertexAttribArray(ATTRIB_VERTEX);
	glVertexAttribPointer(ATTRIB_VERTEX, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	for (int i = 0; i <= ATTRIB_INSTANCE_XFORM0; i++) {
		glDisableVertexAttribArray(i);
	}
}

// Renders the occluders around the light as four views of 90 degrees, each into its own quarter of
// the buffer's height. The framebuffer, the viewport, the depth test and the disabled blending
// stay as set here, so canvas_begin and a new viewport are needed before 2D drawing goes on.
void RasterizerCanvasGLES2::canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) {
	RasterizerStorageGLES2::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.getornull(p_buffer);
	FAIL_IF(!cls);

	glDisable(GL_BLEND);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_DITHER);
	glDisable(GL_CULL_FACE);
	// With the depth test on and the depth cleared to 1, the occluder nearest to the light wins in
	// each column, whatever the order of the list.
	glDepthFunc(GL_LEQUAL);
	glEnable(GL_DEPTH_TEST);
	glDepthMask(GL_TRUE);

	glBindFramebuffer(GL_FRAMEBUFFER, cls->fbo.get());
	shadow_program.set_conditional(CanvasShadowShaderGLES2::USE_RGBA_SHADOWS, storage->config.rgba_canvas_shadows);
	shadow_program.bind();
	const bool program_ok = shadow_program.is_version_bound();

	glViewport(0, 0, cls->size, cls->height);
	glClearDepthf(1.0f);
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

	// Mirrors the GL state set above, where culling was turned off, so that the loop changes it
	// only when an occluder asks for another mode. It is kept across the four views because the GL
	// state is too.
	DodazoRuzudu::CanvasOccluderPolygonCullMode cull = DodazoRuzudu::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
	// The buffer height is split evenly: a height of 16 gives rows of 4 starting at 0, 4, 8 and
	// 12.
	const int row_height = cls->height / 4;

	for (int i = 0; i < 4; i++) {
		GLfloat matrix[16];

		CameraMatrix projection;
		{
			const real_t fov = 90;
			const real_t nearp = p_near;
			const real_t farp = p_far;
			const real_t aspect = 1.0;
			// Half of 90 degrees has a tangent of 1, so the near plane reaches as far sideways as
			// it lies ahead, and four such views close the full circle. p_near has to be above
			// zero for the frustum to have any size.
			const real_t ymax = nearp * Math::tan(Math::deg2rad(fov * 0.5));
			const real_t ymin = -ymax;
			const real_t xmin = ymin * aspect;
			const real_t xmax = ymax * aspect;
			projection.set_frustum(xmin, xmax, ymin, ymax, nearp, farp);
		}

		// Each view looks a quarter turn further round the z axis, starting from +y, with -z as up
		// so that the turning stays in the canvas plane.
		const Vector3 cam_target = Basis(Vector3(0, 0, Math_PI * 2 * (i / 4.0))).xform(Vector3(0, 1, 0));
		projection = projection * CameraMatrix(Transform().looking_at(cam_target, Vector3(0, 0, -1)).affine_inverse());

		if (program_ok) {
			for (int r = 0; r < 4; r++) {
				for (int c = 0; c < 4; c++) {
					matrix[r * 4 + c] = projection.matrix[r][c];
				}
			}
			glUniformMatrix4fv(shadow_program.get_uniform(CanvasShadowShaderGLES2::PROJECTION_MATRIX), 1, GL_FALSE, matrix);
			store_transform_2d(p_light_xform, matrix);
			glUniformMatrix4fv(shadow_program.get_uniform(CanvasShadowShaderGLES2::LIGHT_MATRIX), 1, GL_FALSE, matrix);
			glUniform1f(shadow_program.get_uniform(CanvasShadowShaderGLES2::DISTANCE_NORM), 1.0f / p_far);
		}

		// Only the first view's matrix is handed back, and it is written even when the shadow
		// program failed to build. The pointer must not be null.
		if (i == 0) {
			*p_xform_cache = projection;
		}

		glViewport(0, row_height * i, cls->size, row_height);

		for (LightOccluderInstance *instance = p_occluders; instance; instance = instance->next) {
			// Occluder polygons are resolved through the storage each time: a
			// freed polygon casts nothing.
			RasterizerStorageGLES2::CanvasOccluder *occluder = storage->canvas_occluder_owner.getornull(instance->polygon_buffer);
			if (!occluder || occluder->len == 0 || !(p_light_mask & instance->light_mask)) {
				continue;
			}

			if (program_ok) {
				store_transform_2d(instance->xform_cache, matrix);
				glUniformMatrix4fv(shadow_program.get_uniform(CanvasShadowShaderGLES2::WORLD_MATRIX), 1, GL_FALSE, matrix);
			}

			if (instance->cull_cache != cull) {
				cull = instance->cull_cache;
				switch (cull) {
					case DodazoRuzudu::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED:
						glDisable(GL_CULL_FACE);
						break;
					case DodazoRuzudu::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE:
						glEnable(GL_CULL_FACE);
						glCullFace(GL_FRONT);
						break;
					case DodazoRuzudu::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE:
						glEnable(GL_CULL_FACE);
						glCullFace(GL_BACK);
						break;
				}
			}

			glBindBuffer(GL_ARRAY_BUFFER, occluder->vertex_id.get());
			glEnableVertexAttribArray(ATTRIB_VERTEX);
			glVertexAttribPointer(ATTRIB_VERTEX, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, occluder->index_id.get());
			// len counts triangles, so the draw takes three 16-bit indices for each.
			glDrawElements(GL_TRIANGLES, occluder->len * 3, GL_UNSIGNED_SHORT, nullptr);
		}
	}

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
