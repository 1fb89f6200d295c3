#pragma once

#include "core/io/resource_loader.h"

// Loads ".stex" files as StreamTexture. Apart from the texture classes so
// that the many files drawing textures need not include the loader registry.
class ResourceFormatLoaderStreamTexture : public ResourceFormatLoader {
	TDCLASS(ResourceFormatLoaderStreamTexture, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};
