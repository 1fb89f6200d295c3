#include "modules/csg/csg.h"

#include "core/error_macros.h"
#include "core/math/face3.h"
#include "core/math/geometry.h"
#include "core/os/thread_process_array.h"
#include "core/sort_array.h"
#include "modules/csg/csg_workers.h"
#include "scene/resources/material.h"

#include <cmath>
#include <initializer_list>

namespace {

// Corners the operation can work with: finite, and small enough that the
// cross products of corner differences stay finite in 32-bit floats.
bool csg_corner_in_range(const Vector3 &p_v) {
	const float limit = CSGBrush::CORNER_MAX;
	return Math::abs(p_v.x) <= limit && Math::abs(p_v.y) <= limit && Math::abs(p_v.z) <= limit;
}

// A snap cell coordinate. Coordinates past the int range (huge brushes, or
// a snap far below the brush's scale) saturate instead of converting out of
// range, which the language leaves undefined.
int32_t csg_cell(float p_v, float p_snap) {
	return Math::truncate_to_int((double(p_v) + double(p_snap) * 0.31234) * (1.0 / double(p_snap)));
}

Vector3 csg_face_normal(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c) {
	Vector3 n = (p_a - p_c).cross(p_a - p_b);
	real_t len = n.length();
	if (len == 0) {
		return Vector3();
	}
	return n / len;
}

} // namespace

// ---------------------------------------------------------------------------
// Brush

void CSGBrush::clear() {
	faces.clear();
}

void CSGBrush::build_from_faces(const PoolVector<Vector3> &p_vertices, const PoolVector<Vector2> &p_uvs, const PoolVector<bool> &p_smooth, const PoolVector<Ref<Material>> &p_materials, const PoolVector<bool> &p_invert_faces) {
	faces.clear();

	int vc = p_vertices.size();
	FAIL_IF((vc % 3) != 0);

	PoolVector<Vector3>::Read rv = p_vertices.read();
	for (int i = 0; i < vc; i++) {
		// Welding and clipping divide by distances: NaN must never enter,
		// nor a corner whose products overflow into it.
		FAIL_IF(!csg_corner_in_range(rv[i]));
	}

	int face_count = vc / 3;
	PoolVector<Vector2>::Read ruv = p_uvs.read();
	PoolVector<bool>::Read rs = p_smooth.read();
	PoolVector<Ref<Material>>::Read rm = p_materials.read();
	PoolVector<bool>::Read ri = p_invert_faces.read();
	bool has_uvs = p_uvs.size() == vc;
	bool has_smooth = p_smooth.size() == face_count;
	bool has_materials = p_materials.size() == face_count;
	bool has_invert = p_invert_faces.size() == face_count;

	Map<Ref<Material>, int> material_map;
	FAIL_IF(faces.resize(face_count) != OK);
	Face *w = faces.ptrw();
	for (int i = 0; i < face_count; i++) {
		Face &f = w[i];
		f = Face();
		for (int j = 0; j < 3; j++) {
			f.vertices[j] = rv[i * 3 + j];
			if (has_uvs) {
				f.uvs[j] = ruv[i * 3 + j];
			}
		}
		f.smooth = has_smooth ? rs[i] : false;
		f.invert = has_invert ? ri[i] : false;
		if (has_materials) {
			const Ref<Material> &mat = rm[i];
			if (mat.is_null()) {
				f.material = -1;
			} else {
				Map<Ref<Material>, int>::Element *E = material_map.find(mat);
				if (E) {
					f.material = E->get();
				} else {
					f.material = material_map.size();
					material_map.insert(mat, f.material);
				}
			}
		}
	}

	FAIL_IF(materials.resize(material_map.size()) != OK);
	for (Map<Ref<Material>, int>::Element *E = material_map.front(); E; E = E->next()) {
		materials.set(E->get(), E->key());
	}

	_regen_face_aabbs();
}

void CSGBrush::copy_from(const CSGBrush &p_brush, const Transform &p_xform) {
	faces = p_brush.faces;
	materials = p_brush.materials;

	Face *w = faces.ptrw();
	for (int i = 0; i < faces.size(); i++) {
		for (int j = 0; j < 3; j++) {
			w[i].vertices[j] = p_xform.xform(w[i].vertices[j]);
			if (!csg_corner_in_range(w[i].vertices[j])) {
				// Reported before the faces go: the corner lives in them.
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, _ERR_CONDITION_TEXT(!csg_corner_in_range(w[i].vertices[j])));
				faces.clear();
				return;
			}
		}
	}
	_regen_face_aabbs();
}

void CSGBrush::_regen_face_aabbs() {
	Face *w = faces.ptrw();
	for (int i = 0; i < faces.size(); i++) {
		AABB &box = w[i].aabb;
		box = AABB(w[i].vertices[0], Vector3());
		box.expand_to(w[i].vertices[1]);
		box.expand_to(w[i].vertices[2]);
		real_t grow = box.get_longest_axis_size() * 0.001;
		box.position -= Vector3(grow, grow, grow);
		box.size += Vector3(grow, grow, grow) * 2;
	}
}

namespace {

// Runs (p_job->*p_method)(i, 0) for every i in [0, p_count): on the workers
// when the step's work is at least p_min and workers are to be had (a step
// of START_FACTOR times p_min may start them), else in order on this thread.
// Each call writes only its own item's slots.
template <class C>
void csg_for_each(const CSGBrushOperation::Parallel &p_parallel, int64_t p_work, int p_min, int p_count, C *p_job, void (C::*p_method)(uint32_t, int)) {
	if (p_count <= 0) {
		return;
	}
	ThreadArrayWorkers *workers = nullptr;
	if (p_parallel.workers && p_count >= 2 && p_work >= p_min) {
		workers = p_parallel.workers->get(p_work >= int64_t(p_min) * CSGBrushOperation::Parallel::START_FACTOR);
	}
	if (workers) {
		thread_process_array(uint32_t(p_count), p_job, p_method, 0, workers);
		return;
	}
	for (int i = 0; i < p_count; i++) {
		(p_job->*p_method)(uint32_t(i), 0);
	}
}

} // namespace

// ---------------------------------------------------------------------------
// Merge mesh

CSGBrushOperation::MeshMerge::MeshMerge() :
		vertex_cells(VERTEX_CELLS_CAPACITY) {
}

CSGBrushOperation::MeshMerge::VertexKey CSGBrushOperation::MeshMerge::_cell_of(const Vector3 &p_point) const {
	VertexKey key;
	key.x = csg_cell(p_point.x, vertex_snap);
	key.y = csg_cell(p_point.y, vertex_snap);
	key.z = csg_cell(p_point.z, vertex_snap);
	return key;
}

void CSGBrushOperation::MeshMerge::add_face(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, const Vector2 &p_uv_a, const Vector2 &p_uv_b, const Vector2 &p_uv_c, bool p_smooth, bool p_invert, const Ref<Material> &p_material, bool p_from_b) {
	const Vector3 src[3] = { p_a, p_b, p_c };
	int indices[3];
	for (int i = 0; i < 3; i++) {
		VertexKey key = _cell_of(src[i]);
		int index;
		if (!vertex_cells.lookup(key, index)) {
			index = points.size();
			points.push_back(src[i]);
			vertex_cells.insert(key, index);
		}
		indices[i] = index;
	}

	if (indices[0] == indices[2] || indices[0] == indices[1] || indices[2] == indices[1]) {
		return;
	}

	int material_index = -1;
	if (p_material.is_valid()) {
		Map<Ref<Material>, int>::Element *E = materials.find(p_material);
		if (E) {
			material_index = E->get();
		} else {
			material_index = materials.size();
			materials.insert(p_material, material_index);
		}
	}

	Face face;
	face.from_b = p_from_b;
	face.points[0] = indices[0];
	face.points[1] = indices[1];
	face.points[2] = indices[2];
	face.uvs[0] = p_uv_a;
	face.uvs[1] = p_uv_b;
	face.uvs[2] = p_uv_c;
	face.smooth = p_smooth;
	face.invert = p_invert;
	face.material = material_index;
	faces.push_back(face);
}

