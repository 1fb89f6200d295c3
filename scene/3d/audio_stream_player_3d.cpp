/*
 * Plays a stream from a place in 3D by splitting the work between the physics step and the audio
 * mix. The physics step works out gains, filter level, reverb send and doppler pitch for each
 * listening viewport and publishes them under the audio server's lock. The mix callback decodes
 * the stream once, then adds it to the bus buffers for each output, ramping from the values of the
 * mix before. `outputs_valid` paces the two: the mix clears it after use, and the next physics
 * step then computes again. play() starts the physics processing, which hands the request to the
 * mix and switches itself off once playback has ended.
 */
#include "scene/3d/audio_stream_player_3d.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/3d/area.h"
#include "scene/3d/camera.h"
#include "scene/3d/listener.h"
#include "scene/3d/spatial_velocity_tracker.h"
#include "scene/main/shown_node.h"
#include "scene/main/viewport.h"
#include "scene/resources/shown_resource.h"
#include "scene/resources/world.h"
#include "servers/audio/audio_stream.h"
#include "servers/audio_server.h"
#include "servers/physics_server.h"

#include <cmath>

// In metres per second, so doppler takes one world unit as one metre.
static const float SPEED_OF_SOUND = 343.0f;
// Highest shelf cutoff, as a fraction of the mix rate: just under half, where
// the shelf's design turns unstable.
static const float SHELF_CUTOFF_LIMIT = 0.49f;

// Where the reverb of a uniform area settles, by speaker mode: an even share
// of the channel pairs.
static float _reverb_centre(int p_speaker_mode) {
	// The values are one over the number of speakers: 2, 4, 6 and, by default, 8.
	switch (p_speaker_mode) {
		case AudioServer::SPEAKER_MODE_STEREO:
			return 0.5f;
		case AudioServer::SPEAKER_SURROUND_31:
			return 0.25f;
		case AudioServer::SPEAKER_SURROUND_51:
			return 0.16666f;
		default:
			return 0.125f;
	}
}

// Angle in degrees between the node's own Z axis and the direction from the
// listener to the node; 90 when either has no length.
static float _angle_to_axis(const Vector3 &p_axis, const Vector3 &p_direction) {
	// The node faces along its negative Z. With the axis (0, 0, 1) and the node at the origin, a
	// listener at (0, 0, -5) gives 0 degrees and one at (0, 0, 5) gives 180.
	float lengths = p_axis.length() * p_direction.length();
	if (lengths == 0) {
		return 90.0f;
	}
	// Rounding can push the cosine slightly past 1, where acos gives NaN.
	float c = CLAMP(p_axis.dot(p_direction) / lengths, -1.0f, 1.0f);
	return Math::acos(c) * 57.29577951308232f;
}

// Turns a distance into a level in decibels. `unit_size` is the distance at which the curves cross
// about 0 dB; at twice that distance they give about -6 dB, -12 dB and -13.9 dB in the order of
// the cases. The epsilon keeps the level finite at distance 0.
float AudioStreamPlayer3D::_get_attenuation_db(float p_distance) const {
	float att = 0;
	switch (attenuation_model) {
		case ATTENUATION_INVERSE_DISTANCE: {
			att = Math::linear2db(1.0f / ((p_distance / unit_size) + CMP_EPSILON));
		} break;
		case ATTENUATION_INVERSE_SQUARE_DISTANCE: {
			float d = (p_distance / unit_size);
			d *= d;
			att = Math::linear2db(1.0f / (d + CMP_EPSILON));
		} break;
		case ATTENUATION_LOGARITHMIC: {
			att = -20 * Math::log(p_distance / unit_size + CMP_EPSILON);
		} break;
		default: {
			REPORT_ERROR("Unknown attenuation type");
		} break;
	}

	att += unit_db;
	// The cap comes after unit_db, so a louder source widens the zone of full level. With unit_db
	// 6, max_db 3 and the inverse curve, the level stays at 3 dB out to about 1.41 times
	// unit_size.
	if (att > max_db) {
		att = max_db;
	}
	return att;
}

