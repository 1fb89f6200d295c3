// Parameter sets from arbitrary bytes, then blocks through the effect's
// instance, for every bus effect: each value a script can set (NaN,
// infinities, huge and negative numbers) must leave the mixing thread
// without a wild read or write and with finite output.
#include "audio_fuzz_util.h"
#include "fuzz_target.h"

#include "core/list.h"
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

#include <cstdlib>
#include <cstring>
#include <vector>

// The longest block an input asks for: past the server's 1,024 so the
// effects' own chunking and limits are reached.
static const int AUDIO_EFFECTS_MAX_FRAMES = 2048;

static Ref<AudioEffect> make_effect(uint8_t p_which) {
	switch (p_which % 20) {
		case 0:
			return memnew(AudioEffectAmplify);
		case 1:
			return memnew(AudioEffectPanner);
		case 2:
			return memnew(AudioEffectStereoEnhance);
		case 3:
			return memnew(AudioEffectEQ6);
		case 4:
			return memnew(AudioEffectEQ10);
		case 5:
			return memnew(AudioEffectEQ21);
		case 6:
			return memnew(AudioEffectLowPassFilter);
		case 7:
			return memnew(AudioEffectBandLimitFilter);
		case 8:
			return memnew(AudioEffectHighShelfFilter);
		case 9:
			return memnew(AudioEffectChorus);
		case 10:
			return memnew(AudioEffectDelay);
		case 11:
			return memnew(AudioEffectPhaser);
		case 12:
			return memnew(AudioEffectReverb);
		case 13:
			return memnew(AudioEffectCompressor);
		case 14:
			return memnew(AudioEffectLimiter);
		case 15:
			return memnew(AudioEffectDistortion);
		case 16:
			return memnew(AudioEffectPitchShift);
		case 17:
			return memnew(AudioEffectSpectrumAnalyzer);
		case 18:
			return memnew(AudioEffectRecord);
		default:
			return memnew(AudioEffectBandPassFilter);
	}
}

TANDU_FUZZ_TARGET(audio_effects) {
	if (size < 1) {
		return 0;
	}
	tandu_fuzz::ScopedFuzzAudio audio;
	Ref<AudioEffect> effect = make_effect(data[0]);

	std::vector<PropertyInfo> params;
	List<PropertyInfo> list;
	effect->get_property_list(&list);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		Variant::Type t = E->get().type;
		if ((t == Variant::REAL || t == Variant::INT || t == Variant::BOOL) && (E->get().usage & PROPERTY_USAGE_EDITOR)) {
			params.push_back(E->get());
		}
	}

	static AudioFrame src[AUDIO_EFFECTS_MAX_FRAMES];
	static AudioFrame dst[AUDIO_EFFECTS_MAX_FRAMES];
	Ref<AudioEffectInstance> fx;
	size_t at = 1;
	uint32_t phase = 0;
	while (at < size) {
		uint8_t op = data[at++];
		if (op < 0x80 && at + 4 <= size && !params.empty()) {
			// Set a parameter, live or before the instance is made.
			float value;
			memcpy(&value, data + at, 4);
			at += 4;
			const PropertyInfo &p = params[op % params.size()];
			if (p.type == Variant::REAL) {
				effect->set(p.name, value);
			} else if (p.type == Variant::INT) {
				int32_t iv;
				memcpy(&iv, &value, 4);
				effect->set(p.name, iv);
			} else {
				effect->set(p.name, (op & 1) != 0);
			}
			continue;
		}
		if (fx.is_null() || op == 0xFF) {
			fx = effect->instance();
			if (fx.is_null()) {
				abort();
			}
		}
		// A block of a length from the byte, of a loud tone or of the bytes.
		int frames = ((op & 0x7F) * 17) % (AUDIO_EFFECTS_MAX_FRAMES + 1);
		for (int i = 0; i < frames; i++) {
			uint8_t b = data[(at + i) % size];
			src[i] = (op & 1) ? AudioFrame(int8_t(b) / 64.0f, int8_t(b ^ 0x5A) / 64.0f) : AudioFrame(((phase++ / 50) & 1) ? 1.5f : -1.5f, 0.7f);
		}
		fx->process(src, dst, frames);
		for (int i = 0; i < frames; i++) {
			if (!(dst[i].l - dst[i].l == 0.0f) || !(dst[i].r - dst[i].r == 0.0f)) {
				abort();
			}
		}
	}
	if (AudioEffectRecord *record = Object::cast_to<AudioEffectRecord>(effect.ptr())) {
		record->set_recording_active(false);
	}
	return 0;
}
