/*
 * Evaluates a curve through control points sorted by offset, either exactly or from a table of
 * evenly spaced samples. Edits change the point list, refresh the tangents that follow a neighbour
 * and call mark_dirty, which flags the table and signals the change. interpolate finds the segment
 * with get_index and evaluates its cubic; interpolate_baked rebuilds the table on first use after
 * a change and then blends two entries. The lookup depends on the points staying in ascending
 * offset, which is why moving a point takes it out and inserts it again. The value range is kept
 * apart from all this and does not scale the results.
 */
#include "scene/resources/curve.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/core_string_names.h"

const char *Curve::SIGNAL_RANGE_CHANGED = "range_changed";

namespace {

// The slope dy/dx of the direction from p_from towards p_to (infinite when vertical).
real_t slope_towards(const Vector2 &p_from, const Vector2 &p_to) {
	// Swapping the two points flips the sign of both v.x and v.y, so for different offsets the
	// slope is the same either way: (0, 0) and (2, 1) give 0.5 in both orders.
	// update_auto_tangents relies on this when it passes the ends in either order.
	Vector2 v = (p_to - p_from).normalized();
	return v.y / v.x;
}

} // namespace

int Curve::add_point(Vector2 p_pos, real_t left_tangent, real_t right_tangent, TangentMode left_mode, TangentMode right_mode) {
	// An offset that is no number has no place in the sorted list: every
	// lookup around it would go wrong. Offsets outside 0..1 are clamped.
	FAIL_IF_V(Math::is_nan(p_pos.x), -1);
	if (p_pos.x > 1) {
		p_pos.x = 1;
	} else if (p_pos.x < 0) {
		p_pos.x = 0;
	}

	int ret = -1;
	if (_points.size() == 0) {
		_points.push_back(Point(p_pos, left_tangent, right_tangent, left_mode, right_mode));
		ret = 0;
	} else if (_points.size() == 1) {
		// Equal offsets go before the lone point.
		real_t diff = p_pos.x - _points[0].pos.x;
		if (diff > 0) {
			_points.push_back(Point(p_pos, left_tangent, right_tangent, left_mode, right_mode));
			ret = 1;
		} else {
			_points.insert(0, Point(p_pos, left_tangent, right_tangent, left_mode, right_mode));
			ret = 0;
		}
	} else {
		int i = get_index(p_pos.x);
		// get_index answers 0 both for an offset before the first point and for one in the first
		// segment; this comparison tells them apart.
		if (i == 0 && p_pos.x < _points[0].pos.x) {
			_points.insert(0, Point(p_pos, left_tangent, right_tangent, left_mode, right_mode));
			ret = 0;
		} else {
			// Equal offsets go after the existing point.
			++i;
			_points.insert(i, Point(p_pos, left_tangent, right_tangent, left_mode, right_mode));
			ret = i;
		}
	}

	// Runs after the insertion because it reads the neighbours at ret - 1 and ret + 1. The
	// neighbours' linear tangents must also turn towards the new point.
	update_auto_tangents(ret);
	mark_dirty();
	return ret;
}

int Curve::get_index(real_t offset) const {
	// Bisection over the points (two or more).
	int imin = 0;
	int imax = _points.size() - 1;
	while (imax - imin > 1) {
		int m = (imin + imax) / 2;
		real_t a = _points[m].pos.x;
		real_t b = _points[m + 1].pos.x;
		if (a < offset && b < offset) {
			imin = m;
		} else if (a > offset) {
			imax = m;
		} else {
			// Here point m is at or before the offset and point m + 1 at or after it. An offset
			// equal to b stops here too and is evaluated at the end of segment m: points at 0,
			// 0.25, 0.5 and 1 with offset 0.5 give 1.
			return m;
		}
	}
	// Will happen if the offset is out of bounds.
	if (offset > _points[imax].pos.x) {
		return imax;
	}
	return imin;
}

// Of points at nearly the same offset the earliest stays. Listeners hear of one change at most,
// however many points go.
void Curve::clean_dupes() {
	bool dirty = false;
	for (int i = 1; i < _points.size(); ++i) {
		real_t diff = _points[i].pos.x - _points[i - 1].pos.x;
		if (diff <= CMP_EPSILON_X) {
			_points.remove(i);
			// The next point has moved into slot i, so the index steps back to compare it with the
			// same kept point: 0.5, 0.500004 and 0.500008 shrink to 0.5 alone.
			--i;
			dirty = true;
		}
	}
	if (dirty) {
		mark_dirty();
	}
}

