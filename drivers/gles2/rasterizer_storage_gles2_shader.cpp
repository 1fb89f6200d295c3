// Shaders and materials of the GLES2 storage.

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include "core/object.h"

// How long a chain of next passes may be: a material whose passes lead
// back to itself is refused, so the walk ends; this bounds it anyway.
static const int MATERIAL_NEXT_PASS_MAX = 64;

// Hands out a handle for a spatial shader that has no code yet. No custom code id is reserved
// here; shader_set_code does that once code arrives, and until then _update_shader stops at the
// empty code and leaves the shader invalid.
RID RasterizerStorageGLES2::shader_create() {
	Shader *shader = memnew(Shader);
	shader->mode = DodazoRuzudu::SHADER_SPATIAL;
	shader->shader = scene_program;
	RID rid = shader_owner.make_rid(shader);
	// The handle is kept inside the object so that material_get_shader can turn its Shader pointer
	// back into a RID.
	shader->self = rid;
	_shader_make_dirty(shader);
	return rid;
}

// Queues the shader for translation instead of translating at once, so several edits between two
// flushes cost one pass through the compiler. The list node sits inside the shader itself and can
// be linked only once, hence the in_list test before adding.
void RasterizerStorageGLES2::_shader_make_dirty(Shader *p_shader) {
	if (p_shader->dirty_list.in_list()) {
		return;
	}
	_shader_dirty_list.add(&p_shader->dirty_list);
}

void RasterizerStorageGLES2::shader_set_code(RID p_shader, const String &p_code) {
	Shader *shader = _shader(p_shader);
	FAIL_IF(!shader);

	shader->code = p_code;

	const String mode_string = ShaderLanguage::get_shader_type(p_code);
	DodazoRuzudu::ShaderMode mode;
	// Text whose type is neither canvas_item nor particles, empty text included, falls through to
	// spatial.
	if (mode_string == "canvas_item") {
		mode = DodazoRuzudu::SHADER_CANVAS_ITEM;
	} else if (mode_string == "particles") {
		mode = DodazoRuzudu::SHADER_PARTICLES;
	} else {
		mode = DodazoRuzudu::SHADER_SPATIAL;
	}

	// The custom code id belongs to the program that issued it, so it must be given back while
	// shader->shader still points to the old program. Going from spatial to canvas_item, the scene
	// program frees its id here, and a new one is taken from the canvas program below. With an
	// unchanged mode the id is kept and its code replaced later.
	if (shader->custom_code_id && mode != shader->mode) {
		shader->shader->free_custom_shader(shader->custom_code_id);
		shader->custom_code_id = 0;
	}

	shader->mode = mode;

	if (mode == DodazoRuzudu::SHADER_PARTICLES) {
		// Never compiled here; its earlier custom code is gone, so it
		// cannot stay valid.
		shader->valid = false;
		return;
	}
	if (mode == DodazoRuzudu::SHADER_CANVAS_ITEM) {
		shader->shader = canvas_program;
	} else {
		shader->shader = scene_program;
	}

	// Only reserves the slot; the translated source is put into it by _update_shader.
	if (shader->custom_code_id == 0) {
		shader->custom_code_id = shader->shader->create_custom_shader();
	}

	_shader_make_dirty(shader);
}

// Stored without marking the shader dirty: the path is merely passed to the compiler at the next
// translation and does not alter the generated code by being set.
void RasterizerStorageGLES2::shader_set_path(RID p_shader, const String &p_path) {
	Shader *shader = _shader(p_shader);
	FAIL_IF(!shader);
	shader->path = p_path;
}

String RasterizerStorageGLES2::shader_get_code(RID p_shader) const {
	Shader *shader = _shader(p_shader);
	FAIL_IF_V(!shader, "");
	return shader->code;
}

