/*
 * Edits a list of Bezier control points and answers questions about the path they describe: by
 * segment, by distance along it, or by nearness to a position. An accepted edit marks the baked
 * polyline stale and emits the change signal; the next distance or nearness lookup rebuilds it
 * through _bake() before reading it. interpolate(), interpolatef() and tessellate() work straight
 * from the control points and need no bake. The points are stored and loaded as one flat array
 * inside a dictionary.
 */
#include "scene/resources/curve_2d.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "scene/resources/curve_bake.h"
#include "scene/resources/shown_resource.h"

void Curve2D::_points_changed() {
	// Set before the signal, so that a listener asking for baked data while it handles the signal
	// gets a fresh bake.
	baked_cache_dirty = true;
	emit_changed();
}

void Curve2D::add_point(const Vector2 &p_pos, const Vector2 &p_in, const Vector2 &p_out, int p_atpos) {
	// p_atpos is the index the new point takes: in a list of three, 1 puts it before the old
	// second point, while -1 or 3 appends it.
	points.add(p_pos, p_in, p_out, p_atpos);
	_points_changed();
}

void Curve2D::set_point_position(int p_index, const Vector2 &p_pos) {
	FAIL_INDEX(p_index, points.size());
	// set() returns true for any valid index, without comparing values, so writing the value
	// already there also costs a rebake and a signal.
	if (points.set(p_index, &Point::position, p_pos)) {
		_points_changed();
	}
}

Vector2 Curve2D::get_point_position(int p_index) const {
	FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points.get(p_index, &Point::position);
}

void Curve2D::set_point_in(int p_index, const Vector2 &p_in) {
	FAIL_INDEX(p_index, points.size());
	if (points.set(p_index, &Point::in, p_in)) {
		_points_changed();
	}
}

Vector2 Curve2D::get_point_in(int p_index) const {
	FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points.get(p_index, &Point::in);
}

void Curve2D::set_point_out(int p_index, const Vector2 &p_out) {
	FAIL_INDEX(p_index, points.size());
	if (points.set(p_index, &Point::out, p_out)) {
		_points_changed();
	}
}

Vector2 Curve2D::get_point_out(int p_index) const {
	FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points.get(p_index, &Point::out);
}

void Curve2D::remove_point(int p_index) {
	FAIL_INDEX(p_index, points.size());
	if (points.remove(p_index)) {
		_points_changed();
	}
}

void Curve2D::clear_points() {
	if (points.clear()) {
		_points_changed();
	}
}

Vector2 Curve2D::interpolate(int p_index, float p_offset) const {
	int pc = points.size();
	// For an index past either end the list returns its end point, which an empty list does not
	// have.
	FAIL_IF_V(pc == 0, Vector2());
	return points.interpolate(p_index, p_offset);
}

Vector2 Curve2D::interpolatef(real_t p_findex) const {
	int index;
	real_t offset;
	// 1.25 becomes segment 1 at 0.25. With three points, 7.5 is cut to 3.0, which lies past the
	// last segment and so gives the last point.
	points.split_index(p_findex, index, offset);
	return interpolate(index, offset);
}

void Curve2D::_bake() const {
	if (!baked_cache_dirty) {
		return;
	}
	// Cleared before the outcome is known: a bake that finds no memory leaves the polyline empty
	// and is not tried again until the points or the interval change.
	baked_cache_dirty = false;
	curve_bake::Baked<Vector2> path;
	baked.bake(points.get(), bake_interval, path);
}

float Curve2D::get_baked_length() const {
	_bake();
	// Counts each piece but the last as one whole interval: a straight path of 12 units baked at 5
	// has pieces of 5, 5 and 2. With fewer than two points it is 0.
	return baked.length;
}

Vector2 Curve2D::interpolate_baked(float p_offset, bool p_cubic) const {
	_bake();
	Vector2 point;
	// Fails only without baked points; an offset before the start or past the end gives that end's
	// point. On a path of 12 units baked at 5, offset 11 falls in piece 2, 1 unit into its 2, so
	// halfway between the last two points.
	if (!baked.interpolate(p_offset, p_cubic, point)) {
		FAIL_NOW_V(Vector2());
	}
	return point;
}

PoolVector<Vector2> Curve2D::get_baked_points() const {
	_bake();
	return baked.points;
}

void Curve2D::set_bake_interval(float p_tolerance) {
	// A zero, negative or non-finite interval would never finish a bake.
	if (!(p_tolerance > 0) || Math::is_inf(p_tolerance)) {
		// The test is a negated "greater than" because NaN fails every comparison and must be
		// refused too. The old interval and bake stay in use.
		REPORT_ERROR(refused_not_above_zero_text(shown_resource(this), "bake_interval", p_tolerance, true));
		return;
	}
	bake_interval = p_tolerance;
	baked_cache_dirty = true;
	emit_changed();
}

