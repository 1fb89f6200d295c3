// Animation: the stored "tracks/N/..." properties, the script interface and
// the transform-track optimizer.
#include "scene/resources/animation.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/geometry.h"
#include "core/math/math_funcs.h"

namespace {

// The position in this list is the TrackType value, used both ways: _set turns the index of a
// matching name into the type, and _get writes the name found at t->type. The order must follow
// the enum, so "bezier" at index 3 reads back as TrackType(3). A further type needs its name here
// and a higher bound in the loop of _set.
const char *const track_type_names[] = { "value", "transform", "method", "bezier", "audio", "animation" };
// One transform key is a flat run of 12 floats: time, transition, location (3), rotation as x, y,
// z, w (4), scale (3). _set and _get must agree on this order.
constexpr int TRANSFORM_KEY_FLOATS = 12;
// Value, in handle x and y, out handle x and y. The time is not among the five; it is kept in the
// separate "times" list.
constexpr int BEZIER_KEY_FLOATS = 5;

} // namespace

// Takes one stored property and tells whether it was accepted: false stands for an unknown name as
// well as for data that does not fit. Names outside "tracks/" are left to the bound properties,
// such as length and loop, which have setters of their own.
bool Animation::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (!name.begins_with("tracks/")) {
		return false;
	}

	// For "tracks/3/path" this gives track 3 and "path".
	int track = name.get_slicec('/', 1).to_int();
	String what = name.get_slicec('/', 2);

	// A track comes into being only through its "type", and only at the next free index: with two
	// tracks present, "tracks/2/type" appends the third. The other properties of a track need it
	// to exist already, so its type has to arrive first.
	if (tracks.size() == track && what == "type") {
		String type = p_value;
		for (int i = 0; i < 6; i++) {
			if (type == track_type_names[i]) {
				add_track(TrackType(i));
				return true;
			}
		}
		// An unknown type name adds nothing, so the later properties of that index fail the range
		// check below.
		return false;
	}

	FAIL_INDEX_V(track, tracks.size(), false);

	if (what == "path") {
		track_set_path(track, p_value);
	} else if (what == "interp") {
		track_set_interpolation_type(track, InterpolationType(p_value.operator int()));
	} else if (what == "loop_wrap") {
		track_set_interpolation_loop_wrap(track, p_value);
	} else if (what == "imported") {
		track_set_imported(track, p_value);
	} else if (what == "enabled") {
		track_set_enabled(track, p_value);
	} else if (what == "keys" || what == "key_values") {
		// Both names lead here, but _get answers only to "keys". What p_value must hold depends on
		// the type the track was created with: a flat float list for transforms, a Dictionary for
		// the rest.
		Track *t = tracks[track];
		switch (t->type) {
			case TYPE_TRANSFORM: {
				TransformTrack *tt = static_cast<TransformTrack *>(t);
				PoolVector<float> values = p_value;
				int vcount = values.size();
				// Only whole keys are accepted: 24 floats make two keys, 25 are refused before the
				// track is touched.
				FAIL_IF_V(vcount % 12, false); // Shouldn't happen.

				// The list is sized first and then overwritten slot by slot. Keys stay in the
				// order given, without sorting, so the stored times must ascend: _find bisects the
				// list and relies on it.
				FAIL_IF_V(tt->transforms.resize(vcount / TRANSFORM_KEY_FLOATS) != OK, false);
				PoolVector<float>::Read r = values.read();
				for (int i = 0; i < (vcount / TRANSFORM_KEY_FLOATS); i++) {
					TKey<TransformKey> &tk = tt->transforms.write_proxy[i];
					// Start of this key's run; key 2 begins at float 24.
					const float *ofs = &r[i * TRANSFORM_KEY_FLOATS];
					tk.time = ofs[0];
					tk.transition = ofs[1];
					tk.value.loc = Vector3(ofs[2], ofs[3], ofs[4]);
					tk.value.rot = Quat(ofs[5], ofs[6], ofs[7], ofs[8]);
					tk.value.scale = Vector3(ofs[9], ofs[10], ofs[11]);
				}
			} break;
			case TYPE_VALUE: {
				ValueTrack *vt = static_cast<ValueTrack *>(t);
				Dictionary d = p_value;
				FAIL_IF_V(!d.has("times"), false);
				FAIL_IF_V(!d.has("values"), false);
				// "cont" knows only continuous and discrete. It is read before "update", so where
				// both are present "update" decides.
				if (d.has("cont")) {
					bool v = d["cont"];
					vt->update_mode = v ? UPDATE_CONTINUOUS : UPDATE_DISCRETE;
				}
				if (d.has("update")) {
					int um = d["update"];
					// The number is forced into 0..3 before the cast, so the mode is always one of
					// four: -1 becomes 0 and 7 becomes 3.
					if (um < 0) {
						um = 0;
					} else if (um > 3) {
						um = 3;
					}
					vt->update_mode = UpdateMode(um);
				}

				PoolVector<float> times = d["times"];
				Array values = d["values"];
				// Times and values are parallel lists joined by index, so their lengths have to
				// match before anything is written.
				FAIL_IF_V(times.size() != values.size(), false);

				if (times.size()) {
					int valcount = times.size();
					PoolVector<float>::Read rt = times.read();
					FAIL_IF_V(vt->values.resize(valcount) != OK, false);
					for (int i = 0; i < valcount; i++) {
						vt->values.write_proxy[i].time = rt[i];
						// A transition of 1 leaves the blend fraction as it is in _interpolate,
						// with no easing. It stands unless "transitions" is given below.
						vt->values.write_proxy[i].transition = 1;
						vt->values.write_proxy[i].value = values[i];
					}
					if (d.has("transitions")) {
						PoolVector<float> transitions = d["transitions"];
						// The keys are already in place at this point; a list of the wrong length
						// returns false and leaves them with transition 1.
						FAIL_IF_V(transitions.size() != valcount, false);
						PoolVector<float>::Read rtr = transitions.read();
						for (int i = 0; i < valcount; i++) {
							vt->values.write_proxy[i].transition = rtr[i];
						}
					}
				}
				return true;
			}
			case TYPE_METHOD: {
				// Keys are added below through track_insert_key rather than written into sized
				// slots, so the old ones must go first or they would remain among the new. This
				// happens before the data is checked, so refused data leaves the track without
				// keys.
				while (track_get_key_count(track)) {
					track_remove_key(track, 0); // Start anew.
				}
				Dictionary d = p_value;
				FAIL_IF_V(!d.has("times"), false);
				FAIL_IF_V(!d.has("values"), false);

				PoolVector<float> times = d["times"];
				Array values = d["values"];
				FAIL_IF_V(times.size() != values.size(), false);

				if (times.size()) {
					int valcount = times.size();
					PoolVector<float>::Read rt = times.read();
					for (int i = 0; i < valcount; i++) {
						track_insert_key(track, rt[i], values[i]);
					}
					if (d.has("transitions")) {
						PoolVector<float> transitions = d["transitions"];
						FAIL_IF_V(transitions.size() != valcount, false);
						PoolVector<float>::Read rtr = transitions.read();
						for (int i = 0; i < valcount; i++) {
							// Transitions are matched by key index, which pairs them correctly
							// when the times were stored in ascending order, as _get writes them.
							track_set_key_transition(track, i, rtr[i]);
						}
					}
				}
			} break;
			case TYPE_BEZIER: {
				BezierTrack *bt = static_cast<BezierTrack *>(t);
				Dictionary d = p_value;
				FAIL_IF_V(!d.has("times"), false);
				FAIL_IF_V(!d.has("points"), false);

				PoolVector<float> times = d["times"];
				PoolRealArray values = d["points"];
				// Five floats per time: 3 times need 15 points.
				FAIL_IF_V(times.size() * 5 != values.size(), false);

				if (times.size()) {
					int valcount = times.size();
					PoolVector<float>::Read rt = times.read();
					PoolVector<float>::Read rv = values.read();
					FAIL_IF_V(bt->values.resize(valcount) != OK, false);
					for (int i = 0; i < valcount; i++) {
						TKey<BezierKey> &k = bt->values.write_proxy[i];
						k.time = rt[i];
						k.transition = 0; // Unused on bezier keys.
						// Same layout as written by _get. For key 2 the value is at float 10, the
						// in handle at 11 and 12, the out handle at 13 and 14.
						k.value.value = rv[i * BEZIER_KEY_FLOATS + 0];
						k.value.in_handle.x = rv[i * BEZIER_KEY_FLOATS + 1];
						k.value.in_handle.y = rv[i * BEZIER_KEY_FLOATS + 2];
						k.value.out_handle.x = rv[i * BEZIER_KEY_FLOATS + 3];
						k.value.out_handle.y = rv[i * BEZIER_KEY_FLOATS + 4];
					}
				}
			} break;
			case TYPE_AUDIO: {
				AudioTrack *ad = static_cast<AudioTrack *>(t);
				Dictionary d = p_value;
				FAIL_IF_V(!d.has("times"), false);
				FAIL_IF_V(!d.has("clips"), false);

				PoolVector<float> times = d["times"];
				Array clips = d["clips"];
				FAIL_IF_V(clips.size() != times.size(), false);

				if (times.size()) {
					int valcount = times.size();
					PoolVector<float>::Read rt = times.read();
					// The list is cleared and grown rather than sized up front, because clips may
					// be skipped below and the result can be shorter than the list of times.
					ad->values.clear();
					for (int i = 0; i < valcount; i++) {
						Dictionary d2 = clips[i];
						// A clip that lacks one of its three entries is dropped together with its
						// time, and the rest still load. Since ak.time is read with the same i,
						// the remaining clips keep their own times.
						if (!d2.has("start_offset") || !d2.has("end_offset") || !d2.has("stream")) {
							continue;
						}
						TKey<AudioKey> ak;
						ak.time = rt[i];
						ak.value.start_offset = d2["start_offset"];
						ak.value.end_offset = d2["end_offset"];
						ak.value.stream = d2["stream"];
						ad->values.push_back(ak);
					}
				}
				return true;
			}
			case TYPE_ANIMATION: {
				AnimationTrack *an = static_cast<AnimationTrack *>(t);
				Dictionary d = p_value;
				FAIL_IF_V(!d.has("times"), false);
				FAIL_IF_V(!d.has("clips"), false);

				PoolVector<float> times = d["times"];
				PoolVector<String> clips = d["clips"];
				FAIL_IF_V(clips.size() != times.size(), false);

				if (times.size()) {
					int valcount = times.size();
					PoolVector<float>::Read rt = times.read();
					PoolVector<String>::Read rc = clips.read();
					FAIL_IF_V(an->values.resize(valcount) != OK, false);
					for (int i = 0; i < valcount; i++) {
						TKey<StringName> &ak = an->values.write_proxy[i];
						ak.time = rt[i];
						ak.transition = 1;
						// Names are stored as strings and held in the track as StringName; _get
						// converts them back.
						ak.value = rc[i];
					}
				}
				return true;
			}
		}
	} else {
		return false;
	}
	return true;
}

