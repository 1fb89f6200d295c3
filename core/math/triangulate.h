#pragma once

#include "core/math/vector2.h"
#include "core/vector.h"

// Ear-clipping triangulation of simple 2D polygons, the form that drawing
// polygons and the script-facing geometry helpers use. Static, stateless, no
// reports. Orientation words use the y-up convention: a positive signed area
// is counter-clockwise.
class Triangulate {
public:
	// Twice-halved shoelace sum in single precision; p_contour must hold at
	// least one point (an empty contour gives 0).
	static real_t get_area(const Vector<Vector2> &p_contour);

	// Strict (p_relaxed false): points on an edge are inside.
	// Relaxed: only points strictly inside are.
	static bool is_inside_triangle(real_t Ax, real_t Ay, real_t Bx, real_t By, real_t Cx, real_t Cy, real_t Px, real_t Py, bool p_relaxed);

	// Whether V[u], V[v], V[w] is an ear of the first n entries of V.
	static bool snip(const Vector<Vector2> &p_contour, int u, int v, int w, int n, const Vector<int> &V, bool p_relaxed);

	// Appends three contour indices per triangle to r_result, each triangle
	// counter-clockwise with its middle index the clipped tip. False for fewer
	// than three points or a polygon in which even the relaxed pass finds no
	// ear; triangles found before that stay appended.
	static bool triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result);
};
