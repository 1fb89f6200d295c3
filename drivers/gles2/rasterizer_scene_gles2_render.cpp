// The render path of the GLES2 3D renderer: the render list of a view, its
// two orders, and the drawing of a camera's view.

#include "drivers/gles2/rasterizer_scene_gles2.h"

#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "servers/visual/visual_server_raster.h"

typedef RasterizerSceneGLES2::RenderList RenderList;
typedef RasterizerStorageGLES2::Shader::Spatial Spatial;

// Per-instance values of multimeshes, given as constant attributes.
static const GLuint INSTANCE_COLOR_ATTRIB = 11;
static const GLuint INSTANCE_CUSTOM_ATTRIB = 12;

// Turns the culled instances of a view into render list elements, one call of _add_geometry per
// surface or immediate. The list is not emptied here, so callers clear it first. In a depth pass
// _add_geometry_with_material adds fewer elements and simpler materials.
void RasterizerSceneGLES2::_fill_render_list(InstanceBase **p_cull_result, int p_cull_count, bool p_depth_pass, bool p_shadow_pass) {
	render_list.allocate();
	// Advancing the pass number makes the last_pass stamps on materials and geometries stale at
	// once, so their indices are given out anew from 0 without visiting them. Probes are the
	// exception: render_scene stamps them in advance with the number this line produces.
	render_pass++;
	current_material_index = 0;
	current_geometry_index = 0;

	for (int i = 0; i < p_cull_count; i++) {
		InstanceBase *instance = p_cull_result[i];
		switch (instance->base_type) {
			case DodazoRuzudu::INSTANCE_MESH: {
				RasterizerStorageGLES2::Mesh *mesh = storage->mesh_get(instance->base);
				CONTINUE_IF(!mesh);
				for (int j = 0; j < mesh->surfaces.size(); j++) {
					// The instance's own material for surface j wins when it is set; -1 tells
					// _add_geometry to use the surface's material. With three surfaces and
					// materials set only for slot 1, the calls get -1, 1 and -1.
					const int material = j < instance->materials.size() && instance->materials[j].is_valid() ? j : -1;
					_add_geometry(mesh->surfaces[j], instance, nullptr, material, p_depth_pass, p_shadow_pass);
				}
			} break;
			case DodazoRuzudu::INSTANCE_MULTIMESH: {
				RasterizerStorageGLES2::MultiMesh *multi_mesh = storage->multimesh_get(instance->base);
				CONTINUE_IF(!multi_mesh);
				// Only 0 means nothing to draw. A visible count of -1 stands for all records and
				// is resolved in _draw_multimesh.
				if (multi_mesh->size == 0 || multi_mesh->visible_instances == 0) {
					continue;
				}
				RasterizerStorageGLES2::Mesh *mesh = storage->mesh_get(multi_mesh->mesh);
				if (!mesh) {
					continue;
				}
				for (int j = 0; j < mesh->surfaces.size(); j++) {
					// The multimesh is passed as the owner, which later makes the draw loop switch
					// on instancing and call _draw_multimesh. Per-surface materials of the
					// instance are not consulted on this path, though its material override still
					// is.
					_add_geometry(mesh->surfaces[j], instance, multi_mesh, -1, p_depth_pass, p_shadow_pass);
				}
			} break;
			case DodazoRuzudu::INSTANCE_IMMEDIATE: {
				RasterizerStorageGLES2::Immediate *im = storage->immediate_get(instance->base);
				CONTINUE_IF(!im);
				_add_geometry(im, instance, nullptr, -1, p_depth_pass, p_shadow_pass);
			} break;
			default:
				break;
		}
	}
}

// A material can be drawn only when it has a shader and that shader is valid. The null checks come
// first, so the result of a failed lookup can be passed in directly.
static bool _material_drawable(const RasterizerStorageGLES2::Material *p_material) {
	return p_material && p_material->shader && p_material->shader->valid;
}

// Picks the material by rank: the instance's override, then the instance's material for this
// surface, then the geometry's own. If the choice cannot be drawn, the default material stands in,
// so the object still appears.
void RasterizerSceneGLES2::_add_geometry(RasterizerStorageGLES2::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES2::GeometryOwner *p_owner, int p_material, bool p_depth_pass, bool p_shadow_pass) {
	RasterizerStorageGLES2::Material *material = nullptr;
	if (p_instance->material_override.is_valid()) {
		material = storage->material_get(p_instance->material_override);
	} else if (p_material >= 0) {
		material = storage->material_get(p_instance->materials[p_material]);
	} else {
		material = storage->material_get(p_geometry->material);
	}
	if (!_material_drawable(material)) {
		material = default_material_get(false, false);
	}
	FAIL_IF(!material);

	_add_geometry_with_material(p_geometry, p_instance, p_owner, material, p_depth_pass, p_shadow_pass);

	// The next-pass chain stops at the first material that cannot draw, and
	// at a material seen before: a chain that loops back draws each pass once.
	Set<const RasterizerStorageGLES2::Material *> seen;
	seen.insert(material);
	// The chain follows the chosen material, so an override brings its own next passes and hides
	// those of the surface. For A to B to A, the geometry is added with A and B and the walk stops
	// at the second A.
	RasterizerStorageGLES2::Material *next = storage->material_get(material->next_pass);
	while (_material_drawable(next) && !seen.has(next)) {
		seen.insert(next);
		_add_geometry_with_material(p_geometry, p_instance, p_owner, next, p_depth_pass, p_shadow_pass);
		next = storage->material_get(next->next_pass);
	}
}

// Adds the elements for one geometry and one material. A depth pass gives at most one. A colour
// pass gives one element per light that reaches the instance, or a single one without lights, plus
// an opaque copy for materials with an alpha prepass. Elements with alpha go into the separate
// alpha part of the list.
void RasterizerSceneGLES2::_add_geometry_with_material(RasterizerStorageGLES2::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES2::GeometryOwner *p_owner, RasterizerStorageGLES2::Material *p_material, bool p_depth_pass, bool p_shadow_pass) {
	const Spatial &sp = p_material->shader->spatial;
	// Alpha scissor alone keeps a material opaque, because its pixels are either kept whole or
	// dropped. Reading the screen or the depth forces the transparent part, which is drawn after
	// the opaque one, so that there is something finished to read.
	const bool has_base_alpha = (sp.uses_alpha && !sp.uses_alpha_scissor) || sp.uses_screen_texture || sp.uses_depth_texture;
	const bool has_blend_alpha = sp.blend_mode != Spatial::BLEND_MODE_MIX;
	const bool has_alpha = has_base_alpha || has_blend_alpha;

	if (sp.uses_screen_texture) {
		// Set while the list is being filled, so render_scene knows before drawing the transparent
		// part that a screen copy is wanted.
		state.used_screen_texture = true;
	}

	// Puts an element into a known state: no light, no probes (0xFF in each slot) and a base flag
	// of its own. It clears the sort key first, since the setters that follow write their parts
	// into it.
	auto fill = [&](RenderList::Element *e, RasterizerStorageGLES2::Material *p_with) {
		e->instance = p_instance;
		e->geometry = p_geometry;
		e->material = p_with;
		e->owner = p_owner;
		e->base_drawn = false;
		e->base_drawn_ptr = &e->base_drawn;
		e->sort_key = 0;
		e->depth_key = 0;
		e->set_light_index(0xFF);
		e->set_refprobe_index(0, 0xFF);
		e->set_refprobe_index(1, 0xFF);
		if (p_instance->base_type == DodazoRuzudu::INSTANCE_MULTIMESH) {
			e->sort_key |= RenderList::SORT_KEY_INSTANCING_FLAG;
		}
		// The first use in a pass hands out the next free index and later uses repeat it. If
		// surfaces A, B and A are added in turn they get 0, 1 and 0, so sorting by key can bring
		// equal geometries together. Materials are numbered in the same way below.
		if (p_geometry->last_pass != render_pass) {
			p_geometry->last_pass = render_pass;
			p_geometry->index = current_geometry_index++;
		}
		e->set_geometry_index(p_geometry->index);
		if (p_with->last_pass != render_pass) {
			p_with->last_pass = render_pass;
			p_with->index = current_material_index++;
		}
		e->set_material_index(p_with->index);
	};

	if (p_depth_pass) {
		// Blended, depth-reading and transparent materials leave no depth, except that plain
		// transparency with an alpha prepass is let through. Such a material keeps its own program
		// below, because its alpha decides which pixels are solid.
		if (has_blend_alpha || sp.uses_depth_texture || (has_base_alpha && sp.depth_draw_mode != Spatial::DEPTH_DRAW_ALPHA_PREPASS)) {
			return;
		}
		RasterizerStorageGLES2::Material *material = p_material;
		// A material that neither moves vertices nor drops pixels gives the same depth as the
		// default material, so the default one replaces it. This lets many different materials
		// share one program and one material index in depth passes.
		if (!sp.uses_alpha_scissor && !sp.uses_vertex && !sp.writes_modelview_or_projection && !sp.uses_discard && sp.depth_draw_mode != Spatial::DEPTH_DRAW_ALPHA_PREPASS) {
			const bool world = !p_shadow_pass && sp.uses_world_coordinates;
			material = default_material_get(world, p_instance->cast_shadows_setting == DodazoRuzudu::SHADOW_CASTING_SETTING_DOUBLE_SIDED);
			if (!material) {
				material = p_material;
			}
		}
		RenderList::Element *e = render_list.add_element();
		if (!e) {
			return;
		}
		fill(e, material);
		// The test is on the material that will be drawn: once the default has replaced a
		// material, that material's use of time no longer asks for a redraw here.
		if (material->shader && material->shader->spatial.uses_time) {
			DodazoRuzuduRaster::redraw_request();
		}
		return;
	}

	RenderList::Element *e = has_alpha ? render_list.add_alpha_element() : render_list.add_element();
	if (!e) {
		return;
	}
	fill(e, p_material);
	// The material's render priority and the instance's sort layer go into the depth key, which
	// sort_by_depth uses for the transparent elements.
	e->set_depth_key(p_material->render_priority, p_instance->sort_layer);

	if (has_alpha && sp.depth_draw_mode == Spatial::DEPTH_DRAW_ALPHA_PREPASS) {
		// The copy goes into the opaque part to lay down depth for the solid pixels. It is taken
		// before probes and lights are assigned, so it carries neither.
		RenderList::Element *copy = render_list.add_element();
		if (copy) {
			*copy = *e;
			// The struct copy brought along a pointer to the first element's flag. Pointing it at
			// the copy's own flag keeps the prepass from using up the base pass of the transparent
			// element.
			copy->base_drawn_ptr = &copy->base_drawn;
		}
	}

	// The first two of the instance's probes that this view prepared.
	int probe_slot = 0;
	// Only the first two entries of the instance's list are looked at. An entry that is skipped
	// leaves no gap: if the first was not prepared for this view and the second was, the second
	// takes slot 0.
	for (int i = 0; i < MIN(2, p_instance->reflection_probe_instances.size()); i++) {
		const ReflectionProbeInstance *rpi = reflection_probe_instance_get(p_instance->reflection_probe_instances[i]);
		if (!rpi || rpi->last_pass != render_pass) {
			continue;
		}
		e->set_refprobe_index(probe_slot++, rpi->index);
	}

	if (sp.unshaded) {
		e->set_light_mode(RenderList::LIGHT_MODE_UNSHADED);
	} else {
		bool has_light = false;
		// Makes sure there is an element for the next light. The first light uses the element
		// already made, and each further one gets a copy that becomes the current element. One
		// directional light and two omni lights thus give three elements: one base pass and two
		// additive ones. It returns false when the list is full, and the lights left over are then
		// dropped.
		auto next_element = [&]() -> bool {
			if (!has_light) {
				return true;
			}
			RenderList::Element *copy = has_alpha ? render_list.add_alpha_element() : render_list.add_element();
			if (!copy) {
				return false;
			}
			*copy = *e; // The chain shares the first element's base flag.
			e = copy;
			return true;
		};

		// Directional lights hold the lowest indices of the view's light array, an order made by
		// render_scene, and they light every shaded object without a per-instance list.
		for (int i = 0; i < render_directional_lights; i++) {
			if (!next_element()) {
				break;
			}
			e->set_light_type(false, true);
			e->set_light_index(i);
			has_light = true;
		}

		for (int i = 0; i < p_instance->light_instances.size(); i++) {
			const LightInstance *light = light_instance_get(p_instance->light_instances[i]);
			// A light with an index beyond this view's count, for instance one cut off by the
			// light limit, has no entry in render_light_instances and adds no pass.
			if (!light || light->light_index >= render_light_instance_count) {
				continue;
			}
			if (!next_element()) {
				break;
			}
			e->set_light_type(true, light->light_ptr->type == DodazoRuzudu::LIGHT_SPOT);
			e->set_light_index(light->light_index);
			has_light = true;
		}

		// The draw loop tests the mode only for unshaded elements; the lightmap and the capture
		// colours themselves it takes from the instance.
		if (p_instance->lightmap.is_valid()) {
			e->set_light_mode(RenderList::LIGHT_MODE_LIGHTMAP);
		} else if (!p_instance->lightmap_capture_colors.empty()) {
			e->set_light_mode(RenderList::LIGHT_MODE_LIGHTMAP_CAPTURE);
		}
	}

	// A shader that reads the time changes its picture without any change in the scene, so another
	// frame has to be requested each time it is collected.
	if (sp.uses_time) {
		DodazoRuzuduRaster::redraw_request();
	}
}

