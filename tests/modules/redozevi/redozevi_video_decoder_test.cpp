// Video decoders supplied by a C library (tests/data/redozevi/
// video_library.c): registration by extension, files loading as streams,
// the file callbacks, and playback with frames as textures and sound handed
// to the mix callback, with the decoder's answers checked.

#include "modules/redozevi/redozevi.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/register_types.h"
#include "modules/redozevi/videodecoder/video_stream_redozevi.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/io/config_file.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "support/recording_visual_server.h"

#include "redozevi_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Takes up to `room` frames per call, as a player with a small buffer does.
struct VideoDecoderSound {
	int room = 1 << 30;
	std::vector<int> offered;
	std::vector<float> first_samples;
	static int take(void *p_self, const float *p_data, int p_frames) {
		VideoDecoderSound *self = static_cast<VideoDecoderSound *>(p_self);
		self->offered.push_back(p_frames);
		self->first_samples.push_back(p_data[0]);
		return p_frames < self->room ? p_frames : self->room;
	}
};

class RedozeviVideoDecoder : public ::testing::Test {
protected:
	static tandu_test::TempDir *dir;
	static void *library;
	static std::vector<std::string> registration_reports;
	tandu_test::RecordingVisualServer server;

	static void SetUpTestSuite() {
		if (!ClassDB::class_exists("VideoStream")) {
			ClassDB::register_virtual_class<VideoStream>();
		}
		register_redozevi_types();
		dir = new tandu_test::TempDir;
		std::string path = redozevi_test::build_library(dir->path(), "video_library.c", "libvideo.so", "-lm");
		library = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		auto reg = library ? reinterpret_cast<void (*)(const tandu_core_api_struct *, const tandu_videodecoder_api_struct *)>(dlsym(library, "video_register")) : nullptr;
		if (reg) {
			tandu_test::ReportCapture reports;
			reg(&api_struct, &api_extension_videodecoder_struct);
			registration_reports = reports.messages();
		}
		dir->write("clip.tvid", std::string("TVID\x05", 5));
		dir->write("clip.tvs", std::string("TVID\x05", 5));
		dir->write("clip.tvx", std::string("TVID\x05", 5));
		dir->write("bad.tvid", "RIFF....");
	}
	static void TearDownTestSuite() {
		// Decoder tables stay registered for the process, so the library stays loaded.
		delete dir;
		unregister_redozevi_types();
	}
	void SetUp() override {
		ASSERT_NE(library, nullptr);
		steer(1024, 4 * 2 * 4);
		steer_format(2, 4, 2);
		steer_stuck(-1);
		steer_open_anything(false);
	}
	static void steer_open_anything(bool p_enable) {
		reinterpret_cast<void (*)(int)>(dlsym(library, "video_steer_open_anything"))(p_enable);
	}
	static void steer(int p_audio, int p_frame_bytes) {
		reinterpret_cast<void (*)(int, int)>(dlsym(library, "video_steer"))(p_audio, p_frame_bytes);
	}
	static int steer_stuck(int p_limit) {
		return reinterpret_cast<int (*)(int)>(dlsym(library, "video_steer_stuck"))(p_limit);
	}
	static void steer_format(int p_channels, float p_width, float p_height) {
		reinterpret_cast<void (*)(int, float, float)>(dlsym(library, "video_steer_format"))(p_channels, p_width, p_height);
	}
	static Ref<VideoStreamPlaybackREDozevi> open(const std::string &p_name) {
		Ref<VideoStreamREDozevi> stream;
		stream.instance();
		stream->set_file(redozevi_test::rz_str(dir->file(p_name)));
		Ref<VideoStreamPlayback> playback = stream->instance_playback();
		return Ref<VideoStreamPlaybackREDozevi>(Object::cast_to<VideoStreamPlaybackREDozevi>(playback.ptr()));
	}
	// Red of the first pixel shown, -1 before any frame.
	static int shown_red(const Ref<VideoStreamPlaybackREDozevi> &p_playback) {
		Ref<Image> image = p_playback->get_texture()->get_data();
		if (image.is_null() || image->get_data().size() < 4) {
			return -1;
		}
		return image->get_data()[0];
	}
};

