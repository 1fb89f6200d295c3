#pragma once

#include "core/image.h"
#include "core/io/resource_saver.h"

// Writes image textures, and through Image::save_png any image, as PNG
// files. A save writes a temporary file beside the target and renames it
// over the target only once the whole PNG is written, so a failed save
// leaves an existing file as it was.
class ResourceSaverPNG : public ResourceFormatSaver {
	TDCLASS(ResourceSaverPNG, ResourceFormatSaver);

public:
	static Error save_image(const String &p_path, const Ref<Image> &p_img);

	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;

	ResourceSaverPNG();
};
