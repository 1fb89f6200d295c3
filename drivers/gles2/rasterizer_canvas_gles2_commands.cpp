// Canvas command drawing of the GLES2 2D renderer: each command of an item
// becomes one or more draws, its vertices streamed into the polygon buffers.

#include "drivers/gles2/rasterizer_canvas_gles2.h"

#include "servers/visual/visual_server_raster.h"

// An item's command list is checked and turned into GL state and draw calls, in list order. The
// loop in _canvas_item_render_commands first asks command_is_drawable, so that the drawing helpers
// can index colour, UV, bone and index lists without checks of their own. A plain rectangle may go
// into the shared rect batch instead; any other drawable command flushes that batch first, which
// keeps the painting order. A drawing branch binds the program before it sends uniforms, since
// glUniform acts on the program in use. The shared state is the program's conditionals, the
// enabled vertex arrays, the polygon buffers, and the members modelview, final_modulate and extra.
static const GLenum prim[5] = { GL_POINTS, GL_POINTS, GL_LINES, GL_TRIANGLES, GL_TRIANGLE_FAN };

// Indexed by a surface's primitive value, so the order of the entries has to match that
// enumeration.
static const GLenum gl_primitive[7] = {
	GL_POINTS,
	GL_LINES,
	GL_LINE_STRIP,
	GL_LINE_LOOP,
	GL_TRIANGLES,
	GL_TRIANGLE_STRIP,
	GL_TRIANGLE_FAN,
};

// An attribute list is usable when empty, single or one per point.
static bool _list_fits(int p_list, int p_points) {
	return p_list == 0 || p_list == 1 || p_list == p_points;
}

// Compares list sizes and index ranges without touching GL. The drawing code relies on it: a list
// that is too short would be read past its end when copied to a buffer. Types without lists of
// their own to compare pass through the default.
bool RasterizerCanvasGLES2::command_is_drawable(const Item::Command *p_command) {
	switch (p_command->type) {
		case Item::Command::TYPE_POLYLINE: {
			const Item::CommandPolyLine *pline = static_cast<const Item::CommandPolyLine *>(p_command);
			return _list_fits(pline->triangle_colors.size(), pline->triangles.size()) && _list_fits(pline->line_colors.size(), pline->lines.size());
		}
		case Item::Command::TYPE_PRIMITIVE: {
			const Item::CommandPrimitive *primitive = static_cast<const Item::CommandPrimitive *>(p_command);
			const int points = primitive->points.size();
			if (points < 1) {
				return true; // Reported by the drawing, in its own words.
			}
			// The limit protects _draw_gui_primitive, whose stack buffer and prim table are both
			// sized for a small number of points.
			if (points > PRIMITIVE_POINTS_MAX) {
				return false;
			}
			// A single colour can stand for all points, but UVs have no such short form: they are
			// absent or one per point.
			return _list_fits(primitive->colors.size(), points) && (primitive->uvs.size() == 0 || primitive->uvs.size() == points);
		}
		case Item::Command::TYPE_POLYGON: {
			const Item::CommandPolygon *polygon = static_cast<const Item::CommandPolygon *>(p_command);
			const int points = polygon->points.size();
			if (!_list_fits(polygon->colors.size(), points) || (polygon->uvs.size() != 0 && polygon->uvs.size() != points)) {
				return false;
			}
			// Without indices the count runs over the points themselves.
			if (polygon->count < 0 || polygon->count > (polygon->indices.size() ? polygon->indices.size() : points)) {
				return false;
			}
			// Skinning needs both lists. If one is empty the other is ignored, here and in
			// _draw_indexed_polygon, so its size is not checked.
			const bool has_bones = polygon->bones.size() > 0 && polygon->weights.size() > 0;
			// Each point takes four bone indices and four weights, so 3 points need exactly 12
			// entries in each list.
			if (has_bones && (polygon->bones.size() != points * 4 || polygon->weights.size() != points * 4)) {
				return false;
			}
			// Without indices there is nothing more to check: the count was
			// held to the points above.
			const int *indices = polygon->indices.ptr();
			for (int i = 0; i < polygon->count && indices; i++) {
				// Only the first count indices are tested, as only those are uploaded. Valid
				// values run from 0 to points - 1.
				if (indices[i] < 0 || indices[i] >= points) {
					return false;
				}
			}
			return true;
		}
		default:
			return true;
	}
}

