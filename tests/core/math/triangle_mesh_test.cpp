/*
 * Builds triangle meshes from flat lists of corners and checks the welded vertices, the shape of
 * the bounding volume tree and the answers to spatial queries. A mesh must be created before it
 * can report hits, and calling create again replaces its contents, so the tests reuse one object
 * for several shapes. Small meshes made by hand cover the edge cases. A random set of triangles
 * then compares the tree search with a plain loop over the faces.
 */
#include "core/math/triangle_mesh.h"
#include "core/math/geometry.h"
#include "core/math/plane.h"
#include "math_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <random>

using math_test::Near;

namespace {

// Each run of three points is one triangle, and corners shared by triangles are simply repeated.
PoolVector<Vector3> faces(std::initializer_list<Vector3> p_points) {
	PoolVector<Vector3> v;
	for (const Vector3 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

TEST(TriangleMesh, BuildWeldAndHierarchy) {
	Ref<TriangleMesh> mesh;
	mesh.instance();
	// Both an empty list and a count that is not a multiple of 3 are refused, and the mesh stays
	// invalid.
	for (int count : { 0, 4 }) {
		PoolVector<Vector3> f;
		ASSERT_EQ(f.resize(count), OK);
		EXPECT_REPORT(mesh->create(f), "Condition ' !fc || ((fc % 3) != 0) ' is true.");
		EXPECT_FALSE(mesh->is_valid());
		EXPECT_EQ(mesh->get_faces().size(), 0);
		PoolVector<int> idx;
		// The marker shows that get_indices leaves the caller's array alone when the mesh is
		// invalid.
		idx.push_back(42);
		mesh->get_indices(&idx);
		EXPECT_EQ(idx.size(), 1);
	}

	mesh->create(faces({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }));
	EXPECT_TRUE(mesh->is_valid());
	EXPECT_EQ(mesh->get_bvh().size(), 1);
	EXPECT_EQ(mesh->get_max_depth(), 1);

	// Two triangles sharing an edge; corners that snap together weld.
	mesh->create(faces({ { 1.00002f, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, { 0.99998f, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } }));
	// Six corners come down to four: (0, 1, 0) is listed twice, and the two positions near (1, 0,
	// 0) snap to one vertex.
	EXPECT_EQ(mesh->get_vertices().size(), 4);
	// Two leaves and the node that joins them.
	EXPECT_EQ(mesh->get_bvh().size(), 3);
	EXPECT_EQ(mesh->get_max_depth(), 2);
	PoolVector<Face3> got = mesh->get_faces();
	EXPECT_EQ(got[0].vertex[0], got[1].vertex[0]); // both the snapped position
	EXPECT_TRUE(Near(got[0].vertex[0], Vector3(1, 0, 0)));

	// Five small triangles along x: leaves 0, 1 left of the root, 2, 3, 4 right.
	PoolVector<Vector3> row;
	for (int i = 0; i < 5; i++) {
		row.push_back(Vector3(i - 0.05f, 0, 0));
		row.push_back(Vector3(i + 0.05f, 0, 0));
		row.push_back(Vector3(i, 0.1f, 0));
	}
	mesh->create(row);
	// Halving splits 5 into 2 and 3, then 3 into 1 and 2, then 2 into single triangles. With the
	// root that makes four levels.
	EXPECT_EQ(mesh->get_max_depth(), 4);
	PoolVector<TriangleMesh::BVH> bvh = mesh->get_bvh();
	// The root is the last node of the array, and left and right are indices into that same array.
	const TriangleMesh::BVH &root = bvh[bvh.size() - 1];
	// x = 1.5 lies in the gap between triangle 1, which ends at 1.05, and triangle 2, which starts
	// at 1.95.
	EXPECT_LT(bvh[root.left].aabb.position.x + bvh[root.left].aabb.size.x, 1.5);
	EXPECT_GT(bvh[root.right].aabb.position.x, 1.5);

	// A degenerate triangle keeps its place with a zero normal.
	mesh->create(faces({ { 0, 0, 0 }, { 1, 1, 1 }, { 2, 2, 2 } }));
	EXPECT_EQ(mesh->get_triangles()[0].normal, Vector3());
}

TEST(TriangleMesh, QueriesOnEdgeCases) {
	Ref<TriangleMesh> mesh;
	mesh.instance();
	Vector3 p(7, 7, 7), n(7, 7, 7);
	// Never built: neutral answers.
	EXPECT_FALSE(mesh->intersect_segment(Vector3(0, 0, -1), Vector3(0, 0, 1), p, n));
	EXPECT_FALSE(mesh->intersect_ray(Vector3(0, 0, -1), Vector3(0, 0, 1), p, n));
	EXPECT_FALSE(mesh->intersect_convex_shape(nullptr, 0));
	EXPECT_EQ(mesh->get_area_normal(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))), Vector3());

	// Two parallel squares at z = 0 and z = 1, wound differently.
	mesh->create(faces({ { -1, -1, 0 }, { 1, -1, 0 }, { 1, 1, 0 }, { -1, -1, 0 }, { 1, 1, 0 }, { -1, 1, 0 },
			{ -1, -1, 1 }, { 1, 1, 1 }, { 1, -1, 1 }, { -1, -1, 1 }, { -1, 1, 1 }, { 1, 1, 1 } }));
	for (real_t dir : { 1.0f, -1.0f }) {
		// The start is outside the pair of squares on either side, and the 3 unit segment crosses
		// both. The nearer one must win: z = 0 going up, z = 1 going down.
		Vector3 from(0.2, 0.3, dir > 0 ? -1 : 2);
		ASSERT_TRUE(mesh->intersect_segment(from, from + Vector3(0, 0, 3 * dir), p, n));
		EXPECT_TRUE(Near(p, Vector3(0.2, 0.3, dir > 0 ? 0 : 1)));
		EXPECT_LE(n.dot(Vector3(0, 0, dir)), 0); // against the segment
		ASSERT_TRUE(mesh->intersect_ray(from, Vector3(0, 0, 10 * dir), p, n));
		EXPECT_TRUE(Near(p, Vector3(0.2, 0.3, dir > 0 ? 0 : 1)));
	}
	// Reset the point to a marker, so that the check after the two misses proves they did not
	// write to it.
	p = Vector3(7, 7, 7);
	EXPECT_FALSE(mesh->intersect_segment(Vector3(0, 0, -1), Vector3(0, 0, -0.1), p, n));
	EXPECT_FALSE(mesh->intersect_ray(Vector3(0, 0, -1), Vector3(0, 0, -1), p, n));
	EXPECT_EQ(p, Vector3(7, 7, 7));

	// With no planes there is nothing to exclude the mesh, so a built one counts as both touching
	// and inside. The mesh that was never built answered false to the same intersection call.
	EXPECT_TRUE(mesh->intersect_convex_shape(nullptr, 0));
	EXPECT_TRUE(mesh->inside_convex_shape(nullptr, 0));
	PoolVector<Plane> box = Geometry::build_box_planes(Vector3(3, 3, 3));
	PoolVector<Plane>::Read br = box.read();
	EXPECT_TRUE(mesh->inside_convex_shape(br.ptr(), 6));
	EXPECT_FALSE(mesh->inside_convex_shape(br.ptr(), 6, Vector3(2, 2, 4))); // z = 4 is beyond 3
	EXPECT_TRUE(mesh->intersect_convex_shape(br.ptr(), 6));
	PoolVector<Plane> far = Geometry::build_box_planes(Vector3(0.1, 0.1, 0.1));
	// Planes 4 and 5 bound z, and together they now keep 0.4 <= z <= 0.6, which neither square
	// reaches.
	far.set(4, Plane(Vector3(0, 0, 1), 0.6)); // a slab between the squares
	far.set(5, Plane(Vector3(0, 0, -1), -0.4));
	PoolVector<Plane>::Read fr = far.read();
	EXPECT_FALSE(mesh->intersect_convex_shape(fr.ptr(), 6));

	// Area normals: a box that only touches gives zero; two normals average.
	EXPECT_EQ(mesh->get_area_normal(AABB(Vector3(1, 1, 1), Vector3(1, 1, 1))), Vector3());
	mesh->create(faces({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, { 0, 0, 1 }, { 1, 0, 0 } }));
	Vector3 a = mesh->get_triangles()[0].normal, b = mesh->get_triangles()[1].normal;
	// The mean is not normalized again. These two triangles are perpendicular, so its length is
	// about 0.71 instead of 1.
	EXPECT_TRUE(Near(mesh->get_area_normal(AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3))), (a + b) * 0.5));
}

