// Array meshes: the server mesh they own, surfaces added from arrays (boxes,
// 2D positions, the changed signal), materials, and refused calls.

#include "scene/resources/mesh.h"

#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"
#include "../scene_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace array_mesh_test {

Array triangle_arrays(const Variant &p_positions) {
	Array arrays;
	FAIL_IF_V(arrays.resize(Mesh::ARRAY_MAX) != OK, Array());
	arrays[Mesh::ARRAY_VERTEX] = p_positions;
	return arrays;
}

class ArrayMeshTest : public SceneTest {
protected:
	RecordingVisualServer server;
	TraceNode *watcher = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		watcher = make_node("w");
	}
	void TearDown() override {
		// The watcher goes before the base teardown, the reverse of the order in SetUp.
		memdelete(watcher);
		SceneTest::TearDown();
	}
};

TEST_F(ArrayMeshTest, SurfacesGoToTheServerMeshWithTheirBoxes) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	// Kept by value because the last check needs the RID after the mesh is gone.
	const RID rid = mesh->get_rid();
	ASSERT_TRUE(rid.is_valid());
	EXPECT_EQ(mesh->get_surface_count(), 0);
	EXPECT_EQ(mesh->get_aabb(), AABB());
	mesh->connect("changed", watcher, "on_plain");

	PoolVector3Array positions;
	positions.push_back(Vector3(0, 0, 0));
	positions.push_back(Vector3(1, 0, 0));
	positions.push_back(Vector3(0, 2, 0));
	trace().clear();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, triangle_arrays(positions));
	EXPECT_EQ(trace(), std::vector<std::string>{ "w:on_plain" });
	ASSERT_EQ(mesh->get_surface_count(), 1);
	// The corners run from (0,0,0) to (1,2,0), and AABB takes position and size, so the size is
	// (1,2,0).
	EXPECT_EQ(mesh->get_aabb(), AABB(Vector3(0, 0, 0), Vector3(1, 2, 0)));
	ASSERT_EQ(server.meshes[rid].size(), 1u);
	EXPECT_EQ(server.meshes[rid][0].vertex_count, 3);
	EXPECT_EQ(server.meshes[rid][0].primitive, DodazoRuzudu::PRIMITIVE_TRIANGLES);

	// 2D positions lie in the z = 0 plane; the mesh box merges both.
	PoolVector2Array flat;
	flat.push_back(Vector2(-1, 3));
	flat.push_back(Vector2(4, 5));
	flat.push_back(Vector2(2, -2));
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, triangle_arrays(flat));
	ASSERT_EQ(mesh->get_surface_count(), 2);
	// The flat points span x -1 to 4 and y -2 to 5, which already encloses the first box, giving
	// size (5,7,0).
	EXPECT_EQ(mesh->get_aabb(), AABB(Vector3(-1, -2, 0), Vector3(5, 7, 0)));
	EXPECT_EQ(server.meshes[rid].size(), 2u);
	EXPECT_TRUE(server.meshes[rid][1].format & DodazoRuzudu::ARRAY_FLAG_USE_2D_VERTICES);

	// The same material twice: one server call, one signal.
	Ref<SpatialMaterial> material;
	material.instance();
	server.clear_calls();
	trace().clear();
	mesh->surface_set_material(0, material);
	mesh->surface_set_material(0, material);
	EXPECT_EQ(server.count_calls("mesh_surface_set_material"), 1u);
	EXPECT_EQ(server.meshes[rid][0].material, material->get_rid());
	EXPECT_EQ(trace(), std::vector<std::string>{ "w:on_plain" });
	EXPECT_EQ(mesh->surface_get_material(0), material);

	// Disconnected first, since the unref drops the last reference and the server must then list
	// the RID as freed.
	mesh->disconnect("changed", watcher, "on_plain");
	mesh.unref();
	EXPECT_NE(std::find(server.freed.begin(), server.freed.end(), rid), server.freed.end());
}

TEST_F(ArrayMeshTest, RefusedCallsChangeNothing) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	Array eight;
	ASSERT_EQ(eight.resize(8), OK);
	server.clear_calls();
	EXPECT_REPORT(mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, eight), "Condition ' p_arrays.size() != ARRAY_MAX ' is true.");
	EXPECT_EQ(server.count_calls("mesh_add_surface"), 0u);
	EXPECT_EQ(mesh->get_surface_count(), 0);

	// No positions: the server refuses the surface and no record is kept.
	ReportCapture capture;
	// The helper supplies ARRAY_MAX slots, so this call passes the size check above and is stopped
	// later, by the empty vertex array.
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, triangle_arrays(PoolVector3Array()));
	EXPECT_FALSE(capture.messages().empty());
	EXPECT_EQ(capture.messages().back(), "Condition ' len == 0 ' is true.");
	EXPECT_EQ(mesh->get_surface_count(), 0);
	EXPECT_EQ(server.count_calls("mesh_add_surface"), 0u);

	// Starts as POINTS so that LINES, the fallback for a bad index, can only have come from the
	// call.
	Mesh::PrimitiveType primitive = Mesh::PRIMITIVE_POINTS;
	EXPECT_REPORT(primitive = mesh->surface_get_primitive_type(5), "Index p_idx=5 out of size (surfaces.size()=0)");
	EXPECT_EQ(primitive, Mesh::PRIMITIVE_LINES);
}

} // namespace array_mesh_test
