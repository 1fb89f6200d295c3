// Skeletons: bone order on random parent forests, global poses against a
// naive recursive reference, coalesced updates, the stored "bones/N/..."
// properties, bound nodes, cycles and bad parents; bone attachments and
// remote transforms.

#include "scene/3d/visual_3d_test_util.h"

#include "core/math/random_pcg.h"
#include "scene/3d/bone_attachment.h"
#include "scene/3d/remote_transform.h"
#include "scene/3d/skeleton.h"

namespace skeleton_test {

using namespace tandu_test;

class SkeletonTest : public Scene3DTreeTest {
protected:
	RandomPCG rng = RandomPCG(117);
	Skeleton *sk = nullptr;

	void SetUp() override {
		Scene3DTreeTest::SetUp();
		sk = memnew(Skeleton);
		root()->add_child(sk);
	}
	void TearDown() override {
		sk->queue_delete();
		Scene3DTreeTest::TearDown();
	}

	float rnd(float p_from, float p_to) { return rng.random(p_from, p_to); }
	Transform rnd_transform() {
		Basis b(Vector3(rnd(-1, 1), rnd(-1, 1), rnd(-1, 1) + 2).normalized(), rnd(-3, 3));
		b.scale_local(Vector3(rnd(0.5, 2), rnd(0.5, 2), rnd(0.5, 2)));
		return Transform(b, Vector3(rnd(-5, 5), rnd(-5, 5), rnd(-5, 5)));
	}

	// The global pose by walking the parents, as the definition reads.
	Transform reference_global(int p_bone) {
		const Transform local = sk->get_bone_rest(p_bone) * sk->get_bone_pose(p_bone);
		const int parent = sk->get_bone_parent(p_bone);
		return parent < 0 ? local : reference_global(parent) * local;
	}

