// 3D navigation: the navigation mesh resource (stored form, meshes made from
// triangle surfaces, the outline), linking of registrations through shared
// edges on the 0.01 grid, path search with and without the funnel, the
// closest-point queries (checked against a brute-force search), and the
// instance node's registration with its nearest Navigation.

#include "scene/3d/navigation.h"

#include "../scene_test_util.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/math/random_pcg.h"
#include "scene/3d/navigation_mesh_instance.h"
#include "scene/resources/mesh.h"
#include "support/project_dir_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "visual_3d_test_util.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

template <class T>
Vector<T> nav3d_vector(std::initializer_list<T> p_values) {
	Vector<T> out;
	for (const T &v : p_values) {
		out.push_back(v);
	}
	return out;
}
Vector<int> nav3d_ints(std::initializer_list<int> p_values) { return nav3d_vector<int>(p_values); }
Vector<bool> nav3d_flags(std::initializer_list<bool> p_values) { return nav3d_vector<bool>(p_values); }
template <class T>
std::vector<T> nav3d_std(const Vector<T> &p_values) {
	std::vector<T> out;
	for (int i = 0; i < p_values.size(); i++) {
		out.push_back(p_values[i]);
	}
	return out;
}

// A navigation mesh of polygons given by their corners; shared corners are
// not merged (navigation links by position).
Ref<NavigationMesh> nav3d_mesh(const std::vector<std::vector<Vector3>> &p_polygons) {
	Ref<NavigationMesh> mesh = memnew(NavigationMesh);
	PoolVector<Vector3> vertices;
	for (const std::vector<Vector3> &polygon : p_polygons) {
		Vector<int> indices;
		for (const Vector3 &p : polygon) {
			indices.push_back(vertices.size());
			vertices.push_back(p);
		}
		mesh->add_polygon(indices);
	}
	mesh->set_vertices(vertices);
	return mesh;
}

// A flat square on y = p_y, wound so that its clockwise flag is set under
// the default up vector.
std::vector<Vector3> nav3d_square(real_t p_x, real_t p_z, real_t p_size = 1, real_t p_y = 0) {
	return { Vector3(p_x, p_y, p_z), Vector3(p_x, p_y, p_z + p_size), Vector3(p_x + p_size, p_y, p_z + p_size), Vector3(p_x + p_size, p_y, p_z) };
}

std::vector<Vector3> nav3d_reversed(std::vector<Vector3> p_polygon) {
	return std::vector<Vector3>(p_polygon.rbegin(), p_polygon.rend());
}

std::vector<Vector3> nav3d_path(const Vector<Vector3> &p_path) {
	return std::vector<Vector3>(p_path.ptr(), p_path.ptr() + p_path.size());
}

::testing::AssertionResult nav3d_paths_match(const Vector<Vector3> &p_path, const std::vector<Vector3> &p_expected, float p_eps = 1e-4f) {
	std::string text;
	for (int i = 0; i < p_path.size(); i++) {
		text += " (" + std::to_string(p_path[i].x) + "," + std::to_string(p_path[i].y) + "," + std::to_string(p_path[i].z) + ")";
	}
	if (size_t(p_path.size()) != p_expected.size()) {
		return ::testing::AssertionFailure() << "path of " << p_path.size() << " points, expected " << p_expected.size() << ":" << text;
	}
	for (size_t i = 0; i < p_expected.size(); i++) {
		if (p_path[i].distance_to(p_expected[i]) > p_eps) {
			return ::testing::AssertionFailure() << "point " << i << " differs:" << text;
		}
	}
	return ::testing::AssertionSuccess();
}

// Meshes keep their surfaces in the rendering server.
class NavigationMeshTest : public SceneTest {
protected:
	RecordingVisualServer server;
};

class Navigation3DTest : public SceneTest {
protected:
	Navigation *nav = memnew(Navigation);
	void TearDown() override {
		memdelete(nav);
		SceneTest::TearDown();
	}
	// The links of one registration as (polygon, edge, registration, polygon).
	std::vector<std::vector<int>> links(int p_id) {
		std::vector<std::vector<int>> out;
		const Vector<Navigation::LinkInfo> l = nav->get_links(p_id);
		for (int i = 0; i < l.size(); i++) {
			out.push_back({ l[i].polygon, l[i].edge, l[i].link_registration, l[i].link_polygon });
		}
		return out;
	}
};

