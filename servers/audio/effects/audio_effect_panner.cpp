/*
 * Pans stereo by moving part of one channel into the other, using one pan value per block that the
 * instance reads from its effect.
 */
#include "servers/audio/effects/audio_effect_panner.h"

#include "core/class_db.h"

void AudioEffectPannerInstance::process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) {
	// NaN pans as the centre; beyond +-1 acts as +-1.
	float pan = AudioEffect::clamped(base->pan, -1.0f, 1.0f, 0.0f);
	// One of the two volumes is always 1. A pan of 0.5 gives lvol 0.5 and rvol 1, so half of the
	// left channel moves to the right.
	float lvol = AudioEffect::clamped(1.0f - pan, 0.0f, 1.0f, 1.0f);
	float rvol = AudioEffect::clamped(1.0f + pan, 0.0f, 1.0f, 1.0f);
	for (int i = 0; i < p_frame_count; i++) {
		// Both inputs are copied before either output is written, so the source and destination
		// may be the same buffer. The sum of the two channels is kept, so a hard pan can double
		// the peak.
		float l = p_src[i].l;
		float r = p_src[i].r;
		p_dst[i].l = l * lvol + r * (1.0f - rvol);
		p_dst[i].r = r * rvol + l * (1.0f - lvol);
	}
}

// Its state is fixed in size: nothing to allocate beyond the instance.
uint64_t AudioEffectPanner::get_instance_bytes() const {
	return sizeof(AudioEffectPannerInstance);
}

Ref<AudioEffectInstance> AudioEffectPanner::instance() {
	Ref<AudioEffectPannerInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectPanner>(this);
	return fx;
}

void AudioEffectPanner::set_pan(float p_pan) {
	pan = p_pan;
}

float AudioEffectPanner::get_pan() const {
	return pan;
}

void AudioEffectPanner::_bind_methods() {
	ClassDB::bind_method("set_pan", &AudioEffectPanner::set_pan);
	ClassDB::bind_method("get_pan", &AudioEffectPanner::get_pan);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pan", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_pan", "get_pan");
}
