/*
 * Welds triangle corners into shared vertices, builds a tree of boxes over the triangles and
 * answers spatial queries by walking it. create() fills one leaf per triangle, then _create_bvh
 * appends the inner nodes and records the depth. walk_bvh depends on both results: it starts at
 * the last node and sizes its stack by that depth. Each spatial query hands it a node test and a
 * leaf callback, which pass their findings back through captured locals.
 */
#include "core/math/triangle_mesh.h"

#include "core/map.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/sort_array.h"

#include <alloca.h>

namespace {

// Corners snap to this grid before welding.
constexpr real_t WELD_GRID = 0.0001f;

// The walk packs a node index in the low bits and its state in the top three.
constexpr int NODE_BITS = 29;
constexpr uint32_t NODE_MASK = (1u << NODE_BITS) - 1;
enum {
	TEST_AABB_BIT = 0,
	VISIT_LEFT_BIT = 1,
	VISIT_RIGHT_BIT = 2,
	VISIT_DONE_BIT = 3,
	VISITED_BIT_SHIFT = NODE_BITS,
};

template <int AXIS>
struct BVHCmp {
	bool operator()(const TriangleMesh::BVH *p_left, const TriangleMesh::BVH *p_right) const {
		return p_left->center[AXIS] < p_right->center[AXIS];
	}
};

// The shared iterative walk: the node test decides whether a node is looked
// into; a leaf that passes gets the leaf work, which may end the walk.
// NodeTest returns 0 (skip), 1 (look into) or 2 (skip, whole subtree done).
template <class NodeTest, class LeafWork>
void walk_bvh(const TriangleMesh::BVH *p_bvh, int p_node_count, int p_max_depth, NodeTest p_test, LeafWork p_leaf) {
	if (p_node_count == 0 || p_max_depth <= 0) {
		return;
	}
	// One entry per level is enough, because a node keeps its entry while its children are walked.
	// p_max_depth must come from the build of this same tree, or level + 1 could run past the end.
	uint32_t *stack = (uint32_t *)alloca(sizeof(uint32_t) * p_max_depth);
	int level = 0;
	stack[0] = (uint32_t)(p_node_count - 1) | (TEST_AABB_BIT << VISITED_BIT_SHIFT);
	while (true) {
		uint32_t node = stack[level] & NODE_MASK;
		const TriangleMesh::BVH &b = p_bvh[node];
		switch (stack[level] >> VISITED_BIT_SHIFT) {
			case TEST_AABB_BIT: {
				// The result counts only as true or false. False marks the node done and so drops
				// its subtree, but the walk goes on elsewhere; only the leaf work can end it
				// early.
				if (!p_test(b)) {
					stack[level] = (VISIT_DONE_BIT << VISITED_BIT_SHIFT) | node;
				} else if (b.face_index >= 0) {
					if (!p_leaf(b.face_index)) {
						return;
					}
					stack[level] = (VISIT_DONE_BIT << VISITED_BIT_SHIFT) | node;
				} else {
					stack[level] = (VISIT_LEFT_BIT << VISITED_BIT_SHIFT) | node;
				}
				continue;
			}
			case VISIT_LEFT_BIT: {
				// The next state is stored before descending, so on return to this level the walk
				// takes the right child. TEST_AABB_BIT is 0, so the child's bare index is already
				// a complete entry.
				stack[level] = (VISIT_RIGHT_BIT << VISITED_BIT_SHIFT) | node;
				stack[level + 1] = b.left | TEST_AABB_BIT;
				level++;
				continue;
			}
			case VISIT_RIGHT_BIT: {
				stack[level] = (VISIT_DONE_BIT << VISITED_BIT_SHIFT) | node;
				stack[level + 1] = b.right | TEST_AABB_BIT;
				level++;
				continue;
			}
			default: {
				if (level == 0) {
					return;
				}
				level--;
				continue;
			}
		}
	}
}

// The box corner lying farthest against (p_along false) or along the normal.
Vector3 box_corner(const Vector3 &p_center, const Vector3 &p_half, const Vector3 &p_normal, bool p_along) {
	if (p_along) {
		return p_center + Vector3(p_normal.x < 0 ? -p_half.x : p_half.x, p_normal.y < 0 ? -p_half.y : p_half.y, p_normal.z < 0 ? -p_half.z : p_half.z);
	}
	return p_center + Vector3(p_normal.x > 0 ? -p_half.x : p_half.x, p_normal.y > 0 ? -p_half.y : p_half.y, p_normal.z > 0 ? -p_half.z : p_half.z);
}

} // namespace