namespace {

struct BVHCmpX {
	bool operator()(const CSGBrushOperation::MeshMerge::BVH *p_left, const CSGBrushOperation::MeshMerge::BVH *p_right) const {
		return p_left->center.x < p_right->center.x;
	}
};

struct BVHCmpY {
	bool operator()(const CSGBrushOperation::MeshMerge::BVH *p_left, const CSGBrushOperation::MeshMerge::BVH *p_right) const {
		return p_left->center.y < p_right->center.y;
	}
};

struct BVHCmpZ {
	bool operator()(const CSGBrushOperation::MeshMerge::BVH *p_left, const CSGBrushOperation::MeshMerge::BVH *p_right) const {
		return p_left->center.z < p_right->center.z;
	}
};

} // namespace

int CSGBrushOperation::MeshMerge::_create_bvh(BVH *p_nodes, BVH **p_list, int p_from, int p_count, int p_depth, int &r_max_depth, int &r_next_node) {
	if (p_depth > r_max_depth) {
		r_max_depth = p_depth;
	}

	if (p_count <= BVH_LEAF_FACES) {
		for (int i = 1; i < p_count; i++) {
			p_list[p_from + i - 1]->next = p_list[p_from + i]->face;
		}
		return p_list[p_from]->face;
	}

	AABB aabb = p_list[p_from]->aabb;
	for (int i = 1; i < p_count; i++) {
		aabb.merge_with(p_list[p_from + i]->aabb);
	}

	int axis = 0;
	if (aabb.size.y > aabb.size.x) {
		axis = 1;
	}
	if (aabb.size.z > aabb.size.x && aabb.size.z > aabb.size.y) {
		axis = 2;
	}

	int half = p_count / 2;
	switch (axis) {
		case 0: {
			SortArray<BVH *, BVHCmpX> sort_x;
			sort_x.nth_element(0, p_count, half, &p_list[p_from]);
		} break;
		case 1: {
			SortArray<BVH *, BVHCmpY> sort_y;
			sort_y.nth_element(0, p_count, half, &p_list[p_from]);
		} break;
		default: {
			SortArray<BVH *, BVHCmpZ> sort_z;
			sort_z.nth_element(0, p_count, half, &p_list[p_from]);
		} break;
	}

	int left = _create_bvh(p_nodes, p_list, p_from, half, p_depth + 1, r_max_depth, r_next_node);
	int right = _create_bvh(p_nodes, p_list, p_from + half, p_count - half, p_depth + 1, r_max_depth, r_next_node);

	int index = r_next_node++;
	BVH &node = p_nodes[index];
	node.face = -1;
	node.left = left;
	node.right = right;
	node.next = -1;
	node.aabb = aabb;
	node.center = aabb.position + aabb.size * 0.5;
	node.end = aabb.position + aabb.size;
	return index;
}

namespace {

// One inside-test segment and what every box test along it reuses. The box
// test does the float operations of AABB::intersects with the segment's box
// and then of AABB::intersects_segment, in that order of results, so a box
// passes here exactly when it passed those two calls.
struct CSGInsideSegment {
	Vector3 from;
	Vector3 to;
	// to - from, the divisor of the entry and exit fractions.
	Vector3 length;
	// The segment's own box as AABB(from).expand_to(to) holds it: its
	// position and position + size.
	Vector3 box_begin;
	Vector3 box_end;
	bool forward[3] = {};

	CSGInsideSegment(const Vector3 &p_from, const Vector3 &p_to) :
			from(p_from), to(p_to), length(p_to - p_from) {
		AABB box(p_from, Vector3());
		box.expand_to(p_to);
		box_begin = box.position;
		box_end = box.position + box.size;
		for (int i = 0; i < 3; i++) {
			forward[i] = p_from[i] < p_to[i];
		}
	}

	// p_end is the box's position + size, as the box tests compute it.
	bool meets(const Vector3 &p_begin, const Vector3 &p_end) const {
		// Strict, as between boxes: touching is apart.
		if (p_begin.x >= box_end.x || box_begin.x >= p_end.x || p_begin.y >= box_end.y || box_begin.y >= p_end.y || p_begin.z >= box_end.z || box_begin.z >= p_end.z) {
			return false;
		}
		// The segment's box starts at its lower end on each axis, so the
		// test above has already refused a box that ends before it (the
		// segment test's other refusal): only the upper end is left.
		real_t min = 0, max = 1;
#pragma GCC unroll 3
		for (int i = 0; i < 3; i++) {
			const real_t f = from[i];
			const real_t t = to[i];
			const real_t begin = p_begin[i];
			const real_t end = p_end[i];
			real_t cmin, cmax;
			if (forward[i]) {
				if (t < begin) {
					return false;
				}
				cmin = f < begin ? (begin - f) / length[i] : 0;
				cmax = t > end ? (end - f) / length[i] : 1;
			} else {
				if (f < begin) {
					return false;
				}
				cmin = f > end ? (end - f) / length[i] : 0;
				cmax = t < begin ? (begin - f) / length[i] : 1;
			}
			if (cmin > min) {
				min = cmin;
			}
			if (cmax < max) {
				max = cmax;
			}
			if (max < min) {
				return false;
			}
		}
		return true;
	}
};

} // namespace

int CSGBrushOperation::MeshMerge::count_intersections(const Vector3 &p_from, const Vector3 &p_to, int p_exclude) const {
	if (bvh_root < 0) {
		return 0;
	}
	const CSGInsideSegment segment(p_from, p_to);
	const BVH *nodes = bvh.ptr();
	// Every split halves the faces, so the tree is below 32 levels for any
	// face count and a walk holds at most one pending node a level.
	int pending[64];
	int pending_count = 0;
	pending[pending_count++] = bvh_root;
	int count = 0;
	while (pending_count) {
		const int index = pending[--pending_count];
		const BVH &node = nodes[index];
		if (node.face < 0) {
			if (segment.meets(node.aabb.position, node.end)) {
				pending[pending_count++] = node.right;
				pending[pending_count++] = node.left;
			}
			continue;
		}
		for (int leaf = index; leaf >= 0; leaf = nodes[leaf].next) {
			const BVH &l = nodes[leaf];
			if (l.face == p_exclude || !segment.meets(l.aabb.position, l.end)) {
				continue;
			}
			const Face &f = faces[l.face];
			Face3 face(points[f.points[0]], points[f.points[1]], points[f.points[2]]);
			if (face.intersects_segment(p_from, p_to)) {
				count++;
			}
		}
	}
	return count;
}

CSGBrushOperation::MeshMerge::Coplanar CSGBrushOperation::MeshMerge::coplanar_facing(int p_face) const {
	if (bvh_root < 0) {
		return COPLANAR_NONE;
	}
	const Face &f = faces[p_face];
	const Vector3 &p0 = points[f.points[0]];
	const Vector3 &p1 = points[f.points[1]];
	const Vector3 &p2 = points[f.points[2]];
	const Vector3 normal = csg_face_normal(p0, p1, p2);
	if (normal == Vector3()) {
		return COPLANAR_NONE;
	}
	const Vector3 center = (p0 + p1 + p2) * 0.33333334f;
	// Welding moves corners by up to the snap, so planes agree to it.
	const real_t tolerance = MAX(vertex_snap, CMP_EPSILON_CSG);
	const Vector3 grow(tolerance, tolerance, tolerance);
	const Vector3 from = center - grow;
	const Vector3 to = center + grow;

	const BVH *nodes = bvh.ptr();
	int pending[64];
	int pending_count = 0;
	pending[pending_count++] = bvh_root;
	while (pending_count) {
		const int index = pending[--pending_count];
		const BVH &node = nodes[index];
		const bool near = from.x <= node.end.x && to.x >= node.aabb.position.x && from.y <= node.end.y && to.y >= node.aabb.position.y && from.z <= node.end.z && to.z >= node.aabb.position.z;
		if (node.face < 0) {
			if (near) {
				pending[pending_count++] = node.right;
				pending[pending_count++] = node.left;
			}
			continue;
		}
		for (int leaf = index; leaf >= 0; leaf = nodes[leaf].next) {
			const BVH &l = nodes[leaf];
			if (from.x > l.end.x || to.x < l.aabb.position.x || from.y > l.end.y || to.y < l.aabb.position.y || from.z > l.end.z || to.z < l.aabb.position.z) {
				continue;
			}
			const Face &g = faces[l.face];
			if (g.from_b == f.from_b) {
				continue;
			}
			const Vector3 q[3] = { points[g.points[0]], points[g.points[1]], points[g.points[2]] };
			const Vector3 other = csg_face_normal(q[0], q[1], q[2]);
			const real_t facing = normal.dot(other);
			if (Math::abs(facing) < 0.999f || Math::abs(other.dot(center - q[0])) > tolerance) {
				continue;
			}
			// The centre within the triangle (on a side counts: the pieces
			// of two faces cut along each other meet there).
			int over = 0, under = 0;
			for (int k = 0; k < 3; k++) {
				const Vector3 side = q[(k + 1) % 3] - q[k];
				const real_t length = side.length();
				if (length == 0) {
					continue;
				}
				const real_t dist = other.dot(side.cross(center - q[k])) / length;
				over += dist > CMP_EPSILON_CSG;
				under += dist < -CMP_EPSILON_CSG;
			}
			if (over == 0 || under == 0) {
				return facing > 0 ? COPLANAR_SAME : COPLANAR_OPPOSITE;
			}
		}
	}
	return COPLANAR_NONE;
}

