// Array meshes against the recording server: blend shapes, removal, names,
// custom boxes, surfaces the server refuses, the mesh interface's derived
// data (faces, triangle mesh, shapes, outline, debug lines), the stored
// form in both layouts and both resource formats, and the rebuilds.

#include "scene/resources/mesh.h"

#include "core/dictionary.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/surface_tool.h"
#include "servers/physics/physics_server_sw.h"
#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace array_mesh_surfaces_test {

// Fills a slot array of ARRAY_MAX entries, the shape add_surface_from_arrays takes. Slots other
// than positions and indices stay null; tests that need normals, UVs or colours assign those slots
// on the returned array.
Array arrays_of(const PoolVector<Vector3> &p_positions, const PoolVector<int> &p_indices = PoolVector<int>()) {
	Array arrays;
	FAIL_IF_V(arrays.resize(Mesh::ARRAY_MAX) != OK, Array());
	arrays[Mesh::ARRAY_VERTEX] = p_positions;
	// An empty list leaves the index slot null, so the surface counts as unindexed instead of
	// indexed with nothing.
	if (p_indices.size()) {
		arrays[Mesh::ARRAY_INDEX] = p_indices;
	}
	return arrays;
}

PoolVector<Vector3> points(std::initializer_list<Vector3> p_points) {
	PoolVector<Vector3> out;
	for (const Vector3 &p : p_points) {
		out.push_back(p);
	}
	return out;
}

PoolVector<int> ints(std::initializer_list<int> p_ints) {
	PoolVector<int> out;
	for (int i : p_ints) {
		out.push_back(i);
	}
	return out;
}

// Reports whether the object accepted the property. The flag starts false, so a set that never
// touches it reads as a refusal.
bool set_ok(Object *p_object, const StringName &p_name, const Variant &p_value) {
	bool valid = false;
	p_object->set(p_name, p_value, &valid);
	return valid;
}

// Copies into a std::vector so that EXPECT_EQ compares element by element and prints the contents
// on a mismatch.
template <class T>
std::vector<T> vec(const PoolVector<T> &p_array) {
	std::vector<T> out;
	for (int i = 0; i < p_array.size(); i++) {
		out.push_back(p_array[i]);
	}
	return out;
}

class ArrayMeshSurfacesTest : public SceneTest {
protected:
	// As a member it is built before SetUp and destroyed after TearDown, so it outlives the meshes
	// a test body holds in locals.
	RecordingVisualServer server;
	// The collision shapes keep their data in the physics server.
	PhysicsServerSW *physics = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		physics = memnew(PhysicsServerSW);
		physics->init();
	}
	// Runs after the test body's locals are gone, so shapes held there have let go of their data
	// before the physics server is finished and deleted. The base teardown comes last, mirroring
	// SetUp.
	void TearDown() override {
		physics->finish();
		memdelete(physics);
		SceneTest::TearDown();
	}

	// Surface i covers x from i to i + 1 and y from 0 to 2. Each surface thus has its own box, and
	// a test can tell from the merged box which surfaces are left.
	Ref<ArrayMesh> triangle_mesh(int p_surfaces) {
		Ref<ArrayMesh> mesh = memnew(ArrayMesh);
		for (int i = 0; i < p_surfaces; i++) {
			mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays_of(points({ Vector3(i, 0, 0), Vector3(i + 1, 0, 0), Vector3(i, 2, 0) })));
		}
		return mesh;
	}
};

