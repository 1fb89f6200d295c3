/*
 * Plays a sound placed in 2D space, with volume and panning worked out for each listening
 * viewport. The work is split in two: the internal physics step computes gains and bus in
 * _compute_outputs, and the audio server's mix callback runs _mix_audio, which adds the samples to
 * the bus buffers. They share the outputs array, its count and the outputs_valid flag, which the
 * physics step sets and the mix clears to ask for new values. play() turns physics processing on,
 * and a request is handed over only after outputs exist for it.
 */
#include "scene/2d/audio_stream_player_2d.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/2d/area_2d.h"
#include "scene/main/viewport.h"
#include "scene/resources/world_2d.h"
#include "servers/audio/audio_stream.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"

#include <cmath>

// A negative attenuation makes the curve grow without bound toward the
// maximum distance; the distance factor stops at +24 dB.
static const float MAX_DISTANCE_FACTOR = 15.848932f;

// Produces one output per listening viewport within max_distance, up to MAX_OUTPUTS. With no such
// viewport the count is 0 and the sound plays on unheard.
void AudioStreamPlayer2D::_compute_outputs(const Ref<World2D> &p_world_2d) {
	Ref<World2D> world_2d = p_world_2d;
	Vector2 global_pos = get_global_position();
	AudioServer *server = AudioServer::get_singleton();
	int bus_index = server->thread_find_bus_index(requests.get_bus_name());

	// An overriding area around the node takes the sound to its own bus. The
	// first one the query reports decides.
	Physics2DServer *physics = Physics2DServer::get_singleton();
	// Without a physics server or a space state the node's own bus stays in use.
	Physics2DDirectSpaceState *space_state = physics ? physics->space_get_direct_state(world_2d->get_space()) : nullptr;
	if (space_state) {
		Physics2DDirectSpaceState::ShapeResult sr[MAX_INTERSECT_AREAS];
		// Asks for areas only, not bodies, at the node's position. Overriding areas beyond the
		// first MAX_INTERSECT_AREAS results are not seen.
		int areas = space_state->intersect_point(global_pos, sr, MAX_INTERSECT_AREAS, Set<RID>(), area_mask, false, true);
		for (int i = 0; i < areas; i++) {
			Area2D *area = Object::cast_to<Area2D>(sr[i].collider);
			if (!area || !area->is_overriding_audio_bus()) {
				continue;
			}
			bus_index = server->thread_find_bus_index(area->get_audio_bus_name());
			break;
		}
	}

	float volume_gain = AudioPlaybackRequests::volume_gain(volume_db.load(std::memory_order_relaxed));
	List<Viewport *> viewports;
	world_2d->get_viewport_list(&viewports);
	// Made aside and handed over under the server's lock: the mix, which
	// holds it, reads the published outputs.
	Output computed[MAX_OUTPUTS];
	int count = 0;
	for (List<Viewport *>::Element *E = viewports.front(); E && count < MAX_OUTPUTS; E = E->next()) {
		Viewport *vp = E->get();
		if (!vp->is_audio_listener_2d()) {
			continue;
		}

		// The listener is the canvas point shown at the centre of the screen.
		Transform2D to_screen = vp->get_global_canvas_transform() * vp->get_canvas_transform();
		Size2 screen_size = vp->get_visible_rect().size;
		// With a 1000 by 600 screen and a canvas shifted by (-200, 0), the centre (500, 300) maps
		// back to the canvas point (700, 300).
		Vector2 listener = to_screen.affine_inverse().xform(screen_size * 0.5);

		float dist = global_pos.distance_to(listener);
		// Also keeps the base of the power below from going negative.
		if (dist > max_distance) {
			continue;
		}

		// At distance 500 of 2000 the base is 0.75: an attenuation of 1 gives 0.75, 2 gives
		// 0.5625, and 0 gives 1 at any distance in range.
		float factor = Math::pow(1.0f - dist / max_distance, attenuation);
		// Written as a negation so that NaN is caught too; it becomes silence, while a number past
		// the limit is cut to it. An attenuation of -1 at distance 1900 of 2000 gives 20, which
		// becomes about 15.85.
		if (!(factor <= MAX_DISTANCE_FACTOR)) {
			factor = factor == factor ? MAX_DISTANCE_FACTOR : 0.0f;
		}
		float gain = factor * volume_gain;
		if (gain != gain) {
			gain = 0;
		}
		// The sound's horizontal place on the screen, 0 at the left edge and 1 at the right. At x
		// = 250 of 1000 the pan is 0.25, so left gets 0.75 of the gain and right 0.25. Off-screen
		// sounds are held at the edges, and a screen without width counts as centred.
		float pan = screen_size.x > 0 ? to_screen.xform(global_pos).x / screen_size.x : 0.5f;
		pan = pan == pan ? CLAMP(pan, 0.0f, 1.0f) : 0.5f;

		Output &output = computed[count++];
		output.volume = AudioFrame((1.0f - pan) * gain, pan * gain);
		output.bus_index = bus_index;
		output.viewport = vp;
	}

	server->lock();
	for (int i = 0; i < count; i++) {
		outputs[i] = computed[i];
	}
	// The count is stored before the flag. While the flag stays true, the physics step skips this
	// computation.
	output_count.store(count, std::memory_order_release);
	outputs_valid.store(true, std::memory_order_release);
	server->unlock();
}

