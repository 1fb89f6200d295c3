/*
 * Turns a path into a VideoStreamWebm that is given only the path, and answers the resource
 * system's questions about extension and type.
 */
#include "modules/webm/resource_format_loader_webm.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "modules/webm/video_stream_webm.h"

Ref<Resource> ResourceFormatLoaderWebm::load(const String &p_path, const String &p_original_path, Error *r_error) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		if (r_error) {
			*r_error = ERR_CANT_OPEN;
		}
		return Ref<Resource>();
	}
	// The file was opened only to learn whether it can be, so a missing one fails here with
	// ERR_CANT_OPEN.
	memdelete(f);
	Ref<VideoStreamWebm> stream;
	stream.instance();
	stream->set_file(p_path);
	if (r_error) {
		*r_error = OK;
	}
	return stream;
}

void ResourceFormatLoaderWebm::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("webm");
}

bool ResourceFormatLoaderWebm::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class(p_type, "VideoStream");
}

String ResourceFormatLoaderWebm::get_resource_type(const String &p_path) const {
	// Lowercasing lets "CLIP.WEBM" match too.
	if (p_path.get_extension().to_lower() == "webm") {
		return "VideoStreamWebm";
	}
	return "";
}
