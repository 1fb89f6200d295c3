// Animation: key insertion, editing and reading for every track kind.
#include "scene/resources/animation.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/math/math_funcs.h"
#include "scene/resources/animation_time.h"

// Keeps p_keys in ascending time order with at most one key per exact time. The scan runs from the
// end, so appending in time order ends at the first comparison. Inserting 1.5 into times 0, 1, 2
// skips 2, stops at 1 and puts the key at index 2; inserting 1 replaces index 1. The caller must
// have set p_value.time to p_time, since only p_time is compared while p_value is what gets
// stored.
template <class T>
int Animation::_insert(float p_time, Vector<T> &p_keys, const T &p_value) {
	int idx = p_keys.size();
	// Ends at index 0 at the latest, where the insert branch accepts the key; an empty vector
	// takes that branch at once.
	while (true) {
		// Condition for replacement.
		if (idx > 0 && p_keys[idx - 1].time == p_time) {
			// Same time: the whole key is replaced.
			p_keys.write_proxy[idx - 1] = p_value;
			return idx - 1;
		// Condition for insert.
		} else if (idx == 0 || p_keys[idx - 1].time < p_time) {
			p_keys.insert(idx, p_value);
			return idx;
		}
		idx--;
	}
	return -1;
}

// The new key starts with transition 1, even when it replaces one at the same time;
// track_insert_key sets the wanted transition afterwards. A refused call returns -1 and emits
// nothing.
int Animation::transform_track_insert_key(int p_track, float p_time, const Vector3 &p_loc, const Quat &p_rot, const Vector3 &p_scale) {
	FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_TRANSFORM, -1);
	FAIL_IF_V(!is_finite_time(p_time), -1);
	TransformTrack *tt = static_cast<TransformTrack *>(t);

	TKey<TransformKey> tkey;
	tkey.time = p_time;
	tkey.value.loc = p_loc;
	tkey.value.rot = p_rot;
	tkey.value.scale = p_scale;
	int ret = _insert(p_time, tt->transforms, tkey);
	emit_changed();
	return ret;
}

// Each output pointer may be null to skip that component. Both indices and the track type are
// checked before any write, so the outputs stay untouched on failure.
Error Animation::transform_track_get_key(int p_track, int p_key, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const {
	FAIL_INDEX_V(p_track, tracks.size(), ERR_INVALID_PARAMETER);
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_TRANSFORM, ERR_INVALID_PARAMETER);
	TransformTrack *tt = static_cast<TransformTrack *>(t);
	FAIL_INDEX_V(p_key, tt->transforms.size(), ERR_INVALID_PARAMETER);
	if (r_loc) {
		*r_loc = tt->transforms[p_key].value.loc;
	}
	if (r_rot) {
		*r_rot = tt->transforms[p_key].value.rot;
	}
	if (r_scale) {
		*r_scale = tt->transforms[p_key].value.scale;
	}
	return OK;
}

// Passes p_exact as true so that a neighbouring key is not taken when none sits at p_pos.
// track_remove_key emits the change signal.
void Animation::track_remove_key_at_position(int p_track, float p_pos) {
	int idx = track_find_key(p_track, p_pos, true);
	FAIL_IF(idx < 0);
	track_remove_key(p_track, idx);
}

// Removing a key leaves the rest in time order, but positions after p_idx drop by one. When
// deleting several keys by index, go from the highest down. A bad index returns before the signal.
void Animation::track_remove_key(int p_track, int p_idx) {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			FAIL_INDEX(p_idx, tt->transforms.size());
			tt->transforms.remove(p_idx);
		} break;
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			FAIL_INDEX(p_idx, vt->values.size());
			vt->values.remove(p_idx);
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			FAIL_INDEX(p_idx, mt->methods.size());
			mt->methods.remove(p_idx);
		} break;
		case TYPE_BEZIER: {
			BezierTrack *bz = static_cast<BezierTrack *>(t);
			FAIL_INDEX(p_idx, bz->values.size());
			bz->values.remove(p_idx);
		} break;
		case TYPE_AUDIO: {
			AudioTrack *ad = static_cast<AudioTrack *>(t);
			FAIL_INDEX(p_idx, ad->values.size());
			ad->values.remove(p_idx);
		} break;
		case TYPE_ANIMATION: {
			AnimationTrack *an = static_cast<AnimationTrack *>(t);
			FAIL_INDEX(p_idx, an->values.size());
			an->values.remove(p_idx);
		} break;
	}
	emit_changed();
}

