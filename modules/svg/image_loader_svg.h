#pragma once

#include "core/io/image_loader.h"
#include "core/vector.h"

class Dictionary;

// SVG drawings ("svg", and "svgz" read as plain text) rendered with librsvg
// at 96 dots per inch, at the caller's scale, optionally at twice the size
// and then halved for smoother edges (the file loader always does). Drawings
// are parsed from memory with no base location, so references to other
// files are never read; gzip content is refused.
class ImageLoaderSVG : public ImageFormatLoader {
	// Colour pairs, compared and written in to_abgr32() form (red in the
	// low byte); only red, green and blue take part.
	struct ReplaceColors {
		Vector<uint32_t> match_colors;
		Vector<uint32_t> replacement_colors;
	};
	static ReplaceColors replace_colors;

	// Rewrites the fill, stroke and stop-color values of the text (attributes
	// and style attributes, not style sheets) pair after pair.
	static void _convert_colors(Vector<uint8_t> &r_text);
	static Error _create_image(Ref<Image> p_image, const PoolVector<uint8_t> *p_data, float p_scale, bool p_upsample, bool p_convert_colors);

protected:
	Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;

public:
	// With a dictionary, appends its Color-to-Color pairs; with null,
	// forgets every pair. Pairs apply to the renderings that follow (the
	// file loader does not use them).
	static void set_convert_colors(Dictionary *p_replace_color = nullptr);
	static Error create_image_from_string(Ref<Image> p_image, const char *p_svg_str, float p_scale, bool p_upsample, bool p_convert_colors = false);
};
