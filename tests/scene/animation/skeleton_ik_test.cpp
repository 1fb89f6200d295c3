// Inverse kinematics: the FABRIK solver against plain geometry (the tip on
// a reachable goal, bone lengths kept, the bend on the side the start pose
// leans to, a straight chain toward a goal out of reach), the chain's middle
// bone, the solver's bounds; and the SkeletonIK node: when it solves, how far
// (interpolation), the tip's basis, the magnet, target nodes held safely.

#include "scene/3d/visual_3d_test_util.h"

#include "scene/3d/skeleton.h"
#include "scene/animation/skeleton_ik.h"

#include <cmath>
#include <functional>

namespace skeleton_ik_test {

using namespace tandu_test;

class SkeletonIKTest : public Scene3DTreeTest {
protected:
	Skeleton *sk = nullptr;
	SkeletonIK *ik = nullptr;

	void SetUp() override {
		Scene3DTreeTest::SetUp();
		sk = memnew(Skeleton);
		root()->add_child(sk);
	}
	void TearDown() override {
		sk->queue_delete();
		Scene3DTreeTest::TearDown();
	}

	// Bones "b0", "b1", ... each the child of the one before, placed by the
	// offsets from their parent (b0 at the first offset).
	void make_chain(std::vector<Vector3> p_offsets) {
		for (size_t i = 0; i < p_offsets.size(); i++) {
			sk->add_bone("b" + itos(i));
			sk->set_bone_parent(i, int(i) - 1);
			sk->set_bone_rest(i, Transform(Basis(), p_offsets[i]));
		}
	}

	// An IK node over b0 .. b<tip> aiming at p_goal, not running.
	void make_ik(int p_tip, const Vector3 &p_goal) {
		ik = memnew(SkeletonIK);
		ik->set_root_bone("b0");
		ik->set_tip_bone("b" + itos(p_tip));
		ik->set_target_transform(Transform(Basis(), p_goal));
		sk->add_child(ik);
	}

	Vector3 at(int p_bone) { return sk->get_bone_global_pose(p_bone).origin; }
};

TEST_F(SkeletonIKTest, AReachableGoalIsMetWithTheBonesKeptWhole) {
	struct Case {
		const char *what;
		std::vector<Vector3> chain;
		Vector3 goal;
	};
	const Case cases[] = {
		{ "two bones", { Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0) }, Vector3(1, 1, 0) },
		{ "two bones, out of plane", { Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0) }, Vector3(0.5, 0.7, 0.9) },
		{ "three bones", { Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0), Vector3(0, 1, 0) }, Vector3(1.2, 1.5, 0.4) },
		{ "three uneven bones", { Vector3(1, 0, 0), Vector3(0, 0.5, 0), Vector3(0.2, 1, 0), Vector3(0, 1.5, 0.1) }, Vector3(2, 1, 1) },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		sk->clear_bones();
		make_chain(k.chain);
		const int tip = int(k.chain.size()) - 1;
		std::vector<float> lengths;
		for (int i = 1; i <= tip; i++) {
			lengths.push_back(at(i).distance_to(at(i - 1)));
		}
		make_ik(tip, k.goal);
		ik->start(true);
		EXPECT_LE(at(tip).distance_to(k.goal), ik->get_min_distance());
		EXPECT_EQ(at(0), k.chain[0]) << "the root stays";
		for (int i = 1; i <= tip; i++) {
			EXPECT_NEAR(at(i).distance_to(at(i - 1)), lengths[i - 1], 1e-4) << "bone " << i;
		}
		ik->queue_delete();
		step();
	}
}

