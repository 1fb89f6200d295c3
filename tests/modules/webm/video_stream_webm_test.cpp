#include "modules/webm/register_types.h"
#include "modules/webm/resource_format_loader_webm.h"
#include "modules/webm/video_stream_playback_webm.h"
#include "modules/webm/video_stream_webm.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/io/resource_loader.h"
#include "core/os/memory.h"
#include "scene/resources/texture.h"
#include "scene/resources/yuv_to_rgba.h"

#include "support/recording_visual_server.h"
#include "support/shell_command.h"
#include "support/string_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
		std::string path = dir.file(p_name + ".webm");
		std::string output;
		EXPECT_TRUE(run_command("ffmpeg -loglevel error -y " + p_arguments + " -f webm " + path, &output)) << output;
		return paths[p_name] = path;
	}
};

// Made on first use and removed at exit with its directory.
VideoFixtures &videos() {
	static VideoFixtures made;
	return made;
}

#define PICTURE "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 "
#define VP8 "-c:v libvpx -b:v 1M -pix_fmt yuv420p "
#define VP9 "-c:v libvpx-vp9 -b:v 1M -deadline realtime "

std::string video(const std::string &p_name) {
	static const std::map<std::string, std::string> recipes = {
		{ "vp8", PICTURE VP8 },
		{ "vp9_420", PICTURE VP9 "-pix_fmt yuv420p" },
		{ "vp9_422", PICTURE VP9 "-pix_fmt yuv422p" },
		{ "vp9_444", PICTURE VP9 "-pix_fmt yuv444p" },
		{ "vp9_440", PICTURE VP9 "-pix_fmt yuv440p" },
		// Odd sides: the chroma planes round up.
		{ "vp8_odd", "-f lavfi -i testsrc=size=35x21:rate=10:duration=1 " VP8 },
		{ "vp9_420_odd", "-f lavfi -i testsrc=size=63x47:rate=10:duration=1 " VP9 "-pix_fmt yuv420p" },
		{ "vp9_422_odd", "-f lavfi -i testsrc=size=61x37:rate=10:duration=1 " VP9 "-pix_fmt yuv422p" },
		{ "vp9_444_odd", "-f lavfi -i testsrc=size=33x17:rate=10:duration=1 " VP9 "-pix_fmt yuv444p" },
		// Two sound tracks: Vorbis mono 22.05 kHz at 440 Hz, Opus stereo 48 kHz at 880 Hz.
		{ "two_tracks", PICTURE "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 -f lavfi -i sine=frequency=880:sample_rate=48000:duration=1 -map 0:v -map 1:a -map 2:a " VP8 "-c:a:0 libvorbis -c:a:1 libopus -ac:a:1 2" },
		{ "vorbis_stereo", PICTURE "-f lavfi -i sine=frequency=660:sample_rate=44100:duration=1 " VP9 "-pix_fmt yuv420p -c:a libvorbis -ac 2" },
		// Six Vorbis channels: a long block yields 1024 frames a packet.
		{ "vorbis_six", PICTURE "-f lavfi -i sine=frequency=660:sample_rate=48000:duration=1 " VP8 "-c:a libvorbis -ac 6" },
		// Opus packets of 120 ms, the longest the format has.
		{ "opus_long_packets", PICTURE "-f lavfi -i sine=frequency=550:sample_rate=48000:duration=1 " VP8 "-c:a libopus -ac 2 -frame_duration 120" },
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

// The reference decode of one sound track as interleaved floats.
std::vector<float> oracle_sound(const std::string &p_path, const std::string &p_decoder, int p_track) {
	std::string raw_path = p_path + ".a" + std::to_string(p_track) + ".f32";
	std::string output;
	EXPECT_TRUE(run_command("ffmpeg -loglevel error -y -c:a:" + std::to_string(p_track) + " " + p_decoder + " -i " + p_path + " -map 0:a:" + std::to_string(p_track) + " -f f32le " + raw_path, &output)) << output;
	std::string raw = read_file(raw_path);
	std::vector<float> samples(raw.size() / sizeof(float));
	memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
	return samples;
}

// Receives sound as a video player does: up to its free room per call.
struct SoundReceiver {
	int channels = 0;
	int room = 1 << 30;
	std::vector<float> samples;
	int calls = 0;

	static int take(void *p_self, const float *p_data, int p_frames) {
		SoundReceiver *self = static_cast<SoundReceiver *>(p_self);
		self->calls++;
		int taken = std::min(p_frames, self->room);
		self->samples.insert(self->samples.end(), p_data, p_data + size_t(taken) * self->channels);
		self->room -= taken;
		return taken;
	}
};

class VideoStreamWebmTest : public ::testing::Test {
protected:
	RecordingVisualServer server;

	static void SetUpTestSuite() {
		if (!ClassDB::class_exists("VideoStream")) {
			ClassDB::register_virtual_class<VideoStream>();
		}
		register_webm_types();
	}
	static void TearDownTestSuite() {
		unregister_webm_types();
	}

	static Ref<VideoStreamPlaybackWebm> open(const std::string &p_path, int p_track = 0) {
		Ref<VideoStreamWebm> stream;
		stream.instance();
		stream->set_file(str(p_path));
		stream->set_audio_track(p_track);
		return stream->instance_playback();
	}

	static std::vector<uint8_t> shown(const Ref<VideoStreamPlaybackWebm> &p_playback) {
		Ref<Image> image = p_playback->get_texture()->get_data();
		if (image.is_null()) {
			return {};
		}
		PoolVector<uint8_t> data = image->get_data();
		PoolVector<uint8_t>::Read r = data.read();
		return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
	}
};

// Each codec and layout: the picture shown after each step of the clock is
// the converter applied to ffmpeg's decode of the frame due then, and the
// video ends, rewound, after its last frame.
TEST_F(VideoStreamWebmTest, FramesMatchTheReferenceDecodeAndTheClock) {
	struct Layout {
		const char *name;
		const char *format;
		int chroma_w, chroma_h;
	};
	const Layout layouts[] = {
		{ "vp8", "yuv420p", 32, 24 },
		{ "vp9_420", "yuv420p", 32, 24 },
		{ "vp9_422", "yuv422p", 32, 48 },
		{ "vp9_444", "yuv444p", 64, 48 },
	};
	for (const Layout &layout : layouts) {
		SCOPED_TRACE(layout.name);
		std::string path = video(layout.name);
		std::vector<std::string> frames = oracle_frames(path, layout.format, 64, 48, layout.chroma_w, layout.chroma_h);
		ASSERT_EQ(frames.size(), 10u);
		Ref<VideoStreamPlaybackWebm> playback = open(path);
		ASSERT_TRUE(playback.is_valid());
		EXPECT_EQ(playback->get_channels(), 0);
		EXPECT_EQ(playback->get_mix_rate(), 0);
		EXPECT_NEAR(playback->get_length(), 1.0f, 0.01f);
		EXPECT_EQ(playback->get_texture()->get_width(), 64);
		EXPECT_EQ(playback->get_texture()->get_height(), 48);
		playback->play();
		// Steps of 37 ms never land on a frame boundary (every 100 ms): the
		// frame shown at time t is the first one not yet past, ceil(10 t).
		const double step = 0.037;
		int steps = 0;
		while (playback->is_playing() && steps < 100) {
			playback->update(float(step));
			steps++;
			if (!playback->is_playing()) {
				break;
			}
			int expected = int(std::ceil(steps * step * 10));
			ASSERT_LT(expected, 10);
			EXPECT_NEAR(playback->get_playback_position(), expected * 0.1, 1e-6);
			ASSERT_EQ(shown(playback), convert_frame(frames[expected], 64, 48, layout.chroma_w, layout.chroma_h)) << "step " << steps;
		}
		EXPECT_FALSE(playback->is_playing());
		EXPECT_EQ(steps, 25); // 25 steps reach 0.925 s, past the last frame at 0.9 s: the file has ended.
		EXPECT_EQ(playback->get_playback_position(), 0.0f);
	}
}

// Odd sides in every layout: each frame shown is the converter applied to
// ffmpeg's planes, whose chroma rounds up, at the picture's own size.
TEST_F(VideoStreamWebmTest, OddSizedPicturesMatchTheReferenceDecode) {
	struct Odd {
		const char *name;
		const char *format;
		int width, height, chroma_w, chroma_h;
	};
	const Odd cases[] = {
		{ "vp8_odd", "yuv420p", 35, 21, 18, 11 },
		{ "vp9_420_odd", "yuv420p", 63, 47, 32, 24 },
		{ "vp9_422_odd", "yuv422p", 61, 37, 31, 37 },
		{ "vp9_444_odd", "yuv444p", 33, 17, 33, 17 },
	};
	for (const Odd &c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = video(c.name);
		std::vector<std::string> frames = oracle_frames(path, c.format, c.width, c.height, c.chroma_w, c.chroma_h);
		ASSERT_EQ(frames.size(), 10u);
		Ref<VideoStreamPlaybackWebm> playback = open(path);
		ASSERT_TRUE(playback.is_valid());
		EXPECT_EQ(playback->get_texture()->get_width(), c.width);
		EXPECT_EQ(playback->get_texture()->get_height(), c.height);
		playback->play();
		playback->update(0.0f);
		ASSERT_EQ(shown(playback), convert_frame(frames[0], c.width, c.height, c.chroma_w, c.chroma_h));
		for (int step = 1; step <= 6; step++) {
			playback->update(0.13f);
			// The frame shown at time t is the first one not yet past (the
			// steps never land on a frame's time).
			int expected = int(std::ceil(step * 1.3));
			ASSERT_EQ(shown(playback), convert_frame(frames[expected], c.width, c.height, c.chroma_w, c.chroma_h)) << "step " << step;
		}
	}
}

// Clock steps larger than the frame interval: the frames between are decoded
// (later ones are coded against them) but only the one due is converted.
TEST_F(VideoStreamWebmTest, LargeStepsSkipToTheFrameDue) {
	std::string path = video("vp9_420");
	std::vector<std::string> frames = oracle_frames(path, "yuv420p", 64, 48, 32, 24);
	ASSERT_EQ(frames.size(), 10u);
	Ref<VideoStreamPlaybackWebm> playback = open(path);
	playback->play();
	playback->update(0.0f);
	EXPECT_EQ(shown(playback), convert_frame(frames[0], 64, 48, 32, 24));
	playback->update(0.44f);
	EXPECT_NEAR(playback->get_playback_position(), 0.5, 1e-6);
	EXPECT_EQ(shown(playback), convert_frame(frames[5], 64, 48, 32, 24));
	playback->update(0.3f);
	EXPECT_NEAR(playback->get_playback_position(), 0.8, 1e-6);
	EXPECT_EQ(shown(playback), convert_frame(frames[8], 64, 48, 32, 24));
}

// A 4:4:0 picture (chroma halved vertically only) has no converter: every
// frame is decoded and passed over, the clock still moves the position.
TEST_F(VideoStreamWebmTest, AnUnconvertedLayoutIsPassedOver) {
	Ref<VideoStreamPlaybackWebm> playback = open(video("vp9_440"));
	ASSERT_TRUE(playback.is_valid());
	playback->play();
	playback->update(0.25f);
	EXPECT_NEAR(playback->get_playback_position(), 0.3, 1e-6);
	EXPECT_TRUE(shown(playback).empty());
}

// The chosen track's sound reaches the receiver whole and in order, also when
// the receiver fills up and is emptied between steps.
TEST_F(VideoStreamWebmTest, TheChosenTrackSoundsThroughAFillingReceiver) {
	struct Case {
		const char *video;
		int track;
		const char *decoder;
		int channels, rate;
	};
	const Case cases[] = {
		{ "two_tracks", 0, "libvorbis", 1, 22050 },
		{ "two_tracks", 1, "libopus", 2, 48000 },
		{ "vorbis_stereo", 0, "libvorbis", 2, 44100 },
		{ "vorbis_six", 0, "libvorbis", 6, 48000 },
		{ "opus_long_packets", 0, "libopus", 2, 48000 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.video) + " track " + std::to_string(c.track));
		std::string path = video(c.video);
		Ref<VideoStreamPlaybackWebm> playback = open(path, c.track);
		ASSERT_TRUE(playback.is_valid());
		ASSERT_EQ(playback->get_channels(), c.channels);
		ASSERT_EQ(playback->get_mix_rate(), c.rate);
		std::vector<float> expected = oracle_sound(path, c.decoder, c.track);
		ASSERT_GT(expected.size(), size_t(c.rate / 2 * c.channels));

		SoundReceiver receiver;
		receiver.channels = c.channels;
		playback->set_mix_callback(&SoundReceiver::take, &receiver);
		playback->play();
		for (int step = 0; step < 200 && playback->is_playing(); step++) {
			// Rooms alternate between one that fills up at once (the rest is
			// offered first next time) and one that catches up.
			receiver.room = step % 2 ? 300 : c.rate / 10;
			playback->update(0.01f);
		}
		EXPECT_FALSE(playback->is_playing());
		ASSERT_GT(receiver.samples.size(), expected.size() / 2);
		// No packet loses its tail or the whole of it (the last one may be
		// cut by the end of the video).
		EXPECT_GE(receiver.samples.size(), expected.size() - size_t(c.rate / 8 * c.channels));
		size_t compared = std::min(receiver.samples.size(), expected.size());
		double worst = 0;
		for (size_t i = 0; i < compared; i++) {
			worst = std::max(worst, double(std::fabs(receiver.samples[i] - expected[i])));
		}
		EXPECT_LE(worst, 1e-4);
	}
	// A track past the last one: the video plays without sound.
	Ref<VideoStreamPlaybackWebm> none = open(video("two_tracks"), 2);
	ASSERT_TRUE(none.is_valid());
	EXPECT_EQ(none->get_channels(), 0);
	EXPECT_EQ(none->get_mix_rate(), 0);
}

TEST_F(VideoStreamWebmTest, PlaybackControls) {
	std::string path = video("vp8");
	std::vector<std::string> frames = oracle_frames(path, "yuv420p", 64, 48, 32, 24);
	Ref<VideoStreamPlaybackWebm> playback = open(path);
	playback->play();
	playback->update(0.25f);
	std::vector<uint8_t> fourth = shown(playback);
	EXPECT_EQ(fourth, convert_frame(frames[3], 64, 48, 32, 24));
	// Paused: the clock and the picture stand still.
	playback->set_paused(true);
	EXPECT_TRUE(playback->is_paused());
	playback->update(0.5f);
	EXPECT_NEAR(playback->get_playback_position(), 0.3, 1e-6);
	EXPECT_EQ(shown(playback), fourth);
	playback->set_paused(false);
	// Seeking and looping are not offered.
	playback->seek(0.9f);
	playback->set_loop(true);
	EXPECT_FALSE(playback->has_loop());
	EXPECT_NEAR(playback->get_playback_position(), 0.3, 1e-6);
	// Playing again starts from the first frame.
	playback->play();
	EXPECT_EQ(playback->get_playback_position(), 0.0f);
	playback->update(0.0f);
	EXPECT_EQ(shown(playback), convert_frame(frames[0], 64, 48, 32, 24));
	// Stopping rewinds.
	playback->stop();
	EXPECT_FALSE(playback->is_playing());
	EXPECT_EQ(playback->get_playback_position(), 0.0f);
}

// A file removed while it plays: the rewind at its end cannot open it
// again, and playing once more stays stopped (a player would otherwise wait
// for ever on a playback that never advances nor ends).
TEST_F(VideoStreamWebmTest, AFileGoneAtTheRewindLeavesThePlaybackStopped) {
	TempDir dir;
	std::string path = dir.write("gone.webm", read_file(video("vp8")));
	Ref<VideoStreamPlaybackWebm> playback = open(path);
	ASSERT_TRUE(playback.is_valid());
	playback->play();
	playback->update(0.05f);
	ASSERT_FALSE(shown(playback).empty());
	ASSERT_EQ(std::remove(path.c_str()), 0);
	int steps = 0;
	{
		ReportCapture capture;
		while (playback->is_playing() && steps < 100) {
			playback->update(0.05f);
			steps++;
		}
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Condition ' !file ' is true." });
	}
	EXPECT_LT(steps, 100);
	EXPECT_FALSE(playback->is_playing());
	EXPECT_EQ(playback->get_length(), 0.0f);
	EXPECT_EQ(playback->get_channels(), 0);
	for (int round = 0; round < 2; round++) {
		playback->play();
		playback->update(0.05f);
		EXPECT_FALSE(playback->is_playing()) << "round " << round;
	}
	playback->stop();
	EXPECT_FALSE(playback->is_playing());
}

// A playback frees every block it made, the file reader among them (it was
// freed by the C++ allocator though the engine's had made it).
TEST_F(VideoStreamWebmTest, APlaybackFreesWhatItMade) {
	std::string path = video("vorbis_stereo");
	// The recording server would keep the last frame's image past the texture.
	server.keep_streaming_images = false;
	for (int round = 0; round < 2; round++) {
		// The first round fills the caches a first playback fills.
		uint64_t live = Memory::get_alloc_count();
		{
			Ref<VideoStreamPlaybackWebm> playback = open(path);
			ASSERT_TRUE(playback.is_valid());
			playback->play();
			playback->update(0.25f);
			playback->stop();
		}
		if (round == 1) {
			EXPECT_EQ(Memory::get_alloc_count(), live);
		}
	}
	server.keep_streaming_images = true;
}

TEST_F(VideoStreamWebmTest, TheLoaderNamesWebmFiles) {
	Ref<ResourceFormatLoaderWebm> loader;
	loader.instance();
	EXPECT_EQ(loader->get_resource_type("res://clip.WEBM"), "VideoStreamWebm");
	EXPECT_EQ(loader->get_resource_type("res://clip.webmx"), "");
	EXPECT_TRUE(loader->handles_type("VideoStream"));
	EXPECT_TRUE(loader->handles_type("VideoStreamWebm"));
	EXPECT_FALSE(loader->handles_type("Texture"));
	List<String> extensions;
	loader->get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "webm");

	Error error = OK;
	EXPECT_TRUE(loader->load("/nonexistent/clip.webm", "", &error).is_null());
	EXPECT_EQ(error, ERR_CANT_OPEN);
	// The file is not parsed at load time: a file of other bytes loads, and
	// its playback cannot be made.
	TempDir dir;
	std::string other = dir.write("other.webm", "not a video at all");
	Ref<VideoStreamWebm> stream = loader->load(str(other), "", &error);
	EXPECT_EQ(error, OK);
	ASSERT_TRUE(stream.is_valid());
	EXPECT_EQ(stream->get_file(), str(other));
	EXPECT_TRUE(stream->instance_playback().is_null());

	Ref<VideoStreamPlayback> missing;
	EXPECT_REPORT(missing = open("/nonexistent/clip.webm"), "Condition ' !file ' is true.");
	EXPECT_TRUE(missing.is_null());
}

