/*
 * Mixes one stream into a bus on the audio thread and tells the main thread when it has ended.
 * While the node is in the tree the server calls _mix_audio, which turns the waiting requests into
 * one or two passes of _mix_internal. play() switches on internal processing, whose notification
 * polls for the end and switches it off again. mix_volume_db belongs to the mix and holds the
 * level the last pass ended at, so the next pass ramps on from there without a click.
 */
#include "scene/audio/audio_stream_player.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "servers/audio/audio_stream.h"
#include "servers/audio_server.h"

// One pass: pulls frames from the playback, ramps their gain from the last level to the new one,
// and adds them to the bus. A fade-out differs in its length and in its target level.
void AudioStreamPlayer::_mix_internal(bool p_fadeout) {
	AudioServer *server = AudioServer::get_singleton();
	int bus_index = server->thread_find_bus_index(requests.get_bus_name());

	AudioFrame *buffer = requests.get_mix_buffer();
	int buffer_size = requests.get_mix_buffer_size();
	if (p_fadeout) {
		// In a 512-frame buffer the fade takes the first 128 frames; the rest gets nothing from
		// this pass, and no more than 128 frames are asked of the playback.
		buffer_size = MIN(buffer_size, int(FADE_OUT_FRAMES));
	}

	requests.playback()->mix(buffer, requests.get_pitch_scale(), buffer_size);

	float target_volume = p_fadeout ? -80.0f : volume_db.load(std::memory_order_relaxed);
	float vol = AudioPlaybackRequests::volume_gain(mix_volume_db);
	// The ramp is linear in gain, not in dB. Fading from 0 dB to -80 dB over 128 frames goes from
	// 1 to 0.0001, about -0.0078 a frame. An empty buffer would divide by zero.
	float vol_inc = buffer_size > 0 ? (AudioPlaybackRequests::volume_gain(target_volume) - vol) / float(buffer_size) : 0;
	for (int i = 0; i < buffer_size; i++) {
		buffer[i] *= vol;
		vol += vol_inc;
	}
	// After a fade-out this is -80, so a sound resumed from a pause rises from near silence over
	// its first buffer.
	mix_volume_db = target_volume;

	// Filled from the front; the first null ends the adding loop below. With three channels in
	// surround, targets[3] stays null.
	AudioFrame *targets[4] = { nullptr, nullptr, nullptr, nullptr };
	// In stereo the mix target is not consulted.
	if (server->get_speaker_mode() == AudioServer::SPEAKER_MODE_STEREO) {
		targets[0] = server->thread_get_channel_mix_buffer(bus_index, 0);
	} else {
		switch (mix_target.load(std::memory_order_relaxed)) {
			case MIX_TARGET_STEREO: {
				targets[0] = server->thread_get_channel_mix_buffer(bus_index, 0);
			} break;
			case MIX_TARGET_SURROUND: {
				for (int i = 0; i < server->get_channel_count() && i < 4; i++) {
					targets[i] = server->thread_get_channel_mix_buffer(bus_index, i);
				}
			} break;
			case MIX_TARGET_CENTER: {
				targets[0] = server->thread_get_channel_mix_buffer(bus_index, 1);
			} break;
		}
	}

	for (int c = 0; c < 4; c++) {
		if (!targets[c]) {
			break;
		}
		for (int i = 0; i < buffer_size; i++) {
			// Added, not assigned, because other sounds may already be in the bus buffer.
			targets[c][i] += buffer[i];
		}
	}
}

void AudioStreamPlayer::_mix_audio() {
	bool fade_out = false;
	if (!requests.begin_mix(fade_out)) {
		return;
	}

	// The fade takes the whole step, and a waiting seek stays for a later one. After stop() and an
	// immediate play(), the fade is still set but the stop is withdrawn, so end_fade_out keeps the
	// sound active and the next step starts it at the new position.
	if (fade_out) {
		_mix_internal(true);
		requests.end_fade_out();
		return;
	}

	if (requests.has_seek_request()) {
		if (requests.playback()->is_playing()) {
			// Fade out the old position before jumping.
			_mix_internal(true);
		}
		requests.start_seek_request();
		// The fade-out above left the level at -80; without this the new sound would swell in over
		// its first buffer and lose its attack. Both passes write from the start of the bus
		// buffer, so the old tail overlaps the new start.
		mix_volume_db = volume_db.load(std::memory_order_relaxed);
	}

	_mix_internal(false);
}

void AudioStreamPlayer::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		AudioServer::get_singleton()->add_callback(_mix_audios, this);
		if (autoplay) {
			play();
		}
	}

	if (p_what == NOTIFICATION_INTERNAL_PROCESS) {
		// Asked before take_end(), which is also true for an inactive sound and would report a
		// stop as "finished". If play() has come since the stop, the sound is active and the flag
		// is simply used up.
		if (requests.take_stopped_by_mix() && !requests.is_active()) {
			// A stop: processing ends without "finished".
			set_process_internal(false);
		} else if (requests.take_end()) {
			// Switched off before the signal, so a handler that calls play() to loop the sound
			// keeps the processing it switched on.
			set_process_internal(false);
			emit_signal("finished");
		}
	}

	if (p_what == NOTIFICATION_EXIT_TREE) {
		// The server holds a bare pointer to this node, so the callback must go before the node
		// can be freed. The requests keep their state.
		AudioServer::get_singleton()->remove_callback(_mix_audios, this);
	}

	if (p_what == NOTIFICATION_PAUSED) {
		// A node that may still process while the tree is paused keeps sounding.
		if (!can_process()) {
			requests.pause_with_tree();
		}
	}

	if (p_what == NOTIFICATION_UNPAUSED) {
		requests.resume_with_tree();
	}
}

