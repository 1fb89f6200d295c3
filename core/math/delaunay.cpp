/*
 * Each input point is inserted in turn into a working set of triangles that starts as one
 * enclosing triangle. The triangles whose circumcircle holds the point are removed, and the
 * outline of the hole they leave is joined to it. Triangles and edges hold indices into one point
 * array, with the enclosing corners after the input, so a final pass can drop what still touches
 * them.
 */
#include "core/math/delaunay.h"

bool Delaunay2D::circum_circle_contains(const Vector<Vector2> &p_vertices, const Triangle &p_triangle, int p_vertex) {
	Vector2 p1 = p_vertices[p_triangle.points[0]];
	Vector2 p2 = p_vertices[p_triangle.points[1]];
	Vector2 p3 = p_vertices[p_triangle.points[2]];

	real_t ab = p1.x * p1.x + p1.y * p1.y;
	real_t cd = p2.x * p2.x + p2.y * p2.y;
	real_t ef = p3.x * p3.x + p3.y * p3.y;

	// Each quotient is twice a centre coordinate, hence the halving below. Corners (0,0), (2,0),
	// (0,2) give (2,2), so the centre is (1,1) and the squared radius 2.
	Vector2 circum(
			(ab * (p3.y - p2.y) + cd * (p1.y - p3.y) + ef * (p2.y - p1.y)) / (p1.x * (p3.y - p2.y) + p2.x * (p1.y - p3.y) + p3.x * (p2.y - p1.y)),
			(ab * (p3.x - p2.x) + cd * (p1.x - p3.x) + ef * (p2.x - p1.x)) / (p1.y * (p3.x - p2.x) + p2.y * (p1.x - p3.x) + p3.y * (p2.x - p1.x)));
	circum *= 0.5;

	real_t r = p1.distance_squared_to(circum);
	real_t d = p_vertices[p_vertex].distance_squared_to(circum);
	// A point exactly on the circle counts as inside.
	return d <= r;
}

bool Delaunay2D::edge_compare(const Vector<Vector2> &p_vertices, const Edge &p_a, const Edge &p_b) {
	const Vector2 &a0 = p_vertices[p_a.edge[0]];
	const Vector2 &a1 = p_vertices[p_a.edge[1]];
	const Vector2 &b0 = p_vertices[p_b.edge[0]];
	const Vector2 &b1 = p_vertices[p_b.edge[1]];
	if (a0.distance_to(b0) < MERGE_DISTANCE && a1.distance_to(b1) < MERGE_DISTANCE) {
		return true;
	}
	// Neighbours with the same winding walk their shared edge in opposite directions, which this
	// reversed test catches.
	return a0.distance_to(b1) < MERGE_DISTANCE && a1.distance_to(b0) < MERGE_DISTANCE;
}

Vector<Delaunay2D::Triangle> Delaunay2D::triangulate(const Vector<Vector2> &p_points) {
	Vector<Vector2> points = p_points;
	Vector<Triangle> triangles;
	int n = p_points.size();

	Rect2 rect;
	for (int i = 0; i < n; i++) {
		if (i == 0) {
			rect.position = p_points[i];
		} else {
			rect.expand_to(p_points[i]);
		}
	}

	real_t delta_max = MAX(rect.size.x, rect.size.y);
	Vector2 center = rect.position + rect.size * 0.5;

	points.push_back(Vector2(center.x - 20 * delta_max, center.y - delta_max));
	points.push_back(Vector2(center.x, center.y + 20 * delta_max));
	points.push_back(Vector2(center.x + 20 * delta_max, center.y - delta_max));
	triangles.push_back(Triangle(n, n + 1, n + 2));

	for (int i = 0; i < n; i++) {
		// A repeat of an earlier point adds nothing and would meet a triangle
		// with a corner at its own position (a zero divisor in the circle test).
		bool repeat = false;
		for (int k = 0; k < i && !repeat; k++) {
			repeat = p_points[k].distance_to(p_points[i]) < MERGE_DISTANCE;
		}
		if (repeat) {
			continue;
		}

		Vector<Edge> polygon;
		for (int j = 0; j < triangles.size(); j++) {
			if (circum_circle_contains(points, triangles[j], i)) {
				// The edges keep the triangle's winding, which the new triangles inherit.
				Triangle &t = triangles.write_proxy[j];
				t.bad = true;
				polygon.push_back(Edge(t.points[0], t.points[1]));
				polygon.push_back(Edge(t.points[1], t.points[2]));
				polygon.push_back(Edge(t.points[2], t.points[0]));
			}
		}

		for (int j = 0; j < triangles.size(); j++) {
			if (triangles[j].bad) {
				triangles.remove(j);
				// Removal shifts the next triangle into this slot, so it is visited again.
				j--;
			}
		}

		// An edge listed twice lies between two removed triangles. Two neighbours list six edges,
		// two are marked, and the remaining four outline the hole.
		for (int j = 0; j < polygon.size(); j++) {
			for (int k = j + 1; k < polygon.size(); k++) {
				if (edge_compare(points, polygon[j], polygon[k])) {
					polygon.write_proxy[j].bad = true;
					polygon.write_proxy[k].bad = true;
				}
			}
		}

		for (int j = 0; j < polygon.size(); j++) {
			if (polygon[j].bad) {
				continue;
			}
			triangles.push_back(Triangle(polygon[j].edge[0], polygon[j].edge[1], i));
		}
	}

	for (int i = 0; i < triangles.size(); i++) {
		bool invalid = false;
		for (int j = 0; j < 3; j++) {
			// With no input points, this drops the enclosing triangle and the result is empty.
			if (triangles[i].points[j] >= n) {
				invalid = true;
				break;
			}
		}
		if (invalid) {
			triangles.remove(i);
			i--;
		}
	}
	return triangles;
}