// A repeated blend shape name gets a number, counting from 2, until it is unique. The list can
// change only while the mesh has no surfaces.
TEST_F(ArrayMeshSurfacesTest, BlendShapesAreNamedOnceAndOnlyWhileEmpty) {
	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	EXPECT_EQ(mesh->get_blend_shape_mode(), Mesh::BLEND_SHAPE_MODE_RELATIVE);
	EXPECT_EQ(mesh->get_base_extension(), "mesh");
	// The recording server files what it receives under this RID, so the tests can compare the
	// mesh's own records with what reached the server.
	const RID rid = mesh->get_rid();
	mesh->add_blend_shape("smile");
	EXPECT_EQ(server.blend_shape_counts[rid], 1);
	mesh->add_blend_shape("smile");
	// Here both "smile" and "smile 2" are taken, so the third shape becomes "smile 3".
	mesh->add_blend_shape("smile");
	EXPECT_EQ(server.blend_shape_counts[rid], 3);
	EXPECT_EQ(String(mesh->get_blend_shape_name(1)), "smile 2");
	EXPECT_EQ(String(mesh->get_blend_shape_name(2)), "smile 3");

	mesh->clear_blend_shapes();
	EXPECT_EQ(server.blend_shape_counts[rid], 0);
	// Accepted without blend arrays because the list was just cleared: zero shapes named, zero
	// given.
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays_of(points({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) })));
	EXPECT_EQ(mesh->get_surface_count(), 1);
	// From here a surface exists, and its shape data has to match the list in number. Both calls
	// are therefore reported and leave the count at 0.
	EXPECT_REPORT(mesh->add_blend_shape("late"), "Condition ' surfaces.size() ' is true.");
	EXPECT_REPORT(mesh->clear_blend_shapes(), "Condition ' surfaces.size() ' is true.");
	EXPECT_EQ(mesh->get_blend_shape_count(), 0);
}

TEST_F(ArrayMeshSurfacesTest, ARefusedSurfaceAddsNoRecord) {
	// One blend shape named, the surface given none: the server refuses it.
	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	mesh->add_blend_shape("open");
	Ref<SpatialMaterial> material = memnew(SpatialMaterial);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays_of(points({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) })));
	// The mesh keeps a surface list beside the server's. Both must stay empty, since a record on
	// one side only would make the surface indices of the two disagree.
	EXPECT_EQ(mesh->get_surface_count(), 0);
	EXPECT_EQ(server.meshes[mesh->get_rid()].size(), 0u);

	// An index past the positions: refused by the server, no record either.
	Ref<ArrayMesh> other = memnew(ArrayMesh);
	// Collects the reports without pinning their text; the check below only asks that something
	// was reported. Index 9 is out of range because three positions allow 0 to 2.
	ReportCapture capture;
	other->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays_of(points({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }), ints({ 0, 1, 9 })));
	EXPECT_FALSE(capture.messages().empty());
	EXPECT_EQ(other->get_surface_count(), 0);
}

TEST_F(ArrayMeshSurfacesTest, RemovalNamesMaterialsAndBoxes) {
	Ref<ArrayMesh> mesh = triangle_mesh(3);
	Ref<SpatialMaterial> material = memnew(SpatialMaterial);
	mesh->surface_set_name(0, "a");
	// Surface names, unlike blend shape names, may repeat. The search then gives the lowest index,
	// here 0.
	mesh->surface_set_name(1, "a");
	mesh->surface_set_name(2, "c");
	mesh->surface_set_material(2, material);
	EXPECT_EQ(mesh->surface_find_by_name("a"), 0);
	EXPECT_EQ(mesh->surface_find_by_name("z"), -1);
	// The three boxes cover x 0 to 1, 1 to 2 and 2 to 3, all with y 0 to 2, so the merged size is
	// (3, 2, 0).
	EXPECT_EQ(mesh->get_aabb(), AABB(Vector3(0, 0, 0), Vector3(3, 2, 0)));

	// Later surfaces move down by one: "c" and its material go from index 2 to 1. The merged box
	// is worked out again from x 1 to 3, giving position (1, 0, 0) and size (2, 2, 0).
	mesh->surface_remove(0);
	ASSERT_EQ(mesh->get_surface_count(), 2);
	EXPECT_EQ(mesh->surface_get_name(1), "c");
	EXPECT_EQ(mesh->surface_get_material(1), material);
	EXPECT_EQ(mesh->get_aabb(), AABB(Vector3(1, 0, 0), Vector3(2, 2, 0)));
	EXPECT_EQ(server.meshes[mesh->get_rid()].size(), 2u);
	EXPECT_EQ(mesh->surface_get_array_len(0), 3);
	EXPECT_EQ(mesh->surface_get_format(0) & Mesh::ARRAY_FORMAT_VERTEX, uint32_t(Mesh::ARRAY_FORMAT_VERTEX));

	// The custom box goes to the server and is kept apart; get_aabb still answers with the box
	// merged from the surfaces.
	mesh->set_custom_aabb(AABB(Vector3(-5, -5, -5), Vector3(10, 10, 10)));
	EXPECT_EQ(server.custom_aabbs[mesh->get_rid()], mesh->get_custom_aabb());
	EXPECT_EQ(mesh->get_aabb(), AABB(Vector3(1, 0, 0), Vector3(2, 2, 0)));

	// Starts at 0 so that the -1 checked below can only have come from the refused call.
	int len = 0;
	EXPECT_REPORT(len = mesh->surface_get_array_len(7), "Index p_idx=7 out of size (surfaces.size()=2)");
	EXPECT_EQ(len, -1);
	EXPECT_REPORT(mesh->surface_remove(-1), "Index p_idx=-1 out of size (surfaces.size()=2)");
	StringName name;
	EXPECT_REPORT(name = mesh->get_blend_shape_name(0), "Index p_index=0 out of size (blend_shapes.size()=0)");
}

