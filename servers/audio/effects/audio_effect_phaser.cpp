#include "servers/audio/effects/audio_effect_phaser.h"

#include "core/class_db.h"

#include <cmath>

// Feedback at or beyond 1 makes the loop grow without end; depth and the
// sweep's top are held to values a float survives. The rate is held so the
// phase step stays a small fraction of a turn.
static const float PHASER_FEEDBACK_LIMIT = 0.999f;
static const float PHASER_DEPTH_LIMIT = 1e6f;
static const float PHASER_RANGE_LIMIT = 1e6f;
static const float PHASER_RATE_LIMIT = 1e5f;
// The loop's return is held within this: with the sweep modulated near the
// mix rate the chain's gain can exceed the feedback's inverse and the loop
// grew to infinity. A steady sweep at full feedback peaks at 1,000 times the
// input, far below.
static const float PHASER_RETURN_LIMIT = 1e5f;

void AudioEffectPhaserInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	float sampling_rate = AudioEffect::current_mix_rate();
	// A corner below 0 Hz gives an all-pass coefficient beyond 1, a stage
	// that grows without end.
	float range_min = AudioEffect::clamped(base->range_min, 0.0f, PHASER_RANGE_LIMIT, 440.0f);
	float range_max = AudioEffect::clamped(base->range_max, 0.0f, PHASER_RANGE_LIMIT, 1600.0f);
	float rate = AudioEffect::clamped(base->rate, -PHASER_RATE_LIMIT, PHASER_RATE_LIMIT, 0.0f);

	float dmin = range_min / (sampling_rate / 2.0f);
	float dmax = range_max / (sampling_rate / 2.0f);
	float increment = float(2.0 * M_PI * (double(rate) / sampling_rate));

	if (p_frame_count <= 0) {
		return;
	}

	const float two_pi = float(2.0 * M_PI);
	for (int i = 0; i < p_frame_count; i++) {
		phase += increment;
		while (phase >= two_pi) {
			phase -= two_pi;
		}
		// A negative rate turns the phase backwards; keep it in one turn.
		while (phase < 0) {
			phase += two_pi;
		}

		float d = dmin + (dmax - dmin) * ((std::sin(phase) + 1.f) / 2.f);

		for (int j = 0; j < STAGES; j++) {
			allpass[0][j].delay(d);
			allpass[1][j].delay(d);
		}

		float feedback = AudioEffect::clamped(base->feedback, -PHASER_FEEDBACK_LIMIT, PHASER_FEEDBACK_LIMIT, 0.0f);
		float depth = AudioEffect::clamped(base->depth, -PHASER_DEPTH_LIMIT, PHASER_DEPTH_LIMIT, 0.0f);

		float y = allpass[0][0].update(allpass[0][1].update(allpass[0][2].update(allpass[0][3].update(allpass[0][4].update(allpass[0][5].update(p_src_frames[i].l + h.l * feedback))))));
		h.l = AudioEffect::clamped(y, -PHASER_RETURN_LIMIT, PHASER_RETURN_LIMIT, 0.0f);
		p_dst_frames[i].l = p_src_frames[i].l + y * depth;

		y = allpass[1][0].update(allpass[1][1].update(allpass[1][2].update(allpass[1][3].update(allpass[1][4].update(allpass[1][5].update(p_src_frames[i].r + h.r * feedback))))));
		h.r = AudioEffect::clamped(y, -PHASER_RETURN_LIMIT, PHASER_RETURN_LIMIT, 0.0f);
		p_dst_frames[i].r = p_src_frames[i].r + y * depth;
	}
}

// Its state is fixed in size: nothing to allocate beyond the instance.
uint64_t AudioEffectPhaser::get_instance_bytes() const {
	return sizeof(AudioEffectPhaserInstance);
}

Ref<AudioEffectInstance> AudioEffectPhaser::instance() {
	Ref<AudioEffectPhaserInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectPhaser>(this);
	return fx;
}

void AudioEffectPhaser::set_range_min_hz(float p_hz) {
	range_min = p_hz;
}

float AudioEffectPhaser::get_range_min_hz() const {
	return range_min;
}

void AudioEffectPhaser::set_range_max_hz(float p_hz) {
	range_max = p_hz;
}

float AudioEffectPhaser::get_range_max_hz() const {
	return range_max;
}

void AudioEffectPhaser::set_rate_hz(float p_hz) {
	rate = p_hz;
}

float AudioEffectPhaser::get_rate_hz() const {
	return rate;
}

void AudioEffectPhaser::set_feedback(float p_fbk) {
	feedback = p_fbk;
}

float AudioEffectPhaser::get_feedback() const {
	return feedback;
}

void AudioEffectPhaser::set_depth(float p_depth) {
	depth = p_depth;
}

float AudioEffectPhaser::get_depth() const {
	return depth;
}

void AudioEffectPhaser::_bind_methods() {
	ClassDB::bind_method("set_range_min_hz", &AudioEffectPhaser::set_range_min_hz);
	ClassDB::bind_method("get_range_min_hz", &AudioEffectPhaser::get_range_min_hz);
	ClassDB::bind_method("set_range_max_hz", &AudioEffectPhaser::set_range_max_hz);
	ClassDB::bind_method("get_range_max_hz", &AudioEffectPhaser::get_range_max_hz);
	ClassDB::bind_method("set_rate_hz", &AudioEffectPhaser::set_rate_hz);
	ClassDB::bind_method("get_rate_hz", &AudioEffectPhaser::get_rate_hz);
	ClassDB::bind_method("set_feedback", &AudioEffectPhaser::set_feedback);
	ClassDB::bind_method("get_feedback", &AudioEffectPhaser::get_feedback);
	ClassDB::bind_method("set_depth", &AudioEffectPhaser::set_depth);
	ClassDB::bind_method("get_depth", &AudioEffectPhaser::get_depth);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "range_min_hz", PROPERTY_HINT_RANGE, "10,10000"), "set_range_min_hz", "get_range_min_hz");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "range_max_hz", PROPERTY_HINT_RANGE, "10,10000"), "set_range_max_hz", "get_range_max_hz");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rate_hz", PROPERTY_HINT_RANGE, "0.01,20"), "set_rate_hz", "get_rate_hz");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "feedback", PROPERTY_HINT_RANGE, "0.1,0.9,0.1"), "set_feedback", "get_feedback");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "depth", PROPERTY_HINT_RANGE, "0.1,4,0.1"), "set_depth", "get_depth");
}
