#pragma once

#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/oa_hash_map.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/vector.h"
#include "scene/resources/material.h"

class CSGWorkers;

// The triangle soup every CSG stage reads and writes: each face with its
// UVs, flags and a material index into the brush's own material list. A
// face's outward direction is (P0 - P2) x (P0 - P1); the inside test casts
// along it, so builders keep that winding pointing out of the solid.
//
// A plain object: whoever makes a brush frees it. Both lists are
// copy-on-write, so copying a brush shares them until one side writes.
class CSGBrush {
public:
	struct Face {
		Vector3 vertices[3];
		Vector2 uvs[3];
		AABB aabb;
		bool smooth = false;
		bool invert = false;
		// -1 or a valid index into materials: the boolean operation looks
		// materials up without checking again.
		int material = -1;
	};

	// The largest corner coordinate a brush takes (NaN fails the test too):
	// its squares stay far inside a 32-bit float.
	static constexpr float CORNER_MAX = 1e15f;

	Vector<Face> faces;
	Vector<Ref<Material>> materials;

	// Replaces the faces by the triangles of the corner array. UV, smooth,
	// invert and material arrays of the wrong length fall back to zero,
	// false and no material. A corner count that is not a multiple of three,
	// or a corner that is not finite or lies past CORNER_MAX, leaves no faces.
	void build_from_faces(const PoolVector<Vector3> &p_vertices, const PoolVector<Vector2> &p_uvs, const PoolVector<bool> &p_smooth, const PoolVector<Ref<Material>> &p_materials, const PoolVector<bool> &p_invert_faces);
	// This brush becomes p_brush moved by p_xform; the corner order stays,
	// even under a mirroring transform. A transform that would move a corner
	// past CORNER_MAX leaves no faces.
	void copy_from(const CSGBrush &p_brush, const Transform &p_xform);
	// Empties the faces; the material list stays.
	void clear();

	void _regen_face_aabbs();
};

// Union, intersection and subtraction of two brushes: every crossing face
// pair is cut along each other, the cut faces are triangulated again, all
// pieces are welded into one mesh, each piece is classed inside or outside
// the other brush by a ray count, and the operation keeps the pieces it
// asks for. The ray count presumes closed brushes with outward faces; open
// or degenerate input still ends, with some faces classed wrongly.
class CSGBrushOperation {
public:
	// A fixed type: any int names an operation, one outside these keeps
	// nothing (shapes pass their operation on unchecked).
	enum Operation : int {
		OPERATION_UNION,
		OPERATION_INTERSECTION,
		OPERATION_SUBTRACTION,
	};

	// Distances and plane tests, in scene units.
	static constexpr float CMP_EPSILON_CSG = 0.00001f;
	// The least weld distance: the snap cell divides by it.
	static constexpr float SNAP_MIN = 0.0001f;

	// Where a merge's independent steps run: on the workers when a step has
	// at least its minimum of work, else on the calling thread; only a step
	// of START_FACTOR times its minimum starts the module's shared workers.
	// Starting threads costs far more than waking running ones (the kernel
	// grows the process's futex table, and the first step on a new thread
	// pays for its fresh heap), so a game's small merges stay on the calling
	// thread, and each minimum is where a step's work outweighs a hand-out
	// to running workers: a face pair's box test is a few nanoseconds, an
	// inside ray a fraction of a microsecond, a cut face's clipping several.
	// The timings behind them are in bench/README.md. Tests lower them.
	struct Parallel {
		static constexpr int MIN_PAIRS = 1 << 18;
		static constexpr int MIN_CUT_FACES = 64;
		static constexpr int MIN_RAYS = 256;
		static constexpr int START_FACTOR = 8;

		CSGWorkers *workers = nullptr;
		// Face pairs (faces of A times faces of B) searched for crossings;
		// the search is spread a face of A at a time.
		int min_pairs = MIN_PAIRS;
		// Faces cut and then re-triangulated.
		int min_cut_faces = MIN_CUT_FACES;
		// Faces whose inside ray is cast.
		int min_rays = MIN_RAYS;
	};
	Parallel parallel;

