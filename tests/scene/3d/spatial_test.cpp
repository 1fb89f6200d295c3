// Spatial: the transform tree against glm's matrix products, Euler angles
// against Eigen, look-at against glm's view matrix, the coalesced transform
// notices, top level, visibility and the script-facing operations.

#include "scene/2d/canvas_test_util.h"

#include "core/math/random_pcg.h"
#include "scene/3d/spatial.h"
#include "scene/resources/world.h"
#include "support/freed_memory_poison_scope.h"

#include <Eigen/Geometry>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <map>

namespace spatial_test {

using namespace tandu_test;

// Logs the transform, local transform and visibility notices it gets.
class LogSpatial : public Spatial {
	TDCLASS(LogSpatial, Spatial);

public:
	// The handler just logs. Notices other than these three leave what null and add no entry, so
	// tests can compare the whole trace, count and order included, without filtering out tree
	// entry and the like.
	void _notification(int p_what) {
		const char *what = p_what == NOTIFICATION_TRANSFORM_CHANGED ? "transform" : p_what == NOTIFICATION_LOCAL_TRANSFORM_CHANGED ? "local" : p_what == NOTIFICATION_VISIBILITY_CHANGED ? "visibility" : nullptr;
		if (what) {
			trace().push_back(utf8(String(get_name())) + ":" + what);
		}
	}
};

// glm indexes a matrix by column and then row, Basis by row and then column, hence the swapped
// indices. The origin fills the fourth column, and the bottom row stays 0, 0, 0, 1 from the
// identity, as an affine transform needs.
glm::mat4 to_glm(const Transform &p_t) {
	glm::mat4 m(1.0f);
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++) {
			m[c][r] = p_t.basis[r][c];
		}
		m[3][c] = p_t.origin[c];
	}
	return m;
}

::testing::AssertionResult same_transform(const Transform &p_a, const glm::mat4 &p_b, float p_eps) {
	const glm::mat4 a = to_glm(p_a);
	// The tolerance is absolute and applies to one element at a time. The bottom row is left out
	// because it is constant for an affine matrix. The first element that is off ends the search
	// and is named as (row, column).
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 3; r++) {
			if (std::fabs(a[c][r] - p_b[c][r]) > p_eps) {
				return ::testing::AssertionFailure() << "element (" << r << ", " << c << "): " << a[c][r] << " vs " << p_b[c][r];
			}
		}
	}
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_transform(const Transform &p_a, const Transform &p_b, float p_eps) {
	return same_transform(p_a, to_glm(p_b), p_eps);
}

bool near(const Vector3 &p_a, const Vector3 &p_b) {
	return p_a.distance_to(p_b) < 1e-4f;
}

class SpatialTest : public CanvasTreeTest {
protected:
	// The seed is fixed and the fixture is built anew for each test, so a test draws the same
	// poses on every run, whichever tests ran before it.
	RandomPCG rng = RandomPCG(54);

	void SetUp() override {
		CanvasTreeTest::SetUp();
		// SetUp runs before each test, while the class needs to be registered once per process.
		// The static flag outlives the fixture objects and skips the later rounds.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<LogSpatial>();
			registered = true;
		}
	}

	float rnd(float p_from, float p_to) { return rng.random(p_from, p_to); }
	Vector3 rnd_vec(float p_range) { return Vector3(rnd(-p_range, p_range), rnd(-p_range, p_range), rnd(-p_range, p_range)); }
	// A rotation and a per-axis scale: no shear, maybe a negative determinant.
	Transform rnd_transform(bool p_allow_negative = false) {
		// Factors between 0.5 and 2 keep the basis well away from singular, so it can be inverted
		// and split into rotation and scale without large rounding errors.
		Vector3 s(rnd(0.5f, 2), rnd(0.5f, 2), rnd(0.5f, 2));
		if (p_allow_negative && rng.rand() % 2) {
			// Negating all three factors flips the sign of the determinant, since (-1)^3 = -1. The
			// decomposition test relies on this form: it expects a mirrored basis to report a
			// negative scale.
			s = -s;
		}
		Basis b(rnd_vec(1).normalized(), rnd(-Math_PI, Math_PI));
		// The scale goes to the right of the rotation (R * S), along the node's own axes. That is
		// the form a rotation and a scale can rebuild; an uneven scale on the left would bring in
		// shear.
		b.scale_local(s);
		return Transform(b, rnd_vec(10));
	}

	// The name is set before the node enters the tree, so notices sent on entry are already logged
	// under it. The parent owns the node from then on, and tests delete just the top of a branch.
	LogSpatial *add(Node *p_parent, const char *p_name) {
		LogSpatial *s = memnew(LogSpatial);
		s->set_name(p_name);
		p_parent->add_child(s);
		return s;
	}
};

