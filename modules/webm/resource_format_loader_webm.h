#pragma once

#include "core/io/resource_loader.h"

// Makes a VideoStreamWebm of a "webm" path without reading the file: each
// playback opens it.
class ResourceFormatLoaderWebm : public ResourceFormatLoader {
	TDCLASS(ResourceFormatLoaderWebm, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};
