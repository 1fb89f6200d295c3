#include "scene/resources/curve_2d.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "scene/resources/curve_bake.h"

namespace {

template <class V>
PoolVector<V> curve_2d_to_pool(const Vector<V> &p_vector) {
	PoolVector<V> out;
	out.resize(p_vector.size());
	typename PoolVector<V>::Write w = out.write();
	if (!w.ptr()) {
		return PoolVector<V>();
	}
	for (int i = 0; i < p_vector.size(); i++) {
		w[i] = p_vector[i];
	}
	return out;
}

} // namespace

void Curve2D::add_point(const Vector2 &p_pos, const Vector2 &p_in, const Vector2 &p_out, int p_atpos) {
	Point n;
	n.position = p_pos;
	n.in = p_in;
	n.out = p_out;
	if (p_atpos >= 0 && p_atpos < points.size()) {
		points.insert(p_atpos, n);
	} else {
		points.push_back(n);
	}
	baked_cache_dirty = true;
	emit_changed();
}

void Curve2D::set_point_position(int p_index, const Vector2 &p_pos) {
	FAIL_INDEX(p_index, points.size());
	points.write_proxy[p_index].position = p_pos;
	baked_cache_dirty = true;
	emit_changed();
}

Vector2 Curve2D::get_point_position(int p_index) const {
	FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].position;
}

void Curve2D::set_point_in(int p_index, const Vector2 &p_in) {
	FAIL_INDEX(p_index, points.size());
	points.write_proxy[p_index].in = p_in;
	baked_cache_dirty = true;
	emit_changed();
}

Vector2 Curve2D::get_point_in(int p_index) const {
	FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].in;
}

void Curve2D::set_point_out(int p_index, const Vector2 &p_out) {
	FAIL_INDEX(p_index, points.size());
	points.write_proxy[p_index].out = p_out;
	baked_cache_dirty = true;
	emit_changed();
}

Vector2 Curve2D::get_point_out(int p_index) const {
	FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].out;
}

void Curve2D::remove_point(int p_index) {
	FAIL_INDEX(p_index, points.size());
	points.remove(p_index);
	baked_cache_dirty = true;
	emit_changed();
}

void Curve2D::clear_points() {
	if (!points.empty()) {
		points.clear();
		baked_cache_dirty = true;
		emit_changed();
	}
}

Vector2 Curve2D::interpolate(int p_index, float p_offset) const {
	int pc = points.size();
	FAIL_IF_V(pc == 0, Vector2());
	if (p_index >= pc - 1) {
		return points[pc - 1].position;
	} else if (p_index < 0) {
		return points[0].position;
	}
	return curve_bake::segment_point<Vector2>(points[p_index], points[p_index + 1], p_offset);
}

Vector2 Curve2D::interpolatef(real_t p_findex) const {
	if (p_findex < 0) {
		p_findex = 0;
	} else if (p_findex >= points.size()) {
		p_findex = points.size();
	}
	return interpolate((int)p_findex, Math::fmod(p_findex, (real_t)1.0));
}

void Curve2D::_bake() const {
	if (!baked_cache_dirty) {
		return;
	}
	baked_max_ofs = 0;
	baked_cache_dirty = false;
	baked_remainder = 0;
	baked_interval = bake_interval;

	if (points.size() == 0) {
		baked_point_cache.resize(0);
		return;
	}
	if (points.size() == 1) {
		baked_point_cache.resize(1);
		baked_point_cache.set(0, points[0].position);
		return;
	}

	curve_bake::Baked<Vector2> baked;
	curve_bake::bake<Vector2>(points, bake_interval, baked);
	baked_max_ofs = baked.length;
	baked_interval = baked.interval;
	baked_remainder = baked.remainder;
	baked_point_cache = curve_2d_to_pool(baked.points);
}

float Curve2D::get_baked_length() const {
	_bake();
	return baked_max_ofs;
}

Vector2 Curve2D::interpolate_baked(float p_offset, bool p_cubic) const {
	_bake();
	int pc = baked_point_cache.size();
	if (pc == 0) {
		FAIL_NOW_V(Vector2());
	}
	PoolVector<Vector2>::Read r = baked_point_cache.read();
	return curve_bake::interpolate_baked(r.ptr(), pc, baked_max_ofs, baked_interval, baked_remainder, p_offset, p_cubic);
}

PoolVector<Vector2> Curve2D::get_baked_points() const {
	_bake();
	return baked_point_cache;
}

void Curve2D::set_bake_interval(float p_tolerance) {
	// A zero, negative or non-finite interval would never finish a bake.
	FAIL_IF(!(p_tolerance > 0) || Math::is_inf(p_tolerance));
	bake_interval = p_tolerance;
	baked_cache_dirty = true;
	emit_changed();
}

Vector2 Curve2D::get_closest_point(const Vector2 &p_to_point) const {
	_bake();
	int pc = baked_point_cache.size();
	if (pc == 0) {
		FAIL_NOW_V(Vector2());
	}
	PoolVector<Vector2>::Read r = baked_point_cache.read();
	Vector2 point;
	real_t offset;
	curve_bake::closest(r.ptr(), pc, baked_interval, p_to_point, point, offset);
	return point;
}

float Curve2D::get_closest_offset(const Vector2 &p_to_point) const {
	_bake();
	int pc = baked_point_cache.size();
	if (pc == 0) {
		FAIL_NOW_V(0.0f);
	}
	PoolVector<Vector2>::Read r = baked_point_cache.read();
	Vector2 point;
	real_t offset;
	curve_bake::closest(r.ptr(), pc, baked_interval, p_to_point, point, offset);
	return offset;
}

PoolVector<Vector2> Curve2D::tessellate(int p_max_stages, float p_tolerance) const {
	return curve_2d_to_pool(curve_bake::tessellate<Vector2>(points, p_max_stages, p_tolerance));
}

Dictionary Curve2D::_get_data() const {
	Dictionary dc;
	PoolVector<Vector2> d;
	d.resize(points.size() * 3);
	PoolVector<Vector2>::Write w = d.write();
	for (int i = 0; i < points.size(); i++) {
		w[i * 3 + 0] = points[i].in;
		w[i * 3 + 1] = points[i].out;
		w[i * 3 + 2] = points[i].position;
	}
	w = PoolVector<Vector2>::Write();
	dc["points"] = d;
	return dc;
}

void Curve2D::_set_data(const Dictionary &p_data) {
	FAIL_IF(!p_data.has("points"));
	PoolVector<Vector2> rp = p_data["points"];
	int pc = rp.size();
	FAIL_IF(pc % 3 != 0);
	points.resize(pc / 3);
	PoolVector<Vector2>::Read r = rp.read();
	for (int i = 0; i < points.size(); i++) {
		points.write_proxy[i].in = r[i * 3 + 0];
		points.write_proxy[i].out = r[i * 3 + 1];
		points.write_proxy[i].position = r[i * 3 + 2];
	}
	baked_cache_dirty = true;
}

void Curve2D::_bind_methods() {
	ClassDB::bind_method("get_point_count", &Curve2D::get_point_count);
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

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_interval", PROPERTY_HINT_RANGE, "0.01,512,0.01"), "set_bake_interval", "get_bake_interval");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
}
