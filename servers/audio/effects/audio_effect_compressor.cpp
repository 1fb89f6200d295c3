/*
 * Turns the level of a signal into a gain that falls as the level rises above a threshold. For
 * each frame process takes the peak of both channels, from its own input or from another bus,
 * converts it to dB over the threshold, smooths that into rundb and applies the resulting gain to
 * its own input. rundb carries over between blocks, so each channel pair needs its own instance
 * and its blocks in order. Numeric settings are atomics read at the start of a block; the
 * side-chain name is guarded by the server's lock.
 */
#include "servers/audio/effects/audio_effect_compressor.h"

#include "core/class_db.h"
#include "core/property_info.h"
#include "servers/audio_server.h"

#include <cmath>

// The detector's scale: its dB figure is 2.08 times the level's.
static const float DETECTOR_SCALE = 2.08136892f;
// Levels and gains in dB are held inside these, so a huge or infinite
// threshold or input leaves the envelope finite (an infinite envelope turns
// into NaN at the next step and stays there).
static const float COMPRESSOR_DB_LIMIT = 10000.0f;
// 200 dB is a factor of 1e10; times the mix limit below it gives 1e16, still finite in a float.
static const float COMPRESSOR_GAIN_DB_LIMIT = 200.0f;
static const float COMPRESSOR_MIX_LIMIT = 1e6f;

// exp(-1 / p_frames): the one-pole smoothing for a time of p_frames; a time
// of 0 or less (or NaN) follows at once.
static float smoothing(double p_frames) {
	if (!(p_frames > 0)) {
		return 0.0f;
	}
	// At 48000 Hz an attack of 20 us is 0.96 frames and gives about 0.35; a release of 250 ms is
	// 12000 frames and gives about 0.99992.
	return float(std::exp(-1.0 / p_frames));
}

void AudioEffectCompressorInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	float threshold = AudioEffect::clamped(base->threshold, -COMPRESSOR_DB_LIMIT, COMPRESSOR_DB_LIMIT, 0.0f);
	float threshv = float(AudioEffect::db_to_gain(threshold));
	// A ratio below 1 would expand without bound and 0 divides by zero: the
	// compressor never goes below 1:1.
	float ratio = AudioEffect::clamped(base->ratio, 1.0f, 1e9f, 1.0f);
	float gain = float(AudioEffect::db_to_gain(AudioEffect::clamped(base->gain, -COMPRESSOR_GAIN_DB_LIMIT, COMPRESSOR_GAIN_DB_LIMIT, 0.0f)));
	float mix_rate = AudioEffect::current_mix_rate();
	float attack = smoothing(double(base->attack_us) * 0.000001 * mix_rate);
	float release = smoothing(double(base->release_ms) * 0.001 * mix_rate);
	float mix = AudioEffect::clamped(base->mix, -COMPRESSOR_MIX_LIMIT, COMPRESSOR_MIX_LIMIT, 0.0f);

	const AudioFrame *src = p_src_frames;
	// Without a side-chain name or an assigned pair, the detector listens to the effect's own
	// input. The bus is looked up by name on each block.
	if (base->sidechain != StringName() && channel_index != -1) {
		AudioServer *server = AudioServer::get_singleton();
		int bus = server->thread_find_bus_index(base->sidechain);
		// A side-chain bus with fewer pairs detects on the effect's own
		// input; asked quietly, as a report per block would flood the log
		// from the mixing thread.
		if (server->thread_has_channel_mix_buffer(bus, channel_index)) {
			src = server->thread_get_channel_mix_buffer(bus, channel_index);
		}
	}

	if (p_frame_count <= 0) {
		return;
	}

	// Makeup gain applies to the compressed share only. With a mix of 0 the total gain is 1 and
	// the input passes unchanged.
	float makeup = gain * mix;
	float dry = 1.0f - mix;
	// The share of the overshoot to take away, as a negative factor: ratio 4 gives -0.75, ratio 1
	// gives 0 and so no reduction.
	float q = (1.0f - ratio) / ratio;
	float inv_threshv = 1.0f / threshv;

	for (int i = 0; i < p_frame_count; i++) {
		AudioFrame s = src[i];
		// One peak for both sides gives both the same gain, so the stereo balance does not shift.
		float peak = MAX(std::fabs(s.l), std::fabs(s.r));

		// The factor 8.6859 is 20 / ln(10), turning a natural logarithm into dB. A peak of 1 over
		// a threshold of -20 dB is 20 dB, scaled to about 41.6.
		float overdb = DETECTOR_SCALE * float(std::log(double(peak) * inv_threshv) * 8.685889638065037);
		// Written as a negation so that NaN also becomes 0, as when silence meets an infinite
		// inv_threshv. Plain silence gives minus infinity and ends up here too.
		if (!(overdb >= 0)) {
			overdb = 0;
		} else if (overdb > COMPRESSOR_DB_LIMIT) {
			overdb = COMPRESSOR_DB_LIMIT;
		}

		// A rising level uses the attack, a falling one the release. The coefficient is the part
		// of the distance that remains: from 0 toward 10 with 0.35, the first step reaches 6.5.
		if (overdb > rundb) {
			rundb = overdb + (rundb - overdb) * attack;
		} else {
			rundb = overdb + (rundb - overdb) * release;
		}

		// Once settled at 41.6 with ratio 4, the reduction is about 31.2 dB.
		float gr = float(AudioEffect::db_to_gain(rundb * q));
		float g = gr * makeup + dry;
		// The gain goes onto the effect's own input even when a side-chain drove the detector.
		p_dst_frames[i] = p_src_frames[i] * g;
	}
}

