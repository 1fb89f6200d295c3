/*
 * Loads pictures through a shared list of format loaders, picked by file extension without regard
 * to case. ImageLoader::load_image takes a path or an already open file and offers it to the
 * matching loaders in registration order. ResourceFormatLoaderImage does the same for "image"
 * resources, whose inner extension is stored in the file itself. The checks on ImageFormatLoader
 * compare a picture's claimed sides and data with fixed limits, a project setting and the bytes at
 * hand. Loaders must be registered before the first load, since an empty list recognizes nothing.
 */
#include "core/io/image_loader.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/project_settings.h"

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

// Falls back to the default when there are no project settings or the key is absent. Zero and
// negative values are raised to 1, giving 1048576 bytes; the shortcut in check_decoded_size relies
// on that floor.
uint64_t ImageFormatLoader::get_max_decoded_size() {
	int64_t mb = DEFAULT_MAX_DECODED_SIZE_MB;
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting(MAX_DECODED_SIZE_SETTING)) {
		mb = MAX(int64_t(settings->get(MAX_DECODED_SIZE_SETTING)), int64_t(1));
	}
	return uint64_t(mb) << 20;
}

Error ImageFormatLoader::check_decoded_size(const char *p_kind, int64_t p_width, int64_t p_height, Image::Format p_format) {
	// Must precede the casts below, where a negative side would turn into a huge unsigned number.
	if (p_width < 1 || p_height < 1 || p_width > Image::MAX_WIDTH || p_height > Image::MAX_HEIGHT) {
		REPORT_ERROR(String(p_kind) + " image of " + itos(p_width) + "x" + itos(p_height) + " refused: each side must be 1 to " + itos(Image::MAX_WIDTH) + ".");
		return ERR_FILE_CORRUPT;
	}
	// For example, 2048x2048 at 4 bytes per pixel is 16777216 bytes, or 16 MiB. 512x512 is exactly
	// 1 MiB and still takes the shortcut.
	const uint64_t bytes = uint64_t(p_width) * uint64_t(p_height) * uint64_t(Image::get_format_pixel_size(p_format));
	// The setting is never below 1 MiB: smaller images (icons, every
	// picture of a theme) pass without looking it up.
	if (bytes <= (uint64_t(1) << 20)) {
		return OK;
	}
	const uint64_t limit = get_max_decoded_size();
	if (bytes > limit) {
		// The size is rounded up so that a picture one byte over a 64 MiB limit is reported as 65
		// MiB, not 64.
		REPORT_ERROR(String(p_kind) + " image of " + itos(p_width) + "x" + itos(p_height) + " refused: it would take " + itos(int64_t((bytes + (1 << 20) - 1) >> 20)) + " MiB decoded, more than the " + itos(int64_t(limit >> 20)) + " MiB of \"" + MAX_DECODED_SIZE_SETTING + "\".");
		return ERR_OUT_OF_MEMORY;
	}
	return OK;
}

// p_needed is the caller's lower bound, so equality passes: 500 bytes needed with 500 available is
// accepted, 501 is refused.
Error ImageFormatLoader::check_data_claim(const char *p_kind, int64_t p_width, int64_t p_height, uint64_t p_needed, uint64_t p_available) {
	if (p_needed <= p_available) {
		return OK;
	}
	REPORT_ERROR(String(p_kind) + " image of " + itos(p_width) + "x" + itos(p_height) + " refused: its data take at least " + String::num_uint64(p_needed) + " bytes, but the file holds " + String::num_uint64(p_available) + ".");
	return ERR_FILE_CORRUPT;
}

// Closes the file only on success; after a refusal it is still open. The length is limited before
// the buffer is sized from it.
Error ImageFormatLoader::_read_whole_file(FileAccess *p_fileaccess, PoolVector<uint8_t> &r_bytes) {
	const uint64_t src_image_len = p_fileaccess->get_len();
	FAIL_IF_V(src_image_len == 0, ERR_FILE_CORRUPT);
	FAIL_IF_V(src_image_len > (uint64_t)INT32_MAX, ERR_FILE_CORRUPT);
	FAIL_IF_V(r_bytes.resize(src_image_len) != OK, ERR_OUT_OF_MEMORY);
	{
		PoolVector<uint8_t>::Write w = r_bytes.write();
		p_fileaccess->get_buffer(w.ptr(), src_image_len);
	}
	p_fileaccess->close();
	return OK;
}

