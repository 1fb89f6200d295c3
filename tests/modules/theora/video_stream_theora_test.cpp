#include "modules/theora/register_types.h"
#include "modules/theora/resource_format_loader_theora.h"
#include "modules/theora/video_stream_playback_theora.h"
#include "modules/theora/video_stream_theora.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/io/resource_loader.h"
#include "scene/resources/texture.h"
#include "scene/resources/yuv_to_rgba.h"

#include "support/recording_visual_server.h"
#include "support/shell_command.h"
#include "support/string_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// The videos every test plays, made once by ffmpeg from its test pictures
// and tones.
struct VideoFixtures {
	TempDir dir;
	std::map<std::string, std::string> paths;

	std::string make(const std::string &p_name, const std::string &p_arguments) {
		auto found = paths.find(p_name);
		if (found != paths.end()) {
			return found->second;
		}
		std::string path = dir.file(p_name + ".ogv");
		std::string output;
		EXPECT_TRUE(run_command("ffmpeg -loglevel error -y " + p_arguments + " -f ogg " + path, &output)) << output;
		return paths[p_name] = path;
	}
};

// Made on first use and removed at exit with its directory.
VideoFixtures &videos() {
	static VideoFixtures made;
	return made;
}

const char *PICTURE_420 = "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v libtheora -q:v 8 -pix_fmt yuv420p";

std::string video(const std::string &p_name) {
	static const std::map<std::string, std::string> recipes = {
		{ "420", std::string(PICTURE_420) },
		{ "422", "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v libtheora -q:v 8 -pix_fmt yuv422p" },
		{ "444", "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v libtheora -q:v 8 -pix_fmt yuv444p" },
		{ "odd", "-f lavfi -i testsrc=size=33x17:rate=10:duration=1 -c:v libtheora -q:v 8 -pix_fmt yuv420p" },
		// Two Vorbis tracks: mono 22.05 kHz at 440 Hz, stereo 48 kHz at 880 Hz.
		{ "two_tracks", "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 -f lavfi -i sine=frequency=880:sample_rate=48000:duration=1 -map 0:v -map 1:a -map 2:a -c:v libtheora -q:v 8 -pix_fmt yuv420p -ac:a:1 2 -c:a libvorbis" },
		{ "sound_only", "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 -c:a libvorbis" },
		// Twenty seconds, so that the end of its sound is far behind its first pages.
		{ "long", "-f lavfi -i testsrc=size=64x48:rate=10:duration=20 -f lavfi -i sine=frequency=440:sample_rate=22050:duration=20 -c:v libtheora -q:v 4 -pix_fmt yuv420p -c:a libvorbis" },
		// The same with pictures of some hundred kilobytes in all, so that a
		// few seconds of them are far from the whole file and from one read.
		{ "long_detailed", "-f lavfi -i testsrc2=size=160x120:rate=10:duration=20 -f lavfi -i sine=frequency=440:sample_rate=22050:duration=20 -c:v libtheora -q:v 8 -pix_fmt yuv420p -c:a libvorbis" },
	};
	return videos().make(p_name, recipes.at(p_name));
}

// ffmpeg's decode of a video's pictures in a planar layout: one string of
// Y, Cb and Cr planes per frame.
std::vector<std::string> oracle_frames(const std::string &p_path, const std::string &p_format, int p_width, int p_height, int p_chroma_w, int p_chroma_h) {
	std::string raw_path = p_path + "." + p_format + ".yuv";
	std::string output;
	EXPECT_TRUE(run_command("ffmpeg -loglevel error -y -i " + p_path + " -f rawvideo -pix_fmt " + p_format + " " + raw_path, &output)) << output;
	std::string raw = read_file(raw_path);
	size_t frame_size = size_t(p_width) * p_height + 2 * size_t(p_chroma_w) * p_chroma_h;
	std::vector<std::string> frames;
	for (size_t at = 0; at + frame_size <= raw.size(); at += frame_size) {
		frames.push_back(raw.substr(at, frame_size));
	}
	return frames;
}

