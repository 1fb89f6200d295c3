#pragma once

#include "scene/resources/shape.h"

// A grid of heights, row by row: column c of row r is entry r * width + c.
// The whole grid goes to the server after every accepted change.
class HeightMapShape : public Shape {
	TDCLASS(HeightMapShape, Shape);

	int map_width = 2;
	int map_depth = 2;
	PoolRealArray map_data;
	real_t min_height = 0;
	real_t max_height = 0;

	// Resizes the data to width * depth, zeroing new entries at the end;
	// false, with the data as it was, when the memory is not there.
	bool _resize_data(int p_old_count);
	// Sets the side r_side (the property p_what) to p_new samples, p_other
	// the other way, and resizes the data to match.
	void _set_side(int &r_side, int p_new, int p_other, const char *p_what);

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	// Samples a side: the most a physics server takes (Bullet's bound).
	static constexpr int MAX_SIDE = 16384;
	// Samples in all, 256 MiB of heights: a width and a depth each within
	// MAX_SIDE would still ask 1 GiB of zeros of a two-line file.
	static constexpr int64_t MAX_SAMPLES = int64_t(1) << 26;

	// Sizes below 1 are ignored; above MAX_SIDE, or past MAX_SAMPLES with the
	// other side, refused with a report.
	void set_map_width(int p_new);
	int get_map_width() const { return map_width; }
	void set_map_depth(int p_new);
	int get_map_depth() const { return map_depth; }
	// Taken only when it holds width * depth entries.
	void set_map_data(const PoolRealArray &p_new);
	PoolRealArray get_map_data() const { return map_data; }
	real_t get_min_height() const { return min_height; }
	real_t get_max_height() const { return max_height; }

	// A grid of unit cells centred on the origin in the x-z plane.
	Vector<Vector3> _gen_debug_mesh_lines() override;

	HeightMapShape();
};
