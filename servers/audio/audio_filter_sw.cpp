/*
 * Designs a second-order filter section from stored settings and runs it over samples in place.
 * The setters only store values, so a change is heard after the next update_coeffs, which has
 * prepare_coefficients fill the processor's own set. Given a length, that call prepares a ramp
 * instead, and process walks it when told to interpolate.
 */
#include "servers/audio/audio_filter_sw.h"

#include <cmath>

// Everything is divided by a0, and a1 and a2 are stored with their sign flipped, so process_one
// can simply add its five products.
void AudioFilterSW::prepare_coefficients(Coeffs *p_coeffs) {
	// Held under half the rate: at or past it sin(omega) turns negative, the
	// poles leave the unit circle and the output grows to inf, for good, as
	// the processors keep their history. A NaN cutoff takes the limit too.
	const double sr_limit = double(sampling_rate) * 0.49;

	double final_cutoff = (cutoff < sr_limit) ? double(cutoff) : sr_limit;
	if (final_cutoff < 1) {
		final_cutoff = 1; // Don't allow less than this.
	}

	double omega = final_cutoff * 6.283185307179586 / sampling_rate;

	double sin_v = std::sin(omega);
	double cos_v = std::cos(omega);

	double Q = resonance;
	// Alpha divides by Q: zero would make it infinite, and a negative value would push the poles
	// outside the unit circle.
	if (Q <= 0.0) {
		Q = 0.0001;
	}

	if (mode == BANDPASS) {
		Q *= 2.0;
	} else if (mode == PEAK) {
		Q *= 3.0;
	}

	double tmpgain = gain;
	if (tmpgain < 0.001) {
		tmpgain = 0.001;
	}

	if (stages > 1) {
		// Sections in series multiply their peaks, so each takes a root: a Q of 4 over 2 stages
		// becomes 2. Below 1 a root would raise Q, so it stays.
		if (Q > 1.0) {
			Q = std::pow(Q, 1.0 / stages);
		}
		tmpgain = std::pow(tmpgain, 1.0 / (stages + 1));
	}

	double alpha = sin_v / (2 * Q);
	double a0 = 1.0 + alpha;

	double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
	switch (mode) {
		case LOWPASS: {
			b0 = (1.0 - cos_v) / 2.0;
			b1 = 1.0 - cos_v;
			b2 = (1.0 - cos_v) / 2.0;
			a1 = -2.0 * cos_v;
			a2 = 1.0 - alpha;
		} break;

		case HIGHPASS: {
			b0 = (1.0 + cos_v) / 2.0;
			b1 = -(1.0 + cos_v);
			b2 = (1.0 + cos_v) / 2.0;
			a1 = -2.0 * cos_v;
			a2 = 1.0 - alpha;
		} break;

		case BANDPASS: {
			// The gain at the cutoff is sqrt(Q + 1) with the doubled Q: a resonance of 0.5 gives Q
			// = 1 and about 1.41.
			b0 = alpha * std::sqrt(Q + 1);
			b1 = 0.0;
			b2 = -alpha * std::sqrt(Q + 1);
			a1 = -2.0 * cos_v;
			a2 = 1.0 - alpha;
		} break;

		case NOTCH: {
			b0 = 1.0;
			b1 = -2.0 * cos_v;
			b2 = 1.0;
			a1 = -2.0 * cos_v;
			a2 = 1.0 - alpha;
		} break;

		case PEAK: {
			b0 = (1.0 + alpha * tmpgain);
			b1 = (-2.0 * cos_v);
			b2 = (1.0 - alpha * tmpgain);
			a1 = -2 * cos_v;
			a2 = (1 - alpha / tmpgain);
		} break;

		case BANDLIMIT: {
			// The two edges are cutoff and resonance, as stored, in either
			// order: the band's width in octaves is taken as a magnitude, as
			// a negative one puts the sections' poles outside the unit circle.
			double centercutoff = (double(cutoff) + double(resonance)) * 0.5;
			// The omega, alpha and a0 worked out above are replaced, as this band is centred
			// between its edges: 1000 and 3000 give 2000.
			omega = centercutoff * 6.283185307179586 / sampling_rate;
			double x = std::fabs(std::log(centercutoff) - std::log(double(resonance))) * (omega * 0.5) / std::sin(omega);
			alpha = std::sin(omega) * std::sinh(x);
			a0 = 1 + alpha;

			b0 = alpha;
			b1 = 0;
			b2 = -alpha;
			a1 = -2 * std::cos(omega);
			a2 = 1 - alpha;
		} break;

		case LOWSHELF: {
			double tmpq = std::sqrt(Q);
			if (tmpq <= 0) {
				tmpq = 0.001;
			}
			double beta = std::sqrt(tmpgain) / tmpq;

			a0 = (tmpgain + 1.0) + (tmpgain - 1.0) * cos_v + beta * sin_v;
			b0 = tmpgain * ((tmpgain + 1.0) - (tmpgain - 1.0) * cos_v + beta * sin_v);
			b1 = 2.0 * tmpgain * ((tmpgain - 1.0) - (tmpgain + 1.0) * cos_v);
			b2 = tmpgain * ((tmpgain + 1.0) - (tmpgain - 1.0) * cos_v - beta * sin_v);
			a1 = -2.0 * ((tmpgain - 1.0) + (tmpgain + 1.0) * cos_v);
			a2 = ((tmpgain + 1.0) + (tmpgain - 1.0) * cos_v - beta * sin_v);
		} break;

		case HIGHSHELF: {
			double tmpq = std::sqrt(Q);
			if (tmpq <= 0) {
				tmpq = 0.001;
			}
			double beta = std::sqrt(tmpgain) / tmpq;

			a0 = (tmpgain + 1.0) - (tmpgain - 1.0) * cos_v + beta * sin_v;
			b0 = tmpgain * ((tmpgain + 1.0) + (tmpgain - 1.0) * cos_v + beta * sin_v);
			b1 = -2.0 * tmpgain * ((tmpgain - 1.0) + (tmpgain + 1.0) * cos_v);
			b2 = tmpgain * ((tmpgain + 1.0) + (tmpgain - 1.0) * cos_v - beta * sin_v);
			a1 = 2.0 * ((tmpgain - 1.0) - (tmpgain + 1.0) * cos_v);
			a2 = ((tmpgain + 1.0) - (tmpgain - 1.0) * cos_v - beta * sin_v);
		} break;
	}

	p_coeffs->b0 = float(b0 / a0);
	p_coeffs->b1 = float(b1 / a0);
	p_coeffs->b2 = float(b2 / a0);
	p_coeffs->a1 = float(-a1 / a0);
	p_coeffs->a2 = float(-a2 / a0);
}

