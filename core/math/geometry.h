#pragma once

#include "core/math/face3.h"
#include "core/math/plane.h"
#include "core/math/vector2.h"
#include "core/math/vector2i.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/vector.h"

// Stateless geometry routines on segments, polygons, plane sets and triangle
// soups, shared by the servers, the nodes and the script-facing helpers.
// Arithmetic is in real_t unless a routine says otherwise; no routine keeps
// state or takes a lock.
class Geometry {
public:
	enum {
		// The convex decomposition clips ears and merges the pieces in work
		// that grows with the square of the outline: this many points stay
		// within a fraction of a second, and more than any drawn outline has.
		MAX_DECOMPOSE_POINTS = 4096,
	};

	// A polygonal convex solid: faces with outward planes, each undirected
	// edge once, and the corner positions both index.
	struct MeshData {
		struct Face {
			Plane plane;
			Vector<int> indices;
		};
		struct Edge {
			int a = 0;
			int b = 0;
		};

		Vector<Face> faces;
		Vector<Edge> edges;
		Vector<Vector3> vertices;

		// Renumbers the vertices in order of first use by the faces, then the
		// edges, and drops the unused ones. Every index must lie in vertices.
		void optimize_vertices();
	};

	// Segments and lines.

	// Works in the frame of the first segment scaled to length 1. An end of
	// the second segment lying exactly on the first's line counts as the
	// left (non-negative) side; the ends of the first segment count as on it.
	static bool segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result);
	static bool line_intersects_line_2d(const Vector2 &p_from_a, const Vector2 &p_dir_a, const Vector2 &p_from_b, const Vector2 &p_dir_b, Vector2 &r_result);
	static Vector3 get_closest_point_to_segment(const Vector3 &p_point, const Vector3 *p_segment);
	static Vector2 get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 *p_segment);
	static Vector3 get_closest_point_to_segment_uncapped(const Vector3 &p_point, const Vector3 *p_segment);
	static Vector2 get_closest_point_to_segment_uncapped_2d(const Vector2 &p_point, const Vector2 *p_segment);
	// Clamped closest points of two segments; returns their distance.
	static real_t get_closest_points_between_segments(const Vector2 &p1, const Vector2 &q1, const Vector2 &p2, const Vector2 &q2, Vector2 &c1, Vector2 &c2);
	// Closest points of the two lines, each parameter clamped to 0..1 on its
	// own. Parallel or zero-length segments give non-finite points.
	static void get_closest_points_between_segments(const Vector3 &p1, const Vector3 &p2, const Vector3 &q1, const Vector3 &q2, Vector3 &c1, Vector3 &c2);

	// Rays and segments against solids, each giving the entry point and the
	// surface normal there. A segment starting inside a sphere or a convex
	// volume gives no hit.
	static bool ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res = nullptr);
	static bool segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res = nullptr);
	static bool segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res = nullptr, Vector3 *r_norm = nullptr);
	// The cylinder stands on the Z axis, centred at the origin.
	static bool segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, real_t p_height, real_t p_radius, Vector3 *r_res = nullptr, Vector3 *r_norm = nullptr);
	// The volume behind every plane.
	static bool segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Plane *p_planes, int p_plane_count, Vector3 *r_res, Vector3 *r_norm);
	// The fraction along the segment of its first crossing, or -1.
	static real_t segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, real_t p_circle_radius);

	// Points and polygons.

	static bool is_point_in_triangle(const Vector2 &s, const Vector2 &a, const Vector2 &b, const Vector2 &c);
	// Even-odd rule against a far point beyond the polygon's bounding box.
	static bool is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon);
	// Index triples of an ear-clipping triangulation, counter-clockwise; empty
	// when it fails.
	static Vector<int> triangulate_polygon(const Vector<Vector2> &p_polygon);
	// The part behind the plane, keeping the polygon's orientation.
	static Vector<Vector3> clip_polygon(const Vector<Vector3> &p_polygon, const Plane &p_plane);
	// Whether the outline, in its order, goes round once turning one way:
	// every corner convex or straight, in either winding. Repeated points
	// count as one; an outline of fewer than three distinct points is convex.
	static bool is_polygon_convex(const Vector<Vector2> &p_polygon);
	// Monotone chain, counter-clockwise from the least point, closed (the
	// first point repeats at the end for two or more points).
	static Vector<Vector2> convex_hull_2d(Vector<Vector2> p_points);
	// Hertel-Mehlhorn pieces, counter-clockwise; empty after a report when
	// the polygon cannot be partitioned or has more than
	// MAX_DECOMPOSE_POINTS points (callers that can name the outline's owner
	// check the count first).
	static Vector<Vector<Vector2>> decompose_polygon_in_convex(Vector<Vector2> p_polygon);
	// 0..23 for eight longitudes in three latitudes, 24 straight up, 25 down.
	static int get_uv84_normal_bit(const Vector3 &p_vector);

	// Plane sets of simple solids, normals pointing out.

	static PoolVector<Plane> build_box_planes(const Vector3 &p_extents);
	static PoolVector<Plane> build_cylinder_planes(real_t p_radius, real_t p_height, int p_sides, Vector3::Axis p_axis = Vector3::AXIS_Z);
	static PoolVector<Plane> build_sphere_planes(real_t p_radius, int p_lats, int p_lons, Vector3::Axis p_axis = Vector3::AXIS_Z);
	static PoolVector<Plane> build_capsule_planes(real_t p_radius, real_t p_height, int p_sides, int p_lats, Vector3::Axis p_axis = Vector3::AXIS_Z);
	static MeshData build_convex_mesh(const PoolVector<Plane> &p_planes);

	// Triangle soups.

	// A closed shell of voxel faces around the soup (at most 20 voxels per
	// axis); r_error gets the length of one voxel's diagonal.
	static PoolVector<Face3> wrap_geometry(PoolVector<Face3> p_array, real_t *r_error = nullptr);
	// One list per closed object of consistently wound triangles; faces with
	// an open edge are left out.
	static PoolVector<PoolVector<Face3>> separate_objects(PoolVector<Face3> p_array);

	// Places the rectangles side by side in an atlas whose power-of-two size
	// is as square as it gets; r_result gets one position per rectangle in
	// input order, r_size the extent used.
	static void make_atlas(const Vector<Vector2i> &p_rects, Vector<Vector2i> &r_result, Vector2i &r_size);
};