TEST_F(SkeletonIKTest, APlanarArmBendsWhereTheLawOfCosinesPutsTheElbow) {
	for (float lean : { 0.3f, -0.3f }) {
		SCOPED_TRACE(lean);
		sk->clear_bones();
		make_chain({ Vector3(), Vector3(lean, 1, 0), Vector3(-lean, 1, 0) });
		const float l1 = at(1).length(), l2 = at(2).distance_to(at(1));
		const Vector3 goal(0.8, 1.2, 0);
		make_ik(2, goal);
		ik->set_min_distance(1e-5);
		ik->set_max_iterations(200);
		ik->set_tip_bone("b2"); // takes the two settings into the chain
		ik->start(true);

		// The elbow of the exact solution, on the side of the goal line the
		// start pose leans to.
		const float d = goal.length();
		const float angle = std::acos((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d));
		const float side = goal.cross(Vector3(lean, 1, 0)).z > 0 ? 1 : -1;
		const Vector3 elbow = Basis(Vector3(0, 0, 1), side * angle).xform(goal.normalized()) * l1;
		EXPECT_LT(at(1).distance_to(elbow), 1e-2) << "elbow " << utf8(String(Variant(at(1))));
		EXPECT_LT(at(2).distance_to(goal), 1e-3);
	}
}

TEST_F(SkeletonIKTest, AGoalOutOfReachStretchesTheChainTowardIt) {
	make_chain({ Vector3(), Vector3(0.2, 1, 0), Vector3(0, 1, 0.3), Vector3(0, 1, 0) });
	float total = 0;
	for (int i = 1; i <= 3; i++) {
		total += at(i).distance_to(at(i - 1));
	}
	const Vector3 goal(10, 3, -4);
	make_ik(3, goal);
	ik->start(true);
	const Vector3 dir = goal.normalized();
	for (int i = 1; i <= 3; i++) {
		EXPECT_LT(at(i).normalized().distance_to(dir), 1e-3) << "bone " << i << " on the line to the goal";
	}
	EXPECT_NEAR(at(3).length(), total, 1e-3);
}

TEST_F(SkeletonIKTest, TheMiddleBoneIsHalfWayDownTheChain) {
	struct Case {
		int bones_below_root;
		int middle; // -1: none
	};
	const Case cases[] = { { 1, -1 }, { 2, 1 }, { 3, 2 }, { 4, 2 } };
	for (const Case &k : cases) {
		SCOPED_TRACE(k.bones_below_root);
		sk->clear_bones();
		make_chain(std::vector<Vector3>(k.bones_below_root + 1, Vector3(0, 1, 0)));
		FabrikInverseKinematic::Task *task = FabrikInverseKinematic::create_simple_task(sk, 0, k.bones_below_root, Transform());
		ASSERT_NE(task, nullptr);
		const FabrikInverseKinematic::ChainItem *middle = task->chain.middle_chain_item;
		EXPECT_EQ(middle ? middle->bone : -1, k.middle);
		FabrikInverseKinematic::free_task(task);
	}
	FabrikInverseKinematic::free_task(nullptr);
}

TEST_F(SkeletonIKTest, ChainsThatCannotBeBuiltAreReportedAndSolveNothing) {
	make_chain({ Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0) });
	EXPECT_REPORT(EXPECT_EQ(FabrikInverseKinematic::create_simple_task(sk, -1, 2, Transform()), nullptr), _ERR_CONDITION_V_TEXT(-1 == p_task->root_bone, false));
	EXPECT_REPORT(EXPECT_EQ(FabrikInverseKinematic::create_simple_task(sk, 2, 1, Transform()), nullptr), _ERR_CONDITION_V_TEXT(p_task->root_bone >= ee->tip_bone, false));
	EXPECT_REPORT(EXPECT_EQ(FabrikInverseKinematic::create_simple_task(sk, 0, 7, Transform()), nullptr), "Index ee->tip_bone=7 out of size (p_task->skeleton->get_bone_count()=3)");

	// Parent links in a ring above the root: the walk stops at the bone count.
	sk->add_bone("b3");
	sk->set_bone_parent(1, 3);
	sk->set_bone_parent(3, 2);
	sk->set_bone_parent(2, 1);
	MessageQueue::get_singleton()->flush();
	EXPECT_REPORT(EXPECT_EQ(FabrikInverseKinematic::create_simple_task(sk, 0, 3, Transform()), nullptr), "Condition ' sub_chain_size >= bone_count ' is true. returned: false The bone parents form a ring: the chain cannot be built.");

	// A node over bones the skeleton lacks builds nothing and reports no more.
	sk->clear_bones();
	make_chain({ Vector3(), Vector3(0, 1, 0) });
	ik = memnew(SkeletonIK);
	ik->set_root_bone("b0");
	EXPECT_REPORT(sk->add_child(ik), _ERR_CONDITION_V_TEXT(p_task->root_bone >= ee->tip_bone, false));
	EXPECT_EQ(ik->get_task(), nullptr);
	ik->start();
	EXPECT_NO_REPORT(step());
}