// The RGBA picture the converter makes of an oracle frame.
std::vector<uint8_t> convert_frame(const std::string &p_frame, int p_width, int p_height, int p_chroma_w, int p_chroma_h) {
	const uint8_t *y = reinterpret_cast<const uint8_t *>(p_frame.data());
	const uint8_t *cb = y + p_width * p_height;
	const uint8_t *cr = cb + p_chroma_w * p_chroma_h;
	std::vector<uint8_t> rgba(size_t(p_width) * p_height * 4);
	if (p_chroma_w == p_width) {
		yuv_to_rgba::yuv444_2_rgb8888(rgba.data(), y, cr, cb, p_width, p_height, p_width, p_chroma_w, p_width * 4);
	} else if (p_chroma_h == p_height) {
		yuv_to_rgba::yuv422_2_rgb8888(rgba.data(), y, cr, cb, p_width, p_height, p_width, p_chroma_w, p_width * 4);
	} else {
		yuv_to_rgba::yuv420_2_rgb8888(rgba.data(), y, cr, cb, p_width, p_height, p_width, p_chroma_w, p_width * 4);
	}
	return rgba;
}

// An Ogg file's bytes with the pages of its Vorbis stream past a granule
// left out: the sound stops there without its end mark, the pictures go on.
std::string without_sound_after(const std::string &p_bytes, int64_t p_granule) {
	std::string kept;
	uint32_t sound_serial = 0;
	bool sound_found = false;
	bool cut = false;
	size_t at = 0;
	while (at + 27 <= p_bytes.size() && p_bytes.compare(at, 4, "OggS") == 0) {
		const uint8_t *page = reinterpret_cast<const uint8_t *>(p_bytes.data()) + at;
		const int segments = page[26];
		size_t size = 27 + segments;
		for (int i = 0; i < segments; i++) {
			size += page[27 + i];
		}
		int64_t granule = 0;
		uint32_t serial = 0;
		memcpy(&granule, page + 6, 8);
		memcpy(&serial, page + 14, 4);
		if ((page[5] & 2) && size >= size_t(27 + segments + 7) && memcmp(page + 27 + segments, "\x01vorbis", 7) == 0) {
			sound_serial = serial;
			sound_found = true;
		}
		const bool sound = sound_found && serial == sound_serial;
		cut = cut || (sound && granule > p_granule);
		if (!(sound && cut)) {
			kept += p_bytes.substr(at, size);
		}
		at += size;
	}
	return kept;
}

// Bytes this process has read from files so far.
uint64_t bytes_read_so_far() {
	std::string io = read_file("/proc/self/io");
	size_t at = io.find("rchar: ");
	return at == std::string::npos ? 0 : std::stoull(io.substr(at + 7));
}

// Receives sound as a video player does: up to its free room per call.
struct SoundReceiver {
	int channels = 0;
	int room = 1 << 30;
	// Room that comes back after each call, as a mixing thread plays on.
	int refill = 0;
	std::vector<float> samples;
	int calls = 0;

	static int take(void *p_self, const float *p_data, int p_frames) {
		SoundReceiver *self = static_cast<SoundReceiver *>(p_self);
		self->calls++;
		int taken = std::min(p_frames, self->room);
		self->samples.insert(self->samples.end(), p_data, p_data + size_t(taken) * self->channels);
		self->room -= taken;
		self->room += self->refill;
		return taken;
	}
};

class VideoStreamTheoraTest : public ::testing::Test {
protected:
	RecordingVisualServer server;

	static void SetUpTestSuite() {
		if (!ClassDB::class_exists("VideoStream")) {
			ClassDB::register_virtual_class<VideoStream>();
		}
		register_theora_types();
	}
	static void TearDownTestSuite() {
		unregister_theora_types();
	}

	static Ref<VideoStreamPlaybackTheora> open(const std::string &p_path, int p_track = 0) {
		Ref<VideoStreamTheora> stream;
		stream.instance();
		stream->set_file(str(p_path));
		stream->set_audio_track(p_track);
		return stream->instance_playback();
	}