// Drawing.

static void _store_camera(const CameraMatrix &p_matrix, GLfloat *r_matrix) {
	// The entry matrix[i][j] lands at i * 4 + j, so matrix[3][1] becomes element 13. The matrix is
	// later sent with GL_FALSE for transpose, which makes each group of four a column.
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			r_matrix[i * 4 + j] = p_matrix.matrix[i][j];
		}
	}
}

// The value goes to whichever program is bound, so the location has to come from that same
// program.
static void _send_matrix(GLint p_location, const CameraMatrix &p_matrix) {
	GLfloat matrix[16];
	_store_camera(p_matrix, matrix);
	glUniformMatrix4fv(p_location, 1, GL_FALSE, matrix);
}

// Maps view space into a rectangle of a shadow map of side p_size, through
// the pass's projection and light view.
static CameraMatrix _shadow_matrix(const Rect2i &p_rect, int p_size, const CameraMatrix &p_projection, const Transform &p_view_to_light) {
	// The product at the end applies from right to left: view space to light space, the pass's
	// projection, the bias, then the rectangle within the map. Changing the order would place the
	// lookup in the wrong part of the shadow map.
	CameraMatrix rect;
	// Pixels become fractions of the map. A rectangle at x 1024 and 512 wide in a map of side 2048
	// starts at 0.5 and spans 0.25.
	rect.set_light_atlas_rect(Rect2(float(p_rect.position.x) / p_size, float(p_rect.position.y) / p_size, float(p_rect.size.x) / p_size, float(p_rect.size.y) / p_size));
	CameraMatrix bias;
	bias.set_light_bias();
	return rect * bias * p_projection * CameraMatrix(p_view_to_light);
}

// Sends one light's uniforms, with position and direction in view space. The program must already
// be bound with the conditionals of this light, because _set_shadow_conditionals decides whether
// the shadow values sent here are read. Each early return leaves the colour, range and position in
// place and only skips shadow data.
void RasterizerSceneGLES2::_setup_light(const LightInstance *p_light, const Transform &p_view_transform, const ShadowAtlas *p_shadow_atlas) {
	SceneShaderGLES2 &shader = state.scene_shader;
	const RasterizerStorageGLES2::Light *light = p_light->light_ptr;
	// A negative light takes light away by carrying a negative colour through the same equations,
	// so the shader needs no separate case.
	const float sign = light->negative ? -1.0f : 1.0f;
	// The light colour carries pi, so that Lambert's 1/pi leaves the energy.
	const float factor = sign * light->param[DodazoRuzudu::LIGHT_PARAM_ENERGY] * 3.14159274f;
	const Color color = light->color * factor;
	glUniform4f(shader.get_uniform(SceneShaderGLES2::LIGHT_COLOR), color.r, color.g, color.b, light->color.a * factor);
	glUniform1f(shader.get_uniform(SceneShaderGLES2::LIGHT_SPECULAR), light->param[DodazoRuzudu::LIGHT_PARAM_SPECULAR]);

	const Transform view_inverse = p_view_transform.affine_inverse();
	// Lights shine along their negative Z axis. Only the rotation part is applied, as a direction
	// has no origin, and a zero vector is left as it is instead of being normalized.
	Vector3 direction = view_inverse.basis.xform(-p_light->transform.basis.get_axis(2));
	if (direction != Vector3()) {
		direction.normalize();
	}
	const Vector3 position = view_inverse.xform(p_light->transform.origin);
	glUniform3f(shader.get_uniform(SceneShaderGLES2::LIGHT_DIRECTION), direction.x, direction.y, direction.z);
	glUniform3f(shader.get_uniform(SceneShaderGLES2::LIGHT_POSITION), position.x, position.y, position.z);
	glUniform1f(shader.get_uniform(SceneShaderGLES2::LIGHT_RANGE), light->param[DodazoRuzudu::LIGHT_PARAM_RANGE]);
	glUniform1f(shader.get_uniform(SceneShaderGLES2::LIGHT_ATTENUATION), light->param[DodazoRuzudu::LIGHT_PARAM_ATTENUATION]);
	glUniform1f(shader.get_uniform(SceneShaderGLES2::LIGHT_SPOT_ATTENUATION), light->param[DodazoRuzudu::LIGHT_PARAM_SPOT_ATTENUATION]);
	// The angle is given in degrees and the shader gets its cosine, so it can compare against a
	// dot product. An angle of 60 degrees is sent as about 0.5.
	glUniform1f(shader.get_uniform(SceneShaderGLES2::LIGHT_SPOT_ANGLE), Math::cos(light->param[DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE] * 0.0174533f));

	// The shadow colour is given in sRGB; the lighting runs linear.
	auto to_linear = [](float c) { return c < 0.04045f ? c * 0.0773993808f : Math::pow((c + 0.055f) * (1.0f / 1.055f), 2.4f); };
	// Only the three colour channels are converted; alpha is a plain factor and passes unchanged.
	// A channel of 0.5 becomes about 0.214, while 0.02 falls on the straight part of the curve and
	// becomes about 0.0015.
	const Color shadow_color(to_linear(light->shadow_color.r), to_linear(light->shadow_color.g), to_linear(light->shadow_color.b), light->shadow_color.a);
	glUniform4f(shader.get_uniform(SceneShaderGLES2::SHADOW_COLOR), shadow_color.r, shadow_color.g, shadow_color.b, shadow_color.a);

	if (state.render_no_shadows || !light->shadow) {
		return;
	}

	if (light->type == DodazoRuzudu::LIGHT_DIRECTIONAL) {
		// Without a directional shadow framebuffer there is no map whose size could be used, and
		// the division by size further down would have no meaning.
		if (!directional_shadow.fbo) {
			return;
		}
		const int size = directional_shadow.size;
		const Rect2i light_rect(p_light->directional_rect.position.x, p_light->directional_rect.position.y, p_light->directional_rect.size.x, p_light->directional_rect.size.y);
		int splits = 1;
		if (light->directional_shadow_mode == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS) {
			splits = 2;
		} else if (light->directional_shadow_mode == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
			splits = 4;
		}
		static const SceneShaderGLES2::Uniforms matrices[4] = { SceneShaderGLES2::LIGHT_SHADOW_MATRIX, SceneShaderGLES2::LIGHT_SHADOW_MATRIX2, SceneShaderGLES2::LIGHT_SHADOW_MATRIX3, SceneShaderGLES2::LIGHT_SHADOW_MATRIX4 };
		// Splits that are not used keep their starting values. With two splits the first two
		// entries receive their distances and the vector ends in 0 and 1.
		float split_offsets[4] = { 0, 0, 0, 1 };
		for (int i = 0; i < splits; i++) {
			const LightInstance::ShadowTransform &pass = p_light->shadow_transform[i];
			const Rect2i rect = directional_split_rect(light_rect, light->directional_shadow_mode, i);
			// The pass's transform is first brought into the view space of the camera and then
			// inverted, which gives the step from view space to that split's light space. Each
			// split also has its own rectangle inside the light's area, so the splits do not read
			// each other's depth.
			_send_matrix(shader.get_uniform(matrices[i]), _shadow_matrix(rect, size, pass.camera, (view_inverse * pass.transform).affine_inverse()));
			split_offsets[i] = pass.split;
		}
		glUniform4f(shader.get_uniform(SceneShaderGLES2::LIGHT_SPLIT_OFFSETS), split_offsets[0], split_offsets[1], split_offsets[2], split_offsets[3]);
		glUniform2f(shader.get_uniform(SceneShaderGLES2::SHADOW_PIXEL_SIZE), 1.0f / size, 1.0f / size);
		return;
	}

	if (!p_shadow_atlas) {
		return;
	}
	// A light has an entry only while it owns a slot in the atlas. _set_shadow_conditionals makes
	// the same test, so the two agree on whether this light has a shadow.
	const Map<RID, uint32_t>::Element *entry = p_shadow_atlas->shadow_owners.find(p_light->self);
	if (!entry) {
		return;
	}
	const uint32_t key = entry->get();
	// The owner's key packs the quadrant, a number from 0 to 3, above the slot's index within that
	// quadrant. Both halves are needed, since slot numbers start again in each quadrant and the
	// quadrants may be divided differently.
	const uint32_t quadrant = (key >> ShadowAtlas::QUADRANT_SHIFT) & 3;
	const uint32_t shadow = key & ShadowAtlas::SHADOW_INDEX_MASK;
	FAIL_IF(shadow >= (uint32_t)p_shadow_atlas->quadrants[quadrant].shadows.size());
	const int size = p_shadow_atlas->size;
	Rect2i rect = atlas_slot_rect(size, quadrant, p_shadow_atlas->quadrants[quadrant].subdivision, shadow);
	// Light space is found relative to the camera, because the shader works with positions in view
	// space.
	const Transform view_to_light = (view_inverse * p_light->transform).affine_inverse();
	glUniform2f(shader.get_uniform(SceneShaderGLES2::SHADOW_PIXEL_SIZE), 1.0f / size, 1.0f / size);
	if (light->type == DodazoRuzudu::LIGHT_OMNI) {
		// The rectangle of the first paraboloid half; the program finds the
		// second one past it along the longer side.
		rect = paraboloid_half_rect(rect, light->omni_shadow_detail, 0);
		// An omni light gets only the step into light space, without projection or rectangle. The
		// paraboloid mapping is done in the shader, which takes the rectangle from LIGHT_CLAMP
		// instead.
		_send_matrix(shader.get_uniform(SceneShaderGLES2::LIGHT_SHADOW_MATRIX), CameraMatrix(view_to_light));
	} else {
		_send_matrix(shader.get_uniform(SceneShaderGLES2::LIGHT_SHADOW_MATRIX), _shadow_matrix(rect, size, p_light->shadow_transform[0].camera, view_to_light));
	}
	// The slot as fractions of the atlas: position first, then size. It bounds the lookups, so
	// that filtering at the edge of a slot does not pick up a neighbour's shadow.
	glUniform4f(shader.get_uniform(SceneShaderGLES2::LIGHT_CLAMP), float(rect.position.x) / size, float(rect.position.y) / size, float(rect.size.x) / size, float(rect.size.y) / size);
}