TEST_F(SpatialTest, GlobalTransformsEqualTheProductsOfTheChain) {
	for (int round = 0; round < 20; round++) {
		SCOPED_TRACE(round);
		Node *top = root();
		std::vector<Spatial *> chain;
		for (int i = 0; i < 6; i++) {
			chain.push_back(add(top, "n"));
			chain.back()->set_transform(rnd_transform());
			top = chain.back();
		}
		glm::mat4 product(1.0f);
		for (Spatial *s : chain) {
			// The product runs from the root down, M0 * M1 * ... * M5, with the parent on the
			// left. Scales of up to 2 a level can multiply to 64 over six levels and magnify float
			// error, which is why the tolerance is 1e-3.
			product = product * to_glm(s->get_transform());
		}
		// This read also prepares the next step: a leaf that held on to the value computed here
		// would fail the check after chain[2] has moved.
		EXPECT_TRUE(same_transform(chain.back()->get_global_transform(), product, 1e-3f));
		// A change half way up reaches the leaf with no call on it.
		chain[2]->set_transform(rnd_transform());
		product = glm::mat4(1.0f);
		for (Spatial *s : chain) {
			product = product * to_glm(s->get_transform());
		}
		EXPECT_TRUE(same_transform(chain.back()->get_global_transform(), product, 1e-3f));
		// And the other way: a world pose set on the leaf is kept.
		const Transform want = rnd_transform();
		// The parents are turned and unevenly scaled, so the local pose that yields this world
		// pose can contain shear. It has to be kept as a full basis; reduced to angles and a scale
		// it would miss the target.
		chain.back()->set_global_transform(want);
		EXPECT_TRUE(same_transform(chain.back()->get_global_transform(), want, 2e-3f));
		// Deleting the head frees all six nodes and leaves the root empty for the next round.
		memdelete(chain.front());
	}
}

TEST_F(SpatialTest, RotationAndScaleDecomposeTheBasis) {
	for (int round = 0; round < 200; round++) {
		SCOPED_TRACE(round);
		// The node never enters a tree. Local transform, rotation and scale work without one, so
		// it can live on the stack.
		Spatial s;
		const Transform t = rnd_transform(true);
		s.set_transform(t);
		const Vector3 euler = s.get_rotation();
		const Vector3 scale = s.get_scale();
		// YXZ: the rotation is Ry * Rx * Rz.
		const Eigen::Matrix3f r = (Eigen::AngleAxisf(euler.y, Eigen::Vector3f::UnitY()) * Eigen::AngleAxisf(euler.x, Eigen::Vector3f::UnitX()) * Eigen::AngleAxisf(euler.z, Eigen::Vector3f::UnitZ())).toRotationMatrix();
		Eigen::Matrix3f basis;
		for (int i = 0; i < 3; i++) {
			for (int j = 0; j < 3; j++) {
				basis(i, j) = t.basis[i][j];
			}
		}
		// With basis = R * S, multiplying by diag(1 / scale) on the right divides each column by
		// its own factor and leaves R. A wrong sign in the scale would leave a reflection here,
		// which no set of angles can match.
		const Eigen::Matrix3f unscaled = basis * Eigen::Vector3f(scale.x, scale.y, scale.z).cwiseInverse().asDiagonal();
		EXPECT_TRUE(r.isApprox(unscaled, 1e-3f)) << r << "\n\n"
												 << unscaled;
		// Eigen's own YXZ angles describe the same rotation.
		const Eigen::Vector3f e = unscaled.eulerAngles(1, 0, 2);
		// The angles are compared through the matrices they build, not by value, because two
		// triples can describe one turn: (x, y, z) and (pi - x, y + pi, z + pi) give the same
		// rotation.
		const Eigen::Matrix3f re = (Eigen::AngleAxisf(e[0], Eigen::Vector3f::UnitY()) * Eigen::AngleAxisf(e[1], Eigen::Vector3f::UnitX()) * Eigen::AngleAxisf(e[2], Eigen::Vector3f::UnitZ())).toRotationMatrix();
		EXPECT_TRUE(re.isApprox(r, 1e-3f));
		// One mirrored axis and three mirrored axes both give a negative determinant, so the
		// matrix alone can't tell which axes were flipped. The sign is a convention: the scale is
		// negative exactly when the determinant is.
		EXPECT_EQ(scale.x < 0, t.basis.determinant() < 0);
		// Rebuilt from rotation and scale, the basis comes back.
		Spatial back;
		back.set_rotation(euler);
		back.set_scale(scale);
		back.set_translation(t.origin);
		EXPECT_TRUE(same_transform(back.get_transform(), t, 1e-4f));
	}
}