// Damaged files: cut anywhere or with bytes flipped, a file opens or not, and
// plays to its end or stops, without reading past what it holds.
TEST_F(VideoStreamWebmTest, DamagedFilesEndCleanly) {
	std::string whole = read_file(video("two_tracks"));
	TempDir dir;
	int opened = 0;
	for (size_t cut : { size_t(40), size_t(300), whole.size() / 2, whole.size() - 7 }) {
		for (int flip = 0; flip < 2; flip++) {
			std::string bytes = whole.substr(0, cut);
			if (flip) {
				for (size_t at = 200; at < bytes.size(); at += 97) {
					bytes[at] ^= 0x5a;
				}
			}
			std::string path = dir.write("damaged.webm", bytes);
			Ref<VideoStreamPlaybackWebm> playback = open(path, 1);
			if (playback.is_null()) {
				continue;
			}
			opened++;
			SoundReceiver receiver;
			receiver.channels = playback->get_channels();
			playback->set_mix_callback(&SoundReceiver::take, &receiver);
			playback->play();
			int steps = 0;
			while (playback->is_playing() && steps < 300) {
				playback->update(0.05f);
				steps++;
			}
			EXPECT_FALSE(playback->is_playing()) << "cut " << cut << " flip " << flip;
		}
	}
	// Cuts after the headers still open.
	EXPECT_GE(opened, 2);
}