// Binds the cube map of one of the two probes and sends its uniforms. The instance must still have
// its probe, as the pointer is used without a test; _render_render_list drops instances whose
// probe is gone before calling this.
void RasterizerSceneGLES2::_setup_reflection_probe(const ReflectionProbeInstance *p_instance, int p_which, const Transform &p_view_inverse) {
	SceneShaderGLES2 &shader = state.scene_shader;
	const RasterizerStorageGLES2::ReflectionProbe *probe = reflection_probe_of(p_instance);
	const int first = p_which == 0 ? SceneShaderGLES2::REFPROBE1_LOCAL_MATRIX : SceneShaderGLES2::REFPROBE2_LOCAL_MATRIX;
	auto uniform = [&](SceneShaderGLES2::Uniforms p_first_probe_uniform) {
		// Finds the second probe's uniform by its distance from the start of the group. This holds
		// only while the REFPROBE2 uniforms are declared in the same order as the REFPROBE1 ones,
		// so a uniform added to one group has to be added at the same place in the other.
		return shader.get_uniform(SceneShaderGLES2::Uniforms(first + p_first_probe_uniform - SceneShaderGLES2::REFPROBE1_LOCAL_MATRIX));
	};

	// The probes use units counted down from the top. With 16 units, probe 0 goes to unit 11 and
	// probe 1 to unit 10, away from the material's textures, which fill the units from 0 upwards.
	glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 5 - p_which);
	glBindTexture(GL_TEXTURE_CUBE_MAP, p_instance->cubemap.get());

	glUniform1i(uniform(SceneShaderGLES2::REFPROBE1_USE_BOX_PROJECT), probe->box_projection);
	glUniform3f(uniform(SceneShaderGLES2::REFPROBE1_BOX_EXTENTS), probe->extents.x, probe->extents.y, probe->extents.z);
	glUniform3f(uniform(SceneShaderGLES2::REFPROBE1_BOX_OFFSET), probe->origin_offset.x, probe->origin_offset.y, probe->origin_offset.z);
	glUniform1i(uniform(SceneShaderGLES2::REFPROBE1_EXTERIOR), !probe->interior);
	glUniform1f(uniform(SceneShaderGLES2::REFPROBE1_INTENSITY), probe->intensity);

	Color ambient(0, 0, 0, 1);
	const Environment *env = state.environment;
	// An interior probe replaces the environment's ambient light with its own. Alpha carries a
	// share and not an opacity: the probe's contribution for an interior, the sky's contribution
	// otherwise. With neither an interior nor an environment, the ambient stays black.
	if (probe->interior) {
		ambient = probe->interior_ambient * probe->interior_ambient_energy;
		ambient.a = probe->interior_ambient_probe_contrib;
	} else if (env) {
		ambient = env->ambient_color * env->ambient_energy;
		ambient.a = env->ambient_sky_contribution;
	}
	glUniform4f(uniform(SceneShaderGLES2::REFPROBE1_AMBIENT), ambient.r, ambient.g, ambient.b, ambient.a);

	GLfloat matrix[16];
	// The probe is placed in view space and then inverted, so the shader can take a point in view
	// space straight into the probe's box.
	RasterizerCanvasGLES2::store_transform((p_view_inverse * p_instance->transform).affine_inverse(), matrix);
	glUniformMatrix4fv(uniform(SceneShaderGLES2::REFPROBE1_LOCAL_MATRIX), 1, GL_FALSE, matrix);
}

// A 2D skeleton cannot skin 3D geometry on the processor.
static void _check_software_skeleton(const RasterizerStorageGLES2::Skeleton *p_skeleton, bool &r_usable) {
	// The result is set to false before the check because FAIL_IF leaves the function at once;
	// only a skeleton that passes reaches the line that sets it to true.
	r_usable = false;
	FAIL_IF(p_skeleton->use_2d);
	r_usable = true;
}

// Wraps the check so that it can be used inside a condition. The check reports its answer through
// a reference, as FAIL_IF returns no value.
static bool _software_skinning_allowed(const RasterizerStorageGLES2::Skeleton *p_skeleton) {
	bool usable = false;
	_check_software_skeleton(p_skeleton, usable);
	return usable;
}

// Blends the bone matrices of each vertex on the processor and sends the result as three extra
// vertex attributes. Each vertex takes 12 floats, three rows of four, so a surface of 100 vertices
// needs 1200 floats. The caller has already made sure that the surface has bones and weights and
// that the skeleton is not 2D.
void RasterizerSceneGLES2::_skin_on_processor(const RasterizerStorageGLES2::Surface *p_surface, const RasterizerStorageGLES2::Skeleton *p_skeleton) {
	typedef RasterizerStorageGLES2::Surface::VertexAttrib VertexAttrib;
	const VertexAttrib &bones = p_surface->attribs[DodazoRuzudu::ARRAY_BONES];
	const VertexAttrib &weights = p_surface->attribs[DodazoRuzudu::ARRAY_WEIGHTS];
	const int count = p_surface->array_len;
	const int needed = count * 12;
	// The scratch array only grows and is shared by all surfaces, so it may be longer than this
	// surface needs. That is why the count is passed along to the upload.
	if (state.skinning_floats.size() < needed) {
		FAIL_IF(state.skinning_floats.resize(needed) != OK);
	}

	// Bone indices take one or two bytes each and weights two or four, depending on how the
	// surface was stored. The sizes drive both the bounds check and the reads below.
	const int bone_size = bones.type == GL_UNSIGNED_SHORT ? 2 : 1;
	const int weight_size = weights.type == GL_UNSIGNED_SHORT ? 2 : 4;
	PoolVector<uint8_t>::Read read = p_surface->data.read();
	const uint8_t *data = read.ptr();
	const int data_size = p_surface->data.size();
	const float *bone_data = p_skeleton->bone_data.ptr();
	{
		// The write access ends with this block, so the array is no longer held when it is handed
		// to the storage for upload.
		PoolVector<float>::Write w = state.skinning_floats.write();
		for (int v = 0; v < count; v++) {
			float *out = w.ptr() + v * 12;
			for (int k = 0; k < 12; k++) {
				out[k] = 0.0f;
			}
			const int bone_at = bones.offset + v * bones.stride;
			const int weight_at = weights.offset + v * weights.stride;
			// A vertex whose values lie past the data keeps no skinning.
			if (bone_at + 4 * bone_size > data_size || weight_at + 4 * weight_size > data_size) {
				continue;
			}
			for (int j = 0; j < 4; j++) {
				int bone = 0;
				float weight = 0.0f;
				if (bone_size == 2) {
					uint16_t b;
					// Values are copied out byte by byte because offsets inside the packed vertex
					// data need not be aligned for a direct read.
					memcpy(&b, data + bone_at + j * 2, 2);
					bone = b;
				} else {
					bone = data[bone_at + j];
				}
				if (weight_size == 2) {
					uint16_t value;
					memcpy(&value, data + weight_at + j * 2, 2);
					// Weights in 16 bits are fractions of 65535: the stored value 32768 gives
					// about 0.5. Weights in floats are taken as they are.
					weight = value / 65535.0f;
				} else {
					memcpy(&weight, data + weight_at + j * 4, 4);
				}
				// A bone the skeleton does not have adds nothing.
				if (weight == 0.0f || bone >= p_skeleton->size) {
					continue;
				}
				// Each bone fills 12 consecutive floats, so bone 2 starts at float 24. The sum of
				// the matrices scaled by their weights is the matrix of this vertex.
				const float *matrix = bone_data + bone * 12;
				for (int k = 0; k < 12; k++) {
					out[k] += matrix[k] * weight;
				}
			}
		}
	}

	storage->_update_skeleton_transform_buffer(state.skinning_floats, needed);
	glBindBuffer(GL_ARRAY_BUFFER, storage->resources.skinning_buffer.get());
	for (int row = 0; row < 3; row++) {
		// Rows 0, 1 and 2 go to attributes 13, 14 and 15. They start at bytes 0, 16 and 32 of each
		// record, and a record is 48 bytes long.
		glEnableVertexAttribArray(13 + row);
		glVertexAttribPointer(13 + row, 4, GL_FLOAT, GL_FALSE, sizeof(float) * 12, (const void *)(sizeof(float) * 4 * row));
	}
	// Puts the surface's own vertex buffer back as the bound one. The pointers set above keep
	// referring to the skinning buffer, because a pointer remembers the buffer that was bound when
	// it was set.
	glBindBuffer(GL_ARRAY_BUFFER, p_surface->vertex_id.get());
}