// Generic entry point: p_key must match the track kind, as a Dictionary for transform, method and
// audio, a five-number Array for bezier, a name for animation, and any Variant for value. Inputs
// refused by a check return before emit_changed.
void Animation::track_insert_key(int p_track, float p_time, const Variant &p_key, float p_transition) {
	FAIL_INDEX(p_track, tracks.size());
	// A NaN or infinite time would break the sorted order.
	FAIL_IF(!is_finite_time(p_time));
	Track *t = tracks[p_track];

	switch (t->type) {
		case TYPE_TRANSFORM: {
			Dictionary d = p_key;
			// Entries that are absent keep the default-constructed Vector3 or Quat, so a partial
			// dictionary still makes a key.
			Vector3 loc;
			if (d.has("location")) {
				loc = d["location"];
			}
			Quat rot;
			if (d.has("rotation")) {
				rot = d["rotation"];
			}
			Vector3 scale;
			if (d.has("scale")) {
				scale = d["scale"];
			}
			int idx = transform_track_insert_key(p_track, p_time, loc, rot, scale);
			// The call above stored transition 1, so the requested one is applied by index. The
			// track index, type and time were checked already, so idx is a valid position.
			track_set_key_transition(p_track, idx, p_transition);
		} break;
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			TKey<Variant> k;
			k.time = p_time;
			k.transition = p_transition;
			k.value = p_key;
			_insert(p_time, vt->values, k);
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			// The dictionary is checked in full before the key is built, so a missing or mistyped
			// entry leaves the track unchanged.
			FAIL_IF(p_key.get_type() != Variant::DICTIONARY);
			Dictionary d = p_key;
			FAIL_IF(!d.has("method") || d["method"].get_type() != Variant::STRING);
			FAIL_IF(!d.has("args") || !d["args"].is_array());

			MethodKey k;
			k.time = p_time;
			k.transition = p_transition;
			k.method = d["method"];
			k.params = d["args"];
			_insert(p_time, mt->methods, k);
		} break;
		case TYPE_BEZIER: {
			BezierTrack *bt = static_cast<BezierTrack *>(t);
			Array arr = p_key;
			// Order is value, in x, in y, out x, out y, the same as track_get_key_value writes.
			// For example [3, -0.25, 0, 0.5, 1] gives value 3 with handles (-0.25, 0) and (0.5,
			// 1).
			FAIL_IF(arr.size() != 5);

			TKey<BezierKey> k;
			k.time = p_time;
			k.value.value = arr[0];
			k.value.in_handle.x = arr[1];
			k.value.in_handle.y = arr[2];
			k.value.out_handle.x = arr[3];
			k.value.out_handle.y = arr[4];
			_insert(p_time, bt->values, k);
		} break;
		case TYPE_AUDIO: {
			AudioTrack *at = static_cast<AudioTrack *>(t);
			Dictionary k = p_key;
			// All three entries are required, unlike the transform case, where each is optional.
			FAIL_IF(!k.has("start_offset"));
			FAIL_IF(!k.has("end_offset"));
			FAIL_IF(!k.has("stream"));

			TKey<AudioKey> ak;
			ak.time = p_time;
			ak.value.start_offset = k["start_offset"];
			ak.value.end_offset = k["end_offset"];
			ak.value.stream = k["stream"];
			_insert(p_time, at->values, ak);
		} break;
		case TYPE_ANIMATION: {
			AnimationTrack *at = static_cast<AnimationTrack *>(t);
			// p_transition is not stored for this kind; track_get_key_transition reports 1 for it
			// regardless.
			TKey<StringName> ak;
			ak.time = p_time;
			ak.value = p_key;
			_insert(p_time, at->values, ak);
		} break;
	}
	// A transform insert signals three times: in transform_track_insert_key, in
	// track_set_key_transition and here.
	emit_changed();
}

