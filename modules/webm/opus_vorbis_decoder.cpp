#include "modules/webm/opus_vorbis_decoder.h"

#include "modules/webm/webm_demuxer.h"
#include "modules/webm/webm_frame.h"

#include <opus/opus_multistream.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstring>

struct OpusVorbisDecoder::Vorbis {
	vorbis_info info;
	vorbis_comment comment;
	vorbis_dsp_state dsp;
	vorbis_block block;
	bool dsp_ready = false;
	bool block_ready = false;
	int64_t packet_number = 3;

	Vorbis() {
		vorbis_info_init(&info);
		vorbis_comment_init(&comment);
	}
	~Vorbis() {
		if (block_ready) {
			vorbis_block_clear(&block);
		}
		if (dsp_ready) {
			vorbis_dsp_clear(&dsp);
		}
		vorbis_comment_clear(&comment);
		vorbis_info_clear(&info);
	}
};

struct OpusVorbisDecoder::Opus {
	OpusMSDecoder *decoder = nullptr;

	~Opus() {
		if (decoder) {
			opus_multistream_decoder_destroy(decoder);
		}
	}
};

namespace {

// A Xiph-laced lace size: bytes of 255 add up until one below 255 ends it.
bool read_lace(const uint8_t *p_data, size_t p_size, size_t &r_at, size_t &r_value) {
	r_value = 0;
	while (r_at < p_size) {
		uint8_t byte = p_data[r_at++];
		r_value += byte;
		if (byte < 255) {
			return true;
		}
	}
	return false;
}

// The longest an Opus packet plays: 120 ms. A buffer for 60 ms had the
// decoder refuse longer packets whole.
const double MAX_OPUS_PACKET_SECONDS = 0.12;

int read_le16(const uint8_t *p_data) {
	return p_data[0] | (p_data[1] << 8);
}

} // namespace

OpusVorbisDecoder::OpusVorbisDecoder(const WebMDemuxer &p_demuxer) {
	channels = p_demuxer.getChannels();
	switch (p_demuxer.getAudioCodec()) {
		case WebMDemuxer::AUDIO_VORBIS:
			open = open_vorbis(p_demuxer);
			break;
		case WebMDemuxer::AUDIO_OPUS:
			open = open_opus(p_demuxer);
			break;
		default:
			break;
	}
}

OpusVorbisDecoder::~OpusVorbisDecoder() {
	delete vorbis;
	delete opus;
}

// The track's private data holds the three Vorbis headers, Xiph-laced.
bool OpusVorbisDecoder::open_vorbis(const WebMDemuxer &p_demuxer) {
	const Vector<uint8_t> &extradata = p_demuxer.getAudioExtradata();
	const uint8_t *data = extradata.ptr();
	size_t size = size_t(extradata.size());
	if (size < 3 || data[0] != 2) {
		return false;
	}
	size_t at = 1;
	size_t sizes[3];
	if (!read_lace(data, size, at, sizes[0]) || !read_lace(data, size, at, sizes[1])) {
		return false;
	}
	if (sizes[0] > size - at || sizes[1] > size - at - sizes[0]) {
		return false;
	}
	sizes[2] = size - at - sizes[0] - sizes[1];
	vorbis = new Vorbis;
	for (int i = 0; i < 3; i++) {
		ogg_packet packet = {};
		packet.packet = const_cast<uint8_t *>(data + at);
		packet.bytes = long(sizes[i]);
		packet.b_o_s = i == 0;
		packet.packetno = i;
		if (vorbis_synthesis_headerin(&vorbis->info, &vorbis->comment, &packet) != 0) {
			return false;
		}
		at += sizes[i];
	}
	if (vorbis->info.channels != channels || vorbis_synthesis_init(&vorbis->dsp, &vorbis->info) != 0) {
		return false;
	}
	vorbis->dsp_ready = true;
	if (vorbis_block_init(&vorbis->dsp, &vorbis->block) != 0) {
		return false;
	}
	vorbis->block_ready = true;
	// A packet yields up to half the long block per channel (1024 frames for
	// the usual 2048): 4096 floats in all held only up to four channels, and
	// six lost a quarter of every long packet.
	buffer_samples = std::max(4096 / channels, int(vorbis_info_blocksize(&vorbis->info, 1)) / 2);
	return true;
}