// The skeleton's bones cleared, or fewer again, under a running node: the
// chain it built names bones that are gone. It is dropped at the next step
// with the one report of a chain that cannot be built, and solving stops.
TEST_F(SkeletonIKTest, BonesClearedUnderARunningNodeDropItsChainOnce) {
	struct Case {
		const char *what;
		std::vector<Vector3> bones_after; // the chain made again, shorter
		std::string report;
	};
	const Case cases[] = {
		{ "cleared", {}, _ERR_CONDITION_V_TEXT(-1 == p_task->root_bone, false) },
		{ "two left", { Vector3(), Vector3(0, 1, 0) }, _ERR_CONDITION_V_TEXT(p_task->root_bone >= ee->tip_bone, false) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		sk->clear_bones();
		make_chain({ Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0), Vector3(0, 1, 0) });
		make_ik(3, Vector3(1, 2, 0));
		ik->start();
		step();
		ASSERT_NE(ik->get_task(), nullptr);
		{
			ReportCapture capture;
			sk->clear_bones();
			make_chain(c.bones_after);
			for (int i = 0; i < 4; i++) {
				step();
			}
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ c.report });
		}
		EXPECT_EQ(ik->get_task(), nullptr);
		EXPECT_TRUE(ik->is_running());
		for (int b = 0; b < sk->get_bone_count(); b++) {
			EXPECT_EQ(sk->get_bone_pose(b), Transform()) << b;
		}
		ik->queue_delete();
		step();
	}
}

// A blending amount, goal, magnet or stopping distance that is no number
// would turn every pose of the chain into one; it is refused where it is
// given and the node goes on solving with the value it had.
TEST_F(SkeletonIKTest, SettingsThatAreNoNumberAreRefused) {
	const float nan = NAN, inf = INFINITY;
	struct Case {
		const char *what;
		std::function<void(SkeletonIK *)> set;
		const char *condition;
		const char *refused; // what the report says after the node's path
	};
	const Case cases[] = {
		{ "interpolation nan", [=](SkeletonIK *p) { p->set_interpolation(nan); }, "Condition ' !is_finite(p_interpolation) ' is true.", "interpolation is given nan, not a finite number; " },
		{ "interpolation inf", [=](SkeletonIK *p) { p->set_interpolation(inf); }, "Condition ' !is_finite(p_interpolation) ' is true.", "interpolation is given inf, not a finite number; " },
		{ "target nan", [=](SkeletonIK *p) { p->set_target_transform(Transform(Basis(), Vector3(nan, 0, 0))); }, "Condition ' !is_finite(p_target) ' is true.", "target is given 1, 0, 0, 0, 1, 0, 0, 0, 1 - nan, 0, 0, not a finite number; " },
		{ "target basis inf", [=](SkeletonIK *p) { p->set_target_transform(Transform(Basis(inf, 0, 0, 0, 1, 0, 0, 0, 1), Vector3())); }, "Condition ' !is_finite(p_target) ' is true.", "target is given inf, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0, not a finite number; " },
		{ "magnet nan", [=](SkeletonIK *p) { p->set_magnet_position(Vector3(0, nan, 0)); }, "Condition ' !is_finite(p_local_position) ' is true.", "magnet is given (0, nan, 0), not a finite number; " },
		{ "magnet -inf", [=](SkeletonIK *p) { p->set_magnet_position(Vector3(0, 0, -inf)); }, "Condition ' !is_finite(p_local_position) ' is true.", "magnet is given (0, 0, -inf), not a finite number; " },
		{ "min distance nan", [=](SkeletonIK *p) { p->set_min_distance(nan); }, "Condition ' Math::is_nan(p_min_distance) ' is true.", "min_distance is given nan, not a number; " },
	};
	make_chain({ Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0) });
	const Vector3 goal(1, 1, 0);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		make_ik(2, goal);
		EXPECT_REPORT(c.set(ik), std::string(c.condition) + " SkeletonIK \"" + utf8(String(ik->get_path())) + "\": " + c.refused + "it keeps its value.");
		EXPECT_FLOAT_EQ(ik->get_interpolation(), 1);
		EXPECT_EQ(ik->get_target_transform().origin, goal);
		EXPECT_EQ(ik->get_magnet_position(), Vector3());
		EXPECT_FLOAT_EQ(ik->get_min_distance(), 0.01f);
		ik->set_tip_bone("b2");
		EXPECT_NO_REPORT(ik->start(true));
		EXPECT_LE(at(2).distance_to(goal), 0.02);
		ik->queue_delete();
		step();
		for (int b = 0; b < 3; b++) {
			sk->set_bone_pose(b, Transform());
		}
	}
}