// Translates the code and refreshes all that is derived from it: mode settings, uniforms, texture
// slots and time flags. The caller must make sure the shader is in the dirty list, since it is
// unlinked without a test. It is unlinked first, so even a failed translation leaves the list and
// update_dirty_shaders can move on.
void RasterizerStorageGLES2::_update_shader(Shader *p_shader) {
	_shader_dirty_list.remove(&p_shader->dirty_list);

	// Stays false through every early return below, so empty code, a mode not handled here or a
	// compile error all leave the shader unusable for _update_material.
	p_shader->valid = false;
	p_shader->uniforms.clear();

	if (p_shader->code.empty()) {
		return;
	}

	// Tells the compiler where to record what it finds in the code: each entry pairs a name with
	// the address of a field in this shader. A render mode of blend_add, for example, makes the
	// compiler store BLEND_MODE_ADD in blend_mode.
	ShaderCompilerGLES2::IdentifierActions *actions = nullptr;

	switch (p_shader->mode) {
		case DodazoRuzudu::SHADER_CANVAS_ITEM: {
			Shader::CanvasItem &ci = p_shader->canvas_item;
			// Defaults have to be set before compiling, because a field is touched only when its
			// name occurs in the code. Without this, a blend_add removed from the code would live
			// on from the previous translation.
			ci.light_mode = Shader::CanvasItem::LIGHT_MODE_NORMAL;
			ci.blend_mode = Shader::CanvasItem::BLEND_MODE_MIX;
			ci.uses_screen_texture = false;
			ci.uses_screen_uv = false;
			ci.uses_time = false;

			ShaderCompilerGLES2::IdentifierActions &a = shaders.canvas_actions;
			// The actions object is shared by all canvas shaders, so it is emptied first;
			// otherwise it would still hold addresses inside the shader translated before this
			// one.
			a = ShaderCompilerGLES2::IdentifierActions();
			a.render_mode_values["blend_add"] = Pair<int *, int>(&ci.blend_mode, Shader::CanvasItem::BLEND_MODE_ADD);
			a.render_mode_values["blend_mix"] = Pair<int *, int>(&ci.blend_mode, Shader::CanvasItem::BLEND_MODE_MIX);
			a.render_mode_values["blend_sub"] = Pair<int *, int>(&ci.blend_mode, Shader::CanvasItem::BLEND_MODE_SUB);
			a.render_mode_values["blend_mul"] = Pair<int *, int>(&ci.blend_mode, Shader::CanvasItem::BLEND_MODE_MUL);
			a.render_mode_values["blend_premul_alpha"] = Pair<int *, int>(&ci.blend_mode, Shader::CanvasItem::BLEND_MODE_PMALPHA);
			a.render_mode_values["unshaded"] = Pair<int *, int>(&ci.light_mode, Shader::CanvasItem::LIGHT_MODE_UNSHADED);
			a.render_mode_values["light_only"] = Pair<int *, int>(&ci.light_mode, Shader::CanvasItem::LIGHT_MODE_LIGHT_ONLY);
			// These three names share one flag, so using any of them marks the shader as needing
			// screen UVs.
			a.usage_flags["SCREEN_UV"] = &ci.uses_screen_uv;
			a.usage_flags["SCREEN_PIXEL_SIZE"] = &ci.uses_screen_uv;
			a.usage_flags["FRAGCOORD"] = &ci.uses_screen_uv;
			a.usage_flags["SCREEN_TEXTURE"] = &ci.uses_screen_texture;
			a.usage_flags["TIME"] = &ci.uses_time;
			a.uniforms = &p_shader->uniforms;
			actions = &a;
		} break;

		case DodazoRuzudu::SHADER_SPATIAL: {
			Shader::Spatial &sp = p_shader->spatial;
			// Puts every spatial setting back to its default for the same reason as in the canvas
			// case: the compiler reports only what it meets.
			sp = Shader::Spatial();

			ShaderCompilerGLES2::IdentifierActions &a = shaders.scene_actions;
			a = ShaderCompilerGLES2::IdentifierActions();
			a.render_mode_values["blend_add"] = Pair<int *, int>(&sp.blend_mode, Shader::Spatial::BLEND_MODE_ADD);
			a.render_mode_values["blend_mix"] = Pair<int *, int>(&sp.blend_mode, Shader::Spatial::BLEND_MODE_MIX);
			a.render_mode_values["blend_sub"] = Pair<int *, int>(&sp.blend_mode, Shader::Spatial::BLEND_MODE_SUB);
			a.render_mode_values["blend_mul"] = Pair<int *, int>(&sp.blend_mode, Shader::Spatial::BLEND_MODE_MUL);
			a.render_mode_values["depth_draw_opaque"] = Pair<int *, int>(&sp.depth_draw_mode, Shader::Spatial::DEPTH_DRAW_OPAQUE);
			a.render_mode_values["depth_draw_always"] = Pair<int *, int>(&sp.depth_draw_mode, Shader::Spatial::DEPTH_DRAW_ALWAYS);
			a.render_mode_values["depth_draw_never"] = Pair<int *, int>(&sp.depth_draw_mode, Shader::Spatial::DEPTH_DRAW_NEVER);
			a.render_mode_values["depth_draw_alpha_prepass"] = Pair<int *, int>(&sp.depth_draw_mode, Shader::Spatial::DEPTH_DRAW_ALPHA_PREPASS);
			a.render_mode_values["cull_front"] = Pair<int *, int>(&sp.cull_mode, Shader::Spatial::CULL_MODE_FRONT);
			a.render_mode_values["cull_back"] = Pair<int *, int>(&sp.cull_mode, Shader::Spatial::CULL_MODE_BACK);
			a.render_mode_values["cull_disabled"] = Pair<int *, int>(&sp.cull_mode, Shader::Spatial::CULL_MODE_DISABLED);
			a.render_mode_flags["unshaded"] = &sp.unshaded;
			a.render_mode_flags["depth_test_disable"] = &sp.no_depth_test;
			a.render_mode_flags["vertex_lighting"] = &sp.uses_vertex_lighting;
			a.render_mode_flags["world_vertex_coords"] = &sp.uses_world_coordinates;
			a.usage_flags["ALPHA"] = &sp.uses_alpha;
			a.usage_flags["ALPHA_SCISSOR"] = &sp.uses_alpha_scissor;
			a.usage_flags["SSS_STRENGTH"] = &sp.uses_sss;
			a.usage_flags["DISCARD"] = &sp.uses_discard;
			a.usage_flags["SCREEN_TEXTURE"] = &sp.uses_screen_texture;
			a.usage_flags["DEPTH_TEXTURE"] = &sp.uses_depth_texture;
			a.usage_flags["TIME"] = &sp.uses_time;
			// Write flags respond to assignment, not to reading. Either matrix raises the same
			// flag, while a written VERTEX sets uses_vertex, which _update_material needs to judge
			// whether the shape moves over time.
			a.write_flags["MODELVIEW_MATRIX"] = &sp.writes_modelview_or_projection;
			a.write_flags["PROJECTION_MATRIX"] = &sp.writes_modelview_or_projection;
			a.write_flags["VERTEX"] = &sp.uses_vertex;
			a.uniforms = &p_shader->uniforms;
			actions = &a;
		} break;

		default: {
			return;
		}
	}

	ShaderCompilerGLES2::GeneratedCode gen_code;
	// Fills three places at once: the generated source in gen_code, the mode fields through
	// actions, and the uniforms map through a.uniforms. The calls after the check rely on all
	// three.
	Error err = shaders.compiler.compile(p_shader->mode, p_shader->code, actions, p_shader->path, gen_code);
	FAIL_IF(err != OK);

	p_shader->shader->set_custom_shader_code(p_shader->custom_code_id, gen_code.vertex, gen_code.vertex_global, gen_code.fragment, gen_code.light, gen_code.fragment_global, gen_code.uniforms, gen_code.texture_uniforms, gen_code.custom_defines);
	// Becomes the length of each material's texture array; a uniform's texture_order is the index
	// into it.
	p_shader->texture_count = gen_code.texture_uniforms.size();
	p_shader->texture_hints = gen_code.texture_hints;
	p_shader->uses_vertex_time = gen_code.uses_vertex_time;
	p_shader->uses_fragment_time = gen_code.uses_fragment_time;

	// Only translated here: the program of each conditional set is linked by
	// the draw that first binds it (the program cache keys by set), so a
	// shader that is made but never drawn, such as a 2D game's default 3D
	// materials, costs no driver compilation at start-up.

	if (p_shader->mode == DodazoRuzudu::SHADER_SPATIAL) {
		// Both checks only report, once each; the shader is still marked valid and goes on to be
		// used.
		if (p_shader->spatial.uses_screen_texture && p_shader->spatial.uses_depth_texture) {
			REPORT_ERROR_ONCE("Using both SCREEN_TEXTURE and DEPTH_TEXTURE is not supported in GLES2");
		}
		if (p_shader->spatial.uses_depth_texture && !config.has_depth_textures) {
			REPORT_ERROR_ONCE("Using DEPTH_TEXTURE is not permitted on this hardware, operation will fail.");
		}
	}

	// Materials hold shadow, animation and texture data derived from this shader, so each one
	// using it must be worked out again. When _update_material itself called this method, its
	// material was already unlinked and is queued once more here; the next round finds the shader
	// up to date, so this does not repeat endlessly.
	for (SelfList<Material> *e = p_shader->materials.first(); e; e = e->next()) {
		_material_make_dirty(e->self());
	}

	// Reached only after a complete translation. The version rises with each success, so a changed
	// number means the code was translated again.
	p_shader->valid = true;
	p_shader->version++;
}

