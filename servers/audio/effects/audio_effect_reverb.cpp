/*
 * Reverberates a bus in stereo by running one mono kernel per side over the block. The setters
 * store parameters in atomics on the effect, and each instance reads them back through its base
 * reference at the start of every process call, so changes reach a playing instance with its next
 * block. instance() checks the memory budget first, then builds the kernels at the current mix
 * rate, and hands out an instance only if both got their buffers.
 */
#include "servers/audio/effects/audio_effect_reverb.h"

#include "core/class_db.h"

// Gains beyond this overflow a float on the way through the lines.
static const float REVERB_GAIN_LIMIT = 1e6f;
// The predelay feedback the setter allows: more rings for good.
static const float REVERB_PREDELAY_FEEDBACK_MAX = 0.98f;

void AudioEffectReverbInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	// The spread is the share of the right side's extra line length in use;
	// above 1 the lines would run past their ends.
	float spread = AudioEffect::clamped(base->spread, 0.0f, 1.0f, 1.0f);
	// Limited here rather than in the setters, so the getters still return what was set. A NaN
	// gain becomes 0, which mutes that part instead of spreading NaN through the output.
	float dry = AudioEffect::clamped(base->dry, -REVERB_GAIN_LIMIT, REVERB_GAIN_LIMIT, 0.0f);
	float wet = AudioEffect::clamped(base->wet, -REVERB_GAIN_LIMIT, REVERB_GAIN_LIMIT, 0.0f);
	float room_size = AudioEffect::finite_or(base->room_size, 0.8f);
	float damping = AudioEffect::clamped(base->damping, -1e3f, 1e3f, 0.5f);
	// Both sides get the same settings; they differ only by the extra spread base given in the
	// constructor.
	for (int i = 0; i < 2; i++) {
		Reverb &r = reverb[i];
		r.set_predelay(base->predelay);
		r.set_predelay_feedback(base->predelay_fb);
		r.set_highpass(base->hpf);
		r.set_room_size(room_size);
		r.set_damp(damping);
		r.set_extra_spread(spread);
		r.set_wet(wet);
		r.set_dry(dry);
	}

	// The scratch arrays hold INPUT_BUFFER_MAX_SIZE samples, so a longer block goes through in
	// pieces: one two and a half times that size takes three passes, the last half full. The
	// kernels keep their state between pieces.
	int todo = p_frame_count;
	int offset = 0;
	while (todo > 0) {
		int to_mix = MIN(todo, int(Reverb::INPUT_BUFFER_MAX_SIZE));

		for (int j = 0; j < to_mix; j++) {
			tmp_src[j] = p_src_frames[offset + j].l;
		}
		reverb[0].process(tmp_src, tmp_dst, to_mix);

		// Saves the left result before tmp_dst is reused, and loads the right input in the same
		// pass. Each channel is read before it is written, so source and destination may be the
		// same array.
		for (int j = 0; j < to_mix; j++) {
			p_dst_frames[offset + j].l = tmp_dst[j];
			tmp_src[j] = p_src_frames[offset + j].r;
		}
		reverb[1].process(tmp_src, tmp_dst, to_mix);

		for (int j = 0; j < to_mix; j++) {
			p_dst_frames[offset + j].r = tmp_dst[j];
		}

		offset += to_mix;
		todo -= to_mix;
	}
}

// The mix rate is taken once, at construction. The left base of 0 leaves its lines unextended at
// any spread; the right gets up to 0.000521 s, about 25 frames at 48 kHz.
AudioEffectReverbInstance::AudioEffectReverbInstance() {
	reverb[0].set_mix_rate(AudioEffect::current_mix_rate());
	reverb[0].set_extra_spread_base(0);
	reverb[1].set_mix_rate(AudioEffect::current_mix_rate());
	reverb[1].set_extra_spread_base(RIGHT_SPREAD_SECONDS);
}

// The rate and the two spread bases must match those the constructor uses, or the budget check in
// instance() would measure a different size. The scratch arrays are already inside sizeof.
uint64_t AudioEffectReverb::get_instance_bytes() const {
	const float rate = current_mix_rate();
	return sizeof(AudioEffectReverbInstance) + Reverb::buffer_bytes(rate, 0) + Reverb::buffer_bytes(rate, AudioEffectReverbInstance::RIGHT_SPREAD_SECONDS);
}

