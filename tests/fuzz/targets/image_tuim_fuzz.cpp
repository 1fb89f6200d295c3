// The engine's image files ("TUIM", an inner extension, then that format)
// over arbitrary bytes, read by path as the resource loader does.
#include "fuzz_target.h"
#include "image_fuzz_util.h"
#include "temp_input_file.h"

TANDU_FUZZ_TARGET(image_tuim) {
	tandu_fuzz::add_image_loaders();
	static tandu_fuzz::TempInputFile input("image_tuim.image");
	const String path = input.write(data, size);
	if (path.empty()) {
		return 0;
	}
	Ref<ResourceFormatLoaderImage> loader;
	loader.instance();
	Error err;
	Ref<Image> image = loader->load(path, path, &err);
	tandu_fuzz::check_image(image);
	return 0;
}