TEST_F(ArrayMeshSurfacesTest, FacesTriangleMeshAndShapesComeFromTriangleSurfacesOnly) {
	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	// A line surface gives no faces, so the triangle mesh and the trimesh shape are null. The
	// convex shape takes plain positions and still gets both end points.
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, arrays_of(points({ Vector3(), Vector3(5, 5, 5) })));
	EXPECT_TRUE(mesh->generate_triangle_mesh().is_null());
	EXPECT_EQ(mesh->get_faces().size(), 0);
	EXPECT_TRUE(mesh->create_trimesh_shape().is_null());
	Ref<ConvexPolygonShape> hull = mesh->create_convex_shape();
	ASSERT_TRUE(hull.is_valid());
	EXPECT_EQ(hull->get_points().size(), 2);
	// No triangle surface has supplied any arrays to build from, so the outline is reported and
	// comes back null.
	EXPECT_REPORT(EXPECT_TRUE(mesh->create_outline(1).is_null()), "Condition ' arrays.size() != ARRAY_MAX ' is true. returned: Ref<ArrayMesh>()");

	// An indexed quad after the lines.
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays_of(points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) }), ints({ 0, 1, 2, 0, 2, 3 })));
	// Indices 0, 1, 2, 0, 2, 3 make two faces. The last corner of the second is index 3, the
	// position (0, 1, 0).
	const PoolVector<Face3> faces = mesh->get_faces();
	ASSERT_EQ(faces.size(), 2);
	EXPECT_EQ(faces[1].vertex[2], Vector3(0, 1, 0));
	Ref<ConcavePolygonShape> trimesh = mesh->create_trimesh_shape();
	ASSERT_TRUE(trimesh.is_valid());
	// The concave shape stores a flat list of corners: 2 faces of 3 corners make 6.
	EXPECT_EQ(trimesh->get_faces().size(), 6);
	// Also 6, but by another sum: 2 line points plus the quad's 4 positions, which are not
	// repeated per index.
	EXPECT_EQ(Ref<ConvexPolygonShape>(mesh->create_convex_shape())->get_points().size(), 6);

	// Cached until the surfaces change.
	Ref<TriangleMesh> first = mesh->generate_triangle_mesh();
	EXPECT_EQ(mesh->generate_triangle_mesh(), first);
	Vector<Vector3> lines;
	mesh->generate_debug_mesh_lines(lines);
	// Two triangles with 3 edges each, and 2 end points per edge, make 12 entries. Shared edges
	// are listed twice.
	EXPECT_EQ(lines.size(), 12);
	Vector<Vector3> points_out;
	mesh->generate_debug_mesh_indices(points_out);
	// The quad's distinct corners; the line surface adds none.
	EXPECT_EQ(points_out.size(), 4);
	// The removed line surface gave no faces, yet the cache is still dropped. As first keeps the
	// old object alive, the new one cannot reuse its address and pass for the same.
	mesh->surface_remove(0);
	EXPECT_NE(mesh->generate_triangle_mesh(), first);

	// Seven corners: no triangle mesh.
	Ref<ArrayMesh> seven = memnew(ArrayMesh);
	PoolVector<Vector3> seven_points;
	// Seven unindexed corners make two triangles with one corner left over. The alternating y
	// keeps the points off a single line.
	for (int i = 0; i < 7; i++) {
		seven_points.push_back(Vector3(i, i % 2, 0));
	}
	seven->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays_of(seven_points));
	EXPECT_TRUE(seven->generate_triangle_mesh().is_null());
}

