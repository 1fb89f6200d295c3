// The audio server's mix step: 64 sample playbacks on 8 buses, each mixed the
// way the plain player mixes (a pull, a gain ramp and an add into its bus),
// then the buses' gain, metering and sends, against a plain loop doing the
// same scaled adds (aim: a 1024-frame step under 5% of a core, 23.2 ms of
// sound). And cubic resampling of a 48 kHz source to 44.1 kHz against a plain
// add of the same frames.
//
// The player nodes need a scene tree, which needs a platform; their mix is
// repeated here on bare playbacks, so the step measures the same work.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/object_db.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "scene/resources/audio_stream_sample.h"
#include "servers/audio/audio_stream.h"
#include "servers/audio_server.h"

#include <cmath>
#include <vector>

namespace {

const int PLAYERS = 64;
const int BUSES = 8;
const int STEP = 1024;

// A driver without a device: the benchmark asks for each buffer.
class BenchAudioDriver : public AudioDriver {
public:
	const char *get_name() const override { return "Bench"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return 44100; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}
	void process(int p_frames, int32_t *p_buffer) { audio_server_process(p_frames, p_buffer, false); }
};

// One player's share of a step, as the plain player does it.
struct BenchPlayer {
	Ref<AudioStreamPlayback> playback;
	std::vector<AudioFrame> buffer = std::vector<AudioFrame>(STEP);
	StringName bus;
	float volume_db = -12;

	static void mix(void *p_self) {
		BenchPlayer *self = static_cast<BenchPlayer *>(p_self);
		AudioServer *server = AudioServer::get_singleton();
		int bus_index = server->thread_find_bus_index(self->bus);
		self->playback->mix(self->buffer.data(), 1.0f, STEP);
		float vol = Math::db2linear(self->volume_db);
		float vol_inc = 0;
		for (int i = 0; i < STEP; i++) {
			self->buffer[i] *= vol;
			vol += vol_inc;
		}
		AudioFrame *target = server->thread_get_channel_mix_buffer(bus_index, 0);
		for (int i = 0; i < STEP; i++) {
			target[i] += self->buffer[i];
		}
	}
};

struct MixWorld {
	BenchAudioDriver driver;
	AudioServer *server = nullptr;
	Ref<AudioStreamSample> sample;
	std::vector<BenchPlayer> players = std::vector<BenchPlayer>(PLAYERS);
	std::vector<int32_t> output = std::vector<int32_t>(STEP * 2);

	MixWorld() {
		bench_ensure_core();
		if (!ClassDB::class_exists("AudioServer")) {
			ClassDB::register_class<AudioServer>();
		}
		driver.set_singleton();
		server = memnew(AudioServer);
		server->init();
		server->set_bus_count(BUSES + 1);
		for (int b = 1; b <= BUSES; b++) {
			server->set_bus_name(b, "Bus " + itos(b));
			server->set_bus_volume_db(b, -3);
		}

		// One second of a 16-bit tone, looped forward.
		const int frames = 44100;
		PoolVector<uint8_t> bytes;
		FAIL_IF(bytes.resize(frames * 2) != OK);
		{
			PoolVector<uint8_t>::Write w = bytes.write();
			for (int i = 0; i < frames; i++) {
				int16_t v = int16_t(8000 * std::sin(i * 0.0627));
				w[i * 2] = uint8_t(v & 0xFF);
				w[i * 2 + 1] = uint8_t((v >> 8) & 0xFF);
			}
		}
		sample.instance();
		sample->set_format(AudioStreamSample::FORMAT_16_BITS);
		sample->set_data(bytes);
		sample->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
		sample->set_loop_begin(0);
		sample->set_loop_end(frames);

		for (int i = 0; i < PLAYERS; i++) {
			players[i].playback = sample->instance_playback();
			players[i].playback->start(i / 64.0f);
			players[i].bus = "Bus " + itos(1 + i % BUSES);
			server->add_callback(BenchPlayer::mix, &players[i]);
		}
	}
};

MixWorld &mix_world() {
	static MixWorld *world = new MixWorld;
	return *world;
}

void BM_MixStep(benchmark::State &state) {
	MixWorld &w = mix_world();
	for (auto _ : state) {
		w.driver.process(STEP, w.output.data());
		benchmark::DoNotOptimize(w.output.data());
	}
	state.SetItemsProcessed(state.iterations() * STEP);
	// The share of a core the mixing thread needs in real time.
	state.counters["core_share_at_44100Hz"] = benchmark::Counter(double(STEP) / 44100.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same adds with nothing around them: 64 scaled sources into 8 buses,
// the 8 buses scaled into the master, the master converted.
void BM_MixStepFloor(benchmark::State &state) {
	std::vector<std::vector<AudioFrame>> sources(PLAYERS, std::vector<AudioFrame>(STEP, AudioFrame(0.1f, 0.1f)));
	std::vector<std::vector<AudioFrame>> buses(BUSES + 1, std::vector<AudioFrame>(STEP));
	std::vector<int32_t> output(STEP * 2);
	for (auto _ : state) {
		for (std::vector<AudioFrame> &b : buses) {
			std::fill(b.begin(), b.end(), AudioFrame());
		}
		for (int p = 0; p < PLAYERS; p++) {
			std::vector<AudioFrame> &bus = buses[1 + p % BUSES];
			const AudioFrame *src = sources[p].data();
			for (int i = 0; i < STEP; i++) {
				bus[i] += src[i] * 0.25f;
			}
		}
		for (int b = 1; b <= BUSES; b++) {
			for (int i = 0; i < STEP; i++) {
				buses[0][i] += buses[b][i] * 0.7f;
			}
		}
		for (int i = 0; i < STEP; i++) {
			output[i * 2] = int32_t(CLAMP(buses[0][i].l, -1.0f, 1.0f) * 1048575.0f) << 11;
			output[i * 2 + 1] = int32_t(CLAMP(buses[0][i].r, -1.0f, 1.0f) * 1048575.0f) << 11;
		}
		benchmark::DoNotOptimize(output.data());
	}
	state.SetItemsProcessed(state.iterations() * STEP);
}

TANDU_BENCH_FLOOR(audio_mix_step_64_players_8_buses, BM_MixStep, BM_MixStepFloor);

// A 48 kHz source of cheap frames: the cost is the resampling.
class RampPlayback : public AudioStreamPlaybackResampled {
	float phase = 0;

protected:
	void _mix_internal(AudioFrame *p_buffer, int p_frames) override {
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(phase, -phase);
			phase = phase > 1 ? 0 : phase + 0.001f;
		}
	}
	float get_stream_sampling_rate() override { return 48000; }

public:
	void start(float p_from_pos) override { _begin_resample(); }
	void stop() override {}
	bool is_playing() const override { return true; }
	int get_loop_count() const override { return 0; }
	float get_playback_position() const override { return 0; }
	void seek(float p_time) override {}
};

void BM_CubicResample(benchmark::State &state) {
	mix_world();
	RampPlayback playback;
	playback.start(0);
	std::vector<AudioFrame> out(STEP);
	for (auto _ : state) {
		playback.mix(out.data(), 1.0f, STEP);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * STEP);
}

void BM_PlainAdd(benchmark::State &state) {
	std::vector<AudioFrame> src(STEP, AudioFrame(0.25f, -0.25f));
	std::vector<AudioFrame> out(STEP);
	for (auto _ : state) {
		for (int i = 0; i < STEP; i++) {
			out[i] += src[i];
		}
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * STEP);
}

TANDU_BENCH_FLOOR(audio_cubic_resample_48k_to_44k1, BM_CubicResample, BM_PlainAdd);

} // namespace
