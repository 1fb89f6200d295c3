// Paths and path followers: placement against the baked curve, looping and
// open ends, every rotation mode, the reused delta offset; proximity groups:
// cells, shared groups, deferred broadcasts and dropped groups.

#include "scene/3d/visual_3d_test_util.h"

#include "scene/3d/path.h"
#include "scene/3d/proximity_group.h"
#include "scene/3d/camera.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/animation/animation_player.h"

#include <cmath>
#include <functional>

namespace path_test {

using namespace tandu_test;

// Counts how often a signal reaches it. The method has to be bound, because connect() finds it by
// name.
class CurveWatch : public Object {
	TDCLASS(CurveWatch, Object);

public:
	int count = 0;
	void changed() { count++; }
	static void _bind_methods() { ClassDB::bind_method("changed", &CurveWatch::changed); }
};

class PathTest : public Scene3DTreeTest {
protected:
	Path *path = nullptr;

	// A straight curve along +X of the given length.
	void SetUp() override {
		Scene3DTreeTest::SetUp();
		path = memnew(Path);
		root()->add_child(path);
	}
	// Followers are children of the path, so queueing the path for deletion takes them along.
	void TearDown() override {
		path->queue_delete();
		Scene3DTreeTest::TearDown();
	}
	// Adding the two points announces two changes. The clear announces one more only if the curve
	// had points, which the signal count further down relies on.
	void straight(float p_length) {
		path->get_curve()->clear_points();
		path->get_curve()->add_point(Vector3());
		path->get_curve()->add_point(Vector3(p_length, 0, 0));
	}
	PathFollow *follower() {
		PathFollow *f = memnew(PathFollow);
		path->add_child(f);
		return f;
	}
};

TEST_F(PathTest, OffsetsLoopOrStopAtTheEnds) {
	straight(10);
	const Ref<Curve3D> c = path->get_curve();
	// The length is read from the bake and used below, because baking only comes close to 10.
	const float length = c->get_baked_length();
	ASSERT_NEAR(length, 10, 1e-3);
	PathFollow *f = follower();
	EXPECT_EQ(f->get_transform(), Transform()) << "not moved until the offset changes";
	f->set_rotation_mode(PathFollow::ROTATION_NONE);
	struct Case {
		bool loop;
		float offset;
		float x;
	};
	// With looping, 12 wraps to 2 and -3 to 7 on a length of 10; without it, the position is held
	// at 10 and at 0.
	const Case cases[] = {
		{ true, 12, 2 },
		{ true, -3, 7 },
		{ true, 4.5, 4.5 },
		{ false, 12, 10 },
		{ false, -3, 0 },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.offset);
		f->set_loop(k.loop);
		f->set_offset(k.offset);
		// The getter returns the offset as given, 12 and not 2; wrapping affects only the
		// placement.
		EXPECT_FLOAT_EQ(f->get_offset(), k.offset);
		// std::fmod keeps the sign of its first argument, so one call is not enough: -3 stays -3,
		// adding 10 gives 7, and the second call leaves 7. For 12 the steps are 2, 12 and 2.
		EXPECT_TRUE(approx(f->get_transform().origin, c->interpolate_baked(k.loop ? std::fmod(std::fmod(k.offset, length) + length, length) : k.offset, true), 1e-4f));
		EXPECT_NEAR(f->get_transform().origin.x, k.x, 2e-3);
	}
	f->set_loop(true);
	f->set_offset(12);
	// Not wrapped either: the result is about 1.2, above 1.
	EXPECT_NEAR(f->get_unit_offset(), 12 / length, 1e-6);

	// Sideways and upward offsets in the path's frame, basis untouched.
	f->set_h_offset(1);
	f->set_v_offset(2);
	// Offset 12 is still set with looping on, so the base point lies at 12 - length. Without
	// rotation the sideways offset goes along +X and the upward one along +Y.
	EXPECT_TRUE(approx(f->get_transform().origin, c->interpolate_baked(12 - length, true) + Vector3(1, 2, 0), 1e-4f));
	EXPECT_EQ(f->get_transform().basis, Basis());

	// The hint's upper bound is the curve's length.
	for (const PropertyInfo &p : properties_of(f)) {
		if (p.name == "offset") {
			EXPECT_EQ(utf8(p.hint_string), "0," + utf8(rtos(length)) + ",0.01,or_greater");
		}
	}
}