TEST_F(SpatialTest, TheLastWriterDecides) {
	Spatial s;
	const Transform t = rnd_transform();
	// These angles must be gone once set_transform runs. If the node still rebuilt its basis from
	// them on the next read, the result would be the old rotation and not t. The exact comparison
	// also shows that t comes back unrounded.
	s.set_rotation(Vector3(1, 2, 3));
	s.set_transform(t);
	EXPECT_EQ(s.get_transform(), t);
	// Rotation alone keeps the scale that the transform carried, and the other way.
	s.set_transform(Transform(Basis().scaled(Vector3(2, 3, 4))));
	// A quarter turn about X is the pole of the YXZ order, where Y and Z turn about the same axis.
	// So just the X angle is checked, together with the scale that must survive.
	s.set_rotation_degrees(Vector3(90, 0, 0));
	EXPECT_NEAR(s.get_rotation().x, Math_PI / 2, 1e-6);
	EXPECT_TRUE(near(s.get_scale(), Vector3(2, 3, 4)));
	s.set_transform(Transform(Basis(Vector3(0, 1, 0), 0.5f)));
	s.set_scale(Vector3(2, 2, 2));
	// The transform carried a turn of 0.5 rad about Y, and setting the scale must not disturb it.
	// In degrees it reads 0.5 * 180 / pi, about 28.65.
	EXPECT_NEAR(s.get_rotation().y, 0.5f, 1e-6);
	EXPECT_NEAR(s.get_rotation_degrees().y, 0.5f * 180 / Math_PI, 1e-4);
}

TEST_F(SpatialTest, TransformNoticesAreCoalescedUntilTheFlush) {
	LogSpatial *a = add(root(), "a");
	LogSpatial *b = add(a, "b");
	LogSpatial *c = add(a, "c");
	LogSpatial *d = add(b, "d");
	for (LogSpatial *s : { a, b, c, d }) {
		s->set_notify_transform(true);
	}
	a->set_notify_local_transform(true);
	// Building the tree and switching the notices on can queue entries of their own. Flushing and
	// then clearing the trace makes sure that what follows comes from the moves below.
	tree->flush_transform_notifications();
	trace().clear();
	for (int i = 0; i < 10; i++) {
		// Moving a also moves the world poses of b, c and d, so all four are made pending ten
		// times over, yet each may show up once in the flush.
		a->set_translation(Vector3(i, 0, 0));
	}
	// Ten local notices at once, nothing else yet.
	EXPECT_EQ(trace(), std::vector<std::string>(10, "a:local"));
	trace().clear();
	tree->flush_transform_notifications();
	// One each; every parent before its descendants, later siblings first.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "a:transform", "c:transform", "b:transform", "d:transform" }));
	trace().clear();
	tree->flush_transform_notifications();
	EXPECT_TRUE(trace().empty());
	// A node flushed once is queued again by the next change.
	d->set_translation(Vector3(1, 0, 0));
	tree->flush_transform_notifications();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "d:transform" }));
	trace().clear();
	// Ignoring the notice drops the node but not its subtree.
	b->set_ignore_transform_notification(true);
	// The move makes both b and its child d pending. b swallows its own notice, and d must still
	// get one because its world pose changed.
	b->set_translation(Vector3(0, 1, 0));
	tree->flush_transform_notifications();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "d:transform" }));
	trace().clear();
	// Forced: at once and not again at the flush; a node not pending gets nothing.
	c->set_translation(Vector3(0, 0, 1));
	c->force_update_transform();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "c:transform" }));
	// The trace is not cleared after the first forced update, so the single entry expected below
	// proves that neither this call nor the flush added a second.
	c->force_update_transform();
	tree->flush_transform_notifications();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "c:transform" }));
	// Leaving the tree takes a pending node out of the list.
	trace().clear();
	d->set_translation(Vector3(2, 0, 0));
	// d is pending when it leaves. An entry left in the list would make the flush reach a node
	// outside the tree, and after the memdelete below a dangling one. Removal also hands ownership
	// back to the test, which has to delete d.
	b->remove_child(d);
	tree->flush_transform_notifications();
	EXPECT_TRUE(trace().empty());
	memdelete(d);
	// Entering queues a node that wants the notice.
	LogSpatial *e = memnew(LogSpatial);
	e->set_name("e");
	// The flag is set before the node has a tree, so the notice expected below can come only from
	// entering.
	e->set_notify_transform(true);
	a->add_child(e);
	tree->flush_transform_notifications();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "e:transform" }));
}

