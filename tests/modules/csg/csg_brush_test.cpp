/*
 * Checks boolean operations on triangle brushes, from the data of a single face up to whole
 * merges. Helpers build boxes, spheres and cutting triangles as flat corner lists, three corners a
 * face, and measure results by signed volume, closedness and finiteness. The first tests cover how
 * a brush takes its arrays and how a merge welds corners and finds inside faces. The middle ones
 * drive the cutting of one face by hand: create a polygon, clip it by each crossing face, then
 * triangulate it into the merge. The last run whole merges, first serially and then spread over
 * worker threads, where the two results must match bit for bit. Corner order matters throughout,
 * since it decides which way a face points.
 */
#include "modules/csg/csg.h"
#include "modules/csg/csg_workers.h"

#include "core/math/face3.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"
#include "core/os/thread_process_array.h"
#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace {

using Op = CSGBrushOperation::Operation;

// The order is kept, since each run of three corners is one face and its order gives the winding.
PoolVector<Vector3> csg_corners(const std::vector<Vector3> &p_points) {
	PoolVector<Vector3> out;
	for (const Vector3 &p : p_points) {
		out.push_back(p);
	}
	return out;
}

// An axis-aligned box from p_min to p_max with faces pointing out, two
// triangles a side, wound as the brush expects.
std::vector<Vector3> csg_box_corners(const Vector3 &p_min, const Vector3 &p_max) {
	// Centre and half size, so that a corner is c plus e times a sign of +1 or -1 on each axis.
	Vector3 c = (p_min + p_max) * 0.5;
	Vector3 e = (p_max - p_min) * 0.5;
	std::vector<Vector3> out;
	for (int s = 0; s < 6; s++) {
		// Side s fixes axis a0 and spans the next two in cyclic order. For s = 1 they are y, z, x,
		// so unit.x lands on y and gives the side at the top. A cyclic shift of axes is a rotation
		// and keeps the winding; swapping two axes would turn the side inward.
		int a0 = s % 3, a1 = (s + 1) % 3, a2 = (s + 2) % 3;
		Vector3 unit[4] = { Vector3(1, 1, 1), Vector3(1, 1, -1), Vector3(1, -1, -1), Vector3(1, -1, 1) };
		// The side at +1 on its fixed axis. The side at -1 needs its own list below: merely
		// negating x here would mirror the corners and make the face point inward.
		if (s >= 3) {
			unit[0] = Vector3(-1, 1, -1);
			unit[1] = Vector3(-1, 1, 1);
			unit[2] = Vector3(-1, -1, 1);
			unit[3] = Vector3(-1, -1, -1);
		}
		Vector3 p[4];
		for (int i = 0; i < 4; i++) {
			p[i][a0] = unit[i].x;
			p[i][a1] = unit[i].y;
			p[i][a2] = unit[i].z;
			p[i] = c + p[i] * e;
		}
		// Both triangles share the diagonal between corners 0 and 2, which the first runs as 2 to
		// 0 and the second as 0 to 2, so it cancels in csg_is_closed. Six sides of six corners
		// make the 36 by which a later test recognises a box.
		for (int i : { 0, 1, 2, 2, 3, 0 }) {
			out.push_back(p[i]);
		}
	}
	return out;
}

// The corners turned about the origin.
std::vector<Vector3> csg_turned(std::vector<Vector3> p_corners, const Basis &p_turn) {
	// The list came in by value, so the caller's corners stay as they were. A pure rotation
	// changes neither winding nor volume.
	for (Vector3 &p : p_corners) {
		p = p_turn.xform(p);
	}
	return p_corners;
}

// A UV sphere: rings from the south pole up, outward faces.
std::vector<Vector3> csg_sphere_corners(const Vector3 &p_center, float p_radius, int p_segments, int p_rings) {
	std::vector<Vector3> out;
	// Each ring gives two triangles a segment, except the first and last, which give one. That is
	// p_segments * (2 * p_rings - 2) faces: 24 segments and 12 rings make 24 * 22 = 528.
	for (int i = 1; i <= p_rings; i++) {
		// Latitudes run from -90 to +90 degrees in p_rings equal steps; with 12 rings the first
		// goes from -90 to -75.
		double lat0 = Math_PI * (double(i - 1) / p_rings - 0.5);
		double lat1 = Math_PI * (double(i) / p_rings - 0.5);
		for (int j = p_segments; j >= 1; j--) {
			double lng0 = 2 * Math_PI * double(j - 1) / p_segments;
			double lng1 = 2 * Math_PI * double(j) / p_segments;
			auto at = [&](double lng, double lat) {
				return p_center + Vector3(std::cos(lng) * std::cos(lat), std::sin(lat), std::sin(lng) * std::cos(lat)) * p_radius;
			};
			Vector3 c0 = at(lng1, lat0), c1 = at(lng1, lat1), c2 = at(lng0, lat1), c3 = at(lng0, lat0);
			// In the last ring c1 and c2 both lie at the north pole, so this triangle would have
			// no area.
			if (i < p_rings) {
				out.insert(out.end(), { c0, c1, c2 });
			}
			// In the first ring c3 and c0 both lie at the south pole, so that half of the quad is
			// left out.
			if (i > 1) {
				out.insert(out.end(), { c2, c3, c0 });
			}
		}
	}
	return out;
}

