// Rates and rate scales from arbitrary bytes through the resampled playback
// (a generator fed with frames from the input) and the resampler's step:
// zero, negative, NaN and huge rates give silence or a held frame, never a
// wild read.
#include "audio_fuzz_util.h"
#include "fuzz_target.h"

#include "core/math/vector2.h"
#include "servers/audio/effects/audio_stream_generator.h"

#include <cstring>

static const int AUDIO_RATES_MIX_FRAMES = 1024;

static float read_float(const uint8_t *p_data) {
	float f;
	memcpy(&f, p_data, sizeof(f));
	return f;
}

TANDU_FUZZ_TARGET(audio_rates) {
	if (size < 12) {
		return 0;
	}
	tandu_fuzz::ScopedFuzzAudio audio;
	Ref<AudioStreamGenerator> generator;
	generator.instance();
	generator->set_mix_rate(read_float(data));
	generator->set_buffer_length(read_float(data + 4));
	float rate_scale = read_float(data + 8);

	Ref<AudioStreamGeneratorPlayback> playback = generator->instance_playback();
	for (size_t i = 12; i + 2 <= size; i += 2) {
		playback->push_frame(Vector2(int8_t(data[i]) / 128.0f, int8_t(data[i + 1]) / 128.0f));
	}
	if (playback->get_frames_available() < 0) {
		abort();
	}
	playback->start(0);
	static AudioFrame out[AUDIO_RATES_MIX_FRAMES];
	playback->mix(out, rate_scale, AUDIO_RATES_MIX_FRAMES);
	AudioStreamPlaybackResampled::compute_increment(read_float(data), rate_scale, read_float(data + 4));
	playback->stop();
	playback->clear_buffer();
	return 0;
}
