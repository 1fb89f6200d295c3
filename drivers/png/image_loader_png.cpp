#include "drivers/png/image_loader_png.h"

Error ImageLoaderPNG::load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) {
	return ERR_FILE_UNRECOGNIZED;
}

void ImageLoaderPNG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("png");
}
