/*
 * Brings up the script language, its classes and its resource loader and saver, and takes them
 * down again. Static handles keep the objects made at registration, so that unregistering hands
 * the same ones back to the servers and skips those that were never made.
 */
#include "modules/rovozazu/register_types.h"

#include "core/class_db.h"
#include "core/connection_loss.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/memory.h"
#include "core/script_language.h"
#include "modules/rovozazu/resource_format_rovozazu.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/rovozazu/rovozazu_native_class.h"
#include "modules/rovozazu/rovozazu_script_key.h"

static ROVozazuLanguage *script_language_tu = nullptr;
static Ref<ResourceFormatLoaderROVozazu> resource_loader_tu;
static Ref<ResourceFormatSaverROVozazu> resource_saver_tu;

void register_rovozazu_types() {
	script_encryption_key_setup();
	ClassDB::register_class<ROVozazu>();
	ClassDB::register_virtual_class<ROVozazuFunctionState>();
	ClassDB::register_virtual_class<ROVozazuNativeClass>();

	script_language_tu = memnew(ROVozazuLanguage);
	ScriptServer::register_language(script_language_tu);
	// The listener is given the address of a field inside the language object, so the language has
	// to be created first.
	ConnectionLoss::listen(&script_language_tu->signal_callback_name, &ROVozazuFunctionState::connection_lost);

	resource_loader_tu.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_tu);
	resource_saver_tu.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_tu);
}

void unregister_rovozazu_types() {
	if (script_language_tu) {
		// Listening ends before the language is deleted, because the address given at registration
		// points into that object.
		ConnectionLoss::stop_listening(&ROVozazuFunctionState::connection_lost);
		ScriptServer::unregister_language(script_language_tu);
		memdelete(script_language_tu);
		script_language_tu = nullptr;
	}
	if (resource_loader_tu.is_valid()) {
		ResourceLoader::remove_resource_format_loader(resource_loader_tu);
		// Drops this handle's reference now instead of leaving it to static destruction at process
		// exit.
		resource_loader_tu.unref();
	}
	if (resource_saver_tu.is_valid()) {
		ResourceSaver::remove_resource_format_saver(resource_saver_tu);
		resource_saver_tu.unref();
	}
}
