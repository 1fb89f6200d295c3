/*
 * Keeps the 3D renderer's bookkeeping: the render list with its sort keys, environments, light
 * instances, default materials and shadow maps. Elements are added to the list from both ends and
 * sorted by pointer. For shadows, a pass number is set, visible lights are stamped with it, and
 * shadow_atlas_update_light then gives each light a cell, taking cells only from lights without
 * the current stamp. A cell's assignment is recorded in the slot, in the atlas's owner map and in
 * the light's set of atlases, and the three have to change together. Shadow textures and default
 * materials are made on first use, so a project without 3D does not pay for them.
 */
#include "drivers/gles2/rasterizer_scene_gles2.h"

#include "core/math/finite.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/sort_array.h"
#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "servers/visual/visual_server_raster.h"

#include <type_traits>

// Render list.

void RasterizerSceneGLES2::RenderList::Element::set_geometry_index(uint32_t p_index) {
	// Clears the field, then writes the index cut to its width, so neighbouring fields stay
	// intact. In a 4-bit field, for example, index 17 would be stored as 1; two indices that share
	// their low bits get equal keys.
	const uint64_t mask = (uint64_t(1) << SORT_KEY_GEOMETRY_INDEX_BITS) - 1;
	sort_key = (sort_key & ~(mask << SORT_KEY_GEOMETRY_INDEX_SHIFT)) | (uint64_t(p_index & mask) << SORT_KEY_GEOMETRY_INDEX_SHIFT);
}

void RasterizerSceneGLES2::RenderList::Element::set_material_index(uint32_t p_index) {
	// Same replacement as for the geometry index. The setters can be called in any order and
	// repeatedly, because each one clears its own bits first.
	const uint64_t mask = (uint64_t(1) << SORT_KEY_MATERIAL_INDEX_BITS) - 1;
	sort_key = (sort_key & ~(mask << SORT_KEY_MATERIAL_INDEX_SHIFT)) | (uint64_t(p_index & mask) << SORT_KEY_MATERIAL_INDEX_SHIFT);
}

void RasterizerSceneGLES2::RenderList::Element::set_light_index(uint32_t p_index) {
	// Eight bits are kept, so index 300 is stored as 300 - 256 = 44.
	sort_key = (sort_key & ~(uint64_t(0xFF) << SORT_KEY_LIGHT_INDEX_SHIFT)) | (uint64_t(p_index & 0xFF) << SORT_KEY_LIGHT_INDEX_SHIFT);
}

void RasterizerSceneGLES2::RenderList::Element::set_refprobe_index(int p_which, uint32_t p_index) {
	// Zero picks the first probe's field and any other value the second's.
	const int shift = p_which == 0 ? SORT_KEY_REFPROBE_0_INDEX_SHIFT : SORT_KEY_REFPROBE_1_INDEX_SHIFT;
	sort_key = (sort_key & ~(uint64_t(0xFF) << shift)) | (uint64_t(p_index & 0xFF) << shift);
}

void RasterizerSceneGLES2::RenderList::Element::set_light_type(bool p_hi, bool p_lo) {
	// Both bits are cleared before the new ones go in; with an OR alone, a flag set earlier could
	// not be turned off again.
	sort_key &= ~((uint64_t(1) << SORT_KEY_LIGHT_TYPE_HI_SHIFT) | (uint64_t(1) << SORT_KEY_LIGHT_TYPE_LO_SHIFT));
	sort_key |= (uint64_t(p_hi) << SORT_KEY_LIGHT_TYPE_HI_SHIFT) | (uint64_t(p_lo) << SORT_KEY_LIGHT_TYPE_LO_SHIFT);
}

void RasterizerSceneGLES2::RenderList::Element::set_light_mode(LightMode p_mode) {
	// Two bits hold the mode, so only the values 0 to 3 can be told apart.
	sort_key = (sort_key & ~(uint64_t(3) << SORT_KEY_LIGHT_MODE_SHIFT)) | (uint64_t(p_mode & 3) << SORT_KEY_LIGHT_MODE_SHIFT);
}

void RasterizerSceneGLES2::RenderList::Element::set_depth_key(int p_priority, int p_depth_layer) {
	// The priority fills the upper half and so outweighs the layer: priority 2 and layer 5 give
	// 0x00020005. The casts to 16 bits keep the sign bits of a negative layer from spilling into
	// the priority.
	depth_key = (uint32_t(uint16_t(p_priority)) << 16) | uint16_t(p_depth_layer);
}

// Elements are made in place and never destroyed.
static_assert(std::is_trivially_destructible<RasterizerSceneGLES2::RenderList::Element>::value, "render list elements are dropped without destruction");

// Must succeed before elements can be added; until then both add methods return null. Later calls
// find the blocks and return at once, so it can be called for each pass.
bool RasterizerSceneGLES2::RenderList::allocate() {
	if (base_elements) {
		return true;
	}
	// Raw blocks: an element is made when it is added, and the index slots
	// are written as elements are added, so only the pages a pass fills
	// are ever touched (a small 3D view touches a few of the 4 MiB).
	Element *made = static_cast<Element *>(Memory::alloc_static(sizeof(Element) * size_t(max_elements)));
	FAIL_NULL_V(made, false);
	elements = static_cast<Element **>(Memory::alloc_static(sizeof(Element *) * size_t(max_elements)));
	if (!elements) {
		Memory::free_static(made);
		FAIL_NOW_V(false);
	}
	// Set last, once both blocks exist, because a non-null value is what marks the list as usable.
	// After a failure it is still null, and the next call tries again.
	base_elements = made;
	return true;
}

// Opaque elements fill the arrays from the front and alpha elements from the back, sharing one
// capacity. With room for 10, three opaque ones take slots 0 to 2 and two alpha ones take 9 and 8.
// Once the two counts together reach the maximum the result is null, which the caller must expect.
RasterizerSceneGLES2::RenderList::Element *RasterizerSceneGLES2::RenderList::add_element() {
	if (!base_elements || element_count + alpha_element_count >= max_elements) {
		return nullptr;
	}
	// Constructs the element in the raw block; the memory holds nothing meaningful before this.
	Element *e = new (&base_elements[element_count]) Element;
	elements[element_count++] = e;
	return e;
}

