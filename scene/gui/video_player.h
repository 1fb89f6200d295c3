#pragma once

#include "core/vector.h"
#include "scene/gui/control.h"
#include "servers/audio/audio_rb_resampler.h"

#include <atomic>

class ImageTexture;
class Texture;
class VideoStream;
class VideoStreamPlayback;

// Plays a video stream in a control: makes the stream's playback, advances it
// from the main thread by the monotonic clock, draws its frame texture and
// mixes its sound into a bus.
//
// Threads: the playback pushes decoded sound on the main thread (inside
// update) into the resampler's ring; the audio server's mix step pulls it on
// the mixing thread with the server lock held. The ring has one writer and
// one reader, each moving only its own index. The main thread takes the
// server lock to exchange the playback, to set up, clear or empty the ring
// and to change the bus; volume, bus index and whether to mix are atomics
// the mixing thread reads without it. The mixing thread never calls the
// playback itself.
class VideoPlayer : public Control {
	TDCLASS(VideoPlayer, Control);

public:
	// The source rates the ring is built for; outside them (or for a channel
	// count the resampler cannot read) the video plays without sound rather
	// than sizing a ring from a nonsense rate.
	static constexpr int MIN_SOUND_RATE = 8000;
	static constexpr int MAX_SOUND_RATE = 192000;
	// Mix steps skipped while waiting for the decoder before the resampler
	// fades out and pads what it has.
	static constexpr int STARVE_LIMIT = 2;

private:
	Ref<VideoStreamPlayback> playback;
	Ref<VideoStream> stream;
	Ref<ImageTexture> texture;

	AudioRBResampler resampler;
	Vector<AudioFrame> mix_buffer;
	int starve_count = 0;

	std::atomic<bool> paused{ false };
	// Whether the mix step takes sound: a stream and a playing playback, not
	// paused. Kept by the main thread after every call that can change it,
	// so the mixing thread never calls into the playback, which decodes on
	// the main thread meanwhile.
	std::atomic<bool> mixing{ false };
	void _update_mixing();
	bool autoplay = false;
	std::atomic<float> volume{ 1.0f };
	double last_audio_time = 0;
	// Set by play until the run's end is reported with "finished", once.
	bool run_unreported = false;
	void _report_finished();
	bool expand = true;
	bool loops = false;
	int buffering_ms = 500;
	int audio_track = 0;
	std::atomic<int> bus_index{ 0 };
	StringName bus;

	void _mix_audio();
	static void _mix_audios(void *p_self) { reinterpret_cast<VideoPlayer *>(p_self)->_mix_audio(); }
	static int _audio_mix_callback(void *p_udata, const float *p_data, int p_frames);

protected:
	void _notification(int p_what);
	void _validate_property(PropertyInfo &property) const override;
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_stream(const Ref<VideoStream> &p_stream);
	Ref<VideoStream> get_stream() const;

	void play();
	void stop();
	bool is_playing() const;

	void set_paused(bool p_paused);
	bool is_paused() const;

	void set_volume(float p_vol);
	float get_volume() const;
	void set_volume_db(float p_db);
	float get_volume_db() const;

	String get_stream_name() const;
	float get_stream_position() const;
	void set_stream_position(float p_position);

	void set_autoplay(bool p_enable);
	bool has_autoplay() const;

	void set_audio_track(int p_track);
	int get_audio_track() const;

	void set_expand(bool p_expand);
	bool has_expand() const;

	Ref<Texture> get_video_texture() const;

	void set_buffering_msec(int p_msec);
	int get_buffering_msec() const;

	void set_bus(const StringName &p_bus);
	StringName get_bus() const;

	// Frames the ring holds and can hold (a power of two), for tests and
	// diagnostics; 0 when the video plays without sound.
	int get_ring_capacity() const;

	VideoPlayer();
	~VideoPlayer();
};