// Counterpart of _set: what it writes under "keys" has the form _set reads for that track type. It
// returns false for names it does not know and leaves r_ret alone then.
bool Animation::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "length") {
		r_ret = length;
	} else if (name == "loop") {
		r_ret = loop;
	} else if (name == "step") {
		r_ret = step;
	} else if (name.begins_with("tracks/")) {
		int track = name.get_slicec('/', 1).to_int();
		String what = name.get_slicec('/', 2);
		// Unlike in _set, an index equal to the track count is an error here, as there is no track
		// to read.
		FAIL_INDEX_V(track, tracks.size(), false);
		const Track *t = tracks[track];

		if (what == "type") {
			r_ret = track_type_names[t->type];
			return true;
		} else if (what == "path") {
			r_ret = track_get_path(track);
		} else if (what == "interp") {
			r_ret = track_get_interpolation_type(track);
		} else if (what == "loop_wrap") {
			r_ret = track_get_interpolation_loop_wrap(track);
		} else if (what == "imported") {
			r_ret = track_is_imported(track);
		} else if (what == "enabled") {
			r_ret = track_is_enabled(track);
		} else if (what == "keys") {
			switch (t->type) {
				case TYPE_TRANSFORM: {
					PoolVector<real_t> keys;
					int kk = track_get_key_count(track);
					// Sized once for all keys, so that idx can run straight through: it ends at kk
					// * 12.
					FAIL_IF_V(keys.resize(kk * TRANSFORM_KEY_FLOATS) != OK, false);
					PoolVector<real_t>::Write w = keys.write();
					int idx = 0;
					for (int i = 0; i < kk; i++) {
						Vector3 loc;
						Quat rot;
						Vector3 scale;
						transform_track_get_key(track, i, &loc, &rot, &scale);
						// The order of these twelve writes is the file format; it mirrors the
						// offsets 0 to 11 in _set.
						w[idx++] = track_get_key_time(track, i);
						w[idx++] = track_get_key_transition(track, i);
						w[idx++] = loc.x;
						w[idx++] = loc.y;
						w[idx++] = loc.z;
						w[idx++] = rot.x;
						w[idx++] = rot.y;
						w[idx++] = rot.z;
						w[idx++] = rot.w;
						w[idx++] = scale.x;
						w[idx++] = scale.y;
						w[idx++] = scale.z;
					}
					// Assigning an empty Write ends the write access before keys is handed on. The
					// other cases reach the same by closing an inner block.
					w = PoolVector<real_t>::Write();
					r_ret = keys;
					return true;
				}
				case TYPE_VALUE: {
					const ValueTrack *vt = static_cast<const ValueTrack *>(t);
					Dictionary d;
					PoolVector<float> key_times;
					PoolVector<float> key_transitions;
					Array key_values;
					int kk = vt->values.size();
					// All three lists get their full size first, because the loop writes by index
					// and does not append.
					FAIL_IF_V(key_times.resize(kk) != OK || key_transitions.resize(kk) != OK || key_values.resize(kk) != OK, false);
					{
						PoolVector<float>::Write wti = key_times.write();
						PoolVector<float>::Write wtr = key_transitions.write();
						for (int i = 0; i < kk; i++) {
							wti[i] = vt->values[i].time;
							wtr[i] = vt->values[i].transition;
							key_values[i] = vt->values[i].value;
						}
					}
					d["times"] = key_times;
					d["transitions"] = key_transitions;
					d["values"] = key_values;
					// The mode is always stored as "update"; "cont" is only understood when
					// reading.
					d["update"] = value_track_get_update_mode(track);
					r_ret = d;
					return true;
				}
				case TYPE_METHOD: {
					Dictionary d;
					PoolVector<float> key_times;
					PoolVector<float> key_transitions;
					Array params;
					int kk = track_get_key_count(track);
					FAIL_IF_V(key_times.resize(kk) != OK || key_transitions.resize(kk) != OK || params.resize(kk) != OK, false);
					{
						PoolVector<float>::Write wti = key_times.write();
						PoolVector<float>::Write wtr = key_transitions.write();
						for (int i = 0; i < kk; i++) {
							wti[i] = track_get_key_time(track, i);
							wtr[i] = track_get_key_transition(track, i);
							params[i] = track_get_key_value(track, i);
						}
					}
					d["times"] = key_times;
					d["transitions"] = key_transitions;
					d["values"] = params;
					r_ret = d;
					return true;
				}
				case TYPE_BEZIER: {
					const BezierTrack *bt = static_cast<const BezierTrack *>(t);
					Dictionary d;
					PoolVector<float> key_times;
					PoolVector<float> key_points;
					int kk = bt->values.size();
					// No transitions are stored for bezier keys; _set fills in 0 for them.
					FAIL_IF_V(key_times.resize(kk) != OK || key_points.resize(kk * BEZIER_KEY_FLOATS) != OK, false);
					{
						PoolVector<float>::Write wti = key_times.write();
						PoolVector<float>::Write wpo = key_points.write();
						for (int i = 0; i < kk; i++) {
							const TKey<BezierKey> &k = bt->values[i];
							wti[i] = k.time;
							wpo[i * BEZIER_KEY_FLOATS + 0] = k.value.value;
							wpo[i * BEZIER_KEY_FLOATS + 1] = k.value.in_handle.x;
							wpo[i * BEZIER_KEY_FLOATS + 2] = k.value.in_handle.y;
							wpo[i * BEZIER_KEY_FLOATS + 3] = k.value.out_handle.x;
							wpo[i * BEZIER_KEY_FLOATS + 4] = k.value.out_handle.y;
						}
					}
					d["times"] = key_times;
					d["points"] = key_points;
					r_ret = d;
					return true;
				}
				case TYPE_AUDIO: {
					const AudioTrack *ad = static_cast<const AudioTrack *>(t);
					Dictionary d;
					PoolVector<float> key_times;
					Array clips;
					int kk = ad->values.size();
					// Only the times are sized here, as clips grows by push_back. Both end with kk
					// entries, which _set requires.
					FAIL_IF_V(key_times.resize(kk) != OK, false);
					{
						PoolVector<float>::Write wti = key_times.write();
						for (int i = 0; i < kk; i++) {
							wti[i] = ad->values[i].time;
							Dictionary clip;
							clip["start_offset"] = ad->values[i].value.start_offset;
							clip["end_offset"] = ad->values[i].value.end_offset;
							clip["stream"] = ad->values[i].value.stream;
							clips.push_back(clip);
						}
					}
					d["times"] = key_times;
					d["clips"] = clips;
					r_ret = d;
					return true;
				}
				case TYPE_ANIMATION: {
					const AnimationTrack *an = static_cast<const AnimationTrack *>(t);
					Dictionary d;
					PoolVector<float> key_times;
					PoolVector<String> clips;
					int kk = an->values.size();
					FAIL_IF_V(key_times.resize(kk) != OK || clips.resize(kk) != OK, false);
					{
						PoolVector<float>::Write wti = key_times.write();
						PoolVector<String>::Write wcl = clips.write();
						for (int i = 0; i < kk; i++) {
							wti[i] = an->values[i].time;
							wcl[i] = an->values[i].value;
						}
					}
					d["times"] = key_times;
					d["clips"] = clips;
					r_ret = d;
					return true;
				}
			}
		} else {
			return false;
		}
	} else {
		return false;
	}
	return true;
}