tandu_test::TempDir *RedozeviVideoDecoder::dir = nullptr;
void *RedozeviVideoDecoder::library = nullptr;
std::vector<std::string> RedozeviVideoDecoder::registration_reports;

TEST_F(RedozeviVideoDecoder, DecodersRegisterByExtensionAndFilesLoadAsStreams) {
	// The table with a null entry was refused when it was registered.
	EXPECT_EQ(registration_reports, std::vector<std::string>{ "Video decoder refused: its interface has a null entry." });

	Error err = FAILED;
	Ref<Resource> loaded = ResourceLoader::load(redozevi_test::rz_str(dir->file("clip.tvid")), "", false, &err);
	EXPECT_EQ(err, OK);
	Ref<VideoStreamREDozevi> stream = Ref<VideoStreamREDozevi>(Object::cast_to<VideoStreamREDozevi>(loaded.ptr()));
	ASSERT_TRUE(stream.is_valid());
	EXPECT_EQ(stream->get_file(), redozevi_test::rz_str(dir->file("clip.tvid")));
	EXPECT_EQ(stream->get("file"), Variant(stream->get_file()));

	ResourceFormatLoaderVideoStreamREDozevi loader;
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	std::vector<std::string> listed;
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		listed.push_back(E->get().utf8().get_data());
	}
	EXPECT_EQ(listed, (std::vector<std::string>{ "TVX", "tvid", "tvs" }));
	EXPECT_EQ(loader.get_resource_type("a/CLIP.TVID"), "VideoStreamREDozevi");
	EXPECT_EQ(loader.get_resource_type("a/clip.webm"), "");
	EXPECT_TRUE(loader.handles_type("VideoStream"));
	EXPECT_TRUE(loader.handles_type("VideoStreamREDozevi"));
	EXPECT_FALSE(loader.handles_type("Resource"));
	err = OK;
	EXPECT_TRUE(loader.load(redozevi_test::rz_str(dir->file("missing.tvid")), "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);

	// The later decoder wins "tvs"; "TVX" in capitals never matches a file;
	// a file the decoder refuses and a stream without a file give no playback.
	Ref<VideoStreamPlaybackREDozevi> a = open("clip.tvid"), b = open("clip.tvs");
	ASSERT_TRUE(a.is_valid() && b.is_valid());
	EXPECT_EQ(a->get_mix_rate(), 8000);
	EXPECT_EQ(b->get_mix_rate(), 22050);
	EXPECT_TRUE(open("clip.tvx").is_null());
	EXPECT_TRUE(open("bad.tvid").is_null());
	Ref<VideoStreamREDozevi> empty = Ref<VideoStreamREDozevi>(Object::cast_to<VideoStreamREDozevi>(ClassDB::instance("VideoStreamREDozevi")));
	ASSERT_TRUE(empty.is_valid());
	EXPECT_TRUE(empty->instance_playback().is_null());
}

TEST_F(RedozeviVideoDecoder, FileSeekFollowsWhenceAndRefusesOutsideTheFile) {
	std::string path = dir->write("ten.bin", "0123456789");
	FileAccess *file = FileAccess::open(redozevi_test::rz_str(path), FileAccess::READ);
	ASSERT_NE(file, nullptr);
	struct Case {
		int64_t offset;
		int whence;
		int64_t answer;
		uint64_t position;
	};
	const Case cases[] = {
		{ 4, 0, 4, 4 },
		{ 11, 0, -1, 4 },
		{ 3, 1, 7, 7 },
		{ -8, 1, -1, 7 },
		{ -2, 1, 5, 5 },
		{ 0, 2, 10, 10 },
		{ -3, 2, 7, 7 },
		{ 1, 2, -1, 7 },
		{ 2, 7, 10, 7 },
		{ 0x100000002LL, 0, 2, 2 }, // only the low 32 bits count
	};
	for (const Case &c : cases) {
		EXPECT_EQ(api_extension_videodecoder_struct.tandu_videodecoder_file_seek(file, c.offset, c.whence), c.answer) << c.offset << " " << c.whence;
		EXPECT_EQ(file->get_position(), c.position) << c.offset << " " << c.whence;
	}
	uint8_t bytes[4] = {};
	EXPECT_EQ(api_extension_videodecoder_struct.tandu_videodecoder_file_read(file, bytes, 4), 4);
	EXPECT_EQ(std::string((const char *)bytes, 4), "2345");
	EXPECT_EQ(api_extension_videodecoder_struct.tandu_videodecoder_file_read(nullptr, bytes, 4), -1);
	EXPECT_EQ(api_extension_videodecoder_struct.tandu_videodecoder_file_seek(nullptr, 0, 0), -1);
	file->close();
	memdelete(file);
}

TEST_F(RedozeviVideoDecoder, PlaybackShowsTheFrameDueAndEndsWithTheFrames) {
	Ref<VideoStreamPlaybackREDozevi> playback = open("clip.tvid");
	ASSERT_TRUE(playback.is_valid());
	EXPECT_FLOAT_EQ(playback->get_length(), 0.5f);
	EXPECT_EQ(playback->get_channels(), 2);
	EXPECT_EQ(playback->get_texture()->get_width(), 4);
	EXPECT_EQ(playback->get_texture()->get_height(), 2);
	playback->set_loop(true);
	EXPECT_FALSE(playback->has_loop());

	playback->update(0.05f); // not playing: nothing moves
	EXPECT_EQ(shown_red(playback), -1);
	playback->play();
	playback->update(0.05f);
	EXPECT_EQ(shown_red(playback), 0);
	EXPECT_FLOAT_EQ(playback->get_playback_position(), 0.1f);
	playback->set_paused(true);
	playback->update(1.0f);
	EXPECT_EQ(shown_red(playback), 0);
	playback->set_paused(false);
	playback->update(0.1f);
	EXPECT_EQ(shown_red(playback), 20);
	Ref<Image> image = playback->get_texture()->get_data();
	ASSERT_TRUE(image.is_valid());
	image->lock();
	EXPECT_EQ(image->get_pixel(3, 1).to_rgba32(), Color(20 / 255.0f, 100 / 255.0f, 200 / 255.0f, 1.0f).to_rgba32());
	image->unlock();

	// A clock far ahead: every due frame is decoded, only the newest shown;
	// running out of frames ends playing.
	playback->update(0.2f);
	EXPECT_EQ(shown_red(playback), 60);
	EXPECT_TRUE(playback->is_playing());
	playback->update(1.0f);
	EXPECT_EQ(shown_red(playback), 80);
	EXPECT_FALSE(playback->is_playing());
}

TEST_F(RedozeviVideoDecoder, SoundNotTakenIsOfferedAgainFirst) {
	Ref<VideoStreamPlaybackREDozevi> playback = open("clip.tvid");
	ASSERT_TRUE(playback.is_valid());
	VideoDecoderSound sound;
	sound.room = 300;
	playback->set_mix_callback(&VideoDecoderSound::take, &sound);
	playback->play();
	for (int i = 0; i < 5; i++) {
		playback->update(0.01f);
	}
	// 1024 decoded, then 724 from frame 300, 424 from 600, 124 from 900,
	// then fresh sound.
	EXPECT_EQ(sound.offered, (std::vector<int>{ 1024, 724, 424, 124, 1024 }));
	EXPECT_FLOAT_EQ(sound.first_samples[0], 0.0f);
	EXPECT_NEAR(sound.first_samples[1], std::sin(2.0 * 3.14159265358979 * 440.0 * 300 / 8000.0), 1e-5);
}

// A decoder's sizes are not trusted: a count above the buffer is clamped,
// a frame of the wrong length is refused, no callback drops the sound.
TEST_F(RedozeviVideoDecoder, DecoderAnswersOutsideTheBuffersAreRefused) {
	Ref<VideoStreamPlaybackREDozevi> playback = open("clip.tvid");
	ASSERT_TRUE(playback.is_valid());
	playback->play();
	steer(5000, 4 * 2 * 4);
	EXPECT_NO_REPORT(playback->update(0.05f)); // no mix callback: dropped
	EXPECT_EQ(shown_red(playback), 0);

	VideoDecoderSound sound;
	playback->set_mix_callback(&VideoDecoderSound::take, &sound);
	steer(5000, 7);
	EXPECT_REPORT(playback->update(0.1f), "Video frame of 7 bytes refused: 4x2 RGBA8 needs 32.");
	EXPECT_EQ(sound.offered, std::vector<int>{ 1024 });
	EXPECT_EQ(shown_red(playback), 0);
	steer(-3, 4 * 2 * 4);
	playback->update(0.1f);
	EXPECT_EQ(sound.offered, std::vector<int>{ 1024 });
	EXPECT_EQ(shown_red(playback), 40);
}

// The channel count and picture size a decoder claims are not trusted
// either: sound of more channels than a player mixes plays as none (the
// buffer is sized by the count), a picture that is no size or above the
// engine's side limit refuses the file before anything is allocated.
TEST_F(RedozeviVideoDecoder, ClaimedFormatsOutsideTheLimitsAreRefused) {
	const float nan = std::nanf("");
	struct Case {
		int channels;
		float width, height;
		bool opens;
		int played_channels;
		const char *report; // Empty for none.
	};
	const Case cases[] = {
		{ 0, 4, 2, true, 0, "" },
		{ 8, 4, 2, true, 8, "" },
		{ 9, 4, 2, true, 0, "Video decoder sound of 9 channels is not played: at most 8." },
		{ 255, 4, 2, true, 0, "Video decoder sound of 255 channels is not played: at most 8." },
		{ 1 << 30, 4, 2, true, 0, "Video decoder sound of 1073741824 channels is not played: at most 8." },
		{ 2, 0, 0, true, 2, "" },
		{ 2, 8192, 1, true, 2, "" },
		{ 2, 65535, 65535, false, 0, "Video decoder picture of 65535x65535 refused: its sides must be 0 to 8192." },
		{ 2, 8193, 2, false, 0, "Video decoder picture of 8193x2 refused: its sides must be 0 to 8192." },
		{ 2, -4, 2, false, 0, "Video decoder picture of -4x2 refused: its sides must be 0 to 8192." },
		{ 2, nan, 2, false, 0, "Video decoder picture of nanx2 refused: its sides must be 0 to 8192." },
		{ 2, 4.5f, 70000, false, 0, "Video decoder picture of 4.5x70000 refused: its sides must be 0 to 8192." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.channels) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
		steer_format(c.channels, c.width, c.height);
		Ref<VideoStreamPlaybackREDozevi> playback;
		tandu_test::ReportCapture capture;
		playback = open("clip.tvid");
		std::vector<std::string> expected;
		if (*c.report) {
			expected.push_back(c.report);
		}
		EXPECT_EQ(capture.messages(), expected);
		ASSERT_EQ(playback.is_valid(), c.opens);
		if (!c.opens) {
			continue;
		}
		EXPECT_EQ(playback->get_channels(), c.played_channels);
		VideoDecoderSound sound;
		playback->set_mix_callback(&VideoDecoderSound::take, &sound);
		playback->play();
		playback->update(0.05f);
		EXPECT_EQ(sound.offered.empty(), c.played_channels == 0);
	}
}

// A decoder whose position does not move on as it hands out frames would
// keep an update fetching for ever: a fetch that leaves the position where
// it was ends the update's catch-up, and the next update goes on.
TEST_F(RedozeviVideoDecoder, FramesThatDoNotMoveThePositionEndTheCatchUp) {
	Ref<VideoStreamPlaybackREDozevi> playback = open("clip.tvid");
	ASSERT_TRUE(playback.is_valid());
	playback->play();
	steer_stuck(100000);
	playback->update(0.05f);
	EXPECT_EQ(steer_stuck(100000), 1);
	EXPECT_TRUE(playback->is_playing());
	EXPECT_EQ(shown_red(playback), 0);
	playback->update(0.05f);
	EXPECT_EQ(steer_stuck(-1), 1);
	// Moving again, the frames due follow: 0.15 s asks for two.
	playback->update(0.05f);
	EXPECT_EQ(shown_red(playback), 20);
	EXPECT_FLOAT_EQ(playback->get_playback_position(), 0.2f);
}

// A file that cannot be opened gives no playback, whatever the decoder
// would say: without a file the playback never advances nor ends, and its
// player would wait on it for ever.
TEST_F(RedozeviVideoDecoder, AFileThatCannotBeOpenedGivesNoPlayback) {
	steer_open_anything(true);
	const std::string missing = dir->file("missing.tvid");
	Ref<VideoStreamPlaybackREDozevi> playback;
	tandu_test::ReportCapture capture;
	playback = open("missing.tvid");
	EXPECT_TRUE(playback.is_null());
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Video file cannot be opened: " + missing });
	// A file there is taken as before.
	EXPECT_TRUE(open("clip.tvid").is_valid());
}

TEST_F(RedozeviVideoDecoder, UnboundPlaybacksReportAndDecoderObjectsAreFreed) {
	auto alive = reinterpret_cast<int (*)()>(dlsym(library, "video_objects_alive"));
	ASSERT_NE(alive, nullptr);
	const int before = alive();
	{
		Ref<VideoStreamPlaybackREDozevi> playback = open("clip.tvid");
		ASSERT_TRUE(playback.is_valid());
		EXPECT_EQ(alive(), before + 1);
	}
	EXPECT_EQ(alive(), before);

	Ref<VideoStreamPlaybackREDozevi> unbound;
	unbound.instance();
	EXPECT_REPORT(EXPECT_EQ(unbound->get_channels(), 0), "Condition ' interface == __null ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_EQ(unbound->get_length(), 0.0f), "Condition ' interface == __null ' is true. returned: 0");
	EXPECT_REPORT(unbound->seek(1), "Condition ' interface == __null ' is true.");
	EXPECT_REPORT(EXPECT_FALSE(unbound->open_file("x.tvid")), "Condition ' interface == __null ' is true. returned: false");
	EXPECT_REPORT(unbound->set_interface(nullptr), "Condition ' p_interface == __null ' is true.");
}

// A library loaded through its description registers its decoder from its
// init entry, and files of that extension play with it.
TEST_F(RedozeviVideoDecoder, ALibrarysInitEntryRegistersItsDecoder) {
	tandu_test::ScopedOS<redozevi_test::DeviceUnixOS> scoped;
	tandu_test::ProjectDirScope project{ dir->path() };
	dir->write("clip.tvi", std::string("TVID\x03", 5));
	EXPECT_TRUE(open("clip.tvi").is_null());

	Ref<ConfigFile> config;
	config.instance();
	config->set_value("entry", "Sailfish", "res://libvideo.so");
	Ref<REDozeviLibrary> description;
	description.instance();
	description->set_config_file(config);
	Ref<REDozevi> native;
	native.instance();
	native->set_library(description);
	ASSERT_TRUE(native->initialize());

	Ref<VideoStreamPlaybackREDozevi> playback = open("clip.tvi");
	ASSERT_TRUE(playback.is_valid());
	EXPECT_EQ(playback->get_mix_rate(), 11025);
	EXPECT_FLOAT_EQ(playback->get_length(), 0.3f);
	playback->play();
	playback->update(0.05f);
	EXPECT_EQ(shown_red(playback), 0);
	playback.unref();
	EXPECT_TRUE(native->terminate());
}

} // namespace