RasterizerSceneGLES2::RenderList::Element *RasterizerSceneGLES2::RenderList::add_alpha_element() {
	if (!base_elements || element_count + alpha_element_count >= max_elements) {
		return nullptr;
	}
	// Counts down from the end: with room for 10 and two alpha elements present, the next goes to
	// 10 - 2 - 1 = 7.
	const int index = max_elements - alpha_element_count - 1;
	Element *e = new (&base_elements[index]) Element;
	elements[index] = e;
	alpha_element_count++;
	return e;
}

// Sorts the pointers and leaves the elements in place, so a pointer returned by an add method
// stays valid. Sort after the last addition, since later elements are appended without regard to
// order.
void RasterizerSceneGLES2::RenderList::sort_by_key(bool p_alpha) {
	SortArray<Element *, SortByKey> sorter;
	if (p_alpha) {
		// The alpha part starts at the maximum less its count: two of 10 occupy slots 8 and 9.
		sorter.sort(&elements[max_elements - alpha_element_count], alpha_element_count);
	} else {
		sorter.sort(elements, element_count);
	}
}

// The same ranges as sort_by_key, ordered by SortByDepth instead.
void RasterizerSceneGLES2::RenderList::sort_by_depth(bool p_alpha) {
	SortArray<Element *, SortByDepth> sorter;
	if (p_alpha) {
		sorter.sort(&elements[max_elements - alpha_element_count], alpha_element_count);
	} else {
		sorter.sort(elements, element_count);
	}
}

RasterizerSceneGLES2::RenderList::~RenderList() {
	// Elements hold only plain values and pointers: nothing to destroy.
	if (base_elements) {
		Memory::free_static(base_elements);
	}
	if (elements) {
		Memory::free_static(elements);
	}
}

// Set-up.

RasterizerSceneGLES2::RasterizerSceneGLES2() {
	// Only the capacity is set here; the memory is taken by RenderList::allocate.
	render_list.max_elements = MAX_ELEMENTS;
}

// Runs twice at shutdown: first from the back end's destructor while the storage still exists,
// then from this class's own. The second run finds the owners empty and the handles already reset,
// so it must stay harmless to repeat.
void RasterizerSceneGLES2::release_records() {
	shadow_atlas_owner.free_left(this);
	reflection_probe_instance_owner.free_left(this);
	light_instance_owner.free_left(this);
	// Environments are deleted directly, because free() declines them.
	environment_owner.delete_left();
	// The shadow maps, with their framebuffers.
	directional_shadow.fbo.reset();
	directional_shadow.depth_texture.reset();
	directional_shadow.depth_buffer.reset();
	directional_shadow.color.reset();
	for (int i = 0; i < shadow_cubemap_count; i++) {
		for (int face = 0; face < 6; face++) {
			shadow_cubemaps[i].fbo_id[face].reset();
		}
		shadow_cubemaps[i].cubemap.reset();
	}
	// Zero both ends the use of the cubemaps and lets _shadow_cubemaps_allocate build them anew.
	shadow_cubemap_count = 0;
}

RasterizerSceneGLES2::~RasterizerSceneGLES2() {
	release_records();
	state.scene_shader.finish();
	state.cube_to_dp_shader.finish();
}

// Made ready to draw at once: the list that asked uses it in this frame.
static RID _make_default_material(RasterizerStorageGLES2 *p_storage, const char *p_code, RID &r_shader) {
	// New shaders and materials wait on dirty lists that are normally worked off at the start of a
	// frame. This helper works off its own two entries at once, and hands the shader's RID back
	// through r_shader so the caller can keep it.
	r_shader = p_storage->shader_create();
	p_storage->shader_set_code(r_shader, p_code);
	RID material = p_storage->material_create();
	p_storage->material_set_shader(material, r_shader);
	// The shader first: its compilation marks its materials dirty again.
	RasterizerStorageGLES2::Shader *shader = p_storage->shader_get(r_shader);
	if (shader && shader->dirty_list.in_list()) {
		p_storage->_update_shader(shader);
	}
	RasterizerStorageGLES2::Material *record = p_storage->material_get(material);
	if (record && record->dirty_list.in_list()) {
		p_storage->_update_material(record);
	}
	return material;
}

// Returns one of four cached materials, made on first request. The slot is picked by reference, so
// the assignment further down fills the member itself.
RasterizerStorageGLES2::Material *RasterizerSceneGLES2::default_material_get(bool p_world_coordinates, bool p_two_sided) {
	RID &material = p_world_coordinates ? (p_two_sided ? default_worldcoord_material_twosided : default_worldcoord_material) : (p_two_sided ? default_material_twosided : default_material);
	if (!material.is_valid()) {
		RID &shader = p_world_coordinates ? (p_two_sided ? default_worldcoord_shader_twosided : default_worldcoord_shader) : (p_two_sided ? default_shader_twosided : default_shader);
		static const char *const codes[2][2] = {
			{ "shader_type spatial;\n", "shader_type spatial; render_mode cull_disabled;\n" },
			{ "shader_type spatial; render_mode world_vertex_coords;\n", "shader_type spatial; render_mode cull_disabled,world_vertex_coords;\n" },
		};
		// The first index is for world coordinates, the second for two-sided: (true, false) picks
		// codes[1][0], the shader with world_vertex_coords and normal culling.
		material = _make_default_material(storage, codes[p_world_coordinates][p_two_sided], shader);
	}
	return storage->material_get(material);
}

// Builds all four variants ahead of need; those that already exist are merely looked up.
void RasterizerSceneGLES2::make_default_materials() {
	for (int world = 0; world < 2; world++) {
		for (int two_sided = 0; two_sided < 2; two_sided++) {
			default_material_get(world, two_sided);
		}
	}
}

