// A game that plays a Theora video with its sound in a VideoPlayer and an Ogg
// Vorbis loop on an AudioStreamPlayer, through a PulseAudio null sink: a frame
// read back from the viewport mid-video shows the video's colour, the sink's
// monitor holds both tones, and the game ends when the video does; and an
// Ogg file of sound alone, heard in a VideoPlayer to its end.

#include "support/gl_test_context.h"
#include "support/pulse_server.h"
#include "support/shell_command.h"
#include "support/small_screen.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace video_executable_test {

// The power of one frequency in a stretch of the left channel (Goertzel).
double tone_power(const std::vector<int16_t> &p_samples, double p_frequency) {
	const double w = 2 * M_PI * p_frequency / 44100.0;
	const double coefficient = 2 * std::cos(w);
	double s1 = 0, s2 = 0;
	for (size_t i = 0; i < p_samples.size(); i += 2) {
		double s = p_samples[i] / 32768.0 + coefficient * s1 - s2;
		s2 = s1;
		s1 = s;
	}
	return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

const char *MAIN_SCRIPT = R"(extends Node2D

var saved = false
var started = 0

func _ready():
	started = OS.get_ticks_msec()
	var f = File.new()
	f.open("res://music.ogg", File.READ)
	var music = AudioStreamOGGVorbis.new()
	music.data = f.get_buffer(f.get_len())
	music.loop = true
	$Music.stream = music
	$Music.play()
	$Video.connect("finished", self, "_on_finished")

func _process(delta):
	# By the clock, as the video keeps time: on a loaded machine slow frames'
	# clamped deltas add up to less, and the video could end first.
	if OS.get_ticks_msec() - started > 1000 and not saved:
		saved = true
		var image = get_viewport().get_texture().get_data()
		image.flip_y()
		image.save_png("user://frame.png")
		print("frame saved")

func _on_finished():
	# The video keeps time by the clock, as the sound does; frame deltas
	# are clamped on a slow frame, so the clock measures the run here too.
	print("video finished after ", OS.get_ticks_msec() - started > 2500)
	get_tree().quit()
)";

TEST(VideoExecutableTest, AVideoWithSoundPlaysBesideOggMusicAndEndsTheGame) {
	tandu_test::PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();
	tandu_test::TempDir dir;
	const std::string project = dir.file("project");
	const std::string data_home = dir.file("data");
	mkdir(project.c_str(), 0700);
	mkdir(data_home.c_str(), 0700);

	std::string output;
	ASSERT_TRUE(tandu_test::run_command("ffmpeg -loglevel error -y -f lavfi -i color=c=0x3366cc:size=64x48:rate=10:duration=3 -f lavfi -i sine=frequency=1000:sample_rate=44100:duration=3 -c:v libtheora -q:v 8 -pix_fmt yuv444p -c:a libvorbis -ac 2 -f ogg " + project + "/clip.ogv", &output)) << output;
	ASSERT_TRUE(tandu_test::run_command("sox -r 44100 -c 2 -n -b 16 " + dir.file("music.wav") + " synth 1 sine 300 vol 0.5 && oggenc -Q -o " + project + "/music.ogg " + dir.file("music.wav"), &output)) << output;
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Video\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("project/main.tu", MAIN_SCRIPT);
	dir.write("project/main.tscn",
			"[tu_scene load_steps=3 format=2]\n"
			"\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n"
			"[ext_resource path=\"res://clip.ogv\" type=\"VideoStream\" id=2]\n"
			"\n"
			"[node name=\"Main\" type=\"Node2D\"]\n"
			"script = ExtResource( 1 )\n"
			"\n"
			"[node name=\"Video\" type=\"VideoPlayer\" parent=\".\"]\n"
			"margin_right = 256.0\n"
			"margin_bottom = 192.0\n"
			"expand = true\n"
			"stream = ExtResource( 2 )\n"
			"autoplay = true\n"
			"\n"
			"[node name=\"Music\" type=\"AudioStreamPlayer\" parent=\".\"]\n");

	// The monitor is recorded once the game's streams play on the sink.
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + project + "' 2>&1";
	std::string game_output;
	bool game_ok = false;
	std::atomic<bool> game_ended{ false };
	std::thread game([&] {
		game_ok = tandu_test::run_command(command, &game_output);
		game_ended = true;
	});
	EXPECT_TRUE(pulse.wait_for_stream(30000)) << "the game played nothing";
	std::vector<int16_t> samples = pulse.record_until("stereo_sink.monitor", 2, [&] { return game_ended.load(); }, 60 * 44100);
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, game.join());
	ASSERT_TRUE(game_ok) << game_output;
	EXPECT_EQ(game_output.find("ERROR"), std::string::npos) << game_output;
	EXPECT_NE(game_output.find("frame saved"), std::string::npos) << game_output;
	EXPECT_NE(game_output.find("video finished after True"), std::string::npos) << game_output;

	// Both tones stand well above a frequency that neither plays.
	ASSERT_FALSE(samples.empty());
	double quiet = tone_power(samples, 650);
	EXPECT_GT(tone_power(samples, 1000), 100 * quiet) << quiet;
	EXPECT_GT(tone_power(samples, 300), 100 * quiet) << quiet;

	tandu_test::Pixels frame;
	ASSERT_TRUE(tandu_test::read_png_file(data_home + "/tandu/app_userdata/Video/frame.png", frame)) << game_output;
	ASSERT_GE(frame.width, 256);
	ASSERT_GE(frame.height, 192);
	const uint8_t *middle = frame.at(128, 96);
	EXPECT_NEAR(middle[0], 0x33, 6);
	EXPECT_NEAR(middle[1], 0x66, 6);
	EXPECT_NEAR(middle[2], 0xcc, 6);
}