// Works out the destination in item space and the source in 0 to 1 texture coordinates. Signs
// carry meaning in the results: a negative source size is a flip, and a negative destination width
// is a transpose.
void RasterizerCanvasGLES2::rect_command_rects(const Item::CommandRect *p_rect, const RasterizerStorageGLES2::Texture *p_texture, Rect2 &r_dst, Rect2 &r_src) {
	r_dst = p_rect->rect;
	// A negative size is turned into the same area with a positive one: x 10 with width -4 becomes
	// x 6 with width 4. This has to come before the transpose step, or a rectangle given with a
	// negative width would be taken for a transposed one.
	if (r_dst.size.x < 0) {
		r_dst.position.x += r_dst.size.x;
		r_dst.size.x = -r_dst.size.x;
	}
	if (r_dst.size.y < 0) {
		r_dst.position.y += r_dst.size.y;
		r_dst.size.y = -r_dst.size.y;
	}
	r_src = Rect2(0, 0, 1, 1);
	// Without a texture the region, flip and transpose flags have no effect, and the source stays
	// the full unit square.
	if (!p_texture) {
		return;
	}
	const Size2 texel(1.0f / p_texture->width, 1.0f / p_texture->height);
	if (p_rect->flags & Item::CANVAS_RECT_REGION) {
		// Pixels become fractions of the texture: on a 64 by 32 texture, a region at (16, 8) of
		// size (32, 16) gives position (0.25, 0.25) and size (0.5, 0.5).
		r_src = Rect2(p_rect->source.position * texel, p_rect->source.size * texel);
	}
	if (p_rect->flags & Item::CANVAS_RECT_FLIP_H) {
		// Only the size changes sign; the position stays at the region's own corner.
		r_src.size.x *= -1;
	}
	if (p_rect->flags & Item::CANVAS_RECT_FLIP_V) {
		r_src.size.y *= -1;
	}
	if (p_rect->flags & Item::CANVAS_RECT_TRANSPOSE) {
		// The vertex stage reads a negative width as a transpose.
		r_dst.size.x *= -1;
	}
}

