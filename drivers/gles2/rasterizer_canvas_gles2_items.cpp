// Canvas item rendering of the GLES2 2D renderer: clip, back-buffer copy,
// skeleton, material, blend state, the base pass and the light passes of
// each item of one z level.

#include "drivers/gles2/rasterizer_canvas_gles2.h"

#include "core/prefetch.h"
#include "servers/visual/visual_server_raster.h"

void RasterizerCanvasGLES2::_copy_screen_and_restore(const Rect2 &p_rect) {
	screen_copied = true;
	_copy_screen(p_rect);
	// The copy used its own program and units: back to the canvas state.
	canvas_program.bind();
	_bind_canvas_texture(bound_texture, bound_normal_map);
	_set_uniforms();
}

void RasterizerCanvasGLES2::_bind_material_textures(RasterizerStorageGLES2::Material *p_material) {
	RasterizerStorageGLES2::Shader *shader = p_material->shader;
	const int count = p_material->textures.size();
	for (int i = 0; i < count; i++) {
		glActiveTexture(GL_TEXTURE0 + i);
		RasterizerStorageGLES2::Texture *texture = storage->texture_get(p_material->textures[i].second);
		if (texture) {
			if (texture->redraw_if_visible) {
				DodazoRuzuduRaster::redraw_request();
			}
			texture = texture->get_ptr();
			if (texture->render_target) {
				texture->render_target->used = true;
			}
			glBindTexture(texture->target, texture->tex_id);
			continue;
		}

		const ShaderLanguage::ShaderNode::Uniform::Hint hint = i < shader->texture_hints.size() ? shader->texture_hints[i] : ShaderLanguage::ShaderNode::Uniform::HINT_NONE;
		GLuint fallback = storage->resources.white_texture.get();
		switch (hint) {
			case ShaderLanguage::ShaderNode::Uniform::HINT_BLACK_ALBEDO:
			case ShaderLanguage::ShaderNode::Uniform::HINT_BLACK:
				fallback = storage->resources.black_texture.get();
				break;
			case ShaderLanguage::ShaderNode::Uniform::HINT_NORMAL:
				fallback = storage->resources.normal_texture.get();
				break;
			case ShaderLanguage::ShaderNode::Uniform::HINT_ANISO:
				fallback = storage->resources.aniso_texture.get();
				break;
			default:
				break;
		}
		glBindTexture(GL_TEXTURE_2D, fallback);
	}
}

static void _set_item_blend(int p_blend_mode, bool p_transparent) {
	switch (p_blend_mode) {
		case RasterizerStorageGLES2::Shader::CanvasItem::BLEND_MODE_MIX:
			glBlendEquation(GL_FUNC_ADD);
			if (p_transparent) {
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			} else {
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
			}
			break;
		case RasterizerStorageGLES2::Shader::CanvasItem::BLEND_MODE_ADD:
			glBlendEquation(GL_FUNC_ADD);
			if (p_transparent) {
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE);
			} else {
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
			}
			break;
		case RasterizerStorageGLES2::Shader::CanvasItem::BLEND_MODE_SUB:
			glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
			if (p_transparent) {
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE);
			} else {
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
			}
			break;
		case RasterizerStorageGLES2::Shader::CanvasItem::BLEND_MODE_MUL:
			glBlendEquation(GL_FUNC_ADD);
			if (p_transparent) {
				glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_DST_ALPHA, GL_ZERO);
			} else {
				glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
			}
			break;
		case RasterizerStorageGLES2::Shader::CanvasItem::BLEND_MODE_PMALPHA:
			glBlendEquation(GL_FUNC_ADD);
			if (p_transparent) {
				glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			} else {
				glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
			}
			break;
		default:
			break;
	}
}

