/*
 * Builds WAV files byte by byte in memory and checks what WavDecoder makes of them, both through
 * decode(), which takes the whole file, and through begin(), feed() and finish(), which take it in
 * pieces. The helpers nest: sample bytes go into a chunk, chunks go into a RIFF file. The tables
 * cover encodings that are read, files that are refused, pieces of several sizes, and files whose
 * contents differ between the header read and the full read. Refusals must leave the caller's
 * Sound as it was.
 */
#include "tools/import_assets/wav_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends the low p_size bytes of p_value, lowest byte first, as WAV stores numbers, whatever the
// machine's own byte order: 44100 (0xAC44) in 4 bytes gives 44 AC 00 00.
void wav_put(std::string &r_bytes, uint64_t p_value, int p_size) {
	for (int i = 0; i < p_size; i++) {
		r_bytes.push_back(char((p_value >> (8 * i)) & 0xff));
	}
}

// p_claimed puts a size in the header that differs from the body's. UINT32_MAX means "use the real
// size", so that one value cannot itself be claimed; the row with a size past the end claims one
// less.
std::string wav_chunk(const char *p_id, const std::string &p_body, uint32_t p_claimed = UINT32_MAX) {
	std::string chunk(p_id, 4);
	wav_put(chunk, p_claimed == UINT32_MAX ? p_body.size() : p_claimed, 4);
	chunk += p_body;
	// Chunks start at even offsets, and the pad byte is not counted in the size: a 7-byte body has
	// size 7 and takes 16 bytes with its header.
	if (p_body.size() & 1) {
		chunk.push_back('\0');
	}
	return chunk;
}

std::string wav_fmt(uint16_t p_tag, uint16_t p_channels, uint32_t p_rate, uint16_t p_bits) {
	std::string body;
	wav_put(body, p_tag, 2);
	wav_put(body, p_channels, 2);
	wav_put(body, p_rate, 4);
	// The byte rate and the frame size follow from the other fields: 44100 Hz, mono, 16 bits gives
	// 88200 and 2. The division drops a remainder, so 12 bits count as one byte.
	wav_put(body, p_rate * p_channels * (p_bits / 8), 4);
	wav_put(body, p_channels * (p_bits / 8), 2);
	wav_put(body, p_bits, 2);
	return body;
}

// The extensible header: the plain one, its extra size (22), the valid bits,
// the channel mask and the sub-format, whose first two bytes are the tag.
std::string wav_fmt_extensible(uint16_t p_sub_tag, uint16_t p_channels, uint32_t p_rate, uint16_t p_bits) {
	std::string body = wav_fmt(0xFFFE, p_channels, p_rate, p_bits);
	wav_put(body, 22, 2);
	wav_put(body, p_bits, 2);
	wav_put(body, 0, 4);
	wav_put(body, p_sub_tag, 2);
	// The length is given because the literal holds zero bytes, which would otherwise end it
	// early. These 14 bytes complete the 16-byte sub-format, and the body comes to 40 bytes.
	body += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
	return body;
}

std::string wav_riff(const std::string &p_chunks) {
	std::string file = "RIFF";
	// The RIFF size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size
	// itself.
	wav_put(file, 4 + p_chunks.size(), 4);
	return file + "WAVE" + p_chunks;
}

std::string wav_floats32(const std::vector<float> &p_values) {
	std::string bytes;
	for (float f : p_values) {
		uint32_t u;
		// Copying the bits keeps each value exactly, NaN included, and lets wav_put fix the byte
		// order.
		memcpy(&u, &f, 4);
		wav_put(bytes, u, 4);
	}
	return bytes;
}

std::string wav_floats64(const std::vector<double> &p_values) {
	std::string bytes;
	for (double d : p_values) {
		uint64_t u;
		memcpy(&u, &d, 8);
		wav_put(bytes, u, 8);
	}
	return bytes;
}

std::string wav_s16(const std::vector<int16_t> &p_values) {
	std::string bytes;
	for (int16_t v : p_values) {
		wav_put(bytes, uint16_t(v), 2);
	}
	return bytes;
}

struct WavCase {
	const char *name;
	std::string file;
	bool sixteen_bits;
	bool stereo;
	int mix_rate;
	// A frame is one sample for each channel, so four 16-bit values are 4 frames in mono and 2 in
	// stereo.
	int frames;
	std::string data; // The sample's bytes.
};

