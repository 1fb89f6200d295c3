#pragma once

#include "core/pool_vector.h"
#include "scene/resources/video_stream.h"

class ImageTexture;
class OpusVorbisDecoder;
class VPXDecoder;
class WebMDemuxer;
class WebMFrame;

// Plays one WebM file: VP8 or VP9 pictures and the chosen Vorbis or Opus
// track. Each update reads packets only as far as the sound and the next due
// picture need, decodes every queued picture (the decoder must see them all)
// and converts only the one that is due into the texture.
class VideoStreamPlaybackWebm : public VideoStreamPlayback {
	TDCLASS(VideoStreamPlaybackWebm, VideoStreamPlayback);

	String file_name;
	int audio_track = 0;

	WebMDemuxer *webm = nullptr;
	VPXDecoder *video = nullptr;
	OpusVorbisDecoder *audio = nullptr;

	// Frames read ahead, oldest first; slots past the queue hold spare frames.
	WebMFrame **video_frames = nullptr;
	int video_frames_capacity = 0;
	int video_frames_pos = 0;
	WebMFrame *audio_frame = nullptr;

	int num_decoded_samples = 0;
	int samples_offset = -1; // The first decoded sample frame not yet taken; -1 when none.
	AudioMixCallback mix_callback = nullptr;
	void *mix_udata = nullptr;

	bool playing = false;
	bool paused = false;
	double delay_compensation = 0;
	double time = 0;
	double video_pos = 0;

	PoolVector<uint8_t> frame_data;
	Ref<ImageTexture> texture;
	float *pcm = nullptr;

	void delete_pointers();
	double threshold() const;
	bool has_enough_video_frames() const;
	bool should_process(WebMFrame &p_video_frame) const;
	bool show_frame();
	int offer_sound(const float *p_samples, int p_frames);

public:
	VideoStreamPlaybackWebm();
	~VideoStreamPlaybackWebm();

	bool open_file(const String &p_file);

	void stop() override;
	void play() override;
	bool is_playing() const override;
	void set_paused(bool p_paused) override;
	bool is_paused() const override;
	void set_loop(bool p_enable) override;
	bool has_loop() const override;
	float get_length() const override;
	float get_playback_position() const override;
	void seek(float p_time) override;
	void set_audio_track(int p_idx) override;
	Ref<Texture> get_texture() const override;
	void update(float p_delta) override;
	void set_mix_callback(AudioMixCallback p_callback, void *p_userdata) override;
	int get_channels() const override;
	int get_mix_rate() const override;
};
