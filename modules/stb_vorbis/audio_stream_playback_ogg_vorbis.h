#pragma once

#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "modules/stb_vorbis/ogg_vorbis_decoder.h"

#include <atomic>

// One playing instance of an Ogg Vorbis stream, with its own decoder over the
// file it was made from. Started, stopped and mixed by its player on the
// mixing thread, one call at a time.
class AudioStreamPlaybackOGGVorbis : public AudioStreamPlaybackResampled {
	TDCLASS(AudioStreamPlaybackOGGVorbis, AudioStreamPlaybackResampled);
	friend class AudioStreamOGGVorbis;

	OggVorbisDecoder decoder;
	OggVorbisDecoder *ogg_stream = nullptr; // The decoder, once it opened the file.
	AudioStreamOGGVorbis::FileData *file = nullptr;
	uint32_t frames_mixed = 0;
	// Ended by the mix, read by the player's step on the main thread.
	std::atomic<bool> active{ false };
	int loops = 0;
	Ref<AudioStreamOGGVorbis> vorbis_stream;

protected:
	void _mix_internal(AudioFrame *p_buffer, int p_frames) override;
	float get_stream_sampling_rate() override;

public:
	~AudioStreamPlaybackOGGVorbis();

	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override;
	int get_loop_count() const override;
	float get_playback_position() const override;
	void seek(float p_time) override;
};