// One inside ray a face: from its centre along its outward normal, past the
// merge's bounds. A face lying on a face of the other brush is marked
// coplanar instead.
struct CSGBrushOperation::MeshMerge::InsideRays {
	const MeshMerge *merge = nullptr;
	AABB intersection;
	float ray_length = 0;
	uint8_t *inside = nullptr;
	uint8_t *coplanar = nullptr;

	void cast(uint32_t p_face, int);
};

void CSGBrushOperation::MeshMerge::mark_inside_faces(const Parallel *p_parallel) {
	bvh.clear();
	bvh_root = -1;
	if (points.size() == 0 || faces.size() == 0) {
		return;
	}

	AABB bounds(points[0], Vector3());
	for (int i = 1; i < points.size(); i++) {
		bounds.expand_to(points[i]);
	}
	float ray_length = bounds.size.length() * 1.2;

	int face_count = faces.size();
	FAIL_IF(bvh.resize(face_count * 3) != OK);
	BVH *nodes = bvh.ptrw();

	AABB box_a, box_b;
	bool have_a = false, have_b = false;
	for (int i = 0; i < face_count; i++) {
		const Face &f = faces[i];
		BVH &leaf = nodes[i];
		leaf = BVH();
		leaf.face = i;
		leaf.aabb = AABB(points[f.points[0]], Vector3());
		leaf.aabb.expand_to(points[f.points[1]]);
		leaf.aabb.expand_to(points[f.points[2]]);
		leaf.center = leaf.aabb.position + leaf.aabb.size * 0.5;
		leaf.end = leaf.aabb.position + leaf.aabb.size;
		if (f.from_b) {
			if (have_b) {
				box_b.merge_with(leaf.aabb);
			} else {
				box_b = leaf.aabb;
				have_b = true;
			}
		} else {
			if (have_a) {
				box_a.merge_with(leaf.aabb);
			} else {
				box_a = leaf.aabb;
				have_a = true;
			}
		}
	}

	AABB intersection = box_a.intersection(box_b);
	real_t grow = intersection.get_longest_axis_size() * 0.01;
	intersection.position -= Vector3(grow, grow, grow);
	intersection.size += Vector3(grow, grow, grow) * 2;
	if (intersection.size == Vector3()) {
		return;
	}

	Vector<BVH *> list;
	FAIL_IF(list.resize(face_count) != OK);
	BVH **lp = list.ptrw();
	for (int i = 0; i < face_count; i++) {
		lp[i] = &nodes[i];
	}
	int max_depth = 0;
	int next_node = face_count;
	bvh_root = _create_bvh(nodes, lp, 0, face_count, 1, max_depth, next_node);

	// Each ray reads only the tree and the faces; its answer goes to its own
	// slot and is copied in after all rays are cast.
	Vector<uint8_t> inside;
	FAIL_IF(inside.resize(face_count) != OK);
	Vector<uint8_t> coplanar;
	FAIL_IF(coplanar.resize(face_count) != OK);
	InsideRays rays;
	rays.merge = this;
	rays.intersection = intersection;
	rays.ray_length = ray_length;
	rays.inside = inside.ptrw();
	rays.coplanar = coplanar.ptrw();
	const Parallel serial;
	const Parallel &parallel = p_parallel ? *p_parallel : serial;
	csg_for_each(parallel, face_count, parallel.min_rays, face_count, &rays, &InsideRays::cast);

	Face *fw = faces.ptrw();
	for (int i = 0; i < face_count; i++) {
		if (inside[i]) {
			fw[i].inside = true;
		}
		fw[i].coplanar = Coplanar(coplanar[i]);
	}
}

void CSGBrushOperation::MeshMerge::InsideRays::cast(uint32_t p_face, int) {
	const int i = int(p_face);
	inside[i] = 0;
	coplanar[i] = COPLANAR_NONE;
	if (!merge->bvh[i].aabb.intersects(intersection)) {
		return;
	}
	coplanar[i] = merge->coplanar_facing(i);
	if (coplanar[i] != COPLANAR_NONE) {
		return;
	}
	const Face &f = merge->faces[i];
	const Vector3 &p0 = merge->points[f.points[0]];
	const Vector3 &p1 = merge->points[f.points[1]];
	const Vector3 &p2 = merge->points[f.points[2]];
	Vector3 center = (p0 + p1 + p2) * 0.33333334f;
	Vector3 n = (p0 - p2).cross(p0 - p1);
	real_t len = n.length();
	n = len == 0 ? Vector3() : n * (ray_length / len);
	Vector3 end = center + n + Vector3(0.0001234, 0.000512, 0.00013423);
	if (merge->count_intersections(center, end, i) & 1) {
		inside[i] = 1;
	}
}

// ---------------------------------------------------------------------------
// Face clipping

void CSGBrushOperation::BuildPoly::create(const CSGBrush *p_brush, int p_face, MeshMerge &p_mesh_merge, bool p_for_b) {
	const CSGBrush::Face &face = p_brush->faces[p_face];
	const Vector3 &p0 = face.vertices[0];
	const Vector3 &p1 = face.vertices[1];
	const Vector3 &p2 = face.vertices[2];

	Vector3 normal = csg_face_normal(p0, p1, p2);
	plane = Plane(normal, normal.dot(p0));

	Vector3 x = p1 - p2;
	x = x.length() == 0 ? Vector3() : x.normalized();
	Vector3 y = x.cross(normal);
	y = y.length() == 0 ? Vector3() : y.normalized();
	poly_to_world = Transform();
	poly_to_world.basis.set_axis(0, x);
	poly_to_world.basis.set_axis(1, y);
	poly_to_world.basis.set_axis(2, normal);
	poly_to_world.origin = p0;
	world_to_poly = poly_to_world.affine_inverse();

	face_index = p_face;
	points.clear();
	edges.clear();
	for (int i = 0; i < 3; i++) {
		Point point;
		Vector3 local = world_to_poly.xform(face.vertices[i]);
		point.point = Vector2(local.x, local.y);
		point.uv = face.uvs[i];
		points.push_back(point);

		Edge edge;
		edge.on_outline = true;
		edge.points[0] = i;
		edge.points[1] = (i + 1) % 3;
		edges.push_back(edge);
	}

	smooth = face.smooth;
	invert = face.invert;
	material = face.material == -1 ? Ref<Material>() : p_brush->materials[face.material];
	outline_edge_count = 3;
}

