#pragma once

#include "core/io/image_loader.h"

// The PNG image loader: files and PNGs held in memory (Image's byte
// constructor), decoded to 8-bit grey, grey with alpha, RGB or RGBA as the
// file holds them, wider samples cut to 8 bits and palettes expanded.
class ImageLoaderPNG : public ImageFormatLoader {
	static Ref<Image> _load_mem_png(const uint8_t *p_png, int p_size);

protected:
	Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;

public:
	// Decodes p_size bytes of PNG into the image.
	static Error load_png_from_buffer(Ref<Image> p_image, const uint8_t *p_png, int p_size);

	ImageLoaderPNG();
};