// Returns -1 for a bad track index, so a loop bounded by this count does not run. Zero means an
// existing track with no keys.
int Animation::track_get_key_count(int p_track) const {
	FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM:
			return static_cast<TransformTrack *>(t)->transforms.size();
		case TYPE_VALUE:
			return static_cast<ValueTrack *>(t)->values.size();
		case TYPE_METHOD:
			return static_cast<MethodTrack *>(t)->methods.size();
		case TYPE_BEZIER:
			return static_cast<BezierTrack *>(t)->values.size();
		case TYPE_AUDIO:
			return static_cast<AudioTrack *>(t)->values.size();
		case TYPE_ANIMATION:
			return static_cast<AnimationTrack *>(t)->values.size();
	}
	return -1;
}

// Packs the payload in the layout track_insert_key and track_set_key_value read back, so a change
// to one layout must be made in all three. Time and transition are not included and have their own
// getters. A bad index yields an empty Variant.
Variant Animation::track_get_key_value(int p_track, int p_key_idx) const {
	FAIL_INDEX_V(p_track, tracks.size(), Variant());
	Track *t = tracks[p_track];

	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			FAIL_INDEX_V(p_key_idx, tt->transforms.size(), Variant());
			Dictionary d;
			d["location"] = tt->transforms[p_key_idx].value.loc;
			d["rotation"] = tt->transforms[p_key_idx].value.rot;
			d["scale"] = tt->transforms[p_key_idx].value.scale;
			return d;
		}
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			FAIL_INDEX_V(p_key_idx, vt->values.size(), Variant());
			return vt->values[p_key_idx].value;
		}
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			FAIL_INDEX_V(p_key_idx, mt->methods.size(), Variant());
			Dictionary d;
			d["method"] = mt->methods[p_key_idx].method;
			d["args"] = mt->methods[p_key_idx].params;
			return d;
		}
		case TYPE_BEZIER: {
			BezierTrack *bt = static_cast<BezierTrack *>(t);
			FAIL_INDEX_V(p_key_idx, bt->values.size(), Variant());
			Array arr;
			// The array is sized before the indexed writes below; a failed resize yields an empty
			// Variant instead of writing out of bounds.
			FAIL_IF_V(arr.resize(5) != OK, Variant());
			arr[0] = bt->values[p_key_idx].value.value;
			arr[1] = bt->values[p_key_idx].value.in_handle.x;
			arr[2] = bt->values[p_key_idx].value.in_handle.y;
			arr[3] = bt->values[p_key_idx].value.out_handle.x;
			arr[4] = bt->values[p_key_idx].value.out_handle.y;
			return arr;
		}
		case TYPE_AUDIO: {
			AudioTrack *at = static_cast<AudioTrack *>(t);
			FAIL_INDEX_V(p_key_idx, at->values.size(), Variant());
			Dictionary k;
			k["start_offset"] = at->values[p_key_idx].value.start_offset;
			k["end_offset"] = at->values[p_key_idx].value.end_offset;
			k["stream"] = at->values[p_key_idx].value.stream;
			return k;
		}
		case TYPE_ANIMATION: {
			AnimationTrack *at = static_cast<AnimationTrack *>(t);
			FAIL_INDEX_V(p_key_idx, at->values.size(), Variant());
			return at->values[p_key_idx].value;
		}
	}
	return Variant();
}

// Each kind keeps its keys in its own vector, so the tag has to be resolved before the key index
// can be checked. -1 marks a failure.
float Animation::track_get_key_time(int p_track, int p_key_idx) const {
	FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			FAIL_INDEX_V(p_key_idx, tt->transforms.size(), -1);
			return tt->transforms[p_key_idx].time;
		}
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			FAIL_INDEX_V(p_key_idx, vt->values.size(), -1);
			return vt->values[p_key_idx].time;
		}
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			FAIL_INDEX_V(p_key_idx, mt->methods.size(), -1);
			return mt->methods[p_key_idx].time;
		}
		case TYPE_BEZIER: {
			BezierTrack *bt = static_cast<BezierTrack *>(t);
			FAIL_INDEX_V(p_key_idx, bt->values.size(), -1);
			return bt->values[p_key_idx].time;
		}
		case TYPE_AUDIO: {
			AudioTrack *at = static_cast<AudioTrack *>(t);
			FAIL_INDEX_V(p_key_idx, at->values.size(), -1);
			return at->values[p_key_idx].time;
		}
		case TYPE_ANIMATION: {
			AnimationTrack *at = static_cast<AnimationTrack *>(t);
			FAIL_INDEX_V(p_key_idx, at->values.size(), -1);
			return at->values[p_key_idx].time;
		}
	}
	return -1;
}