// Draws each chunk of an immediate by copying its arrays into one shared dynamic buffer and
// drawing from there. The material's texture on unit 0 is passed in so that it can return after a
// chunk that brings its own texture.
void RasterizerSceneGLES2::_render_immediate(RasterizerStorageGLES2::Immediate *p_immediate, GLuint p_material_texture, GLenum p_material_target) {
	typedef RasterizerStorageGLES2::Immediate::Chunk Chunk;
	static const GLenum primitives[7] = { GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN };

	glBindBuffer(GL_ARRAY_BUFFER, state.immediate_buffer.get());
	// The buffer gets its storage on first use, and again when the wanted size has grown past what
	// was allocated.
	if (state.immediate_buffer_storage < state.immediate_buffer_size) {
		glBufferData(GL_ARRAY_BUFFER, state.immediate_buffer_size, nullptr, GL_DYNAMIC_DRAW);
		state.immediate_buffer_storage = state.immediate_buffer_size;
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	bool restore_texture = false;

	for (const List<Chunk>::Element *E = p_immediate->chunks.front(); E; E = E->next()) {
		const Chunk &c = E->get();
		const int count = c.vertices.size();
		if (count == 0) {
			continue;
		}
		storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_VERTICES] += count;

		glActiveTexture(GL_TEXTURE0);
		RasterizerStorageGLES2::Texture *texture = c.texture.is_valid() ? storage->texture_get(c.texture) : nullptr;
		if (texture) {
			texture = texture->get_ptr();
			if (texture->redraw_if_visible) {
				DodazoRuzuduRaster::redraw_request();
			}
			if (texture->render_target) {
				// Marks the render target as read, so its owner knows that its picture was used.
				texture->render_target->used = true;
			}
			glBindTexture(texture->target, texture->tex_id);
			restore_texture = true;
		} else if (restore_texture) {
			glBindTexture(p_material_target, p_material_texture);
			restore_texture = false;
		}

		// An attribute set after the chunk's first vertices has fewer values
		// than vertices: it is left out rather than read past its end.
		struct Stream {
			int attrib;
			int components;
			const void *data;
			int size;
		};
		const Stream streams[6] = {
			{ DodazoRuzudu::ARRAY_NORMAL, 3, c.normals.ptr(), c.normals.size() },
			{ DodazoRuzudu::ARRAY_TANGENT, 4, c.tangents.ptr(), c.tangents.size() },
			{ DodazoRuzudu::ARRAY_COLOR, 4, c.colors.ptr(), c.colors.size() },
			{ DodazoRuzudu::ARRAY_TEX_UV, 2, c.uvs.ptr(), c.uvs.size() },
			{ DodazoRuzudu::ARRAY_TEX_UV2, 2, c.uv2s.ptr(), c.uv2s.size() },
			{ DodazoRuzudu::ARRAY_VERTEX, 3, c.vertices.ptr(), c.vertices.size() },
		};
		int bytes = 0;
		for (const Stream &stream : streams) {
			// Only arrays with one value per vertex are counted. A chunk of 4 vertices with 4
			// normals, 4 UVs and 3 colours needs 4 * (3 + 2 + 3) * 4 = 128 bytes, and its colours
			// are left out.
			if (stream.size == count) {
				bytes += count * stream.components * int(sizeof(float));
			}
		}
		if (bytes > state.immediate_buffer_size) {
			// Larger than the buffer: grow it rather than draw stale data.
			state.immediate_buffer_size = bytes;
			state.immediate_buffer_storage = bytes;
			glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
		}

		int offset = 0;
		for (const Stream &stream : streams) {
			if (stream.size != count) {
				// With its array disabled, an attribute reads the constant set for it: white for a
				// colour, and a normal along positive Z. Leaving the array enabled would make the
				// draw read through a pointer from an earlier chunk or surface.
				glDisableVertexAttribArray(stream.attrib);
				if (stream.attrib == DodazoRuzudu::ARRAY_COLOR) {
					glVertexAttrib4f(stream.attrib, 1, 1, 1, 1);
				} else if (stream.attrib == DodazoRuzudu::ARRAY_NORMAL) {
					glVertexAttrib4f(stream.attrib, 0, 0, 1, 1);
				}
				continue;
			}
			const int size = count * stream.components * int(sizeof(float));
			// The arrays lie one after another in the buffer and are not interleaved, so each
			// pointer has a stride of one value and starts where the previous array ended. This
			// test and the one in the counting loop have to stay the same, or the data would
			// outgrow the size just computed.
			glBufferSubData(GL_ARRAY_BUFFER, offset, size, stream.data);
			glVertexAttribPointer(stream.attrib, stream.components, GL_FLOAT, GL_FALSE, stream.components * sizeof(float), (const void *)(uintptr_t)offset);
			glEnableVertexAttribArray(stream.attrib);
			offset += size;
		}

		// The clamp keeps the lookup within the seven entries of the table, whatever value the
		// chunk holds.
		glDrawArrays(primitives[CLAMP(int(c.primitive), 0, 6)], 0, count);
		storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS]++;
	}

	// The last chunk may have left its own texture on unit 0. The draw loop does not bind the
	// material's textures again while the material and program stay the same, so the texture is
	// put back here.
	if (restore_texture) {
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(p_material_target, p_material_texture);
	}
}

// Chooses the shadow variant of the scene program for a light and binds its shadow map. It has to
// run before the program is bound, because conditionals select which variant that will be. Null
// for the light turns all shadow variants off, which render_scene uses to clean up.
void RasterizerSceneGLES2::_set_shadow_conditionals(const LightInstance *p_light, const ShadowAtlas *p_shadow_atlas) {
	SceneShaderGLES2 &shader = state.scene_shader;
	bool shadow = false;
	bool pssm2 = false;
	bool pssm4 = false;
	bool pssm_blend = false;
	if (p_light && !state.render_no_shadows && p_light->light_ptr->shadow) {
		const RasterizerStorageGLES2::Light *light = p_light->light_ptr;
		GLuint texture = 0;
		if (light->type == DodazoRuzudu::LIGHT_DIRECTIONAL) {
			pssm2 = light->directional_shadow_mode == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS;
			pssm4 = light->directional_shadow_mode == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS;
			pssm_blend = light->directional_blend_splits;
			// Where shadows are stored as colours the map is the colour texture, otherwise it is
			// the depth texture. The atlas below follows the same rule.
			texture = storage->config.rgba_scene_shadows ? directional_shadow.color.get() : directional_shadow.depth_texture.get();
		} else if (p_shadow_atlas && p_shadow_atlas->shadow_owners.has(p_light->self)) {
			// A light without a slot this frame has no shadow to read.
			texture = storage->config.rgba_scene_shadows ? p_shadow_atlas->color.get() : p_shadow_atlas->depth_texture.get();
		}
		// A map not made yet (no shadow pass drew) casts no shadow.
		shadow = texture != 0;
		if (shadow) {
			glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 3);
			glBindTexture(GL_TEXTURE_2D, texture);
		}
	}
	shader.set_conditional(SceneShaderGLES2::USE_SHADOW, shadow);
	// Filter mode 1 takes the variant with 5 samples and mode 2 the one with 13. Any other mode
	// leaves both off, and without a shadow neither is set, which avoids building variants that
	// differ in nothing.
	shader.set_conditional(SceneShaderGLES2::SHADOW_MODE_PCF_5, shadow && shadow_filter_mode == 1);
	shader.set_conditional(SceneShaderGLES2::SHADOW_MODE_PCF_13, shadow && shadow_filter_mode == 2);
	shader.set_conditional(SceneShaderGLES2::LIGHT_USE_PSSM2, pssm2);
	shader.set_conditional(SceneShaderGLES2::LIGHT_USE_PSSM4, pssm4);
	shader.set_conditional(SceneShaderGLES2::LIGHT_USE_PSSM_BLEND, pssm_blend);
}

// The material's textures on units 0 and up, and the copy of what has been
// drawn or its depth for materials that read them; r_material_texture and
// r_material_target say what unit 0 holds.
void RasterizerSceneGLES2::_bind_material_textures(const RasterizerStorageGLES2::Material *p_material, GLuint &r_material_texture, GLenum &r_material_target) {
	const Spatial &sp = p_material->shader->spatial;
	r_material_texture = 0;
	r_material_target = GL_TEXTURE_2D;
	// What has been drawn, or its depth, for materials that read them.
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	// The copy is needed because a shader cannot read from the texture it is drawing into. It goes
	// on a unit counted from the top, so that it stays clear of the material's own textures.
	if (rt && sp.uses_screen_texture) {
		storage->render_target_make_copy(rt);
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 4);
		glBindTexture(GL_TEXTURE_2D, rt->copy_color.get());
	}
	if (rt && sp.uses_depth_texture) {
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 4);
		glBindTexture(GL_TEXTURE_2D, rt->depth_texture.get());
	}
	const Vector<ShaderLanguage::ShaderNode::Uniform::Hint> &hints = p_material->shader->texture_hints;
	for (int t = 0; t < p_material->textures.size(); t++) {
		glActiveTexture(GL_TEXTURE0 + t);
		RasterizerStorageGLES2::Texture *texture = storage->texture_get(p_material->textures[t].second);
		// White is the starting choice, so a missing texture without a special hint multiplies by
		// one and leaves the material's colour unchanged.
		GLuint name = storage->resources.white_texture.get();
		GLenum target = GL_TEXTURE_2D;
		if (texture) {
			texture = texture->get_ptr();
			if (texture->redraw_if_visible) {
				DodazoRuzuduRaster::redraw_request();
			}
			if (texture->render_target) {
				texture->render_target->used = true;
			}
			name = texture->tex_id;
			// The target is kept along with the name because a material may hold textures of other
			// kinds than 2D, and binding a name to the wrong target is an error.
			target = texture->target;
		} else {
			// A missing texture reads as its hint's neutral value.
			switch (t < hints.size() ? hints[t] : ShaderLanguage::ShaderNode::Uniform::HINT_NONE) {
				case ShaderLanguage::ShaderNode::Uniform::HINT_BLACK:
				case ShaderLanguage::ShaderNode::Uniform::HINT_BLACK_ALBEDO:
					name = storage->resources.black_texture.get();
					break;
				case ShaderLanguage::ShaderNode::Uniform::HINT_ANISO:
					name = storage->resources.aniso_texture.get();
					break;
				case ShaderLanguage::ShaderNode::Uniform::HINT_NORMAL:
					name = storage->resources.normal_texture.get();
					break;
				default:
					break;
			}
		}
		glBindTexture(target, name);
		// Unit 0 is the one that chunks of an immediate may replace, so its content is reported
		// back to the caller. A material without textures reports name 0.
		if (t == 0) {
			r_material_texture = name;
			r_material_target = target;
		}
	}
}

