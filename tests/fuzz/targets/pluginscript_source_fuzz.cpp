// Plug-in script source files of any bytes and any claimed length, read by
// path as a script's source and through the language's loader. A file above
// the cap is refused before anything is allocated; bad UTF-8 leaves the
// script as it was; what is read saves back to the same bytes.
#include "fuzz_target.h"
#include "temp_input_file.h"

#include "modules/redozevi/pluginscript/pluginscript_language.h"
#include "modules/redozevi/pluginscript/pluginscript_loader.h"
#include "modules/redozevi/pluginscript/pluginscript_script.h"
#include "modules/redozevi/redozevi_api.h"

#include <cstring>
#include <unistd.h>

namespace {

int source_scripts_alive = 0;

void *s_init() { return nullptr; }
void s_finish(void *) {}
void s_constant(void *, const tandu_string *, const tandu_variant *) {}
// Compiles nothing: every source gives an empty manifest with script data.
tandu_pluginscript_script_manifest s_script_init(void *, const tandu_string *, const tandu_string *p_source, tandu_error *r_error) {
	tandu_pluginscript_script_manifest manifest;
	memset(&manifest, 0, sizeof(manifest));
	manifest.data = &source_scripts_alive;
	source_scripts_alive++;
	new (&redozevi_value<StringName>(&manifest.name)) StringName();
	new (&redozevi_value<StringName>(&manifest.base)) StringName();
	new (&redozevi_value<Dictionary>(&manifest.member_lines)) Dictionary();
	new (&redozevi_value<Array>(&manifest.methods)) Array();
	new (&redozevi_value<Array>(&manifest.signals)) Array();
	new (&redozevi_value<Array>(&manifest.properties)) Array();
	*r_error = 0;
	return manifest;
}
void s_script_finish(void *) { source_scripts_alive--; }
void *s_instance_init(void *, tandu_object *) { return nullptr; }
void s_void(void *) {}
tandu_bool s_set(void *, const tandu_string *, const tandu_variant *) { return 0; }
tandu_bool s_get(void *, const tandu_string *, tandu_variant *) { return 0; }
tandu_variant s_call(void *, const tandu_string_name *, const tandu_variant **, int, tandu_variant_call_error *) {
	return redozevi_result<tandu_variant>(Variant());
}
void s_notification(void *, int) {}

const char *s_extensions[] = { "fz", nullptr };

// A language of its own for each input, never registered with the server.
PluginScriptLanguage *source_language() {
	static tandu_pluginscript_language_desc desc;
	desc.name = "Fuzz";
	desc.type = "Fuzz";
	desc.extension = "fz";
	desc.recognized_extensions = s_extensions;
	desc.init = s_init;
	desc.finish = s_finish;
	desc.add_global_constant = s_constant;
	desc.script_desc.init = s_script_init;
	desc.script_desc.finish = s_script_finish;
	desc.script_desc.instance_desc.init = s_instance_init;
	desc.script_desc.instance_desc.finish = s_void;
	desc.script_desc.instance_desc.set_prop = s_set;
	desc.script_desc.instance_desc.get_prop = s_get;
	desc.script_desc.instance_desc.call_method = s_call;
	desc.script_desc.instance_desc.notification = s_notification;
	if (PluginScriptLanguage::check_language_desc(&desc) != OK) {
		abort();
	}
	return memnew(PluginScriptLanguage(&desc));
}

} // namespace

TANDU_FUZZ_TARGET(pluginscript_source) {
	static tandu_fuzz::TempInputFile input("input.fz");
	static tandu_fuzz::TempInputFile output("output.fz");
	if (size == 0) {
		return 0;
	}
	// The first byte may claim a length beyond what is written (a sparse
	// file), up to past the cap, and past what 32 bits hold.
	const uint8_t claim = data[0];
	const String path = input.write(data + 1, size - 1);
	if (path.empty()) {
		return 0;
	}
	if (claim >= 0xF0) {
		const uint64_t claimed[] = { PluginScript::MAX_SOURCE_SIZE, PluginScript::MAX_SOURCE_SIZE + 1, 0xFFFFFFFFull, 0x100000000ull };
		if (truncate(path.utf8().get_data(), (off_t)claimed[claim % 4]) != 0) {
			return 0;
		}
	}
	PluginScriptLanguage *language = source_language();
	{
		Ref<PluginScript> script = Ref<PluginScript>(static_cast<PluginScript *>(language->create_script()));
		script->set_source_code("before");
		Error err = script->load_source_code(path);
		if (err != OK && script->get_source_code() != "before") {
			abort(); // A failed read changed the script.
		}
		Error load_error = OK;
		Ref<Resource> loaded = language->get_resource_loader()->load(path, path, &load_error);
		if (loaded.is_null() != (load_error != OK)) {
			abort();
		}
		if (loaded.is_valid() && claim < 0xF0) {
			const String saved = output.write(nullptr, 0);
			if (!saved.empty() && language->get_resource_saver()->save(saved, loaded) == OK) {
				// What was read writes back and reads again as the same text.
				Ref<PluginScript> again = Ref<PluginScript>(static_cast<PluginScript *>(language->create_script()));
				if (again->load_source_code(saved) != OK || again->get_source_code() != Object::cast_to<Script>(loaded.ptr())->get_source_code()) {
					abort();
				}
			}
		}
	}
	memdelete(language);
	if (source_scripts_alive != 0) {
		abort(); // A script's data outlived it.
	}
	return 0;
}
