/*
 * Turns SVG text into an RGBA8 image through librsvg and cairo. Both entry points, one for a
 * string and one for a file, copy the text into a zero-ended byte array and hand it to
 * _create_image, which recolours it if asked, parses it, works out the pixel size, draws on a
 * cairo surface and converts the pixels. The colour pairs are static and shared, so they must be
 * set before a rendering that asks for recolouring. The library is fetched on demand, and without
 * it a rendering returns ERR_UNAVAILABLE.
 */
#include "modules/svg/image_loader_svg.h"

#include "core/color.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/hex_digit.h"
#include "core/os/file_access.h"
#include "drivers/unix/system_library.h"

#include <librsvg/rsvg.h>
#include <string.h>

ImageLoaderSVG::ReplaceColors ImageLoaderSVG::replace_colors;

// Lengths without units are pixels at this density.
static const double SVG_DPI = 96.0;

void ImageLoaderSVG::set_convert_colors(Dictionary *p_replace_color) {
	if (!p_replace_color) {
		replace_colors.match_colors.clear();
		replace_colors.replacement_colors.clear();
		return;
	}
	const Array keys = p_replace_color->keys();
	for (int i = 0; i < keys.size(); i++) {
		const Variant &key = keys[i];
		const Variant value = (*p_replace_color)[key];
		// Both lists grow together, so an index into one fits the other. An entry whose key or
		// value is not a Color is skipped without an error.
		if (key.get_type() == Variant::COLOR && value.get_type() == Variant::COLOR) {
			replace_colors.match_colors.push_back(Color(key).to_abgr32());
			replace_colors.replacement_colors.push_back(Color(value).to_abgr32());
		}
	}
}

// Reads a colour value (#rgb, #rrggbb or rgb(r, g, b)) as a to_abgr32()
// word; false for anything else (names, none, url(...), currentColor).
static bool _parse_color(const String &p_value, uint32_t &r_abgr) {
	const String value = p_value.strip_edges();
	// Only lengths 4 and 7 pass, so forms with alpha digits (#rgba, #rrggbbaa) end in false and
	// the caller leaves them as written.
	if (value.begins_with("#") && (value.length() == 4 || value.length() == 7)) {
		const int digits = value.length() - 1;
		uint32_t word = 0xFF000000;
		for (int i = 0; i < 3; i++) {
			int channel;
			if (digits == 3) {
				const int d = hex_digit_value(value[1 + i]);
				// Times 17 repeats the hex digit: 8 becomes 136, which is 0x88, so #f80 reads like
				// #ff8800.
				channel = d * 17;
				if (d < 0) {
					return false;
				}
			} else {
				const int hi = hex_digit_value(value[1 + i * 2]);
				const int lo = hex_digit_value(value[2 + i * 2]);
				if (hi < 0 || lo < 0) {
					return false;
				}
				channel = hi * 16 + lo;
			}
			// Red lands in the low byte, then green, then blue: #ff8800 gives 0xFF0088FF.
			word |= channel << (8 * i);
		}
		r_abgr = word;
		return true;
	}
	if (value.begins_with("rgb(") && value.ends_with(")")) {
		// Five characters go: the four of "rgb(" and the closing bracket, so "rgb(1,2,3)" leaves
		// "1,2,3".
		const String inner = value.substr(4, value.length() - 5);
		if (inner.get_slice_count(",") != 3 || inner.find("%") != -1) {
			return false;
		}
		uint32_t word = 0xFF000000;
		for (int i = 0; i < 3; i++) {
			// Clamping turns 300 into 255; an unclamped channel would spill into the bits of the
			// next one.
			const int channel = CLAMP(inner.get_slicec(',', i).strip_edges().to_int(), 0, 255);
			word |= channel << (8 * i);
		}
		r_abgr = word;
		return true;
	}
	return false;
}

// The way back from _parse_color, without the alpha byte: 0xFF0088FF gives #ff8800.
static String _abgr_to_hex(uint32_t p_abgr) {
	static const char *digits = "0123456789abcdef";
	char hex[8] = { '#' };
	for (int i = 0; i < 3; i++) {
		const uint8_t c = (p_abgr >> (8 * i)) & 0xFF;
		hex[1 + i * 2] = digits[c >> 4];
		hex[2 + i * 2] = digits[c & 15];
	}
	hex[7] = 0;
	return String(hex);
}

// The hyphen counts as part of a name, which keeps "fill" from matching in fill-opacity and
// "stroke" in stroke-width.
static bool _is_name_char(uint8_t p_c) {
	return (p_c >= 'a' && p_c <= 'z') || (p_c >= 'A' && p_c <= 'Z') || (p_c >= '0' && p_c <= '9') || p_c == '-' || p_c == '_';
}

