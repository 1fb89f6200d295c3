// Animation: the key search, interpolation of transform, value and bezier
// tracks, and the keys passed in a stretch of time.
#include "scene/resources/animation.h"

#include "core/array.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"

template <class K>
int Animation::_find(const Vector<K> &p_keys, float p_time) const {
	int len = p_keys.size();
	if (len == 0) {
		return -2;
	}
	int low = 0;
	int high = len - 1;
	int middle = 0;
	const K *keys = &p_keys[0];
	while (low <= high) {
		middle = (low + high) / 2;
		if (Math::abs(p_time - keys[middle].time) < TIME_EPSILON) { // Match.
			return middle;
		} else if (p_time < keys[middle].time) {
			high = middle - 1; // Search low end of array.
		} else {
			low = middle + 1; // Search high end of array.
		}
	}
	if (keys[middle].time > p_time) {
		middle--;
	}
	return middle;
}

int Animation::track_find_key(int p_track, float p_time, bool p_exact) const {
	FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];

	// The key at or before the time; -1 when there is none, or when an exact
	// match is asked and its time differs.
	auto pick = [&](int p_found, int p_count, float p_key_time) {
		if (p_found < 0 || p_found >= p_count) {
			return -1;
		}
		if (p_exact && p_key_time != p_time) {
			return -1;
		}
		return p_found;
	};

	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			int k = _find(tt->transforms, p_time);
			return pick(k, tt->transforms.size(), k >= 0 && k < tt->transforms.size() ? tt->transforms[k].time : 0);
		}
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			int k = _find(vt->values, p_time);
			return pick(k, vt->values.size(), k >= 0 && k < vt->values.size() ? vt->values[k].time : 0);
		}
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			int k = _find(mt->methods, p_time);
			return pick(k, mt->methods.size(), k >= 0 && k < mt->methods.size() ? mt->methods[k].time : 0);
		}
		case TYPE_BEZIER: {
			BezierTrack *bt = static_cast<BezierTrack *>(t);
			int k = _find(bt->values, p_time);
			return pick(k, bt->values.size(), k >= 0 && k < bt->values.size() ? bt->values[k].time : 0);
		}
		case TYPE_AUDIO: {
			AudioTrack *at = static_cast<AudioTrack *>(t);
			int k = _find(at->values, p_time);
			return pick(k, at->values.size(), k >= 0 && k < at->values.size() ? at->values[k].time : 0);
		}
		case TYPE_ANIMATION: {
			AnimationTrack *at = static_cast<AnimationTrack *>(t);
			int k = _find(at->values, p_time);
			return pick(k, at->values.size(), k >= 0 && k < at->values.size() ? at->values[k].time : 0);
		}
	}
	return -1;
}

Animation::TransformKey Animation::_interpolate(const Animation::TransformKey &p_a, const Animation::TransformKey &p_b, float p_c) const {
	TransformKey ret;
	ret.loc = _interpolate(p_a.loc, p_b.loc, p_c);
	ret.rot = _interpolate(p_a.rot, p_b.rot, p_c);
	ret.scale = _interpolate(p_a.scale, p_b.scale, p_c);
	return ret;
}

Vector3 Animation::_interpolate(const Vector3 &p_a, const Vector3 &p_b, float p_c) const {
	return p_a.linear_interpolate(p_b, p_c);
}

Quat Animation::_interpolate(const Quat &p_a, const Quat &p_b, float p_c) const {
	return p_a.slerp(p_b, p_c);
}

Variant Animation::_interpolate(const Variant &p_a, const Variant &p_b, float p_c) const {
	Variant dst;
	Variant::interpolate(p_a, p_b, p_c, dst);
	return dst;
}

float Animation::_interpolate(const float &p_a, const float &p_b, float p_c) const {
	return p_a * (1.0f - p_c) + p_b * p_c;
}

Animation::TransformKey Animation::_cubic_interpolate(const Animation::TransformKey &p_pre_a, const Animation::TransformKey &p_a, const Animation::TransformKey &p_b, const Animation::TransformKey &p_post_b, float p_c) const {
	Animation::TransformKey tk;
	tk.loc = p_a.loc.cubic_interpolate(p_b.loc, p_pre_a.loc, p_post_b.loc, p_c);
	tk.scale = p_a.scale.cubic_interpolate(p_b.scale, p_pre_a.scale, p_post_b.scale, p_c);
	tk.rot = p_a.rot.cubic_slerp(p_b.rot, p_pre_a.rot, p_post_b.rot, p_c);
	return tk;
}

