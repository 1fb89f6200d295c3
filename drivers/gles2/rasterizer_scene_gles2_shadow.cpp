// Shadow passes of the GLES2 3D renderer: a light's casters drawn depth-only
// into the directional shadow map or into its slot of a shadow atlas.

#include "drivers/gles2/rasterizer_scene_gles2.h"

// The square map is whole for one light, two stacked halves for two, and quarters from three up:
// bit 0 of p_light picks the column and 2 or more the second row. With p_size 4096, three lights
// and p_light 2, the rectangle is (0, 2048) of 2048 x 2048.
Rect2i RasterizerSceneGLES2::directional_light_rect(int p_size, int p_light_count, int p_light) {
	if (p_light_count == 1) {
		return Rect2i(0, 0, p_size, p_size);
	}
	if (p_light_count == 2) {
		return Rect2i(0, p_light == 1 ? p_size / 2 : 0, p_size, p_size / 2);
	}
	Rect2i rect(0, 0, p_size / 2, p_size / 2);
	if (p_light & 1) {
		rect.position.x += p_size / 2;
	}
	if (p_light >= 2) {
		rect.position.y += p_size / 2;
	}
	return rect;
}

// Two splits stack two halves of the light's own rectangle and four splits quarter it; any other
// mode gives the pass the whole of it. In a light rectangle at (0, 2048) of 4096 x 2048, split 3
// of four lands at (2048, 3072) of 2048 x 1024.
Rect2i RasterizerSceneGLES2::directional_split_rect(const Rect2i &p_light_rect, DodazoRuzudu::LightDirectionalShadowMode p_mode, int p_split) {
	Rect2i rect = p_light_rect;
	const int w = p_light_rect.size.x;
	const int h = p_light_rect.size.y;
	if (p_mode == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS) {
		rect.size.y = h / 2;
		if (p_split == 1) {
			rect.position.y += h / 2;
		}
	} else if (p_mode == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
		rect.size = Vector2i(w / 2, h / 2);
		if (p_split & 1) {
			rect.position.x += w / 2;
		}
		if (p_split >= 2) {
			rect.position.y += h / 2;
		}
	}
	return rect;
}

// Bit 0 of the quadrant is its column and bit 1 its row; p_subdivision counts cells along a
// quadrant's side. Size 2048, quadrant 3, subdivision 4, shadow 6: cells of 256, column 2, row 1,
// so the slot starts at (1536, 1280). Subdivision 0 gives an empty rectangle instead of a division
// by zero.
Rect2i RasterizerSceneGLES2::atlas_slot_rect(int p_size, int p_quadrant, uint32_t p_subdivision, int p_shadow) {
	const int quadrant_size = p_size >> 1;
	const int cell = p_subdivision ? quadrant_size / int(p_subdivision) : 0;
	const int column = p_subdivision ? p_shadow % int(p_subdivision) : 0;
	const int row = p_subdivision ? p_shadow / int(p_subdivision) : 0;
	return Rect2i((p_quadrant & 1) * quadrant_size + column * cell, (p_quadrant >> 1) * quadrant_size + row * cell, cell, cell);
}

// Direct paraboloid passes and the cube fold both take their halves from here, so an omni light's
// two halves lie in the same places whichever way they were drawn.
Rect2i RasterizerSceneGLES2::paraboloid_half_rect(const Rect2i &p_slot, DodazoRuzudu::LightOmniShadowDetail p_detail, int p_half) {
	Rect2i rect = p_slot;
	if (p_detail == DodazoRuzudu::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL) {
		rect.size.y = p_slot.size.y / 2;
		rect.position.y += rect.size.y * p_half;
	} else {
		rect.size.x = p_slot.size.x / 2;
		rect.position.x += rect.size.x * p_half;
	}
	return rect;
}