void Curve::set_point_left_tangent(int i, real_t tangent) {
	FAIL_INDEX(i, _points.size());
	_points.write_proxy[i].left_tangent = tangent;
	// A slope set by hand frees the side; in linear mode the next update_auto_tangents would
	// overwrite it.
	_points.write_proxy[i].left_mode = TANGENT_FREE;
	mark_dirty();
}

void Curve::set_point_right_tangent(int i, real_t tangent) {
	FAIL_INDEX(i, _points.size());
	_points.write_proxy[i].right_tangent = tangent;
	_points.write_proxy[i].right_mode = TANGENT_FREE;
	mark_dirty();
}

void Curve::set_point_left_mode(int i, TangentMode p_mode) {
	FAIL_INDEX(i, _points.size());
	_points.write_proxy[i].left_mode = p_mode;
	// The first point has no left neighbour, so only the mode is stored; the slope is worked out
	// once a point is inserted before it. Going back to free mode keeps the last slope.
	if (i > 0 && p_mode == TANGENT_LINEAR) {
		_points.write_proxy[i].left_tangent = slope_towards(_points[i].pos, _points[i - 1].pos);
	}
	mark_dirty();
}

void Curve::set_point_right_mode(int i, TangentMode p_mode) {
	FAIL_INDEX(i, _points.size());
	_points.write_proxy[i].right_mode = p_mode;
	// Mirrors the left side: on the last point the mode waits for a neighbour to the right.
	if (i + 1 < _points.size() && p_mode == TANGENT_LINEAR) {
		_points.write_proxy[i].right_tangent = slope_towards(_points[i].pos, _points[i + 1].pos);
	}
	mark_dirty();
}

real_t Curve::get_point_left_tangent(int i) const {
	FAIL_INDEX_V(i, _points.size(), 0);
	return _points[i].left_tangent;
}

real_t Curve::get_point_right_tangent(int i) const {
	FAIL_INDEX_V(i, _points.size(), 0);
	return _points[i].right_tangent;
}

Curve::TangentMode Curve::get_point_left_mode(int i) const {
	FAIL_INDEX_V(i, _points.size(), TANGENT_FREE);
	return _points[i].left_mode;
}

Curve::TangentMode Curve::get_point_right_mode(int i) const {
	FAIL_INDEX_V(i, _points.size(), TANGENT_FREE);
	return _points[i].right_mode;
}

void Curve::remove_point(int p_index) {
	FAIL_INDEX(p_index, _points.size());
	_points.remove(p_index);
	mark_dirty();
}

void Curve::clear_points() {
	_points.clear();
	mark_dirty();
}

void Curve::set_point_value(int p_index, real_t pos) {
	FAIL_INDEX(p_index, _points.size());
	_points.write_proxy[p_index].pos.y = pos;
	// A new height changes the slope of both adjoining segments, so linear tangents at either end
	// of them are recomputed.
	update_auto_tangents(p_index);
	mark_dirty();
}

// Returns the point's new index, which differs from p_index when it passes another point; callers
// holding the old index must take this one. A refused call returns -1.
int Curve::set_point_offset(int p_index, float p_offset) {
	FAIL_INDEX_V(p_index, _points.size(), -1);
	// Refused before the point is taken out, so it stays where it was.
	FAIL_IF_V(Math::is_nan(p_offset), -1);
	Point p = _points[p_index];
	remove_point(p_index);
	// The point goes in with zero tangents and free modes, and its own are put back below. The
	// index cannot be -1, since an offset that is no number was refused above.
	int i = add_point(Vector2(p_offset, p.pos.y));
	_points.write_proxy[i].left_tangent = p.left_tangent;
	_points.write_proxy[i].right_tangent = p.right_tangent;
	_points.write_proxy[i].left_mode = p.left_mode;
	_points.write_proxy[i].right_mode = p.right_mode;
	// The gap the point left behind lies beside p_index, and the points that now meet there need
	// fresh linear tangents. Moving B past C in A B C D gives A C B D: the call for index 1 joins
	// A and C, the one for index 2 handles B and its new neighbours.
	if (p_index != i) {
		update_auto_tangents(p_index);
	}
	update_auto_tangents(i);
	return i;
}

Vector2 Curve::get_point_position(int p_index) const {
	FAIL_INDEX_V(p_index, _points.size(), Vector2(0, 0));
	return _points[p_index].pos;
}

Curve::Point Curve::get_point(int p_index) const {
	FAIL_INDEX_V(p_index, _points.size(), Point());
	return _points[p_index];
}