TEST_F(SpatialTest, TopLevelNodesKeepTheirWorldPose) {
	LogSpatial *parent = add(root(), "parent");
	parent->set_translation(Vector3(10, 0, 0));
	LogSpatial *child = add(parent, "child");
	child->set_translation(Vector3(1, 0, 0));
	child->set_notify_transform(true);
	// Switching inside the tree keeps the world pose, so the local transform is rewritten: it was
	// 1 under a parent at 10 and is now 11, the same as the world value.
	child->set_as_toplevel(true);
	EXPECT_EQ(child->get_global_transform().origin, Vector3(11, 0, 0));
	EXPECT_EQ(child->get_transform().origin, Vector3(11, 0, 0));
	// The child's own moves may still be pending. They are flushed and cleared first, so that an
	// entry after the parent's move would have to come from that move.
	tree->flush_transform_notifications();
	trace().clear();
	parent->set_translation(Vector3(20, 0, 0));
	tree->flush_transform_notifications();
	EXPECT_TRUE(trace().empty());
	EXPECT_EQ(child->get_global_transform().origin, Vector3(11, 0, 0));
	// Back under the parent: the world pose in the parent's space.
	child->set_as_toplevel(false);
	// The world pose stays at 11 while the parent stands at 20, so the local x becomes 11 - 20 =
	// -9.
	EXPECT_EQ(child->get_transform().origin, Vector3(-9, 0, 0));
	EXPECT_EQ(child->get_global_transform().origin, Vector3(11, 0, 0));
	// Requested outside the tree, active on entry: the local pose becomes the world one.
	parent->remove_child(child);
	child->set_translation(Vector3(1, 0, 0));
	// Without a parent there is no world pose to take over yet, so the request is only remembered.
	// On entry the parent's 20 and the local 1 make 21, which then stays put as the parent moves
	// to the origin.
	child->set_as_toplevel(true);
	EXPECT_TRUE(child->is_set_as_toplevel());
	parent->add_child(child);
	EXPECT_EQ(child->get_global_transform().origin, Vector3(21, 0, 0));
	parent->set_translation(Vector3());
	EXPECT_EQ(child->get_global_transform().origin, Vector3(21, 0, 0));
}

TEST_F(SpatialTest, UnderACollapsedParentTheLocalPoseIsKept) {
	// No local transform reaches a world pose under a parent scaled to
	// nothing along an axis: the world pose is refused, the local one kept.
	const Vector3 collapsed[] = { Vector3(0, 2, 0), Vector3(0, 0, 0), Vector3(1, 1, 0) };
	// Each scale has at least one zero factor, which makes the parent's determinant 0 and leaves
	// it without an inverse.
	for (const Vector3 &scale : collapsed) {
		SCOPED_TRACE(utf8(String(scale)));
		LogSpatial *parent = add(root(), "parent");
		parent->set_translation(Vector3(10, 0, 0));
		LogSpatial *child = add(parent, "child");
		const Transform kept(Basis(Vector3(0, 1, 0), 0.5f), Vector3(1, 2, 3));
		child->set_transform(kept);
		parent->set_scale(scale);
		EXPECT_REPORT(child->set_global_transform(Transform(Basis(), Vector3(4, 4, 4))), "Condition ' !parent_invertible ' is true.");
		EXPECT_TRUE(same_transform(child->get_transform(), kept, 1e-6f));
		// Leaving top level there keeps it too.
		child->set_as_toplevel(true);
		// A top-level node takes its world pose as its local one without going through the parent,
		// so this succeeds although the parent is still collapsed.
		child->set_global_transform(Transform(Basis(), Vector3(5, 6, 7)));
		EXPECT_NO_REPORT(child->set_as_toplevel(false));
		EXPECT_FALSE(child->is_set_as_toplevel());
		// Going back under the parent would need the parent's inverse. As there is none, the local
		// values stay at (5, 6, 7), and the switch itself still goes through without a report.
		EXPECT_EQ(child->get_transform().origin, Vector3(5, 6, 7));
		// Grown again, the world pose is reached once more.
		parent->set_scale(Vector3(2, 2, 2));
		// The parent is at x = 10 with scale 2, so the local origin must come out as ((4 - 10) /
		// 2, 4 / 2, 4 / 2) = (-3, 2, 2), with a local scale of 0.5.
		child->set_global_transform(Transform(Basis(), Vector3(4, 4, 4)));
		EXPECT_TRUE(same_transform(child->get_global_transform(), Transform(Basis(), Vector3(4, 4, 4)), 1e-5f));
		memdelete(parent);
	}
}