void CSGBrushOperation::BuildPoly::clip(const CSGBrush *p_brush, int p_face, MeshMerge &p_mesh_merge, bool p_for_b) {
	const CSGBrush::Face &face = p_brush->faces[p_face];
	const Vector3 &n = plane.normal;
	const real_t d = plane.d;

	Vector2 segment[3];
	int segment_count = 0;
	for (int i = 0; i < 3; i++) {
		const Vector3 &p = face.vertices[i];
		real_t dist = n.dot(p) - d;
		Vector3 found;
		if (Math::abs(dist) <= CMP_EPSILON_CSG) {
			found = p - n * dist;
		} else {
			const Vector3 &q = face.vertices[(i + 1) % 3];
			if (Math::abs(n.dot(q) - d) <= CMP_EPSILON_CSG) {
				continue; // q is found as a corner on the plane.
			}
			if ((n.dot(p) > d) == (n.dot(q) > d)) {
				continue;
			}
			if (!plane.intersects_segment(p, q, &found)) {
				continue;
			}
		}
		Vector3 local = world_to_poly.xform(found);
		segment[segment_count++] = Vector2(local.x, local.y);
	}

	if (segment_count < 2) {
		return;
	}
	if (segment[0].distance_to(segment[1]) < CMP_EPSILON_CSG) {
		return;
	}
	_clip_segment(p_brush, p_face, segment, p_mesh_merge, p_for_b);
}

void CSGBrushOperation::BuildPoly::clip_coplanar(const CSGBrush *p_brush, const int *p_faces, int p_count, MeshMerge &p_mesh_merge, bool p_for_b) {
	for (int f = 0; f < p_count; f++) {
		_clip_coplanar_face(p_brush, p_faces, p_count, f, p_mesh_merge, p_for_b);
	}
}

void CSGBrushOperation::BuildPoly::_clip_coplanar_face(const CSGBrush *p_brush, const int *p_faces, int p_count, int p_index, MeshMerge &p_mesh_merge, bool p_for_b) {
	const int p_face = p_faces[p_index];
	const CSGBrush::Face &face = p_brush->faces[p_face];
	const Vector2 corners[3] = { points[0].point, points[1].point, points[2].point };
	const real_t area = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
	if (area == 0) {
		return;
	}
	const real_t turn = area > 0 ? 1 : -1;
	for (int i = 0; i < 3; i++) {
		const Vector3 &q0 = face.vertices[i];
		const Vector3 &q1 = face.vertices[(i + 1) % 3];
		// A side two of the faces share is no border of the surface they
		// cover together; a cut along it would only split this face into
		// more pieces classed alike.
		bool shared = false;
		for (int g = 0; g < p_count && !shared; g++) {
			if (g == p_index) {
				continue;
			}
			const Vector3 *v = p_brush->faces[p_faces[g]].vertices;
			int ends = 0;
			for (int k = 0; k < 3; k++) {
				ends += v[k].distance_to(q0) < CMP_EPSILON_CSG || v[k].distance_to(q1) < CMP_EPSILON_CSG;
			}
			shared = ends >= 2;
		}
		if (shared) {
			continue;
		}
		const Vector3 from = world_to_poly.xform(q0);
		const Vector3 to = world_to_poly.xform(q1);
		const Vector2 s0(from.x, from.y);
		const Vector2 s1(to.x, to.y);
		// The part of the side within this triangle.
		real_t t0 = 0, t1 = 1;
		bool outside = false;
		for (int k = 0; k < 3 && !outside; k++) {
			const Vector2 edge = corners[(k + 1) % 3] - corners[k];
			const real_t length = edge.length();
			if (length == 0) {
				continue;
			}
			const real_t d0 = turn * edge.cross(s0 - corners[k]) / length;
			const real_t d1 = turn * edge.cross(s1 - corners[k]) / length;
			if (d0 < -CMP_EPSILON_CSG && d1 < -CMP_EPSILON_CSG) {
				outside = true;
			} else if (d0 < -CMP_EPSILON_CSG) {
				t0 = MAX(t0, d0 / (d0 - d1));
			} else if (d1 < -CMP_EPSILON_CSG) {
				t1 = MIN(t1, d0 / (d0 - d1));
			}
		}
		if (outside || t0 >= t1) {
			continue;
		}
		Vector2 segment[2] = { s0 + (s1 - s0) * t0, s0 + (s1 - s0) * t1 };
		if (segment[0].distance_to(segment[1]) < CMP_EPSILON_CSG) {
			continue;
		}
		// Along this face's own outline there is nothing to cut.
		bool on_outline = false;
		for (int k = 0; k < 3 && !on_outline; k++) {
			const Vector2 edge = corners[(k + 1) % 3] - corners[k];
			const real_t length = edge.length();
			on_outline = length > 0 && Math::abs(edge.cross(segment[0] - corners[k])) / length < CMP_EPSILON_CSG && Math::abs(edge.cross(segment[1] - corners[k])) / length < CMP_EPSILON_CSG;
		}
		if (on_outline) {
			continue;
		}
		_clip_segment(p_brush, p_face, segment, p_mesh_merge, p_for_b);
	}
}

namespace {

Vector2 csg_closest_on_segment(const Vector2 &p_point, const Vector2 &p_a, const Vector2 &p_b) {
	Vector2 ab = p_b - p_a;
	real_t len = ab.length();
	if (len < 1e-10) {
		return p_a;
	}
	Vector2 dir = ab / len;
	real_t t = (p_point - p_a).dot(dir);
	if (t <= 0) {
		return p_a;
	}
	if (t >= len) {
		return p_b;
	}
	return p_a + dir * t;
}

} // namespace

void CSGBrushOperation::BuildPoly::_clip_segment(const CSGBrush *p_brush, int p_face, const Vector2 *p_segment, MeshMerge &p_mesh_merge, bool p_for_b) {
	int ends[2] = { -1, -1 };
	Vector<int> inserted;

	// 1. Weld the ends to points already there.
	for (int k = 0; k < points.size(); k++) {
		const Vector2 &p = points[k].point;
		if (p_segment[0].distance_to(p) < CMP_EPSILON_CSG) {
			ends[0] = k;
			inserted.push_back(k);
		} else if (p_segment[1].distance_to(p) < CMP_EPSILON_CSG) {
			ends[1] = k;
			inserted.push_back(k);
		}
	}

	// 2. Both ends known: at most one new cut edge.
	if (ends[0] != -1 && ends[1] != -1) {
		if (ends[0] == ends[1]) {
			return;
		}
		for (int i = 0; i < edges.size(); i++) {
			const Edge &e = edges[i];
			if ((e.points[0] == ends[0] && e.points[1] == ends[1]) || (e.points[0] == ends[1] && e.points[1] == ends[0])) {
				return;
			}
		}
		Edge edge;
		edge.points[0] = ends[0];
		edge.points[1] = ends[1];
		edges.push_back(edge);
		return;
	}

	// 3. Split the outline where the segment reaches it. Each split adds
	// one edge and the walk steps past both halves, so it ends.
	int i = 0;
	while (i < outline_edge_count) {
		int a = edges[i].points[0];
		int b = edges[i].points[1];
		if (a == ends[0] || a == ends[1] || b == ends[0] || b == ends[1]) {
			i++;
			continue;
		}
		const Vector2 pa = points[a].point;
		const Vector2 pb = points[b].point;

		Vector2 crossing;
		int end_on_edge = -1;
		for (int j = 0; j < 2; j++) {
			Vector2 closest = csg_closest_on_segment(p_segment[j], pa, pb);
			if (closest.distance_to(p_segment[j]) < CMP_EPSILON_CSG) {
				crossing = closest;
				end_on_edge = j;
			}
		}
		if (end_on_edge == -1 && !Geometry::segment_intersects_segment_2d(p_segment[0], p_segment[1], pa, pb, &crossing)) {
			i++;
			continue;
		}

		Point point;
		point.point = crossing;
		real_t len = pa.distance_to(pb);
		if (len < CMP_EPSILON_CSG) {
			point.uv = points[a].uv;
		} else {
			point.uv = points[a].uv + (points[b].uv - points[a].uv) * (crossing.distance_to(pa) / len);
		}
		int k = points.size();
		points.push_back(point);

		Edge first;
		first.on_outline = edges[i].on_outline;
		first.points[0] = a;
		first.points[1] = k;
		edges.insert(i, first);
		edges.ptrw()[i + 1].points[0] = k;
		outline_edge_count++;

		if (end_on_edge != -1) {
			ends[end_on_edge] = k;
		}
		inserted.push_back(k);
		i += 2;
	}

	// 4. Two points on the outline: the cut runs between them.
	if (inserted.size() >= 2) {
		Edge edge;
		edge.points[0] = inserted[0];
		edge.points[1] = inserted[1];
		edges.push_back(edge);
		return;
	}

	// 5. Ends inside the triangle become points of their own.
	const Vector2 c0 = points[0].point;
	const Vector2 c1 = points[1].point;
	const Vector2 c2 = points[2].point;
	for (int j = 0; j < 2; j++) {
		if (ends[j] != -1) {
			continue;
		}
		const Vector2 s = p_segment[j];
		Vector2 a = c0 - s;
		Vector2 b = c1 - s;
		Vector2 c = c2 - s;
		bool cr1 = a.cross(b) > 0;
		bool cr2 = b.cross(c) > 0;
		bool cr3 = c.cross(a) > 0;
		if (!(cr1 == cr2 && cr2 == cr3)) {
			continue;
		}

		Point point;
		point.point = s;
		if (s.distance_squared_to(c0) < 1e-10) {
			point.uv = points[0].uv;
		} else if (s.distance_squared_to(c1) < 1e-10) {
			point.uv = points[1].uv;
		} else if (s.distance_squared_to(c2) < 1e-10) {
			point.uv = points[2].uv;
		} else {
			Vector2 e0 = c1 - c0;
			Vector2 e1 = c2 - c0;
			Vector2 e2 = s - c0;
			real_t d00 = e0.dot(e0);
			real_t d01 = e0.dot(e1);
			real_t d11 = e1.dot(e1);
			real_t d20 = e2.dot(e0);
			real_t d21 = e2.dot(e1);
			real_t den = d00 * d11 - d01 * d01;
			if (den == 0) {
				point.uv = points[0].uv;
			} else {
				real_t v = (d11 * d20 - d01 * d21) / den;
				real_t w = (d00 * d21 - d01 * d20) / den;
				real_t u = 1 - v - w;
				point.uv = points[0].uv * u + points[1].uv * v + points[2].uv * w;
			}
		}
		inserted.push_back(points.size());
		points.push_back(point);
	}

	// 6.
	if (inserted.size() >= 2) {
		Edge edge;
		edge.points[0] = inserted[0];
		edge.points[1] = inserted[1];
		edges.push_back(edge);
	}
}