// Builds the subtree over p_size leaves from p_bb[p_from] on and returns the index of its top
// node. Only the pointers in p_bb are reordered; the leaves stay in place, so leaf i keeps
// triangle i.
int TriangleMesh::_create_bvh(BVH *p_bvh, BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc) {
	if (p_depth > r_max_depth) {
		r_max_depth = p_depth;
	}
	if (p_size == 1) {
		return p_bb[p_from] - p_bvh;
	} else if (p_size == 0) {
		return -1;
	}

	AABB aabb = p_bb[p_from]->aabb;
	for (int i = 1; i < p_size; i++) {
		aabb.merge_with(p_bb[p_from + i]->aabb);
	}

	// Median split on the longest axis; a selection, not a full sort.
	switch (aabb.get_longest_axis_index()) {
		case 0: {
			SortArray<BVH *, BVHCmp<0>> sort_x;
			sort_x.nth_element(0, p_size, p_size / 2, &p_bb[p_from]);
		} break;
		case 1: {
			SortArray<BVH *, BVHCmp<1>> sort_y;
			sort_y.nth_element(0, p_size, p_size / 2, &p_bb[p_from]);
		} break;
		case 2: {
			SortArray<BVH *, BVHCmp<2>> sort_z;
			sort_z.nth_element(0, p_size, p_size / 2, &p_bb[p_from]);
		} break;
	}

	// Halving by count keeps both sides non-empty and the depth logarithmic even if all centers
	// coincide: 5 leaves split into 2 and 3, and the longest path has 4 nodes.
	int left = _create_bvh(p_bvh, p_bb, p_from, p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);
	int right = _create_bvh(p_bvh, p_bb, p_from + p_size / 2, p_size - p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);

	// Taken after both recursive calls, so children get lower indices than their parent and the
	// root comes last. Leaves 0 to 2 yield inner node 3 and root 4.
	int index = r_max_alloc++;
	BVH *_new = &p_bvh[index];
	_new->aabb = aabb;
	_new->center = aabb.position + aabb.size * 0.5;
	_new->face_index = -1;
	_new->left = left;
	_new->right = right;
	return index;
}