// Expects storage->config to be filled in, since the shadow format is read from it straight away.
// Large shadow textures are left for later, and only small buffers and settings are dealt with
// here.
void RasterizerSceneGLES2::initialize() {
	state.scene_shader.init();
	state.scene_shader.set_conditional(SceneShaderGLES2::USE_RGBA_SHADOWS, storage->config.rgba_scene_shadows);
	state.cube_to_dp_shader.init();

	render_list.clear();

	render_pass = 1;
	shadow_atlas_realloc_tolerance_msec = 500;

	// Each default material is made by the first render list that needs it
	// (default_material_get): a project without 3D compiles none of them.

	glBindBuffer(GL_ARRAY_BUFFER, state.sky_verts.make());
	// Reserves room for eight vectors without contents; a null pointer allocates storage and
	// uploads nothing.
	glBufferData(GL_ARRAY_BUFFER, sizeof(Vector3) * 8, nullptr, GL_DYNAMIC_DRAW);
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	{
		const char *setting = "rendering/limits/buffers/immediate_buffer_size_kb";
		const int size_kb = GLOBAL_DEF(setting, 2048);
		if (ProjectSettings::get_singleton()) {
			ProjectSettings::get_singleton()->set_custom_property_info(setting, PropertyInfo(Variant::INT, setting, PROPERTY_HINT_RANGE, "0,8192,1,or_greater"));
		}
		state.immediate_buffer.make();
		// The default of 2048 KB becomes 2097152 bytes, and a negative setting becomes 0. The
		// buffer object gets a name here but no storage, which is what the 0 in
		// immediate_buffer_storage records.
		state.immediate_buffer_size = MAX(size_kb, 0) * 1024;
		state.immediate_buffer_storage = 0;
	}

	// The map itself (64 MiB at the default size) is made by the first
	// directional shadow pass, so that views without one do not pay for it.
	directional_shadow.light_count = 0;
	// Rounded up to a power of two: 3000 becomes 4096, and 4096 stays.
	// get_directional_light_shadow_size can therefore halve it without a remainder.
	directional_shadow.size = next_power_of_2(int(GLOBAL_DEF("rendering/quality/directional_shadow/size", 4096)));

	shadow_filter_mode = 0;
	// Makes the first iteration() read the filter mode whatever the settings' change count is.
	settings_read = false;
	// Triangles wound clockwise count as front faces, the reverse of the GL default, so culling
	// depends on this call.
	glFrontFace(GL_CW);
	// The window's framebuffer, which what draws next expects.
	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
}

// Returns whether the cubemaps can be used, building them on the first call. Without support in
// the configuration it returns false and makes nothing.
bool RasterizerSceneGLES2::_shadow_cubemaps_allocate() {
	if (!storage->config.can_shadow_cubemaps) {
		return false;
	}
	if (shadow_cubemap_count) {
		return true;
	}
	// The binding is saved because building the faces binds framebuffers of its own, while the
	// caller may be in the middle of a pass.
	GLint framebuffer = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
	glActiveTexture(GL_TEXTURE0);
	for (int size = SHADOW_CUBEMAP_SIZE_MAX; shadow_cubemap_count < SHADOW_CUBEMAP_SIZES; size /= 2) {
		// The count serves as loop counter and as the mark that the maps exist. Each map has half
		// the edge length of the one before.
		ShadowCubeMap &cube = shadow_cubemaps[shadow_cubemap_count++];
		cube.size = size;
		glBindTexture(GL_TEXTURE_CUBE_MAP, cube.cubemap.make());
		// All six faces get the same size and format; a cubemap with differing or absent faces is
		// incomplete and cannot be sampled.
		for (int i = 0; i < 6; i++) {
			glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, storage->config.depth_format, size, size, 0, GL_DEPTH_COMPONENT, storage->config.depth_data_type, nullptr);
		}
		glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		// Faces in the order -X, +X, -Y, +Y, -Z, +Z.
		static const GLenum sides[6] = { GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_Z };
		// Each face has its own depth-only framebuffer, so a shadow pass selects a face by binding
		// alone. Index i follows the order of the table above, not that of the GL constants.
		for (int i = 0; i < 6; i++) {
			glBindFramebuffer(GL_FRAMEBUFFER, cube.fbo_id[i].make());
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, sides[i], cube.cubemap.get(), 0);
		}
	}
	glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	// The pass that asked goes on with the framebuffer it had.
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
	return true;
}

// Does nothing once the map exists. When it does build the map, it leaves the new framebuffer
// bound, whereas _shadow_atlas_allocate puts the former one back; a caller should bind the
// framebuffer it wants afterwards.
void RasterizerSceneGLES2::_directional_shadow_allocate() {
	if (directional_shadow.fbo) {
		return;
	}
	{
		const int size = directional_shadow.size;
		glBindFramebuffer(GL_FRAMEBUFFER, directional_shadow.fbo.make());
		// With RGBA shadows the map to be sampled is a colour texture, and the renderbuffer only
		// serves the depth test. Otherwise the depth texture itself is sampled and there is no
		// colour attachment.
		if (storage->config.rgba_scene_shadows) {
			// Renderbuffers take the sized depth format.
			glBindRenderbuffer(GL_RENDERBUFFER, directional_shadow.depth_buffer.make());
			glRenderbufferStorage(GL_RENDERBUFFER, storage->config.depth_buffer_internalformat, size, size);
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, directional_shadow.depth_buffer.get());
			glBindTexture(GL_TEXTURE_2D, directional_shadow.color.make());
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, directional_shadow.color.get(), 0);
		} else {
			glBindTexture(GL_TEXTURE_2D, directional_shadow.depth_texture.make());
			glTexImage2D(GL_TEXTURE_2D, 0, storage->config.depth_format, size, size, 0, GL_DEPTH_COMPONENT, storage->config.depth_data_type, nullptr);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, directional_shadow.depth_texture.get(), 0);
		}
		glBindTexture(GL_TEXTURE_2D, 0);
		// An incomplete framebuffer is reported but kept. As the handle is set by then, the next
		// call returns early and the report is not repeated each frame.
		if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
			REPORT_ERROR("Directional shadow framebuffer status invalid");
		}
	}
}

// Called from begin_frame. The setting is looked up again only when the settings' change count
// differs from the one seen at the last read, so an ordinary frame costs one comparison.
void RasterizerSceneGLES2::iteration() {
	// The rendering server defines the setting; a frame only follows it.
	static const int DEFAULT_FILTER_MODE = 1;
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		// settings_read is left alone here, so settings that appear later are still picked up.
		shadow_filter_mode = DEFAULT_FILTER_MODE;
		return;
	}
	const uint32_t changes = settings->get_changes();
	if (settings_read && changes == settings_read_at) {
		return;
	}
	shadow_filter_mode = int(settings->read_value(StringName("rendering/quality/shadows/filter_mode"), DEFAULT_FILTER_MODE));
	settings_read_at = changes;
	settings_read = true;
}

