#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "modules/stb_vorbis/audio_stream_playback_ogg_vorbis.h"
#include "modules/stb_vorbis/register_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

#include "support/audio_test_driver.h"
#include "support/project_dir_scope.h"
#include "support/shell_command.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// The files every test plays, made once by sox and oggenc.
struct Fixtures {
	TempDir dir;
	bool made = false;

	// A tone file of the given rate, channel count and length in frames; the
	// channels carry sines at 100, 200, 300 ... Hz.
	std::string make(const std::string &p_name, int p_rate, int p_channels, int p_frames) {
		std::string wav = dir.file(p_name + ".wav");
		std::string ogg = dir.file(p_name + ".ogg");
		// The rate and channels are the null input's, so synth counts frames at
		// the file's own rate; a length of 0 would mean forever, so an empty
		// file is a trimmed one.
		std::string effect = "trim 0 0";
		if (p_frames > 0) {
			effect = "synth " + std::to_string(p_frames) + "s";
			for (int c = 0; c < p_channels; c++) {
				effect += " sine " + std::to_string(100 * (c + 1));
			}
			effect += " vol 0.5";
		}
		std::string output;
		bool ok = run_command("sox -r " + std::to_string(p_rate) + " -c " + std::to_string(p_channels) + " -n -b 16 " + wav + " " + effect, &output) &&
				run_command("oggenc -Q -q 4 -o " + ogg + " " + wav, &output);
		EXPECT_TRUE(ok) << output;
		return ogg;
	}
};

// Made on first use and removed at exit with its directory.
Fixtures &fixtures() {
	static Fixtures made;
	return made;
}

// What the library decodes from a file through its own file reader: the
// oracle of every decode below. One vector per channel.
std::vector<std::vector<float>> oracle_decode(const std::string &p_path, int *r_rate = nullptr) {
	std::vector<std::vector<float>> channels;
	OggVorbis_File vf;
	if (ov_fopen(p_path.c_str(), &vf) != 0) {
		ADD_FAILURE() << "the library cannot open " << p_path;
		return channels;
	}
	vorbis_info *info = ov_info(&vf, -1);
	channels.resize(info->channels);
	if (r_rate) {
		*r_rate = int(info->rate);
	}
	for (;;) {
		float **pcm = nullptr;
		int link = 0;
		long got = ov_read_float(&vf, &pcm, 4096, &link);
		if (got <= 0) {
			break;
		}
		for (int c = 0; c < info->channels; c++) {
			channels[c].insert(channels[c].end(), pcm[c], pcm[c] + got);
		}
	}
	ov_clear(&vf);
	return channels;
}

PoolVector<uint8_t> bytes_of_file(const std::string &p_path) {
	std::string bytes = read_file(p_path);
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(int(bytes.size())) != OK, PoolVector<uint8_t>());
	PoolVector<uint8_t>::Write w = data.write();
	memcpy(w.ptr(), bytes.data(), bytes.size());
	return data;
}

std::string text_of(const PoolVector<uint8_t> &p_bytes) {
	PoolVector<uint8_t>::Read r = p_bytes.read();
	return std::string(reinterpret_cast<const char *>(r.ptr()), size_t(p_bytes.size()));
}

// Reaches the resampler's source side, which the mixing thread calls.
struct SourceAccess : AudioStreamPlaybackResampled {
	static void mix_internal(Ref<AudioStreamPlayback> p_playback, AudioFrame *p_buffer, int p_frames) {
		AudioStreamPlaybackResampled *resampled = Object::cast_to<AudioStreamPlaybackResampled>(p_playback.ptr());
		void (AudioStreamPlaybackResampled::*mix)(AudioFrame *, int) = &SourceAccess::_mix_internal;
		(resampled->*mix)(p_buffer, p_frames);
	}
};

// The frames a start hands at once to the resampler: the blocks mixed after a
// start begin this far into the file.
const int FIRST = 256;