void TriangleMesh::create(const PoolVector<Vector3> &p_faces) {
	valid = false;

	int fc = p_faces.size();
	FAIL_IF(!fc || ((fc % 3) != 0));
	fc /= 3;
	// The walks pack node indices into NODE_BITS bits.
	FAIL_IF(fc * 2 > int(NODE_MASK));

	if (triangles.resize(fc) != OK || bvh.resize(fc * 3) != OK) {
		return; // The pool array reported; the mesh stays invalid.
	}

	PoolVector<Vector3>::Read r = p_faces.read();
	PoolVector<Triangle>::Write w = triangles.write();
	Map<Vector3, int> db;
	int max_alloc = fc;
	{
		// Leaves take slots 0 to fc - 1, and max_alloc starts at fc for the inner nodes. The
		// enclosing block ends write access to bvh before the final resize.
		PoolVector<BVH>::Write bw = bvh.write();
		if (!w.ptr() || !bw.ptr()) {
			return;
		}
		for (int i = 0; i < fc; i++) {
			Triangle &f = w[i];
			const Vector3 *v = &r[i * 3];
			for (int j = 0; j < 3; j++) {
				// Corners with the same snapped position share one index: two triangles with a
				// common edge have six corners but four vertices. A triangle that collapses is
				// still kept, so numbering follows the input.
				Vector3 vs = v[j].snapped(Vector3(WELD_GRID, WELD_GRID, WELD_GRID));
				Map<Vector3, int>::Element *E = db.find(vs);
				int vidx;
				if (E) {
					vidx = E->get();
				} else {
					vidx = db.size();
					db[vs] = vidx;
				}
				f.indices[j] = vidx;
				if (j == 0) {
					// The box is built from snapped corners because the queries test triangles
					// made of those; a box around the raw ones could miss part of its triangle.
					bw[i].aabb.position = vs;
					bw[i].aabb.size = Vector3();
				} else {
					bw[i].aabb.expand_to(vs);
				}
			}
			// Taken from the raw corners, whereas the ray and segment queries compute normals from
			// the welded ones, so the two can differ slightly.
			f.normal = Face3(v[0], v[1], v[2]).get_plane().get_normal();
			bw[i].left = -1;
			bw[i].right = -1;
			bw[i].face_index = i;
			bw[i].center = bw[i].aabb.position + bw[i].aabb.size * 0.5;
		}

		if (vertices.resize(db.size()) != OK) {
			return;
		}
		PoolVector<Vector3>::Write vw = vertices.write();
		// The map iterates in key order, so each position is written to the slot it was numbered
		// with.
		for (Map<Vector3, int>::Element *E = db.front(); E; E = E->next()) {
			vw[E->get()] = E->key();
		}

		Vector<BVH *> bwptrs;
		FAIL_IF(bwptrs.resize(fc) != OK);
		BVH **bwp = bwptrs.ptrw();
		for (int i = 0; i < fc; i++) {
			bwp[i] = &bw[i];
		}

		max_depth = 0;
		_create_bvh(bw.ptr(), bwp, 0, fc, 1, max_depth, max_alloc);
	}
	bvh.resize_shrink(max_alloc); // 2T - 1: the leaves and the inner nodes
	valid = true;
}

bool TriangleMesh::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	PoolVector<BVH>::Read bvhr = bvh.read();
	PoolVector<Vector3>::Read vr = vertices.read();
	PoolVector<Triangle>::Read tr = triangles.read();
	const Vector3 *verts = vr.ptr();
	const Triangle *tris = tr.ptr();

	real_t d = 1e10;
	bool inters = false;
	Vector3 n = (p_end - p_begin).normalized();

	walk_bvh(
			bvhr.ptr(), bvh.size(), max_depth,
			[&](const BVH &b) { return b.aabb.intersects_segment(p_begin, p_end); },
			[&](int p_face) {
				const Triangle &s = tris[p_face];
				Face3 f3(verts[s.indices[0]], verts[s.indices[1]], verts[s.indices[2]]);
				Vector3 res;
				if (f3.intersects_segment(p_begin, p_end, &res)) {
					// A projection on the direction, not a distance from p_begin; hits share the
					// same offset, so the smallest is still the nearest. Going from (0, 0, 5) to
					// (0, 0, -5), hits at z = 2 and z = -1 give -2 and 1, and z = 2 wins.
					real_t nd = n.dot(res);
					if (nd < d) {
						d = nd;
						r_point = res;
						r_normal = f3.get_plane().get_normal();
						inters = true;
					}
				}
				return true;
			});

	// The triangle may have been met from behind, so its normal is turned against the direction of
	// travel. On a miss both outputs stay unwritten.
	if (inters && n.dot(r_normal) > 0) {
		r_normal = -r_normal;
	}
	return inters;
}