// The resource.
TEST_F(NavigationMeshTest, BakeSettingsKeepTheirDefaultsAndStoreWhatTheyAreGiven) {
	Ref<NavigationMesh> mesh = memnew(NavigationMesh);
	struct Setting {
		const char *name;
		Variant initial;
		Variant stored;
	};
	const Setting settings[] = {
		{ "sample_partition_type/sample_partition_type", 0, 2 },
		{ "cell/size", 0.3f, 5.0f },
		{ "cell/height", 0.2f, 0.05f },
		{ "agent/height", 2.0f, 7.0f },
		{ "agent/radius", 0.6f, 0.0f },
		{ "agent/max_climb", 0.9f, 1.5f },
		{ "agent/max_slope", 45.0f, 100.0f },
		{ "region/min_size", 8.0f, 1.0f },
		{ "region/merge_size", 20.0f, 2.0f },
		{ "edge/max_length", 12.0f, 3.0f },
		{ "edge/max_error", 1.3f, 4.0f },
		{ "polygon/verts_per_poly", 6.0f, 2.5f },
		{ "detail/sample_distance", 6.0f, 5.0f },
		{ "detail/sample_max_error", 1.0f, 6.0f },
		{ "filter/low_hanging_obstacles", false, true },
		{ "filter/ledge_spans", false, true },
		{ "filter/filter_walkable_low_height_spans", false, true },
	};
	for (const Setting &s : settings) {
		EXPECT_EQ(mesh->get(s.name), s.initial) << s.name;
		mesh->set(s.name, s.stored);
		EXPECT_EQ(mesh->get(s.name), s.stored) << s.name;
	}
	// The list: vertices and polygons first, stored but not edited, then
	// the settings in their order.
	const std::vector<PropertyInfo> props = properties_of(mesh.ptr());
	std::vector<std::string> names;
	for (const PropertyInfo &p : props) {
		if (p.usage & PROPERTY_USAGE_STORAGE && p.name != "resource_local_to_scene" && p.name != "resource_name" && p.name != "script") {
			names.push_back(utf8(p.name));
		}
	}
	std::vector<std::string> expected = { "vertices", "polygons" };
	for (const Setting &s : settings) {
		expected.push_back(s.name);
	}
	EXPECT_EQ(names, expected);
	for (const PropertyInfo &p : props) {
		if (p.name == "vertices" || p.name == "polygons") {
			EXPECT_EQ(p.usage, PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL);
		}
		if (p.name == "polygon/verts_per_poly") {
			EXPECT_EQ(p.type, Variant::REAL);
		}
	}

	EXPECT_REPORT(mesh->set_sample_partition_type(3), "Condition ' p_value >= SAMPLE_PARTITION_MAX ' is true.");
	EXPECT_EQ(mesh->get_sample_partition_type(), 2);
	mesh->set_sample_partition_type(-4);
	EXPECT_EQ(mesh->get_sample_partition_type(), -4);
	EXPECT_REPORT(mesh->get_polygon(0), "Index p_idx=0 out of size (polygons.size()=0)");
}

TEST_F(NavigationMeshTest, PolygonsSurviveTextAndBinaryFiles) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<NavigationMesh> mesh = memnew(NavigationMesh);
	PoolVector<Vector3> vertices;
	for (const Vector3 &v : { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(0, 0.5, 1) }) {
		vertices.push_back(v);
	}
	mesh->set_vertices(vertices);
	mesh->add_polygon(nav3d_ints({ 0, 1, 2 }));
	mesh->add_polygon(nav3d_ints({ 2, 3, 0 }));
	mesh->set_cell_size(0.25);
	for (const char *file : { "res://nav.tres", "res://nav.res" }) {
		ASSERT_EQ(ResourceSaver::save(file, mesh), OK) << file;
		Ref<NavigationMesh> loaded = ResourceLoader::load(file, "", true);
		ASSERT_TRUE(loaded.is_valid()) << file;
		EXPECT_EQ(loaded->get_polygon_count(), 2) << file;
		EXPECT_EQ(nav3d_std(loaded->get_polygon(0)), nav3d_std(nav3d_ints({ 0, 1, 2 }))) << file;
		EXPECT_EQ(nav3d_std(loaded->get_polygon(1)), nav3d_std(nav3d_ints({ 2, 3, 0 }))) << file;
		EXPECT_EQ(loaded->get_vertices().size(), 4) << file;
		EXPECT_EQ(loaded->get_vertices()[3], Vector3(0, 0.5, 1)) << file;
		EXPECT_EQ(loaded->get_cell_size(), 0.25f) << file;
	}
	const Array stored = mesh->_get_polygons();
	ASSERT_EQ(stored.size(), 2);
	EXPECT_EQ(stored[0].get_type(), Variant::POOL_INT_ARRAY);
}

TEST_F(NavigationMeshTest, TriangleSurfacesBecomeTrianglePolygons) {
	// Two indexed quads, a line surface and a triangle surface without
	// indices: only the indexed triangles count.
	auto quad_arrays = [](real_t p_y) {
		Array arrays;
		EXPECT_EQ(arrays.resize(Mesh::ARRAY_MAX), OK);
		PoolVector<Vector3> v;
		for (const Vector3 &p : { Vector3(0, p_y, 0), Vector3(1, p_y, 0), Vector3(1, p_y, 1), Vector3(0, p_y, 1) }) {
			v.push_back(p);
		}
		PoolVector<int> idx;
		for (int i : { 0, 1, 2, 0, 2, 3 }) {
			idx.push_back(i);
		}
		arrays[Mesh::ARRAY_VERTEX] = v;
		arrays[Mesh::ARRAY_INDEX] = idx;
		return arrays;
	};
	Ref<ArrayMesh> source = memnew(ArrayMesh);
	source->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, quad_arrays(0));
	source->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, quad_arrays(5));
	Array no_index = quad_arrays(6);
	no_index[Mesh::ARRAY_INDEX] = Variant();
	source->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, no_index);
	source->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, quad_arrays(1));

	Ref<NavigationMesh> mesh = memnew(NavigationMesh);
	mesh->add_polygon(nav3d_ints({ 7, 8, 9 }));
	mesh->create_from_mesh(source);
	ASSERT_EQ(mesh->get_vertices().size(), 8);
	EXPECT_EQ(mesh->get_vertices()[4], Vector3(0, 1, 0));
	ASSERT_EQ(mesh->get_polygon_count(), 4);
	EXPECT_EQ(nav3d_std(mesh->get_polygon(0)), nav3d_std(nav3d_ints({ 0, 1, 2 })));
	EXPECT_EQ(nav3d_std(mesh->get_polygon(1)), nav3d_std(nav3d_ints({ 0, 2, 3 })));
	EXPECT_EQ(nav3d_std(mesh->get_polygon(2)), nav3d_std(nav3d_ints({ 4, 5, 6 })));
	EXPECT_EQ(nav3d_std(mesh->get_polygon(3)), nav3d_std(nav3d_ints({ 4, 6, 7 })));

	EXPECT_REPORT(mesh->create_from_mesh(Ref<Mesh>()), "Condition ' p_mesh.is_null() ' is true.");
	EXPECT_EQ(mesh->get_polygon_count(), 4);
}