// Builds a brush with corners alone: the empty arrays leave UVs at zero, no material and both
// flags off. The corner count must be a multiple of three, or the brush gets no faces and an error
// is reported.
CSGBrush csg_brush(const std::vector<Vector3> &p_corners) {
	CSGBrush brush;
	brush.build_from_faces(csg_corners(p_corners), PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	return brush;
}

// The volume a closed brush bounds; its faces point out as
// (P0 - P2) x (P0 - P1), which is clockwise seen from outside.
double csg_volume(const CSGBrush &p_brush) {
	// Sums the signed tetrahedra between the origin and each face. The sum is independent of where
	// the origin lies only while the brush is closed.
	double v = 0;
	for (int i = 0; i < p_brush.faces.size(); i++) {
		const Vector3 *p = p_brush.faces[i].vertices;
		// Subtracted because the triple product is negative for a face pointing away from the
		// origin in this winding. In the box from -1 to 1 each of the 12 triangles adds 4, and 48
		// / 6 = 8. Faces that all point inward give a negative volume.
		v -= p[0].dot(p[1].cross(p[2]));
	}
	return v / 6;
}

// Closed: every directed edge between welded corners is matched by edges
// running the other way along the same line. Pieces of faces cut apart are
// welded only at the points both sides made, so an edge may be matched by
// several shorter ones (a T-junction) and still leave no gap.
bool csg_is_closed(const CSGBrush &p_brush) {
	std::vector<std::pair<Vector3, Vector3>> edges;
	for (int i = 0; i < p_brush.faces.size(); i++) {
		const Vector3 *v = p_brush.faces[i].vertices;
		for (int j = 0; j < 3; j++) {
			edges.push_back({ v[j], v[(j + 1) % 3] });
		}
	}
	// Exact pairs first.
	std::map<std::tuple<float, float, float, float, float, float>, int> count;
	// Compares exact coordinates, so two corners that differ in the last bit are different keys
	// and their edges go on to the line check below. The coordinates must not be NaN, which has no
	// place in the map's order.
	auto key = [](const Vector3 &a, const Vector3 &b) { return std::make_tuple(a.x, a.y, a.z, b.x, b.y, b.z); };
	// Everything is counted before anything is cancelled, so the outcome doesn't hang on the order
	// of the faces.
	for (const auto &e : edges) {
		count[key(e.first, e.second)]++;
	}
	std::vector<std::pair<Vector3, Vector3>> open;
	for (const auto &e : edges) {
		// Looking up the reverse edge may insert a new entry. References into a std::map survive
		// that, so fwd stays valid.
		int &fwd = count[key(e.first, e.second)];
		int &back = count[key(e.second, e.first)];
		// With A to B twice and B to A once, one pair cancels and one A to B ends up in open. An
		// edge already used up as somebody's partner finds its own count at zero and takes neither
		// branch.
		if (fwd > 0 && back > 0) {
			fwd--;
			back--;
		} else if (fwd > 0) {
			fwd--;
			open.push_back(e);
		}
	}
	// What is left must cancel along each line: the signed cover of every
	// stretch of an open edge, by the open edges on its line, is zero.
	for (const auto &e : open) {
		// Each open edge serves in turn as a ruler: positions along it are distances t from its
		// start, from 0 to len.
		Vector3 dir = e.second - e.first;
		real_t len = dir.length();
		// An edge of no length has no direction to divide out and covers nothing.
		if (len == 0) {
			continue;
		}
		dir /= len;
		std::vector<std::pair<real_t, real_t>> spans; // (t0, t1): +1 from t0 to t1.
		// The ends of all spans become cuts, so the cover can't change between two neighbouring
		// cuts and one test at the middle speaks for the whole stretch.
		std::vector<real_t> cuts = { 0, len };
		// The edge itself is among these and contributes +1 over its whole length, so the others
		// on its line must add up to -1 everywhere along it.
		for (const auto &f : open) {
			real_t t0 = (f.first - e.first).dot(dir), t1 = (f.second - e.first).dot(dir);
			// Both ends must lie within 1e-4 of the line, which drops parallel edges elsewhere and
			// edges that merely touch or cross it.
			if ((e.first + dir * t0).distance_to(f.first) > 1e-4 || (e.first + dir * t1).distance_to(f.second) > 1e-4) {
				continue;
			}
			spans.push_back({ t0, t1 });
			cuts.push_back(t0);
			cuts.push_back(t1);
		}
		std::sort(cuts.begin(), cuts.end());
		for (size_t i = 0; i + 1 < cuts.size(); i++) {
			real_t mid = (cuts[i] + cuts[i + 1]) / 2;
			// Gaps under 1e-6 come from ends that are the same point but for rounding. Stretches
			// beyond this edge's own ends are left to the open edges that lie there, which get
			// their turn as the ruler.
			if (cuts[i + 1] - cuts[i] < 1e-6 || mid <= 0 || mid >= len) {
				continue;
			}
			// Say the edge runs from 0 to 2 and is answered by 2 to 1 and 1 to 0. At 0.5 and at
			// 1.5 the cover is +1 - 1 = 0, so it is closed. Without the piece from 1 to 0 the
			// cover at 0.5 is 1 and the brush is open.
			int cover = 0;
			for (const auto &s : spans) {
				if (s.first < mid && mid < s.second) {
					cover++;
				} else if (s.second < mid && mid < s.first) {
					cover--;
				}
			}
			if (cover != 0) {
				return false;
			}
		}
	}
	return true;
}

// Looks at corners alone, not at UVs or boxes. A brush without faces passes.
bool csg_all_finite(const CSGBrush &p_brush) {
	for (int i = 0; i < p_brush.faces.size(); i++) {
		for (int j = 0; j < 3; j++) {
			if (!is_finite(p_brush.faces[i].vertices[j])) {
				return false;
			}
		}
	}
	return true;
}

// Each merge gets a fresh operation, so no setting carries over from one call to the next. The
// default snap of 0.001 is small beside the unit-sized shapes used here.
CSGBrush csg_merge(Op p_op, const CSGBrush &p_a, const CSGBrush &p_b, float p_snap = 0.001) {
	CSGBrush result;
	CSGBrushOperation().merge_brushes(p_op, p_a, p_b, result, p_snap);
	return result;
}

// ---------------------------------------------------------------------------

TEST(CSGBrushTest, FacesTakeTheirArraysOnlyAtTheRightLength) {
	Ref<Material> m1 = memnew(SpatialMaterial);
	Ref<Material> m2 = memnew(SpatialMaterial);

	CSGBrush brush;
	// Empty input is valid: the brush becomes empty without a report.
	EXPECT_NO_REPORT(brush.build_from_faces(PoolVector<Vector3>(), PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>()));
	EXPECT_EQ(brush.faces.size(), 0);
	EXPECT_EQ(brush.materials.size(), 0);

	std::vector<Vector3> nine;
	for (int i = 0; i < 9; i++) {
		nine.push_back(Vector3(i, i % 2, i % 3));
	}
	// Nine corners need nine UVs. Five are the wrong length, so the whole array is ignored and
	// even corner 1, for which a UV was given, stays at zero.
	PoolVector<Vector2> five_uvs;
	for (int i = 0; i < 5; i++) {
		five_uvs.push_back(Vector2(1, 1));
	}
	PoolVector<Ref<Material>> mats;
	mats.push_back(m2);
	mats.push_back(m1);
	mats.push_back(m2);
	PoolVector<bool> smooth;
	smooth.push_back(true);
	smooth.push_back(false);
	smooth.push_back(true);
	brush.build_from_faces(csg_corners(nine), five_uvs, smooth, mats, PoolVector<bool>());
	ASSERT_EQ(brush.faces.size(), 3);
	EXPECT_EQ(brush.faces[0].uvs[1], Vector2());
	EXPECT_TRUE(brush.faces[0].smooth);
	EXPECT_FALSE(brush.faces[1].smooth);
	EXPECT_FALSE(brush.faces[2].invert);
	// Materials by first appearance: [M2, M1], indices 0, 1, 0.
	ASSERT_EQ(brush.materials.size(), 2);
	EXPECT_EQ(brush.materials[0], m2);
	EXPECT_EQ(brush.materials[1], m1);
	EXPECT_EQ(brush.faces[0].material, 0);
	EXPECT_EQ(brush.faces[1].material, 1);
	EXPECT_EQ(brush.faces[2].material, 0);

	// A null material gets index -1 and no entry in the list. Rebuilding also replaces the list,
	// which held two materials before this call.
	PoolVector<Ref<Material>> with_null;
	with_null.push_back(m1);
	with_null.push_back(m1);
	with_null.push_back(Ref<Material>());
	brush.build_from_faces(csg_corners(nine), PoolVector<Vector2>(), PoolVector<bool>(), with_null, PoolVector<bool>());
	ASSERT_EQ(brush.materials.size(), 1);
	EXPECT_EQ(brush.faces[0].material, 0);
	EXPECT_EQ(brush.faces[1].material, 0);
	EXPECT_EQ(brush.faces[2].material, -1);
}

TEST(CSGBrushTest, BadCornerArraysLeaveNoFacesAndTheOldMaterials) {
	Ref<Material> m = memnew(SpatialMaterial);
	PoolVector<Ref<Material>> mats;
	mats.push_back(m);
	CSGBrush brush;
	// A good build first, so that the brush holds a material that the failing builds below could
	// lose.
	brush.build_from_faces(csg_corners({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }), PoolVector<Vector2>(), PoolVector<bool>(), mats, PoolVector<bool>());
	ASSERT_EQ(brush.materials.size(), 1);

	// Four corners leave 4 % 3 = 1 over. The call also passes no materials, yet the list must
	// still hold its one entry: the corners are checked before the list is replaced.
	EXPECT_REPORT(brush.build_from_faces(csg_corners({ Vector3(), Vector3(), Vector3(), Vector3() }), PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>()),
			"Condition ' (vc % 3) != 0 ' is true.");
	EXPECT_EQ(brush.faces.size(), 0);
	EXPECT_EQ(brush.materials.size(), 1);

	EXPECT_REPORT(brush.build_from_faces(csg_corners({ Vector3(), Vector3(NAN, 0, 0), Vector3(0, 1, 0) }), PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>()),
			"Condition ' !csg_corner_in_range(rv[i]) ' is true.");
	EXPECT_EQ(brush.faces.size(), 0);

	// Finite, but too large for the operation's products.
	EXPECT_REPORT(brush.build_from_faces(csg_corners({ Vector3(), Vector3(1e30, 0, 0), Vector3(0, 1, 0) }), PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>()),
			"Condition ' !csg_corner_in_range(rv[i]) ' is true.");
	EXPECT_EQ(brush.faces.size(), 0);
}

// The first face's longest side is 2, so its box grows by 0.002 each way on every axis: x from
// -0.002 with size 2.004, y with size 1.004. Flat in z, it still gets a box 0.004 thick. The
// second face is a single point with longest side 0, so it doesn't grow and can be compared
// exactly.
TEST(CSGBrushTest, FaceBoxesGrowByAThousandthOfTheirLongestSide) {
	CSGBrush brush = csg_brush({ Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 1, 0), Vector3(3, 3, 3), Vector3(3, 3, 3), Vector3(3, 3, 3) });
	ASSERT_EQ(brush.faces.size(), 2);
	const AABB &box = brush.faces[0].aabb;
	EXPECT_NEAR(box.position.x, -0.002, 1e-6);
	EXPECT_NEAR(box.position.z, -0.002, 1e-6);
	EXPECT_NEAR(box.size.x, 2.004, 1e-6);
	EXPECT_NEAR(box.size.y, 1.004, 1e-6);
	EXPECT_NEAR(box.size.z, 0.004, 1e-6);
	EXPECT_EQ(brush.faces[1].aabb, AABB(Vector3(3, 3, 3), Vector3()));
}

