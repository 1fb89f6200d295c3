/*
 * Edits Bezier control points that also carry a tilt, and bakes them into a polyline with a tilt
 * and, when enabled, an up vector for each baked point. Accepted edits mark the bake stale and
 * emit the change signal, and baked lookups call _bake() before they read. The baked arrays are
 * filled or emptied together, because the lookups use one index across all of them. Up vectors are
 * carried from point to point along the path, so each depends on the ones before it. Tilts are
 * kept apart from them and are applied only when an up vector lookup asks for it.
 */
#include "scene/resources/curve_3d.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/finite.h"
#include "scene/resources/curve_bake.h"
#include "scene/resources/shown_resource.h"

void Curve3D::_points_changed() {
	baked_cache_dirty = true;
	emit_changed();
}

void Curve3D::add_point(const Vector3 &p_pos, const Vector3 &p_in, const Vector3 &p_out, int p_atpos) {
	// The list fills only position, in and out, so a new point starts with tilt 0 until
	// set_point_tilt() is called.
	points.add(p_pos, p_in, p_out, p_atpos);
	_points_changed();
}

void Curve3D::set_point_position(int p_index, const Vector3 &p_pos) {
	FAIL_INDEX(p_index, points.size());
	if (points.set(p_index, &Point::position, p_pos)) {
		_points_changed();
	}
}

Vector3 Curve3D::get_point_position(int p_index) const {
	FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points.get(p_index, &Point::position);
}

void Curve3D::set_point_tilt(int p_index, float p_tilt) {
	FAIL_INDEX(p_index, points.size());
	// A tilt that is no number would turn every up vector near the point,
	// and a follower's transform with them, into NaN.
	FAIL_IF(!is_finite(p_tilt));
	if (points.set(p_index, &Point::tilt, p_tilt)) {
		_points_changed();
	}
}

float Curve3D::get_point_tilt(int p_index) const {
	FAIL_INDEX_V(p_index, points.size(), 0);
	return points.get(p_index, &Point::tilt);
}

void Curve3D::set_up_vector_enabled(bool p_enable) {
	// The up vectors are made or dropped by the bake, so switching them needs a rebake just as
	// moving a point does.
	up_vector_enabled = p_enable;
	_points_changed();
}

void Curve3D::set_point_in(int p_index, const Vector3 &p_in) {
	FAIL_INDEX(p_index, points.size());
	if (points.set(p_index, &Point::in, p_in)) {
		_points_changed();
	}
}

Vector3 Curve3D::get_point_in(int p_index) const {
	FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points.get(p_index, &Point::in);
}

void Curve3D::set_point_out(int p_index, const Vector3 &p_out) {
	FAIL_INDEX(p_index, points.size());
	if (points.set(p_index, &Point::out, p_out)) {
		_points_changed();
	}
}

Vector3 Curve3D::get_point_out(int p_index) const {
	FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points.get(p_index, &Point::out);
}

void Curve3D::remove_point(int p_index) {
	FAIL_INDEX(p_index, points.size());
	if (points.remove(p_index)) {
		_points_changed();
	}
}

void Curve3D::clear_points() {
	if (points.clear()) {
		_points_changed();
	}
}

Vector3 Curve3D::interpolate(int p_index, float p_offset) const {
	int pc = points.size();
	// Must come before the list's interpolate(), which indexes an end point without checking that
	// there is one.
	FAIL_IF_V(pc == 0, Vector3());
	return points.interpolate(p_index, p_offset);
}

Vector3 Curve3D::interpolatef(real_t p_findex) const {
	int index;
	real_t offset;
	// The whole part picks the segment and the rest the place in it: 2.5 is the middle of the
	// third segment.
	points.split_index(p_findex, index, offset);
	return interpolate(index, offset);
}

void Curve3D::_forget_bake() const {
	// Clears all arrays at once, so that no lookup pairs a point with a tilt or up vector of
	// another bake. The empty arrays make the lookups report and return their defaults; interval
	// and remainder are not read in that state.
	baked.points.clear();
	baked.length = 0;
	baked_tilt_cache.clear();
	baked_up_vector_cache.clear();
}