bool TriangleMesh::intersect_ray(const Vector3 &p_begin, const Vector3 &p_dir, Vector3 &r_point, Vector3 &r_normal) const {
	PoolVector<BVH>::Read bvhr = bvh.read();
	PoolVector<Vector3>::Read vr = vertices.read();
	PoolVector<Triangle>::Read tr = triangles.read();
	const Vector3 *verts = vr.ptr();
	const Triangle *tris = tr.ptr();

	real_t d = 1e20;
	bool inters = false;
	// Used at the length given: that stretches all projections alike and leaves their order
	// unchanged.
	Vector3 n = p_dir;

	walk_bvh(
			bvhr.ptr(), bvh.size(), max_depth,
			[&](const BVH &b) { return b.aabb.intersects_ray(p_begin, p_dir); },
			[&](int p_face) {
				const Triangle &s = tris[p_face];
				Face3 f3(verts[s.indices[0]], verts[s.indices[1]], verts[s.indices[2]]);
				Vector3 res;
				if (f3.intersects_ray(p_begin, p_dir, &res)) {
					real_t nd = n.dot(res);
					if (nd < d) {
						d = nd;
						r_point = res;
						r_normal = f3.get_plane().get_normal();
						inters = true;
					}
				}
				return true;
			});

	if (inters && n.dot(r_normal) > 0) {
		r_normal = -r_normal;
	}
	return inters;
}

bool TriangleMesh::intersect_convex_shape(const Plane *p_planes, int p_plane_count) const {
	PoolVector<BVH>::Read bvhr = bvh.read();
	PoolVector<Vector3>::Read vr = vertices.read();
	PoolVector<Triangle>::Read tr = triangles.read();
	const Vector3 *verts = vr.ptr();
	const Triangle *tris = tr.ptr();
	bool found = false;

	walk_bvh(
			bvhr.ptr(), bvh.size(), max_depth,
			[&](const BVH &b) {
				Vector3 half = b.aabb.size * 0.5;
				Vector3 center = b.aabb.position + half;
				for (int i = 0; i < p_plane_count; i++) {
					const Plane &p = p_planes[i];
					// This corner reaches farthest to the inner side; if even it is over the
					// plane, so is the whole box. Passing proves no overlap yet, as a box near an
					// edge of the volume can pass and still lie clear of it.
					if (p.is_point_over(box_corner(center, half, p.normal, false))) {
						return false;
					}
				}
				return true;
			},
			[&](int p_face) {
				const Triangle &s = tris[p_face];
				for (int j = 0; j < 3; ++j) {
					const Vector3 &point = verts[s.indices[j]];
					const Vector3 &next_point = verts[s.indices[(j + 1) % 3]];
					bool left = false;
					for (int i = 0; i < p_plane_count; i++) {
						const Plane &p = p_planes[i];
						Vector3 res;
						if (p.intersects_segment(point, next_point, &res)) {
							bool inisde = true;
							for (int k = 0; k < p_plane_count; k++) {
								// The crossing lies on plane i itself, where rounding could put it
								// on either side, so only the other planes are asked.
								if (k == i) {
									continue;
								}
								if (p_planes[k].is_point_over(res)) {
									inisde = false;
									break;
								}
							}
							if (inisde) {
								found = true;
								return false;
							}
						}
						if (p.is_point_over(point)) {
							left = true;
							break;
						}
					}
					if (!left) {
						found = true; // The corner lies on the inner side of every plane.
						return false;
					}
				}
				return true;
			});
	return found;
}

