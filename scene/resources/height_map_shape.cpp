/*
 * Holds a grid of height samples and hands it, with its sides and its lowest and highest value, to
 * the physics server. Both side setters go through _set_side, which checks the new side, resizes
 * the samples and pushes the result; set_map_data replaces the samples without changing the sides.
 * Throughout, map_data holds exactly map_width * map_depth entries, and the debug mesh is built
 * from the same samples.
 */
#include "scene/resources/height_map_shape.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "scene/resources/shown_resource.h"
#include "servers/physics_server.h"

static RID _new_height_map_shape_3d() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->shape_create(PhysicsServer::SHAPE_HEIGHTMAP) : RID();
}

HeightMapShape::HeightMapShape() :
		Shape(_new_height_map_shape_3d()) {
	// An old count of 0 makes all four samples of the default 2 by 2 grid count as new, so each is
	// zeroed before the first push.
	_resize_data(0);
	HeightMapShape::_update_shape();
}

void HeightMapShape::_update_shape() {
	Dictionary d;
	d["width"] = map_width;
	d["depth"] = map_depth;
	d["heights"] = map_data;
	d["min_height"] = min_height;
	d["max_height"] = max_height;
	_push_data(d);
}

bool HeightMapShape::_resize_data(int p_old_count) {
	// The product fits an int because _set_side has already held it to MAX_SAMPLES.
	const int count = map_width * map_depth;
	FAIL_IF_V(map_data.resize(count) != OK, false);
	if (count > p_old_count) {
		PoolRealArray::Write w = map_data.write();
		for (int i = p_old_count; i < count; i++) {
			w[i] = 0;
		}
	}
	return true;
}

void HeightMapShape::_set_side(int &r_side, int p_new, int p_other, const char *p_what) {
	if (p_new < 1 || p_new == r_side) {
		return;
	}
	// The side's bound, or less where the other side would take the map
	// past its samples.
	const int most = int(MIN(int64_t(MAX_SIDE), MAX_SAMPLES / p_other));
	if (p_new > most) {
		REPORT_ERROR(refused_size_text(this, p_what, p_new, 1, most));
		return;
	}
	// Taken before r_side is written, as r_side is map_width or map_depth itself. Entries are not
	// moved to fit a new width: going from 2 by 2 to width 3 zeroes entries 4 and 5, and entry 2
	// passes from row 1, column 0 to row 0, column 2.
	const int old_count = map_width * map_depth;
	const int old_side = r_side;
	r_side = p_new;
	if (!_resize_data(old_count)) {
		// Put the side back so that it still matches the samples, which kept their old count.
		r_side = old_side;
		return;
	}
	_update_shape();
	notify_change_to_owners();
}

void HeightMapShape::set_map_width(int p_new) {
	_set_side(map_width, p_new, map_depth, "map_width");
}

void HeightMapShape::set_map_depth(int p_new) {
	_set_side(map_depth, p_new, map_width, "map_depth");
}

void HeightMapShape::set_map_data(const PoolRealArray &p_new) {
	const int count = map_width * map_depth;
	// Set both sides first: data of another length is dropped without a report.
	if (p_new.size() != count) {
		return;
	}
	{
		// The inner block ends both accessors before _update_shape passes map_data on.
		PoolRealArray::Write w = map_data.write();
		PoolRealArray::Read r = p_new.read();
		for (int i = 0; i < count; i++) {
			const real_t v = r[i];
			w[i] = v;
			if (i == 0) {
				min_height = v;
				max_height = v;
			} else {
				if (v < min_height) {
					min_height = v;
				}
				if (v > max_height) {
					max_height = v;
				}
			}
		}
	}
	_update_shape();
	notify_change_to_owners();
}

Vector<Vector3> HeightMapShape::_gen_debug_mesh_lines() {
	Vector<Vector3> lines;
	if (map_width < 1 || map_depth < 1 || map_data.size() != map_width * map_depth) {
		return lines;
	}
	// Two points per segment: a 3 by 2 grid has 4 segments along x and 3 along z, so 14 points.
	// Each sample draws only towards the next column and the next row, which gives every edge once
	// and fills the list exactly.
	FAIL_IF_V(lines.resize(2 * ((map_width - 1) * map_depth + map_width * (map_depth - 1))) != OK, Vector<Vector3>());
	PoolRealArray::Read r = map_data.read();
	const real_t x0 = (map_width - 1) * -0.5;
	real_t z = (map_depth - 1) * -0.5;
	int at = 0;
	for (int row = 0; row < map_depth; row++) {
		real_t x = x0;
		for (int col = 0; col < map_width; col++) {
			const real_t h = r[row * map_width + col];
			if (col != map_width - 1) {
				lines.set(at++, Vector3(x, h, z));
				lines.set(at++, Vector3(x + 1, r[row * map_width + col + 1], z));
			}
			if (row != map_depth - 1) {
				lines.set(at++, Vector3(x, h, z));
				lines.set(at++, Vector3(x, r[(row + 1) * map_width + col], z + 1));
			}
			x += 1;
		}
		z += 1;
	}
	return lines;
}

void HeightMapShape::_bind_methods() {
	ClassDB::bind_method("set_map_width", &HeightMapShape::set_map_width);
	ClassDB::bind_method("get_map_width", &HeightMapShape::get_map_width);
	ClassDB::bind_method("set_map_depth", &HeightMapShape::set_map_depth);
	ClassDB::bind_method("get_map_depth", &HeightMapShape::get_map_depth);
	ClassDB::bind_method("set_map_data", &HeightMapShape::set_map_data);
	ClassDB::bind_method("get_map_data", &HeightMapShape::get_map_data);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "map_width", PROPERTY_HINT_RANGE, "1,4096,1"), "set_map_width", "get_map_width");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "map_depth", PROPERTY_HINT_RANGE, "1,4096,1"), "set_map_depth", "get_map_depth");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_REAL_ARRAY, "map_data"), "set_map_data", "get_map_data");
}
