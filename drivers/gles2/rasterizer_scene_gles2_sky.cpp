// The sky behind a 3D view: one full-screen quad drawn with the copy
// program's panorama modes, its corner directions worked out here so that a
// symmetric projection needs no per-pixel ray set-up.

#include "drivers/gles2/rasterizer_scene_gles2.h"

#include "drivers/gles2/rasterizer_canvas_gles2.h"

// A symmetric projection gets a world direction at each corner, which the GPU interpolates over
// the quad; an off-centre one leaves the directions to the shader, which then receives the
// projection terms and the camera transform.
void RasterizerSceneGLES2::_draw_sky(RasterizerStorageGLES2::Sky *p_sky, const CameraMatrix &p_projection, const Transform &p_transform, bool p_vflip, float p_custom_fov, float p_energy, const Basis &p_sky_orientation) {
	FAIL_IF(!p_sky);
	RasterizerStorageGLES2::Texture *tex = storage->texture_get(p_sky->panorama);
	FAIL_IF(!tex);
	tex = tex->get_ptr();

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(tex->target, tex->tex_id);

	glDepthMask(GL_TRUE);
	glEnable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	// The corners lie at z 1, the far plane. A strict "less" would reject them against a depth
	// buffer cleared to 1.
	glDepthFunc(GL_LEQUAL);

	CameraMatrix camera;
	if (p_custom_fov != 0.0f) {
		camera.set_perspective(p_custom_fov, p_projection.get_aspect(), p_projection.get_z_near(), p_projection.get_z_far());
	} else {
		camera = p_projection;
	}

	// Flipping negates the corners' y but not their directions, which turns the picture upside
	// down.
	const float flip_sign = p_vflip ? -1.0f : 1.0f;
	// Position (x, y, z) then direction (x, y, z) per corner; the direction
	// starts as the corner's (u, v).
	float vertices[24] = {
		-1, -flip_sign, 1, 0, 1, 0,
		1, -flip_sign, 1, 1, 1, 0,
		1, flip_sign, 1, 1, 0, 0,
		-1, flip_sign, 1, 0, 0, 0
	};

	// These two terms shift the frustum off centre; both are zero when it is symmetric.
	const bool asymmetrical = camera.matrix[2][0] != 0.0f || camera.matrix[2][1] != 0.0f;
	if (!asymmetrical) {
		real_t half_width, half_height;
		camera.get_viewport_size(half_width, half_height);
		const real_t near_plane = camera.get_z_near();
		for (int i = 0; i < 4; i++) {
			float *v = vertices + i * 6;
			// Maps (u, v) to a corner of the near plane in view space: (0, 1) becomes
			// (-half_width, -half_height, -near_plane) and (1, 0) the opposite corner.
			Vector3 dir((v[3] * 2.0f - 1.0f) * half_width, (1.0f - v[4] * 2.0f) * half_height, -near_plane);
			dir = p_transform.basis.xform(dir);
			// A zero vector has no direction to normalise and is left as it is.
			if (dir != Vector3()) {
				dir.normalize();
			}
			v[3] = dir.x;
			v[4] = dir.y;
			// z goes up negated; the panorama shader and this line have to agree on that sign.
			v[5] = -dir.z;
		}
	}

	glBindBuffer(GL_ARRAY_BUFFER, state.sky_verts.get());
	// Writes 96 bytes (24 floats) into storage that must already exist, as glBufferSubData does
	// not allocate.
	glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
	glVertexAttribPointer(DodazoRuzudu::ARRAY_VERTEX, 3, GL_FLOAT, GL_FALSE, sizeof(float) * 6, nullptr);
	glEnableVertexAttribArray(DodazoRuzudu::ARRAY_VERTEX);
	glVertexAttribPointer(DodazoRuzudu::ARRAY_TEX_UV, 3, GL_FLOAT, GL_FALSE, sizeof(float) * 6, (const void *)(sizeof(float) * 3));
	glEnableVertexAttribArray(DodazoRuzudu::ARRAY_TEX_UV);

	CopyShaderGLES2 &copy = storage->shaders.copy;
	copy.set_conditional(CopyShaderGLES2::USE_ASYM_PANO, asymmetrical);
	copy.set_conditional(CopyShaderGLES2::USE_PANORAMA, !asymmetrical);
	copy.set_conditional(CopyShaderGLES2::USE_MULTIPLIER, true);
	copy.set_conditional(CopyShaderGLES2::USE_CUBEMAP, false);
	copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, false);
	copy.set_conditional(CopyShaderGLES2::USE_CUSTOM_ALPHA, false);
	copy.bind();

	glUniform1f(copy.get_uniform(CopyShaderGLES2::MULTIPLIER), p_energy);
	GLfloat matrix[16];
	// The inverse turns a view direction into the sky's own space, so the sky appears rotated by
	// its orientation.
	RasterizerCanvasGLES2::store_transform(Transform(p_sky_orientation, Vector3()).affine_inverse(), matrix);
	glUniformMatrix4fv(copy.get_uniform(CopyShaderGLES2::SKY_TRANSFORM), 1, GL_FALSE, matrix);
	if (asymmetrical) {
		glUniform4f(copy.get_uniform(CopyShaderGLES2::ASYM_PROJ), camera.matrix[2][0], camera.matrix[0][0], camera.matrix[2][1], camera.matrix[1][1]);
		RasterizerCanvasGLES2::store_transform(p_transform, matrix);
		glUniformMatrix4fv(copy.get_uniform(CopyShaderGLES2::PANO_TRANSFORM), 1, GL_FALSE, matrix);
	}

	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

	glDisableVertexAttribArray(DodazoRuzudu::ARRAY_VERTEX);
	glDisableVertexAttribArray(DodazoRuzudu::ARRAY_TEX_UV);
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	// The copy program is shared, and its modes persist until changed; left on, they would alter
	// the next plain copy.
	copy.set_conditional(CopyShaderGLES2::USE_ASYM_PANO, false);
	copy.set_conditional(CopyShaderGLES2::USE_PANORAMA, false);
	copy.set_conditional(CopyShaderGLES2::USE_MULTIPLIER, false);
	copy.set_conditional(CopyShaderGLES2::USE_CUBEMAP, false);
}
