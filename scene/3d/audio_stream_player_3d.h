#pragma once

#include "scene/3d/spatial.h"
#include "scene/audio/audio_output_history.h"
#include "scene/audio/audio_playback_requests.h"
#include "servers/audio/audio_filter_sw.h"
#include "servers/audio/audio_frame.h"

#include <atomic>

class AudioStream;
class AudioStreamPlayback;
class Camera;
class SpatialVelocityTracker;
class Viewport;

// Plays one stream from the node's place in the 3D world. The current camera
// (or listener) of every viewport that listens to 3D audio hears it through
// one output: the gain falls with distance by an attenuation model, is panned
// over the speaker pairs, muffled by a high shelf when far or outside the
// emission cone, routed or sent to reverb by an area around the node, and
// pitched by the Doppler effect.
//
// The physics step (main thread) computes the outputs and publishes them
// through outputs_valid; the mix step (mixing thread) pulls one buffer and
// adds it per output and speaker pair, ramping gains and gliding filter
// coefficients from the step before. Requests from the main thread
// (AudioPlaybackRequests) are honoured by the mix step at buffer boundaries.
class AudioStreamPlayer3D : public Spatial {
	TDCLASS(AudioStreamPlayer3D, Spatial);
	TD_MOVED_IN_PARENT_HEED(AudioStreamPlayer3D, Object::MOVED_HEED_NONE);

public:
	enum AttenuationModel : uint32_t {
		ATTENUATION_INVERSE_DISTANCE,
		ATTENUATION_INVERSE_SQUARE_DISTANCE,
		ATTENUATION_LOGARITHMIC,
	};

	enum OutOfRangeMode : uint32_t {
		OUT_OF_RANGE_MIX,
		OUT_OF_RANGE_PAUSE,
	};

	enum DopplerTracking : uint32_t {
		DOPPLER_TRACKING_DISABLED,
		DOPPLER_TRACKING_IDLE_STEP,
		DOPPLER_TRACKING_PHYSICS_STEP
	};

	enum {
		MAX_OUTPUTS = 8,
		MAX_INTERSECT_AREAS = 32,
		FADE_OUT_FRAMES = 128
	};

	struct Output {
		AudioFilterSW filter;
		// Two per speaker pair: 2k filters the left side, 2k + 1 the right.
		AudioFilterSW::Processor filter_processors[8];
		AudioFrame volume[4];
		float filter_gain = 0;
		float pitch_scale = 1;
		int bus_index = -1;
		int reverb_bus_index = -1;
		AudioFrame reverb_volume[4];
		// Only compared, never followed, on the mixing thread.
		Viewport *viewport = nullptr;
	};

private:
	Output outputs[MAX_OUTPUTS];
	std::atomic<int> output_count{ 0 };
	std::atomic<bool> outputs_valid{ false };

	// Used by the mix step only.
	AudioOutputHistory<Output, MAX_OUTPUTS> last_outputs;

	AudioPlaybackRequests requests;

	AttenuationModel attenuation_model = ATTENUATION_INVERSE_DISTANCE;
	float unit_db = 0;
	float unit_size = 1;
	float max_db = 3;
	bool autoplay = false;

	uint32_t area_mask = 1;

	bool emission_angle_enabled = false;
	float emission_angle = 45;
	float emission_angle_filter_attenuation_db = -12;
	std::atomic<float> attenuation_filter_cutoff_hz{ 5000 };
	float attenuation_filter_db = -24;

	float max_distance = 0;

	Ref<SpatialVelocityTracker> velocity_tracker;
	DopplerTracking doppler_tracking = DOPPLER_TRACKING_DISABLED;
	std::atomic<int> out_of_range_mode{ OUT_OF_RANGE_MIX };

	void _compute_outputs(const Ref<World> &p_world);
	void _mix_audio();
	static void _mix_audios(void *p_self) { reinterpret_cast<AudioStreamPlayer3D *>(p_self)->_mix_audio(); }

	void _set_playing(bool p_enable) { p_enable ? play() : stop(); }
	bool _is_active() const { return requests.is_active(); }

	void _bus_layout_changed() {}

protected:
	void _validate_property(PropertyInfo &property) const override { AudioPlaybackRequests::hint_bus_options(property); }
	void _notification(int p_what);
	static void _bind_methods();

public:
	// The level in dB at a distance, by the attenuation model, capped.
	float _get_attenuation_db(float p_distance) const;

	void set_stream(Ref<AudioStream> p_stream);
	Ref<AudioStream> get_stream() const;

	void set_unit_db(float p_volume);
	float get_unit_db() const;

	void set_unit_size(float p_unit_size);
	float get_unit_size() const;

	void set_max_db(float p_boost);
	float get_max_db() const;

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

	void set_max_distance(float p_metres);
	float get_max_distance() const;

	void set_area_mask(uint32_t p_mask);
	uint32_t get_area_mask() const;

	void set_emission_angle(float p_angle);
	float get_emission_angle() const;

	void set_emission_angle_enabled(bool p_enable);
	bool is_emission_angle_enabled() const;

	void set_emission_angle_filter_attenuation_db(float p_angle_attenuation_db);
	float get_emission_angle_filter_attenuation_db() const;

	void set_attenuation_filter_cutoff_hz(float p_hz);
	float get_attenuation_filter_cutoff_hz() const;

	void set_attenuation_filter_db(float p_db);
	float get_attenuation_filter_db() const;

	void set_attenuation_model(AttenuationModel p_model);
	AttenuationModel get_attenuation_model() const;

	void set_out_of_range_mode(OutOfRangeMode p_mode);
	OutOfRangeMode get_out_of_range_mode() const;

	void set_doppler_tracking(DopplerTracking p_tracking);
	DopplerTracking get_doppler_tracking() const;

	void set_stream_paused(bool p_pause) { requests.set_paused(p_pause); }
	bool get_stream_paused() const { return requests.is_paused(); }

	Ref<AudioStreamPlayback> get_stream_playback();

	// The outputs of the last physics step, for inspection.
	int get_output_count() const { return output_count.load(std::memory_order_acquire); }
	const Output &get_output(int p_index) const { return outputs[CLAMP(p_index, 0, int(MAX_OUTPUTS) - 1)]; }

	AudioStreamPlayer3D();
	~AudioStreamPlayer3D();
};
