#pragma once

#include "core/vector.h"

#include <cstdint>
#include <memory>

class MkvReader;
class WebMFrame;

// Reads a WebM file packet by packet: the chosen video track (VP8 or VP9) and
// audio track (Vorbis or Opus), counted among the file's tracks of their kind.
// The parser pauses after each packet it hands out, so the file is read only
// as far as the player needs.
class WebMDemuxer {
public:
	enum VideoCodec {
		VIDEO_NONE,
		VIDEO_VP8,
		VIDEO_VP9,
	};
	enum AudioCodec {
		AUDIO_NONE,
		AUDIO_VORBIS,
		AUDIO_OPUS,
	};

	// Takes the reader over.
	WebMDemuxer(MkvReader *p_reader, int p_video_track = 0, int p_audio_track = 0);
	~WebMDemuxer();
	WebMDemuxer(const WebMDemuxer &) = delete;
	WebMDemuxer &operator=(const WebMDemuxer &) = delete;

	// A video track of a known codec and a sane size was found.
	bool isOpen() const;
	bool isEOS() const { return eos; }

	double getLength() const { return length; }
	VideoCodec getVideoCodec() const { return video_codec; }
	int getWidth() const { return width; }
	int getHeight() const { return height; }
	AudioCodec getAudioCodec() const { return audio_codec; }
	const Vector<uint8_t> &getAudioExtradata() const { return audio_extradata; }
	double getSampleRate() const { return sample_rate; }
	int getChannels() const { return channels; }

	// The next packet of either track into its frame; the other frame's size
	// becomes 0. A null audio frame skips sound. False at the end of the file
	// or when the rest of it cannot be parsed.
	bool readFrame(WebMFrame *p_video_frame, WebMFrame *p_audio_frame);

private:
	// The parser's events, kept out of this header with the parser itself.
	struct Events;

	// Owned; made with memnew, so freed with memdelete.
	MkvReader *reader = nullptr;
	std::unique_ptr<Events> events;
	bool eos = false;
	bool parsed = false; // The parser has reached the end; eos follows with the next read.
	double length = 0;
	VideoCodec video_codec = VIDEO_NONE;
	int width = 0;
	int height = 0;
	AudioCodec audio_codec = AUDIO_NONE;
	Vector<uint8_t> audio_extradata;
	double sample_rate = 0;
	int channels = 0;
};
