// A sample stream's fields (format, loop mode and points, rate, stereo) and
// data from arbitrary bytes, then playback from a position with a rate scale:
// every read must stay inside the data block.
#include "audio_fuzz_util.h"
#include "fuzz_target.h"

#include "scene/resources/audio_stream_sample.h"

#include <cstring>

// Enough frames for loops to wrap many times over a short sample.
static const int MIX_FRAMES = 4096;
// Header bytes: format, loop mode, stereo, begin (2), end (2), rate (3),
// rate scale (1), start position (1).
static const size_t HEADER = 12;

TANDU_FUZZ_TARGET(audio_sample) {
	if (size < HEADER) {
		return 0;
	}
	tandu_fuzz::ScopedFuzzAudio audio;
	Ref<AudioStreamSample> sample;
	sample.instance();
	// Out-of-range enumerations on purpose: the mixer must stay silent.
	sample->set_format(AudioStreamSample::Format(data[0] % 5));
	sample->set_loop_mode(AudioStreamSample::LoopMode(data[1] % 6));
	sample->set_stereo(data[2] & 1);
	sample->set_loop_begin(int16_t(data[3] | (data[4] << 8)));
	sample->set_loop_end(int16_t(data[5] | (data[6] << 8)));
	sample->set_mix_rate(int32_t(data[7] | (data[8] << 8) | (data[9] << 16)) - 0x10000);
	PoolVector<uint8_t> bytes;
	if (bytes.resize(size - HEADER) != OK) {
		return 0;
	}
	if (size > HEADER) {
		memcpy(bytes.write().ptr(), data + HEADER, size - HEADER);
	}
	sample->set_data(bytes);

	Ref<AudioStreamPlayback> playback = sample->instance_playback();
	static AudioFrame out[MIX_FRAMES];
	const float rate_scales[] = { 1, 0.5f, 2, 0.001f, 300, -1, 0 };
	float rate_scale = rate_scales[data[10] % (sizeof(rate_scales) / sizeof(rate_scales[0]))];
	playback->start(float(data[11]) / 64.0f - 1.0f);
	playback->mix(out, rate_scale, MIX_FRAMES);
	for (int i = 0; i < MIX_FRAMES; i++) {
		// 8- and 16-bit values scaled by 1/32767 stay within about +-1.
		if (!(out[i].l >= -1.01f && out[i].l <= 1.01f && out[i].r >= -1.01f && out[i].r <= 1.01f)) {
			abort();
		}
	}
	playback->seek(float(data[11]) / 32.0f);
	playback->mix(out, rate_scale, MIX_FRAMES);
	return 0;
}