Variant Animation::_cubic_interpolate(const Variant &p_pre_a, const Variant &p_a, const Variant &p_b, const Variant &p_post_b, float p_c) const {
	Variant::Type type_a = p_a.get_type();
	Variant::Type type_b = p_b.get_type();
	Variant::Type type_pa = p_pre_a.get_type();
	Variant::Type type_pb = p_post_b.get_type();

	// Mixed ints and floats blend as floats.
	uint32_t vformat = 1 << type_a;
	vformat |= 1 << type_b;
	vformat |= 1 << type_pa;
	vformat |= 1 << type_pb;

	if (vformat == ((1 << Variant::INT) | (1 << Variant::REAL)) || vformat == (1 << Variant::REAL)) {
		real_t p0 = p_pre_a;
		real_t p1 = p_a;
		real_t p2 = p_b;
		real_t p3 = p_post_b;
		float t = p_c;
		float t2 = t * t;
		float t3 = t2 * t;
		return 0.5f * ((p1 * 2.0f) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4 * p2 - p3) * t2 + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
	} else if ((vformat & (vformat - 1))) {
		return p_a; // Different types: no cubic blend.
	}

	switch (type_a) {
		case Variant::VECTOR2: {
			Vector2 a = p_a;
			Vector2 b = p_b;
			Vector2 pa = p_pre_a;
			Vector2 pb = p_post_b;
			return a.cubic_interpolate(b, pa, pb, p_c);
		}
		case Variant::RECT2: {
			Rect2 a = p_a;
			Rect2 b = p_b;
			Rect2 pa = p_pre_a;
			Rect2 pb = p_post_b;
			return Rect2(a.position.cubic_interpolate(b.position, pa.position, pb.position, p_c), a.size.cubic_interpolate(b.size, pa.size, pb.size, p_c));
		}
		case Variant::VECTOR3: {
			Vector3 a = p_a;
			Vector3 b = p_b;
			Vector3 pa = p_pre_a;
			Vector3 pb = p_post_b;
			return a.cubic_interpolate(b, pa, pb, p_c);
		}
		case Variant::QUAT: {
			Quat a = p_a;
			Quat b = p_b;
			Quat pa = p_pre_a;
			Quat pb = p_post_b;
			return a.cubic_slerp(b, pa, pb, p_c);
		}
		case Variant::AABB: {
			AABB a = p_a;
			AABB b = p_b;
			AABB pa = p_pre_a;
			AABB pb = p_post_b;
			return AABB(a.position.cubic_interpolate(b.position, pa.position, pb.position, p_c), a.size.cubic_interpolate(b.size, pa.size, pb.size, p_c));
		}
		default:
			return _interpolate(p_a, p_b, p_c);
	}
}

