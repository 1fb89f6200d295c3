/*
 * Moves scripts between files and ROVozazu resources. The loader chooses by extension: compiled
 * tokens go through load_byte_code(), which also compiles them, while source text goes through
 * load_source_code() and then reload(). The saver writes back only the source text, then asks the
 * language to reload the saved script if reloading on save is enabled. Neither class keeps state
 * between calls.
 */
#include "modules/rovozazu/resource_format_rovozazu.h"

#include "core/io/stored_resource_check.h"
#include "core/os/file_access.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/rovozazu/rovozazu_parser.h"

Ref<Resource> ResourceFormatLoaderROVozazu::load(const String &p_path, const String &p_original_path, Error *r_error) {
	// The failure code is stored first, so each early return below already carries it; OK replaces
	// it at the end.
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Ref<ROVozazu> script;
	script.instance();
	// The resource path is set before load_byte_code(), because that call compiles as well and
	// hands get_path() to the parser.
	if (p_path.ends_with(".tue") || p_path.ends_with(".tuc")) {
		// Another thread's copy may hold the path: this one then stays uncached.
		script->_set_path_or_holder(p_original_path);
		Error err = script->load_byte_code(p_path);
		FAIL_IF_V(err != OK, Ref<Resource>());
	} else {
		Error err = script->load_source_code(p_path);
		FAIL_IF_V(err != OK, Ref<Resource>());
		script->_set_path_or_holder(p_original_path);
		// A script that fails to compile is still handed out; it refuses to
		// make instances and its errors were reported.
		script->reload();
	}
	if (r_error) {
		*r_error = OK;
	}
	return script;
}

void ResourceFormatLoaderROVozazu::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tu");
	p_extensions->push_back("tuc");
	p_extensions->push_back("tue");
}

bool ResourceFormatLoaderROVozazu::handles_type(const String &p_type) const {
	return p_type == "Script" || p_type == "ROVozazu";
}

// The extension is lower-cased first, so "Door.TUC" is reported as "ROVozazu"; an extension
// outside the three gives an empty string.
String ResourceFormatLoaderROVozazu::get_resource_type(const String &p_path) const {
	String el = p_path.get_extension().to_lower();
	if (el == "tu" || el == "tuc" || el == "tue") {
		return "ROVozazu";
	}
	return "";
}

void ResourceFormatLoaderROVozazu::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	FileAccess *file = FileAccess::open(p_path, FileAccess::READ);
	FAIL_IF(!file);
	String source = file->get_as_utf8_string();
	memdelete(file);
	// An empty file has no dependencies and is not parsed. A parse failure below also leaves the
	// list as it was.
	if (source.empty()) {
		return;
	}
	ROVozazuParser parser;
	if (OK != parser.parse(source, p_path.get_base_dir(), true, p_path, false, nullptr, true)) {
		return;
	}
	for (const List<String>::Element *E = parser.get_dependencies().front(); E; E = E->next()) {
		p_dependencies->push_back(E->get());
	}
}

Error ResourceFormatSaverROVozazu::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	Ref<ROVozazu> sqscr = p_resource;
	FAIL_IF_V(sqscr.is_null(), ERR_INVALID_PARAMETER);
	// An inner class's code is in its enclosing script's source; its own is
	// empty.
	const String inner = StoredResourceCheck::inner_script_text(p_resource);
	if (!inner.empty()) {
		REPORT_ERROR("A script saved to '" + p_path + "' is " + inner + ", which has no source of its own; the file is not saved.");
		return ERR_INVALID_DATA;
	}
	String source = sqscr->get_source_code();
	Error err;
	FileAccess *file = FileAccess::open_replacing(p_path, &err);
	FAIL_IF_V(err, err);
	file->store_string(source);
	// The new file replaces the old one at the close, or not at all.
	file->close();
	// The error is read after the close, since the replacement happens there and may fail there.
	// ERR_FILE_EOF is not counted as a write failure.
	err = file->get_error();
	memdelete(file);
	if (err != OK && err != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}
	// This comes after the write has succeeded, so a failed save triggers no reload.
	if (ScriptServer::is_reload_scripts_on_save_enabled() && ROVozazuLanguage::get_singleton()) {
		ROVozazuLanguage::get_singleton()->reload_tool_script(p_resource, false);
	}
	return OK;
}

bool ResourceFormatSaverROVozazu::recognize(const Ref<Resource> &p_resource) const {
	return Object::cast_to<ROVozazu>(*p_resource) != nullptr;
}

void ResourceFormatSaverROVozazu::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<ROVozazu>(*p_resource)) {
		p_extensions->push_back("tu");
	}
}
