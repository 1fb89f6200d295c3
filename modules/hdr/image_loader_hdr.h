#pragma once

#include "core/io/image_loader.h"

// Radiance RGBE pictures ("hdr"), flat or with run-length scanlines, loaded
// as FORMAT_RGBE9995; the force-linear flag converts from sRGB first.
class ImageLoaderHDR : public ImageFormatLoader {
protected:
	Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
};
