// Reflection probe instances of the GLES2 3D renderer: the six faces a probe
// renders its surroundings into, and the cube map with rough levels that
// surfaces near it reflect.

#include "drivers/gles2/rasterizer_scene_gles2.h"

// Face i of an instance goes to this side of its cube map.
static const GLenum _cube_side_enum[6] = {
	GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
	GL_TEXTURE_CUBE_MAP_POSITIVE_X,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
};

// Makes the instance and the names of its six framebuffers, six colour textures and shared depth
// buffer, but gives them no storage. The sizes come later, in
// reflection_probe_instance_begin_render, once the probe's resolution is read.
RID RasterizerSceneGLES2::reflection_probe_instance_create(RID p_probe) {
	RasterizerStorageGLES2::ReflectionProbe *probe = storage->reflection_probe_get(p_probe);
	FAIL_IF_V(!probe, RID());

	ReflectionProbeInstance *rpi = memnew(ReflectionProbeInstance);
	rpi->probe = p_probe;
	for (int i = 0; i < 6; i++) {
		rpi->fbo[i].make();
		rpi->color[i].make();
	}
	rpi->depth.make();

	RID rid = reflection_probe_instance_owner.make_rid(rpi);
	// The instance keeps its own RID because _free_reflection_probe_instance gets only the pointer
	// and needs the RID to release it.
	rpi->self = rid;
	return rid;
}

void RasterizerSceneGLES2::reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_get(p_instance);
	FAIL_IF(!rpi);
	rpi->transform = p_transform;
}

// Asking clears the dirty flag, so a second call without a new change returns false unless the
// probe updates always or its resolution still differs. A caller has to act on a true answer,
// since it is not repeated for the same change.
bool RasterizerSceneGLES2::reflection_probe_instance_needs_redraw(RID p_instance) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_get(p_instance);
	FAIL_IF_V(!rpi, false);
	const RasterizerStorageGLES2::ReflectionProbe *probe = reflection_probe_of(rpi);
	// A freed probe has nothing left to draw.
	FAIL_IF_V(!probe, false);

	// The resolution counts as a change too: an instance built at 128 whose probe now asks for 256
	// is redrawn, even when nothing marked it dirty.
	const bool needs_redraw = rpi->dirty || rpi->current_resolution != probe->resolution;
	rpi->dirty = false;
	if (needs_redraw) {
		return true;
	}
	return probe->update_mode == DodazoRuzudu::REFLECTION_PROBE_UPDATE_ALWAYS;
}

// Gives the faces and the cube map storage of the probe's resolution. When the size has not
// changed, it returns true at once and keeps the existing textures, so the cost is paid only on
// the first render and after a resize.
bool RasterizerSceneGLES2::reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_get(p_instance);
	FAIL_IF_V(!rpi, false);
	const RasterizerStorageGLES2::ReflectionProbe *probe = reflection_probe_of(rpi);
	FAIL_IF_V(!probe, false);

	const int size = probe->resolution;
	if (rpi->current_resolution == size) {
		return true;
	}
	// A resolution no cube map can have is refused before any GL call.
	GLint max_size = 0;
	glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &max_size);
	FAIL_IF_V(size < 1 || size > max_size, false);
	rpi->current_resolution = size;

	glActiveTexture(GL_TEXTURE0);
	// The sized depth format: Mesa refuses the unsized one for a
	// renderbuffer, which would leave every face incomplete.
	glBindRenderbuffer(GL_RENDERBUFFER, rpi->depth.get());
	glRenderbufferStorage(GL_RENDERBUFFER, storage->config.depth_buffer_internalformat, size, size);

	glBindTexture(GL_TEXTURE_CUBE_MAP, rpi->cubemap.make());
	for (int i = 0; i < 6; i++) {
		glTexImage2D(_cube_side_enum[i], 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
	}
	// Generating mipmaps here gives each level its storage;
	// reflection_probe_instance_postprocess_step later copies into those levels and cannot create
	// them. A side of 64 gets levels 0 to 6, with sides 64, 32, 16, 8, 4, 2 and 1.
	glGenerateMipmap(GL_TEXTURE_CUBE_MAP);

	for (int i = 0; i < 6; i++) {
		glBindFramebuffer(GL_FRAMEBUFFER, rpi->fbo[i].get());
		glBindTexture(GL_TEXTURE_2D, rpi->color[i].get());
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rpi->color[i].get(), 0);
		// One depth buffer serves all six framebuffers, so the faces have to be drawn one after
		// another, each clearing the depth before it draws.
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rpi->depth.get());
		const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
		CONTINUE_IF(status != 0x8CD5); // GL_FRAMEBUFFER_COMPLETE
	}

	glBindTexture(GL_TEXTURE_CUBE_MAP, rpi->cubemap.get());
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	return true;
}