std::vector<AudioFrame> mix_blocks(const Ref<AudioStreamPlayback> &p_playback, int p_blocks) {
	std::vector<AudioFrame> out(size_t(p_blocks) * 256);
	for (int b = 0; b < p_blocks; b++) {
		SourceAccess::mix_internal(p_playback, out.data() + b * 256, 256);
	}
	return out;
}

class AudioStreamOGGVorbisTest : public ::testing::Test {
protected:
	ManualAudioDriver driver;
	AudioServer *server = nullptr;

	static void SetUpTestSuite() {
		if (!ClassDB::class_exists("AudioStreamOGGVorbis")) {
			register_stb_vorbis_types();
		}
	}

	void SetUp() override { server = memnew(AudioServer); }
	void TearDown() override {
		EXPECT_EQ(server->audio_data_get_total_memory_usage(), 0u) << "a data block outlived its stream";
		memdelete(server);
	}

	// The path of a named fixture file, made on first use.
	static std::string file(const std::string &p_name) {
		static std::map<std::string, std::string> paths;
		auto found = paths.find(p_name);
		if (found != paths.end()) {
			return found->second;
		}
		struct Recipe {
			int rate, channels, frames;
		};
		static const std::map<std::string, Recipe> recipes = {
			{ "mono", { 22050, 1, 5476 } }, // 21 blocks of 256 frames and 100 more.
			{ "stereo", { 44100, 2, 88200 } },
			{ "stereo48", { 48000, 2, 24000 } },
			{ "surround", { 48000, 6, 12000 } },
			{ "empty", { 22050, 1, 0 } },
		};
		const Recipe &recipe = recipes.at(p_name);
		return paths[p_name] = fixtures().make(p_name, recipe.rate, recipe.channels, recipe.frames);
	}

	static Ref<AudioStreamOGGVorbis> stream_of(const std::string &p_name) {
		Ref<AudioStreamOGGVorbis> stream;
		stream.instance();
		stream->set_data(bytes_of_file(file(p_name)));
		return stream;
	}
};

TEST_F(AudioStreamOGGVorbisTest, ANewStreamIsEmptyAndCannotPlay) {
	Ref<AudioStreamOGGVorbis> stream;
	stream.instance();
	EXPECT_EQ(stream->get_length(), 0.0f);
	EXPECT_FALSE(stream->has_loop());
	EXPECT_EQ(stream->get_loop_offset(), 0.0f);
	EXPECT_EQ(stream->get_data().size(), 0);
	EXPECT_EQ(stream->get_base_extension(), "oggstr");
	EXPECT_EQ(stream->get_save_class(), "AudioStream");
	Ref<AudioStreamPlayback> playback;
	EXPECT_REPORT(playback = stream->instance_playback(), "Condition ' data == __null ' is true. returned: ovs");
	EXPECT_TRUE(playback.is_null());
}

// Each file plays as the library decodes it: the first two channels, a mono
// file's one channel on both sides, to the last frame, then silence.
TEST_F(AudioStreamOGGVorbisTest, PlaybacksDecodeAsTheLibraryDoes) {
	for (const char *name : { "mono", "stereo", "stereo48" }) {
		SCOPED_TRACE(name);
		int rate = 0;
		std::vector<std::vector<float>> expected = oracle_decode(file(name), &rate);
		ASSERT_FALSE(expected.empty());
		const size_t frames = expected[0].size();
		Ref<AudioStreamOGGVorbis> stream = stream_of(name);
		EXPECT_EQ(stream->get_sample_rate(), float(rate));
		EXPECT_EQ(stream->get_channels(), int(expected.size()));
		EXPECT_NEAR(stream->get_length(), double(frames) / rate, 1e-4);

		Ref<AudioStreamPlayback> playback = stream->instance_playback();
		ASSERT_TRUE(playback.is_valid());
		playback->start(0);
		std::vector<AudioFrame> out = mix_blocks(playback, int(frames - FIRST) / 256 + 1);
		const std::vector<float> &right = expected.size() > 1 ? expected[1] : expected[0];
		double worst = 0;
		for (size_t i = 0; i + FIRST < frames; i++) {
			worst = std::max(worst, double(std::fabs(out[i].l - expected[0][FIRST + i])));
			worst = std::max(worst, double(std::fabs(out[i].r - right[FIRST + i])));
		}
		EXPECT_LE(worst, 1e-6);
		for (size_t i = frames - FIRST; i < out.size(); i++) {
			ASSERT_EQ(out[i].l, 0.0f) << i;
			ASSERT_EQ(out[i].r, 0.0f) << i;
		}
		EXPECT_FALSE(playback->is_playing());
		EXPECT_EQ(playback->get_loop_count(), 0);
	}
}