// Recomputes up to four linear tangents: both sides of point i and the side of each neighbour that
// faces it. Free tangents are left alone. The index must be valid, and marking the curve dirty is
// left to the callers.
void Curve::update_auto_tangents(int i) {
	Point &p = _points.write_proxy[i];

	if (i > 0) {
		if (p.left_mode == TANGENT_LINEAR) {
			p.left_tangent = slope_towards(p.pos, _points[i - 1].pos);
		}
		if (_points[i - 1].right_mode == TANGENT_LINEAR) {
			_points.write_proxy[i - 1].right_tangent = slope_towards(p.pos, _points[i - 1].pos);
		}
	}

	if (i + 1 < _points.size()) {
		if (p.right_mode == TANGENT_LINEAR) {
			p.right_tangent = slope_towards(p.pos, _points[i + 1].pos);
		}
		if (_points[i + 1].left_mode == TANGENT_LINEAR) {
			_points.write_proxy[i + 1].left_tangent = slope_towards(p.pos, _points[i + 1].pos);
		}
	}
}

void Curve::_apply_pending_min() {
	// Same test as in set_min_value, so the waiting end is taken only when it fits whole;
	// otherwise it goes on waiting.
	if (_has_pending_min && !(_pending_min > _max_value - MIN_RANGE)) {
		_min_value = _pending_min;
		_has_pending_min = false;
	}
}

void Curve::_apply_pending_max() {
	if (_has_pending_max && !(_min_value + MIN_RANGE > _pending_max)) {
		_max_value = _pending_max;
		_has_pending_max = false;
	}
}

void Curve::set_min_value(float p_min) {
	// The newest request replaces one still waiting, even when the new one fits.
	_has_pending_min = false;
	if (p_min > _max_value - MIN_RANGE) {
		// From 0..1, a minimum of 5 is held at 0.99 and waits. Setting the maximum to 10 then
		// makes room, _apply_pending_min takes the 5, and the range ends as 5..10.
		_min_value = _max_value - MIN_RANGE;
		_pending_min = p_min;
		_has_pending_min = true;
	} else {
		_min_value = p_min;
	}
	// Lowering the minimum may make room for a maximum that was refused earlier. The signal comes
	// after this, so listeners see both ends settled.
	_apply_pending_max();
	emit_signal(SIGNAL_RANGE_CHANGED);
}

void Curve::set_max_value(float p_max) {
	_has_pending_max = false;
	if (_min_value + MIN_RANGE > p_max) {
		// The mirror case: from 0..1, a maximum of -10 is held at 0.01 until a minimum such as -20
		// lets it through.
		_max_value = _min_value + MIN_RANGE;
		_pending_max = p_max;
		_has_pending_max = true;
	} else {
		_max_value = p_max;
	}
	_apply_pending_min();
	emit_signal(SIGNAL_RANGE_CHANGED);
}

// Outside the points the curve is flat: offsets before the first point give its value, offsets
// past the last give that one's. No points at all give 0.
real_t Curve::interpolate(real_t offset) const {
	if (_points.size() == 0) {
		return 0;
	}
	if (_points.size() == 1) {
		return _points[0].pos.y;
	}

	int i = get_index(offset);
	// Only an offset past the last point gets this index; there is no segment to its right to
	// evaluate.
	if (i == _points.size() - 1) {
		return _points[i].pos.y;
	}

	real_t local = offset - _points[i].pos.x;
	if (i == 0 && local <= 0) {
		return _points[0].pos.y;
	}
	return interpolate_local_nocheck(i, local);
}

// The caller must make sure that index + 1 is a valid point; local_offset is measured from the
// left point, in offset units.
real_t Curve::interpolate_local_nocheck(int index, real_t local_offset) const {
	const Point a = _points[index];
	const Point b = _points[index + 1];

	// Control values at one third and two thirds of the segment's width make
	// each tangent a true slope.
	real_t d = b.pos.x - a.pos.x;
	// Dividing by such a width would blow up, so the curve jumps straight to the right point's
	// value.
	if (Math::abs(d) <= CMP_EPSILON_X) {
		return b.pos.y;
	}
	// The offset becomes a fraction of the segment here, before d is cut to a third for the
	// control values.
	local_offset /= d;
	d /= 3.0;
	real_t yac = a.pos.y + d * a.right_tangent;
	real_t ybc = b.pos.y - d * b.left_tangent;

	real_t t = local_offset;
	real_t omt = (1.0 - t);
	real_t omt2 = omt * omt;
	real_t omt3 = omt2 * omt;
	real_t t2 = t * t;
	real_t t3 = t2 * t;
	// Cubic Bezier in Bernstein form. From (0, 0) to (1, 1) with both tangents 0, yac is 0 and ybc
	// is 1, so t = 0.25 gives 0.140625 + 0.015625 = 0.15625.
	return a.pos.y * omt3 + yac * omt2 * t * 3.0 + ybc * omt * t2 * 3.0 + b.pos.y * t3;
}

