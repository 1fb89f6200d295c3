#pragma once

#include "core/io/resource_loader.h"

// DirectDraw Surface files as image textures: DXT1/3/5 and RGTC data stay
// compressed, the uncompressed layouts (BGR orders, 16- and 10-bit packings,
// grey) become RGB8, RGBA8, L8 or LA8. Only the fixed 128-byte header is
// read; the extended header of newer files is not.
class ResourceFormatDDS : public ResourceFormatLoader {
	TDCLASS(ResourceFormatDDS, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};
