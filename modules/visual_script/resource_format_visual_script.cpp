/*
 * Gives visual scripts their own extension, vs, while the text resource format does the actual
 * reading and writing. Loading and the dependency calls are passed to a private
 * ResourceFormatLoaderText made in the constructor; saving goes through a
 * ResourceFormatSaverTextInstance made for each call. The remaining methods tie the extension to
 * the VisualScript class.
 */
#include "modules/visual_script/resource_format_visual_script.h"

#include "core/class_db.h"
#include "modules/visual_script/visual_script.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

ResourceFormatLoaderVisualScript::ResourceFormatLoaderVisualScript() {
	// The text loader names itself the shared one when made; ours is not.
	ResourceFormatLoaderText *shared = ResourceFormatLoaderText::singleton;
	text_loader.instance();
	ResourceFormatLoaderText::singleton = shared;
}

// Defined here, though empty, because the header only forward-declares ResourceFormatLoaderText
// and releasing text_loader needs the complete type.
ResourceFormatLoaderVisualScript::~ResourceFormatLoaderVisualScript() {
}

Ref<ResourceInteractiveLoader> ResourceFormatLoaderVisualScript::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	return text_loader->load_interactive(p_path, p_original_path, r_error);
}

void ResourceFormatLoaderVisualScript::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("vs");
}

// Asks whether VisualScript is p_type or derives from it, so a request for a base such as Resource
// matches as well.
bool ResourceFormatLoaderVisualScript::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class("VisualScript", p_type);
}

String ResourceFormatLoaderVisualScript::get_resource_type(const String &p_path) const {
	// Compared in lower case, so door.VS counts as a visual script too.
	return p_path.get_extension().to_lower() == "vs" ? "VisualScript" : "";
}

void ResourceFormatLoaderVisualScript::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	text_loader->get_dependencies(p_path, p_dependencies, p_add_types);
}

Error ResourceFormatLoaderVisualScript::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	return text_loader->rename_dependencies(p_path, p_map);
}

Error ResourceFormatSaverVisualScript::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	ResourceFormatSaverTextInstance saver;
	return saver.save(p_path, p_resource, p_flags);
}

bool ResourceFormatSaverVisualScript::recognize(const Ref<Resource> &p_resource) const {
	return Object::cast_to<VisualScript>(const_cast<Resource *>(p_resource.ptr())) != nullptr;
}

void ResourceFormatSaverVisualScript::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	if (recognize(p_resource)) {
		p_extensions->push_back("vs");
	}
}