// Runs in the physics step and needs a valid world, which the caller checks. It makes one output
// per listening viewport camera, up to MAX_OUTPUTS, and publishes them all at once.
void AudioStreamPlayer3D::_compute_outputs(const Ref<World> &p_world) {
	AudioServer *server = AudioServer::get_singleton();

	Vector3 linear_velocity;
	if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
		linear_velocity = velocity_tracker->get_tracked_linear_velocity();
	}

	Transform own_transform = get_global_transform();
	Vector3 global_pos = own_transform.origin;
	int bus_index = server->thread_find_bus_index(requests.get_bus_name());

	// The first area around the node that routes sound decides for every
	// listener of this step.
	PhysicsServer *physics = PhysicsServer::get_singleton();
	PhysicsDirectSpaceState *space_state = physics ? physics->space_get_direct_state(p_world->get_space()) : nullptr;
	Area *area = nullptr;
	if (space_state) {
		PhysicsDirectSpaceState::ShapeResult sr[MAX_INTERSECT_AREAS];
		// The last two arguments leave bodies out and ask for areas. At most MAX_INTERSECT_AREAS
		// results are looked at.
		int areas = space_state->intersect_point(global_pos, sr, MAX_INTERSECT_AREAS, Set<RID>(), area_mask, false, true);
		for (int i = 0; i < areas; i++) {
			Area *tres = Object::cast_to<Area>(sr[i].collider);
			// Areas that neither override the bus nor use reverb are passed over, so a plain
			// gravity area cannot hide one that routes sound. The order is that of the query; the
			// areas' priority is not read.
			if (tres && (tres->is_overriding_audio_bus() || tres->is_using_reverb_bus())) {
				area = tres;
				break;
			}
		}
	}
	bool uniform_reverb = area && area->is_using_reverb_bus() && area->get_reverb_uniformity() > 0;

	int speaker_mode = server->get_speaker_mode();
	// Counts on the speaker modes being numbered from 0 in order of size, with stereo as one pair.
	int pairs = speaker_mode + 1;
	int channel_count = server->get_channel_count();
	Vector3 node_z = own_transform.basis.get_axis(2).normalized();

	List<Camera *> cameras;
	p_world->get_camera_list(&cameras);
	// Made aside and handed over under the server's lock: the mix, which
	// holds it, reads the published outputs.
	Output computed[MAX_OUTPUTS];
	int count = 0;
	for (List<Camera *>::Element *E = cameras.front(); E && count < MAX_OUTPUTS; E = E->next()) {
		Camera *camera = E->get();
		Viewport *vp = camera->get_viewport();
		// Skipped cameras do not raise `count`, so the outputs stay packed from index 0.
		if (!vp || !vp->is_audio_listener()) {
			continue;
		}

		bool listener_is_camera = true;
		Spatial *listener_node = camera;
		Listener *listener = vp->get_listener();
		// A Listener in the viewport replaces the camera as the ear, for position and direction
		// alike.
		if (listener) {
			listener_node = listener;
			listener_is_camera = false;
		}

		Transform listener_transform = listener_node->get_global_transform();
		// Orthonormalized so that a scaled listener does not change the distance: the length of
		// local_pos is then in world units. Positive x is to the listener's right.
		Vector3 local_pos = listener_transform.orthonormalized().affine_inverse().xform(global_pos);
		float dist = local_pos.length();

		Vector3 area_sound_pos;
		if (uniform_reverb && space_state) {
			// A uniform area is heard from its nearest point to the listener, not from the node,
			// so its reverb can reach someone far from the source.
			Vector3 closest = space_state->get_closest_point_to_object_volume(area->get_rid(), listener_transform.origin);
			area_sound_pos = listener_transform.affine_inverse().xform(closest);
		}

		if (max_distance > 0 && uniform_reverb && area_sound_pos.length() > max_distance) {
			continue; // The area's reverb is out of reach too.
		}

		// Bounded: a script's unit_db and max_db may be anything.
		float multiplier = AudioPlaybackRequests::volume_gain(_get_attenuation_db(dist));
		if (max_distance > 0) {
			// A straight fade on top of the curve, reaching silence at max_distance: with a limit
			// of 100, a sound at 75 keeps a quarter of its gain. A limit of 0 means none.
			multiplier *= MAX(0.0f, 1.0f - (dist / max_distance));
		}
		if (!(multiplier == multiplier)) {
			multiplier = 0; // NaN never reaches the mix.
		}

		Output &output = computed[count];
		output = Output();
		output.bus_index = bus_index;
		output.reverb_bus_index = -1;
		output.viewport = vp;

		// The quieter the sound, the duller it gets. With a gain of 0.25 and a filter setting of
		// -24 dB the shelf drops the highs by 18 dB; at a gain of 1 or more it does nothing.
		float db_att = (1.0f - MIN(1.0f, multiplier)) * attenuation_filter_db;
		if (emission_angle_enabled) {
			Vector3 listener_to_node = global_pos - listener_transform.origin;
			float angle = _angle_to_axis(node_z, listener_to_node);
			// Outside the emission cone only the highs are lowered further; the overall gain stays
			// the same.
			if (angle > emission_angle) {
				db_att += emission_angle_filter_attenuation_db;
			}
		}
		// A shelf level that is no number leaves the sound unfiltered.
		output.filter_gain = db_att == db_att ? AudioPlaybackRequests::volume_gain(db_att) : 1.0f;

		// The side the sound is on, from -1 at full left to 1 at full right, with height left out.
		// Straight above, below or at the listener there is no side, and 0 means centre.
		float flat_pan = 0;
		float flat_length = Math::sqrt(local_pos.x * local_pos.x + local_pos.z * local_pos.z);
		if (flat_length > 0) {
			flat_pan = local_pos.x / flat_length;
		}

		if (channel_count <= 1) {
			// Plain left and right balance: a pan of 0.5 gives 0.25 left and 0.75 right, both
			// times the gain. Front and back sound alike.
			float s = (flat_pan + 1.0f) * 0.5f;
			output.volume[0] = AudioFrame((1.0f - s) * multiplier, s * multiplier);
		} else {
			float theta = _angle_to_axis(node_z, global_pos - listener_transform.origin);
			// Puts the angle on a scale from -1 to 1, signed by the side. Each speaker has a place
			// on that scale, and its gain falls with the distance to it.
			float av = theta * 0.005555555555555556f * (flat_pan < 0 ? -1.0f : 1.0f);
			float centre = 1.0f - Math::sin(Math::deg2rad(theta));
			// At 90 degrees on the right av is 0.5, so the left gets |1 - 1.3| = 0.3 and the right
			// |1 - 0.3| = 0.7. The centre gain is then 1 - sin(90) = 0, while at 0 degrees it is
			// 1.
			output.volume[0] = AudioFrame(Math::abs(1.0f - Math::abs(-0.8f - av)), Math::abs(1.0f - Math::abs(0.8f - av))) * multiplier;
			output.volume[1] = AudioFrame(centre, centre) * multiplier;
			if (channel_count >= 3) {
				output.volume[2] = AudioFrame(Math::abs(1.0f - Math::abs(-0.4f - av)), Math::abs(1.0f - Math::abs(0.4f - av))) * multiplier;
			}
			if (channel_count >= 4) {
				output.volume[3] = AudioFrame(Math::abs(1.0f - Math::abs(-0.2f - av)), Math::abs(1.0f - Math::abs(0.2f - av))) * multiplier;
			}
		}

		// A place that is no number pans to NaN, which times a gain of 0 is
		// still NaN: silence instead.
		for (int k = 0; k < 4; k++) {
			output.volume[k] = AudioFrame(AudioPlaybackRequests::bound_gain(output.volume[k].l), AudioPlaybackRequests::bound_gain(output.volume[k].r));
		}

		bool reverb_set = false;
		if (area) {
			// The area's bus replaces the player's own bus for this output; the reverb bus below
			// is a second send beside it.
			if (area->is_overriding_audio_bus()) {
				output.bus_index = server->thread_find_bus_index(area->get_audio_bus());
			}
			if (area->is_using_reverb_bus()) {
				output.reverb_bus_index = server->thread_find_bus_index(area->get_reverb_bus());
				reverb_set = true;
				float uniformity = area->get_reverb_uniformity();
				float amount = area->get_reverb_amount();
				if (uniformity > 0.0f) {
					// The level of the area's own reverb at the listener, from the same distance
					// curve but measured to the area's nearest point.
					float area_send = AudioPlaybackRequests::volume_gain(_get_attenuation_db(area_sound_pos.length()));
					float centre = _reverb_centre(speaker_mode);
					AudioFrame rev[4];
					// Below full level the reverb still comes from the area's direction. As the
					// send nears 1 the listener is close to the area, and the sound spreads evenly
					// over the speakers.
					if (area_send < 1.0f) {
						float rx = 0, rz = 0;
						float h = Math::sqrt(area_sound_pos.x * area_sound_pos.x + area_sound_pos.z * area_sound_pos.z);
						if (h > 0) {
							rx = area_sound_pos.x / h;
							rz = area_sound_pos.z / h;
						}
						float k = (rx + 1.0f) * 0.5f;
						rev[0] = AudioFrame(1.0f - k, k);
						// Pairs without a direction of their own start centred.
						rev[1] = AudioFrame(centre, centre);
						if (pairs >= 3) {
							// The pan against the two front diagonals, with -Z ahead. A source
							// straight ahead gives about 0.85 for both; the rear pair gets the
							// remainder of the opposite diagonal, about 0.15.
							float xl = (-0.7071067690849304f * rx - 0.7071067690849304f * rz + 1.0f) * 0.5f;
							float xr = (0.7071067690849304f * rx - 0.7071067690849304f * rz + 1.0f) * 0.5f;
							rev[1] = AudioFrame(xl, xr);
							rev[2] = AudioFrame(1.0f - xr, 1.0f - xl);
						}
						if (pairs >= 4) {
							rev[3] = AudioFrame(1.0f - k, k);
						}
						for (int i = 0; i < pairs && i < 4; i++) {
							// Blends towards the even share by the send: a side at 1 with a share
							// of 0.5 and a send of 0.25 becomes 0.875.
							rev[i] = rev[i] + (AudioFrame(centre, centre) - rev[i]) * area_send;
						}
					} else {
						for (int i = 0; i < pairs && i < 4; i++) {
							rev[i] = AudioFrame(centre, centre);
						}
					}
					for (int i = 0; i < pairs && i < 4; i++) {
						// Uniformity blends from the direct gains to the area's own reverb, and
						// amount scales the result. A direct gain of 0.2, a reverb of 0.5 at send
						// 0.8, a uniformity of 0.5 and an amount of 0.5 give (0.2 + 0.2 * 0.5) *
						// 0.5 = 0.15.
						output.reverb_volume[i] = (output.volume[i] + (rev[i] * area_send - output.volume[i]) * uniformity) * amount;
					}
				} else {
					for (int i = 0; i < pairs && i < 4; i++) {
						// Without uniformity the reverb is the direct sound scaled, so it pans and
						// fades with the node.
						output.reverb_volume[i] = output.volume[i] * amount;
					}
				}
				// The area's amount and uniformity are a script's to set.
				for (int i = 0; i < pairs && i < 4; i++) {
					output.reverb_volume[i] = AudioFrame(AudioPlaybackRequests::bound_gain(output.reverb_volume[i].l), AudioPlaybackRequests::bound_gain(output.reverb_volume[i].r));
				}
			}
		}

		output.pitch_scale = 1.0f;
		if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
			Vector3 listener_velocity;
			// Only a camera supplies a velocity; a Listener counts as standing still.
			if (listener_is_camera) {
				listener_velocity = camera->get_doppler_tracked_velocity();
			}
			Vector3 local_velocity = listener_transform.orthonormalized().basis.transposed().xform(linear_velocity - listener_velocity);
			// Neither a zero velocity nor a zero distance has a direction to normalize, and the
			// pitch stays 1.
			if (local_velocity != Vector3() && dist > 0) {
				// Despite the name, this is 1 when the node moves straight away and -1 when it
				// comes straight closer. Moving away at 34.3 lowers the pitch to 343 / 377.3,
				// about 0.91; coming closer at that speed raises it to about 1.11.
				float approaching = local_pos.normalized().dot(local_velocity.normalized());
				float speed = local_velocity.length();
				float pitch = SPEED_OF_SOUND / (SPEED_OF_SOUND + speed * approaching);
				// At or above the speed of sound towards the listener the divisor reaches 0 or
				// turns negative; the clamp keeps the pitch positive and finite.
				output.pitch_scale = pitch == pitch ? CLAMP(pitch, 1.0f / 8.0f, 8.0f) : 1.0f;
			}
		}

		if (!reverb_set) {
			for (int i = 0; i < pairs && i < 4; i++) {
				output.reverb_volume[i] = AudioFrame(0, 0);
			}
		}
		count++;
	}

	// Only the copy happens under the lock, so the mix is not held up by the queries above. The
	// count is published even when it is 0, which tells the mix that nobody hears the node.
	server->lock();
	for (int i = 0; i < count; i++) {
		outputs[i] = computed[i];
	}
	output_count.store(count, std::memory_order_release);
	outputs_valid.store(true, std::memory_order_release);
	server->unlock();
}

