/*
 * Hands play, seek, stop and pause requests from the main thread to the audio mix through atomic
 * words, and swaps the stream under the audio server's lock. A start position travels in setseek,
 * where a negative value means none; play_after_step parks it in setplay until take_play_request
 * moves it on. The mix asks begin_mix whether to run, starts a waiting seek, and clears active
 * when the sound ends. The order of the stores matters, since each side draws conclusions from the
 * words it sees.
 */
#include "scene/audio/audio_playback_requests.h"

#include "core/near_name.h"
#include "core/resource.h"

#include "core/math/math_funcs.h"
#include "servers/audio/audio_stream.h"
#include "servers/audio_server.h"

#include <cmath>

// The old playback, its active state and its waiting seek go together, so a position meant for the
// old sound does not start the new one. A null stream leaves the player with neither stream nor
// playback.
void AudioPlaybackRequests::set_stream(Ref<AudioStream> p_stream) {
	AudioServer::get_singleton()->lock();

	// Sized before anything is dropped: if the buffer cannot be had, the old stream and playback
	// stay in place.
	if (mix_buffer.resize(AudioServer::get_singleton()->thread_get_mix_buffer_size()) != OK) {
		AudioServer::get_singleton()->unlock();
		return;
	}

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

// A negative position marks "no start waiting" in the fields below, so a
// start before the beginning (or at no number) is taken as the beginning;
// left as it came the sound would end unheard and report "finished".
static float _start_position(float p_seconds) {
	return p_seconds >= 0.0f ? p_seconds : 0.0f;
}

bool AudioPlaybackRequests::play_now(float p_from_pos) {
	if (!stream_playback.is_valid()) {
		return false;
	}
	p_from_pos = _start_position(p_from_pos);
	// In this order, so that a stop followed by a play is never taken for a
	// stop alone.
	stream_stop.store(false, std::memory_order_release);
	// The position goes before active, so a mix that finds the sound newly active also finds where
	// to start it.
	setseek.store(p_from_pos, std::memory_order_release);
	active.store(true, std::memory_order_release);
	stopped_by_mix.store(false, std::memory_order_release);
	return true;
}

bool AudioPlaybackRequests::play_after_step(float p_from_pos) {
	if (!stream_playback.is_valid()) {
		return false;
	}
	p_from_pos = _start_position(p_from_pos);
	// In this order, so that a stop followed by a play is never taken for a
	// stop alone.
	stream_stop.store(false, std::memory_order_release);
	stopped_by_mix.store(false, std::memory_order_release);
	active.store(true, std::memory_order_release);
	setplay.store(p_from_pos, std::memory_order_release);
	return true;
}

// Does not make the sound active: on a stopped player the position just waits, and play_now
// overwrites it.
void AudioPlaybackRequests::seek(float p_seconds) {
	if (stream_playback.is_valid()) {
		setseek.store(_start_position(p_seconds), std::memory_order_release);
	}
}

void AudioPlaybackRequests::stop() {
	if (stream_playback.is_valid()) {
		// Stored before the fade-out, so a mix that sees the fade also sees the stop; the other
		// way round it could fade the sound and leave it active. Until that fade is mixed,
		// is_playing() stays true.
		stream_stop.store(true, std::memory_order_release);
		stream_paused_fade_out.store(true, std::memory_order_release);
	}
}

bool AudioPlaybackRequests::is_playing() const {
	if (stream_playback.is_valid()) {
		return active.load(std::memory_order_acquire);
	}
	return false;
}

float AudioPlaybackRequests::get_playback_position() {
	if (stream_playback.is_valid()) {
		return stream_playback->get_playback_position();
	}
	return 0;
}

void AudioPlaybackRequests::set_paused(bool p_pause) {
	// Acts on a change alone, so pausing twice does not ask for a second fade-out after the first
	// has ended.
	if (p_pause != stream_paused.load(std::memory_order_acquire)) {
		stream_paused_fade_in.store(!p_pause, std::memory_order_release);
		stream_paused_fade_out.store(p_pause, std::memory_order_release);
		stream_paused.store(p_pause, std::memory_order_release);
	}
}

void AudioPlaybackRequests::pause_with_tree() {
	if (!stream_paused.load(std::memory_order_acquire)) {
		stream_paused_fade_in.store(false, std::memory_order_release);
		stream_paused_fade_out.store(true, std::memory_order_release);
		stream_paused.store(true, std::memory_order_release);
	}
}

void AudioPlaybackRequests::resume_with_tree() {
	if (stream_paused.load(std::memory_order_acquire)) {
		stream_paused_fade_in.store(true, std::memory_order_release);
		stream_paused_fade_out.store(false, std::memory_order_release);
		stream_paused.store(false, std::memory_order_release);
	}
}

void AudioPlaybackRequests::set_pitch_scale(float p_pitch_scale) {
	FAIL_IF(p_pitch_scale <= 0.0);
	// NaN passes the test above; no playback can step by it.
	FAIL_IF(std::isnan(p_pitch_scale));
	pitch_scale.store(p_pitch_scale, std::memory_order_relaxed);
}

void AudioPlaybackRequests::set_bus(const StringName &p_bus) {
	// The mix reads the name every step.
	AudioServer::get_singleton()->lock();
	bus = p_bus;
	AudioServer::get_singleton()->unlock();
}

StringName AudioPlaybackRequests::get_bus() const {
	for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
		if (AudioServer::get_singleton()->get_bus_name(i) == String(bus)) {
			return bus;
		}
	}
	// The stored name is left as it was, so the player returns to its bus if the layout gets one
	// of that name again.
	return "Master";
}