TEST_F(ArrayMeshSurfacesTest, SoftBodyFriendlyFormats) {
	// Overriding surface_get_format feeds chosen flags to the check, so no surface has to be added
	// and index 0 is never looked up.
	struct SoftBodyMesh : public ArrayMesh {
		uint32_t format = 0;
		uint32_t surface_get_format(int) const override { return format; }
	};
	Ref<SoftBodyMesh> mesh = memnew(SoftBodyMesh);
	const struct {
		uint32_t format;
		bool friendly;
	} cases[] = {
		{ Mesh::ARRAY_FLAG_USE_DYNAMIC_UPDATE | Mesh::ARRAY_FORMAT_VERTEX | Mesh::ARRAY_FORMAT_NORMAL, true },
		{ Mesh::ARRAY_FLAG_USE_DYNAMIC_UPDATE | Mesh::ARRAY_FORMAT_VERTEX | Mesh::ARRAY_COMPRESS_NORMAL, false },
		{ Mesh::ARRAY_FORMAT_VERTEX | Mesh::ARRAY_FORMAT_NORMAL, false },
	};
	// The dynamic update flag is required, and the compressed normal flag rules a surface out. The
	// format is printed on failure to show which case broke.
	for (const auto &c : cases) {
		mesh->format = c.format;
		EXPECT_EQ(mesh->surface_is_softbody_friendly(0), c.friendly) << c.format;
	}
}

TEST_F(ArrayMeshSurfacesTest, OutlinesMoveWeldedCornersTogetherAndTurnInsideOut) {
	// Zero margin: positions kept, the winding turned.
	Ref<ArrayMesh> tri = memnew(ArrayMesh);
	tri->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays_of(points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) })));
	Ref<ArrayMesh> flat = tri->create_outline(0);
	ASSERT_TRUE(flat.is_valid());
	const Array flat_arrays = flat->surface_get_arrays(0);
	// The source has no indices, so the outline numbers the corners 0, 1, 2 and swaps the last
	// two, which turns the face round.
	EXPECT_EQ(vec(PoolVector<int>(flat_arrays[Mesh::ARRAY_INDEX])), vec(ints({ 0, 2, 1 })));
	EXPECT_EQ(vec(PoolVector<Vector3>(flat_arrays[Mesh::ARRAY_VERTEX])), vec(points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) })));

	// A cube whose faces have corners of their own: every copy of a corner
	// moves along the same welded normal, by the margin.
	Ref<CubeMesh> cube = memnew(CubeMesh);
	Ref<ArrayMesh> outline = cube->create_outline(0.5);
	ASSERT_TRUE(outline.is_valid());
	const PoolVector<Vector3> before = Array(cube->surface_get_arrays(0))[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector3> after = Array(outline->surface_get_arrays(0))[Mesh::ARRAY_VERTEX];
	// The loop below reads both arrays with the same index, so the sizes have to match first.
	ASSERT_EQ(before.size(), after.size());
	for (int i = 0; i < before.size(); i++) {
		const Vector3 moved = after[i] - before[i];
		EXPECT_NEAR(moved.length(), 0.5, 1e-4) << i;
		// The cube is centred on the origin, so an outward move has a positive dot product with
		// the corner's own position.
		EXPECT_GT(moved.dot(before[i]), 0) << i;
		// Comparing every pair finds the copies of a corner that belong to different faces. If
		// each copy followed its own face normal, the outline would split open along the edges.
		for (int j = 0; j < before.size(); j++) {
			if (before[j] == before[i]) {
				EXPECT_EQ(after[j], after[i]);
			}
		}
	}

	// Two surfaces, colours on the first only: no colours, joined
	// positions, the second's indices shifted.
	Ref<ArrayMesh> two = memnew(ArrayMesh);
	Array coloured = arrays_of(points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }), ints({ 0, 1, 2 }));
	PoolVector<Color> colors;
	ASSERT_EQ(colors.resize(3), OK);
	// Only the presence of the colour slot matters here, so the values are never filled in.
	coloured[Mesh::ARRAY_COLOR] = colors;
	two->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, coloured);
	two->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays_of(points({ Vector3(5, 0, 0), Vector3(6, 0, 0), Vector3(5, 1, 0) }), ints({ 0, 1, 2 })));
	Ref<ArrayMesh> joined = two->create_outline(0);
	const Array joined_arrays = joined->surface_get_arrays(0);
	EXPECT_EQ(joined_arrays[Mesh::ARRAY_COLOR].get_type(), Variant::NIL);
	// The second surface's 0, 1, 2 move up by the first one's 3 positions to 3, 4, 5, and the
	// turned winding makes them 3, 5, 4.
	EXPECT_EQ(vec(PoolVector<int>(joined_arrays[Mesh::ARRAY_INDEX])), vec(ints({ 0, 2, 1, 3, 5, 4 })));
}