void AudioStreamPlayer2D::_mix_audio() {
	bool fade_out = false;
	if (!requests.begin_mix(fade_out)) {
		return;
	}

	requests.start_seek_request();

	AudioFrame *buffer = requests.get_mix_buffer();
	int buffer_size = requests.get_mix_buffer_size();
	if (fade_out) {
		// A fade-out mixes just this short stretch, and the gain reaches zero at its end.
		buffer_size = MIN(buffer_size, int(FADE_OUT_FRAMES));
	}
	// The stream advances once per block; the outputs below all reuse these samples with their own
	// gains.
	requests.playback()->mix(buffer, requests.get_pitch_scale(), buffer_size);

	AudioServer *server = AudioServer::get_singleton();
	bool fade_in = requests.is_fading_in();
	int count = MIN(output_count.load(std::memory_order_acquire), int(MAX_OUTPUTS));
	for (int i = 0; i < count; i++) {
		Output current = outputs[i];

		// Find what this viewport's output was last step, so its gain ramps
		// from there; a new viewport starts at its own gain.
		last_outputs.take(i, current);

		AudioFrame target = fade_out ? AudioFrame(0, 0) : current.volume;
		AudioFrame vol = fade_in ? AudioFrame(0, 0) : last_outputs[i].volume;
		// Going from 0.2 to 0.6 over 400 frames adds 0.001 per frame: the last frame gets 0.599
		// and the next block starts from 0.6, so there is no jump. The size test avoids dividing
		// by zero.
		AudioFrame vol_inc = buffer_size > 0 ? (target - vol) / float(buffer_size) : AudioFrame(0, 0);

		AudioFrame *targets[4] = { nullptr, nullptr, nullptr, nullptr };
		// Stereo needs one buffer of left and right frames; other speaker modes use more, up to
		// the four slots of targets.
		int target_count = server->get_speaker_mode() == AudioServer::SPEAKER_MODE_STEREO ? 1 : MIN(server->get_channel_count(), 4);
		bool missing = false;
		for (int k = 0; k < target_count; k++) {
			// The buffers are all checked before the first is written, so an output is mixed in
			// full or not at all.
			if (!server->thread_has_channel_mix_buffer(current.bus_index, k)) {
				missing = true;
				break;
			}
		}
		if (missing) {
			continue; // The bus went away since the physics step.
		}
		for (int k = 0; k < target_count; k++) {
			targets[k] = server->thread_get_channel_mix_buffer(current.bus_index, k);
		}

		for (int j = 0; j < buffer_size; j++) {
			AudioFrame frame = buffer[j] * vol;
			for (int k = 0; k < target_count; k++) {
				// Added, not assigned, because other sounds share the bus buffer.
				targets[k][j] += frame;
			}
			vol += vol_inc;
		}

		last_outputs[i] = current;
	}
	last_outputs.set_count(count);

	requests.end_positional_step();
	// Asks the next physics step for new outputs. The mix does not test this flag itself, so two
	// mixes between physics steps use the same outputs.
	outputs_valid.store(false, std::memory_order_release);
	requests.clear_fades();
}