// Lists what has to be stored for each track. The order matters on loading: tracks ascend and
// "type" leads each group, because _set creates track i from its type and only while i equals the
// number of tracks so far.
void Animation::_get_property_list(List<PropertyInfo> *p_list) const {
	for (int i = 0; i < tracks.size(); i++) {
		String prefix = "tracks/" + itos(i);
		// NOEDITOR keeps these properties stored but out of the inspector.
		p_list->push_back(PropertyInfo(Variant::STRING, prefix + "/type", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL));
		p_list->push_back(PropertyInfo(Variant::NODE_PATH, prefix + "/path", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL));
		p_list->push_back(PropertyInfo(Variant::INT, prefix + "/interp", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "/loop_wrap", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "/imported", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "/enabled", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL));
		p_list->push_back(PropertyInfo(Variant::ARRAY, prefix + "/keys", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL));
	}
}

// The optimizer.

bool Animation::_transform_track_optimize_key(const TKey<TransformKey> &t0, const TKey<TransformKey> &t1, const TKey<TransformKey> &t2, float p_alowed_linear_err, float p_alowed_angular_err, float p_max_optimizable_angle, const Vector3 &p_norm) {
	// The test asks whether t1 may go because blending t0 to t2 gives nearly the same pose at its
	// time. c is where t1 lies in time between the two: for times 1.0, 1.5 and 3.0 it is 0.25.
	real_t c = (t1.time - t0.time) / (t2.time - t0.time);
	// How far location, rotation and scale have each travelled from t0 to t2 at the middle key. -1
	// means that part does not change and so sets no fraction.
	real_t t[3] = { -1, -1, -1 };

	// Location and scale share one test: the middle lies on the segment
	// between the outer two, within the linear error.
	auto linear = [&](const Vector3 &v0, const Vector3 &v1, const Vector3 &v2, const Vector3 *p_direction, real_t &r_t) {
		// With equal ends there is no direction to project on. The middle has to rest at the same
		// place, and r_t stays -1.
		if ((v2 - v0).length() < CMP_EPSILON) {
			// Written to fail on NaN too: a key that is no number stays.
			return (v1 - v0).length() <= CMP_EPSILON;
		}
		Vector3 pd = (v2 - v0);
		real_t d0 = pd.dot(v0);
		real_t d1 = pd.dot(v1);
		real_t d2 = pd.dot(v2);
		// The projection of the middle falls before the start or past the end, so a straight blend
		// would never reach it.
		if (d1 < d0 || d1 > d2) {
			return false;
		}
		Vector3 s[2] = { v0, v2 };
		real_t d = Geometry::get_closest_point_to_segment(v1, s).distance_to(v1);
		// The error is relative to the length of the segment: with 0.05 and ends 10 apart, the
		// middle may be 0.5 off the line.
		if (d > pd.length() * p_alowed_linear_err) {
			return false; // Beyond the allowed error for collinearity.
		}
		// Within a run of erased keys the path must also keep the direction in which the run
		// began. A zero direction means no run is open, and the test is left out. The clamp keeps
		// acos in its domain when rounding pushes the dot product past 1.
		if (p_direction && *p_direction != Vector3() && Math::acos(CLAMP(pd.normalized().dot(*p_direction), -1.0f, 1.0f)) > p_alowed_angular_err) {
			return false;
		}
		// Ends at x = 0 and 10 with the middle at 3 give dots 0, 100 and 30, thus 0.3.
		r_t = (d1 - d0) / (d2 - d0);
		return true;
	};

	if (!linear(t0.value.loc, t1.value.loc, t2.value.loc, &p_norm, t[0])) {
		return false;
	}

	{
		// Rotation.
		const Quat &q0 = t0.value.rot;
		const Quat &q1 = t1.value.rot;
		const Quat &q2 = t2.value.rot;

		// Equal outer rotations: as with location, the middle must match them and t[1] stays -1.
		if ((q0 - q2).length() < CMP_EPSILON) {
			if (!((q0 - q1).length() <= CMP_EPSILON)) {
				return false;
			}
		} else {
			// Both rotations are taken relative to q0, so that the axis and angle of the partial
			// turn can be compared with those of the full one.
			Quat r02 = (q0.inverse() * q2).normalized();
			Quat r01 = (q0.inverse() * q1).normalized();

			Vector3 v02, v01;
			real_t a02, a01;

			// Rounding may leave w just past 1, where the angle would be NaN.
			r02.w = CLAMP(r02.w, -1.0f, 1.0f);
			r01.w = CLAMP(r01.w, -1.0f, 1.0f);
			r02.get_axis_angle(v02, a02);
			r01.get_axis_angle(v01, a01);

			// A large turn is kept as it is, however evenly the middle key lies on it.
			if (Math::abs(a02) > p_max_optimizable_angle) {
				return false;
			}
			if (v01.dot(v02) < 0) {
				// Make sure both rotations go the same way to compare.
				v02 = -v02;
				a02 = -a02;
			}
			// An axis of no rotation (w at +-1) is no number: no axis to
			// compare, and the fraction below decides.
			real_t err_01 = Math::acos(CLAMP(v01.normalized().dot(v02.normalized()), -1.0f, 1.0f)) / Math_PI;
			// The division by pi makes the error a fraction of half a turn: a limit of 0.01 allows
			// the axes to differ by 1.8 degrees.
			if (err_01 > p_alowed_angular_err) {
				return false; // Not rotating around the same axis.
			}
			// The angles come out as twice an arc cosine and so are not negative; the product is
			// below zero only when a02 was negated above, that is, when the axes pointed opposite
			// ways.
			if (a01 * a02 < 0) {
				return false; // Not rotating in the same direction.
			}
			// A middle turned by 0.3 out of a full 1.2 radians gives 0.25.
			real_t tr = a01 / a02;
			if (tr < 0 || tr > 1) {
				return false; // Rotating too much or too little.
			}
			t[1] = tr;
		}
	}

	// Scale passes no direction, so only location is held to the heading of the run.
	if (!linear(t0.value.scale, t1.value.scale, t2.value.scale, nullptr, t[2])) {
		return false;
	}

	bool erase = false;
	// Nothing changes across the three keys, so the timing of the middle one has no effect and it
	// can go without the check against c.
	if (t[0] == -1 && t[1] == -1 && t[2] == -1) {
		erase = true;
	} else {
		erase = true;
		real_t lt = -1;
		for (int j = 0; j < 3; j++) {
			// Search for t on first, one must be it.
			if (t[j] != -1) {
				// The first known fraction is the reference; the later ones are compared with it,
				// and then it is compared with c. With an error of 0.05, fractions 0.5 and 0.53
				// agree; c = 0.52 lets the key go, while c = 0.6 keeps it, since the pose would be
				// reached at the wrong moment.
				lt = t[j]; // Official t.
				for (int k = j + 1; k < 3; k++) {
					if (t[k] == -1) {
						continue;
					}
					// Fails on a NaN fraction too.
					if (!(Math::abs(lt - t[k]) <= p_alowed_linear_err)) {
						erase = false;
						break;
					}
				}
				break;
			}
		}
		// Fails on NaN too: keys at one time (0 / 0) or a fraction that is
		// no number keep the key.
		if (erase && !(Math::abs(lt - c) <= p_alowed_linear_err)) {
			erase = false;
		}
	}
	return erase;
}

