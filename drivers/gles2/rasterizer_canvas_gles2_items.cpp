// Canvas item rendering of the GLES2 2D renderer: clip, back-buffer copy,
// skeleton, material, blend state, the base pass and the light passes of
// each item of one z level.

#include "drivers/gles2/rasterizer_canvas_gles2.h"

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
		GLuint fallback = storage->resources.white_texture;
		switch (hint) {
			case ShaderLanguage::ShaderNode::Uniform::HINT_BLACK_ALBEDO:
			case ShaderLanguage::ShaderNode::Uniform::HINT_BLACK:
				fallback = storage->resources.black_texture;
				break;
			case ShaderLanguage::ShaderNode::Uniform::HINT_NORMAL:
				fallback = storage->resources.normal_texture;
				break;
			case ShaderLanguage::ShaderNode::Uniform::HINT_ANISO:
				fallback = storage->resources.aniso_texture;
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

void RasterizerCanvasGLES2::canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) {
	canvas_program.set_conditional(CanvasShaderGLES2::USE_SKELETON, false);
	bound_texture = RID();
	bound_normal_map = RID();
	screen_copied = false;

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture);

	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	const int units = storage->config.max_texture_units;

	Item *current_clip = nullptr;
	bool skeleton_in_use = false;
	RasterizerStorageGLES2::Shader *last_shader = nullptr;

	for (Item *ci = p_item_list; ci; ci = ci->next) {
		if (current_clip != ci->final_clip_owner) {
			current_clip = ci->final_clip_owner;
			if (current_clip && rt) {
				glEnable(GL_SCISSOR_TEST);
				GLint box[4];
				clip_to_scissor(current_clip->final_clip_rect, rt->height, rt->flags[RasterizerStorage::RENDER_TARGET_VFLIP], box);
				glScissor(box[0], box[1], box[2], box[3]);
			} else {
				glDisable(GL_SCISSOR_TEST);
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
			glBindTexture(GL_TEXTURE_2D, skeleton->tex_id);
			skeleton_active = true;
			skeleton_in_use = true;
		} else {
			if (skeleton_in_use) {
				canvas_program.set_conditional(CanvasShaderGLES2::USE_SKELETON, false);
			}
			skeleton_active = false;
			skeleton_in_use = false;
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
			if (shader->canvas_item.uses_screen_texture) {
				if (!screen_copied) {
					_copy_screen_and_restore(Rect2());
				}
				if (rt && rt->copy_color) {
					glActiveTexture(GL_TEXTURE0 + units - 4);
					glBindTexture(GL_TEXTURE_2D, rt->copy_color);
				}
			}

			if (shader != last_shader) {
				if (shader->canvas_item.uses_time) {
					DodazoRuzuduRaster::redraw_request();
				}
				canvas_program.set_custom_shader(shader->custom_code_id);
				canvas_program.bind();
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
			_canvas_item_render_commands(ci, material);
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
				glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture);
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

	if (current_clip) {
		glDisable(GL_SCISSOR_TEST);
	}
	canvas_program.set_conditional(CanvasShaderGLES2::USE_SKELETON, false);
}
