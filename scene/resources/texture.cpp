#include "scene/resources/texture.h"

#include "core/class_db.h"
#include "core/error_macros.h"

void ImageTexture::create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
	FAIL_IF(p_image.is_null());
	flags = p_flags;
	w = p_image->get_width();
	h = p_image->get_height();
	format = p_image->get_format();
	image = p_image;
}

void ImageTexture::_bind_methods() {
	ClassDB::bind_method("create_from_image", &ImageTexture::create_from_image, FLAGS_DEFAULT);
	ClassDB::bind_method("get_width", &ImageTexture::get_width);
	ClassDB::bind_method("get_height", &ImageTexture::get_height);
	ClassDB::bind_method("get_flags", &ImageTexture::get_flags);
	ClassDB::bind_method("get_format", &ImageTexture::get_format);
	ClassDB::bind_method("get_data", &ImageTexture::get_data);
}
