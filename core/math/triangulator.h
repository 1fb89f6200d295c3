#pragma once

#include "core/list.h"
#include "core/math/vector2.h"
#include "core/vector.h"

// The polygon triangulator kit: polygons with holes are bridged into single
// contours, ear-clipped into triangles, and the triangles merged into convex
// pieces by the Hertel-Mehlhorn rule (drop every diagonal whose removal keeps
// both corners it touches convex; at most four times the optimal number of
// pieces). Convex decomposition of collision polygons and the navigation
// polygons' outlines go through it. Every operation returns 0 on failure and
// a non-zero value on success; nothing is reported here.

#define TRIANGULATOR_CCW 1
#define TRIANGULATOR_CW -1

// One contour: solid ones run counter-clockwise (positive signed area),
// holes clockwise with the hole flag set.
class TriangulatorPoly {
	Vector<Vector2> points;
	bool hole = false;

public:
	// Sizes the polygon to p_num_points points at the origin and clears the hole flag.
	void Init(int p_num_points);
	int GetNumPoints() const { return points.size(); }
	bool IsHole() const { return hole; }
	void SetHole(bool p_hole) { hole = p_hole; }
	const Vector2 &GetPoint(int p_index) const { return points[p_index]; }
	Vector2 &operator[](int p_index) { return points.write_proxy[p_index]; }
	const Vector<Vector2> &get_points() const { return points; }

	// TRIANGULATOR_CCW, TRIANGULATOR_CW, or 0 for a polygon without area.
	int GetOrientation() const;
	// Reverses the point order when the polygon runs the other way; a polygon
	// without area is left as it is.
	void SetOrientation(int p_orientation);
	void Invert();
};

class TriangulatorPartition {
public:
	// Bridges every hole of the list into the solid polygon around it.
	static int RemoveHoles(List<TriangulatorPoly> *p_in, List<TriangulatorPoly> *r_out);
	// Ear clipping of one simple polygon (bridged contours included: points
	// that coincide with an ear's corners do not block it).
	static int Triangulate_EC(const TriangulatorPoly &p_poly, List<TriangulatorPoly> *r_triangles);
	// Bridges the holes, triangulates and merges. An empty list succeeds with
	// no piece; on failure r_parts may hold pieces of earlier polygons.
	static int ConvexPartition_HM(List<TriangulatorPoly> *p_in, List<TriangulatorPoly> *r_parts);
	static int ConvexPartition_HM(const TriangulatorPoly &p_poly, List<TriangulatorPoly> *r_parts);
};
