/*
 * Ties a material resource to a server-side material that is created with it and freed with it.
 * The base class keeps the next pass and the render priority and forwards each change to the
 * server. ShaderMaterial adds a shader and turns property names into uniform names; its uniform
 * values are written to and read back from the server. It also follows the shader's "changed"
 * signal, so each connection made in set_shader is undone on the next swap or in the destructor.
 */
#include "scene/resources/material.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/near_name.h"
#include "servers/visual_server.h"

// Longer chains of passes than this are not walked (none can be made: each
// pass is checked as it is set, so chains never loop).
static const int MAX_PASS_CHAIN = 4096;

// Whether p_material is p_pass or comes after it in p_pass's chain.
static bool _pass_chain_reaches(const Ref<Material> &p_pass, const Material *p_material) {
	// The walk starts at p_pass itself. With A followed by B and B by C, giving C the next pass A
	// visits A, B and C, finds C and is refused. A null pass ends the walk at once, so clearing
	// the next pass is allowed.
	Ref<Material> at = p_pass;
	for (int i = 0; at.is_valid() && i < MAX_PASS_CHAIN; i++) {
		if (at.ptr() == p_material) {
			return true;
		}
		at = at->get_next_pass();
	}
	return false;
}

void Material::set_next_pass(const Ref<Material> &p_pass) {
	FAIL_IF(p_pass == this);
	if (next_pass == p_pass) {
		return;
	}
	// This must come before the assignment: it keeps every chain free of loops, which the walk
	// above relies on to reach an end.
	FAIL_IF(_pass_chain_reaches(p_pass, this));
	next_pass = p_pass;
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// An empty RID removes the pass on the server.
		vs->material_set_next_pass(material, next_pass.is_valid() ? next_pass->get_rid() : RID());
	}
}

void Material::set_render_priority(int p_priority) {
	FAIL_IF(p_priority < RENDER_PRIORITY_MIN);
	FAIL_IF(p_priority > RENDER_PRIORITY_MAX);
	render_priority = p_priority;
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		vs->material_set_render_priority(material, p_priority);
	}
}

void Material::_validate_property(PropertyInfo &r_property) const {
	if (!_can_do_next_pass() && r_property.name == "next_pass") {
		// Only the property's listing changes here; a next pass that is already set stays set. For
		// a ShaderMaterial the answer depends on the mode of its current shader.
		r_property.usage = 0;
	}
}

void Material::_bind_methods() {
	ClassDB::bind_method("set_next_pass", &Material::set_next_pass);
	ClassDB::bind_method("get_next_pass", &Material::get_next_pass);
	ClassDB::bind_method("set_render_priority", &Material::set_render_priority);
	ClassDB::bind_method("get_render_priority", &Material::get_render_priority);

	// The hint is built from the same constants that the setter checks, so the two ranges cannot
	// drift apart.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "render_priority", PROPERTY_HINT_RANGE, itos(RENDER_PRIORITY_MIN) + "," + itos(RENDER_PRIORITY_MAX) + ",1"), "set_render_priority", "get_render_priority");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "next_pass", PROPERTY_HINT_RESOURCE_TYPE, "Material"), "set_next_pass", "get_next_pass");

	BIND_CONSTANT(RENDER_PRIORITY_MAX);
	BIND_CONSTANT(RENDER_PRIORITY_MIN);
}

Material::Material() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		material = vs->material_create();
	}
}

Material::~Material() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// The RID is empty when there was no server at construction, and the server may be gone by
	// now.
	if (vs && material.is_valid()) {
		vs->free(material);
	}
}

// Shader material.

StringName ShaderMaterial::_uniform_for(const StringName &p_name) const {
	// The shader's own mapping comes first, the prefixes second: "param/tint" and
	// "shader_param/tint" both fall back to "tint", even if the shader does not list it. Any other
	// unmapped name gives an empty result, which callers take as not theirs. The shader must not
	// be null here.
	StringName pr = shader->remap_param(p_name);
	if (!pr) {
		const String n = p_name;
		if (n.begins_with("param/")) {
			pr = n.substr(6, n.length());
		} else if (n.begins_with("shader_param/")) {
			pr = n.replace_first("shader_param/", "");
		}
	}
	return pr;
}

bool ShaderMaterial::_set(const StringName &p_name, const Variant &p_value) {
	// Without a shader no name is accepted, so the shader has to be set before properties that
	// stand for uniforms.
	if (shader.is_null()) {
		return false;
	}
	const StringName pr = _uniform_for(p_name);
	if (!pr) {
		return false;
	}
	DodazoRuzudu::get_singleton()->material_set_param(material, pr, p_value);
	return true;
}

bool ShaderMaterial::_get(const StringName &p_name, Variant &r_ret) const {
	if (shader.is_null()) {
		return false;
	}
	const StringName pr = _uniform_for(p_name);
	if (!pr) {
		return false;
	}
	r_ret = DodazoRuzudu::get_singleton()->material_get_param(material, pr);
	return true;
}

void ShaderMaterial::_get_property_list(List<PropertyInfo> *p_list) const {
	if (shader.is_valid()) {
		shader->get_param_list(p_list);
	}
}

bool ShaderMaterial::property_can_revert(const String &p_name) {
	if (shader.is_null()) {
		return false;
	}
	// Unlike _set and _get, reverting uses the shader's mapping alone, since a name reached only
	// through its prefix may have no uniform behind it.
	const StringName pr = shader->remap_param(p_name);
	if (!pr) {
		return false;
	}
	const Variant default_value = DodazoRuzudu::get_singleton()->material_get_param_default(material, pr);
	Variant current_value;
	_get(p_name, current_value);
	// A uniform with no default has nothing to revert to. With a default of 1 and a current value
	// of 0.5 this is true; once the value is 1 again it is false.
	return default_value.get_type() != Variant::NIL && default_value != current_value;
}

