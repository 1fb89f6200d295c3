// The renderer's counts for a frame of a 3D scene, drawn for real by the
// rendering server over GLES2 into the test window: each draw adds its
// indices (its vertices, for a mesh without indices) to the frame's vertex
// count, and a multimesh one draw per instance drawn; the performance
// monitor shows the same count.

#include "scene/3d/camera.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "core/class_db.h"
#include "main/performance.h"
#include "scene/gui/gui_gl_test_util.h"
#include "scene/resources/mesh.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/primitive_meshes.h"

#include <gtest/gtest.h>

#include <string>

namespace render_info_test {

using namespace tandu_test;
typedef DodazoRuzudu VS;

class RenderInfoTest : public GuiGLTest {
protected:
	static void SetUpTestSuite() {
		ClassDB::register_class<Performance>();
	}
};

// Twelve triangles as a list of 36 vertices, without indices.
Ref<ArrayMesh> unindexed_box() {
	const Vector3 c[8] = { Vector3(-0.5, -0.5, -0.5), Vector3(0.5, -0.5, -0.5), Vector3(0.5, 0.5, -0.5), Vector3(-0.5, 0.5, -0.5),
		Vector3(-0.5, -0.5, 0.5), Vector3(0.5, -0.5, 0.5), Vector3(0.5, 0.5, 0.5), Vector3(-0.5, 0.5, 0.5) };
	const int faces[6][4] = { { 0, 1, 2, 3 }, { 5, 4, 7, 6 }, { 4, 0, 3, 7 }, { 1, 5, 6, 2 }, { 3, 2, 6, 7 }, { 4, 5, 1, 0 } };
	PoolVector<Vector3> vertices;
	for (const auto &f : faces) {
		for (int i : { 0, 1, 2, 0, 2, 3 }) {
			vertices.push_back(c[f[i]]);
		}
	}
	Array arrays;
	FAIL_IF_V(arrays.resize(Mesh::ARRAY_MAX) != OK, Ref<ArrayMesh>());
	arrays[Mesh::ARRAY_VERTEX] = vertices;
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

TEST_F(RenderInfoTest, EachDrawCountsItsVerticesOncePerInstanceDrawn) {
	struct Case {
		const char *what;
		int cubes; // MeshInstances of a CubeMesh (36 indices)
		int boxes; // MeshInstances of a box of 36 vertices without indices
		int multimesh_instances; // instances of a CubeMesh in one MultiMesh
		int visible_instances; // -1: all
		int vertices;
		int draw_calls;
	};
	const Case cases[] = {
		{ "three cubes", 3, 0, 0, -1, 108, 3 },
		{ "a mesh without indices", 0, 1, 0, -1, 36, 1 },
		{ "a multimesh of four cubes", 0, 0, 4, -1, 144, 4 },
		{ "two of them visible", 0, 0, 4, 2, 72, 2 },
	};
	Performance *performance = memnew(Performance);
	for (const Case &c : cases) {
		Spatial *scene = memnew(Spatial);
		tree->get_root()->add_child(scene);
		Camera *camera = memnew(Camera);
		camera->set_translation(Vector3(0, 0, 6));
		scene->add_child(camera);
		camera->make_current();
		Ref<CubeMesh> cube;
		cube.instance();
		cube->set_size(Vector3(0.5, 0.5, 0.5));
		for (int i = 0; i < c.cubes + c.boxes; i++) {
			MeshInstance *mesh = memnew(MeshInstance);
			mesh->set_mesh(i < c.cubes ? Ref<Mesh>(cube) : Ref<Mesh>(unindexed_box()));
			mesh->set_translation(Vector3(-1.5 + i, 0, 0));
			scene->add_child(mesh);
		}
		if (c.multimesh_instances) {
			Ref<MultiMesh> multimesh;
			multimesh.instance();
			multimesh->set_transform_format(MultiMesh::TRANSFORM_3D);
			multimesh->set_instance_count(c.multimesh_instances);
			multimesh->set_visible_instance_count(c.visible_instances);
			multimesh->set_mesh(cube);
			for (int i = 0; i < c.multimesh_instances; i++) {
				multimesh->set_instance_transform(i, Transform(Basis(), Vector3(-1.5 + i, 0, 0)));
			}
			MultiMeshInstance *instance = memnew(MultiMeshInstance);
			instance->set_multimesh(multimesh);
			scene->add_child(instance);
		}

		// A frame's counts are read once the next one begins.
		frame();
		frame();
		EXPECT_EQ(server->get_render_info(VS::INFO_VERTICES_IN_FRAME), c.vertices) << c.what;
		EXPECT_EQ(server->get_render_info(VS::INFO_DRAW_CALLS_IN_FRAME), c.draw_calls) << c.what;
		// The monitor a game reads shows the same count.
		EXPECT_EQ(performance->get_monitor(Performance::RENDER_VERTICES_IN_FRAME), float(c.vertices)) << c.what;
		EXPECT_EQ(GLTestContext::take_errors(), std::vector<std::string>()) << c.what;
		memdelete(scene);
	}
	memdelete(performance);
}

} // namespace render_info_test