void Curve::mark_dirty() {
	// Flagged before the signal, so a listener that samples the table at once gets a fresh one.
	_baked_cache_dirty = true;
	emit_changed();
}

// Flattens the points into one array, five entries each: position, left and right tangent, left
// and right mode. Point 1 fills entries 5 to 9. set_data reads the same layout.
Array Curve::get_data() const {
	Array output;
	const unsigned int ELEMS = 5;
	FAIL_IF_V(output.resize(_points.size() * ELEMS) != OK, Array());
	for (int j = 0; j < _points.size(); ++j) {
		const Point p = _points[j];
		int i = j * ELEMS;
		output[i] = p.pos;
		output[i + 1] = p.left_tangent;
		output[i + 2] = p.right_tangent;
		output[i + 3] = p.left_mode;
		output[i + 4] = p.right_mode;
	}
	return output;
}

void Curve::set_data(const Array &input) {
	const unsigned int ELEMS = 5;
	FAIL_IF(input.size() % ELEMS != 0);

	_points.clear();

	// Validate input.
	for (int i = 0; i < input.size(); i += ELEMS) {
		FAIL_IF(input[i].get_type() != Variant::VECTOR2);
		FAIL_IF(!input[i + 1].is_num());
		FAIL_IF(input[i + 2].get_type() != Variant::REAL);

		FAIL_IF(input[i + 3].get_type() != Variant::INT);
		// As wide as a stored int: the check then compares without a sign change.
		const int64_t left_mode = input[i + 3];
		// The value is cast to TangentMode further down, so it must name one of the real modes;
		// the count itself is not one.
		FAIL_IF(left_mode < 0 || left_mode >= TANGENT_MODE_COUNT);

		FAIL_IF(input[i + 4].get_type() != Variant::INT);
		const int64_t right_mode = input[i + 4];
		FAIL_IF(right_mode < 0 || right_mode >= TANGENT_MODE_COUNT);
	}

	// The points keep the order of the input. get_data writes them in ascending offset, and
	// get_index needs them so.
	FAIL_IF(_points.resize(input.size() / ELEMS) != OK);
	for (int j = 0; j < _points.size(); ++j) {
		Point &p = _points.write_proxy[j];
		int i = j * ELEMS;
		p.pos = input[i];
		p.left_tangent = input[i + 1];
		p.right_tangent = input[i + 2];
		int left_mode = input[i + 3];
		int right_mode = input[i + 4];
		p.left_mode = (TangentMode)left_mode;
		p.right_mode = (TangentMode)right_mode;
	}

	mark_dirty();
}

void Curve::bake() {
	_baked_cache.clear();
	FAIL_IF(_baked_cache.resize(_bake_resolution) != OK);
	for (int i = 0; i < _bake_resolution; ++i) {
		// With no points the two end entries are not written below, so they need a value from
		// here.
		_baked_cache.write_proxy[i] = 0;
	}

	for (int i = 1; i < _bake_resolution - 1; ++i) {
		// Entry i stands for offset i / resolution: with 100 entries, entry 50 samples 0.5.
		real_t x = i / static_cast<real_t>(_bake_resolution);
		_baked_cache.write_proxy[i] = interpolate(x);
	}

	if (_points.size() != 0) {
		// The ends take the outer points' values directly, wherever those points lie. With a
		// resolution of 1 both writes hit the same entry and the last point's value stays.
		_baked_cache.write_proxy[0] = _points[0].pos.y;
		_baked_cache.write_proxy[_baked_cache.size() - 1] = _points[_points.size() - 1].pos.y;
	}

	_baked_cache_dirty = false;
}

void Curve::set_bake_resolution(int p_resolution) {
	FAIL_IF(p_resolution < 1);
	FAIL_IF(p_resolution > 1000);
	_bake_resolution = p_resolution;
	// Only the table is out of date, not the curve, so no change is signalled; the next
	// interpolate_baked rebuilds it at the new size.
	_baked_cache_dirty = true;
}