// The track's private data is the Opus identification header.
bool OpusVorbisDecoder::open_opus(const WebMDemuxer &p_demuxer) {
	const Vector<uint8_t> &extradata = p_demuxer.getAudioExtradata();
	const uint8_t *data = extradata.ptr();
	int size = extradata.size();
	if (size < 19 || memcmp(data, "OpusHead", 8) != 0 || (data[8] & 0xF0) != 0) {
		return false;
	}
	int head_channels = data[9];
	int mapping_family = data[18];
	int streams = 1;
	int coupled = head_channels - 1;
	unsigned char mapping[255] = { 0, 1 };
	if (mapping_family != 0) {
		if (size < 21 + head_channels) {
			return false;
		}
		streams = data[19];
		coupled = data[20];
		memcpy(mapping, data + 21, head_channels);
	} else if (head_channels > 2) {
		return false;
	}
	int rate = int(p_demuxer.getSampleRate());
	if (head_channels != channels || double(rate) != p_demuxer.getSampleRate() || (rate != 8000 && rate != 12000 && rate != 16000 && rate != 24000 && rate != 48000)) {
		return false;
	}
	opus = new Opus;
	int error = OPUS_OK;
	opus->decoder = opus_multistream_decoder_create(rate, channels, streams, coupled, mapping, &error);
	if (!opus->decoder || error != OPUS_OK) {
		return false;
	}
	int gain = int16_t(read_le16(data + 16));
	opus_multistream_decoder_ctl(opus->decoder, OPUS_SET_GAIN(gain));
	// The pre-skip counts 48 kHz samples.
	pre_skip = int(int64_t(read_le16(data + 10)) * rate / 48000);
	buffer_samples = int(std::lround(rate * MAX_OPUS_PACKET_SECONDS));
	return true;
}

bool OpusVorbisDecoder::getPCMF(const WebMFrame &p_frame, float *p_buffer, int &r_count) {
	r_count = 0;
	if (!open || !p_frame.isValid()) {
		return false;
	}
	if (opus) {
		int frames = opus_multistream_decode_float(opus->decoder, p_frame.buffer, opus_int32(p_frame.bufferSize), p_buffer, buffer_samples, 0);
		if (frames < 0) {
			return false;
		}
		int dropped = std::min(frames, pre_skip);
		if (dropped > 0) {
			pre_skip -= dropped;
			frames -= dropped;
			memmove(p_buffer, p_buffer + size_t(dropped) * channels, size_t(frames) * channels * sizeof(float));
		}
		r_count = frames;
		return true;
	}
	ogg_packet packet = {};
	packet.packet = p_frame.buffer;
	packet.bytes = p_frame.bufferSize;
	packet.granulepos = -1;
	packet.packetno = vorbis->packet_number++;
	if (vorbis_synthesis(&vorbis->block, &packet) != 0 || vorbis_synthesis_blockin(&vorbis->dsp, &vorbis->block) != 0) {
		return false;
	}
	float **pcm = nullptr;
	int samples = 0;
	// Everything decoded is read out. The buffer holds the longest packet the
	// headers allow; the bound guards it all the same.
	while ((samples = vorbis_synthesis_pcmout(&vorbis->dsp, &pcm)) > 0) {
		int taken = std::min(samples, buffer_samples - r_count);
		for (int i = 0; i < taken; i++) {
			for (int c = 0; c < channels; c++) {
				p_buffer[size_t(r_count + i) * channels + c] = pcm[c][i];
			}
		}
		r_count += taken;
		vorbis_synthesis_read(&vorbis->dsp, samples);
	}
	return true;
}
