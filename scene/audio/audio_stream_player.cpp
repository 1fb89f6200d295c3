#include "scene/audio/audio_stream_player.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "servers/audio/audio_stream.h"
#include "servers/audio_server.h"

// Linear gain of a level in dB; NaN (a NaN volume) is silence.
static inline float _gain(float p_db) {
	float gain = Math::db2linear(p_db);
	return gain == gain ? gain : 0.0f;
}

void AudioStreamPlayer::_mix_internal(bool p_fadeout) {
	AudioServer *server = AudioServer::get_singleton();
	int bus_index = server->thread_find_bus_index(bus);

	AudioFrame *buffer = mix_buffer.ptrw();
	int buffer_size = mix_buffer.size();
	if (p_fadeout) {
		buffer_size = MIN(buffer_size, int(FADE_OUT_FRAMES));
	}

	stream_playback->mix(buffer, pitch_scale.load(std::memory_order_relaxed), buffer_size);

	float target_volume = p_fadeout ? -80.0f : volume_db.load(std::memory_order_relaxed);
	float vol = _gain(mix_volume_db);
	float vol_inc = buffer_size > 0 ? (_gain(target_volume) - vol) / float(buffer_size) : 0;
	for (int i = 0; i < buffer_size; i++) {
		buffer[i] *= vol;
		vol += vol_inc;
	}
	mix_volume_db = target_volume;

	AudioFrame *targets[4] = { nullptr, nullptr, nullptr, nullptr };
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
			targets[c][i] += buffer[i];
		}
	}
}

void AudioStreamPlayer::_mix_audio() {
	if (!stream_playback.is_valid() || !active.load(std::memory_order_acquire)) {
		return;
	}

	bool fade_out = stream_paused_fade.load(std::memory_order_acquire);
	if (stream_paused.load(std::memory_order_acquire) && !fade_out) {
		return; // Held silent.
	}

	if (fade_out) {
		_mix_internal(true);
		stream_paused_fade.store(false, std::memory_order_release);
		if (stream_stop.load(std::memory_order_acquire)) {
			stream_playback->stop();
			active.store(false, std::memory_order_release);
			stopped_by_mix.store(true, std::memory_order_release);
		}
		return;
	}

	float seek_to = setseek.load(std::memory_order_acquire);
	if (seek_to >= 0.0f) {
		if (stream_playback->is_playing()) {
			// Fade out the old position before jumping.
			_mix_internal(true);
		}
		stream_playback->start(seek_to);
		setseek.store(-1.0f, std::memory_order_release);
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
		if (stopped_by_mix.exchange(false, std::memory_order_acq_rel) && !active.load(std::memory_order_acquire)) {
			// A stop: processing ends without "finished".
			set_process_internal(false);
		} else if (!active.load(std::memory_order_acquire) || (setseek.load(std::memory_order_acquire) < 0 && !stream_playback->is_playing())) {
			active.store(false, std::memory_order_release);
			set_process_internal(false);
			emit_signal("finished");
		}
	}

	if (p_what == NOTIFICATION_EXIT_TREE) {
		AudioServer::get_singleton()->remove_callback(_mix_audios, this);
	}

	if (p_what == NOTIFICATION_PAUSED) {
		if (!can_process() && !stream_paused.load(std::memory_order_acquire)) {
			stream_paused_fade.store(true, std::memory_order_release);
			stream_paused.store(true, std::memory_order_release);
		}
	}

	if (p_what == NOTIFICATION_UNPAUSED) {
		if (stream_paused.load(std::memory_order_acquire)) {
			stream_paused.store(false, std::memory_order_release);
			stream_paused_fade.store(false, std::memory_order_release);
		}
	}
}

void AudioStreamPlayer::set_stream(Ref<AudioStream> p_stream) {
	AudioServer::get_singleton()->lock();

	mix_buffer.resize(AudioServer::get_singleton()->thread_get_mix_buffer_size());

	if (stream_playback.is_valid()) {
		stream_playback.unref();
		stream.unref();
		active.store(false, std::memory_order_release);
		setseek.store(-1, std::memory_order_release);
	}

	if (p_stream.is_valid()) {
		stream = p_stream;
		stream_playback = p_stream->instance_playback();
	}

	AudioServer::get_singleton()->unlock();

	if (p_stream.is_valid() && stream_playback.is_null()) {
		stream.unref();
	}
}

Ref<AudioStream> AudioStreamPlayer::get_stream() const {
	return stream;
}

void AudioStreamPlayer::set_volume_db(float p_volume) {
	volume_db.store(p_volume, std::memory_order_relaxed);
}

float AudioStreamPlayer::get_volume_db() const {
	return volume_db.load(std::memory_order_relaxed);
}