// Runs as the audio server's mix callback. It reads the published outputs, owns `last_outputs` as
// its memory of the mix before, and leaves without touching either when there is nothing to mix.
void AudioStreamPlayer3D::_mix_audio() {
	bool fade_out = false;
	if (!requests.begin_mix(fade_out)) {
		return;
	}

	bool started = requests.start_seek_request();

	AudioFrame *buffer = requests.get_mix_buffer();
	int buffer_size = requests.get_mix_buffer_size();
	// A fade-out uses only the first frames and reaches 0 at their end; the rest of this mix gets
	// nothing from the player.
	if (fade_out) {
		buffer_size = MIN(buffer_size, int(FADE_OUT_FRAMES));
	}

	int count = MIN(output_count.load(std::memory_order_acquire), int(MAX_OUTPUTS));
	// With no listener in reach, the stream still advances in mix mode, unheard, because the loop
	// below has no outputs to serve. In pause mode it is not read and keeps its position.
	if (count > 0 || out_of_range_mode.load(std::memory_order_relaxed) == OUT_OF_RANGE_MIX) {
		// The stream is decoded once for all outputs, so they share one pitch, the mean of theirs:
		// 0.9 and 1.1 play at 1.0.
		float output_pitch_scale = 1.0f;
		if (count > 0) {
			output_pitch_scale = 0;
			for (int i = 0; i < count; i++) {
				output_pitch_scale += outputs[i].pitch_scale;
			}
			output_pitch_scale /= float(count);
		}
		requests.playback()->mix(buffer, requests.get_pitch_scale() * output_pitch_scale, buffer_size);
	}

	AudioServer *server = AudioServer::get_singleton();
	bool fade_in = requests.is_fading_in();
	int channel_count = server->get_channel_count();
	float mix_rate = server->get_mix_rate();
	// Below half the mix rate: past it the shelf's poles leave the unit
	// circle and the sound grows to inf, for good, as the filter keeps its
	// history. NaN would do the same.
	float cutoff = attenuation_filter_cutoff_hz.load(std::memory_order_relaxed);
	const float cutoff_limit = mix_rate * SHELF_CUTOFF_LIMIT;
	// Written as a negated test so that NaN also lands on the limit. At a mix rate of 48000 a
	// setting of 50000 becomes 23520.
	if (!(cutoff < cutoff_limit)) {
		cutoff = cutoff_limit;
	}

	for (int i = 0; i < count; i++) {
		Output current = outputs[i];

		// Find what this viewport's output was last step, so gains ramp and
		// filters glide from there; a new viewport starts afresh.
		bool found = last_outputs.take(i, current);
		// After a start or seek the old filter history belongs to other sound, so the filters
		// begin empty.
		bool interpolate_filter = found && !started;

		for (int k = 0; k < channel_count && k < 4; k++) {
			// Gains move in equal steps over the buffer instead of jumping, which would click.
			// Going from 0.2 to 0.6 in 512 frames adds about 0.00078 per frame. Fading in starts
			// from 0 and fading out aims at 0.
			AudioFrame target = fade_out ? AudioFrame(0, 0) : current.volume[k];
			AudioFrame vol = fade_in ? AudioFrame(0, 0) : last_outputs[i].volume[k];
			AudioFrame vol_inc = buffer_size > 0 ? (target - vol) / float(buffer_size) : AudioFrame(0, 0);

			if (!server->thread_has_channel_mix_buffer(current.bus_index, k)) {
				continue; // The bus went away since the physics step.
			}
			AudioFrame *target_buffer = server->thread_get_channel_mix_buffer(current.bus_index, k);

			current.filter.set_mode(AudioFilterSW::HIGHSHELF);
			current.filter.set_sampling_rate(mix_rate);
			current.filter.set_cutoff(cutoff);
			current.filter.set_resonance(1);
			current.filter.set_stages(1);
			current.filter.set_gain(current.filter_gain);

			// Two processors per channel pair, one for each side, as each keeps its own history:
			// pair 1 uses numbers 2 and 3.
			AudioFilterSW::Processor &left = current.filter_processors[k * 2 + 0];
			AudioFilterSW::Processor &right = current.filter_processors[k * 2 + 1];
			if (interpolate_filter) {
				// The copied processors bring their history along, and false keeps it. With the
				// buffer size given, the coefficients glide to the new shelf level over the
				// buffer.
				left = last_outputs[i].filter_processors[k * 2 + 0];
				right = last_outputs[i].filter_processors[k * 2 + 1];
				left.set_filter(&current.filter, false);
				right.set_filter(&current.filter, false);
				left.update_coeffs(buffer_size);
				right.update_coeffs(buffer_size);
				for (int j = 0; j < buffer_size; j++) {
					// Filtering works on a copy, because `buffer` is read again for the other
					// pairs, the reverb and the other outputs. The bus buffer is added to, as
					// other sounds share it.
					AudioFrame f = buffer[j] * vol;
					left.process_one_interp(f.l);
					right.process_one_interp(f.r);
					target_buffer[j] += f;
					vol += vol_inc;
				}
			} else {
				left.set_filter(&current.filter, true);
				right.set_filter(&current.filter, true);
				left.update_coeffs();
				right.update_coeffs();
				for (int j = 0; j < buffer_size; j++) {
					AudioFrame f = buffer[j] * vol;
					left.process_one(f.l);
					right.process_one(f.r);
					target_buffer[j] += f;
					vol += vol_inc;
				}
			}

			// The reverb send takes the unfiltered sound and ignores fades.
			if (current.reverb_bus_index >= 0 && server->thread_has_channel_mix_buffer(current.reverb_bus_index, k)) {
				AudioFrame *reverb_buffer = server->thread_get_channel_mix_buffer(current.reverb_bus_index, k);
				// A ramp makes sense only if the last gain was for the same reverb bus. On another
				// bus the new gain applies from the first frame.
				if (last_outputs[i].reverb_bus_index == current.reverb_bus_index) {
					AudioFrame rvol = last_outputs[i].reverb_volume[k];
					AudioFrame rvol_inc = buffer_size > 0 ? (current.reverb_volume[k] - rvol) / float(buffer_size) : AudioFrame(0, 0);
					for (int j = 0; j < buffer_size; j++) {
						reverb_buffer[j] += buffer[j] * rvol;
						rvol += rvol_inc;
					}
				} else {
					AudioFrame rvol = current.reverb_volume[k];
					for (int j = 0; j < buffer_size; j++) {
						reverb_buffer[j] += buffer[j] * rvol;
					}
				}
			}
		}

		// Only after the channel loop, which still reads the previous gains and filters from this
		// slot.
		last_outputs[i] = current;
		// The processors follow their own copy of the filter.
		for (int k = 0; k < 8; k++) {
			// Until here they refer to the filter inside `current`, which is gone after this pass.
			// False keeps their history for the next mix.
			last_outputs[i].filter_processors[k].set_filter(&last_outputs[i].filter, false);
		}
	}
	last_outputs.set_count(count);

	requests.end_positional_step();
	// Asks the next physics step for new outputs, once this mix is done reading the old ones.
	outputs_valid.store(false, std::memory_order_release);
	requests.clear_fades();
}

