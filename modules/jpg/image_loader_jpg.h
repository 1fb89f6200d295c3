#pragma once

#include "core/io/image_loader.h"

// JPEG files (baseline and progressive) through libjpeg: grey files load as
// FORMAT_L8, colour files as FORMAT_RGB8. Four-component (CMYK) files are
// refused. Also Image's memory loader slot for JPEG bytes.
class ImageLoaderJPG : public ImageFormatLoader {
protected:
	Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;

public:
	// Decodes p_size bytes into the image, which is only touched on success:
	// ERR_CANT_OPEN when the headers do not parse, ERR_FILE_CORRUPT for other
	// failures, component counts other than 1 or 3, and sizes beyond an
	// image's limits.
	static Error load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_size);

	ImageLoaderJPG();
};
