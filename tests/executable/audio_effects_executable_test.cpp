// A game that plays a sox-made sweep through an equaliser, a reverb and a
// limiter on its master bus, and records the bus with a record effect: the
// PulseAudio null sink's monitor holds what the same chain gives when run
// here on the same sweep, within one 16-bit step, and the recording the game
// saves as WAV holds it too.

#include "support/audio_test_driver.h"
#include "support/pulse_server.h"
#include "support/shell_command.h"
#include "support/small_screen.h"
#include "support/test_support.h"

#include "core/project_settings.h"
#include "servers/audio/effects/audio_effect_eq.h"
#include "servers/audio/effects/audio_effect_limiter.h"
#include "servers/audio/effects/audio_effect_reverb.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <xmmintrin.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace audio_effects_executable_test {

const char *MAIN_SCRIPT = R"(extends Node

var elapsed = 0.0
var ended_at = -1.0
var record

func _ready():
	var eq = AudioEffectEQ6.new()
	eq.set_band_gain_db(1, -6.0)
	eq.set_band_gain_db(3, 4.0)
	eq.set_band_gain_db(5, 3.0)
	AudioServer.add_bus_effect(0, eq)
	var reverb = AudioEffectReverb.new()
	reverb.room_size = 0.6
	reverb.wet = 0.3
	AudioServer.add_bus_effect(0, reverb)
	var limiter = AudioEffectLimiter.new()
	limiter.ceiling_db = -3.0
	limiter.threshold_db = -6.0
	AudioServer.add_bus_effect(0, limiter)
	record = AudioEffectRecord.new()
	AudioServer.add_bus_effect(0, record)
	var f = File.new()
	f.open("res://sweep.raw", File.READ)
	var sweep = AudioStreamSample.new()
	sweep.format = AudioStreamSample.FORMAT_16_BITS
	sweep.stereo = true
	sweep.mix_rate = 44100
	sweep.data = f.get_buffer(f.get_len())
	$Player.stream = sweep
	$Player.connect("finished", self, "_on_finished")
	record.set_recording_active(true)

func _process(delta):
	elapsed += delta
	if elapsed > 0.7 and not $Player.playing and ended_at < 0:
		$Player.play()
	if ended_at >= 0 and elapsed > ended_at + 0.6:
		record.set_recording_active(false)
		var saved = record.get_recording().save_to_wav("user://record.wav")
		print("recording saved ", saved)
		get_tree().quit()

func _on_finished():
	ended_at = elapsed
)";

const int RATE = 44100;
const int SWEEP_FRAMES = RATE * 2;

// The chain of the game, run here in the mixer's blocks over the sweep and
// three seconds of silence after it; 32-bit floats, as the mixing thread leaves them
// (denormals flushed).
std::vector<AudioFrame> offline_chain(const std::vector<int16_t> &p_sweep) {
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	std::vector<AudioFrame> out;
	{
		ManualAudioServer audio;
		Ref<AudioEffectEQ6> eq;
		eq.instance();
		eq->set_band_gain_db(1, -6.0f);
		eq->set_band_gain_db(3, 4.0f);
		eq->set_band_gain_db(5, 3.0f);
		Ref<AudioEffectReverb> reverb;
		reverb.instance();
		reverb->set_room_size(0.6f);
		reverb->set_wet(0.3f);
		Ref<AudioEffectLimiter> limiter;
		limiter.instance();
		limiter->set_ceiling_db(-3.0f);
		limiter->set_threshold_db(-6.0f);
		Ref<AudioEffectInstance> chain[3] = { eq->instance(), reverb->instance(), limiter->instance() };

		const int frames = SWEEP_FRAMES + 3 * RATE;
		std::vector<AudioFrame> in(frames, AudioFrame(0, 0));
		for (int i = 0; i < SWEEP_FRAMES; i++) {
			// The sample player's conversion of 16-bit data.
			in[i] = AudioFrame(float(p_sweep[i * 2] / 32767.0), float(p_sweep[i * 2 + 1] / 32767.0));
		}
		out.resize(frames);
		unsigned int csr = _mm_getcsr();
		_mm_setcsr(csr | 0x8040);
		std::vector<AudioFrame> a(1024), b(1024);
		for (int at = 0; at < frames; at += 1024) {
			int n = std::min(1024, frames - at);
			std::copy(in.begin() + at, in.begin() + at + n, a.begin());
			for (Ref<AudioEffectInstance> &fx : chain) {
				fx->process(a.data(), b.data(), n);
				std::swap(a, b);
			}
			std::copy(a.begin(), a.begin() + n, out.begin() + at);
		}
		_mm_setcsr(csr);
	}
	if (settings) {
		memdelete(settings);
	}
	return out;
}