TEST(CSGBrushTest, CopiesMoveCornersAndBoxesButKeepTheirOrder) {
	CSGBrush brush = csg_brush(csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)));
	CSGBrush moved;
	moved.copy_from(brush, Transform(Basis(), Vector3(5, 0, 0)));
	ASSERT_EQ(moved.faces.size(), 12);
	EXPECT_EQ(moved.faces[3].vertices[1], brush.faces[3].vertices[1] + Vector3(5, 0, 0));
	EXPECT_NEAR(moved.faces[3].aabb.position.x, brush.faces[3].aabb.position.x + 5, 1e-5);
	EXPECT_NEAR(csg_volume(moved), 8, 1e-4);

	// Mirroring reverses a triangle's orientation unless its corners are also reordered, hence the
	// negative volume expected below.
	CSGBrush mirrored;
	mirrored.copy_from(brush, Transform(Basis(Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)), Vector3()));
	// The corner order stays, so the faces now point in.
	EXPECT_NEAR(csg_volume(mirrored), -8, 1e-4);

	// Both copies above started from the same valid brush; here the transform alone pushes the
	// corners out of range, and the copy ends with no faces.
	CSGBrush broken;
	EXPECT_REPORT(broken.copy_from(brush, Transform(Basis(), Vector3(INFINITY, 0, 0))), "Condition ' !csg_corner_in_range(w[i].vertices[j]) ' is true.");
	EXPECT_EQ(broken.faces.size(), 0);
}

TEST(CSGMeshMergeTest, CornersWeldByTruncatedSnapCells) {
	struct Case {
		float x0, x1;
		bool weld;
	} cases[] = {
		{ -0.0013f, 0.0006f, true }, // The cell around zero spans -1.31234 s to 0.68766 s.
		{ 0.0006f, 0.0007f, false }, // Closer, but across a cell border.
		{ 0.0011f, 0.0012f, true },
	};
	for (const Case &c : cases) {
		CSGBrushOperation::MeshMerge merge;
		// The cell bounds noted above amount to x / s + 0.31234 cut off toward zero. -0.0013 gives
		// -0.98766 and 0.0006 gives 0.91234, both cell 0, so they weld though 0.0019 apart. 0.0007
		// gives 1.01234, cell 1, and stays apart from 0.0006.
		merge.vertex_snap = 0.001;
		merge.add_face(Vector3(c.x0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector2(), Vector2(), Vector2(), false, false, Ref<Material>(), false);
		merge.add_face(Vector3(c.x1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector2(), Vector2(), Vector2(), false, false, Ref<Material>(), false);
		// The two faces have six corners and share (0, 1, 0), which leaves five points, or four
		// when x0 and x1 weld.
		EXPECT_EQ(merge.points.size(), c.weld ? 4 : 5) << c.x0 << " " << c.x1;
		EXPECT_EQ(merge.faces.size(), 2);
	}

	CSGBrushOperation::MeshMerge merge;
	merge.vertex_snap = 0.001;
	Ref<Material> m = memnew(SpatialMaterial);
	merge.add_face(Vector3(0, 0, 0), Vector3(0.0001, 0, 0), Vector3(0, 1, 0), Vector2(), Vector2(), Vector2(), false, false, m, false);
	EXPECT_EQ(merge.faces.size(), 0); // Two corners welded: dropped, material not entered.
	EXPECT_EQ(merge.materials.size(), 0);
	// The same material comes in once from each brush and is entered once; a face without one gets
	// index -1 and adds no entry.
	merge.add_face(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector2(), Vector2(), Vector2(), false, false, m, false);
	merge.add_face(Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1), Vector2(), Vector2(), Vector2(), false, false, m, true);
	merge.add_face(Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2), Vector2(), Vector2(), Vector2(), false, false, Ref<Material>(), true);
	EXPECT_EQ(merge.materials.size(), 1);
	EXPECT_EQ(merge.faces[0].material, 0);
	EXPECT_EQ(merge.faces[1].material, 0);
	EXPECT_EQ(merge.faces[2].material, -1);

	// Huge coordinates saturate their cells instead of overflowing.
	CSGBrushOperation::MeshMerge huge;
	// 1e30 / 0.0001 is 1e34, far beyond a 64-bit integer. The face is kept, so its three corners
	// must still fall in three different cells: saturation keeps the sign.
	huge.vertex_snap = 0.0001;
	huge.add_face(Vector3(1e30, 0, 0), Vector3(-1e30, 0, 0), Vector3(0, 1e30, 0), Vector2(), Vector2(), Vector2(), false, false, Ref<Material>(), false);
	EXPECT_EQ(huge.faces.size(), 1);
}

