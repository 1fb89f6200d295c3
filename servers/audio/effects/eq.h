#pragma once

#include "core/vector.h"

// The graphic equaliser's kernel: bands at fixed centre frequencies chosen by
// a preset, each a second-order band-pass resonator whose width follows the
// spacing of its neighbours. The effect sums the band outputs with its own
// gains. Coefficients are computed on configuration only, never per sample.
class EQ {
public:
	enum Preset {
		PRESET_6_BANDS,
		PRESET_8_BANDS,
		PRESET_10_BANDS,
		PRESET_21_BANDS,
		PRESET_31_BANDS
	};

	// One channel of one band: H(z) = c1 (1 - z^-2) / (1 - c3 z^-1 + c2 z^-2).
	// A value: each channel of each instance holds its own copy.
	class BandProcess {
		friend class EQ;
		float c1 = 0, c2 = 0, c3 = 0;
		struct History {
			float a1 = 0, a2 = 0, a3 = 0;
			float b1 = 0, b2 = 0, b3 = 0;
		} history;

	public:
		inline void process_one(float &p_data) {
			history.a1 = p_data;
			history.b1 = c1 * (history.a1 - history.a3) + c3 * history.b2 - c2 * history.b3;
			p_data = history.b1;
			history.a3 = history.a2;
			history.a2 = history.a1;
			history.b3 = history.b2;
			history.b2 = history.b1;
		}
		// The stored history, for checks that a tail decays to exact zeros.
		void get_history(float r_values[6]) const;
		float get_c1() const { return c1; }
		float get_c2() const { return c2; }
		float get_c3() const { return c3; }
	};

private:
	struct Band {
		float freq = 0;
		float c1 = 0, c2 = 0, c3 = 0;
	};

	Vector<Band> band;
	float mix_rate = 44100;

	void _calculate_band_coefficients();

public:
	void set_mix_rate(float p_mix_rate);
	int get_band_count() const;
	void set_preset_band_mode(Preset p_preset);
	BandProcess get_band_processor(int p_band) const;
	float get_band_frequency(int p_band);
};