// Only transform, value and method tracks report a stored transition. The other kinds validate the
// index first, so a bad one gives -1 and a good one gives 1.
float Animation::track_get_key_transition(int p_track, int p_key_idx) const {
	FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			FAIL_INDEX_V(p_key_idx, tt->transforms.size(), -1);
			return tt->transforms[p_key_idx].transition;
		}
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			FAIL_INDEX_V(p_key_idx, vt->values.size(), -1);
			return vt->values[p_key_idx].transition;
		}
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			FAIL_INDEX_V(p_key_idx, mt->methods.size(), -1);
			return mt->methods[p_key_idx].transition;
		}
		case TYPE_BEZIER: {
			BezierTrack *bt = static_cast<BezierTrack *>(t);
			FAIL_INDEX_V(p_key_idx, bt->values.size(), -1);
			return 1; // Bezier keys carry their shape in their handles.
		}
		case TYPE_AUDIO: {
			AudioTrack *at = static_cast<AudioTrack *>(t);
			FAIL_INDEX_V(p_key_idx, at->values.size(), -1);
			// The constant 1 equals Key's default, so copy_track can hand it on with no special
			// case.
			return 1;
		}
		case TYPE_ANIMATION: {
			AnimationTrack *at = static_cast<AnimationTrack *>(t);
			FAIL_INDEX_V(p_key_idx, at->values.size(), -1);
			return 1;
		}
	}
	return 0;
}

// Rewrites the payload in place. Time and transition stay as they are, so the sort order cannot
// change; to move a key in time, remove it and insert it again.
void Animation::track_set_key_value(int p_track, int p_key_idx, const Variant &p_value) {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];

	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			FAIL_INDEX(p_key_idx, tt->transforms.size());
			// An update may be partial: a dictionary with just "location" changes loc and keeps
			// the stored rotation and scale.
			Dictionary d = p_value;
			if (d.has("location")) {
				tt->transforms.write_proxy[p_key_idx].value.loc = d["location"];
			}
			if (d.has("rotation")) {
				tt->transforms.write_proxy[p_key_idx].value.rot = d["rotation"];
			}
			if (d.has("scale")) {
				tt->transforms.write_proxy[p_key_idx].value.scale = d["scale"];
			}
		} break;
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			FAIL_INDEX(p_key_idx, vt->values.size());
			vt->values.write_proxy[p_key_idx].value = p_value;
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			FAIL_INDEX(p_key_idx, mt->methods.size());
			Dictionary d = p_value;
			// Partial as well: passing just "method" changes the name and keeps the old params.
			if (d.has("method")) {
				mt->methods.write_proxy[p_key_idx].method = d["method"];
			}
			if (d.has("args")) {
				mt->methods.write_proxy[p_key_idx].params = d["args"];
			}
		} break;
		case TYPE_BEZIER: {
			BezierTrack *bt = static_cast<BezierTrack *>(t);
			FAIL_INDEX(p_key_idx, bt->values.size());
			Array arr = p_value;
			// Checked before any field is written, so a wrong-sized array leaves the key as it
			// was.
			FAIL_IF(arr.size() != 5);
			// This reference points into the vector's storage and must not be used after keys are
			// inserted or removed.
			BezierKey &k = bt->values.write_proxy[p_key_idx].value;
			k.value = arr[0];
			k.in_handle.x = arr[1];
			k.in_handle.y = arr[2];
			k.out_handle.x = arr[3];
			k.out_handle.y = arr[4];
		} break;
		case TYPE_AUDIO: {
			AudioTrack *at = static_cast<AudioTrack *>(t);
			Dictionary k = p_value;
			// Here all three entries are needed even to change one; the audio_track_set_key_
			// methods change a single field.
			FAIL_IF(!k.has("start_offset"));
			FAIL_IF(!k.has("end_offset"));
			FAIL_IF(!k.has("stream"));
			FAIL_INDEX(p_key_idx, at->values.size());
			AudioKey &ak = at->values.write_proxy[p_key_idx].value;
			ak.start_offset = k["start_offset"];
			ak.end_offset = k["end_offset"];
			ak.stream = k["stream"];
		} break;
		case TYPE_ANIMATION: {
			AnimationTrack *at = static_cast<AnimationTrack *>(t);
			FAIL_INDEX(p_key_idx, at->values.size());
			at->values.write_proxy[p_key_idx].value = p_value;
		} break;
	}
	emit_changed();
}