// Returns the squared magnitude: an amplitude gain of 0.5 comes back as 0.25.
float AudioFilterSW::get_response(float p_freq, Coeffs *p_coeffs) {
	double freq = double(p_freq) / sampling_rate * 6.283185307179586;

	double cx = p_coeffs->b0, cy = 0.0;
	cx += std::cos(freq) * p_coeffs->b1;
	cy -= std::sin(freq) * p_coeffs->b1;
	cx += std::cos(2 * freq) * p_coeffs->b2;
	cy -= std::sin(2 * freq) * p_coeffs->b2;

	double H = cx * cx + cy * cy;
	cx = 1.0;
	cy = 0.0;

	// As a1 and a2 are stored negated, they are subtracted here to rebuild the denominator.
	cx -= std::cos(freq) * p_coeffs->a1;
	cy += std::sin(freq) * p_coeffs->a1;
	cx -= std::cos(2 * freq) * p_coeffs->a2;
	cy += std::sin(2 * freq) * p_coeffs->a2;

	H = H / (cx * cx + cy * cy);
	return float(H);
}

// Only the pointer is kept, so the filter must outlive its use here. The coefficients stay as they
// were until update_coeffs runs; the initial zeros output silence.
void AudioFilterSW::Processor::set_filter(AudioFilterSW *p_filter, bool p_clear_history) {
	if (p_clear_history) {
		ha1 = ha2 = hb1 = hb2 = 0;
	}
	filter = p_filter;
}

void AudioFilterSW::Processor::update_coeffs(int p_interp_buffer_len) {
	if (!filter) {
		return;
	}
	if (p_interp_buffer_len) { // Interpolate.
		// The new set is designed only to find the step per sample, then the old one is put back
		// as the start: b0 going from 0.2 to 0.6 over 4 samples steps by 0.1. Interpolating over
		// more samples than p_interp_buffer_len overshoots the target.
		Coeffs old_coeffs = coeffs;
		filter->prepare_coefficients(&coeffs);
		float inv = 1.0f / p_interp_buffer_len;
		incr_coeffs.a1 = (coeffs.a1 - old_coeffs.a1) * inv;
		incr_coeffs.a2 = (coeffs.a2 - old_coeffs.a2) * inv;
		incr_coeffs.b0 = (coeffs.b0 - old_coeffs.b0) * inv;
		incr_coeffs.b1 = (coeffs.b1 - old_coeffs.b1) * inv;
		incr_coeffs.b2 = (coeffs.b2 - old_coeffs.b2) * inv;
		coeffs = old_coeffs;
	} else {
		filter->prepare_coefficients(&coeffs);
	}
}

// p_stride counts floats, so 2 walks one channel of interleaved stereo. Without a filter the
// samples pass unchanged.
void AudioFilterSW::Processor::process(float *p_samples, int p_amount, int p_stride, bool p_interpolate) {
	if (!filter) {
		return;
	}
	if (p_interpolate) {
		for (int i = 0; i < p_amount; i++) {
			process_one_interp(*p_samples);
			p_samples += p_stride;
		}
	} else {
		for (int i = 0; i < p_amount; i++) {
			process_one(*p_samples);
			p_samples += p_stride;
		}
	}
}
