// Native scripts (".tuns") over arbitrary bytes, through their loader; a
// script that loads is asked about its class. No native-script language
// runs here, so a named library is never started.
#include "fuzz_target.h"
#include "scene_types.h"
#include "temp_input_file.h"

#include "core/class_db.h"
#include "modules/redozevi/nativescript/nativescript.h"

TANDU_FUZZ_TARGET(nativescript_text) {
	tandu_fuzz::ensure_scene_types();
	static bool registered = [] {
		if (!ClassDB::class_exists("NativeScript")) {
			ClassDB::register_class<REDozeviLibrary>();
			ClassDB::register_class<NativeScript>();
		}
		return true;
	}();
	(void)registered;
	static tandu_fuzz::TempInputFile input("input.tuns");
	const String path = input.write(data, size);
	if (path.empty()) {
		return 0;
	}
	ResourceFormatLoaderNativeScript loader;
	Error err = OK;
	Ref<NativeScript> script = loader.load(path, path, &err);
	if (script.is_null()) {
		return 0;
	}
	script->get_class_name();
	script->can_instance();
	script->get_instance_base_type();
	List<PropertyInfo> properties;
	script->get_script_property_list(&properties);
	return 0;
}
