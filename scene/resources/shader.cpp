/*
 * Passes shader source between files, the Shader resource and the server shader behind its RID.
 * The loader decodes a file and hands the text to set_code, which picks the mode and sends the
 * code on; the saver reads it back through get_code and writes it out. get_code, get_param_list
 * and get_rid call _update_shader first, so a generated shader is current before it is used. Each
 * server call is made only when DodazoRuzudu exists.
 */
#include "scene/resources/shader.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/ustring.h"
#include "scene/resources/texture.h"
#include "servers/visual/shader_language.h"
#include "servers/visual_server.h"

// The mode is read from the text itself and set even without a server. A type that is neither
// canvas_item nor particles counts as spatial.
void Shader::set_code(const String &p_code) {
	const String type = ShaderLanguage::get_shader_type(p_code);
	if (type == "canvas_item") {
		mode = MODE_CANVAS_ITEM;
	} else if (type == "particles") {
		mode = MODE_PARTICLES;
	} else {
		mode = MODE_SPATIAL;
	}
	if (DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->shader_set_code(shader, p_code);
	}
	// The cached names belong to the old code. remap_param rebuilds them at its next call, so
	// several edits in a row cost one rebuild.
	params_cache_dirty = true;
	emit_changed();
}

void Shader::_apply_path(const String &p_path) {
	// The compiler's reports name the file the code came from.
	if (DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->shader_set_path(shader, p_path);
	}
}

String Shader::get_code() const {
	_update_shader();
	return DodazoRuzudu::get_singleton() ? DodazoRuzudu::get_singleton()->shader_get_code(shader) : String();
}

// Rebuilds the name cache as a side effect, which is why remap_param calls it with a null list. A
// uniform "albedo" is listed as "shader_param/albedo", and the cache leads that name back to
// "albedo".
void Shader::get_param_list(List<PropertyInfo> *p_params) const {
	_update_shader();
	List<PropertyInfo> local;
	if (DodazoRuzudu::get_singleton()) {
		// The server fills a list of its own, since p_params may be null or already hold entries
		// that must not be renamed.
		DodazoRuzudu::get_singleton()->shader_get_param_list(shader, &local);
	}
	// Emptied first, so that uniforms the code no longer has drop out.
	params_cache.clear();
	params_cache_dirty = false;
	for (List<PropertyInfo>::Element *E = local.front(); E; E = E->next()) {
		PropertyInfo pi = E->get();
		if (default_textures.has(pi.name)) {
			continue; // Served by its default texture, not by materials.
		}
		// Taken before the prefix goes on; the server knows the uniform by this bare name.
		const StringName uniform = pi.name;
		pi.name = "shader_param/" + pi.name;
		params_cache[pi.name] = uniform;
		if (p_params) {
			// The listed property is to hold a resource, not a bare server handle.
			if (pi.type == Variant::_RID) {
				pi.type = Variant::OBJECT;
			}
			p_params->push_back(pi);
		}
	}
}

bool Shader::has_param(const StringName &p_param) const {
	return params_cache.has(p_param);
}

// A null texture removes the default: the entry goes and the server gets an empty RID.
void Shader::set_default_texture_param(const StringName &p_param, const Ref<Texture> &p_texture) {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (p_texture.is_valid()) {
		// The reference held here keeps the texture alive while the server shader uses its RID.
		default_textures[p_param] = p_texture;
		if (vs) {
			vs->shader_set_default_texture_param(shader, p_param, p_texture->get_rid());
		}
	} else {
		default_textures.erase(p_param);
		if (vs) {
			vs->shader_set_default_texture_param(shader, p_param, RID());
		}
	}
	emit_changed();
}

Ref<Texture> Shader::get_default_texture_param(const StringName &p_param) const {
	// find() adds nothing for an unknown name, which then gives a null reference.
	const Map<StringName, Ref<Texture>>::Element *E = default_textures.find(p_param);
	return E ? E->get() : Ref<Texture>();
}

void Shader::get_default_texture_param_list(List<StringName> *r_textures) const {
	for (const Map<StringName, Ref<Texture>>::Element *E = default_textures.front(); E; E = E->next()) {
		r_textures->push_back(E->key());
	}
}

RID Shader::get_rid() const {
	_update_shader();
	return shader;
}

void Shader::_bind_methods() {
	ClassDB::bind_method("get_mode", &Shader::get_mode);
	ClassDB::bind_method("set_code", &Shader::set_code);
	ClassDB::bind_method("get_code", &Shader::get_code);
	ClassDB::bind_method("set_default_texture_param", &Shader::set_default_texture_param);
	ClassDB::bind_method("get_default_texture_param", &Shader::get_default_texture_param);
	ClassDB::bind_method("has_param", &Shader::has_param);

	// NOEDITOR keeps the code out of the inspector but still stores it with the resource.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "code", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_code", "get_code");

	BIND_ENUM_CONSTANT(MODE_SPATIAL);
	BIND_ENUM_CONSTANT(MODE_CANVAS_ITEM);
	BIND_ENUM_CONSTANT(MODE_PARTICLES);
}

