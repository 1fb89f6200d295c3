// A game that plays a tone from an AudioStreamPlayer3D to the right of its
// camera, heard through a private PulseAudio server: without a Listener the
// camera hears it, louder on the right channel of the null sink's monitor; a
// current Listener turned to face the other way hears it instead, louder on
// the left.

#include "support/child_process.h"
#include "support/pulse_server.h"
#include "support/small_screen.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace listener_executable_test {

const int RATE = 44100;
const int TONE_FRAMES = RATE * 2;
// How long the game may take to start and play, and to end after: far
// past a busy machine's.
const int GAME_START_DEADLINE_SEC = 30;
const int GAME_END_DEADLINE_SEC = 60;

const char *MAIN_SCRIPT = R"(extends Spatial

var elapsed = 0.0

func _ready():
	var f = File.new()
	f.open("res://tone.raw", File.READ)
	var tone = AudioStreamSample.new()
	tone.format = AudioStreamSample.FORMAT_16_BITS
	tone.stereo = false
	tone.mix_rate = 44100
	tone.data = f.get_buffer(f.get_len())
	$Player.stream = tone

func _process(delta):
	elapsed += delta
	if elapsed > 0.3 and not $Player.playing and elapsed < 1.0:
		$Player.play()
		print("playing")
	if elapsed > 3.0:
		get_tree().quit()
)";

// The scene: a camera at the origin looking down -Z, the player three units
// to its right; with p_listener, a current Listener at the origin turned
// half a turn about Y, so the player is on its left.
std::string main_scene(bool p_listener) {
	std::string scene =
			"[tu_scene load_steps=2 format=2]\n"
			"\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n"
			"\n"
			"[node name=\"Main\" type=\"Spatial\"]\n"
			"script = ExtResource( 1 )\n"
			"\n"
			"[node name=\"Camera\" type=\"Camera\" parent=\".\"]\n"
			"current = true\n"
			"\n"
			"[node name=\"Player\" type=\"AudioStreamPlayer3D\" parent=\".\"]\n"
			"transform = Transform( 1, 0, 0, 0, 1, 0, 0, 0, 1, 3, 0, 0 )\n";
	if (p_listener) {
		scene += "\n"
				 "[node name=\"Listener\" type=\"Listener\" parent=\".\"]\n"
				 "transform = Transform( -1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0 )\n"
				 "current = true\n";
	}
	return scene;
}

struct Loudness {
	double left = 0.0;
	double right = 0.0;
	int frames = 0; // Frames that held sound.
};

Loudness loudness(const std::vector<int16_t> &p_recorded) {
	Loudness result;
	for (size_t i = 0; i + 1 < p_recorded.size(); i += 2) {
		int l = p_recorded[i], r = p_recorded[i + 1];
		if (std::abs(l) + std::abs(r) < 64) {
			continue;
		}
		result.left += double(l) * l;
		result.right += double(r) * r;
		result.frames++;
	}
	if (result.frames > 0) {
		result.left = std::sqrt(result.left / result.frames);
		result.right = std::sqrt(result.right / result.frames);
	}
	return result;
}

struct Case {
	const char *name;
	bool listener;
	bool left_louder;
};

class ListenerExecutableTest : public testing::TestWithParam<Case> {};

TEST_P(ListenerExecutableTest, TheCurrentHearerDecidesWhichSideTheToneIsOn) {
	const Case &c = GetParam();
	tandu_test::PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();
	tandu_test::TempDir dir;
	const std::string project = dir.file("project");
	const std::string data_home = dir.file("data");
	mkdir(project.c_str(), 0700);
	mkdir(data_home.c_str(), 0700);

	std::string tone(size_t(TONE_FRAMES) * 2, '\0');
	for (int i = 0; i < TONE_FRAMES; i++) {
		int16_t v = int16_t(std::lround(std::sin(2.0 * M_PI * 440.0 * i / RATE) * 16000.0));
		memcpy(&tone[size_t(i) * 2], &v, 2);
	}
	dir.write("project/tone.raw", tone);
	// The game runs for seconds and shows nothing the test looks at: at the
	// frame rate of a phone's display, on a small screen.
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Listener\"\nrun/main_scene=\"res://main.tscn\"\n\n[debug]\n\nsettings/fps/force_fps=60\n");
	dir.write("project/main.tu", MAIN_SCRIPT);
	dir.write("project/main.tscn", main_scene(c.listener));

	std::vector<std::string> env = { "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" };
	for (const std::string &entry : tandu_test::small_screen_env(160, 120)) {
		env.push_back(entry);
	}
	// The game's output, both streams, through one pipe.
	int out_pipe[2];
	ASSERT_EQ(pipe(out_pipe), 0);
	const pid_t pid = tandu_test::start_child_process(TANDU_EXECUTABLE, { "--path", project }, dir.path(), env, out_pipe[1], out_pipe[1]);
	close(out_pipe[1]);
	ASSERT_GT(pid, 0);
	// The tone lasts two seconds from play(), which the game says it
	// called: the recording starts then, however long the machine made
	// the game's start take.
	std::string game_output;
	const bool playing = tandu_test::read_child_output_until_line(out_pipe[0], game_output, "playing", tandu_test::deadline_sec(GAME_START_DEADLINE_SEC) * 1000);
	std::vector<int16_t> recorded;
	bool ended = false;
	if (playing) {
		// Until the game has closed its output: a machine that stalls it
		// mid-tone delays the rest of the tone, and it is still heard.
		recorded = pulse.record_until("stereo_sink.monitor", 2, [&] {
			ended = ended || !tandu_test::read_child_output(out_pipe[0], game_output, 0);
			return ended;
		},
				RATE * 60);
	} else {
		kill(pid, SIGKILL);
	}
	// Until the game ends by itself (it quits 3 s in), or is stopped as hung.
	const auto end_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(tandu_test::deadline_sec(GAME_END_DEADLINE_SEC));
	while (!ended) {
		if (std::chrono::steady_clock::now() >= end_deadline) {
			kill(pid, SIGKILL);
			game_output += "\n(stopped: the game did not end)\n";
			break;
		}
		ended = !tandu_test::read_child_output(out_pipe[0], game_output, 100);
	}
	close(out_pipe[0]);
	int wait_status = 0;
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, waitpid(pid, &wait_status, 0));
	ASSERT_TRUE(playing) << "the game never played the tone\n"
						 << game_output;
	ASSERT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status << "\n"
																	   << game_output;
	EXPECT_EQ(game_output.find("ERROR"), std::string::npos) << game_output;
	ASSERT_FALSE(recorded.empty());

	Loudness heard = loudness(recorded);
	ASSERT_GT(heard.frames, RATE) << "the tone was not heard";
	// Three units to one side: the far channel is well under the near one.
	if (c.left_louder) {
		EXPECT_GT(heard.left, heard.right * 1.5) << heard.left << " vs " << heard.right;
	} else {
		EXPECT_GT(heard.right, heard.left * 1.5) << heard.left << " vs " << heard.right;
	}
}

INSTANTIATE_TEST_SUITE_P(Hearers, ListenerExecutableTest,
		testing::Values(
				Case{ "Camera", false, false },
				Case{ "TurnedListener", true, true }),
		[](const testing::TestParamInfo<Case> &p_info) { return std::string(p_info.param.name); });

} // namespace listener_executable_test