void AudioStreamPlayer3D::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		// Without the reset, the move from the last known place to this one would count as speed
		// and bend the pitch.
		velocity_tracker->reset(get_global_transform().origin);
		AudioServer::get_singleton()->add_callback(_mix_audios, this);
		if (autoplay) {
			play();
		}
	}

	if (p_what == NOTIFICATION_EXIT_TREE) {
		// From here on the audio server no longer calls into a node that is outside the tree.
		AudioServer::get_singleton()->remove_callback(_mix_audios, this);
	}

	if (p_what == NOTIFICATION_PAUSED) {
		// A node whose pause mode lets it run through a pause keeps sounding.
		if (!can_process()) {
			requests.pause_with_tree();
		}
	}

	if (p_what == NOTIFICATION_UNPAUSED) {
		requests.resume_with_tree();
	}

	if (p_what == NOTIFICATION_TRANSFORM_CHANGED) {
		if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
			velocity_tracker->update_position(get_global_transform().origin);
		}
	}

	if (p_what == NOTIFICATION_INTERNAL_PHYSICS_PROCESS) {
		// Computes only when the mix has used up the last outputs, so extra physics steps between
		// two mixes cost nothing.
		if (!outputs_valid.load(std::memory_order_acquire)) {
			// Without a world the hand-over and "finished" wait too.
			Ref<World> world = get_world();
			FAIL_IF(world.is_null());
			_compute_outputs(world);
		}

		// Comes after the outputs are computed, so the first mix of a new sound finds gains for
		// the current place.
		requests.take_play_request();

		if (!requests.is_active()) {
			// Switched off before the signal: a handler that calls play() switches it on again,
			// and that must last.
			set_physics_process_internal(false);
			// A stop the mix carried out ends without "finished".
			if (!requests.take_stopped_by_mix()) {
				emit_signal("finished");
			}
		}
	}
}

