#include "drivers/png/resource_saver_png.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "drivers/png/image_loader_png.h"

static void _write_png_data(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	FileAccess *f = (FileAccess *)png_get_io_ptr(p_png);
	f->store_buffer(p_data, p_length);
	if (f->get_error() != OK) {
		png_error(p_png, "Write failed");
	}
}

Error ResourceSaverPNG::save_image(const String &p_path, const Ref<Image> &p_img) {
	FAIL_IF_V(p_img.is_null(), ERR_INVALID_PARAMETER);
	Ref<Image> img = p_img->duplicate();
	if (img->is_compressed()) {
		img->decompress();
	}
	FAIL_IF_V(img->is_compressed(), ERR_INVALID_PARAMETER);

	Error err;
	FileAccessOwner f(FileAccess::open_replacing(p_path, &err));
	if (err) {
		FAIL_NOW_V(err);
	}
	const Error write_err = ImageLoaderPNG::_write_image(img, f.get(), _write_png_data);
	if (write_err != OK) {
		// Freed unclosed, the new file goes and the old one stays.
		FAIL_NOW_V(ERR_CANT_OPEN);
	}
	// The new file replaces the old one here, or not at all.
	f->close();
	if (f->get_error() != OK) {
		FAIL_NOW_V(ERR_CANT_OPEN);
	}
	return OK;
}

// Image textures live in the scene layer; they are reached by class name and
// through their script methods so that this driver does not depend on it.
Error ResourceSaverPNG::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	const bool is_image_texture = p_resource.is_valid() && p_resource->is_class("ImageTexture");
	FAIL_IF_V(!is_image_texture, ERR_INVALID_PARAMETER);
	Resource *texture = const_cast<Resource *>(p_resource.ptr());
	const int width = texture->call("get_width");
	const int height = texture->call("get_height");
	FAIL_IF_V(!width || !height, ERR_INVALID_PARAMETER);
	const Ref<Image> image = texture->call("get_data");
	return save_image(p_path, image);
}

bool ResourceSaverPNG::recognize(const Ref<Resource> &p_resource) const {
	return p_resource.is_valid() && p_resource->is_class("ImageTexture");
}

void ResourceSaverPNG::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	if (p_resource.is_valid() && p_resource->is_class("Texture")) {
		p_extensions->push_back("png");
	}
}

ResourceSaverPNG::ResourceSaverPNG() {
	Image::save_png_func = &save_image;
}
