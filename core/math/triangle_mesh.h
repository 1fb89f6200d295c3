#pragma once

#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/pool_vector.h"
#include "core/reference.h"

class Plane;

// A triangle soup in welded form (shared snapped positions, per-triangle
// indices and normals) with a bounding-volume hierarchy over its triangles
// for ray, segment, convex-volume and area queries. Built once by create(),
// then only read: any number of threads may query it, none may rebuild it
// meanwhile. Mesh resources and 3D sprites hand these out.
class TriangleMesh : public Reference {
	TDCLASS(TriangleMesh, Reference);

public:
	struct Triangle {
		Vector3 normal;
		int indices[3];
	};

	struct BVH {
		AABB aabb;
		Vector3 center; // aabb.position + aabb.size * 0.5
		int left = -1;
		int right = -1;
		int face_index = -1; // the triangle of a leaf, -1 in an inner node
	};

private:
	PoolVector<Triangle> triangles;
	PoolVector<Vector3> vertices;
	// Leaf i holds triangle i; inner nodes follow, children before parents,
	// so the root is the last node.
	PoolVector<BVH> bvh;
	// The longest root-to-leaf path in nodes; sizes the query walks' stacks.
	int max_depth = 0;
	bool valid = false;

	int _create_bvh(BVH *p_bvh, BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc);

protected:
	static void _bind_methods();

public:
	// Three positions per triangle; a count that is 0 or not a multiple of 3
	// is refused and leaves the mesh invalid.
	void create(const PoolVector<Vector3> &p_faces);
	bool is_valid() const { return valid; }

	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const;
	bool intersect_ray(const Vector3 &p_begin, const Vector3 &p_dir, Vector3 &r_point, Vector3 &r_normal) const;
	// Planes face out of the volume.
	bool intersect_convex_shape(const Plane *p_planes, int p_plane_count) const;
	bool inside_convex_shape(const Plane *p_planes, int p_plane_count, const Vector3 &p_scale = Vector3(1, 1, 1)) const;
	Vector3 get_area_normal(const AABB &p_aabb) const;

	PoolVector<Face3> get_faces() const;
	void get_indices(PoolVector<int> *r_triangles_indices) const;

	const PoolVector<Triangle> &get_triangles() const { return triangles; }
	const PoolVector<Vector3> &get_vertices() const { return vertices; }
	const PoolVector<BVH> &get_bvh() const { return bvh; }
	int get_max_depth() const { return max_depth; }

	TriangleMesh() {}
};