// ---------------------------------------------------------------------------
// Re-triangulation

namespace {

// The frame of a walk that arrived at p_to from p_from: x along the step,
// y to its left. False when the step has no length.
bool csg_turn_frame(const Vector2 &p_from, const Vector2 &p_to, Vector2 &r_x, Vector2 &r_y) {
	Vector2 d = p_to - p_from;
	real_t len = d.length();
	if (len == 0) {
		return false;
	}
	r_x = d / len;
	r_y = Vector2(-r_x.y, r_x.x);
	return true;
}

// Going straight on is 0, a left turn negative, a right turn positive.
float csg_turn_key(const Vector2 &p_origin, const Vector2 &p_x, const Vector2 &p_y, const Vector2 &p_point) {
	Vector2 rel = p_point - p_origin;
	return -Math::atan2(rel.dot(p_y), rel.dot(p_x));
}

int csg_other_end(const CSGBrushOperation::BuildPoly::Edge &p_edge, int p_point) {
	return p_edge.points[0] == p_point ? p_edge.points[1] : p_edge.points[0];
}

} // namespace

void CSGBrushOperation::VertexEdges::build(const BuildPoly &p_poly) {
	const int point_count = p_poly.points.size();
	const int edge_count = p_poly.edges.size();
	const BuildPoly::Edge *e = p_poly.edges.ptr();
	FAIL_IF(start.resize(point_count + 1) != OK);
	int *s = start.ptrw();
	for (int i = 0; i <= point_count; i++) {
		s[i] = 0;
	}
	for (int i = 0; i < edge_count; i++) {
		s[e[i].points[0] + 1]++;
		s[e[i].points[1] + 1]++;
	}
	for (int i = 0; i < point_count; i++) {
		s[i + 1] += s[i];
	}
	FAIL_IF(edges.resize(edge_count * 2) != OK);
	int *w = edges.ptrw();
	// Filled in edge order through a moving copy of each point's start.
	Vector<int> next;
	FAIL_IF(next.resize(point_count) != OK);
	int *n = next.ptrw();
	for (int i = 0; i < point_count; i++) {
		n[i] = s[i];
	}
	for (int i = 0; i < edge_count; i++) {
		w[n[e[i].points[0]]++] = i;
		w[n[e[i].points[1]]++] = i;
	}
}

void CSGBrushOperation::_add_poly_points(const BuildPoly &p_poly, int p_edge, int p_from_point, int p_to_point, const VertexEdges &p_vertex_edges, Vector<bool> &r_processed, Vector<PolyPoints> &r_polys) const {
	// First in, first out; a read position instead of removals.
	Vector<EdgeSort> queue;
	int queue_pos = 0;
	EdgeSort first;
	first.edge = p_edge;
	first.from_point = p_from_point;
	first.to_point = p_to_point;
	queue.push_back(first);

	// Sized to the most edges a point has seen and never emptied: a vector
	// cleared or shrunk gives its block back, and the walk needs one a step.
	Vector<EdgeSort> candidates;
	while (queue_pos < queue.size()) {
		EdgeSort e = queue[queue_pos++];
		if (r_processed[e.edge]) {
			continue;
		}

		PolyPoints region;
		region.points.push_back(e.from_point);
		r_processed.set(e.edge, true);
		int prev = e.from_point;
		int current = e.to_point;
		int current_edge = e.edge;
		int limit = p_poly.points.size() * 4;

		while (current != e.from_point && limit > 0) {
			Vector2 fx, fy;
			const Vector2 origin = p_poly.points[current].point;
			if (!csg_turn_frame(p_poly.points[prev].point, origin, fx, fy)) {
				break;
			}

			const int *around = p_vertex_edges.of(current);
			const int around_count = p_vertex_edges.count(current);
			if (candidates.size() < around_count) {
				FAIL_IF(candidates.resize(around_count) != OK);
			}
			EdgeSort *candidate = candidates.ptrw();
			int candidate_count = 0;
			for (int i = 0; i < around_count; i++) {
				int other = csg_other_end(p_poly.edges[around[i]], current);
				if (other == prev) {
					continue;
				}
				EdgeSort &c = candidate[candidate_count++];
				c.edge = around[i];
				c.from_point = current;
				c.to_point = other;
				c.angle = csg_turn_key(origin, fx, fy, p_poly.points[other].point);
			}

			int next_point = prev;
			int next_edge = current_edge;
			if (candidate_count) {
				SortArray<EdgeSort> sorter;
				sorter.sort(candidate, candidate_count);
				next_point = candidate[0].to_point;
				next_edge = candidate[0].edge;
				for (int i = 1; i < candidate_count; i++) {
					if (!r_processed[candidate[i].edge]) {
						queue.push_back(candidate[i]);
					}
				}
			}

			region.points.push_back(current);
			prev = current;
			current = next_point;
			current_edge = next_edge;
			r_processed.set(current_edge, true);
			limit--;
		}

		if (region.points.size() > 2) {
			r_polys.push_back(region);
		}
	}
}