TEST_F(SkeletonIKTest, TheSolverIsBoundedByItsIterations) {
	make_chain({ Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0) });
	const Vector3 goal(1, 1, 0);
	for (int iterations : { 0, -5 }) {
		SCOPED_TRACE(iterations);
		make_ik(2, goal);
		ik->set_max_iterations(iterations);
		ik->set_root_bone("b0");
		ik->start(true);
		// No pass ran: the write-back keeps the bones where they were.
		EXPECT_EQ(at(2), Vector3(0, 2, 0));
		ik->queue_delete();
		step();
	}
	// One iteration moves the tip on the goal but cannot keep the lengths
	// exactly; the rebuilt chain picks up the count.
	make_ik(2, goal);
	ik->start(true);
	EXPECT_LE(at(2).distance_to(goal), 0.01);
}

// A bone turns toward where the chain now goes about any axis of real
// length: one in a coordinate plane (a chain bent within a plane, a bone
// along a coordinate axis) as much as one off every axis. Parallel
// directions give no axis and keep the basis.
TEST_F(SkeletonIKTest, ABoneTurningInACoordinatePlaneTurnsTowardItsTarget) {
	// Each bone above the tip, read before a solve: its direction to its child.
	auto directions = [this](int p_tip) {
		std::vector<Vector3> out;
		for (int i = 0; i < p_tip; i++) {
			out.push_back((at(i + 1) - at(i)).normalized());
		}
		return out;
	};
	// After the solve each bone's basis carries its old direction onto the
	// new one, and stays a rotation.
	auto expect_turned = [this](const std::vector<Vector3> &p_before, const Basis &p_start) {
		for (size_t i = 0; i < p_before.size(); i++) {
			SCOPED_TRACE(i);
			const Basis basis = sk->get_bone_global_pose(i).basis;
			const Vector3 now = (at(i + 1) - at(i)).normalized();
			EXPECT_LT((basis * p_start.inverse()).xform(p_before[i]).distance_to(now), 1e-3);
			EXPECT_NEAR(basis.determinant(), 1, 1e-4);
		}
	};

	struct Case {
		const char *what;
		std::vector<Vector3> chain;
		Vector3 goal;
	};
	const Case cases[] = {
		// The bend lies in the xy plane: every axis is along z.
		{ "bent in a coordinate plane", { Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0) }, Vector3(1, 1, 0) },
		// Bones along y turn about axes with y = 0.
		{ "along a coordinate axis", { Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0) }, Vector3(0.5, 0.7, 0.9) },
		{ "off every axis", { Vector3(), Vector3(0.3, 1, 0), Vector3(0.2, 1, -0.3) }, Vector3(0.5, 0.7, 0.9) },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		sk->clear_bones();
		make_chain(k.chain);
		const std::vector<Vector3> before = directions(2);
		make_ik(2, k.goal);
		ik->start(true);
		EXPECT_LT(at(2).distance_to(k.goal), ik->get_min_distance());
		EXPECT_NE(sk->get_bone_global_pose(1).basis, Basis()) << "the elbow turned";
		expect_turned(before, Basis());
		ik->queue_delete();
		step();
	}

	// A solve from a turned pose turns on from there.
	sk->clear_bones();
	make_chain({ Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0) });
	make_ik(2, Vector3(1, 1, 0));
	ik->start(true);
	const Basis first = sk->get_bone_global_pose(0).basis;
	const std::vector<Vector3> before = directions(2);
	ik->set_target_transform(Transform(Basis(), Vector3(-1, 0, 1)));
	ik->start(true);
	EXPECT_LT(at(2).distance_to(Vector3(-1, 0, 1)), ik->get_min_distance());
	expect_turned({ before[0] }, first);

	// A goal straight along the chain, out of reach: the directions stay
	// parallel, so no bone turns.
	ik->queue_delete();
	step();
	sk->clear_bones();
	make_chain({ Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0) });
	make_ik(2, Vector3(0, 5, 0));
	ik->start(true);
	EXPECT_LT(at(2).distance_to(Vector3(0, 2, 0)), 1e-4);
	EXPECT_EQ(sk->get_bone_global_pose(0).basis, Basis());
	EXPECT_EQ(sk->get_bone_global_pose(1).basis, Basis());
}