void Curve3D::_bake() const {
	if (!baked_cache_dirty) {
		return;
	}
	// A failed bake also counts as done, so repeated lookups do not repeat a large failing
	// allocation; the next edit sets the flag again.
	baked_cache_dirty = false;

	const Vector<Point> &list = points.get();
	curve_bake::Baked<Vector3> path;
	// False covers the ordinary curves of no or one point as well as a failed bake. After true
	// there are at least two baked points, which the loop below relies on.
	if (!baked.bake(list, bake_interval, path)) {
		// No point, or one: its tilt and a plain up vector. A bake without
		// memory has no point either.
		int count = baked.points.size();
		// While up vectors are disabled their array is resized to 0, which also drops those of an
		// earlier bake.
		if (baked_tilt_cache.resize(count) != OK || baked_up_vector_cache.resize(up_vector_enabled ? count : 0) != OK) {
			_forget_bake();
			return;
		}
		if (count == 1) {
			baked_tilt_cache.set(0, list[0].tilt);
			if (up_vector_enabled) {
				baked_up_vector_cache.set(0, Vector3(0, 1, 0));
			}
		}
		return;
	}

	// The three arrays are index-aligned, or all empty. Emptied first, so
	// that the arrays are no longer shared with those a caller holds from the
	// last bake: the writes below then need no copy.
	int pc = path.points.size();
	baked_tilt_cache.clear();
	baked_up_vector_cache.clear();
	if (baked_tilt_cache.resize(pc) != OK || baked_up_vector_cache.resize(up_vector_enabled ? pc : 0) != OK) {
		REPORT_ERROR("Curve3D: there is no memory for the tilts and up vectors of " + itos(pc) + " baked points; the curve has no bake.");
		_forget_bake();
		return;
	}

	PoolVector<real_t>::Write wt = baked_tilt_cache.write();
	// Has no elements while up vectors are disabled; the loop writes to it only after its check of
	// up_vector_enabled.
	PoolVector<Vector3>::Write wup = baked_up_vector_cache.write();
	const Vector3 *pts = path.points.ptr();
	const curve_bake::BakeSource *src = path.sources.ptr();

	Vector3 sideways;
	Vector3 up;
	Vector3 forward;
	// An assumed frame facing +Z with +Y up, since nothing comes before the first point. The first
	// pass reproduces it, because up and forward are already perpendicular.
	Vector3 prev_sideways = Vector3(1, 0, 0);
	Vector3 prev_up = Vector3(0, 1, 0);
	Vector3 prev_forward = Vector3(0, 0, 1);

	for (int idx = 0; idx < pc; idx++) {
		if (idx == 0) {
			// Both ends take the tilt of their control point directly, so it arrives there without
			// rounding from an interpolation.
			wt[idx] = list[0].tilt;
		} else if (idx == pc - 1) {
			wt[idx] = list[list.size() - 1].tilt;
		} else {
			// The recorded segment is at most the number of control points minus 2, so the next
			// point exists.
			const Point &a = list[src[idx].segment];
			const Point &b = list[src[idx].segment + 1];
			// Weighted by the Bezier parameter, not by distance: between tilts 0 and 1, a point
			// baked at parameter 0.25 gets 0.25 wherever it lies along the segment's length.
			wt[idx] = Math::lerp(a.tilt, b.tilt, src[idx].param);
		}

		if (!up_vector_enabled) {
			continue;
		}
		// The direction of the piece that arrives at this point. safe_direction() keeps it usable
		// when the squared length of a very long piece overflows.
		forward = idx > 0 ? curve_bake::safe_direction(pts[idx] - pts[idx - 1]) : prev_forward;

		// The new up is the previous one with its part along the new
		// direction removed; (anti)parallel directions take the previous
		// forward instead.
		real_t y_dot = prev_up.dot(forward);
		// The cross product of parallel vectors is almost zero and gives no usable sideways. A
		// path that turns from +Z straight up to +Y keeps its sideways and gets up (0, 0, -1), as
		// if it had pitched backwards.
		if (y_dot > (1.0f - CMP_EPSILON)) {
			sideways = prev_sideways;
			up = -prev_forward;
		} else if (y_dot < -(1.0f - CMP_EPSILON)) {
			sideways = prev_sideways;
			up = prev_forward;
		} else {
			// The operand order sets the signs; swapping one pair would flip the frame. With
			// previous up (0, 1, 0) and forward (0, 0.6, 0.8), sideways is (1, 0, 0) and up
			// becomes (0, 0.8, -0.6), which is perpendicular to forward.
			sideways = prev_up.cross(forward).normalized();
			up = forward.cross(sideways).normalized();
		}
		// The first point was given the assumed frame, which knows nothing of the path. It takes
		// the up vector of the second point, as both bound the first piece.
		if (idx == 1) {
			wup[0] = up;
		}
		wup[idx] = up;

		// Carrying the frame on avoids sudden flips between neighbours, but it means that moving
		// an early point can turn the up vectors all the way to the end.
		prev_sideways = sideways;
		prev_up = up;
		prev_forward = forward;
	}
}

