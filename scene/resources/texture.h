#pragma once

#include "core/image.h"

// An image on the GPU.
// Least form: only the read-back of its pixels that the platform's custom
// cursors use; the texture kinds join with the texture system.
class Texture : public Resource {
	TDCLASS(Texture, Resource);

public:
	virtual Ref<Image> get_data() const = 0;
};

// A texture made from an Image.
// Least form: no rendering-server texture is allocated and nothing is
// uploaded; the image, its size, format and the flags are kept as given.
class ImageTexture : public Texture {
	TDCLASS(ImageTexture, Texture);

public:
	enum {
		FLAG_MIPMAPS = 1,
		FLAG_REPEAT = 2,
		FLAG_FILTER = 4,
		FLAGS_DEFAULT = FLAG_MIPMAPS | FLAG_REPEAT | FLAG_FILTER,
		FLAG_MIRRORED_REPEAT = 32,
	};

private:
	Ref<Image> image;
	int w = 0;
	int h = 0;
	uint32_t flags = FLAGS_DEFAULT;
	Image::Format format = Image::FORMAT_L8;

protected:
	static void _bind_methods();

public:
	void create_from_image(const Ref<Image> &p_image, uint32_t p_flags = FLAGS_DEFAULT);
	int get_width() const { return w; }
	int get_height() const { return h; }
	uint32_t get_flags() const { return flags; }
	Image::Format get_format() const { return format; }
	Ref<Image> get_data() const override { return image; }
};