// Copies the six drawn faces into level 0 of the cube map, then fills each smaller level by
// filtering the cube map with a growing roughness. It needs the storage made by
// reflection_probe_instance_begin_render and does all levels in one call.
bool RasterizerSceneGLES2::reflection_probe_instance_postprocess_step(RID p_instance) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_get(p_instance);
	FAIL_IF_V(!rpi, false);
	FAIL_IF_V(rpi->current_resolution == 0, false);

	int size = rpi->current_resolution;

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_BLEND);
	glDepthMask(GL_FALSE);
	for (int i = 0; i < 8; i++) {
		glDisableVertexAttribArray(i);
	}

	// No mip levels are read while they are being filled.
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_CUBE_MAP, rpi->cubemap.get());
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

	for (int i = 0; i < 6; i++) {
		glBindFramebuffer(GL_FRAMEBUFFER, rpi->fbo[i].get());
		glViewport(0, 0, size, size);
		// The copy reads from the framebuffer bound just above, so face i has to be bound before
		// its side is written.
		glCopyTexSubImage2D(_cube_side_enum[i], 0, 0, 0, 0, 0, size, size);
	}

	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, storage->resources.radical_inverse_texture.get());
	CubemapFilterShaderGLES2 &filter = storage->shaders.cubemap_filter;
	filter.set_conditional(CubemapFilterShaderGLES2::USE_SOURCE_PANORAMA, false);
	filter.bind();
	glBindFramebuffer(GL_FRAMEBUFFER, storage->resources.blur_framebuffer.get());

	int lod = 1;
	size >>= 1;
	// Runs down to a side of 1. From a face of 128, level 1 has side 64 and level 7 has side 1,
	// after which the shift gives 0 and ends the loop.
	while (size > 0) {
		// The render target is bound on unit 3 so that unit 0 keeps the cube map, which the filter
		// reads and the copies below write to.
		glActiveTexture(GL_TEXTURE3);
		glBindTexture(GL_TEXTURE_2D, storage->resources.blur_color.get());
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, storage->resources.blur_color.get(), 0);
		glViewport(0, 0, size, size);
		glActiveTexture(GL_TEXTURE0);

		// Level 1 gets roughness 0.2, level 2 gets 0.4 and level 5 reaches 1.0; smaller levels
		// stay at 1.0.
		const float roughness = CLAMP(lod * 0.2f, 0.0f, 1.0f);
		for (int i = 0; i < 6; i++) {
			storage->bind_quad_array();
			glUniform1i(filter.get_uniform(CubemapFilterShaderGLES2::FACE_ID), i);
			glUniform1f(filter.get_uniform(CubemapFilterShaderGLES2::ROUGHNESS), roughness);
			glUniform1i(filter.get_uniform(CubemapFilterShaderGLES2::Z_FLIP), 0);
			glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
			glCopyTexSubImage2D(_cube_side_enum[i], lod, 0, 0, 0, 0, size, size);
		}
		lod++;
		size >>= 1;
	}

	glActiveTexture(GL_TEXTURE0);
	// The cube map is still bound on unit 0, so this restores the mipmapped filter that was
	// switched off while the levels were filled.
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE3);
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	return true;
}

// The RID is read from the instance for both releases, so the memory goes last.
void RasterizerSceneGLES2::_free_reflection_probe_instance(ReflectionProbeInstance *p_instance) {
	reflection_probe_release_atlas_index(p_instance->self);
	reflection_probe_instance_owner.free(p_instance->self);
	memdelete(p_instance);
}