TEST_F(SpatialTest, OnlySpatialParentsMoveTheirChildren) {
	Spatial *outer = add(root(), "outer");
	outer->set_translation(Vector3(5, 0, 0));
	Node *plain = memnew(Node);
	// A plain Node has no transform and breaks the chain: inner ends up at world x = 1 and not at
	// 5 + 1 = 6, although outer is its grandparent.
	outer->add_child(plain);
	Spatial *inner = add(plain, "inner");
	inner->set_translation(Vector3(1, 0, 0));
	EXPECT_EQ(inner->get_parent_spatial(), nullptr);
	EXPECT_EQ(inner->get_global_transform().origin, Vector3(1, 0, 0));
	Spatial *leaf = add(outer, "leaf");
	EXPECT_EQ(leaf->get_parent_spatial(), outer);
	leaf->set_transform(rnd_transform());
	EXPECT_EQ(leaf->get_relative_transform(leaf), Transform());
	EXPECT_EQ(leaf->get_relative_transform(outer), leaf->get_transform());
	// The search for the given ancestor goes up through Spatial parents. outer has none, and leaf
	// is below it, so the call reports and gives back the identity.
	EXPECT_REPORT(outer->get_relative_transform(leaf), "Condition ' !data.parent ' is true. returned: Transform()");
	// Scale disabled: a unit global basis over a scaled local one.
	leaf->set_transform(Transform(Basis().scaled(Vector3(2, 3, 4)), Vector3(1, 1, 1)));
	EXPECT_TRUE(near(leaf->get_global_transform().basis.get_scale(), Vector3(2, 3, 4)));
	// Changing the flag does not mark the cached global transform as outdated, so the next read
	// still shows the old scale.
	leaf->set_disable_scale(true);
	EXPECT_TRUE(near(leaf->get_global_transform().basis.get_scale(), Vector3(2, 3, 4))); // Still cached.
	// The value is the same as before, but setting it makes the node recompute its global
	// transform, and the flag then takes effect. The local basis keeps its scale throughout.
	leaf->set_translation(Vector3(1, 1, 1));
	EXPECT_TRUE(near(leaf->get_global_transform().basis.get_scale(), Vector3(1, 1, 1)));
	EXPECT_TRUE(near(leaf->get_transform().basis.get_scale(), Vector3(2, 3, 4)));
}

TEST_F(SpatialTest, OutsideTheTreeThereIsNoGlobalTransform) {
	Spatial s;
	s.set_translation(Vector3(1, 2, 3));
	Transform got;
	EXPECT_REPORT(got = s.get_global_transform(), "Condition ' !is_inside_tree() ' is true. returned: Transform()");
	EXPECT_EQ(got, Transform());
	EXPECT_REPORT(s.force_update_transform(), "Condition ' !is_inside_tree() ' is true.");
	Ref<World> w;
	EXPECT_REPORT(w = s.get_world(), "Condition ' !is_inside_world() ' is true. returned: Ref<World>()");
	EXPECT_TRUE(w.is_null());
	Spatial *in = add(root(), "in");
	EXPECT_TRUE(in->is_inside_world());
	EXPECT_TRUE(in->get_world().is_valid());
}