TEST(WavDecoderTest, EachEncodingBecomesTheSampleBytesItSounds) {
	const std::string list_chunk = wav_chunk("LIST", std::string("INFOabc", 7)); // Odd: one pad byte follows.
	// The expected bytes follow from the encoding. Unsigned 8-bit samples lose 128, so 0x80
	// becomes 0x00 and 0xff becomes 0x7f. Floats are multiplied by 32767 and rounded: 0.5 gives
	// 16383.5, then 16384, and -1.0 gives -32767, not -32768; NaN becomes 0. In the row with too
	// large a data size, 6 bytes are present and a stereo frame takes 4, so one frame is kept and
	// the third value dropped.
	const std::vector<WavCase> cases = {
		{ "16-bit mono is copied", wav_riff(wav_chunk("fmt ", wav_fmt(1, 1, 44100, 16)) + wav_chunk("data", wav_s16({ 1, -2, 32767, -32768 }))), true, false, 44100, 4, wav_s16({ 1, -2, 32767, -32768 }) },
		{ "8-bit stereo is made signed", wav_riff(wav_chunk("fmt ", wav_fmt(1, 2, 22050, 8)) + wav_chunk("data", std::string("\x80\xff\x00\x81", 4))), false, true, 22050, 2, std::string("\x00\x7f\x80\x01", 4) },
		{ "24-bit keeps its two high bytes", wav_riff(wav_chunk("fmt ", wav_fmt(1, 1, 48000, 24)) + wav_chunk("data", std::string("\x11\x22\x33\xff\xff\xff", 6))), true, false, 48000, 2, std::string("\x22\x33\xff\xff", 4) },
		{ "32-bit keeps its two high bytes", wav_riff(wav_chunk("fmt ", wav_fmt(1, 1, 8000, 32)) + wav_chunk("data", std::string("\x11\x22\x33\x44", 4))), true, false, 8000, 1, std::string("\x33\x44", 2) },
		{ "32-bit float is scaled, rounded and clamped", wav_riff(wav_chunk("fmt ", wav_fmt(3, 1, 44100, 32)) + wav_chunk("data", wav_floats32({ 1.0f, -1.0f, 0.5f, 2.0f, -3.0f, NAN }))), true, false, 44100, 6, wav_s16({ 32767, -32767, 16384, 32767, -32767, 0 }) },
		{ "64-bit float", wav_riff(wav_chunk("fmt ", wav_fmt(3, 2, 44100, 64)) + wav_chunk("data", wav_floats64({ -0.25, 0.0 }))), true, true, 44100, 1, wav_s16({ -8192, 0 }) },
		{ "extensible PCM", wav_riff(wav_chunk("fmt ", wav_fmt_extensible(1, 2, 44100, 16)) + wav_chunk("data", wav_s16({ 5, 6 }))), true, true, 44100, 1, wav_s16({ 5, 6 }) },
		{ "chunks before the format and the data, one of odd size", wav_riff(list_chunk + wav_chunk("fmt ", wav_fmt(1, 1, 44100, 16)) + list_chunk + wav_chunk("data", wav_s16({ 7 }))), true, false, 44100, 1, wav_s16({ 7 }) },
		{ "a data size past the end is read to the last whole frame", wav_riff(wav_chunk("fmt ", wav_fmt(1, 2, 44100, 16)) + wav_chunk("data", wav_s16({ 1, 2, 3 }), 0xFFFFFFFF - 1)), true, true, 44100, 1, wav_s16({ 1, 2 }) },
		{ "an empty data chunk is a silent sample", wav_riff(wav_chunk("fmt ", wav_fmt(1, 1, 44100, 16)) + wav_chunk("data", "")), true, false, 44100, 0, "" },
	};
	for (const WavCase &c : cases) {
		SCOPED_TRACE(c.name);
		WavDecoder::Sound sound;
		String why;
		ASSERT_EQ(WavDecoder::decode((const uint8_t *)c.file.data(), c.file.size(), sound, why), OK) << why.utf8().get_data();
		EXPECT_EQ(sound.sixteen_bits, c.sixteen_bits);
		EXPECT_EQ(sound.stereo, c.stereo);
		EXPECT_EQ(sound.mix_rate, c.mix_rate);
		EXPECT_EQ(sound.frames, c.frames);
		// The temporary read access lasts until this declaration ends, so the bytes are copied
		// while it is held. An empty sample is compared without asking for its pointer.
		const std::string got(sound.data.size() ? (const char *)sound.data.read().ptr() : "", sound.data.size());
		EXPECT_EQ(got, c.data);
	}
}

struct BadWavCase {
	const char *name;
	std::string file;
	Error error;
	const char *why;
};

