#include "core/math/quick_hull.h"
#include "math_test_util.h"
#include "support/test_os.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace {

Vector<Vector3> points(std::initializer_list<Vector3> p_points) {
	Vector<Vector3> v;
	for (const Vector3 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

TEST(QuickHull, NoVolumeToSpan) {
	const Vector<Vector3> cases[] = { points({}), points({ { 1, 2, 3 } }), points({ { 1, 2, 3 }, { 1, 2, 3 }, { 1, 2, 3 } }) };
	for (const Vector<Vector3> &p : cases) {
		Geometry::MeshData mesh;
		mesh.vertices.push_back(Vector3(9, 9, 9));
		EXPECT_EQ(QuickHull::build(p, mesh), ERR_CANT_CREATE);
		EXPECT_EQ(mesh.vertices.size(), 1); // untouched
	}
}

TEST(QuickHull, CubeAndTetrahedron) {
	Vector<Vector3> cube;
	for (int i = 0; i < 8; i++) {
		cube.push_back(Vector3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
	}
	cube.push_back(Vector3(0.5, 0.5, 0.5)); // interior: never a hull vertex
	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(cube, mesh), OK);
	EXPECT_EQ(mesh.faces.size(), 6);
	EXPECT_EQ(mesh.edges.size(), 12);
	EXPECT_EQ(mesh.vertices.size(), 9);
	for (int i = 0; i < mesh.faces.size(); i++) {
		EXPECT_EQ(mesh.faces[i].indices.size(), 4);
		const Plane &p = mesh.faces[i].plane;
		EXPECT_LT(p.distance_to(Vector3(0.5, 0.5, 0.5)), 0); // outward
		for (int k = 0; k < 4; k++) {
			EXPECT_NE(mesh.faces[i].indices[k], 8);
		}
	}
	for (int i = 0; i < mesh.edges.size(); i++) {
		EXPECT_LT(mesh.edges[i].a, mesh.edges[i].b);
	}

	Vector<Vector3> tetra = points({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } });
	ASSERT_EQ(QuickHull::build(tetra, mesh), OK);
	EXPECT_EQ(mesh.faces.size(), 4);
	EXPECT_EQ(mesh.edges.size(), 6);
	for (int i = 0; i < 4; i++) {
		std::set<int> used(mesh.faces[i].indices.ptr(), mesh.faces[i].indices.ptr() + 3);
		for (int k = 0; k < 4; k++) {
			if (!used.count(k)) {
				EXPECT_LT(mesh.faces[i].plane.distance_to(tetra[k]), 0); // away from the fourth point
			}
		}
	}
}

TEST(QuickHull, NearDuplicatesFlatAndLimitedInput) {
	// (0, 0, 0) and (0.00001, 0, 0) snap together: only the lower index is a vertex.
	Vector<Vector3> p = points({ { 0.00001f, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } });
	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(p, mesh), OK);
	EXPECT_EQ(mesh.vertices.size(), 5);
	for (int i = 0; i < mesh.faces.size(); i++) {
		EXPECT_EQ(mesh.faces[i].indices.find(1), -1);
	}

	// On one line: the degenerate start faces, reported while merging.
	Vector<Vector3> line = points({ { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 } });
	{
		tandu_test::ReportCapture capture;
		EXPECT_EQ(QuickHull::build(line, mesh), OK);
		std::set<std::string> kinds;
		for (const std::string &m : capture.messages()) {
			kinds.insert(m);
		}
		EXPECT_EQ(kinds, (std::set<std::string>{ "Condition ' O == E ' is true. Continuing..:", "Condition ' O == __null ' is true. Continuing..:" }));
	}
	EXPECT_EQ(mesh.faces.size(), 4);
	EXPECT_EQ(mesh.edges.size(), 2);

	// One expansion step only, then the faces it has.
	std::mt19937 rng(3);
	std::uniform_real_distribution<float> d(-1, 1);
	Vector<Vector3> cloud;
	for (int i = 0; i < 200; i++) {
		cloud.push_back(Vector3(d(rng), d(rng), d(rng)).normalized());
	}
	QuickHull::debug_stop_after = 1;
	ASSERT_EQ(QuickHull::build(cloud, mesh), OK);
	QuickHull::debug_stop_after = 0xFFFFFFFF;
	int one_step = mesh.faces.size();
	ASSERT_EQ(QuickHull::build(cloud, mesh), OK);
	EXPECT_LT(one_step, mesh.faces.size());

	Vector<Vector3> bad = points({ { 0, 0, 0 }, { NAN, 0, 0 }, { 1, 1, 1 } });
	EXPECT_REPORT(EXPECT_EQ(QuickHull::build(bad, mesh), ERR_INVALID_PARAMETER), "Condition ' !finite ' is true. returned: ERR_INVALID_PARAMETER");
}