Variant ShaderMaterial::property_get_revert(const String &p_name) {
	Variant r_ret;
	if (shader.is_valid()) {
		const StringName pr = shader->remap_param(p_name);
		if (pr) {
			r_ret = DodazoRuzudu::get_singleton()->material_get_param_default(material, pr);
		}
	}
	return r_ret;
}

void ShaderMaterial::set_shader(const Ref<Shader> &p_shader) {
	if (shader.is_valid()) {
		// Let go of the old shader before the member is overwritten, or its signal would stay
		// connected. Setting the same shader again thus disconnects and reconnects it, leaving one
		// connection.
		shader->disconnect("changed", this, "_shader_changed");
	}
	shader = p_shader;
	RID rid;
	if (shader.is_valid()) {
		rid = shader->get_rid();
		shader->connect("changed", this, "_shader_changed");
	}
	DodazoRuzudu::get_singleton()->material_set_shader(material, rid);
	emit_changed();
}

// Takes the bare uniform name, such as "tint", with no prefix handling, and works without a shader
// too.
void ShaderMaterial::set_shader_param(const StringName &p_param, const Variant &p_value) {
	DodazoRuzudu::get_singleton()->material_set_param(material, p_param, p_value);
}

Variant ShaderMaterial::get_shader_param(const StringName &p_param) const {
	return DodazoRuzudu::get_singleton()->material_get_param(material, p_param);
}

bool ShaderMaterial::_can_do_next_pass() const {
	return shader.is_valid() && shader->get_mode() == Shader::MODE_SPATIAL;
}

Shader::Mode ShaderMaterial::get_shader_mode() const {
	// With no shader the mode reads as spatial, although _can_do_next_pass answers false in that
	// case.
	return shader.is_valid() ? shader->get_mode() : Shader::MODE_SPATIAL;
}

void ShaderMaterial::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	const String f = p_function.operator String();
	if ((f == "get_shader_param" || f == "set_shader_param") && p_idx == 0 && shader.is_valid()) {
		List<PropertyInfo> pl;
		shader->get_param_list(&pl);
		for (List<PropertyInfo>::Element *E = pl.front(); E; E = E->next()) {
			// Listed names carry the property prefix while the two functions expect bare ones, so
			// "shader_param/tint" is offered as "tint", quotes included.
			r_options->push_back("\"" + E->get().name.replace_first("shader_param/", "") + "\"");
		}
	}
	Material::get_argument_options(p_function, p_idx, r_options);
}

String ShaderMaterial::_describe_unlisted_uniform(const Object *p_object, const StringName &p_property, const Variant &p_value) {
	const ShaderMaterial *material = Object::cast_to<ShaderMaterial>(p_object);
	const String name = p_property;
	if (!material || material->shader.is_null() || !name.begins_with("shader_param/")) {
		// An empty string means there is nothing to report.
		return String();
	}
	List<PropertyInfo> uniforms;
	material->shader->get_param_list(&uniforms);
	// A shader the server lists nothing for (one that failed to compile, or
	// a server that compiles nothing) cannot tell a misspelt name: its
	// compile error is then the one report, not one more per parameter.
	if (uniforms.empty()) {
		return String();
	}
	Vector<String> names;
	for (const List<PropertyInfo>::Element *E = uniforms.front(); E; E = E->next()) {
		if (E->get().name == name) {
			return String();
		}
		// Names are collected with their prefix, as the name looked for has it too, so
		// did_you_mean compares like with like.
		names.push_back(E->get().name);
	}
	const String shader_path = material->shader->get_path();
	// An empty path, or one holding "::", would not point to a shader file, so the message then
	// says only "its shader".
	const String which = shader_path.empty() || shader_path.find("::") != -1 ? String("its shader") : "its shader \"" + shader_path + "\"";
	return "names no uniform of " + which + did_you_mean(name, names) + "; nothing reads the value";
}

void ShaderMaterial::_bind_methods() {
	// The check is registered for the class, not for an object, which is why the function is
	// static and is handed the object to examine.
	Resource::add_named_value_check(get_class_static(), &ShaderMaterial::_describe_unlisted_uniform);
	ClassDB::bind_method("set_shader", &ShaderMaterial::set_shader);
	ClassDB::bind_method("get_shader", &ShaderMaterial::get_shader);
	ClassDB::bind_method("set_shader_param", &ShaderMaterial::set_shader_param);
	ClassDB::bind_method("get_shader_param", &ShaderMaterial::get_shader_param);
	// Must stay bound: set_shader connects the signal to this method by its name.
	ClassDB::bind_method("_shader_changed", &ShaderMaterial::_shader_changed);
	ClassDB::bind_method("property_can_revert", &ShaderMaterial::property_can_revert);
	ClassDB::bind_method("property_get_revert", &ShaderMaterial::property_get_revert);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shader", PROPERTY_HINT_RESOURCE_TYPE, "Shader"), "set_shader", "get_shader");
}

// Runs before the base destructor, so the shader can no longer signal this object when the
// server's material is freed.
ShaderMaterial::~ShaderMaterial() {
	if (shader.is_valid()) {
		shader->disconnect("changed", this, "_shader_changed");
	}
}