void AudioStreamPlayer3D::set_unit_db(float p_volume) {
	unit_db = p_volume;
}

float AudioStreamPlayer3D::get_unit_db() const {
	return unit_db;
}

// Every distance is divided by the size: 0 or less, or no number, leaves
// no level at any place.
void AudioStreamPlayer3D::set_unit_size(float p_unit_size) {
	// The distance curve divides by it.
	if (!(p_unit_size > 0)) {
		// A refused value leaves the earlier size in force.
		REPORT_ERROR(refused_not_above_zero_text(shown_node(this), "unit_size", p_unit_size, false));
		return;
	}
	unit_size = p_unit_size;
}

float AudioStreamPlayer3D::get_unit_size() const {
	return unit_size;
}

void AudioStreamPlayer3D::set_max_db(float p_boost) {
	max_db = p_boost;
}

float AudioStreamPlayer3D::get_max_db() const {
	return max_db;
}

// Does not sound at once: the request waits for the next physics step to hand it over. Outputs
// from an earlier sound are marked stale, since the node may have moved while it was silent.
void AudioStreamPlayer3D::play(float p_from_pos) {
	if (requests.play_after_step(p_from_pos)) {
		outputs_valid.store(false, std::memory_order_release);
		set_physics_process_internal(true);
	}
}