// A float as the driver hands it to PulseAudio: 20 bits shifted up, the top
// 16 of them kept.
int16_t driver_sample(float p_value) {
	float x = p_value < -1.0f ? -1.0f : (p_value > 1.0f ? 1.0f : p_value);
	return int16_t((int32_t(x * 1048575.0f) * 2048) >> 16);
}

struct Comparison {
	int windows = 0; // Windows of the recording that hold sound.
	int matched = 0; // Those found in the expected sound within one step.
	int first_offset = -1;
};

// Finds each 1,024-frame window of p_recorded that holds sound in p_expected
// (both interleaved stereo) at an offset no earlier than the last window's: a
// starved stream plays late but in order.
Comparison compare_windows(const std::vector<int16_t> &p_recorded, const std::vector<int16_t> &p_expected, int p_tolerance) {
	Comparison result;
	const int window = 1024;
	const int recorded_frames = int(p_recorded.size() / 2);
	const int expected_frames = int(p_expected.size() / 2);
	int offset = -expected_frames;
	for (int start = 0; start + window <= recorded_frames; start += window) {
		int peak = 0;
		for (int i = start * 2; i < (start + window) * 2; i++) {
			peak = std::max(peak, std::abs(int(p_recorded[i])));
		}
		if (peak < 200) {
			continue;
		}
		result.windows++;
		for (int o = std::max(offset, start - expected_frames + window); o <= start; o++) {
			bool same = true;
			for (int i = 0; i < window * 2 && same; i++) {
				same = std::abs(int(p_recorded[start * 2 + i]) - int(p_expected[(start - o) * 2 + i])) <= p_tolerance;
			}
			if (same) {
				if (result.first_offset < 0) {
					result.first_offset = start - o;
				}
				offset = o;
				result.matched++;
				break;
			}
		}
	}
	return result;
}