TEST_F(PathTest, OffsetsThatAreNoNumberAreRefusedAndTheFollowerStays) {
	straight(10);
	PathFollow *f = follower();
	f->set_loop(true);
	struct Setter {
		const char *condition;
		std::function<void(PathFollow *, float)> set;
		std::function<float(PathFollow *)> get;
	};
	const Setter setters[] = {
		{ "Condition ' !std::isfinite(p_offset) ' is true.", [](PathFollow *p, float v) { p->set_offset(v); }, [](PathFollow *p) { return p->get_offset(); } },
		{ "Condition ' !std::isfinite(p_unit_offset) ' is true.", [](PathFollow *p, float v) { p->set_unit_offset(v); }, [](PathFollow *p) { return p->get_unit_offset(); } },
		{ "Condition ' !std::isfinite(p_h_offset) ' is true.", [](PathFollow *p, float v) { p->set_h_offset(v); }, [](PathFollow *p) { return p->get_h_offset(); } },
		{ "Condition ' !std::isfinite(p_v_offset) ' is true.", [](PathFollow *p, float v) { p->set_v_offset(v); }, [](PathFollow *p) { return p->get_v_offset(); } },
	};
	// Walks the modes as integers, which covers them all only while ROTATION_NONE comes first,
	// ROTATION_ORIENTED last and the values between have no gaps.
	for (int mode = PathFollow::ROTATION_NONE; mode <= PathFollow::ROTATION_ORIENTED; mode++) {
		f->set_rotation_mode(PathFollow::RotationMode(mode));
		for (const Setter &s : setters) {
			for (float bad : { NAN, INFINITY, -INFINITY }) {
				SCOPED_TRACE(std::string(s.condition) + " mode " + std::to_string(mode) + " " + std::to_string(bad));
				// Sets the same start in each round, because the round before ended at offset 4.
				f->set_offset(3);
				f->set_h_offset(0.5);
				f->set_v_offset(0.25);
				const Transform before = f->get_transform();
				const float kept = s.get(f);
				EXPECT_REPORT(s.set(f, bad), s.condition);
				EXPECT_FLOAT_EQ(s.get(f), kept);
				// Compared exactly, without a tolerance: a refused value must not cause even a
				// recalculation that ends slightly elsewhere.
				EXPECT_EQ(f->get_transform(), before);
				// The next ordinary move starts from the kept offset.
				f->set_offset(4);
				const Transform after = f->get_transform();
				for (int i = 0; i < 3; i++) {
					EXPECT_TRUE(std::isfinite(after.origin[i]) && std::isfinite(after.basis[i].x) && std::isfinite(after.basis[i].y) && std::isfinite(after.basis[i].z));
				}
				// The offsets 0.5 and 0.25 together shift the follower by at most about 0.56, so
				// from 4 along the path x stays above 3.44 however the frame is turned.
				EXPECT_GT(after.origin.x, 3.4);
			}
		}
	}
}

TEST_F(PathTest, OrientedFollowersLookAlongThePath) {
	straight(10);
	PathFollow *f = follower();
	f->set_rotation_mode(PathFollow::ROTATION_ORIENTED);
	f->set_offset(3);
	const Basis b = f->get_transform().basis;
	// The Z axis points along the path, here +X, and Y stays up. X is then Y cross Z, which gives
	// -Z of the path's frame.
	EXPECT_TRUE(approx(b.get_axis(0), Vector3(0, 0, -1), 1e-4f));
	EXPECT_TRUE(approx(b.get_axis(1), Vector3(0, 1, 0), 1e-4f));
	EXPECT_TRUE(approx(b.get_axis(2), Vector3(1, 0, 0), 1e-4f));
	f->set_h_offset(1);
	// The sideways offset follows the follower's own X axis, so 1 moves it to z = -1 and not along
	// the path as in the unrotated mode.
	EXPECT_TRUE(approx(f->get_transform().origin, Vector3(3, 0, -1), 1e-3f));

	// The very end of an open path takes its direction from the last bake
	// interval.
	f->set_loop(false);
	f->set_h_offset(0);
	// Looping had to be turned off first, since an offset at the full length could otherwise wrap
	// back to the start.
	f->set_offset(10);
	EXPECT_TRUE(approx(f->get_transform().basis.get_axis(2), Vector3(1, 0, 0), 1e-4f));

	// A curve that bends: the basis stays orthonormal.
	Ref<Curve3D> bend = path->get_curve();
	bend->clear_points();
	bend->add_point(Vector3(), Vector3(), Vector3(0, 0, 4));
	bend->add_point(Vector3(5, 3, 5), Vector3(-2, 0, 0), Vector3());
	for (float o = 0.5f; o < bend->get_baked_length(); o += 0.7f) {
		f->set_offset(o);
		const Basis ob = f->get_transform().basis;
		// A matrix times its transpose is the identity only if its axes have unit length and are
		// perpendicular, so one comparison checks both.
		EXPECT_TRUE(approx(ob * ob.transposed(), Basis(), 1e-3f)) << o;
	}
}