// Scans bytes rather than a parsed tree and builds a second buffer, since a new value may differ
// in length from the old one (#f00 becomes seven characters). Text outside the matched values is
// copied unchanged.
void ImageLoaderSVG::_convert_colors(Vector<uint8_t> &r_text) {
	static const char *properties[] = { "fill", "stroke", "stop-color" };
	Vector<uint8_t> out;
	const uint8_t *text = r_text.ptr();
	const int len = r_text.size();
	int i = 0;
	while (i < len) {
		// A property name standing alone, then "=" and a quote, or ":".
		int matched = -1;
		if (i == 0 || !_is_name_char(text[i - 1])) {
			for (int p = 0; p < 3; p++) {
				const int plen = strlen(properties[p]);
				if (i + plen <= len && memcmp(text + i, properties[p], plen) == 0 && (i + plen == len || !_is_name_char(text[i + plen]))) {
					matched = plen;
					break;
				}
			}
		}
		if (matched < 0) {
			out.push_back(text[i++]);
			continue;
		}
		int j = i + matched;
		while (j < len && (text[j] == ' ' || text[j] == '\t')) {
			j++;
		}
		int value_start = -1;
		if (j < len && text[j] == '=') {
			j++;
			while (j < len && (text[j] == ' ' || text[j] == '\t')) {
				j++;
			}
			if (j < len && (text[j] == '"' || text[j] == '\'')) {
				value_start = j + 1;
			}
		} else if (j < len && text[j] == ':') {
			value_start = j + 1;
		}
		// Neither a quoted value nor a colon follows, so this is ordinary text. One byte is
		// copied; the rest of the name cannot match, as its letters now have a name character
		// before them.
		if (value_start < 0) {
			out.push_back(text[i++]);
			continue;
		}
		int value_end = value_start;
		// Stopping at semicolons as well as quotes lets style="fill:#f00;stroke:#00f" yield two
		// separate values. The end of the text also ends a value.
		while (value_end < len && text[value_end] != '"' && text[value_end] != '\'' && text[value_end] != ';' && text[value_end] != '<' && text[value_end] != '>') {
			value_end++;
		}
		for (int k = i; k < value_start; k++) {
			out.push_back(text[k]);
		}
		const String value = String::utf8((const char *)text + value_start, value_end - value_start);
		uint32_t color;
		String written = value;
		if (_parse_color(value, color)) {
			bool changed = false;
			for (int p = 0; p < replace_colors.match_colors.size(); p++) {
				// There is no break on a match, so later pairs see the replaced colour: with red
				// to green and then green to blue, red ends up blue.
				if ((color & 0xFFFFFF) == (replace_colors.match_colors[p] & 0xFFFFFF)) {
					color = (color & 0xFF000000) | (replace_colors.replacement_colors[p] & 0xFFFFFF);
					changed = true;
				}
			}
			// A value that matched no pair keeps its own spelling and spaces.
			if (changed) {
				written = _abgr_to_hex(color);
			}
		}
		const CharString utf8 = written.utf8();
		for (int k = 0; k < utf8.length(); k++) {
			out.push_back(utf8[k]);
		}
		// The character that ended the value is not consumed here; the main loop copies it next.
		i = value_end;
	}
	r_text = out;
}

// librsvg, with the cairo and GLib calls a rendering makes, is opened by the
// first drawing loaded (its dependencies are most of a desktop's drawing and
// text stack), and its functions looked up once for every later drawing.
#define SVG_LIBRARY_FUNCTIONS(F)                  \
	F(rsvg_handle_new_from_data)                  \
	F(rsvg_handle_set_dpi)                        \
	F(rsvg_handle_get_intrinsic_size_in_pixels)   \
	F(rsvg_handle_get_intrinsic_dimensions)       \
	F(rsvg_handle_render_document)                \
	F(g_object_unref)                             \
	F(g_error_free)                               \
	F(cairo_image_surface_create)                 \
	F(cairo_surface_status)                       \
	F(cairo_create)                               \
	F(cairo_scale)                                \
	F(cairo_surface_flush)                        \
	F(cairo_image_surface_get_data)               \
	F(cairo_image_surface_get_stride)             \
	F(cairo_destroy)                              \
	F(cairo_surface_destroy)

