#pragma once

#include "core/color.h"
#include "core/resource.h"
#include "scene/resources/shader.h"

// How a surface is drawn: one server material with its render priority and
// an optional material drawn after it. Subclasses pick the shader.
class Material : public Resource {
	TDCLASS(Material, Resource);

	Ref<Material> next_pass;
	int render_priority = 0;

protected:
	// Made with the resource, freed with it.
	RID material;

	static void _bind_methods();
	void _validate_property(PropertyInfo &r_property) const override;
	virtual bool _can_do_next_pass() const { return false; }

public:
	enum {
		RENDER_PRIORITY_MAX = 127,
		RENDER_PRIORITY_MIN = -128,
	};

	// A pass whose chain leads back here is refused: the renderers would
	// walk the loop for ever.
	void set_next_pass(const Ref<Material> &p_pass);
	Ref<Material> get_next_pass() const { return next_pass; }

	void set_render_priority(int p_priority);
	int get_render_priority() const { return render_priority; }

	RID get_rid() const override { return material; }
	String get_base_extension() const override { return "material"; }

	virtual Shader::Mode get_shader_mode() const = 0;

	Material();
	~Material();
};

// A material over a user's shader; each uniform is a "shader_param/"
// property whose value lives in the server material.
class ShaderMaterial : public Material {
	TDCLASS(ShaderMaterial, Material);

	Ref<Shader> shader;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();
	void _shader_changed() {}
	bool _can_do_next_pass() const override;

	// The uniform behind a property name: the shader's own name first, then
	// the two prefixes, so a uniform the shader did not list still reaches
	// the server.
	StringName _uniform_for(const StringName &p_name) const;

	// The loaders' check of a "shader_param/" name the shader lists no
	// uniform for: the material takes it, and nothing reads it.
	static String _describe_unlisted_uniform(const Object *p_object, const StringName &p_property, const Variant &p_value);

public:
	void set_shader(const Ref<Shader> &p_shader);
	Ref<Shader> get_shader() const { return shader; }

	// Whether a uniform's value differs from its shader's default, and that
	// default.
	bool property_can_revert(const String &p_name);
	Variant property_get_revert(const String &p_name);

	void set_shader_param(const StringName &p_param, const Variant &p_value);
	Variant get_shader_param(const StringName &p_param) const;

	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	Shader::Mode get_shader_mode() const override;

	ShaderMaterial() {}
	~ShaderMaterial();
};