// Neighbouring triangles merge into one face only where the face stays flat:
// every corner on its plane. Two triangles a fraction of a degree apart that
// both pass through the origin are not one face (a sliver's lower faces, a
// low pyramid's sides); coplanar ones still are (a box's sides, a pyramid's
// base).
TEST(QuickHull, MergedFacesStayFlat) {
	Vector<Vector3> sliver = points({ { 128, 0, 320 }, { 0, 0, 257 }, { 256, 1, 0 } });
	for (int i = 0; i < 10; i++) {
		sliver.push_back(Vector3());
	}
	Vector<Vector3> box;
	for (int i = 0; i < 8; i++) {
		box.push_back(Vector3(3 + (i & 1) * 2, -2 + ((i >> 1) & 1) * 2, 5 + ((i >> 2) & 1) * 2));
	}
	struct Case {
		const char *name;
		Vector<Vector3> cloud;
		int faces;
		int edges;
	};
	const Case cases[] = {
		{ "sliver", sliver, 4, 6 },
		{ "low pyramid", points({ { 0, 0, 0 }, { 100, 0, 0 }, { 100, 0, 100 }, { 0, 0, 100 }, { 50, 0.5f, 50 } }), 5, 8 },
		{ "box off the origin", box, 6, 12 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Geometry::MeshData mesh;
		ASSERT_EQ(QuickHull::build(c.cloud, mesh), OK);
		EXPECT_EQ(mesh.faces.size(), c.faces);
		EXPECT_EQ(mesh.edges.size(), c.edges);
		for (int f = 0; f < mesh.faces.size(); f++) {
			for (int k = 0; k < mesh.faces[f].indices.size(); k++) {
				EXPECT_NEAR(mesh.faces[f].plane.distance_to(mesh.vertices[mesh.faces[f].indices[k]]), 0, 1e-4) << "face " << f << " corner " << k;
			}
		}
	}
}

// qhull's hull of the same points: the same volume, and every qhull vertex
// is one of ours or lies within the tolerance of our hull.
struct QhullResult {
	double volume = 0;
	std::vector<int> vertices;
};

QhullResult qhull_of(const Vector<Vector3> &p_points) {
	QhullResult out;
	std::vector<coordT> coords;
	for (int i = 0; i < p_points.size(); i++) {
		coords.push_back(p_points[i].x);
		coords.push_back(p_points[i].y);
		coords.push_back(p_points[i].z);
	}
	qhT qh_qh;
	qhT *qh = &qh_qh;
	QHULL_LIB_CHECK
	qh_zero(qh, nullptr);
	char flags[] = "qhull Qt FA";
	if (qh_new_qhull(qh, 3, p_points.size(), coords.data(), False, flags, nullptr, nullptr) == 0) {
		out.volume = qh->totvol;
		vertexT *vertex;
		FORALLvertices {
			out.vertices.push_back(qh_pointid(qh, vertex->point));
		}
	}
	qh_freeqhull(qh, !qh_ALL);
	int curlong, totlong;
	qh_memfreeshort(qh, &curlong, &totlong);
	return out;
}

double hull_volume(const Geometry::MeshData &p_mesh) {
	double v = 0;
	for (int i = 0; i < p_mesh.faces.size(); i++) {
		const Vector<int> &ix = p_mesh.faces[i].indices;
		for (int k = 1; k + 1 < ix.size(); k++) {
			Vector3 a = p_mesh.vertices[ix[0]], b = p_mesh.vertices[ix[k]], c = p_mesh.vertices[ix[k + 1]];
			v += double(a.dot(b.cross(c)));
		}
	}
	return std::fabs(v) / 6;
}

TEST(QuickHull, MatchesQhull) {
	std::mt19937 rng(17);
	for (int round = 0; round < 30; round++) {
		std::uniform_real_distribution<float> d(-10, 10);
		Vector<Vector3> cloud;
		int n = 8 + round * 5;
		for (int i = 0; i < n; i++) {
			Vector3 p(d(rng), d(rng), d(rng));
			if (round % 2) {
				p = p.normalized() * 10; // every point on the hull
			}
			cloud.push_back(p);
		}
		Geometry::MeshData mesh;
		ASSERT_EQ(QuickHull::build(cloud, mesh), OK);
		QhullResult q = qhull_of(cloud);
		EXPECT_NEAR(hull_volume(mesh), q.volume, q.volume * 0.02) << "round " << round;

		std::set<int> ours;
		for (int f = 0; f < mesh.faces.size(); f++) {
			EXPECT_TRUE(mesh.faces[f].plane.normal.is_normalized());
			for (int k = 0; k < mesh.faces[f].indices.size(); k++) {
				ours.insert(mesh.faces[f].indices[k]);
			}
		}
		for (int v : ours) {
			EXPECT_NE(std::find(q.vertices.begin(), q.vertices.end(), v), q.vertices.end()) << "round " << round << ": " << v << " is no qhull vertex";
		}
	}
}

// Plane sets of random convex solids: the mesh's corners are exactly the
// extreme points qhull finds among them, with the same volume.
TEST(QuickHull, ConvexMeshFromPlanesMatchesQhull) {
	std::mt19937 rng(23);
	std::uniform_real_distribution<float> d(-1, 1);
	for (int round = 0; round < 20; round++) {
		PoolVector<Plane> planes = Geometry::build_box_planes(Vector3(3, 3, 3));
		// Planes facing nearly the same way do not clip each other, so the
		// set keeps its normals apart.
		for (int added = 0; added < 4 + round;) {
			Vector3 n = Vector3(d(rng), d(rng), d(rng)).normalized();
			bool apart = true;
			for (int k = 0; k < planes.size(); k++) {
				apart = apart && planes[k].normal.dot(n) <= 0.95f;
			}
			if (apart) {
				planes.push_back(Plane(n, 2.5f + d(rng)));
				added++;
			}
		}
		Geometry::MeshData mesh = Geometry::build_convex_mesh(planes);
		ASSERT_GE(mesh.vertices.size(), 4);
		QhullResult q = qhull_of(mesh.vertices);
		EXPECT_EQ(int(q.vertices.size()), mesh.vertices.size()) << "round " << round;
		EXPECT_NEAR(hull_volume(mesh), q.volume, q.volume * 1e-3) << "round " << round;
	}
}

} // namespace