TEST(CSGMeshMergeTest, FacesInsideAClosedBrushCountAnOddNumberOfCrossings) {
	CSGBrush outer = csg_brush(csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)));
	// With 12 faces a box, the merge holds 24 faces for n = 1 and 492 for n = 40.
	for (int n : { 1, 40 }) {
		// One small box inside (a leaf list), then many (a tree of leaf lists).
		CSGBrushOperation::MeshMerge merge;
		merge.vertex_snap = 0.001;
		for (int i = 0; i < outer.faces.size(); i++) {
			const CSGBrush::Face &f = outer.faces[i];
			merge.add_face(f.vertices[0], f.vertices[1], f.vertices[2], Vector2(), Vector2(), Vector2(), false, false, Ref<Material>(), false);
		}
		for (int k = 0; k < n; k++) {
			// Boxes 0.02 wide stand 0.04 apart, the last spanning x from 0.76 to 0.78, so none
			// touches another or the outer walls and each face is clearly inside or outside.
			Vector3 at(-0.8 + 0.04 * k, 0.1, -0.2);
			CSGBrush inner = csg_brush(csg_box_corners(at, at + Vector3(0.02, 0.3, 0.3)));
			for (int i = 0; i < inner.faces.size(); i++) {
				const CSGBrush::Face &f = inner.faces[i];
				merge.add_face(f.vertices[0], f.vertices[1], f.vertices[2], Vector2(), Vector2(), Vector2(), false, false, Ref<Material>(), true);
			}
		}
		merge.mark_inside_faces();
		for (int i = 0; i < merge.faces.size(); i++) {
			// The last argument of add_face sets from_b. The small boxes all went in as B, within
			// A, so the two flags must agree on every face.
			EXPECT_EQ(merge.faces[i].inside, merge.faces[i].from_b) << n << " face " << i;
		}
	}

	// Brushes apart: nothing is inside.
	CSGBrushOperation::MeshMerge apart;
	apart.vertex_snap = 0.001;
	// The boxes span x from 0 to 1 and from 5 to 6; dx > 0 marks the second as B.
	for (float dx : { 0.0f, 5.0f }) {
		CSGBrush b = csg_brush(csg_box_corners(Vector3(dx, 0, 0), Vector3(dx + 1, 1, 1)));
		for (int i = 0; i < b.faces.size(); i++) {
			const CSGBrush::Face &f = b.faces[i];
			apart.add_face(f.vertices[0], f.vertices[1], f.vertices[2], Vector2(), Vector2(), Vector2(), false, false, Ref<Material>(), dx > 0);
		}
	}
	apart.mark_inside_faces();
	for (int i = 0; i < apart.faces.size(); i++) {
		EXPECT_FALSE(apart.faces[i].inside);
	}
}

TEST(CSGMeshMergeTest, TheFaceTreeCountsEveryCrossedFace) {
	// A sphere cut by a box, welded: enough faces for a tree of several levels.
	CSGBrushOperation::MeshMerge merge;
	merge.vertex_snap = 0.001;
	// The box list has 36 corners and the sphere list 1,584, so the size tells which faces to add
	// as B.
	for (const std::vector<Vector3> &soup : { csg_sphere_corners(Vector3(0.1, 0.05, 0.02), 1.0, 24, 12), csg_box_corners(Vector3(-0.7, -0.4, -0.45), Vector3(1.6, 0.5, 0.55)) }) {
		CSGBrush b = csg_brush(soup);
		for (int i = 0; i < b.faces.size(); i++) {
			const CSGBrush::Face &f = b.faces[i];
			merge.add_face(f.vertices[0], f.vertices[1], f.vertices[2], Vector2(), Vector2(), Vector2(), false, false, Ref<Material>(), soup.size() == 36);
		}
	}
	merge.mark_inside_faces();
	// The two soups bring 528 + 12 = 540 faces. The floor makes sure that the tree under test is
	// not a trivial one.
	ASSERT_GT(merge.faces.size(), 500);

	// Segments in every direction, also along the axes either way (no
	// movement on two axes) and starting on a face they leave out.
	std::mt19937 rng(77);
	std::uniform_real_distribution<float> coord(-2, 2);
	struct Segment {
		Vector3 from, to;
		int exclude;
	};
	std::vector<Segment> segments;
	for (int i = 0; i < 300; i++) {
		segments.push_back({ Vector3(coord(rng), coord(rng), coord(rng)), Vector3(coord(rng), coord(rng), coord(rng)), -1 });
		// Scaled to within 0.8 of the origin, so that most of the axis-parallel segments below
		// pass through the sphere.
		Vector3 at(coord(rng) * 0.4f, coord(rng) * 0.4f, coord(rng) * 0.4f);
		for (int axis = 0; axis < 3; axis++) {
			Vector3 from = at, to = at;
			// The direction alternates with i, so each axis is walked both up and down.
			from[axis] = i % 2 ? -2.5f : 2.5f;
			to[axis] = -from[axis];
			segments.push_back({ from, to, -1 });
		}
		int face = i % merge.faces.size();
		const Vector3 &p0 = merge.points[merge.faces[face].points[0]];
		const Vector3 &p1 = merge.points[merge.faces[face].points[1]];
		const Vector3 &p2 = merge.points[merge.faces[face].points[2]];
		Vector3 center = (p0 + p1 + p2) / 3;
		// Starts on the face itself and runs outward along its normal. The start touches that
		// face, so without the exclusion rounding would decide whether it counts.
		segments.push_back({ center, center + (p0 - p2).cross(p0 - p1).normalized() * 4, face });
	}

	int crossed = 0;
	for (const Segment &s : segments) {
		// The reference count tries every face in turn. The tree may skip faces only if its count
		// still comes out the same.
		int expected = 0;
		for (int i = 0; i < merge.faces.size(); i++) {
			const CSGBrushOperation::MeshMerge::Face &f = merge.faces[i];
			if (i != s.exclude && Face3(merge.points[f.points[0]], merge.points[f.points[1]], merge.points[f.points[2]]).intersects_segment(s.from, s.to)) {
				expected++;
			}
		}
		ASSERT_EQ(merge.count_intersections(s.from, s.to, s.exclude), expected) << "segment " << (&s - segments.data());
		crossed += expected > 0;
	}
	// Segments that miss everything would agree at zero and prove little, so more than half of the
	// 1,500 must hit something.
	EXPECT_GT(crossed, int(segments.size()) / 2);
}

