#pragma once

// Shared by the image fuzz targets: every image file loader of the build
// in the registry (added once per process), and a look at what loaded.

#include "memory_file.h"

#include <cstdlib>

#include "core/image.h"
#include "core/io/image_loader.h"
#include "drivers/png/image_loader_png.h"
#include "modules/bmp/image_loader_bmp.h"
#include "modules/hdr/image_loader_hdr.h"
#include "modules/jpg/image_loader_jpg.h"
#include "modules/squish/image_decompress_squish.h"
#include "modules/svg/image_loader_svg.h"
#include "modules/tga/image_loader_tga.h"
#include "modules/webp/image_loader_webp.h"

namespace tandu_fuzz {

// The loaders add_image_loaders made, freed at exit.
inline Vector<ImageFormatLoader *> &image_fuzz_loaders() {
	static Vector<ImageFormatLoader *> loaders;
	return loaders;
}

inline void remove_image_loaders() {
	for (int i = 0; i < image_fuzz_loaders().size(); i++) {
		ImageLoader::remove_image_format_loader(image_fuzz_loaders()[i]);
		memdelete(image_fuzz_loaders()[i]);
	}
	image_fuzz_loaders().clear();
}

inline void add_image_loaders() {
	static bool added = false;
	if (added) {
		return;
	}
	added = true;
	Vector<ImageFormatLoader *> &loaders = image_fuzz_loaders();
	loaders.push_back(memnew(ImageLoaderPNG));
	loaders.push_back(memnew(ImageLoaderBMP));
	loaders.push_back(memnew(ImageLoaderHDR));
	loaders.push_back(memnew(ImageLoaderJPG));
	loaders.push_back(memnew(ImageLoaderSVG));
	loaders.push_back(memnew(ImageLoaderTGA));
	loaders.push_back(memnew(ImageLoaderWEBP));
	for (int i = 0; i < loaders.size(); i++) {
		ImageLoader::add_image_format_loader(loaders[i]);
	}
	Image::_image_decompress_bc = image_decompress_squish;
	// Before the static registry goes, which would leave them unreachable
	// for the leak checker.
	atexit(remove_image_loaders);
}

// Every loaded image keeps the size invariant and reads back pixel by pixel.
inline void check_image(Ref<Image> p_image) {
	if (p_image.is_null() || p_image->empty()) {
		return;
	}
	if (p_image->get_data().size() != Image::get_image_data_size(p_image->get_width(), p_image->get_height(), p_image->get_format(), p_image->has_mipmaps())) {
		abort();
	}
	if (!p_image->is_compressed()) {
		p_image->lock();
		p_image->get_pixel(p_image->get_width() - 1, p_image->get_height() - 1);
		p_image->unlock();
	}
}

// Loads the bytes as a file of the given extension through the registry.
inline int load_image_bytes(const char *p_extension, const uint8_t *p_data, size_t p_size) {
	add_image_loaders();
	FuzzMemoryFile file(p_data, p_size);
	Ref<Image> image;
	image.instance();
	if (ImageLoader::load_image(String("input.") + p_extension, image, &file) == OK) {
		check_image(image);
	}
	return 0;
}

} // namespace tandu_fuzz
