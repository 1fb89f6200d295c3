#pragma once

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/map.h"
#include "core/resource.h"

class Texture;

// A program in the engine's shading language. The code lives only in the
// server shader; the resource keeps the mode its shader-type declaration
// names, the names under which materials show its uniforms, and a default
// texture per uniform.
class Shader : public Resource {
	TDCLASS(Shader, Resource);

public:
	// The server's shader kinds.
	enum Mode : uint32_t {
		MODE_SPATIAL,
		MODE_CANVAS_ITEM,
		MODE_PARTICLES,
		MODE_MAX,
	};

private:
	RID shader;
	Mode mode = MODE_SPATIAL;

	// Material property names ("shader_param/" and the uniform) to the
	// uniform names, as of the last get_param_list.
	mutable bool params_cache_dirty = true;
	mutable Map<StringName, StringName> params_cache;
	Map<StringName, Ref<Texture>> default_textures;

protected:
	static void _bind_methods();
	void _apply_path(const String &p_path) override;

public:
	// A generated shader brings its code up to date here before it is read.
	virtual void _update_shader() const {}
	virtual Mode get_mode() const { return mode; }
	// False for a shader whose code is generated: the text saver leaves it.
	virtual bool is_text_shader() const { return true; }

	void set_code(const String &p_code);
	String get_code() const;

	void get_param_list(List<PropertyInfo> *p_params) const;
	bool has_param(const StringName &p_param) const;

	void set_default_texture_param(const StringName &p_param, const Ref<Texture> &p_texture);
	Ref<Texture> get_default_texture_param(const StringName &p_param) const;
	void get_default_texture_param_list(List<StringName> *r_textures) const;

	// The uniform behind a material property name, or an empty name.
	StringName remap_param(const StringName &p_param) const {
		if (params_cache_dirty) {
			get_param_list(nullptr);
		}
		const Map<StringName, StringName>::Element *E = params_cache.find(p_param);
		return E ? E->get() : StringName();
	}

	RID get_rid() const override;

	Shader();
	~Shader();
};

// Files of the extension "shader": the source in UTF-8, nothing else.
class ResourceFormatLoaderShader : public ResourceFormatLoader {
	TDCLASS(ResourceFormatLoaderShader, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

class ResourceFormatSaverShader : public ResourceFormatSaver {
	TDCLASS(ResourceFormatSaverShader, ResourceFormatSaver);

public:
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;
	bool recognize(const Ref<Resource> &p_resource) const override;
};
