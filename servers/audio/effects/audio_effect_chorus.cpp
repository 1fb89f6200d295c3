/*
 * Mixes a dry signal with delayed copies of itself whose delay a sine keeps moving. instance()
 * sizes and clears a ring of past input for each AudioEffectChorusInstance and points it back at
 * the effect, whose atomic settings can change while sound is running. process cuts a block into
 * chunks; for each one _process_chunk stores the input in the ring, then lets the active voices
 * read behind the write position, filter, pan and add to the output. Ring position, voice phases
 * and filter memories carry over between chunks, so blocks must arrive in stream order.
 */
#include "servers/audio/effects/audio_effect_chorus.h"

#include "core/class_db.h"
#include "core/property_info.h"

#include <cmath>

// Guards for values the mixing thread turns into frame counts and gains: a
// NaN or an enormous value would make an out-of-range conversion or an
// infinity that stays in the filter memories. Within them the formulas act
// as written (delays beyond the ring read it modulo its length).
static const double CHORUS_FRAMES_LIMIT = 1e9;
// Even at this rate a chunk of 256 frames at 48000 Hz spans about 533 cycles, or 35 million phase
// units, which fits the int32_t conversion at the end of _process_chunk.
static const float CHORUS_RATE_LIMIT = 1e5f;
// 120 dB is an amplitude factor of a million; times the largest wet gain that is 1e12, far inside
// a float's range.
static const float CHORUS_LEVEL_DB_LIMIT = 120.0f;
static const float CHORUS_GAIN_LIMIT = 1e6f;

// 600 frames run as chunks of 256, 256 and 88, so a changed setting is taken up at the next chunk,
// not the next block. A count of 0 or less touches nothing.
void AudioEffectChorusInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	int todo = p_frame_count;
	while (todo > 0) {
		int n = MIN(todo, CHUNK_FRAMES);
		_process_chunk(p_src_frames, p_dst_frames, n);
		todo -= n;
		p_src_frames += n;
		p_dst_frames += n;
	}
}