// Returns true only if the RID named a live record of this renderer and that record was released.
// Unknown kinds and stale RIDs give false.
bool RasterizerSceneGLES2::free(RID p_rid) {
	switch (p_rid.get_kind()) {
		case VISUAL_RID_LIGHT_INSTANCE:
			return _free_light_instance(p_rid);
		case VISUAL_RID_REFLECTION_PROBE_INSTANCE:
			if (ReflectionProbeInstance *rpi = reflection_probe_instance_get(p_rid)) {
				_free_reflection_probe_instance(rpi);
				return true;
			}
			return false;
		case VISUAL_RID_SHADOW_ATLAS:
			if (ShadowAtlas *shadow_atlas = shadow_atlas_get(p_rid)) {
				// Shrinking to zero drops the textures and takes the atlas out of the lights' sets
				// while its record is still valid. If the size is already 0 that call returns
				// early, which loses nothing, because shadow_atlas_update_light gives out no cells
				// at size 0.
				shadow_atlas_set_size(p_rid, 0);
				shadow_atlas_owner.free(p_rid);
				memdelete(shadow_atlas);
				return true;
			}
			return false;
		case VISUAL_RID_ENVIRONMENT:
			// Environments stay until the renderer goes.
			return false;
		default:
			return false;
	}
}

// Gives back the light's cell in each atlas it is registered with before deleting the record, so
// that no slot or owner map still names it.
bool RasterizerSceneGLES2::_free_light_instance(RID p_rid) {
	if (LightInstance *light_instance = light_instance_get(p_rid)) {
		// Only the atlas side is undone. The light's own set is deleted with the light, and
		// erasing from it here would disturb the walk.
		for (Set<RID>::Element *E = light_instance->shadow_atlases.front(); E; E = E->next()) {
			ShadowAtlas *shadow_atlas = shadow_atlas_get(E->get());
			if (!shadow_atlas) {
				continue;
			}
			CONTINUE_IF(!shadow_atlas->shadow_owners.has(p_rid));
			const uint32_t key = shadow_atlas->shadow_owners[p_rid];
			// The key packs the quadrant above the slot number: one made from quadrant 2 and slot
			// 5 yields q = 2 and s = 5.
			const int q = (key >> ShadowAtlas::QUADRANT_SHIFT) & 3;
			const int s = key & ShadowAtlas::SHADOW_INDEX_MASK;
			// An invalid owner is what marks a slot as free. Its old tick and version can stay,
			// since they are overwritten when the slot is next taken.
			shadow_atlas->quadrants[q].shadows.write_proxy[s].owner = RID();
			shadow_atlas->shadow_owners.erase(p_rid);
		}
		light_instance_owner.free(p_rid);
		memdelete(light_instance);
		return true;
	}
	return false;
}

// Environments.

RID RasterizerSceneGLES2::environment_create() {
	Environment *env = memnew(Environment);
	// The record lives until release_records, as free() does not remove environments.
	RID rid = environment_owner.make_rid(env);
	return rid;
}

// The drawn settings refuse a call holding a value that is no number, which
// would reach the view's uniforms as it is; the record keeps what it had.
#define ENVIRONMENT_SET(m_name, m_args, m_body)            \
	void RasterizerSceneGLES2::m_name m_args {             \
		Environment *env = environment_get(p_environment); \
		FAIL_IF(!env);                                     \
		m_body                                             \
	}

// Setters that take a mode, an RID or an integer go without a finiteness check, since those values
// cannot be NaN or infinite.
ENVIRONMENT_SET(environment_set_background, (RID p_environment, DodazoRuzudu::EnvironmentBG p_mode), { env->bg_mode = p_mode; })
ENVIRONMENT_SET(environment_set_sky, (RID p_environment, RID p_sky), { env->sky = p_sky; })
ENVIRONMENT_SET(environment_set_sky_custom_fov, (RID p_environment, float p_field_of_view), {
	FAIL_IF(!is_finite(p_field_of_view));
	env->sky_custom_fov = p_field_of_view;
})
ENVIRONMENT_SET(environment_set_sky_orientation, (RID p_environment, const Basis &p_orientation), {
	FAIL_IF(!is_finite(p_orientation));
	env->sky_orientation = p_orientation;
})
ENVIRONMENT_SET(environment_set_bg_color, (RID p_environment, const Color &p_color), {
	FAIL_IF(!is_finite(p_color));
	env->bg_color = p_color;
})
ENVIRONMENT_SET(environment_set_bg_energy, (RID p_environment, float p_energy), {
	FAIL_IF(!is_finite(p_energy));
	env->bg_energy = p_energy;
})
ENVIRONMENT_SET(environment_set_canvas_max_layer, (RID p_environment, int p_max_layer), { env->canvas_max_layer = p_max_layer; })
ENVIRONMENT_SET(environment_set_ambient_light, (RID p_environment, const Color &p_color, float p_energy, float p_sky_contribution), {
	FAIL_IF(!is_finite(p_color) || !is_finite(p_energy) || !is_finite(p_sky_contribution));
	env->ambient_color = p_color;
	env->ambient_energy = p_energy;
	env->ambient_sky_contribution = p_sky_contribution;
})
ENVIRONMENT_SET(environment_set_fog, (RID p_environment, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount), {
	FAIL_IF(!is_finite(p_color) || !is_finite(p_sun_color) || !is_finite(p_sun_amount));
	env->fog_enabled = p_enable;
	env->fog_color = p_color;
	env->fog_sun_color = p_sun_color;
	env->fog_sun_amount = p_sun_amount;
})
ENVIRONMENT_SET(environment_set_fog_depth, (RID p_environment, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit_enable, float p_transmit_curve), {
	FAIL_IF(!is_finite(p_depth_begin) || !is_finite(p_depth_end) || !is_finite(p_depth_curve) || !is_finite(p_transmit_curve));
	env->fog_depth_enabled = p_enable;
	env->fog_depth_begin = p_depth_begin;
	env->fog_depth_end = p_depth_end;
	env->fog_depth_curve = p_depth_curve;
	env->fog_transmit_enabled = p_transmit_enable;
	env->fog_transmit_curve = p_transmit_curve;
})
ENVIRONMENT_SET(environment_set_fog_height, (RID p_environment, bool p_enable, float p_minimum_height, float p_maximum_height, float p_height_curve), {
	FAIL_IF(!is_finite(p_minimum_height) || !is_finite(p_maximum_height) || !is_finite(p_height_curve));
	env->fog_height_enabled = p_enable;
	env->fog_height_min = p_minimum_height;
	env->fog_height_max = p_maximum_height;
	env->fog_height_curve = p_height_curve;
})