bool TriangleMesh::inside_convex_shape(const Plane *p_planes, int p_plane_count, const Vector3 &p_scale) const {
	PoolVector<BVH>::Read bvhr = bvh.read();
	PoolVector<Vector3>::Read vr = vertices.read();
	PoolVector<Triangle>::Read tr = triangles.read();
	const Vector3 *verts = vr.ptr();
	const Triangle *tris = tr.ptr();
	Transform scale(Basis().scaled(p_scale));
	bool outside = false;

	walk_bvh(
			bvhr.ptr(), bvh.size(), max_depth,
			[&](const BVH &b) {
				// The tree is stored unscaled, so boxes, and later corners, are scaled before they
				// meet the planes.
				AABB box = scale.xform(b.aabb);
				Vector3 half = box.size * 0.5;
				Vector3 center = box.position + half;
				bool all_inside = true;
				for (int i = 0; i < p_plane_count; i++) {
					const Plane &p = p_planes[i];
					if (p.is_point_over(box_corner(center, half, p.normal, false))) {
						outside = true; // Wholly beyond one plane.
						// Drops this subtree alone; the flag stays set while the walk goes on.
						return false;
					}
					if (p.is_point_over(box_corner(center, half, p.normal, true))) {
						all_inside = false;
					}
				}
				// A box inside every plane needs no look at its triangles, so only straddling
				// boxes are opened. Against a plane at x = 5 facing +X, a box from 1 to 4 is
				// skipped and one from 3 to 7 opened.
				return !all_inside;
			},
			[&](int p_face) {
				const Triangle &s = tris[p_face];
				for (int j = 0; j < 3; ++j) {
					// Corners are enough: the volume is convex, so a triangle with all three
					// inside lies wholly inside.
					Vector3 point = scale.xform(verts[s.indices[j]]);
					for (int i = 0; i < p_plane_count; i++) {
						if (p_planes[i].is_point_over(point)) {
							outside = true;
							return false;
						}
					}
				}
				return true;
			});
	// A node test that found the box wholly outside ends the walk at once.
	return !outside;
}

Vector3 TriangleMesh::get_area_normal(const AABB &p_aabb) const {
	PoolVector<BVH>::Read bvhr = bvh.read();
	PoolVector<Triangle>::Read tr = triangles.read();
	const Triangle *tris = tr.ptr();
	int n_count = 0;
	Vector3 n;

	walk_bvh(
			bvhr.ptr(), bvh.size(), max_depth,
			[&](const BVH &b) { return b.aabb.intersects(p_aabb); },
			[&](int p_face) {
				// A triangle counts when its box meets p_aabb, even if the triangle itself does
				// not, and weighs the same whatever its area.
				n += tris[p_face].normal;
				n_count++;
				return true;
			});

	// With no match the zero vector is returned. The mean is not normalized: (1, 0, 0) and (0, 1,
	// 0) give (0.5, 0.5, 0), and opposite normals cancel.
	if (n_count > 0) {
		n /= n_count;
	}
	return n;
}

PoolVector<Face3> TriangleMesh::get_faces() const {
	if (!valid) {
		return PoolVector<Face3>();
	}
	PoolVector<Face3> faces;
	int ts = triangles.size();
	FAIL_IF_V(faces.resize(ts) != OK, PoolVector<Face3>());
	PoolVector<Face3>::Write w = faces.write();
	PoolVector<Triangle>::Read r = triangles.read();
	PoolVector<Vector3>::Read rv = vertices.read();
	if (!w.ptr()) {
		return PoolVector<Face3>();
	}
	for (int i = 0; i < ts; i++) {
		for (int j = 0; j < 3; j++) {
			// These are the welded positions, so a face can differ from the input of create() by
			// the snapping.
			w[i].vertex[j] = rv[r[i].indices[j]];
		}
	}
	return faces;
}

void TriangleMesh::get_indices(PoolVector<int> *r_triangles_indices) const {
	// An invalid mesh leaves the caller's array as it was; otherwise it is resized to three
	// entries per triangle, which index into get_vertices().
	if (!valid) {
		return;
	}
	int n_triangles = triangles.size();
	FAIL_IF(r_triangles_indices->resize(n_triangles * 3) != OK);
	PoolVector<int>::Write w = r_triangles_indices->write();
	PoolVector<Triangle>::Read r = triangles.read();
	if (!w.ptr()) {
		return;
	}
	for (int i = 0; i < n_triangles; i++) {
		w[i * 3 + 0] = r[i].indices[0];
		w[i * 3 + 1] = r[i].indices[1];
		w[i * 3 + 2] = r[i].indices[2];
	}
}

void TriangleMesh::_bind_methods() {
}