void CSGBrushOperation::_add_poly_outline(const BuildPoly &p_poly, int p_from_point, int p_to_point, const VertexEdges &p_vertex_edges, Vector<int> &r_outline) const {
	r_outline.push_back(p_from_point);
	int prev = p_from_point;
	int current = p_to_point;
	int limit = p_poly.points.size() * 4;
	if (p_from_point == p_to_point || limit == 0) {
		return;
	}

	while (true) {
		Vector2 fx, fy;
		const Vector2 origin = p_poly.points[current].point;
		if (!csg_turn_frame(p_poly.points[prev].point, origin, fx, fy)) {
			return;
		}

		int choice = prev;
		float best = 0;
		bool found = false;
		const int *around = p_vertex_edges.of(current);
		const int around_count = p_vertex_edges.count(current);
		for (int i = 0; i < around_count; i++) {
			int other = csg_other_end(p_poly.edges[around[i]], current);
			if (other == prev) {
				continue;
			}
			float key = csg_turn_key(origin, fx, fy, p_poly.points[other].point);
			if (!found || key > best) {
				best = key;
				choice = other;
				found = true;
			}
		}

		r_outline.push_back(current);
		if (choice == p_from_point) {
			return;
		}
		limit--;
		if (limit == 0) {
			return;
		}
		prev = current;
		current = choice;
	}
}

namespace {

bool csg_crosses_loop(const Vector2 &p_from, const Vector2 &p_to, const CSGBrushOperation::BuildPoly &p_poly, const Vector<int> &p_loop, int p_skip) {
	int n = p_loop.size();
	for (int m = 0; m < n; m++) {
		int next = (m + 1) % n;
		// The two edges that end at the bridge's own point.
		if (p_skip >= 0 && (m == p_skip || next == p_skip)) {
			continue;
		}
		if (Geometry::segment_intersects_segment_2d(p_from, p_to, p_poly.points[p_loop[m]].point, p_poly.points[p_loop[next]].point, nullptr)) {
			return true;
		}
	}
	return false;
}

real_t csg_loop_area(const CSGBrushOperation::BuildPoly &p_poly, const Vector<int> &p_loop) {
	real_t area = 0;
	for (int i = 0; i < p_loop.size(); i++) {
		const Vector2 &a = p_poly.points[p_loop[i]].point;
		const Vector2 &b = p_poly.points[p_loop[(i + 1) % p_loop.size()]].point;
		area += a.cross(b);
	}
	return area / 2;
}

} // namespace

void CSGBrushOperation::_merge_poly(MeshMerge &p_mesh_merge, int p_face_idx, const BuildPoly &p_poly, bool p_from_b) {
	Vector<PolyTriangle> triangles;
	_triangulate_poly(p_poly, triangles);
	for (int i = 0; i < triangles.size(); i++) {
		const PolyTriangle &t = triangles[i];
		p_mesh_merge.add_face(t.corners[0], t.corners[1], t.corners[2], t.uvs[0], t.uvs[1], t.uvs[2], p_poly.smooth, p_poly.invert, p_poly.material, p_from_b);
	}
}

void CSGBrushOperation::_triangulate_poly(const BuildPoly &p_poly, Vector<PolyTriangle> &r_triangles) const {
	r_triangles.clear();
	VertexEdges vertex_edges;
	vertex_edges.build(p_poly);

	Vector<bool> processed;
	FAIL_IF(processed.resize(p_poly.edges.size()) != OK);
	for (int i = 0; i < processed.size(); i++) {
		processed.set(i, false);
	}

	Vector<PolyPoints> polys;
	for (int i = 0; i < p_poly.edges.size(); i++) {
		if (processed[i]) {
			continue;
		}
		const BuildPoly::Edge &edge = p_poly.edges[i];

		if (i > 0) {
			// A loop met after the regions around it is a hole of the first
			// region whose outline a ray from it crosses an odd number of times.
			const Vector2 ref = p_poly.points[edge.points[0]].point;
			for (int j = 0; j < polys.size(); j++) {
				const Vector<int> &outline = polys[j].points;
				Vector2 far(-1e20, -1e20);
				for (int k = 0; k < outline.size(); k++) {
					const Vector2 &p = p_poly.points[outline[k]].point;
					far.x = MAX(far.x, p.x);
					far.y = MAX(far.y, p.y);
				}
				far += Vector2(0.12341234, 0.4123412);

				int crossings = 0;
				for (int k = 0; k < outline.size(); k++) {
					const Vector2 &a = p_poly.points[outline[k]].point;
					const Vector2 &b = p_poly.points[outline[(k + 1) % outline.size()]].point;
					if (Geometry::segment_intersects_segment_2d(ref, far, a, b, nullptr)) {
						crossings++;
					}
				}
				if (crossings & 1) {
					Vector<int> hole;
					_add_poly_outline(p_poly, edge.points[0], edge.points[1], vertex_edges, hole);
					if (hole.size() > 1) {
						polys.ptrw()[j].holes.push_back(hole);
					}
					break;
				}
			}
		}

		_add_poly_points(p_poly, i, edge.points[0], edge.points[1], vertex_edges, processed, polys);
	}

	// Join each hole to its region's outline by a bridge that crosses no
	// other edge, so the region becomes one simple outline.
	for (int i = 0; i < polys.size(); i++) {
		PolyPoints &region = polys.ptrw()[i];
		// A bridged hole must run against its outline, or the joined
		// outline overlaps itself; the walk gives it the direction of
		// whichever of its edges came first.
		real_t outline_area = csg_loop_area(p_poly, region.points);
		for (int j = 0; j < region.holes.size(); j++) {
			if ((csg_loop_area(p_poly, region.holes[j]) > 0) == (outline_area > 0)) {
				region.holes.ptrw()[j].invert();
			}
		}
		while (region.holes.size()) {
			bool added_hole = false;
			// The hole is removed once bridged: test added_hole before it.
			for (int j = 0; !added_hole && j < region.holes.size(); j++) {
				const Vector<int> &hole = region.holes[j];
				for (int k = 0; !added_hole && k < hole.size(); k++) {
					const Vector2 from = p_poly.points[hole[k]].point;
					for (int l = 0; l < region.points.size(); l++) {
						const Vector2 to = p_poly.points[region.points[l]].point;
						if (csg_crosses_loop(from, to, p_poly, region.points, l)) {
							continue;
						}
						bool crosses_hole = false;
						for (int m = 0; m < region.holes.size() && !crosses_hole; m++) {
							crosses_hole = csg_crosses_loop(from, to, p_poly, region.holes[m], m == j ? k : -1);
						}
						if (crosses_hole) {
							continue;
						}

						Vector<int> outline;
						for (int n = 0; n <= l; n++) {
							outline.push_back(region.points[n]);
						}
						for (int n = 0; n <= hole.size(); n++) {
							outline.push_back(hole[(k + n) % hole.size()]);
						}
						for (int n = l; n < region.points.size(); n++) {
							outline.push_back(region.points[n]);
						}
						region.points = outline;
						region.holes.remove(j);
						added_hole = true;
						break;
					}
				}
			}
			BREAK_IF(!added_hole);
		}
	}

	int written = 0;
	for (int i = 0; i < polys.size(); i++) {
		const PolyPoints &region = polys[i];
		Vector<Vector2> outline;
		FAIL_IF(outline.resize(region.points.size()) != OK);
		for (int j = 0; j < region.points.size(); j++) {
			outline.set(j, p_poly.points[region.points[j]].point);
		}
		Vector<int> triangles = Geometry::triangulate_polygon(outline);
		// Room for the region's triangles at once; slivers are given back below.
		FAIL_IF(r_triangles.resize(written + triangles.size() / 3) != OK);
		PolyTriangle *out = r_triangles.ptrw();
		for (int j = 0; j + 2 < triangles.size(); j += 3) {
			const BuildPoly::Point &a = p_poly.points[region.points[triangles[j]]];
			const BuildPoly::Point &b = p_poly.points[region.points[triangles[j + 1]]];
			const BuildPoly::Point &c = p_poly.points[region.points[triangles[j + 2]]];
			if (Math::abs((b.point - a.point).cross(c.point - a.point)) < CMP_EPSILON_CSG) {
				continue; // A sliver.
			}
			PolyTriangle &t = out[written++];
			t.corners[0] = p_poly.poly_to_world.xform(Vector3(a.point.x, a.point.y, 0));
			t.corners[1] = p_poly.poly_to_world.xform(Vector3(b.point.x, b.point.y, 0));
			t.corners[2] = p_poly.poly_to_world.xform(Vector3(c.point.x, c.point.y, 0));
			t.uvs[0] = a.uv;
			t.uvs[1] = b.uv;
			t.uvs[2] = c.uv;
		}
	}
	r_triangles.resize_shrink(written);
}