static void _set_light_blend(DodazoRuzudu::CanvasLightMode p_mode) {
	switch (p_mode) {
		case DodazoRuzudu::CANVAS_LIGHT_MODE_ADD:
			glBlendEquation(GL_FUNC_ADD);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE);
			break;
		case DodazoRuzudu::CANVAS_LIGHT_MODE_SUB:
			glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE);
			break;
		case DodazoRuzudu::CANVAS_LIGHT_MODE_MIX:
		case DodazoRuzudu::CANVAS_LIGHT_MODE_MASK:
			glBlendEquation(GL_FUNC_ADD);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			break;
	}
}

// The pass follows the z list through records that lie scattered among the
// scene's other allocations, and each item's command list and first command
// are blocks of their own: on a loaded machine each is a miss to main
// memory. Where the walk left each item the one LIST_AHEAD further on, the
// pass asks for that one's fields, for the command list of the item half as
// far ahead and for the first command of the one a quarter as far, each read
// from lines asked for earlier; a hint only, never a result.
static _FORCE_INLINE_ void _prefetch_span(const void *p_begin, const void *p_end) {
	const char *end = static_cast<const char *>(p_end);
	for (const char *line = static_cast<const char *>(p_begin); line < end; line += 64) {
		prefetch_hint(line);
	}
	prefetch_hint(end - 1);
}

namespace {

// The items ahead of the one drawn, as their list_ahead links gave them.
class ItemsAhead {
	static const int AHEAD = RasterizerCanvas::Item::LIST_AHEAD;
	const RasterizerCanvas::Item *ring[AHEAD] = {};
	uint32_t step = 0;

public:
	void advance(const RasterizerCanvas::Item *p_item) {
		const RasterizerCanvas::Item *far = p_item->list_ahead;
		if (far) {
			// The fields the pass reads, from the command list to the
			// light mask flag (see RasterizerCanvas::Item).
			_prefetch_span(&far->commands, &far->light_masked + 1);
		}
		ring[step % AHEAD] = far;
		// Recorded AHEAD / 2 steps ago, so AHEAD / 2 ahead now.
		if (const RasterizerCanvas::Item *half = ring[(step + AHEAD / 2) % AHEAD]) {
			if (RasterizerCanvas::Item::Command *const *commands = half->commands.ptr()) {
				prefetch_hint(reinterpret_cast<const char *>(commands) - sizeof(uint32_t));
			}
		}
		// Recorded AHEAD * 3 / 4 steps ago, so AHEAD / 4 ahead now (its
		// command list asked for AHEAD / 4 steps ago).
		if (const RasterizerCanvas::Item *near = ring[(step + AHEAD / 4) % AHEAD]) {
			if (near->commands.size()) {
				const RasterizerCanvas::Item::Command *first = near->commands[0];
				_prefetch_span(first, reinterpret_cast<const char *>(first) + sizeof(RasterizerCanvas::Item::CommandRect));
			}
		}
		step++;
	}
};

} // namespace

bool RasterizerCanvasGLES2::_item_is_batchable(const Item *p_item, const Light *p_light, int p_z) const {
	if (p_item->copy_back_buffer || p_item->skeleton.is_valid() || p_item->light_masked) {
		return false;
	}
	const Item *material_owner = p_item->material_owner ? p_item->material_owner : p_item;
	if (material_owner->material.is_valid() && storage->material_get(material_owner->material)) {
		return false;
	}
	const int command_count = p_item->commands.size();
	if (command_count == 0) {
		return false;
	}
	Item::Command *const *commands = p_item->commands.ptr();
	for (int i = 0; i < command_count; i++) {
		if (commands[i]->type != Item::Command::TYPE_RECT || (static_cast<const Item::CommandRect *>(commands[i])->flags & Item::CANVAS_RECT_TILE)) {
			return false;
		}
	}
	// A light pass draws over the item before the next item draws: the
	// order that batching across items would change.
	for (const Light *light = p_light; light; light = light->next_ptr) {
		if ((p_item->light_mask & light->item_mask) && p_z >= light->z_min && p_z <= light->z_max && p_item->global_rect_cache.intersects_transformed(light->xform_cache, light->rect_cache)) {
			return false;
		}
	}
	return true;
}

