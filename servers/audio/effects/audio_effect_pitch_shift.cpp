#include "servers/audio/effects/audio_effect_pitch_shift.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"

#include <cmath>

void DAXPitchShift::daxFft(float *p_buffer, int p_frame_size, int p_sign) {
	const int n2 = 2 * p_frame_size;
	// Bit-reversal permutation of every complex value but the first and last.
	for (int i = 2; i < n2 - 2; i += 2) {
		int j = 0;
		for (int bitm = 2; bitm < n2; bitm <<= 1) {
			if (i & bitm) {
				j++;
			}
			j <<= 1;
		}
		if (i < j) {
			float *p1 = p_buffer + i;
			float *p2 = p_buffer + j;
			float temp = *p1;
			*(p1++) = *p2;
			*(p2++) = temp;
			temp = *p1;
			*p1 = *p2;
			*p2 = temp;
		}
	}
	// Butterfly passes, log2(N) of them.
	const int passes = int(std::log(double(p_frame_size)) / std::log(2.0) + 0.5);
	int le = 2;
	for (int k = 0; k < passes; k++) {
		le <<= 1;
		int le2 = le >> 1;
		float ur = 1.0f;
		float ui = 0.0f;
		float arg = float(M_PI) / (le2 >> 1);
		float wr = std::cos(arg);
		float wi = p_sign * std::sin(arg);
		for (int j = 0; j < le2; j += 2) {
			float *p1r = p_buffer + j;
			float *p1i = p1r + 1;
			float *p2r = p1r + le2;
			float *p2i = p2r + 1;
			for (int i = j; i < n2; i += le) {
				float tr = *p2r * ur - *p2i * ui;
				float ti = *p2r * ui + *p2i * ur;
				*p2r = *p1r - tr;
				*p2i = *p1i - ti;
				*p1r += tr;
				*p1i += ti;
				p1r += le;
				p1i += le;
				p2r += le;
				p2i += le;
			}
			float tr = ur * wr - ui * wi;
			ui = ur * wi + ui * wr;
			ur = tr;
		}
	}
}

void DAXPitchShift::PitchShift(float p_pitch_shift, int p_sample_count, int p_frame_size, int p_oversampling, float p_sample_rate, const float *p_input, float *p_output, int p_stride) {
	const double two_pi = 2.0 * M_PI;
	const int half = p_frame_size / 2;
	const int step = p_frame_size / p_oversampling;
	const double freq_per_bin = p_sample_rate / double(p_frame_size);
	const double expected = two_pi * double(step) / double(p_frame_size);
	const int latency = p_frame_size - step;
	if (fifo_pos == 0) {
		fifo_pos = latency;
	}
	if (window_size != p_frame_size) {
		for (int k = 0; k < p_frame_size; k++) {
			window[k] = -0.5 * std::cos(two_pi * double(k) / double(p_frame_size)) + 0.5;
		}
		window_size = p_frame_size;
	}

	for (int i = 0; i < p_sample_count; i++) {
		input_fifo[fifo_pos] = p_input[i * p_stride];
		p_output[i * p_stride] = output_fifo[fifo_pos - latency];
		fifo_pos++;
		if (fifo_pos < p_frame_size) {
			continue;
		}
		fifo_pos = latency;

		// Analysis window (Hann) and forward transform.
		for (int k = 0; k < p_frame_size; k++) {
			fft_work[2 * k] = float(input_fifo[k] * window[k]);
			fft_work[2 * k + 1] = 0.0f;
		}
		daxFft(fft_work, p_frame_size, -1);

		// Each bin's true frequency from its phase advance since the last
		// frame.
		for (int k = 0; k <= half; k++) {
			double real = fft_work[2 * k];
			double imag = fft_work[2 * k + 1];
			double magn = 2.0 * std::sqrt(real * real + imag * imag);
			double phase = std::atan2(imag, real);

			double tmp = phase - last_phase[k];
			last_phase[k] = float(phase);
			tmp -= double(k) * expected;

			// Into -pi .. pi: an odd multiple moves one step away from zero.
			// A NaN that came in is no phase difference (and no conversion
			// of NaN to an integer).
			if (!std::isfinite(tmp)) {
				tmp = 0;
			}
			int qpd = int(std::fmod(tmp / M_PI, 1073741824.0));
			if (qpd >= 0) {
				qpd += qpd & 1;
			} else {
				qpd -= qpd & 1;
			}
			tmp -= M_PI * double(qpd);

			tmp = p_oversampling * tmp / two_pi;
			tmp = double(k) * freq_per_bin + tmp * freq_per_bin;

			analysis_magn[k] = float(magn);
			analysis_freq[k] = float(tmp);
		}

		for (int k = 0; k < p_frame_size; k++) {
			synthesis_magn[k] = 0;
			synthesis_freq[k] = 0;
		}
		// The target bin is compared while still a float: a huge or NaN
		// product would convert to an integer outside the arrays.
		for (int k = 0; k <= half; k++) {
			float target = float(k) * p_pitch_shift;
			if (target <= float(half)) {
				int index = int(target);
				synthesis_magn[index] += analysis_magn[k];
				float freq = analysis_freq[k] * p_pitch_shift;
				synthesis_freq[index] = std::isfinite(freq) ? freq : 0.0f;
			}
		}

		// Synthesis: back from frequencies to accumulated phases.
		for (int k = 0; k <= half; k++) {
			double magn = synthesis_magn[k];
			double tmp = synthesis_freq[k];
			tmp -= double(k) * freq_per_bin;
			tmp /= freq_per_bin;
			tmp = two_pi * tmp / p_oversampling;
			tmp += double(k) * expected;
			// Scales far past the hint can make a frequency or the summed
			// phase overflow; an infinite phase would silence the bin with
			// NaN for good, so it starts again from 0.
			float sum = phase_sum[k] + float(tmp);
			phase_sum[k] = std::isfinite(sum) ? sum : 0.0f;
			double phase = phase_sum[k];
			fft_work[2 * k] = float(magn * std::cos(phase));
			fft_work[2 * k + 1] = float(magn * std::sin(phase));
		}
		for (int k = p_frame_size + 2; k < 2 * p_frame_size; k++) {
			fft_work[k] = 0.0f;
		}
		daxFft(fft_work, p_frame_size, 1);

		// Windowed overlap-add.
		for (int k = 0; k < p_frame_size; k++) {
			output_accum[k] += float(2.0 * window[k] * fft_work[2 * k] / (half * p_oversampling));
		}
		for (int k = 0; k < step; k++) {
			output_fifo[k] = output_accum[k];
		}
		memmove(output_accum, output_accum + step, p_frame_size * sizeof(float));
		for (int k = 0; k < latency; k++) {
			input_fifo[k] = input_fifo[k + step];
		}
	}
}

