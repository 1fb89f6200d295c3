/*
 * Applies a fixed gain to each sample, reworks the level of those above a second threshold, and
 * clamps the result to a ceiling. The effect object stores the settings exactly as given; its
 * instance reads them through a back reference at the start of each block and does the range
 * checks there. No sample depends on an earlier one, so blocks can be of any length and the
 * channels do not affect each other.
 */
#include "servers/audio/effects/audio_effect_limiter.h"

#include "core/class_db.h"

#include <cmath>

// Levels in dB are held inside this, so every gain stays a finite float.
static const float LIMITER_DB_LIMIT = 200.0f;
// The fixed term of the soft-clip slope.
static const float SOFT_CLIP_SLOPE_BASE = 25.0f;

void AudioEffectLimiterInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	// Each setting is loaded once, so a change made during a block is heard from the next one. The
	// last argument is the fallback for NaN and equals the field's default.
	float threshdb = AudioEffect::clamped(base->threshold, -LIMITER_DB_LIMIT, LIMITER_DB_LIMIT, 0.0f);
	float ceiling_db = AudioEffect::clamped(base->ceiling, -LIMITER_DB_LIMIT, LIMITER_DB_LIMIT, -0.1f);
	float soft_clip_db = AudioEffect::clamped(base->soft_clip, -LIMITER_DB_LIMIT, LIMITER_DB_LIMIT, 2.0f);
	float ceiling = float(AudioEffect::db_to_gain(ceiling_db));
	float ceildb = ceiling_db;
	// A threshold of -12 dB and a ceiling of -0.1 dB give 11.9 dB, a factor of about 3.94. The
	// widest case, 400 dB, is about 1e20 and still fits a float.
	float makeup = float(AudioEffect::db_to_gain(ceildb - threshdb));
	// Counted down from 0 dB, not from the ceiling: 2 becomes -2 dB, a level of about 0.794.
	float sc = -soft_clip_db;
	float scv = float(AudioEffect::db_to_gain(sc));
	float sccomp = std::fabs((ceildb - sc) / (SOFT_CLIP_SLOPE_BASE + ceildb - sc));

	float *dst = reinterpret_cast<float *>(p_dst_frames);
	const float *src = reinterpret_cast<const float *>(p_src_frames);
	// Each frame is two adjacent floats, so one loop covers both channels.
	int amount = p_frame_count * 2;
	for (int i = 0; i < amount; i++) {
		float spl0 = src[i] * makeup;
		// The sign is put aside so that one upper bound serves both polarities.
		float sign0 = spl0 < 0.0f ? -1.0f : 1.0f;
		float abs0 = std::fabs(spl0);
		if (abs0 > scv) {
			// The factor is 20 / ln(10), which turns a natural logarithm into decibels. The
			// argument is above scv, hence never zero.
			float overdb = float(std::log(abs0) * 8.685889638065037) - ceildb;
			abs0 = scv + float(AudioEffect::db_to_gain(overdb * sccomp));
		}
		// Written so a NaN level leaves at the ceiling.
		dst[i] = sign0 * (abs0 < ceiling ? abs0 : ceiling);
	}
}

// Its state is fixed in size: nothing to allocate beyond the instance.
uint64_t AudioEffectLimiter::get_instance_bytes() const {
	return sizeof(AudioEffectLimiterInstance);
}

Ref<AudioEffectInstance> AudioEffectLimiter::instance() {
	Ref<AudioEffectLimiterInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectLimiter>(this);
	return fx;
}

void AudioEffectLimiter::set_threshold_db(float p_threshold) {
	threshold = p_threshold;
}

float AudioEffectLimiter::get_threshold_db() const {
	return threshold;
}

void AudioEffectLimiter::set_ceiling_db(float p_ceiling) {
	ceiling = p_ceiling;
}

float AudioEffectLimiter::get_ceiling_db() const {
	return ceiling;
}

void AudioEffectLimiter::set_soft_clip_db(float p_soft_clip) {
	soft_clip = p_soft_clip;
}

float AudioEffectLimiter::get_soft_clip_db() const {
	return soft_clip;
}

void AudioEffectLimiter::set_soft_clip_ratio(float p_soft_clip) {
	soft_clip_ratio = p_soft_clip;
}

float AudioEffectLimiter::get_soft_clip_ratio() const {
	return soft_clip_ratio;
}

void AudioEffectLimiter::_bind_methods() {
	// The hint ranges below are not enforced by the setters: a script can set a threshold of -60
	// dB, and process() uses it.
	ClassDB::bind_method("set_ceiling_db", &AudioEffectLimiter::set_ceiling_db);
	ClassDB::bind_method("get_ceiling_db", &AudioEffectLimiter::get_ceiling_db);
	ClassDB::bind_method("set_threshold_db", &AudioEffectLimiter::set_threshold_db);
	ClassDB::bind_method("get_threshold_db", &AudioEffectLimiter::get_threshold_db);
	ClassDB::bind_method("set_soft_clip_db", &AudioEffectLimiter::set_soft_clip_db);
	ClassDB::bind_method("get_soft_clip_db", &AudioEffectLimiter::get_soft_clip_db);
	ClassDB::bind_method("set_soft_clip_ratio", &AudioEffectLimiter::set_soft_clip_ratio);
	ClassDB::bind_method("get_soft_clip_ratio", &AudioEffectLimiter::get_soft_clip_ratio);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ceiling_db", PROPERTY_HINT_RANGE, "-20,-0.1,0.1"), "set_ceiling_db", "get_ceiling_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "threshold_db", PROPERTY_HINT_RANGE, "-30,0,0.1"), "set_threshold_db", "get_threshold_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "soft_clip_db", PROPERTY_HINT_RANGE, "0,6,0.1"), "set_soft_clip_db", "get_soft_clip_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "soft_clip_ratio", PROPERTY_HINT_RANGE, "3,20,0.1"), "set_soft_clip_ratio", "get_soft_clip_ratio");
}