// Bezier, audio and animation tracks ignore the value, though emit_changed still runs for them.
// track_insert_key relies on this method to finish a transform key.
void Animation::track_set_key_transition(int p_track, int p_key_idx, float p_transition) {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			FAIL_INDEX(p_key_idx, tt->transforms.size());
			tt->transforms.write_proxy[p_key_idx].transition = p_transition;
		} break;
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			FAIL_INDEX(p_key_idx, vt->values.size());
			vt->values.write_proxy[p_key_idx].transition = p_transition;
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			FAIL_INDEX(p_key_idx, mt->methods.size());
			mt->methods.write_proxy[p_key_idx].transition = p_transition;
		} break;
		case TYPE_BEZIER:
		case TYPE_AUDIO:
		case TYPE_ANIMATION: {
			// Nothing to change.
		} break;
	}
	emit_changed();
}

// A bad index, or a track of another type, gives an empty vector, the same result as a method key
// without arguments.
Vector<Variant> Animation::method_track_get_params(int p_track, int p_key_idx) const {
	FAIL_INDEX_V(p_track, tracks.size(), Vector<Variant>());
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_METHOD, Vector<Variant>());
	MethodTrack *pm = static_cast<MethodTrack *>(t);
	FAIL_INDEX_V(p_key_idx, pm->methods.size(), Vector<Variant>());
	return pm->methods[p_key_idx].params;
}

StringName Animation::method_track_get_name(int p_track, int p_key_idx) const {
	FAIL_INDEX_V(p_track, tracks.size(), StringName());
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_METHOD, StringName());
	MethodTrack *pm = static_cast<MethodTrack *>(t);
	FAIL_INDEX_V(p_key_idx, pm->methods.size(), StringName());
	return pm->methods[p_key_idx].method;
}

// Returns the position of the new or replaced key, or -1 if refused. Keys after that position move
// up by one when a key was inserted, so indices held by the caller need refreshing.
int Animation::bezier_track_insert_key(int p_track, float p_time, float p_value, const Vector2 &p_in_handle, const Vector2 &p_out_handle) {
	FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_BEZIER, -1);
	FAIL_IF_V(!is_finite_time(p_time), -1);
	BezierTrack *bt = static_cast<BezierTrack *>(t);

	TKey<BezierKey> k;
	k.time = p_time;
	k.value.value = p_value;
	// The incoming handle never points forward in time, the outgoing never back.
	k.value.in_handle = p_in_handle;
	// An in_handle of (0.3, 2) becomes (0, 2): just the time part is clamped, the value offset is
	// kept.
	if (k.value.in_handle.x > 0) {
		k.value.in_handle.x = 0;
	}
	k.value.out_handle = p_out_handle;
	if (k.value.out_handle.x < 0) {
		k.value.out_handle.x = 0;
	}
	int key = _insert(p_time, bt->values, k);
	emit_changed();
	return key;
}

// Changes the value alone. Handles are offsets, so the curve's control points around this key move
// with it.
void Animation::bezier_track_set_key_value(int p_track, int p_index, float p_value) {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	FAIL_IF(t->type != TYPE_BEZIER);
	BezierTrack *bt = static_cast<BezierTrack *>(t);
	FAIL_INDEX(p_index, bt->values.size());
	bt->values.write_proxy[p_index].value.value = p_value;
	emit_changed();
}

// Applies the same clamp as bezier_track_insert_key, so editing a handle cannot turn it forward in
// time.
void Animation::bezier_track_set_key_in_handle(int p_track, int p_index, const Vector2 &p_handle) {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	FAIL_IF(t->type != TYPE_BEZIER);
	BezierTrack *bt = static_cast<BezierTrack *>(t);
	FAIL_INDEX(p_index, bt->values.size());
	Vector2 h = p_handle;
	if (h.x > 0) {
		h.x = 0;
	}
	bt->values.write_proxy[p_index].value.in_handle = h;
	emit_changed();
}