TEST_F(PathTest, YawOnlyFollowersOnlyYaw) {
	Ref<Curve3D> c = path->get_curve();
	c->clear_points();
	// The curve turns from +X towards +Z and also climbs by 3. Without the climb a full rotation
	// might not tilt the Y axis, and the two modes would look alike.
	c->add_point(Vector3(), Vector3(), Vector3(3, 0, 0));
	c->add_point(Vector3(4, 3, 4), Vector3(0, 0, -3), Vector3());
	struct Case {
		PathFollow::RotationMode mode;
		bool yaw_only;
	};
	const Case cases[] = {
		{ PathFollow::ROTATION_Y, true },
		{ PathFollow::ROTATION_XYZ, false },
	};
	for (const Case &k : cases) {
		// A new follower for each mode, so that no rotation from the previous walk is carried
		// over.
		PathFollow *f = follower();
		f->set_rotation_mode(k.mode);
		// Moves in small steps, 0.2, 0.6, 1.0 and on to the end. The basis is checked once, after
		// the whole walk.
		for (float o = 0.2f; o < c->get_baked_length(); o += 0.4f) {
			f->set_offset(o);
		}
		// A yaw keeps the Y axis where it was.
		EXPECT_EQ(approx(f->get_transform().basis.get_axis(1), Vector3(0, 1, 0), 1e-3f), k.yaw_only) << k.mode;
		f->queue_delete();
	}
}

TEST_F(PathTest, WithoutAPathNothingMovesAndCurveChangesAreAnnounced) {
	PathFollow *f = memnew(PathFollow);
	root()->add_child(f);
	// The parent is not a path, so there is no length to turn 0.5 into an offset, and both values
	// stay 0.
	f->set_unit_offset(0.5);
	EXPECT_EQ(f->get_offset(), 0);
	EXPECT_EQ(f->get_unit_offset(), 0);
	f->queue_delete();

	// Every curve edit is announced while the path is in the tree; followers
	// stay where they are.
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<CurveWatch>();
		registered = true;
	}
	CurveWatch *watch = memnew(CurveWatch);
	path->connect("curve_changed", watch, "changed");
	straight(4);
	EXPECT_EQ(watch->count, 2) << "two points on an empty curve";
	PathFollow *g = follower();
	g->set_offset(1);
	const Transform before = g->get_transform();
	// The curve has points this time, so the clear counts as well: three changes on top of the
	// first two.
	straight(6);
	EXPECT_EQ(g->get_transform(), before);
	Ref<Curve3D> other;
	other.instance();
	path->set_curve(other);
	EXPECT_EQ(watch->count, 6) << "a clear, two points, a new curve";
	memdelete(watch);
}

class ProximityTest : public Scene3DTreeTest {
protected:
	// Name, group name and position are set before the node enters the tree, and step() runs
	// before returning, so callers can read the joined groups at once.
	ProximityGroup *make(const char *p_name, const Vector3 &p_at, Node *p_parent = nullptr) {
		ProximityGroup *g = memnew(ProximityGroup);
		g->set_name(p_name);
		g->set_group_name("enemies");
		g->set_translation(p_at);
		(p_parent ? p_parent : root())->add_child(g);
		step();
		return g;
	}
};