TEST_F(NavigationMeshTest, DebugMeshIsTheOutlineAndIsKept) {
	struct Case {
		const char *name;
		std::vector<std::vector<Vector3>> polygons;
		int lines;
	};
	const Vector3 a(0, 0, 0), b(1, 0, 0), c(1, 0, 1), d(0, 0, 1);
	const Case cases[] = {
		{ "two triangles", { { a, b, c }, { a, c, d } }, 4 },
		{ "one square", { { a, b, c, d } }, 4 },
		{ "two squares sharing a side", { nav3d_square(0, 0), nav3d_square(1, 0) }, 6 },
		{ "a triangle", { { a, b, c } }, 3 },
	};
	for (const Case &cs : cases) {
		Ref<NavigationMesh> mesh = nav3d_mesh(cs.polygons);
		Ref<Mesh> outline = mesh->get_debug_mesh();
		ASSERT_TRUE(outline.is_valid()) << cs.name;
		ASSERT_EQ(outline->get_surface_count(), 1) << cs.name;
		EXPECT_EQ(outline->surface_get_primitive_type(0), Mesh::PRIMITIVE_LINES) << cs.name;
		const PoolVector<Vector3> points = outline->surface_get_arrays(0)[Mesh::ARRAY_VERTEX];
		EXPECT_EQ(points.size(), cs.lines * 2) << cs.name;
	}

	// Built once: later polygons do not show.
	Ref<NavigationMesh> mesh = nav3d_mesh({ { a, b, c } });
	Ref<Mesh> first = mesh->get_debug_mesh();
	mesh->add_polygon(nav3d_ints({ 0, 2, 1 }));
	EXPECT_EQ(mesh->get_debug_mesh(), first);

	// A polygon naming a vertex past the array draws nothing.
	Ref<NavigationMesh> broken = nav3d_mesh({ { a, b, c } });
	broken->add_polygon(nav3d_ints({ 0, 1, 99 }));
	const PoolVector<Vector3> points = broken->get_debug_mesh()->surface_get_arrays(0)[Mesh::ARRAY_VERTEX];
	EXPECT_EQ(points.size(), 6);
}

// Linking.
TEST_F(Navigation3DTest, IdsCountUpAndAreNeverReused) {
	Ref<NavigationMesh> mesh = nav3d_mesh({ nav3d_square(0, 0) });
	EXPECT_EQ(nav->navmesh_add(mesh, Transform()), 1);
	EXPECT_EQ(nav->navmesh_add(mesh, Transform()), 2);
	nav->navmesh_remove(1);
	EXPECT_EQ(nav->navmesh_add(mesh, Transform()), 3);
	EXPECT_REPORT(nav->navmesh_remove(1), "Condition ' !navmesh_map.has(p_id) ' is true.");
	EXPECT_REPORT(nav->navmesh_set_transform(7, Transform()), "Condition ' !navmesh_map.has(p_id) ' is true.");
}

TEST_F(Navigation3DTest, SidesLinkWhenTheirEndsShareGridCells) {
	struct Case {
		const char *name;
		Vector3 shift;
		bool linked;
	};
	// The second square's corners move along the shared side (z) or across
	// it (x): within the same 0.01 cells the side stays shared.
	const Case cases[] = {
		{ "exact", Vector3(), true },
		{ "+0.004 along the side", Vector3(0, 0, 0.004), true },
		{ "-0.004 along the side", Vector3(0, 0, -0.004), false },
		{ "+0.004 across the side", Vector3(0.004, 0, 0), true },
		{ "-0.004 across the side", Vector3(-0.004, 0, 0), false },
		{ "+0.02 along the side", Vector3(0, 0, 0.02), false },
	};
	for (const Case &c : cases) {
		Navigation *n = memnew(Navigation);
		const int first = n->navmesh_add(nav3d_mesh({ nav3d_square(0, 0) }), Transform());
		const int second = n->navmesh_add(nav3d_mesh({ nav3d_square(1, 0) }), Transform(Basis(), c.shift));
		EXPECT_EQ(n->get_links(first).size(), c.linked ? 1 : 0) << c.name;
		EXPECT_EQ(n->get_links(second).size(), c.linked ? 1 : 0) << c.name;
		if (c.linked) {
			// The first square's edge 2 runs (1,0,1)-(1,0,0); the second's
			// edge 0 runs (1,0,0)-(1,0,1): opposite directions, one key.
			EXPECT_EQ(n->get_links(first)[0].edge, 2) << c.name;
			EXPECT_EQ(n->get_links(first)[0].link_registration, second) << c.name;
			EXPECT_EQ(n->get_links(second)[0].edge, 0) << c.name;
		}
		memdelete(n);
	}
}

TEST_F(Navigation3DTest, CornersRoundDownToTheGrid) {
	// A corner at -0.005 lies in cell -1 (vertex -0.01); one at 0.005 in
	// cell 0. The closest point to a far point is that corner.
	struct Case {
		real_t corner_x;
		real_t expected_x;
	};
	const Case cases[] = { { -0.005f, -0.01f }, { 0.005f, 0.0f }, { 1.239f, 1.23f } };
	for (const Case &c : cases) {
		Navigation *n = memnew(Navigation);
		n->navmesh_add(nav3d_mesh({ { Vector3(c.corner_x, 0, 0), Vector3(c.corner_x + 1, 0, 1), Vector3(c.corner_x + 1, 0, -1) } }), Transform());
		const Vector3 p = n->get_closest_point(Vector3(-100, 0, 0));
		EXPECT_NEAR(p.x, c.expected_x, 1e-5) << c.corner_x;
		EXPECT_NEAR(p.z, 0, 1e-5) << c.corner_x;
		memdelete(n);
	}
}