void AudioStreamPlayer2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		AudioServer::get_singleton()->add_callback(_mix_audios, this);
		if (autoplay) {
			play();
		}
	}

	if (p_what == NOTIFICATION_EXIT_TREE) {
		AudioServer::get_singleton()->remove_callback(_mix_audios, this);
	}

	if (p_what == NOTIFICATION_PAUSED) {
		// A node that may still process while the tree is paused keeps playing.
		if (!can_process()) {
			requests.pause_with_tree();
		}
	}

	if (p_what == NOTIFICATION_UNPAUSED) {
		requests.resume_with_tree();
	}

	if (p_what == NOTIFICATION_INTERNAL_PHYSICS_PROCESS) {
		if (!outputs_valid.load(std::memory_order_acquire)) {
			// Without a world the hand-over and "finished" wait too.
			Ref<World2D> world_2d = get_world_2d();
			FAIL_IF(world_2d.is_null());
			_compute_outputs(world_2d);
		}

		// Comes after the outputs are computed, so the mix does not start a sound with gains from
		// an old position.
		requests.take_play_request();

		if (!requests.is_active()) {
			// Switched off before the signal: a "finished" handler may call play(), which switches
			// it on again and must have the last word.
			set_physics_process_internal(false);
			// A stop the mix carried out ends without "finished".
			if (!requests.take_stopped_by_mix()) {
				emit_signal("finished");
			}
		}
	}
}

void AudioStreamPlayer2D::set_volume_db(float p_volume) {
	volume_db.store(p_volume, std::memory_order_relaxed);
}

float AudioStreamPlayer2D::get_volume_db() const {
	return volume_db.load(std::memory_order_relaxed);
}

void AudioStreamPlayer2D::play(float p_from_pos) {
	// Restarting a sound that is still playing keeps the old gains, so the change ramps.
	if (!is_playing()) {
		// A new sound does not ramp from the gains of an earlier one.
		last_outputs.clear();
	}

	// If the request is not accepted, processing is left as it was. Otherwise the flag is cleared
	// so the next physics step computes outputs for the present position.
	if (requests.play_after_step(p_from_pos)) {
		outputs_valid.store(false, std::memory_order_release);
		set_physics_process_internal(true);
	}
}

void AudioStreamPlayer2D::set_max_distance(float p_pixels) {
	// Zero would make the curve divide 0 by 0 for a sound right at the listener. A refused value
	// leaves the old distance in place.
	FAIL_IF(p_pixels <= 0.0);
	// NaN passes the test above; the distance divides the gain curve.
	FAIL_IF(std::isnan(p_pixels));
	max_distance = p_pixels;
}

float AudioStreamPlayer2D::get_max_distance() const {
	return max_distance;
}

void AudioStreamPlayer2D::set_attenuation(float p_curve) {
	attenuation = p_curve;
}

float AudioStreamPlayer2D::get_attenuation() const {
	return attenuation;
}

void AudioStreamPlayer2D::set_area_mask(uint32_t p_mask) {
	area_mask = p_mask;
}

uint32_t AudioStreamPlayer2D::get_area_mask() const {
	return area_mask;
}

AudioStreamPlayer2D::Output AudioStreamPlayer2D::get_output(int p_index) const {
	// Checked against the current count, not the array size, because slots past it hold leftovers
	// of earlier steps. A bad index gives a default Output.
	FAIL_INDEX_V(p_index, output_count.load(std::memory_order_acquire), Output());
	return outputs[p_index];
}

void AudioStreamPlayer2D::set_stream(Ref<AudioStream> p_stream) {
	requests.set_stream(p_stream);
}

Ref<AudioStream> AudioStreamPlayer2D::get_stream() const {
	return requests.get_stream();
}

Ref<AudioStreamPlayback> AudioStreamPlayer2D::get_stream_playback() {
	return requests.get_stream_playback();
}