// The last block of a file that ends 100 frames into it: the 100 frames, then
// 156 silent ones, and the playback stops itself.
TEST_F(AudioStreamOGGVorbisTest, TheEndBlockIsFilledWithSilence) {
	std::vector<std::vector<float>> expected = oracle_decode(file("mono"));
	ASSERT_EQ(expected[0].size(), 5476u);
	Ref<AudioStreamOGGVorbis> stream = stream_of("mono");
	Ref<AudioStreamPlayback> playback = stream->instance_playback();
	playback->start(0);
	mix_blocks(playback, 20);
	EXPECT_TRUE(playback->is_playing());
	std::vector<AudioFrame> last = mix_blocks(playback, 1);
	for (int i = 0; i < 100; i++) {
		EXPECT_NEAR(last[i].l, expected[0][5376 + i], 1e-6);
	}
	int silent = 0;
	for (int i = 100; i < 256; i++) {
		silent += last[i].l == 0 && last[i].r == 0;
	}
	EXPECT_EQ(silent, 156);
	EXPECT_FALSE(playback->is_playing());
	EXPECT_REPORT(mix_blocks(playback, 1), "Condition ' !active ' is true.");
}

// A looping playback goes on in the same block from the loop offset, once per
// end of the file, and counts its restarts.
TEST_F(AudioStreamOGGVorbisTest, LoopsRestartAtTheOffsetInsideTheBlock) {
	std::vector<std::vector<float>> decoded = oracle_decode(file("mono"));
	const std::vector<float> &all = decoded[0];
	Ref<AudioStreamOGGVorbis> stream = stream_of("mono");
	stream->set_loop(true);
	stream->set_loop_offset(0.1f);
	const size_t offset = size_t(0.1f * 22050.0f);
	std::vector<float> expected(all);
	for (int i = 0; i < 3; i++) {
		expected.insert(expected.end(), all.begin() + offset, all.end());
	}

	Ref<AudioStreamPlayback> playback = stream->instance_playback();
	playback->start(0);
	std::vector<AudioFrame> out = mix_blocks(playback, int((expected.size() - FIRST) / 256));
	double worst = 0;
	for (size_t i = 0; i < out.size(); i++) {
		worst = std::max(worst, double(std::fabs(out[i].l - expected[FIRST + i])));
		ASSERT_EQ(out[i].l, out[i].r) << i;
	}
	EXPECT_LE(worst, 1e-6);
	EXPECT_EQ(playback->get_loop_count(), 3);
	EXPECT_TRUE(playback->is_playing());
	// Counted from the offset after the last restart.
	size_t since_restart = FIRST + out.size() - all.size() - 2 * (all.size() - offset);
	EXPECT_FLOAT_EQ(playback->get_playback_position(), float(offset + since_restart) / 22050.0f);

	// An offset at or past the end restarts at the start; a negative one too,
	// instead of wrapping to a frame far past the end.
	for (float offset_seconds : { 10.0f, -1.0f }) {
		stream->set_loop_offset(offset_seconds);
		playback->start(0);
		std::vector<AudioFrame> twice = mix_blocks(playback, int((2 * all.size() - FIRST - 512) / 256));
		EXPECT_EQ(playback->get_loop_count(), 1) << offset_seconds;
		EXPECT_NEAR(twice[all.size() + 10 - FIRST].l, all[10], 1e-6) << offset_seconds;
	}
}