	static std::vector<uint8_t> shown(const Ref<VideoStreamPlaybackTheora> &p_playback) {
		Ref<Image> image = p_playback->get_texture()->get_data();
		if (image.is_null()) {
			return {};
		}
		PoolVector<uint8_t> data = image->get_data();
		PoolVector<uint8_t>::Read r = data.read();
		return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
	}
};

// Each layout: the picture shown after each step of the clock is the
// converter applied to ffmpeg's decode of the frame due then, and the video
// ends after its last frame.
TEST_F(VideoStreamTheoraTest, FramesMatchTheReferenceDecodeAndTheClock) {
	struct Layout {
		const char *name;
		const char *format;
		int chroma_w, chroma_h;
	};
	const Layout layouts[] = { { "420", "yuv420p", 32, 24 }, { "422", "yuv422p", 32, 48 }, { "444", "yuv444p", 64, 48 } };
	for (const Layout &layout : layouts) {
		SCOPED_TRACE(layout.name);
		std::string path = video(layout.name);
		std::vector<std::string> frames = oracle_frames(path, layout.format, 64, 48, layout.chroma_w, layout.chroma_h);
		ASSERT_EQ(frames.size(), 10u);
		Ref<VideoStreamPlaybackTheora> playback = open(path);
		ASSERT_TRUE(playback.is_valid());
		EXPECT_EQ(playback->get_channels(), 0);
		playback->play();
		// Steps of 37 ms never land on a frame boundary (every 100 ms): the
		// frame shown at time t is frame floor(10 t).
		const double step = 0.037;
		int steps = 0;
		while (playback->is_playing() && steps < 100) {
			playback->update(float(step));
			steps++;
			if (!playback->is_playing()) {
				break;
			}
			int expected = int(std::floor(steps * step * 10));
			ASSERT_LT(expected, 10);
			std::vector<uint8_t> picture = shown(playback);
			ASSERT_EQ(picture, convert_frame(frames[expected], 64, 48, layout.chroma_w, layout.chroma_h)) << "step " << steps;
		}
		EXPECT_FALSE(playback->is_playing());
		EXPECT_EQ(steps, 28); // 27 steps reach 0.999 s; the 28th finds the end.
	}
}

// A 33x17 picture is coded in a 48x32 frame: the image holds the whole
// frame, and its top-left 33x17 is the picture.
TEST_F(VideoStreamTheoraTest, OddSizesShowTheCodedFrame) {
	std::string path = video("odd");
	std::vector<std::string> frames = oracle_frames(path, "yuv420p", 33, 17, 17, 9);
	ASSERT_FALSE(frames.empty());
	Ref<VideoStreamPlaybackTheora> playback = open(path);
	ASSERT_TRUE(playback.is_valid());
	EXPECT_EQ(playback->get_texture()->get_width(), 48);
	EXPECT_EQ(playback->get_texture()->get_height(), 32);
	playback->play();
	playback->update(0.05f);
	std::vector<uint8_t> picture = shown(playback);
	ASSERT_EQ(picture.size(), size_t(48 * 32 * 4));
	std::vector<uint8_t> expected = convert_frame(frames[0], 33, 17, 17, 9);
	int wrong = 0;
	for (int y = 0; y < 17; y++) {
		for (int x = 0; x < 33; x++) {
			wrong += memcmp(&picture[(y * 48 + x) * 4], &expected[(y * 33 + x) * 4], 4) != 0;
		}
	}
	EXPECT_EQ(wrong, 0);
}