template <class T>
T Animation::_interpolate(const Vector<TKey<T>> &p_keys, float p_time, InterpolationType p_interp, bool p_loop_wrap, bool *p_ok) const {
	int len = _find(p_keys, length) + 1; // Keys at or before the end.
	if (len <= 0) {
		// Nothing to interpolate.
		if (p_ok) {
			*p_ok = false;
		}
		return T();
	} else if (len == 1) {
		if (p_ok) {
			*p_ok = true;
		}
		return p_keys[0].value;
	}

	int idx = _find(p_keys, p_time);
	int next = 0;
	float c = 0;

	if (loop && p_loop_wrap) {
		// Loop.
		if (idx >= 0) {
			if ((idx + 1) < len) {
				next = idx + 1;
				float delta = p_keys[next].time - p_keys[idx].time;
				float from = p_time - p_keys[idx].time;
				c = Math::abs(delta) > TIME_EPSILON ? from / delta : 0;
			} else {
				next = 0;
				float delta = (length - p_keys[idx].time) + p_keys[next].time;
				float from = p_time - p_keys[idx].time;
				c = Math::abs(delta) > TIME_EPSILON ? from / delta : 0;
			}
		} else {
			// On loop, behind first key.
			idx = len - 1;
			next = 0;
			float endtime = (length - p_keys[idx].time);
			if (endtime < 0) { // May be keys past the end.
				endtime = 0;
			}
			float delta = endtime + p_keys[next].time;
			float from = endtime + p_time;
			c = Math::abs(delta) > TIME_EPSILON ? from / delta : 0;
		}
	} else { // No loop.
		if (idx >= 0) {
			if ((idx + 1) < len) {
				next = idx + 1;
				float delta = p_keys[next].time - p_keys[idx].time;
				float from = p_time - p_keys[idx].time;
				c = Math::abs(delta) > TIME_EPSILON ? from / delta : 0;
			} else {
				next = idx;
			}
		} else {
			// Only allow extending the first key to the animation start when looping.
			if (loop) {
				idx = next = 0;
			} else {
				if (p_ok) {
					*p_ok = false;
				}
				return T();
			}
		}
	}

	if (p_ok) {
		*p_ok = true;
	}

	float tr = p_keys[idx].transition;
	if (tr == 0 || idx == next) {
		// Don't interpolate if not needed.
		return p_keys[idx].value;
	}
	if (tr != 1.0f) {
		c = Math::ease(c, tr);
	}

	switch (p_interp) {
		case INTERPOLATION_NEAREST: {
			return p_keys[idx].value;
		}
		case INTERPOLATION_LINEAR: {
			return _interpolate(p_keys[idx].value, p_keys[next].value, c);
		}
		case INTERPOLATION_CUBIC: {
			int pre = idx - 1;
			if (pre < 0) {
				pre = 0;
			}
			int post = next + 1;
			if (post >= len) {
				post = next;
			}
			return _cubic_interpolate(p_keys[pre].value, p_keys[idx].value, p_keys[next].value, p_keys[post].value, c);
		}
		default:
			return p_keys[idx].value;
	}
}

Error Animation::transform_track_interpolate(int p_track, float p_time, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const {
	FAIL_INDEX_V(p_track, tracks.size(), ERR_INVALID_PARAMETER);
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_TRANSFORM, ERR_INVALID_PARAMETER);
	TransformTrack *tt = static_cast<TransformTrack *>(t);

	bool ok = false;
	TransformKey tk = _interpolate(tt->transforms, p_time, tt->interpolation, tt->loop_wrap, &ok);
	if (!ok) {
		return ERR_UNAVAILABLE;
	}
	if (r_loc) {
		*r_loc = tk.loc;
	}
	if (r_rot) {
		*r_rot = tk.rot;
	}
	if (r_scale) {
		*r_scale = tk.scale;
	}
	return OK;
}

Array Animation::_transform_track_interpolate(int p_track, float p_time) const {
	Vector3 loc;
	Quat rot;
	Vector3 scale;
	transform_track_interpolate(p_track, p_time, &loc, &rot, &scale);
	Array ret;
	ret.push_back(loc);
	ret.push_back(rot);
	ret.push_back(scale);
	return ret;
}

Variant Animation::value_track_interpolate(int p_track, float p_time) const {
	FAIL_INDEX_V(p_track, tracks.size(), 0);
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_VALUE, Variant());
	ValueTrack *vt = static_cast<ValueTrack *>(t);

	bool ok = false;
	// Discrete and trigger tracks take the key at or before the time.
	InterpolationType interp = (vt->update_mode == UPDATE_CONTINUOUS || vt->update_mode == UPDATE_CAPTURE) ? vt->interpolation : INTERPOLATION_NEAREST;
	Variant res = _interpolate(vt->values, p_time, interp, vt->loop_wrap, &ok);
	if (ok) {
		return res;
	}
	return Variant();
}

