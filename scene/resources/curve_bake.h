#pragma once

// The Bezier path machinery Curve2D and Curve3D share: the control point
// list, segment evaluation, the baked polyline with points one interval
// apart, lookups by distance, nearest points and the adaptive tessellation.
// Templates over the vector type (Vector2, Vector3) and the control point
// record (fields in, out, position).

#include "core/error_macros.h"
#include "core/map.h"
#include "core/math/math_funcs.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/vector.h"

namespace curve_bake {

// The bake never makes more than about 1 / MIN_INTERVAL_SHARE points: an
// interval below this share of the path's control-polygon length is raised
// to it (a 1e-5 interval on a 1,000-unit path would otherwise bake a hundred
// million points).
constexpr real_t MIN_INTERVAL_SHARE = 1e-6f;
// A hard stop for paths whose float positions cannot be one interval apart
// (a short path far from the origin): the bake ends at this many points.
constexpr int MAX_BAKED_POINTS = 4000000;
// The search for the next baked point stops once its chord from the last one
// is this close to the interval (relative). Coarser searches made the baked
// length drift on long segments: each piece counts as a whole interval.
constexpr real_t CHORD_TOLERANCE = 0.001f;
// Bisection steps per baked point at most; float parameters stop changing
// well before.
constexpr int MAX_SEARCH_STEPS = 64;
// The parameter step of the walk along each segment.
constexpr real_t WALK_STEP = 0.1f;
// Tessellation evaluates 2^(stages + 1) - 1 midpoints per segment.
constexpr int MAX_TESSELLATE_STAGES = 10;

inline real_t largest_magnitude(const Vector2 &p_v) {
	return MAX(Math::abs(p_v.x), Math::abs(p_v.y));
}

inline real_t largest_magnitude(const Vector3 &p_v) {
	return MAX(Math::abs(p_v.x), MAX(Math::abs(p_v.y), Math::abs(p_v.z)));
}

// The length of p_v, also where its squared components overflow (points
// around 1e20 and beyond): then it is measured scaled down by its largest
// component. Finite lengths are the plain ones, bit for bit; NaN stays NaN.
template <class V>
real_t safe_length(const V &p_v) {
	real_t len = p_v.length();
	if (!Math::is_inf(len)) {
		return len;
	}
	real_t scale = largest_magnitude(p_v);
	if (Math::is_inf(scale)) {
		return scale;
	}
	return (p_v / scale).length() * scale;
}

// p_v as a unit vector, also where its squared length overflows; a zero
// vector stays zero.
template <class V>
V safe_direction(const V &p_v) {
	if (!Math::is_inf(p_v.length_squared())) {
		return p_v.normalized();
	}
	real_t scale = largest_magnitude(p_v);
	if (Math::is_inf(scale)) {
		return p_v.normalized();
	}
	return (p_v / scale).normalized();
}

template <class V>
V bezier(const V &p_start, const V &p_control_1, const V &p_control_2, const V &p_end, real_t p_t) {
	real_t omt = 1.0f - p_t;
	real_t omt2 = omt * omt;
	real_t omt3 = omt2 * omt;
	real_t t2 = p_t * p_t;
	real_t t3 = t2 * p_t;
	return p_start * omt3 + p_control_1 * omt2 * p_t * 3.0f + p_control_2 * omt * t2 * 3.0f + p_end * t3;
}

template <class V, class P>
V segment_point(const P &p_a, const P &p_b, real_t p_t) {
	return bezier(p_a.position, p_a.position + p_a.out, p_b.position + p_b.in, p_b.position, p_t);
}

// Where a baked point came from: its segment and the parameter the bake
// went on from (tilts are interpolated at it).
struct BakeSource {
	int segment = 0;
	real_t param = 0;
};

template <class V>
struct Baked {
	Vector<V> points;
	Vector<BakeSource> sources;
	real_t length = 0;
	// The interval the points are spaced by (the asked one, or raised).
	real_t interval = 0;
	// The length of the last, shorter piece.
	real_t remainder = 0;
};

template <class V, class P>
real_t control_polygon_length(const Vector<P> &p_points) {
	real_t len = 0;
	for (int i = 0; i + 1 < p_points.size(); i++) {
		const P &a = p_points[i];
		const P &b = p_points[i + 1];
		len += safe_length(a.out) + safe_length((b.position + b.in) - (a.position + a.out)) + safe_length(b.in);
	}
	return len;
}

// Requires at least two control points and a positive interval. False
// (after a report) when a point could not be had: the bake then stops there.
template <class V, class P>
bool bake(const Vector<P> &p_points, real_t p_interval, Baked<V> &r_baked) {
	real_t floor_interval = control_polygon_length<V, P>(p_points) * MIN_INTERVAL_SHARE;
	// Raised only by a floor that is a number: a control point or handle that
	// is not one would make the interval NaN, and every lookup's piece index
	// with it.
	real_t interval = floor_interval > p_interval ? floor_interval : p_interval;
	r_baked.interval = interval;
	r_baked.points.clear();
	r_baked.sources.clear();

	V pos = p_points[0].position;
	// push_back is true when it failed.
	if (r_baked.points.push_back(pos) || r_baked.sources.push_back(BakeSource())) {
		return false;
	}

	for (int i = 0; i < p_points.size() - 1; i++) {
		const P &a = p_points[i];
		const P &b = p_points[i + 1];
		real_t p = 0;
		while (p < 1 && r_baked.points.size() < MAX_BAKED_POINTS) {
			real_t np = p + WALK_STEP;
			if (np > 1) {
				np = 1;
			}
			V npp = segment_point<V>(a, b, np);
			real_t d = safe_length(npp - pos);
			if (d > interval) {
				// The chord from pos grows past the interval between p and np:
				// bisect for the parameter where it equals it.
				real_t low = p;
				real_t hi = np;
				real_t mid = low + (hi - low) * 0.5f;
				for (int j = 0; j < MAX_SEARCH_STEPS; j++) {
					npp = segment_point<V>(a, b, mid);
					d = safe_length(npp - pos);
					if (d > interval) {
						hi = mid;
					} else {
						low = mid;
					}
					real_t next = low + (hi - low) * 0.5f;
					bool close = Math::abs(d - interval) <= interval * CHORD_TOLERANCE;
					bool stuck = next == mid;
					mid = next;
					if (close || stuck) {
						break;
					}
				}
				pos = npp;
				p = mid;
				BakeSource src;
				src.segment = i;
				src.param = p;
				if (r_baked.points.push_back(pos) || r_baked.sources.push_back(src)) {
					return false;
				}
			} else {
				p = np;
			}
		}
	}

	V last = p_points[p_points.size() - 1].position;
	real_t rem = safe_length(last - pos);
	r_baked.remainder = rem;
	r_baked.length = (r_baked.points.size() - 1) * interval + rem;
	BakeSource end;
	end.segment = p_points.size() - 2;
	end.param = 1;
	return !r_baked.points.push_back(last) && !r_baked.sources.push_back(end);
}

// The piece of a lookup at p_offset: false when the offset lies outside the
// polyline (r_index then names the end to return). The last piece is
// scaled by its own, shorter length.
inline bool locate(int p_count, real_t p_length, real_t p_interval, real_t p_remainder, real_t p_offset, int &r_index, real_t &r_frac) {
	if (p_offset < 0 || Math::is_nan(p_offset)) {
		r_index = 0;
		return false;
	}
	// Also every offset of a length that is no number (a control position
	// that is not one): its piece index would not be.
	if (!(p_offset < p_length)) {
		r_index = p_count - 1;
		return false;
	}
	// The piece and the distance into it from one division: a quotient that
	// rounds across a whole number must not pair the piece of one side with
	// the remainder of the other (3.0 over 0.2 gave piece 15 and nearly a
	// whole interval into it, the point at 3.2).
	int idx = Math::floor(p_offset / p_interval);
	real_t frac = p_offset - idx * p_interval;
	if (frac < 0) {
		idx--;
		frac += p_interval;
	} else if (frac >= p_interval) {
		idx++;
		frac -= p_interval;
	}
	if (idx >= p_count - 1) {
		r_index = p_count - 1;
		return false;
	} else if (idx == p_count - 2) {
		if (!(p_remainder > 0)) {
			r_index = p_count - 1;
			return false;
		}
		frac /= p_remainder;
	} else {
		frac /= p_interval;
	}
	r_index = idx;
	r_frac = frac;
	return true;
}

// p_count must be at least 1.
template <class V>
V interpolate_baked(const V *r, int n, real_t p_length, real_t p_interval, real_t p_remainder, real_t p_offset, bool p_cubic) {
	if (n == 1) {
		return r[0];
	}
	int idx;
	real_t frac = 0;
	if (!locate(n, p_length, p_interval, p_remainder, p_offset, idx, frac)) {
		return r[idx];
	}
	if (p_cubic) {
		V pre = idx > 0 ? r[idx - 1] : r[idx];
		V post = (idx < (n - 2)) ? r[idx + 2] : r[idx + 1];
		return r[idx].cubic_interpolate(r[idx + 1], pre, post, frac);
	}
	return r[idx].linear_interpolate(r[idx + 1], frac);
}

// One pass over the pieces; every piece counts as a whole interval.
// n must be at least 1.
template <class V>
void closest(const V *r, int n, real_t p_interval, const V &p_to, V &r_point, real_t &r_offset) {
	if (n == 1) {
		r_point = r[0];
		r_offset = 0;
		return;
	}
	// Squared distances compare as they are while they are finite; those
	// that overflow (far points) are all farther than any finite one and
	// compare among themselves by their scaled lengths.
	real_t nearest_dist = -1.0f;
	real_t nearest_far = 0;
	V nearest;
	real_t nearest_offset = 0;
	real_t offset = 0;
	for (int i = 0; i < n - 1; i++) {
		V origin = r[i];
		V direction = (r[i + 1] - origin) / p_interval;
		real_t d = CLAMP((p_to - origin).dot(direction), 0.0f, p_interval);
		V proj = origin + direction * d;
		real_t dist = proj.distance_squared_to(p_to);
		real_t far = Math::is_inf(dist) ? safe_length(p_to - proj) : 0;
		bool closer;
		if (nearest_dist < 0.0f) {
			closer = true;
		} else if (far == 0 || nearest_far == 0) {
			closer = far == 0 && (nearest_far != 0 || dist < nearest_dist);
		} else {
			closer = far < nearest_far;
		}
		if (closer) {
			nearest = proj;
			nearest_dist = dist;
			nearest_far = far;
			nearest_offset = offset + d;
		}
		offset += p_interval;
	}
	r_point = nearest;
	r_offset = nearest_offset;
}

template <class V, class P>
void _tessellate_segment(Map<real_t, V> &r_bake, real_t p_begin, real_t p_end, const P &p_a, const P &p_b, int p_depth, int p_max_depth, real_t p_tol) {
	real_t mp = p_begin + (p_end - p_begin) * 0.5f;
	V beg = segment_point<V>(p_a, p_b, p_begin);
	V mid = segment_point<V>(p_a, p_b, mp);
	V end = segment_point<V>(p_a, p_b, p_end);
	V na = (mid - beg).normalized();
	V nb = (end - mid).normalized();
	real_t dp = na.dot(nb);
	if (dp < Math::cos(p_tol * 0.017453292519943295)) {
		r_bake[mp] = mid;
	}
	if (p_depth < p_max_depth) {
		_tessellate_segment<V>(r_bake, p_begin, mp, p_a, p_b, p_depth + 1, p_max_depth, p_tol);
		_tessellate_segment<V>(r_bake, mp, p_end, p_a, p_b, p_depth + 1, p_max_depth, p_tol);
	}
}

template <class V, class P>
Vector<V> tessellate(const Vector<P> &p_points, int p_max_stages, real_t p_tolerance) {
	Vector<V> tess;
	if (p_points.size() == 0) {
		return tess;
	}
	int stages = CLAMP(p_max_stages, 0, MAX_TESSELLATE_STAGES);
	tess.push_back(p_points[0].position);
	for (int i = 0; i < p_points.size() - 1; i++) {
		Map<real_t, V> midpoints;
		_tessellate_segment<V>(midpoints, 0.0f, 1.0f, p_points[i], p_points[i + 1], 0, stages, p_tolerance);
		for (typename Map<real_t, V>::Element *E = midpoints.front(); E; E = E->next()) {
			tess.push_back(E->get());
		}
		tess.push_back(p_points[i + 1].position);
	}
	return tess;
}

template <class V>
PoolVector<V> to_pool(const Vector<V> &p_vector) {
	PoolVector<V> out;
	if (out.resize(p_vector.size()) != OK) {
		return PoolVector<V>();
	}
	typename PoolVector<V>::Write w = out.write();
	if (!w.ptr()) {
		return PoolVector<V>();
	}
	for (int i = 0; i < p_vector.size(); i++) {
		w[i] = p_vector[i];
	}
	return out;
}

// The control points of a curve, edited by index. An index outside the list
// is reported and changes nothing; the edits say whether they changed the
// list, so the curve knows when to rebake and emit "changed".
template <class V, class P>
class PointList {
	Vector<P> points;

public:
	const Vector<P> &get() const { return points; }
	// For loading a whole list at once.
	Vector<P> &get_for_load() { return points; }
	int size() const { return points.size(); }