// The chosen track's sound reaches the receiver whole and in order, also when
// the receiver fills up and is emptied between steps.
TEST_F(VideoStreamTheoraTest, TheChosenTrackSoundsThroughAFillingReceiver) {
	std::string path = video("two_tracks");
	Ref<VideoStreamPlaybackTheora> first = open(path, 0);
	EXPECT_EQ(first->get_channels(), 1);
	EXPECT_EQ(first->get_mix_rate(), 22050);
	Ref<VideoStreamPlaybackTheora> none = open(path, 2);
	EXPECT_EQ(none->get_channels(), 0);
	EXPECT_EQ(none->get_mix_rate(), 0);

	Ref<VideoStreamPlaybackTheora> second = open(path, 1);
	ASSERT_EQ(second->get_channels(), 2);
	ASSERT_EQ(second->get_mix_rate(), 48000);
	std::string raw_path = path + ".f32";
	std::string output;
	ASSERT_TRUE(run_command("ffmpeg -loglevel error -y -c:a libvorbis -i " + path + " -map 0:a:1 -f f32le " + raw_path, &output)) << output;
	std::string raw = read_file(raw_path);
	std::vector<float> expected(raw.size() / sizeof(float));
	memcpy(expected.data(), raw.data(), expected.size() * sizeof(float));
	ASSERT_GT(expected.size(), 48000u);

	SoundReceiver receiver;
	receiver.channels = 2;
	second->set_mix_callback(&SoundReceiver::take, &receiver);
	second->play();
	for (int step = 0; step < 60 && second->is_playing(); step++) {
		// Sound is handed on when a frame falls due, every fifth step: those
		// steps alternate between a room that fills up at once (the rest is
		// offered next time) and one that catches up.
		receiver.room = step % 2 ? 1000 : 12000;
		second->update(0.02f);
	}
	ASSERT_GT(receiver.samples.size(), 20000u);
	size_t compared = std::min(receiver.samples.size(), expected.size());
	double worst = 0;
	for (size_t i = 0; i < compared; i++) {
		worst = std::max(worst, double(std::fabs(receiver.samples[i] - expected[i])));
	}
	// The reference decoder gives 16-bit samples.
	EXPECT_LE(worst, 1e-4);
	EXPECT_GE(receiver.samples.size(), expected.size() - 2048);
}

// Played again after its end into a receiver that is still full (a player's
// ring holding the sound of the first run), a video shows its first frame at
// once, and the update offers its sound once and leaves: the receiver's room
// comes back only as another thread plays it, here a little on every call,
// and an update that offered again until there was room would hold the main
// thread for as long as that sound lasts.
TEST_F(VideoStreamTheoraTest, APlayAfterTheEndShowsTheFirstFrameWithoutWaitingForSoundRoom) {
	std::string path = video("long");
	Ref<VideoStreamPlaybackTheora> playback = open(path, 0);
	ASSERT_EQ(playback->get_channels(), 1);
	SoundReceiver receiver;
	receiver.channels = 1;
	playback->set_mix_callback(&SoundReceiver::take, &receiver);
	playback->play();
	for (int step = 0; step < 200 && playback->is_playing(); step++) {
		playback->update(0.25f);
	}
	ASSERT_FALSE(playback->is_playing());

	receiver.room = 0;
	receiver.refill = 64;
	receiver.calls = 0;
	playback->play();
	playback->update(0.05f);
	std::vector<std::string> frames = oracle_frames(path, "yuv420p", 64, 48, 32, 24);
	ASSERT_FALSE(frames.empty());
	EXPECT_EQ(shown(playback), convert_frame(frames[0], 64, 48, 32, 24));
	EXPECT_EQ(receiver.calls, 1);
	// The sound the receiver turned away comes with the next update.
	receiver.room = 1 << 30;
	size_t before = receiver.samples.size();
	playback->update(0.05f);
	EXPECT_GT(receiver.samples.size(), before);
}