float Animation::bezier_track_interpolate(int p_track, float p_time) const {
	// Bezier tracks have their own scheme and do not loop.
	FAIL_INDEX_V(p_track, tracks.size(), 0);
	Track *track = tracks[p_track];
	FAIL_IF_V(track->type != TYPE_BEZIER, 0);
	BezierTrack *bt = static_cast<BezierTrack *>(track);

	int len = _find(bt->values, length) + 1; // Keys at or before the end.
	if (len <= 0) {
		return 0;
	} else if (len == 1) {
		return bt->values[0].value.value;
	}

	int idx = _find(bt->values, p_time);
	if (idx < 0) {
		return bt->values[0].value.value;
	}
	if (idx >= bt->values.size() - 1) {
		return bt->values[bt->values.size() - 1].value.value;
	}

	float t = p_time - bt->values[idx].time;
	// Bisection steps for the curve parameter at the time.
	const int iterations = 10;

	float duration = bt->values[idx + 1].time - bt->values[idx].time;
	// A handle that is no finite number counts as none: it would make every
	// point of the segment NaN, its ends too (0 x NaN).
	auto usable = [](const Vector2 &p_handle) { return is_finite(p_handle) ? p_handle : Vector2(); };
	Vector2 start(0, bt->values[idx].value.value);
	Vector2 start_out = start + usable(bt->values[idx].value.out_handle);
	Vector2 end(duration, bt->values[idx + 1].value.value);
	Vector2 end_in = end + usable(bt->values[idx + 1].value.in_handle);

	auto bezier = [&](float p_u) {
		float omu = 1.0f - p_u;
		return start * (omu * omu * omu) + start_out * (3.0f * omu * omu * p_u) + end_in * (3.0f * omu * p_u * p_u) + end * (p_u * p_u * p_u);
	};

	float low = 0;
	float high = 1;
	for (int i = 0; i < iterations; i++) {
		float middle = (low + high) / 2;
		Vector2 interp = bezier(middle);
		if (interp.x < t) {
			low = middle;
		} else {
			high = middle;
		}
	}

	Vector2 low_pos = bezier(low);
	Vector2 high_pos = bezier(high);
	float span = high_pos.x - low_pos.x;
	// A segment without duration, or handles that flatten time, leave no span
	// to divide by: the lower end stands.
	if (!(Math::abs(span) > 0)) {
		return low_pos.y;
	}
	float c = (t - low_pos.x) / span;
	return low_pos.linear_interpolate(high_pos, c).y;
}

// Key ranges.

namespace {

// The stretch a key-range query covers: from time - delta to time, ends
// exchanged when it runs backwards. Looping, the ends are wrapped into the
// animation (those outside 0..length, or both always) and true tells that
// the window then crosses the loop end: the stretches are from..length and
// 0..to. Not looping, the ends are clamped into 0..length.
bool key_window(float p_time, float p_delta, float p_length, bool p_loop, bool p_wrap_always, float &r_from, float &r_to) {
	float from_time = p_time - p_delta;
	float to_time = p_time;
	if (from_time > to_time) {
		SWAP(from_time, to_time);
	}
	if (p_loop) {
		if (p_wrap_always || from_time > p_length || from_time < 0) {
			from_time = Math::fposmod(from_time, p_length);
		}
		if (p_wrap_always || to_time > p_length || to_time < 0) {
			to_time = Math::fposmod(to_time, p_length);
		}
		r_from = from_time;
		r_to = to_time;
		return from_time > to_time;
	}
	r_from = CLAMP(from_time, 0.0f, p_length);
	r_to = CLAMP(to_time, 0.0f, p_length);
	return false;
}

} // namespace

template <class T>
void Animation::_track_get_key_indices_in_range(const Vector<T> &p_array, float from_time, float to_time, List<int> *p_indices) const {
	if (from_time != length && to_time == length) {
		to_time = length * 1.01; // Include a little more if at the end.
	}
	int to = _find(p_array, to_time);

	// Can't really send the events == time, will be sent in the next frame.
	// If event>=len then it will probably never be requested by the anim player.
	if (to >= 0 && p_array[to].time >= to_time) {
		to--;
	}
	if (to < 0) {
		return; // Not bother.
	}
	int from = _find(p_array, from_time);

	// Position in the right first event.
	if (from < 0 || p_array[from].time < from_time) {
		from++;
	}
	int max = p_array.size();
	for (int i = from; i <= to; i++) {
		CONTINUE_IF(i < 0 || i >= max); // Shouldn't happen.
		p_indices->push_back(i);
	}
}