// Accepted and dropped: this renderer draws none of these effects.
ENVIRONMENT_SET(environment_set_dof_blur_near, (RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, DodazoRuzudu::EnvironmentDOFBlurQuality p_quality), {})
ENVIRONMENT_SET(environment_set_dof_blur_far, (RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, DodazoRuzudu::EnvironmentDOFBlurQuality p_quality), {})
ENVIRONMENT_SET(environment_set_glow, (RID p_environment, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, DodazoRuzudu::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale), {})
ENVIRONMENT_SET(environment_set_fog, (RID p_environment, bool p_enable, float p_begin, float p_end, RID p_gradient_texture), {})
ENVIRONMENT_SET(environment_set_ssr, (RID p_environment, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness), {})
ENVIRONMENT_SET(environment_set_ssao, (RID p_environment, bool p_enable, float p_radius, float p_intensity, float p_second_radius, float p_second_intensity, float p_bias, float p_direct_light_affect, float p_ao_channel_affect, const Color &p_color, DodazoRuzudu::EnvironmentSSAOQuality p_quality, DodazoRuzudu::EnvironmentSSAOBlur p_blur, float p_edge_sharpness), {})
ENVIRONMENT_SET(environment_set_tonemap, (RID p_environment, DodazoRuzudu::EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_minimum_luminance, float p_maximum_luminance, float p_auto_exposure_speed, float p_auto_exposure_grey), {})
ENVIRONMENT_SET(environment_set_adjustment, (RID p_environment, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_color_correction_texture), {})

#undef ENVIRONMENT_SET

DodazoRuzudu::EnvironmentBG RasterizerSceneGLES2::environment_get_background(RID p_environment) {
	const Environment *env = environment_get(p_environment);
	// For an unknown environment the result is ENV_BG_MAX, outside the real modes, so a caller can
	// tell it from a background that was set.
	FAIL_IF_V(!env, DodazoRuzudu::ENV_BG_MAX);
	return env->bg_mode;
}

int RasterizerSceneGLES2::environment_get_canvas_max_layer(RID p_environment) {
	const Environment *env = environment_get(p_environment);
	// An unknown environment answers -1.
	FAIL_IF_V(!env, -1);
	return env->canvas_max_layer;
}

// Light instances.

RID RasterizerSceneGLES2::light_instance_create(RID p_light) {
	// The light must already exist in the storage, otherwise the result is an invalid RID. The
	// instance keeps a direct pointer to the light's record, which later calls read without
	// looking it up again, so the light has to outlive its instance.
	LightInstance *light_instance = memnew(LightInstance);
	light_instance->light = p_light;
	light_instance->light_ptr = storage->light_get(p_light);
	// Discarded when the report below returns.
	struct Holder {
		LightInstance *record;
		~Holder() {
			if (record) {
				memdelete(record);
			}
		}
	} holder = { light_instance };
	FAIL_IF_V(!light_instance->light_ptr, RID());
	// From here on the owner has charge of the record, so the holder must let go of it or it would
	// be deleted on return.
	holder.record = nullptr;
	RID rid = light_instance_owner.make_rid(light_instance);
	light_instance->self = rid;
	return rid;
}

void RasterizerSceneGLES2::light_instance_set_transform(RID p_light_instance, const Transform &p_transform) {
	LightInstance *light_instance = light_instance_get(p_light_instance);
	FAIL_IF(!light_instance);
	light_instance->transform = p_transform;
}

// Stores the camera and range of one shadow pass. Directional lights have up to four, one for each
// split, and a pass outside 0 to 3 is refused.
void RasterizerSceneGLES2::light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) {
	LightInstance *light_instance = light_instance_get(p_light_instance);
	FAIL_IF(!light_instance);
	if (light_instance->light_ptr->type != DodazoRuzudu::LIGHT_DIRECTIONAL) {
		// Other light types keep their single transform in entry 0, whichever pass the caller
		// names.
		p_pass = 0;
	}
	FAIL_INDEX(p_pass, 4);
	LightInstance::ShadowTransform &pass = light_instance->shadow_transform[p_pass];
	pass.camera = p_projection;
	pass.transform = p_transform;
	pass.farplane = p_far;
	pass.split = p_split;
	pass.bias_scale = p_bias_scale;
}

// The stamp protects the light's shadow cell, as the cell search passes over owners seen in the
// current pass. Call it after set_scene_pass and before shadows are assigned; a visible light
// without the stamp could lose its cell to another.
void RasterizerSceneGLES2::light_instance_mark_visible(RID p_light_instance) {
	LightInstance *light_instance = light_instance_get(p_light_instance);
	FAIL_IF(!light_instance);
	light_instance->last_scene_pass = scene_pass;
}

// Shadow atlas.

uint32_t RasterizerSceneGLES2::quadrant_subdivision(int p_subdivision) {
	// Turns a requested number of cells into cells per side. A request for 3 rounds up to 4 and
	// gives 2; 5 rounds up to 8, is raised to 16 and gives 4.
	uint32_t subdiv = next_power_of_2(uint32_t(p_subdivision));
	// The mask has the odd bit positions set, which match 2, 8, 32 and so on, the powers of two
	// without an integer root.
	if (subdiv & 0xAAAAAAAA) {
		// An odd power of two: the next even one has an integer root.
		subdiv <<= 1;
	}
	return uint32_t(Math::sqrt(double(subdiv)));
}