const char *SOUND_ONLY_SCRIPT = R"(extends Node

var started = 0

func _ready():
	started = OS.get_ticks_msec()
	$Video.connect("finished", self, "_on_finished")

func _on_finished():
	print("sound finished after ", OS.get_ticks_msec() - started)
	get_tree().quit()
)";

// An Ogg file of sound alone in a VideoPlayer is heard through its length
// and the player finishes once it has played (the first update read the
// whole file and ended the video: nothing was heard).
TEST(VideoExecutableTest, AVideoOfSoundAloneIsHeardToItsEnd) {
	tandu_test::PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();
	tandu_test::TempDir dir;
	const std::string project = dir.file("project");
	const std::string data_home = dir.file("data");
	mkdir(project.c_str(), 0700);
	mkdir(data_home.c_str(), 0700);

	std::string output;
	ASSERT_TRUE(tandu_test::run_command("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=1000:sample_rate=44100:duration=2 -c:a libvorbis -ac 2 -f ogg " + project + "/sound.ogv", &output)) << output;
	// The game runs for seconds and shows nothing the test looks at: at the
	// frame rate of a phone's display, on a small screen.
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Sound\"\nrun/main_scene=\"res://main.tscn\"\n\n[debug]\n\nsettings/fps/force_fps=60\n");
	dir.write("project/main.tu", SOUND_ONLY_SCRIPT);
	dir.write("project/main.tscn",
			"[tu_scene load_steps=3 format=2]\n"
			"\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n"
			"[ext_resource path=\"res://sound.ogv\" type=\"VideoStream\" id=2]\n"
			"\n"
			"[node name=\"Main\" type=\"Node\"]\n"
			"script = ExtResource( 1 )\n"
			"\n"
			"[node name=\"Video\" type=\"VideoPlayer\" parent=\".\"]\n"
			"stream = ExtResource( 2 )\n"
			"autoplay = true\n");

	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy" + tandu_test::small_screen_shell(160, 120) + " timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + project + "' 2>&1";
	std::string game_output;
	bool game_ok = false;
	std::thread game([&] { game_ok = tandu_test::run_command(command, &game_output); });
	EXPECT_TRUE(pulse.wait_for_stream(30000)) << "the game played nothing";
	std::vector<int16_t> samples = pulse.record("stereo_sink.monitor", 2, 44100 * 3 / 2);
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, game.join());
	ASSERT_TRUE(game_ok) << game_output;
	EXPECT_EQ(game_output.find("ERROR"), std::string::npos) << game_output;
	size_t finished = game_output.find("sound finished after ");
	ASSERT_NE(finished, std::string::npos) << game_output;
	// The whole two seconds, less the sound's way to the speakers.
	EXPECT_GE(std::stoi(game_output.substr(finished + 21)), 1900) << game_output;

	// The tone stands well above a frequency it does not play, in the second
	// half of the recording as in the first. A sanitizer build mixes several
	// times slower than the sound plays, so the server fills the gaps with
	// silence: there the tone need only be heard in the recording as a whole.
	ASSERT_EQ(samples.size(), size_t(44100 * 3 / 2 * 2));
	const std::vector<int16_t> first(samples.begin(), samples.begin() + samples.size() / 2);
	const std::vector<int16_t> second(samples.begin() + samples.size() / 2, samples.end());
	std::vector<const std::vector<int16_t> *> parts = { &first, &second };
	if (TANDU_SANITIZER_SLOWDOWN > 1) {
		parts = { &samples };
	}
	for (const std::vector<int16_t> *part : parts) {
		double quiet = tone_power(*part, 650);
		EXPECT_GT(tone_power(*part, 1000), 100 * quiet) << quiet;
	}
}

} // namespace video_executable_test