TEST_F(SkeletonIKTest, InterpolationTipBasisAndMagnetShapeTheSolve) {
	make_chain({ Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0), Vector3(0, 1, 0) });
	const Basis turn(Vector3(1, 0, 0), 0.5);
	make_ik(3, Vector3());
	ik->set_target_transform(Transform(turn, Vector3(1, 2, 0.5)));

	struct Case {
		float interpolation;
		bool moves;
		Vector3 tip;
	};
	const Case cases[] = {
		{ 0.01, false, Vector3(0, 3, 0) },
		{ 0.02, true, Transform(Basis(), Vector3(0, 3, 0)).interpolate_with(Transform(turn, Vector3(1, 2, 0.5)), 0.02).origin },
		{ 0.5, true, Transform(Basis(), Vector3(0, 3, 0)).interpolate_with(Transform(turn, Vector3(1, 2, 0.5)), 0.5).origin },
		{ 1.0, true, Vector3(1, 2, 0.5) },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.interpolation);
		for (int i = 0; i < 4; i++) {
			sk->set_bone_pose(i, Transform());
		}
		ik->set_interpolation(k.interpolation);
		ik->start(true);
		// A solve ends once the tip's distance changes by 0.005 or less, so a
		// small move may stop short of min_distance.
		EXPECT_LE(at(3).distance_to(k.tip), k.moves ? 0.025 : 0);
	}

	// The tip takes the target's basis, or adds it to its own.
	for (bool override_basis : { true, false }) {
		SCOPED_TRACE(override_basis);
		for (int i = 0; i < 4; i++) {
			sk->set_bone_pose(i, Transform(Basis(Vector3(0, 1, 0), 0.3), Vector3()));
		}
		const Basis before = sk->get_bone_global_pose(3).basis;
		ik->set_override_tip_basis(override_basis);
		ik->start(true);
		const Basis expected = override_basis ? turn : before * turn;
		const Basis got = sk->get_bone_global_pose(3).basis;
		for (int r = 0; r < 3; r++) {
			EXPECT_LT((got[r] - expected[r]).length(), 1e-4);
		}
	}

	// The magnet pulls the middle of the chain to its side first.
	for (float side : { 1.0f, -1.0f }) {
		SCOPED_TRACE(side);
		for (int i = 0; i < 4; i++) {
			sk->set_bone_pose(i, Transform());
		}
		ik->set_target_transform(Transform(Basis(), Vector3(0, 2, 0)));
		ik->set_use_magnet(true);
		ik->set_magnet_position(Vector3(0, 1, side * 3));
		ik->start(true);
		EXPECT_GT(at(2).z * side, 0.1) << "middle bone toward the magnet";
		EXPECT_LE(at(3).distance_to(Vector3(0, 2, 0)), 0.01);
	}
}