DAXPitchShift::DAXPitchShift() {
	memset(input_fifo, 0, sizeof(input_fifo));
	memset(output_fifo, 0, sizeof(output_fifo));
	memset(fft_work, 0, sizeof(fft_work));
	memset(last_phase, 0, sizeof(last_phase));
	memset(phase_sum, 0, sizeof(phase_sum));
	memset(output_accum, 0, sizeof(output_accum));
	memset(analysis_freq, 0, sizeof(analysis_freq));
	memset(analysis_magn, 0, sizeof(analysis_magn));
}

void AudioEffectPitchShiftInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	if (p_frame_count <= 0) {
		return;
	}
	float sample_rate = AudioEffect::current_mix_rate();
	const float *in_l = reinterpret_cast<const float *>(p_src_frames);
	const float *in_r = in_l + 1;
	float *out_l = reinterpret_cast<float *>(p_dst_frames);
	float *out_r = out_l + 1;
	shifter_left.PitchShift(base->pitch_scale, p_frame_count, FRAME_SIZE, OVERSAMPLING, sample_rate, in_l, out_l, 2);
	shifter_right.PitchShift(base->pitch_scale, p_frame_count, FRAME_SIZE, OVERSAMPLING, sample_rate, in_r, out_r, 2);
}

// Its state is fixed in size: nothing to allocate beyond the instance.
uint64_t AudioEffectPitchShift::get_instance_bytes() const {
	return sizeof(AudioEffectPitchShiftInstance);
}

Ref<AudioEffectInstance> AudioEffectPitchShift::instance() {
	Ref<AudioEffectPitchShiftInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectPitchShift>(this);
	return fx;
}

void AudioEffectPitchShift::set_pitch_scale(float p_pitch_scale) {
	FAIL_IF(p_pitch_scale <= 0.0);
	FAIL_IF(!std::isfinite(p_pitch_scale));
	pitch_scale = p_pitch_scale;
}

float AudioEffectPitchShift::get_pitch_scale() const {
	return pitch_scale;
}

void AudioEffectPitchShift::_bind_methods() {
	ClassDB::bind_method("set_pitch_scale", &AudioEffectPitchShift::set_pitch_scale);
	ClassDB::bind_method("get_pitch_scale", &AudioEffectPitchShift::get_pitch_scale);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pitch_scale", PROPERTY_HINT_RANGE, "0.01,16,0.01"), "set_pitch_scale", "get_pitch_scale");
}