TEST(WavDecoderTest, AFileItCannotReadIsRefusedWithWhatIsWrong) {
	const std::string data = wav_chunk("data", wav_s16({ 1 }));
	// The "AVI " literal stands apart from the escapes before it because a hex escape would take
	// the A as one more digit. The cut format chunk claims 16 bytes but only 12 follow its header.
	// Extensible ADPCM must be reported by its sub-format, 2, and not by the 0xFFFE tag that
	// announces it.
	const std::vector<BadWavCase> cases = {
		{ "empty", "", ERR_FILE_UNRECOGNIZED, "not a WAV file (no RIFF WAVE header)" },
		{ "another RIFF kind", std::string("RIFF\x04\x00\x00\x00" "AVI ", 12), ERR_FILE_UNRECOGNIZED, "not a WAV file (no RIFF WAVE header)" },
		{ "no format chunk", wav_riff(data), ERR_FILE_CORRUPT, "the WAV file has no format chunk" },
		{ "a short format chunk", wav_riff(wav_chunk("fmt ", wav_fmt(1, 1, 44100, 16).substr(0, 14)) + data), ERR_FILE_CORRUPT, "the WAV file's format chunk is too short" },
		{ "a short extensible format chunk", wav_riff(wav_chunk("fmt ", wav_fmt(0xFFFE, 1, 44100, 16)) + data), ERR_FILE_CORRUPT, "the WAV file's extensible format chunk is too short" },
		{ "no data chunk", wav_riff(wav_chunk("fmt ", wav_fmt(1, 1, 44100, 16))), ERR_FILE_CORRUPT, "the WAV file has no data chunk" },
		{ "a format chunk cut by the end", wav_riff(wav_chunk("fmt ", wav_fmt(1, 1, 44100, 16)).substr(0, 20)), ERR_FILE_CORRUPT, "the WAV file's format chunk is too short" },
		{ "ADPCM", wav_riff(wav_chunk("fmt ", wav_fmt(2, 1, 44100, 16)) + data), ERR_FILE_UNRECOGNIZED, "the WAV file is compressed (format 2); only PCM and float WAV files are read" },
		{ "extensible ADPCM", wav_riff(wav_chunk("fmt ", wav_fmt_extensible(2, 1, 44100, 16)) + data), ERR_FILE_UNRECOGNIZED, "the WAV file is compressed (format 2); only PCM and float WAV files are read" },
		{ "three channels", wav_riff(wav_chunk("fmt ", wav_fmt(1, 3, 44100, 16)) + data), ERR_FILE_UNRECOGNIZED, "the WAV file has 3 channels; a sample is mono or stereo" },
		{ "no channels", wav_riff(wav_chunk("fmt ", wav_fmt(1, 0, 44100, 16)) + data), ERR_FILE_UNRECOGNIZED, "the WAV file has 0 channels; a sample is mono or stereo" },
		{ "12-bit PCM", wav_riff(wav_chunk("fmt ", wav_fmt(1, 1, 44100, 12)) + data), ERR_FILE_UNRECOGNIZED, "the WAV file has 12-bit PCM samples, which are not read" },
		{ "16-bit float", wav_riff(wav_chunk("fmt ", wav_fmt(3, 1, 44100, 16)) + data), ERR_FILE_UNRECOGNIZED, "the WAV file has 16-bit float samples, which are not read" },
		{ "a rate of 0", wav_riff(wav_chunk("fmt ", wav_fmt(1, 1, 0, 16)) + data), ERR_FILE_CORRUPT, "the WAV file's rate of 0 Hz is outside 1000 to 384000 Hz" },
	};
	for (const BadWavCase &c : cases) {
		SCOPED_TRACE(c.name);
		WavDecoder::Sound sound;
		// A value no refused file would produce, so a decoder that wrote to the result before
		// failing is noticed.
		sound.frames = 99;
		String why;
		EXPECT_EQ(WavDecoder::decode((const uint8_t *)c.file.data(), c.file.size(), sound, why), c.error);
		EXPECT_EQ(std::string(why.utf8().get_data()), c.why);
		EXPECT_EQ(sound.frames, 99); // Untouched.
	}
}

bool wav_read_string(void *p_file, uint64_t p_position, uint8_t *p_to, uint32_t p_size) {
	const std::string &file = *(const std::string *)p_file;
	// The position is checked first so that the subtraction cannot wrap below zero; adding
	// position and size instead could overflow. A read that does not fit whole copies nothing.
	if (p_position > file.size() || file.size() - p_position < p_size) {
		return false;
	}
	memcpy(p_to, file.data() + p_position, p_size);
	return true;
}