// Releases every registration of the atlas's slots in quadrant p_quadrant, or
// in all quadrants for -1.
static void _shadow_atlas_release(RasterizerSceneGLES2 *p_scene, RasterizerSceneGLES2::ShadowAtlas *p_atlas, RID p_atlas_rid, int p_quadrant) {
	typedef RasterizerSceneGLES2::ShadowAtlas ShadowAtlas;
	for (int q = 0; q < 4; q++) {
		if (p_quadrant >= 0 && q != p_quadrant) {
			continue;
		}
		ShadowAtlas::Quadrant &quadrant = p_atlas->quadrants[q];
		for (int i = 0; i < quadrant.shadows.size(); i++) {
			ShadowAtlas::Quadrant::Shadow &shadow = quadrant.shadows.write_proxy[i];
			if (!shadow.owner.is_valid()) {
				continue;
			}
			// Undoes the three records of an assignment: the map entry here, then the slot's
			// owner, then the light's set. The light is looked up before the slot is cleared
			// because its RID is read from there.
			p_atlas->shadow_owners.erase(shadow.owner);
			RasterizerSceneGLES2::LightInstance *li = p_scene->light_instance_get(shadow.owner);
			shadow.owner = RID();
			// The slot is already free at this point, so a light that no longer exists leaves
			// nothing behind in the atlas.
			CONTINUE_IF(!li);
			li->shadow_atlases.erase(p_atlas_rid);
		}
	}
}

RID RasterizerSceneGLES2::shadow_atlas_create() {
	ShadowAtlas *atlas = memnew(ShadowAtlas);
	RID rid = shadow_atlas_owner.make_rid(atlas);
	return rid;
}

// Resizing throws away the old texture, and every light loses its cell. When a light is next
// assigned one, shadow_atlas_update_light returns true, which makes the caller draw its shadow
// again.
void RasterizerSceneGLES2::shadow_atlas_set_size(RID p_atlas, int p_size) {
	ShadowAtlas *shadow_atlas = shadow_atlas_get(p_atlas);
	FAIL_IF(!shadow_atlas);
	FAIL_IF(p_size < 0);
	// Rounds up to a power of two, so 1000 becomes 1024. The cap of 1 << 30 keeps the result
	// within an int.
	int size = p_size == 0 ? 0 : int(next_power_of_2(uint32_t(MIN(p_size, 1 << 30))));
	// A project or a script may ask for more than the GL holds: the atlas
	// is then the largest square it takes.
	const int largest = int(previous_power_of_2(uint32_t(MAX(storage->config.max_texture_size, 0))));
	// With a limit of 4096, a request for 5000 is rounded to 8192, reported and cut to 4096. A
	// limit of 0 means none is known, and the size passes uncut.
	if (largest > 0 && REPORT_IF(size > largest)) {
		size = largest;
	}
	// Compared after rounding, so going from 1000 to 1024 keeps the texture and all the shadows in
	// it.
	if (size == shadow_atlas->size) {
		return;
	}

	// The empty fbo handle is what later tells _shadow_atlas_allocate to build the texture at the
	// new size.
	shadow_atlas->depth_texture.reset();
	shadow_atlas->depth_buffer.reset();
	shadow_atlas->fbo.reset();
	shadow_atlas->color.reset();

	_shadow_atlas_release(this, shadow_atlas, p_atlas, -1);
	shadow_atlas->shadow_owners.clear();

	// The texture is made by the first shadow drawn into the atlas, so that a
	// world without shadowed lights (every 2D project's) does not pay for it.
	shadow_atlas->size = size;
}

// Makes the texture at the size chosen earlier, once for each size; an atlas of size 0 gets none.
// The framebuffer binding and the scissor are put back, but the viewport, depth mask and clear
// depth are left changed, so the pass that follows has to set its own.
void RasterizerSceneGLES2::_shadow_atlas_allocate(ShadowAtlas *shadow_atlas) {
	if (shadow_atlas->fbo || shadow_atlas->size == 0) {
		return;
	}
	const int size = shadow_atlas->size;
	GLint framebuffer = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, shadow_atlas->fbo.make());
	glActiveTexture(GL_TEXTURE0);
	if (storage->config.rgba_scene_shadows) {
		// Renderbuffers take the sized depth format.
		glBindRenderbuffer(GL_RENDERBUFFER, shadow_atlas->depth_buffer.make());
		glRenderbufferStorage(GL_RENDERBUFFER, storage->config.depth_buffer_internalformat, size, size);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, shadow_atlas->depth_buffer.get());
		glBindTexture(GL_TEXTURE_2D, shadow_atlas->color.make());
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shadow_atlas->color.get(), 0);
	} else {
		glBindTexture(GL_TEXTURE_2D, shadow_atlas->depth_texture.make());
		glTexImage2D(GL_TEXTURE_2D, 0, storage->config.depth_format, size, size, 0, GL_DEPTH_COMPONENT, storage->config.depth_data_type, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_atlas->depth_texture.get(), 0);
	}
	glBindTexture(GL_TEXTURE_2D, 0);
	// Cleared whole, whatever scissor the frame has set so far.
	const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
	// glClear is limited by the scissor box, so a small one left over would leave the rest of the
	// new depth buffer undefined.
	glDisable(GL_SCISSOR_TEST);
	glViewport(0, 0, size, size);
	glDepthMask(GL_TRUE);
	glClearDepthf(0.0f);
	glClear(GL_DEPTH_BUFFER_BIT);
	if (scissor) {
		glEnable(GL_SCISSOR_TEST);
	}
	// The pass that asked goes on with the framebuffer it had.
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
}

