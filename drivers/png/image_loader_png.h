#pragma once

#include "core/io/image_loader.h"

#include <png.h>

// The PNG image loader over libpng: files, PNGs held in memory (Image's
// memory loader slot) and the lossless "PNG " blobs textures store. Decodes
// to 8-bit grey, grey with alpha, RGB or RGBA as the file holds them, wider
// samples cut to 8 bits, palettes expanded, low-depth grey scaled to 0-255.
class ImageLoaderPNG : public ImageFormatLoader {
	static Ref<Image> _load_mem_png(const uint8_t *p_png, int p_size);
	static Ref<Image> _lossless_unpack_png(const PoolVector<uint8_t> &p_data);
	static PoolVector<uint8_t> _lossless_pack_png(const Ref<Image> &p_image);

protected:
	Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;

public:
	// Decodes the PNG that p_read_fn reads from p_source into the image, which
	// is only touched on success.
	// p_source_size: the bytes of the whole file, which bound what its
	// header may claim.
	static Error _load_image(void *p_source, png_rw_ptr p_read_fn, uint64_t p_source_size, Ref<Image> p_image);

	// Writes the base level of any image as a PNG stream through p_write_fn
	// (converted and decompressed on a copy when its format is not one a PNG
	// holds).
	static Error _write_image(const Ref<Image> &p_image, void *p_target, png_rw_ptr p_write_fn);

	// Decodes p_size bytes of PNG into the image.
	static Error load_png_from_buffer(Ref<Image> p_image, const uint8_t *p_png, int p_size);

	ImageLoaderPNG();
};
