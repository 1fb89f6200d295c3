#include "modules/redozevi/pluginscript/register_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/list.h"
#include "modules/redozevi/pluginscript/pluginscript_language.h"
#include "modules/redozevi/pluginscript/pluginscript_loader.h"
#include "modules/redozevi/pluginscript/pluginscript_script.h"
#include "modules/redozevi/redozevi_api.h"

// Every language libraries registered, in their order.
static List<PluginScriptLanguage *> pluginscript_languages;

extern "C" void tandu_pluginscript_register_language(const tandu_pluginscript_language_desc *p_desc) {
	Error err = PluginScriptLanguage::check_language_desc(p_desc);
	if (err != OK) {
		FAIL_NOW();
	}
	PluginScriptLanguage *language = memnew(PluginScriptLanguage(p_desc));
	ScriptServer::register_language(language);
	ResourceLoader::add_resource_format_loader(language->get_resource_loader());
	ResourceSaver::add_resource_format_saver(language->get_resource_saver());
	pluginscript_languages.push_back(language);
}

void register_pluginscript_types() {
	ClassDB::register_class<PluginScript>();
}

void unregister_pluginscript_types() {
	for (List<PluginScriptLanguage *>::Element *E = pluginscript_languages.front(); E; E = E->next()) {
		PluginScriptLanguage *language = E->get();
		ScriptServer::unregister_language(language);
		// The loader and saver refer to the language: they go with it, so
		// no source file is read or written through a deleted language.
		ResourceLoader::remove_resource_format_loader(language->get_resource_loader());
		ResourceSaver::remove_resource_format_saver(language->get_resource_saver());
		memdelete(language);
	}
	pluginscript_languages.clear();
}