// Not const, since the first call after a change rebuilds the table.
real_t Curve::interpolate_baked(real_t offset) {
	if (_baked_cache_dirty) {
		bake();
	}

	// Special cases if the cache is too small.
	if (_baked_cache.size() == 0) {
		if (_points.size() == 0) {
			return 0;
		}
		return _points[0].pos.y;
	} else if (_baked_cache.size() == 1) {
		return _baked_cache[0];
	}

	// Get interpolation index. The ends are decided on the float: an offset
	// past the int range (or no number) has no integer floor.
	real_t fi = offset * _baked_cache.size();
	int i = 0;
	// Written as a negated test so that an offset that is no number also lands on the first entry.
	if (!(fi >= 0)) {
		fi = 0;
	} else if (fi >= _baked_cache.size()) {
		i = _baked_cache.size() - 1;
		fi = 0;
	} else {
		i = Math::floor(fi);
	}

	// Interpolate.
	if (i + 1 < _baked_cache.size()) {
		// With 100 entries, offset 0.255 gives fi = 25.5: i is 25 and t is 0.5, halfway between
		// entries 25 and 26.
		real_t t = fi - i;
		return Math::lerp(_baked_cache[i], _baked_cache[i + 1], t);
	}
	return _baked_cache[_baked_cache.size() - 1];
}

void Curve::ensure_default_setup(float p_min, float p_max) {
	// Touches only a curve still in its initial state, with no points and the range 0..1, so a
	// curve that was edited or loaded keeps its data. The result is a flat line at 1.
	if (_points.size() == 0 && _min_value == 0 && _max_value == 1) {
		add_point(Vector2(0, 1));
		add_point(Vector2(1, 1));
		// p_min may lie above the present maximum of 1; it then waits until the next call raises
		// the maximum.
		set_min_value(p_min);
		set_max_value(p_max);
	}
}

void Curve::_bind_methods() {
	ClassDB::bind_method("get_point_count", &Curve::get_point_count);
	ClassDB::bind_method("add_point", &Curve::add_point, 0, 0, TANGENT_FREE, TANGENT_FREE);
	ClassDB::bind_method("remove_point", &Curve::remove_point);
	ClassDB::bind_method("clear_points", &Curve::clear_points);
	ClassDB::bind_method("get_point_position", &Curve::get_point_position);
	ClassDB::bind_method("set_point_value", &Curve::set_point_value);
	ClassDB::bind_method("set_point_offset", &Curve::set_point_offset);
	ClassDB::bind_method("interpolate", &Curve::interpolate);
	ClassDB::bind_method("interpolate_baked", &Curve::interpolate_baked);
	ClassDB::bind_method("get_point_left_tangent", &Curve::get_point_left_tangent);
	ClassDB::bind_method("get_point_right_tangent", &Curve::get_point_right_tangent);
	ClassDB::bind_method("get_point_left_mode", &Curve::get_point_left_mode);
	ClassDB::bind_method("get_point_right_mode", &Curve::get_point_right_mode);
	ClassDB::bind_method("set_point_left_tangent", &Curve::set_point_left_tangent);
	ClassDB::bind_method("set_point_right_tangent", &Curve::set_point_right_tangent);
	ClassDB::bind_method("set_point_left_mode", &Curve::set_point_left_mode);
	ClassDB::bind_method("set_point_right_mode", &Curve::set_point_right_mode);
	ClassDB::bind_method("get_min_value", &Curve::get_min_value);
	ClassDB::bind_method("set_min_value", &Curve::set_min_value);
	ClassDB::bind_method("get_max_value", &Curve::get_max_value);
	ClassDB::bind_method("set_max_value", &Curve::set_max_value);
	ClassDB::bind_method("clean_dupes", &Curve::clean_dupes);
	ClassDB::bind_method("bake", &Curve::bake);
	ClassDB::bind_method("get_bake_resolution", &Curve::get_bake_resolution);
	ClassDB::bind_method("set_bake_resolution", &Curve::set_bake_resolution);
	ClassDB::bind_method("_get_data", &Curve::get_data);
	ClassDB::bind_method("_set_data", &Curve::set_data);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "min_value", PROPERTY_HINT_RANGE, "-1024,1024,0.01"), "set_min_value", "get_min_value");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_value", PROPERTY_HINT_RANGE, "-1024,1024,0.01"), "set_max_value", "get_max_value");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "bake_resolution", PROPERTY_HINT_RANGE, "1,1000,1"), "set_bake_resolution", "get_bake_resolution");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");

	ADD_SIGNAL(MethodInfo(SIGNAL_RANGE_CHANGED));

	BIND_CONSTANT(TANGENT_FREE);
	BIND_CONSTANT(TANGENT_LINEAR);
	BIND_CONSTANT(TANGENT_MODE_COUNT);
}