class ArrayMeshStoredFormTest : public ArrayMeshSurfacesTest {
protected:
	// Has to stay above project: members are built in order, and the project scope needs the path
	// of an existing directory. It is also destroyed after that scope.
	TempDir dir;
	ProjectDirScope project{ dir.path() };
};

// The order of the list matters on loading. Properties are set one after another, and blend shapes
// can no longer be added once a surface exists.
TEST_F(ArrayMeshStoredFormTest, PropertiesListNamesBeforeSurfaces) {
	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	mesh->add_blend_shape("open");
	Array base = arrays_of(points({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	Array shapes;
	// One entry for the one named shape; a different number would get the surface refused.
	shapes.push_back(arrays_of(points({ Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1) })));
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, base, shapes);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, base, shapes);
	ASSERT_EQ(mesh->get_surface_count(), 2);

	List<PropertyInfo> list;
	mesh->get_property_list(&list);
	std::vector<std::string> dynamic;
	bool started = false;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const String name = E->get().name;
		// Skips whatever comes before the first blend shape entry. After that, the slash test
		// keeps the per-mesh entries and drops plain names.
		started = started || name == "blend_shape/names";
		if (started && name.find("/") != -1) {
			dynamic.push_back(name.utf8().get_data());
		}
	}
	// Stored entries count from 0 and editor entries from 1, so "surfaces/0" is followed by
	// "surface_1/name" for the same surface.
	const std::vector<std::string> expected = { "blend_shape/names", "blend_shape/mode", "surfaces/0", "surface_1/name", "surface_1/material", "surfaces/1", "surface_2/name", "surface_2/material" };
	EXPECT_EQ(dynamic, expected);

	// No material and no name: neither key.
	const Dictionary d = mesh->get("surfaces/0");
	EXPECT_FALSE(d.has("material"));
	EXPECT_FALSE(d.has("name"));
	EXPECT_TRUE(d.has("blend_shape_data"));
	// Starts true so that the false below must come from the failed get.
	bool valid = true;
	EXPECT_REPORT(mesh->get("surfaces/5", &valid), "Index idx=5 out of size (surfaces.size()=2)");
	EXPECT_FALSE(valid);

	// The editor entries count from 1.
	Ref<SpatialMaterial> material = memnew(SpatialMaterial);
	mesh->set("surface_1/material", material);
	mesh->set("surface_2/name", "second");
	EXPECT_EQ(mesh->surface_get_material(0), material);
	EXPECT_EQ(mesh->surface_get_name(1), "second");
	EXPECT_EQ(Ref<Material>(mesh->get("surface_1/material")), material);
}