TEST_F(Navigation3DTest, AThirdUserOfAnEdgeWaitsForOneOfTheTwo) {
	// Three squares stacked at different heights would not share; three
	// triangles fanned around one edge do.
	const Vector3 e0(0, 0, 0), e1(0, 0, 1);
	const int a = nav->navmesh_add(nav3d_mesh({ { e0, e1, Vector3(-1, 0, 0.5) } }), Transform());
	const int b = nav->navmesh_add(nav3d_mesh({ { e1, e0, Vector3(1, 0, 0.5) } }), Transform());
	const int c = nav->navmesh_add(nav3d_mesh({ { e0, e1, Vector3(0, 1, 0.5) } }), Transform());
	EXPECT_EQ(links(a), (std::vector<std::vector<int>>{ { 0, 0, b, 0 } }));
	EXPECT_EQ(links(b), (std::vector<std::vector<int>>{ { 0, 0, a, 0 } }));
	EXPECT_TRUE(links(c).empty());
	nav->navmesh_remove(a);
	EXPECT_EQ(links(b), (std::vector<std::vector<int>>{ { 0, 0, c, 0 } }));
	EXPECT_EQ(links(c), (std::vector<std::vector<int>>{ { 0, 0, b, 0 } }));
	// Registering the first again makes it the waiting one.
	const int again = nav->navmesh_add(nav3d_mesh({ { e0, e1, Vector3(-1, 0, 0.5) } }), Transform());
	EXPECT_TRUE(links(again).empty());
	nav->navmesh_remove(c);
	EXPECT_EQ(links(again), (std::vector<std::vector<int>>{ { 0, 0, b, 0 } }));
	nav->navmesh_remove(b);
	nav->navmesh_remove(again);
	// Nothing is left to link: a new mesh on the same edge links with nothing.
	const int alone = nav->navmesh_add(nav3d_mesh({ { e0, e1, Vector3(-1, 0, 0.5) } }), Transform());
	EXPECT_TRUE(links(alone).empty());
}

TEST_F(Navigation3DTest, RegistrationsRefuseWhatCannotBeLinked) {
	int id = 0;
	EXPECT_REPORT(id = nav->navmesh_add(Ref<NavigationMesh>(), Transform()), "Condition ' nm.navmesh.is_null() ' is true.");
	EXPECT_EQ(id, 1);
	EXPECT_FALSE(nav->is_linked(id));
	// A move still stores the transform and tries to link again.
	EXPECT_REPORTS(nav->navmesh_set_transform(id, Transform(Basis(), Vector3(1, 0, 0))), "Condition ' !nm.linked ' is true.", "Condition ' nm.navmesh.is_null() ' is true.");
	EXPECT_REPORT(nav->navmesh_remove(id), "Condition ' !nm.linked ' is true.");
	EXPECT_REPORT(nav->navmesh_remove(id), "Condition ' !navmesh_map.has(p_id) ' is true.");

	// Without vertices: registered, not linked, no report until removed.
	Ref<NavigationMesh> empty = memnew(NavigationMesh);
	EXPECT_NO_REPORT(id = nav->navmesh_add(empty, Transform()));
	EXPECT_FALSE(nav->is_linked(id));
	EXPECT_REPORT(nav->navmesh_remove(id), "Condition ' !nm.linked ' is true.");

	// A polygon naming vertex 99 of 4 is dropped; the others link.
	Ref<NavigationMesh> broken = nav3d_mesh({ nav3d_square(0, 0) });
	broken->add_polygon(nav3d_ints({ 0, 1, 99 }));
	broken->add_polygon(nav3d_ints({ 2, 1, 0 }));
	EXPECT_REPORT(id = nav->navmesh_add(broken, Transform()), "Condition ' !valid ' is true. Continuing..:");
	EXPECT_EQ(nav->get_polygon_count(id), 2);
	broken->add_polygon(nav3d_ints({ 0, -1, 2 }));
	EXPECT_REPORTS(nav->navmesh_set_transform(id, Transform(Basis(), Vector3(0, 1, 0))), "Condition ' !valid ' is true. Continuing..:", "Condition ' !valid ' is true. Continuing..:");
	EXPECT_EQ(nav->get_polygon_count(id), 2);
	nav->navmesh_remove(id);

	// Vertices that are not numbers, or whose cell does not fit the point
	// key (they would wrap onto unrelated cells), refuse the whole mesh.
	struct Bad {
		const char *name;
		Vector3 vertex;
		Transform xform;
	};
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const Bad bads[] = {
		{ "not a number", Vector3(nan, 0, 0), Transform() },
		{ "infinite", Vector3(0, 0, -inf), Transform() },
		{ "past x", Vector3(10485.77, 0, 0), Transform() },
		{ "past -x", Vector3(-10485.8, 0, 0), Transform() },
		{ "past z", Vector3(0, 0, 20000), Transform() },
		{ "past y", Vector3(0, 20971.6, 0), Transform() },
		{ "moved past x", Vector3(0, 0, 0), Transform(Basis(), Vector3(11000, 0, 0)) },
	};
	for (const Bad &b : bads) {
		Ref<NavigationMesh> mesh = nav3d_mesh({ { Vector3(1, 0, 1), b.vertex, Vector3(2, 0, 1) } });
		::tandu_test::ReportCapture capture;
		id = nav->navmesh_add(mesh, b.xform);
		ASSERT_EQ(capture.messages().size(), 1u) << b.name;
		EXPECT_NE(capture.messages()[0].find("refused: vertex "), std::string::npos) << b.name << ": " << capture.messages()[0];
		EXPECT_FALSE(nav->is_linked(id)) << b.name;
	}
	// Far but inside the key: linked, and y has a wider field than x.
	EXPECT_NO_REPORT(id = nav->navmesh_add(nav3d_mesh({ { Vector3(10485.7, 20971.5, -10485.7), Vector3(10485.7, 0, 0), Vector3(0, 0, 0) } }), Transform()));
	EXPECT_TRUE(nav->is_linked(id));
	EXPECT_NEAR(nav->get_closest_point(Vector3(10486, 20972, -10486)).y, 20971.5, 0.02);
}

