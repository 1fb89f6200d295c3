#pragma once

#include "scene/2d/node_2d.h"
#include "scene/audio/audio_output_history.h"
#include "scene/audio/audio_playback_requests.h"
#include "servers/audio/audio_frame.h"

#include <atomic>

class AudioStream;
class AudioStreamPlayback;
class Viewport;
class World2D;

// Plays one stream at the node's place in the 2D world. Each viewport that
// listens to 2D audio hears it through one output: the gain falls with the
// distance to the centre of that viewport's screen and the balance follows
// the node's place across it. An overriding area around the node takes the
// sound to its own bus.
//
// The physics step (main thread) computes the outputs and publishes them
// through outputs_valid; the mix step (mixing thread) pulls one buffer from
// the playback and adds it to every output's bus, ramping each output from
// the gain it had in the step before. Requests from the main thread
// (AudioPlaybackRequests) are honoured by the mix step at buffer boundaries.
class AudioStreamPlayer2D : public Node2D {
	TDCLASS(AudioStreamPlayer2D, Node2D);
	TD_MOVED_IN_PARENT_HEED(AudioStreamPlayer2D, Object::MOVED_HEED_NONE);

public:
	enum {
		MAX_OUTPUTS = 8,
		MAX_INTERSECT_AREAS = 32,
		FADE_OUT_FRAMES = 128
	};

	struct Output {
		AudioFrame volume;
		int bus_index = 0;
		// Only compared, never followed, on the mixing thread.
		Viewport *viewport = nullptr;
	};

private:
	Output outputs[MAX_OUTPUTS];
	std::atomic<int> output_count{ 0 };
	std::atomic<bool> outputs_valid{ false };

	// Used by the mix step only (play resets the count while not playing).
	AudioOutputHistory<Output, MAX_OUTPUTS> last_outputs;

	AudioPlaybackRequests requests;
	std::atomic<float> volume_db{ 0 };
	bool autoplay = false;

	uint32_t area_mask = 1;
	float max_distance = 2000;
	float attenuation = 1;

	void _compute_outputs(const Ref<World2D> &p_world_2d);
	void _mix_audio();
	static void _mix_audios(void *p_self) { reinterpret_cast<AudioStreamPlayer2D *>(p_self)->_mix_audio(); }

	void _set_playing(bool p_enable) { p_enable ? play() : stop(); }
	bool _is_active() const { return requests.is_active(); }

	void _bus_layout_changed() {}

protected:
	void _validate_property(PropertyInfo &property) const override { AudioPlaybackRequests::hint_bus_options(property); }
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_stream(Ref<AudioStream> p_stream);
	Ref<AudioStream> get_stream() const;

	void set_volume_db(float p_volume);
	float get_volume_db() const;

	void set_pitch_scale(float p_pitch_scale) { requests.set_pitch_scale(p_pitch_scale); }
	float get_pitch_scale() const { return requests.get_pitch_scale(); }

	void play(float p_from_pos = 0.0);
	void seek(float p_seconds) { requests.seek(p_seconds); }
	void stop() { requests.stop(); }
	bool is_playing() const { return requests.is_playing(); }
	float get_playback_position() { return requests.get_playback_position(); }

	void set_bus(const StringName &p_bus) { requests.set_bus(p_bus); }
	StringName get_bus() const { return requests.get_bus(); }

	void set_autoplay(bool p_enable) { autoplay = p_enable; }
	bool is_autoplay_enabled() { return autoplay; }

	void set_max_distance(float p_pixels);
	float get_max_distance() const;

	void set_attenuation(float p_curve);
	float get_attenuation() const;

	void set_area_mask(uint32_t p_mask);
	uint32_t get_area_mask() const;

	void set_stream_paused(bool p_pause) { requests.set_paused(p_pause); }
	bool get_stream_paused() const { return requests.is_paused(); }

	Ref<AudioStreamPlayback> get_stream_playback();

	// The outputs of the last physics step, for inspection.
	int get_output_count() const { return output_count.load(std::memory_order_acquire); }
	Output get_output(int p_index) const;

	AudioStreamPlayer2D();
	~AudioStreamPlayer2D();
};