void AudioStreamPlayer3D::set_max_distance(float p_metres) {
	FAIL_IF(p_metres < 0.0);
	FAIL_IF(std::isnan(p_metres)); // Passes the test above.
	max_distance = p_metres;
}

float AudioStreamPlayer3D::get_max_distance() const {
	return max_distance;
}

// Chooses which collision layers of areas may reroute this sound or add reverb.
void AudioStreamPlayer3D::set_area_mask(uint32_t p_mask) {
	area_mask = p_mask;
}

uint32_t AudioStreamPlayer3D::get_area_mask() const {
	return area_mask;
}

void AudioStreamPlayer3D::set_emission_angle(float p_angle) {
	// The measured angle runs to 180, so even the widest cone of 90 leaves listeners behind the
	// node outside.
	FAIL_IF(p_angle < 0 || p_angle > 90);
	FAIL_IF(std::isnan(p_angle)); // Passes the test above.
	emission_angle = p_angle;
	update_gizmo();
}

float AudioStreamPlayer3D::get_emission_angle() const {
	return emission_angle;
}

void AudioStreamPlayer3D::set_emission_angle_enabled(bool p_enable) {
	emission_angle_enabled = p_enable;
	update_gizmo();
}

bool AudioStreamPlayer3D::is_emission_angle_enabled() const {
	return emission_angle_enabled;
}

void AudioStreamPlayer3D::set_emission_angle_filter_attenuation_db(float p_angle_attenuation_db) {
	emission_angle_filter_attenuation_db = p_angle_attenuation_db;
}

float AudioStreamPlayer3D::get_emission_angle_filter_attenuation_db() const {
	return emission_angle_filter_attenuation_db;
}

void AudioStreamPlayer3D::set_attenuation_filter_cutoff_hz(float p_hz) {
	// Atomic because the mix reads it on its own, outside the published outputs. It is stored as
	// given and limited only in the mix, so the getter returns what was set.
	attenuation_filter_cutoff_hz.store(p_hz, std::memory_order_relaxed);
}

float AudioStreamPlayer3D::get_attenuation_filter_cutoff_hz() const {
	return attenuation_filter_cutoff_hz.load(std::memory_order_relaxed);
}

void AudioStreamPlayer3D::set_attenuation_filter_db(float p_db) {
	attenuation_filter_db = p_db;
}

float AudioStreamPlayer3D::get_attenuation_filter_db() const {
	return attenuation_filter_db;
}

void AudioStreamPlayer3D::set_attenuation_model(AttenuationModel p_model) {
	// Refuses numbers outside 0 to 2 and keeps the old model, which leaves the error case of the
	// distance curve out of reach from here.
	FAIL_INDEX(p_model, 3);
	attenuation_model = p_model;
}

AudioStreamPlayer3D::AttenuationModel AudioStreamPlayer3D::get_attenuation_model() const {
	return attenuation_model;
}

void AudioStreamPlayer3D::set_out_of_range_mode(OutOfRangeMode p_mode) {
	FAIL_INDEX((int)p_mode, 2);
	out_of_range_mode.store(p_mode, std::memory_order_relaxed);
}

