#include "modules/stb_vorbis/audio_stream_playback_ogg_vorbis.h"

#include "core/error_macros.h"

#include <cmath>

AudioStreamPlaybackOGGVorbis::~AudioStreamPlaybackOGGVorbis() {
	decoder.close();
	AudioStreamOGGVorbis::FileData::release(file);
}

void AudioStreamPlaybackOGGVorbis::start(float p_from_pos) {
	active = true;
	seek(p_from_pos);
	loops = 0;
	_begin_resample();
}

void AudioStreamPlaybackOGGVorbis::stop() {
	active = false;
}

bool AudioStreamPlaybackOGGVorbis::is_playing() const {
	return active;
}

int AudioStreamPlaybackOGGVorbis::get_loop_count() const {
	return loops;
}

float AudioStreamPlaybackOGGVorbis::get_playback_position() const {
	return file ? float(frames_mixed) / file->sample_rate : 0;
}

void AudioStreamPlaybackOGGVorbis::seek(float p_time) {
	if (!active || !file) {
		return;
	}
	// A negative or non-finite time would wrap to a frame far past the end.
	if (!(p_time >= 0) || p_time >= file->seconds) {
		p_time = 0;
	}
	frames_mixed = uint32_t(int64_t(p_time * file->sample_rate));
	decoder.seek(frames_mixed);
}

float AudioStreamPlaybackOGGVorbis::get_stream_sampling_rate() {
	return file ? file->sample_rate : 1.0f;
}

void AudioStreamPlaybackOGGVorbis::_mix_internal(AudioFrame *p_buffer, int p_frames) {
	FAIL_IF(!active);
	int todo = p_frames;
	int start = 0;
	bool restarted = false;
	while (todo && active) {
		int mixed = decoder.read(p_buffer + start, todo);
		frames_mixed += uint32_t(mixed);
		todo -= mixed;
		start += mixed;
		if (todo == 0) {
			break;
		}
		// The file ended inside the block. A restart that yields nothing ends
		// it too, or a file without audio would spin the mixing thread.
		bool empty_restart = restarted && mixed == 0;
		if (vorbis_stream->has_loop() && !empty_restart) {
			seek(vorbis_stream->get_loop_offset());
			loops++;
			restarted = true;
			continue;
		}
		for (int i = start; i < p_frames; i++) {
			p_buffer[i] = AudioFrame();
		}
		active = false;
	}
}