float Curve3D::get_baked_length() const {
	_bake();
	return baked.length;
}

Vector3 Curve3D::interpolate_baked(float p_offset, bool p_cubic) const {
	_bake();
	Vector3 point;
	// The offset is held to the path, so a negative one gives the first point and one past the
	// length gives the last; false means there is no baked point at all.
	if (!baked.interpolate(p_offset, p_cubic, point)) {
		FAIL_NOW_V(Vector3());
	}
	return point;
}

PoolVector<Vector3> Curve3D::get_baked_points() const {
	_bake();
	return baked.points;
}

PoolVector<real_t> Curve3D::get_baked_tilts() const {
	_bake();
	// Entry i belongs to entry i of get_baked_points().
	return baked_tilt_cache;
}

PoolVector<Vector3> Curve3D::get_baked_up_vectors() const {
	_bake();
	// These vectors do not include the tilt; a caller that wants it has to combine them with
	// get_baked_tilts(). Empty while up vectors are disabled.
	return baked_up_vector_cache;
}

float Curve3D::interpolate_baked_tilt(float p_offset) const {
	_bake();
	int pc = baked_tilt_cache.size();
	if (pc == 0) {
		FAIL_NOW_V(0);
	}
	PoolVector<real_t>::Read r = baked_tilt_cache.read();
	if (pc == 1) {
		return r[0];
	}
	int idx;
	real_t frac = 0;
	// Uses the same piece search as the point lookup, so tilt and position agree for one offset.
	// At interval 0.2, offset 0.5 on a longer path is piece 2 at fraction 0.5, the mean of tilts 2
	// and 3. False names the end whose tilt to return.
	if (!curve_bake::locate(pc, baked.length, baked.interval, baked.remainder, p_offset, idx, frac)) {
		return r[idx];
	}
	return Math::lerp(r[idx], r[idx + 1], frac);
}

Vector3 Curve3D::interpolate_baked_up_vector(float p_offset, bool p_apply_tilt) const {
	_bake();
	// The three arrays are index-aligned; up vectors may be disabled.
	int count = baked_up_vector_cache.size();
	// Reached for a curve without points and also for any curve whose up vectors are disabled;
	// both report and get plain +Y.
	if (count == 0) {
		FAIL_NOW_V(Vector3(0, 1, 0));
	}
	// One index is used on all three arrays below, so a shorter one would be read past its end.
	FAIL_IF_V(baked.points.size() != count || baked_tilt_cache.size() != count, Vector3(0, 1, 0));
	PoolVector<Vector3>::Read r = baked_up_vector_cache.read();
	PoolVector<Vector3>::Read rp = baked.points.read();
	PoolVector<real_t>::Read rt = baked_tilt_cache.read();
	// A single point has no direction to turn about, so p_apply_tilt has no effect here.
	if (count == 1) {
		return r[0];
	}

	float offset = CLAMP(p_offset, 0.0f, baked.length);
	// NaN passes through CLAMP, as its comparisons are all false, and has no meaningful conversion
	// to the integer index below.
	if (Math::is_nan(offset)) {
		offset = 0;
	}
	// Piece and fraction from one division, as the point look-up takes them.
	int idx = Math::floor((double)offset / (double)baked.interval);
	float frac = (offset - idx * baked.interval) / baked.interval;
	// Rounding can leave the fraction just outside its range. Index and fraction then move
	// together: piece 14 at fraction 1.0 becomes piece 15 at 0.0, which is the same place.
	if (frac < 0) {
		idx--;
		frac += 1;
	} else if (frac >= 1) {
		idx++;
		frac -= 1;
	}
	idx = CLAMP(idx, 0, count - 1);

	// The last point has no piece after it, so it is tilted about the piece that arrives there.
	// The index before it exists because there are at least two points here.
	if (idx == count - 1) {
		return p_apply_tilt ? r[idx].rotated(curve_bake::safe_direction(rp[idx] - rp[idx - 1]), rt[idx]) : r[idx];
	}

	Vector3 forward = curve_bake::safe_direction(rp[idx + 1] - rp[idx]);
	Vector3 up = r[idx];
	Vector3 up1 = r[idx + 1];
	if (p_apply_tilt) {
		// Each end is tilted about its own direction of travel before the two are blended, so the
		// blend already contains the change of tilt.
		up.rotate(forward, rt[idx]);
		// When the second end is the last point there is no piece beyond it: with 4 points and idx
		// 2, idx + 2 would be 4, so this piece's direction serves for both ends.
		up1.rotate(idx + 2 >= count ? forward : curve_bake::safe_direction(rp[idx + 2] - rp[idx + 1]), rt[idx + 1]);
	}

	Vector3 axis = up.cross(up1);
	// Up vectors that are almost parallel give no usable axis. If they are equal the angle is 0
	// and the axis hardly matters; if they are opposite, the turn goes around the direction of
	// travel.
	if (axis.length_squared() < CMP_EPSILON2) {
		axis = forward;
	} else {
		axis.normalize();
	}
	// Rotating by a share of the angle keeps the length, which a linear blend would shorten: ends
	// 90 degrees apart at fraction 0.5 give a vector turned by 45 degrees.
	return up.rotated(axis, up.angle_to(up1) * frac);
}