// Needs at least one frame, since the count is a divisor below, and no more than the ring holds,
// or the input would overwrite itself.
void AudioEffectChorusInstance::_process_chunk(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	AudioFrame *ring = audio_buffer.ptrw();
	float dry = AudioEffect::clamped(base->dry, -CHORUS_GAIN_LIMIT, CHORUS_GAIN_LIMIT, 0.0f);
	float wet = AudioEffect::clamped(base->wet, -CHORUS_GAIN_LIMIT, CHORUS_GAIN_LIMIT, 0.0f);

	// Every input frame of the chunk is in the ring before a voice reads it.
	for (int i = 0; i < p_frame_count; i++) {
		// The ring copy is taken before the output is written, so source and destination may be
		// the same buffer. Wrapping by mask needs a ring length that is a power of two.
		ring[(buffer_pos + i) & buffer_mask] = p_src_frames[i];
		p_dst_frames[i] = p_src_frames[i] * dry;
	}

	float mix_rate = AudioEffect::current_mix_rate();

	// set_voice_count keeps the count within MAX_VOICES, which bounds the indexing of voice,
	// filter_h and cycles here.
	for (int vc = 0; vc < base->voice_count; vc++) {
		const AudioEffectChorus::Voice &v = base->voice[vc];

		float rate = AudioEffect::clamped(v.rate, -CHORUS_RATE_LIMIT, CHORUS_RATE_LIMIT, 0.0f);
		double time_to_mix = double(p_frame_count) / mix_rate;
		double cycles_to_mix = time_to_mix * rate;

		double delay_ms = AudioEffect::finite_or(v.delay, 0.0f);
		double delay_f = delay_ms * 0.001 * mix_rate;
		delay_f = delay_f > CHORUS_FRAMES_LIMIT ? CHORUS_FRAMES_LIMIT : (delay_f < -CHORUS_FRAMES_LIMIT ? -CHORUS_FRAMES_LIMIT : delay_f);
		uint32_t local_rb_pos = buffer_pos;
		// Rounds to the nearest frame: 15 ms at 48000 Hz is 720 frames.
		uint32_t delay_frames = uint32_t(int64_t(delay_f >= 0 ? delay_f + 0.5 : delay_f - 0.5));
		double depth_d = double(AudioEffect::finite_or(v.depth, 0.0f)) * 0.001 * mix_rate;
		depth_d = depth_d > CHORUS_FRAMES_LIMIT ? CHORUS_FRAMES_LIMIT : (depth_d < -CHORUS_FRAMES_LIMIT ? -CHORUS_FRAMES_LIMIT : depth_d);
		float max_depth_frames = float(depth_d);

		uint64_t local_cycles = cycles[vc];
		// The phase is fixed point, 65536 units to a cycle, and this is the step per frame. A
		// negative rate wraps to a huge unsigned step, which runs the phase backwards once masked.
		uint64_t increment = uint64_t(int64_t(std::nearbyint((65536.0 / p_frame_count) * cycles_to_mix)));

		// At least 10 frames behind the one being produced, so the
		// interpolation never reads a frame not yet written.
		uint32_t min_delay = uint32_t(int64_t(max_depth_frames)) + 10;
		// The sine can shorten the delay by the whole depth. A depth of 2 ms at 48000 Hz is 96
		// frames, so a delay under 106 is raised to 106.
		if (delay_frames < min_delay) {
			delay_frames = min_delay;
		}

		// Below 0 Hz the one-pole filter's pole leaves the unit circle: such
		// a voice is as silent as one at 0.
		float cutoff = AudioEffect::finite_or(v.cutoff, AudioEffectChorus::MS_CUTOFF_MAX);
		if (cutoff <= 0) {
			// Leaving here also skips the updates at the end of the loop, so the voice's phase and
			// filter memory stay where they were until the cutoff is positive again.
			continue;
		}

		float c1 = 1.0f;
		float c2 = 0.0f;
		if (cutoff < AudioEffectChorus::MS_CUTOFF_MAX) {
			// The two coefficients add up to 1, so a steady signal keeps its level. 8000 Hz at
			// 48000 Hz gives k of about 0.35 and c1 of about 0.65.
			float k = float(std::exp(-2.0 * M_PI * cutoff / mix_rate));
			c1 = 1.0f - k;
			c2 = k;
		}

		float level = AudioEffect::clamped(v.level, -CHORUS_LEVEL_DB_LIMIT, CHORUS_LEVEL_DB_LIMIT, -CHORUS_LEVEL_DB_LIMIT);
		float vol_modifier = float(AudioEffect::db_to_gain(level)) * wet;
		float pan = AudioEffect::clamped(v.pan, -1.0f, 1.0f, 0.0f);
		// Panning only lowers the far side: -0.5 gives left 1 and right 0.5, and the centre leaves
		// both at full level.
		float vol_left = vol_modifier * AudioEffect::clamped(1.0f - pan, 0.0f, 1.0f, 1.0f);
		float vol_right = vol_modifier * AudioEffect::clamped(1.0f + pan, 0.0f, 1.0f, 1.0f);

		AudioFrame memory = filter_h[vc];
		for (int i = 0; i < p_frame_count; i++) {
			float phase = float(local_cycles & 0xFFFF) / 65536.0f;
			float wave_delay = std::sin(phase * 2.0f * float(M_PI)) * max_depth_frames;

			// Rounding down, not toward zero, keeps the fraction between 0 and 1 for negative
			// offsets too: -2.25 becomes -3 and 0.75, and blending 0.75 of the way to the next
			// older frame gives -2.25 again.
			int64_t wave_delay_frames = int64_t(std::floor(wave_delay));
			float wave_delay_frac = wave_delay - float(wave_delay_frames);

			// Unsigned arithmetic may wrap below zero; the mask still finds the right slot, as the
			// ring length divides 2^32.
			uint32_t pos = local_rb_pos + i - delay_frames - uint32_t(wave_delay_frames);

			AudioFrame val = ring[pos & buffer_mask];
			AudioFrame val_next = ring[(pos - 1) & buffer_mask];
			val.l += (val_next.l - val.l) * wave_delay_frac;
			val.r += (val_next.r - val.r) * wave_delay_frac;

			memory.l = val.l * c1 + memory.l * c2;
			memory.r = val.r * c1 + memory.r * c2;

			p_dst_frames[i].l += memory.l * vol_left;
			p_dst_frames[i].r += memory.r * vol_right;

			local_cycles += increment;
		}
		filter_h[vc] = memory;

		double advance = cycles_to_mix * 65536.0;
		// Advances by the chunk's total, rounded once, so the error of the rounded step does not
		// add up. At 1 Hz and 48000 Hz the step is 1 unit instead of 1.365; 256 steps make 256,
		// while this adds 350.
		cycles[vc] += uint64_t(int64_t(int32_t(advance >= 0 ? advance + 0.5 : advance - 0.5)));
	}

	// Moved only after the voice loop, because each voice reads relative to the chunk's start.
	buffer_pos += p_frame_count;
}

