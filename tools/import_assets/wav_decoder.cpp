#include "wav_decoder.h"

#include "core/math/math_funcs.h"

#include <cstring>

namespace {

const uint16_t WAV_FORMAT_PCM = 1;
const uint16_t WAV_FORMAT_FLOAT = 3;
const uint16_t WAV_FORMAT_EXTENSIBLE = 0xFFFE;

uint16_t wav_u16(const uint8_t *p) {
	return uint16_t(p[0] | (p[1] << 8));
}

uint32_t wav_u32(const uint8_t *p) {
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int16_t wav_float_to_16(double p_value) {
	if (!(p_value > -1.0)) { // Also NaN.
		return p_value != p_value ? 0 : -32767;
	}
	if (p_value >= 1.0) {
		return 32767;
	}
	return int16_t(Math::round(p_value * 32767.0));
}

// One sample of p_bits at p_in as 16 bits.
int16_t wav_sample_16(const uint8_t *p_in, int p_bits, bool p_float) {
	if (p_float) {
		if (p_bits == 32) {
			float f;
			uint32_t u = wav_u32(p_in);
			memcpy(&f, &u, 4);
			return wav_float_to_16(f);
		}
		uint64_t u = uint64_t(wav_u32(p_in)) | (uint64_t(wav_u32(p_in + 4)) << 32);
		double d;
		memcpy(&d, &u, 8);
		return wav_float_to_16(d);
	}
	// Signed little-endian PCM: its two most significant bytes.
	const int bytes = p_bits / 8;
	return int16_t(wav_u16(p_in + bytes - 2));
}

} // namespace

Error WavDecoder::decode(const uint8_t *p_bytes, uint64_t p_size, Sound &r_sound, String &r_why) {
	if (p_size < 12 || memcmp(p_bytes, "RIFF", 4) != 0 || memcmp(p_bytes + 8, "WAVE", 4) != 0) {
		r_why = "not a WAV file (no RIFF WAVE header)";
		return ERR_FILE_UNRECOGNIZED;
	}

	// The chunks, each to the end of what the file holds.
	const uint8_t *fmt = nullptr;
	uint32_t fmt_size = 0;
	const uint8_t *data = nullptr;
	uint64_t data_size = 0;
	uint64_t pos = 12;
	while (p_size - pos >= 8) {
		const uint8_t *chunk = p_bytes + pos;
		const uint64_t size = wav_u32(chunk + 4);
		const uint64_t left = p_size - pos - 8;
		if (memcmp(chunk, "fmt ", 4) == 0 && !fmt) {
			fmt = chunk + 8;
			fmt_size = uint32_t(MIN(size, left));
		} else if (memcmp(chunk, "data", 4) == 0 && !data) {
			data = chunk + 8;
			data_size = MIN(size, left);
		}
		if (size >= left) {
			break;
		}
		pos += 8 + size + (size & 1);
	}
	if (!fmt) {
		r_why = "the WAV file has no format chunk";
		return ERR_FILE_CORRUPT;
	}
	if (fmt_size < 16) {
		r_why = "the WAV file's format chunk is too short";
		return ERR_FILE_CORRUPT;
	}
	if (!data) {
		r_why = "the WAV file has no data chunk";
		return ERR_FILE_CORRUPT;
	}

	uint16_t tag = wav_u16(fmt);
	const uint16_t channels = wav_u16(fmt + 2);
	const uint32_t rate = wav_u32(fmt + 4);
	const uint16_t bits = wav_u16(fmt + 14);
	if (tag == WAV_FORMAT_EXTENSIBLE) {
		if (fmt_size < 26) {
			r_why = "the WAV file's extensible format chunk is too short";
			return ERR_FILE_CORRUPT;
		}
		// The sub-format's first two bytes are the plain format tag.
		tag = wav_u16(fmt + 24);
	}
	const bool is_float = tag == WAV_FORMAT_FLOAT;
	if (tag != WAV_FORMAT_PCM && !is_float) {
		r_why = "the WAV file is compressed (format " + itos(tag) + "); only PCM and float WAV files are read";
		return ERR_FILE_UNRECOGNIZED;
	}
	if (channels != 1 && channels != 2) {
		r_why = "the WAV file has " + itos(channels) + " channels; a sample is mono or stereo";
		return ERR_FILE_UNRECOGNIZED;
	}
	const bool bits_known = is_float ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
	if (!bits_known) {
		r_why = "the WAV file has " + itos(bits) + "-bit " + (is_float ? "float" : "PCM") + " samples, which are not read";
		return ERR_FILE_UNRECOGNIZED;
	}
	if (rate < MIN_MIX_RATE || rate > MAX_MIX_RATE) {
		r_why = "the WAV file's rate of " + itos(rate) + " Hz is outside " + itos(MIN_MIX_RATE) + " to " + itos(MAX_MIX_RATE) + " Hz";
		return ERR_FILE_CORRUPT;
	}

	const uint64_t in_frame = uint64_t(channels) * (bits / 8);
	const uint64_t frames = data_size / in_frame;
	const bool sixteen = bits != 8;
	const uint64_t out_frame = uint64_t(channels) * (sixteen ? 2 : 1);
	if (frames * out_frame > MAX_DATA_BYTES) {
		r_why = "the WAV file's sound is longer than a sample holds";
		return ERR_FILE_CORRUPT;
	}

	PoolVector<uint8_t> out;
	if (out.resize(int(frames * out_frame)) != OK) {
		r_why = "out of memory";
		return ERR_OUT_OF_MEMORY;
	}
	if (frames) {
		PoolVector<uint8_t>::Write w = out.write();
		uint8_t *o = w.ptr();
		const uint64_t count = frames * channels;
		for (uint64_t i = 0; i < count; i++) {
			const uint8_t *in = data + i * (bits / 8);
			if (!sixteen) {
				o[i] = uint8_t(in[0] - 128); // Unsigned in the file, signed in a sample.
			} else {
				const uint16_t s = uint16_t(wav_sample_16(in, bits, is_float));
				o[i * 2] = uint8_t(s & 0xff);
				o[i * 2 + 1] = uint8_t(s >> 8);
			}
		}
	}

	r_sound.sixteen_bits = sixteen;
	r_sound.stereo = channels == 2;
	r_sound.mix_rate = int(rate);
	r_sound.frames = int(frames);
	r_sound.data = out;
	return OK;
}
