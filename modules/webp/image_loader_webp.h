#pragma once

#include "core/io/image_loader.h"

// WebP files through libwebp (FORMAT_RGBA8 when the stream declares alpha,
// else FORMAT_RGB8), Image's WebP memory loader slot and the lossy "WEBP"
// blobs textures store.
class ImageLoaderWEBP : public ImageFormatLoader {
protected:
	Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;

public:
	static Error load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_size);
	static PoolVector<uint8_t> lossy_pack(const Ref<Image> &p_image, float p_quality);
	static Ref<Image> lossy_unpack(const PoolVector<uint8_t> &p_buffer);

	ImageLoaderWEBP();
};