Vector<ImageFormatLoader *> ImageLoader::loader;

Error ImageLoader::load_image(String p_file, Ref<Image> p_image, FileAccess *p_custom, bool p_force_linear, float p_scale) {
	FAIL_IF_V(p_image.is_null(), ERR_INVALID_PARAMETER);

	FileAccess *f = p_custom;
	if (!f) {
		Error err = OK;
		f = FileAccess::open(p_file, FileAccess::READ, &err);
		if (!f) {
			REPORT_ERROR("Error opening file: " + p_file);
			return err;
		}
	}

	const String extension = p_file.get_extension();
	// Stays the answer when no loader claims the extension.
	Error result = ERR_FILE_UNRECOGNIZED;
	for (int i = 0; i < loader.size(); i++) {
		if (!loader[i]->recognize(extension)) {
			continue;
		}
		result = loader[i]->load_image(p_image, f, p_force_linear, p_scale);
		// Only this code passes the file on to the next matching loader; any other failure, such
		// as ERR_FILE_CORRUPT, is final.
		if (result != ERR_FILE_UNRECOGNIZED) {
			break;
		}
	}

	// A file handed in stays the caller's to delete, though a loader may have closed it.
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

ImageFormatLoader *ImageLoader::recognize(const String &p_extension) {
	for (int i = 0; i < loader.size(); i++) {
		if (loader[i]->recognize(p_extension)) {
			return loader[i];
		}
	}
	return nullptr;
}

Vector<ImageFormatLoader *> &ImageLoader::get_image_format_loaders() {
	return loader;
}

void ImageLoader::add_image_format_loader(ImageFormatLoader *p_loader) {
	FAIL_NULL(p_loader);
	loader.push_back(p_loader);
}

void ImageLoader::remove_image_format_loader(ImageFormatLoader *p_loader) {
	loader.erase(p_loader);
}

// Drops the pointers without deleting the loaders, which remain their creator's to free.
void ImageLoader::cleanup() {
	loader.clear();
}

void ResourceFormatLoaderImage::_bind_methods() {
}

Ref<Resource> ResourceFormatLoaderImage::load(const String &p_path, const String &p_original_path, Error *r_error) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		if (r_error) {
			*r_error = ERR_CANT_OPEN;
		}
		return Ref<Resource>();
	}

	uint8_t header[4] = { 0, 0, 0, 0 };
	f->get_buffer(header, 4);
	if (header[0] != 'T' || header[1] != 'U' || header[2] != 'I' || header[3] != 'M') {
		memdelete(f);
		if (r_error) {
			*r_error = ERR_FILE_UNRECOGNIZED;
		}
		FAIL_NOW_V(RES());
	}

	// The inner extension's length is checked against the bytes left before
	// any of it is read.
	const uint64_t length_at = f->get_position();
	const uint32_t length = f->get_32();
	String extension;
	// The first test keeps the unsigned subtraction from wrapping when the file ends within the
	// length field. In a 20-byte file the field starts at 4, so at most 12 bytes of text are
	// accepted.
	if (length_at + 4 <= f->get_len() && length <= f->get_len() - length_at - 4) {
		// Goes back because get_pascal_string reads the length field again itself.
		f->seek(length_at);
		extension = f->get_pascal_string();
	} else {
		f->seek(f->get_len());
	}

	for (int i = 0; i < ImageLoader::loader.size(); i++) {
		if (!ImageLoader::loader[i]->recognize(extension)) {
			continue;
		}
		Ref<Image> image;
		image.instance();
		// Unlike ImageLoader::load_image, the first matching loader's result is final, even
		// ERR_FILE_UNRECOGNIZED. It reads from just past the stored extension.
		const Error err = ImageLoader::loader[i]->load_image(image, f, false, 1.0);
		memdelete(f);
		if (r_error) {
			*r_error = err;
		}
		if (err != OK) {
			return Ref<Resource>();
		}
		return image;
	}

	memdelete(f);
	if (r_error) {
		*r_error = ERR_FILE_UNRECOGNIZED;
	}
	FAIL_NOW_V(RES());
}

void ResourceFormatLoaderImage::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("image");
}

bool ResourceFormatLoaderImage::handles_type(const String &p_type) const {
	return p_type == "Image";
}

// Judges by the path alone, without opening the file; the four-byte tag is checked only in load.
String ResourceFormatLoaderImage::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "image" ? "Image" : String();
}
