// Image bytes, format, size, mipmaps and texture flags from the input,
// through the GLES2 storage's upload (with its conversions and
// decompression) and read-back. A texture that reads back has its allocated
// size; what cannot be uploaded is refused with a report.
#include "fuzz_target.h"
#include "gl_fuzz_context.h"
#include "image_fuzz_util.h"

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(gles2_texture) {
	// width, height, format, mipmaps and type, flags; then the pixel bytes.
	if (size < 5 || !tandu_fuzz::ensure_gl_context()) {
		return 0;
	}
	tandu_fuzz::add_image_loaders();
	static RasterizerStorageGLES2 *storage = nullptr;
	if (!storage) {
		storage = memnew(RasterizerStorageGLES2);
		storage->initialize();
	}

	const int width = 1 + data[0] % 64;
	const int height = 1 + data[1] % 64;
	const Image::Format format = Image::Format(data[2] % Image::FORMAT_MAX);
	const bool mipmaps = data[3] & 1;
	const bool cube = data[3] & 2;
	const bool shrink = data[3] & 4;
	const uint32_t flags = data[4] & 63; // Mipmaps, repeat, filter, anisotropy, linear, mirrored.
	data += 5;
	size -= 5;

	// The image's own bytes, repeated from the input to its exact size.
	PoolVector<uint8_t> bytes;
	if (bytes.resize(Image::get_image_data_size(width, height, format, mipmaps)) != OK) {
		return 0;
	}
	{
		PoolVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < bytes.size(); i++) {
			w[i] = size ? data[i % size] : 0;
		}
	}
	Ref<Image> image = memnew(Image(width, height, mipmaps, format, bytes));

	storage->texture_set_shrink_all_x2_on_set_data(shrink);
	RID texture = storage->texture_create();
	storage->texture_allocate(texture, width, height, 0, format, cube ? DodazoRuzudu::TEXTURE_TYPE_CUBEMAP : DodazoRuzudu::TEXTURE_TYPE_2D, flags | (mipmaps ? DodazoRuzudu::TEXTURE_FLAG_MIPMAPS : 0));
	storage->texture_set_data(texture, image, 0);
	Ref<Image> back = storage->texture_get_data(texture, 0);
	if (back.is_valid() && !cube) {
		const RasterizerStorageGLES2::Texture *record = storage->texture_get(texture);
		if (back->get_width() != record->alloc_width || back->get_height() != record->alloc_height) {
			abort();
		}
	}
	storage->free(texture);
	// The input's image is the caller's: conversion works on a copy.
	if (image->get_format() != format || image->get_width() != width || image->get_height() != height) {
		abort();
	}
	return 0;
}