// Interleaves position, optional colour and optional UV into one stack buffer, uploads it and
// draws it in the mode prim gives for the point count. p_points must not exceed
// PRIMITIVE_POINTS_MAX. When p_colors is null the colour attribute is left untouched, so the
// caller must already have disabled its array and set a constant colour.
void RasterizerCanvasGLES2::_draw_gui_primitive(int p_points, const Vector2 *p_vertices, const Color *p_colors, const Vector2 *p_uvs) {
	static const int COLOR_OFFSET = 2;
	// Eight floats is the largest point: 2 for position, 4 for colour and 2 for UV.
	float buffer[PRIMITIVE_POINTS_MAX * 8];
	int stride = 2;
	if (p_colors) {
		stride += 4;
	}
	if (p_uvs) {
		stride += 2;
	}
	// UVs follow whatever came before them: at float 6 of a stride of 8 with colours, or at float
	// 2 of a stride of 4 without.
	const int uv_offset = p_colors ? 6 : 2;

	for (int i = 0; i < p_points; i++) {
		float *point = buffer + i * stride;
		point[0] = p_vertices[i].x;
		point[1] = p_vertices[i].y;
		if (p_colors) {
			point[COLOR_OFFSET + 0] = p_colors[i].r;
			point[COLOR_OFFSET + 1] = p_colors[i].g;
			point[COLOR_OFFSET + 2] = p_colors[i].b;
			point[COLOR_OFFSET + 3] = p_colors[i].a;
		}
		if (p_uvs) {
			point[uv_offset + 0] = p_uvs[i].x;
			point[uv_offset + 1] = p_uvs[i].y;
		}
	}

	glBindBuffer(GL_ARRAY_BUFFER, polygon_vertex_buffer.get());
	glBufferSubData(GL_ARRAY_BUFFER, 0, p_points * stride * sizeof(float), buffer);
	glEnableVertexAttribArray(ATTRIB_VERTEX);
	// With a buffer bound to GL_ARRAY_BUFFER the last argument is a byte offset into it, not an
	// address, so null means the start.
	glVertexAttribPointer(ATTRIB_VERTEX, 2, GL_FLOAT, GL_FALSE, stride * sizeof(float), nullptr);
	if (p_colors) {
		glVertexAttribPointer(ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, stride * sizeof(float), (const void *)(COLOR_OFFSET * sizeof(float)));
		glEnableVertexAttribArray(ATTRIB_COLOR);
	}
	if (p_uvs) {
		glVertexAttribPointer(ATTRIB_UV, 2, GL_FLOAT, GL_FALSE, stride * sizeof(float), (const void *)(uv_offset * sizeof(float)));
		glEnableVertexAttribArray(ATTRIB_UV);
	} else {
		// An array an earlier draw left enabled would read past this one's data.
		glDisableVertexAttribArray(ATTRIB_UV);
	}

	// One point gives a dot, two a line, three a triangle and four a fan, so four corners must
	// come in order around the outline.
	glDrawArrays(prim[p_points], 0, p_points);
	storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS]++;
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Draws without indices from separate blocks in one buffer: all positions first, then all colours
// if there is one per vertex. With p_single_color only p_colors[0] is read, and a null p_colors
// draws in white. UVs are not supplied.
void RasterizerCanvasGLES2::_draw_vertex_array(GLenum p_mode, int p_count, const Vector2 *p_vertices, const Color *p_colors, bool p_single_color) {
	const bool per_vertex_colors = p_colors && !p_single_color;
	const uint32_t position_bytes = sizeof(Vector2) * p_count;
	const uint32_t color_bytes = per_vertex_colors ? sizeof(Color) * p_count : 0;
	// glBufferSubData cannot enlarge a buffer, so the room for both blocks is asked for before
	// either is written. Three coloured vertices need 24 bytes of positions and 48 of colours, 72
	// in all, with the colours starting at byte 24.
	_ensure_polygon_buffer(position_bytes + color_bytes);

	glBindBuffer(GL_ARRAY_BUFFER, polygon_vertex_buffer.get());
	glBufferSubData(GL_ARRAY_BUFFER, 0, position_bytes, p_vertices);
	glEnableVertexAttribArray(ATTRIB_VERTEX);
	glVertexAttribPointer(ATTRIB_VERTEX, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), nullptr);

	if (p_single_color && p_colors) {
		// The constant set by glVertexAttrib is used only while the attribute's array is disabled,
		// so both calls are needed.
		glDisableVertexAttribArray(ATTRIB_COLOR);
		glVertexAttrib4fv(ATTRIB_COLOR, p_colors[0].components);
	} else if (per_vertex_colors) {
		glBufferSubData(GL_ARRAY_BUFFER, position_bytes, color_bytes, p_colors);
		glEnableVertexAttribArray(ATTRIB_COLOR);
		glVertexAttribPointer(ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Color), (const void *)(uintptr_t)position_bytes);
	} else {
		glDisableVertexAttribArray(ATTRIB_COLOR);
		glVertexAttrib4f(ATTRIB_COLOR, 1, 1, 1, 1);
	}
	glDisableVertexAttribArray(ATTRIB_UV);

	glDrawArrays(p_mode, 0, p_count);
	storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS]++;
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Streams the vertex data as consecutive blocks in the order positions, colours, UVs, weights,
// bones, leaving out those not supplied, then uploads the indices and draws triangles. The
// optional lists must hold one entry per vertex, or four for weights and bones, except that a
// single colour is just one. Indices must lie below p_vertex_count; command_is_drawable checks
// this for polygon commands.
void RasterizerCanvasGLES2::_draw_indexed_polygon(const int *p_indices, int p_index_count, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_single_color, const float *p_weights, const int *p_bones) {
	const bool per_vertex_colors = p_colors && !p_single_color;
	const bool bones = p_weights && p_bones;
	uint32_t needed = sizeof(Vector2) * p_vertex_count;
	if (per_vertex_colors) {
		needed += sizeof(Color) * p_vertex_count;
	}
	if (p_uvs) {
		needed += sizeof(Vector2) * p_vertex_count;
	}
	if (bones) {
		// Four weights and four bone indices per vertex, each sent as a float, make 32 bytes.
		needed += sizeof(float) * 4 * p_vertex_count * 2;
	}
	_ensure_polygon_buffer(needed);

	glBindBuffer(GL_ARRAY_BUFFER, polygon_vertex_buffer.get());
	// Runs in step with the blocks written, in the same order and under the same conditions as the
	// size sum above. With all blocks and 4 vertices they start at bytes 0, 32, 96, 128 and 192,
	// ending at 256; with a single colour the UVs move up to byte 32.
	uint32_t offset = 0;
	glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(Vector2) * p_vertex_count, p_vertices);
	glEnableVertexAttribArray(ATTRIB_VERTEX);
	glVertexAttribPointer(ATTRIB_VERTEX, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), nullptr);
	offset += sizeof(Vector2) * p_vertex_count;

	if (p_single_color && p_colors) {
		glDisableVertexAttribArray(ATTRIB_COLOR);
		glVertexAttrib4fv(ATTRIB_COLOR, p_colors[0].components);
	} else if (per_vertex_colors) {
		glBufferSubData(GL_ARRAY_BUFFER, offset, sizeof(Color) * p_vertex_count, p_colors);
		glEnableVertexAttribArray(ATTRIB_COLOR);
		glVertexAttribPointer(ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Color), (const void *)(uintptr_t)offset);
		offset += sizeof(Color) * p_vertex_count;
	} else {
		glDisableVertexAttribArray(ATTRIB_COLOR);
		glVertexAttrib4f(ATTRIB_COLOR, 1, 1, 1, 1);
	}

	if (p_uvs) {
		glBufferSubData(GL_ARRAY_BUFFER, offset, sizeof(Vector2) * p_vertex_count, p_uvs);
		glEnableVertexAttribArray(ATTRIB_UV);
		glVertexAttribPointer(ATTRIB_UV, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), (const void *)(uintptr_t)offset);
		offset += sizeof(Vector2) * p_vertex_count;
	} else {
		glDisableVertexAttribArray(ATTRIB_UV);
	}

	if (bones) {
		glBufferSubData(GL_ARRAY_BUFFER, offset, sizeof(float) * 4 * p_vertex_count, p_weights);
		glEnableVertexAttribArray(ATTRIB_WEIGHTS);
		glVertexAttribPointer(ATTRIB_WEIGHTS, 4, GL_FLOAT, GL_FALSE, sizeof(float) * 4, (const void *)(uintptr_t)offset);
		offset += sizeof(float) * 4 * p_vertex_count;

		// OpenGL ES 2.0 has no integer attributes: the bone indices go as
		// floats, which hold every index exactly.
		Vector<float> bone_floats;
		FAIL_IF(bone_floats.resize(p_vertex_count * 4) != OK);
		float *w = bone_floats.ptrw();
		for (int i = 0; i < p_vertex_count * 4; i++) {
			w[i] = float(p_bones[i]);
		}
		glBufferSubData(GL_ARRAY_BUFFER, offset, sizeof(float) * 4 * p_vertex_count, bone_floats.ptr());
		glEnableVertexAttribArray(ATTRIB_BONES);
		glVertexAttribPointer(ATTRIB_BONES, 4, GL_FLOAT, GL_FALSE, sizeof(float) * 4, (const void *)(uintptr_t)offset);
	} else {
		// Both arrays are switched off for an unskinned polygon, as an earlier skinned one may
		// have left them enabled with offsets into data since overwritten.
		glDisableVertexAttribArray(ATTRIB_WEIGHTS);
		glDisableVertexAttribArray(ATTRIB_BONES);
	}

	// Core OpenGL ES 2.0 draws only with 8 and 16 bit indices; 32 bit ones depend on an extension.
	// The type given to glDrawElements has to match the width uploaded in the same branch.
	if (storage->config.has_32bit_indices) {
		_ensure_polygon_index_buffer(sizeof(int) * p_index_count);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, polygon_index_buffer.get());
		glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(int) * p_index_count, p_indices);
		glDrawElements(GL_TRIANGLES, p_index_count, GL_UNSIGNED_INT, nullptr);
	} else {
		_ensure_polygon_index_buffer(sizeof(uint16_t) * p_index_count);
		// The int indices cannot be uploaded as they are for GL_UNSIGNED_SHORT: each would be read
		// as two separate indices. They are repacked at two bytes each first.
		Vector<uint16_t> indices16;
		FAIL_IF(indices16.resize(p_index_count) != OK);
		uint16_t *w = indices16.ptrw();
		for (int i = 0; i < p_index_count; i++) {
			w[i] = uint16_t(p_indices[i]);
		}
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, polygon_index_buffer.get());
		glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(uint16_t) * p_index_count, indices16.ptr());
		glDrawElements(GL_TRIANGLES, p_index_count, GL_UNSIGNED_SHORT, nullptr);
	}
	storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS]++;

	// Unbinding matters because a bound buffer changes how later attribute and index pointers are
	// read.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Selects the shader variant and binds it. Uniforms and material are sent only when bind returns
