// Effects on a bus mixed by a driver thread while another thread sets their
// parameters, asks the spectrum analyser and starts and stops a recording, as
// a game's main thread does while the mixing thread runs (the area runs under
// ThreadSanitizer in `make test-tsan`).

#include "core/class_db.h"
#include "core/project_settings.h"
#include "servers/audio/effects/audio_effect_amplify.h"
#include "servers/audio/effects/audio_effect_chorus.h"
#include "servers/audio/effects/audio_effect_compressor.h"
#include "servers/audio/effects/audio_effect_delay.h"
#include "servers/audio/effects/audio_effect_distortion.h"
#include "servers/audio/effects/audio_effect_eq.h"
#include "servers/audio/effects/audio_effect_filter.h"
#include "servers/audio/effects/audio_effect_limiter.h"
#include "servers/audio/effects/audio_effect_panner.h"
#include "servers/audio/effects/audio_effect_phaser.h"
#include "servers/audio/effects/audio_effect_pitch_shift.h"
#include "servers/audio/effects/audio_effect_record.h"
#include "servers/audio/effects/audio_effect_reverb.h"
#include "servers/audio/effects/audio_effect_spectrum_analyzer.h"
#include "servers/audio/effects/audio_effect_stereo_enhance.h"
#include "servers/audio_server.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace effect_threads_test {

