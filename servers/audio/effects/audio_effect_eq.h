#pragma once

#include "core/map.h"
#include "core/string_name.h"
#include "servers/audio/audio_effect.h"
#include "servers/audio/effects/eq.h"

#include <atomic>

// The graphic equalisers: each channel split into parallel band-pass
// sections whose outputs are summed with a gain per band. The band layout
// and its coefficients are fixed when the resource is made (at the mix rate
// of that moment); only the gains change afterwards.
class AudioEffectEQ : public AudioEffect {
	TDCLASS(AudioEffectEQ, AudioEffect);
	friend class AudioEffectEQInstance;

public:
	// The most bands a preset of the effects has (21); the gains live in a
	// fixed array so the mixing thread never reads storage a script's write
	// is replacing.
	static constexpr int MAX_BANDS = 32;

private:
	EQ eq;
	// Each band's gain in dB, written by scripts and read by the mixing
	// thread without a lock.
	struct GainTable {
		std::atomic<float> db[MAX_BANDS];
		int count = 0;
		int size() const { return count; }
	} gain;
	Map<StringName, int> band_property_map;
	Vector<String> band_property_names;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;
	void set_band_gain_db(int p_band, float p_volume);
	float get_band_gain_db(int p_band) const;
	int get_band_count() const;

	explicit AudioEffectEQ(EQ::Preset p_preset = EQ::PRESET_6_BANDS);
};

class AudioEffectEQ6 : public AudioEffectEQ {
	TDCLASS(AudioEffectEQ6, AudioEffectEQ);

public:
	AudioEffectEQ6() :
			AudioEffectEQ(EQ::PRESET_6_BANDS) {}
};

class AudioEffectEQ10 : public AudioEffectEQ {
	TDCLASS(AudioEffectEQ10, AudioEffectEQ);

public:
	AudioEffectEQ10() :
			AudioEffectEQ(EQ::PRESET_10_BANDS) {}
};

class AudioEffectEQ21 : public AudioEffectEQ {
	TDCLASS(AudioEffectEQ21, AudioEffectEQ);

public:
	AudioEffectEQ21() :
			AudioEffectEQ(EQ::PRESET_21_BANDS) {}
};

class AudioEffectEQInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectEQInstance, AudioEffectInstance);
	friend class AudioEffectEQ;

	Ref<AudioEffectEQ> base;
	int band_count = 0;
	EQ::BandProcess band_processors[2][AudioEffectEQ::MAX_BANDS];
	float band_gains[AudioEffectEQ::MAX_BANDS] = {};

public:
	void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) override;
	// Band p_band of channel p_channel (0 left, 1 right), for checks of its
	// state.
	const EQ::BandProcess &get_band_processor(int p_channel, int p_band) const { return band_processors[p_channel & 1][p_band]; }
};
