#include "core/io/image_loader.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"

bool ImageFormatLoader::recognize(const String &p_extension) const {
	List<String> extensions;
	get_recognized_extensions(&extensions);
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().nocasecmp_to(p_extension) == 0) {
			return true;
		}
	}
	return false;
}

Vector<ImageFormatLoader *> ImageLoader::loader;

Error ImageLoader::load_image(String p_file, Ref<Image> p_image, FileAccess *p_custom, bool p_force_linear, float p_scale) {
	FAIL_IF_V(p_image.is_null(), ERR_INVALID_PARAMETER);

	FileAccess *f = p_custom;
	if (!f) {
		Error err = OK;
		f = FileAccess::open(p_file, FileAccess::READ, &err);
		if (!f) {
			REPORT_ERROR("Error opening file '" + p_file + "'.");
			return err;
		}
	}

	const String extension = p_file.get_extension();
	Error result = ERR_FILE_UNRECOGNIZED;
	for (int i = 0; i < loader.size(); i++) {
		if (!loader[i]->recognize(extension)) {
			continue;
		}
		result = loader[i]->load_image(p_image, f, p_force_linear, p_scale);
		if (result != OK) {
			REPORT_ERROR("Error loading image: " + p_file);
		}
		if (result != ERR_FILE_UNRECOGNIZED) {
			break;
		}
	}

	if (!p_custom) {
		memdelete(f);
	}
	return result;
}

void ImageLoader::get_recognized_extensions(List<String> *p_extensions) {
	for (int i = 0; i < loader.size(); i++) {
		loader[i]->get_recognized_extensions(p_extensions);
	}
}

bool ImageLoader::recognize(const String &p_extension) {
	for (int i = 0; i < loader.size(); i++) {
		if (loader[i]->recognize(p_extension)) {
			return true;
		}
	}
	return false;
}

void ImageLoader::add_image_format_loader(ImageFormatLoader *p_loader) {
	FAIL_NULL(p_loader);
	loader.push_back(p_loader);
}

void ImageLoader::remove_image_format_loader(ImageFormatLoader *p_loader) {
	loader.erase(p_loader);
}

void ImageLoader::cleanup() {
	loader.clear();
}

void ResourceFormatLoaderImage::_bind_methods() {
}
