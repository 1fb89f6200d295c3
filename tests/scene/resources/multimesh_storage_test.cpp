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

// Formats no constant names are stored as given; the storage sizes them as
// its widest, and every per-instance call reads and writes inside the
// instance (the sanitizer build checks the bounds).
TEST_F(MultiMeshStorageTest, FormatsNoConstantNamesAreStoredAndKeptInBounds) {
	if (!storage) {
		GTEST_SKIP() << "no GL context";
	}
	const struct {
		int transforms, colors, custom;
	} cases[] = { { 5, 3, 7 }, { -1, -2, 3 }, { 2, 100, -100 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.transforms);
		Ref<MultiMesh> mm = memnew(MultiMesh);
		EXPECT_NO_REPORT(mm->set_transform_format(MultiMesh::TransformFormat(c.transforms)));
		EXPECT_NO_REPORT(mm->set_color_format(MultiMesh::ColorFormat(c.colors)));
		EXPECT_NO_REPORT(mm->set_custom_data_format(MultiMesh::CustomDataFormat(c.custom)));
		EXPECT_EQ(int(mm->get_transform_format()), c.transforms);
		EXPECT_EQ(int(mm->get_color_format()), c.colors);
		EXPECT_EQ(int(mm->get_custom_data_format()), c.custom);
		mm->set_instance_count(3);
		ASSERT_EQ(mm->get_instance_count(), 3);
		const Transform moved(Basis(), Vector3(1, 2, 3));
		mm->set_instance_transform(2, moved);
		EXPECT_EQ(mm->get_instance_transform(2), moved);
		mm->set_instance_color(1, Color(0.25, 0.5, 0.75, 1));
		EXPECT_EQ(mm->get_instance_color(1), Color(0.25, 0.5, 0.75, 1));
		mm->set_instance_custom_data(0, Color(1, 2, 3, 4));
		EXPECT_EQ(mm->get_instance_custom_data(0), Color(1, 2, 3, 4));
		EXPECT_EQ(mm->get_instance_transform(0), Transform());
		// Laid out and bounded as 3D: the moved instance's whole origin.
		const AABB bounds = mm->get_aabb();
		EXPECT_EQ(bounds.position, Vector3());
		EXPECT_NEAR(bounds.size.x, 1.001, 1e-5);
		EXPECT_NEAR(bounds.size.y, 2.001, 1e-5);
		EXPECT_NEAR(bounds.size.z, 3.001, 1e-5);
		EXPECT_REPORT(mm->set_instance_transform_2d(0, Transform2D()), "Condition ' multimesh->xform_floats != 8 ' is true.");
	}
}

} // namespace multimesh_storage_test