AudioStreamPlayer3D::OutOfRangeMode AudioStreamPlayer3D::get_out_of_range_mode() const {
	return OutOfRangeMode(out_of_range_mode.load(std::memory_order_relaxed));
}

void AudioStreamPlayer3D::set_doppler_tracking(DopplerTracking p_tracking) {
	// Setting the same mode again keeps the motion measured so far.
	if (doppler_tracking == p_tracking) {
		return;
	}
	doppler_tracking = p_tracking;
	if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
		set_notify_transform(true);
		velocity_tracker->set_track_physics_step(doppler_tracking == DOPPLER_TRACKING_PHYSICS_STEP);
		// Outside the tree there is no global place to start from; entering the tree does the
		// reset instead.
		if (is_inside_tree()) {
			velocity_tracker->reset(get_global_transform().origin);
		}
	} else {
		set_notify_transform(false);
	}
}

AudioStreamPlayer3D::DopplerTracking AudioStreamPlayer3D::get_doppler_tracking() const {
	return doppler_tracking;
}

void AudioStreamPlayer3D::set_stream(Ref<AudioStream> p_stream) {
	requests.set_stream(p_stream);
}

Ref<AudioStream> AudioStreamPlayer3D::get_stream() const {
	return requests.get_stream();
}

Ref<AudioStreamPlayback> AudioStreamPlayer3D::get_stream_playback() {
	return requests.get_stream_playback();
}

