#pragma once

#include "core/list.h"
#include "core/project_settings.h"
#include "servers/audio/audio_effect.h"
#include "support/audio_test_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace effect_test {

// An audio server on the manual driver at 44.1 kHz, so effects read the rate
// they are written for; project settings come and go with it when none exist.
class EffectTest : public ::testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	ManualAudioServer *audio = nullptr;

	void SetUp() override {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		audio = new ManualAudioServer;
	}
	void TearDown() override {
		delete audio;
		if (settings) {
			memdelete(settings);
		}
	}
};

// Runs p_fx over p_in in blocks of p_block frames and returns the output.
inline std::vector<AudioFrame> run(Ref<AudioEffectInstance> p_fx, const std::vector<AudioFrame> &p_in, int p_block = 1024) {
	std::vector<AudioFrame> out(p_in.size());
	for (size_t at = 0; at < p_in.size(); at += p_block) {
		int n = int(std::min<size_t>(p_block, p_in.size() - at));
		p_fx->process(p_in.data() + at, out.data() + at, n);
	}
	return out;
}

// Uniform white noise of amplitude p_amp, the same for the same seed.
inline std::vector<AudioFrame> noise(int p_frames, float p_amp, uint32_t p_seed = 12345) {
	std::vector<AudioFrame> v(p_frames);
	uint32_t seed = p_seed;
	for (AudioFrame &f : v) {
		seed = seed * 1664525u + 1013904223u;
		f.l = float(int32_t(seed) / 2147483648.0) * p_amp;
		seed = seed * 1664525u + 1013904223u;
		f.r = float(int32_t(seed) / 2147483648.0) * p_amp;
	}
	return v;
}

inline std::vector<AudioFrame> sine(int p_frames, double p_hz, double p_amp = 1.0, double p_rate = 44100.0) {
	std::vector<AudioFrame> v(p_frames);
	for (int i = 0; i < p_frames; i++) {
		float s = float(p_amp * std::sin(2.0 * M_PI * p_hz * i / p_rate));
		v[i] = AudioFrame(s, s);
	}
	return v;
}

// |X(f)| / (n / 2) of the samples [p_from, p_from + p_n) of one channel: the
// amplitude of a sine at f (a single-bin Goertzel).
inline double amplitude_at(const std::vector<AudioFrame> &p_v, bool p_right, int p_from, int p_n, double p_hz, double p_rate = 44100.0) {
	double w = 2.0 * M_PI * p_hz / p_rate;
	double coeff = 2.0 * std::cos(w);
	double s1 = 0, s2 = 0;
	for (int i = 0; i < p_n; i++) {
		double x = p_right ? p_v[p_from + i].r : p_v[p_from + i].l;
		double s0 = x + coeff * s1 - s2;
		s2 = s1;
		s1 = s0;
	}
	double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
	return std::sqrt(std::max(0.0, power)) / (p_n / 2.0);
}

// The object's listed properties in order, as an editor or a saver sees them.
inline std::vector<PropertyInfo> properties_of(const Object *p_obj) {
	List<PropertyInfo> list;
	p_obj->get_property_list(&list);
	std::vector<PropertyInfo> out;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

// The listed property named p_name; false when there is none.
inline bool find_property(const Object *p_obj, const String &p_name, PropertyInfo *r_info) {
	for (const PropertyInfo &p : properties_of(p_obj)) {
		if (p.name == p_name) {
			*r_info = p;
			return true;
		}
	}
	return false;
}

inline bool all_finite(const std::vector<AudioFrame> &p_v) {
	for (const AudioFrame &f : p_v) {
		if (!std::isfinite(f.l) || !std::isfinite(f.r)) {
			return false;
		}
	}
	return true;
}

} // namespace effect_test