// At 48000 Hz the ring must cover about 11520 frames. The length is fixed when an instance is
// made; a later change of mix rate does not resize it.
uint32_t AudioEffectChorus::_ring_length() {
	return ring_length_above(int64_t(current_mix_rate() * RING_SECONDS));
}

uint64_t AudioEffectChorus::get_instance_bytes() const {
	return sizeof(AudioEffectChorusInstance) + uint64_t(_ring_length()) * sizeof(AudioFrame);
}

// Returns a null reference when the size check or the ring's allocation fails, so callers must
// test the result.
Ref<AudioEffectInstance> AudioEffectChorus::instance() {
	if (!_instance_fits(get_instance_bytes())) {
		return Ref<AudioEffectInstance>();
	}
	Ref<AudioEffectChorusInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectChorus>(this);
	const uint32_t length = _ring_length();
	FAIL_IF_V(fx->audio_buffer.resize(length) != OK, Ref<AudioEffectInstance>());
	AudioFrame *ring = fx->audio_buffer.ptrw();
	// Voices read the ring before input has filled it: with a 15 ms delay, roughly the first 720
	// frames at 48000 Hz come from these zeros.
	for (uint32_t i = 0; i < length; i++) {
		ring[i] = AudioFrame(0, 0);
	}
	fx->buffer_mask = length - 1;
	return fx;
}

// A count outside 1 to MAX_VOICES is refused and the old one stays. Settings of voices above the
// count are kept for when it rises again.
void AudioEffectChorus::set_voice_count(int p_voices) {
	FAIL_IF(p_voices < 1 || p_voices > MAX_VOICES);
	voice_count = p_voices;
}

int AudioEffectChorus::get_voice_count() const {
	return voice_count;
}

// Voice indices start at 0 here and are checked against MAX_VOICES, not voice_count, so an
// inactive voice can be set up in advance. The voice setters store values as given; limits are
// applied in _process_chunk.
void AudioEffectChorus::set_voice_delay_ms(int p_voice, float p_delay_ms) {
	FAIL_INDEX(p_voice, MAX_VOICES);
	voice[p_voice].delay = p_delay_ms;
}

float AudioEffectChorus::get_voice_delay_ms(int p_voice) const {
	// A bad index reads as 0, here and in the other voice getters.
	FAIL_INDEX_V(p_voice, MAX_VOICES, 0);
	return voice[p_voice].delay;
}

void AudioEffectChorus::set_voice_rate_hz(int p_voice, float p_rate_hz) {
	FAIL_INDEX(p_voice, MAX_VOICES);
	voice[p_voice].rate = p_rate_hz;
}

float AudioEffectChorus::get_voice_rate_hz(int p_voice) const {
	FAIL_INDEX_V(p_voice, MAX_VOICES, 0);
	return voice[p_voice].rate;
}

void AudioEffectChorus::set_voice_depth_ms(int p_voice, float p_depth_ms) {
	FAIL_INDEX(p_voice, MAX_VOICES);
	voice[p_voice].depth = p_depth_ms;
}

float AudioEffectChorus::get_voice_depth_ms(int p_voice) const {
	FAIL_INDEX_V(p_voice, MAX_VOICES, 0);
	return voice[p_voice].depth;
}

void AudioEffectChorus::set_voice_level_db(int p_voice, float p_level_db) {
	FAIL_INDEX(p_voice, MAX_VOICES);
	voice[p_voice].level = p_level_db;
}

float AudioEffectChorus::get_voice_level_db(int p_voice) const {
	FAIL_INDEX_V(p_voice, MAX_VOICES, 0);
	return voice[p_voice].level;
}

void AudioEffectChorus::set_voice_cutoff_hz(int p_voice, float p_cutoff_hz) {
	FAIL_INDEX(p_voice, MAX_VOICES);
	voice[p_voice].cutoff = p_cutoff_hz;
}

float AudioEffectChorus::get_voice_cutoff_hz(int p_voice) const {
	FAIL_INDEX_V(p_voice, MAX_VOICES, 0);
	return voice[p_voice].cutoff;
}

void AudioEffectChorus::set_voice_pan(int p_voice, float p_pan) {
	FAIL_INDEX(p_voice, MAX_VOICES);
	voice[p_voice].pan = p_pan;
}

float AudioEffectChorus::get_voice_pan(int p_voice) const {
	FAIL_INDEX_V(p_voice, MAX_VOICES, 0);
	return voice[p_voice].pan;
}

void AudioEffectChorus::set_wet(float p_amount) {
	wet = p_amount;
}