// A VP8 key frame whose own header claims a picture far larger than the
// track's is not decoded (the decoder would allocate its frames for that
// size first): one report, no picture of it, and the video still ends.
TEST_F(VideoStreamWebmTest, AKeyFrameClaimingAHugePictureIsNotDecoded) {
	std::string bytes = read_file(video("vp8"));
	// The key frame's start code, then its width and height (14 bits each,
	// little-endian, the top two bits a scale).
	const std::string start_code = "\x9d\x01\x2a";
	size_t key = bytes.find(start_code);
	ASSERT_NE(key, std::string::npos);
	for (size_t i = 0; i < 4; i++) {
		bytes[key + 3 + i] = i % 2 ? '\x3f' : '\xff';
	}
	TempDir dir;
	std::string path = dir.write("huge_key.webm", bytes);
	Ref<VideoStreamPlaybackWebm> playback = open(path);
	ASSERT_TRUE(playback.is_valid());
	playback->play();
	// Only the decoding is watched: starting reads a setting that a run may lack.
	ReportCapture capture;
	playback->update(0.05f);
	EXPECT_TRUE(shown(playback).empty());
	int steps = 0;
	while (playback->is_playing() && steps < 100) {
		playback->update(0.05f);
		steps++;
	}
	EXPECT_FALSE(playback->is_playing());
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "WebM key frame of 16383x16383 not decoded: pictures are at most 8192 a side." });
}

} // namespace