// Takes the head anew each time rather than stepping along the list, because _update_shader
// unlinks the element it is given.
void RasterizerStorageGLES2::update_dirty_shaders() {
	while (_shader_dirty_list.first()) {
		_update_shader(_shader_dirty_list.first()->self());
	}
}

// Appends one property per uniform, plain values first and textures after them. The caller's list
// is added to, not cleared.
void RasterizerStorageGLES2::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const {
	Shader *shader = _shader(p_shader);
	FAIL_IF(!shader);

	// The uniforms map is filled by translation, so pending code must be translated before it is
	// read. The cast is needed because this getter is const while the update changes the storage.
	if (shader->dirty_list.in_list()) {
		const_cast<RasterizerStorageGLES2 *>(this)->_update_shader(shader);
	}

	// A map sorted by position turns the name-ordered uniforms into declaration order. Textures
	// count in their own sequence from zero, so 100000 is added to keep them from colliding with
	// plain uniforms: order 0 stays 0, while texture_order 0 becomes 100000 and is listed later.
	Map<int, StringName> order;
	for (Map<StringName, ShaderLanguage::ShaderNode::Uniform>::Element *e = shader->uniforms.front(); e; e = e->next()) {
		if (e->get().texture_order >= 0) {
			order[e->get().texture_order + 100000] = e->key();
		} else {
			order[e->get().order] = e->key();
		}
	}

	for (Map<int, StringName>::Element *e = order.front(); e; e = e->next()) {
		const ShaderLanguage::ShaderNode::Uniform &u = shader->uniforms[e->get()];
		PropertyInfo pi;
		pi.name = e->get();
		switch (u.type) {
			case ShaderLanguage::TYPE_VOID:
				pi.type = Variant::NIL;
				break;
			case ShaderLanguage::TYPE_BOOL:
				pi.type = Variant::BOOL;
				break;
			case ShaderLanguage::TYPE_BVEC2:
				// Boolean vectors are exposed as one integer with a named flag per component.
				pi.type = Variant::INT;
				pi.hint = PROPERTY_HINT_FLAGS;
				pi.hint_string = "x,y";
				break;
			case ShaderLanguage::TYPE_BVEC3:
				pi.type = Variant::INT;
				pi.hint = PROPERTY_HINT_FLAGS;
				pi.hint_string = "x,y,z";
				break;
			case ShaderLanguage::TYPE_BVEC4:
				pi.type = Variant::INT;
				pi.hint = PROPERTY_HINT_FLAGS;
				pi.hint_string = "x,y,z,w";
				break;
			case ShaderLanguage::TYPE_UINT:
			case ShaderLanguage::TYPE_INT:
				pi.type = Variant::INT;
				if (u.hint == ShaderLanguage::ShaderNode::Uniform::HINT_RANGE) {
					pi.hint = PROPERTY_HINT_RANGE;
					// An integer range passes on only its two limits; the float case below adds a
					// third value from hint_range.
					pi.hint_string = rtos(u.hint_range[0]) + "," + rtos(u.hint_range[1]);
				}
				break;
			case ShaderLanguage::TYPE_IVEC2:
			case ShaderLanguage::TYPE_IVEC3:
			case ShaderLanguage::TYPE_IVEC4:
			case ShaderLanguage::TYPE_UVEC2:
			case ShaderLanguage::TYPE_UVEC3:
			case ShaderLanguage::TYPE_UVEC4:
				pi.type = Variant::POOL_INT_ARRAY;
				break;
			case ShaderLanguage::TYPE_FLOAT:
				pi.type = Variant::REAL;
				if (u.hint == ShaderLanguage::ShaderNode::Uniform::HINT_RANGE) {
					pi.hint = PROPERTY_HINT_RANGE;
					pi.hint_string = rtos(u.hint_range[0]) + "," + rtos(u.hint_range[1]) + "," + rtos(u.hint_range[2]);
				}
				break;
			case ShaderLanguage::TYPE_VEC2:
				pi.type = Variant::VECTOR2;
				break;
			case ShaderLanguage::TYPE_VEC3:
				pi.type = Variant::VECTOR3;
				break;
			case ShaderLanguage::TYPE_VEC4:
				// Four floats are ambiguous on their own; only the colour hint makes them a COLOR,
				// otherwise they travel as a PLANE.
				pi.type = u.hint == ShaderLanguage::ShaderNode::Uniform::HINT_COLOR ? Variant::COLOR : Variant::PLANE;
				break;
			case ShaderLanguage::TYPE_MAT2:
				pi.type = Variant::TRANSFORM2D;
				break;
			case ShaderLanguage::TYPE_MAT3:
				pi.type = Variant::BASIS;
				break;
			case ShaderLanguage::TYPE_MAT4:
				pi.type = Variant::TRANSFORM;
				break;
			case ShaderLanguage::TYPE_SAMPLER2D:
			case ShaderLanguage::TYPE_ISAMPLER2D:
			case ShaderLanguage::TYPE_USAMPLER2D:
				pi.type = Variant::OBJECT;
				pi.hint = PROPERTY_HINT_RESOURCE_TYPE;
				pi.hint_string = "Texture";
				break;
			case ShaderLanguage::TYPE_SAMPLERCUBE:
				pi.type = Variant::OBJECT;
				pi.hint = PROPERTY_HINT_RESOURCE_TYPE;
				pi.hint_string = "CubeMap";
				break;
			default:
				pi.type = Variant::NIL;
				break;
		}
		p_param_list->push_back(pi);
	}
}