// Thins out one transform track in a single pass. Each inner key is tested between the last kept
// key and its next neighbour; the first and last keys always stay.
void Animation::_transform_track_optimize(int p_idx, float p_allowed_linear_err, float p_allowed_angular_err, float p_max_optimizable_angle) {
	FAIL_INDEX(p_idx, tracks.size());
	FAIL_IF(tracks[p_idx]->type != TYPE_TRANSFORM);
	TransformTrack *tt = static_cast<TransformTrack *>(tracks[p_idx]);
	const int count = tt->transforms.size();
	// Without an inner key there is nothing to remove.
	if (count < 3) {
		return;
	}
	bool prev_erased = false;
	// The first key dropped in the current run; it has meaning only while prev_erased is true.
	TKey<TransformKey> first_erased;
	Vector3 norm;

	// Compacted in place rather than one removal at a time, which moves the
	// rest of the list each time (hours for a long track): keys [0, kept)
	// are those kept so far, [next, count) those not looked at yet, and
	// together they are the list as removals would have left it. The key
	// before a candidate is the last one kept.
	TKey<TransformKey> *keys = tt->transforms.ptrw();
	// The first key is kept untested, so both positions start at 1. kept never passes next, so a
	// write never lands on a key that is still to be read.
	int kept = 1;
	int next = 1;
	// Stops before the last key, because a candidate needs a neighbour after it.
	while (next < count - 1) {
		const TKey<TransformKey> t0 = keys[kept - 1];
		const TKey<TransformKey> t1 = keys[next];
		const TKey<TransformKey> t2 = keys[next + 1];

		bool erase = _transform_track_optimize_key(t0, t1, t2, p_allowed_linear_err, p_allowed_angular_err, p_max_optimizable_angle, norm);
		if (erase && !prev_erased) {
			// Heading of the run, taken from its first dropped key to the key after it. Later
			// candidates are measured against it, so a slow curve cannot be erased piece by piece.
			norm = (t2.value.loc - t1.value.loc).normalized();
		}
		if (prev_erased && !_transform_track_optimize_key(t0, first_erased, t2, p_allowed_linear_err, p_allowed_angular_err, p_max_optimizable_angle, norm)) {
			// Avoid error to go beyond first erased key.
			erase = false;
		}

		// While keys are dropped, t0 stays the same and t2 moves on, so the gap to be bridged
		// widens with each one. That is why the first dropped key is tested again above.
		if (erase) {
			if (!prev_erased) {
				first_erased = t1;
				prev_erased = true;
			}
			// The key is dropped simply by not being copied.
			next++;
		} else {
			prev_erased = false;
			// A kept key ends the run: the next candidate starts with no heading and no first
			// dropped key.
			norm = Vector3();
			keys[kept++] = keys[next++];
		}
	}
	// Only the last key is left at this point. For five keys moving evenly along a line, keys 1 to
	// 3 are dropped, key 4 moves to slot 1, and kept ends at 2.
	while (next < count) {
		keys[kept++] = keys[next++];
	}
	// Cuts off the tail, whose slots hold keys already moved down or dropped.
	FAIL_IF(tt->transforms.resize(kept) != OK);
}

