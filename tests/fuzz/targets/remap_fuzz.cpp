// The ".remap" side-file reader over arbitrary bytes: the file is placed next
// to a path, and the path is remapped as the loader would; whatever it
// yields must lie in res:// or user://, or be the path itself.
#include "fuzz_target.h"
#include "temp_input_file.h"

#include "core/io/resource_loader.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(remap) {
	static tandu_fuzz::TempInputFile in_file("in.png.remap");
	const String remap_path = in_file.write(data, size);
	if (remap_path.empty()) {
		return 0;
	}
	const String path = remap_path.left(remap_path.length() - 6);
	const String result = ResourceLoader::_path_remap(path);
	if (result != path && !result.begins_with("res://") && !result.begins_with("user://")) {
		abort();
	}
	return 0;
}
