#pragma once

#include "core/math/vector2.h"
#include "core/pool_vector.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

// A stream whose frames a script pushes at run time; its playback plays
// them through the resampler.
class AudioStreamGenerator : public AudioStream {
	TDCLASS(AudioStreamGenerator, AudioStream);

	float mix_rate = 44100;
	float buffer_len = 0.5;

protected:
	static void _bind_methods();

public:
	void set_mix_rate(float p_mix_rate);
	float get_mix_rate() const;
	void set_buffer_length(float p_seconds);
	float get_buffer_length() const;

	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override { return "UserFeed"; }
	float get_length() const override { return 0; }
};

// The ring between one producer (push_*) and the mixing thread
// (_mix_internal): each side moves only its own index, so no lock.
class AudioStreamGeneratorPlayback : public AudioStreamPlaybackResampled {
	TDCLASS(AudioStreamGeneratorPlayback, AudioStreamPlaybackResampled);
	friend class AudioStreamGenerator;

	// The largest ring a playback gets (10 s at 192 kHz fit, the settings'
	// range); a larger rate times length is held to it rather than
	// allocating gigabytes.
	enum {
		MAX_RING_BITS = 21
	};

	Vector<AudioFrame> ring;
	uint32_t ring_mask = 0;
	std::atomic<uint32_t> read_pos{ 0 };
	std::atomic<uint32_t> write_pos{ 0 };

	std::atomic<int> skips{ 0 };
	std::atomic<bool> active{ false };
	std::atomic<float> mixed{ 0 };
	// Held, so the stream outlives every playback it made.
	Ref<AudioStreamGenerator> generator;

	int _space_left() const;
	int _frames_waiting() const;

protected:
	void _mix_internal(AudioFrame *p_buffer, int p_frames) override;
	float get_stream_sampling_rate() override;

	static void _bind_methods();

public:
	bool push_frame(const Vector2 &p_frame);
	bool can_push_buffer(int p_frames) const;
	bool push_buffer(const PoolVector2Array &p_frames);
	int get_frames_available() const;
	int get_skips() const;
	void clear_buffer();

	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override;
	int get_loop_count() const override { return 0; }
	float get_playback_position() const override;
	void seek(float p_time) override {}
};