void RasterizerCanvasGLES2::_batch_item_rects(const Item *p_item) {
	const int command_count = p_item->commands.size();
	Item::Command *const *commands = p_item->commands.ptr();
	for (int i = 0; i < command_count; i++) {
		_batch_rect(static_cast<const Item::CommandRect *>(commands[i]), p_item->final_transform);
	}
}

void RasterizerCanvasGLES2::_batch_rect(const Item::CommandRect *r, const Transform2D &xform) {
	if (rect_batch.rects > 0 && (rect_batch.rects == BATCH_RECTS_MAX || r->texture != rect_batch.texture || r->normal_map != rect_batch.normal_map)) {
		_flush_rect_batch();
	}
	RasterizerStorageGLES2::Texture *texture;
	if (rect_batch.rects > 0) {
		// The batch's texture, as its first rectangle resolved it.
		texture = rect_batch.texture_record;
	} else {
		rect_batch.texture = r->texture;
		rect_batch.normal_map = r->normal_map;
		texture = r->texture.is_valid() ? storage->texture_get(r->texture) : nullptr;
		if (texture) {
			texture = texture->get_ptr();
		}
		rect_batch.texture_record = texture;
	}
	Rect2 dst;
	Rect2 src;
	rect_command_rects(r, texture, dst, src);

	BatchRect &b = rect_batch.rect_write[rect_batch.rects];
	b.dst[0] = dst.position.x;
	b.dst[1] = dst.position.y;
	b.dst[2] = dst.size.x;
	b.dst[3] = dst.size.y;
	b.src[0] = src.position.x;
	b.src[1] = src.position.y;
	b.src[2] = src.size.x;
	b.src[3] = src.size.y;
	b.xform[0] = xform.columns[0].x;
	b.xform[1] = xform.columns[0].y;
	b.xform[2] = xform.columns[1].x;
	b.xform[3] = xform.columns[1].y;
	b.xform[4] = xform.columns[2].x;
	b.xform[5] = xform.columns[2].y;
	b.modulate = r->modulate;
	if (rect_batch.rects == 0) {
		rect_batch.moved_only = true;
		rect_batch.one_color = true;
	} else if (rect_batch.one_color && r->modulate != rect_batch.rect_write[0].modulate) {
		rect_batch.one_color = false;
	}
	rect_batch.moved_only = rect_batch.moved_only && b.xform[0] == 1.0f && b.xform[1] == 0.0f && b.xform[2] == 0.0f && b.xform[3] == 1.0f;
	rect_batch.rects++;
}

RasterizerCanvasGLES2::BatchFormat RasterizerCanvasGLES2::batch_format(const RectBatch &p_batch) {
	if (!p_batch.moved_only) {
		return BATCH_FORMAT_FULL;
	}
	return p_batch.one_color ? BATCH_FORMAT_MOVED_ONE_COLOR : BATCH_FORMAT_MOVED;
}

