#pragma once

#include "core/io/resource_loader.h"

// Legacy PVR texture files ("PVR!", a 52-byte header, then the pixel data in
// the format the header names) as image textures. Constructing the loader
// also installs the PVRTC decoder and the PVRTC4 encoder in Image's slots.
class ResourceFormatPVR : public ResourceFormatLoader {
	TDCLASS(ResourceFormatPVR, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;

	ResourceFormatPVR();
};

class Image;

// The slot functions: PVRTC to RGBA8 (base level; a chain is regenerated),
// and any plain image to PVRTC4.
void _pvrtc_decompress(Image *p_img);
void _compress_pvrtc4(Image *p_img);
