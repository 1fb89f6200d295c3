// Physical bones under a skeleton on the built-in server: finding the
// skeleton and the bone, the simulation switches and what each sends, the
// joint to the parent bone's physical bone, and the joint settings as
// properties in degrees, kept in radians.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "scene/3d/physical_bone.h"
#include "scene/3d/visual_3d_test_util.h"
#include "scene/3d/skeleton.h"
#include "support/test_os.h"

#include <cmath>

using namespace tandu_test;

namespace physical_bone_test {

class PhysicalBoneTest : public PhysicsTree3DTest {
protected:
	Skeleton *skeleton = nullptr;

	void SetUp() override {
		PhysicsTree3DTest::SetUp();
		skeleton = add<Skeleton>(root(), "Skeleton");
		skeleton->add_bone("hip");
		skeleton->add_bone("thigh");
		skeleton->set_bone_parent(1, 0);
		skeleton->set_bone_rest(0, Transform(Basis(), Vector3(0, 2, 0)));
		skeleton->set_bone_rest(1, Transform(Basis(), Vector3(0, -1, 0)));
	}
	PhysicalBone *bone_for(const char *p_bone, Node *p_parent = nullptr) {
		PhysicalBone *pb = memnew(PhysicalBone);
		pb->set_name(String(p_bone) + "_body");
		pb->set(StringName("bone_name"), p_bone);
		add_box(pb, Vector3(0.2, 0.2, 0.2));
		(p_parent ? p_parent : skeleton)->add_child(pb);
		return pb;
	}
};

TEST_F(PhysicalBoneTest, BonesFindTheirSkeletonAndSimulateOnlyWhenAskedAndNotStatic) {
	PhysicalBone *loose = memnew(PhysicalBone);
	EXPECT_TRUE(loose->is_set_as_toplevel());
	EXPECT_FALSE(loose->is_simulating_physics());
	EXPECT_EQ(loose->get_joint_type(), PhysicalBone::JOINT_TYPE_NONE);
	// Outside the tree only the flag changes.
	loose->set_simulate_physics(true);
	EXPECT_FALSE(loose->is_simulating_physics());
	memdelete(loose);

	// Two levels down still finds the skeleton; at the bone's rest.
	Spatial *holder = add<Spatial>(skeleton, "Holder");
	PhysicalBone *hip = bone_for("hip", holder);
	EXPECT_EQ(hip->get_bone_id(), 0);
	EXPECT_EQ(skeleton->get_physical_bone(0), hip);
	EXPECT_NEAR(hip->get_global_transform().origin.y, 2, 1e-5);
	EXPECT_EQ(physics->body_get_mode(hip->get_rid()), PhysicsServer::BODY_MODE_STATIC);

	hip->set_collision_layer(4);
	skeleton->physical_bones_start_simulation_on(Array());
	EXPECT_TRUE(hip->is_simulating_physics());
	EXPECT_EQ(physics->body_get_mode(hip->get_rid()), PhysicsServer::BODY_MODE_RIGID);
	EXPECT_EQ(physics->body_get_collision_layer(hip->get_rid()), 4u);
	EXPECT_TRUE(skeleton->is_bone_ignore_animation(0));
	// It falls, and the bone follows it.
	steps(30);
	EXPECT_LT(hip->get_global_transform().origin.y, 1.9f);
	EXPECT_NEAR(skeleton->get_bone_global_pose(0).origin.y, hip->get_global_transform().origin.y, 1e-4);

	// Static while simulating: stopped, layers cleared, bound to its bone.
	hip->set_static_body(true);
	EXPECT_FALSE(hip->is_simulating_physics());
	EXPECT_EQ(physics->body_get_mode(hip->get_rid()), PhysicsServer::BODY_MODE_STATIC);
	EXPECT_EQ(physics->body_get_collision_layer(hip->get_rid()), 0u);
	EXPECT_EQ(hip->get_collision_layer(), 4u);
	EXPECT_FALSE(skeleton->is_bone_ignore_animation(0));
	List<Node *> bound;
	skeleton->get_bound_child_nodes_to_bone(0, &bound);
	EXPECT_EQ(bound.size(), 1);
	skeleton->physical_bones_stop_simulation();
	bound.clear();
	skeleton->get_bound_child_nodes_to_bone(0, &bound);
	EXPECT_EQ(bound.size(), 0);

	// A name the skeleton lacks releases the old bone.
	EXPECT_REPORT(hip->set(StringName("bone_name"), "tail"), "Index p_bone=-1 out of size (bones.size()=2)");
	EXPECT_EQ(hip->get_bone_id(), -1);
	EXPECT_EQ(skeleton->get_physical_bone(0), nullptr);
	// Leaving the tree drops the skeleton's link only.
	hip->set(StringName("bone_name"), "hip");
	holder->remove_child(hip);
	EXPECT_EQ(skeleton->get_physical_bone(0), nullptr);
	EXPECT_EQ(hip->get_bone_id(), 0);
	memdelete(hip);

	EXPECT_REPORT(skeleton->bind_physical_bone_to_bone(0, nullptr), "Condition ' !p_physical_bone ' is true.");
}

TEST_F(PhysicalBoneTest, AJointToTheParentBoneIsBuiltFromTheJointData) {
	PhysicalBone *hip = bone_for("hip");
	PhysicalBone *thigh = bone_for("thigh");
	EXPECT_EQ(skeleton->get_physical_bone_parent(1), hip);
	thigh->set_joint_type(PhysicalBone::JOINT_TYPE_HINGE);
	PhysicalBone::JointData *data = thigh->get_joint_data();
	ASSERT_NE(data, nullptr);
	thigh->set_joint_type(PhysicalBone::JOINT_TYPE_HINGE);
	EXPECT_EQ(thigh->get_joint_data(), data); // Made once.
	EXPECT_EQ(float(thigh->get(StringName("joint_constraints/angular_limit_upper"))), 90.0f);
	EXPECT_EQ(float(thigh->get(StringName("joint_constraints/angular_limit_lower"))), -90.0f);

	// A property change is stored; the joint hears of it when rebuilt.
	thigh->set(StringName("joint_constraints/angular_limit_upper"), 45);
	EXPECT_EQ(float(thigh->get(StringName("joint_constraints/angular_limit_upper"))), 45.0f);
	EXPECT_NO_REPORT(thigh->_on_bone_parent_changed());
	thigh->set_joint_type(PhysicalBone::JOINT_TYPE_NONE);
	EXPECT_EQ(thigh->get_joint_data(), nullptr);
	bool handled = true;
	thigh->get(StringName("joint_constraints/angular_limit_upper"), &handled);
	EXPECT_FALSE(handled);

	// With a skeleton, the joint offset keeps its basis but sits at the
	// bone's origin.
	thigh->set_body_offset(Transform(Basis(), Vector3(0, 0.5, 0)));
	thigh->set_joint_offset(Transform(Basis(Vector3(0, 1, 0), 0.5), Vector3(3, 3, 3)));
	EXPECT_EQ(thigh->get_joint_offset().origin, Vector3(0, -0.5, 0));
	EXPECT_TRUE(approx(thigh->get_joint_offset().basis, Basis(Vector3(0, 1, 0), 0.5)));

	EXPECT_REPORT(thigh->set_friction(1.5), "Condition ' p_friction < 0 || p_friction > 1 ' is true.");
	EXPECT_REPORT(thigh->set_mass(0), "Condition ' p_mass <= 0 ' is true.");
	thigh->set_weight(19.6);
	EXPECT_FLOAT_EQ(thigh->get_mass(), 2);
}

TEST_F(PhysicalBoneTest, JointSettingsAreDegreesShownAndRadiansKept) {
	PhysicalBone *pb = bone_for("hip");
	pb->set_joint_type(PhysicalBone::JOINT_TYPE_CONE);
	EXPECT_EQ(float(pb->get(StringName("joint_constraints/swing_span"))), 45.0f);
	EXPECT_EQ(float(pb->get(StringName("joint_constraints/twist_span"))), 180.0f);
	pb->set(StringName("joint_constraints/swing_span"), 90);
	EXPECT_EQ(float(pb->get(StringName("joint_constraints/swing_span"))), 90.0f);

	pb->set_joint_type(PhysicalBone::JOINT_TYPE_6DOF);
	List<PropertyInfo> props;
	pb->get_joint_data()->_get_property_list(&props);
	ASSERT_EQ(props.size(), 63);
	EXPECT_EQ(String(props.front()->get().name), "joint_constraints/x/linear_limit_enabled");
	EXPECT_EQ(String(props.back()->get().name), "joint_constraints/z/angular_equilibrium_point");
	pb->set(StringName("joint_constraints/y/erp"), 0.8);
	EXPECT_FLOAT_EQ(float(pb->get(StringName("joint_constraints/y/erp"))), 0.8f);
	EXPECT_FLOAT_EQ(float(pb->get(StringName("joint_constraints/x/erp"))), 0.5f);
	// Only the axis and the name count; an unknown axis is refused.
	EXPECT_TRUE(pb->get_joint_data()->_set("anything/x/erp", 0.25));
	EXPECT_FLOAT_EQ(float(pb->get(StringName("joint_constraints/x/erp"))), 0.25f);
	EXPECT_FALSE(pb->get_joint_data()->_set("joint_constraints/w/erp", 0.1));
	EXPECT_FALSE(pb->get_joint_data()->_set("joint_constraints/x", 0.1));
	EXPECT_TRUE(bool(pb->get(StringName("joint_constraints/z/angular_limit_enabled"))));

	pb->set_joint_type(PhysicalBone::JOINT_TYPE_SLIDER);
	EXPECT_FLOAT_EQ(float(pb->get(StringName("joint_constraints/linear_limit_restitution"))), 0.7f);
	pb->set_joint_type(PhysicalBone::JOINT_TYPE_PIN);
	EXPECT_FLOAT_EQ(float(pb->get(StringName("joint_constraints/bias"))), 0.3f);
	// Values of any kind become floats; nothing is refused by the data.
	pb->set(StringName("joint_constraints/damping"), "not a number");
	EXPECT_TRUE(std::isfinite(float(pb->get(StringName("joint_constraints/damping")))));
}

} // namespace physical_bone_test