// ---------------------------------------------------------------------------
// Boolean operation

bool CSGBrushOperation::_faces_cross(const CSGBrush::Face &p_a, const CSGBrush::Face &p_b, float p_snap) {
	const Vector3 *va = p_a.vertices;
	const Vector3 *vb = p_b.vertices;

	for (const Vector3 *v : { va, vb }) {
		if (v[0].distance_to(v[1]) < CMP_EPSILON_CSG || v[0].distance_to(v[2]) < CMP_EPSILON_CSG || v[1].distance_to(v[2]) < CMP_EPSILON_CSG) {
			return false;
		}
	}

	// Faces sharing an edge, or the same triangle, are not cut.
	int shared = 0;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (va[i].distance_to(vb[j]) < p_snap) {
				shared++;
				break;
			}
		}
	}
	if (shared > 1) {
		return false;
	}

	// Each face must have corners on both sides of the other's plane.
	const Vector3 *planes_of[2] = { va, vb };
	const Vector3 *corners_of[2] = { vb, va };
	for (int p = 0; p < 2; p++) {
		const Vector3 *v = planes_of[p];
		Vector3 normal = (v[0] - v[2]).cross(v[0] - v[1]);
		if (normal.length() == 0) {
			return false;
		}
		normal.normalize();
		real_t d = normal.dot(v[0]);
		bool over = false, under = false;
		for (int i = 0; i < 3; i++) {
			real_t dist = normal.dot(corners_of[p][i]) - d;
			if (Math::abs(dist) <= CMP_EPSILON_CSG) {
				continue;
			}
			if (dist > 0) {
				over = true;
			} else {
				under = true;
			}
		}
		if (!over || !under) {
			return false;
		}
	}

	// Separating axes from the pairs of sides.
	for (int i = 0; i < 3; i++) {
		Vector3 dir_a = va[i] - va[(i + 1) % 3];
		dir_a = dir_a.length() == 0 ? Vector3() : dir_a.normalized();
		for (int j = 0; j < 3; j++) {
			Vector3 dir_b = vb[j] - vb[(j + 1) % 3];
			dir_b = dir_b.length() == 0 ? Vector3() : dir_b.normalized();
			Vector3 axis = dir_a.cross(dir_b);
			if (axis.x == 0 && axis.y == 0 && axis.z == 0) {
				continue;
			}
			axis.normalize();
			real_t min_a = 1e20, max_a = -1e20, min_b = 1e20, max_b = -1e20;
			for (int k = 0; k < 3; k++) {
				real_t da = axis.dot(va[k]);
				real_t db = axis.dot(vb[k]);
				min_a = MIN(min_a, da);
				max_a = MAX(max_a, da);
				min_b = MIN(min_b, db);
				max_b = MAX(max_b, db);
			}
			if (min_b - max_a > CMP_EPSILON_CSG || max_b - min_a < -CMP_EPSILON_CSG) {
				return false;
			}
		}
	}

	return true;
}

bool CSGBrushOperation::_faces_overlap_coplanar(const CSGBrush::Face &p_a, const CSGBrush::Face &p_b, float p_snap) {
	const Vector3 *va = p_a.vertices;
	const Vector3 *vb = p_b.vertices;
	const Vector3 na = csg_face_normal(va[0], va[1], va[2]);
	const Vector3 nb = csg_face_normal(vb[0], vb[1], vb[2]);
	if (na == Vector3() || nb == Vector3() || Math::abs(na.dot(nb)) < 0.999f) {
		return false;
	}
	const real_t tolerance = MAX(p_snap, CMP_EPSILON_CSG);
	int shared = 0;
	for (int i = 0; i < 3; i++) {
		if (Math::abs(na.dot(vb[i] - va[0])) > tolerance || Math::abs(nb.dot(va[i] - vb[0])) > tolerance) {
			return false;
		}
		for (int j = 0; j < 3; j++) {
			if (va[i].distance_to(vb[j]) < p_snap) {
				shared++;
				break;
			}
		}
	}
	if (shared == 3) {
		return false; // The same triangle: nothing to cut.
	}

	// Separating sides in A's plane; faces that only touch do not overlap.
	Vector3 u = va[1] - va[0];
	if (u.length() == 0) {
		return false;
	}
	u.normalize();
	const Vector3 v = na.cross(u);
	Vector2 a[3], b[3];
	for (int i = 0; i < 3; i++) {
		a[i] = Vector2(u.dot(va[i] - va[0]), v.dot(va[i] - va[0]));
		b[i] = Vector2(u.dot(vb[i] - va[0]), v.dot(vb[i] - va[0]));
	}
	for (int s = 0; s < 2; s++) {
		const Vector2 *t = s ? b : a;
		for (int i = 0; i < 3; i++) {
			Vector2 axis = t[(i + 1) % 3] - t[i];
			if (axis.length() == 0) {
				return false;
			}
			axis = Vector2(-axis.y, axis.x).normalized();
			real_t min_a = 1e20, max_a = -1e20, min_b = 1e20, max_b = -1e20;
			for (int k = 0; k < 3; k++) {
				min_a = MIN(min_a, axis.dot(a[k]));
				max_a = MAX(max_a, axis.dot(a[k]));
				min_b = MIN(min_b, axis.dot(b[k]));
				max_b = MAX(max_b, axis.dot(b[k]));
			}
			if (MIN(max_a, max_b) - MAX(min_a, min_b) <= CMP_EPSILON_CSG) {
				return false;
			}
		}
	}
	return true;
}

namespace {

// The pair search, a face of A at a time: the faces of B that cut it, in
// B's order; a face of B in the same plane is entered as -1 - its index.
struct CSGCrossingRows {
	const CSGBrush *a = nullptr;
	const CSGBrush *b = nullptr;
	float snap = 0;
	Vector<int> *rows = nullptr;

	void search(uint32_t p_face, int) {
		const CSGBrush::Face &fa = a->faces[int(p_face)];
		const CSGBrush::Face *fb = b->faces.ptr();
		const int count = b->faces.size();
		Vector<int> &row = rows[p_face];
		for (int j = 0; j < count; j++) {
			if (!fa.aabb.intersects(fb[j].aabb)) {
				continue;
			}
			if (CSGBrushOperation::_faces_cross(fa, fb[j], snap)) {
				row.push_back(j);
			} else if (CSGBrushOperation::_faces_overlap_coplanar(fa, fb[j], snap)) {
				row.push_back(-1 - j);
			}
		}
	}
};

// A face that crosses the other brush: its poly, the other brush's faces
// that cut it (in the order a pass over the pairs, A's faces outer, meets
// them) and the triangles it becomes.
struct CSGCutFace {
	const CSGBrush *brush = nullptr;
	int face = 0;
	CSGBrushOperation::BuildPoly poly;
	const CSGBrush *cutter = nullptr;
	bool from_b = false;
	Vector<int> cuts;
	Vector<CSGBrushOperation::PolyTriangle> triangles;
};

// Clipping and re-triangulation, a cut face at a time: each touches only
// its own poly and triangle list.
struct CSGCutFaces {
	const CSGBrushOperation *op = nullptr;
	CSGBrushOperation::MeshMerge *merge = nullptr;
	CSGCutFace *faces = nullptr;

	void cut(uint32_t p_index, int) {
		CSGCutFace &face = faces[p_index];
		// Made here, so a worker's poly grows in its own thread's heap.
		face.poly.create(face.brush, face.face, *merge, face.from_b);
		const int *cuts = face.cuts.ptr();
		Vector<int> coplanar;
		for (int i = 0; i < face.cuts.size(); i++) {
			if (cuts[i] >= 0) {
				face.poly.clip(face.cutter, cuts[i], *merge, face.from_b);
			} else {
				coplanar.push_back(-1 - cuts[i]);
			}
		}
		if (coplanar.size()) {
			face.poly.clip_coplanar(face.cutter, coplanar.ptr(), coplanar.size(), *merge, face.from_b);
		}
		op->_triangulate_poly(face.poly, face.triangles);
	}
};

} // namespace