	// Indices outside the list (negative or past the end) append.
	void add(const V &p_pos, const V &p_in, const V &p_out, int p_atpos) {
		P n;
		n.position = p_pos;
		n.in = p_in;
		n.out = p_out;
		if (p_atpos >= 0 && p_atpos < points.size()) {
			points.insert(p_atpos, n);
		} else {
			points.push_back(n);
		}
	}

	template <class T, class U>
	bool set(int p_index, T P::*p_field, const U &p_value) {
		FAIL_INDEX_V(p_index, points.size(), false);
		points.write_proxy[p_index].*p_field = p_value;
		return true;
	}

	template <class T>
	T get(int p_index, T P::*p_field) const {
		FAIL_INDEX_V(p_index, points.size(), T());
		return points[p_index].*p_field;
	}

	bool remove(int p_index) {
		FAIL_INDEX_V(p_index, points.size(), false);
		points.remove(p_index);
		return true;
	}

	bool clear() {
		if (points.empty()) {
			return false;
		}
		points.clear();
		return true;
	}

	// The point at p_offset (0..1) along segment p_index; indices past
	// either end give that end's point. The list must not be empty.
	V interpolate(int p_index, real_t p_offset) const {
		int pc = points.size();
		if (p_index >= pc - 1) {
			return points[pc - 1].position;
		} else if (p_index < 0) {
			return points[0].position;
		}
		return segment_point<V>(points[p_index], points[p_index + 1], p_offset);
	}