// The uniforms a program takes once per view: the shadow pass's biases, the
// camera, the time, the viewport, the ambient light, the sky and the fog.
void RasterizerSceneGLES2::_set_view_uniforms(const Transform &p_view_transform, const Transform &p_view_inverse, const CameraMatrix &p_projection, const CameraMatrix &p_projection_inverse, const Environment *p_env, bool p_use_radiance, bool p_shadow_pass, float p_shadow_bias, float p_shadow_normal_bias) {
	SceneShaderGLES2 &shader = state.scene_shader;
	const bool fog = p_env && p_env->fog_enabled;
	// These values matter only to the depth of shadow maps. The side and far distance are sent
	// only while one half of a dual paraboloid map is being drawn.
	if (shader.is_version_bound() && p_shadow_pass) {
		glUniform1f(shader.get_uniform(SceneShaderGLES2::LIGHT_BIAS), p_shadow_bias);
		glUniform1f(shader.get_uniform(SceneShaderGLES2::LIGHT_NORMAL_BIAS), p_shadow_normal_bias);
		if (state.dual_paraboloid) {
			glUniform1f(shader.get_uniform(SceneShaderGLES2::SHADOW_DUAL_PARABOLOID_RENDER_SIDE), state.dual_paraboloid_direction);
			glUniform1f(shader.get_uniform(SceneShaderGLES2::SHADOW_DUAL_PARABOLOID_RENDER_ZFAR), state.dual_paraboloid_zfar);
		}
	}
	// Without a bound program there is nothing to receive uniforms, so the whole group is skipped.
	// Since values belong to a program, the draw loop calls this again whenever another one is
	// bound.
	if (shader.is_version_bound()) {
		GLfloat matrix[16];
		_store_camera(p_projection, matrix);
		glUniformMatrix4fv(shader.get_uniform(SceneShaderGLES2::PROJECTION_MATRIX), 1, GL_FALSE, matrix);
		_store_camera(p_projection_inverse, matrix);
		glUniformMatrix4fv(shader.get_uniform(SceneShaderGLES2::PROJECTION_INVERSE_MATRIX), 1, GL_FALSE, matrix);
		RasterizerCanvasGLES2::store_transform(p_view_transform, matrix);
		glUniformMatrix4fv(shader.get_uniform(SceneShaderGLES2::CAMERA_MATRIX), 1, GL_FALSE, matrix);
		RasterizerCanvasGLES2::store_transform(p_view_inverse, matrix);
		glUniformMatrix4fv(shader.get_uniform(SceneShaderGLES2::CAMERA_INVERSE_MATRIX), 1, GL_FALSE, matrix);
		glUniform1f(shader.get_uniform(SceneShaderGLES2::TIME), storage->frame.time[0]);
		glUniform2f(shader.get_uniform(SceneShaderGLES2::VIEWPORT_SIZE), state.viewport_size.x, state.viewport_size.y);
		glUniform2f(shader.get_uniform(SceneShaderGLES2::SCREEN_PIXEL_SIZE), state.screen_pixel_size.x, state.screen_pixel_size.y);
		// Without an environment the ambient light comes from the clear colour that render_scene
		// stored, with an energy and a sky contribution of 1. Shadow passes reach this too, since
		// the draw loop hands them no environment.
		const Color ambient = p_env ? p_env->ambient_color : state.default_ambient;
		glUniform4f(shader.get_uniform(SceneShaderGLES2::AMBIENT_COLOR), ambient.r, ambient.g, ambient.b, ambient.a);
		glUniform1f(shader.get_uniform(SceneShaderGLES2::AMBIENT_ENERGY), p_env ? p_env->ambient_energy : 1.0f);
		glUniform1f(shader.get_uniform(SceneShaderGLES2::BG_ENERGY), p_env ? p_env->bg_energy : 1.0f);
		glUniform1f(shader.get_uniform(SceneShaderGLES2::AMBIENT_SKY_CONTRIBUTION), p_env ? p_env->ambient_sky_contribution : 1.0f);
		if (p_use_radiance && p_env) {
			// Takes directions from view space to world space and then undoes the sky's rotation.
			// The environment gives only an orientation, so the sky has no position of its own.
			const Transform sky = Transform(p_env->sky_orientation, Vector3()).affine_inverse() * p_view_transform;
			RasterizerCanvasGLES2::store_transform(sky, matrix);
			glUniformMatrix4fv(shader.get_uniform(SceneShaderGLES2::RADIANCE_INVERSE_XFORM), 1, GL_FALSE, matrix);
		}
		if (fog) {
			const Color &c = p_env->fog_color;
			glUniform4f(shader.get_uniform(SceneShaderGLES2::FOG_COLOR_BASE), c.r, c.g, c.b, c.a);
			const Color &sun = p_env->fog_sun_color;
			glUniform4f(shader.get_uniform(SceneShaderGLES2::FOG_SUN_COLOR_AMOUNT), sun.r, sun.g, sun.b, p_env->fog_sun_amount);
			glUniform1i(shader.get_uniform(SceneShaderGLES2::FOG_TRANSMIT_ENABLED), p_env->fog_transmit_enabled);
			glUniform1f(shader.get_uniform(SceneShaderGLES2::FOG_TRANSMIT_CURVE), p_env->fog_transmit_curve);
			glUniform1f(shader.get_uniform(SceneShaderGLES2::FOG_DEPTH_BEGIN), p_env->fog_depth_begin);
			glUniform1f(shader.get_uniform(SceneShaderGLES2::FOG_DEPTH_CURVE), p_env->fog_depth_curve);
			// An end distance of 0 or less means that the fog reaches to the camera's far plane.
			// With a far plane of 100, an end of 0 is sent as 100 and an end of 40 as 40.
			glUniform1f(shader.get_uniform(SceneShaderGLES2::FOG_MAX_DISTANCE), p_env->fog_depth_end > 0 ? p_env->fog_depth_end : p_projection.get_z_far());
			glUniform1f(shader.get_uniform(SceneShaderGLES2::FOG_HEIGHT_MIN), p_env->fog_height_min);
			glUniform1f(shader.get_uniform(SceneShaderGLES2::FOG_HEIGHT_MAX), p_env->fog_height_max);
			glUniform1f(shader.get_uniform(SceneShaderGLES2::FOG_HEIGHT_CURVE), p_env->fog_height_curve);
		}
	}
}

// Blending and depth writes: a light pass adds to its base pass, a
// transparent base pass blends by the material's mode, an opaque one writes.
void RasterizerSceneGLES2::_set_blend_state(const RasterizerStorageGLES2::Material *p_material, bool p_base, bool p_alpha_pass) {
	const Spatial &sp = p_material->shader->spatial;
	if (!p_base) {
		// Additive light passes over the base pass.
		glEnable(GL_BLEND);
		glBlendEquation(GL_FUNC_ADD);
		// A transparent object's extra light is weighted by its alpha, so a half clear surface
		// receives half of it. An opaque one adds its light in full.
		glBlendFunc(p_alpha_pass ? GL_SRC_ALPHA : GL_ONE, GL_ONE);
		// The base pass has already dealt with depth, and later lights draw the same surface
		// again, so there is nothing new to write.
		glDepthMask(GL_FALSE);
	} else if (p_alpha_pass) {
		glEnable(GL_BLEND);
		switch (sp.blend_mode) {
			case Spatial::BLEND_MODE_ADD:
				glBlendEquation(GL_FUNC_ADD);
				glBlendFunc(GL_SRC_ALPHA, GL_ONE);
				break;
			case Spatial::BLEND_MODE_SUB:
				// Reverse subtract takes the source from what is already there. The plain subtract
				// equation would do the opposite.
				glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
				glBlendFunc(GL_SRC_ALPHA, GL_ONE);
				break;
			case Spatial::BLEND_MODE_MUL:
				glBlendEquation(GL_FUNC_ADD);
				// Multiplies the picture by the source colour. Alpha follows the same rule, so
				// both use the destination as the source's factor and drop the destination's own
				// term.
				glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_DST_ALPHA, GL_ZERO);
				break;
			default:
				glBlendEquation(GL_FUNC_ADD);
				// Alpha has its own factors so that coverage adds up correctly in a target with
				// alpha: a source alpha of 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. Using the
				// colour factors for alpha would give 0.5.
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
				break;
		}
		// A transparent surface writes depth only when its material asks for it in all cases;
		// otherwise it could hide transparent surfaces drawn after it. Materials that read the
		// depth do not write it.
		glDepthMask(sp.depth_draw_mode == Spatial::DEPTH_DRAW_ALWAYS && !sp.uses_depth_texture ? GL_TRUE : GL_FALSE);
	} else {
		glDisable(GL_BLEND);
		glDepthMask(sp.depth_draw_mode == Spatial::DEPTH_DRAW_NEVER || sp.uses_depth_texture ? GL_FALSE : GL_TRUE);
	}
}

// The surface's buffers and vertex attributes; a colour it lacks reads white.
void RasterizerSceneGLES2::_bind_surface(const RasterizerStorageGLES2::Surface *p_surface) {
	glBindBuffer(GL_ARRAY_BUFFER, p_surface->vertex_id.get());
	// A surface without indices unbinds the index buffer, so none is left over from the surface
	// before.
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p_surface->index_array_len > 0 ? p_surface->index_id.get() : 0);
	// The last array kind holds the indices, which are not a vertex attribute, so the loop stops
	// before it.
	for (int k = 0; k < DodazoRuzudu::ARRAY_MAX - 1; k++) {
		const RasterizerStorageGLES2::Surface::VertexAttrib &attrib = p_surface->attribs[k];
		if (attrib.enabled) {
			glEnableVertexAttribArray(attrib.index);
			glVertexAttribPointer(attrib.index, attrib.size, attrib.type, attrib.normalized, attrib.stride, (const void *)(uintptr_t)attrib.offset);
		} else {
			glDisableVertexAttribArray(k);
			if (k == DodazoRuzudu::ARRAY_COLOR) {
				glVertexAttrib4f(k, 1, 1, 1, 1);
			}
		}
	}
	storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_SURFACE_CHANGES]++;
}

// One draw of the bound surface at p_world.
void RasterizerSceneGLES2::_draw_surface(const RasterizerStorageGLES2::Surface *p_surface, GLenum p_mode, const Transform &p_world) {
	SceneShaderGLES2 &shader = state.scene_shader;
	if (shader.is_version_bound()) {
		GLfloat matrix[16];
		RasterizerCanvasGLES2::store_transform(p_world, matrix);
		glUniformMatrix4fv(shader.get_uniform(SceneShaderGLES2::WORLD_TRANSFORM), 1, GL_FALSE, matrix);
	}
	if (p_surface->index_array_len > 0) {
		// Surfaces with 65536 vertices or more are drawn with 32-bit indices, smaller ones with
		// 16-bit indices. The choice has to match how the index data was stored, because the
		// buffer itself does not record the width.
		glDrawElements(p_mode, p_surface->index_array_len, p_surface->array_len >= (1 << 16) ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
		storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_VERTICES] += p_surface->index_array_len;
	} else {
		glDrawArrays(p_mode, 0, p_surface->array_len);
		storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_VERTICES] += p_surface->array_len;
	}
	storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS]++;
}