// A file of sound alone keeps time by its sound: each update hands on what
// is due, a little ahead of the clock, and the playback ends once the clock
// has reached the end of the whole sound (the first update read the whole
// file, the receiver took one ring of it and the video ended).
TEST_F(VideoStreamTheoraTest, AFileOfSoundAloneKeepsTimeByItsSound) {
	const std::string path = video("sound_only");
	Ref<VideoStreamPlaybackTheora> playback = open(path);
	ASSERT_TRUE(playback.is_valid());
	ASSERT_EQ(playback->get_channels(), 1);
	ASSERT_EQ(playback->get_mix_rate(), 22050);
	std::string raw_path = path + ".f32";
	std::string output;
	ASSERT_TRUE(run_command("ffmpeg -loglevel error -y -c:a libvorbis -i " + path + " -f f32le " + raw_path, &output)) << output;
	std::string raw = read_file(raw_path);
	std::vector<float> expected(raw.size() / sizeof(float));
	memcpy(expected.data(), raw.data(), expected.size() * sizeof(float));
	ASSERT_GE(expected.size(), 22050u);

	SoundReceiver receiver;
	receiver.channels = 1;
	playback->set_mix_callback(&SoundReceiver::take, &receiver);
	playback->play();
	double clock = 0;
	size_t most_ahead = 0;
	while (playback->is_playing() && clock < 3) {
		playback->update(0.05f);
		clock += 0.05;
		// At most the lead and one Vorbis block (2048 frames) past the clock.
		const size_t due = size_t((clock + 0.1) * 22050);
		most_ahead = std::max(most_ahead, receiver.samples.size() > due ? receiver.samples.size() - due : 0);
	}
	EXPECT_FALSE(playback->is_playing());
	EXPECT_LE(most_ahead, 2048u);
	EXPECT_GE(clock, 0.99);
	EXPECT_LE(clock, 1.1);
	ASSERT_GE(receiver.samples.size(), expected.size() - 2048);
	double worst = 0;
	for (size_t i = 0; i < std::min(receiver.samples.size(), expected.size()); i++) {
		worst = std::max(worst, double(std::fabs(receiver.samples[i] - expected[i])));
	}
	// The reference decoder gives 16-bit samples.
	EXPECT_LE(worst, 1e-4);

	// Without a receiver the sound is dropped, on the same clock.
	Ref<VideoStreamPlaybackTheora> silent = open(path);
	silent->play();
	silent->update(0.5f);
	EXPECT_TRUE(silent->is_playing());
	silent->update(0.6f);
	EXPECT_FALSE(silent->is_playing());
	silent->play();
	EXPECT_TRUE(silent->is_playing());
}

// A sound track whose last pages are lost (no end mark) while the pictures
// go on: the sound is looked for a few seconds of pictures ahead at a time,
// where the first update past its end read the whole rest of the file and
// held its pictures.
TEST_F(VideoStreamTheoraTest, LostSoundIsLookedForOnlyAFewSecondsAhead) {
	const std::string whole = read_file(video("long_detailed"));
	TempDir dir;
	const std::string cut = without_sound_after(whole, 22050);
	ASSERT_LT(cut.size(), whole.size());
	Ref<VideoStreamPlaybackTheora> playback = open(dir.write("cut.ogv", cut));
	ASSERT_TRUE(playback.is_valid());
	ASSERT_EQ(playback->get_channels(), 1);
	SoundReceiver receiver;
	receiver.channels = 1;
	playback->set_mix_callback(&SoundReceiver::take, &receiver);
	playback->play();
	double clock = 0;
	uint64_t most = 0;
	while (playback->is_playing() && clock < 30) {
		const uint64_t before = bytes_read_so_far();
		playback->update(0.1f);
		clock += 0.1;
		most = std::max(most, bytes_read_so_far() - before);
	}
	// Twenty seconds of pictures, to the last, and the one second of sound.
	EXPECT_FALSE(playback->is_playing());
	EXPECT_GE(clock, 19.8);
	EXPECT_GE(receiver.samples.size(), 22050u - 2048);
	EXPECT_LE(receiver.samples.size(), 22050u + 2048);
	// Four seconds of a twenty-second file and a read's worth, not the rest.
	EXPECT_LT(most, cut.size() / 3) << cut.size();
}

