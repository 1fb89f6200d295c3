#include "servers/audio/effects/audio_effect_distortion.h"

#include "core/class_db.h"

#include <cmath>

// Gains in dB are held inside this, so the shaped band stays a finite float.
static const float DISTORTION_DB_LIMIT = 200.0f;

// The overdrive curve (e^y - e^(-y (1 + e^(-0.75 sqrt|y|)))) / (e^y + e^-y),
// divided through by the larger exponential so no term overflows: it tends
// to 1 above and to -1 below, with a dip to about -2.6 on the way.
static float overdrive(float p_a) {
	double y = 0.686306 * p_a;
	double e = std::exp(-0.75 * std::sqrt(std::fabs(y)));
	if (y >= 0) {
		return float((1.0 - std::exp(-y * (2.0 + e))) / (1.0 + std::exp(-2.0 * y)));
	}
	double u = -y;
	return float((std::exp(-2.0 * u) - std::exp(u * e)) / (std::exp(-2.0 * u) + 1.0));
}

void AudioEffectDistortionInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const float *src = reinterpret_cast<const float *>(p_src_frames);
	float *dst = reinterpret_cast<float *>(p_dst_frames);

	// A corner below 0 Hz makes the band split's pole leave the unit circle.
	float keep_hf = AudioEffect::clamped(base->keep_hf_hz, 0.0f, 1e9f, 16000.0f);
	float lofi_mult_c = float(std::exp(-2.0 * M_PI * keep_hf / AudioEffect::current_mix_rate()));
	float lpf_c = lofi_mult_c;
	float lpf_ic = 1.0f - lpf_c;

	float pre_gain = float(AudioEffect::db_to_gain(AudioEffect::clamped(base->pre_gain, -DISTORTION_DB_LIMIT, DISTORTION_DB_LIMIT, 0.0f)));
	float post_gain = float(AudioEffect::db_to_gain(AudioEffect::clamped(base->post_gain, -DISTORTION_DB_LIMIT, DISTORTION_DB_LIMIT, 0.0f)));
	// The shapers are written for a drive of 0 to 1; 1.00001 would divide by
	// zero.
	float drive = AudioEffect::clamped(base->drive, 0.0f, 1.0f, 0.0f);
	float atan_mult = float(std::pow(10.0, double(drive) * drive * 3.0) - 0.999);
	float atan_div = 1.0f / float(std::atan(atan_mult) * (1.0 + drive * 8.0));
	float lofi_mult = std::pow(2.0f, 2.0f + (1.0f - drive) * 14.0f);
	float lofi_div = 1.0f / lofi_mult;
	float k = 2.0f * drive / (1.00001f - drive);
	float clip_exp = 1.0001f - drive;

	if (p_frame_count <= 0) {
		return;
	}

	for (int i = 0; i < p_frame_count * 2; i++) {
		float lofi_in = src[i];
		float lp = lpf_ic * lofi_in + lpf_c * h[i & 1];
		float a;
		// Tiny values end in exact zeros; a non-finite one (a NaN that came
		// in) must not stay in the filter for good.
		if (!std::isfinite(lp) || AudioEffect::flushed(lp) == 0.0f) {
			lp = 0;
			a = 0;
		} else {
			a = lp * pre_gain;
		}
		h[i & 1] = lp;
		float hp = lofi_in - lp;

		switch (base->mode) {
			case AudioEffectDistortion::MODE_CLIP: {
				// Mirrored for negative values: a fractional power of a
				// negative base has no real value.
				float m = std::pow(std::fabs(a), clip_exp);
				if (!(m <= 1.0f)) {
					m = 1.0f;
				}
				a = a < 0 ? -m : m;
			} break;
			case AudioEffectDistortion::MODE_ATAN: {
				a = std::atan(a * atan_mult) * atan_div;
			} break;
			case AudioEffectDistortion::MODE_LOFI: {
				a = std::floor(a * lofi_mult + 0.5f) * lofi_div;
			} break;
			case AudioEffectDistortion::MODE_OVERDRIVE: {
				a = overdrive(a);
			} break;
			case AudioEffectDistortion::MODE_WAVESHAPE: {
				a = (1.0f + k) * a / (1.0f + k * std::fabs(a));
			} break;
		}

		dst[i] = hp + a * post_gain;
	}
}

// Its state is fixed in size: nothing to allocate beyond the instance.
uint64_t AudioEffectDistortion::get_instance_bytes() const {
	return sizeof(AudioEffectDistortionInstance);
}

Ref<AudioEffectInstance> AudioEffectDistortion::instance() {
	Ref<AudioEffectDistortionInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectDistortion>(this);
	return fx;
}

void AudioEffectDistortion::set_mode(Mode p_mode) {
	mode = p_mode;
}

AudioEffectDistortion::Mode AudioEffectDistortion::get_mode() const {
	return mode;
}

void AudioEffectDistortion::set_pre_gain(float p_pre_gain) {
	pre_gain = p_pre_gain;
}

float AudioEffectDistortion::get_pre_gain() const {
	return pre_gain;
}

void AudioEffectDistortion::set_keep_hf_hz(float p_keep_hf_hz) {
	keep_hf_hz = p_keep_hf_hz;
}

float AudioEffectDistortion::get_keep_hf_hz() const {
	return keep_hf_hz;
}

void AudioEffectDistortion::set_drive(float p_drive) {
	drive = p_drive;
}

float AudioEffectDistortion::get_drive() const {
	return drive;
}

void AudioEffectDistortion::set_post_gain(float p_post_gain) {
	post_gain = p_post_gain;
}

float AudioEffectDistortion::get_post_gain() const {
	return post_gain;
}

void AudioEffectDistortion::_bind_methods() {
	ClassDB::bind_method("set_mode", &AudioEffectDistortion::set_mode);
	ClassDB::bind_method("get_mode", &AudioEffectDistortion::get_mode);
	ClassDB::bind_method("set_pre_gain", &AudioEffectDistortion::set_pre_gain);
	ClassDB::bind_method("get_pre_gain", &AudioEffectDistortion::get_pre_gain);
	ClassDB::bind_method("set_keep_hf_hz", &AudioEffectDistortion::set_keep_hf_hz);
	ClassDB::bind_method("get_keep_hf_hz", &AudioEffectDistortion::get_keep_hf_hz);
	ClassDB::bind_method("set_drive", &AudioEffectDistortion::set_drive);
	ClassDB::bind_method("get_drive", &AudioEffectDistortion::get_drive);
	ClassDB::bind_method("set_post_gain", &AudioEffectDistortion::set_post_gain);
	ClassDB::bind_method("get_post_gain", &AudioEffectDistortion::get_post_gain);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Clip,ATan,LoFi,Overdrive,WaveShape"), "set_mode", "get_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pre_gain", PROPERTY_HINT_RANGE, "-60,60,0.01"), "set_pre_gain", "get_pre_gain");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "keep_hf_hz", PROPERTY_HINT_RANGE, "1,20000,1"), "set_keep_hf_hz", "get_keep_hf_hz");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "drive", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drive", "get_drive");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "post_gain", PROPERTY_HINT_RANGE, "-80,24,0.01"), "set_post_gain", "get_post_gain");

	BIND_ENUM_CONSTANT(MODE_CLIP);
	BIND_ENUM_CONSTANT(MODE_ATAN);
	BIND_ENUM_CONSTANT(MODE_LOFI);
	BIND_ENUM_CONSTANT(MODE_OVERDRIVE);
	BIND_ENUM_CONSTANT(MODE_WAVESHAPE);
}
