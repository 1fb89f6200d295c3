// IMA-ADPCM nibbles from arbitrary bytes, mono or stereo, with and without a
// loop: the decoder keeps its state in range and never reads past the data.
#include "audio_fuzz_util.h"
#include "fuzz_target.h"

#include "scene/resources/audio_stream_sample.h"

#include <cstring>

static const int AUDIO_IMA_ADPCM_MIX_FRAMES = 2048;

TANDU_FUZZ_TARGET(audio_ima_adpcm) {
	if (size < 2) {
		return 0;
	}
	tandu_fuzz::ScopedFuzzAudio audio;
	Ref<AudioStreamSample> sample;
	sample.instance();
	sample->set_format(AudioStreamSample::FORMAT_IMA_ADPCM);
	sample->set_stereo(data[0] & 1);
	PoolVector<uint8_t> bytes;
	if (bytes.resize(size - 2) != OK) {
		return 0;
	}
	if (size > 2) {
		memcpy(bytes.write().ptr(), data + 2, size - 2);
	}
	sample->set_data(bytes);
	int frames = int(sample->get_length() * 44100 + 0.5f);
	if (data[0] & 2 && frames > 1) {
		sample->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
		sample->set_loop_begin(data[1] % frames);
		sample->set_loop_end(frames);
	}
	Ref<AudioStreamPlayback> playback = sample->instance_playback();
	static AudioFrame out[AUDIO_IMA_ADPCM_MIX_FRAMES];
	playback->start(0);
	playback->mix(out, (data[0] & 4) ? 1.5f : 1.0f, AUDIO_IMA_ADPCM_MIX_FRAMES);
	for (int i = 0; i < AUDIO_IMA_ADPCM_MIX_FRAMES; i++) {
		// Predictors are clamped to 16 bits.
		if (!(out[i].l >= -1.01f && out[i].l <= 1.01f)) {
			abort();
		}
	}
	return 0;
}