TEST_F(Navigation3DTest, MovesRelinkAndTheUpVectorWaitsForThem) {
	const int fixed = nav->navmesh_add(nav3d_mesh({ nav3d_square(0, 0) }), Transform());
	const int moving = nav->navmesh_add(nav3d_mesh({ nav3d_square(0, 0) }), Transform(Basis(), Vector3(5, 0, 0)));
	EXPECT_TRUE(links(fixed).empty());
	EXPECT_NO_REPORT(nav->navmesh_set_transform(moving, Transform(Basis(), Vector3(5, 0, 0))));
	nav->navmesh_set_transform(moving, Transform(Basis(), Vector3(1, 0, 0)));
	EXPECT_EQ(links(fixed).size(), 1u);
	EXPECT_TRUE(approx(nav->get_closest_point(Vector3(1.5, 3, 0.5)), Vector3(1.5, 0, 0.5)));

	// The winding flag comes from the up vector of the last linking.
	EXPECT_EQ(nav3d_std(nav->get_clockwise_flags(fixed)), nav3d_std(nav3d_flags({ true })));
	nav->set_up_vector(Vector3(0, -1, 0));
	EXPECT_EQ(nav3d_std(nav->get_clockwise_flags(fixed)), nav3d_std(nav3d_flags({ true })));
	nav->navmesh_set_transform(fixed, Transform(Basis(), Vector3(0, 0, 0.001)));
	EXPECT_EQ(nav3d_std(nav->get_clockwise_flags(fixed)), nav3d_std(nav3d_flags({ false })));
	EXPECT_EQ(nav->get("up_vector"), Variant(Vector3(0, -1, 0)));
}

// Paths.
TEST_F(Navigation3DTest, PathsFollowTheWorkedExamples) {
	struct Case {
		const char *name;
		std::vector<std::vector<Vector3>> polygons;
		Vector3 from;
		Vector3 to;
		bool optimize;
		std::vector<Vector3> path;
	};
	std::vector<std::vector<Vector3>> corridor;
	std::vector<std::vector<Vector3>> corridor_cw;
	for (int i = 0; i < 4; i++) {
		corridor.push_back(nav3d_square(i, 0));
		corridor_cw.push_back(nav3d_reversed(nav3d_square(i, 0)));
	}
	// An L: along x from x = 0 to 3, then along z from z = 1 to 3 at x 2..3.
	const std::vector<std::vector<Vector3>> ell = { nav3d_square(0, 0), nav3d_square(1, 0), nav3d_square(2, 0), nav3d_square(2, 1), nav3d_square(2, 2) };
	std::vector<std::vector<Vector3>> ell_cw;
	for (const std::vector<Vector3> &p : ell) {
		ell_cw.push_back(nav3d_reversed(p));
	}
	const std::vector<Vector3> ell_path = { Vector3(0.5, 0, 0.5), Vector3(2, 0, 1), Vector3(2 + 0.5f / 1.5f, 0, 2), Vector3(2.5, 0, 2.5) };
	const std::vector<std::vector<Vector3>> islands = { nav3d_square(0, 0), nav3d_square(3, 0) };
	const Case cases[] = {
		{ "one polygon", { nav3d_square(0, 0, 4) }, Vector3(1, 0, 1), Vector3(3, 0, 2), true, { Vector3(1, 0, 1), Vector3(3, 0, 2) } },
		{ "start and end above", { nav3d_square(0, 0, 4) }, Vector3(1, 5, 1), Vector3(3, 5, 2), false, { Vector3(1, 0, 1), Vector3(3, 0, 2) } },
		{ "islands", islands, Vector3(0.5, 0, 0.5), Vector3(3.5, 0, 0.5), true, {} },
		{ "corridor", corridor, Vector3(0.5, 0, 0.5), Vector3(3.5, 0, 0.5), true, { Vector3(0.5, 0, 0.5), Vector3(3.5, 0, 0.5) } },
		{ "corridor, clockwise", corridor_cw, Vector3(0.5, 0, 0.5), Vector3(3.5, 0, 0.5), true, { Vector3(0.5, 0, 0.5), Vector3(3.5, 0, 0.5) } },
		{ "corridor from above", corridor, Vector3(0.5, 2, 0.5), Vector3(3.5, 2, 0.5), true, { Vector3(0.5, 0, 0.5), Vector3(3.5, 0, 0.5) } },
		{ "corridor, middles", corridor, Vector3(0.5, 0, 0.25), Vector3(3.5, 0, 0.75), false, { Vector3(0.5, 0, 0.25), Vector3(1, 0, 0.5), Vector3(2, 0, 0.5), Vector3(3, 0, 0.5), Vector3(3.5, 0, 0.75) } },
		{ "L", ell, Vector3(0.5, 0, 0.5), Vector3(2.5, 0, 2.5), true, ell_path },
		{ "L, clockwise", ell_cw, Vector3(0.5, 0, 0.5), Vector3(2.5, 0, 2.5), true, ell_path },
		{ "L, middles", ell, Vector3(0.5, 0, 0.5), Vector3(2.5, 0, 2.5), false, { Vector3(0.5, 0, 0.5), Vector3(1, 0, 0.5), Vector3(2, 0, 0.5), Vector3(2.5, 0, 1), Vector3(2.5, 0, 2), Vector3(2.5, 0, 2.5) } },
		// Backwards the crossing points fall on the other leg: only the
		// segment from the end to the corner is clipped.
		{ "L backwards", ell, Vector3(2.5, 0, 2.5), Vector3(0.5, 0, 0.5), true, { Vector3(2.5, 0, 2.5), Vector3(2, 0, 1), Vector3(1, 0, 0.5f + 0.5f / 3), Vector3(0.5, 0, 0.5) } },
	};
	for (const Case &c : cases) {
		Navigation *n = memnew(Navigation);
		n->navmesh_add(nav3d_mesh(c.polygons), Transform());
		EXPECT_TRUE(nav3d_paths_match(n->get_simple_path(c.from, c.to, c.optimize), c.path)) << c.name;
		memdelete(n);
	}
	EXPECT_TRUE(nav->get_simple_path(Vector3(), Vector3(1, 0, 0)).empty());
}

