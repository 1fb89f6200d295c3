#pragma once

#include "core/pool_vector.h"
#include "core/resource.h"

// Pixels in memory. So far only what the platform needs of it: the size, the
// bytes and the conversion of the common 8-bit formats to RGBA8; the other
// formats, mipmaps, resizing and the codecs join with the image system.
class Image : public Resource {
	TDCLASS(Image, Resource);

public:
	enum Format {
		FORMAT_L8,
		FORMAT_LA8,
		FORMAT_R8,
		FORMAT_RG8,
		FORMAT_RGB8,
		FORMAT_RGBA8,
		FORMAT_MAX_STANDIN,
	};

private:
	int width = 0;
	int height = 0;
	Format format = FORMAT_L8;
	PoolVector<uint8_t> data;

public:
	// Decodes a PNG held in memory; installed by the PNG driver when it is
	// registered, null before.
	static Ref<Image> (*_png_mem_loader_func)(const uint8_t *p_png, int p_size);

	static int get_format_pixel_size(Format p_format);

	// The bytes must hold width × height pixels of the format, row after row.
	void create(int p_width, int p_height, Format p_format, const PoolVector<uint8_t> &p_data);

	int get_width() const { return width; }
	int get_height() const { return height; }
	Format get_format() const { return format; }
	PoolVector<uint8_t> get_data() const { return data; }

	// Converts the pixels in place; between formats this build cannot convert
	// it reports and leaves the image as it is.
	void convert(Format p_new_format);
	// An independent copy.
	Ref<Image> duplicate() const;

	Image() {}
	// The PNG image of p_size bytes at p_png; empty (after a report) when it
	// does not decode or no PNG decoder is registered.
	Image(const uint8_t *p_png, int p_size);
};
