/*
 * Turns WAV bytes into sample data in three steps that must come in order: begin, feed until the
 * whole file has passed, finish. begin finds where the data chunk lies, how its samples are coded
 * and how large the result is, and sizes the output once; feed then converts into that buffer,
 * with samples_done as the write position and carry holding a sample cut by the end of a piece.
 * Since begin and feed may see the file at different times, _check_kept compares the header bytes
 * of both. decode runs the same steps over a buffer in memory.
 */
#include "wav_decoder.h"

#include "core/error_macros.h"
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
	// Scaling by 32767 keeps both signs symmetrical: 0.5 gives 16384, and everything from -1.0
	// down gives -32767, so -32768 never comes out. The negated comparison is what lets NaN in
	// here, where it becomes silence.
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
	// For 24 bits, bytes is 3, so the value is read from p_in + 1 and the lowest byte is dropped
	// without rounding. 8-bit samples must not come here, as the read would start before p_in;
	// _convert handles them itself.
	return int16_t(wav_u16(p_in + bytes - 2));
}

struct WavMemory {
	const uint8_t *bytes;
	uint64_t size;
};

bool wav_read_memory(void *p_user, uint64_t p_position, uint8_t *p_to, uint32_t p_size) {
	const WavMemory *m = (const WavMemory *)p_user;
	// Comparing with what is left after p_position avoids the sum p_position + p_size, which could
	// wrap.
	if (p_position > m->size || m->size - p_position < p_size) {
		return false;
	}
	memcpy(p_to, m->bytes + p_position, p_size);
	return true;
}

// The bytes of the format chunk that are read: the extensible header's
// sub-format ends at 26; the rest of a longer chunk is not looked at.
const uint32_t FMT_READ_BYTES = 40;

} // namespace

Error WavDecoder::decode(const uint8_t *p_bytes, uint64_t p_size, Sound &r_sound, String &r_why) {
	WavMemory memory = { p_bytes, p_size };
	WavDecoder decoder;
	Error err = decoder.begin(wav_read_memory, &memory, p_size, r_why);
	if (err == OK) {
		err = decoder.feed(0, p_bytes, p_size, r_why);
	}
	if (err == OK) {
		err = decoder.finish(r_sound, r_why);
	}
	return err;
}

Error WavDecoder::begin(ReadAt p_read, void *p_user, uint64_t p_file_size, String &r_why) {
	FAIL_IF_V(begun, ERR_ALREADY_IN_USE);
	file_size = p_file_size;
	Kept &riff = kept[0];
	riff.position = 0;
	riff.size = 12;
	if (p_file_size < 12 || !p_read(p_user, 0, riff.bytes, 12) || memcmp(riff.bytes, "RIFF", 4) != 0 || memcmp(riff.bytes + 8, "WAVE", 4) != 0) {
		r_why = "not a WAV file (no RIFF WAVE header)";
		return ERR_FILE_UNRECOGNIZED;
	}

	// The chunk headers, each chunk to the end of what the file holds; those
	// between are passed over unread.
	Kept &fmt_chunk = kept[1];
	Kept &data_chunk = kept[2];
	bool fmt_found = false;
	bool data_found = false;
	uint32_t fmt_size = 0;
	uint64_t pos = 12;
	while (p_file_size - pos >= 8 && !(fmt_found && data_found)) {
		uint8_t header[8];
		if (!p_read(p_user, pos, header, 8)) {
			r_why = "the WAV file cannot be read";
			return ERR_FILE_CANT_READ;
		}
		const uint64_t size = wav_u32(header + 4);
		const uint64_t left = p_file_size - pos - 8;
		if (memcmp(header, "fmt ", 4) == 0 && !fmt_found) {
			fmt_found = true;
			fmt_size = uint32_t(MIN(size, left));
			fmt_chunk.position = pos;
			// At most 8 + 40 = 48 bytes, the size of Kept::bytes. fmt_size itself is not cut to
			// 40.
			fmt_chunk.size = 8 + MIN(fmt_size, FMT_READ_BYTES);
			if (!p_read(p_user, pos, fmt_chunk.bytes, fmt_chunk.size)) {
				r_why = "the WAV file cannot be read";
				return ERR_FILE_CANT_READ;
			}
		} else if (memcmp(header, "data", 4) == 0 && !data_found) {
			data_found = true;
			data_position = pos + 8;
			data_size = MIN(size, left);
			data_chunk.position = pos;
			data_chunk.size = 8;
			memcpy(data_chunk.bytes, header, 8);
		}
		// A chunk that reaches the end of the file is the last. Past this test size is below left,
		// so even with the pad byte of an odd size pos stays within the file and the subtraction
		// in the loop condition cannot wrap: size 5 moves pos by 14.
		if (size >= left) {
			break;
		}
		pos += 8 + size + (size & 1);
	}
	if (!fmt_found) {
		r_why = "the WAV file has no format chunk";
		return ERR_FILE_CORRUPT;
	}
	if (fmt_size < 16) {
		r_why = "the WAV file's format chunk is too short";
		return ERR_FILE_CORRUPT;
	}
	if (!data_found) {
		r_why = "the WAV file has no data chunk";
		return ERR_FILE_CORRUPT;
	}

	const uint8_t *fmt = fmt_chunk.bytes + 8;
	uint16_t tag = wav_u16(fmt);
	channels = wav_u16(fmt + 2);
	rate = wav_u32(fmt + 4);
	bits = wav_u16(fmt + 14);
	if (tag == WAV_FORMAT_EXTENSIBLE) {
		if (fmt_size < 26) {
			r_why = "the WAV file's extensible format chunk is too short";
			return ERR_FILE_CORRUPT;
		}
		// The sub-format's first two bytes are the plain format tag.
		tag = wav_u16(fmt + 24);
	}
	is_float = tag == WAV_FORMAT_FLOAT;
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

	// For 24-bit stereo in_frame is 6 and out_frame 4: 1000 data bytes make 166 frames, data_size
	// shrinks to 996 and the output takes 664 bytes. feed does not convert the 4 left over.
	const uint64_t in_frame = uint64_t(channels) * (bits / 8);
	frames = data_size / in_frame;
	data_size = frames * in_frame;
	const uint64_t out_frame = uint64_t(channels) * (bits != 8 ? 2 : 1);
	// This bound also keeps the casts of sizes and frames to int, here and in finish, in range.
	if (frames * out_frame > MAX_DATA_BYTES) {
		r_why = "the WAV file's sound is longer than a sample holds";
		return ERR_FILE_CORRUPT;
	}
	if (out.resize(int(frames * out_frame)) != OK) {
		r_why = "out of memory";
		return ERR_OUT_OF_MEMORY;
	}
	// Set last, so after a failed begin both feed and finish refuse to run.
	begun = true;
	return OK;
}