void Animation::track_get_key_indices_in_range(int p_track, float p_time, float p_delta, List<int> *p_indices) const {
	FAIL_INDEX(p_track, tracks.size());
	const Track *t = tracks[p_track];

	// Collects one stretch over the key list of the track's kind.
	auto collect = [&](float p_from, float p_to) {
		switch (t->type) {
			case TYPE_TRANSFORM:
				_track_get_key_indices_in_range(static_cast<const TransformTrack *>(t)->transforms, p_from, p_to, p_indices);
				break;
			case TYPE_VALUE:
				_track_get_key_indices_in_range(static_cast<const ValueTrack *>(t)->values, p_from, p_to, p_indices);
				break;
			case TYPE_METHOD:
				_track_get_key_indices_in_range(static_cast<const MethodTrack *>(t)->methods, p_from, p_to, p_indices);
				break;
			case TYPE_BEZIER:
				_track_get_key_indices_in_range(static_cast<const BezierTrack *>(t)->values, p_from, p_to, p_indices);
				break;
			case TYPE_AUDIO:
				_track_get_key_indices_in_range(static_cast<const AudioTrack *>(t)->values, p_from, p_to, p_indices);
				break;
			case TYPE_ANIMATION:
				_track_get_key_indices_in_range(static_cast<const AnimationTrack *>(t)->values, p_from, p_to, p_indices);
				break;
		}
	};

	float from_time, to_time;
	if (key_window(p_time, p_delta, length, loop, false, from_time, to_time)) {
		// Across the loop end: the stretch to the end, then from the start.
		collect(from_time, length);
		collect(0, to_time);
		return;
	}
	collect(from_time, to_time);
}

void Animation::_value_track_get_key_indices_in_range(const ValueTrack *vt, float from_time, float to_time, List<int> *p_indices) const {
	if (from_time != length && to_time == length) {
		to_time = length * 1.001; // Include a little more if at the end.
	}
	int to = _find(vt->values, to_time);
	if (to >= 0 && from_time == to_time && vt->values[to].time == from_time) {
		// A zero-width window exactly on a key takes it.
		p_indices->push_back(to);
		return;
	}
	// Can't really send the events == time, will be sent in the next frame.
	// If event>=len then it will probably never be requested by the anim player.
	if (to >= 0 && vt->values[to].time >= to_time) {
		to--;
	}
	if (to < 0) {
		return; // Not bother.
	}
	int from = _find(vt->values, from_time);
	if (from < 0 || vt->values[from].time < from_time) {
		from++;
	}
	int max = vt->values.size();
	for (int i = from; i <= to; i++) {
		CONTINUE_IF(i < 0 || i >= max); // Shouldn't happen.
		p_indices->push_back(i);
	}
}

void Animation::value_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	FAIL_IF(t->type != TYPE_VALUE);
	ValueTrack *vt = static_cast<ValueTrack *>(t);

	// Value queries wrap both ends always: an end exactly at the length is 0.
	float from_time, to_time;
	if (key_window(p_time, p_delta, length, loop, true, from_time, to_time)) {
		_value_track_get_key_indices_in_range(vt, from_time, length, p_indices);
		_value_track_get_key_indices_in_range(vt, 0, to_time, p_indices);
		return;
	}
	_value_track_get_key_indices_in_range(vt, from_time, to_time, p_indices);
}

void Animation::_method_track_get_key_indices_in_range(const MethodTrack *mt, float from_time, float to_time, List<int> *p_indices) const {
	_track_get_key_indices_in_range(mt->methods, from_time, to_time, p_indices);
}

void Animation::method_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	FAIL_IF(t->type != TYPE_METHOD);
	MethodTrack *mt = static_cast<MethodTrack *>(t);

	float from_time, to_time;
	if (key_window(p_time, p_delta, length, loop, false, from_time, to_time)) {
		_method_track_get_key_indices_in_range(mt, from_time, length, p_indices);
		_method_track_get_key_indices_in_range(mt, 0, to_time, p_indices);
		return;
	}
	_method_track_get_key_indices_in_range(mt, from_time, to_time, p_indices);
}

namespace {

PoolVector<int> to_pool(const List<int> &p_list) {
	PoolVector<int> idxr;
	for (const List<int>::Element *E = p_list.front(); E; E = E->next()) {
		idxr.push_back(E->get());
	}
	return idxr;
}

} // namespace

PoolVector<int> Animation::_value_track_get_key_indices(int p_track, float p_time, float p_delta) const {
	List<int> idxs;
	value_track_get_key_indices(p_track, p_time, p_delta, &idxs);
	return to_pool(idxs);
}

PoolVector<int> Animation::_method_track_get_key_indices(int p_track, float p_time, float p_delta) const {
	List<int> idxs;
	method_track_get_key_indices(p_track, p_time, p_delta, &idxs);
	return to_pool(idxs);
}