void CSGBrushOperation::merge_brushes(Operation p_operation, const CSGBrush &p_a, const CSGBrush &p_b, CSGBrush &r_result, float p_snap) {
	MeshMerge mesh_merge;
	// The snap cell divides by the snap; NaN compares false and so welds too.
	mesh_merge.vertex_snap = p_snap >= SNAP_MIN ? p_snap : SNAP_MIN;

	// Which faces cross: each face of A against all of B. The search is
	// spread over A's faces; everything after it reads the rows in order.
	const int count_a = p_a.faces.size();
	Vector<Vector<int>> rows;
	FAIL_IF(rows.resize(count_a) != OK);
	CSGCrossingRows search;
	search.a = &p_a;
	search.b = &p_b;
	search.snap = mesh_merge.vertex_snap;
	search.rows = rows.ptrw();
	const int64_t pairs = int64_t(count_a) * p_b.faces.size();
	csg_for_each(parallel, pairs, parallel.min_pairs, count_a, &search, &CSGCrossingRows::search);

	// Every crossing face gets its poly, cut by the other brush's faces in
	// the order the pairs were met: a face of A by its row, a face of B by
	// the rows it is in, which run in A's order. Cut faces are welded in A's
	// then B's face order.
	const int count_b = p_b.faces.size();
	Vector<int> slot_of_b;
	FAIL_IF(slot_of_b.resize(count_b) != OK);
	int *slot_b = slot_of_b.ptrw();
	for (int j = 0; j < count_b; j++) {
		slot_b[j] = 0; // Cuts counted first.
	}
	int cut_count_a = 0;
	for (int i = 0; i < count_a; i++) {
		const Vector<int> &row = rows[i];
		cut_count_a += !row.empty();
		for (int k = 0; k < row.size(); k++) {
			slot_b[row[k] >= 0 ? row[k] : -1 - row[k]]++;
		}
	}
	Vector<CSGCutFace> cut_faces;
	{
		int cut_count_b = 0;
		for (int j = 0; j < count_b; j++) {
			cut_count_b += slot_b[j] > 0;
		}
		FAIL_IF(cut_faces.resize(cut_count_a + cut_count_b) != OK);
	}
	CSGCutFace *cut = cut_faces.ptrw();
	int slot = 0;
	for (int i = 0; i < count_a; i++) {
		if (rows[i].empty()) {
			continue;
		}
		CSGCutFace &face = cut[slot++];
		face.brush = &p_a;
		face.face = i;
		face.cutter = &p_b;
		face.cuts = rows[i];
	}
	for (int j = 0; j < count_b; j++) {
		if (!slot_b[j]) {
			slot_b[j] = -1;
			continue;
		}
		CSGCutFace &face = cut[slot];
		face.brush = &p_b;
		face.face = j;
		face.cutter = &p_a;
		face.from_b = true;
		FAIL_IF(face.cuts.resize(slot_b[j]) != OK);
		slot_b[j] = slot++;
	}
	Vector<int> filled;
	FAIL_IF(filled.resize(cut_faces.size()) != OK);
	int *fill = filled.ptrw();
	for (int i = cut_count_a; i < cut_faces.size(); i++) {
		fill[i] = 0;
	}
	for (int i = 0; i < count_a; i++) {
		const Vector<int> &row = rows[i];
		for (int k = 0; k < row.size(); k++) {
			const bool coplanar = row[k] < 0;
			const int to = slot_b[coplanar ? -1 - row[k] : row[k]];
			cut[to].cuts.ptrw()[fill[to]++] = coplanar ? -1 - i : i;
		}
	}

	CSGCutFaces cutting;
	cutting.op = this;
	cutting.merge = &mesh_merge;
	cutting.faces = cut;
	csg_for_each(parallel, cut_faces.size(), parallel.min_cut_faces, cut_faces.size(), &cutting, &CSGCutFaces::cut);
	for (int i = 0; i < cut_faces.size(); i++) {
		const CSGCutFace &face = cut[i];
		const BuildPoly &poly = face.poly;
		for (int j = 0; j < face.triangles.size(); j++) {
			const PolyTriangle &t = face.triangles[j];
			mesh_merge.add_face(t.corners[0], t.corners[1], t.corners[2], t.uvs[0], t.uvs[1], t.uvs[2], poly.smooth, poly.invert, poly.material, face.from_b);
		}
	}

	for (int s = 0; s < 2; s++) {
		const CSGBrush &brush = s ? p_b : p_a;
		for (int i = 0; i < brush.faces.size(); i++) {
			if (s ? slot_b[i] >= 0 : !rows[i].empty()) {
				continue;
			}
			const CSGBrush::Face &f = brush.faces[i];
			Ref<Material> material = f.material == -1 ? Ref<Material>() : brush.materials[f.material];
			mesh_merge.add_face(f.vertices[0], f.vertices[1], f.vertices[2], f.uvs[0], f.uvs[1], f.uvs[2], f.smooth, f.invert, material, s == 1);
		}
	}

	mesh_merge.mark_inside_faces(&parallel);

	r_result.faces.clear();
	// Which merge faces the operation keeps; the kept faces of B in a
	// subtraction are turned over, to face into the cavity they line. Where
	// the brushes share a surface facing the same way, union and
	// intersection keep it once (A's) and subtraction neither; facing each
	// other, the surface is inside the union and outside the intersection,
	// and A's side bounds what subtraction leaves.
	auto keeps = [p_operation](const MeshMerge::Face &p_face) {
		const MeshMerge::Coplanar coplanar = p_face.coplanar;
		switch (p_operation) {
			case OPERATION_UNION:
				return coplanar == MeshMerge::COPLANAR_NONE ? !p_face.inside : coplanar == MeshMerge::COPLANAR_SAME && !p_face.from_b;
			case OPERATION_INTERSECTION:
				return coplanar == MeshMerge::COPLANAR_NONE ? p_face.inside : coplanar == MeshMerge::COPLANAR_SAME && !p_face.from_b;
			case OPERATION_SUBTRACTION:
				if (p_face.from_b) {
					return coplanar == MeshMerge::COPLANAR_NONE && p_face.inside;
				}
				return coplanar == MeshMerge::COPLANAR_NONE ? !p_face.inside : coplanar == MeshMerge::COPLANAR_OPPOSITE;
		}
		return false;
	};
	int kept = 0;
	for (int i = 0; i < mesh_merge.faces.size(); i++) {
		kept += keeps(mesh_merge.faces[i]);
	}

	FAIL_IF(r_result.faces.resize(kept) != OK);
	CSGBrush::Face *out = r_result.faces.ptrw();
	int written = 0;
	for (int i = 0; i < mesh_merge.faces.size() && written < kept; i++) {
		const MeshMerge::Face &f = mesh_merge.faces[i];
		const bool keep = keeps(f);
		const bool flip = p_operation == OPERATION_SUBTRACTION && f.from_b;
		if (!keep) {
			continue;
		}
		CSGBrush::Face &face = out[written++];
		face = CSGBrush::Face();
		for (int j = 0; j < 3; j++) {
			face.vertices[j] = mesh_merge.points[f.points[j]];
			face.uvs[j] = f.uvs[j];
		}
		if (flip) {
			SWAP(face.vertices[1], face.vertices[2]);
			SWAP(face.uvs[1], face.uvs[2]);
		}
		face.smooth = f.smooth;
		face.invert = f.invert;
		face.material = f.material;
	}

	if (p_operation == OPERATION_UNION || p_operation == OPERATION_INTERSECTION || p_operation == OPERATION_SUBTRACTION) {
		r_result._regen_face_aabbs();
	}

	FAIL_IF(r_result.materials.resize(mesh_merge.materials.size()) != OK);
	for (Map<Ref<Material>, int>::Element *E = mesh_merge.materials.front(); E; E = E->next()) {
		r_result.materials.set(E->get(), E->key());
	}
}