TEST_F(SpatialTest, VisibilityReachesVisibleDescendantsOnly) {
	LogSpatial *a = add(root(), "a");
	LogSpatial *b = add(a, "b");
	LogSpatial *c = add(a, "c");
	LogSpatial *d = add(c, "d");
	// c is hidden before the trace is cleared. The table below starts from this state: a shown, c
	// and everything under it not visible.
	c->hide();
	trace().clear();
	struct Case {
		const char *name;
		std::function<void()> change;
		std::vector<std::string> expected;
		bool d_visible;
	};
	// The rows run in order on the same nodes, each starting from the state the one before left,
	// so they can't be reordered or run singly. For example, the last row reaches c and d only
	// because the third has shown c again.
	const Case cases[] = {
		{ "the same value sends nothing", [&] { a->show(); }, {}, false },
		{ "hiding the parent skips the hidden child", [&] { a->hide(); }, { "a:visibility", "b:visibility" }, false },
		{ "showing the hidden child under a hidden parent", [&] { c->show(); }, { "c:visibility", "d:visibility" }, false },
		{ "showing the parent", [&] { a->set_visible(true); }, { "a:visibility", "b:visibility", "c:visibility", "d:visibility" }, true },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		trace().clear();
		k.change();
		EXPECT_EQ(trace(), k.expected);
		// Being told and being visible are separate things: in the third row d gets its notice
		// while a is still hidden, so it is not visible in the tree.
		EXPECT_EQ(d->is_visible_in_tree(), k.d_visible);
	}
	(void)b;
	// Outside the tree only the flag changes.
	Spatial alone;
	// The connection acts as a probe. If hiding the node outside the tree emitted the signal, a
	// would be hidden as well, and a staying visible shows that it did not.
	alone.connect("visibility_changed", a, "hide");
	alone.hide();
	EXPECT_FALSE(alone.is_visible());
	EXPECT_TRUE(a->is_visible());
}

TEST_F(SpatialTest, OperationsWorkInTheirOwnSpace) {
	Spatial *parent = add(root(), "parent");
	// The parent is turned and shifted so that local and world space differ; an operation that
	// mixed them up would give wrong numbers below.
	parent->set_transform(Transform(Basis(Vector3(0, 0, 1), 0.7f), Vector3(3, 0, 0)));
	Spatial *s = add(parent, "s");
	s->set_translation(Vector3(5, 0, 0));
	// Rotation turns the node in place. It must not swing the translation of 5 around the parent's
	// origin.
	s->rotate_y(1);
	EXPECT_EQ(s->get_translation(), Vector3(5, 0, 0));
	const Vector3 world = s->get_global_transform().origin;
	s->global_rotate(Vector3(1, 0, 0), 0.5f);
	EXPECT_TRUE(near(s->get_global_transform().origin, world));
	// translate follows the node's own turned and scaled axes.
	s->set_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI / 2).scaled_local(Vector3(2, 2, 2))));
	// A quarter turn about Y takes X to (0, 0, -1), and the scale of 2 makes that (0, 0, -2). The
	// second step adds the same again and arrives at -4.
	s->translate(Vector3(1, 0, 0));
	EXPECT_TRUE(near(s->get_translation(), Vector3(0, 0, -2)));
	s->translate_object_local(Vector3(1, 0, 0));
	EXPECT_TRUE(near(s->get_translation(), Vector3(0, 0, -4)));
	const Vector3 before = s->get_global_transform().origin;
	// The world offset has to be turned into the parent's space first. Added straight to the local
	// translation, it would come out rotated by the parent's 0.7 rad.
	s->global_translate(Vector3(1, 2, 3));
	EXPECT_TRUE(near(s->get_global_transform().origin, before + Vector3(1, 2, 3)));
	// rotate and rotate_object_local agree on an unturned node only.
	Spatial x, y;
	x.rotate(Vector3(0, 1, 0), 0.3f);
	y.rotate_object_local(Vector3(0, 1, 0), 0.3f);
	EXPECT_TRUE(same_transform(x.get_transform(), y.get_transform(), 1e-6f));
	x.set_rotation(Vector3(0.4f, 0, 0));
	y.set_rotation(Vector3(0.4f, 0, 0));
	// Both nodes are now tilted about X, so the parent's Y axis and the node's own Y axis differ.
	// rotate multiplies on the left (Ry * Rx), rotate_object_local on the right (Rx * Ry), and the
	// two products are not equal.
	x.rotate(Vector3(0, 1, 0), 0.3f);
	y.rotate_object_local(Vector3(0, 1, 0), 0.3f);
	EXPECT_FALSE(same_transform(x.get_transform(), y.get_transform(), 1e-3f));
	// Points round trip through the node's space.
	for (int i = 0; i < 10; i++) {
		s->set_transform(rnd_transform());
		const Vector3 p = rnd_vec(10);
		EXPECT_TRUE(s->to_global(s->to_local(p)).distance_to(p) < 1e-3f);
	}
	s->set_identity();
	EXPECT_EQ(s->get_transform(), Transform());
}