// An invalid RID removes the default, while a valid one must belong to a texture of this storage.
// Marking the shader dirty is what carries the change to materials: a successful translation
// queues them, and _update_material then looks the defaults up again.
void RasterizerStorageGLES2::shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) {
	Shader *shader = _shader(p_shader);
	FAIL_IF(!shader);
	FAIL_IF(p_texture.is_valid() && !texture_owner.owns(p_texture));

	if (p_texture.is_valid()) {
		shader->default_textures[p_name] = p_texture;
	} else {
		shader->default_textures.erase(p_name);
	}
	_shader_make_dirty(shader);
}

RID RasterizerStorageGLES2::shader_get_default_texture_param(RID p_shader, const StringName &p_name) const {
	Shader *shader = _shader(p_shader);
	FAIL_IF_V(!shader, RID());
	const Map<StringName, RID>::Element *e = shader->default_textures.find(p_name);
	return e ? e->get() : RID();
}

/* Materials */

RID RasterizerStorageGLES2::material_create() {
	Material *material = memnew(Material);
	RID rid = material_owner.make_rid(material);
	return rid;
}

// Same scheme as for shaders: the embedded node may be linked once, and repeated parameter changes
// collapse into one update.
void RasterizerStorageGLES2::_material_make_dirty(Material *p_material) {
	if (p_material->dirty_list.in_list()) {
		return;
	}
	_material_dirty_list.add(&p_material->dirty_list);
}