// A driver whose lock is a real one, held around each mix step as the
// PulseAudio driver's thread holds it.
class LockingAudioDriver : public AudioDriver {
	AudioDriver *previous = AudioDriver::get_singleton();
	std::recursive_mutex mutex;

public:
	const char *get_name() const override { return "Locking"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return 44100; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override { mutex.lock(); }
	void unlock() override { mutex.unlock(); }
	void finish() override {}

	// One step; the peak of what it handed on.
	int64_t mix(std::vector<int32_t> &r_buffer) {
		lock();
		audio_server_process(1024, r_buffer.data(), true);
		unlock();
		int64_t peak = 0;
		for (int32_t v : r_buffer) {
			peak = std::max<int64_t>(peak, std::llabs(v));
		}
		return peak;
	}

	LockingAudioDriver() { set_singleton(); }
	~LockingAudioDriver() {
		if (previous) {
			previous->set_singleton();
		} else {
			AudioDriver::clear_singleton();
		}
	}
};

// Loud noise into the master bus and the compressor's side-chain bus.
void mix_noise(void *p_seed) {
	uint32_t &seed = *static_cast<uint32_t *>(p_seed);
	AudioServer *server = AudioServer::get_singleton();
	for (int bus = 0; bus < 2; bus++) {
		AudioFrame *buffer = server->thread_get_channel_mix_buffer(bus, 0);
		for (int i = 0; i < 1024; i++) {
			seed = seed * 1664525u + 1013904223u;
			float v = float(int32_t(seed) / 2147483648.0) * 0.8f;
			buffer[i] += AudioFrame(v, -v);
		}
	}
}

std::vector<Ref<AudioEffect>> hammered_effects() {
	Ref<AudioEffectDelay> delay(memnew(AudioEffectDelay));
	delay->set_feedback_active(true);
	Ref<AudioEffectCompressor> compressor(memnew(AudioEffectCompressor));
	compressor->set_sidechain("Side");
	return {
		Ref<AudioEffect>(memnew(AudioEffectAmplify)),
		Ref<AudioEffect>(memnew(AudioEffectPanner)),
		Ref<AudioEffect>(memnew(AudioEffectStereoEnhance)),
		Ref<AudioEffect>(memnew(AudioEffectEQ21)),
		Ref<AudioEffect>(memnew(AudioEffectBandLimitFilter)),
		Ref<AudioEffect>(memnew(AudioEffectLowShelfFilter)),
		Ref<AudioEffect>(memnew(AudioEffectChorus)),
		delay,
		Ref<AudioEffect>(memnew(AudioEffectPhaser)),
		Ref<AudioEffect>(memnew(AudioEffectReverb)),
		compressor,
		Ref<AudioEffect>(memnew(AudioEffectDistortion)),
		Ref<AudioEffect>(memnew(AudioEffectPitchShift)),
		Ref<AudioEffect>(memnew(AudioEffectLimiter)),
		Ref<AudioEffect>(memnew(AudioEffectSpectrumAnalyzer)),
		Ref<AudioEffect>(memnew(AudioEffectRecord)),
	};
}

TEST(EffectThreadsTest, SettersQueriesAndRecordingsWhileTheBusMixes) {
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	{
		LockingAudioDriver driver;
		if (!ClassDB::class_exists("AudioServer")) {
			ClassDB::register_class<AudioServer>();
		}
		AudioServer *server = memnew(AudioServer);
		server->init();
		server->add_bus();
		server->set_bus_name(1, "Side");
		uint32_t seed = 7;
		server->add_callback(mix_noise, &seed);

		std::vector<Ref<AudioEffect>> effects = hammered_effects();
		for (const Ref<AudioEffect> &fx : effects) {
			server->add_bus_effect(0, fx);
		}
		const int spectrum_slot = int(effects.size()) - 2;
		Ref<AudioEffectRecord> record = effects.back();
		// The published numbers of every effect, with their values at the start.
		struct Parameter {
			Ref<AudioEffect> effect;
			StringName name;
			Variant initial;
			bool integer;
		};
		std::vector<Parameter> parameters;
		for (const Ref<AudioEffect> &fx : effects) {
			List<PropertyInfo> list;
			fx->get_property_list(&list);
			for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
				const PropertyInfo &p = E->get();
				if ((p.type == Variant::REAL || p.type == Variant::INT) && (p.usage & PROPERTY_USAGE_STORAGE)) {
					parameters.push_back({ fx, p.name, fx->get(p.name), p.type == Variant::INT });
				}
			}
		}
		ASSERT_GT(parameters.size(), 60u);

		std::atomic<bool> mixing{ true };
		std::atomic<int> steps{ 0 };
		// Rounds of the other thread's changes; the mixing goes on until it
		// has seen a few, however the two threads are scheduled.
		std::atomic<int> rounds{ 0 };
		std::thread mixer([&] {
			std::vector<int32_t> buffer(2048);
			for (int i = 0; i < 120 || rounds < 3; i++) {
				driver.mix(buffer);
				steps++;
			}
			mixing = false;
		});

		const double values[] = { 0, -1, 0.5, 1e30, NAN, INFINITY, -INFINITY, 3, 250, 20000 };
		bool spectra_finite = true;
		{
			tandu_test::ReportCapture quiet;
			while (mixing) {
				for (size_t i = 0; i < parameters.size(); i++) {
					double v = values[(i + rounds) % (sizeof(values) / sizeof(values[0]))];
					parameters[i].effect->set(parameters[i].name, parameters[i].integer ? Variant(int(std::isfinite(v) ? v : 1)) : Variant(v));
				}
				Ref<AudioEffectSpectrumAnalyzerInstance> spectrum = server->get_bus_effect_instance(0, spectrum_slot, 0);
				if (spectrum.is_valid()) {
					for (int k = 0; k < 8; k++) {
						Vector2 m = spectrum->get_magnitude_for_frequency_range(k * 500.0f, k * 500.0f + 800.0f, k & 1 ? AudioEffectSpectrumAnalyzerInstance::MAGNITUDE_MAX : AudioEffectSpectrumAnalyzerInstance::MAGNITUDE_AVERAGE);
						spectra_finite = spectra_finite && std::isfinite(m.x) && std::isfinite(m.y) && m.x >= 0 && m.y >= 0;
					}
				}
				record->set_recording_active(rounds % 3 != 2);
				if (rounds % 5 == 0) {
					record->get_recording();
				}
				rounds++;
			}
		}
		WITHIN_DEADLINE(mixer.join());
		EXPECT_GE(steps, 120);
		EXPECT_GT(rounds, 2);
		EXPECT_TRUE(spectra_finite);

		// Back at their first values, the effects still pass sound: nothing
		// the other thread set has left NaN in their state.
		for (Parameter &p : parameters) {
			p.effect->set(p.name, p.initial);
		}
		std::vector<int32_t> buffer(2048);
		int64_t peak = 0;
		for (int i = 0; i < 60; i++) {
			peak = std::max(peak, driver.mix(buffer));
		}
		EXPECT_GT(peak, 0);

		record->set_recording_active(false);
		server->remove_callback(mix_noise, &seed);
		server->finish();
		memdelete(server);
	}
	if (settings) {
		memdelete(settings);
	}
}

} // namespace effect_threads_test
