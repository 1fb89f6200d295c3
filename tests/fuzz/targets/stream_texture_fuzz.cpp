// Stream texture files ("stex") over arbitrary bytes, read by path as the
// resource loader does; what loads must read back as an image of its size.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "temp_input_file.h"

#include "drivers/png/image_loader_png.h"
#include "scene/resources/resource_format_loader_stream_texture.h"
#include "scene/resources/texture.h"

TANDU_FUZZ_TARGET(stream_texture) {
	tandu_fuzz::visual_server();
	// Installs the lossless unpacker; never freed.
	static ImageLoaderPNG *png = memnew(ImageLoaderPNG);
	(void)png;
	static tandu_fuzz::TempInputFile input("stream_texture.stex");
	const String path = input.write(data, size);
	if (path.empty()) {
		return 0;
	}
	Ref<ResourceFormatLoaderStreamTexture> loader;
	loader.instance();
	Error err;
	Ref<StreamTexture> texture = loader->load(path, path, &err);
	if (texture.is_null()) {
		return 0;
	}
	const Ref<Image> image = texture->get_data();
	if (image.is_null() || image->get_data().size() != Image::get_image_data_size(image->get_width(), image->get_height(), image->get_format(), image->has_mipmaps())) {
		abort();
	}
	// Without a custom size the texture reports the size of its picture.
	const bool custom_size = data[6] || data[7] || data[10] || data[11];
	if (!custom_size && (texture->get_width() != image->get_width() || texture->get_height() != image->get_height())) {
		abort();
	}
	texture->is_pixel_opaque(0, 0);
	return 0;
}