// Nearest crossings of random segments and rays against testing every face.
TEST(TriangleMesh, RandomQueriesMatchBruteForce) {
	// A fixed seed repeats the same triangles and queries on each run with the same library.
	std::mt19937 rng(8);
	std::uniform_real_distribution<float> d(-10, 10);
	PoolVector<Vector3> soup;
	for (int i = 0; i < 300; i++) {
		Vector3 c(d(rng), d(rng), d(rng));
		for (int k = 0; k < 3; k++) {
			soup.push_back(c + Vector3(d(rng), d(rng), d(rng)) * 0.2f);
		}
	}
	Ref<TriangleMesh> mesh;
	mesh.instance();
	mesh->create(soup);
	PoolVector<Face3> tris = mesh->get_faces();
	int hits = 0;
	for (int q = 0; q < 300; q++) {
		Vector3 from(d(rng), d(rng), d(rng)), to(d(rng), d(rng), d(rng));
		bool expect = false;
		real_t best = 1e20;
		Vector3 best_point;
		for (int i = 0; i < tris.size(); i++) {
			Vector3 r;
			// The projection onto the segment's direction grows steadily from start to end, so the
			// smallest value marks the first crossing.
			if (tris[i].intersects_segment(from, to, &r) && (to - from).normalized().dot(r) < best) {
				best = (to - from).normalized().dot(r);
				best_point = r;
				expect = true;
			}
		}
		Vector3 p, n;
		ASSERT_EQ(mesh->intersect_segment(from, to, p, n), expect) << q;
		if (expect) {
			EXPECT_TRUE(Near(p, best_point)) << q;
			hits++;
		}
		bool ray_expect = false;
		for (int i = 0; i < tris.size() && !ray_expect; i++) {
			// For rays only hit or miss is compared, so the loop can stop at the first face that
			// is hit.
			ray_expect = tris[i].intersects_ray(from, to - from);
		}
		EXPECT_EQ(mesh->intersect_ray(from, to - from, p, n), ray_expect) << q;
	}
	// Without enough real hits the comparison of nearest points would pass without testing much.
	EXPECT_GT(hits, 10);
}

} // namespace