void AudioStreamPlayer::set_volume_db(float p_volume) {
	volume_db.store(p_volume, std::memory_order_relaxed);
}

float AudioStreamPlayer::get_volume_db() const {
	return volume_db.load(std::memory_order_relaxed);
}

void AudioStreamPlayer::play(float p_from_pos) {
	// Without a playback nothing starts, and processing stays off, so no "finished" follows.
	if (requests.play_now(p_from_pos)) {
		set_process_internal(true);
	}
}

void AudioStreamPlayer::set_mix_target(MixTarget p_target) {
	mix_target.store(p_target, std::memory_order_relaxed);
}

AudioStreamPlayer::MixTarget AudioStreamPlayer::get_mix_target() const {
	return MixTarget(mix_target.load(std::memory_order_relaxed));
}

void AudioStreamPlayer::set_stream(Ref<AudioStream> p_stream) {
	requests.set_stream(p_stream);
}

Ref<AudioStream> AudioStreamPlayer::get_stream() const {
	return requests.get_stream();
}

Ref<AudioStreamPlayback> AudioStreamPlayer::get_stream_playback() {
	return requests.get_stream_playback();
}

void AudioStreamPlayer::_bind_methods() {
	Resource::add_named_value_check(get_class_static(), &AudioPlaybackRequests::describe_unknown_bus);
	ClassDB::bind_method("set_stream", &AudioStreamPlayer::set_stream);
	ClassDB::bind_method("get_stream", &AudioStreamPlayer::get_stream);
	ClassDB::bind_method("set_volume_db", &AudioStreamPlayer::set_volume_db);
	ClassDB::bind_method("get_volume_db", &AudioStreamPlayer::get_volume_db);
	ClassDB::bind_method("set_pitch_scale", &AudioStreamPlayer::set_pitch_scale);
	ClassDB::bind_method("get_pitch_scale", &AudioStreamPlayer::get_pitch_scale);
	ClassDB::bind_method("play", &AudioStreamPlayer::play, 0.0);
	ClassDB::bind_method("seek", &AudioStreamPlayer::seek);
	ClassDB::bind_method("stop", &AudioStreamPlayer::stop);
	ClassDB::bind_method("is_playing", &AudioStreamPlayer::is_playing);
	ClassDB::bind_method("get_playback_position", &AudioStreamPlayer::get_playback_position);
	ClassDB::bind_method("set_bus", &AudioStreamPlayer::set_bus);
	ClassDB::bind_method("get_bus", &AudioStreamPlayer::get_bus);
	ClassDB::bind_method("set_autoplay", &AudioStreamPlayer::set_autoplay);
	ClassDB::bind_method("is_autoplay_enabled", &AudioStreamPlayer::is_autoplay_enabled);
	ClassDB::bind_method("set_mix_target", &AudioStreamPlayer::set_mix_target);
	ClassDB::bind_method("get_mix_target", &AudioStreamPlayer::get_mix_target);
	ClassDB::bind_method("_set_playing", &AudioStreamPlayer::_set_playing);
	ClassDB::bind_method("_is_active", &AudioStreamPlayer::_is_active);
	ClassDB::bind_method("_bus_layout_changed", &AudioStreamPlayer::_bus_layout_changed);
	ClassDB::bind_method("set_stream_paused", &AudioStreamPlayer::set_stream_paused);
	ClassDB::bind_method("get_stream_paused", &AudioStreamPlayer::get_stream_paused);
	ClassDB::bind_method("get_stream_playback", &AudioStreamPlayer::get_stream_playback);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_stream", "get_stream");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume_db", PROPERTY_HINT_RANGE, "-80,24"), "set_volume_db", "get_volume_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pitch_scale", PROPERTY_HINT_RANGE, "0.01,32,0.01"), "set_pitch_scale", "get_pitch_scale");
	// Shown in the editor but not saved; autoplay is the stored setting.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_playing", "is_playing");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autoplay"), "set_autoplay", "is_autoplay_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stream_paused", PROPERTY_HINT_NONE, ""), "set_stream_paused", "get_stream_paused");
	// The names follow the order of MixTarget, as the editor stores their index.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mix_target", PROPERTY_HINT_ENUM, "Stereo,Surround,Center"), "set_mix_target", "get_mix_target");
	// The hint is empty here because _validate_property fills in the current buses.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bus", PROPERTY_HINT_ENUM, ""), "set_bus", "get_bus");

	ADD_SIGNAL(MethodInfo("finished"));

	BIND_ENUM_CONSTANT(MIX_TARGET_STEREO);
	BIND_ENUM_CONSTANT(MIX_TARGET_SURROUND);
	BIND_ENUM_CONSTANT(MIX_TARGET_CENTER);
}

AudioStreamPlayer::AudioStreamPlayer() {
	FAIL_NULL(AudioServer::get_singleton());
	// Connected by name, so "_bus_layout_changed" must stay bound above.
	AudioServer::get_singleton()->connect("bus_layout_changed", this, "_bus_layout_changed");
}

AudioStreamPlayer::~AudioStreamPlayer() {
}
