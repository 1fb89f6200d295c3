#pragma once

#include "core/resource.h"
#include "core/set.h"
#include "servers/audio/audio_frame.h"

#include <atomic>

class AudioStreamPlayback;

// A sound: sample data, a decoder, generated frames, the microphone. It makes
// independent playbacks and reports its name and length.
class AudioStream : public Resource {
	TDCLASS(AudioStream, Resource);
	TDSAVE_TYPE(AudioStream);

protected:
	static void _bind_methods();

public:
	virtual Ref<AudioStreamPlayback> instance_playback() = 0;
	virtual String get_stream_name() const = 0;
	// Seconds; 0 for a stream without a fixed length.
	virtual float get_length() const = 0;
};

// One playing instance of a stream. The player starts, stops and seeks it and
// pulls frames from it with mix on the mixing thread.
class AudioStreamPlayback : public Reference {
	TDCLASS(AudioStreamPlayback, Reference);

public:
	virtual void start(float p_from_pos = 0.0) = 0;
	virtual void stop() = 0;
	virtual bool is_playing() const = 0;
	virtual int get_loop_count() const = 0;
	virtual float get_playback_position() const = 0;
	virtual void seek(float p_time) = 0;
	// Writes exactly p_frames frames, advancing by p_rate_scale times the
	// stream's own rate.
	virtual void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) = 0;
};

// The base of playbacks whose source runs at its own rate: the subclass
// delivers blocks of 256 source frames, and mix brings them to the server's
// rate by four-point cubic interpolation (the source is two frames late).
class AudioStreamPlaybackResampled : public AudioStreamPlayback {
	TDCLASS(AudioStreamPlaybackResampled, AudioStreamPlayback);

public:
	enum {
		FP_BITS = 16,
		FP_LEN = (1 << FP_BITS),
		FP_MASK = FP_LEN - 1,
		INTERNAL_BUFFER_LEN = 256,
		CUBIC_INTERP_HISTORY = 4,
		// The fastest a source may be read: 16 blocks of 256 frames for one
		// output frame, a rate ratio of 4096.
		MAX_BLOCKS_PER_FRAME = 16
	};

private:
	AudioFrame internal_buffer[INTERNAL_BUFFER_LEN + CUBIC_INTERP_HISTORY];
	uint64_t mix_offset = 0;

protected:
	void _begin_resample();
	virtual void _mix_internal(AudioFrame *p_buffer, int p_frames) = 0;
	virtual float get_stream_sampling_rate() = 0;

public:
	void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) override;

	// The fixed-point step for a source rate, a rate scale and a target
	// rate; 0 for rates that are not positive, capped at
	// MAX_BLOCKS_PER_FRAME blocks.
	static uint64_t compute_increment(double p_source_rate, double p_rate_scale, double p_target_rate);
};

class AudioStreamPlaybackRandomPitch;

// Replays another stream at a pitch drawn anew at every start, between
// 1 / random_pitch and random_pitch.
class AudioStreamRandomPitch : public AudioStream {
	TDCLASS(AudioStreamRandomPitch, AudioStream);
	friend class AudioStreamPlaybackRandomPitch;

	Set<AudioStreamPlaybackRandomPitch *> playbacks;
	Ref<AudioStream> audio_stream;
	float random_pitch = 1.1;

	// Whether p_stream is this stream or wraps it, directly or through other
	// random-pitch streams.
	bool _holds(const AudioStream *p_stream) const;
	// A playback of the inner stream for a playback p_depth wrappers deep
	// (1 for the outermost); null without an inner stream, and past the
	// deepest chain played.
	Ref<AudioStreamPlayback> _instance_inner(int p_depth);

protected:
	static void _bind_methods();

public:
	// Wrappers that play one inside the next: a deeper chain is silent.
	static constexpr int MAX_CHAIN_DEPTH = 16;

	// Refused, with a report, for a stream that holds this one.
	void set_audio_stream(const Ref<AudioStream> &p_audio_stream);
	Ref<AudioStream> get_audio_stream() const;
	void set_random_pitch(float p_pitch);
	float get_random_pitch() const;

	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override;
	float get_length() const override;
};

class AudioStreamPlaybackRandomPitch : public AudioStreamPlayback {
	TDCLASS(AudioStreamPlaybackRandomPitch, AudioStreamPlayback);
	friend class AudioStreamRandomPitch;

	Ref<AudioStreamRandomPitch> random_pitch;
	Ref<AudioStreamPlayback> playback;
	Ref<AudioStreamPlayback> playing;
	float pitch_scale = 1;
	// Random-pitch wrappers from the outermost down to this playback's own.
	int depth = 1;

public:
	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override;
	int get_loop_count() const override;
	float get_playback_position() const override;
	void seek(float p_time) override;
	void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) override;

	// The factor drawn at the last start.
	float get_drawn_pitch() const { return pitch_scale; }

	~AudioStreamPlaybackRandomPitch();
};

// Plays what the driver captures.
class AudioStreamMicrophone : public AudioStream {
	TDCLASS(AudioStreamMicrophone, AudioStream);

public:
	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override { return "Microphone"; }
	float get_length() const override { return 0; }
};

class AudioStreamPlaybackMicrophone : public AudioStreamPlaybackResampled {
	TDCLASS(AudioStreamPlaybackMicrophone, AudioStreamPlaybackResampled);
	friend class AudioStreamMicrophone;

	// Started by the mix, read by the player's step on the main thread.
	std::atomic<bool> active{ false };
	unsigned int input_ofs = 0;
	Ref<AudioStreamMicrophone> microphone;

protected:
	void _mix_internal(AudioFrame *p_buffer, int p_frames) override;
	float get_stream_sampling_rate() override;

public:
	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override { return active; }
	int get_loop_count() const override { return 0; }
	float get_playback_position() const override { return 0; }
	void seek(float p_time) override {}

	~AudioStreamPlaybackMicrophone();
};