// Divides one quadrant into square cells and frees the cells it had. The largest accepted request,
// 16383, gives 128 cells per side.
void RasterizerSceneGLES2::shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) {
	ShadowAtlas *shadow_atlas = shadow_atlas_get(p_atlas);
	FAIL_IF(!shadow_atlas);
	FAIL_INDEX(p_quadrant, 4);
	FAIL_INDEX(p_subdivision, 16384);

	const uint32_t subdiv = quadrant_subdivision(p_subdivision);
	ShadowAtlas::Quadrant &quadrant = shadow_atlas->quadrants[p_quadrant];
	// Requests that round to the same grid, such as 3 and 4, leave the quadrant and its shadows
	// untouched.
	if (quadrant.subdivision == subdiv) {
		return;
	}

	// Must come before the slots are cleared, since the owners to be released are read from them.
	_shadow_atlas_release(this, shadow_atlas, p_atlas, p_quadrant);
	quadrant.shadows.clear();
	// The subdivision counts cells per side, so 4 makes 16 slots.
	FAIL_IF(quadrant.shadows.resize(subdiv * subdiv) != OK);
	quadrant.subdivision = subdiv;

	// Finds the coarsest enabled quadrant, whose cells are the largest. Subdivisions 2, 4, 0 and 8
	// give 2. If all quadrants are disabled the starting value survives and is turned into 0, at
	// which shadow_atlas_update_light gives out nothing.
	shadow_atlas->smallest_subdiv = 1 << 30;
	for (int i = 0; i < 4; i++) {
		if (shadow_atlas->quadrants[i].subdivision) {
			shadow_atlas->smallest_subdiv = MIN(shadow_atlas->smallest_subdiv, shadow_atlas->quadrants[i].subdivision);
		}
	}
	if (shadow_atlas->smallest_subdiv == (1 << 30)) {
		shadow_atlas->smallest_subdiv = 0;
	}

	// Decreasing subdivision (increasing cell size), disabled quadrants last;
	// equal ones keep their order.
	bool swaps;
	// Repeats passes over neighbours until nothing moves. Subdivisions 1, 4, 0 and 2 for quadrants
	// 0 to 3 give the order 1, 3, 0, 2. The strict comparison keeps equal quadrants from swapping
	// for ever.
	do {
		swaps = false;
		for (int i = 0; i < 3; i++) {
			if (shadow_atlas->quadrants[shadow_atlas->size_order[i]].subdivision < shadow_atlas->quadrants[shadow_atlas->size_order[i + 1]].subdivision) {
				SWAP(shadow_atlas->size_order[i], shadow_atlas->size_order[i + 1]);
				swaps = true;
			}
		}
	} while (swaps);
}

// Looks for a cell from the end of the candidate list, where the largest cells are, towards
// smaller ones. In each quadrant a free slot wins; failing that, the slot whose owner has gone
// unseen longest is offered. It only reports the position, and the caller does the taking over.
bool RasterizerSceneGLES2::_shadow_atlas_find_shadow(ShadowAtlas *p_atlas, int *p_in_quadrants, int p_quadrant_count, int p_current_subdiv, uint64_t p_tick, int &r_quadrant, int &r_shadow) {
	for (int i = p_quadrant_count - 1; i >= 0; i--) {
		const int qidx = p_in_quadrants[i];
		// New lights pass -1, which as an unsigned number matches no subdivision, so their search
		// covers all candidates.
		if (p_atlas->quadrants[qidx].subdivision == uint32_t(p_current_subdiv)) {
			// A light moves only to larger cells than its own.
			return false;
		}
		const ShadowAtlas::Quadrant &quadrant = p_atlas->quadrants[qidx];
		const int count = quadrant.shadows.size();
		if (count == 0) {
			continue;
		}
		int found_free = -1;
		int found_used = -1;
		uint64_t min_pass = 0;
		for (int j = 0; j < count; j++) {
			const ShadowAtlas::Quadrant::Shadow &shadow = quadrant.shadows[j];
			if (!shadow.owner.is_valid()) {
				// One free slot is enough, so the scan stops and any used slot noted so far is
				// ignored.
				found_free = j;
				break;
			}
			const LightInstance *owner = light_instance_get(shadow.owner);
			if (owner && owner->last_scene_pass == scene_pass) {
				continue; // Seen this pass: never taken.
			}
			// A recently assigned cell is left alone for a while, even if its light is out of
			// view, so that lights do not keep taking cells from one another.
			if (p_tick - shadow.alloc_tick < shadow_atlas_realloc_tolerance_msec) {
				continue;
			}
			// An owner that no longer exists counts as last seen in pass 0 and goes first. Among
			// owners last seen in passes 40, 37 and 52, the one from 37 gives way.
			const uint64_t pass = owner ? owner->last_scene_pass : 0;
			if (found_used == -1 || pass < min_pass) {
				found_used = j;
				min_pass = pass;
			}
		}
		if (found_free == -1 && found_used == -1) {
			continue;
		}
		r_quadrant = qidx;
		r_shadow = found_free != -1 ? found_free : found_used;
		return true;
	}
	return false;
}