	// A fractional index (segment + offset), clamped to 0..size.
	void split_index(real_t p_findex, int &r_index, real_t &r_offset) const {
		if (p_findex < 0) {
			p_findex = 0;
		} else if (p_findex >= points.size()) {
			p_findex = points.size();
		}
		r_index = (int)p_findex;
		r_offset = Math::fmod(p_findex, (real_t)1.0);
	}
};

// The baked polyline of a curve and the lookups on it. Empty while the curve
// has no control point; the lookups then return false and the curve reports.
template <class V>
struct BakedPolyline {
	PoolVector<V> points;
	real_t length = 0;
	// The spacing the last bake used (the curve's bake interval, or raised on
	// very long paths) and the length of its last, shorter piece.
	real_t interval;
	real_t remainder = 0;

	explicit BakedPolyline(real_t p_interval) :
			interval(p_interval) {}

	// Bakes the control points at p_interval. With two or more it returns
	// true and r_baked holds the bake, with the sources of its points, as
	// many as the polyline has; with fewer, or when the memory for a bake
	// cannot be had (after a report), the polyline is that point or empty.
	template <class P>
	bool bake(const Vector<P> &p_points, real_t p_interval, Baked<V> &r_baked) {
		length = 0;
		remainder = 0;
		interval = p_interval;
		if (p_points.size() == 0) {
			points.clear();
			return false;
		}
		if (p_points.size() == 1) {
			if (points.resize(1) != OK) {
				return false;
			}
			points.set(0, p_points[0].position);
			return false;
		}
		// A point or source that could not be had ends the bake short of
		// the curve's end; the lookups must not meet such a bake.
		const bool whole = curve_bake::bake<V>(p_points, p_interval, r_baked);
		points = whole ? to_pool(r_baked.points) : PoolVector<V>();
		if (!whole || points.size() != r_baked.points.size()) {
			REPORT_ERROR("A curve's bake found no memory for its points past the " + itos(r_baked.points.size()) + " it has; the curve has no bake.");
			points.clear();
			return false;
		}
		length = r_baked.length;
		interval = r_baked.interval;
		remainder = r_baked.remainder;
		return true;
	}

	bool interpolate(real_t p_offset, bool p_cubic, V &r_point) const {
		int pc = points.size();
		if (pc == 0) {
			return false;
		}
		typename PoolVector<V>::Read r = points.read();
		r_point = interpolate_baked(r.ptr(), pc, length, interval, remainder, p_offset, p_cubic);
		return true;
	}

	bool closest(const V &p_to, V &r_point, real_t &r_offset) const {
		int pc = points.size();
		if (pc == 0) {
			return false;
		}
		typename PoolVector<V>::Read r = points.read();
		curve_bake::closest(r.ptr(), pc, interval, p_to, r_point, r_offset);
		return true;
	}
};

} // namespace curve_bake
