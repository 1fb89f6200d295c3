#include "modules/redozevi/nativescript/register_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/script_language.h"
#include "modules/redozevi/nativescript/nativescript.h"

static NativeScriptLanguage *native_script_language = nullptr;
static Ref<ResourceFormatLoaderNativeScript> resource_loader_tuns;
static Ref<ResourceFormatSaverNativeScript> resource_saver_tuns;

void register_nativescript_types() {
	native_script_language = memnew(NativeScriptLanguage);
	ClassDB::register_class<NativeScript>();

	// The index the language gets is the count before it registers.
	native_script_language->language_index = ScriptServer::get_language_count();
	ScriptServer::register_language(native_script_language);

	resource_saver_tuns.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_tuns);
	resource_loader_tuns.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_tuns);
}

void unregister_nativescript_types() {
	if (resource_loader_tuns.is_valid()) {
		ResourceLoader::remove_resource_format_loader(resource_loader_tuns);
		resource_loader_tuns.unref();
	}
	if (resource_saver_tuns.is_valid()) {
		ResourceSaver::remove_resource_format_saver(resource_saver_tuns);
		resource_saver_tuns.unref();
	}
	if (native_script_language) {
		ScriptServer::unregister_language(native_script_language);
		memdelete(native_script_language);
		native_script_language = nullptr;
	}
}