	// The common output of one operation: welded points, the faces of both
	// brushes, and which of them lie inside the other brush.
	struct MeshMerge {
		struct VertexKey {
			int32_t x = 0, y = 0, z = 0;
			bool operator==(const VertexKey &p_key) const { return x == p_key.x && y == p_key.y && z == p_key.z; }
		};

		struct VertexKeyHash {
			static uint32_t hash(const VertexKey &p_key) {
				uint32_t h = 5381;
				h = h * 33 + uint32_t(p_key.x);
				h = h * 33 + uint32_t(p_key.y);
				h = h * 33 + uint32_t(p_key.z);
				return h;
			}
		};

		// How a face lies on a face of the other brush in the same plane:
		// not at all, facing the same way, or facing it.
		enum Coplanar {
			COPLANAR_NONE,
			COPLANAR_SAME,
			COPLANAR_OPPOSITE,
		};

		struct Face {
			bool from_b = false;
			bool inside = false;
			// Set by mark_inside_faces instead of inside: a ray from a face
			// lying on the other brush's surface counts that surface at
			// random.
			Coplanar coplanar = COPLANAR_NONE;
			int points[3] = {};
			Vector2 uvs[3];
			bool smooth = false;
			bool invert = false;
			int material = -1;
		};

		// One node of the face tree: leaves 0..n-1 are the faces, inner
		// nodes follow; leaf lists of up to BVH_LEAF_FACES run through next.
		struct BVH {
			int face = -1;
			int left = -1;
			int right = -1;
			int next = -1;
			Vector3 center;
			AABB aabb;
			// aabb.position + aabb.size, kept for the inside test's walk.
			Vector3 end;
		};

		enum {
			// A run of this many faces is walked rather than split further.
			BVH_LEAF_FACES = 8,
			VERTEX_CELLS_CAPACITY = 64,
		};

		OAHashMap<VertexKey, int, VertexKeyHash> vertex_cells;
		Vector<Vector3> points;
		Vector<Face> faces;
		Map<Ref<Material>, int> materials;
		float vertex_snap = 0.0;

		VertexKey _cell_of(const Vector3 &p_point) const;
		int _create_bvh(BVH *p_nodes, BVH **p_list, int p_from, int p_count, int p_depth, int &r_max_depth, int &r_next_node);

		void add_face(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, const Vector2 &p_uv_a, const Vector2 &p_uv_b, const Vector2 &p_uv_c, bool p_smooth, bool p_invert, const Ref<Material> &p_material, bool p_from_b);
		// Marks each face lying on a face of the other brush as coplanar,
		// and each other face inside when its ray crosses the faces an odd
		// number of times. p_parallel says where the rays are cast (null: on
		// this thread); the result is the same.
		void mark_inside_faces(const Parallel *p_parallel = nullptr);
		// The number of faces other than p_exclude that the segment crosses,
		// counting both brushes.
		int count_intersections(const Vector3 &p_from, const Vector3 &p_to, int p_exclude) const;
		// How face p_face lies on the faces of the other brush: on one in
		// its plane (within the snap) that holds its centre, or not.
		Coplanar coplanar_facing(int p_face) const;

		MeshMerge();

	private:
		// The inside test's job for workers; defined beside it.
		struct InsideRays;

		// Kept from the last mark_inside_faces for count_intersections.
		Vector<BVH> bvh;
		int bvh_root = -1;
	};

	// One face being cut: its frame, the points of the cuts in that frame,
	// and the outline and cut edges between them.
	struct BuildPoly {
		struct Point {
			Vector2 point;
			Vector2 uv;
		};

		struct Edge {
			bool on_outline = false;
			int points[2] = {};
		};