TEST_F(ArrayMeshStoredFormTest, SurfaceEntriesLoadInOrderAndInTheOlderLayout) {
	Ref<ArrayMesh> source = triangle_mesh(1);
	const Dictionary stored = source->get("surfaces/0");

	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	// A stored surface is accepted only at the next free index. With no surfaces that is 0, so 1
	// is refused and nothing is added.
	EXPECT_FALSE(set_ok(mesh.ptr(), "surfaces/1", stored));
	EXPECT_EQ(mesh->get_surface_count(), 0);
	EXPECT_TRUE(set_ok(mesh.ptr(), "surfaces/0", stored));
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_EQ(vec(server.meshes[mesh->get_rid()][0].vertices), vec(server.meshes[source->get_rid()][0].vertices));

	// Older layout: arrays encoded here, with the default compression.
	Dictionary older;
	older["primitive"] = Mesh::PRIMITIVE_TRIANGLES;
	older["arrays"] = arrays_of(points({ Vector3(), Vector3(2, 0, 0), Vector3(0, 2, 0) }));
	// The older layout needs this key even when there are no blend shapes; the case below without
	// it is refused.
	older["morph_arrays"] = Array();
	older["name"] = "old";
	EXPECT_TRUE(set_ok(mesh.ptr(), "surfaces/1", older));
	ASSERT_EQ(mesh->get_surface_count(), 2);
	EXPECT_EQ(mesh->surface_get_name(1), "old");

	Dictionary no_morphs = older;
	no_morphs.erase("morph_arrays");
	EXPECT_REPORT(EXPECT_FALSE(set_ok(mesh.ptr(), "surfaces/2", no_morphs)), "Condition ' !d.has(\"morph_arrays\") ' is true. returned: false");

	const struct {
		const char *missing;
		const char *message;
	} missing[] = {
		{ "primitive", "Condition ' !d.has(\"primitive\") ' is true. returned: false" },
		{ "format", "Condition ' !d.has(\"format\") ' is true. returned: false" },
		{ "vertex_count", "Condition ' !d.has(\"vertex_count\") ' is true. returned: false" },
		{ "aabb", "Condition ' !d.has(\"aabb\") ' is true. returned: false" },
	};
	for (const auto &m : missing) {
		// Each case needs a full dictionary of its own. Plain assignment shares the contents, so
		// erased keys would pile up in stored and a later case would report the wrong one.
		Dictionary d = stored.duplicate();
		d.erase(m.missing);
		// The mesh holds two surfaces, so index 2 is the next free one. The index test passes and
		// the missing key is what gets reported.
		EXPECT_REPORT(EXPECT_FALSE(set_ok(mesh.ptr(), "surfaces/2", d)), m.message);
	}
	// Has a primitive but the surface data of neither layout, so it falls through to the general
	// failure.
	Dictionary neither;
	neither["primitive"] = 4;
	EXPECT_REPORT(EXPECT_FALSE(set_ok(mesh.ptr(), "surfaces/2", neither)), "Method/Function Failed, returning: false");
	EXPECT_EQ(mesh->get_surface_count(), 2);
}

TEST_F(ArrayMeshStoredFormTest, MeshesRoundTripThroughTextAndBinaryFiles) {
	Ref<SpatialMaterial> material = memnew(SpatialMaterial);
	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	mesh->add_blend_shape("open");
	mesh->set_blend_shape_mode(Mesh::BLEND_SHAPE_MODE_NORMALIZED);
	Array base = arrays_of(points({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }), ints({ 0, 1, 2 }));
	PoolVector<Vector3> normals = points({ Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1) });
	base[Mesh::ARRAY_NORMAL] = normals;
	// A real copy, because arrays share their contents on assignment and the changes below would
	// otherwise reach base.
	Array shape = base.duplicate();
	// A blend shape reuses the triangles of its base surface, so it carries no indices.
	shape[Mesh::ARRAY_INDEX] = Variant();
	shape[Mesh::ARRAY_VERTEX] = points({ Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1) });
	Array shapes;
	shapes.push_back(shape);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, base, shapes);
	mesh->surface_set_name(0, "front");
	mesh->surface_set_material(0, material);
	mesh->set_custom_aabb(AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3)));
	mesh->set_lightmap_size_hint(Vector2(64, 32));

	Ref<ResourceFormatSaverText> text_saver = memnew(ResourceFormatSaverText);
	Ref<ResourceFormatSaverBinary> binary_saver = memnew(ResourceFormatSaverBinary);
	for (const char *path : { "res://m.tres", "res://m.res" }) {
		const bool text = String(path).ends_with("tres");
		ASSERT_EQ(text ? text_saver->save(path, mesh) : binary_saver->save(path, mesh), OK);
		// The last argument bypasses the resource cache, so the mesh is really read back from the
		// file just written.
		Ref<ArrayMesh> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid()) << path;
		EXPECT_EQ(loaded->get_blend_shape_count(), 1);
		EXPECT_EQ(String(loaded->get_blend_shape_name(0)), "open");
		EXPECT_EQ(loaded->get_blend_shape_mode(), Mesh::BLEND_SHAPE_MODE_NORMALIZED);
		ASSERT_EQ(loaded->get_surface_count(), 1) << path;
		EXPECT_EQ(loaded->surface_get_name(0), "front");
		// The material is saved inside the mesh file and loads as a new object, so only its
		// presence is checked, not its identity.
		EXPECT_TRUE(loaded->surface_get_material(0).is_valid());
		EXPECT_EQ(loaded->get_custom_aabb(), mesh->get_custom_aabb());
		EXPECT_EQ(loaded->get_lightmap_size_hint(), Vector2(64, 32));
		// The box the server worked out, blend shapes included.
		EXPECT_EQ(loaded->get_aabb(), server.meshes[mesh->get_rid()][0].aabb);
		// Compares the data as the server got it. Any change made by encoding it again on load
		// would show here, even where the mesh's getters agree.
		const auto &a = server.meshes[mesh->get_rid()][0];
		const auto &b = server.meshes[loaded->get_rid()][0];
		EXPECT_EQ(a.format, b.format);
		EXPECT_EQ(vec(a.vertices), vec(b.vertices));
		EXPECT_EQ(vec(a.indices), vec(b.indices));
		ASSERT_EQ(b.blend_shapes.size(), 1);
		EXPECT_EQ(vec(a.blend_shapes[0]), vec(b.blend_shapes[0]));
	}
}