TEST_F(SpatialTest, LookAtTurnsMinusZTowardsTheTarget) {
	Spatial *parent = add(root(), "parent");
	parent->set_transform(rnd_transform());
	Spatial *s = add(parent, "s");
	for (int i = 0; i < 20; i++) {
		s->set_transform(rnd_transform());
		const Vector3 at = s->get_global_transform().origin;
		const Vector3 target = at + rnd_vec(10);
		const glm::vec3 up(0, 1, 0);
		s->look_at(target, Vector3(0, 1, 0));
		// glm::lookAt maps world to view space, so its inverse is the pose of the viewer. That
		// matrix is a pure rotation and shift, so the comparison also shows that look_at drops the
		// random scale the node had in the world.
		const glm::mat4 view = glm::lookAt(glm::vec3(at.x, at.y, at.z), glm::vec3(target.x, target.y, target.z), up);
		EXPECT_TRUE(same_transform(s->get_global_transform(), glm::inverse(view), 2e-3f));
	}
	const Transform kept = s->get_transform();
	const Vector3 at = s->get_global_transform().origin;
	const float nan = std::nanf("");
	struct Case {
		const char *name;
		Vector3 target, up;
		const char *report;
	};
	// The first three rows leave no usable frame: a direction of length zero, a direction parallel
	// to up, and an up of length zero. The last two hold values that are not finite and are caught
	// by a separate check with its own report.
	const Case cases[] = {
		{ "its own position", at, Vector3(0, 1, 0), "Method/Function Failed." },
		{ "straight up", at + Vector3(0, 5, 0), Vector3(0, 1, 0), "Method/Function Failed." },
		{ "a zero up", at + Vector3(1, 0, 0), Vector3(), "Method/Function Failed." },
		{ "a NaN target", Vector3(nan, 0, 0), Vector3(0, 1, 0), "Condition ' !_spatial_is_finite(p_target) || !_spatial_is_finite(p_up) ' is true." },
		{ "an infinite up", at + Vector3(1, 0, 0), Vector3(0, INFINITY, 1), "Condition ' !_spatial_is_finite(p_target) || !_spatial_is_finite(p_up) ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_REPORT(s->look_at(c.target, c.up), c.report);
		EXPECT_EQ(s->get_transform(), kept);
	}
	// The direction is (1, 2, -3) - (1, 2, 3) = (0, 0, -6), or (0, 0, -1) at unit length. Axis 2
	// is the node's +Z, so its negative is the way the node faces.
	s->look_at_from_position(Vector3(1, 2, 3), Vector3(1, 2, -3), Vector3(0, 1, 0));
	EXPECT_TRUE(near(s->get_global_transform().origin, Vector3(1, 2, 3)));
	EXPECT_TRUE(near((-s->get_global_transform().basis.get_axis(2)), Vector3(0, 0, -1)));
}

TEST_F(SpatialTest, ScriptsSeeTheTransformProperties) {
	Spatial *s = add(root(), "s");
	s->set("rotation_degrees", Vector3(0, 90, 0));
	s->set("scale", Vector3(2, 2, 2));
	s->set("translation", Vector3(1, 0, 0));
	EXPECT_TRUE(near(Vector3(s->get("rotation")), Vector3(0, Math_PI / 2, 0)));
	const Transform t = s->get("transform");
	// X is scaled to 2 and turned a quarter about Y to -Z, so the three properties set one by one
	// have ended up in one basis.
	EXPECT_TRUE(near(t.basis.xform(Vector3(1, 0, 0)), Vector3(0, 0, -2)));
	// The node sits directly under the root, with no Spatial above it, so its global transform
	// equals its local one.
	EXPECT_EQ(Transform(s->get("global_transform")), t);
	EXPECT_EQ(Object::cast_to<Object>(s->get("gizmo")), nullptr);
	s->call("hide");
	EXPECT_FALSE(bool(s->get("visible")));
	// Only the whole transform and the flag are stored.
	List<PropertyInfo> props;
	s->get_property_list(&props);
	std::vector<std::string> stored;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		// The property list also holds entries from the base classes, some of them stored too.
		// Limiting the check to these names keeps the expected list independent of those.
		const bool own = p.name == "global_transform" || p.name == "translation" || p.name == "rotation_degrees" || p.name == "rotation" || p.name == "scale" || p.name == "transform" || p.name == "visible" || p.name == "gizmo";
		if (own && (p.usage & PROPERTY_USAGE_STORAGE)) {
			stored.push_back(utf8(p.name));
		}
	}
	EXPECT_EQ(stored, (std::vector<std::string>{ "transform", "visible" }));
}