// Other track types are passed over. Keys are removed for good, and key indices obtained earlier
// no longer hold for the tracks it thins.
void Animation::optimize(float p_allowed_linear_err, float p_allowed_angular_err, float p_max_optimizable_angle) {
	for (int i = 0; i < tracks.size(); i++) {
		if (tracks[i]->type == TYPE_TRANSFORM) {
			_transform_track_optimize(i, p_allowed_linear_err, p_allowed_angular_err, p_max_optimizable_angle);
		}
	}
}

// Makes the class known to scripts. Values after a method pointer are defaults for its last
// parameters: track_find_key, for one, gets p_exact = false.
void Animation::_bind_methods() {
	ClassDB::bind_method("add_track", &Animation::add_track, -1);
	ClassDB::bind_method("remove_track", &Animation::remove_track);
	ClassDB::bind_method("get_track_count", &Animation::get_track_count);
	ClassDB::bind_method("track_get_type", &Animation::track_get_type);
	ClassDB::bind_method("track_get_path", &Animation::track_get_path);
	ClassDB::bind_method("track_set_path", &Animation::track_set_path);
	ClassDB::bind_method("find_track", &Animation::find_track);
	ClassDB::bind_method("track_move_up", &Animation::track_move_up);
	ClassDB::bind_method("track_move_down", &Animation::track_move_down);
	ClassDB::bind_method("track_swap", &Animation::track_swap);
	ClassDB::bind_method("track_set_imported", &Animation::track_set_imported);
	ClassDB::bind_method("track_is_imported", &Animation::track_is_imported);
	ClassDB::bind_method("track_set_enabled", &Animation::track_set_enabled);
	ClassDB::bind_method("track_is_enabled", &Animation::track_is_enabled);
	ClassDB::bind_method("transform_track_insert_key", &Animation::transform_track_insert_key);
	ClassDB::bind_method("track_insert_key", &Animation::track_insert_key, 1);
	ClassDB::bind_method("track_remove_key", &Animation::track_remove_key);
	ClassDB::bind_method("track_remove_key_at_position", &Animation::track_remove_key_at_position);
	ClassDB::bind_method("track_set_key_value", &Animation::track_set_key_value);
	ClassDB::bind_method("track_set_key_transition", &Animation::track_set_key_transition);
	ClassDB::bind_method("track_get_key_transition", &Animation::track_get_key_transition);
	ClassDB::bind_method("track_get_key_count", &Animation::track_get_key_count);
	ClassDB::bind_method("track_get_key_value", &Animation::track_get_key_value);
	ClassDB::bind_method("track_get_key_time", &Animation::track_get_key_time);
	ClassDB::bind_method("track_find_key", &Animation::track_find_key, false);
	ClassDB::bind_method("track_set_interpolation_type", &Animation::track_set_interpolation_type);
	ClassDB::bind_method("track_get_interpolation_type", &Animation::track_get_interpolation_type);
	ClassDB::bind_method("track_set_interpolation_loop_wrap", &Animation::track_set_interpolation_loop_wrap);
	ClassDB::bind_method("track_get_interpolation_loop_wrap", &Animation::track_get_interpolation_loop_wrap);
	// The underscore version is bound under the public name because the C++ method returns its
	// results through pointers; the wrapper gives back an Array of location, rotation and scale.
	ClassDB::bind_method("transform_track_interpolate", &Animation::_transform_track_interpolate);
	ClassDB::bind_method("value_track_set_update_mode", &Animation::value_track_set_update_mode);
	ClassDB::bind_method("value_track_get_update_mode", &Animation::value_track_get_update_mode);
	// Likewise for the key indices: the C++ methods fill a List through a pointer, and these
	// wrappers return it as a PoolVector.
	ClassDB::bind_method("value_track_get_key_indices", &Animation::_value_track_get_key_indices);
	ClassDB::bind_method("method_track_get_key_indices", &Animation::_method_track_get_key_indices);
	ClassDB::bind_method("method_track_get_name", &Animation::method_track_get_name);
	ClassDB::bind_method("method_track_get_params", &Animation::method_track_get_params);
	ClassDB::bind_method("bezier_track_insert_key", &Animation::bezier_track_insert_key, Vector2(), Vector2());
	ClassDB::bind_method("bezier_track_set_key_value", &Animation::bezier_track_set_key_value);
	ClassDB::bind_method("bezier_track_set_key_in_handle", &Animation::bezier_track_set_key_in_handle);
	ClassDB::bind_method("bezier_track_set_key_out_handle", &Animation::bezier_track_set_key_out_handle);
	ClassDB::bind_method("bezier_track_get_key_value", &Animation::bezier_track_get_key_value);
	ClassDB::bind_method("bezier_track_get_key_in_handle", &Animation::bezier_track_get_key_in_handle);
	ClassDB::bind_method("bezier_track_get_key_out_handle", &Animation::bezier_track_get_key_out_handle);
	ClassDB::bind_method("bezier_track_interpolate", &Animation::bezier_track_interpolate);
	ClassDB::bind_method("audio_track_insert_key", &Animation::audio_track_insert_key, 0, 0);
	ClassDB::bind_method("audio_track_set_key_stream", &Animation::audio_track_set_key_stream);
	ClassDB::bind_method("audio_track_set_key_start_offset", &Animation::audio_track_set_key_start_offset);
	ClassDB::bind_method("audio_track_set_key_end_offset", &Animation::audio_track_set_key_end_offset);
	ClassDB::bind_method("audio_track_get_key_stream", &Animation::audio_track_get_key_stream);
	ClassDB::bind_method("audio_track_get_key_start_offset", &Animation::audio_track_get_key_start_offset);
	ClassDB::bind_method("audio_track_get_key_end_offset", &Animation::audio_track_get_key_end_offset);
	ClassDB::bind_method("animation_track_insert_key", &Animation::animation_track_insert_key);
	ClassDB::bind_method("animation_track_set_key_animation", &Animation::animation_track_set_key_animation);
	ClassDB::bind_method("animation_track_get_key_animation", &Animation::animation_track_get_key_animation);
	ClassDB::bind_method("set_length", &Animation::set_length);
	ClassDB::bind_method("get_length", &Animation::get_length);
	ClassDB::bind_method("set_loop", &Animation::set_loop);
	ClassDB::bind_method("has_loop", &Animation::has_loop);
	ClassDB::bind_method("set_step", &Animation::set_step);
	ClassDB::bind_method("get_step", &Animation::get_step);
	ClassDB::bind_method("clear", &Animation::clear);
	ClassDB::bind_method("copy_track", &Animation::copy_track);

	// The lower limit of 0.001 keeps zero out of the editor field; key_window uses the length as a
	// modulus when looping.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "length", PROPERTY_HINT_RANGE, "0.001,99999,0.001"), "set_length", "get_length");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "loop"), "set_loop", "has_loop");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "step", PROPERTY_HINT_RANGE, "0,4096,0.001"), "set_step", "get_step");

	ADD_SIGNAL(MethodInfo(SIGNAL_TRACKS_CHANGED));

	BIND_CONSTANT(TYPE_VALUE);
	BIND_CONSTANT(TYPE_TRANSFORM);
	BIND_CONSTANT(TYPE_METHOD);
	BIND_CONSTANT(TYPE_BEZIER);
	BIND_CONSTANT(TYPE_AUDIO);
	BIND_CONSTANT(TYPE_ANIMATION);

	BIND_CONSTANT(INTERPOLATION_NEAREST);
	BIND_CONSTANT(INTERPOLATION_LINEAR);
	BIND_CONSTANT(INTERPOLATION_CUBIC);

	BIND_CONSTANT(UPDATE_CONTINUOUS);
	BIND_CONSTANT(UPDATE_DISCRETE);
	BIND_CONSTANT(UPDATE_TRIGGER);
	BIND_CONSTANT(UPDATE_CAPTURE);
}