// Mirror of the in-handle setter: a negative time offset becomes 0, so (-0.2, 1) is stored as (0,
// 1).
void Animation::bezier_track_set_key_out_handle(int p_track, int p_index, const Vector2 &p_handle) {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	FAIL_IF(t->type != TYPE_BEZIER);
	BezierTrack *bt = static_cast<BezierTrack *>(t);
	FAIL_INDEX(p_index, bt->values.size());
	Vector2 h = p_handle;
	if (h.x < 0) {
		h.x = 0;
	}
	bt->values.write_proxy[p_index].value.out_handle = h;
	emit_changed();
}

// Returns 0 both on failure and for a key whose value is 0.
float Animation::bezier_track_get_key_value(int p_track, int p_index) const {
	FAIL_INDEX_V(p_track, tracks.size(), 0);
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_BEZIER, 0);
	BezierTrack *bt = static_cast<BezierTrack *>(t);
	FAIL_INDEX_V(p_index, bt->values.size(), 0);
	return bt->values[p_index].value.value;
}

Vector2 Animation::bezier_track_get_key_in_handle(int p_track, int p_index) const {
	FAIL_INDEX_V(p_track, tracks.size(), Vector2());
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_BEZIER, Vector2());
	BezierTrack *bt = static_cast<BezierTrack *>(t);
	FAIL_INDEX_V(p_index, bt->values.size(), Vector2());
	return bt->values[p_index].value.in_handle;
}

// The x part is an offset from the key's own time, not an absolute time; add track_get_key_time to
// place it.
Vector2 Animation::bezier_track_get_key_out_handle(int p_track, int p_index) const {
	FAIL_INDEX_V(p_track, tracks.size(), Vector2());
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_BEZIER, Vector2());
	BezierTrack *bt = static_cast<BezierTrack *>(t);
	FAIL_INDEX_V(p_index, bt->values.size(), Vector2());
	return bt->values[p_index].value.out_handle;
}

// Negative offsets are stored as 0, so -1.5 becomes 0 while 1.5 is kept. An empty p_stream
// reference is accepted.
int Animation::audio_track_insert_key(int p_track, float p_time, const RES &p_stream, float p_start_offset, float p_end_offset) {
	FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_AUDIO, -1);
	FAIL_IF_V(!is_finite_time(p_time), -1);
	AudioTrack *at = static_cast<AudioTrack *>(t);

	TKey<AudioKey> k;
	k.time = p_time;
	k.value.stream = p_stream;
	k.value.start_offset = p_start_offset < 0 ? 0 : p_start_offset;
	k.value.end_offset = p_end_offset < 0 ? 0 : p_end_offset;
	int key = _insert(p_time, at->values, k);
	emit_changed();
	return key;
}

// Swaps the stream alone: both offsets keep the values chosen for the previous stream.
void Animation::audio_track_set_key_stream(int p_track, int p_key, const RES &p_stream) {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	FAIL_IF(t->type != TYPE_AUDIO);
	AudioTrack *at = static_cast<AudioTrack *>(t);
	FAIL_INDEX(p_key, at->values.size());
	at->values.write_proxy[p_key].value.stream = p_stream;
	emit_changed();
}

// Floors at 0 but sets no upper limit, since the stream's length is not consulted.
void Animation::audio_track_set_key_start_offset(int p_track, int p_key, float p_offset) {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	FAIL_IF(t->type != TYPE_AUDIO);
	AudioTrack *at = static_cast<AudioTrack *>(t);
	FAIL_INDEX(p_key, at->values.size());
	at->values.write_proxy[p_key].value.start_offset = p_offset < 0 ? 0 : p_offset;
	emit_changed();
}

void Animation::audio_track_set_key_end_offset(int p_track, int p_key, float p_offset) {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	FAIL_IF(t->type != TYPE_AUDIO);
	AudioTrack *at = static_cast<AudioTrack *>(t);
	FAIL_INDEX(p_key, at->values.size());
	at->values.write_proxy[p_key].value.end_offset = p_offset < 0 ? 0 : p_offset;
	emit_changed();
}

