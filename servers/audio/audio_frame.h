#pragma once

// One stereo sample; every audio buffer of the mixer is an array of them.
struct AudioFrame {
	float l = 0;
	float r = 0;

	AudioFrame() {}
	AudioFrame(float p_l, float p_r) :
			l(p_l), r(p_r) {}

	AudioFrame operator+(const AudioFrame &p_other) const { return AudioFrame(l + p_other.l, r + p_other.r); }
	AudioFrame operator-(const AudioFrame &p_other) const { return AudioFrame(l - p_other.l, r - p_other.r); }
	AudioFrame operator*(float p_gain) const { return AudioFrame(l * p_gain, r * p_gain); }
	// Side by side: left by left, right by right.
	AudioFrame operator*(const AudioFrame &p_gain) const { return AudioFrame(l * p_gain.l, r * p_gain.r); }
	AudioFrame operator/(float p_divisor) const { return AudioFrame(l / p_divisor, r / p_divisor); }
	AudioFrame &operator+=(const AudioFrame &p_other) {
		l += p_other.l;
		r += p_other.r;
		return *this;
	}
	AudioFrame &operator*=(float p_gain) {
		l *= p_gain;
		r *= p_gain;
		return *this;
	}
};
