/*
 * Turns an ogv path into a VideoStreamTheora that is given just that path; the headers are read
 * later, when a playback is instanced.
 */
#include "modules/theora/resource_format_loader_theora.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "modules/theora/video_stream_theora.h"

Ref<Resource> ResourceFormatLoaderTheora::load(const String &p_path, const String &p_original_path, Error *r_error) {
	// Opened only to prove that it can be: a damaged video still loads here, and its playback
	// reports the damage.
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		if (r_error) {
			*r_error = ERR_CANT_OPEN;
		}
		return Ref<Resource>();
	}
	memdelete(f);
	Ref<VideoStreamTheora> stream;
	stream.instance();
	stream->set_file(p_path);
	if (r_error) {
		*r_error = OK;
	}
	return stream;
}

void ResourceFormatLoaderTheora::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("ogv");
}

bool ResourceFormatLoaderTheora::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class(p_type, "VideoStream");
}

String ResourceFormatLoaderTheora::get_resource_type(const String &p_path) const {
	// Lower-casing lets a name such as CLIP.OGV match too.
	if (p_path.get_extension().to_lower() == "ogv") {
		return "VideoStreamTheora";
	}
	return "";
}