TEST_F(ProximityTest, CellsAndSharedGroups) {
	ProximityGroup *a = make("A", Vector3(0, 2, -1));
	// Three cells on each axis, the node's own and one neighbour on either side: 3 * 3 * 3 = 27.
	EXPECT_EQ(a->get_joined_group_count(), 27);
	// The node's own cell is 0|2|-1. This name and the next are opposite corners of the block
	// around it.
	EXPECT_TRUE(a->is_in_group("enemies|-1|1|-2"));
	EXPECT_TRUE(a->is_in_group("enemies|1|3|0"));

	struct Case {
		float x;
		int cell;
	};
	const Case cases[] = { { 0.5f, 1 }, { -0.5f, -1 }, { 0, 0 } };
	for (const Case &c : cases) {
		a->set_translation(Vector3(c.x, 0, 0));
		step();
		EXPECT_TRUE(a->is_in_group("enemies|" + itos(c.cell) + "|0|0")) << c.x;
		// Two cells away is just outside the block. At -0.5 the cell is -1 and the block covers -2
		// to 0, so a node wrongly placed in cell 0 would be found in cell 1 and fail here.
		EXPECT_FALSE(a->is_in_group("enemies|" + itos(c.cell + 2) + "|0|0")) << c.x;
	}
	// Groups left behind are left in the tree too.
	a->set_translation(Vector3(100, 0, 0));
	step();
	EXPECT_EQ(a->get_joined_group_count(), 27);
	EXPECT_FALSE(a->is_in_group("enemies|0|0|0"));
	// Asks the tree as well, so that leaving is checked from both sides.
	EXPECT_EQ(tree->_get_nodes_in_group("enemies|0|0|0").size(), 0);

	// Radius 0 on y: both an empty and the own coordinate.
	a->set_grid_radius(Vector3(1, 0, 1));
	a->set_translation(Vector3(0, 2, -1));
	step();
	// The y axis now gives two entries instead of three: 3 * 2 * 3 = 18.
	EXPECT_EQ(a->get_joined_group_count(), 18);
	// The empty part between the two bars is the blank y coordinate.
	EXPECT_TRUE(a->is_in_group("enemies|0||-1"));
	// Radius 0 everywhere freezes the grouping.
	a->set_grid_radius(Vector3());
	a->set_translation(Vector3(50, 50, 50));
	step();
	EXPECT_EQ(a->get_joined_group_count(), 18);
	// A huge radius is held to the limit; one that is not finite is refused.
	a->set_grid_radius(Vector3(1e9, 0, 0));
	EXPECT_EQ(a->get_grid_radius().x, float(ProximityGroup::MAX_GRID_RADIUS));
	EXPECT_REPORT(a->set_grid_radius(Vector3(NAN, 0, 0)), "Condition ' !std::isfinite(p_radius.x) || !std::isfinite(p_radius.y) || !std::isfinite(p_radius.z) ' is true.");
	root()->remove_child(a);
	EXPECT_EQ(a->get_joined_group_count(), 0);
	// A node taken out of the tree is no longer freed with it, so the test has to delete it.
	memdelete(a);
}

// Counts the calls its proximity children make on it.
class Receiver : public Spatial {
	TDCLASS(Receiver, Spatial);

public:
	void hit(const Variant &p_value) { trace().push_back(utf8(String(get_name())) + ":hit:" + utf8(String(p_value))); }
	void on_broadcast(const String &p_name, const Variant &p_parameters) { trace().push_back(utf8(String(get_name())) + ":signal:" + utf8(p_name)); }
	static void _bind_methods() {
		// Bound because the broadcast and the signal connection both reach these methods by name.
		ClassDB::bind_method("hit", &Receiver::hit);
		ClassDB::bind_method("on_broadcast", &Receiver::on_broadcast);
	}
};

TEST_F(ProximityTest, BroadcastsArriveAtTheNextFlushOncePerSharedGroup) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<Receiver>();
		registered = true;
	}
	Receiver *ra = memnew(Receiver);
	ra->set_name("RA");
	Receiver *rb = memnew(Receiver);
	rb->set_name("RB");
	root()->add_child(ra);
	root()->add_child(rb);
	ProximityGroup *a = make("A", Vector3(), ra);
	// One cell beside A. A covers x from -1 to 1 and B from 0 to 2, so they share two columns of
	// nine cells, 18 groups, while A is in all 27 of its own.
	ProximityGroup *b = make("B", Vector3(1, 0, 0), rb);
	trace().clear();
	a->broadcast("hit", 5);
	EXPECT_TRUE(trace().empty()) << "deferred to the queue";
	MessageQueue::get_singleton()->flush();
	size_t to_a = 0, to_b = 0;
	for (const std::string &t : trace()) {
		// The comparison yields 0 or 1, so the sum counts the matching lines.
		to_a += t == "RA:hit:5";
		to_b += t == "RB:hit:5";
	}
	EXPECT_EQ(to_a, 27u);
	EXPECT_EQ(to_b, 18u);

	// Signal mode.
	b->set_dispatch_mode(ProximityGroup::MODE_SIGNAL);
	// In this mode the group emits its signal instead of calling its parent, so the receiver has
	// to be connected by hand.
	b->connect("broadcast", rb, "on_broadcast");
	trace().clear();
	a->broadcast("hit", 1);
	MessageQueue::get_singleton()->flush();
	size_t signals = 0;
	for (const std::string &t : trace()) {
		signals += t == "RB:signal:hit";
	}
	EXPECT_EQ(signals, 18u);

	// A receiver without a parent reports instead of calling nowhere.
	ProximityGroup *orphan = memnew(ProximityGroup);
	// Called directly by name, since a node outside the tree is in no group through which a
	// broadcast could find it.
	EXPECT_REPORT(orphan->call("_proximity_group_broadcast", "hit", 1), "Parameter ' parent ' is null.");
	memdelete(orphan);
	ra->queue_delete();
	rb->queue_delete();
}

} // namespace path_test