TEST_F(ArrayMeshSurfacesTest, RebuildsKeepOrderAndRefuseWhatTheyCannotKeep) {
	// Tangents rebuilt: order and materials kept, names dropped.
	Ref<SpatialMaterial> material = memnew(SpatialMaterial);
	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	// Surface s starts at x = s, so the first position tells the two apart after the rebuild: (1,
	// 0, 0) must still belong to surface 1.
	for (int s = 0; s < 2; s++) {
		Array a = arrays_of(points({ Vector3(s, 0, 0), Vector3(s + 1, 0, 0), Vector3(s, 1, 0) }));
		// Tangents are worked out from normals and UVs, so both are supplied. The tangent slot
		// stays empty, which makes the flag checked below the work of the rebuild.
		a[Mesh::ARRAY_NORMAL] = points({ Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1) });
		PoolVector<Vector2> uvs;
		uvs.push_back(Vector2(0, 0));
		uvs.push_back(Vector2(1, 0));
		uvs.push_back(Vector2(0, 1));
		a[Mesh::ARRAY_TEX_UV] = uvs;
		mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, a);
		mesh->surface_set_name(s, "named");
	}
	mesh->surface_set_material(1, material);
	mesh->regen_normalmaps();
	ASSERT_EQ(mesh->get_surface_count(), 2);
	EXPECT_EQ(mesh->surface_get_name(0), "");
	EXPECT_EQ(mesh->surface_get_material(1), material);
	EXPECT_TRUE(mesh->surface_get_format(0) & Mesh::ARRAY_FORMAT_TANGENT);
	EXPECT_EQ(PoolVector<Vector3>(Array(mesh->surface_get_arrays(1))[Mesh::ARRAY_VERTEX])[0], Vector3(1, 0, 0));

	// With blend shapes nothing is removed.
	Ref<ArrayMesh> shaped = memnew(ArrayMesh);
	shaped->add_blend_shape("b");
	Array base = arrays_of(points({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	Array shapes;
	shapes.push_back(base);
	shaped->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, base, shapes);
	ASSERT_EQ(shaped->get_surface_count(), 1);
	// The test for blend shapes comes before any surface is taken out, so the refusal leaves the
	// mesh as it was.
	EXPECT_REPORT(shaped->regen_normalmaps(), "Condition ' blend_shapes.size() != 0 ' is true.");
	EXPECT_EQ(shaped->get_surface_count(), 1);

	// No unwrapping plug-in.
	Error err = OK;
	// Relies on the global callback being null, which is why the test that sets it puts it back.
	// The refusal leaves both surfaces in place.
	EXPECT_REPORT(err = mesh->lightmap_unwrap(Transform(), 0.1), "Condition ' !array_mesh_lightmap_unwrap_callback ' is true. returned: ERR_UNCONFIGURED");
	EXPECT_EQ(err, ERR_UNCONFIGURED);
	EXPECT_EQ(mesh->get_surface_count(), 2);
}

// A plug-in that keeps every vertex with a UV of its own index, and one that
// answers with a vertex outside the input.
bool unwrap_identity(float, const float *, const float *, int p_vertex_count, const int *p_indices, const int *, int p_index_count, float **r_uv, int **r_vertex, int *r_vertex_count, int **r_index, int *r_index_count, int *r_x, int *r_y) {
	*r_uv = (float *)malloc(sizeof(float) * 2 * p_vertex_count);
	*r_vertex = (int *)malloc(sizeof(int) * p_vertex_count);
	*r_index = (int *)malloc(sizeof(int) * p_index_count);
	// UVs are stored as pairs, so vertex i uses floats 2i and 2i + 1; vertex 3 gets (0.3, 0.5).
	// Distinct UVs keep the vertices apart, and each output vertex names the input vertex it came
	// from.
	for (int i = 0; i < p_vertex_count; i++) {
		(*r_uv)[i * 2] = i * 0.1f;
		(*r_uv)[i * 2 + 1] = 0.5f;
		(*r_vertex)[i] = i;
	}
	// Copied unchanged, since output vertex i is input vertex i and the triangles stay the same.
	for (int i = 0; i < p_index_count; i++) {
		(*r_index)[i] = p_indices[i];
	}
	*r_vertex_count = p_vertex_count;
	*r_index_count = p_index_count;
	*r_x = 128;
	*r_y = 64;
	return true;
}

// Starts from the valid answer and spoils one entry: 1000 lies far outside the 0 to 3 that the
// test's four positions allow.
bool unwrap_out_of_range(float p_texel, const float *p_v, const float *p_n, int p_vertex_count, const int *p_indices, const int *p_m, int p_index_count, float **r_uv, int **r_vertex, int *r_vertex_count, int **r_index, int *r_index_count, int *r_x, int *r_y) {
	unwrap_identity(p_texel, p_v, p_n, p_vertex_count, p_indices, p_m, p_index_count, r_uv, r_vertex, r_vertex_count, r_index, r_index_count, r_x, r_y);
	(*r_vertex)[0] = 1000;
	// Still claims success, so the refusal must come from the mesh checking the answer and not
	// from the return value.
	return true;
}

TEST_F(ArrayMeshSurfacesTest, LightmapUnwrapRebuildsOnlyAfterCheckingTheAnswer) {
	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	// Two triangles share the edge between 1 and 2, giving 6 indices over 4 positions. The checks
	// at the end expect both numbers to survive the rebuild.
	Array a = arrays_of(points({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0) }), ints({ 0, 1, 2, 2, 1, 3 }));
	a[Mesh::ARRAY_NORMAL] = points({ Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1) });
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, a);

	array_mesh_lightmap_unwrap_callback = unwrap_out_of_range;
	Error err = OK;
	{
		// The braces end the capture before the second unwrap, which is expected to succeed.
		ReportCapture capture;
		err = mesh->lightmap_unwrap(Transform(), 0.1);
		EXPECT_FALSE(capture.messages().empty());
	}
	EXPECT_EQ(err, ERR_BUG);
	// The answer is checked before the old surfaces are cleared, so a bad one costs the mesh
	// nothing.
	EXPECT_EQ(mesh->get_surface_count(), 1);

	array_mesh_lightmap_unwrap_callback = unwrap_identity;
	err = mesh->lightmap_unwrap(Transform(), 0.1);
	// The callback is global and would otherwise carry over into other tests, including the one
	// that expects ERR_UNCONFIGURED.
	array_mesh_lightmap_unwrap_callback = nullptr;
	EXPECT_EQ(err, OK);
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_TRUE(mesh->surface_get_format(0) & Mesh::ARRAY_FORMAT_TEX_UV2);
	EXPECT_EQ(mesh->surface_get_array_index_len(0), 6);
	// Corners with equal data are joined again: the 6 corners use 4 distinct vertices, so the
	// length is 4 and not 6.
	EXPECT_EQ(mesh->surface_get_array_len(0), 4);
	// The plug-in's reported width and height, 128 and 64, become the size hint.
	EXPECT_EQ(mesh->get_lightmap_size_hint(), Vector2(128, 64));
}

} // namespace array_mesh_surfaces_test