TEST_F(AudioStreamOGGVorbisTest, SeeksAndStartsPlaceTheDecoder) {
	Ref<AudioStreamOGGVorbis> stream = stream_of("stereo");
	std::vector<std::vector<float>> expected = oracle_decode(file("stereo"));
	Ref<AudioStreamPlayback> playback = stream->instance_playback();

	// A stopped playback ignores seeks.
	playback->seek(1.0f);
	EXPECT_EQ(playback->get_playback_position(), 0.0f);

	playback->start(0);
	playback->seek(1.5f);
	EXPECT_EQ(playback->get_playback_position(), 1.5f);
	std::vector<AudioFrame> out = mix_blocks(playback, 1);
	EXPECT_NEAR(out[0].l, expected[0][66150], 1e-6);
	EXPECT_NEAR(out[255].r, expected[1][66150 + 255], 1e-6);

	struct Case {
		float seconds;
		float position;
	};
	const Case cases[] = {
		{ 2.0f, 0.0f }, // At the end: from the start.
		{ 7.5f, 0.0f },
		{ -0.5f, 0.0f }, // Before the start: from the start.
		{ NAN, 0.0f },
		{ 0.25f, 0.25f },
	};
	for (const Case &c : cases) {
		playback->start(c.seconds);
		EXPECT_FLOAT_EQ(playback->get_playback_position(), (c.position * 44100 + FIRST) / 44100) << c.seconds;
		EXPECT_EQ(playback->get_loop_count(), 0);
	}

	playback->stop();
	playback->seek(1.0f);
	EXPECT_FLOAT_EQ(playback->get_playback_position(), (0.25f * 44100 + FIRST) / 44100);
	EXPECT_FALSE(playback->is_playing());
}

TEST_F(AudioStreamOGGVorbisTest, RefusedDataLeavesTheEarlierFilePlayable) {
	Ref<AudioStreamOGGVorbis> stream = stream_of("mono");
	PoolVector<uint8_t> original = stream->get_data();
	EXPECT_EQ(original.size(), int(read_file(file("mono")).size()));

	PoolVector<uint8_t> junk;
	ASSERT_EQ(junk.resize(4000), OK);
	{
		PoolVector<uint8_t>::Write w = junk.write();
		for (int i = 0; i < 4000; i++) {
			w[i] = uint8_t(i * 7);
		}
	}
	EXPECT_REPORT(stream->set_data(junk), "Condition ' ogg_stream == __null ' is true.");
	EXPECT_REPORT(stream->set_data(PoolVector<uint8_t>()), "Condition ' ogg_stream == __null ' is true.");
	// The first 200 bytes of a real file: a header cut short.
	PoolVector<uint8_t> cut = original;
	ASSERT_EQ(cut.resize(200), OK);
	EXPECT_REPORT(stream->set_data(cut), "Condition ' ogg_stream == __null ' is true.");

	EXPECT_EQ(text_of(stream->get_data()), text_of(original));
	EXPECT_EQ(stream->get_sample_rate(), 22050.0f);
	Ref<AudioStreamPlayback> playback = stream->instance_playback();
	ASSERT_TRUE(playback.is_valid());
	playback->start(0);
	mix_blocks(playback, 2);
	EXPECT_TRUE(playback->is_playing());

	stream->clear_data();
	EXPECT_EQ(stream->get_data().size(), 0);
}

// Playbacks read the file they were made from in place: replacing or clearing
// the stream's data leaves them decoding it, and the last one frees it.
TEST_F(AudioStreamOGGVorbisTest, ReplacedDataStaysWithItsPlaybacks) {
	std::vector<std::vector<float>> mono = oracle_decode(file("mono"));
	Ref<AudioStreamOGGVorbis> stream = stream_of("mono");
	Ref<AudioStreamPlayback> old_playback = stream->instance_playback();
	old_playback->start(0);
	mix_blocks(old_playback, 1);

	stream->set_data(bytes_of_file(file("stereo48")));
	EXPECT_EQ(stream->get_sample_rate(), 48000.0f);
	std::vector<AudioFrame> out = mix_blocks(old_playback, 1);
	for (int i = 0; i < 256; i++) {
		ASSERT_NEAR(out[i].l, mono[0][FIRST + 256 + i], 1e-6) << i;
	}
	stream->clear_data();
	out = mix_blocks(old_playback, 1);
	EXPECT_NEAR(out[0].l, mono[0][FIRST + 512], 1e-6);
	old_playback = Ref<AudioStreamPlayback>();
	// TearDown checks that no block is left.
}

