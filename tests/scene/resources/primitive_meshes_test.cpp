// Primitive meshes: generation on first use and after changes, materials,
// custom boxes, flipped faces, each generator's counts and first vertices,
// areas, unit outward normals, and the capped sizes; the multimesh's
// formats, counts and stored arrays; the mesh data tool's records.

#include "scene/resources/primitive_meshes.h"

#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/mesh_data_tool.h"
#include "scene/resources/multimesh.h"
#include "core/class_db.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "scene/resources/resource_format_text.h"
#include "support/pool_records_scope.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"
#include "../scene_test_util.h"
#include "support/recording_visual_server.h"
#include "support/string_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace tandu_test;

namespace primitive_meshes_test {

// Compares by distance, because values that went through trigonometry or the server's packing
// seldom match to the bit. A NaN in either vector makes the comparison false, so it fails the
// check that uses it.
bool near3(const Vector3 &p_a, const Vector3 &p_b) {
	return p_a.distance_to(p_b) < 1e-4;
}

// Reaches each generator's own arrays, before the server packs them.
template <class T>
struct Exposed : public T {
	// Makes the arrays anew from the current parameters at each call, without asking for an
	// upload. The resize is checked with EXPECT because gtest's ASSERT macros return without a
	// value and cannot stand in a function that returns an Array.
	Array arrays() const {
		Array a;
		EXPECT_EQ(a.resize(Mesh::ARRAY_MAX), OK);
		this->_create_mesh_array(a);
		return a;
	}
};

// Holds the server as a member, so it exists before the test body makes a mesh and outlives the
// Refs local to that body. It counts calls by name and keeps the surfaces of each mesh by RID,
// which lets the tests tell an upload from a mere change of parameters.
class PrimitiveMeshesTest : public SceneTest {
protected:
	RecordingVisualServer server;
};

TEST_F(PrimitiveMeshesTest, GeneratedOnFirstUseThenAfterEveryChange) {
	Ref<CubeMesh> cube = memnew(CubeMesh);
	Ref<SpatialMaterial> material = memnew(SpatialMaterial);
	cube->set_material(material);
	cube->set_custom_aabb(AABB(Vector3(-9, -9, -9), Vector3(18, 18, 18)));
	// Before first use a material or a box causes no generation. The material waits for the
	// surface it belongs to, while the custom box is sent at once, as it needs no surface.
	EXPECT_EQ(server.count_calls("mesh_add_surface"), 0u);
	EXPECT_EQ(server.count_calls("mesh_surface_set_material"), 0u);
	EXPECT_EQ(server.count_calls("mesh_set_custom_aabb"), 1u);

	EXPECT_EQ(cube->get_surface_count(), 1);
	// The second question must be answered from the surface made by the first, which is why one
	// upload is expected below.
	EXPECT_EQ(cube->get_surface_count(), 1);
	EXPECT_EQ(server.count_calls("mesh_add_surface"), 1u);
	EXPECT_EQ(server.meshes[cube->get_rid()][0].material, material->get_rid());
	// The box is that of the generated vertices, a cube of size 2, and not the custom box of 18
	// units set above.
	EXPECT_EQ(cube->get_aabb(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));

	cube->set_size(Vector3(4, 2, 2));
	// Once a surface exists the setter itself uploads the new one: the count is read here before
	// anything else is asked of the mesh.
	EXPECT_EQ(server.count_calls("mesh_add_surface"), 2u);
	EXPECT_EQ(cube->get_aabb(), AABB(Vector3(-2, -1, -1), Vector3(4, 2, 2)));
	cube->set_material(material);
	// Three sends: one with each of the two uploads, and one from this set_material, which goes
	// straight to the existing surface.
	EXPECT_EQ(server.count_calls("mesh_surface_set_material"), 3u);

	Array arrays;
	EXPECT_REPORT(arrays = cube->surface_get_arrays(1), "Index p_surface=1 out of size (1=1)");
	EXPECT_TRUE(arrays.empty());
	EXPECT_EQ(cube->get_mesh_arrays().size(), int(Mesh::ARRAY_MAX));

	// Sizes past the cap are refused with a report.
	ReportCapture capture;
	// Past the cap the count is not cut down to the cap; it keeps its old value, here the 0 of a
	// fresh cube.
	cube->set_subdivide_width(1000000);
	EXPECT_EQ(cube->get_subdivide_width(), 0);
	EXPECT_EQ(capture.messages().size(), 1u);
	cube->set_subdivide_width(-3);
	EXPECT_EQ(cube->get_subdivide_width(), 0);
}

// Each count is capped, and so is their product, the vertices: a setter
// that would pass MAX_SEGMENTS or MAX_VERTICES is refused with a report and
// the count stays, so nothing of the refused size is ever made.
TEST_F(PrimitiveMeshesTest, ACountPastWhatTheArraysHoldIsRefusedAndKept) {
	Ref<Exposed<SphereMesh>> sphere = memnew(Exposed<SphereMesh>);
	Ref<Exposed<PlaneMesh>> plane = memnew(Exposed<PlaneMesh>);
	Ref<Exposed<CapsuleMesh>> capsule = memnew(Exposed<CapsuleMesh>);
	Ref<Exposed<CubeMesh>> cube = memnew(Exposed<CubeMesh>);
	Ref<Exposed<CylinderMesh>> cylinder = memnew(Exposed<CylinderMesh>);
	// The report for a count that is within 4096 by itself but whose mesh would pass the vertex
	// cap. The vertex number is the one of the refused mesh, both counts together, in 64 bits.
	auto past = [](const char *p_class, int64_t p_value, const char *p_property, int64_t p_vertices) {
		return std::string(p_class) + ": " + std::to_string(p_value) + " for " + p_property + " is refused; the mesh would have " + std::to_string(p_vertices) + " vertices, past the 1048576 a primitive mesh may have.";
	};
	// The report for a single count above 4096. This check comes before the vertex product: 1 <<
	// 30 rings on a sphere gives this line and no other.
	auto most = [](const char *p_class, int64_t p_value, const char *p_property) {
		return std::string(p_class) + ": " + std::to_string(p_value) + " for " + p_property + " is refused; it takes at most 4096.";
	};
	// One row: set runs first, then count reads the property back, then arrays generates from what
	// the mesh really holds. The functions capture the meshes by reference, so a row sees what
	// earlier rows on the same mesh left behind.
	struct Case {
		const char *what;
		std::function<void()> set;
		std::function<int()> count;
		// The value the getter gives afterwards: the new count if it was taken, otherwise the one
		// held before, such as a sphere's 32 rings.
		int expected;
		std::function<Array()> arrays;
		int vertices;
		// The exact reports in order; an empty list demands silence.
		std::vector<std::string> reports;
	};
	// The sphere rows depend on their order, for the first leaves 4096 segments. A sphere has
	// (rings + 2) * (segments + 1) vertices: 253 rings give 255 * 4097 = 1044735, which fits,
	// while 254 would give 1048832, past 1048576. A cylinder's refusal counts two caps of 4098
	// vertices, yet its arrays have one, as the top radius is 0 by then.
	const Case cases[] = {
		{ "sphere segments", [&] { sphere->set_radial_segments(4096); }, [&] { return sphere->get_radial_segments(); }, 4096, [&] { return sphere->arrays(); }, 34 * 4097, {} },
		{ "sphere rings", [&] { sphere->set_rings(4096); }, [&] { return sphere->get_rings(); }, 32, [&] { return sphere->arrays(); }, 34 * 4097, { past("SphereMesh", 4096, "rings", int64_t(4098) * 4097) } },
		{ "sphere rings past both caps", [&] { sphere->set_rings(1 << 30); }, [&] { return sphere->get_rings(); }, 32, [&] { return sphere->arrays(); }, 34 * 4097, { most("SphereMesh", 1 << 30, "rings") } },
		{ "sphere rings that fit", [&] { sphere->set_rings(253); }, [&] { return sphere->get_rings(); }, 253, [&] { return sphere->arrays(); }, 255 * 4097, {} },
		{ "plane", [&] { plane->set_subdivide_width(4096); plane->set_subdivide_depth(4096); }, [&] { return plane->get_subdivide_depth(); }, 0, [&] { return plane->arrays(); }, 4098 * 2, { past("PlaneMesh", 4096, "subdivide_depth", int64_t(4098) * 4098) } },
		{ "capsule", [&] { capsule->set_radial_segments(4096); capsule->set_rings(4096); }, [&] { return capsule->get_rings(); }, 8, [&] { return capsule->arrays(); }, 3 * 10 * 4097, { past("CapsuleMesh", 4096, "rings", int64_t(3) * 4098 * 4097) } },
		{ "cube", [&] { cube->set_subdivide_width(4096); cube->set_subdivide_height(4096); }, [&] { return cube->get_subdivide_height(); }, 0, [&] { return cube->arrays(); }, 2 * (4098 * 2 + 2 * 2 + 4098 * 2), { past("CubeMesh", 4096, "subdivide_height", int64_t(2) * (4098 * 4098 + 2 * 4098 + 4098 * 2)) } },
		// The caps count whatever the radii, so a later radius cannot pass.
		{ "cylinder", [&] { cylinder->set_radial_segments(4096); cylinder->set_rings(4096); cylinder->set_top_radius(0); }, [&] { return cylinder->get_rings(); }, 4, [&] { return cylinder->arrays(); }, 6 * 4097 + 4098, { past("CylinderMesh", 4096, "rings", int64_t(4098) * 4097 + 2 * 4098) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ReportCapture capture;
		c.set();
		EXPECT_EQ(capture.messages(), c.reports);
		EXPECT_EQ(c.count(), c.expected);
		// Generated after the setter, so a refused count that had been stored all the same would
		// show here as a wrong size.
		const Array arrays = c.arrays();
		EXPECT_EQ(PoolVector<Vector3>(arrays[Mesh::ARRAY_VERTEX]).size(), c.vertices);
		EXPECT_EQ(PoolVector<Vector2>(arrays[Mesh::ARRAY_TEX_UV]).size(), c.vertices);
		// Tangents are flat floats, four to a vertex.
		EXPECT_EQ(PoolVector<float>(arrays[Mesh::ARRAY_TANGENT]).size(), c.vertices * 4);
	}
}

// Every primitive mesh the registry knows, loaded from a file with each of
// its count properties at the largest int, alone and all at once: each such
// count is refused with one line naming the file's mesh, and the mesh is the
// one of its other counts, so the hostile file costs what a fresh mesh does.
TEST_F(PrimitiveMeshesTest, EveryPrimitiveAtItsLargestCountsLoadsRefusedAtItsOwnSize) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	List<StringName> classes;
	ClassDB::get_inheriters_from_class("PrimitiveMesh", &classes);
	int rows = 0;
	for (const List<StringName>::Element *C = classes.front(); C; C = C->next()) {
		const StringName &cls = C->get();
		// Types in the registry that cannot be made have no mesh to load.
		if (!ClassDB::can_instance(cls)) {
			continue;
		}
		List<PropertyInfo> properties;
		ClassDB::get_property_list(cls, &properties, true);
		std::vector<std::string> counts;
		for (const List<PropertyInfo>::Element *P = properties.front(); P; P = P->next()) {
			const PropertyInfo &info = P->get();
			// A stored integer property is taken to be a count. A new one that is not, such as an
			// enumeration, would land here too and be expected to give the report of a refused
			// count.
			if (info.type == Variant::INT && (info.usage & PROPERTY_USAGE_STORAGE)) {
				counts.push_back(u8(info.name));
			}
		}
		if (counts.empty()) {
			continue;
		}
		// The yardstick for the rows of this class: its default counts and the vertices they make.
		const Ref<PrimitiveMesh> fresh = Object::cast_to<PrimitiveMesh>(ClassDB::instance(cls));
		ASSERT_TRUE(fresh.is_valid());
		const int fresh_vertices = PoolVector<Vector3>(fresh->get_mesh_arrays()[Mesh::ARRAY_VERTEX]).size();
		// The sets of properties to write at the largest int. Three counts a, b and c give four
		// files: a alone, b alone, c alone, and the three together.
		std::vector<std::vector<std::string>> sets;
		for (const std::string &count : counts) {
			sets.push_back({ count });
		}
		// With a single count the combined set would only repeat the row already there.
		if (counts.size() > 1) {
			sets.push_back(counts);
		}
		for (const std::vector<std::string> &set : sets) {
			std::string body;
			for (const std::string &count : set) {
				body += count + " = 2147483647\n";
			}
			SCOPED_TRACE(u8(cls) + ": " + body);
			// The same file name is written again for each set, so the load below passes true to
			// go round the resource cache; otherwise an earlier row's mesh could be answered.
			dir.write("hostile.tres", "[tu_resource type=\"" + u8(cls) + "\" format=2]\n\n[resource]\n" + body);
			// Opened before the load, because the setters refuse while the file is being read. It
			// stays open while the arrays are made, so a report from the generator would count as
			// one too many.
			ReportCapture capture;
			const Ref<PrimitiveMesh> mesh = ResourceLoader::load("res://hostile.tres", "", true);
			ASSERT_TRUE(mesh.is_valid());
			const Array arrays = mesh->get_mesh_arrays();
			std::vector<std::string> expected;
			for (const std::string &count : set) {
				// The file's own resource has its path only once loaded.
				expected.push_back(u8(cls) + ": 2147483647 for " + count + " is refused; it takes at most 4096.");
				// Read through the property name, as the loader writes it, and compared with the
				// fresh mesh: a refused value must leave the default.
				EXPECT_EQ(mesh->get(count.c_str()), fresh->get(count.c_str())) << count;
			}
			EXPECT_EQ(capture.messages(), expected);
			EXPECT_EQ(PoolVector<Vector3>(arrays[Mesh::ARRAY_VERTEX]).size(), fresh_vertices);
			rows++;
		}
	}
	// Cube, prism, plane, sphere, cylinder and capsule have counts.
	EXPECT_GE(rows, 6);
}

TEST_F(PrimitiveMeshesTest, FlippedFacesNegateNormalsAndSwapTwoIndices) {
	Ref<Exposed<SphereMesh>> sphere = memnew(Exposed<SphereMesh>);
	sphere->set_rings(4);
	const Array plain = sphere->arrays();
	// Makes the first surface, so that set_flip_faces below uploads its result at once. Without it
	// the flip would stay pending and the server would have no surface 0 to read.
	sphere->get_surface_count();
	sphere->set_flip_faces(true);
	const Array flipped = Array(server.mesh_surface_get_arrays(sphere->get_rid(), 0));
	const PoolVector<int> a = plain[Mesh::ARRAY_INDEX];
	const PoolVector<int> b = flipped[Mesh::ARRAY_INDEX];
	ASSERT_EQ(a.size(), b.size());
	// A triangle (a, b, c) must come back as (b, a, c), which turns its winding round while the
	// vertices stay where they are.
	for (int i = 0; i < a.size(); i += 3) {
		EXPECT_EQ(a[i], b[i + 1]);
		EXPECT_EQ(a[i + 1], b[i]);
		EXPECT_EQ(a[i + 2], b[i + 2]);
	}
	const PoolVector<Vector3> n = flipped[Mesh::ARRAY_NORMAL];
	const PoolVector<Vector3> p = plain[Mesh::ARRAY_NORMAL];
	// A row has 65 vertices, so vertex 40 lies in the first row, on the top pole: its normal goes
	// from (0, 1, 0) to (0, -1, 0).
	EXPECT_TRUE(near3(n[40], -p[40]));
	// Switching back has to give the plain order again, which shows that the flip works on newly
	// generated arrays and does not add to an earlier flip.
	sphere->set_flip_faces(false);
	const PoolVector<int> c = Array(server.mesh_surface_get_arrays(sphere->get_rid(), 0))[Mesh::ARRAY_INDEX];
	for (int i = 0; i < a.size(); i++) {
		EXPECT_EQ(a[i], c[i]);
	}
}

struct Expect {
	const char *name;
	Array arrays;
	int vertices;
	// Zero stands for a mesh without an index array, whose vertices form the triangles in their
	// own order.
	int indices;
	// Asks for the test that faces point away from the origin. It would say nothing for the plane
	// and the quad, which pass through the origin.
	bool convex;
};

// Every triangle's area; outward unit normals for convex shapes centred on
// the origin; the triangle's winding agrees with its normals.
void check_geometry(const Expect &p_case, int p_collapsed_allowed) {
	const PoolVector<Vector3> v = p_case.arrays[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector3> n = p_case.arrays[Mesh::ARRAY_NORMAL];
	const PoolVector<float> t = p_case.arrays[Mesh::ARRAY_TANGENT];
	const PoolVector<Vector2> uv = p_case.arrays[Mesh::ARRAY_TEX_UV];
	PoolVector<int> ix = p_case.arrays[Mesh::ARRAY_INDEX];
	EXPECT_EQ(v.size(), p_case.vertices) << p_case.name;
	EXPECT_EQ(n.size(), v.size()) << p_case.name;
	EXPECT_EQ(t.size(), v.size() * 4) << p_case.name;
	EXPECT_EQ(uv.size(), v.size()) << p_case.name;
	// Without indices the list 0, 1, 2 and so on is filled in, so the loop below serves both
	// kinds. The quad's 6 vertices become two triangles.
	if (p_case.indices == 0) {
		for (int i = 0; i < v.size(); i++) {
			ix.push_back(i);
		}
	} else {
		EXPECT_EQ(ix.size(), p_case.indices) << p_case.name;
	}
	int collapsed = 0;
	for (int i = 0; i + 2 < ix.size(); i += 3) {
		const Vector3 a = v[ix[i]], b = v[ix[i + 1]], c = v[ix[i + 2]];
		// The cross product is twice the area long and points to the front side. For a = (0, 0,
		// 0), b = (1, 0, 0), c = (0, 1, 0) it is (0, 0, -1): corners that run clockwise to the
		// viewer face the viewer.
		const Vector3 face = (a - c).cross(a - b);
		// A triangle without area has no direction to test, so it is counted and skipped. The
		// caller says how many such triangles a shape may have.
		if (face.length() < 1e-6) {
			collapsed++;
			continue;
		}
		// The face's normal agrees with its vertices' normals.
		EXPECT_GT(face.dot(n[ix[i]] + n[ix[i + 1]] + n[ix[i + 2]]), 0) << p_case.name << " triangle " << i / 3;
		if (p_case.convex) {
			// On a convex shape round the origin the centre of a face lies on the side its normal
			// points to. The small negative bound leaves room for rounding.
			EXPECT_GT(face.dot((a + b + c) / 3), -1e-5) << p_case.name << " triangle " << i / 3;
		}
	}
	// An upper bound, so a generator that leaves out the triangles without area passes as well.
	EXPECT_LE(collapsed, p_collapsed_allowed) << p_case.name;
	for (int i = 0; i < v.size(); i++) {
		// A zero normal is let through as a vertex without a direction; any other must have unit
		// length.
		if (n[i] != Vector3()) {
			EXPECT_NEAR(n[i].length(), 1, 1e-5) << p_case.name << " vertex " << i;
		}
		EXPECT_EQ(t[i * 4 + 3], 1) << p_case.name;
	}
}

// The generator's five arrays, and the copies flipping faces writes, are
// had before anything is written into them: whichever cannot be had, the
// arrays come back without vertices and the mesh keeps what it showed.
TEST_F(PrimitiveMeshesTest, ArraysThatCannotBeHadLeaveTheMeshAsItWas) {
	Ref<Exposed<SphereMesh>> sphere = memnew(Exposed<SphereMesh>);
	sphere->set_rings(4);
	struct Row {
		bool flip;
		// Records left: the positions, normals, tangents, UVs and indices
		// take one each, then the flip's copies of the normals and indices.
		uint32_t left;
	};
	// An unflipped mesh needs five records, so 0 to 4 left make each of its arrays the first to
	// fail in turn: with 2 left, the positions and normals are had and the tangents are not.
	// Flipped, 5 left fails at the copy of the normals and 6 at the copy of the indices.
	const Row rows[] = { { false, 0 }, { false, 1 }, { false, 2 }, { false, 3 }, { false, 4 }, { true, 5 }, { true, 6 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(std::to_string(row.left) + (row.flip ? " flipped" : ""));
		sphere->set_flip_faces(row.flip);
		// The same call works while records are plentiful, so the empty result below can be put
		// down to the shortage. It has to run before the scope that limits them.
		ASSERT_GT(PoolVector<Vector3>(sphere->get_mesh_arrays()[Mesh::ARRAY_VERTEX]).size(), 0);
		// Holds to the end of the pass; the next row needs its records back for the check above.
		PoolRecordsScope records(row.left);
		ReportCapture capture;
		EXPECT_EQ(PoolVector<Vector3>(sphere->get_mesh_arrays()[Mesh::ARRAY_VERTEX]).size(), 0);
		EXPECT_FALSE(capture.messages().empty());
	}
	sphere->set_flip_faces(false);
	// Brings the surface up to date, so that set_rings below tries to generate at once, and so
	// that the count taken next includes this upload.
	EXPECT_EQ(sphere->get_surface_count(), 1);
	const size_t added = server.count_calls("mesh_add_surface");
	{
		PoolRecordsScope no_records;
		ReportCapture capture;
		// The new rings need new arrays, none of which can be had. The old surface must not be
		// cleared before the new arrays are there.
		sphere->set_rings(5);
		EXPECT_EQ(sphere->get_surface_count(), 1);
	}
	EXPECT_EQ(server.count_calls("mesh_add_surface"), added);
	// The server still holds the one surface: nothing was added and nothing removed.
	EXPECT_EQ(server.meshes[sphere->get_rid()].size(), 1u);
}

TEST_F(PrimitiveMeshesTest, EveryGeneratorMakesItsCountsAndFacesOutwards) {
	Ref<Exposed<CubeMesh>> cube = memnew(Exposed<CubeMesh>);
	Ref<Exposed<PrismMesh>> prism = memnew(Exposed<PrismMesh>);
	Ref<Exposed<PlaneMesh>> plane = memnew(Exposed<PlaneMesh>);
	Ref<Exposed<QuadMesh>> quad = memnew(Exposed<QuadMesh>);
	Ref<Exposed<SphereMesh>> sphere = memnew(Exposed<SphereMesh>);
	Ref<Exposed<CylinderMesh>> cylinder = memnew(Exposed<CylinderMesh>);
	Ref<Exposed<CapsuleMesh>> capsule = memnew(Exposed<CapsuleMesh>);
	Ref<Exposed<CubeMesh>> cube_split = memnew(Exposed<CubeMesh>);
	// Subdivisions of 2, 1 and 3 give 4, 3 and 5 vertices along width, height and depth. The three
	// pairs of faces have 2 * (4 * 3 + 5 * 3 + 4 * 5) = 94 vertices and 2 * (3 * 2 + 4 * 2 + 3 *
	// 4) = 52 cells of six indices, 312 in all.
	cube_split->set_subdivide_width(2);
	cube_split->set_subdivide_height(1);
	cube_split->set_subdivide_depth(3);

	// The sphere's poles, the cylinder's and capsule's seam rows collapse.
	const Expect cases[] = {
		{ "cube", cube->arrays(), 24, 36, true },
		{ "cube 2x1x3", cube_split->arrays(), 2 * 4 * 3 + 2 * 5 * 3 + 2 * 4 * 5, 12 * (3 * 2 + 4 * 2 + 3 * 4), true },
		{ "prism", prism->arrays(), 20, 24, true },
		{ "plane", plane->arrays(), 4, 6, false },
		{ "quad", quad->arrays(), 6, 0, false },
		{ "sphere", sphere->arrays(), 2210, 12672, true },
		{ "cylinder", cylinder->arrays(), 522, 2304, true },
		{ "capsule", capsule->arrays(), 1950, 10368, true },
	};
	// In the order of the cases above. With 64 segments a pole row loses one triangle of each
	// cell, 64 at either end, which makes the 128 of the sphere and of the capsule.
	const int collapsed[] = { 0, 0, 0, 0, 0, 128, 0, 128 };
	for (int i = 0; i < int(sizeof(cases) / sizeof(cases[0])); i++) {
		check_geometry(cases[i], collapsed[i]);
	}

	// First vertices and indices as documented.
	const PoolVector<Vector3> cv = cases[0].arrays[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector2> cuv = cases[0].arrays[Mesh::ARRAY_TEX_UV];
	const PoolVector<int> ci = cases[0].arrays[Mesh::ARRAY_INDEX];
	// Front and back vertices alternate: vertex 0 is at z = 1 and vertex 1 at z = -1. Hence the
	// first indices are even for the front's two triangles and odd for the back's two.
	EXPECT_EQ(cv[0], Vector3(-1, 1, 1));
	EXPECT_EQ(cv[1], Vector3(1, 1, -1));
	EXPECT_EQ(cuv[1], Vector2(2.0f / 3.0f, 0));
	const int first_indices[12] = { 0, 2, 4, 2, 6, 4, 1, 3, 5, 3, 7, 5 };
	for (int i = 0; i < 12; i++) {
		EXPECT_EQ(ci[i], first_indices[i]);
	}
	const PoolVector<Vector3> pv = cases[3].arrays[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector2> puv = cases[3].arrays[Mesh::ARRAY_TEX_UV];
	EXPECT_EQ(pv[0], Vector3(1, 0, 1));
	EXPECT_EQ(pv[3], Vector3(-1, 0, -1));
	EXPECT_EQ(puv[0], Vector2(1, 1));
	const PoolVector<Vector3> prism_v = cases[2].arrays[Mesh::ARRAY_VERTEX];
	// The apex lies halfway along the width of 2, at x = 0. The front face has no width there, so
	// its first two vertices, 0 and 2, fall on the same point.
	EXPECT_EQ(prism_v[0], Vector3(0, 1, 1));
	EXPECT_EQ(prism_v[2], Vector3(0, 1, 1));
	const PoolVector<Vector3> qv = cases[4].arrays[Mesh::ARRAY_VERTEX];
	EXPECT_EQ(qv[5], Vector3(0.5, -0.5, 0));

	// Named vertices of the curved generators: position, normal, tangent
	// and UV.
	const struct {
		// An index into the cases above, so reordering those rows changes what is looked up here.
		int mesh;
		// For the cylinder, six side rows of 65 vertices come first. The top cap therefore starts
		// with its centre at 390, and the bottom cap follows 66 vertices later at 456.
		int vertex;
		Vector3 position;
		Vector3 normal;
		Vector3 tangent;
		Vector2 uv;
	} named[] = {
		{ 5, 0, Vector3(0, 1, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector2(0, 0) }, // sphere: top pole
		{ 6, 0, Vector3(0, 1, 1), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector2(0, 0) }, // cylinder: side
		{ 6, 6 * 65, Vector3(0, 1, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector2(0.25, 0.75) }, // top cap centre
		{ 6, 6 * 65 + 66, Vector3(0, -1, 0), Vector3(0, -1, 0), Vector3(1, 0, 0), Vector2(0.75, 0.75) }, // bottom cap centre
		{ 7, 0, Vector3(0, 0, 1.5), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector2(0, 0) }, // capsule: top
	};
	for (const auto &c : named) {
		const PoolVector<Vector3> v = cases[c.mesh].arrays[Mesh::ARRAY_VERTEX];
		const PoolVector<Vector3> nn = cases[c.mesh].arrays[Mesh::ARRAY_NORMAL];
		const PoolVector<float> tt = cases[c.mesh].arrays[Mesh::ARRAY_TANGENT];
		const PoolVector<Vector2> uu = cases[c.mesh].arrays[Mesh::ARRAY_TEX_UV];
		EXPECT_TRUE(near3(v[c.vertex], c.position)) << cases[c.mesh].name << " " << c.vertex;
		EXPECT_TRUE(near3(nn[c.vertex], c.normal)) << cases[c.mesh].name << " " << c.vertex;
		// The first three of the vertex's four floats are the direction; the fourth, the sign, is
		// tested in check_geometry.
		EXPECT_TRUE(near3(Vector3(tt[c.vertex * 4], tt[c.vertex * 4 + 1], tt[c.vertex * 4 + 2]), c.tangent)) << cases[c.mesh].name << " " << c.vertex;
		EXPECT_TRUE(uu[c.vertex].distance_to(c.uv) < 1e-5) << cases[c.mesh].name << " " << c.vertex;
	}

	// Rings repeat their first position at u = 1.
	const PoolVector<Vector3> sv = cases[5].arrays[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector2> suv = cases[5].arrays[Mesh::ARRAY_TEX_UV];
	// Vertices 650 and 714 are the ends of row 10. They share a position but not a UV, so the
	// texture runs up to u = 1 instead of turning back at the seam.
	EXPECT_TRUE(near3(sv[65 * 10], sv[65 * 10 + 64]));
	EXPECT_EQ(suv[65 * 10 + 64].x, 1);

	// A cone: no top cap, horizontal side normals.
	cylinder->set_top_radius(0);
	const Array cone = cylinder->arrays();
	// The top cap's 66 vertices, a centre and a rim of 65, are gone: 456 remain.
	EXPECT_EQ(PoolVector<Vector3>(cone[Mesh::ARRAY_VERTEX]).size(), 522 - 66);
	EXPECT_EQ(PoolVector<Vector3>(cone[Mesh::ARRAY_NORMAL])[3].y, 0);

	// A hemisphere lies on y >= 0, its lower rows folded flat facing down.
	sphere->set_is_hemisphere(true);
	const Array hemi = sphere->arrays();
	const PoolVector<Vector3> hv = hemi[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector3> hn = hemi[Mesh::ARRAY_NORMAL];
	for (int i = 0; i < hv.size(); i++) {
		EXPECT_GE(hv[i].y, 0);
		// Rows have 65 vertices, so 65 * 17 = 1105 begins row 17, the first of the lower half of
		// the 34 rows. Vertices before it belong to the dome and keep their own normals.
		if (hv[i].y == 0 && i > 65 * 17) {
			EXPECT_EQ(hn[i], Vector3(0, -1, 0));
		}
	}

	// Bounds of the setters.
	sphere->set_radial_segments(2);
	// A count that is too low is raised to the least allowed, unlike one that is too high, which
	// is refused and leaves the old value.
	EXPECT_EQ(sphere->get_radial_segments(), 4);
	sphere->set_rings(0);
	EXPECT_EQ(sphere->get_rings(), 1);
	cylinder->set_rings(-1);
	EXPECT_EQ(cylinder->get_rings(), 0);
	// With no rings the side keeps its top and bottom rows, 2 * 65. A single cap of 66 is added,
	// because the top radius is still 0 from the cone above.
	EXPECT_EQ(PoolVector<Vector3>(cylinder->arrays()[Mesh::ARRAY_VERTEX]).size(), 2 * 65 + 66);

	Ref<CapsuleMesh> fresh = memnew(CapsuleMesh);
	const AABB box = fresh->get_aabb();
	// The capsule lies along z: half the middle height of 1 plus the radius of 1 reaches 1.5
	// either way.
	EXPECT_TRUE(near3(box.position, Vector3(-1, -1, -1.5)));
	EXPECT_TRUE(near3(box.size, Vector3(2, 2, 3)));
}

// A size that is no number is refused by its setter: the mesh keeps its
// parameters and its surface, whose vertices stay finite (they all became
// NaN, and the box with them). Zero and negative sizes are still taken.
TEST_F(PrimitiveMeshesTest, SizesThatAreNoNumberAreRefused) {
	// One row pairs a mesh with a setter call that must be refused, and with the report that names
	// the failed condition.
	struct Case {
		const char *name;
		Ref<PrimitiveMesh> mesh;
		std::function<void()> set;
		std::string report;
	};
	Ref<CubeMesh> cube = memnew(CubeMesh);
	Ref<PrismMesh> prism = memnew(PrismMesh);
	Ref<PlaneMesh> plane = memnew(PlaneMesh);
	Ref<QuadMesh> quad = memnew(QuadMesh);
	Ref<SphereMesh> sphere = memnew(SphereMesh);
	Ref<CylinderMesh> cylinder = memnew(CylinderMesh);
	Ref<CapsuleMesh> capsule = memnew(CapsuleMesh);
	const std::string vector_report = "Condition ' !_size_is_finite(p_size) ' is true.";
	const Case cases[] = {
		{ "cube size", cube, [&] { cube->set_size(Vector3(NAN, 1, 1)); }, vector_report },
		{ "prism size", prism, [&] { prism->set_size(Vector3(1, INFINITY, 1)); }, vector_report },
		{ "prism slope", prism, [&] { prism->set_left_to_right(NAN); }, "Condition ' !std::isfinite(p_left_to_right) ' is true." },
		{ "plane size", plane, [&] { plane->set_size(Vector2(NAN, 2)); }, vector_report },
		{ "quad size", quad, [&] { quad->set_size(Vector2(1, -INFINITY)); }, vector_report },
		{ "sphere radius", sphere, [&] { sphere->set_radius(NAN); }, "Condition ' !std::isfinite(p_radius) ' is true." },
		{ "sphere height", sphere, [&] { sphere->set_height(INFINITY); }, "Condition ' !std::isfinite(p_height) ' is true." },
		{ "cylinder top", cylinder, [&] { cylinder->set_top_radius(NAN); }, "Condition ' !std::isfinite(p_radius) ' is true." },
		{ "cylinder bottom", cylinder, [&] { cylinder->set_bottom_radius(INFINITY); }, "Condition ' !std::isfinite(p_radius) ' is true." },
		{ "cylinder height", cylinder, [&] { cylinder->set_height(NAN); }, "Condition ' !std::isfinite(p_height) ' is true." },
		{ "capsule radius", capsule, [&] { capsule->set_radius(NAN); }, "Condition ' !std::isfinite(p_radius) ' is true." },
		{ "capsule middle", capsule, [&] { capsule->set_mid_height(-INFINITY); }, "Condition ' !std::isfinite(p_mid_height) ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// With a surface already made, an accepted size would upload straight away, so the
		// unchanged count below shows that the setter stopped before asking for one.
		const AABB before = c.mesh->get_aabb(); // Generated here.
		const size_t uploads = server.count_calls("mesh_add_surface");
		EXPECT_REPORT(c.set(), c.report);
		EXPECT_EQ(server.count_calls("mesh_add_surface"), uploads);
		EXPECT_EQ(c.mesh->get_aabb(), before);
		// Forces a new surface from the parameters the mesh holds. A value stored in spite of the
		// report would now show in the box, where the check before this call could still have seen
		// the old surface.
		Ref<PrimitiveMesh>(c.mesh)->call("_update");
		EXPECT_EQ(c.mesh->get_aabb(), before);
	}
	// Read after the whole table, so these defaults have come through each refused call on their
	// mesh.
	EXPECT_EQ(cube->get_size(), Vector3(2, 2, 2));
	EXPECT_EQ(prism->get_left_to_right(), 0.5f);
	EXPECT_EQ(sphere->get_radius(), 1);
	EXPECT_EQ(capsule->get_mid_height(), 1);
	// The setters ask for finite numbers and no more; a size of zero or below is taken without a
	// report.
	EXPECT_NO_REPORT(cube->set_size(Vector3(0, -1, 0)));
	EXPECT_NO_REPORT(sphere->set_radius(0));
}

// Gives the multimeshes a server for their instance data. Values read back have been through its
// format, so a colour may return rounded.
class MultiMeshTest : public SceneTest {
protected:
	RecordingVisualServer server;
};

TEST_F(MultiMeshTest, FormatsCountsAndStoredArrays) {
	Ref<MultiMesh> mm = memnew(MultiMesh);
	EXPECT_EQ(mm->get_transform_format(), MultiMesh::TRANSFORM_2D);
	EXPECT_EQ(mm->get_visible_instance_count(), -1);
	EXPECT_EQ(mm->get_base_extension(), "multimesh");
	// The formats are set while there are no instances. From the first instance on they are fixed,
	// as the refused set_color_format below shows.
	mm->set_transform_format(MultiMesh::TRANSFORM_3D);
	mm->set_color_format(MultiMesh::COLOR_8BIT);
	mm->set_custom_data_format(MultiMesh::CUSTOM_DATA_FLOAT);
	mm->set_instance_count(2);
	EXPECT_REPORT(mm->set_color_format(MultiMesh::COLOR_NONE), "Condition ' instance_count > 0 ' is true.");
	EXPECT_EQ(mm->get_color_format(), MultiMesh::COLOR_8BIT);
	EXPECT_REPORT(mm->set_instance_count(-1), "Condition ' p_count < 0 ' is true.");
	// The value -1 is the lowest one taken and also the default; -2 is refused.
	mm->set_visible_instance_count(-1);
	EXPECT_REPORT(mm->set_visible_instance_count(-2), "Condition ' p_count < -1 ' is true.");

	Transform t(Basis(Vector3(0, 1, 0), 0.5), Vector3(1, 2, 3));
	mm->set_instance_transform(1, t);
	mm->set_instance_color(1, Color(0.5, 0.25, 1, 1));
	mm->set_instance_custom_data(0, Color(0.1, 0.2, 0.3, 0.4));
	PoolVector<Vector3> xforms = mm->call("_get_transform_array");
	// An instance takes four vectors, the three rows of its basis and then its origin. Instance 1
	// begins at index 4 and has its origin at index 7.
	ASSERT_EQ(xforms.size(), 8);
	EXPECT_EQ(xforms[7], Vector3(1, 2, 3));
	EXPECT_EQ(xforms[4], t.basis[0]);
	// Quantised to bytes by the server.
	EXPECT_NEAR(mm->get_instance_color(1).g, 63 / 255.0, 1e-6);

	// The copy needs the same formats and count before the arrays go in, because their lengths are
	// checked against the count it already has.
	Ref<MultiMesh> copy = memnew(MultiMesh);
	copy->set_transform_format(MultiMesh::TRANSFORM_3D);
	copy->set_color_format(MultiMesh::COLOR_8BIT);
	copy->set_custom_data_format(MultiMesh::CUSTOM_DATA_FLOAT);
	copy->set_instance_count(2);
	copy->call("_set_transform_array", xforms);
	copy->call("_set_color_array", mm->call("_get_color_array"));
	copy->call("_set_custom_data_array", mm->call("_get_custom_data_array"));
	EXPECT_EQ(copy->get_instance_transform(1), t);
	// Compared with the colour the first multimesh gives back, which is already cut to bytes, and
	// not with the one that was set.
	EXPECT_EQ(copy->get_instance_color(1), mm->get_instance_color(1));
	EXPECT_EQ(copy->get_instance_custom_data(0), Color(0.1, 0.2, 0.3, 0.4));

	// Nine vectors still count as two instances, since 9 / 4 is 2 in whole numbers and the odd one
	// is dropped. Four vectors make one instance and an empty array makes none, and both are
	// refused for a count of 2.
	xforms.push_back(Vector3(9, 9, 9));
	EXPECT_NO_REPORT(copy->call("_set_transform_array", xforms));
	PoolVector<Vector3> four;
	ASSERT_EQ(four.resize(4), OK);
	EXPECT_REPORT(copy->call("_set_transform_array", four), "Condition ' (len / 4) != instance_count ' is true.");
	EXPECT_REPORT(copy->call("_set_transform_array", PoolVector<Vector3>()), "Condition ' (len / 4) != instance_count ' is true.");
	PoolVector<Color> one_color;
	one_color.push_back(Color());
	EXPECT_REPORT(copy->call("_set_color_array", one_color), "Condition ' len != instance_count ' is true.");
	// An empty colour array is taken in silence, whereas one of the wrong length is not: a
	// multimesh without colours gives an empty array, as the next lines show.
	EXPECT_NO_REPORT(copy->call("_set_color_array", PoolVector<Color>()));

	Ref<MultiMesh> none = memnew(MultiMesh);
	none->set_instance_count(3);
	EXPECT_EQ(PoolVector<Color>(none->call("_get_color_array")).size(), 0);
}

TEST_F(MultiMeshTest, TwoDimensionalTransformsAreStoredToo) {
	Ref<MultiMesh> mm = memnew(MultiMesh);
	// The format is left at its default, which is 2D.
	mm->set_instance_count(2);
	Transform2D t(0.3, Vector2(4, 5));
	mm->set_instance_transform_2d(1, t);
	EXPECT_EQ(PoolVector<Vector3>(mm->call("_get_transform_array")).size(), 0);
	const PoolVector<Vector2> stored = mm->call("_get_transform_2d_array");
	// A 2D transform takes three vectors, so two instances have six.
	ASSERT_EQ(stored.size(), 6);

	Ref<MultiMesh> copy = memnew(MultiMesh);
	copy->set_instance_count(2);
	// A 2D multimesh gives an empty 3D array, so taking that array back must not report. On a 3D
	// multimesh the same empty array is refused.
	EXPECT_NO_REPORT(copy->call("_set_transform_array", PoolVector<Vector3>()));
	copy->call("_set_transform_2d_array", stored);
	EXPECT_EQ(copy->get_instance_transform_2d(1), t);
}

// A transform, colour or custom data that is no number would reach every
// drawn vertex of the instance (and the box the instances are culled by):
// refused with the old value kept. In the stored arrays the finite
// instances are taken and the others keep their values, with one report.
TEST_F(MultiMeshTest, ValuesThatAreNoNumberAreRefused) {
	Ref<MultiMesh> mm = memnew(MultiMesh);
	mm->set_transform_format(MultiMesh::TRANSFORM_3D);
	mm->set_color_format(MultiMesh::COLOR_FLOAT);
	mm->set_custom_data_format(MultiMesh::CUSTOM_DATA_FLOAT);
	mm->set_instance_count(3);
	// The origin and the custom data carry the index of the instance, so a value that slipped over
	// from a neighbour would not pass for the kept one.
	for (int i = 0; i < 3; i++) {
		mm->set_instance_transform(i, Transform(Basis(), Vector3(i, 0, 0)));
		mm->set_instance_color(i, Color(0.5, 0.5, 0.5, 1));
		mm->set_instance_custom_data(i, Color(i, 0, 0, 0));
	}
	Transform bad_basis;
	// One bad cell out of the basis is enough to refuse the whole transform.
	bad_basis.basis[1][2] = NAN;
	// Three instances of four vectors, with a basis scaled by 2 to tell them from the identity
	// held now. Instance 1 has an infinite y in its origin; 0 and 2 are finite.
	const PoolVector<Vector3> transforms = [] {
		PoolVector<Vector3> a;
		for (int i = 0; i < 3; i++) {
			a.push_back(Vector3(2, 0, 0));
			a.push_back(Vector3(0, 2, 0));
			a.push_back(Vector3(0, 0, 2));
			a.push_back(Vector3(10 + i, i == 1 ? INFINITY : 0, 0));
		}
		return a;
	}();
	// Used for the colours and for the custom data alike; the middle entry has a NaN in green.
	const PoolVector<Color> colors = [] {
		PoolVector<Color> a;
		a.push_back(Color(1, 0, 0, 1));
		a.push_back(Color(0, NAN, 0, 1));
		a.push_back(Color(0, 0, 1, 1));
		return a;
	}();
	// The rows run in turn on one multimesh. The array rows change instances 0 and 2 for good,
	// while instance 1 must hold its first values throughout.
	const struct {
		const char *what;
		std::function<void()> call;
		const char *report;
	} cases[] = {
		{ "transform", [&] { mm->set_instance_transform(1, bad_basis); }, "Condition ' !is_finite(p_transform) ' is true." },
		{ "transform origin", [&] { mm->set_instance_transform(1, Transform(Basis(), Vector3(0, -INFINITY, 0))); }, "Condition ' !is_finite(p_transform) ' is true." },
		{ "color", [&] { mm->set_instance_color(1, Color(NAN, 0, 0, 1)); }, "Condition ' !_color_is_finite(p_color) ' is true." },
		{ "custom data", [&] { mm->set_instance_custom_data(1, Color(0, 0, 0, INFINITY)); }, "Condition ' !_color_is_finite(p_custom_data) ' is true." },
		{ "transform array", [&] { mm->set("transform_array", transforms); }, "1 of 3 instance transforms given are no finite number: those instances keep theirs." },
		{ "color array", [&] { mm->set("color_array", colors); }, "1 of 3 instance colors given are no finite number: those instances keep theirs." },
		{ "custom data array", [&] { mm->set("custom_data_array", colors); }, "1 of 3 instance custom data given are no finite number: those instances keep theirs." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_REPORT(c.call(), c.report);
		// All three values are read after each row, so a refusal that touched a neighbouring value
		// of the instance shows as well.
		EXPECT_EQ(mm->get_instance_transform(1), Transform(Basis(), Vector3(1, 0, 0)));
		EXPECT_EQ(mm->get_instance_color(1), Color(0.5, 0.5, 0.5, 1));
		EXPECT_EQ(mm->get_instance_custom_data(1), Color(1, 0, 0, 0));
	}
	// The finite instances of the arrays were taken.
	EXPECT_EQ(mm->get_instance_transform(2), Transform(Basis(Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2)), Vector3(12, 0, 0)));
	EXPECT_EQ(mm->get_instance_color(0), Color(1, 0, 0, 1));
	EXPECT_EQ(mm->get_instance_custom_data(2), Color(0, 0, 1, 1));

	// A 2D multimesh refuses its transforms alike.
	Ref<MultiMesh> flat;
	flat.instance();
	flat->set_instance_count(1);
	flat->set_instance_transform_2d(0, Transform2D(0, Vector2(4, 5)));
	EXPECT_REPORT(flat->set_instance_transform_2d(0, Transform2D(0, Vector2(NAN, 5))), "Condition ' !is_finite(p_transform) ' is true.");
	EXPECT_EQ(flat->get_instance_transform_2d(0), Transform2D(0, Vector2(4, 5)));
	// Three vectors are one instance. The NaN in the second refuses them together, so the finite
	// origin (7, 7) is not taken either, and the report counts instances, not vectors.
	PoolVector<Vector2> flat_array;
	flat_array.push_back(Vector2(1, 0));
	flat_array.push_back(Vector2(0, NAN));
	flat_array.push_back(Vector2(7, 7));
	EXPECT_REPORT(flat->set("transform_2d_array", flat_array), "1 of 1 instance transforms given are no finite number: those instances keep theirs.");
	EXPECT_EQ(flat->get_instance_transform_2d(0), Transform2D(0, Vector2(4, 5)));
}

// Copies into a std::vector, which gtest can compare and print in a failure.
std::vector<int> std_ints(const Vector<int> &p_v) {
	std::vector<int> out;
	for (int i = 0; i < p_v.size(); i++) {
		out.push_back(p_v[i]);
	}
	return out;
}

TEST_F(MultiMeshTest, RoundTripsThroughTextAndBinaryFiles) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<CubeMesh> cube = memnew(CubeMesh);
	// Two pairs cover both transform formats and both ways to store a colour, without running the
	// four combinations.
	const struct {
		MultiMesh::TransformFormat transforms;
		MultiMesh::ColorFormat colors;
	} kinds[] = { { MultiMesh::TRANSFORM_3D, MultiMesh::COLOR_FLOAT }, { MultiMesh::TRANSFORM_2D, MultiMesh::COLOR_8BIT } };
	Ref<ResourceFormatSaverText> text_saver = memnew(ResourceFormatSaverText);
	Ref<ResourceFormatSaverBinary> binary_saver = memnew(ResourceFormatSaverBinary);
	for (const auto &k : kinds) {
		Ref<MultiMesh> mm = memnew(MultiMesh);
		mm->set_transform_format(k.transforms);
		mm->set_color_format(k.colors);
		mm->set_custom_data_format(MultiMesh::CUSTOM_DATA_FLOAT);
		mm->set_instance_count(3);
		// Fewer than the three instances there are, so a loader that set it to the count would be
		// noticed.
		mm->set_visible_instance_count(2);
		mm->set_mesh(cube);
		for (int i = 0; i < 3; i++) {
			if (k.transforms == MultiMesh::TRANSFORM_3D) {
				mm->set_instance_transform(i, Transform(Basis(Vector3(0, 1, 0), i * 0.5), Vector3(i, 2 * i, 0)));
			} else {
				mm->set_instance_transform_2d(i, Transform2D(i * 0.5, Vector2(i, -i)));
			}
			mm->set_instance_color(i, Color(i / 2.0, 0.25, 1, 1));
			mm->set_instance_custom_data(i, Color(i, 0, 0.5, 1));
		}
		for (const char *path : { "res://mm.tres", "res://mm.res" }) {
			// The saver is chosen here by the extension, while the load below finds its format
			// from the path.
			const bool text = String(path).ends_with("tres");
			ASSERT_EQ(text ? text_saver->save(path, mm) : binary_saver->save(path, mm), OK);
			// The same two paths are used for both kinds, so the load has to pass by the cache to
			// read the file just written.
			Ref<MultiMesh> back = ResourceLoader::load(path, "", true);
			ASSERT_TRUE(back.is_valid()) << path;
			EXPECT_EQ(back->get_instance_count(), 3);
			EXPECT_EQ(back->get_visible_instance_count(), 2);
			EXPECT_EQ(back->get_transform_format(), k.transforms);
			EXPECT_TRUE(back->get_mesh().is_valid());
			for (int i = 0; i < 3; i++) {
				if (k.transforms == MultiMesh::TRANSFORM_3D) {
					const Transform a = back->get_instance_transform(i), b = mm->get_instance_transform(i);
					EXPECT_TRUE(near3(a.origin, b.origin) && near3(a.basis[0], b.basis[0]) && near3(a.basis[1], b.basis[1]) && near3(a.basis[2], b.basis[2])) << path << " " << i;
				} else {
					const Transform2D a = back->get_instance_transform_2d(i), b = mm->get_instance_transform_2d(i);
					for (int c = 0; c < 3; c++) {
						EXPECT_LT(a[c].distance_to(b[c]), 1e-5) << path << " " << i;
					}
				}
				// Text keeps six digits; an 8-bit channel read back from it may
				// truncate to the step below.
				const Color ca = back->get_instance_color(i), cb = mm->get_instance_color(i);
				for (int c = 0; c < 4; c++) {
					// One step of a byte and a little for rounding. A red of 0.5 is held as 127 /
					// 255 and written as 0.498039; times 255 that is 126.99995, which is cut to
					// 126.
					EXPECT_NEAR(ca[c], cb[c], 1.01 / 255) << path << " " << i;
				}
				const Color da = back->get_instance_custom_data(i), db = mm->get_instance_custom_data(i);
				for (int c = 0; c < 4; c++) {
					// Custom data is held as floats, so what text loses in digits is the whole
					// difference.
					EXPECT_NEAR(da[c], db[c], 1e-5) << path << " " << i;
				}
			}
		}
	}
}

class MeshDataToolTest : public SceneTest {
protected:
	RecordingVisualServer server;

	// A unit square of two triangles, (0, 1, 2) and (2, 1, 3), which share the edge from 1 to 2.
	// It has positions and indices alone, so a normal or bone in a committed surface comes from
	// the test's own setters.
	Ref<ArrayMesh> two_triangles() {
		Array a;
		EXPECT_EQ(a.resize(Mesh::ARRAY_MAX), OK);
		PoolVector<Vector3> v;
		v.push_back(Vector3(0, 0, 0));
		v.push_back(Vector3(1, 0, 0));
		v.push_back(Vector3(0, 1, 0));
		v.push_back(Vector3(1, 1, 0));
		a[Mesh::ARRAY_VERTEX] = v;
		PoolVector<int> ix;
		for (int i : { 0, 1, 2, 2, 1, 3 }) {
			ix.push_back(i);
		}
		a[Mesh::ARRAY_INDEX] = ix;
		Ref<ArrayMesh> mesh = memnew(ArrayMesh);
		mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, a);
		return mesh;
	}
};

TEST_F(MeshDataToolTest, RecordsAdjacencyAndCommitsBack) {
	Ref<MeshDataTool> mdt = memnew(MeshDataTool);
	Ref<ArrayMesh> mesh = two_triangles();
	ASSERT_EQ(mdt->create_from_surface(mesh, 0), OK);
	EXPECT_EQ(mdt->get_vertex_count(), 4);
	EXPECT_EQ(mdt->get_edge_count(), 5);
	EXPECT_EQ(mdt->get_face_count(), 2);
	// Edges are numbered as they are met going round the faces, with the lower vertex first. Face
	// 0 gives 0-1, 1-2 and 0-2; face 1 meets 1-2 again and adds 1-3 and 2-3, which makes five and
	// not six.
	const int edge_ends[5][2] = { { 0, 1 }, { 1, 2 }, { 0, 2 }, { 1, 3 }, { 2, 3 } };
	for (int e = 0; e < 5; e++) {
		EXPECT_EQ(mdt->get_edge_vertex(e, 0), edge_ends[e][0]);
		EXPECT_EQ(mdt->get_edge_vertex(e, 1), edge_ends[e][1]);
	}
	EXPECT_EQ(std_ints(mdt->get_edge_faces(1)), (std::vector<int>{ 0, 1 }));
	EXPECT_EQ(mdt->get_face_edge(1, 0), 1);
	EXPECT_EQ(mdt->get_face_edge(1, 2), 4);
	// A vertex lists the edge that starts from it in each of its faces, in the order of the faces.
	// Vertex 2 starts edge 2 in face 0 and edge 1 in face 1; edge 4, which ends at it, is not in
	// the list.
	EXPECT_EQ(std_ints(mdt->get_vertex_edges(2)), (std::vector<int>{ 2, 1 }));
	EXPECT_EQ(std_ints(mdt->get_vertex_edges(1)), (std::vector<int>{ 1, 3 }));
	// The corners run anticlockwise seen from +z, so the face looks towards -z.
	EXPECT_EQ(mdt->get_face_normal(0), Vector3(0, 0, -1));
	EXPECT_EQ(mdt->get_vertex_color(0), Color(0, 0, 0, 1));
	int bad = 0;
	EXPECT_REPORT(bad = mdt->get_edge_vertex(0, 2), "Index p_vertex=2 out of size (2=2)");
	// The getter reports an index out of range and answers -1, which cannot be taken for a vertex.
	EXPECT_EQ(bad, -1);
	EXPECT_REPORT(bad = mdt->get_face_vertex(0, 3), "Index p_vertex=3 out of size (3=3)");
	EXPECT_EQ(mdt->get_face_vertex(0, 2), 2);

	// One normal set, four written; bones given short are zero-filled.
	mdt->set_vertex_normal(3, Vector3(0, 0, 1));
	Vector<int> two_bones;
	two_bones.push_back(1);
	two_bones.push_back(2);
	mdt->set_vertex_bones(0, two_bones);
	Ref<SpatialMaterial> material = memnew(SpatialMaterial);
	mdt->set_material(material);
	{
		// The commit reports the vertices with too few bones; the capture takes that in, and the
		// wording is tested in a test of its own further down.
		ReportCapture capture;
		ASSERT_EQ(mdt->commit_to_surface(mesh), OK);
	}
	// A commit adds a surface and leaves the one the tool read from, so the result is surface 1.
	ASSERT_EQ(mesh->get_surface_count(), 2);
	const Array back = mesh->surface_get_arrays(1);
	EXPECT_EQ(PoolVector<Vector3>(back[Mesh::ARRAY_NORMAL]).size(), 4);
	// Setting the bones of one vertex gives the attribute to the four of them, with four bones
	// each.
	EXPECT_EQ(PoolVector<int>(back[Mesh::ARRAY_BONES]).size(), 16);
	EXPECT_EQ(mesh->surface_get_material(1), material);

	// Refusals keep what the tool held.
	Ref<ArrayMesh> lines = memnew(ArrayMesh);
	Array la;
	ASSERT_EQ(la.resize(Mesh::ARRAY_MAX), OK);
	PoolVector<Vector3> lv;
	ASSERT_EQ(lv.resize(2), OK);
	la[Mesh::ARRAY_VERTEX] = lv;
	lines->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, la);
	Error err = OK;
	EXPECT_REPORT(err = mdt->create_from_surface(lines, 0), "Condition ' p_mesh->surface_get_primitive_type(p_surface) != Mesh::PRIMITIVE_TRIANGLES ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	// The refused surface was turned down before the tool let go of its records: the two faces are
	// still those of the triangles.
	EXPECT_EQ(mdt->get_face_count(), 2);
	EXPECT_REPORT(err = mdt->commit_to_surface(Ref<ArrayMesh>()), "Condition ' p_mesh.is_null() ' is true. returned: ERR_INVALID_PARAMETER");
}

// Every array of the surface is had before any is written: one that cannot
// be had fails the commit, the mesh as it was.
TEST_F(MeshDataToolTest, ACommitWithoutMemoryLeavesTheMesh) {
	Ref<MeshDataTool> mdt = memnew(MeshDataTool);
	Ref<ArrayMesh> mesh = two_triangles();
	ASSERT_EQ(mdt->create_from_surface(mesh, 0), OK);
	mdt->set_vertex_normal(0, Vector3(0, 0, 1));
	Vector<int> four_bones;
	// Full sets of four, so no vertex is short and the reports below come from the failed
	// allocation alone.
	for (int i = 0; i < 4; i++) {
		four_bones.push_back(0);
	}
	for (int v = 0; v < 4; v++) {
		mdt->set_vertex_bones(v, four_bones);
	}
	// The vertices, the indices, the normals, the bones.
	for (uint32_t left = 0; left < 4; left++) {
		SCOPED_TRACE(left);
		PoolRecordsScope records(left);
		ReportCapture capture;
		EXPECT_EQ(mdt->commit_to_surface(mesh), ERR_OUT_OF_MEMORY);
		ASSERT_FALSE(capture.messages().empty());
		// The last report is read because the failed allocation may have reported before the
		// commit does.
		EXPECT_EQ(capture.messages().back(), "Condition ' !had ' is true. returned: ERR_OUT_OF_MEMORY");
		EXPECT_EQ(mesh->get_surface_count(), 1);
	}
	// With the limit gone the same tool commits, so the failed attempts cost it none of its
	// records.
	EXPECT_EQ(mdt->commit_to_surface(mesh), OK);
	EXPECT_EQ(mesh->get_surface_count(), 2);
}

// Vertices given fewer than four bones or weights (or none, after a setter
// added the attribute) are zero-filled with one report per commit and
// attribute, not one per vertex (a mesh of a million vertices printed a
// million lines).
TEST_F(MeshDataToolTest, ShortBonesAndWeightsAreReportedOncePerCommit) {
	Ref<MeshDataTool> mdt = memnew(MeshDataTool);
	Ref<ArrayMesh> mesh = two_triangles();
	ASSERT_EQ(mdt->create_from_surface(mesh, 0), OK);
	Vector<int> two_bones;
	two_bones.push_back(1);
	two_bones.push_back(2);
	// Vertex 0 has two bones and the others have none; for the weights, vertex 3 has one and the
	// others none. That leaves four short vertices for either attribute.
	mdt->set_vertex_bones(0, two_bones);
	Vector<float> one_weight;
	one_weight.push_back(1);
	mdt->set_vertex_weights(3, one_weight);
	// Starts as a failure, so the OK checked below must come from the commit.
	Error err = FAILED;
	// Two reports for the eight shortages, the weights before the bones.
	EXPECT_REPORTS(err = mdt->commit_to_surface(mesh), "Condition ' short_weights > 0 ' is true.", "Condition ' short_bones > 0 ' is true.");
	EXPECT_EQ(err, OK);
	const Array back = mesh->surface_get_arrays(1);
	const PoolVector<int> bones = back[Mesh::ARRAY_BONES];
	ASSERT_EQ(bones.size(), 16);
	// Vertex 0 keeps its two bones in front and gets zeros behind them; index 15 is the last bone
	// of vertex 3, which was given none.
	EXPECT_EQ(bones[0], 1);
	EXPECT_EQ(bones[1], 2);
	EXPECT_EQ(bones[2], 0);
	EXPECT_EQ(bones[15], 0);
}

// A surface the target mesh refuses (it says why) is not a success: the tool
// answers ERR_INVALID_PARAMETER and the mesh is unchanged (it answered OK).
TEST_F(MeshDataToolTest, CommitTheMeshRefusesIsAnError) {
	struct Case {
		const char *name;
		bool empty_tool;
		bool target_has_blend_shapes;
		std::vector<std::string> reports;
	};
	// The first row commits a tool that was never filled, so there are no vertices to make a
	// surface of. In the second the target has a blend shape which the committed arrays do not
	// supply.
	const Case cases[] = {
		{ "an empty tool", true, false, { "Condition ' array_len == 0 ' is true.", "Condition ' len == 0 ' is true." } },
		// The recording server refuses this one without a word.
		{ "a target expecting blend shapes", false, true, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<MeshDataTool> mdt = memnew(MeshDataTool);
		if (!c.empty_tool) {
			ASSERT_EQ(mdt->create_from_surface(two_triangles(), 0), OK);
		}
		Ref<ArrayMesh> target = memnew(ArrayMesh);
		if (c.target_has_blend_shapes) {
			target->add_blend_shape("smile");
		}
		Error err = OK;
		ReportCapture capture;
		err = mdt->commit_to_surface(target);
		// Compared in full, so the row with an empty list also fails if a report turns up.
		EXPECT_EQ(capture.messages(), c.reports);
		EXPECT_EQ(err, ERR_INVALID_PARAMETER);
		EXPECT_EQ(target->get_surface_count(), 0);
	}
}

} // namespace primitive_meshes_test

namespace primitive_meshes_test {

// Tools and some tests run without a rendering server: meshes and shaders
// then hold nothing and answer empty values.
TEST(PrimitiveMeshesNoServerTest, MeshesAndShadersHoldNothingWithoutAServer) {
	ensure_scene_types();
	// A plain TEST has no fixture to make a server, but one may be current from elsewhere in the
	// process, and what follows holds only without it.
	if (DodazoRuzudu::get_singleton()) {
		GTEST_SKIP() << "a rendering server is current";
	}
	Ref<SphereMesh> sphere = memnew(SphereMesh);
	// The mesh answers its count of one surface by itself. The length and the arrays would come
	// from the server, so they are -1 and empty.
	EXPECT_EQ(sphere->get_surface_count(), 1);
	EXPECT_EQ(sphere->surface_get_array_len(0), -1);
	EXPECT_TRUE(sphere->surface_get_arrays(0).empty());
	Ref<Shader> shader = memnew(Shader);
	shader->set_code("shader_type canvas_item;");
	// The mode is read from the text as it is set and kept by the shader itself, while the code
	// and the parameters are asked of the server and come back empty.
	EXPECT_EQ(shader->get_mode(), Shader::MODE_CANVAS_ITEM);
	EXPECT_EQ(shader->get_code(), "");
	List<PropertyInfo> list;
	shader->get_param_list(&list);
	EXPECT_EQ(list.size(), 0);
}

} // namespace primitive_meshes_test
