#pragma once

#include "core/io/image_loader.h"

// The PNG image loader, in its least form: it claims the "png" extension and
// refuses every file, so that another loader may take it. Decoding joins
// with the image codecs.
class ImageLoaderPNG : public ImageFormatLoader {
protected:
	Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
};
