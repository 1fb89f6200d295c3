#include "modules/webm/vpx_decoder.h"

#include "modules/webm/webm_demuxer.h"
#include "modules/webm/webm_frame.h"
#include "core/error_macros.h"
#include "drivers/unix/system_library.h"
#include "scene/resources/video_stream.h"

#include <vpx/vpx_decoder.h>

// The two decoder interfaces, as <vpx/vp8dx.h> declares them. That header's
// control wrappers call vpx_codec_control_, which an unoptimised build emits
// and then cannot link, libvpx being opened only at run time.
extern "C" {
vpx_codec_iface_t *vpx_codec_vp8_dx(void);
vpx_codec_iface_t *vpx_codec_vp9_dx(void);
}

#include <algorithm>

namespace {

// libvpx is opened by the first WebM video decoded, not at start-up. The
// header's vpx_codec_dec_init() is a call of the versioned function with the
// header's ABI version, made below the same way.
#define VPX_FUNCTIONS(F)       \
	F(vpx_codec_vp8_dx)        \
	F(vpx_codec_vp9_dx)        \
	F(vpx_codec_get_caps)      \
	F(vpx_codec_dec_init_ver)  \
	F(vpx_codec_destroy)       \
	F(vpx_codec_decode)        \
	F(vpx_codec_get_frame)     \
	F(vpx_codec_peek_stream_info)

struct VPXFunctions {
	VPX_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { VPX_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

SystemLibraryFunctions<VPXFunctions> vpx_library("libvpx.so.7");

} // namespace

struct VPXDecoder::Context {
	const VPXFunctions *vpx = nullptr;
	vpx_codec_iface_t *interface = nullptr;
	vpx_codec_ctx_t codec;
	vpx_codec_iter_t iterator = nullptr;
	bool refusal_reported = false;
};

VPXDecoder::VPXDecoder(const WebMDemuxer &p_demuxer, int p_threads) {
	const WebMDemuxer::VideoCodec kind = p_demuxer.getVideoCodec();
	if (kind != WebMDemuxer::VIDEO_VP8 && kind != WebMDemuxer::VIDEO_VP9) {
		return;
	}
	const VPXFunctions *vpx = vpx_library.get("WebM videos");
	if (!vpx) {
		return;
	}
	vpx_codec_iface_t *interface = kind == WebMDemuxer::VIDEO_VP8 ? vpx->vpx_codec_vp8_dx() : vpx->vpx_codec_vp9_dx();
	vpx_codec_dec_cfg_t config = {};
	config.threads = unsigned(std::min(std::max(p_threads, 1), 8));
	config.w = unsigned(p_demuxer.getWidth());
	config.h = unsigned(p_demuxer.getHeight());
	vpx_codec_flags_t flags = 0;
	if (p_demuxer.getVideoCodec() == WebMDemuxer::VIDEO_VP9 && config.threads > 1 && (vpx->vpx_codec_get_caps(interface) & VPX_CODEC_CAP_FRAME_THREADING)) {
		flags |= VPX_CODEC_USE_FRAME_THREADING;
	}
	Context *made = new Context;
	made->vpx = vpx;
	made->interface = interface;
	if (vpx->vpx_codec_dec_init_ver(&made->codec, interface, &config, flags, VPX_DECODER_ABI_VERSION) != VPX_CODEC_OK) {
		delete made;
		return;
	}
	context = made;
}

VPXDecoder::~VPXDecoder() {
	if (context) {
		context->vpx->vpx_codec_destroy(&context->codec);
		delete context;
	}
}

bool VPXDecoder::decode(const WebMFrame &p_frame) {
	if (!context || !p_frame.isValid()) {
		return false;
	}
	context->iterator = nullptr;
	// A key frame sets the picture size whatever the track said, and the
	// decoder allocates its frames for it: one that claims more than a
	// playback shows is refused before it gets there.
	vpx_codec_stream_info_t info = {};
	info.sz = sizeof(info);
	if (context->vpx->vpx_codec_peek_stream_info(context->interface, p_frame.buffer, unsigned(p_frame.bufferSize), &info) == VPX_CODEC_OK && info.is_kf &&
			(info.w > unsigned(VideoStreamPlayback::MAX_PICTURE_SIDE) || info.h > unsigned(VideoStreamPlayback::MAX_PICTURE_SIDE))) {
		if (!context->refusal_reported) {
			context->refusal_reported = true;
			REPORT_ERROR("WebM key frame of " + itos(info.w) + "x" + itos(info.h) + " not decoded: pictures are at most " + itos(VideoStreamPlayback::MAX_PICTURE_SIDE) + " a side.");
		}
		return false;
	}
	return context->vpx->vpx_codec_decode(&context->codec, p_frame.buffer, unsigned(p_frame.bufferSize), nullptr, 0) == VPX_CODEC_OK;
}

VPXDecoder::ImageError VPXDecoder::getImage(Image &r_image) {
	if (!context) {
		return NO_FRAME;
	}
	vpx_image_t *picture = context->vpx->vpx_codec_get_frame(&context->codec, &context->iterator);
	if (!picture) {
		return NO_FRAME;
	}
	if ((picture->fmt & VPX_IMG_FMT_HIGHBITDEPTH) || !(picture->fmt & VPX_IMG_FMT_PLANAR) || picture->x_chroma_shift > 1 || picture->y_chroma_shift > 1) {
		return UNSUPPORTED_FRAME;
	}
	r_image.w = int(picture->d_w);
	r_image.h = int(picture->d_h);
	r_image.cs_w = int(picture->x_chroma_shift);
	r_image.cs_h = int(picture->y_chroma_shift);
	for (int i = 0; i < 3; i++) {
		r_image.planes[i] = picture->planes[i];
		r_image.linesize[i] = picture->stride[i];
	}
	return NO_ERROR;
}
