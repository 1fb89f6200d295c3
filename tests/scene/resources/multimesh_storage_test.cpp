// A multimesh resource over the GLES2 storage: what the resource reports of
// its instances stays what the storage holds when the storage refuses a count.

#include "scene/resources/multimesh.h"

#include "../../drivers/gles2/gles2_test_fixture.h"
#include "support/storage_mesh_server.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace multimesh_storage_test {

class MultiMeshStorageTest : public GLES2Test {
protected:
	StorageMeshServer *server = nullptr;

	void SetUp() override {
		GLES2Test::SetUp();
		if (!storage) {
			return;
		}
		server = memnew(StorageMeshServer(storage));
	}
	void TearDown() override {
		if (server) {
			memdelete(server);
		}
		GLES2Test::TearDown();
	}
};

// A count the storage can't hold is reported by the storage; the resource
// keeps the count it had, so its stored form still walks the instances that
// exist (it walked hundreds of millions of missing ones) and its formats stay
// locked only while instances do.
TEST_F(MultiMeshStorageTest, RefusedCountKeepsTheOldOne) {
	const struct {
		MultiMesh::TransformFormat transforms;
		MultiMesh::ColorFormat colors;
		int count;
	} cases[] = {
		{ MultiMesh::TRANSFORM_3D, MultiMesh::COLOR_NONE, 400000000 },
		{ MultiMesh::TRANSFORM_3D, MultiMesh::COLOR_FLOAT, 200000000 },
		{ MultiMesh::TRANSFORM_2D, MultiMesh::COLOR_8BIT, 2000000000 },
	};
	for (const auto &c : cases) {
		Ref<MultiMesh> mm = memnew(MultiMesh);
		mm->set_transform_format(c.transforms);
		mm->set_color_format(c.colors);
		mm->set_instance_count(2);
		EXPECT_REPORT(mm->set_instance_count(c.count), "Condition ' int64_t(p_instances) * stride > (2147483647) ' is true.");
		EXPECT_EQ(mm->get_instance_count(), 2) << c.count;
		if (c.transforms == MultiMesh::TRANSFORM_3D) {
			EXPECT_EQ(PoolVector<Vector3>(mm->call("_get_transform_array")).size(), 8) << c.count;
		} else {
			EXPECT_EQ(PoolVector<Vector2>(mm->call("_get_transform_2d_array")).size(), 6) << c.count;
		}

		mm->set_instance_count(0);
		EXPECT_EQ(mm->get_instance_count(), 0);
		EXPECT_NO_REPORT(mm->set_color_format(MultiMesh::COLOR_NONE));
	}
}

} // namespace multimesh_storage_test
