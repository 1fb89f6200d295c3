#pragma once

class WebMDemuxer;
class WebMFrame;

// Decodes the Vorbis or Opus packets of a demuxer's audio track into
// interleaved floats, at most getBufferSamples() sample frames a packet.
class OpusVorbisDecoder {
public:
	explicit OpusVorbisDecoder(const WebMDemuxer &p_demuxer);
	~OpusVorbisDecoder();
	OpusVorbisDecoder(const OpusVorbisDecoder &) = delete;
	OpusVorbisDecoder &operator=(const OpusVorbisDecoder &) = delete;

	bool isOpen() const { return open; }
	int getBufferSamples() const { return buffer_samples; }
	// One packet into p_buffer, which holds getBufferSamples() x channels
	// floats; r_count is the sample frames written. False when the packet
	// does not decode.
	bool getPCMF(const WebMFrame &p_frame, float *p_buffer, int &r_count);

private:
	// The libvorbis or libopus state, kept out of this header.
	struct Vorbis;
	struct Opus;

	bool open_vorbis(const WebMDemuxer &p_demuxer);
	bool open_opus(const WebMDemuxer &p_demuxer);

	Vorbis *vorbis = nullptr;
	Opus *opus = nullptr;
	bool open = false;
	int channels = 0;
	int buffer_samples = 0;
	int pre_skip = 0; // Opus sample frames still to drop from the start.
};
