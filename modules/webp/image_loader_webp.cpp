#include "modules/webp/image_loader_webp.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "drivers/unix/system_library.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <string.h>

// libwebp is opened by the first WebP image read or written, not at start-up.
// The header's WebPGetFeatures() is an inline call of the internal function
// with the header's ABI version, made below the same way.
#define WEBP_FUNCTIONS(F)          \
	F(WebPGetFeaturesInternal)     \
	F(WebPDecodeRGBAInto)          \
	F(WebPDecodeRGBInto)           \
	F(WebPEncodeRGB)               \
	F(WebPEncodeRGBA)              \
	F(WebPFree)

namespace {

struct WebPFunctions {
	WEBP_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { WEBP_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

SystemLibraryFunctions<WebPFunctions> webp_library("libwebp.so.7");

} // namespace

// Whether the container's sizes fit the bytes there are: the RIFF size and
// that of its first chunk, when it holds the picture itself. libwebp reads
// the picture's size from a few bytes and would take the memory for it
// before finding the rest missing.
static bool _container_fits(const uint8_t *p_buffer, int p_size, const WebPBitstreamFeatures &p_features) {
	if (p_size < 20 || memcmp(p_buffer, "RIFF", 4) != 0) {
		return true; // A bare stream: libwebp checks what it has.
	}
	auto le32 = [](const uint8_t *p) { return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24; };
	uint64_t needed = 8 + le32(p_buffer + 4);
	if (memcmp(p_buffer + 12, "VP8 ", 4) == 0 || memcmp(p_buffer + 12, "VP8L", 4) == 0) {
		needed = MAX(needed, 20 + le32(p_buffer + 16));
	}
	return ImageFormatLoader::check_data_claim("WebP", p_features.width, p_features.height, needed, uint64_t(p_size)) == OK;
}

// Why libwebp could not read a header, in its own status names.
static String _status_text(VP8StatusCode p_status) {
	switch (p_status) {
		case VP8_STATUS_OUT_OF_MEMORY:
			return "out of memory";
		case VP8_STATUS_INVALID_PARAM:
			return "invalid parameter";
		case VP8_STATUS_BITSTREAM_ERROR:
			return "bitstream error";
		case VP8_STATUS_UNSUPPORTED_FEATURE:
			return "unsupported feature";
		case VP8_STATUS_NOT_ENOUGH_DATA:
			return "not enough data";
		default:
			return "status " + itos(p_status);
	}
}

// The stream's features, or the status of libwebp's refusal.
static VP8StatusCode _get_features(const WebPFunctions &p_webp, const uint8_t *p_buffer, int p_size, WebPBitstreamFeatures &r_features) {
	return p_buffer && p_size > 0 ? p_webp.WebPGetFeaturesInternal(p_buffer, p_size, &r_features, WEBP_DECODER_ABI_VERSION) : VP8_STATUS_NOT_ENOUGH_DATA;
}

// What follows the failure's own text when a header cannot be read.
static String _unreadable_header_text(VP8StatusCode p_status) {
	return "WebP image refused: its header cannot be read (" + _status_text(p_status) + ").";
}

// Decodes a stream whose features are known into a fresh array; false when
// libwebp fails or the claimed size is refused before the allocation.
static bool _decode(const WebPFunctions &p_webp, const uint8_t *p_buffer, int p_size, const WebPBitstreamFeatures &p_features, PoolVector<uint8_t> &r_pixels) {
	if (!_container_fits(p_buffer, p_size, p_features) || ImageFormatLoader::check_decoded_size("WebP", p_features.width, p_features.height, p_features.has_alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8) != OK) {
		return false;
	}
	const int channels = p_features.has_alpha ? 4 : 3;
	const int size = p_features.width * p_features.height * channels;
	if (r_pixels.resize(size) != OK) {
		return false;
	}
	PoolVector<uint8_t>::Write w = r_pixels.write();
	if (p_features.has_alpha) {
		return p_webp.WebPDecodeRGBAInto(p_buffer, p_size, w.ptr(), size, 4 * p_features.width) != nullptr;
	}
	return p_webp.WebPDecodeRGBInto(p_buffer, p_size, w.ptr(), size, 3 * p_features.width) != nullptr;
}

Error ImageLoaderWEBP::load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_size) {
	FAIL_NULL_V(p_image, ERR_INVALID_PARAMETER);
	const WebPFunctions *webp = webp_library.get("WebP images");
	if (!webp) {
		return ERR_UNAVAILABLE;
	}
	WebPBitstreamFeatures features;
	const VP8StatusCode status = _get_features(*webp, p_buffer, p_size, features);
	if (status != VP8_STATUS_OK) {
		FAIL_NOW_V_MSG(ERR_FILE_CORRUPT, _unreadable_header_text(status));
	}
	PoolVector<uint8_t> pixels;
	const bool errdec = !_decode(*webp, p_buffer, p_size, features, pixels);
	FAIL_IF_V(errdec, ERR_FILE_CORRUPT);
	p_image->create(features.width, features.height, false, features.has_alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8, pixels);
	return OK;
}

PoolVector<uint8_t> ImageLoaderWEBP::lossy_pack(const Ref<Image> &p_image, float p_quality) {
	FAIL_IF_V(p_image.is_null() || p_image->empty(), PoolVector<uint8_t>());
	const WebPFunctions *webp = webp_library.get("WebP images");
	if (!webp) {
		return PoolVector<uint8_t>();
	}
	Ref<Image> img = p_image->duplicate();
	// Block formats are decompressed first; what cannot be is refused below.
	if (img->is_compressed()) {
		img->decompress();
	}
	if (img->detect_alpha() != Image::ALPHA_NONE) {
		img->convert(Image::FORMAT_RGBA8);
	} else {
		img->convert(Image::FORMAT_RGB8);
	}
	FAIL_IF_V(img->get_format() != Image::FORMAT_RGB8 && img->get_format() != Image::FORMAT_RGBA8, PoolVector<uint8_t>());

	float quality = p_quality * 100.0f;
	if (!(quality >= 0)) {
		quality = 0;
	}
	quality = MIN(quality, 100.0f);

	const int w = img->get_width();
	const int h = img->get_height();
	PoolVector<uint8_t> data = img->get_data();
	uint8_t *dst_buff = nullptr;
	size_t dst_size = 0;
	{
		PoolVector<uint8_t>::Read r = data.read();
		if (img->get_format() == Image::FORMAT_RGB8) {
			dst_size = webp->WebPEncodeRGB(r.ptr(), w, h, 3 * w, quality, &dst_buff);
		} else {
			dst_size = webp->WebPEncodeRGBA(r.ptr(), w, h, 4 * w, quality, &dst_buff);
		}
	}
	if (dst_size == 0) {
		webp->WebPFree(dst_buff);
	}
	FAIL_IF_V(dst_size == 0, PoolVector<uint8_t>());
	PoolVector<uint8_t> dst;
	bool copied = false;
	if (dst.resize(4 + dst_size) == OK) {
		PoolVector<uint8_t>::Write w2 = dst.write();
		uint8_t *out = w2.ptr();
		if (out) {
			memcpy(out, "WEBP", 4);
			memcpy(out + 4, dst_buff, dst_size);
			copied = true;
		}
	}
	webp->WebPFree(dst_buff);
	FAIL_IF_V(!copied, PoolVector<uint8_t>());
	return dst;
}

Ref<Image> ImageLoaderWEBP::lossy_unpack(const PoolVector<uint8_t> &p_buffer) {
	const int size = p_buffer.size() - 4;
	FAIL_IF_V(size <= 0, Ref<Image>());
	PoolVector<uint8_t>::Read r = p_buffer.read();
	FAIL_IF_V(r[0] != 'W' || r[1] != 'E' || r[2] != 'B' || r[3] != 'P', Ref<Image>());
	const WebPFunctions *webp = webp_library.get("WebP images");
	if (!webp) {
		return Ref<Image>();
	}
	WebPBitstreamFeatures features;
	const VP8StatusCode status = _get_features(*webp, &r[4], size, features);
	if (status != VP8_STATUS_OK) {
		FAIL_NOW_V_MSG(Ref<Image>(), _unreadable_header_text(status));
	}
	PoolVector<uint8_t> pixels;
	const bool errdec = !_decode(*webp, &r[4], size, features, pixels);
	FAIL_IF_V(errdec, Ref<Image>());
	Ref<Image> img = memnew(Image(features.width, features.height, false, features.has_alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8, pixels));
	return img;
}

Error ImageLoaderWEBP::load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) {
	PoolVector<uint8_t> src_image;
	const Error err = _read_whole_file(p_fileaccess, src_image);
	if (err != OK) {
		return err;
	}
	PoolVector<uint8_t>::Read r = src_image.read();
	return load_image_from_buffer(p_image.ptr(), r.ptr(), src_image.size());
}

void ImageLoaderWEBP::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("webp");
}

static Ref<Image> _webp_mem_loader_func(const uint8_t *p_webp, int p_size) {
	Ref<Image> img;
	img.instance();
	const Error err = ImageLoaderWEBP::load_image_from_buffer(img.ptr(), p_webp, p_size);
	FAIL_IF_V(err, Ref<Image>());
	return img;
}

ImageLoaderWEBP::ImageLoaderWEBP() {
	Image::_webp_mem_loader_func = _webp_mem_loader_func;
	Image::lossy_packer = lossy_pack;
	Image::lossy_unpacker = lossy_unpack;
}
