// The DDS and PVR texture loaders over arbitrary bytes (the first byte picks
// one), read by path; a loaded image keeps its size invariant and
// decompresses when a decoder for its format exists.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "image_fuzz_util.h"
#include "temp_input_file.h"

#include "modules/dds/texture_loader_dds.h"
#include "modules/pvr/texture_loader_pvr.h"
#include "scene/resources/texture.h"

TANDU_FUZZ_TARGET(image_textures) {
	if (size < 1) {
		return 0;
	}
	tandu_fuzz::add_image_loaders();
	// Image textures keep their pixels in the rendering server.
	tandu_fuzz::visual_server();
	const bool pvr = data[0] & 1;
	static tandu_fuzz::TempInputFile dds_input("image_textures.dds");
	static tandu_fuzz::TempInputFile pvr_input("image_textures.pvr");
	const String path = (pvr ? pvr_input : dds_input).write(data + 1, size - 1);
	if (path.empty()) {
		return 0;
	}
	Ref<ResourceFormatLoader> loader;
	if (pvr) {
		loader = Ref<ResourceFormatLoader>(memnew(ResourceFormatPVR));
	} else {
		loader = Ref<ResourceFormatLoader>(memnew(ResourceFormatDDS));
	}
	Error err;
	Ref<ImageTexture> texture = loader->load(path, path, &err);
	if (texture.is_null()) {
		return 0;
	}
	Ref<Image> image = texture->get_data();
	tandu_fuzz::check_image(image);
	if (image.is_valid() && image->is_compressed()) {
		Ref<Image> copy = image->duplicate();
		if (copy->decompress() == OK) {
			tandu_fuzz::check_image(copy);
		}
	}
	return 0;
}
