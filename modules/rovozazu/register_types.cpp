#include "modules/rovozazu/register_types.h"

#include "core/class_db.h"
#include "core/os/memory.h"
#include "core/script_language.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/rovozazu/rovozazu_native_class.h"

// The compiled scripts, their instances and the loader and saver of .tu, .tuc
// and .tue files join here with the compiler.
static ROVozazuLanguage *script_language_rovozazu = nullptr;

void register_rovozazu_types() {
	ClassDB::register_class<ROVozazuNativeClass>();
	script_language_rovozazu = memnew(ROVozazuLanguage);
	ScriptServer::register_language(script_language_rovozazu);
}

void unregister_rovozazu_types() {
	if (script_language_rovozazu) {
		ScriptServer::unregister_language(script_language_rovozazu);
		memdelete(script_language_rovozazu);
		script_language_rovozazu = nullptr;
	}
}