// A file without audio: a looping restart that yields nothing ends the
// playback instead of spinning.
TEST_F(AudioStreamOGGVorbisTest, ALoopOverNoAudioEnds) {
	Ref<AudioStreamOGGVorbis> stream = stream_of("empty");
	EXPECT_EQ(stream->get_length(), 0.0f);
	stream->set_loop(true);
	Ref<AudioStreamPlayback> playback = stream->instance_playback();
	ASSERT_TRUE(playback.is_valid());
	// The start's first block already finds nothing after its restart.
	playback->start(0);
	EXPECT_FALSE(playback->is_playing());
	EXPECT_EQ(playback->get_loop_count(), 1);
}

// A six-channel file plays its front pair: in Vorbis order the front left
// channel and, after the centre, the front right one.
TEST_F(AudioStreamOGGVorbisTest, SurroundFilesPlayTheirFrontPair) {
	std::vector<std::vector<float>> expected = oracle_decode(file("surround"));
	ASSERT_EQ(expected.size(), 6u);
	Ref<AudioStreamOGGVorbis> stream = stream_of("surround");
	EXPECT_EQ(stream->get_channels(), 6);
	Ref<AudioStreamPlayback> playback = stream->instance_playback();
	playback->start(0);
	std::vector<AudioFrame> out = mix_blocks(playback, 40);
	double worst = 0;
	int left_crossings = 0;
	int right_crossings = 0;
	for (size_t i = 0; i < out.size(); i++) {
		worst = std::max(worst, double(std::fabs(out[i].l - expected[0][FIRST + i])));
		worst = std::max(worst, double(std::fabs(out[i].r - expected[2][FIRST + i])));
		if (i > 0) {
			left_crossings += (out[i - 1].l < 0) != (out[i].l < 0);
			right_crossings += (out[i - 1].r < 0) != (out[i].r < 0);
		}
	}
	EXPECT_LE(worst, 1e-6);
	// The file's first two channels were tones of 100 and 200 Hz.
	EXPECT_NEAR(double(right_crossings) / left_crossings, 2.0, 0.2);
}

TEST_F(AudioStreamOGGVorbisTest, SavesAndLoadsAsABinaryResource) {
	TempDir project_dir;
	ProjectDirScope project{ project_dir.path() };
	Ref<AudioStreamOGGVorbis> stream = stream_of("mono");
	stream->set_loop(true);
	stream->set_loop_offset(0.125f);
	ASSERT_EQ(ResourceSaver::save("res://music.oggstr", stream), OK);
	Ref<AudioStreamOGGVorbis> loaded = ResourceLoader::load("res://music.oggstr", "", true);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(text_of(loaded->get_data()), text_of(stream->get_data()));
	EXPECT_TRUE(loaded->has_loop());
	EXPECT_EQ(loaded->get_loop_offset(), 0.125f);
	EXPECT_EQ(loaded->get_length(), stream->get_length());

	List<PropertyInfo> properties;
	stream->get_property_list(&properties);
	std::vector<std::string> stored;
	for (const List<PropertyInfo>::Element *e = properties.front(); e; e = e->next()) {
		if (e->get().usage == PROPERTY_USAGE_NOEDITOR) {
			stored.push_back(std::string(e->get().name.utf8().get_data()));
		}
	}
	EXPECT_EQ(stored, (std::vector<std::string>{ "data", "loop", "loop_offset" }));
}

} // namespace

