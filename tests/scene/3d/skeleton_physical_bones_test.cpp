// What a skeleton does with the physical bones under it on the built-in
// server: collision exceptions reach its bodies and pass over areas, a
// freed parent physical bone is never reached through the cache, and the
// ancestor search ends on cyclic parents without naming the bone itself.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "scene/3d/area.h"
#include "scene/3d/physical_bone.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/skeleton.h"
#include "support/test_os.h"

#include <string>
#include <vector>

using namespace tandu_test;

namespace skeleton_physical_bones_test {

class SkeletonPhysicalBonesTest : public PhysicsTree3DTest {
protected:
	Skeleton *skeleton = nullptr;

	void SetUp() override {
		PhysicsTree3DTest::SetUp();
		skeleton = add<Skeleton>(root(), "Skeleton");
		skeleton->add_bone("hip");
		skeleton->add_bone("thigh");
		skeleton->add_bone("shin");
		skeleton->set_bone_parent(1, 0);
		skeleton->set_bone_parent(2, 1);
	}
	PhysicalBone *bone_for(const char *p_bone) {
		PhysicalBone *pb = memnew(PhysicalBone);
		pb->set_name(String(p_bone) + "_body");
		pb->set(StringName("bone_name"), p_bone);
		add_box(pb, Vector3(0.2, 0.2, 0.2));
		skeleton->add_child(pb);
		return pb;
	}
	int exceptions_of(const RID &p_body) {
		List<RID> list;
		physics->body_get_collision_exceptions(p_body, &list);
		return list.size();
	}
};

TEST_F(SkeletonPhysicalBonesTest, CollisionExceptionsReachTheBodiesAndPassOverAreas) {
	PhysicalBone *hip = bone_for("hip");
	PhysicalBone *thigh = bone_for("thigh");
	Area *sensor = add<Area>(skeleton, "Sensor");
	add_box(sensor, Vector3(1, 1, 1));
	StaticBody *wall = add<StaticBody>(root(), "Wall");

	EXPECT_NO_REPORT(skeleton->physical_bones_add_collision_exception(wall->get_rid()));
	EXPECT_EQ(exceptions_of(hip->get_rid()), 1);
	EXPECT_EQ(exceptions_of(thigh->get_rid()), 1);
	EXPECT_NO_REPORT(skeleton->physical_bones_remove_collision_exception(wall->get_rid()));
	EXPECT_EQ(exceptions_of(hip->get_rid()), 0);
	EXPECT_EQ(exceptions_of(thigh->get_rid()), 0);
}

TEST_F(SkeletonPhysicalBonesTest, AFreedParentPhysicalBoneIsNeverReached) {
	PhysicalBone *hip = bone_for("hip");
	PhysicalBone *shin = bone_for("shin");
	// The shin's nearest physical ancestor is two bones up.
	EXPECT_EQ(skeleton->get_physical_bone_parent(2), hip);
	memdelete(hip);
	EXPECT_EQ(skeleton->get_physical_bone_parent(2), nullptr);
	EXPECT_EQ(skeleton->get_physical_bone(0), nullptr);
	// A new one is found again.
	PhysicalBone *thigh = bone_for("thigh");
	EXPECT_EQ(skeleton->get_physical_bone_parent(2), thigh);
	EXPECT_EQ(shin->get_bone_id(), 2);
}

TEST_F(SkeletonPhysicalBonesTest, TheAncestorSearchEndsOnCyclicParentsAndNeverNamesTheBoneItself) {
	PhysicalBone *shin = bone_for("shin");
	// A stored cycle hip -> shin -> thigh -> hip.
	skeleton->set(StringName("bones/0/parent"), 2);
	PhysicalBone *found = reinterpret_cast<PhysicalBone *>(1);
	EXPECT_NO_REPORT(found = skeleton->get_physical_bone_parent(2));
	EXPECT_EQ(found, nullptr);
	EXPECT_EQ(skeleton->get_physical_bone_parent(0), shin);
	EXPECT_EQ(skeleton->get_physical_bone_parent(1), shin);
	// A joint is asked for: none to itself is made.
	shin->set_joint_type(PhysicalBone::JOINT_TYPE_PIN);
	EXPECT_NO_REPORT(shin->_on_bone_parent_changed());
}

// Bones cleared under simulating physical bones take their links with them.
// A body then finds its bone again by name at its next step, or, when the
// skeleton has no bone of that name, writes to no bone: never to the bone
// now at its old index, and without a report at every step.
TEST_F(SkeletonPhysicalBonesTest, BonesClearedUnderSimulatingBodiesAreFoundAgainByName) {
	struct Case {
		const char *what;
		std::vector<const char *> bones_after;
		bool found;
	};
	const Case cases[] = {
		{ "other bones", { "other", "more", "most" }, false },
		{ "the same names", { "hip", "thigh", "shin" }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		skeleton->clear_bones();
		for (const char *name : { "hip", "thigh", "shin" }) {
			skeleton->add_bone(name);
		}
		skeleton->set_bone_parent(1, 0);
		PhysicalBone *hip = bone_for("hip");
		PhysicalBone *thigh = bone_for("thigh");
		skeleton->physical_bones_start_simulation_on(Array());
		steps(3);
		{
			ReportCapture capture;
			skeleton->clear_bones();
			for (const char *name : c.bones_after) {
				skeleton->add_bone(name);
			}
			skeleton->set_bone_parent(1, 0);
			steps(5);
			EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		}
		EXPECT_EQ(skeleton->get_physical_bone(0), c.found ? hip : nullptr);
		EXPECT_EQ(skeleton->get_physical_bone(1), c.found ? thigh : nullptr);
		// A found bone follows its falling body; another is left alone.
		EXPECT_EQ(skeleton->get_bone_pose(0) != Transform(), c.found);
		EXPECT_EQ(skeleton->get_bone_pose(1) != Transform(), c.found);
		{
			ReportCapture quiet; // stopping a body without a bone is reported
			skeleton->physical_bones_stop_simulation();
			hip->queue_delete();
			thigh->queue_delete();
			steps(1);
		}
	}
}

} // namespace skeleton_physical_bones_test
