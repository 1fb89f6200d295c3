/*
 * Mixes a stereo input with two delayed copies of it and a feedback return. The resource stores
 * the settings; instance() makes an object with its own rings and filter state and a reference
 * back to those settings. process() cuts a block into chunks, and _process_chunk() turns the
 * settings into gains and frame counts before it runs the frames. The taps read a ring of past
 * input alone, while the feedback ring is fed from the whole output, so repeats beyond the two
 * taps come from the loop.
 */
#include "servers/audio/effects/audio_effect_delay.h"

#include "core/class_db.h"

#include <cmath>

// Levels are held inside this many dB and gains inside this factor: beyond
// them a float overflows on the way through the loop.
static const float DELAY_LEVEL_DB_LIMIT = 120.0f;
// The same ceiling as 120 dB, since 10^(120/20) is 1e6.
static const float DELAY_GAIN_LIMIT = 1e6f;

// A tap's delay in frames; NaN means none, and delays beyond the ring read it
// modulo its length, so only the count's low 32 bits matter.
static uint32_t delay_frames(float p_delay_ms, float p_mix_rate) {
	// 250 ms at 44100 Hz gives 11025 frames.
	double frames = double(p_delay_ms) * 0.001 * p_mix_rate;
	if (!std::isfinite(frames)) {
		return 0;
	}
	// Casting a negative or too large double straight to uint32_t is undefined, so fmod brings it
	// within 2^32 and int64_t carries the sign: -1 frame becomes 0xFFFFFFFF, and subtracting that
	// from a position adds 1.
	return uint32_t(int64_t(std::fmod(frames, 4294967296.0)));
}

// 600 frames run as 256, 256 and 88. Ring positions and filter state persist in members, so chunk
// borders leave no gap in the echoes. A count of zero or less does nothing.
void AudioEffectDelayInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	int todo = p_frame_count;
	while (todo > 0) {
		int n = MIN(todo, CHUNK_FRAMES);
		_process_chunk(p_src_frames, p_dst_frames, n);
		todo -= n;
		p_src_frames += n;
		p_dst_frames += n;
	}
}

