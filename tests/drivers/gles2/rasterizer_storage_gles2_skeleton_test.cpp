/*
 * Checks that skeletons hold their bones in the right layout, refuse wrong indices and kinds, and
 * pass their changes on to instances and mesh bounds. A skeleton is created, then allocated with a
 * bone count and a 2D or 3D kind, and after that its bones take transforms. Instances hear of bone
 * changes when update_dirty_resources runs, while mesh bounds are asked for directly with a
 * skeleton handle.
 */
#include "gles2_test_fixture.h"

#include <GLES2/gl2.h>

using namespace tandu_test;

namespace {

using StorageGLES2Skeletons = GLES2Test;

// Counts just the calls that announce changed bounds: p_aabb adds 1 when true and 0 when false.
struct NoticedInstance : public RasterizerScene::InstanceBase {
	int aabb_changes = 0;
	void base_removed() override {}
	void base_changed(bool p_aabb, bool p_materials) override { aabb_changes += p_aabb; }
};

TEST_F(StorageGLES2Skeletons, AllocationAndBones) {
	struct Case {
		bool use_2d;
		// A 3D bone takes 12 floats and a 2D bone 8, so ten bones need 120 or 80.
		int floats;
	} cases[] = { { false, 120 }, { true, 80 } };
	for (const Case &c : cases) {
		RID skeleton = storage->skeleton_create();
		storage->skeleton_allocate(skeleton, 10, c.use_2d);
		RasterizerStorageGLES2::Skeleton *record = storage->skeleton_get(skeleton);
		EXPECT_EQ(record->bone_data.size(), c.floats);
		EXPECT_EQ(storage->skeleton_get_bone_count(skeleton), 10);
		// The GL name is kept to compare after the second allocation; a rebuilt skeleton could
		// show up as a different name.
		const GLuint texture = record->tex_id.get();
		storage->skeleton_allocate(skeleton, 10, c.use_2d);
		EXPECT_EQ(record->tex_id.get(), texture); // Same count and kind: untouched.
		storage->free(skeleton);
	}

	RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 2, false);
	Transform t(Basis(Vector3(0, 0, 1), 0.5), Vector3(1, 2, 3));
	storage->skeleton_bone_set_transform(skeleton, 1, t);
	EXPECT_EQ(storage->skeleton_bone_get_transform(skeleton, 1), t);
	// Two bones make 0 and 1 the valid indices, so 2 is the first one refused.
	EXPECT_REPORTS(storage->skeleton_bone_set_transform(skeleton, 2, t), "Index p_bone=2 out of size (skeleton->size=2)");
	EXPECT_REPORTS(storage->skeleton_bone_set_transform_2d(skeleton, 0, Transform2D()), "Condition ' !skeleton->use_2d ' is true.");
	EXPECT_REPORTS(storage->skeleton_allocate(skeleton, -1, false), "Condition ' p_bones < 0 ' is true.");

	RID skeleton_2d = storage->skeleton_create();
	storage->skeleton_allocate(skeleton_2d, 1, true);
	Transform2D t2(1, 2, 3, 4, 5, 6);
	storage->skeleton_bone_set_transform_2d(skeleton_2d, 0, t2);
	EXPECT_EQ(storage->skeleton_bone_get_transform_2d(skeleton_2d, 0), t2);
	EXPECT_REPORTS(storage->skeleton_bone_get_transform(skeleton_2d, 0), "Condition ' skeleton->use_2d ' is true. returned: Transform()");
	storage->free(skeleton_2d);
	storage->free(skeleton);
}

// The update pass tells the skinned instances, once per pass.
TEST_F(StorageGLES2Skeletons, UpdatePassNotifiesInstances) {
	RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 1, false);
	NoticedInstance instance;
	storage->instance_add_skeleton(skeleton, &instance);
	// Adding the same instance again must not list it twice, or one pass would notify it twice.
	storage->instance_add_skeleton(skeleton, &instance);
	EXPECT_EQ(storage->skeleton_get(skeleton)->instances.size(), 1);
	storage->skeleton_bone_set_transform(skeleton, 0, Transform());
	storage->skeleton_bone_set_transform(skeleton, 0, Transform());
	storage->update_dirty_resources();
	// Two bone writes before a single pass give one notice, not two. Without float textures the
	// expected count is 0.
	EXPECT_EQ(instance.aabb_changes, storage->config.has_float_textures ? 1 : 0);
	storage->instance_remove_skeleton(skeleton, &instance);
	storage->instance_remove_skeleton(skeleton, &instance);
	storage->free(skeleton);
}

// Skinned bounds: each used bone's box moved by the bone.
TEST_F(StorageGLES2Skeletons, SkinnedMeshBounds) {
	typedef DodazoRuzudu V;
	RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 2, false);
	storage->skeleton_bone_set_transform(skeleton, 0, Transform(Basis(), Vector3(10, 0, 0)));
	storage->skeleton_bone_set_transform(skeleton, 1, Transform(Basis(), Vector3(0, 10, 0)));

	RID mesh = storage->mesh_create();
	Vector<AABB> bones;
	bones.push_back(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	// The negative x size marks the bone as unused.
	bones.push_back(AABB(Vector3(0, 0, 0), Vector3(-1, 1, 1))); // Not used.
	PoolVector<uint8_t> array;
	// Three vertices of 32 bytes each; the bounds below come from the boxes passed in, not from
	// these bytes.
	ASSERT_EQ(array.resize(32 * 3), OK);
	storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX | V::ARRAY_FORMAT_BONES | V::ARRAY_FORMAT_WEIGHTS, V::PRIMITIVE_TRIANGLES, array, 3, PoolVector<uint8_t>(), 0, AABB(Vector3(0, 0, 0), Vector3(2, 2, 2)), Vector<PoolVector<uint8_t>>(), bones);
	// Bone 0 moves its unit box to x 10. Had bone 1 counted, its offset of 10 in y would have
	// stretched the result. With no skeleton, the surface's own box is returned.
	EXPECT_EQ(storage->mesh_get_aabb(mesh, skeleton), AABB(Vector3(10, 0, 0), Vector3(1, 1, 1)));
	EXPECT_EQ(storage->mesh_get_aabb(mesh, RID()), AABB(Vector3(0, 0, 0), Vector3(2, 2, 2)));

	RID small = storage->skeleton_create();
	storage->skeleton_allocate(small, 1, false);
	// The mesh has boxes for two bones and this skeleton has one, so the surface is reported and
	// skipped.
	EXPECT_REPORTS(storage->mesh_get_aabb(mesh, small), "Condition ' bs > sbs ' is true. Continuing..:");
	storage->free(small);
	storage->free(mesh);
	storage->free(skeleton);
}

} // namespace