// Moves the material between the shaders' lists of users. Those lists are how _update_shader finds
// the materials to refresh, so pointer and membership must change together. A RID that resolves to
// no shader leaves the material without one.
void RasterizerStorageGLES2::material_set_shader(RID p_material, RID p_shader) {
	Material *material = _material(p_material);
	FAIL_IF(!material);

	Shader *shader = _shader(p_shader);
	if (material->shader) {
		// Must come before the pointer is overwritten, since the node has to be unlinked from the
		// list that holds it.
		material->shader->materials.remove(&material->list);
	}
	material->shader = shader;
	if (shader) {
		shader->materials.add(&material->list);
	}
	_material_make_dirty(material);
}

RID RasterizerStorageGLES2::material_get_shader(RID p_material) const {
	Material *material = _material(p_material);
	FAIL_IF_V(!material, RID());
	return material->shader ? material->shader->self : RID();
}

void RasterizerStorageGLES2::material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {
	Material *material = _material(p_material);
	FAIL_IF(!material);

	// Setting nil erases the override, so material_get_param falls back to the default declared in
	// the shader.
	if (p_value.get_type() == Variant::NIL) {
		material->params.erase(p_param);
	} else {
		material->params[p_param] = p_value;
	}
	_material_make_dirty(material);
}

Variant RasterizerStorageGLES2::material_get_param(RID p_material, const StringName &p_param) const {
	Material *material = _material(p_material);
	FAIL_IF_V(!material, RID());
	const Map<StringName, Variant>::Element *e = material->params.find(p_param);
	if (e) {
		return e->get();
	}
	return material_get_param_default(p_material, p_param);
}