TEST_F(VideoStreamTheoraTest, DamagedHeadersCloseThePlayback) {
	std::string whole = read_file(video("two_tracks"));
	TempDir dir;
	struct Case {
		std::string bytes;
		const char *message;
	};
	std::string damaged_setup = whole;
	// The Theora setup header follows the comment header on the second page;
	// a flipped byte deep in it breaks its parse.
	size_t setup = whole.find("\x82theora");
	ASSERT_NE(setup, std::string::npos);
	damaged_setup[setup + 40] ^= 0x55;
	damaged_setup[setup + 41] ^= 0x55;
	const Case cases[] = {
		{ whole.substr(0, 200), "End of file while searching for codec headers.\n" },
		{ damaged_setup, "Error parsing Theora stream headers; corrupt stream?\n" },
	};
	for (const Case &c : cases) {
		std::string path = dir.write("damaged.ogv", c.bytes);
		testing::internal::CaptureStderr();
		Ref<VideoStreamPlaybackTheora> playback;
		EXPECT_REPORT(playback = open(path), "The video " + path + " is not played: its headers are damaged or cut short.");
		std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find(c.message), std::string::npos) << err;
		ASSERT_TRUE(playback.is_valid());
		EXPECT_EQ(playback->get_channels(), 0);
		// Nothing to play: the playback stays stopped.
		playback->play();
		EXPECT_FALSE(playback->is_playing());
		playback->update(0.5f);
		EXPECT_TRUE(shown(playback).empty());
	}
}

// The Ogg checksum of a page (polynomial 0x04c11db7, not reflected, over
// the page with its checksum field zero), written into the page.
void ogg_page_checksum(std::string &r_file, size_t p_page) {
	const size_t segments = uint8_t(r_file[p_page + 26]);
	size_t length = 27 + segments;
	for (size_t i = 0; i < segments; i++) {
		length += uint8_t(r_file[p_page + 27 + i]);
	}
	for (int i = 22; i < 26; i++) {
		r_file[p_page + i] = 0;
	}
	uint32_t crc = 0;
	for (size_t i = 0; i < length; i++) {
		crc ^= uint32_t(uint8_t(r_file[p_page + i])) << 24;
		for (int b = 0; b < 8; b++) {
			crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
		}
	}
	for (int i = 0; i < 4; i++) {
		r_file[p_page + 22 + i] = char((crc >> (8 * i)) & 0xff);
	}
}

// Headers that lie about the picture: each is refused with a report before
// anything is allocated for it, and the playback stays stopped.
TEST_F(VideoStreamTheoraTest, HeadersThatLieAboutThePictureAreRefused) {
	const std::string whole = read_file(video("420"));
	ASSERT_EQ(whole.compare(0, 4, "OggS"), 0);
	const size_t id = whole.find("\x80theora");
	ASSERT_NE(id, std::string::npos);
	struct Field {
		size_t offset; // from the start of the identification header
		int bytes;
		uint32_t value;
	};
	const Field FRAME_MB_WIDTH = { 10, 2, 0 }, FRAME_MB_HEIGHT = { 12, 2, 0 }, PICTURE_WIDTH = { 14, 3, 0 }, PICTURE_HEIGHT = { 17, 3, 0 },
				PICTURE_X = { 20, 1, 0 }, RATE_NUMERATOR = { 22, 4, 0 };
	auto with = [](Field p_field, uint32_t p_value) {
		p_field.value = p_value;
		return p_field;
	};
	const std::string damaged = "is not played: its headers are damaged or cut short.";
	struct Case {
		const char *name;
		std::vector<Field> fields;
		std::string report; // the end of the report
	};
	const Case cases[] = {
		{ "16384 x 16384", { with(FRAME_MB_WIDTH, 1024), with(FRAME_MB_HEIGHT, 1024), with(PICTURE_WIDTH, 16384), with(PICTURE_HEIGHT, 16384) },
				"Theora frame size out of range: 16384x16384 (1 to 8192 a side)." },
		{ "0xFFFF macroblocks", { with(FRAME_MB_WIDTH, 0xffff), with(FRAME_MB_HEIGHT, 0xffff) }, "Theora frame size out of range: 1048560x1048560 (1 to 8192 a side)." },
		{ "0 x 0", { with(FRAME_MB_WIDTH, 0), with(FRAME_MB_HEIGHT, 0), with(PICTURE_WIDTH, 0), with(PICTURE_HEIGHT, 0) }, damaged },
		{ "a picture outside the frame", { with(PICTURE_X, 200) }, damaged },
		{ "frame rate 0", { with(RATE_NUMERATOR, 0) }, damaged },
		{ "a zero-byte file", {}, "is not played: it holds no Theora or Vorbis stream." },
	};
	TempDir dir;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string bytes;
		if (!c.fields.empty()) {
			bytes = whole;
			for (const Field &f : c.fields) {
				for (int i = 0; i < f.bytes; i++) {
					bytes[id + f.offset + size_t(i)] = char((f.value >> (8 * (f.bytes - 1 - i))) & 0xff);
				}
			}
			ogg_page_checksum(bytes, 0);
		}
		const std::string path = dir.write("lying.ogv", bytes);
		testing::internal::CaptureStderr();
		ReportCapture capture;
		Ref<VideoStreamPlaybackTheora> playback = open(path);
		testing::internal::GetCapturedStderr();
		ASSERT_EQ(capture.messages().size(), 1u);
		const std::string report = capture.messages()[0];
		EXPECT_EQ(report.substr(report.size() - std::min(report.size(), c.report.size())), c.report);
		ASSERT_TRUE(playback.is_valid());
		playback->play();
		EXPECT_FALSE(playback->is_playing());
		playback->update(0.5f);
		EXPECT_TRUE(shown(playback).empty());
	}
}