// A triangle crossing the plane z = 0 exactly along the segment.
CSGBrush csg_cutter(const Vector2 &p_from, const Vector2 &p_to) {
	// The side from z = -1 to z = 1 crosses the plane z = 0 at its middle, which is p_from, and
	// the third corner lies on the plane at p_to. No rounding moves either end.
	return csg_brush({ Vector3(p_from.x, p_from.y, -1), Vector3(p_from.x, p_from.y, 1), Vector3(p_to.x, p_to.y, 0) });
}

// A unit right triangle in the z = 0 plane, facing +z, cut by faces
// standing across it.
class CSGBuildPolyTest : public ::testing::Test {
protected:
	// A member rather than a local of SetUp, because poly is created from a pointer to it.
	CSGBrush face;
	CSGBrushOperation::MeshMerge merge;
	CSGBrushOperation::BuildPoly poly;

	void SetUp() override {
		PoolVector<Vector2> uvs;
		uvs.push_back(Vector2(0, 0));
		uvs.push_back(Vector2(1, 0));
		uvs.push_back(Vector2(0, 1));
		// The legs are 4 long and the area is 8. Two sides lie on the axes and the third on x + y
		// = 4, which makes it easy to see where a cut lands.
		face.build_from_faces(csg_corners({ Vector3(0, 0, 0), Vector3(0, 4, 0), Vector3(4, 0, 0) }), uvs, PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
		// The snap has to be set before create and clip, which are both handed this merge.
		merge.vertex_snap = 0.001;
		poly.create(&face, 0, merge, false);
	}

	// A triangle standing across the face's plane that meets it exactly
	// along the segment from p_from to p_to.
	void cut(const Vector2 &p_from, const Vector2 &p_to) {
		CSGBrush cutter = csg_cutter(p_from, p_to);
		poly.clip(&cutter, 0, merge, false);
	}

	// Outline edges come first in the list and cut edges after them, so whatever lies past the
	// outline count is a cut.
	int cut_edges() const { return poly.edges.size() - poly.outline_edge_count; }
};

TEST_F(CSGBuildPolyTest, TheFrameKeepsTheCornersCounterClockwise) {
	ASSERT_EQ(poly.points.size(), 3);
	Vector2 a = poly.points[0].point, b = poly.points[1].point, c = poly.points[2].point;
	// The frame has its origin at the first corner, and the side between the other two runs
	// parallel to its x axis.
	EXPECT_NEAR(a.length(), 0, 1e-6);
	EXPECT_NEAR(b.y, c.y, 1e-5);
	EXPECT_GT((b - a).cross(c - a), 0);
	EXPECT_EQ(poly.outline_edge_count, 3);
}

TEST_F(CSGBuildPolyTest, CutsSplitTheOutlineOrAddInnerPoints) {
	// Side to side: two outline edges split, one cut edge.
	cut(Vector2(1, -5), Vector2(1, 10));
	// The line x = 1 crosses the outline at (1, 0) and (1, 3). Each crossing splits one edge, so
	// three edges become five, with two new points and one cut between them.
	EXPECT_EQ(poly.outline_edge_count, 5);
	EXPECT_EQ(cut_edges(), 1);
	EXPECT_EQ(poly.points.size(), 5);
	// The outline still runs 0 -> 1 -> 2 -> 0 through the split points.
	for (int i = 0; i < poly.outline_edge_count; i++) {
		EXPECT_EQ(poly.edges[i].points[1], poly.edges[(i + 1) % poly.outline_edge_count].points[0]);
	}
	// A cut ending on a corner welds there and splits neither of its edges.
	cut(Vector2(0, 0), Vector2(1.5, 1.5));
	EXPECT_EQ(poly.outline_edge_count, 5);
	// This cut starts on the corner (0, 0) and ends inside at (1.5, 1.5), which is the one new
	// point. It crosses the first cut at (1, 1), but clip adds no point there.
	EXPECT_EQ(poly.points.size(), 6);
	EXPECT_EQ(cut_edges(), 2);
}

TEST_F(CSGBuildPolyTest, ACutInsideAddsTwoPointsAndOutsideNothing) {
	cut(Vector2(1, 0.5), Vector2(1, 1.5)); // Inside the triangle.
	EXPECT_EQ(poly.outline_edge_count, 3);
	ASSERT_EQ(poly.points.size(), 5);
	EXPECT_EQ(cut_edges(), 1);
	// Inner points take barycentric UVs of the corners' (0,0), (1,0), (0,1).
	for (int i : { 3, 4 }) {
		Vector2 p = poly.points[i].point;
		Vector3 world = poly.poly_to_world.xform(Vector3(p.x, p.y, 0));
		// The corner at y = 4 has u = 1 and the one at x = 4 has v = 1, with zero at the others,
		// so u is y / 4 and v is x / 4. The cut's end at (1, 0.5) gets (0.125, 0.25).
		EXPECT_NEAR(poly.points[i].uv.x, world.y / 4, 1e-5);
		EXPECT_NEAR(poly.points[i].uv.y, world.x / 4, 1e-5);
	}

	// The same cut again: both ends weld, the edge exists.
	cut(Vector2(1, 0.5), Vector2(1, 1.5));
	EXPECT_EQ(poly.points.size(), 5);
	EXPECT_EQ(cut_edges(), 1);

	// Already 3.5 + 2 is more than 4, so the whole segment lies beyond the third side.
	cut(Vector2(3.5, 2), Vector2(3.5, 3)); // Outside the hypotenuse.
	EXPECT_EQ(poly.points.size(), 5);
	EXPECT_EQ(cut_edges(), 1);
}

TEST_F(CSGBuildPolyTest, ACutFromASideToAnInnerPointSplitsOneEdge) {
	// Enters through the side y = 0 at (1, 0), which splits that edge and gives one point; the end
	// at (1, 1.5) gives the other.
	cut(Vector2(1, -1), Vector2(1, 1.5));
	EXPECT_EQ(poly.outline_edge_count, 4);
	EXPECT_EQ(poly.points.size(), 5);
	EXPECT_EQ(cut_edges(), 1);
}

TEST(CSGRetriangulationTest, CutFacesAreCoveredByTrianglesOfTheirWinding) {
	CSGBrush face;
	face.build_from_faces(csg_corners({ Vector3(0, 0, 0), Vector3(0, 4, 0), Vector3(4, 0, 0) }), PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	Vector3 face_normal = (face.faces[0].vertices[0] - face.faces[0].vertices[2]).cross(face.faces[0].vertices[0] - face.faces[0].vertices[1]).normalized();

	struct Case {
		const char *name;
		std::vector<std::pair<Vector2, Vector2>> cutters;
		// A lower bound, so the test doesn't depend on which triangulation is chosen. For the
		// hole, seven corners with one hole take 7 triangles and the square loop 2 more, 9 in all,
		// against a floor of 8.
		int min_triangles;
	} cases[] = {
		{ "no cut", {}, 1 },
		{ "side to side", { { Vector2(1, -5), Vector2(1, 10) } }, 3 },
		{ "dangling", { { Vector2(1, -1), Vector2(1, 1.5) } }, 3 },
		// A square loop in the middle: a hole of the outer region, and a
		// region of its own.
		{ "hole",
				{
						{ Vector2(0.8, 0.8), Vector2(0.8, 1.4) },
						{ Vector2(0.8, 1.4), Vector2(1.4, 1.4) },
						{ Vector2(1.4, 1.4), Vector2(1.4, 0.8) },
						{ Vector2(1.4, 0.8), Vector2(0.8, 0.8) },
				},
				8 },
	};
	for (const Case &c : cases) {
		CSGBrushOperation::MeshMerge merge;
		merge.vertex_snap = 0.001;
		CSGBrushOperation::BuildPoly poly;
		poly.create(&face, 0, merge, false);
		for (const auto &segment : c.cutters) {
			CSGBrush b = csg_cutter(segment.first, segment.second);
			poly.clip(&b, 0, merge, false);
		}
		CSGBrushOperation op;
		// A loop that cannot be joined to its surroundings would be reported, so these cuts must
		// pass in silence.
		tandu_test::ReportCapture capture;
		op._merge_poly(merge, 0, poly, false);
		EXPECT_TRUE(capture.messages().empty()) << c.name;

		EXPECT_GE(merge.faces.size(), c.min_triangles) << c.name;
		// The area is 4 * 4 / 2 = 8. As each triangle must also face the right way, a gap would
		// show as a smaller sum and an overlap as a larger one.
		double area = 0;
		for (int i = 0; i < merge.faces.size(); i++) {
			const Vector3 &p0 = merge.points[merge.faces[i].points[0]];
			const Vector3 &p1 = merge.points[merge.faces[i].points[1]];
			const Vector3 &p2 = merge.points[merge.faces[i].points[2]];
			Vector3 n = (p0 - p2).cross(p0 - p1);
			EXPECT_GT(n.dot(face_normal), 0) << c.name << " triangle " << i;
			area += n.length() / 2;
		}
		// The hole's loop is also a region of its own: the face stays covered.
		EXPECT_NEAR(area, 8, 1e-3) << c.name;
	}
}

struct CSGVolumeCase {
	const char *name;
	std::vector<Vector3> a;
	std::vector<Vector3> b;
	double union_volume, intersection_volume, difference_volume; // Negative: not known in closed form.
};

TEST(CSGBooleanTest, ResultsAreClosedWithTheVolumesOfTheirOperations) {
	// Marks the sphere cases, whose faceted volumes are not written down here. They are still held
	// to the identities between the three results.
	const double sphere_a = -1;
	// The expected volumes come from the overlap. In the first case it is 1.5 * 1.7 * 1.8 = 4.59,
	// so the union is 8 + 8 - 4.59 = 11.41 and the difference 8 - 4.59 = 3.41.
	CSGVolumeCase cases[] = {
		{ "box and box", csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)), csg_box_corners(Vector3(-0.5, -0.7, -0.8), Vector3(1.5, 1.3, 1.2)), 11.41, 4.59, 3.41 },
		{ "box and sphere", csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)), csg_sphere_corners(Vector3(0.9, 0.2, 0.1), 0.7, 16, 8), sphere_a, sphere_a, sphere_a },
		{ "sphere and box", csg_sphere_corners(Vector3(0.1, 0.05, 0.02), 1.0, 24, 12), csg_box_corners(Vector3(0.3, -0.4, -0.45), Vector3(1.6, 0.5, 0.55)), sphere_a, sphere_a, sphere_a },
		{ "apart", csg_box_corners(Vector3(0, 0, 0), Vector3(1, 1, 1)), csg_box_corners(Vector3(3, 0, 0), Vector3(4, 2, 1)), 3, 0, 1 },
		{ "inside", csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)), csg_box_corners(Vector3(-0.3, -0.2, -0.1), Vector3(0.2, 0.3, 0.4)), 8, 0.125, 7.875 },
		{ "the same box", csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)), csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)), 8, 8, 0 },
		{ "sharing a face", csg_box_corners(Vector3(0, 0, 0), Vector3(1, 2, 2)), csg_box_corners(Vector3(1, 0, 0), Vector3(2, 2, 2)), 8, 0, 4 },
		{ "flush with a face", csg_box_corners(Vector3(-2, -1, -2), Vector3(2, 1, 2)), csg_box_corners(Vector3(-0.5, 0, -0.5), Vector3(0.5, 1, 0.5)), 32, 1, 31 },
		{ "resting on a face", csg_box_corners(Vector3(-2, -1, -2), Vector3(2, 1, 2)), csg_box_corners(Vector3(-0.5, 1, -0.5), Vector3(0.5, 2, 0.5)), 33, 0, 32 },
		{ "flush off the middle", csg_box_corners(Vector3(-2, -1, -2), Vector3(2, 1, 2)), csg_box_corners(Vector3(0.5, 0.25, -1.1), Vector3(1.5, 1, 0.3)), 32, 1.05, 30.95 },
		{ "flush with a face, reaching out", csg_box_corners(Vector3(-2, -1, -2), Vector3(2, 1, 2)), csg_box_corners(Vector3(-0.5, 0, 1), Vector3(0.5, 1, 3)), 33, 1, 31 },
		{ "the same turned box", csg_turned(csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)), Basis(Vector3(1, 2, 3).normalized(), 0.7)), csg_turned(csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)), Basis(Vector3(1, 2, 3).normalized(), 0.7)), 8, 8, 0 },
		{ "turned boxes flush with a face", csg_turned(csg_box_corners(Vector3(-2, -1, -2), Vector3(2, 1, 2)), Basis(Vector3(0, 1, 0), 0.5)), csg_turned(csg_box_corners(Vector3(-0.5, 0, -0.5), Vector3(0.5, 1, 0.5)), Basis(Vector3(0, 1, 0), 1.1)), 32, 1, 31 },
		{ "sharing part of a face", csg_box_corners(Vector3(0, 0, 0), Vector3(1, 2, 2)), csg_box_corners(Vector3(1, 0.5, 0.3), Vector3(2, 1.5, 1.6)), 5.3, 0, 4 },
		{ "flush on a side and the top", csg_box_corners(Vector3(0, 0, 0), Vector3(2, 2, 2)), csg_box_corners(Vector3(1, 1, 0.5), Vector3(2, 2, 1.5)), 8, 1, 7 },
	};
	// The check itself sees a missing face.
	std::vector<Vector3> open_box = csg_box_corners(Vector3(), Vector3(1, 1, 1));
	EXPECT_TRUE(csg_is_closed(csg_brush(open_box)));
	// Three corners are one triangle. Its three edges lose their partners, which the check must
	// notice.
	open_box.resize(open_box.size() - 3);
	EXPECT_FALSE(csg_is_closed(csg_brush(open_box)));

	for (const CSGVolumeCase &c : cases) {
		CSGBrush a = csg_brush(c.a);
		CSGBrush b = csg_brush(c.b);
		double va = csg_volume(a), vb = csg_volume(b);
		CSGBrush u = csg_merge(CSGBrushOperation::OPERATION_UNION, a, b);
		CSGBrush in = csg_merge(CSGBrushOperation::OPERATION_INTERSECTION, a, b);
		CSGBrush d = csg_merge(CSGBrushOperation::OPERATION_SUBTRACTION, a, b);
		// Some results are empty, such as the intersection of boxes apart; those pass both checks
		// with no faces and are held by the volumes below.
		for (const CSGBrush *r : { &u, &in, &d }) {
			EXPECT_TRUE(csg_is_closed(*r)) << c.name << " op " << (r == &u ? "union" : r == &in ? "intersection" : "difference");
			EXPECT_TRUE(csg_all_finite(*r)) << c.name;
		}
		double vu = csg_volume(u), vi = csg_volume(in), vd = csg_volume(d);
		// Scaled by the size of the input: two boxes of volume 8 allow an error of 0.016.
		const double tolerance = 1e-3 * (va + vb);
		// What the brushes share is counted twice in va + vb and once each in the union and the
		// intersection. This holds for any two solids, so it tests the spheres too.
		EXPECT_NEAR(vu + vi, va + vb, tolerance) << c.name;
		EXPECT_NEAR(vd, va - vi, tolerance) << c.name;
		// The sign of union_volume alone decides whether all three known volumes are compared.
		if (c.union_volume >= 0) {
			EXPECT_NEAR(vu, c.union_volume, tolerance) << c.name;
			EXPECT_NEAR(vi, c.intersection_volume, tolerance) << c.name;
			EXPECT_NEAR(vd, c.difference_volume, tolerance) << c.name;
		}
	}
}