// The header read from p_header, then p_fed handed over in pieces of p_piece.
Error wav_decode_in_pieces(const std::string &p_header, const std::string &p_fed, size_t p_piece, WavDecoder::Sound &r_sound, String &r_why) {
	WavDecoder decoder;
	// The size given is the header string's, so a p_fed of another length comes to light only in
	// feed() or finish(). The cast drops const for the callback's void pointer, and
	// wav_read_string puts it back.
	Error err = decoder.begin(wav_read_string, (void *)&p_header, p_header.size(), r_why);
	// Feeding starts again at position 0, so the header's bytes are handed over a second time.
	// Pieces follow each other without gaps, and the last may be shorter: 52 bytes in pieces of 5
	// make ten full pieces and one of 2. The first error stops the loop.
	for (size_t pos = 0; err == OK && pos < p_fed.size(); pos += p_piece) {
		const size_t n = std::min(p_piece, p_fed.size() - pos);
		err = decoder.feed(pos, (const uint8_t *)p_fed.data() + pos, n, r_why);
	}
	return err == OK ? decoder.finish(r_sound, r_why) : err;
}

TEST(WavDecoderTest, FedInPiecesOfAnySizeTheSoundIsTheSame) {
	const std::string list_chunk = wav_chunk("LIST", std::string("INFOabc", 7));
	// Samples of 3 and 8 bytes are split across pieces at varying places, and the last file has
	// its data before its format. All three are shorter than 4096 bytes, so that size hands each
	// over at once.
	const std::string files[] = {
		wav_riff(wav_chunk("fmt ", wav_fmt(1, 2, 48000, 24)) + list_chunk + wav_chunk("data", std::string("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc", 12))),
		wav_riff(wav_chunk("fmt ", wav_fmt(3, 1, 44100, 64)) + wav_chunk("data", wav_floats64({ -0.25, 0.5, 1.0 }))),
		wav_riff(wav_chunk("data", std::string("\x80\xff\x00", 3)) + wav_chunk("fmt ", wav_fmt(1, 1, 8000, 8))),
	};
	for (const std::string &file : files) {
		WavDecoder::Sound whole;
		String why;
		ASSERT_EQ(WavDecoder::decode((const uint8_t *)file.data(), file.size(), whole, why), OK) << why.utf8().get_data();
		// decode() supplies the expected bytes, so this test shows that the two ways agree, while
		// the table of encodings shows that the bytes are right.
		const std::string expected((const char *)whole.data.read().ptr(), whole.data.size());
		for (size_t piece : { 1, 2, 3, 5, 7, 4096 }) {
			SCOPED_TRACE(piece);
			WavDecoder::Sound sound;
			ASSERT_EQ(wav_decode_in_pieces(file, file, piece, sound, why), OK) << why.utf8().get_data();
			EXPECT_EQ(sound.frames, whole.frames);
			EXPECT_EQ(std::string((const char *)sound.data.read().ptr(), sound.data.size()), expected);
		}
	}
}

struct ChangedWavCase {
	const char *name;
	std::string header; // What the header was read from.
	std::string fed; // What the whole read found.
};

TEST(WavDecoderTest, AFileThatChangedAfterItsHeaderWasReadIsRefused) {
	const std::string fmt = wav_chunk("fmt ", wav_fmt(1, 1, 44100, 16));
	const std::string before = wav_riff(fmt + wav_chunk("data", wav_s16({ 1, 2, 3, 4 })));
	// The file in "another format" is 52 bytes long, like the one before it, so its length alone
	// does not give it away: only fields inside the format chunk differ.
	const std::vector<ChangedWavCase> cases = {
		{ "cut short", before, before.substr(0, before.size() - 4) },
		{ "grown", before, before + std::string(4, '\0') },
		{ "another format", before, wav_riff(wav_chunk("fmt ", wav_fmt(1, 1, 44100, 8)) + wav_chunk("data", wav_s16({ 1, 2, 3, 4 }))) },
		{ "the data moved", before, wav_riff(wav_chunk("LIST", "") + fmt + wav_chunk("data", wav_s16({ 1, 2 }))) },
	};
	for (const ChangedWavCase &c : cases) {
		SCOPED_TRACE(c.name);
		WavDecoder::Sound sound;
		sound.frames = 99;
		String why;
		// Pieces of 5 bytes do not line up with the chunks, so a changed header field can arrive
		// in two parts. Whichever call notices the change, the error and its text must be the
		// same.
		EXPECT_EQ(wav_decode_in_pieces(c.header, c.fed, 5, sound, why), ERR_FILE_CORRUPT);
		EXPECT_EQ(std::string(why.utf8().get_data()), "the WAV file changed while it was read (run the import again when it is saved)");
		EXPECT_EQ(sound.frames, 99);
	}
}

} // namespace
