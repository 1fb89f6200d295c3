#include "effect_test_util.h"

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
#include "support/test_os.h"

#include <climits>
#include <functional>
#include <string>

using namespace effect_test;

namespace {

class EffectSafetyTest : public EffectTest {};

// Every effect, made fresh for each case.
std::vector<std::function<Ref<AudioEffect>()>> every_effect() {
	return {
		[] { return Ref<AudioEffect>(memnew(AudioEffectAmplify)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectPanner)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectStereoEnhance)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectEQ6)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectEQ21)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectLowPassFilter)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectBandLimitFilter)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectHighShelfFilter)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectChorus)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectDelay)); },
		[] {
			Ref<AudioEffectDelay> d(memnew(AudioEffectDelay));
			d->set_feedback_active(true);
			return Ref<AudioEffect>(d);
		},
		[] { return Ref<AudioEffect>(memnew(AudioEffectPhaser)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectReverb)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectCompressor)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectLimiter)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectDistortion)); },
		[] {
			Ref<AudioEffectDistortion> d(memnew(AudioEffectDistortion));
			d->set_mode(AudioEffectDistortion::MODE_OVERDRIVE);
			return Ref<AudioEffect>(d);
		},
		[] { return Ref<AudioEffect>(memnew(AudioEffectPitchShift)); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectSpectrumAnalyzer)); },
	};
}

// Every published number of every effect at 0, -1, 1e30, NaN, +-inf and the
// ends of its hint: twenty blocks of loud noise later the output is finite
// (a non-finite value would have stayed in the effect's state for good).
TEST_F(EffectSafetyTest, EveryParameterAtEveryEdgeGivesFiniteOutput) {
	std::vector<AudioFrame> in = noise(20 * 1024, 0.9f, 99);
	int cases = 0;
	for (const auto &make : every_effect()) {
		std::vector<PropertyInfo> props = properties_of(make().ptr());
		for (const PropertyInfo &p : props) {
			if (p.type != Variant::REAL && p.type != Variant::INT) {
				continue;
			}
			std::vector<double> values = { 0, -1, 1e30, NAN, INFINITY, -INFINITY, -1e30 };
			if (p.type == Variant::INT) {
				values = { 0, -1, 1, 5, INT_MAX, INT_MIN };
			}
			if (p.hint == PROPERTY_HINT_RANGE) {
				values.push_back(p.hint_string.get_slice(",", 0).to_double());
				values.push_back(p.hint_string.get_slice(",", 1).to_double());
			}
			for (double v : values) {
				Ref<AudioEffect> fx = make();
				tandu_test::ReportCapture quiet;
				if (p.type == Variant::INT) {
					fx->set(p.name, int(v));
				} else {
					fx->set(p.name, v);
				}
				Ref<AudioEffectInstance> inst = fx->instance();
				ASSERT_TRUE(inst.is_valid()) << fx->get_class().utf8().get_data() << "." << p.name.utf8().get_data();
				std::vector<AudioFrame> out = run(inst, in);
				ASSERT_TRUE(all_finite(out)) << fx->get_class().utf8().get_data() << "." << p.name.utf8().get_data() << " = " << v;
				cases++;
			}
		}
	}
	EXPECT_GT(cases, 500);
}

// Each effect whose buffers grow with the mix rate, at the highest rate a
// driver runs and at a billion frames a second, which stands for a machine
// without the memory: there its instance would hold more than an instance
// may, so none is made, with one line naming the effect, nothing of it is
// allocated or written, and the bus it sits on mixes on without it.
TEST_F(EffectSafetyTest, AnInstanceThatWouldHoldTooMuchIsNotMade) {
	std::vector<std::function<Ref<AudioEffect>()>> effects = every_effect();
	effects.push_back([] { return Ref<AudioEffect>(memnew(AudioEffectRecord)); });
	int buffered = 0;
	for (const auto &make : effects) {
		Ref<AudioEffect> fx = make();
		SCOPED_TRACE(fx->get_class().utf8().get_data());
		audio->driver.rate = 44100;
		const uint64_t at_44100 = fx->get_instance_bytes();
		audio->driver.rate = 192000;
		if (fx->get_instance_bytes() == at_44100) {
			continue; // State of a fixed size.
		}
		buffered++;
		EXPECT_LE(fx->get_instance_bytes(), AudioEffect::INSTANCE_BYTES_MAX);
		EXPECT_NO_REPORT(EXPECT_TRUE(fx->instance().is_valid()));

		audio->driver.rate = 1000000000;
		const std::string refused = std::string(fx->get_class().utf8().get_data()) + " not made: at 1000000000 Hz an instance would hold " +
				std::to_string(fx->get_instance_bytes() >> 20) + " MiB, more than the " + std::to_string(AudioEffect::INSTANCE_BYTES_MAX >> 20) + " MiB an effect instance may.";
		EXPECT_REPORT(EXPECT_TRUE(fx->instance().is_null()), refused);
		EXPECT_REPORT(audio->server->add_bus_effect(0, fx), refused);
		EXPECT_TRUE(audio->server->get_bus_effect_instance(0, 0).is_null());
		std::vector<int32_t> out(2048);
		audio->driver.process(1024, out.data());
		audio->server->remove_bus_effect(0, 0);
	}
	// Stereo enhance, chorus, the two delays, reverb, spectrum and record.
	EXPECT_EQ(buffered, 7);
}

} // namespace