// true, so consecutive commands can share what is already set. Other conditionals, such as
// instancing or forced repeat, must be set before this call to take part in the choice.
void RasterizerCanvasGLES2::_prepare_program(bool p_texture_rect, RasterizerStorageGLES2::Material *p_material) {
	canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, p_texture_rect);
	if (canvas_program.bind()) {
		_set_uniforms();
		canvas_program.use_material(p_material);
	}
}

// Sends the size of one texel in texture coordinates, such as 1/64 for a width of 64. It has to
// follow _prepare_program, and does nothing without a texture or a bound program.
void RasterizerCanvasGLES2::_set_texture_pixel_size(RasterizerStorageGLES2::Texture *p_texture) {
	if (p_texture && canvas_program.is_version_bound()) {
		glUniform2f(canvas_program.get_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE), 1.0f / p_texture->width, 1.0f / p_texture->height);
	}
}

// Points the vertex attributes at a mesh surface's own buffers. The buffers stay bound for
// _draw_surface, and the caller unbinds them and disables the arrays after its last surface.
void RasterizerCanvasGLES2::_bind_surface(RasterizerStorageGLES2::Surface *p_surface) {
	glBindBuffer(GL_ARRAY_BUFFER, p_surface->vertex_id.get());
	if (p_surface->index_array_len > 0) {
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p_surface->index_id.get());
	}
	for (int k = 0; k < DodazoRuzudu::ARRAY_MAX - 1; k++) {
		const RasterizerStorageGLES2::Surface::VertexAttrib &attrib = p_surface->attribs[k];
		if (attrib.enabled) {
			glEnableVertexAttribArray(attrib.index);
			glVertexAttribPointer(attrib.index, attrib.size, attrib.type, attrib.normalized, attrib.stride, (const void *)(uintptr_t)attrib.offset);
		} else {
			// A surface lacking this attribute must not keep the array of the one before it.
			// Normals then fall back to +Z and colours to white; other attributes keep their
			// current constant value.
			glDisableVertexAttribArray(k);
			if (k == DodazoRuzudu::ARRAY_NORMAL) {
				glVertexAttrib4f(k, 0, 0, 1, 1);
			} else if (k == DodazoRuzudu::ARRAY_COLOR) {
				glVertexAttrib4f(k, 1, 1, 1, 1);
			}
		}
	}
}

// Expects _bind_surface to have been called for the same surface, because the index offset of null
// refers to the bound element buffer.
void RasterizerCanvasGLES2::_draw_surface(RasterizerStorageGLES2::Surface *p_surface) {
	// The clamp keeps an out of range primitive value inside the seven entries of the table.
	const GLenum mode = gl_primitive[CLAMP(int(p_surface->primitive), 0, 6)];
	if (p_surface->index_array_len > 0) {
		// The index width follows the vertex count: 65535 vertices use 16 bit indices, 65536 use
		// 32 bit ones. The surface's index buffer must have been filled by the same rule.
		glDrawElements(mode, p_surface->index_array_len, p_surface->array_len >= (1 << 16) ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
	} else {
		glDrawArrays(mode, 0, p_surface->array_len);
	}
	storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS]++;
}