		Plane plane;
		Transform world_to_poly;
		Transform poly_to_world;
		int face_index = 0;
		// Entries 0, 1, 2 are always the face's corners.
		Vector<Point> points;
		// The first outline_edge_count entries run around the triangle
		// 0 -> 1 -> 2 -> 0 through the split points; cut edges follow.
		Vector<Edge> edges;
		Ref<Material> material;
		bool smooth = false;
		bool invert = false;
		int outline_edge_count = 0;

		void create(const CSGBrush *p_brush, int p_face, MeshMerge &p_mesh_merge, bool p_for_b);
		void clip(const CSGBrush *p_brush, int p_face, MeshMerge &p_mesh_merge, bool p_for_b);
		// Cuts along the border of the surface that p_faces (faces of the
		// other brush in this face's plane) cover, where it runs inside
		// this face.
		void clip_coplanar(const CSGBrush *p_brush, const int *p_faces, int p_count, MeshMerge &p_mesh_merge, bool p_for_b);
		void _clip_coplanar_face(const CSGBrush *p_brush, const int *p_faces, int p_count, int p_index, MeshMerge &p_mesh_merge, bool p_for_b);
		void _clip_segment(const CSGBrush *p_brush, int p_face, const Vector2 *p_segment, MeshMerge &p_mesh_merge, bool p_for_b);
	};

	struct PolyPoints {
		Vector<int> points;
		Vector<Vector<int>> holes;
	};

	struct EdgeSort {
		int edge = 0;
		int from_point = 0;
		int to_point = 0;
		float angle = 0;
		bool operator<(const EdgeSort &p_edge) const { return angle < p_edge.angle; }
	};

	// The edges at each point of a cut face, in one list: point p's are
	// edges[start[p]] up to edges[start[p + 1]], in the face's edge order
	// (an edge from a point to itself twice).
	struct VertexEdges {
		Vector<int> start;
		Vector<int> edges;

		void build(const BuildPoly &p_poly);
		int count(int p_point) const { return start[p_point + 1] - start[p_point]; }
		const int *of(int p_point) const { return edges.ptr() + start[p_point]; }
	};

	void _add_poly_points(const BuildPoly &p_poly, int p_edge, int p_from_point, int p_to_point, const VertexEdges &p_vertex_edges, Vector<bool> &r_processed, Vector<PolyPoints> &r_polys) const;
	void _add_poly_outline(const BuildPoly &p_poly, int p_from_point, int p_to_point, const VertexEdges &p_vertex_edges, Vector<int> &r_outline) const;
	// One triangle of a cut face, in world space, before it is welded.
	struct PolyTriangle {
		Vector3 corners[3];
		Vector2 uvs[3];
	};

	// The triangles covering a cut face's regions; reads only p_poly, so
	// faces are triangulated on any thread.
	void _triangulate_poly(const BuildPoly &p_poly, Vector<PolyTriangle> &r_triangles) const;
	void _merge_poly(MeshMerge &p_mesh_merge, int p_face_idx, const BuildPoly &p_poly, bool p_from_b);
	// Whether two faces cut each other: neither degenerate, not sharing an
	// edge (corners within p_snap), each with corners on both sides of the
	// other's plane and no side pair separating them.
	static bool _faces_cross(const CSGBrush::Face &p_a, const CSGBrush::Face &p_b, float p_snap);
	// Whether two faces lie in one plane (within p_snap, facing either way)
	// and overlap over an area without being the same triangle: each is
	// then cut along the other's sides.
	static bool _faces_overlap_coplanar(const CSGBrush::Face &p_a, const CSGBrush::Face &p_b, float p_snap);

	// Writes the combination of A and B into r_result, replacing its faces
	// and materials; r_result is emptied only after both inputs are read,
	// so it may be one of them. A snap below SNAP_MIN welds at SNAP_MIN.
	void merge_brushes(Operation p_operation, const CSGBrush &p_a, const CSGBrush &p_b, CSGBrush &r_result, float p_snap = 0.001);
};