// Where each page of an Ogg file starts, read from the page headers.
std::vector<size_t> page_starts(const std::string &p_bytes) {
	std::vector<size_t> starts;
	size_t at = 0;
	while (at + 27 <= p_bytes.size()) {
		starts.push_back(at);
		const size_t segments = uint8_t(p_bytes[at + 26]);
		size_t size = 27 + segments;
		for (size_t i = 0; i < segments; i++) {
			size += uint8_t(p_bytes[at + 27 + i]);
		}
		at += size;
	}
	return starts;
}

PoolVector<uint8_t> pool_of(const std::string &p_bytes) {
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(int(p_bytes.size())) != OK, PoolVector<uint8_t>());
	memcpy(data.write().ptr(), p_bytes.data(), p_bytes.size());
	return data;
}

// The decoders are given the file up to the end of its last good page: what
// follows it (which the library would search backwards through, rescanning
// to the end at every step) never reaches them.
TEST_F(AudioStreamOGGVorbisTest, DecodersAreGivenTheFileUpToItsLastPage) {
	const std::string clean = read_file(file("stereo"));
	const std::vector<size_t> starts = page_starts(clean);
	ASSERT_GE(starts.size(), 3u);
	const size_t last = starts.back();
	// A page header that looks whole but whose checksum is wrong, among junk.
	std::string fake_page = std::string("OggS") + std::string(22, '\0') + std::string(1, '\1') + std::string(1, '\20') + std::string(16, 'x');
	std::string damaged_last = clean;
	damaged_last[last + 22] ^= 0x5a;
	std::string damaged_middle = clean;
	damaged_middle[starts[2] + 22] ^= 0x5a;

	// A whole page of a stream of its own: the first page of another file.
	const std::string other = read_file(file("mono"));
	const std::string foreign_page = other.substr(0, page_starts(other)[1]);
	ASSERT_NE(foreign_page.substr(14, 4), clean.substr(14, 4)) << "the two files share a serial number";
	const std::string own_page = clean.substr(last);
	const std::string far = std::string(65537, '\0');

	struct Case {
		const char *name;
		std::string bytes;
		uint64_t end;
		uint64_t damaged;
		bool cut = false;
	};
	const Case cases[] = {
		{ "a stream of its own after 64 KiB without pages", clean + far + foreign_page, clean.size(), 0, true },
		{ "a stream of its own after a short stretch", clean + std::string(65536, '\0') + foreign_page, clean.size() + 65536 + foreign_page.size(), 0 },
		{ "a page of the same stream after 64 KiB", clean + far + own_page, clean.size() + far.size() + own_page.size(), 0 },
		{ "the file alone", clean, clean.size(), 0 },
		{ "followed by zeros", clean + std::string(1 << 20, '\0'), clean.size(), 0 },
		{ "followed by junk with a false page", clean + std::string(5000, 'O') + fake_page + std::string(3000, 'S'), clean.size(), 1 },
		{ "its last page cut short", clean.substr(0, clean.size() - 10), last, 0 },
		{ "its last page damaged", damaged_last, last, 1 },
		{ "a middle page damaged", damaged_middle, clean.size(), 1 },
		{ "no page at all", std::string(4096, 'O'), 0, 0 },
		{ "nothing", std::string(), 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const OggVorbisDecoder::Pages pages = OggVorbisDecoder::find_pages(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size());
		EXPECT_EQ(pages.end, c.end);
		EXPECT_EQ(pages.damaged, c.damaged);
		EXPECT_EQ(pages.cut, c.cut);
	}

	// What is left out is reported.
	Ref<AudioStreamOGGVorbis> chained;
	chained.instance();
	EXPECT_REPORT(chained->set_data(pool_of(clean + far + foreign_page)), "Ogg Vorbis data: the " + std::to_string(far.size() + foreign_page.size()) + " bytes after byte " + std::to_string(clean.size()) + " are left out: a stream of its own starts there after more than 65536 bytes that hold no page.");
	EXPECT_EQ(chained->get_length(), stream_of("stereo")->get_length());

	// A stream over the file and a mebibyte of zeros plays as the file does.
	Ref<AudioStreamOGGVorbis> padded;
	padded.instance();
	EXPECT_NO_REPORT(padded->set_data(pool_of(clean + std::string(1 << 20, '\0'))));
	Ref<AudioStreamOGGVorbis> plain = stream_of("stereo");
	EXPECT_EQ(padded->get_length(), plain->get_length());
	EXPECT_EQ(padded->get_data().size(), int(clean.size()) + (1 << 20));
	Ref<AudioStreamPlayback> a = padded->instance_playback();
	Ref<AudioStreamPlayback> b = plain->instance_playback();
	ASSERT_TRUE(a.is_valid() && b.is_valid());
	a->start(0);
	b->start(0);
	std::vector<AudioFrame> from_padded = mix_blocks(a, 8);
	std::vector<AudioFrame> from_plain = mix_blocks(b, 8);
	for (size_t i = 0; i < from_plain.size(); i++) {
		ASSERT_EQ(from_padded[i].l, from_plain[i].l) << i;
		ASSERT_EQ(from_padded[i].r, from_plain[i].r) << i;
	}
}

// False page starts every 282 bytes ("OggS", version 0, 255 segments of 255
// bytes: a header and its segment table, back to back), each claiming 64 KiB
// that run over the next 231 starts, with a wrong checksum. Checksumming each
// claim whole cost some 230 times the bytes; the scan runs each byte through
// the checksum once, and still finds a good page among the claims.
TEST_F(AudioStreamOGGVorbisTest, FalsePageStartsAreCheckedInOnePassOverTheBytes) {
	const std::string clean = read_file(file("stereo"));
	const std::string own_page = clean.substr(page_starts(clean).back());
	std::string false_page = std::string("OggS") + std::string(18, '\0') + "\x01\x02\x03\x04" + std::string(1, '\xff');
	false_page += std::string(255, '\xff');
	ASSERT_EQ(false_page.size(), 282u);
	const size_t count = 4000;
	std::string junk;
	for (size_t i = 0; i < count; i++) {
		junk += false_page;
	}
	// Those whose claim fits in the bytes after them are whole pages.
	const auto whole_pages = [&](size_t p_after_junk) {
		uint64_t whole = 0;
		for (size_t i = 0; i < count; i++) {
			whole += 282 * i + 65307 <= junk.size() + p_after_junk;
		}
		return whole;
	};
	struct Case {
		const char *name;
		std::string bytes;
		uint64_t end;
		uint64_t damaged;
	};
	const Case cases[] = {
		{ "after the file", clean + junk, clean.size(), whole_pages(0) },
		{ "before a page of the same stream", clean + junk + own_page, clean.size() + junk.size() + own_page.size(), whole_pages(own_page.size()) },
		{ "alone", junk, 0, whole_pages(0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const OggVorbisDecoder::Pages pages = OggVorbisDecoder::find_pages(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size());
		EXPECT_EQ(pages.end, c.end);
		EXPECT_EQ(pages.damaged, c.damaged);
		EXPECT_FALSE(pages.cut);
		EXPECT_GE(pages.starts, count);
		// Each byte once, and the checksum field of each start apart.
		EXPECT_LE(pages.checksummed, c.bytes.size() + 4 * pages.starts);
	}
}

// A page whose checksum fails is skipped by the decoder; the stream says so
// instead of quietly playing short (a one-page file then lasts 0 s).
TEST_F(AudioStreamOGGVorbisTest, DamagedPagesAreReported) {
	std::string bytes = read_file(file("stereo"));
	const std::vector<size_t> starts = page_starts(bytes);
	ASSERT_GE(starts.size(), 4u);
	bytes[starts[2] + 22] ^= 0x5a;
	bytes[starts[3] + 22] ^= 0x5a;
	Ref<AudioStreamOGGVorbis> stream;
	stream.instance();
	EXPECT_REPORT(stream->set_data(pool_of(bytes)), "Ogg Vorbis data holds 2 page(s) whose checksum fails: the sound they carry is skipped.");
	EXPECT_EQ(stream->get_data().size(), int(bytes.size()));
	EXPECT_TRUE(stream->instance_playback().is_valid());
}