// Source and destination may be the same buffer: frame i is read for the last time before frame i
// is written.
void AudioEffectDelayInstance::_process_chunk(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	float main_level_f = AudioEffect::clamped(base->dry, -DELAY_GAIN_LIMIT, DELAY_GAIN_LIMIT, 0.0f);
	float mix_rate = AudioEffect::current_mix_rate();

	// An inactive tap still reads the ring, but at gain 0. The input goes on being recorded, so
	// switching the tap back on brings echoes of recent input at once.
	float tap_1_level_f = base->tap_1_active ? float(AudioEffect::db_to_gain(AudioEffect::clamped(base->tap_1_level, -DELAY_LEVEL_DB_LIMIT, DELAY_LEVEL_DB_LIMIT, -DELAY_LEVEL_DB_LIMIT))) : 0.0f;
	uint32_t tap_1_delay_frames = delay_frames(base->tap_1_delay_ms, mix_rate);

	float tap_2_level_f = base->tap_2_active ? float(AudioEffect::db_to_gain(AudioEffect::clamped(base->tap_2_level, -DELAY_LEVEL_DB_LIMIT, DELAY_LEVEL_DB_LIMIT, -DELAY_LEVEL_DB_LIMIT))) : 0.0f;
	uint32_t tap_2_delay_frames = delay_frames(base->tap_2_delay_ms, mix_rate);

	// The feedback's level stops at 0 dB: a louder return grows each lap until
	// the bus holds infinities for good. Its length is held between 0 and the
	// ring's length, so the loop never writes outside the ring.
	float feedback_level_f = base->feedback_active ? float(AudioEffect::db_to_gain(AudioEffect::clamped(base->feedback_level, -DELAY_LEVEL_DB_LIMIT, 0.0f, -DELAY_LEVEL_DB_LIMIT))) : 0.0f;
	double feedback_frames = double(base->feedback_delay_ms) * 0.001 * mix_rate;
	uint32_t feedback_size = uint32_t(feedback_buffer.size());
	uint32_t feedback_delay_frames = 0;
	// Compared as doubles before the cast, because an out-of-range cast is undefined. A negative
	// or NaN length fails both tests and stays 0; an infinite one takes the ring's length.
	if (feedback_frames >= double(feedback_size)) {
		feedback_delay_frames = feedback_size;
	} else if (feedback_frames > 0) {
		feedback_delay_frames = uint32_t(feedback_frames);
	}

	float tap1_pan = AudioEffect::clamped(base->tap_1_pan, -1.0f, 1.0f, 0.0f);
	float tap2_pan = AudioEffect::clamped(base->tap_2_pan, -1.0f, 1.0f, 0.0f);
	AudioFrame tap1_vol = AudioFrame(tap_1_level_f, tap_1_level_f);
	// Pan lowers the far side and never raises the near one: at 0.2 the left is scaled by 0.8 and
	// the right's 1.2 is held to 1.
	tap1_vol.l *= AudioEffect::clamped(1.0f - tap1_pan, 0.0f, 1.0f, 1.0f);
	tap1_vol.r *= AudioEffect::clamped(1.0f + tap1_pan, 0.0f, 1.0f, 1.0f);
	AudioFrame tap2_vol = AudioFrame(tap_2_level_f, tap_2_level_f);
	tap2_vol.l *= AudioEffect::clamped(1.0f - tap2_pan, 0.0f, 1.0f, 1.0f);
	tap2_vol.r *= AudioEffect::clamped(1.0f + tap2_pan, 0.0f, 1.0f, 1.0f);

	// One-pole low-pass in the loop; no bypass at high cutoffs.
	float lowpass = AudioEffect::clamped(base->feedback_lowpass, 0.0f, 1e9f, 16000.0f);
	// The share of the old state kept per frame: 16000 Hz at a mix rate of 44100 Hz gives
	// exp(-2.28), about 0.10, which leaves 0.90 for new input. The shares sum to 1, so a steady
	// input keeps its level.
	float lpf_c = float(std::exp(-2.0 * M_PI * lowpass / mix_rate));
	float lpf_ic = 1.0f - lpf_c;

	AudioFrame *rb_buf = ring_buffer.ptrw();
	AudioFrame *fb_buf = feedback_buffer.ptrw();

	// The positions and the loop's filter state stay in locals for the
	// chunk: stores into the frame buffers could alias them otherwise.
	const uint32_t mask = ring_buffer_mask;
	uint32_t pos = ring_buffer_pos;
	uint32_t fb_pos = feedback_buffer_pos;
	AudioFrame fb_h = h;
	for (int i = 0; i < p_frame_count; i++) {
		// Written before the taps read, so a delay of 0 frames hears the current input and not a
		// frame one whole ring old.
		rb_buf[pos & mask] = p_src_frames[i];

		AudioFrame main_val = p_src_frames[i] * main_level_f;
		// Unsigned wraparound lets the subtraction pass below zero: in a ring of 8, position 2
		// with a delay of 5 gives 0xFFFFFFFD, and masking with 7 gives slot 5.
		AudioFrame tap_1_val = rb_buf[(pos - tap_1_delay_frames) & mask] * tap1_vol;
		AudioFrame tap_2_val = rb_buf[(pos - tap_2_delay_frames) & mask] * tap2_vol;

		AudioFrame out = main_val + tap_1_val + tap_2_val;
		// The slot holds what was stored one lap earlier and must be read before it is overwritten
		// below. After feedback is switched off, the lap still in the ring is heard once more.
		out += fb_buf[fb_pos];

		// Feedback lowpass.
		fb_h = out * (lpf_ic * feedback_level_f) + fb_h * lpf_c;
		fb_h.l = AudioEffect::flushed(fb_h.l);
		fb_h.r = AudioEffect::flushed(fb_h.r);

		fb_buf[fb_pos] = fb_h;

		p_dst_frames[i] = out;

		// The test is >= because a shortened delay can leave fb_pos beyond the new length: that
		// slot is used once more, then the position returns to 0. A length of 0 acts like 1,
		// returning the output one frame later.
		if (++fb_pos >= feedback_delay_frames) {
			fb_pos = 0;
		}
		// Not reduced to the ring here: it wraps at 2^32, a multiple of the power-of-two ring
		// length, so the masked position runs on without a jump.
		pos++;
	}
	ring_buffer_pos = pos;
	feedback_buffer_pos = fb_pos;
	h = fb_h;
}

// At 44100 Hz, 3.1 s asks for about 136710 frames. The result must be a power of two, because
// instance() derives the index mask from it.
uint32_t AudioEffectDelay::_ring_length() {
	return ring_length_above(int64_t(current_mix_rate() * MAX_DELAY_SECONDS));
}

