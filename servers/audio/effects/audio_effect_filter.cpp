#include "servers/audio/effects/audio_effect_filter.h"

#include "core/class_db.h"
#include "core/property_info.h"

#include <cmath>

// The band-limit response reads the resonance as its lower edge in Hz and
// takes its logarithm: a value of 0 or less stands for this edge instead.
static const float BANDLIMIT_LOWEST_EDGE = 0.0001f;

template <int S>
void AudioEffectFilterInstance::_process_filter(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) {
	for (int i = 0; i < p_frame_count; i++) {
		float f = p_src[i].l;
		filter_process[0][0].process_one(f);
		if (S > 1) {
			filter_process[0][1].process_one(f);
		}
		if (S > 2) {
			filter_process[0][2].process_one(f);
		}
		if (S > 3) {
			filter_process[0][3].process_one(f);
		}
		p_dst[i].l = f;
	}

	for (int i = 0; i < p_frame_count; i++) {
		float f = p_src[i].r;
		filter_process[1][0].process_one(f);
		if (S > 1) {
			filter_process[1][1].process_one(f);
		}
		if (S > 2) {
			filter_process[1][2].process_one(f);
		}
		if (S > 3) {
			filter_process[1][3].process_one(f);
		}
		p_dst[i].r = f;
	}
}

void AudioEffectFilterInstance::process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) {
	// Guards against values that would poison the histories for good: a NaN
	// or infinite design parameter gives NaN coefficients, and the
	// band-limit response takes the logarithm of the resonance (its lower
	// edge), so it must stay positive.
	// The design lets the cutoff reach 512 Hz past half the mix rate, where
	// its sections turn unstable and grow without end: it stays just below.
	float mix_rate = AudioEffect::current_mix_rate();
	float cutoff = AudioEffect::clamped(base->cutoff, 1.0f, mix_rate * 0.5f - 1.0f, 2000.0f);
	float resonance = AudioEffect::clamped(base->resonance, 0.0f, 1e9f, 0.5f);
	if (base->mode == AudioFilterSW::BANDLIMIT) {
		// The band-limit's resonance is its other edge, in Hz: above 0 (its
		// logarithm is taken) and, like the cutoff, below half the mix rate,
		// so the band's centre stays where its sections are stable.
		resonance = AudioEffect::clamped(resonance, BANDLIMIT_LOWEST_EDGE, mix_rate * 0.5f - 1.0f, BANDLIMIT_LOWEST_EDGE);
	}
	float gain = AudioEffect::clamped(base->gain, 0.0f, 1e6f, 1.0f);
	filter.set_cutoff(cutoff);
	filter.set_gain(gain);
	filter.set_resonance(resonance);
	filter.set_mode(base->mode);
	// A slope outside the four the effect has would leave no stage to run
	// and the destination unwritten (stale scratch heard): the nearest one.
	int db = int(base->db);
	int stages = db < 0 ? 1 : (db >= MAX_STAGES ? MAX_STAGES : db + 1);
	filter.set_stages(stages);
	filter.set_sampling_rate(mix_rate);

	for (int i = 0; i < MAX_STAGES; i++) {
		filter_process[0][i].update_coeffs();
	}
	for (int i = 0; i < MAX_STAGES; i++) {
		filter_process[1][i].update_coeffs();
	}

	// Designs at the edges (a band-limit centred on half the mix rate) can
	// still divide by zero; such a block passes through unfiltered and the
	// histories wait for a sound design.
	const AudioFilterSW::Coeffs &c = filter_process[0][0].get_coeffs();
	if (!(std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2) && std::isfinite(c.a1) && std::isfinite(c.a2))) {
		for (int i = 0; i < p_frame_count; i++) {
			p_dst[i] = p_src[i];
		}
		return;
	}

	switch (stages) {
		case 1:
			_process_filter<1>(p_src, p_dst, p_frame_count);
			break;
		case 2:
			_process_filter<2>(p_src, p_dst, p_frame_count);
			break;
		case 3:
			_process_filter<3>(p_src, p_dst, p_frame_count);
			break;
		default:
			_process_filter<4>(p_src, p_dst, p_frame_count);
			break;
	}
}

AudioEffectFilterInstance::AudioEffectFilterInstance() {
	for (int i = 0; i < MAX_STAGES; i++) {
		filter_process[0][i].set_filter(&filter);
		filter_process[1][i].set_filter(&filter);
	}
}

// Its state is fixed in size: nothing to allocate beyond the instance.
uint64_t AudioEffectFilter::get_instance_bytes() const {
	return sizeof(AudioEffectFilterInstance);
}

Ref<AudioEffectInstance> AudioEffectFilter::instance() {
	Ref<AudioEffectFilterInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectFilter>(this);
	return fx;
}

void AudioEffectFilter::set_cutoff(float p_freq) {
	cutoff = p_freq;
}

float AudioEffectFilter::get_cutoff() const {
	return cutoff;
}

void AudioEffectFilter::set_resonance(float p_amount) {
	resonance = p_amount;
}

float AudioEffectFilter::get_resonance() const {
	return resonance;
}

void AudioEffectFilter::set_gain(float p_amount) {
	gain = p_amount;
}

float AudioEffectFilter::get_gain() const {
	return gain;
}

void AudioEffectFilter::set_db(FilterDB p_db) {
	db = p_db;
}

AudioEffectFilter::FilterDB AudioEffectFilter::get_db() const {
	return db;
}

void AudioEffectFilter::_bind_methods() {
	ClassDB::bind_method("set_cutoff", &AudioEffectFilter::set_cutoff);
	ClassDB::bind_method("get_cutoff", &AudioEffectFilter::get_cutoff);
	ClassDB::bind_method("set_resonance", &AudioEffectFilter::set_resonance);
	ClassDB::bind_method("get_resonance", &AudioEffectFilter::get_resonance);
	ClassDB::bind_method("set_gain", &AudioEffectFilter::set_gain);
	ClassDB::bind_method("get_gain", &AudioEffectFilter::get_gain);
	ClassDB::bind_method("set_db", &AudioEffectFilter::set_db);
	ClassDB::bind_method("get_db", &AudioEffectFilter::get_db);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "cutoff_hz", PROPERTY_HINT_RANGE, "1,40000,0.1"), "set_cutoff", "get_cutoff");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "resonance", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_resonance", "get_resonance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gain", PROPERTY_HINT_RANGE, "0,4,0.01"), "set_gain", "get_gain");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "db", PROPERTY_HINT_ENUM, "6 dB,12 dB,18 dB,24 dB"), "set_db", "get_db");

	BIND_ENUM_CONSTANT(FILTER_6DB);
	BIND_ENUM_CONSTANT(FILTER_12DB);
	BIND_ENUM_CONSTANT(FILTER_18DB);
	BIND_ENUM_CONSTANT(FILTER_24DB);
}

AudioEffectFilter::AudioEffectFilter(AudioFilterSW::Mode p_mode) {
	mode = p_mode;
}

// The responses that ignore the gain keep it out of editors and saved files.
static void hide_gain(PropertyInfo &r_property) {
	if (r_property.name == "gain") {
		r_property.usage = 0;
	}
}

void AudioEffectLowPassFilter::_validate_property(PropertyInfo &r_property) const {
	hide_gain(r_property);
}

void AudioEffectHighPassFilter::_validate_property(PropertyInfo &r_property) const {
	hide_gain(r_property);
}

void AudioEffectBandPassFilter::_validate_property(PropertyInfo &r_property) const {
	hide_gain(r_property);
}