void Curve3D::set_bake_interval(float p_tolerance) {
	// A zero, negative or non-finite interval would never finish a bake.
	if (!(p_tolerance > 0) || Math::is_inf(p_tolerance)) {
		REPORT_ERROR(refused_not_above_zero_text(shown_resource(this), "bake_interval", p_tolerance, true));
		return;
	}
	// This is the requested spacing. On a path so long that it falls below a millionth of the
	// control polygon's length, the bake uses a larger one, while get_bake_interval() still
	// returns this value.
	bake_interval = p_tolerance;
	baked_cache_dirty = true;
	emit_changed();
}

Vector3 Curve3D::get_closest_point(const Vector3 &p_to_point) const {
	_bake();
	Vector3 point;
	real_t offset;
	// Measures against the straight baked pieces, so a smaller bake interval follows the curve
	// more closely but takes longer to search.
	if (!baked.closest(p_to_point, point, offset)) {
		FAIL_NOW_V(Vector3());
	}
	return point;
}

float Curve3D::get_closest_offset(const Vector3 &p_to_point) const {
	_bake();
	Vector3 point;
	real_t offset;
	// The search yields point and distance together; only the distance along the path is wanted
	// here, in the units interpolate_baked() takes.
	if (!baked.closest(p_to_point, point, offset)) {
		FAIL_NOW_V(0.0f);
	}
	return offset;
}

PoolVector<Vector3> Curve3D::tessellate(int p_max_stages, float p_tolerance) const {
	// Independent of the bake and its interval. Only the bending of the path counts, so a stretch
	// that changes in tilt alone gets no extra points.
	return curve_bake::to_pool(curve_bake::tessellate<Vector3>(points.get(), p_max_stages, p_tolerance));
}

Dictionary Curve3D::_get_data() const {
	Dictionary dc;
	const Vector<Point> &list = points.get();
	PoolVector<Vector3> d;
	PoolVector<real_t> t;
	// Without room for both arrays the dictionary stays empty, and _set_data() refuses such a
	// dictionary.
	FAIL_IF_V(d.resize(list.size() * 3) != OK || t.resize(list.size()) != OK, dc);
	{
		// The enclosing block ends both write accesses before the arrays go into the dictionary.
		PoolVector<Vector3>::Write w = d.write();
		PoolVector<real_t>::Write wt = t.write();
		for (int i = 0; i < list.size(); i++) {
			w[i * 3 + 0] = list[i].in;
			w[i * 3 + 1] = list[i].out;
			w[i * 3 + 2] = list[i].position;
			wt[i] = list[i].tilt;
		}
	}
	dc["points"] = d;
	dc["tilts"] = t;
	return dc;
}

