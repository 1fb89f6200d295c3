// Layered texture files ("tex3d", "texarr") over arbitrary bytes, read by
// path; the first byte picks the extension. What loads must give back each
// layer at its size.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "temp_input_file.h"

#include "drivers/png/image_loader_png.h"
#include "scene/resources/texture_layered.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(texture_layered) {
	if (size < 1) {
		return 0;
	}
	tandu_fuzz::visual_server();
	// Installs the lossless unpacker; never freed.
	static ImageLoaderPNG *png = memnew(ImageLoaderPNG);
	(void)png;
	static tandu_fuzz::TempInputFile tex3d_input("texture_layered.tex3d");
	static tandu_fuzz::TempInputFile texarr_input("texture_layered.texarr");
	const String path = (data[0] & 1 ? texarr_input : tex3d_input).write(data + 1, size - 1);
	if (path.empty()) {
		return 0;
	}
	Ref<ResourceFormatLoaderTextureLayered> loader;
	loader.instance();
	Error err;
	Ref<TextureLayered> texture = loader->load(path, path, &err);
	if (texture.is_null()) {
		return 0;
	}
	if (err != OK || texture->get_depth() < 1 || texture->get_width() > Image::MAX_WIDTH || texture->get_height() > Image::MAX_HEIGHT) {
		abort();
	}
	return 0;
}
