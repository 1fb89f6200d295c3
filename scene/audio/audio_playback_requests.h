#pragma once

#include "core/reference.h"
#include "core/string_name.h"
#include "core/vector.h"
#include "servers/audio/audio_frame.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

// What the three stream players share: the stream and its playback, the
// buffer the mix pulls into, the bus, and the requests the main thread leaves
// for the mix.
//
// Threads: each request is one word, written by the main thread in the order
// the mix relies on (release) and read by the mix step (acquire), so neither
// side waits for the other; the mix honours them at a buffer boundary. The
// stream, its playback, the buffer and the bus name change only under the
// audio server's lock, which the mix holds while it runs. Methods are marked
// with the thread that calls them.
//
// Two hand-overs of a play request: the plain player's mix starts the sound
// itself (play_now); the positional players wait for the physics step that
// computes their outputs (play_after_step, then take_play_request).
class AudioPlaybackRequests {
	Ref<AudioStreamPlayback> stream_playback;
	Ref<AudioStream> stream;
	Vector<AudioFrame> mix_buffer;

	std::atomic<float> setseek{ -1.0f };
	std::atomic<float> setplay{ -1.0f };
	std::atomic<bool> active{ false };
	std::atomic<bool> stream_paused{ false };
	std::atomic<bool> stream_paused_fade_in{ false };
	std::atomic<bool> stream_paused_fade_out{ false };
	std::atomic<bool> stream_stop{ false };
	// Set by the mix when it honoured a stop: the main thread ends processing
	// without emitting "finished".
	std::atomic<bool> stopped_by_mix{ false };
	std::atomic<float> pitch_scale{ 1 };
	StringName bus;

public:
	// Main thread.
	void set_stream(Ref<AudioStream> p_stream);
	Ref<AudioStream> get_stream() const { return stream; }
	Ref<AudioStreamPlayback> get_stream_playback() const { return stream_playback; }

	// Both return false (and do nothing) without a playback.
	bool play_now(float p_from_pos);
	bool play_after_step(float p_from_pos);
	void seek(float p_seconds);
	void stop();
	bool is_playing() const;
	float get_playback_position();

	void set_paused(bool p_pause);
	bool is_paused() const { return stream_paused.load(std::memory_order_acquire); }
	// The tree paused the node (it can no longer process) or let it go on.
	void pause_with_tree();
	void resume_with_tree();

	void set_pitch_scale(float p_pitch_scale);
	float get_pitch_scale() const { return pitch_scale.load(std::memory_order_relaxed); }

	void set_bus(const StringName &p_bus);
	// The bus, or "Master" where no bus has its name any more.
	StringName get_bus() const;
	// The name as set, which may name no bus; the mix looks it up each step.
	const StringName &get_bus_name() const { return bus; }
	// Fills the "bus" property's hint with the names of the server's buses.
	static void hint_bus_options(PropertyInfo &r_property);
	// The loaders' check of a "bus" that names no bus of the layout: the
	// player then plays on "Master" (Resource::add_named_value_check).
	static String describe_unknown_bus(const Object *p_object, const StringName &p_property, const Variant &p_value);

	// The loudest level a player mixes at: the top of the players' volume
	// range. Louder only clips, and a script's absurd level (a few hundred
	// dB) would overflow the bus to inf.
	static constexpr float MAX_VOLUME_DB = 24.0f;
	// The linear gain a level in dB mixes at: capped at MAX_VOLUME_DB, and
	// NaN is silence. The level as set is kept; only the gain is bounded.
	static float volume_gain(float p_db);
	// A gain made of several factors (reverb amounts, uniformity), bounded
	// the same way: NaN is silence, the size at most that of MAX_VOLUME_DB.
	static float bound_gain(float p_gain);

	// Main thread, at a step.
	bool is_active() const { return active.load(std::memory_order_acquire); }
	// True once after the mix honoured a stop.
	bool take_stopped_by_mix() { return stopped_by_mix.exchange(false, std::memory_order_acq_rel); }
	// The plain player: true when the sound ran out with no seek waiting (or
	// the mix ended it); it is then marked inactive.
	bool take_end();
	// The positional players: a play request becomes a seek the next mix
	// starts from.
	void take_play_request();

	// Mix thread.
	// Whether this step mixes at all: the playback is active and no pause
	// holds it silent. r_fade_out: the step fades out (a pause or a stop).
	bool begin_mix(bool &r_fade_out) const;
	bool is_fading_in() const { return stream_paused_fade_in.load(std::memory_order_acquire); }
	bool has_seek_request() const { return setseek.load(std::memory_order_acquire) >= 0.0f; }
	// Starts the playback at the position asked for; true when there was one.
	bool start_seek_request();
	AudioStreamPlayback *playback() { return stream_playback.ptr(); }
	AudioFrame *get_mix_buffer() { return mix_buffer.ptrw(); }
	int get_mix_buffer_size() const { return mix_buffer.size(); }
	// The plain player, after its fade-out buffer: the fade is done and a
	// stop request is carried out.
	void end_fade_out();
	// The positional players, after a buffer: a sound that ran out or was
	// stopped goes inactive.
	void end_positional_step();
	void clear_fades();

	AudioPlaybackRequests() = default;
	~AudioPlaybackRequests();
	AudioPlaybackRequests(const AudioPlaybackRequests &) = delete;
	AudioPlaybackRequests &operator=(const AudioPlaybackRequests &) = delete;
};