RES Animation::audio_track_get_key_stream(int p_track, int p_key) const {
	FAIL_INDEX_V(p_track, tracks.size(), RES());
	const Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_AUDIO, RES());
	const AudioTrack *at = static_cast<const AudioTrack *>(t);
	FAIL_INDEX_V(p_key, at->values.size(), RES());
	return at->values[p_key].value.stream;
}

float Animation::audio_track_get_key_start_offset(int p_track, int p_key) const {
	FAIL_INDEX_V(p_track, tracks.size(), 0);
	const Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_AUDIO, 0);
	const AudioTrack *at = static_cast<const AudioTrack *>(t);
	FAIL_INDEX_V(p_key, at->values.size(), 0);
	return at->values[p_key].value.start_offset;
}

// A result of 0 means that no end offset is set, or that the lookup failed.
float Animation::audio_track_get_key_end_offset(int p_track, int p_key) const {
	FAIL_INDEX_V(p_track, tracks.size(), 0);
	const Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_AUDIO, 0);
	const AudioTrack *at = static_cast<const AudioTrack *>(t);
	FAIL_INDEX_V(p_key, at->values.size(), 0);
	return at->values[p_key].value.end_offset;
}

// Only the name is stored; whether an animation of that name exists is not checked here, so it has
// to be resolved by whoever reads the key.
int Animation::animation_track_insert_key(int p_track, float p_time, const StringName &p_animation) {
	FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_ANIMATION, -1);
	FAIL_IF_V(!is_finite_time(p_time), -1);
	AnimationTrack *at = static_cast<AnimationTrack *>(t);

	TKey<StringName> k;
	k.time = p_time;
	k.value = p_animation;
	int key = _insert(p_time, at->values, k);
	emit_changed();
	return key;
}

// Renames in place, so the key keeps its time and position.
void Animation::animation_track_set_key_animation(int p_track, int p_key, const StringName &p_animation) {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	FAIL_IF(t->type != TYPE_ANIMATION);
	AnimationTrack *at = static_cast<AnimationTrack *>(t);
	FAIL_INDEX(p_key, at->values.size());
	at->values.write_proxy[p_key].value = p_animation;
	emit_changed();
}

StringName Animation::animation_track_get_key_animation(int p_track, int p_key) const {
	FAIL_INDEX_V(p_track, tracks.size(), StringName());
	const Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_ANIMATION, StringName());
	const AnimationTrack *at = static_cast<const AnimationTrack *>(t);
	FAIL_INDEX_V(p_key, at->values.size(), StringName());
	return at->values[p_key].value;
}

// Appends a full copy of the track to the target through the target's public methods, so their
// checks apply to each step. Tracks already in the target are not changed. The target may be this
// same animation, since the new track lands after p_track.
void Animation::copy_track(int p_track, Ref<Animation> p_to_animation) {
	FAIL_IF(p_to_animation.is_null());
	FAIL_INDEX(p_track, get_track_count());
	// Taken before add_track, so the old count is the new track's index: with 3 tracks present,
	// the copy becomes index 3.
	int dst_track = p_to_animation->get_track_count();
	p_to_animation->add_track(track_get_type(p_track));

	p_to_animation->track_set_path(dst_track, track_get_path(p_track));
	p_to_animation->track_set_imported(dst_track, track_is_imported(p_track));
	p_to_animation->track_set_enabled(dst_track, track_is_enabled(p_track));
	p_to_animation->track_set_interpolation_type(dst_track, track_get_interpolation_type(p_track));
	p_to_animation->track_set_interpolation_loop_wrap(dst_track, track_get_interpolation_loop_wrap(p_track));
	// The other kinds have no update mode to read or set.
	if (track_get_type(p_track) == TYPE_VALUE) {
		p_to_animation->value_track_set_update_mode(dst_track, value_track_get_update_mode(p_track));
	}
	for (int i = 0; i < track_get_key_count(p_track); i++) {
		// Keys come in ascending time, so each insert lands at the end and index i matches in both
		// tracks. Payloads travel in the track_get_key_value layout.
		p_to_animation->track_insert_key(dst_track, track_get_key_time(p_track, i), track_get_key_value(p_track, i), track_get_key_transition(p_track, i));
	}
}
