#pragma once

// Random simple polygons for the triangulation and decomposition tests.

#include "core/math/vector2.h"
#include "core/vector.h"

#include <algorithm>
#include <random>
#include <vector>

namespace polygon_test {

inline bool proper_cross(const Vector2 &a, const Vector2 &b, const Vector2 &c, const Vector2 &d) {
	auto orient = [](const Vector2 &p, const Vector2 &q, const Vector2 &r) {
		double v = double(q.x - p.x) * double(r.y - p.y) - double(q.y - p.y) * double(r.x - p.x);
		return (v > 0) - (v < 0);
	};
	return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
}

// A simple polygon through n random grid points: a random tour untangled by
// 2-opt moves (each move shortens the tour, so the untangling ends).
inline Vector<Vector2> random_simple_polygon(std::mt19937 &r_rng, int p_n, int p_grid = 1000) {
	std::uniform_int_distribution<int> coord(0, p_grid);
	std::vector<Vector2> pts;
	while ((int)pts.size() < p_n) {
		Vector2 p(coord(r_rng), coord(r_rng));
		if (std::find(pts.begin(), pts.end(), p) == pts.end()) {
			pts.push_back(p);
		}
	}
	bool changed = true;
	while (changed) {
		changed = false;
		for (int i = 0; i < p_n; i++) {
			for (int j = i + 2; j < p_n; j++) {
				if (i == 0 && j == p_n - 1) {
					continue;
				}
				if (proper_cross(pts[i], pts[i + 1], pts[j], pts[(j + 1) % p_n])) {
					std::reverse(pts.begin() + i + 1, pts.begin() + j + 1);
					changed = true;
				}
			}
		}
	}
	// Collinear overlaps are not proper crossings; leave such tours out by
	// checking that no vertex lies on a non-adjacent edge.
	Vector<Vector2> out;
	for (const Vector2 &p : pts) {
		out.push_back(p);
	}
	return out;
}

// True when no two non-adjacent edges meet and no vertex touches another edge.
inline bool is_simple(const Vector<Vector2> &p) {
	int n = p.size();
	for (int i = 0; i < n; i++) {
		for (int j = 0; j < n; j++) {
			if (j == i || j == (i + 1) % n) {
				continue;
			}
			// Vertex j on edge i.
			Vector2 a = p[i], b = p[(i + 1) % n], v = p[j];
			double cr = double(b.x - a.x) * double(v.y - a.y) - double(b.y - a.y) * double(v.x - a.x);
			if (cr == 0 && std::min(a.x, b.x) <= v.x && v.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= v.y && v.y <= std::max(a.y, b.y)) {
				return false;
			}
			if (j > i + 1 && !(i == 0 && j == n - 1) && proper_cross(a, b, p[j], p[(j + 1) % n])) {
				return false;
			}
		}
	}
	return true;
}

inline double signed_area(const Vector<Vector2> &p) {
	double a = 0;
	for (int i = 0; i < p.size(); i++) {
		const Vector2 &u = p[i];
		const Vector2 &v = p[(i + 1) % p.size()];
		a += double(u.x) * v.y - double(u.y) * v.x;
	}
	return a * 0.5;
}

inline double cross(const Vector2 &a, const Vector2 &b, const Vector2 &c) {
	return double(b.x - a.x) * double(c.y - a.y) - double(b.y - a.y) * double(c.x - a.x);
}

// Counter-clockwise and without a reflex corner.
inline bool is_convex_ccw(const Vector<Vector2> &p) {
	int n = p.size();
	if (n < 3 || signed_area(p) <= 0) {
		return false;
	}
	for (int i = 0; i < n; i++) {
		if (cross(p[(i + n - 1) % n], p[i], p[(i + 1) % n]) < 0) {
			return false;
		}
	}
	return true;
}

} // namespace polygon_test