TEST_F(VideoStreamTheoraTest, PlaybackControls) {
	Ref<VideoStreamPlaybackTheora> playback = open(video("420"));
	playback->play();
	playback->update(0.25f);
	std::vector<uint8_t> third = shown(playback);
	// Paused: the clock and the picture stand still.
	playback->set_paused(true);
	playback->update(0.5f);
	EXPECT_FLOAT_EQ(playback->get_playback_position(), 0.25f);
	EXPECT_EQ(shown(playback), third);
	playback->set_paused(false);
	// Seeking and looping are not offered.
	playback->seek(0.9f);
	playback->set_loop(true);
	EXPECT_FALSE(playback->has_loop());
	EXPECT_EQ(playback->get_length(), 0.0f);
	EXPECT_FLOAT_EQ(playback->get_playback_position(), 0.25f);
	// Playing again starts from the first frame.
	std::vector<std::string> frames = oracle_frames(video("420"), "yuv420p", 64, 48, 32, 24);
	playback->play();
	EXPECT_FLOAT_EQ(playback->get_playback_position(), 0.0f);
	playback->update(0.05f);
	EXPECT_EQ(shown(playback), convert_frame(frames[0], 64, 48, 32, 24));
	// Opening while playing is refused.
	EXPECT_REPORT(playback->set_file(str(video("444"))), "Condition ' playing ' is true.");
}

TEST_F(VideoStreamTheoraTest, TheLoaderNamesOgvFiles) {
	Ref<ResourceFormatLoaderTheora> loader;
	loader.instance();
	EXPECT_EQ(loader->get_resource_type("res://clip.OGV"), "VideoStreamTheora");
	EXPECT_EQ(loader->get_resource_type("res://clip.ogg"), "");
	EXPECT_TRUE(loader->handles_type("VideoStream"));
	EXPECT_TRUE(loader->handles_type("VideoStreamTheora"));
	EXPECT_FALSE(loader->handles_type("Texture"));
	List<String> extensions;
	loader->get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "ogv");

	Error error = OK;
	EXPECT_TRUE(loader->load("/nonexistent/clip.ogv", "", &error).is_null());
	EXPECT_EQ(error, ERR_CANT_OPEN);
	Ref<VideoStreamTheora> stream = loader->load(str(video("420")), "", &error);
	EXPECT_EQ(error, OK);
	ASSERT_TRUE(stream.is_valid());
	EXPECT_EQ(stream->get_file(), str(video("420")));

	Ref<VideoStreamPlaybackTheora> missing;
	EXPECT_REPORT(missing = open("/nonexistent/clip.ogv"), "Condition ' !file ' is true.");
	ASSERT_TRUE(missing.is_valid());
	missing->play();
	missing->update(0.1f);
	// A playback whose file did not open has nothing to play: it stays stopped.
	EXPECT_FALSE(missing->is_playing());
}

} // namespace