TEST_F(Navigation3DTest, SlopesKeepThePathOnTheMesh) {
	// A ramp up to a plateau: the straight path from start to end crosses
	// the fold, where a point is added so the path follows the height.
	const std::vector<Vector3> ramp = { Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(2, 1, 1), Vector3(2, 1, 0) };
	const std::vector<Vector3> plateau = { Vector3(2, 1, 0), Vector3(2, 1, 1), Vector3(4, 1, 1), Vector3(4, 1, 0) };
	nav->navmesh_add(nav3d_mesh({ ramp, plateau }), Transform());
	const Vector<Vector3> path = nav->get_simple_path(Vector3(0.5, 0.25, 0.5), Vector3(3.5, 1, 0.5));
	ASSERT_GE(path.size(), 2);
	EXPECT_TRUE(approx(path[0], Vector3(0.5, 0.25, 0.5)));
	EXPECT_TRUE(approx(path[path.size() - 1], Vector3(3.5, 1, 0.5)));
	// Every point lies on the mesh.
	for (int i = 0; i < path.size(); i++) {
		EXPECT_LT(nav->get_closest_point(path[i]).distance_to(path[i]), 1e-3) << i;
	}
}

TEST_F(Navigation3DTest, ASearchDoesNotDependOnTheOnesBeforeIt) {
	// A grid with holes: many ways round, so the open list's choices show.
	std::vector<std::vector<Vector3>> polygons;
	RandomPCG rng(7);
	for (int x = 0; x < 12; x++) {
		for (int z = 0; z < 12; z++) {
			if (rng.randf() < 0.2 && !(x == 0 && z == 0) && !(x == 11 && z == 11)) {
				continue;
			}
			polygons.push_back(nav3d_square(x, z));
		}
	}
	Ref<NavigationMesh> mesh = nav3d_mesh(polygons);
	const Vector3 queries[][2] = {
		{ Vector3(0.5, 0, 0.5), Vector3(11.5, 0, 11.5) },
		{ Vector3(11.5, 0, 0.5), Vector3(0.5, 0, 11.5) },
		{ Vector3(5.5, 0, 5.5), Vector3(0.5, 0, 0.5) },
		{ Vector3(3.2, 0, 9.7), Vector3(10.1, 0, 2.2) },
	};
	nav->navmesh_add(mesh, Transform());
	for (const auto &q : queries) {
		nav->get_simple_path(q[0], q[1], true);
	}
	for (const auto &q : queries) {
		for (bool optimize : { true, false }) {
			Navigation *fresh = memnew(Navigation);
			fresh->navmesh_add(mesh, Transform());
			const Vector<Vector3> expected = fresh->get_simple_path(q[0], q[1], optimize);
			memdelete(fresh);
			EXPECT_EQ(nav3d_path(nav->get_simple_path(q[0], q[1], optimize)), nav3d_path(expected));
			// And in reverse order of the queries before.
			nav->get_simple_path(q[1], q[0], !optimize);
		}
	}
}

TEST_F(Navigation3DTest, ZeroAreaTrianglesStillGiveAPathAlongThem) {
	// Triangles of zero area along one line, each sharing an edge with the
	// next: every side test of the funnel gives 0, so each portal both
	// narrows the funnel and crosses it. The walk still ends, on the line.
	std::vector<std::vector<Vector3>> polygons;
	for (int i = 0; i < 10; i++) {
		polygons.push_back({ Vector3(i, 0, 0), Vector3(i + 1, 0, 0), Vector3(i + 2, 0, 0) });
	}
	nav->navmesh_add(nav3d_mesh(polygons), Transform());
	for (bool optimize : { true, false }) {
		const Vector<Vector3> path = nav->get_simple_path(Vector3(0.5, 1, 0), Vector3(10.5, 1, 0), optimize);
		ASSERT_GE(path.size(), 2) << optimize;
		// No more than one point per polygon and the two ends.
		EXPECT_LE(path.size(), 12) << optimize;
		EXPECT_TRUE(approx(path[path.size() - 1], Vector3(10.5, 0, 0))) << optimize;
		for (int i = 0; i < path.size(); i++) {
			EXPECT_NEAR(path[i].y, 0, 1e-5) << i;
			EXPECT_NEAR(path[i].z, 0, 1e-5) << i;
			EXPECT_TRUE(i == 0 || path[i].x >= path[i - 1].x) << i;
		}
	}
}