// Its state is fixed in size: nothing to allocate beyond the instance.
uint64_t AudioEffectCompressor::get_instance_bytes() const {
	return sizeof(AudioEffectCompressorInstance);
}

// A new instance starts with an envelope of 0, meaning no reduction, and ignores the side-chain
// until channel_index is set.
Ref<AudioEffectInstance> AudioEffectCompressor::instance() {
	Ref<AudioEffectCompressorInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectCompressor>(this);
	return fx;
}

// Like the other numeric setters, stores the value unchecked; process limits it when it reads it,
// so the getter returns exactly what was set.
void AudioEffectCompressor::set_threshold(float p_threshold) {
	threshold = p_threshold;
}

float AudioEffectCompressor::get_threshold() const {
	return threshold;
}

void AudioEffectCompressor::set_ratio(float p_ratio) {
	ratio = p_ratio;
}

float AudioEffectCompressor::get_ratio() const {
	return ratio;
}

void AudioEffectCompressor::set_gain(float p_gain) {
	gain = p_gain;
}

float AudioEffectCompressor::get_gain() const {
	return gain;
}

void AudioEffectCompressor::set_attack_us(float p_attack_us) {
	attack_us = p_attack_us;
}

float AudioEffectCompressor::get_attack_us() const {
	return attack_us;
}

void AudioEffectCompressor::set_release_ms(float p_release_ms) {
	release_ms = p_release_ms;
}

float AudioEffectCompressor::get_release_ms() const {
	return release_ms;
}

void AudioEffectCompressor::set_mix(float p_mix) {
	mix = p_mix;
}

float AudioEffectCompressor::get_mix() const {
	return mix;
}

// The name is not atomic like the other settings, so the lock keeps the mixing thread from reading
// it half changed. With no server there is nothing to lock and the name is simply stored.
void AudioEffectCompressor::set_sidechain(const StringName &p_sidechain) {
	AudioServer *server = AudioServer::get_singleton();
	if (server) {
		server->lock();
	}
	sidechain = p_sidechain;
	if (server) {
		server->unlock();
	}
}

StringName AudioEffectCompressor::get_sidechain() const {
	return sidechain;
}

// Builds the choices from the current buses at each query. The leading comma puts an empty choice
// first: buses Master and Music give ",Master,Music". Without a server the list is empty.
void AudioEffectCompressor::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name == "sidechain") {
		String buses = "";
		AudioServer *server = AudioServer::get_singleton();
		int count = server ? server->get_bus_count() : 0;
		for (int i = 0; i < count; i++) {
			buses += ",";
			buses += server->get_bus_name(i);
		}
		r_property.hint_string = buses;
	}
}

void AudioEffectCompressor::_bind_methods() {
	ClassDB::bind_method("set_threshold", &AudioEffectCompressor::set_threshold);
	ClassDB::bind_method("get_threshold", &AudioEffectCompressor::get_threshold);
	ClassDB::bind_method("set_ratio", &AudioEffectCompressor::set_ratio);
	ClassDB::bind_method("get_ratio", &AudioEffectCompressor::get_ratio);
	ClassDB::bind_method("set_gain", &AudioEffectCompressor::set_gain);
	ClassDB::bind_method("get_gain", &AudioEffectCompressor::get_gain);
	ClassDB::bind_method("set_attack_us", &AudioEffectCompressor::set_attack_us);
	ClassDB::bind_method("get_attack_us", &AudioEffectCompressor::get_attack_us);
	ClassDB::bind_method("set_release_ms", &AudioEffectCompressor::set_release_ms);
	ClassDB::bind_method("get_release_ms", &AudioEffectCompressor::get_release_ms);
	ClassDB::bind_method("set_mix", &AudioEffectCompressor::set_mix);
	ClassDB::bind_method("get_mix", &AudioEffectCompressor::get_mix);
	ClassDB::bind_method("set_sidechain", &AudioEffectCompressor::set_sidechain);
	ClassDB::bind_method("get_sidechain", &AudioEffectCompressor::get_sidechain);

	// These ranges are hints and narrower than the limits process applies, so code may set values
	// beyond them.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "threshold", PROPERTY_HINT_RANGE, "-60,0,0.1"), "set_threshold", "get_threshold");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ratio", PROPERTY_HINT_RANGE, "1,48,0.1"), "set_ratio", "get_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gain", PROPERTY_HINT_RANGE, "-20,20,0.1"), "set_gain", "get_gain");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "attack_us", PROPERTY_HINT_RANGE, "20,2000,1"), "set_attack_us", "get_attack_us");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "release_ms", PROPERTY_HINT_RANGE, "20,2000,1"), "set_release_ms", "get_release_ms");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "mix", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_mix", "get_mix");
	// Registered without choices, because _validate_property fills them in.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "sidechain", PROPERTY_HINT_ENUM), "set_sidechain", "get_sidechain");
}