// Without a rendering server (tools, some tests) a shader holds no code.
Shader::Shader() {
	if (DodazoRuzudu::get_singleton()) {
		shader = DodazoRuzudu::get_singleton()->shader_create();
	}
}

Shader::~Shader() {
	// The RID is empty if no server existed when the shader was made.
	if (DodazoRuzudu::get_singleton() && shader.is_valid()) {
		DodazoRuzudu::get_singleton()->free(shader);
	}
	// Released only after the server shader that was given their RIDs.
	default_textures.clear();
	params_cache.clear();
}

// Shader files.

// The three bytes of a UTF-8 byte-order mark.
static const uint8_t UTF8_BOM[3] = { 0xEF, 0xBB, 0xBF };

Ref<Resource> ResourceFormatLoaderShader::load(const String &p_path, const String &p_original_path, Error *r_error) {
	// Set to a failure first, so each early return below reports one; only the end of the function
	// sets OK.
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Error err = OK;
	FileAccessOwner f(FileAccess::open(p_path, FileAccess::READ, &err));
	if (!f) {
		return Ref<Resource>();
	}
	Vector<uint8_t> buffer;
	FAIL_IF_V(buffer.resize(f->get_len()) != OK, Ref<Resource>());
	// An empty file is not read at all and becomes a shader with empty code.
	const int read = buffer.size() ? f->get_buffer(buffer.ptrw(), buffer.size()) : 0;
	f.reset();
	// A short read counts only the bytes that came, and a negative result counts as none.
	const int len = MAX(read, 0);

	// One byte-order mark is skipped (by the decoder) and the text ends at
	// the first NUL, so nothing past the bytes read is decoded.
	const int from = 0;
	int to = from;
	// For the bytes 61 62 00 63 this stops at 2: "ab" is decoded and the warning is given.
	while (to < len && buffer[to] != 0) {
		to++;
	}
	if (to < len) {
		REPORT_WARNING("Shader file holds a NUL byte; its code ends there: " + p_path);
	}
	String code;
	if (to > from && code.parse_utf8((const char *)buffer.ptr() + from, to - from)) {
		// The decoder's own line says what was wrong; the shader gets no code.
		code = String();
	}

	Ref<Shader> shader;
	shader.instance();
	// Text that could not be decoded still yields a shader, with empty code and the result OK.
	shader->set_code(code);
	if (r_error) {
		*r_error = OK;
	}
	return shader;
}

void ResourceFormatLoaderShader::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("shader");
}

bool ResourceFormatLoaderShader::handles_type(const String &p_type) const {
	return p_type == "Shader";
}

String ResourceFormatLoaderShader::get_resource_type(const String &p_path) const {
	// The case of the extension does not matter: "a.SHADER" is a Shader too.
	return p_path.get_extension().to_lower() == "shader" ? "Shader" : "";
}

Error ResourceFormatSaverShader::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	// A resource of another class becomes a null reference here and is refused.
	Ref<Shader> shader = p_resource;
	FAIL_IF_V(shader.is_null(), ERR_INVALID_PARAMETER);
	const String source = shader->get_code();

	Error err = OK;
	FileAccess *file = FileAccess::open_replacing(p_path, &err);
	if (err) {
		// An error can come together with a file object, which has to be deleted before the
		// return.
		if (file) {
			memdelete(file);
		}
		FAIL_IF_V(err, err);
	}
	// Code that itself begins with U+FEFF gets a mark before it, so that
	// the one the loader skips is not its own.
	if (!source.empty() && source[0] == 0xFEFF) {
		file->store_buffer(UTF8_BOM, 3);
	}
	file->store_string(source);
	// An end-of-file state is no write error. A real one leaves here, before close() puts the new
	// file in place.
	if (file->get_error() != OK && file->get_error() != ERR_FILE_EOF) {
		memdelete(file);
		return ERR_CANT_CREATE;
	}
	// The new file replaces the old one here, or not at all.
	file->close();
	// Asked again after closing, because the close itself can fail.
	err = file->get_error();
	memdelete(file);
	return err == OK || err == ERR_FILE_EOF ? OK : ERR_CANT_CREATE;
}

void ResourceFormatSaverShader::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	const Ref<Shader> shader = p_resource;
	if (shader.is_valid() && shader->is_text_shader()) {
		p_extensions->push_back("shader");
	}
}

bool ResourceFormatSaverShader::recognize(const Ref<Resource> &p_resource) const {
	// Compares the exact class name, so a subclass with a name of its own is not taken.
	return p_resource.is_valid() && p_resource->get_class() == "Shader";
}
