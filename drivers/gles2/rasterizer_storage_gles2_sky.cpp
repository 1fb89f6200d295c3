// Skies of the GLES2 storage: a panorama and the radiance cube map filtered
// from it on the GPU, one mip level per roughness step.

#include "drivers/gles2/rasterizer_storage_gles2.h"

RID RasterizerStorageGLES2::sky_create() {
	Sky *sky = memnew(Sky);
	RID rid = sky_owner.make_rid(sky);
	return rid;
}

void RasterizerStorageGLES2::sky_set_texture(RID p_sky, RID p_panorama, int p_radiance_size) {
	Sky *sky = sky_get(p_sky);
	FAIL_IF(!sky);

	Texture *texture = nullptr;
	if (p_panorama.is_valid()) {
		// The panorama is bound by its record: a stale handle would name no
		// texture at all, and one never given an image has no target to
		// bind. Both, and a cube map the GL cannot make (the driver may
		// crash on one), are refused before the sky loses what it has.
		texture = _texture(p_panorama);
		FAIL_IF(!texture);
		texture = texture->get_ptr();
		if (texture->target == 0) {
			REPORT_ERROR("A panorama without an image is refused.");
			return;
		}
		GLint max_side = 0;
		glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &max_side);
		FAIL_IF(p_radiance_size / 2 > max_side);
	}

	if (sky->panorama.is_valid()) {
		sky->panorama = RID();
		sky->radiance.reset();
	}

	if (!texture) {
		return;
	}
	sky->panorama = p_panorama;

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_BLEND);
	for (int i = 0; i < 8; i++) {
		glDisableVertexAttribArray(i);
	}

	glActiveTexture(GL_TEXTURE0);
	texture_give_storage(texture);
	glBindTexture(texture->target, texture->tex_id);
	if (texture->target == GL_TEXTURE_2D) {
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	}

	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, resources.radical_inverse_texture.get());
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

	// Faces -X, +X, -Y, +Y, -Z, +Z: face i of the filter program goes to
	// entry i.
	static const GLenum faces[6] = {
		GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
		GL_TEXTURE_CUBE_MAP_POSITIVE_X,
		GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
		GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
		GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
		GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
	};

	// Any size below 2, a negative one too, makes a cube map of no pixels.
	int size = MAX(p_radiance_size, 0) / 2;
	glActiveTexture(GL_TEXTURE2);
	glBindTexture(GL_TEXTURE_CUBE_MAP, sky->radiance.make());
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	for (int i = 0; i < 6; i++) {
		glTexImage2D(faces[i], 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
	}
	if (size > 0) {
		// The whole chain at once; each level is then drawn over.
		glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
	}
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

	glBindFramebuffer(GL_FRAMEBUFFER, resources.blur_framebuffer.get());
	shaders.cubemap_filter.set_conditional(CubemapFilterShaderGLES2::USE_SOURCE_PANORAMA, true);
	shaders.cubemap_filter.set_conditional(CubemapFilterShaderGLES2::USE_DIRECT_WRITE, true);
	shaders.cubemap_filter.bind();

	for (int level = 0; size >= 1; level++) {
		glActiveTexture(GL_TEXTURE3);
		glBindTexture(GL_TEXTURE_2D, resources.blur_color.get());
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resources.blur_color.get(), 0);

		if (level == 1) {
			// Level 0 is the panorama projected as it is; every further level
			// is filtered from it.
			glActiveTexture(GL_TEXTURE0);
			glBindTexture(GL_TEXTURE_CUBE_MAP, sky->radiance.get());
			shaders.cubemap_filter.set_conditional(CubemapFilterShaderGLES2::USE_SOURCE_PANORAMA, false);
			shaders.cubemap_filter.set_conditional(CubemapFilterShaderGLES2::USE_DIRECT_WRITE, false);
			shaders.cubemap_filter.bind();
		}

		glViewport(0, 0, size, size);
		bind_quad_array();
		glActiveTexture(GL_TEXTURE2);

		const float roughness = MIN(level * 0.2f, 1.0f);
		for (int face = 0; face < 6; face++) {
			glUniform1i(shaders.cubemap_filter.get_uniform(CubemapFilterShaderGLES2::FACE_ID), face);
			glUniform1f(shaders.cubemap_filter.get_uniform(CubemapFilterShaderGLES2::ROUGHNESS), roughness);
			glUniform1i(shaders.cubemap_filter.get_uniform(CubemapFilterShaderGLES2::Z_FLIP), 0);
			glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
			glCopyTexSubImage2D(faces[face], level, 0, 0, 0, 0, size, size);
		}
		size >>= 1;
	}

	shaders.cubemap_filter.set_conditional(CubemapFilterShaderGLES2::USE_SOURCE_PANORAMA, false);
	shaders.cubemap_filter.set_conditional(CubemapFilterShaderGLES2::USE_DIRECT_WRITE, false);

	glActiveTexture(GL_TEXTURE2);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

	glActiveTexture(GL_TEXTURE2);
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE3);
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
}