TEST(CSGBooleanTest, MaterialsFollowTheirFacesAndUnknownOperationsKeepNothing) {
	Ref<Material> ma = memnew(SpatialMaterial);
	Ref<Material> mb = memnew(SpatialMaterial);
	auto with_material = [](const std::vector<Vector3> &p_corners, const Ref<Material> &p_m) {
		PoolVector<Ref<Material>> mats;
		// One material a face; an array of any other length would be ignored.
		for (size_t i = 0; i < p_corners.size() / 3; i++) {
			mats.push_back(p_m);
		}
		CSGBrush brush;
		brush.build_from_faces(csg_corners(p_corners), PoolVector<Vector2>(), PoolVector<bool>(), mats, PoolVector<bool>());
		return brush;
	};
	CSGBrush a = with_material(csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)), ma);
	// Overlaps one corner of A in a cube with a side of 1 - 0.45 = 0.55.
	CSGBrush b = with_material(csg_box_corners(Vector3(0.45, 0.45, 0.45), Vector3(1.45, 1.45, 1.45)), mb);

	CSGBrush d = csg_merge(CSGBrushOperation::OPERATION_SUBTRACTION, a, b);
	ASSERT_EQ(d.materials.size(), 2);
	int from_b = 0;
	for (int i = 0; i < d.faces.size(); i++) {
		ASSERT_GE(d.faces[i].material, 0);
		from_b += d.materials[d.faces[i].material] == mb;
	}
	EXPECT_GT(from_b, 0); // The cavity's walls keep B's material.

	// A value outside the three operations keeps no face, yet the materials of both brushes are
	// still entered in the result.
	CSGBrush none = csg_merge(Op(7), a, b);
	EXPECT_EQ(none.faces.size(), 0);
	EXPECT_EQ(none.materials.size(), 2);

	// The result may be one of the inputs.
	CSGBrush self = a;
	CSGBrushOperation().merge_brushes(CSGBrushOperation::OPERATION_UNION, self, b, self, 0.001);
	EXPECT_NEAR(csg_volume(self), 9 - 0.55 * 0.55 * 0.55, 1e-3);
}