// A visibility_changed handler frees a node of the pass: the node it is at,
// a sibling told already, one not told yet, or the parent. The freed go at
// once; every other node is told once, in order.
TEST_F(SpatialTest, AVisibilityHandlerThatFreesANodeLeavesTheOthersToldOnce) {
	struct Row {
		const char *victim;
		std::vector<std::string> told;
		std::vector<std::string> gone;
	};
	// Each row names the node that b's handler frees, the nodes told in order, and the nodes gone
	// afterwards. In the last row c is never told, because it is freed along with p before its
	// turn.
	const Row rows[] = {
		{ "b", { "p", "a", "b", "c" }, { "b" } },
		{ "a", { "p", "a", "b", "c" }, { "a" } },
		{ "c", { "p", "a", "b" }, { "c" } },
		{ "p", { "p", "a", "b" }, { "p", "a", "b", "c" } },
	};
	FreedMemoryPoisonScope poison;
	for (bool hiding : { true, false }) {
		for (const Row &row : rows) {
			SCOPED_TRACE(std::string(hiding ? "hiding, " : "showing, ") + "b frees " + row.victim);
			std::map<std::string, Spatial *> nodes;
			nodes["p"] = add(root(), "p");
			for (const char *name : { "a", "b", "c" }) {
				nodes[name] = add(nodes["p"], name);
			}
			// After the pass some of the pointers in nodes dangle. Instance ids can still be
			// looked up then, and give null for a freed node.
			std::map<std::string, ObjectID> ids;
			for (const auto &n : nodes) {
				ids[n.first] = n.second->get_instance_id();
			}
			// p is hidden before the handler is connected and the trace cleared. Done later, this
			// hide would use up the one-shot connection and free the victim too early.
			if (!hiding) {
				nodes["p"]->hide();
			}
			nodes["b"]->connect("visibility_changed", nodes[row.victim], "free", Vector<Variant>(), Object::CONNECT_ONESHOT);
			trace().clear();
			if (hiding) {
				EXPECT_NO_REPORT(nodes["p"]->hide());
			} else {
				EXPECT_NO_REPORT(nodes["p"]->show());
			}
			std::vector<std::string> told;
			for (const std::string &e : trace()) {
				// ":visibility" is 11 characters long. Requiring more than 11 guarantees a name
				// before it: "p:visibility" has 12 and gives "p".
				if (e.size() > 11 && e.compare(e.size() - 11, 11, ":visibility") == 0) {
					told.push_back(e.substr(0, e.size() - 11));
				}
			}
			EXPECT_EQ(told, row.told);
			for (const auto &id : ids) {
				const bool gone = std::find(row.gone.begin(), row.gone.end(), id.first) != row.gone.end();
				Spatial *left = Object::cast_to<Spatial>(ObjectDB::get_instance(id.second));
				EXPECT_EQ(left == nullptr, gone) << id.first;
				if (left) {
					EXPECT_EQ(left->is_visible_in_tree(), !hiding) << id.first;
				}
			}
			// p survives three of the four rows, and deleting it takes its remaining children
			// along. Where it was the victim, the lookup gives null and there is nothing left to
			// delete.
			if (Object *left = ObjectDB::get_instance(ids["p"])) {
				memdelete(left);
			}
		}
	}
}

} // namespace spatial_test