void AudioStreamPlayer3D::_bind_methods() {
	Resource::add_named_value_check(get_class_static(), &AudioPlaybackRequests::describe_unknown_bus);
	ClassDB::bind_method("set_stream", &AudioStreamPlayer3D::set_stream);
	ClassDB::bind_method("get_stream", &AudioStreamPlayer3D::get_stream);
	ClassDB::bind_method("set_unit_db", &AudioStreamPlayer3D::set_unit_db);
	ClassDB::bind_method("get_unit_db", &AudioStreamPlayer3D::get_unit_db);
	ClassDB::bind_method("set_unit_size", &AudioStreamPlayer3D::set_unit_size);
	ClassDB::bind_method("get_unit_size", &AudioStreamPlayer3D::get_unit_size);
	ClassDB::bind_method("set_max_db", &AudioStreamPlayer3D::set_max_db);
	ClassDB::bind_method("get_max_db", &AudioStreamPlayer3D::get_max_db);
	ClassDB::bind_method("set_pitch_scale", &AudioStreamPlayer3D::set_pitch_scale);
	ClassDB::bind_method("get_pitch_scale", &AudioStreamPlayer3D::get_pitch_scale);
	ClassDB::bind_method("play", &AudioStreamPlayer3D::play, 0.0);
	ClassDB::bind_method("seek", &AudioStreamPlayer3D::seek);
	ClassDB::bind_method("stop", &AudioStreamPlayer3D::stop);
	ClassDB::bind_method("is_playing", &AudioStreamPlayer3D::is_playing);
	ClassDB::bind_method("get_playback_position", &AudioStreamPlayer3D::get_playback_position);
	ClassDB::bind_method("set_bus", &AudioStreamPlayer3D::set_bus);
	ClassDB::bind_method("get_bus", &AudioStreamPlayer3D::get_bus);
	ClassDB::bind_method("set_autoplay", &AudioStreamPlayer3D::set_autoplay);
	ClassDB::bind_method("is_autoplay_enabled", &AudioStreamPlayer3D::is_autoplay_enabled);
	ClassDB::bind_method("_set_playing", &AudioStreamPlayer3D::_set_playing);
	ClassDB::bind_method("_is_active", &AudioStreamPlayer3D::_is_active);
	ClassDB::bind_method("set_max_distance", &AudioStreamPlayer3D::set_max_distance);
	ClassDB::bind_method("get_max_distance", &AudioStreamPlayer3D::get_max_distance);
	ClassDB::bind_method("set_area_mask", &AudioStreamPlayer3D::set_area_mask);
	ClassDB::bind_method("get_area_mask", &AudioStreamPlayer3D::get_area_mask);
	ClassDB::bind_method("set_emission_angle", &AudioStreamPlayer3D::set_emission_angle);
	ClassDB::bind_method("get_emission_angle", &AudioStreamPlayer3D::get_emission_angle);
	ClassDB::bind_method("set_emission_angle_enabled", &AudioStreamPlayer3D::set_emission_angle_enabled);
	ClassDB::bind_method("is_emission_angle_enabled", &AudioStreamPlayer3D::is_emission_angle_enabled);
	ClassDB::bind_method("set_emission_angle_filter_attenuation_db", &AudioStreamPlayer3D::set_emission_angle_filter_attenuation_db);
	ClassDB::bind_method("get_emission_angle_filter_attenuation_db", &AudioStreamPlayer3D::get_emission_angle_filter_attenuation_db);
	ClassDB::bind_method("set_attenuation_filter_cutoff_hz", &AudioStreamPlayer3D::set_attenuation_filter_cutoff_hz);
	ClassDB::bind_method("get_attenuation_filter_cutoff_hz", &AudioStreamPlayer3D::get_attenuation_filter_cutoff_hz);
	ClassDB::bind_method("set_attenuation_filter_db", &AudioStreamPlayer3D::set_attenuation_filter_db);
	ClassDB::bind_method("get_attenuation_filter_db", &AudioStreamPlayer3D::get_attenuation_filter_db);
	ClassDB::bind_method("set_attenuation_model", &AudioStreamPlayer3D::set_attenuation_model);
	ClassDB::bind_method("get_attenuation_model", &AudioStreamPlayer3D::get_attenuation_model);
	ClassDB::bind_method("set_out_of_range_mode", &AudioStreamPlayer3D::set_out_of_range_mode);
	ClassDB::bind_method("get_out_of_range_mode", &AudioStreamPlayer3D::get_out_of_range_mode);
	ClassDB::bind_method("set_doppler_tracking", &AudioStreamPlayer3D::set_doppler_tracking);
	ClassDB::bind_method("get_doppler_tracking", &AudioStreamPlayer3D::get_doppler_tracking);
	ClassDB::bind_method("set_stream_paused", &AudioStreamPlayer3D::set_stream_paused);
	ClassDB::bind_method("get_stream_paused", &AudioStreamPlayer3D::get_stream_paused);
	ClassDB::bind_method("get_stream_playback", &AudioStreamPlayer3D::get_stream_playback);
	ClassDB::bind_method("_bus_layout_changed", &AudioStreamPlayer3D::_bus_layout_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_stream", "get_stream");
	// The labels are matched to the enum values by position, so both must change together. The
	// same holds for the other enum lists here.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "attenuation_model", PROPERTY_HINT_ENUM, "Inverse,InverseSquare,Log"), "set_attenuation_model", "get_attenuation_model");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "unit_db", PROPERTY_HINT_RANGE, "-80,80"), "set_unit_db", "get_unit_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "unit_size", PROPERTY_HINT_RANGE, "0.1,100,0.1"), "set_unit_size", "get_unit_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_db", PROPERTY_HINT_RANGE, "-24,6"), "set_max_db", "get_max_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pitch_scale", PROPERTY_HINT_RANGE, "0.01,32,0.01"), "set_pitch_scale", "get_pitch_scale");
	// Shown in the editor but not saved with the scene; autoplay is the setting that starts a
	// loaded player.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_playing", "is_playing");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autoplay"), "set_autoplay", "is_autoplay_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stream_paused", PROPERTY_HINT_NONE, ""), "set_stream_paused", "get_stream_paused");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_distance", PROPERTY_HINT_EXP_RANGE, "0,4096,1,or_greater"), "set_max_distance", "get_max_distance");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "out_of_range_mode", PROPERTY_HINT_ENUM, "Mix,Pause"), "set_out_of_range_mode", "get_out_of_range_mode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bus", PROPERTY_HINT_ENUM, ""), "set_bus", "get_bus");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "area_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_area_mask", "get_area_mask");
	ADD_GROUP("Emission Angle", "emission_angle");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "emission_angle_enabled"), "set_emission_angle_enabled", "is_emission_angle_enabled");
	// Scenes store this under the property name, which differs from the name of its setter and
	// getter; renaming it would lose saved values.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "emission_angle_degrees", PROPERTY_HINT_RANGE, "0.1,90,0.1"), "set_emission_angle", "get_emission_angle");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "emission_angle_filter_attenuation_db", PROPERTY_HINT_RANGE, "-80,0,0.1"), "set_emission_angle_filter_attenuation_db", "get_emission_angle_filter_attenuation_db");
	ADD_GROUP("Attenuation Filter", "attenuation_filter_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "attenuation_filter_cutoff_hz", PROPERTY_HINT_RANGE, "50,50000,1"), "set_attenuation_filter_cutoff_hz", "get_attenuation_filter_cutoff_hz");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "attenuation_filter_db", PROPERTY_HINT_RANGE, "-80,0,0.1"), "set_attenuation_filter_db", "get_attenuation_filter_db");
	ADD_GROUP("Doppler", "doppler_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "doppler_tracking", PROPERTY_HINT_ENUM, "Disabled,Idle,Physics"), "set_doppler_tracking", "get_doppler_tracking");

	BIND_ENUM_CONSTANT(ATTENUATION_INVERSE_DISTANCE);
	BIND_ENUM_CONSTANT(ATTENUATION_INVERSE_SQUARE_DISTANCE);
	BIND_ENUM_CONSTANT(ATTENUATION_LOGARITHMIC);

	BIND_ENUM_CONSTANT(OUT_OF_RANGE_MIX);
	BIND_ENUM_CONSTANT(OUT_OF_RANGE_PAUSE);

	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_DISABLED);
	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_IDLE_STEP);
	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_PHYSICS_STEP);

	ADD_SIGNAL(MethodInfo("finished"));
}

AudioStreamPlayer3D::AudioStreamPlayer3D() {
	// Made first, as the other methods use it without a null check.
	velocity_tracker.instance();
	set_disable_scale(true);
	// Without an audio server the node is still built, but it does not hear of bus layout changes.
	FAIL_NULL(AudioServer::get_singleton());
	AudioServer::get_singleton()->connect("bus_layout_changed", this, "_bus_layout_changed");
}

AudioStreamPlayer3D::~AudioStreamPlayer3D() {
}
