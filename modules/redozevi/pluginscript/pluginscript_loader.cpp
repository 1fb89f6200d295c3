#include "modules/redozevi/pluginscript/pluginscript_loader.h"

#include "core/os/file_access.h"
#include "modules/redozevi/pluginscript/pluginscript_language.h"
#include "modules/redozevi/pluginscript/pluginscript_script.h"

Ref<Resource> ResourceFormatLoaderPluginScript::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Ref<PluginScript> script = Ref<PluginScript>(memnew(PluginScript));
	script->init(_language);

	Error err = script->load_source_code(p_path);
	FAIL_IF_V(err != OK, RES());

	// Another thread's copy may hold the path: this one then stays uncached.
	script->_set_path_or_holder(p_original_path);
	// A script the library does not compile is still handed back, invalid.
	script->reload(false);
	if (r_error) {
		*r_error = OK;
	}
	return script;
}

void ResourceFormatLoaderPluginScript::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back(_language->get_extension());
}

bool ResourceFormatLoaderPluginScript::handles_type(const String &p_type) const {
	return p_type == "Script" || p_type == _language->get_type();
}

String ResourceFormatLoaderPluginScript::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == _language->get_extension() ? _language->get_type() : String();
}

Error ResourceFormatSaverPluginScript::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	Ref<PluginScript> sqscr = Ref<PluginScript>(Object::cast_to<PluginScript>(const_cast<Resource *>(p_resource.ptr())));
	FAIL_IF_V(sqscr.is_null(), ERR_INVALID_PARAMETER);

	String source = sqscr->get_source_code();
	Error err = OK;
	FileAccess *file = FileAccess::open_replacing(p_path, &err);
	FAIL_IF_V(err, err);
	FAIL_NULL_V(file, ERR_CANT_CREATE);
	FileAccessOwner holder(file);

	file->store_string(source);
	// The new file replaces the old one at the close, or not at all.
	file->close();
	if (file->get_error() != OK && file->get_error() != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}
	return OK;
}

bool ResourceFormatSaverPluginScript::recognize(const Ref<Resource> &p_resource) const {
	return Object::cast_to<PluginScript>(p_resource.ptr()) != nullptr;
}

void ResourceFormatSaverPluginScript::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<PluginScript>(p_resource.ptr())) {
		p_extensions->push_back(_language->get_extension());
	}
}