// Emulates instancing: for each surface it sets the instance's transform, colour and custom data
// as constant attributes and issues a separate draw. The cost in draw calls is therefore surfaces
// times instances. A missing multimesh or mesh returns before any conditional is changed, so there
// is nothing to restore on those paths.
void RasterizerCanvasGLES2::_draw_multimesh(const Item::CommandMultiMesh *p_command, RasterizerStorageGLES2::Material *p_material) {
	RasterizerStorageGLES2::MultiMesh *multi_mesh = storage->multimesh_get(p_command->multimesh);
	if (!multi_mesh) {
		return;
	}
	RasterizerStorageGLES2::Mesh *mesh = storage->mesh_get(multi_mesh->mesh);
	if (!mesh) {
		return;
	}

	// Both conditionals come before _prepare_program, which binds the variant they select.
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCE_CUSTOM, multi_mesh->custom_data_format != DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCING, true);
	_prepare_program(false, p_material);
	_set_texture_pixel_size(_bind_canvas_texture(p_command->texture, p_command->normal_map));

	// A visible count of -1 means all instances: with size 10, MIN gives -1, which is then
	// replaced by 10. A visible count above the size is cut to the size.
	int amount = MIN(multi_mesh->size, multi_mesh->visible_instances);
	if (amount == -1) {
		amount = multi_mesh->size;
	}
	// An instance is one run of floats: transform, then colour, then custom data. With 8 transform
	// and 4 colour floats the stride is 12, colours start at 8, and custom data would start at 12.
	const int stride = multi_mesh->xform_floats + multi_mesh->color_floats + multi_mesh->custom_data_floats;
	const int color_offset = multi_mesh->xform_floats;
	const int custom_offset = multi_mesh->xform_floats + multi_mesh->color_floats;
	// The data may lag behind a resize: never read past it.
	if (stride > 0) {
		// Integer division counts whole instances only: 65 floats at a stride of 12 allow 5.
		amount = MIN(amount, multi_mesh->data.size() / stride);
	}

	for (int s = 0; s < mesh->surfaces.size(); s++) {
		RasterizerStorageGLES2::Surface *surface = mesh->surfaces[s];
		_bind_surface(surface);
		for (int i = 0; i < amount; i++) {
			// The data is read from ordinary memory, not from a GL buffer, so these attributes can
			// change between draws while the surface stays bound.
			const float *r = multi_mesh->data.ptr() + i * stride;
			glVertexAttrib4fv(ATTRIB_INSTANCE_XFORM0, r);
			glVertexAttrib4fv(ATTRIB_INSTANCE_XFORM1, r + 4);
			// By the layout: a format no constant names is laid out as 3D.
			if (multi_mesh->xform_floats == 12) {
				glVertexAttrib4fv(ATTRIB_INSTANCE_XFORM2, r + 8);
			} else {
				// A transform without a third row stored gets the identity Z row, leaving depth
				// unchanged.
				glVertexAttrib4f(ATTRIB_INSTANCE_XFORM2, 0, 0, 1, 0);
			}
			if (multi_mesh->color_floats) {
				if (multi_mesh->color_format == DodazoRuzudu::MULTIMESH_COLOR_8BIT) {
					// In the 8 bit format the four channels are packed as bytes in the float's
					// place, so they are read as bytes and scaled: 255 becomes 1.0 and 51 becomes
					// 0.2.
					const uint8_t *bytes = (const uint8_t *)(r + color_offset);
					glVertexAttrib4f(ATTRIB_INSTANCE_COLOR, bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
				} else {
					glVertexAttrib4fv(ATTRIB_INSTANCE_COLOR, r + color_offset);
				}
			} else {
				glVertexAttrib4f(ATTRIB_INSTANCE_COLOR, 1, 1, 1, 1);
			}
			if (multi_mesh->custom_data_floats) {
				if (multi_mesh->custom_data_format == DodazoRuzudu::MULTIMESH_CUSTOM_DATA_8BIT) {
					const uint8_t *bytes = (const uint8_t *)(r + custom_offset);
					glVertexAttrib4f(ATTRIB_INSTANCE_CUSTOM, bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
				} else {
					glVertexAttrib4fv(ATTRIB_INSTANCE_CUSTOM, r + custom_offset);
				}
			}
			_draw_surface(surface);
		}
	}
	// Arrays left on would still refer to the surface's buffers in the next command. The loop
	// starts at 1, so array 0 stays enabled.
	for (int k = 1; k < DodazoRuzudu::ARRAY_MAX - 1; k++) {
		glDisableVertexAttribArray(k);
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	// Switched off again so that the next command does not select the instanced variant, which
	// expects the per-instance attributes set above.
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCING, false);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCE_CUSTOM, false);
}

