// Lightmaps baked from the voxel light baker's lit octree.

#include "scene/3d/voxel_light_baker.h"

#include "../scene_test_util.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace voxel_light_baker_lightmap_test {

class VoxelLightBakerLightmapTest : public SceneTest {};

bool never_abort(void *, float, float) {
	return false;
}

TEST_F(VoxelLightBakerLightmapTest, UnbuiltBakeFailsAndLeavesTheResultAlone) {
	VoxelLightBaker baker;
	ASSERT_EQ(baker.begin_bake(3, AABB(Vector3(), Vector3(4, 4, 4))), OK);
	baker.begin_bake_light();
	baker.end_bake();
	Ref<ArrayMesh> mesh;
	mesh.instance();
	VoxelLightBaker::LightMapData data;
	data.width = 7;
	const VoxelLightBaker::BakeTimeFunc func = never_abort;
	EXPECT_NE(baker.make_lightmap(Transform(), mesh, data, func, nullptr), OK);
	EXPECT_EQ(data.width, 7);
	EXPECT_EQ(data.light.size(), 0);
	EXPECT_EQ(int(VoxelLightBaker::LIGHTMAP_ABORTED), 45);
}

} // namespace voxel_light_baker_lightmap_test