void AudioStreamPlayer::set_pitch_scale(float p_pitch_scale) {
	// NaN is refused too: the playbacks divide by nothing else.
	FAIL_IF(!(p_pitch_scale > 0.0));
	pitch_scale.store(p_pitch_scale, std::memory_order_relaxed);
}

float AudioStreamPlayer::get_pitch_scale() const {
	return pitch_scale.load(std::memory_order_relaxed);
}

void AudioStreamPlayer::play(float p_from_pos) {
	if (stream_playback.is_valid()) {
		// In this order, so that a stop followed by a play is never taken for
		// a stop alone.
		stream_stop.store(false, std::memory_order_release);
		setseek.store(p_from_pos, std::memory_order_release);
		active.store(true, std::memory_order_release);
		stopped_by_mix.store(false, std::memory_order_release);
		set_process_internal(true);
	}
}

void AudioStreamPlayer::seek(float p_seconds) {
	if (stream_playback.is_valid()) {
		setseek.store(p_seconds, std::memory_order_release);
	}
}

void AudioStreamPlayer::stop() {
	if (stream_playback.is_valid()) {
		stream_stop.store(true, std::memory_order_release);
		stream_paused_fade.store(true, std::memory_order_release);
	}
}

bool AudioStreamPlayer::is_playing() const {
	if (stream_playback.is_valid()) {
		return active.load(std::memory_order_acquire);
	}
	return false;
}

float AudioStreamPlayer::get_playback_position() {
	if (stream_playback.is_valid()) {
		return stream_playback->get_playback_position();
	}
	return 0;
}

void AudioStreamPlayer::set_bus(const StringName &p_bus) {
	// The mix reads the name every step.
	AudioServer::get_singleton()->lock();
	bus = p_bus;
	AudioServer::get_singleton()->unlock();
}

StringName AudioStreamPlayer::get_bus() const {
	for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
		if (AudioServer::get_singleton()->get_bus_name(i) == String(bus)) {
			return bus;
		}
	}
	return "Master";
}

void AudioStreamPlayer::set_autoplay(bool p_enable) {
	autoplay = p_enable;
}

bool AudioStreamPlayer::is_autoplay_enabled() {
	return autoplay;
}

void AudioStreamPlayer::set_mix_target(MixTarget p_target) {
	mix_target.store(p_target, std::memory_order_relaxed);
}

AudioStreamPlayer::MixTarget AudioStreamPlayer::get_mix_target() const {
	return MixTarget(mix_target.load(std::memory_order_relaxed));
}

void AudioStreamPlayer::_set_playing(bool p_enable) {
	if (p_enable) {
		play();
	} else {
		stop();
	}
}

bool AudioStreamPlayer::_is_active() const {
	return active.load(std::memory_order_acquire);
}

void AudioStreamPlayer::_validate_property(PropertyInfo &property) const {
	if (property.name == "bus") {
		String options;
		for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
			if (i > 0) {
				options += ",";
			}
			options += String(AudioServer::get_singleton()->get_bus_name(i));
		}
		property.hint_string = options;
	}
}

void AudioStreamPlayer::_bus_layout_changed() {
}

void AudioStreamPlayer::set_stream_paused(bool p_pause) {
	if (p_pause != stream_paused.load(std::memory_order_acquire)) {
		stream_paused_fade.store(p_pause, std::memory_order_release);
		stream_paused.store(p_pause, std::memory_order_release);
	}
}

bool AudioStreamPlayer::get_stream_paused() const {
	return stream_paused.load(std::memory_order_acquire);
}

Ref<AudioStreamPlayback> AudioStreamPlayer::get_stream_playback() {
	return stream_playback;
}

void AudioStreamPlayer::_bind_methods() {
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
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_playing", "is_playing");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autoplay"), "set_autoplay", "is_autoplay_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stream_paused", PROPERTY_HINT_NONE, ""), "set_stream_paused", "get_stream_paused");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mix_target", PROPERTY_HINT_ENUM, "Stereo,Surround,Center"), "set_mix_target", "get_mix_target");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bus", PROPERTY_HINT_ENUM, ""), "set_bus", "get_bus");

	ADD_SIGNAL(MethodInfo("finished"));

	BIND_ENUM_CONSTANT(MIX_TARGET_STEREO);
	BIND_ENUM_CONSTANT(MIX_TARGET_SURROUND);
	BIND_ENUM_CONSTANT(MIX_TARGET_CENTER);
}

AudioStreamPlayer::AudioStreamPlayer() {
	FAIL_NULL(AudioServer::get_singleton());
	AudioServer::get_singleton()->connect("bus_layout_changed", this, "_bus_layout_changed");
}

AudioStreamPlayer::~AudioStreamPlayer() {
}