TEST_F(SkeletonIKTest, TheNodeFollowsItsTargetNodeAndSurvivesItsFreeing) {
	make_chain({ Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0) });
	Spatial *goal = memnew(Spatial);
	goal->set_name("goal");
	root()->add_child(goal);
	goal->set_translation(Vector3(1, 1, 0.3));
	make_ik(2, Vector3(0, 0.5, 1.5));
	EXPECT_EQ(ik->get_process_priority(), 1);
	EXPECT_FALSE(ik->is_running());
	EXPECT_EQ(ik->get_parent_skeleton(), sk);
	ik->set_target_node(NodePath("../../goal"));

	ik->start();
	EXPECT_TRUE(ik->is_running());
	step();
	EXPECT_LE(at(2).distance_to(Vector3(1, 1, 0.3)), 0.01);

	// The stored target changes, but the node still leads.
	ik->set_target_transform(Transform(Basis(), Vector3(-1, 1, 0)));
	goal->set_translation(Vector3(0.2, 1.2, -0.4));
	step();
	EXPECT_LE(at(2).distance_to(Vector3(0.2, 1.2, -0.4)), 0.01);

	// One-time solving does not read the node's latest move.
	ik->stop();
	goal->set_translation(Vector3(1.5, 0.2, 0));
	ik->start(true);
	EXPECT_FALSE(ik->is_running());
	EXPECT_LE(at(2).distance_to(Vector3(0.2, 1.2, -0.4)), 0.01);

	// Freed between two steps: the next step leaves its goal where it was.
	ik->start();
	memdelete(goal);
	EXPECT_NO_REPORT(step());
	EXPECT_LE(at(2).distance_to(Vector3(0.2, 1.2, -0.4)), 0.01);

	// An empty path makes the stored target the goal again.
	ik->set_target_node(NodePath());
	step();
	EXPECT_LE(at(2).distance_to(Vector3(-1, 1, 0)), 0.01);
}

TEST_F(SkeletonIKTest, WithoutASkeletonNothingMovesAndTheBoneHintsNameTheBones) {
	make_chain({ Vector3(), Vector3(0, 1, 0), Vector3(0, 1, 0) });
	make_ik(2, Vector3(1, 1, 0));
	List<PropertyInfo> props;
	ik->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "root_bone" || E->get().name == "tip_bone") {
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_ENUM);
			EXPECT_EQ(utf8(E->get().hint_string), "--,b0,b1,b2");
		}
	}

	Node *plain = memnew(Node);
	root()->add_child(plain);
	SkeletonIK *loose = memnew(SkeletonIK);
	loose->set_root_bone("b0");
	loose->set_tip_bone("b2");
	EXPECT_NO_REPORT(plain->add_child(loose));
	EXPECT_EQ(loose->get_parent_skeleton(), nullptr);
	loose->start();
	EXPECT_NO_REPORT(step());
	EXPECT_EQ(at(2), Vector3(0, 2, 0));

	// The skeleton is held by id: freed after the node left it, it is not
	// touched again.
	sk->remove_child(ik);
	EXPECT_NE(ik->get_task(), nullptr) << "the chain is rebuilt against the remembered skeleton";
	memdelete(sk);
	sk = memnew(Skeleton);
	root()->add_child(sk);
	EXPECT_NO_REPORT(ik->start(true));
	EXPECT_EQ(ik->get_parent_skeleton(), nullptr);
	EXPECT_EQ(ik->get_task(), nullptr);
	memdelete(ik);
	plain->queue_delete();
}

} // namespace skeleton_ik_test
