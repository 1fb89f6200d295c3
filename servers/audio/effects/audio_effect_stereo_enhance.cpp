/*
 * Scales the difference between left and right around their mid, then either delays the right
 * channel or, with surround above zero, adds a delayed mid to the left and subtracts it from the
 * right. instance() builds a playback object with a zeroed ring and a reference to the effect.
 * process() reads the settings through that reference at the start of a block, so a setter's
 * change is heard from the next block on.
 */
#include "servers/audio/effects/audio_effect_stereo_enhance.h"

#include "core/class_db.h"

#include <cmath>

// Linear gains beyond this overflow a float on a loud bus.
static const float STEREO_ENHANCE_GAIN_LIMIT = 1e6f;

void AudioEffectStereoEnhanceInstance::process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) {
	// Linear gains, held where a loud frame times them stays finite.
	float width = AudioEffect::clamped(base->pan_pullout, -STEREO_ENHANCE_GAIN_LIMIT, STEREO_ENHANCE_GAIN_LIMIT, 1.0f);
	float surround = AudioEffect::clamped(base->surround, -STEREO_ENHANCE_GAIN_LIMIT, STEREO_ENHANCE_GAIN_LIMIT, 0.0f);
	double delay_frames = double(AudioEffect::current_mix_rate()) * (double(base->time_pullout) * 0.001);
	// Beyond the ring the delay reads it modulo its length; a NaN or an
	// infinite time has no frame count at all and means no delay.
	uint32_t delay = 0;
	if (std::isfinite(delay_frames)) {
		// fmod keeps the value within int64_t, and dropping multiples of 2^32 leaves the masked
		// index as it was, since the ring length divides 2^32. 20 ms at 48,000 Hz gives 960
		// frames.
		delay = uint32_t(int64_t(std::fmod(delay_frames, 4294967296.0)));
	}
	float *ring = delay_ring.ptrw();

	for (int i = 0; i < p_frame_count; i++) {
		float l = p_src[i].l;
		float r = p_src[i].r;
		float center = (l + r) * 0.5f;
		// Width 0 gives mono and 1 changes nothing; l 0.8 and r 0.2 at width 2 become 1.1 and -0.1
		// around the mid 0.5.
		l = center + (l - center) * width;
		r = center + (r - center) * width;

		if (surround > 0) {
			ring[ring_pos & ring_mask] = (l + r) * 0.5f;
			// The slot is written before this read, so a delay of 0 returns the current frame. The
			// unsigned subtraction may wrap: with a mask of 4095, position 5 less 960 lands on
			// slot 3141.
			float out = ring[(ring_pos - delay) & ring_mask] * surround;
			p_dst[i].l = l + out;
			p_dst[i].r = r - out;
		} else {
			ring[ring_pos & ring_mask] = r;
			p_dst[i].l = l;
			p_dst[i].r = ring[(ring_pos - delay) & ring_mask];
		}
		ring_pos++;
	}
}

uint32_t AudioEffectStereoEnhance::_ring_length() {
	return ring_length_above(int64_t(current_mix_rate() * AudioEffectStereoEnhanceInstance::MAX_DELAY_SECONDS));
}

uint64_t AudioEffectStereoEnhance::get_instance_bytes() const {
	return sizeof(AudioEffectStereoEnhanceInstance) + uint64_t(_ring_length()) * sizeof(float);
}

Ref<AudioEffectInstance> AudioEffectStereoEnhance::instance() {
	if (!_instance_fits(get_instance_bytes())) {
		return Ref<AudioEffectInstance>();
	}
	Ref<AudioEffectStereoEnhanceInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectStereoEnhance>(this);
	const uint32_t length = _ring_length();
	FAIL_IF_V(fx->delay_ring.resize(length) != OK, Ref<AudioEffectInstance>());
	float *ring = fx->delay_ring.ptrw();
	// Until the delay has passed once, reads reach slots process() has not written, so they must
	// hold silence.
	for (uint32_t i = 0; i < length; i++) {
		ring[i] = 0;
	}
	// Masking equals a modulo only for a power-of-two length, which ring_length_above has to
	// return.
	fx->ring_mask = length - 1;
	return fx;
}

void AudioEffectStereoEnhance::set_pan_pullout(float p_amount) {
	pan_pullout = p_amount;
}

float AudioEffectStereoEnhance::get_pan_pullout() const {
	return pan_pullout;
}

void AudioEffectStereoEnhance::set_time_pullout(float p_amount) {
	time_pullout = p_amount;
}

float AudioEffectStereoEnhance::get_time_pullout() const {
	return time_pullout;
}

void AudioEffectStereoEnhance::set_surround(float p_amount) {
	surround = p_amount;
}

float AudioEffectStereoEnhance::get_surround() const {
	return surround;
}

void AudioEffectStereoEnhance::_bind_methods() {
	ClassDB::bind_method("set_pan_pullout", &AudioEffectStereoEnhance::set_pan_pullout);
	ClassDB::bind_method("get_pan_pullout", &AudioEffectStereoEnhance::get_pan_pullout);
	ClassDB::bind_method("set_time_pullout", &AudioEffectStereoEnhance::set_time_pullout);
	ClassDB::bind_method("get_time_pullout", &AudioEffectStereoEnhance::get_time_pullout);
	ClassDB::bind_method("set_surround", &AudioEffectStereoEnhance::set_surround);
	ClassDB::bind_method("get_surround", &AudioEffectStereoEnhance::get_surround);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pan_pullout", PROPERTY_HINT_RANGE, "0,4,0.01"), "set_pan_pullout", "get_pan_pullout");
	// In milliseconds; the 50 ms end of the hint stays under the ring's 52 ms. The setters store
	// whatever they get, so process() does the bounding.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "time_pullout_ms", PROPERTY_HINT_RANGE, "0,50,0.01"), "set_time_pullout", "get_time_pullout");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "surround", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_surround", "get_surround");
}