// Zero-area triangles meeting at a corner, and a turned copy of them: start
// and end may find their nearest points in different polygons at that one
// corner. The path still holds both ends.
TEST_F(Navigation3DTest, APathWhoseEndsMeetHoldsBothEnds) {
	const Ref<NavigationMesh> mesh = nav3d_mesh({ { Vector3(0, 0, 1), Vector3(0, 0, 0), Vector3(0, 0, 0) }, { Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0) } });
	nav->navmesh_add(mesh, Transform());
	nav->navmesh_add(mesh, Transform(Basis(Vector3(0, 1, 0), 0.5), Vector3(3, 0, 0)));
	const Vector3 ends[][2] = {
		{ Vector3(3, 0, 0), Vector3(3, 0, 1) },
		{ Vector3(0, 0, 0), Vector3(0, 0, 1) },
		{ Vector3(0, 0, 1), Vector3(0, 0, 0) },
		{ Vector3(0, 0, -1), Vector3(0, -1, 0) },
		{ Vector3(0, 0.5, -0.5), Vector3(0, -0.5, 0.5) },
		{ Vector3(1, 0, 0), Vector3(0, 0, 1) },
	};
	for (int i = 0; i < int(sizeof(ends) / sizeof(ends[0])); i++) {
		const Vector3 *e = ends[i];
		for (bool optimize : { true, false }) {
			const Vector<Vector3> path = nav->get_simple_path(e[0], e[1], optimize);
			ASSERT_GE(path.size(), 2) << i << " " << optimize;
			EXPECT_TRUE(approx(path[0], nav->get_closest_point(e[0]))) << i << " " << optimize;
			EXPECT_TRUE(approx(path[path.size() - 1], nav->get_closest_point(e[1]))) << i << " " << optimize;
		}
	}
}

// Closest points.
TEST_F(Navigation3DTest, ClosestPointsMatchABruteForceSearch) {
	// A bumpy grid of triangles and a tilted quad apart from it.
	std::vector<std::vector<Vector3>> polygons;
	RandomPCG rng(3);
	auto height = [](int x, int z) { return real_t(((x * 7 + z * 13) % 5) * 0.3); };
	for (int x = 0; x < 5; x++) {
		for (int z = 0; z < 5; z++) {
			const Vector3 a(x, height(x, z), z), b(x + 1, height(x + 1, z), z), c(x + 1, height(x + 1, z + 1), z + 1), d(x, height(x, z + 1), z + 1);
			polygons.push_back({ a, d, c });
			polygons.push_back({ a, c, b });
		}
	}
	polygons.push_back({ Vector3(8, 0, 0), Vector3(8, 2, 1), Vector3(9, 2, 1), Vector3(9, 0, 0) });
	Ref<NavigationMesh> mesh = nav3d_mesh(polygons);
	nav->navmesh_add(mesh, Transform());

	// The nearest point of one triangle by sampling and narrowing: the
	// distance is convex over a triangle, so shrinking the window around
	// the best sample converges.
	auto brute = [](const Vector3 &p, const Vector3 &a, const Vector3 &b, const Vector3 &c) {
		double cu = 1.0 / 3, cv = 1.0 / 3, window = 1.0;
		Vector3 best = a;
		double best_d = 1e30;
		for (int round = 0; round < 40; round++) {
			const int n = 8;
			const double u0 = cu, v0 = cv;
			for (int i = -n; i <= n; i++) {
				for (int j = -n; j <= n; j++) {
					double u = u0 + window * i / n, v = v0 + window * j / n;
					if (u < 0 || v < 0 || u + v > 1) {
						u = std::max(0.0, u);
						v = std::max(0.0, v);
						if (u + v > 1) {
							const double s = u + v;
							u /= s;
							v /= s;
						}
					}
					const Vector3 q = a + (b - a) * u + (c - a) * v;
					const double d = q.distance_to(p);
					if (d < best_d) {
						best_d = d;
						best = q;
						cu = u;
						cv = v;
					}
				}
			}
			window *= 0.6;
		}
		return best;
	};
	for (int k = 0; k < 60; k++) {
		const Vector3 p(rng.randf() * 11 - 1, rng.randf() * 4 - 1, rng.randf() * 7 - 1);
		double best_d = 1e30;
		Vector3 best;
		for (const std::vector<Vector3> &poly : polygons) {
			for (size_t i = 2; i < poly.size(); i++) {
				const Vector3 q = brute(p, poly[0], poly[i - 1], poly[i]);
				if (q.distance_to(p) < best_d) {
					best_d = q.distance_to(p);
					best = q;
				}
			}
		}
		const Vector3 got = nav->get_closest_point(p);
		EXPECT_NEAR(got.distance_to(p), best_d, 1e-4) << k;
		EXPECT_LT(got.distance_to(best), 1e-2) << k;
	}
}