namespace enabler_test {

using namespace tandu_test;

class VisibilityEnablerTest : public Scene3DTreeTest {};

TEST_F(VisibilityEnablerTest, PlayersOfItsSceneRunOnlyWhileSeen) {
	Node *level = memnew(Node);
	// A file name marks a node as the root of a scene. The enabler's reach is meant to end at the
	// next such node, which is why sub gets one too.
	level->set_filename("res://level.tscn");
	Node *plain = memnew(Node);
	AnimationPlayer *near = memnew(AnimationPlayer);
	Node *sub = memnew(Node);
	sub->set_filename("res://sub.tscn");
	AnimationPlayer *inside_sub = memnew(AnimationPlayer);
	VisibilityEnabler *enabler = memnew(VisibilityEnabler);
	// Added before the players, so the enabler enters the tree first and has to pick up what comes
	// after it.
	level->add_child(enabler);
	level->add_child(plain);
	plain->add_child(near);
	level->add_child(sub);
	sub->add_child(inside_sub);
	root()->add_child(level);

	// Found at entry, though it entered the tree after the enabler.
	EXPECT_EQ(enabler->get_controlled_count(), 1);
	EXPECT_FALSE(near->is_active());
	EXPECT_TRUE(inside_sub->is_active()) << "an instanced sub-scene keeps its own";

	Camera *cam = memnew(Camera);
	// Called by hand in place of real visibility; the camera is never added to the tree.
	enabler->_enter_camera(cam);
	EXPECT_TRUE(near->is_active());
	enabler->_exit_camera(cam);
	EXPECT_FALSE(near->is_active());

	// Leaving the tree while unseen hands the player back running.
	plain->remove_child(near);
	EXPECT_TRUE(near->is_active());
	EXPECT_EQ(enabler->get_controlled_count(), 0);
	// A full round of being seen and unseen would stop the player again if the enabler still held
	// it.
	enabler->_enter_camera(cam);
	enabler->_exit_camera(cam);
	EXPECT_TRUE(near->is_active()) << "no longer controlled";
	memdelete(near);

	// ENABLER_MAX is one past the last valid index, so 2 is the smallest value that is too large.
	EXPECT_REPORT(enabler->set_enabler(VisibilityEnabler::ENABLER_MAX, false), "Index p_enabler=2 out of size (ENABLER_MAX=2)");
	level->queue_delete();
	memdelete(cam);
}

TEST_F(VisibilityEnablerTest, RemovingTheEnablerLeavesEveryPlayerRunning) {
	Node *level = memnew(Node);
	AnimationPlayer *a = memnew(AnimationPlayer);
	AnimationPlayer *b = memnew(AnimationPlayer);
	VisibilityEnabler *enabler = memnew(VisibilityEnabler);
	level->add_child(a);
	// Placed between the players, so one enters the tree before the enabler and the other after
	// it.
	level->add_child(enabler);
	level->add_child(b);
	root()->add_child(level);
	EXPECT_FALSE(a->is_active());
	EXPECT_FALSE(b->is_active());
	// Nothing has seen the enabler, so both players are stopped at this moment and its removal has
	// to start them again.
	level->remove_child(enabler);
	EXPECT_TRUE(a->is_active());
	EXPECT_TRUE(b->is_active());
	// With pausing off nothing is taken.
	enabler->set_enabler(VisibilityEnabler::ENABLER_PAUSE_ANIMATIONS, false);
	level->add_child(enabler);
	EXPECT_TRUE(a->is_active());
	EXPECT_EQ(enabler->get_controlled_count(), 0);
	// The enabler is back under the level, so this one call covers it and both players.
	level->queue_delete();
}

} // namespace enabler_test
