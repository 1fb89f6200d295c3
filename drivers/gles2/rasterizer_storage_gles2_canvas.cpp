// 2D light shadow buffers and occluder buffers of the GLES2 storage.

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include <GLES2/gl2ext.h>

// Rows of a 2D shadow buffer: the renderer's four directions fit in them.
static const int CANVAS_LIGHT_SHADOW_HEIGHT = 16;

RID RasterizerStorageGLES2::canvas_light_shadow_buffer_create(int p_width) {
	CanvasLightShadow *cls = memnew(CanvasLightShadow);
	cls->size = MIN(p_width, config.max_texture_size);
	cls->height = CANVAS_LIGHT_SHADOW_HEIGHT;

	glActiveTexture(GL_TEXTURE0);
	glBindFramebuffer(GL_FRAMEBUFFER, cls->fbo.make());

	glBindRenderbuffer(GL_RENDERBUFFER, cls->depth.make());
	glRenderbufferStorage(GL_RENDERBUFFER, config.depth_buffer_internalformat, cls->size, cls->height);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, cls->depth.get());

	glBindTexture(GL_TEXTURE_2D, cls->distance.make());
	if (config.rgba_canvas_shadows) {
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, cls->size, cls->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	} else {
		// One float channel; ES 2 takes the format as the internal format.
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RED_EXT, cls->size, cls->height, 0, GL_RED_EXT, GL_FLOAT, nullptr);
	}
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cls->distance.get(), 0);

	const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);

	if (status != GL_FRAMEBUFFER_COMPLETE) {
		memdelete(cls);
		FAIL_IF_V(status != GL_FRAMEBUFFER_COMPLETE, RID());
	}

	RID rid = canvas_light_shadow_owner.make_rid(cls);
	return rid;
}

RID RasterizerStorageGLES2::canvas_light_occluder_create() {
	CanvasOccluder *co = memnew(CanvasOccluder);
	RID rid = canvas_occluder_owner.make_rid(co);
	return rid;
}

void RasterizerStorageGLES2::canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) {
	CanvasOccluder *co = canvas_occluder_owner.getornull(p_occluder);
	FAIL_IF(!co);
	// Beyond this the 16-bit indices would wrap onto other segments.
	FAIL_IF(p_lines.size() / 2 > CANVAS_OCCLUDER_SEGMENTS_MAX);

	co->lines = p_lines;

	if (p_lines.size() != co->len) {
		co->index_id.reset();
		co->vertex_id.reset();
		co->len = 0;
	}

	if (p_lines.size() == 0) {
		return;
	}

	const int segments = p_lines.size() / 2;
	Vector<float> geometry;
	Vector<uint16_t> indices;
	FAIL_IF(geometry.resize(segments * 12) != OK);
	FAIL_IF(indices.resize(segments * 6) != OK);
	{
		PoolVector<Vector2>::Read lines = p_lines.read();
		float *g = geometry.ptrw();
		uint16_t *idx = indices.ptrw();
		for (int i = 0; i < segments; i++) {
			const Vector2 &a = lines[i * 2 + 0];
			const Vector2 &b = lines[i * 2 + 1];
			const float quad[12] = {
				a.x, a.y, 16384,
				b.x, b.y, 16384,
				b.x, b.y, -16384,
				a.x, a.y, -16384
			};
			memcpy(g + i * 12, quad, sizeof(quad));
			const uint16_t k = uint16_t(i * 4);
			const uint16_t quad_indices[6] = { k, uint16_t(k + 1), uint16_t(k + 2), uint16_t(k + 2), uint16_t(k + 3), k };
			memcpy(idx + i * 6, quad_indices, sizeof(quad_indices));
		}
	}

	const GLsizeiptr vertex_bytes = geometry.size() * sizeof(float);
	const GLsizeiptr index_bytes = indices.size() * sizeof(uint16_t);
	if (!co->vertex_id) {
		glBindBuffer(GL_ARRAY_BUFFER, co->vertex_id.make());
		glBufferData(GL_ARRAY_BUFFER, vertex_bytes, geometry.ptr(), GL_STATIC_DRAW);
	} else {
		glBindBuffer(GL_ARRAY_BUFFER, co->vertex_id.get());
		glBufferSubData(GL_ARRAY_BUFFER, 0, vertex_bytes, geometry.ptr());
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	if (!co->index_id) {
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_id.make());
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, index_bytes, indices.ptr(), GL_DYNAMIC_DRAW);
	} else {
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_id.get());
		glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, index_bytes, indices.ptr());
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	co->len = p_lines.size();
}