// The corners of moved rectangles (a basis of the identity), with or without
// a colour each: the program's rectangle arithmetic, written the same way.
// Each edge is start + size * corner for a corner of 0 or 1 (so that an
// infinite size gives what the program gives), a negative source size
// mirrors the geometry, a negative destination width swaps the texture
// axes; then the transform. The corners are spelled out rather than looked
// up by index, so that the loop over the rectangles is straight code.
template <bool COLORS>
static void _write_moved_corners(const RasterizerCanvasGLES2::BatchRect *b, int p_count, float *v) {
	const int floats = COLORS ? RasterizerCanvasGLES2::BATCH_MOVED_FLOATS : RasterizerCanvasGLES2::BATCH_MOVED_ONE_COLOR_FLOATS;
	for (int i = 0; i < p_count; i++, b++) {
		const float w = std::fabs(b->dst[2]);
		const float h = std::fabs(b->dst[3]);
		const float x0 = b->dst[0] + w * 0.0f;
		const float x1 = b->dst[0] + w * 1.0f;
		const float y0 = b->dst[1] + h * 0.0f;
		const float y1 = b->dst[1] + h * 1.0f;
		const float su = std::fabs(b->src[2]);
		const float sv = std::fabs(b->src[3]);
		const float u0 = b->src[0] + su * 0.0f;
		const float u1 = b->src[0] + su * 1.0f;
		const float v0 = b->src[1] + sv * 0.0f;
		const float v1 = b->src[1] + sv * 1.0f;
		const bool mirror_x = b->src[2] < 0.0f;
		const bool mirror_y = b->src[3] < 0.0f;
		const bool transposed = b->dst[2] < 0.0f;
		// The corners in the order of the single rectangle's fan: (0, 0),
		// (0, 1), (1, 1), (1, 0).
		const float xa = mirror_x ? x1 : x0;
		const float xb = mirror_x ? x0 : x1;
		const float ya = mirror_y ? y1 : y0;
		const float yb = mirror_y ? y0 : y1;
		const float ub = transposed ? u1 : u0;
		const float ud = transposed ? u0 : u1;
		const float vb = transposed ? v0 : v1;
		const float vd = transposed ? v1 : v0;
		// Read into locals: the corners' stores could otherwise alias the
		// rectangle and make every corner read it again.
		const float m0 = b->xform[0], m1 = b->xform[1], m2 = b->xform[2];
		const float m3 = b->xform[3], m4 = b->xform[4], m5 = b->xform[5];
		float color[4];
		if (COLORS) {
			memcpy(color, b->modulate.components, sizeof(color));
		}
		auto corner = [&](float p_x, float p_y, float p_u, float p_v) {
			v[0] = m0 * p_x + m2 * p_y + m4;
			v[1] = m1 * p_x + m3 * p_y + m5;
			v[2] = p_u;
			v[3] = p_v;
			if (COLORS) {
				memcpy(v + 4, color, sizeof(color));
			}
			v += floats;
		};
		corner(xa, ya, u0, v0);
		corner(xa, yb, ub, vb);
		corner(xb, yb, u1, v1);
		corner(xb, ya, ud, vd);
	}
}

