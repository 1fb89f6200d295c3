/*
 * Splits an audio filter into a shared settings object and the instances that run it. The settings
 * sit in atomics, so a setter on one thread and audio code on another can use them without a lock.
 * An instance reaches them through its reference to the effect, helped by friendship, and holds
 * its own filter state for two channels. The subclasses differ in the mode they pass to the base
 * constructor, and three of them also override property validation.
 */
#pragma once

#include <atomic>

#include "servers/audio/audio_effect.h"
#include "servers/audio/audio_filter_sw.h"

// One to four identical biquad sections in series per channel (6 to 24 dB
// per octave). The base class is a low-pass; each subclass fixes a response.
class AudioEffectFilter : public AudioEffect {
	TDCLASS(AudioEffectFilter, AudioEffect);
	friend class AudioEffectFilterInstance;

public:
	// The values run from 0 to 3, one less than the number of sections: FILTER_18DB is 2 and means
	// three sections. A steeper entry would also need a larger MAX_STAGES.
	enum FilterDB : int {
		FILTER_6DB,
		FILTER_12DB,
		FILTER_18DB,
		FILTER_24DB,
	};

private:
	// Plain where the fields below are atomic: it has no setter, so the response is settled at
	// construction.
	AudioFilterSW::Mode mode;
	// Each setting is atomic by itself, not as a group, so a reader can meet a new cutoff together
	// with the old resonance.
	std::atomic<float> cutoff{ 2000 };
	std::atomic<float> resonance{ 0.5 };
	std::atomic<float> gain{ 1 };
	std::atomic<FilterDB> db{ FILTER_6DB };

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;

	void set_cutoff(float p_freq);
	float get_cutoff() const;
	void set_resonance(float p_amount);
	float get_resonance() const;
	void set_gain(float p_amount);
	float get_gain() const;
	void set_db(FilterDB p_db);
	FilterDB get_db() const;

	explicit AudioEffectFilter(AudioFilterSW::Mode p_mode = AudioFilterSW::LOWPASS);
};

class AudioEffectLowPassFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectLowPassFilter, AudioEffectFilter);

public:
	void _validate_property(PropertyInfo &r_property) const override;
	AudioEffectLowPassFilter() :
			AudioEffectFilter(AudioFilterSW::LOWPASS) {}
};

class AudioEffectHighPassFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectHighPassFilter, AudioEffectFilter);

public:
	void _validate_property(PropertyInfo &r_property) const override;
	AudioEffectHighPassFilter() :
			AudioEffectFilter(AudioFilterSW::HIGHPASS) {}
};

class AudioEffectBandPassFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectBandPassFilter, AudioEffectFilter);

public:
	void _validate_property(PropertyInfo &r_property) const override;
	AudioEffectBandPassFilter() :
			AudioEffectFilter(AudioFilterSW::BANDPASS) {}
};

class AudioEffectNotchFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectNotchFilter, AudioEffectFilter);

public:
	AudioEffectNotchFilter() :
			AudioEffectFilter(AudioFilterSW::NOTCH) {}
};

class AudioEffectBandLimitFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectBandLimitFilter, AudioEffectFilter);

public:
	AudioEffectBandLimitFilter() :
			AudioEffectFilter(AudioFilterSW::BANDLIMIT) {}
};

class AudioEffectLowShelfFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectLowShelfFilter, AudioEffectFilter);

public:
	AudioEffectLowShelfFilter() :
			AudioEffectFilter(AudioFilterSW::LOWSHELF) {}
};

class AudioEffectHighShelfFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectHighShelfFilter, AudioEffectFilter);

public:
	AudioEffectHighShelfFilter() :
			AudioEffectFilter(AudioFilterSW::HIGHSHELF) {}
};

class AudioEffectFilterInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectFilterInstance, AudioEffectInstance);
	friend class AudioEffectFilter;

public:
	static constexpr int MAX_STAGES = 4;

private:
	Ref<AudioEffectFilter> base;
	AudioFilterSW filter;
	// Indexed by channel, then by section. It is sized for the steepest slope, so a change of db
	// needs no new storage.
	AudioFilterSW::Processor filter_process[2][MAX_STAGES];

	// S is fixed at compile time, so the runtime db value has to be turned into a choice among
	// instantiations.
	template <int S>
	void _process_filter(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count);

public:
	void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) override;
	AudioEffectFilterInstance();
};
