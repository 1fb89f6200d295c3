#pragma once

#include <cstdint>

class WebMDemuxer;
class WebMFrame;

// Decodes the VP8 or VP9 packets of a demuxer's video track with libvpx and
// hands out 8-bit planar pictures.
class VPXDecoder {
public:
	enum ImageError {
		UNSUPPORTED_FRAME = -1,
		NO_ERROR = 0,
		NO_FRAME = 1,
	};

	// A decoded picture: planes 0 (luma), 1 (Cb) and 2 (Cr) with their line
	// sizes, and the chroma planes' shifts against the luma plane.
	struct Image {
		int w = 0;
		int h = 0;
		int cs_w = 0;
		int cs_h = 0;
		const uint8_t *planes[3] = {};
		int linesize[3] = {};
	};

	// p_threads is clamped to 1-8.
	VPXDecoder(const WebMDemuxer &p_demuxer, int p_threads = 1);
	~VPXDecoder();
	VPXDecoder(const VPXDecoder &) = delete;
	VPXDecoder &operator=(const VPXDecoder &) = delete;

	bool isOpen() const { return context != nullptr; }
	bool decode(const WebMFrame &p_frame);
	// NO_ERROR with the next picture, NO_FRAME when none is ready,
	// UNSUPPORTED_FRAME for one that is not 8-bit planar.
	ImageError getImage(Image &r_image);

private:
	// libvpx's decoder context, kept out of this header.
	struct Context;
	Context *context = nullptr;
};