void Curve3D::_set_data(const Dictionary &p_data) {
	FAIL_IF(!p_data.has("points"));
	FAIL_IF(!p_data.has("tilts"));
	PoolVector<Vector3> rp = p_data["points"];
	int pc = rp.size();
	FAIL_IF(pc % 3 != 0);
	PoolVector<real_t> rtl = p_data["tilts"];
	// One tilt per point: fewer would be read past the end.
	FAIL_IF(rtl.size() < pc / 3);
	// All checks on the data come before this, so a refused dictionary leaves the present points
	// in place. Tilts beyond one per point are ignored.
	Vector<Point> &list = points.get_for_load();
	FAIL_IF(list.resize(pc / 3) != OK);
	PoolVector<Vector3>::Read r = rp.read();
	PoolVector<real_t>::Read rt = rtl.read();
	for (int i = 0; i < list.size(); i++) {
		list.write_proxy[i].in = r[i * 3 + 0];
		list.write_proxy[i].out = r[i * 3 + 1];
		list.write_proxy[i].position = r[i * 3 + 2];
		list.write_proxy[i].tilt = rt[i];
	}
	// The loaded points replace the whole list, so the next lookup has to rebake; no change signal
	// goes out from here.
	baked_cache_dirty = true;
}

void Curve3D::_bind_methods() {
	ClassDB::bind_method("get_point_count", &Curve3D::get_point_count);
	ClassDB::bind_method("add_point", &Curve3D::add_point, Vector3(), Vector3(), -1);
	ClassDB::bind_method("set_point_position", &Curve3D::set_point_position);
	ClassDB::bind_method("get_point_position", &Curve3D::get_point_position);
	ClassDB::bind_method("set_point_tilt", &Curve3D::set_point_tilt);
	ClassDB::bind_method("get_point_tilt", &Curve3D::get_point_tilt);
	ClassDB::bind_method("set_point_in", &Curve3D::set_point_in);
	ClassDB::bind_method("get_point_in", &Curve3D::get_point_in);
	ClassDB::bind_method("set_point_out", &Curve3D::set_point_out);
	ClassDB::bind_method("get_point_out", &Curve3D::get_point_out);
	ClassDB::bind_method("remove_point", &Curve3D::remove_point);
	ClassDB::bind_method("clear_points", &Curve3D::clear_points);
	ClassDB::bind_method("interpolate", &Curve3D::interpolate);
	ClassDB::bind_method("interpolatef", &Curve3D::interpolatef);
	ClassDB::bind_method("set_bake_interval", &Curve3D::set_bake_interval);
	ClassDB::bind_method("get_bake_interval", &Curve3D::get_bake_interval);
	ClassDB::bind_method("set_up_vector_enabled", &Curve3D::set_up_vector_enabled);
	ClassDB::bind_method("is_up_vector_enabled", &Curve3D::is_up_vector_enabled);
	ClassDB::bind_method("get_baked_length", &Curve3D::get_baked_length);
	ClassDB::bind_method("interpolate_baked", &Curve3D::interpolate_baked, false);
	// The default is p_apply_tilt, so scripts get the untilted up vector unless they ask for the
	// tilt.
	ClassDB::bind_method("interpolate_baked_up_vector", &Curve3D::interpolate_baked_up_vector, false);
	ClassDB::bind_method("get_baked_points", &Curve3D::get_baked_points);
	ClassDB::bind_method("get_baked_tilts", &Curve3D::get_baked_tilts);
	ClassDB::bind_method("get_baked_up_vectors", &Curve3D::get_baked_up_vectors);
	ClassDB::bind_method("get_closest_point", &Curve3D::get_closest_point);
	ClassDB::bind_method("get_closest_offset", &Curve3D::get_closest_offset);
	ClassDB::bind_method("tessellate", &Curve3D::tessellate, 5, 4);
	ClassDB::bind_method("_get_data", &Curve3D::_get_data);
	ClassDB::bind_method("_set_data", &Curve3D::_set_data);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_interval", PROPERTY_HINT_RANGE, "0.01,512,0.01"), "set_bake_interval", "get_bake_interval");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");

	// The editor strips this prefix from the property names in the group, so the property's name
	// has to keep it.
	ADD_GROUP("Up Vector", "up_vector_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "up_vector_enabled"), "set_up_vector_enabled", "is_up_vector_enabled");
}
