/*
 * Turns a texture file into a StreamTexture and answers which extension and type it handles.
 */
#include "scene/resources/resource_format_loader_stream_texture.h"

#include "scene/resources/texture.h"

Ref<Resource> ResourceFormatLoaderStreamTexture::load(const String &p_path, const String &p_original_path, Error *r_error) {
	Ref<StreamTexture> st;
	st.instance();
	const Error err = st->load(p_path);
	if (r_error) {
		*r_error = err;
	}
	// A texture that failed to load is dropped here: the caller gets an empty reference, and the
	// reason through r_error if it passed one.
	if (err != OK) {
		return RES();
	}
	return st;
}

void ResourceFormatLoaderStreamTexture::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("stex");
}

bool ResourceFormatLoaderStreamTexture::handles_type(const String &p_type) const {
	return p_type == "StreamTexture";
}

String ResourceFormatLoaderStreamTexture::get_resource_type(const String &p_path) const {
	// Judged by the extension alone, in upper or lower case, without opening the file.
	if (p_path.get_extension().to_lower() == "stex") {
		return "StreamTexture";
	}
	return "";
}