Vector2 Curve2D::get_closest_point(const Vector2 &p_to_point) const {
	_bake();
	Vector2 point;
	real_t offset;
	// Searches the straight pieces of the bake, not the Bezier itself, so the precision depends on
	// the bake interval and the cost on the number of baked points.
	if (!baked.closest(p_to_point, point, offset)) {
		FAIL_NOW_V(Vector2());
	}
	return point;
}

float Curve2D::get_closest_offset(const Vector2 &p_to_point) const {
	_bake();
	Vector2 point;
	real_t offset;
	if (!baked.closest(p_to_point, point, offset)) {
		FAIL_NOW_V(0.0f);
	}
	return offset;
}

PoolVector<Vector2> Curve2D::tessellate(int p_max_stages, float p_tolerance) const {
	// Keeps a midpoint where the path turns there by more than p_tolerance degrees, so a straight
	// segment adds only its end point. Five stages test 63 midpoints per segment.
	return curve_bake::to_pool(curve_bake::tessellate<Vector2>(points.get(), p_max_stages, p_tolerance));
}

Dictionary Curve2D::_get_data() const {
	Dictionary dc;
	const Vector<Point> &list = points.get();
	PoolVector<Vector2> d;
	FAIL_IF_V(d.resize(list.size() * 3) != OK, dc);
	PoolVector<Vector2>::Write w = d.write();
	// The order in, out, position is the stored layout that _set_data() reads back; the position
	// of point 1 is at index 5.
	for (int i = 0; i < list.size(); i++) {
		w[i * 3 + 0] = list[i].in;
		w[i * 3 + 1] = list[i].out;
		w[i * 3 + 2] = list[i].position;
	}
	// Ends the write access before the array is handed to the dictionary.
	w = PoolVector<Vector2>::Write();
	dc["points"] = d;
	return dc;
}

void Curve2D::_set_data(const Dictionary &p_data) {
	FAIL_IF(!p_data.has("points"));
	PoolVector<Vector2> rp = p_data["points"];
	int pc = rp.size();
	// Three vectors make one point. This is checked before the list is touched, so refused data
	// leaves the curve as it was.
	FAIL_IF(pc % 3 != 0);
	Vector<Point> &list = points.get_for_load();
	FAIL_IF(list.resize(pc / 3) != OK);
	PoolVector<Vector2>::Read r = rp.read();
	for (int i = 0; i < list.size(); i++) {
		list.write_proxy[i].in = r[i * 3 + 0];
		list.write_proxy[i].out = r[i * 3 + 1];
		list.write_proxy[i].position = r[i * 3 + 2];
	}
	// Loading only marks the bake stale; unlike the edits, it emits no signal.
	baked_cache_dirty = true;
}

void Curve2D::_bind_methods() {
	ClassDB::bind_method("get_point_count", &Curve2D::get_point_count);
	// Defaults belong to the last parameters, here p_in, p_out and p_atpos, and have to be kept
	// equal to those in the header.
	ClassDB::bind_method("add_point", &Curve2D::add_point, Vector2(), Vector2(), -1);
	ClassDB::bind_method("set_point_position", &Curve2D::set_point_position);
	ClassDB::bind_method("get_point_position", &Curve2D::get_point_position);
	ClassDB::bind_method("set_point_in", &Curve2D::set_point_in);
	ClassDB::bind_method("get_point_in", &Curve2D::get_point_in);
	ClassDB::bind_method("set_point_out", &Curve2D::set_point_out);
	ClassDB::bind_method("get_point_out", &Curve2D::get_point_out);
	ClassDB::bind_method("remove_point", &Curve2D::remove_point);
	ClassDB::bind_method("clear_points", &Curve2D::clear_points);
	ClassDB::bind_method("interpolate", &Curve2D::interpolate);
	ClassDB::bind_method("interpolatef", &Curve2D::interpolatef);
	ClassDB::bind_method("set_bake_interval", &Curve2D::set_bake_interval);
	ClassDB::bind_method("get_bake_interval", &Curve2D::get_bake_interval);
	ClassDB::bind_method("get_baked_length", &Curve2D::get_baked_length);
	ClassDB::bind_method("interpolate_baked", &Curve2D::interpolate_baked, false);
	ClassDB::bind_method("get_baked_points", &Curve2D::get_baked_points);
	ClassDB::bind_method("get_closest_point", &Curve2D::get_closest_point);
	ClassDB::bind_method("get_closest_offset", &Curve2D::get_closest_offset);
	ClassDB::bind_method("tessellate", &Curve2D::tessellate, 5, 4);
	ClassDB::bind_method("_get_data", &Curve2D::_get_data);
	ClassDB::bind_method("_set_data", &Curve2D::_set_data);

	// The range guides the editor only; from code the setter takes any finite interval above zero.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_interval", PROPERTY_HINT_RANGE, "0.01,512,0.01"), "set_bake_interval", "get_bake_interval");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
}