// Runs the item's commands in order. Rectangles still in the batch when the loop ends are not
// flushed here, so a run can carry on beyond this item.
void RasterizerCanvasGLES2::_canvas_item_render_commands(Item *p_item, RasterizerStorageGLES2::Material *p_material) {
	const int command_count = p_item->commands.size();
	Item::Command *const *commands = p_item->commands.ptr();

	for (int i = 0; i < command_count; i++) {
		Item::Command *command = commands[i];

		// Tested before batching, so a rejected command neither enters the batch nor ends the run.
		if (!command_is_drawable(command)) {
			REPORT_ERROR("A canvas command whose point, colour, UV or index lists disagree is skipped.");
			continue;
		}
		if (batch_item_rect_runs) {
			// Tiled rectangles are kept out, as they may need a wrap mode or shader variant of
			// their own. So are those under an extra transform, since the batch is given only the
			// run's modelview.
			if (command->type == Item::Command::TYPE_RECT && !(static_cast<const Item::CommandRect *>(command)->flags & Item::CANVAS_RECT_TILE) && extra == Transform2D()) {
				rect_batch.modulate = batch_run_modulate;
				_batch_rect(static_cast<const Item::CommandRect *>(command), batch_run_modelview);
				continue;
			}
			if (rect_batch.rects > 0) {
				// The batch draws with its own program and uniforms: the
				// next command binds the item's again.
				_flush_rect_batch();
				modelview = batch_run_modelview;
				final_modulate = batch_run_modulate;
				extra = Transform2D();
			}
		}

		switch (command->type) {
			case Item::Command::TYPE_LINE: {
				const Item::CommandLine *line = static_cast<const Item::CommandLine *>(command);
				_prepare_program(false, p_material);
				_bind_canvas_texture(RID(), RID());
				glDisableVertexAttribArray(ATTRIB_COLOR);
				glVertexAttrib4fv(ATTRIB_COLOR, line->color.components);
				if (canvas_program.is_version_bound()) {
					GLfloat matrix[16];
					store_transform_2d(modelview, matrix);
					glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::MODELVIEW_MATRIX), 1, GL_FALSE, matrix);
				}
				// Up to a width of 1 the line is drawn as a GL line; beyond that it becomes a
				// quad.
				if (line->width <= 1) {
					const Vector2 points[2] = { line->from, line->to };
					_draw_gui_primitive(2, points, nullptr, nullptr);
				} else {
					// Half the width, at right angles to the line. From (0, 0) to (10, 0) with
					// width 4 the offset is 2 long, so the corners lie at y -2 and 2 at both ends.
					// They are listed around the outline, as the four-point fan requires.
					const Vector2 t = (line->from - line->to).normalized().tangent() * line->width * 0.5;
					const Vector2 points[4] = { line->from - t, line->from + t, line->to + t, line->to - t };
					_draw_gui_primitive(4, points, nullptr, nullptr);
				}
			} break;

			case Item::Command::TYPE_POLYLINE: {
				const Item::CommandPolyLine *pline = static_cast<const Item::CommandPolyLine *>(command);
				_prepare_program(false, p_material);
				_bind_canvas_texture(RID(), RID());
				// A triangle strip, when present, takes precedence and the line list is not drawn.
				if (pline->triangles.size()) {
					_draw_vertex_array(GL_TRIANGLE_STRIP, pline->triangles.size(), pline->triangles.ptr(), pline->triangle_colors.size() ? pline->triangle_colors.ptr() : nullptr, pline->triangle_colors.size() == 1);
				} else if (pline->multiline) {
					// Batches sized by their real bytes: positions, and colours
					// when each point has its own.
					const bool per_point_colors = pline->line_colors.size() > 1;
					const uint32_t segment_bytes = per_point_colors ? 2 * (sizeof(Vector2) + sizeof(Color)) : 2 * sizeof(Vector2);
					// A segment takes 16 bytes, or 48 with a colour at each end, so a buffer of
					// 65536 bytes holds 4096 or 1365 segments. At least one is always allowed,
					// which keeps the loop below advancing.
					const int max_segments = MAX(1u, polygon_buffer_bytes / segment_bytes);
					// Two points make a segment, so an odd last point is dropped.
					int segments = pline->lines.size() / 2;
					int offset = 0;
					while (segments > 0) {
						const int batch = MIN(segments, max_segments);
						const Color *colors = nullptr;
						if (pline->line_colors.size() == 1) {
							colors = pline->line_colors.ptr();
						} else if (per_point_colors) {
							// Colours advance with the points, because offset counts points and
							// not segments. A single colour is passed unshifted for every batch.
							colors = pline->line_colors.ptr() + offset;
						}
						_draw_vertex_array(GL_LINES, batch * 2, pline->lines.ptr() + offset, colors, pline->line_colors.size() == 1);
						offset += batch * 2;
						segments -= batch;
					}
				} else if (pline->lines.size()) {
					_draw_vertex_array(GL_LINES, pline->lines.size(), pline->lines.ptr(), pline->line_colors.size() ? pline->line_colors.ptr() : nullptr, pline->line_colors.size() == 1);
				}
			} break;

			case Item::Command::TYPE_RECT: {
				const Item::CommandRect *r = static_cast<const Item::CommandRect *>(command);
				glDisableVertexAttribArray(ATTRIB_COLOR);
				glVertexAttrib4fv(ATTRIB_COLOR, r->modulate.components);

				// Turns false when the shader is made to repeat the texture itself, so that the
				// sampler's wrap mode is then left alone below.
				bool can_tile = true;
				if (r->texture.is_valid() && (r->flags & Item::CANVAS_RECT_TILE) && !storage->config.has_npot) {
					RasterizerStorageGLES2::Texture *texture = storage->texture_get(r->texture);
					if (texture) {
						texture = texture->get_ptr();
						if (next_power_of_2(texture->alloc_width) != uint32_t(texture->alloc_width) && next_power_of_2(texture->alloc_height) != uint32_t(texture->alloc_height)) {
							canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_REPEAT, true);
							can_tile = false;
						}
					}
				}

				_bind_quad_buffer();
				// Comes after the forced repeat choice above, which would otherwise not affect the
				// variant bound here. The rectangle variant takes its geometry from uniforms and
				// the shared quad, not from streamed vertices.
				_prepare_program(true, p_material);

				RasterizerStorageGLES2::Texture *texture = _bind_canvas_texture(r->texture, r->normal_map);

				Rect2 dst;
				Rect2 src;
				rect_command_rects(r, texture, dst, src);

				const bool program_ok = canvas_program.is_version_bound();
				if (!texture) {
					if (program_ok) {
						glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::DST_RECT), dst.position.x, dst.position.y, dst.size.x, dst.size.y);
						glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::SRC_RECT), src.position.x, src.position.y, src.size.x, src.size.y);
					}
					glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
					storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS]++;
				} else {
					bool untile = false;
					// glTexParameteri changes the texture object itself, not just this draw. The
					// wrap mode is therefore switched only for a texture without the repeat flag,
					// and set back to clamping right after the draw so that other users of it are
					// not affected.
					if (can_tile && (r->flags & Item::CANVAS_RECT_TILE) && !(texture->flags & DodazoRuzudu::TEXTURE_FLAG_REPEAT)) {
						glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
						glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
						untile = true;
					}

					if (program_ok) {
						glUniform2f(canvas_program.get_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE), 1.0f / texture->width, 1.0f / texture->height);
						glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::DST_RECT), dst.position.x, dst.position.y, dst.size.x, dst.size.y);
						glUniform4f(canvas_program.get_uniform(CanvasShaderGLES2::SRC_RECT), src.position.x, src.position.y, src.size.x, src.size.y);
					}
					glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
					storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS]++;

					if (untile) {
						glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
						glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
					}
				}

				glBindBuffer(GL_ARRAY_BUFFER, 0);
				glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
				// Reset for the commands that follow, whether or not this rectangle set it.
				canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_REPEAT, false);
			} break;

			case Item::Command::TYPE_NINEPATCH: {
				const Item::CommandNinePatch *np = static_cast<const Item::CommandNinePatch *>(command);
				_prepare_program(false, p_material);
				glDisableVertexAttribArray(ATTRIB_COLOR);
				glVertexAttrib4fv(ATTRIB_COLOR, np->color.components);

				RasterizerStorageGLES2::Texture *texture = _bind_canvas_texture(np->texture, np->normal_map);
				if (!texture) {
					REPORT_WARNING("NinePatch without texture not supported yet in GLES2 backend, skipping.");
					// Inside the switch, continue goes on to the next command of the loop.
					continue;
				}

				const Size2 texel(1.0f / texture->width, 1.0f / texture->height);
				_set_texture_pixel_size(texture);

				Rect2 src = np->source;
				// An empty source stands for the whole texture. Both sizes must be zero for this.
				if (src.size.x == 0 && src.size.y == 0) {
					src.size = Size2(texture->width, texture->height);
				}
				const Rect2 &rect = np->rect;
				const float *margin = np->margin;

				// Three columns and three rows need four cut lines each way. The same margins
				// apply in item units here and in texels below, so corners keep their size while
				// the middle stretches. A rect at x 10, 100 wide, with margins 8 and 12 is cut at
				// 10, 18, 98 and 110; a 64 wide source from 0 is cut at 0, 0.125, 0.8125 and 1.
				const float xs[4] = { rect.position.x, rect.position.x + margin[MARGIN_LEFT], rect.position.x + rect.size.x - margin[MARGIN_RIGHT], rect.position.x + rect.size.x };
				const float ys[4] = { rect.position.y, rect.position.y + margin[MARGIN_TOP], rect.position.y + rect.size.y - margin[MARGIN_BOTTOM], rect.position.y + rect.size.y };
				const float us[4] = { src.position.x * texel.x, (src.position.x + margin[MARGIN_LEFT]) * texel.x, (src.position.x + src.size.x - margin[MARGIN_RIGHT]) * texel.x, (src.position.x + src.size.x) * texel.x };
				const float vs[4] = { src.position.y * texel.y, (src.position.y + margin[MARGIN_TOP]) * texel.y, (src.position.y + src.size.y - margin[MARGIN_BOTTOM]) * texel.y, (src.position.y + src.size.y) * texel.y };

				float buffer[16 * 4];
				for (int row = 0; row < 4; row++) {
					for (int column = 0; column < 4; column++) {
						// Vertices are numbered row by row, row * 4 + column, at four floats each;
						// the index buffer has to use the same numbering.
						float *v = buffer + (row * 4 + column) * 4;
						v[0] = xs[column];
						v[1] = ys[row];
						v[2] = us[column];
						v[3] = vs[row];
					}
				}

				glBindBuffer(GL_ARRAY_BUFFER, ninepatch_vertex_buffer.get());
				glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(buffer), buffer);
				glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ninepatch_index_buffer.get());
				glEnableVertexAttribArray(ATTRIB_VERTEX);
				glEnableVertexAttribArray(ATTRIB_UV);
				glVertexAttribPointer(ATTRIB_VERTEX, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
				glVertexAttribPointer(ATTRIB_UV, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), (const void *)(2 * sizeof(float)));
				// Leaving out the centre just drops the last 6 indices, so the index buffer must
				// hold the centre's two triangles last. Byte indices are enough for 16 vertices.
				glDrawElements(GL_TRIANGLES, np->draw_center ? NINEPATCH_INDEX_COUNT : NINEPATCH_INDEX_COUNT - 6, GL_UNSIGNED_BYTE, nullptr);
				storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS]++;
				glBindBuffer(GL_ARRAY_BUFFER, 0);
				glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
			} break;

			case Item::Command::TYPE_PRIMITIVE: {
				const Item::CommandPrimitive *primitive = static_cast<const Item::CommandPrimitive *>(command);
				_prepare_program(false, p_material);
				CONTINUE_IF(primitive->points.size() < 1);
				_set_texture_pixel_size(_bind_canvas_texture(primitive->texture, primitive->normal_map));

				const int points = primitive->points.size();
				const bool per_point_colors = primitive->colors.size() == points && !(primitive->colors.size() == 1 && points > 1);
				// With no colour per point, a constant is set here because _draw_gui_primitive
				// leaves the colour attribute alone when given none. An empty list means white.
				if (!per_point_colors) {
					glDisableVertexAttribArray(ATTRIB_COLOR);
					const Color color = primitive->colors.size() ? primitive->colors[0] : Color(1, 1, 1, 1);
					glVertexAttrib4fv(ATTRIB_COLOR, color.components);
				}
				_draw_gui_primitive(points, primitive->points.ptr(), per_point_colors ? primitive->colors.ptr() : nullptr, primitive->uvs.size() ? primitive->uvs.ptr() : nullptr);
			} break;

			case Item::Command::TYPE_POLYGON: {
				const Item::CommandPolygon *polygon = static_cast<const Item::CommandPolygon *>(command);
				_prepare_program(false, p_material);
				_set_texture_pixel_size(_bind_canvas_texture(polygon->texture, polygon->normal_map));
				if (polygon->count == 0 || polygon->points.size() == 0) {
					break;
				}
				const int *indices = polygon->indices.ptr();
				Vector<int> sequence;
				// The helper always draws with indices, so a polygon without them gets the
				// sequence 0, 1, 2 and so on up to count - 1. If the allocation fails, the whole
				// function returns and the remaining commands are not drawn.
				if (polygon->indices.empty()) {
					FAIL_IF(sequence.resize(polygon->count) != OK);
					for (int j = 0; j < polygon->count; j++) {
						sequence.write_proxy[j] = j;
					}
					indices = sequence.ptr();
				}
				_draw_indexed_polygon(indices, polygon->count, polygon->points.size(), polygon->points.ptr(),
						polygon->uvs.size() ? polygon->uvs.ptr() : nullptr,
						polygon->colors.size() ? polygon->colors.ptr() : nullptr, polygon->colors.size() == 1,
						polygon->weights.size() ? polygon->weights.ptr() : nullptr,
						polygon->bones.size() ? polygon->bones.ptr() : nullptr);
			} break;

			case Item::Command::TYPE_MESH: {
				const Item::CommandMesh *mesh_command = static_cast<const Item::CommandMesh *>(command);
				_prepare_program(false, p_material);
				_set_texture_pixel_size(_bind_canvas_texture(mesh_command->texture, mesh_command->normal_map));
				RasterizerStorageGLES2::Mesh *mesh = storage->mesh_get(mesh_command->mesh);
				if (!mesh) {
					break;
				}
				for (int s = 0; s < mesh->surfaces.size(); s++) {
					RasterizerStorageGLES2::Surface *surface = mesh->surfaces[s];
					_bind_surface(surface);
					_draw_surface(surface);
				}
				for (int k = 1; k < DodazoRuzudu::ARRAY_MAX - 1; k++) {
					glDisableVertexAttribArray(k);
				}
				glBindBuffer(GL_ARRAY_BUFFER, 0);
				glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
			} break;

			case Item::Command::TYPE_MULTIMESH: {
				_draw_multimesh(static_cast<const Item::CommandMultiMesh *>(command), p_material);
			} break;

			case Item::Command::TYPE_CIRCLE: {
				const Item::CommandCircle *circle = static_cast<const Item::CommandCircle *>(command);
				_prepare_program(false, p_material);

				// The rim points are followed by the centre at index CIRCLE_SEGMENTS. Each
				// triangle joins two neighbouring rim points to it.
				Vector2 points[CIRCLE_SEGMENTS + 1];
				int indices[CIRCLE_SEGMENTS * 3];
				for (int j = 0; j < CIRCLE_SEGMENTS; j++) {
					const float angle = j * Math_PI * 2.0 / CIRCLE_SEGMENTS;
					points[j] = circle->pos + Vector2(Math::sin(angle), Math::cos(angle)) * circle->radius;
					indices[j * 3 + 0] = j;
					// The remainder makes the last triangle end at rim point 0, closing the circle
					// without a duplicate point.
					indices[j * 3 + 1] = (j + 1) % CIRCLE_SEGMENTS;
					indices[j * 3 + 2] = CIRCLE_SEGMENTS;
				}
				points[CIRCLE_SEGMENTS] = circle->pos;

				_bind_canvas_texture(RID(), RID());
				// The single colour flag makes the helper read just the one colour at this
				// address.
				_draw_indexed_polygon(indices, CIRCLE_SEGMENTS * 3, CIRCLE_SEGMENTS + 1, points, nullptr, &circle->color, true, nullptr, nullptr);
			} break;

			case Item::Command::TYPE_TRANSFORM: {
				const Item::CommandTransform *transform = static_cast<const Item::CommandTransform *>(command);
				// Draws nothing, but stays in force for later commands until replaced. While it
				// differs from the identity, rectangles are not batched.
				extra = transform->xform;
				if (canvas_program.is_version_bound()) {
					GLfloat matrix[16];
					store_transform_2d(extra, matrix);
					glUniformMatrix4fv(canvas_program.get_uniform(CanvasShaderGLES2::EXTRA_MATRIX), 1, GL_FALSE, matrix);
				}
			} break;

			case Item::Command::TYPE_PARTICLES:
			case Item::Command::TYPE_CLIP_IGNORE:
				break;
		}
	}
}