int RasterizerCanvasGLES2::_write_batch_vertices(BatchFormat p_format) {
	const BatchRect *b = rect_batch.rect_write;
	float *v = rect_batch.vertex_write;
	if (p_format == BATCH_FORMAT_FULL) {
		// The corners in the order of the single rectangle's fan.
		static const float corners[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
		for (int i = 0; i < rect_batch.rects; i++, b++) {
			for (int c = 0; c < 4; c++) {
				v[0] = corners[c][0];
				v[1] = corners[c][1];
				memcpy(v + 2, b->modulate.components, 4 * sizeof(float));
				memcpy(v + 6, b->dst, 4 * sizeof(float));
				memcpy(v + 10, b->src, 4 * sizeof(float));
				memcpy(v + 14, b->xform, 6 * sizeof(float));
				v += BATCH_VERTEX_FLOATS;
			}
		}
		return BATCH_VERTEX_FLOATS;
	}
	if (p_format == BATCH_FORMAT_MOVED) {
		_write_moved_corners<true>(b, rect_batch.rects, v);
		return BATCH_MOVED_FLOATS;
	}
	_write_moved_corners<false>(b, rect_batch.rects, v);
	return BATCH_MOVED_ONE_COLOR_FLOATS;
}

void RasterizerCanvasGLES2::_flush_rect_batch() {
	if (rect_batch.rects == 0) {
		return;
	}
	const BatchFormat format = batch_format(rect_batch);
	const bool full = format == BATCH_FORMAT_FULL;
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	canvas_program.set_custom_shader(0);
	// Without the rectangle conditional, the batch program takes its
	// corners already on the canvas.
	const bool texture_rect = canvas_program._get_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, full);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_BATCH, true);
	canvas_program.set_conditional(CanvasShaderGLES2::SKIP_FINAL_MODULATE, rect_batch.modulate == Color(1, 1, 1, 1));
	canvas_program.set_conditional(CanvasShaderGLES2::SKIP_VERTEX_COLOR, rect_batch.rects >= BATCH_SKIP_VERTEX_COLOR_RECTS_MIN && rect_batch.one_color && rect_batch.rect_write[0].modulate == Color(1, 1, 1, 1));
	canvas_program.bind();
	canvas_program.use_material(nullptr);
	_set_item_blend(RasterizerStorageGLES2::Shader::CanvasItem::BLEND_MODE_MIX, rt && rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT]);

	final_modulate = rect_batch.modulate;
	modelview = Transform2D();
	extra = Transform2D();
	_set_uniforms();
	RasterizerStorageGLES2::Texture *texture = _bind_canvas_texture(rect_batch.texture, rect_batch.normal_map);
	_set_texture_pixel_size(texture);
	// The batch program, which takes no material, samples its texture on
	// the first unit: a software rasteriser shades a program that samples
	// only that unit much faster (a fifth of the frame's rasteriser time for
	// small sprites). The same texture and sampler state, so the same texels.
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, texture ? texture->tex_id : storage->resources.white_texture.get());
	glUniform1i(canvas_program.get_uniform(CanvasShaderGLES2::COLOR_TEXTURE), 0);

	const int floats = _write_batch_vertices(format);
	const GLsizei stride = floats * sizeof(float);
	const GLsizeiptr bytes = GLsizeiptr(rect_batch.rects) * 4 * stride;
	glBindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer.get());
	// Refilled whole each time, so that the driver need not wait for the
	// draw before that read the last contents.
	glBufferData(GL_ARRAY_BUFFER, bytes, rect_batch.vertex_write, GL_STREAM_DRAW);
	struct Array {
		GLuint index;
		GLint size;
		int offset;
	};
	static const Array full_arrays[6] = {
		{ ATTRIB_VERTEX, 2, 0 },
		{ ATTRIB_COLOR, 4, 2 },
		{ ATTRIB_BATCH_DST_RECT, 4, 6 },
		{ ATTRIB_BATCH_SRC_RECT, 4, 10 },
		{ ATTRIB_BATCH_MODELVIEW_BASIS, 4, 14 },
		{ ATTRIB_BATCH_MODELVIEW_ORIGIN, 2, 18 },
	};
	static const Array moved_arrays[3] = {
		{ ATTRIB_VERTEX, 2, 0 },
		{ ATTRIB_UV, 2, 2 },
		{ ATTRIB_COLOR, 4, 4 },
	};
	const Array *arrays = full ? full_arrays : moved_arrays;
	const int array_count = full ? 6 : (format == BATCH_FORMAT_MOVED ? 3 : 2);
	for (int i = 0; i < array_count; i++) {
		glEnableVertexAttribArray(arrays[i].index);
		glVertexAttribPointer(arrays[i].index, arrays[i].size, GL_FLOAT, GL_FALSE, stride, (const void *)(uintptr_t)(arrays[i].offset * sizeof(float)));
	}
	if (format == BATCH_FORMAT_MOVED_ONE_COLOR) {
		glDisableVertexAttribArray(ATTRIB_COLOR);
		glVertexAttrib4fv(ATTRIB_COLOR, rect_batch.rect_write[0].modulate.components);
	}
	if (full) {
		// An array an earlier draw left enabled would be read past its end.
		glDisableVertexAttribArray(ATTRIB_UV);
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch_index_buffer.get());
	glDrawElements(GL_TRIANGLES, rect_batch.rects * 6, GL_UNSIGNED_SHORT, nullptr);
	storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS]++;
	batch_counts.rects[format] += rect_batch.rects;
	batch_counts.vertex_bytes += bytes;

	// Everything after draws from its own arrays or constant attributes.
	for (int i = 0; i < array_count; i++) {
		if (arrays[i].index != ATTRIB_VERTEX) {
			glDisableVertexAttribArray(arrays[i].index);
		}
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	// The first unit holds white between draws, as the pass began with.
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture.get());
	canvas_program.set_conditional(CanvasShaderGLES2::USE_BATCH, false);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, texture_rect);
	canvas_program.set_conditional(CanvasShaderGLES2::SKIP_FINAL_MODULATE, false);
	canvas_program.set_conditional(CanvasShaderGLES2::SKIP_VERTEX_COLOR, false);
	rect_batch.rects = 0;
}