	static bool near(const Transform &p_a, const Transform &p_b, float p_eps) {
		for (int r = 0; r < 3; r++) {
			for (int c = 0; c < 3; c++) {
				if (std::fabs(p_a.basis[r][c] - p_b.basis[r][c]) > p_eps) {
					return false;
				}
			}
		}
		return p_a.origin.distance_to(p_b.origin) <= p_eps * 10;
	}
};

TEST_F(SkeletonTest, RandomForestsAreProcessedParentFirstAndMatchTheReference) {
	for (int round = 0; round < 20; round++) {
		SCOPED_TRACE(round);
		sk->clear_bones();
		const int n = 1 + rng.rand() % 30;
		// Parents drawn from any index but kept acyclic: a random
		// permutation decides who may parent whom.
		std::vector<int> rank(n);
		for (int i = 0; i < n; i++) {
			rank[i] = i;
			sk->add_bone("b" + itos(i));
		}
		for (int i = n - 1; i > 0; i--) {
			std::swap(rank[i], rank[rng.rand() % (i + 1)]);
		}
		for (int i = 0; i < n; i++) {
			std::vector<int> candidates;
			for (int j = 0; j < n; j++) {
				if (rank[j] < rank[i]) {
					candidates.push_back(j);
				}
			}
			if (!candidates.empty() && rng.rand() % 4) {
				sk->set_bone_parent(i, candidates[rng.rand() % candidates.size()]);
			}
			sk->set_bone_rest(i, rnd_transform());
			sk->set_bone_pose(i, rnd_transform());
		}
		std::vector<int> position(n);
		for (int i = 0; i < n; i++) {
			position[sk->get_process_order(i)] = i;
		}
		for (int i = 0; i < n; i++) {
			if (sk->get_bone_parent(i) >= 0) {
				EXPECT_LT(position[sk->get_bone_parent(i)], position[i]);
			}
		}
		for (int i = 0; i < n; i++) {
			EXPECT_TRUE(near(sk->get_bone_global_pose(i), reference_global(i), 1e-2f)) << "bone " << i;
			// Writing a global pose back changes nothing.
			const Transform pose = sk->get_bone_pose(i);
			sk->set_bone_global_pose(i, sk->get_bone_global_pose(i));
			EXPECT_TRUE(near(sk->get_bone_pose(i), pose, 1e-2f)) << "bone " << i;
		}
	}
}

TEST_F(SkeletonTest, ChangesInOneFrameMakeOneUpdate) {
	sk->add_bone("root");
	sk->add_bone("arm");
	sk->set_bone_parent(1, 0);
	MessageQueue::get_singleton()->flush();
	const RID skel = sk->get_skeleton();
	server->lines.clear();
	for (int i = 0; i < 10; i++) {
		sk->set_bone_pose(1, Transform(Basis(), Vector3(i, 0, 0)));
	}
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(server->count(skel, "skeleton_allocate"), 1u);
	EXPECT_EQ(server->count(skel, "skeleton_bone_set_transform"), 2u);
	EXPECT_EQ(server->skeleton_transforms[skel][1].origin, Vector3(9, 0, 0));

	// Asking for a global pose runs the pending update at once; the queued
	// notification still arrives and runs it again.
	server->lines.clear();
	sk->set_bone_pose(1, Transform(Basis(), Vector3(0, 7, 0)));
	EXPECT_EQ(sk->get_bone_global_pose(1).origin, Vector3(0, 7, 0));
	EXPECT_EQ(server->count(skel, "skeleton_allocate"), 1u);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(server->count(skel, "skeleton_allocate"), 2u);
}

TEST_F(SkeletonTest, BadIndicesGiveTheNeutralValues) {
	sk->add_bone("only");
	const char *bad = "Index p_bone=99 out of size (bones.size()=1)";
	EXPECT_REPORT(EXPECT_EQ(sk->get_bone_parent(-1), -1), "Index p_bone=-1 out of size (bones.size()=1)");
	EXPECT_REPORT(EXPECT_EQ(sk->get_bone_rest(99), Transform()), bad);
	EXPECT_REPORT(EXPECT_EQ(sk->get_bone_name(99), String()), bad);
	EXPECT_REPORT(EXPECT_FALSE(sk->is_bone_enabled(99)), bad);
	EXPECT_REPORT(EXPECT_EQ(sk->get_bone_global_pose(99), Transform()), bad);
	EXPECT_REPORT(EXPECT_EQ(sk->get_process_order(99), -1), "Index p_idx=99 out of size (bones.size()=1)");
	EXPECT_EQ(sk->find_bone("missing"), -1);

	EXPECT_REPORT(sk->add_bone(""), "Condition ' p_name == \"\" || p_name.find(\":\") != -1 || p_name.find(\"/\") != -1 ' is true.");
	EXPECT_REPORT(sk->add_bone("a/b"), "Condition ' p_name == \"\" || p_name.find(\":\") != -1 || p_name.find(\"/\") != -1 ' is true.");
	EXPECT_REPORT(sk->add_bone("only"), "Condition ' bones[i].name == p_name ' is true.");
	EXPECT_REPORT(sk->set_bone_parent(0, -2), "Condition ' p_parent != -1 && (p_parent < 0) ' is true.");
	EXPECT_EQ(sk->get_bone_count(), 1);

	Skeleton *outside = memnew(Skeleton);
	outside->add_bone("x");
	EXPECT_REPORT(outside->set_bone_pose(0, Transform(Basis(), Vector3(1, 0, 0))), "Condition ' !is_inside_tree() ' is true.");
	EXPECT_EQ(outside->get_bone_pose(0), Transform());
	memdelete(outside);
}

// A rest, pose or custom pose that is no number is refused where it is
// given, as is a global pose that would make one: the bone keeps what it had
// and the server's bones stay finite (NaN reached every bone below it and
// the meshes skinned with them, without a word).
TEST_F(SkeletonTest, TransformsThatAreNoNumberAreRefused) {
	sk->add_bone("root");
	sk->add_bone("arm");
	sk->set_bone_parent(1, 0);
	const Transform moved(Basis(), Vector3(1, 2, 3));
	sk->set_bone_rest(1, moved);
	sk->set_bone_pose(1, moved);
	MessageQueue::get_singleton()->flush();
	const RID skel = sk->get_skeleton();
	const Transform sent = server->skeleton_transforms[skel][1];
	Basis nan_basis;
	nan_basis[1][2] = NAN;
	struct Case {
		const char *name;
		std::function<void()> set;
		const char *report;
	};
	const Case cases[] = {
		{ "rest", [&] { sk->set_bone_rest(0, Transform(Basis(), Vector3(NAN, 0, 0))); }, "Condition ' !_bone_transform_is_finite(p_rest) ' is true." },
		{ "rest basis", [&] { sk->set_bone_rest(1, Transform(nan_basis, Vector3())); }, "Condition ' !_bone_transform_is_finite(p_rest) ' is true." },
		{ "pose", [&] { sk->set_bone_pose(0, Transform(Basis(), Vector3(0, INFINITY, 0))); }, "Condition ' !_bone_transform_is_finite(p_pose) ' is true." },
		{ "custom pose", [&] { sk->set_bone_custom_pose(1, Transform(nan_basis, Vector3())); }, "Condition ' !_bone_transform_is_finite(p_custom_pose) ' is true." },
		{ "global pose", [&] { sk->set_bone_global_pose(1, Transform(Basis(), Vector3(NAN, NAN, NAN))); }, "Condition ' !_bone_transform_is_finite(p_pose) ' is true." },
		{ "stored rest", [&] { sk->set("bones/0/rest", Transform(Basis(), Vector3(NAN, 0, 0))); }, "Condition ' !_bone_transform_is_finite(p_rest) ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_REPORT(c.set(), c.report);
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(sk->get_bone_rest(0), Transform());
		EXPECT_EQ(sk->get_bone_rest(1), moved);
		EXPECT_EQ(sk->get_bone_pose(0), Transform());
		EXPECT_EQ(sk->get_bone_pose(1), moved);
		EXPECT_EQ(sk->get_bone_custom_pose(1), Transform());
		EXPECT_EQ(server->skeleton_transforms[skel][1], sent);
	}
}

TEST_F(SkeletonTest, CyclesAndMissingParentsAreReportedAndWalksEnd) {
	for (int i = 0; i < 4; i++) {
		sk->add_bone("b" + itos(i));
	}
	sk->set_bone_parent(0, 1);
	sk->set_bone_parent(1, 2);
	sk->set_bone_parent(2, 0);
	sk->set_bone_parent(3, 9);
	// The walks end though the parents loop, and a parent past the bones
	// counts as none before the repair.
	EXPECT_FALSE(sk->is_bone_parent_of(0, 3));
	EXPECT_TRUE(sk->is_bone_parent_of(0, 2));
	EXPECT_FALSE(sk->is_bone_parent_of(3, 9));
	EXPECT_REPORTS(MessageQueue::get_singleton()->flush(), "Bone 3 has invalid parent: 9", "Skeleton parenthood graph is cyclic");
	EXPECT_EQ(sk->get_bone_parent(3), -1);
	EXPECT_EQ(server->skeleton_transforms[sk->get_skeleton()].size(), 4u) << "every bone still sent";
	EXPECT_NO_REPORT(sk->unparent_bone_and_rest(0));

	// A bone that is its own parent is not a cycle to the sort.
	sk->clear_bones();
	sk->add_bone("self");
	sk->set_bone_parent(0, 0);
	EXPECT_NO_REPORT(MessageQueue::get_singleton()->flush());
	EXPECT_FALSE(sk->is_bone_parent_of(0, 1));
}

// A parent link that closes a loop (a bone its own parent, or two bones
// each the other's) is left out where the order breaks the loop: that bone
// counts as a root. Each update then gives the same poses instead of
// multiplying the last update's into them until they are no number.
TEST_F(SkeletonTest, LoopedParentsGiveTheSamePosesAtEveryUpdate) {
	const Transform r(Basis().scaled(Vector3(2, 2, 2)), Vector3(1, 0, 0));
	const Transform r_child(Basis(), Vector3(0, 1, 0));
	struct Case {
		const char *what;
		std::vector<int> parents;
		// Whatever the order, the loop counts once: a bone's global pose is
		// the product of the rests from where the loop is broken down to it.
		std::vector<std::vector<Transform>> allowed;
	};
	const Case cases[] = {
		{ "own parent", { 0, 0 }, { { r, r * r_child } } },
		{ "two in a loop", { 1, 0 }, { { r, r * r_child }, { r_child * r, r_child } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		sk->clear_bones();
		for (size_t i = 0; i < c.parents.size(); i++) {
			sk->add_bone("b" + itos(i));
		}
		for (size_t i = 0; i < c.parents.size(); i++) {
			sk->set_bone_parent(i, c.parents[i]);
		}
		sk->set_bone_rest(0, r);
		sk->set_bone_rest(1, r_child);
		ReportCapture capture; // the loop of two is reported at each order
		std::vector<Transform> first;
		for (int update = 0; update < 200; update++) {
			sk->set_bone_pose(0, Transform());
			for (int b = 0; b < 2; b++) {
				const Transform g = sk->get_bone_global_pose(b);
				if (update == 0) {
					first.push_back(g);
				} else {
					ASSERT_TRUE(near(g, first[b], 1e-5f)) << "bone " << b << " update " << update;
				}
			}
		}
		bool matched = false;
		for (const std::vector<Transform> &a : c.allowed) {
			matched = matched || (near(first[0], a[0], 1e-5f) && near(first[1], a[1], 1e-5f));
		}
		EXPECT_TRUE(matched);
	}
}

// Unparenting walks the ancestors once: a loop ends the walk where it
// comes back, so the new rest is the product along the loop taken once.
TEST_F(SkeletonTest, UnparentingInALoopTakesEachAncestorOnce) {
	const Transform r0(Basis().scaled(Vector3(2, 2, 2)), Vector3(1, 0, 0));
	const Transform r1(Basis(Vector3(0, 0, 1), 0.5), Vector3(0, 3, 0));
	for (int i = 0; i < 12; i++) {
		sk->add_bone("b" + itos(i));
	}
	// Bone 0 its own parent; bones 1 and 2 each other's; bone 3 below them.
	sk->set_bone_parent(0, 0);
	sk->set_bone_parent(1, 2);
	sk->set_bone_parent(2, 1);
	sk->set_bone_parent(3, 1);
	sk->set_bone_rest(0, r0);
	sk->set_bone_rest(1, r1);
	sk->set_bone_rest(2, r0);
	sk->set_bone_rest(3, r1);
	ReportCapture capture;
	sk->unparent_bone_and_rest(0);
	EXPECT_TRUE(near(sk->get_bone_rest(0), r0, 1e-5f));
	EXPECT_EQ(sk->get_bone_parent(0), -1);
	sk->unparent_bone_and_rest(1);
	EXPECT_TRUE(near(sk->get_bone_rest(1), r0 * r1, 1e-5f));
	sk->set_bone_parent(1, 2);
	sk->unparent_bone_and_rest(3);
	// Bone 1's rest is now the product it was given above.
	EXPECT_TRUE(near(sk->get_bone_rest(3), r0 * (r0 * r1) * r1, 1e-4f));
}

TEST_F(SkeletonTest, ChildFirstBonesAndUnparentingKeepGlobalRests) {
	sk->add_bone("child");
	sk->add_bone("root");
	sk->add_bone("tip");
	sk->set_bone_parent(0, 1);
	sk->set_bone_parent(2, 0);
	const Transform r0(Basis(Vector3(0, 1, 0), 0.5), Vector3(0, 1, 0));
	const Transform r1(Basis(), Vector3(2, 0, 0));
	sk->set_bone_rest(0, r0);
	sk->set_bone_rest(1, r1);
	sk->set_bone_rest(2, Transform(Basis(), Vector3(0, 0, 3)));
	EXPECT_EQ(sk->get_process_order(0), 1);
	EXPECT_TRUE(near(sk->get_bone_global_pose(0), r1 * r0, 1e-5f));
	// Identity poses: every skinning transform is the identity.
	MessageQueue::get_singleton()->flush();
	for (int i = 0; i < 3; i++) {
		EXPECT_TRUE(near(server->skeleton_transforms[sk->get_skeleton()][i], Transform(), 1e-5f));
	}
	const Transform tip = sk->get_bone_global_pose(2);
	sk->unparent_bone_and_rest(0);
	EXPECT_EQ(sk->get_bone_parent(0), -1);
	EXPECT_TRUE(near(sk->get_bone_rest(0), r1 * r0, 1e-5f));
	EXPECT_TRUE(near(sk->get_bone_global_pose(2), tip, 1e-5f));
}

TEST_F(SkeletonTest, StoredBonePropertiesRoundTrip) {
	struct Write {
		const char *name;
		Variant value;
		bool handled;
	};
	const Write writes[] = {
		{ "bones/0/name", "hip", true },
		{ "bones/0/parent", -1, true },
		{ "bones/1/name", "knee", true },
		{ "bones/1/parent", 0, true },
		{ "bones/1/rest", Transform(Basis(), Vector3(0, -1, 0)), true },
		{ "bones/1/enabled", false, true },
		{ "bones/1/name", "renamed", false },
		{ "bones/1/colour", 1, false },
		{ "bones/2/name", "hip", true }, // refused by add_bone, still handled
	};
	for (const Write &w : writes) {
		SCOPED_TRACE(w.name);
		bool valid = false;
		ReportCapture capture;
		sk->set(w.name, w.value, &valid);
		EXPECT_EQ(valid, w.handled);
	}
	EXPECT_EQ(sk->get_bone_count(), 2);
	EXPECT_EQ(utf8(sk->get_bone_name(1)), "knee");
	EXPECT_FALSE(sk->is_bone_enabled(1));

	const std::vector<PropertyInfo> props = properties_of(sk);
	std::vector<std::string> names;
	for (const PropertyInfo &p : props) {
		if (p.name.begins_with("bones/")) {
			names.push_back(utf8(p.name));
			if (p.name == "bones/0/parent") {
				EXPECT_EQ(utf8(p.hint_string), "-1,1,1");
			}
			if (p.name == "bones/0/pose") {
				EXPECT_EQ(p.usage, uint32_t(PROPERTY_USAGE_EDITOR));
			}
		}
	}
	ASSERT_EQ(names.size(), 12u);
	EXPECT_EQ(names[0], "bones/0/name");
	EXPECT_EQ(names[6], "bones/1/name");

	// Copy every stored property to a fresh skeleton in listed order.
	Skeleton *copy = memnew(Skeleton);
	root()->add_child(copy);
	for (const PropertyInfo &p : props) {
		if (p.name.begins_with("bones/") && (p.usage & PROPERTY_USAGE_STORAGE)) {
			copy->set(p.name, sk->get(p.name));
		}
	}
	ASSERT_EQ(copy->get_bone_count(), 2);
	EXPECT_EQ(copy->get_bone_parent(1), 0);
	EXPECT_EQ(copy->get_bone_rest(1), sk->get_bone_rest(1));
	EXPECT_FALSE(copy->is_bone_enabled(1));
	copy->queue_delete();

	// Out of range and huge indices never grow the skeleton.
	for (const char *name : { "bones/5/name", "bones/99999999999/name", "bones/-1/name", "bones/x/name" }) {
		SCOPED_TRACE(name);
		ReportCapture capture;
		bool valid = true;
		sk->set(name, "far", &valid);
		EXPECT_FALSE(valid);
	}
	EXPECT_EQ(sk->get_bone_count(), 2);
}

TEST_F(SkeletonTest, BoundNodesFollowTheirBone) {
	sk->add_bone("hand");
	Spatial *a = memnew(Spatial);
	a->set_name("A");
	sk->add_child(a);
	sk->bind_child_node_to_bone(0, a);
	sk->bind_child_node_to_bone(0, a);
	Array bound = sk->call("get_bound_child_nodes_to_bone", 0);
	EXPECT_EQ(bound.size(), 1);
	EXPECT_REPORT(sk->bind_child_node_to_bone(0, nullptr), "Parameter ' p_node ' is null.");

	sk->set_bone_pose(0, Transform(Basis(), Vector3(4, 5, 6)));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(a->get_transform().origin, Vector3(4, 5, 6));

	const Array stored = sk->get("bones/0/bound_children");
	ASSERT_EQ(stored.size(), 1);
	EXPECT_EQ(utf8(String(NodePath(stored[0]))), "A");

	// Rebinding from a stored list: one good path, one empty.
	Array paths;
	paths.push_back(NodePath("A"));
	paths.push_back(NodePath());
	EXPECT_REPORT(sk->set("bones/0/bound_children", paths), "Condition ' npath.operator String() == \"\" ' is true. Continuing..:");
	EXPECT_EQ(Array(sk->call("get_bound_child_nodes_to_bone", 0)).size(), 1);

	Spatial *never = memnew(Spatial);
	EXPECT_REPORT(sk->unbind_child_node_from_bone(0, never), "Condition ' !p_I ' is true. returned: false");
	memdelete(never);
}

TEST_F(SkeletonTest, AttachmentsBindByNameAtOnce) {
	sk->add_bone("hip");
	sk->add_bone("hand");
	sk->set_bone_parent(1, 0);
	sk->set_bone_rest(1, Transform(Basis(), Vector3(0, 1, 0)));
	BoneAttachment *ba = memnew(BoneAttachment);
	ba->set_bone_name("hand");
	sk->add_child(ba);
	EXPECT_EQ(ba->get_transform().origin, Vector3(0, 1, 0)) << "before any queue flush";

	// The name's hint lists the bones.
	const std::vector<PropertyInfo> props = properties_of(ba);
	for (const PropertyInfo &p : props) {
		if (p.name == "bone_name") {
			EXPECT_EQ(p.hint, PROPERTY_HINT_ENUM);
			EXPECT_EQ(utf8(p.hint_string), "hip,hand");
		}
	}

	ba->set_bone_name("hip");
	EXPECT_EQ(ba->get_transform().origin, Vector3(0, 0, 0));
	sk->set_bone_pose(1, Transform(Basis(), Vector3(9, 9, 9)));
	sk->set_bone_pose(0, Transform(Basis(), Vector3(0, 0, 2)));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(ba->get_transform().origin, Vector3(0, 0, 2)) << "follows the new bone only";

	BoneAttachment *stray = memnew(BoneAttachment);
	stray->set_bone_name("nothing");
	EXPECT_NO_REPORT(sk->add_child(stray));
	EXPECT_EQ(stray->get_transform(), Transform());
	sk->clear_bones();
	EXPECT_NO_REPORT(sk->remove_child(ba));
	memdelete(ba);
}

class RemoteTransformTest : public Scene3DTreeTest {};

TEST_F(RemoteTransformTest, EachMaskInGlobalAndLocalCoordinates) {
	struct Case {
		bool global, position, rotation, scale;
	};
	const Case cases[] = {
		{ true, true, true, true },
		{ true, true, false, false },
		{ true, false, true, false },
		{ true, true, true, false },
		{ true, false, false, true },
		{ false, true, true, true },
		{ false, true, false, false },
		{ false, false, true, true },
		{ false, false, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.global) + std::to_string(c.position) + std::to_string(c.rotation) + std::to_string(c.scale));
		Spatial *holder = memnew(Spatial);
		holder->set_translation(Vector3(10, 0, 0));
		Spatial *target = memnew(Spatial);
		target->set_name("Target");
		const Transform target_start(Basis(Vector3(1, 0, 0), 0.3).scaled(Vector3(2, 2, 2)), Vector3(0, 0, 7));
		target->set_transform(target_start);
		holder->add_child(target);
		root()->add_child(holder);
		RemoteTransform *rt = memnew(RemoteTransform);
		rt->set_use_global_coordinates(c.global);
		rt->set_update_position(c.position);
		rt->set_update_rotation(c.rotation);
		rt->set_update_scale(c.scale);
		root()->add_child(rt);
		rt->set_remote_node(rt->get_path_to(target));
		const Transform mine(Basis(Vector3(0, 1, 0), 1.0).scaled(Vector3(0.5, 0.5, 0.5)), Vector3(1, 2, 3));
		rt->set_transform(mine);
		step();

		const Transform got = c.global ? target->get_global_transform() : target->get_transform();
		const Transform start = c.global ? holder->get_global_transform() * target_start : target_start;
		EXPECT_TRUE(approx(got.origin, c.position ? mine.origin : start.origin));
		if (c.rotation && c.scale) {
			EXPECT_TRUE(approx(got.basis, mine.basis));
		}
		if (!c.rotation && !c.scale) {
			EXPECT_TRUE(approx(got.basis, start.basis));
		}
		EXPECT_TRUE(approx(target->get_scale(), c.scale ? Vector3(0.5, 0.5, 0.5) : Vector3(2, 2, 2)));
		holder->queue_delete();
		rt->queue_delete();
		step();
	}
}

TEST_F(RemoteTransformTest, RelativesAndPlainNodesAreNeverPushed) {
	RemoteTransform *rt = memnew(RemoteTransform);
	Spatial *child = memnew(Spatial);
	child->set_name("Child");
	rt->add_child(child);
	Node *plain = memnew(Node);
	plain->set_name("Plain");
	root()->add_child(rt);
	root()->add_child(plain);
	for (const char *path : { ".", "..", "Child", "../Plain" }) {
		rt->set_remote_node(NodePath(path));
		rt->set_translation(Vector3(3, 3, 3));
		EXPECT_NO_REPORT(step());
	}
	EXPECT_EQ(child->get_transform(), Transform());
	rt->queue_delete();
	plain->queue_delete();
}

// Remote transforms that follow each other round a loop would each push the
// last one's old transform back onto the first, so a move is lost: the link
// that would close the loop resolves to no target, as a path to the node
// itself does. The links before it still push.
TEST_F(RemoteTransformTest, ALinkThatClosesALoopOfRemoteTransformsIsNeverPushed) {
	for (int count : { 2, 3 }) {
		SCOPED_TRACE(count);
		std::vector<RemoteTransform *> rts;
		for (int i = 0; i < count; i++) {
			rts.push_back(memnew(RemoteTransform));
			rts[i]->set_name("R" + itos(i));
			root()->add_child(rts[i]);
		}
		for (int i = 0; i < count; i++) {
			EXPECT_NO_REPORT(rts[i]->set_remote_node(NodePath("../R" + itos((i + 1) % count))));
		}
		// Moved before the pushes of the set-up are delivered.
		const Vector3 moved(1, 2, 3);
		rts[0]->set_translation(moved);
		for (int i = 0; i < 3; i++) {
			step();
		}
		for (int i = 0; i < count; i++) {
			EXPECT_TRUE(approx(rts[i]->get_global_transform().origin, moved)) << i;
		}
		// The last one's link closed the loop: moving it moves no other.
		rts[count - 1]->set_translation(Vector3(7, 7, 7));
		step();
		EXPECT_TRUE(approx(rts[0]->get_global_transform().origin, moved));
		for (RemoteTransform *rt : rts) {
			rt->queue_delete();
		}
		step();
	}
}

} // namespace skeleton_test