float AudioEffectChorus::get_wet() const {
	return wet;
}

void AudioEffectChorus::set_dry(float p_amount) {
	dry = p_amount;
}

float AudioEffectChorus::get_dry() const {
	return dry;
}

void AudioEffectChorus::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name.begins_with("voice/")) {
		int voice_idx = r_property.name.get_slice("/", 1).to_int();
		// Property names count voices from 1, hence the plain greater-than: with two voices,
		// "voice/2/pan" keeps its usage flags and "voice/3/pan" loses them.
		if (voice_idx > voice_count) {
			r_property.usage = 0;
		}
	}
}

void AudioEffectChorus::_bind_methods() {
	ClassDB::bind_method("set_voice_count", &AudioEffectChorus::set_voice_count);
	ClassDB::bind_method("get_voice_count", &AudioEffectChorus::get_voice_count);
	ClassDB::bind_method("set_voice_delay_ms", &AudioEffectChorus::set_voice_delay_ms);
	ClassDB::bind_method("get_voice_delay_ms", &AudioEffectChorus::get_voice_delay_ms);
	ClassDB::bind_method("set_voice_rate_hz", &AudioEffectChorus::set_voice_rate_hz);
	ClassDB::bind_method("get_voice_rate_hz", &AudioEffectChorus::get_voice_rate_hz);
	ClassDB::bind_method("set_voice_depth_ms", &AudioEffectChorus::set_voice_depth_ms);
	ClassDB::bind_method("get_voice_depth_ms", &AudioEffectChorus::get_voice_depth_ms);
	ClassDB::bind_method("set_voice_level_db", &AudioEffectChorus::set_voice_level_db);
	ClassDB::bind_method("get_voice_level_db", &AudioEffectChorus::get_voice_level_db);
	ClassDB::bind_method("set_voice_cutoff_hz", &AudioEffectChorus::set_voice_cutoff_hz);
	ClassDB::bind_method("get_voice_cutoff_hz", &AudioEffectChorus::get_voice_cutoff_hz);
	ClassDB::bind_method("set_voice_pan", &AudioEffectChorus::set_voice_pan);
	ClassDB::bind_method("get_voice_pan", &AudioEffectChorus::get_voice_pan);
	ClassDB::bind_method("set_wet", &AudioEffectChorus::set_wet);
	ClassDB::bind_method("get_wet", &AudioEffectChorus::get_wet);
	ClassDB::bind_method("set_dry", &AudioEffectChorus::set_dry);
	ClassDB::bind_method("get_dry", &AudioEffectChorus::get_dry);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "voice_count", PROPERTY_HINT_RANGE, "1,4,1"), "set_voice_count", "get_voice_count");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dry", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_dry", "get_dry");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wet", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_wet", "get_wet");

	// The name carries i + 1 while the accessors receive i. The ranges are hints only; the setters
	// do not enforce them.
	for (int i = 0; i < MAX_VOICES; i++) {
		String prefix = "voice/" + itos(i + 1) + "/";
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, prefix + "delay_ms", PROPERTY_HINT_RANGE, "0,50,0.01"), "set_voice_delay_ms", "get_voice_delay_ms", i);
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, prefix + "rate_hz", PROPERTY_HINT_RANGE, "0.1,20,0.1"), "set_voice_rate_hz", "get_voice_rate_hz", i);
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, prefix + "depth_ms", PROPERTY_HINT_RANGE, "0,20,0.01"), "set_voice_depth_ms", "get_voice_depth_ms", i);
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, prefix + "level_db", PROPERTY_HINT_RANGE, "-60,24,0.1"), "set_voice_level_db", "get_voice_level_db", i);
		// The top of this range equals MS_CUTOFF_MAX, where the filter is bypassed.
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, prefix + "cutoff_hz", PROPERTY_HINT_RANGE, "1,16000,1"), "set_voice_cutoff_hz", "get_voice_cutoff_hz", i);
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, prefix + "pan", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_voice_pan", "get_voice_pan", i);
	}
}

// Sets up the two voices active by default, panned to opposite sides. The other two keep the
// defaults in Voice: 12 ms, no modulation, unfiltered and centred.
AudioEffectChorus::AudioEffectChorus() {
	voice[0].delay = 15;
	voice[0].rate = 0.8f;
	voice[0].depth = 2;
	voice[0].cutoff = 8000;
	voice[0].pan = -0.5f;

	voice[1].delay = 20;
	voice[1].rate = 1.2f;
	voice[1].depth = 3;
	voice[1].cutoff = 8000;
	voice[1].pan = 0.5f;
}