String AudioPlaybackRequests::describe_unknown_bus(const Object *p_object, const StringName &p_property, const Variant &p_value) {
	AudioServer *server = AudioServer::get_singleton();
	if (!server || p_property != StringName("bus") || p_value.get_type() != Variant::STRING) {
		return String();
	}
	const String name = p_value;
	Vector<String> names;
	for (int i = 0; i < server->get_bus_count(); i++) {
		if (server->get_bus_name(i) == name) {
			return String();
		}
		names.push_back(server->get_bus_name(i));
	}
	// Buses Master and Music are listed as "Master", "Music", each in its own quotes.
	String listed;
	for (int i = 0; i < names.size(); i++) {
		listed += (i > 0 ? ", \"" : "\"") + names[i] + "\"";
	}
	return "names no bus of the bus layout (its buses: " + listed + ")" + did_you_mean(name, names) + "; the sound plays on \"Master\"";
}

void AudioPlaybackRequests::hint_bus_options(PropertyInfo &r_property) {
	if (r_property.name == "bus") {
		String options;
		for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
			if (i > 0) {
				options += ",";
			}
			options += String(AudioServer::get_singleton()->get_bus_name(i));
		}
		r_property.hint_string = options;
	}
}

float AudioPlaybackRequests::volume_gain(float p_db) {
	// NaN alone differs from itself. It is caught before MIN, whose comparison could turn it into
	// the cap, the loudest level. Otherwise 0 dB gives 1, and 300 dB is cut to 24 dB, about 15.85.
	if (!(p_db == p_db)) {
		return 0;
	}
	return Math::db2linear(MIN(p_db, MAX_VOLUME_DB));
}

float AudioPlaybackRequests::bound_gain(float p_gain) {
	if (!(p_gain == p_gain)) {
		return 0;
	}
	const float limit = Math::db2linear(MAX_VOLUME_DB);
	// The sign survives: a gain of -40 becomes about -15.85, not silence.
	return CLAMP(p_gain, -limit, limit);
}

bool AudioPlaybackRequests::take_end() {
	// Tested in this order because set_stream clears active when it drops the playback, so an
	// inactive player does not reach the pointer.
	if (active.load(std::memory_order_acquire) && (setseek.load(std::memory_order_acquire) >= 0 || stream_playback->is_playing())) {
		return false;
	}
	active.store(false, std::memory_order_release);
	return true;
}

void AudioPlaybackRequests::take_play_request() {
	float play_from = setplay.load(std::memory_order_acquire);
	if (play_from >= 0) {
		setseek.store(play_from, std::memory_order_release);
		// Set again, since end_positional_step may have cleared it while the playback had not
		// started yet.
		active.store(true, std::memory_order_release);
		// Cleared so that the next step does not hand over the same request and restart the sound.
		setplay.store(-1, std::memory_order_release);
	}
}

// A fade-out wins over the pause, so the step after a pause is still mixed, fading; once
// end_fade_out clears the flag, the next one returns false. r_fade_out is left unwritten when
// there is no active playback, so the caller sets it beforehand.
bool AudioPlaybackRequests::begin_mix(bool &r_fade_out) const {
	if (!stream_playback.is_valid() || !active.load(std::memory_order_acquire)) {
		return false;
	}
	r_fade_out = stream_paused_fade_out.load(std::memory_order_acquire);
	// A pause that has faded out holds the sound silent.
	return r_fade_out || !stream_paused.load(std::memory_order_acquire);
}

bool AudioPlaybackRequests::start_seek_request() {
	float seek_to = setseek.load(std::memory_order_acquire);
	if (seek_to < 0.0f) {
		return false;
	}
	// Cleared only once started: until then the main thread sees a seek
	// waiting and does not take the stopped playback for a finished one.
	stream_playback->start(seek_to);
	setseek.store(-1.0f, std::memory_order_release);
	return true;
}

void AudioPlaybackRequests::end_fade_out() {
	stream_paused_fade_out.store(false, std::memory_order_release);
	if (stream_stop.load(std::memory_order_acquire)) {
		stream_playback->stop();
		active.store(false, std::memory_order_release);
		// Stored after active is cleared: a main thread that takes this flag then finds the sound
		// inactive, unless a new play came in between. A plain pause skips this block and stays
		// active, ready to go on.
		stopped_by_mix.store(true, std::memory_order_release);
	}
}

void AudioPlaybackRequests::end_positional_step() {
	if (!stream_playback->is_playing()) {
		active.store(false, std::memory_order_release);
	}

	if (stream_stop.load(std::memory_order_acquire)) {
		active.store(false, std::memory_order_release);
		// play_after_step withdraws the stop before it stores its position, so a position found
		// beside a stop is the older request; left here, take_play_request would start the sound
		// again.
		setplay.store(-1, std::memory_order_release);
		stopped_by_mix.store(true, std::memory_order_release);
	}
}

void AudioPlaybackRequests::clear_fades() {
	stream_paused_fade_in.store(false, std::memory_order_release);
	stream_paused_fade_out.store(false, std::memory_order_release);
}

AudioPlaybackRequests::~AudioPlaybackRequests() {
}
