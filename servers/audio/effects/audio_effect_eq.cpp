/*
 * Splits each channel into bands, scales each band by its own gain and sums the results. The
 * constructor lays out the bands from a preset and names one property per band, instance() fills a
 * set of processors for each channel, and process() reads the gains through base, so gain changes
 * reach running instances. _set() and _get() turn property names into band indices.
 */
#include "servers/audio/effects/audio_effect_eq.h"

#include "core/class_db.h"

// Band gains are held inside this many dB: beyond it a float overflows after
// a few bands are summed.
static const float EQ_GAIN_DB_LIMIT = 200.0f;

void AudioEffectEQInstance::process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) {
	// Gains are converted once per call, so a change is heard from the next block; 0 dB gives a
	// factor of 1.
	for (int i = 0; i < band_count; i++) {
		float db = AudioEffect::clamped(base->gain.db[i].load(std::memory_order_relaxed), -EQ_GAIN_DB_LIMIT, EQ_GAIN_DB_LIMIT, 0.0f);
		band_gains[i] = float(AudioEffect::db_to_gain(db));
	}

	EQ::BandProcess *proc_l = band_processors[0];
	EQ::BandProcess *proc_r = band_processors[1];
	for (int i = 0; i < p_frame_count; i++) {
		AudioFrame src = p_src[i];
		AudioFrame dst(0, 0);
		for (int j = 0; j < band_count; j++) {
			// process_one() changes its argument in place, so each band starts from a fresh copy
			// of the input; sharing one copy would chain the bands.
			float l = src.l;
			float r = src.r;
			proc_l[j].process_one(l);
			proc_r[j].process_one(r);
			dst.l += l * band_gains[j];
			dst.r += r * band_gains[j];
		}
		p_dst[i] = dst;
	}
}

// Its state is fixed in size: nothing to allocate beyond the instance.
uint64_t AudioEffectEQ::get_instance_bytes() const {
	return sizeof(AudioEffectEQInstance);
}

Ref<AudioEffectInstance> AudioEffectEQ::instance() {
	Ref<AudioEffectEQInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectEQ>(this);
	fx->band_count = gain.size();
	for (int i = 0; i < gain.size(); i++) {
		// Each channel needs its own processors, because they carry state from sample to sample.
		fx->band_processors[0][i] = eq.get_band_processor(i);
		fx->band_processors[1][i] = eq.get_band_processor(i);
	}
	return fx;
}

void AudioEffectEQ::set_band_gain_db(int p_band, float p_volume) {
	FAIL_INDEX(p_band, gain.size());
	gain.db[p_band].store(p_volume, std::memory_order_relaxed);
}

float AudioEffectEQ::get_band_gain_db(int p_band) const {
	FAIL_INDEX_V(p_band, gain.size(), 0);
	return gain.db[p_band].load(std::memory_order_relaxed);
}

int AudioEffectEQ::get_band_count() const {
	return gain.size();
}

bool AudioEffectEQ::_set(const StringName &p_name, const Variant &p_value) {
	const Map<StringName, int>::Element *E = band_property_map.find(p_name);
	if (E) {
		set_band_gain_db(E->get(), p_value);
		return true;
	}
	return false;
}

bool AudioEffectEQ::_get(const StringName &p_name, Variant &r_ret) const {
	const Map<StringName, int>::Element *E = band_property_map.find(p_name);
	if (E) {
		r_ret = get_band_gain_db(E->get());
		return true;
	}
	return false;
}

void AudioEffectEQ::_get_property_list(List<PropertyInfo> *p_list) const {
	for (int i = 0; i < band_property_names.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::REAL, band_property_names[i], PROPERTY_HINT_RANGE, "-60,24,0.1"));
	}
}

void AudioEffectEQ::_bind_methods() {
	ClassDB::bind_method("set_band_gain_db", &AudioEffectEQ::set_band_gain_db);
	ClassDB::bind_method("get_band_gain_db", &AudioEffectEQ::get_band_gain_db);
	ClassDB::bind_method("get_band_count", &AudioEffectEQ::get_band_count);
}

AudioEffectEQ::AudioEffectEQ(EQ::Preset p_preset) {
	eq.set_mix_rate(current_mix_rate());
	eq.set_preset_band_mode(p_preset);
	gain.count = MIN(eq.get_band_count(), MAX_BANDS);
	// Unused slots are set too: before C++20 a default-made atomic holds an indeterminate value.
	for (int i = 0; i < MAX_BANDS; i++) {
		gain.db[i].store(0.0f, std::memory_order_relaxed);
	}
	for (int i = 0; i < gain.count; i++) {
		// The frequency is cut to a whole number: 62.5 would give band_db/62_hz. The map finds a
		// band by name; the vector keeps band order for the property list.
		String name = "band_db/" + itos(int(eq.get_band_frequency(i))) + "_hz";
		band_property_map[name] = i;
		band_property_names.push_back(name);
	}
}