// One draw of the bound surface per visible record of a multimesh, each
// record's colour and custom data sent as constant attributes.
void RasterizerSceneGLES2::_draw_multimesh(const RasterizerStorageGLES2::Surface *p_surface, GLenum p_mode, const Transform &p_world, const RasterizerStorageGLES2::MultiMesh *p_multi_mesh) {
	// A visible count of -1 means all records. The minimum then gives -1, which the next test
	// turns into the full size. With a size of 10, a count of 4 draws 4 records and a count of 25
	// draws 10.
	int amount = MIN(p_multi_mesh->size, p_multi_mesh->visible_instances);
	if (amount == -1) {
		amount = p_multi_mesh->size;
	}
	const int stride = p_multi_mesh->xform_floats + p_multi_mesh->color_floats + p_multi_mesh->custom_data_floats;
	if (stride > 0) {
		// Keeps the loop inside the data when the array holds fewer records than the size says.
		// With a stride of 16 floats, 100 floats hold 6 whole records.
		amount = MIN(amount, p_multi_mesh->data.size() / stride);
	}
	// A value of a record's colour or custom data: four floats, or four
	// bytes in one float.
	auto send_instance_value = [](GLuint p_attrib, const float *p_value, int p_floats) {
		if (p_floats == 4) {
			glVertexAttrib4fv(p_attrib, p_value);
		} else {
			// The single float is only a container for four bytes, so its bits are copied and not
			// converted. Each byte is then scaled by about 1/255, which turns 255 into 1.0 and 128
			// into about 0.5.
			uint8_t bytes[4];
			memcpy(bytes, p_value, 4);
			glVertexAttrib4f(p_attrib, bytes[0] * 0.00392157f, bytes[1] * 0.00392157f, bytes[2] * 0.00392157f, bytes[3] * 0.00392157f);
		}
	};
	for (int n = 0; n < amount; n++) {
		// A record holds the transform first, then the colour, then the custom data. The offsets
		// below follow that order, and a part that is absent has a length of 0.
		const float *r = p_multi_mesh->data.ptr() + n * stride;
		if (p_multi_mesh->color_floats > 0) {
			send_instance_value(INSTANCE_COLOR_ATTRIB, r + p_multi_mesh->xform_floats, p_multi_mesh->color_floats);
		} else {
			// The constant attribute keeps its value between draws, so a multimesh without colours
			// has to set white, or it would be tinted by the last record of another one.
			glVertexAttrib4f(INSTANCE_COLOR_ATTRIB, 1, 1, 1, 1);
		}
		if (p_multi_mesh->custom_data_floats > 0) {
			send_instance_value(INSTANCE_CUSTOM_ATTRIB, r + p_multi_mesh->xform_floats + p_multi_mesh->color_floats, p_multi_mesh->custom_data_floats);
		}
		Transform instance_xform;
		// By the layout: a format no constant names is laid out as 3D.
		if (p_multi_mesh->xform_floats == 12) {
			// The 12 floats are three rows of four: three basis values and then one part of the
			// origin. The origin therefore sits at 3, 7 and 11.
			instance_xform.basis = Basis(r[0], r[1], r[2], r[4], r[5], r[6], r[8], r[9], r[10]);
			instance_xform.origin = Vector3(r[3], r[7], r[11]);
		} else {
			// The 2D layout has two rows of four floats. The third value of each row is not read,
			// and Z is filled in as the identity.
			instance_xform.basis = Basis(r[0], r[1], 0, r[4], r[5], 0, 0, 0, 1);
			instance_xform.origin = Vector3(r[3], r[7], 0);
		}
		// The record's transform is applied first and the node's after it, so moving the node
		// moves all of its records together.
		_draw_surface(p_surface, p_mode, p_world * instance_xform);
	}
}