// Must match what instance() allocates, since that method tests this sum before it resizes
// anything. The factor 2 covers the input ring and the feedback ring.
uint64_t AudioEffectDelay::get_instance_bytes() const {
	return sizeof(AudioEffectDelayInstance) + 2 * uint64_t(_ring_length()) * sizeof(AudioFrame);
}

// Gives a null reference when the size check or either allocation fails.
Ref<AudioEffectInstance> AudioEffectDelay::instance() {
	if (!_instance_fits(get_instance_bytes())) {
		return Ref<AudioEffectInstance>();
	}
	Ref<AudioEffectDelayInstance> fx;
	fx.instance();
	// Settings are read through this reference, so later setter calls reach instances already
	// running.
	fx->base = Ref<AudioEffectDelay>(this);

	const uint32_t length = _ring_length();
	FAIL_IF_V(fx->ring_buffer.resize(length) != OK || fx->feedback_buffer.resize(length) != OK, Ref<AudioEffectInstance>());
	AudioFrame *rb = fx->ring_buffer.ptrw();
	AudioFrame *fb = fx->feedback_buffer.ptrw();
	// Until the input has run for a tap's delay, that tap reads slots not yet written; clearing
	// them makes those reads silent.
	for (uint32_t i = 0; i < length; i++) {
		rb[i] = AudioFrame(0, 0);
		fb[i] = AudioFrame(0, 0);
	}
	fx->ring_buffer_mask = length - 1;
	return fx;
}

// The setters store values unchecked and the getters return them unchanged; limits apply when a
// chunk reads them. Each setting is atomic on its own, so two set in a row can take effect in
// different chunks.
void AudioEffectDelay::set_dry(float p_dry) {
	dry = p_dry;
}

float AudioEffectDelay::get_dry() {
	return dry;
}

void AudioEffectDelay::set_tap1_active(bool p_active) {
	tap_1_active = p_active;
}

bool AudioEffectDelay::is_tap1_active() const {
	return tap_1_active;
}

// The read position moves at the next chunk, with no fade between the old and new echo.
void AudioEffectDelay::set_tap1_delay_ms(float p_delay_ms) {
	tap_1_delay_ms = p_delay_ms;
}

float AudioEffectDelay::get_tap1_delay_ms() const {
	return tap_1_delay_ms;
}

void AudioEffectDelay::set_tap1_level_db(float p_level_db) {
	tap_1_level = p_level_db;
}

float AudioEffectDelay::get_tap1_level_db() const {
	return tap_1_level;
}

void AudioEffectDelay::set_tap1_pan(float p_pan) {
	tap_1_pan = p_pan;
}

float AudioEffectDelay::get_tap1_pan() const {
	return tap_1_pan;
}

void AudioEffectDelay::set_tap2_active(bool p_active) {
	tap_2_active = p_active;
}

bool AudioEffectDelay::is_tap2_active() const {
	return tap_2_active;
}

void AudioEffectDelay::set_tap2_delay_ms(float p_delay_ms) {
	tap_2_delay_ms = p_delay_ms;
}

float AudioEffectDelay::get_tap2_delay_ms() const {
	return tap_2_delay_ms;
}

void AudioEffectDelay::set_tap2_level_db(float p_level_db) {
	tap_2_level = p_level_db;
}

float AudioEffectDelay::get_tap2_level_db() const {
	return tap_2_level;
}

void AudioEffectDelay::set_tap2_pan(float p_pan) {
	tap_2_pan = p_pan;
}

float AudioEffectDelay::get_tap2_pan() const {
	return tap_2_pan;
}

void AudioEffectDelay::set_feedback_active(bool p_active) {
	feedback_active = p_active;
}

bool AudioEffectDelay::is_feedback_active() const {
	return feedback_active;
}

void AudioEffectDelay::set_feedback_delay_ms(float p_delay_ms) {
	feedback_delay_ms = p_delay_ms;
}

float AudioEffectDelay::get_feedback_delay_ms() const {
	return feedback_delay_ms;
}

// Values above 0 dB are kept and returned by the getter, but the loop uses 0 dB for them.
void AudioEffectDelay::set_feedback_level_db(float p_level_db) {
	feedback_level = p_level_db;
}

float AudioEffectDelay::get_feedback_level_db() const {
	return feedback_level;
}

// The filter sits inside the loop, so later repeats lose more treble than earlier ones.
void AudioEffectDelay::set_feedback_lowpass(float p_lowpass) {
	feedback_lowpass = p_lowpass;
}

float AudioEffectDelay::get_feedback_lowpass() const {
	return feedback_lowpass;
}