TEST(CSGBooleanTest, DegenerateSoupsEndWithFiniteFaces) {
	std::mt19937 rng(1234);
	std::uniform_real_distribution<float> coord(-1, 1);
	for (int round = 0; round < 30; round++) {
		std::vector<Vector3> soup_a, soup_b;
		for (int i = 0; i < 60; i++) {
			Vector3 p(coord(rng), coord(rng), coord(rng));
			// In every third round both soups lie in the plane z = 0, so all their faces are
			// coplanar with each other.
			if (round % 3 == 0) {
				p.z = 0; // Coplanar soups.
			}
			soup_a.push_back(p);
			// Every seventh corner is shared exactly with A, which makes cuts that start right on
			// a corner.
			soup_b.push_back(i % 7 == 0 ? soup_a.back() : Vector3(coord(rng), coord(rng), round % 3 == 0 ? 0 : coord(rng)));
		}
		CSGBrush a = csg_brush(soup_a), b = csg_brush(soup_b);
		for (int op = 0; op < 3; op++) {
			// Soups enclose nothing, so reports are tolerated here; what counts is that the merge
			// ends and its corners are finite.
			tandu_test::ReportCapture capture;
			// Odd rounds use no snap at all, even ones a coarse 0.05 that welds many nearby
			// corners.
			CSGBrush r = csg_merge(Op(op), a, b, round % 2 ? 0.0f : 0.05f);
			EXPECT_TRUE(csg_all_finite(r));
		}
	}
}

// Every face of two results the same to the bit: corners, UVs, boxes, flags,
// material indices, in the same order; and the same material list.
::testing::AssertionResult csg_same_faces(const CSGBrush &p_a, const CSGBrush &p_b) {
	if (p_a.faces.size() != p_b.faces.size()) {
		return ::testing::AssertionFailure() << p_a.faces.size() << " faces against " << p_b.faces.size();
	}
	for (int i = 0; i < p_a.faces.size(); i++) {
		const CSGBrush::Face &a = p_a.faces[i];
		const CSGBrush::Face &b = p_b.faces[i];
		// Stricter than comparing values: 0 and -0 count as different, so even a changed order of
		// float operations that alters a bit is caught.
		if (memcmp(a.vertices, b.vertices, sizeof(a.vertices)) || memcmp(a.uvs, b.uvs, sizeof(a.uvs)) || memcmp(&a.aabb, &b.aabb, sizeof(AABB)) || a.smooth != b.smooth || a.invert != b.invert || a.material != b.material) {
			return ::testing::AssertionFailure() << "face " << i << " differs";
		}
	}
	if (p_a.materials.size() != p_b.materials.size()) {
		return ::testing::AssertionFailure() << "material lists differ";
	}
	for (int i = 0; i < p_a.materials.size(); i++) {
		// Compares the references, so the lists must hold the same material objects in the same
		// order.
		if (p_a.materials[i] != p_b.materials[i]) {
			return ::testing::AssertionFailure() << "material " << i << " differs";
		}
	}
	return ::testing::AssertionSuccess();
}