// Draws a run of sorted elements. For each one it sets the conditionals, binds the program they
// select, sends the uniforms that changed and then draws. The order matters: conditionals choose
// the program, and uniforms stay with the program they were sent to. State is compared with the
// previous element to save calls, so whatever changes a binding in between has to reset the
// matching prev_ variable.
void RasterizerSceneGLES2::_render_render_list(RenderList::Element **p_elements, int p_element_count, const Transform &p_view_transform, const CameraMatrix &p_projection, RID p_shadow_atlas, float p_shadow_bias, float p_shadow_normal_bias, bool p_reverse_cull, bool p_alpha_pass, bool p_shadow_pass) {
	SceneShaderGLES2 &shader = state.scene_shader;
	const Transform view_inverse = p_view_transform.affine_inverse();
	const CameraMatrix projection_inverse = p_projection.inverse();
	// Shadow passes get no environment, which also turns off fog and the sky's light for them.
	const Environment *env = p_shadow_pass ? nullptr : state.environment;
	const bool fog = env && env->fog_enabled;
	const ShadowAtlas *shadow_atlas = shadow_atlas_get(p_shadow_atlas);

	RasterizerStorageGLES2::Material *prev_material = nullptr;
	RasterizerStorageGLES2::Geometry *prev_geometry = nullptr;
	const LightInstance *prev_light = nullptr;
	const ReflectionProbeInstance *prev_probes[2] = {};
	// The material's texture on unit 0, which immediates put back after a
	// chunk of their own.
	GLuint material_texture = 0;
	GLenum material_texture_target = GL_TEXTURE_2D;
	const RasterizerStorageGLES2::Texture *prev_lightmap = nullptr;
	float prev_lightmap_energy = 1.0;
	bool prev_base = true;
	bool first = true;

	// The sky lights every shaded element of a colour pass.
	const bool use_radiance = !p_shadow_pass && state.radiance != 0;
	if (use_radiance) {
		// The top units have fixed uses: one below the count for the skeleton, two for the sky's
		// radiance, three for the shadow map, four for the screen, the depth or the lightmap, and
		// five and six for the probes.
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 2);
		glBindTexture(GL_TEXTURE_CUBE_MAP, state.radiance);
	}

	static const SceneShaderGLES2::Conditionals light_modes[3] = { SceneShaderGLES2::LIGHT_MODE_DIRECTIONAL, SceneShaderGLES2::LIGHT_MODE_OMNI, SceneShaderGLES2::LIGHT_MODE_SPOT };

	for (int i = 0; i < p_element_count; i++) {
		RenderList::Element *e = p_elements[i];
		RasterizerStorageGLES2::Material *material = e->material;
		const Spatial &sp = material->shader->spatial;

		// Shadow passes draw depth only: no light, base or unshaded output.
		const bool unshaded = !p_shadow_pass && e->get_light_mode() == RenderList::LIGHT_MODE_UNSHADED;
		const uint32_t light_index = e->get_light_index();
		// The index is tested against the view's light count before the array is read, so an
		// element without a light gets null. It then draws without lighting, as an unshaded or
		// shadow element does.
		const LightInstance *light = !p_shadow_pass && !unshaded && light_index < uint32_t(render_light_instance_count) ? render_light_instances[light_index] : nullptr;
		// The first element of a chain is the base pass; the others add
		// their light.
		const bool base = p_shadow_pass || !*e->base_drawn_ptr;
		*e->base_drawn_ptr = true;

		shader.set_conditional(SceneShaderGLES2::SHADELESS, unshaded);
		shader.set_conditional(SceneShaderGLES2::USE_RADIANCE_MAP, use_radiance && !unshaded);
		shader.set_conditional(SceneShaderGLES2::BASE_PASS, base && !p_shadow_pass);
		shader.set_conditional(SceneShaderGLES2::USE_LIGHTING, light != nullptr);
		for (int m = 0; m < 3; m++) {
			// The light's type is compared with the position in the table above, so the table has
			// to keep the order of the light types. Without a light all three modes are off.
			shader.set_conditional(light_modes[m], light && int(light->light_ptr->type) == m);
		}
		// At this point prev_light still holds the light of the previous element, so the shadow
		// variant is chosen again only when the light differs. The first element always runs it,
		// which clears any variant left from an earlier call.
		if (light != prev_light || first) {
			_set_shadow_conditionals(light, shadow_atlas);
		}
		// Skinned by the instance's skeleton when the surface has bones.
		RasterizerStorageGLES2::Skeleton *skeleton = nullptr;
		// Without float textures the bones are weighted on the processor.
		const bool software_skinning = !storage->config.has_float_textures;
		// Kind 2 is an immediate, which has no bone arrays and is not a Surface, so the cast below
		// would be wrong for it.
		if (e->instance->skeleton.is_valid() && e->geometry->geometry_kind != 2) {
			skeleton = storage->skeleton_get(e->instance->skeleton);
			const RasterizerStorageGLES2::Surface *skinned = static_cast<const RasterizerStorageGLES2::Surface *>(e->geometry);
			if (skeleton && software_skinning && !_software_skinning_allowed(skeleton)) {
				skeleton = nullptr;
			}
			// The skeleton is dropped when it or the surface lacks something that skinning needs:
			// 3D bones, a bone texture in the hardware case, or both vertex arrays. The object is
			// then drawn in its rest shape.
			if (skeleton && (skeleton->use_2d || skeleton->size == 0 || (!software_skinning && !skeleton->tex_id) || !skinned->attribs[DodazoRuzudu::ARRAY_BONES].enabled || !skinned->attribs[DodazoRuzudu::ARRAY_WEIGHTS].enabled)) {
				skeleton = nullptr;
			}
		}
		shader.set_conditional(SceneShaderGLES2::USE_SKELETON, skeleton != nullptr);
		shader.set_conditional(SceneShaderGLES2::USE_SKELETON_SOFTWARE, skeleton != nullptr && software_skinning);
		// Probes and lightmaps light the base pass of shaded elements only.
		const ReflectionProbeInstance *probes[2] = {};
		RasterizerStorageGLES2::Texture *lightmap = nullptr;
		bool lightmap_capture = false;
		if (!p_shadow_pass && !unshaded && base) {
			// The probe slots are read back from the sort key, eight bits each, where 0xFF stands
			// for none. They index the array that render_scene filled for this view.
			const uint32_t slots[2] = { uint32_t(e->sort_key >> RenderList::SORT_KEY_REFPROBE_0_INDEX_SHIFT) & 0xFF, uint32_t(e->sort_key >> RenderList::SORT_KEY_REFPROBE_1_INDEX_SHIFT) & 0xFF };
			static const char *slot_names[2] = { "e->refprobe_0_index", "e->refprobe_1_index" };
			for (int p = 0; p < 2; p++) {
				if (slots[p] == 0xFF) {
					continue;
				}
				if (slots[p] >= uint32_t(reflection_probe_count)) {
					_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, slots[p], reflection_probe_count, slot_names[p], "reflection_probe_count");
					return;
				}
				// A probe not drawn yet has no cube map to reflect.
				const ReflectionProbeInstance *rpi = reflection_probe_instances[slots[p]];
				probes[p] = rpi && rpi->cubemap && reflection_probe_of(rpi) ? rpi : nullptr;
			}
			// The shader takes exactly 12 capture colours, so an array of any other length is
			// treated as no capture.
			lightmap_capture = e->instance->lightmap_capture_colors.size() == 12;
			if (e->instance->lightmap.is_valid()) {
				lightmap = storage->texture_get(e->instance->lightmap);
				if (lightmap) {
					lightmap = lightmap->get_ptr();
				}
			}
		}
		shader.set_conditional(SceneShaderGLES2::USE_REFLECTION_PROBE1, probes[0] != nullptr);
		shader.set_conditional(SceneShaderGLES2::USE_REFLECTION_PROBE2, probes[1] != nullptr);
		shader.set_conditional(SceneShaderGLES2::USE_LIGHTMAP, lightmap != nullptr);
		shader.set_conditional(SceneShaderGLES2::USE_LIGHTMAP_CAPTURE, lightmap_capture);
		// Vertex-lit materials light per vertex; without a light only their
		// fog would need it.
		const bool vertex_lit = (sp.uses_vertex_lighting || storage->config.vertex_shading_forced) && (light != nullptr || fog);
		shader.set_conditional(SceneShaderGLES2::USE_VERTEX_LIGHTING, vertex_lit);
		shader.set_conditional(SceneShaderGLES2::USE_INSTANCING, e->owner != nullptr);
		// The opaque copy of a transparent element writes the depth of its
		// solid parts only.
		shader.set_conditional(SceneShaderGLES2::USE_DEPTH_PREPASS, !p_alpha_pass && sp.depth_draw_mode == Spatial::DEPTH_DRAW_ALPHA_PREPASS);
		shader.set_conditional(SceneShaderGLES2::FOG_DEPTH_ENABLED, fog && env->fog_depth_enabled);
		shader.set_conditional(SceneShaderGLES2::FOG_HEIGHT_ENABLED, fog && env->fog_height_enabled);
		shader.set_custom_shader(material->shader->custom_code_id);
		// The result tells whether the program changed. Because uniforms belong to a program, a
		// change forces everything below to be sent again, even if the material or light is the
		// same as before.
		bool rebound = shader.bind();
		if (!shader.is_version_bound() && material->shader->custom_code_id) {
			// The driver refused the material's program (reported once, when
			// it was built): the element draws as the default material does,
			// with the family's own program.
			shader.set_custom_shader(0);
			rebound = shader.bind() || rebound;
		}

		if (material != prev_material || rebound) {
			storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_MATERIAL_CHANGES]++;
			_bind_material_textures(material, material_texture, material_texture_target);
			shader.use_material(material);

			_set_view_uniforms(p_view_transform, view_inverse, p_projection, projection_inverse, env, use_radiance, p_shadow_pass, p_shadow_bias, p_shadow_normal_bias);
			if (sp.no_depth_test || sp.uses_depth_texture) {
				glDisable(GL_DEPTH_TEST);
			} else {
				glEnable(GL_DEPTH_TEST);
			}
			// Forgetting the previous light makes the light's uniforms go out again for the new
			// material or program further down.
			prev_material = material;
			prev_light = nullptr;
		}

		if (skeleton && shader.is_version_bound()) {
			glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 1);
			glBindTexture(GL_TEXTURE_2D, skeleton->tex_id.get());
			// Each bone takes three texels in a single row, so a skeleton of 20 bones has a
			// texture 60 texels wide and 1 high.
			glUniform2i(shader.get_uniform(SceneShaderGLES2::SKELETON_TEXTURE_SIZE), skeleton->size * 3, 1);
			glUniform1i(shader.get_uniform(SceneShaderGLES2::SKELETON_IN_WORLD_COORDS), skeleton->use_world_transform);
			GLfloat matrix[16];
			RasterizerCanvasGLES2::store_transform(skeleton->world_transform, matrix);
			glUniformMatrix4fv(shader.get_uniform(SceneShaderGLES2::SKELETON_TRANSFORM), 1, GL_FALSE, matrix);
			RasterizerCanvasGLES2::store_transform(skeleton->world_transform_inverse, matrix);
			glUniformMatrix4fv(shader.get_uniform(SceneShaderGLES2::SKELETON_TRANSFORM_INVERSE), 1, GL_FALSE, matrix);
		}

		if (shader.is_version_bound()) {
			// Compared before the loop overwrites the previous probes. If either slot differs,
			// both are sent again.
			const bool probes_changed = probes[0] != prev_probes[0] || probes[1] != prev_probes[1];
			for (int p = 0; p < 2; p++) {
				if (probes[p] && (probes_changed || rebound)) {
					_setup_reflection_probe(probes[p], p, view_inverse);
				}
				prev_probes[p] = probes[p];
			}
			float lightmap_energy = 1.0;
			if (lightmap && e->instance->lightmap_capture_instance) {
				// The energy belongs to the capture node that the instance was baked with; without
				// one the lightmap is used at full strength, 1.0.
				const RasterizerStorageGLES2::LightmapCapture *capture = storage->lightmap_capture_get(e->instance->lightmap_capture_instance->base);
				if (capture) {
					lightmap_energy = capture->energy;
				}
			}
			if (lightmap && (lightmap != prev_lightmap || rebound)) {
				glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 4);
				glBindTexture(GL_TEXTURE_2D, lightmap->tex_id);
			}
			// Instances sharing a lightmap may differ in energy.
			if (lightmap && (lightmap != prev_lightmap || rebound || lightmap_energy != prev_lightmap_energy)) {
				glUniform1f(shader.get_uniform(SceneShaderGLES2::LIGHTMAP_ENERGY), lightmap_energy);
			}
			prev_lightmap = lightmap;
			prev_lightmap_energy = lightmap_energy;
			if (lightmap_capture) {
				// The captures belong to the instance and have no cache, so they are sent for each
				// element that uses them.
				glUniform4fv(shader.get_uniform(SceneShaderGLES2::LIGHTMAP_CAPTURES), 12, (const GLfloat *)e->instance->lightmap_capture_colors.ptr());
			}
		}

		if (light && light != prev_light && shader.is_version_bound()) {
			_setup_light(light, p_view_transform, shadow_atlas);
		}
		prev_light = light;

		// Blending depends on whether this is a base pass and on the shader's modes. The state is
		// set again when either may have changed, and for the first element whatever came before.
		if (first || base != prev_base || rebound) {
			_set_blend_state(material, base, p_alpha_pass);
			prev_base = base;
			first = false;
		}

		// Faces: front faces are clockwise (set at initialize); a mirrored
		// instance or a flipped target turns them.
		int cull = sp.cull_mode;
		// Mirroring turns the winding of the triangles once, and so does a flipped target. When
		// both apply they cancel out, so the sides are swapped only when exactly one is true.
		if (cull != Spatial::CULL_MODE_DISABLED && (e->instance->mirrored != p_reverse_cull)) {
			cull = cull == Spatial::CULL_MODE_FRONT ? Spatial::CULL_MODE_BACK : Spatial::CULL_MODE_FRONT;
		}
		if (cull == Spatial::CULL_MODE_DISABLED) {
			glDisable(GL_CULL_FACE);
		} else {
			glEnable(GL_CULL_FACE);
			glCullFace(cull == Spatial::CULL_MODE_FRONT ? GL_FRONT : GL_BACK);
		}

		if (e->geometry->geometry_kind == 2) {
			RasterizerStorageGLES2::Immediate *im = static_cast<RasterizerStorageGLES2::Immediate *>(e->geometry);
			// An immediate that is still being filled has incomplete chunks, so it is passed over
			// until it is finished.
			if (im->building) {
				continue;
			}
			if (shader.is_version_bound()) {
				GLfloat matrix[16];
				// Materials that work in world coordinates already hold world positions, so the
				// instance's transform is replaced by the identity. The same rule applies to
				// surfaces below.
				RasterizerCanvasGLES2::store_transform(sp.uses_world_coordinates ? Transform() : e->instance->transform, matrix);
				glUniformMatrix4fv(shader.get_uniform(SceneShaderGLES2::WORLD_TRANSFORM), 1, GL_FALSE, matrix);
			}
			_render_immediate(im, material_texture, material_texture_target);
			// The buffer and attributes were the immediate's.
			prev_geometry = nullptr;
			continue;
		}
		RasterizerStorageGLES2::Surface *surface = static_cast<RasterizerStorageGLES2::Surface *>(e->geometry);
		if (surface != prev_geometry) {
			_bind_surface(surface);
			prev_geometry = surface;
		}
		// The skinning buffer is shared, and another instance of the same surface may have a
		// different pose, so the blend is done again for each element even when the surface stays
		// bound. Elements without a skeleton turn the three attributes off, or they would read the
		// pose of the last skinned one.
		if (software_skinning) {
			if (skeleton) {
				_skin_on_processor(surface, skeleton);
			} else {
				for (int k = 13; k < 16; k++) {
					glDisableVertexAttribArray(k);
				}
			}
		}

		static const GLenum primitives[7] = { GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN };
		const GLenum mode = primitives[CLAMP(int(surface->primitive), 0, 6)];
		const Transform world = sp.uses_world_coordinates ? Transform() : e->instance->transform;
		if (e->owner) {
			_draw_multimesh(surface, mode, world, static_cast<RasterizerStorageGLES2::MultiMesh *>(e->owner));
		} else {
			_draw_surface(surface, mode, world);
		}
	}

	// Leaves no buffer or vertex array enabled for the code that draws next. An array left on
	// could be read past its end by a draw with more vertices.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	for (int k = 0; k < DodazoRuzudu::ARRAY_MAX - 1; k++) {
		glDisableVertexAttribArray(k);
	}
	for (int k = 13; k < 16; k++) {
		glDisableVertexAttribArray(k);
	}
	glDisable(GL_CULL_FACE);
}

