#pragma once

#include "core/pool_vector.h"
#include "scene/resources/video_stream.h"

class FileAccess;
class ImageTexture;

// Plays one Ogg file: the first Theora stream for pictures, the Vorbis stream
// of the chosen track for sound. Pages are read 4 KiB at a time and only as
// far as the sound or the next due frame needs; the frame that is due is
// converted to RGBA and uploaded to the playback's texture.
class VideoStreamPlaybackTheora : public VideoStreamPlayback {
	TDCLASS(VideoStreamPlaybackTheora, VideoStreamPlayback);

	// The libogg, libtheora and libvorbis states, kept out of this header.
	struct Codec;

	PoolVector<uint8_t> frame_buffer;
	FileAccess *file_access = nullptr;
	String file_path;
	// 64-bit: at 192 kHz a 32-bit count ends after three hours.
	int64_t audio_frames_sent = 0;
	int width = 0; // The frame image's size in pixels.
	int height = 0;
	bool video_ended = false;
	bool audio_ended = false;
	Codec *codec = nullptr;
	int pixel_format = 0;
	double frame_time = 0;
	// Time of the newest picture read from the file (its page's granule): how
	// far ahead of the frame shown the file has been read.
	double queued_video_time = 0;
	int video_headers = 0;
	int audio_headers = 0;
	int postprocess_level = 0;
	bool playing = false;
	double time = 0;
	double delay_compensation = 0;
	Ref<ImageTexture> texture;
	AudioMixCallback mix_callback = nullptr;
	void *mix_user_data = nullptr;
	bool paused = false;
	int audio_track = 0;

	int buffer_data();
	void queue_page();
	// Reads the next chunk and queues every page it completes; false when
	// the file gave nothing and no page came.
	bool read_pages();
	bool hand_on_sound(float **p_pcm, int p_pending);
	void update_sound_only();
	void video_write();
	double get_time() const;
	bool open_headers(void **r_setup);

public:
	VideoStreamPlaybackTheora();
	~VideoStreamPlaybackTheora();

	// Opens the file and reads its headers; the playback must be closed.
	void set_file(const String &p_file);
	void clear();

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

	virtual String get_stream_name() const;
	virtual int get_loop_count() const;
};