Error WavDecoder::_check_kept(uint64_t p_position, const uint8_t *p_bytes, uint64_t p_size, String &r_why) {
	for (int i = 0; i < KEPT_COUNT; i++) {
		const Kept &k = kept[i];
		// Only the overlap of the piece and the kept bytes is compared, so a header may be split
		// across pieces: with bytes kept from 12 to 36, a piece starting at 20 is compared from
		// k.bytes + 8.
		const uint64_t from = MAX(k.position, p_position);
		const uint64_t to = MIN(k.position + k.size, p_position + p_size);
		if (from < to && memcmp(k.bytes + (from - k.position), p_bytes + (from - p_position), to - from) != 0) {
			r_why = "the WAV file changed while it was read (run the import again when it is saved)";
			return ERR_FILE_CORRUPT;
		}
	}
	return OK;
}

void WavDecoder::_convert(const uint8_t *p_in, uint8_t *p_out, uint64_t p_samples) {
	const uint32_t in_size = bits / 8;
	for (uint64_t i = 0; i < p_samples; i++) {
		const uint8_t *in = p_in + i * in_size;
		if (bits == 8) {
			p_out[i] = uint8_t(in[0] - 128); // Unsigned in the file, signed in a sample.
		} else {
			const uint16_t s = uint16_t(wav_sample_16(in, bits, is_float));
			p_out[i * 2] = uint8_t(s & 0xff);
			p_out[i * 2 + 1] = uint8_t(s >> 8);
		}
	}
}

Error WavDecoder::feed(uint64_t p_position, const uint8_t *p_bytes, uint64_t p_size, String &r_why) {
	FAIL_IF_V(!begun || p_position != fed, ERR_INVALID_PARAMETER);
	// fed never exceeds file_size, so the difference cannot wrap.
	if (p_size > file_size - fed) {
		r_why = "the WAV file changed while it was read (run the import again when it is saved)";
		return ERR_FILE_CORRUPT;
	}
	const Error err = _check_kept(p_position, p_bytes, p_size, r_why);
	if (err != OK) {
		return err;
	}
	// Counted before the early returns below, since finish wants every byte of the file, not just
	// the sound's.
	fed += p_size;

	// The part of this piece inside the data chunk.
	const uint64_t from = MAX(data_position, p_position);
	const uint64_t to = MIN(data_position + data_size, p_position + p_size);
	if (from >= to) {
		return OK;
	}
	const uint8_t *in = p_bytes + (from - p_position);
	uint64_t left = to - from;
	const uint32_t in_size = bits / 8;
	const uint32_t out_size = bits == 8 ? 1 : 2;
	PoolVector<uint8_t>::Write w = out.write();
	// Completes the sample the last piece cut. With 24-bit samples, 100 data bytes give 33 samples
	// and carry 1 byte; the next piece first supplies 2 more. A piece too short for that only adds
	// to carry.
	if (carry_size) {
		const uint32_t take = uint32_t(MIN(uint64_t(in_size - carry_size), left));
		memcpy(carry + carry_size, in, take);
		carry_size += take;
		in += take;
		left -= take;
		if (carry_size < in_size) {
			return OK;
		}
		_convert(carry, w.ptr() + samples_done * out_size, 1);
		samples_done++;
		carry_size = 0;
	}
	const uint64_t whole = left / in_size;
	_convert(in, w.ptr() + samples_done * out_size, whole);
	samples_done += whole;
	carry_size = uint32_t(left - whole * in_size);
	memcpy(carry, in + whole * in_size, carry_size);
	return OK;
}

Error WavDecoder::finish(Sound &r_sound, String &r_why) {
	FAIL_IF_V(!begun, ERR_UNCONFIGURED);
	// samples_done counts each channel's sample, so stereo needs two per frame.
	if (fed != file_size || samples_done != frames * channels) {
		r_why = "the WAV file changed while it was read (run the import again when it is saved)";
		return ERR_FILE_CORRUPT;
	}
	r_sound.sixteen_bits = bits != 8;
	r_sound.stereo = channels == 2;
	r_sound.mix_rate = int(rate);
	r_sound.frames = int(frames);
	r_sound.data = out;
	out = PoolVector<uint8_t>();
	begun = false;
	return OK;
}
