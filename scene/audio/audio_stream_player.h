#pragma once

#include "scene/audio/audio_playback_requests.h"
#include "scene/main/node.h"

#include <atomic>

class AudioStream;
class AudioStreamPlayback;

// Plays one stream into one named bus, with no place in space. The main
// thread only leaves requests (AudioPlaybackRequests); the mix step, a mix
// callback registered while the node is in the tree, carries them out at a
// buffer boundary, fading out over at most 128 frames where a sound would
// otherwise be cut.
class AudioStreamPlayer : public Node {
	TDCLASS(AudioStreamPlayer, Node);

public:
	enum MixTarget : uint32_t {
		MIX_TARGET_STEREO,
		MIX_TARGET_SURROUND,
		MIX_TARGET_CENTER
	};

	// Frames of a fade-out, which ends at -80 dB.
	enum {
		FADE_OUT_FRAMES = 128
	};

private:
	AudioPlaybackRequests requests;
	std::atomic<float> volume_db{ 0 };
	std::atomic<int> mix_target{ MIX_TARGET_STEREO };

	float mix_volume_db = 0;
	bool autoplay = false;

	void _mix_internal(bool p_fadeout);
	void _mix_audio();
	static void _mix_audios(void *p_self) { reinterpret_cast<AudioStreamPlayer *>(p_self)->_mix_audio(); }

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

	void set_mix_target(MixTarget p_target);
	MixTarget get_mix_target() const;

	void set_stream_paused(bool p_pause) { requests.set_paused(p_pause); }
	bool get_stream_paused() const { return requests.is_paused(); }

	Ref<AudioStreamPlayback> get_stream_playback();

	AudioStreamPlayer();
	~AudioStreamPlayer();
};
