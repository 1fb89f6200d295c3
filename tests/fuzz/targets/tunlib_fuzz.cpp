// Native library descriptions (".tunlib") over arbitrary bytes, read by path
// through their loader; whatever loads is queried and saved again. Nothing is
// ever loaded as code.
#include "fuzz_target.h"
#include "temp_input_file.h"

#include "modules/redozevi/redozevi.h"

TANDU_FUZZ_TARGET(tunlib) {
	static tandu_fuzz::TempInputFile input("input.tunlib");
	static tandu_fuzz::TempInputFile output("output.tunlib");
	const String path = input.write(data, size);
	if (path.empty()) {
		return 0;
	}
	REDozeviLibraryResourceLoader loader;
	Error err = OK;
	Ref<REDozeviLibrary> library = loader.load(path, path, &err);
	if (library.is_null()) {
		abort(); // The loader always gives a description.
	}
	library->get_current_library_path();
	library->get_current_dependencies();
	List<PropertyInfo> properties;
	library->get_property_list(&properties);
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		library->get(E->get().name);
	}
	library->set("entry/Sailfish", "res://lib.so");
	REDozeviLibraryResourceSaver saver;
	const String saved = output.write(nullptr, 0);
	if (!saved.empty()) {
		saver.save(saved, library);
	}
	return 0;
}
