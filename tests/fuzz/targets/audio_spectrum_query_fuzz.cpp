// Spectrum queries from arbitrary bytes: sizes, lengths and taps, blocks
// through the analyser, then queries at clocks before, at and far after the
// last capture, with any frequencies and modes. A query always returns at
// once with finite magnitudes and reads only inside the ring.
#include "audio_fuzz_util.h"
#include "fuzz_target.h"

#include "servers/audio/effects/audio_effect_spectrum_analyzer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

static const int SPECTRUM_QUERY_BLOCK = 1024;

TANDU_FUZZ_TARGET(audio_spectrum_query) {
	if (size < 10) {
		return 0;
	}
	tandu_fuzz::ScopedFuzzAudio audio;
	Ref<AudioEffectSpectrumAnalyzer> analyzer;
	analyzer.instance();
	float length;
	float tap;
	memcpy(&length, data + 1, 4);
	memcpy(&tap, data + 5, 4);
	analyzer->set_fft_size(AudioEffectSpectrumAnalyzer::FFT_Size(int8_t(data[0]) % 7));
	analyzer->set_buffer_length(length);
	analyzer->set_tap_back_pos(tap);
	Ref<AudioEffectSpectrumAnalyzerInstance> fx = analyzer->instance();

	static AudioFrame src[SPECTRUM_QUERY_BLOCK];
	static AudioFrame dst[SPECTRUM_QUERY_BLOCK];
	int blocks = data[9] % 12;
	for (int b = 0; b < blocks; b++) {
		for (int i = 0; i < SPECTRUM_QUERY_BLOCK; i++) {
			uint8_t v = data[(b * 7 + i) % size];
			src[i] = AudioFrame(int8_t(v) / 128.0f, int8_t(v * 3) / 128.0f);
		}
		fx->process(src, dst, SPECTRUM_QUERY_BLOCK);
	}

	uint64_t last = fx->get_last_capture_time();
	for (size_t at = 10; at + 17 <= size; at += 17) {
		int64_t offset;
		float begin;
		float end;
		memcpy(&offset, data + at, 8);
		memcpy(&begin, data + at + 8, 4);
		memcpy(&end, data + at + 12, 4);
		uint64_t now = last + uint64_t(offset);
		AudioEffectSpectrumAnalyzerInstance::MagnitudeMode mode = AudioEffectSpectrumAnalyzerInstance::MagnitudeMode(data[at + 16] & 1);
		Vector2 m = fx->magnitude_at_time(now, begin, end, mode);
		if (!std::isfinite(m.x) || !std::isfinite(m.y) || m.x < 0 || m.y < 0) {
			abort();
		}
	}
	return 0;
}