// Converts the default from the shader's uniforms as last translated; unlike
// shader_get_param_list, it does not translate pending code first. Nil comes back when there is no
// shader or no such uniform.
Variant RasterizerStorageGLES2::material_get_param_default(RID p_material, const StringName &p_param) const {
	Material *material = _material(p_material);
	FAIL_IF_V(!material, Variant());
	if (material->shader) {
		const Map<StringName, ShaderLanguage::ShaderNode::Uniform>::Element *e = material->shader->uniforms.find(p_param);
		if (e) {
			return ShaderLanguage::constant_value_to_variant(e->get().default_value, e->get().type, e->get().hint);
		}
	}
	return Variant();
}

void RasterizerStorageGLES2::material_set_line_width(RID p_material, float p_width) {
	Material *material = _material(p_material);
	FAIL_IF(!material);
	// Not marked dirty, because nothing that _update_material derives depends on the width. The
	// same holds for the render priority and the next pass.
	material->line_width = p_width;
}

void RasterizerStorageGLES2::material_set_next_pass(RID p_material, RID p_next_material) {
	Material *material = _material(p_material);
	FAIL_IF(!material);

	// A chain that leads back to this material would make every walk over
	// the passes endless.
	RID pass = p_next_material;
	// Follows the chain from the proposed pass before anything is stored, so a refusal leaves the
	// old link in place. If A already leads to B, giving B the next pass A visits A, then B, and
	// fails on B. An invalid RID skips the loop and clears the link, and a pass that no longer
	// resolves ends the walk.
	for (int i = 0; pass.is_valid() && i <= MATERIAL_NEXT_PASS_MAX; i++) {
		FAIL_IF(pass == p_material);
		Material *next = _material(pass);
		pass = next ? next->next_pass : RID();
	}
	FAIL_IF(pass.is_valid());

	material->next_pass = p_next_material;
}

void RasterizerStorageGLES2::material_set_render_priority(RID p_material, int priority) {
	// Both limits are themselves allowed values.
	FAIL_IF(priority < DodazoRuzudu::MATERIAL_RENDER_PRIORITY_MIN);
	FAIL_IF(priority > DodazoRuzudu::MATERIAL_RENDER_PRIORITY_MAX);
	Material *material = _material(p_material);
	FAIL_IF(!material);
	material->render_priority = priority;
}

// True if this material or any later pass is animated. The cached answer is trustworthy only after
// a pending update has run, so that comes first. The recursion ends because material_set_next_pass
// refuses loops, and it stops early at the first animated pass.
bool RasterizerStorageGLES2::material_is_animated(RID p_material) {
	Material *material = _material(p_material);
	FAIL_IF_V(!material, false);
	if (material->dirty_list.in_list()) {
		_update_material(material);
	}
	bool animated = material->is_animated_cache;
	if (!animated && material->next_pass.is_valid()) {
		animated = material_is_animated(material->next_pass);
	}
	return animated;
}

// Walks the passes like material_is_animated: one pass that casts a shadow is enough for the whole
// chain.
bool RasterizerStorageGLES2::material_casts_shadows(RID p_material) {
	Material *material = _material(p_material);
	FAIL_IF_V(!material, false);
	if (material->dirty_list.in_list()) {
		_update_material(material);
	}
	bool casts_shadows = material->can_cast_shadow_cache;
	if (!casts_shadows && material->next_pass.is_valid()) {
		casts_shadows = material_casts_shadows(material->next_pass);
	}
	return casts_shadows;
}

// Counts uses per instance, since one instance may hold the same material more than once. Added
// twice, it has count 2; the first removal leaves 1 and it is still notified of changes, the
// second erases it. Each add therefore needs exactly one matching remove.
void RasterizerStorageGLES2::material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
	Material *material = _material(p_material);
	FAIL_IF(!material);
	Map<RasterizerScene::InstanceBase *, int>::Element *E = material->instance_owners.find(p_instance);
	if (E) {
		E->get()++;
	} else {
		material->instance_owners[p_instance] = 1;
	}
}