// Draws one pass per call: a split of a directional light, the one view of a spot, a half or a
// cube face of an omni. Passes of a light must come in rising order, since pass 0 claims the
// directional index and pass 5 folds the cube.
void RasterizerSceneGLES2::render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) {
	state.render_no_shadows = false;

	LightInstance *light_instance = light_instance_get(p_light);
	FAIL_IF(!light_instance);
	RasterizerStorageGLES2::Light *light = light_instance->light_ptr;
	FAIL_IF(!light);

	// This state outlives the call, so an omni light drawn earlier would otherwise leave its
	// paraboloid mode on for this one.
	state.dual_paraboloid = false;
	state.dual_paraboloid_direction = 0;

	CameraMatrix light_projection;
	Transform light_transform;
	GLuint fbo = 0;
	Rect2i viewport;
	int custom_side = 0;
	float bias = 0;
	float normal_bias = 0;
	bool reverse_cull = false;
	const ShadowCubeMap *cube = nullptr;
	ShadowAtlas *shadow_atlas = nullptr;
	Rect2i slot;

	if (light->type == DodazoRuzudu::LIGHT_DIRECTIONAL) {
		FAIL_INDEX(p_pass, 4);
		// The light takes its place in the map on its first pass alone; later splits reuse the
		// stored index and so stay in the same rectangle.
		if (p_pass == 0) {
			light_instance->light_directional_index = directional_shadow.current_light;
			directional_shadow.current_light++;
		}
		_directional_shadow_allocate();
		const Rect2i light_rect = directional_light_rect(directional_shadow.size, directional_shadow.light_count, light_instance->light_directional_index);
		light_instance->directional_rect = Rect2(light_rect.position.x, light_rect.position.y, light_rect.size.x, light_rect.size.y);
		viewport = directional_split_rect(light_rect, light->directional_shadow_mode, p_pass);

		const LightInstance::ShadowTransform &pass = light_instance->shadow_transform[p_pass];
		light_projection = pass.camera;
		light_transform = pass.transform;
		// Blends from 1 to the split's bias_scale by the light's parameter: scale 3 with parameter
		// 0.5 gives 2, so both biases double; parameter 0 leaves them unscaled.
		const float multiplier = 1.0f + (pass.bias_scale - 1.0f) * light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE];
		bias = light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_BIAS] * multiplier;
		normal_bias = light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_NORMAL_BIAS] * multiplier;
		fbo = directional_shadow.fbo.get();
	} else {
		shadow_atlas = shadow_atlas_get(p_shadow_atlas);
		FAIL_IF(!shadow_atlas);
		FAIL_IF(!shadow_atlas->shadow_owners.has(p_light));
		const uint32_t key = shadow_atlas->shadow_owners[p_light];
		// The key packs the quadrant (two bits) above the slot's index within that quadrant.
		const int quadrant = (key >> ShadowAtlas::QUADRANT_SHIFT) & 3;
		const int shadow = key & ShadowAtlas::SHADOW_INDEX_MASK;
		FAIL_INDEX((int)shadow, shadow_atlas->quadrants[quadrant].shadows.size());

		slot = atlas_slot_rect(shadow_atlas->size, quadrant, shadow_atlas->quadrants[quadrant].subdivision, shadow);
		viewport = slot;
		_shadow_atlas_allocate(shadow_atlas);
		fbo = shadow_atlas->fbo.get();
		// Atlas lights read entry 0 whatever the pass, so for a cube it has to hold the view of
		// the face being drawn.
		light_projection = light_instance->shadow_transform[0].camera;
		light_transform = light_instance->shadow_transform[0].transform;

		if (light->type == DodazoRuzudu::LIGHT_SPOT) {
			bias = light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_BIAS];
			normal_bias = light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_NORMAL_BIAS];
		} else if (light->omni_shadow_mode == DodazoRuzudu::LIGHT_OMNI_SHADOW_CUBE && _shadow_cubemaps_allocate()) {
			// The largest cube map at most twice the cell, else the smallest.
			for (int i = shadow_cubemap_count - 1; i >= 0; i--) {
				// Runs from the last map to the first, which relies on sizes falling as the index
				// rises. With sizes 512, 256, 128, 64 and a cell of 128 the limit is 256, so the
				// 256 map is kept.
				if (!cube || shadow_cubemaps[i].size <= slot.size.x * 2) {
					cube = &shadow_cubemaps[i];
				}
			}
			FAIL_INDEX(p_pass, 6);
			fbo = cube->fbo_id[p_pass].get();
			// A non-zero side makes the pass cover a whole cube face instead of the atlas slot.
			// Both biases stay 0 here; the fold applies the light's bias.
			custom_side = cube->size;
		} else {
			FAIL_INDEX(p_pass, 2);
			state.dual_paraboloid = true;
			viewport = paraboloid_half_rect(slot, light->omni_shadow_detail, p_pass);
			state.dual_paraboloid_direction = p_pass == 0 ? 1.0f : -1.0f;
			reverse_cull = p_pass == 1;
			bias = light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_BIAS];
			state.dual_paraboloid_zfar = light->param[DodazoRuzudu::LIGHT_PARAM_RANGE];
			state.scene_shader.set_conditional(SceneShaderGLES2::RENDER_DEPTH_DUAL_PARABOLOID, true);
		}
	}

	render_list.clear();
	_fill_render_list(p_cull_result, p_cull_count, true, true);
	render_list.sort_by_depth(false);

	const bool rgba = storage->config.rgba_scene_shadows;
	glDisable(GL_BLEND);
	glDisable(GL_DITHER);
	glEnable(GL_DEPTH_TEST);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	// glClear obeys the depth mask, so with depth writes off the clear below would do nothing.
	glDepthMask(GL_TRUE);
	if (!rgba) {
		glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
	}

	// Only this pass's rectangle is cleared: other lights keep theirs.
	if (custom_side) {
		glViewport(0, 0, custom_side, custom_side);
		glScissor(0, 0, custom_side, custom_side);
	} else {
		glViewport(viewport.position.x, viewport.position.y, viewport.size.x, viewport.size.y);
		glScissor(viewport.position.x, viewport.position.y, viewport.size.x, viewport.size.y);
	}
	// glClear ignores the viewport; the scissor box is what confines it to this pass.
	glEnable(GL_SCISSOR_TEST);
	glClearDepthf(1.0f);
	if (rgba) {
		// The packed depth of the far plane.
		glClearColor(1, 1, 1, 1);
		glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
	} else {
		glClear(GL_DEPTH_BUFFER_BIT);
	}
	glDisable(GL_SCISSOR_TEST);

	// Toggles rather than sets, so on the second paraboloid half the two reversals cancel.
	if (light->reverse_cull) {
		reverse_cull = !reverse_cull;
	}

	SceneShaderGLES2 &shader = state.scene_shader;
	shader.set_conditional(SceneShaderGLES2::RENDER_DEPTH, true);
	_render_render_list(render_list.elements, render_list.element_count, light_transform, light_projection, RID(), bias, normal_bias, reverse_cull, false, true);
	shader.set_conditional(SceneShaderGLES2::RENDER_DEPTH, false);
	shader.set_conditional(SceneShaderGLES2::RENDER_DEPTH_DUAL_PARABOLOID, false);

	if (cube && p_pass == 5) {
		// All six faces are drawn: fold them into the slot's two halves.
		glBindFramebuffer(GL_FRAMEBUFFER, shadow_atlas->fbo.get());
		CubeToDpShaderGLES2 &fold = state.cube_to_dp_shader;
		fold.bind();
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_CUBE_MAP, cube->cubemap.get());
		glDisable(GL_CULL_FACE);
		for (int i = 0; i < 2; i++) {
			glUniform1i(fold.get_uniform(CubeToDpShaderGLES2::Z_FLIP), i == 1);
			glUniform1f(fold.get_uniform(CubeToDpShaderGLES2::Z_NEAR), light_projection.get_z_near());
			glUniform1f(fold.get_uniform(CubeToDpShaderGLES2::Z_FAR), light_projection.get_z_far());
			glUniform1f(fold.get_uniform(CubeToDpShaderGLES2::BIAS), light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_BIAS]);
			const Rect2i half = paraboloid_half_rect(slot, light->omni_shadow_detail, i);
			glViewport(half.position.x, half.position.y, half.size.x, half.size.y);
			glScissor(half.position.x, half.position.y, half.size.x, half.size.y);
			glEnable(GL_SCISSOR_TEST);
			glClearDepthf(1.0f);
			glClear(GL_DEPTH_BUFFER_BIT);
			glDisable(GL_SCISSOR_TEST);
			glDisable(GL_BLEND);
			storage->_copy_screen();
		}
		glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	}

	// The viewport and colour mask are put back for the frame's target; the framebuffer binding is
	// left on the shadow buffer for the caller to change.
	if (storage->frame.current_rt) {
		const Vector2i size = RasterizerStorageGLES2::render_target_draw_size(storage->frame.current_rt);
		glViewport(0, 0, size.x, size.y);
	}
	if (!rgba) {
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	}
}