void RasterizerCanvasGLES2::canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) {
	canvas_program.set_conditional(CanvasShaderGLES2::USE_SKELETON, false);
	// Items always draw with force_landscape at 0 (_set_uniforms writes it
	// before each), which is the plain lookup: the program without the
	// landscape lookups gives the same colours, and a software rasteriser
	// takes a much faster path for it. Turned back on at the end when the
	// screen is turned, for the full-screen draws that follow canvas_begin.
	canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE, false);
	bound_texture = RID();
	bound_normal_map = RID();
	screen_copied = false;

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture.get());

	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	const int units = storage->config.max_texture_units;

	Item *current_clip = nullptr;
	bool skeleton_in_use = false;
	RasterizerStorageGLES2::Shader *last_shader = nullptr;

	ItemsAhead ahead;
	for (Item *ci = p_item_list; ci; ci = ci->next) {
		ahead.advance(ci);
		const bool batchable = batching_enabled && _item_is_batchable(ci, p_light, p_z);
		const Color item_modulate(ci->final_modulate.r * p_modulate.r, ci->final_modulate.g * p_modulate.g, ci->final_modulate.b * p_modulate.b, ci->final_modulate.a * p_modulate.a);
		if (rect_batch.rects > 0 && (!batchable || current_clip != ci->final_clip_owner || item_modulate != rect_batch.modulate)) {
			_flush_rect_batch();
			last_shader = nullptr;
		}

		if (current_clip != ci->final_clip_owner) {
			current_clip = ci->final_clip_owner;
			if (current_clip && rt) {
				glEnable(GL_SCISSOR_TEST);
				GLint box[4];
				clip_to_scissor(current_clip->final_clip_rect, rt->height, rt->flags[RasterizerStorage::RENDER_TARGET_VFLIP], box);
				RasterizerStorageGLES2::screen_turn_box(rt->screen_turn, Vector2i(rt->width, rt->height), box);
				glScissor(box[0], box[1], box[2], box[3]);
				scissor_clip = current_clip->final_clip_rect;
				scissor_clip_active = true;
			} else {
				glDisable(GL_SCISSOR_TEST);
				scissor_clip_active = false;
			}
		}

		if (ci->copy_back_buffer) {
			// A section is copied from where the canvas walk placed the
			// request this frame (render-target pixels, rows from the top),
			// not from the item's own coordinates; GL counts rows from the
			// bottom unless the target is drawn upside down.
			Rect2 section;
			if (!ci->copy_back_buffer->full && rt) {
				section = ci->copy_back_buffer->screen_rect;
				if (!rt->flags[RasterizerStorage::RENDER_TARGET_VFLIP]) {
					section.position.y = rt->height - (section.position.y + section.size.y);
				}
			}
			_copy_screen_and_restore(section);
		}

		RasterizerStorageGLES2::Skeleton *skeleton = ci->skeleton.is_valid() ? storage->skeleton_get(ci->skeleton) : nullptr;
		if (skeleton && skeleton->use_2d) {
			skeleton_xform = p_base_transform * skeleton->base_transform_2d;
			skeleton_xform_inverse = skeleton_xform.affine_inverse();
			skeleton_texel_size[0] = skeleton->size * 2;
			skeleton_texel_size[1] = 0;
			if (!skeleton_in_use) {
				canvas_program.set_conditional(CanvasShaderGLES2::USE_SKELETON, true);
			}
			glActiveTexture(GL_TEXTURE0 + units - 3);
			glBindTexture(GL_TEXTURE_2D, skeleton->tex_id.get());
			skeleton_active = true;
			skeleton_in_use = true;
		} else {
			if (skeleton_in_use) {
				canvas_program.set_conditional(CanvasShaderGLES2::USE_SKELETON, false);
			}
			skeleton_active = false;
			skeleton_in_use = false;
		}

		if (batchable) {
			if (item_modulate.a > 0.001f) {
				rect_batch.modulate = item_modulate;
				_batch_item_rects(ci);
			}
			continue;
		}

		// Material and shader are resolved through the storage on every
		// item: a freed one draws as none.
		Item *material_owner = ci->material_owner ? ci->material_owner : ci;
		RasterizerStorageGLES2::Material *material = material_owner->material.is_valid() ? storage->material_get(material_owner->material) : nullptr;
		RasterizerStorageGLES2::Shader *shader = nullptr;
		if (material && material->shader && material->shader->mode == DodazoRuzudu::SHADER_CANVAS_ITEM) {
			shader = material->shader;
		}

		int blend_mode = RasterizerStorageGLES2::Shader::CanvasItem::BLEND_MODE_MIX;
		bool unlit = false;
		if (shader) {
			if (rt && rt->on_screen && (shader->canvas_item.uses_screen_uv || shader->canvas_item.uses_screen_texture)) {
				// Where on the target it draws is read: that is the target's
				// own pixels, not the window's.
				storage->render_target_leave_screen(rt);
			}
			if (shader->canvas_item.uses_screen_texture) {
				if (!screen_copied) {
					_copy_screen_and_restore(Rect2());
				}
				if (rt && rt->copy_color) {
					glActiveTexture(GL_TEXTURE0 + units - 4);
					glBindTexture(GL_TEXTURE_2D, rt->copy_color.get());
				}
			}

			if (shader != last_shader) {
				if (shader->canvas_item.uses_time) {
					DodazoRuzuduRaster::redraw_request();
				}
				canvas_program.set_custom_shader(shader->custom_code_id);
				canvas_program.bind();
				if (!canvas_program.is_version_bound()) {
					// The driver refused the material's program (reported once,
					// when it was built): the item draws as one without a
					// material would.
					canvas_program.set_custom_shader(0);
					canvas_program.bind();
				}
			}

			_bind_material_textures(material);
			canvas_program.use_material(material);

			blend_mode = shader->canvas_item.blend_mode;
			last_shader = shader;
			if (shader->canvas_item.light_mode == RasterizerStorageGLES2::Shader::CanvasItem::LIGHT_MODE_UNSHADED) {
				unlit = true;
			} else {
				unlit = blend_mode != RasterizerStorageGLES2::Shader::CanvasItem::BLEND_MODE_MIX && blend_mode != RasterizerStorageGLES2::Shader::CanvasItem::BLEND_MODE_PMALPHA;
			}
		} else {
			canvas_program.set_custom_shader(0);
			canvas_program.bind();
			canvas_program.use_material(material);
			last_shader = nullptr;
		}

		_set_item_blend(blend_mode, rt && rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT]);

		final_modulate = unlit ? ci->final_modulate : Color(ci->final_modulate.r * p_modulate.r, ci->final_modulate.g * p_modulate.g, ci->final_modulate.b * p_modulate.b, ci->final_modulate.a * p_modulate.a);
		modelview = ci->final_transform;
		extra = Transform2D();
		_set_uniforms();

		if (unlit || (final_modulate.a > 0.001f && (!shader || shader->canvas_item.light_mode != RasterizerStorageGLES2::Shader::CanvasItem::LIGHT_MODE_LIGHT_ONLY) && !ci->light_masked)) {
			// A light pass draws the item's commands again over them: runs
			// batched across it would change the order.
			batch_item_rect_runs = batching_enabled && !material && !p_light && !skeleton_active;
			batch_run_modelview = modelview;
			batch_run_modulate = final_modulate;
			_canvas_item_render_commands(ci, material);
			batch_item_rect_runs = false;
		}

		const bool lit_blend = blend_mode == RasterizerStorageGLES2::Shader::CanvasItem::BLEND_MODE_MIX || blend_mode == RasterizerStorageGLES2::Shader::CanvasItem::BLEND_MODE_PMALPHA;
		if (!lit_blend || !p_light || unlit) {
			continue;
		}

		final_modulate = ci->final_modulate;
		bool light_used = false;
		DodazoRuzudu::CanvasLightMode mode = DodazoRuzudu::CANVAS_LIGHT_MODE_ADD;

		for (Light *light = p_light; light; light = light->next_ptr) {
			if (!(ci->light_mask & light->item_mask) || p_z < light->z_min || p_z > light->z_max) {
				continue;
			}
			if (!ci->global_rect_cache.intersects_transformed(light->xform_cache, light->rect_cache)) {
				continue;
			}

			if (!light_used || mode != light->mode) {
				mode = light->mode;
				_set_light_blend(mode);
			}
			if (!light_used) {
				canvas_program.set_conditional(CanvasShaderGLES2::USE_LIGHTING, true);
				light_used = true;
			}

			const bool has_shadow = light->shadow_buffer.is_valid() && (ci->light_mask & light->item_shadow_mask);
			canvas_program.set_conditional(CanvasShaderGLES2::USE_SHADOWS, has_shadow);
			if (has_shadow) {
				canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_USE_GRADIENT, light->shadow_gradient_length > 0);
				canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_NEAREST, light->shadow_filter == DodazoRuzudu::CANVAS_LIGHT_FILTER_NONE);
				canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_PCF3, light->shadow_filter == DodazoRuzudu::CANVAS_LIGHT_FILTER_PCF3);
				canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_PCF5, light->shadow_filter == DodazoRuzudu::CANVAS_LIGHT_FILTER_PCF5);
				canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_PCF7, light->shadow_filter == DodazoRuzudu::CANVAS_LIGHT_FILTER_PCF7);
				canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_PCF9, light->shadow_filter == DodazoRuzudu::CANVAS_LIGHT_FILTER_PCF9);
				canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_PCF13, light->shadow_filter == DodazoRuzudu::CANVAS_LIGHT_FILTER_PCF13);
			}

			canvas_program.bind();
			active_light = light;
			active_shadow = has_shadow;
			extra = Transform2D();
			_set_uniforms();
			canvas_program.use_material(material);

			glActiveTexture(GL_TEXTURE0 + units - 4);
			RasterizerStorageGLES2::Texture *light_texture = light->texture.is_valid() ? storage->texture_get(light->texture) : nullptr;
			if (light_texture) {
				light_texture = light_texture->get_ptr();
				glBindTexture(light_texture->target, light_texture->tex_id);
			} else {
				glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture.get());
			}
			glActiveTexture(GL_TEXTURE0);

			_canvas_item_render_commands(ci, material);

			active_light = nullptr;
		}

		if (light_used) {
			canvas_program.set_conditional(CanvasShaderGLES2::USE_LIGHTING, false);
			canvas_program.set_conditional(CanvasShaderGLES2::USE_SHADOWS, false);
			canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_NEAREST, false);
			canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_PCF3, false);
			canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_PCF5, false);
			canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_PCF7, false);
			canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_PCF9, false);
			canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_PCF13, false);
			canvas_program.bind();
		}
	}

	_flush_rect_batch();
	if (current_clip) {
		glDisable(GL_SCISSOR_TEST);
	}
	scissor_clip_active = false;
	canvas_program.set_conditional(CanvasShaderGLES2::USE_SKELETON, false);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE, landscape_lookup(OS::get_singleton()->get_screen_orientation()) != 0);
}
