#include "servers/audio/effects/audio_effect_amplify.h"

#include "core/class_db.h"

// Gains beyond this many dB overflow a float within a few effects; the
// parameter is held inside it rather than letting infinities into the bus.
static const float AMPLIFY_DB_LIMIT = 200.0f;

void AudioEffectAmplifyInstance::process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) {
	float volume_db = AudioEffect::clamped(base->volume_db, -AMPLIFY_DB_LIMIT, AMPLIFY_DB_LIMIT, prev_volume_db);
	if (p_frame_count >= 1) {
		float start = float(AudioEffect::db_to_gain(prev_volume_db));
		float target = float(AudioEffect::db_to_gain(volume_db));
		float step = (target - start) / p_frame_count;
		if (step == 0.0f) {
			// A held gain: the same products, in a loop without the carried
			// sum, over the frames as one stream of floats.
			const float *src = &p_src[0].l;
			float *dst = &p_dst[0].l;
			const int count = p_frame_count * 2;
			for (int i = 0; i < count; i++) {
				dst[i] = src[i] * start;
			}
		} else {
			float gain = start;
			for (int i = 0; i < p_frame_count; i++) {
				p_dst[i] = p_src[i] * gain;
				gain += step;
			}
		}
	}
	prev_volume_db = volume_db;
}

// Its state is fixed in size: nothing to allocate beyond the instance.
uint64_t AudioEffectAmplify::get_instance_bytes() const {
	return sizeof(AudioEffectAmplifyInstance);
}

Ref<AudioEffectInstance> AudioEffectAmplify::instance() {
	Ref<AudioEffectAmplifyInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectAmplify>(this);
	fx->prev_volume_db = AudioEffect::clamped(volume_db, -AMPLIFY_DB_LIMIT, AMPLIFY_DB_LIMIT, 0.0f);
	return fx;
}

void AudioEffectAmplify::set_volume_db(float p_volume) {
	volume_db = p_volume;
}

float AudioEffectAmplify::get_volume_db() const {
	return volume_db;
}

void AudioEffectAmplify::_bind_methods() {
	ClassDB::bind_method("set_volume_db", &AudioEffectAmplify::set_volume_db);
	ClassDB::bind_method("get_volume_db", &AudioEffectAmplify::get_volume_db);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume_db", PROPERTY_HINT_RANGE, "-80,24,0.01"), "set_volume_db", "get_volume_db");
}