void RasterizerStorageGLES2::material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
	Material *material = _material(p_material);
	FAIL_IF(!material);
	Map<RasterizerScene::InstanceBase *, int>::Element *E = material->instance_owners.find(p_instance);
	FAIL_IF(!E);
	E->get()--;
	if (E->get() == 0) {
		material->instance_owners.erase(E);
	}
}

// Recomputes what the material derives from its shader and parameters: the shadow and animation
// caches, then the texture slots. The material must be in the dirty list when this is called.
void RasterizerStorageGLES2::_update_material(Material *p_material) {
	_material_dirty_list.remove(&p_material->dirty_list);

	// The settings, uniforms and texture count read below come from translation, so a pending
	// shader has to be brought up to date first.
	if (p_material->shader && p_material->shader->dirty_list.in_list()) {
		_update_shader(p_material->shader);
	}

	// With an invalid shader the caches and texture slots keep the values of the last successful
	// update.
	if (p_material->shader && !p_material->shader->valid) {
		return;
	}

	if (p_material->shader && p_material->shader->mode == DodazoRuzudu::SHADER_SPATIAL) {
		const Shader::Spatial &sp = p_material->shader->spatial;
		// Shadows need mix blending and either no alpha or an alpha prepass. Mix with ALPHA used
		// and depth_draw_opaque gives false, the same with depth_draw_alpha_prepass gives true,
		// and blend_add gives false in any case.
		const bool can_cast_shadow = sp.blend_mode == Shader::Spatial::BLEND_MODE_MIX && (!sp.uses_alpha || sp.depth_draw_mode == Shader::Spatial::DEPTH_DRAW_ALPHA_PREPASS);
		// Time counts only where it can change the outline: through discard in the fragment stage
		// or a written VERTEX in the vertex stage. A shader that merely cycles its colour with
		// TIME is not animated in this sense.
		const bool is_animated = (sp.uses_discard && p_material->shader->uses_fragment_time) || (sp.uses_vertex && p_material->shader->uses_vertex_time);
		// Owners are told only when one of the two answers flips, so ordinary parameter changes do
		// not disturb them. The caches are stored first, so an owner that asks back during the
		// notification gets the new values.
		if (can_cast_shadow != p_material->can_cast_shadow_cache || is_animated != p_material->is_animated_cache) {
			p_material->can_cast_shadow_cache = can_cast_shadow;
			p_material->is_animated_cache = is_animated;
			for (Map<Geometry *, int>::Element *e = p_material->geometry_owners.front(); e; e = e->next()) {
				e->key()->material_changed_notify();
			}
			for (Map<RasterizerScene::InstanceBase *, int>::Element *e = p_material->instance_owners.front(); e; e = e->next()) {
				e->key()->base_changed(false, true);
			}
		}
	}

	if (p_material->shader && p_material->shader->texture_count > 0) {
		FAIL_IF(p_material->textures.resize(p_material->shader->texture_count) != OK);
		for (Map<StringName, ShaderLanguage::ShaderNode::Uniform>::Element *e = p_material->shader->uniforms.front(); e; e = e->next()) {
			const int order = e->get().texture_order;
			// Plain uniforms carry a negative texture_order and have no slot.
			if (order < 0 || order >= p_material->textures.size()) {
				continue;
			}
			// The material's own parameter wins, then the shader's default texture. If neither
			// gives a valid RID, the slot still gets the uniform's name with an invalid RID, so
			// the name stays available to whoever reads the array.
			RID texture;
			const Map<StringName, Variant>::Element *param = p_material->params.find(e->key());
			if (param) {
				texture = param->get();
			}
			if (!texture.is_valid()) {
				const Map<StringName, RID>::Element *default_texture = p_material->shader->default_textures.find(e->key());
				if (default_texture) {
					texture = default_texture->get();
				}
			}
			p_material->textures.set(order, Pair<StringName, RID>(e->key(), texture));
		}
	} else {
		p_material->textures.clear();
	}
}

// Reads the head afresh on each turn, which also picks up materials that a shader translation
// queues while the loop runs. It ends because a requeued material finds its shader already clean.
void RasterizerStorageGLES2::update_dirty_materials() {
	while (_material_dirty_list.first()) {
		_update_material(_material_dirty_list.first()->self());
	}
}