TEST(AudioEffectsExecutableTest, ABusChainSoundsAsItsOfflineRunAndItsRecordingSavesAsWav) {
	tandu_test::PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();
	tandu_test::TempDir dir;
	const std::string project = dir.file("project");
	const std::string data_home = dir.file("data");
	mkdir(project.c_str(), 0700);
	mkdir(data_home.c_str(), 0700);

	// Rising on the left, falling on the right, loud enough to reach the limiter.
	std::string output;
	ASSERT_TRUE(tandu_test::run_command("sox -n -r 44100 -c 2 -b 16 -e signed-integer -t raw " + project + "/sweep.raw synth 2 sine 40-16000 sine 16000-40 vol 0.8", &output)) << output;
	std::string raw = tandu_test::read_file(project + "/sweep.raw");
	ASSERT_EQ(raw.size(), size_t(SWEEP_FRAMES) * 4);
	std::vector<int16_t> sweep(raw.size() / 2);
	memcpy(sweep.data(), raw.data(), raw.size());

	// The game runs for seconds and shows nothing the test looks at: at the
	// frame rate of a phone's display, on a small screen.
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Effects\"\nrun/main_scene=\"res://main.tscn\"\n\n[debug]\n\nsettings/fps/force_fps=60\n");
	dir.write("project/main.tu", MAIN_SCRIPT);
	dir.write("project/main.tscn",
			"[tu_scene load_steps=2 format=2]\n"
			"\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n"
			"\n"
			"[node name=\"Main\" type=\"Node\"]\n"
			"script = ExtResource( 1 )\n"
			"\n"
			"[node name=\"Player\" type=\"AudioStreamPlayer\" parent=\".\"]\n");

	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy" + tandu_test::small_screen_shell(160, 120) + " timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + project + "' 2>&1";
	std::string game_output;
	bool game_ok = false;
	std::atomic<bool> game_ended{ false };
	std::thread game([&] {
		game_ok = tandu_test::run_command(command, &game_output);
		game_ended = true;
	});
	EXPECT_TRUE(pulse.wait_for_stream(30000)) << "the game played nothing";
	// The sweep starts 0.7 s into the game; four seconds hold it and its tail.
	std::vector<int16_t> recorded = pulse.record_until("stereo_sink.monitor", 2, [&] { return game_ended.load(); }, 60 * 44100);
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, game.join());
	ASSERT_TRUE(game_ok) << game_output;
	EXPECT_EQ(game_output.find("ERROR"), std::string::npos) << game_output;
	ASSERT_NE(game_output.find("recording saved 0"), std::string::npos) << game_output;

	std::vector<AudioFrame> chain = offline_chain(sweep);
	// Only windows that hold sound are compared: the bus falls silent by the
	// channel-disable rule once its tail stays under -60 dB, far under them.
	const int compared_frames = int(chain.size());
	std::vector<int16_t> heard(compared_frames * 2);
	for (int i = 0; i < compared_frames; i++) {
		heard[i * 2] = driver_sample(chain[i].l);
		heard[i * 2 + 1] = driver_sample(chain[i].r);
	}
	// The limiter held the chain under its ceiling of -3 dB.
	int peak = 0;
	for (int16_t v : heard) {
		peak = std::max(peak, std::abs(int(v)));
	}
	EXPECT_LE(peak, 23198);
	EXPECT_GT(peak, 20000);

	ASSERT_FALSE(recorded.empty());
	Comparison monitor = compare_windows(recorded, heard, 1);
	EXPECT_GT(monitor.windows, 80) << "the sweep was not heard";
	// A window the stream starved (a gap of silence inside it) cannot match.
	EXPECT_GE(monitor.matched, monitor.windows - 3) << monitor.matched << " of " << monitor.windows;

	// The saved recording: a 16-bit stereo WAV at the mix rate whose samples
	// are the chain's output, from one start on, within one step.
	std::string wav = tandu_test::read_file(data_home + "/tandu/app_userdata/Effects/record.wav");
	ASSERT_GT(wav.size(), 44u) << game_output;
	ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);
	ASSERT_EQ(wav.compare(8, 4, "WAVE"), 0);
	size_t at = 12;
	std::vector<int16_t> saved;
	bool format_ok = false;
	while (at + 8 <= wav.size()) {
		uint32_t size;
		memcpy(&size, wav.data() + at + 4, 4);
		std::string id = wav.substr(at, 4);
		if (id == "fmt ") {
			uint16_t tag, channels, bits;
			uint32_t rate;
			memcpy(&tag, wav.data() + at + 8, 2);
			memcpy(&channels, wav.data() + at + 10, 2);
			memcpy(&rate, wav.data() + at + 12, 4);
			memcpy(&bits, wav.data() + at + 22, 2);
			format_ok = tag == 1 && channels == 2 && rate == 44100 && bits == 16;
		} else if (id == "data") {
			ASSERT_LE(at + 8 + size, wav.size());
			saved.resize(size / 2);
			memcpy(saved.data(), wav.data() + at + 8, size);
		}
		at += 8 + size + (size & 1);
	}
	EXPECT_TRUE(format_ok);
	ASSERT_GT(saved.size(), size_t(SWEEP_FRAMES) * 2);
	std::vector<int16_t> recorded_expected(compared_frames * 2);
	for (int i = 0; i < compared_frames * 2; i++) {
		// The record effect's 16-bit conversion: times 32768, truncated.
		float v = (i & 1 ? chain[i / 2].r : chain[i / 2].l) * 32768.0f;
		recorded_expected[i] = int16_t(v > 32767.0f ? 32767 : (v < -32768.0f ? -32768 : int(v)));
	}
	Comparison record = compare_windows(saved, recorded_expected, 1);
	EXPECT_GT(record.windows, 80);
	EXPECT_EQ(record.matched, record.windows);
}

} // namespace audio_effects_executable_test