// Draws one view, either a camera's into the current render target or one face of a reflection
// probe. It prepares the lights and probes, collects the elements, clears, draws the sky, then the
// opaque part and last the transparent part. Lights and probes must come before the collection,
// which stores their indices in the elements.
void RasterizerSceneGLES2::render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) {
	Transform cam_transform = p_cam_transform;
	storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_OBJECTS] += p_cull_count;

	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	bool reverse_cull = false;
	if (rt && rt->flags[RasterizerStorage::RENDER_TARGET_VFLIP]) {
		// A target that is stored upside down is drawn with the camera's Y axis turned over. This
		// also reverses the winding of every triangle, so the culled side has to be swapped with
		// it.
		cam_transform.basis.set_axis(1, -cam_transform.basis.get_axis(1));
		reverse_cull = true;
	}

	const Environment *env = environment_get(p_environment);
	GLuint current_fbo = 0;
	int width = 0;
	int height = 0;
	// A probe face of an interior probe sees no environment.
	bool interior = false;
	ReflectionProbeInstance *probe_instance = reflection_probe_instance_get(p_reflection_probe);
	const RasterizerStorageGLES2::ReflectionProbe *probe = probe_instance ? reflection_probe_of(probe_instance) : nullptr;
	if (probe) {
		// The pass number selects one of the six face framebuffers and is checked before it is
		// used as an index.
		FAIL_INDEX(p_reflection_probe_pass, 6);
		state.render_no_shadows = !probe->enable_shadows;
		interior = probe->interior;
		if (interior) {
			env = nullptr;
		}
		// The face's framebuffer and size come from reflection_probe_instance_begin_render, which
		// has to have run for this instance first.
		current_fbo = probe_instance->fbo[p_reflection_probe_pass].get();
		width = probe_instance->current_resolution;
		height = probe_instance->current_resolution;
	} else {
		FAIL_IF(!rt);
		// A target drawn on screen stays there for a pass that only clears
		// it; anything drawn in 3D gets the target's own buffers.
		if (rt->on_screen && (p_cull_count > 0 || (env && env->bg_mode == DodazoRuzudu::ENV_BG_SKY))) {
			storage->render_target_leave_screen(rt);
		}
		state.render_no_shadows = false;
		// The target's depth storage is made ready before its framebuffer is used, as the view
		// cannot be drawn in 3D without it.
		storage->render_target_make_depth(rt);
		current_fbo = rt->fbo.get();
		const Vector2i size = RasterizerStorageGLES2::render_target_draw_size(rt);
		width = size.x;
		height = size.y;
	}
	const bool transparent_target = rt && rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT];
	state.used_screen_texture = false;
	state.viewport_size = Size2(width, height);
	state.screen_pixel_size = Size2(1.0f / width, 1.0f / height);

	render_light_instance_count = 0;
	render_directional_lights = 0;
	if (p_light_cull_count > 0) {
		const int n = MIN(p_light_cull_count, MAX_LIGHTS);
		for (int i = 0; i < n; i++) {
			// The lights are taken in reverse order, so the entries at the end of the cull result
			// get the lowest indices. With three lights, the last one gets index 0.
			// _add_geometry_with_material takes the indices below render_directional_lights as the
			// directional ones, so those have to stand at the end of the cull result.
			LightInstance *light = light_instance_get(p_light_cull_result[n - 1 - i]);
			render_light_instances[i] = light;
			if (!light) {
				continue;
			}
			// The index is stored in the light instance itself, so it holds for this view only and
			// is given out again for the next one.
			light->light_index = i;
			if (light->light_ptr->type == DodazoRuzudu::LIGHT_DIRECTIONAL) {
				render_directional_lights++;
			}
		}
		render_light_instance_count = n;
	}

	// The frame's probes, stamped for the collection that follows.
	FAIL_IF(reflection_probe_instances.resize(p_reflection_probe_cull_count) != OK);
	for (int j = 0; j < p_reflection_probe_cull_count; j++) {
		ReflectionProbeInstance *rpi = reflection_probe_instance_get(p_reflection_probe_cull_result[j]);
		reflection_probe_instances.write_proxy[j] = rpi;
		CONTINUE_IF(!rpi);
		// _fill_render_list raises render_pass by one before it collects, so the stamp is set one
		// ahead. With the current number the probes would look outdated and no element would get
		// one.
		rpi->last_pass = render_pass + 1;
		rpi->index = j;
	}
	// The draw loop checks the slots of each element against this count before it reads the array.
	reflection_probe_count = p_reflection_probe_cull_count;

	render_list.clear();
	_fill_render_list(p_cull_result, p_cull_count, false, false);

	glBindFramebuffer(GL_FRAMEBUFFER, current_fbo);
	glViewport(0, 0, width, height);
	// The light passes draw the same surface again at the same depth as its base pass.
	// Less-or-equal lets those pixels through, while a strict less would reject every light after
	// the first.
	glDepthFunc(GL_LEQUAL);
	// A clear obeys the depth mask, so writing has to be on here, or the old depth would survive.
	glDepthMask(GL_TRUE);
	glClearDepthf(1.0f);
	glEnable(GL_DEPTH_TEST);

	state.environment = env;
	Color clear_color(0, 0, 0, 1);
	bool keep = false;
	if (transparent_target) {
		keep = env && env->bg_mode == DodazoRuzudu::ENV_BG_KEEP;
		clear_color = Color(0, 0, 0, 0);
		storage->frame.clear_request = false;
	} else if (!env || env->bg_mode == DodazoRuzudu::ENV_BG_CLEAR_COLOR || env->bg_mode == DodazoRuzudu::ENV_BG_SKY) {
		// A requested clear colour is used once and the request is then taken off, so it is not
		// applied a second time. Without a request the view starts from opaque black.
		if (storage->frame.clear_request) {
			clear_color = storage->frame.clear_request_color;
			storage->frame.clear_request = false;
		}
	} else if (env->bg_mode == DodazoRuzudu::ENV_BG_COLOR || env->bg_mode == DodazoRuzudu::ENV_BG_COLOR_SKY || env->bg_mode == DodazoRuzudu::ENV_BG_CANVAS) {
		clear_color = env->bg_color;
		storage->frame.clear_request = false;
	} else {
		keep = true;
		storage->frame.clear_request = false;
	}
	if (!keep) {
		glClearColor(clear_color.r, clear_color.g, clear_color.b, clear_color.a);
	}
	// The clear colour also serves as ambient light for a view without an environment. Its alpha
	// is set to 1 here, even if the clear colour has another value.
	state.default_ambient = keep ? Color(0, 0, 0, 1) : Color(clear_color.r, clear_color.g, clear_color.b, 1.0);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	glVertexAttrib4f(DodazoRuzudu::ARRAY_COLOR, 1, 1, 1, 1);
	glBlendEquation(GL_FUNC_ADD);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

	// The sky: drawn first, behind everything, and its radiance lights the
	// view.
	state.radiance = 0;
	if (env && (env->bg_mode == DodazoRuzudu::ENV_BG_SKY || env->bg_mode == DodazoRuzudu::ENV_BG_COLOR_SKY)) {
		RasterizerStorageGLES2::Sky *sky = storage->sky_get(env->sky);
		if (sky) {
			// The radiance is used for lighting in both sky modes, but only the full sky mode
			// paints the sky as a background, and then only if its panorama exists and the target
			// is not transparent.
			state.radiance = sky->radiance.get();
			if (env->bg_mode == DodazoRuzudu::ENV_BG_SKY && !transparent_target && storage->texture_get(sky->panorama)) {
				_draw_sky(sky, p_cam_projection, cam_transform, false, env->sky_custom_fov, env->bg_energy, env->sky_orientation);
			}
		}
	}
	// An interior probe sees neither the sky nor the clear colour, so no light from outside leaks
	// into the room it captures.
	if (interior) {
		state.default_ambient = Color(0, 0, 0, 1);
		state.radiance = 0;
	}

	// Opaque elements are sorted by key, which groups those with equal state and saves program and
	// buffer changes. Their order does not alter the picture, because the depth test settles what
	// is in front.
	render_list.sort_by_key(false);
	_render_render_list(render_list.elements, render_list.element_count, cam_transform, p_cam_projection, p_shadow_atlas, 0, 0, reverse_cull, false, false);

	if (rt && state.used_screen_texture && storage->canvas) {
		// Taken between the two parts, so that transparent materials that read the screen see the
		// finished opaque picture.
		storage->canvas->_copy_screen(Rect2());
	}

	glBlendEquation(GL_FUNC_ADD);
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

	// Blending depends on the order, so the transparent elements are sorted by depth and not by
	// shared state.
	render_list.sort_by_depth(true);
	// Opaque elements grow from the front of the array and transparent ones from its end. With
	// room for 1000 elements and 3 transparent ones, this run starts at 997.
	_render_render_list(&render_list.elements[render_list.max_elements - render_list.alpha_element_count], render_list.alpha_element_count, cam_transform, p_cam_projection, p_shadow_atlas, 0, 0, reverse_cull, true, false);

	glDisable(GL_DEPTH_TEST);
	glDepthMask(GL_TRUE);
	glDisable(GL_BLEND);
	// The environment was kept only for this view. Clearing it stops later draws from using a
	// pointer that may no longer be valid by then.
	state.environment = nullptr;
	state.radiance = 0;
	SceneShaderGLES2 &shader = state.scene_shader;
	// Conditionals stay set in the shared shader object until they are changed. Switching them off
	// here keeps the next user of the scene shader from getting a variant meant for the last
	// element drawn.
	shader.set_conditional(SceneShaderGLES2::USE_RADIANCE_MAP, false);
	shader.set_conditional(SceneShaderGLES2::USE_REFLECTION_PROBE1, false);
	shader.set_conditional(SceneShaderGLES2::USE_REFLECTION_PROBE2, false);
	shader.set_conditional(SceneShaderGLES2::USE_LIGHTMAP, false);
	shader.set_conditional(SceneShaderGLES2::USE_LIGHTMAP_CAPTURE, false);
	shader.set_conditional(SceneShaderGLES2::USE_VERTEX_LIGHTING, false);
	shader.set_conditional(SceneShaderGLES2::USE_DEPTH_PREPASS, false);
	shader.set_conditional(SceneShaderGLES2::USE_INSTANCING, false);
	shader.set_conditional(SceneShaderGLES2::SHADELESS, false);
	shader.set_conditional(SceneShaderGLES2::BASE_PASS, false);
	shader.set_conditional(SceneShaderGLES2::USE_LIGHTING, false);
	shader.set_conditional(SceneShaderGLES2::LIGHT_MODE_DIRECTIONAL, false);
	shader.set_conditional(SceneShaderGLES2::LIGHT_MODE_OMNI, false);
	shader.set_conditional(SceneShaderGLES2::LIGHT_MODE_SPOT, false);
	shader.set_conditional(SceneShaderGLES2::FOG_DEPTH_ENABLED, false);
	shader.set_conditional(SceneShaderGLES2::FOG_HEIGHT_ENABLED, false);
	shader.set_conditional(SceneShaderGLES2::USE_SKELETON, false);
	shader.set_conditional(SceneShaderGLES2::USE_SKELETON_SOFTWARE, false);
	// Null for the light turns off the shadow, filter and split variants and binds no texture.
	_set_shadow_conditionals(nullptr, nullptr);
}