TEST_F(Navigation3DTest, NormalsOwnersAndSegments) {
	Object owner_a;
	Object owner_b;
	EXPECT_TRUE(approx(nav->get_closest_point(Vector3(1, 1, 1)), Vector3()));
	EXPECT_EQ(nav->get_closest_point_normal(Vector3(1, 1, 1)), Vector3());
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(1, 1, 1)), nullptr);
	EXPECT_EQ(nav->get_closest_point_to_segment(Vector3(0, 1, 0), Vector3(0, -1, 0)), Vector3());

	const int up = nav->navmesh_add(nav3d_mesh({ { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) } }), Transform(), &owner_a);
	EXPECT_TRUE(approx(nav->get_closest_point_normal(Vector3(0.2, 3, 0.2)), Vector3(0, 1, 0)));
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(0.2, 3, 0.2)), &owner_a);
	nav->navmesh_remove(up);
	nav->navmesh_add(nav3d_mesh({ { Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 0, 0) } }), Transform(), &owner_b);
	EXPECT_TRUE(approx(nav->get_closest_point_normal(Vector3(0.2, 3, 0.2)), Vector3(0, -1, 0)));
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(0.2, 3, 0.2)), &owner_b);

	// A flat square of 4 at the origin.
	Navigation *flat = memnew(Navigation);
	flat->navmesh_add(nav3d_mesh({ nav3d_square(0, 0, 4) }), Transform(), &owner_a);
	struct Case {
		const char *name;
		Vector3 from, to;
		bool use_collision;
		Vector3 expected;
	};
	const Case cases[] = {
		{ "vertical through", Vector3(1, 2, 1), Vector3(1, -2, 1), false, Vector3(1, 0, 1) },
		{ "vertical through, collision", Vector3(3, 2, 1), Vector3(3, -2, 1), true, Vector3(3, 0, 1) },
		{ "beside the mesh", Vector3(6, 1, 1), Vector3(6, -1, 1), false, Vector3(4, 0, 1) },
		{ "beside, collision only", Vector3(6, 1, 1), Vector3(6, -1, 1), true, Vector3() },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(approx(flat->get_closest_point_to_segment(c.from, c.to, c.use_collision), c.expected)) << c.name << ": " << Scene3DRecordingServer::str(flat->get_closest_point_to_segment(c.from, c.to, c.use_collision));
	}
	memdelete(flat);
}

// The instance node.
class NavigationInstanceTest : public Scene3DTreeTest {};

TEST_F(NavigationInstanceTest, InstancesRegisterWithTheirNearestNavigation) {
	Navigation *nav = memnew(Navigation);
	nav->set_translation(Vector3(100, 0, 0));
	root()->add_child(nav);
	Spatial *middle = memnew(Spatial);
	middle->set_translation(Vector3(10, 0, 0));
	nav->add_child(middle);
	NavigationMeshInstance *instance = memnew(NavigationMeshInstance);
	EXPECT_EQ(instance->get_configuration_warning(), String());
	instance->set_navigation_mesh(nav3d_mesh({ nav3d_square(0, 0, 4) }));
	middle->add_child(instance);
	EXPECT_EQ(instance->get_nav_id(), 1);
	// In the navigation's space: the instance sits at (10, 0, 0).
	EXPECT_TRUE(approx(nav->get_closest_point(Vector3(0, 0, 2)), Vector3(10, 0, 2)));
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(0, 0, 2)), instance);

	// A move keeps the id; moving the navigation itself changes nothing.
	instance->set_translation(Vector3(0, 0, 20));
	tree->flush_transform_notifications();
	EXPECT_EQ(instance->get_nav_id(), 1);
	EXPECT_TRUE(approx(nav->get_closest_point(Vector3(0, 0, 2)), Vector3(10, 0, 20)));
	nav->set_translation(Vector3(-50, 0, 0));
	tree->flush_transform_notifications();
	EXPECT_TRUE(approx(nav->get_closest_point(Vector3(0, 0, 2)), Vector3(10, 0, 20)));

	// The same mesh again: nothing happens; another: a new registration.
	instance->set_navigation_mesh(instance->get_navigation_mesh());
	EXPECT_EQ(instance->get_nav_id(), 1);
	instance->set_navigation_mesh(nav3d_mesh({ nav3d_square(0, 0, 2) }));
	EXPECT_EQ(instance->get_nav_id(), 2);
	instance->set_navigation_mesh(Ref<NavigationMesh>());
	EXPECT_EQ(instance->get_nav_id(), -1);
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(0, 0, 2)), nullptr);
	instance->set_navigation_mesh(nav3d_mesh({ nav3d_square(0, 0, 2) }));
	EXPECT_EQ(instance->get_nav_id(), 3);

	instance->set_enabled(false);
	EXPECT_EQ(instance->get_nav_id(), -1);
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(0, 0, 2)), nullptr);
	instance->set_enabled(true);
	EXPECT_EQ(instance->get_nav_id(), 4);

	// Leaving and entering again: a new id.
	middle->remove_child(instance);
	EXPECT_EQ(instance->get_nav_id(), -1);
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(0, 0, 2)), nullptr);
	middle->add_child(instance);
	EXPECT_EQ(instance->get_nav_id(), 5);

	// Created disabled: nothing until enabled in the tree.
	NavigationMeshInstance *late = memnew(NavigationMeshInstance);
	late->set_enabled(false);
	late->set_navigation_mesh(nav3d_mesh({ nav3d_square(0, 0) }));
	nav->add_child(late);
	EXPECT_EQ(late->get_nav_id(), -1);
	late->set_enabled(true);
	EXPECT_EQ(late->get_nav_id(), 6);

	// Under a plain Node the search stops.
	Node *plain = memnew(Node);
	nav->add_child(plain);
	NavigationMeshInstance *lost = memnew(NavigationMeshInstance);
	lost->set_navigation_mesh(nav3d_mesh({ nav3d_square(0, 0) }));
	plain->add_child(lost);
	EXPECT_EQ(lost->get_nav_id(), -1);
	EXPECT_EQ(lost->get_configuration_warning(), String());

	// The path between two linked instances' meshes.
	NavigationMeshInstance *next = memnew(NavigationMeshInstance);
	next->set_navigation_mesh(nav3d_mesh({ nav3d_square(0, 0, 2) }));
	next->set_translation(Vector3(12, 0, 20));
	nav->add_child(next);
	EXPECT_TRUE(nav3d_paths_match(nav->get_simple_path(Vector3(10.5, 0, 21), Vector3(13.5, 0, 21)), { Vector3(10.5, 0, 21), Vector3(13.5, 0, 21) }));
}

} // namespace