// Returns true when the light's shadow has to be drawn now, because it got a new cell or its
// version changed. False covers both a cached shadow that is still current and a light that got no
// cell, so it does not prove that the light has a shadow.
bool RasterizerSceneGLES2::shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) {
	ShadowAtlas *shadow_atlas = shadow_atlas_get(p_atlas);
	FAIL_IF_V(!shadow_atlas, false);
	LightInstance *li = light_instance_get(p_light_instance);
	FAIL_IF_V(!li, false);

	if (shadow_atlas->size == 0 || shadow_atlas->smallest_subdiv == 0) {
		return false;
	}

	const uint32_t quad_size = shadow_atlas->size >> 1;
	// The wanted cell size follows the light's coverage and is capped by the largest cell there
	// is. For a 2048 atlas the quadrant is 1024; coverage 0.3 gives 307, rounded up to 512.
	const uint32_t desired_fit = MIN(quad_size / shadow_atlas->smallest_subdiv, next_power_of_2(uint32_t(quad_size * p_coverage)));

	int valid_quadrants[4];
	int valid_quadrant_count = 0;
	int best_size = -1;
	int best_subdiv = -1;
	// Goes from small cells to large and stops once the wanted size is passed. In 1024-pixel
	// quadrants divided by 8, 4, 2 and 1, the cells measure 128, 256, 512 and 1024; wanting 512
	// collects the first three and sets best_subdiv to 2.
	for (int i = 0; i < 4; i++) {
		const int q = shadow_atlas->size_order[i];
		const int subdiv = shadow_atlas->quadrants[q].subdivision;
		if (subdiv == 0) {
			continue;
		}
		const int max_fit = quad_size / subdiv;
		// Only strictly larger cells end the loop, so a second quadrant with the best size is
		// still added as a candidate.
		if (best_size != -1 && max_fit > best_size) {
			break;
		}
		valid_quadrants[valid_quadrant_count++] = q;
		best_subdiv = subdiv;
		if (max_fit >= int(desired_fit)) {
			best_size = max_fit;
		}
	}
	FAIL_IF_V(valid_quadrant_count == 0, false);

	// The clock is cut to 32 bits. When it wraps, the unsigned difference from an older tick
	// becomes huge, so the slot merely counts as old.
	const uint64_t tick = uint64_t(uint32_t(OS::get_singleton()->get_ticks_msec()));

	// Enters the light in all three records of an assignment and first removes a former owner from
	// two of them. It does not know of a cell the light itself may still hold; the caller has to
	// release that beforehand.
	auto take = [&](int p_quadrant, int p_shadow) {
		ShadowAtlas::Quadrant::Shadow &slot = shadow_atlas->quadrants[p_quadrant].shadows.write_proxy[p_shadow];
		if (slot.owner.is_valid()) {
			shadow_atlas->shadow_owners.erase(slot.owner);
			if (LightInstance *evicted = light_instance_get(slot.owner)) {
				evicted->shadow_atlases.erase(p_atlas);
			}
		}
		slot.owner = p_light_instance;
		slot.alloc_tick = tick;
		slot.version = p_light_version;
		li->shadow_atlases.insert(p_atlas);
		shadow_atlas->shadow_owners[p_light_instance] = (uint32_t(p_quadrant) << ShadowAtlas::QUADRANT_SHIFT) | uint32_t(p_shadow);
	};

	if (Map<RID, uint32_t>::Element *entry = shadow_atlas->shadow_owners.find(p_light_instance)) {
		const uint32_t key = entry->get();
		const int q = (key >> ShadowAtlas::QUADRANT_SHIFT) & 3;
		const int s = key & ShadowAtlas::SHADOW_INDEX_MASK;
		ShadowAtlas::Quadrant::Shadow &slot = shadow_atlas->quadrants[q].shadows.write_proxy[s];
		// A light moves only if its fitting cell size differs from the one it has and it has held
		// the cell longer than the tolerance of 500 ms. A coverage that wavers around a limit
		// therefore does not cause a move and a redraw each frame.
		const bool should_realloc = shadow_atlas->quadrants[q].subdivision != uint32_t(best_subdiv) && (tick - slot.alloc_tick) > shadow_atlas_realloc_tolerance_msec;
		const bool should_redraw = slot.version != p_light_version;
		if (!should_realloc) {
			// The new version is stored on the assumption that the caller redraws when told to;
			// the next call with the same version then returns false.
			slot.version = p_light_version;
			return should_redraw;
		}
		int new_quadrant, new_shadow;
		if (_shadow_atlas_find_shadow(shadow_atlas, valid_quadrants, valid_quadrant_count, shadow_atlas->quadrants[q].subdivision, tick, new_quadrant, new_shadow)) {
			// The old slot is freed by hand, because take() overwrites the light's map entry and
			// with it the only key leading back here.
			slot.version = 0;
			slot.owner = RID();
			take(new_quadrant, new_shadow);
			return true;
		}
		// No other cell could be had, so the light keeps its present one and is redrawn only if
		// its version changed.
		slot.version = p_light_version;
		return should_redraw;
	}

	int new_quadrant, new_shadow;
	if (_shadow_atlas_find_shadow(shadow_atlas, valid_quadrants, valid_quadrant_count, -1, tick, new_quadrant, new_shadow)) {
		take(new_quadrant, new_shadow);
		return true;
	}
	// No cell could be had: those in use belong to lights seen in this pass or were assigned too
	// recently.
	return false;
}

// Call this before asking for sizes, since the count decides how the shared map is divided. It
// also starts the numbering of the lights afresh.
void RasterizerSceneGLES2::set_directional_shadow_count(int p_count) {
	directional_shadow.light_count = p_count;
	directional_shadow.current_light = 0;
}

// Returns the side of the square one pass may draw into. With a 4096 map, a single light without
// splits gets 4096 and one with splits 2048; with several lights these become 2048 and 1024.
int RasterizerSceneGLES2::get_directional_light_shadow_size(RID p_light_instance) {
	FAIL_IF_V(directional_shadow.light_count == 0, 0);
	const int side = directional_shadow.light_count == 1 ? directional_shadow.size : directional_shadow.size / 2;
	LightInstance *light_instance = light_instance_get(p_light_instance);
	FAIL_IF_V(!light_instance, 0);
	const DodazoRuzudu::LightDirectionalShadowMode mode = light_instance->light_ptr->directional_shadow_mode;
	// Two splits get the same half side as four, so the size depends on whether the light is split
	// and not on how often.
	if (mode == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS || mode == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
		return side / 2;
	}
	return side;
}

// Environments are the scene's own records; reflection atlases and GI probe
// instances are not supported, and their methods make and keep nothing.

bool RasterizerSceneGLES2::is_environment(RID p_environment) {
	return environment_get(p_environment) != nullptr;
}

RID RasterizerSceneGLES2::reflection_atlas_create() {
	// An invalid RID tells the caller that no atlas was made.
	return RID();
}

void RasterizerSceneGLES2::reflection_atlas_set_size(RID p_atlas, int p_size) {
}

void RasterizerSceneGLES2::reflection_atlas_set_subdivision(RID p_atlas, int p_subdiv) {
}

void RasterizerSceneGLES2::reflection_probe_release_atlas_index(RID p_instance) {
}

bool RasterizerSceneGLES2::reflection_probe_instance_has_reflection(RID p_instance) {
	return true;
}

RID RasterizerSceneGLES2::gi_probe_instance_create() {
	return RID();
}

void RasterizerSceneGLES2::gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) {
}

void RasterizerSceneGLES2::gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) {
}

void RasterizerSceneGLES2::gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) {
}

void RasterizerSceneGLES2::set_scene_pass(uint64_t p_pass) {
	// The number that light_instance_mark_visible copies and the cell search compares with. It has
	// to change from one pass to the next, or lights seen earlier would still count as visible and
	// hold on to their cells.
	scene_pass = p_pass;
}

void RasterizerSceneGLES2::set_debug_draw_mode(DodazoRuzudu::ViewportDebugDraw p_debug_draw) {
}