void AudioEffectDelay::_bind_methods() {
	// The properties below name these methods by string, so a rename must be made in both places.
	ClassDB::bind_method("set_dry", &AudioEffectDelay::set_dry);
	ClassDB::bind_method("get_dry", &AudioEffectDelay::get_dry);

	ClassDB::bind_method("set_tap1_active", &AudioEffectDelay::set_tap1_active);
	ClassDB::bind_method("is_tap1_active", &AudioEffectDelay::is_tap1_active);
	ClassDB::bind_method("set_tap1_delay_ms", &AudioEffectDelay::set_tap1_delay_ms);
	ClassDB::bind_method("get_tap1_delay_ms", &AudioEffectDelay::get_tap1_delay_ms);
	ClassDB::bind_method("set_tap1_level_db", &AudioEffectDelay::set_tap1_level_db);
	ClassDB::bind_method("get_tap1_level_db", &AudioEffectDelay::get_tap1_level_db);
	ClassDB::bind_method("set_tap1_pan", &AudioEffectDelay::set_tap1_pan);
	ClassDB::bind_method("get_tap1_pan", &AudioEffectDelay::get_tap1_pan);

	ClassDB::bind_method("set_tap2_active", &AudioEffectDelay::set_tap2_active);
	ClassDB::bind_method("is_tap2_active", &AudioEffectDelay::is_tap2_active);
	ClassDB::bind_method("set_tap2_delay_ms", &AudioEffectDelay::set_tap2_delay_ms);
	ClassDB::bind_method("get_tap2_delay_ms", &AudioEffectDelay::get_tap2_delay_ms);
	ClassDB::bind_method("set_tap2_level_db", &AudioEffectDelay::set_tap2_level_db);
	ClassDB::bind_method("get_tap2_level_db", &AudioEffectDelay::get_tap2_level_db);
	ClassDB::bind_method("set_tap2_pan", &AudioEffectDelay::set_tap2_pan);
	ClassDB::bind_method("get_tap2_pan", &AudioEffectDelay::get_tap2_pan);

	ClassDB::bind_method("set_feedback_active", &AudioEffectDelay::set_feedback_active);
	ClassDB::bind_method("is_feedback_active", &AudioEffectDelay::is_feedback_active);
	ClassDB::bind_method("set_feedback_delay_ms", &AudioEffectDelay::set_feedback_delay_ms);
	ClassDB::bind_method("get_feedback_delay_ms", &AudioEffectDelay::get_feedback_delay_ms);
	ClassDB::bind_method("set_feedback_level_db", &AudioEffectDelay::set_feedback_level_db);
	ClassDB::bind_method("get_feedback_level_db", &AudioEffectDelay::get_feedback_level_db);
	ClassDB::bind_method("set_feedback_lowpass", &AudioEffectDelay::set_feedback_lowpass);
	ClassDB::bind_method("get_feedback_lowpass", &AudioEffectDelay::get_feedback_lowpass);

	// The ranges are hints that the setters do not enforce: a dry of 3 set from code is used as 3.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dry", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_dry", "get_dry");

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "tap1/active"), "set_tap1_active", "is_tap1_active");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap1/delay_ms", PROPERTY_HINT_RANGE, "0,1500,1"), "set_tap1_delay_ms", "get_tap1_delay_ms");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap1/level_db", PROPERTY_HINT_RANGE, "-60,0,0.01"), "set_tap1_level_db", "get_tap1_level_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap1/pan", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_tap1_pan", "get_tap1_pan");

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "tap2/active"), "set_tap2_active", "is_tap2_active");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap2/delay_ms", PROPERTY_HINT_RANGE, "0,1500,1"), "set_tap2_delay_ms", "get_tap2_delay_ms");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap2/level_db", PROPERTY_HINT_RANGE, "-60,0,0.01"), "set_tap2_level_db", "get_tap2_level_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap2/pan", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_tap2_pan", "get_tap2_pan");

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "feedback/active"), "set_feedback_active", "is_feedback_active");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "feedback/delay_ms", PROPERTY_HINT_RANGE, "0,1500,1"), "set_feedback_delay_ms", "get_feedback_delay_ms");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "feedback/level_db", PROPERTY_HINT_RANGE, "-60,0,0.01"), "set_feedback_level_db", "get_feedback_level_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "feedback/lowpass", PROPERTY_HINT_RANGE, "1,16000,1"), "set_feedback_lowpass", "get_feedback_lowpass");
}