// The list is expanded twice, once into the function pointers and once into their lookups, so a
// function added to the list gets both. The cairo and GLib names are looked up through the same
// library object as librsvg's.
struct SVGLibrary {
	SVG_LIBRARY_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { SVG_LIBRARY_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

static SystemLibraryFunctions<SVGLibrary> svg_library("librsvg-2.so.2");

// Owns the librsvg handle and the cairo objects of one rendering.
struct SVGRendering {
	// Kept for the destructor, which frees through these pointers, so the library must outlive the
	// rendering.
	const SVGLibrary &svg;
	RsvgHandle *handle = nullptr;
	cairo_surface_t *surface = nullptr;
	cairo_t *cairo = nullptr;
	explicit SVGRendering(const SVGLibrary &p_svg) :
			svg(p_svg) {}
	// Runs on every return after the rendering is declared. Pointers not yet filled are null and
	// skipped, so an early failure frees just what was made.
	~SVGRendering() {
		if (cairo) {
			svg.cairo_destroy(cairo);
		}
		if (surface) {
			svg.cairo_surface_destroy(surface);
		}
		if (handle) {
			svg.g_object_unref(handle);
		}
	}
};

Error ImageLoaderSVG::_create_image(Ref<Image> p_image, const PoolVector<uint8_t> *p_data, float p_scale, bool p_upsample, bool p_convert_colors) {
	PoolVector<uint8_t>::Read src_r = p_data->read();
	int size = p_data->size();
	// The text ends at its terminating zero.
	while (size > 0 && src_r[size - 1] == 0) {
		size--;
	}
	// Recolouring rewrites the text, so it works on a copy and the caller's data stays as it was.
	Vector<uint8_t> text;
	FAIL_IF_V(text.resize(size) != OK, ERR_OUT_OF_MEMORY);
	if (size) {
		memcpy(text.ptrw(), src_r.ptr(), size);
	}
	// gzip-compressed drawings ("svgz" proper) are not decompressed.
	if (size < 1 || (size >= 2 && text[0] == 0x1f && text[1] == 0x8b)) {
		REPORT_ERROR("SVG Corrupted");
		return ERR_FILE_CORRUPT;
	}
	if (p_convert_colors) {
		_convert_colors(text);
	}

	const SVGLibrary *svg = svg_library.get("SVG drawings");
	if (!svg) {
		return ERR_UNAVAILABLE;
	}
	SVGRendering rendering(*svg);
	GError *error = nullptr;
	rendering.handle = svg->rsvg_handle_new_from_data(text.ptr(), text.size(), &error);
	if (!rendering.handle) {
		if (error) {
			svg->g_error_free(error);
		}
		REPORT_ERROR("SVG Corrupted");
		return ERR_FILE_CORRUPT;
	}
	// Must come before the size is asked for, because physical units depend on it: a width of 1in
	// becomes 96 pixels.
	svg->rsvg_handle_set_dpi(rendering.handle, SVG_DPI);

	// The intrinsic size; without a width and a height, the view box's.
	double doc_w = 0, doc_h = 0;
	if (!svg->rsvg_handle_get_intrinsic_size_in_pixels(rendering.handle, &doc_w, &doc_h)) {
		gboolean has_w, has_h, has_viewbox;
		RsvgLength lw, lh;
		RsvgRectangle viewbox;
		svg->rsvg_handle_get_intrinsic_dimensions(rendering.handle, &has_w, &lw, &has_h, &lh, &has_viewbox, &viewbox);
		if (has_viewbox) {
			doc_w = viewbox.width;
			doc_h = viewbox.height;
		}
	}

	const float upscale = p_upsample ? 2.0 : 1.0;
	// A 100 x 50 drawing at scale 1.5 with upsampling is drawn at 300 x 150 and halved to 150 x 75
	// at the end.
	const double w_real = p_scale * doc_w * upscale;
	const double h_real = p_scale * doc_h * upscale;
	// Converting a double beyond the integer's range is undefined, so an oversized value is pinned
	// to one past the limit, which the checks below then reject. Fractions are cut off.
	const int64_t w = w_real > Image::MAX_WIDTH ? Image::MAX_WIDTH + 1 : (int64_t)w_real;
	const int64_t h = h_real > Image::MAX_HEIGHT ? Image::MAX_HEIGHT + 1 : (int64_t)h_real;
	FAIL_IF_V(w > Image::MAX_WIDTH, ERR_PARAMETER_RANGE_ERROR);
	FAIL_IF_V(h > Image::MAX_HEIGHT, ERR_PARAMETER_RANGE_ERROR);
	if (w < 1 || h < 1) {
		// Nothing to draw: creation refuses the size and the image stays.
		p_image->create(w, h, false, Image::FORMAT_RGBA8);
		return OK;
	}
	// A few bytes of text may ask for any size: the drawing surface and the
	// image each take the decoded size.
	const Error limit = ImageFormatLoader::check_decoded_size("SVG", w, h, Image::FORMAT_RGBA8);
	if (limit != OK) {
		return limit;
	}

	rendering.surface = svg->cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
	// Cairo reports failure through the status of the surface it returns, not through a null
	// pointer.
	FAIL_IF_V(svg->cairo_surface_status(rendering.surface) != CAIRO_STATUS_SUCCESS, ERR_OUT_OF_MEMORY);
	rendering.cairo = svg->cairo_create(rendering.surface);
	// The context carries the whole scale, so the viewport below stays in unscaled document units.
	svg->cairo_scale(rendering.cairo, upscale * p_scale, upscale * p_scale);
	RsvgRectangle viewport = { 0, 0, doc_w, doc_h };
	// GLib expects the error pointer to be null on entry. It still is, since a failed parse has
	// already returned.
	if (!svg->rsvg_handle_render_document(rendering.handle, rendering.cairo, &viewport, &error)) {
		if (error) {
			svg->g_error_free(error);
		}
		REPORT_ERROR("SVG Corrupted");
		return ERR_FILE_CORRUPT;
	}
	// Cairo requires a flush before the pixel memory is read directly, or pending drawing might be
	// missing from it.
	svg->cairo_surface_flush(rendering.surface);

	// Cairo's pixels are premultiplied native-endian ARGB words.
	PoolVector<uint8_t> dst_image;
	FAIL_IF_V(dst_image.resize(w * h * 4) != OK, ERR_OUT_OF_MEMORY);
	{
		PoolVector<uint8_t>::Write dw = dst_image.write();
		const unsigned char *pixels = svg->cairo_image_surface_get_data(rendering.surface);
		// Cairo defines the distance between its rows, so source rows are found by stride while
		// the output is packed at w * 4 bytes.
		const int stride = svg->cairo_image_surface_get_stride(rendering.surface);
		for (int y = 0; y < h; y++) {
			const uint32_t *row = (const uint32_t *)(pixels + (size_t)y * stride);
			uint8_t *out = dw.ptr() + (size_t)y * w * 4;
			for (int x = 0; x < w; x++) {
				const uint32_t argb = row[x];
				const uint32_t a = argb >> 24;
				uint32_t r = (argb >> 16) & 0xFF;
				uint32_t g = (argb >> 8) & 0xFF;
				uint32_t b = argb & 0xFF;
				// Undoes the premultiplication, rounding to nearest: red 64 at alpha 128 gives (64
				// * 255 + 64) / 128 = 128. Alpha 0 would divide by zero and alpha 255 needs no
				// change. The cap at 255 covers a channel larger than its alpha.
				if (a != 0 && a != 255) {
					r = MIN(255u, (r * 255 + a / 2) / a);
					g = MIN(255u, (g * 255 + a / 2) / a);
					b = MIN(255u, (b * 255 + a / 2) / a);
				}
				out[x * 4 + 0] = r;
				out[x * 4 + 1] = g;
				out[x * 4 + 2] = b;
				out[x * 4 + 3] = a;
			}
		}
	}
	p_image->create(w, h, false, Image::FORMAT_RGBA8, dst_image);
	if (p_upsample) {
		p_image->shrink_x2();
	}
	return OK;
}

Error ImageLoaderSVG::create_image_from_string(Ref<Image> p_image, const char *p_svg_str, float p_scale, bool p_upsample, bool p_convert_colors) {
	// The string must be non-null and zero-terminated. Its zero is copied too, and _create_image
	// trims it off again.
	const size_t str_len = strlen(p_svg_str);
	PoolVector<uint8_t> src_data;
	FAIL_IF_V(src_data.resize(str_len + 1) != OK, ERR_OUT_OF_MEMORY);
	memcpy(src_data.write().ptr(), p_svg_str, str_len + 1);
	return _create_image(p_image, &src_data, p_scale, p_upsample, p_convert_colors);
}

Error ImageLoaderSVG::load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) {
	const uint64_t size = p_fileaccess->get_len();
	// Leaves room for the added zero: size + 1 still fits a signed 32-bit count.
	FAIL_IF_V(size > (uint64_t)INT32_MAX - 1, ERR_FILE_CORRUPT);
	PoolVector<uint8_t> src_image;
	FAIL_IF_V(src_image.resize(size + 1) != OK, ERR_OUT_OF_MEMORY);
	{
		PoolVector<uint8_t>::Write src_w = src_image.write();
		p_fileaccess->get_buffer(src_w.ptr(), size);
		src_w[size] = '\0';
	}
	return _create_image(p_image, &src_image, p_scale, true, false);
}

void ImageLoaderSVG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("svg");
	p_extensions->push_back("svgz");
}