Ref<AudioEffectInstance> AudioEffectReverb::instance() {
	if (!_instance_fits(get_instance_bytes())) {
		return Ref<AudioEffectInstance>();
	}
	Ref<AudioEffectReverbInstance> fx;
	fx.instance();
	// The constructor has no return value to report a failed allocation, so it is checked here.
	FAIL_IF_V(!fx->reverb[0].has_buffers() || !fx->reverb[1].has_buffers(), Ref<AudioEffectInstance>());
	// process() reads base without a null check, so it must be set before the instance is
	// returned.
	fx->base = Ref<AudioEffectReverb>(this);
	return fx;
}

void AudioEffectReverb::set_predelay_msec(float p_msec) {
	predelay = p_msec;
}

float AudioEffectReverb::get_predelay_msec() const {
	return predelay;
}

// Limited on the way in, unlike the gains: 1.2 is stored, and read back, as 0.98.
void AudioEffectReverb::set_predelay_feedback(float p_feedback) {
	// NaN is no feedback.
	predelay_fb = AudioEffect::clamped(p_feedback, 0.0f, REVERB_PREDELAY_FEEDBACK_MAX, 0.0f);
}

float AudioEffectReverb::get_predelay_feedback() const {
	return predelay_fb;
}

void AudioEffectReverb::set_room_size(float p_size) {
	room_size = p_size;
}

float AudioEffectReverb::get_room_size() const {
	return room_size;
}

void AudioEffectReverb::set_damping(float p_damping) {
	damping = p_damping;
}

float AudioEffectReverb::get_damping() const {
	return damping;
}

// A spread of 1.5 reads back as 1.5, while process() works with 1.
void AudioEffectReverb::set_spread(float p_spread) {
	spread = p_spread;
}

float AudioEffectReverb::get_spread() const {
	return spread;
}

void AudioEffectReverb::set_dry(float p_dry) {
	dry = p_dry;
}

float AudioEffectReverb::get_dry() const {
	return dry;
}

void AudioEffectReverb::set_wet(float p_wet) {
	wet = p_wet;
}

float AudioEffectReverb::get_wet() const {
	return wet;
}

void AudioEffectReverb::set_hpf(float p_hpf) {
	hpf = p_hpf;
}

float AudioEffectReverb::get_hpf() const {
	return hpf;
}

void AudioEffectReverb::_bind_methods() {
	ClassDB::bind_method("set_predelay_msec", &AudioEffectReverb::set_predelay_msec);
	ClassDB::bind_method("get_predelay_msec", &AudioEffectReverb::get_predelay_msec);
	ClassDB::bind_method("set_predelay_feedback", &AudioEffectReverb::set_predelay_feedback);
	ClassDB::bind_method("get_predelay_feedback", &AudioEffectReverb::get_predelay_feedback);
	ClassDB::bind_method("set_room_size", &AudioEffectReverb::set_room_size);
	ClassDB::bind_method("get_room_size", &AudioEffectReverb::get_room_size);
	ClassDB::bind_method("set_damping", &AudioEffectReverb::set_damping);
	ClassDB::bind_method("get_damping", &AudioEffectReverb::get_damping);
	ClassDB::bind_method("set_spread", &AudioEffectReverb::set_spread);
	ClassDB::bind_method("get_spread", &AudioEffectReverb::get_spread);
	ClassDB::bind_method("set_dry", &AudioEffectReverb::set_dry);
	ClassDB::bind_method("get_dry", &AudioEffectReverb::get_dry);
	ClassDB::bind_method("set_wet", &AudioEffectReverb::set_wet);
	ClassDB::bind_method("get_wet", &AudioEffectReverb::get_wet);
	ClassDB::bind_method("set_hpf", &AudioEffectReverb::set_hpf);
	ClassDB::bind_method("get_hpf", &AudioEffectReverb::get_hpf);

	ADD_GROUP("Predelay", "predelay_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "predelay_msec", PROPERTY_HINT_RANGE, "20,500,1"), "set_predelay_msec", "get_predelay_msec");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "predelay_feedback", PROPERTY_HINT_RANGE, "0,0.98,0.01"), "set_predelay_feedback", "get_predelay_feedback");
	// The empty group ends "Predelay", so the properties below stay outside it.
	ADD_GROUP("", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "room_size", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_room_size", "get_room_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "damping", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_damping", "get_damping");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spread", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_spread", "get_spread");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "hipass", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_hpf", "get_hpf");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dry", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_dry", "get_dry");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wet", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_wet", "get_wet");
}