void AudioStreamPlayer2D::_bind_methods() {
	Resource::add_named_value_check(get_class_static(), &AudioPlaybackRequests::describe_unknown_bus);
	ClassDB::bind_method("set_stream", &AudioStreamPlayer2D::set_stream);
	ClassDB::bind_method("get_stream", &AudioStreamPlayer2D::get_stream);
	ClassDB::bind_method("set_volume_db", &AudioStreamPlayer2D::set_volume_db);
	ClassDB::bind_method("get_volume_db", &AudioStreamPlayer2D::get_volume_db);
	ClassDB::bind_method("set_pitch_scale", &AudioStreamPlayer2D::set_pitch_scale);
	ClassDB::bind_method("get_pitch_scale", &AudioStreamPlayer2D::get_pitch_scale);
	ClassDB::bind_method("play", &AudioStreamPlayer2D::play, 0.0);
	ClassDB::bind_method("seek", &AudioStreamPlayer2D::seek);
	ClassDB::bind_method("stop", &AudioStreamPlayer2D::stop);
	ClassDB::bind_method("is_playing", &AudioStreamPlayer2D::is_playing);
	ClassDB::bind_method("get_playback_position", &AudioStreamPlayer2D::get_playback_position);
	ClassDB::bind_method("set_bus", &AudioStreamPlayer2D::set_bus);
	ClassDB::bind_method("get_bus", &AudioStreamPlayer2D::get_bus);
	ClassDB::bind_method("set_autoplay", &AudioStreamPlayer2D::set_autoplay);
	ClassDB::bind_method("is_autoplay_enabled", &AudioStreamPlayer2D::is_autoplay_enabled);
	ClassDB::bind_method("_set_playing", &AudioStreamPlayer2D::_set_playing);
	ClassDB::bind_method("_is_active", &AudioStreamPlayer2D::_is_active);
	ClassDB::bind_method("set_max_distance", &AudioStreamPlayer2D::set_max_distance);
	ClassDB::bind_method("get_max_distance", &AudioStreamPlayer2D::get_max_distance);
	ClassDB::bind_method("set_attenuation", &AudioStreamPlayer2D::set_attenuation);
	ClassDB::bind_method("get_attenuation", &AudioStreamPlayer2D::get_attenuation);
	ClassDB::bind_method("set_area_mask", &AudioStreamPlayer2D::set_area_mask);
	ClassDB::bind_method("get_area_mask", &AudioStreamPlayer2D::get_area_mask);
	ClassDB::bind_method("set_stream_paused", &AudioStreamPlayer2D::set_stream_paused);
	ClassDB::bind_method("get_stream_paused", &AudioStreamPlayer2D::get_stream_paused);
	ClassDB::bind_method("get_stream_playback", &AudioStreamPlayer2D::get_stream_playback);
	ClassDB::bind_method("_bus_layout_changed", &AudioStreamPlayer2D::_bus_layout_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_stream", "get_stream");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume_db", PROPERTY_HINT_RANGE, "-80,24"), "set_volume_db", "get_volume_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pitch_scale", PROPERTY_HINT_RANGE, "0.01,32,0.01"), "set_pitch_scale", "get_pitch_scale");
	// Editor usage only, so the playing state is not saved with the scene; autoplay is the stored
	// setting.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_playing", "is_playing");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autoplay"), "set_autoplay", "is_autoplay_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stream_paused", PROPERTY_HINT_NONE, ""), "set_stream_paused", "get_stream_paused");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_distance", PROPERTY_HINT_EXP_RANGE, "1,4096,1,or_greater"), "set_max_distance", "get_max_distance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "attenuation", PROPERTY_HINT_EXP_EASING, "attenuation"), "set_attenuation", "get_attenuation");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bus", PROPERTY_HINT_ENUM, ""), "set_bus", "get_bus");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "area_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_area_mask", "get_area_mask");

	ADD_SIGNAL(MethodInfo("finished"));
}

AudioStreamPlayer2D::AudioStreamPlayer2D() {
	FAIL_NULL(AudioServer::get_singleton());
	// Connected by name, so it depends on the _bus_layout_changed binding above.
	AudioServer::get_singleton()->connect("bus_layout_changed", this, "_bus_layout_changed");
}

AudioStreamPlayer2D::~AudioStreamPlayer2D() {
}
