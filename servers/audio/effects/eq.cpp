/*
 * Turns a preset's list of centre frequencies into resonator coefficients and hands them out as
 * per-channel processors. Both set_preset_band_mode() and set_mix_rate() recompute every band, so
 * they may be called in either order. A processor is a copy taken at that moment: after either
 * call, it has to be fetched again to follow the change.
 */
#include "servers/audio/effects/eq.h"

#include "core/error_macros.h"

#include <cmath>

// The square of sqrt(1/2) in double precision (0.5 + 2^-53): the resonators'
// -3 dB point. Kept as computed so the coefficients match to the last digit.
static const double EQ_HALF_POWER = 0.7071067811865476 * 0.7071067811865476;

// Frequencies must rise strictly within a table, because each band's width comes from the log2
// distance to its neighbours.
static const float PRESET_6[] = { 32, 100, 320, 1000, 3200, 10000 };
static const float PRESET_8[] = { 32, 72, 192, 512, 1200, 3000, 7500, 16000 };
static const float PRESET_10[] = { 31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };
static const float PRESET_21[] = { 22, 32, 44, 63, 90, 125, 175, 250, 350, 500, 700, 1000, 1400, 2000, 2800, 4000, 5600, 8000, 11000, 16000, 22000 };
static const float PRESET_31[] = { 20, 25, 31.5, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630, 800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000 };

void EQ::BandProcess::get_history(float r_values[6]) const {
	r_values[0] = history.a1;
	r_values[1] = history.a2;
	r_values[2] = history.a3;
	r_values[3] = history.b1;
	r_values[4] = history.b2;
	r_values[5] = history.b3;
}

// Solves the quadratic for the resonator's pole radius from the band's centre
// and lower edge: one real root when the band fits below the mix rate.
static int solve_quadratic(double p_a, double p_b, double p_c, double *r1, double *r2) {
	// A zero leading coefficient would divide by zero below; it counts as no root, and r1 and r2
	// stay unset.
	double base = 2 * p_a;
	if (base == 0.0f) {
		return 0;
	}
	double squared = p_b * p_b - 4 * p_a * p_c;
	if (squared < 0.0) {
		return 0;
	}
	squared = std::sqrt(squared);
	*r1 = (-p_b + squared) / base;
	*r2 = (-p_b - squared) / base;
	if (*r1 == *r2) {
		return 1;
	}
	return 2;
}

void EQ::_calculate_band_coefficients() {
	// A lone band has no neighbour to take a width from: it keeps no response.
	if (band.size() < 2) {
		for (int i = 0; i < band.size(); i++) {
			band.write_proxy[i].c1 = band.write_proxy[i].c2 = band.write_proxy[i].c3 = 0;
		}
		return;
	}
	for (int i = 0; i < band.size(); i++) {
		double octave_size;
		double frq = band[i].freq;
		// The end bands have one neighbour and use that distance alone; inner bands average both
		// sides.
		if (i == 0) {
			octave_size = std::log2(double(band[1].freq)) - std::log2(frq);
		} else if (i == band.size() - 1) {
			octave_size = std::log2(frq) - std::log2(double(band[i - 1].freq));
		} else {
			double next = std::log2(double(band[i + 1].freq)) - std::log2(frq);
			double prev = std::log2(frq) - std::log2(double(band[i - 1].freq));
			octave_size = (next + prev) / 2.0;
		}

		// The lower edge lies half the width below the centre, rounded to whole hertz. In the
		// 10-band preset the spacing is one octave, so the 1000 Hz band gets 1000 / sqrt(2), or
		// 707 Hz.
		double frq_l = std::round(frq * std::pow(2.0, -octave_size / 2.0));

		double side_gain2 = EQ_HALF_POWER;
		double th = 2.0 * M_PI * frq / mix_rate;
		double th_l = 2.0 * M_PI * frq_l / mix_rate;

		// c2c is a quarter of c2a, so the roots multiply to 1/4 and, once doubled, are reciprocals
		// of each other. While the lower edge is below half the mix rate, r1 is the one whose
		// double stays within -1 and 1, which keeps the recursion stable; r2 is not used.
		double c2a = side_gain2 * std::pow(std::cos(th), 2.0) - 2.0 * side_gain2 * std::cos(th_l) * std::cos(th) + side_gain2 - std::pow(std::sin(th_l), 2.0);
		double c2b = 2.0 * side_gain2 * std::pow(std::cos(th_l), 2.0) + side_gain2 * std::pow(std::cos(th), 2.0) - 2.0 * side_gain2 * std::cos(th_l) * std::cos(th) - side_gain2 + std::pow(std::sin(th_l), 2.0);
		double c2c = 0.25 * side_gain2 * std::pow(std::cos(th), 2.0) - 0.5 * side_gain2 * std::cos(th_l) * std::cos(th) + 0.25 * side_gain2 - 0.25 * std::pow(std::sin(th_l), 2.0);

		double r1, r2;
		int roots = solve_quadratic(c2a, c2b, c2c, &r1, &r2);
		// A skipped band keeps the coefficients it had, which are zeros right after a preset is
		// loaded.
		CONTINUE_IF(roots == 0);

		// Equivalent to c1 = (1 - c2) / 2 and c3 = (1 + c2) * cos(th), which gives a gain of 1 at
		// the centre frequency.
		band.write_proxy[i].c1 = float(0.5 - r1);
		band.write_proxy[i].c2 = float(2.0 * r1);
		band.write_proxy[i].c3 = float(2.0 * (0.5 + r1) * std::cos(th));
	}
}

void EQ::set_preset_band_mode(Preset p_preset) {
	band.clear();

	const float *table = nullptr;
	int count = 0;
	switch (p_preset) {
		case PRESET_6_BANDS:
			table = PRESET_6;
			count = sizeof(PRESET_6) / sizeof(float);
			break;
		case PRESET_8_BANDS:
			table = PRESET_8;
			count = sizeof(PRESET_8) / sizeof(float);
			break;
		case PRESET_10_BANDS:
			table = PRESET_10;
			count = sizeof(PRESET_10) / sizeof(float);
			break;
		case PRESET_21_BANDS:
			table = PRESET_21;
			count = sizeof(PRESET_21) / sizeof(float);
			break;
		case PRESET_31_BANDS:
			table = PRESET_31;
			count = sizeof(PRESET_31) / sizeof(float);
			break;
	}
	// A preset value outside the switch leaves count at 0 and the equaliser without bands.
	for (int i = 0; i < count; i++) {
		Band b;
		b.freq = table[i];
		band.push_back(b);
	}
	_calculate_band_coefficients();
}

int EQ::get_band_count() const {
	return band.size();
}

float EQ::get_band_frequency(int p_band) {
	FAIL_INDEX_V(p_band, band.size(), 0);
	return band[p_band].freq;
}

void EQ::set_mix_rate(float p_mix_rate) {
	mix_rate = p_mix_rate;
	_calculate_band_coefficients();
}

// The copy starts with an empty history. A bad index yields zero coefficients, whose output is
// silence.
EQ::BandProcess EQ::get_band_processor(int p_band) const {
	EQ::BandProcess band_proc;
	FAIL_INDEX_V(p_band, band.size(), band_proc);
	band_proc.c1 = band[p_band].c1;
	band_proc.c2 = band[p_band].c2;
	band_proc.c3 = band[p_band].c3;
	return band_proc;
}