TEST(CSGBooleanTest, MergesSpreadOverWorkersEqualTheSerialOnes) {
	// Faces with UVs from their corners, every third smooth, every fifth
	// turned, materials taken in turn, so all of a face's data travels.
	Ref<Material> ma = memnew(SpatialMaterial);
	Ref<Material> mb = memnew(SpatialMaterial);
	auto brush = [](const std::vector<Vector3> &p_corners, const Ref<Material> &p_m) {
		PoolVector<Vector2> uvs;
		PoolVector<bool> smooth, invert;
		PoolVector<Ref<Material>> mats;
		for (size_t i = 0; i < p_corners.size(); i++) {
			uvs.push_back(Vector2(p_corners[i].x + p_corners[i].z, p_corners[i].y));
		}
		for (size_t i = 0; i < p_corners.size() / 3; i++) {
			smooth.push_back(i % 3 == 0);
			invert.push_back(i % 5 == 0);
			// Even faces have no material, so index -1 is carried through the merge as well.
			mats.push_back(i % 2 ? p_m : Ref<Material>());
		}
		CSGBrush b;
		b.build_from_faces(csg_corners(p_corners), uvs, smooth, mats, invert);
		return b;
	};
	std::mt19937 rng(77);
	std::uniform_real_distribution<float> coord(-1, 1);
	std::vector<Vector3> soup_a, soup_b;
	for (int i = 0; i < 240; i++) {
		soup_a.push_back(Vector3(coord(rng), (i % 3) * 0.25f, coord(rng))); // Coplanar in three planes.
		soup_b.push_back(Vector3(coord(rng), coord(rng), (i % 2) * 0.5f));
	}
	struct Case {
		const char *name;
		CSGBrush a, b;
	};
	Case cases[] = {
		{ "box and box", brush(csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)), ma), brush(csg_box_corners(Vector3(-0.5, -0.7, -0.8), Vector3(1.5, 1.3, 1.2)), mb) },
		{ "box and sphere", brush(csg_box_corners(Vector3(-1, -1, -1), Vector3(1, 1, 1)), ma), brush(csg_sphere_corners(Vector3(0.6, 0.6, 0.6), 1.1, 24, 12), mb) },
		{ "sphere and sphere", brush(csg_sphere_corners(Vector3(), 1, 32, 16), ma), brush(csg_sphere_corners(Vector3(0.5, 0.3, 0.1), 0.8, 32, 16), mb) },
		{ "coplanar soups", brush(soup_a, ma), brush(soup_b, mb) },
	};
	// Made once and shared by all the merges below. Results must not depend on how many threads
	// take part.
	ThreadArrayWorkers one(1), three(3), eight(8);
	for (Case &c : cases) {
		// The soups leave loops a cut face cannot bridge, reported by
		// whichever thread meets them.
		tandu_test::ReportCapture capture;
		for (int op = 0; op < 3; op++) {
			CSGBrush serial;
			CSGBrushOperation().merge_brushes(Op(op), c.a, c.b, serial, 0.001);
			// Two empty results would compare equal and prove nothing.
			ASSERT_GT(serial.faces.size(), 0) << c.name;
			for (ThreadArrayWorkers *set : { &one, &three, &eight }) {
				// Every step spread, then only those past their minimums.
				for (bool every_step : { true, false }) {
					// A new one for each merge, so that the spread count starts from zero. The
					// operation holds a pointer to it, so it must live until the merge has ended.
					CSGWorkers workers(set);
					CSGBrushOperation bop;
					bop.parallel.workers = &workers;
					if (every_step) {
						// Minimums of 1 spread the three steps (face pairs, cut faces, rays)
						// whatever the size of the input, which is why the count below must be 3.
						bop.parallel.min_pairs = 1;
						bop.parallel.min_cut_faces = 1;
						bop.parallel.min_rays = 1;
					}
					CSGBrush spread;
					bop.merge_brushes(Op(op), c.a, c.b, spread, 0.001);
					EXPECT_TRUE(csg_same_faces(spread, serial)) << c.name << " op " << op << " workers " << set->get_count() << (every_step ? " every step" : "");
					// With the default minimums the count depends on each case's size, so here
					// only the faces are compared.
					if (every_step) {
						EXPECT_EQ(workers.get_spread_count(), 3) << c.name;
					}
				}
			}
			// The result may be one of the inputs when spread too.
			CSGWorkers workers(&three);
			CSGBrushOperation bop;
			bop.parallel.workers = &workers;
			bop.parallel.min_pairs = bop.parallel.min_cut_faces = bop.parallel.min_rays = 1;
			// Works on a copy, since c.a is needed again for the next operation.
			CSGBrush self = c.a;
			bop.merge_brushes(Op(op), self, c.b, self, 0.001);
			EXPECT_TRUE(csg_same_faces(self, serial)) << c.name << " in place";
		}
	}
	// With the default minimums (and workers running) two boxes stay on the
	// calling thread, a box and a 528-face sphere (the demo's size) spread
	// their cut faces and rays, and two 4,032-face spheres (16 M face pairs)
	// every step, to the same result.
	for (int i : { 0, 1 }) {
		CSGWorkers workers(&three);
		CSGBrushOperation bop;
		bop.parallel.workers = &workers;
		CSGBrush spread;
		bop.merge_brushes(CSGBrushOperation::OPERATION_SUBTRACTION, cases[i].a, cases[i].b, spread, 0.001);
		// Two boxes have 12 * 12 = 144 face pairs and spread nothing. Box and sphere have 12 * 528
		// = 6,336, still too few to spread the pair step, which leaves the other two.
		EXPECT_EQ(workers.get_spread_count(), i ? 2 : 0) << cases[i].name;
	}
	CSGBrush big_a = brush(csg_sphere_corners(Vector3(), 1, 64, 32), ma);
	CSGBrush big_b = brush(csg_sphere_corners(Vector3(0.5, 0.3, 0.1), 0.8, 64, 32), mb);
	CSGBrush serial;
	CSGBrushOperation().merge_brushes(CSGBrushOperation::OPERATION_SUBTRACTION, big_a, big_b, serial, 0.001);
	CSGWorkers workers(&three);
	CSGBrushOperation bop;
	bop.parallel.workers = &workers;
	CSGBrush spread;
	bop.merge_brushes(CSGBrushOperation::OPERATION_SUBTRACTION, big_a, big_b, spread, 0.001);
	// Here the minimums are left at their defaults, so a count of 3 shows that this input is past
	// all of them. Raising a default may call for bigger spheres.
	EXPECT_EQ(workers.get_spread_count(), 3);
	EXPECT_TRUE(csg_same_faces(spread, serial));
}

} // namespace
