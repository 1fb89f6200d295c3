// Blend spaces under an AnimationTree: the weights their points get (seen
// through the value linear animations write), the point and triangle edits
// with their reports, automatic triangulation, the discrete modes and the
// saved form.

#include "scene/animation/animation_tree_test_util.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/message_queue.h"
#include "scene/animation/animation_blend_space_1d.h"
#include "scene/animation/animation_blend_space_2d.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"

#include <cmath>

namespace {

using namespace tandu_test;

// The value after one 0.5 s step from 0: a = 0.5, b = 100.5, c = 200.5.
const float SPACE_A = 0.5, SPACE_B = 100.5, SPACE_C = 200.5;

// What the tree writes for points weighted in index order: the first point
// above the zero weight sets the value, each later one pulls it by its weight.
float blended_value(std::vector<std::pair<float, float>> p_values_weights) {
	// Order matters here, since the result is not a weighted average. Points of value 0.5, 100.5
	// and 200.5 with weights 0.5, 0.25 and 0.25 give 0.5, then 25.5, then 69.25, where an average
	// would be 75.5. Cases must therefore list their points by index, not by position.
	bool first = true;
	float v = 0;
	for (const auto &vw : p_values_weights) {
		// A skipped point does not use up the "first" role: with a at weight 0, b and c at 0.5
		// each start from 100.5 and end at 150.5.
		if (vw.second < AnimationNode::ZERO_WEIGHT) {
			continue;
		}
		// The first point's own weight has no part in the value beyond passing the threshold; 0.5
		// at 0.75 followed by 100.5 at 0.25 gives 25.5.
		v = first ? vw.first : v + (vw.first - v) * vw.second;
		first = false;
	}
	// With no point above the threshold this is 0, which is not the same as the tree leaving the
	// target alone.
	return v;
}

// The three animations lie 100 apart and differ in length, so the written value tells which points
// took part, and the time left tells whose length was counted.
class BlendSpaceTest : public AnimationTreeTest {
protected:
	void SetUp() override {
		// The base goes first: the player used below is not made here.
		AnimationTreeTest::SetUp();
		// a: t over 4 s; b: 100 + t over 2 s; c: 200 + t over 3 s.
		player->add_animation("a", linear_animation(4, 0));
		player->add_animation("b", linear_animation(2, 100));
		player->add_animation("c", linear_animation(3, 200));
	}
};

// Weights fall linearly between the two neighbours of the position and stop at the outermost
// points. The cases also cover points whose index order differs from their order on the line.
TEST_F(BlendSpaceTest, OneDimensionWeighsTheTwoPointsAroundThePosition) {
	struct Case {
		const char *what;
		std::vector<std::pair<const char *, float>> points;
		float position;
		float value;
	};
	// In "points out of order" the neighbours of 0.5 are c at 0 and a at 1, not b. Both weigh 0.5,
	// and a comes first by index, so the value is 0.5 + 200 * 0.5 = 100.5.
	const Case cases[] = {
		{ "one point, far away", { { "b", 5 } }, -100, SPACE_B },
		{ "a quarter", { { "a", 0 }, { "b", 1 } }, 0.25, blended_value({ { SPACE_A, 0.75 }, { SPACE_B, 0.25 } }) },
		{ "three quarters", { { "a", 0 }, { "b", 1 } }, 0.75, blended_value({ { SPACE_A, 0.25 }, { SPACE_B, 0.75 } }) },
		{ "past the upper end", { { "a", 0 }, { "b", 1 }, { "c", 2 } }, 3, SPACE_C },
		{ "below the lower end", { { "b", 1 }, { "a", 0 }, { "c", 2 } }, -3, SPACE_A },
		{ "on two equal points", { { "a", 1 }, { "b", 1 } }, 1, SPACE_A },
		{ "points out of order", { { "a", 1 }, { "b", -1 }, { "c", 0 } }, 0.5, blended_value({ { SPACE_A, 0.5 }, { SPACE_C, 0.5 } }) },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		Ref<AnimationNodeBlendSpace1D> space;
		space.instance();
		for (const auto &p : k.points) {
			space->add_blend_point(leaf(p.first), p.second);
		}
		// The position is set before the restart because the restart runs a step of its own at
		// time 0; the 0.5 s step after it then lands on SPACE_A, SPACE_B and SPACE_C.
		use_graph(space);
		set_param("blend_position", k.position);
		restart();
		const float remaining = step(0.5);
		EXPECT_NEAR(target->get_value(), k.value, 1e-3);
		// The largest time left among all points, weighted or not.
		float expected_remaining = 0;
		for (const auto &p : k.points) {
			const float length = String(p.first) == "a" ? 4 : String(p.first) == "b" ? 2 : 3;
			// For a and b this is max(3.5, 1.5) = 3.5, even at a position where b alone plays.
			expected_remaining = MAX(expected_remaining, length - 0.5f);
		}
		EXPECT_NEAR(remaining, expected_remaining, 1e-5);
	}
}

TEST_F(BlendSpaceTest, OneDimensionWithoutPointsPlaysNothingAndEveryPointAdvances) {
	Ref<AnimationNodeBlendSpace1D> space;
	space.instance();
	use_graph(space);
	// The parameter's default is the integer 0.
	EXPECT_EQ(param("blend_position").get_type(), Variant::INT);
	restart();
	// A value no animation here produces, set after the restart: a stray write by the step, even
	// one of 0, would show.
	target->set_value(-7);
	EXPECT_EQ(step(0.5), 0);
	EXPECT_EQ(target->get_value(), -7);

	space->add_blend_point(leaf("a"), 0);
	space->add_blend_point(leaf("b"), 1);
	// The probe root relays no "tree_changed": set the graph anew.
	use_graph(space);
	restart();
	// Two steps of 0.5 s bring both points to 1.0 s. The position is still the default 0, right on
	// a, so the value is a's 1.0 with nothing of b's 101 in it.
	step(0.5);
	step(0.5);
	// b had no weight but moved on all the same.
	EXPECT_NEAR(float(param("1/time")), 1.0, 1e-6);
	EXPECT_NEAR(target->get_value(), 1.0, 1e-4);
}

TEST_F(BlendSpaceTest, OneDimensionEditsKeepEveryPointAndReportBadIndices) {
	Ref<AnimationNodeBlendSpace1D> space;
	space.instance();
	// No animation is named "n" in the fixture; that does no harm, as this test compares nodes and
	// never runs the tree.
	Ref<AnimationNodeAnimation> a = leaf("a"), b = leaf("b"), c = leaf("c"), n = leaf("n");
	space->add_blend_point(a, 1);
	space->add_blend_point(b, 2);
	space->add_blend_point(c, 3);
	// Inserting at 0 shifts the rest up, giving n, a, b, c; each position must move along with its
	// node, so index 3 now holds c's 3.
	space->add_blend_point(n, 9, 0);
	EXPECT_EQ(space->get_blend_point_node(0), n);
	EXPECT_EQ(space->get_blend_point_node(1), a);
	EXPECT_EQ(space->get_blend_point_position(3), 3);
	space->remove_blend_point(0);
	// An insert in the middle, giving a, b, n, c: the points before the index stay and those from
	// it on move up.
	space->add_blend_point(n, 9, 2);
	EXPECT_EQ(space->get_blend_point_node(2), n);
	EXPECT_EQ(space->get_blend_point_node(3), c);
	// Back to a, b, c, the count of 3 that the reports below name.
	space->remove_blend_point(2);

	// The accepted indices run from -1 to the number of points, so with three points 3 still
	// passes and 5 does not.
	EXPECT_REPORT(space->add_blend_point(n, 0, 5), _ERR_CONDITION_TEXT(p_at_index < -1 || p_at_index > blend_points_used));
	EXPECT_REPORT(space->add_blend_point(Ref<AnimationRootNode>(), 0), _ERR_CONDITION_TEXT(p_node.is_null()));
	EXPECT_REPORT(space->set_blend_point_node(7, n), "Index p_point=7 out of size (blend_points_used=3)");
	EXPECT_REPORT(EXPECT_EQ(space->get_blend_point_position(3), 0), "Index p_point=3 out of size (blend_points_used=3)");
	// A space may not hold itself, neither directly nor, as with outer below, through another
	// space that already holds it.
	EXPECT_REPORT(space->add_blend_point(space, 0), AnimationNode::GRAPH_CYCLE_REFUSED);
	Ref<AnimationNodeBlendSpace1D> outer;
	outer.instance();
	outer->add_blend_point(space, 0);
	EXPECT_REPORT(space->add_blend_point(outer, 0), AnimationNode::GRAPH_CYCLE_REFUSED);
	// None of the refused calls may have added or dropped a point.
	EXPECT_EQ(space->get_blend_point_count(), 3);

	// Adds 61 points to the three there, which fills the space to its limit of 64.
	for (int i = 3; i < 64; i++) {
		space->add_blend_point(a, i);
	}
	EXPECT_REPORT(space->add_blend_point(a, 0), _ERR_CONDITION_TEXT(blend_points_used >= MAX_BLEND_POINTS));
	EXPECT_EQ(space->get_blend_point_count(), 64);

	// Only the slots in use are listed for storage.
	for (int i = 0; i < 62; i++) {
		// Index 0 works each time because the remaining points move down; two of the 64 are left.
		space->remove_blend_point(0);
	}
	List<PropertyInfo> props;
	space->get_property_list(&props);
	int stored_points = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name.begins_with("blend_point_") && E->get().usage != 0) {
			stored_points++;
		}
	}
	// Two points with two stored properties each, a node and a position.
	EXPECT_EQ(stored_points, 4);

	// The two bounds may not cross: a minimum of 2 ends at 0, and a maximum of -3 under a minimum
	// of -1 ends at 0, one above it.
	space->set_min_space(2);
	EXPECT_EQ(space->get_min_space(), 0);
	space->set_min_space(-1);
	space->set_max_space(-3);
	EXPECT_EQ(space->get_max_space(), 0);
}

// Three points (0,0), (1,0), (0,1) playing a, b and c.
Ref<AnimationNodeBlendSpace2D> corner_space() {
	Ref<AnimationNodeBlendSpace2D> space;
	space.instance();
	space->add_blend_point(leaf("a"), Vector2(0, 0));
	space->add_blend_point(leaf("b"), Vector2(1, 0));
	space->add_blend_point(leaf("c"), Vector2(0, 1));
	return space;
}

TEST_F(BlendSpaceTest, TwoDimensionsWeighTheTriangleOrItsNearestEdge) {
	struct Case {
		Vector2 position;
		float value;
	};
	// Inside this triangle b weighs x, c weighs y and a the rest, so (0.1, 0.6) gives 0.3, 0.1 and
	// 0.6. A position outside is first moved to the nearest point of the triangle: (2, 2) goes to
	// (0.5, 0.5), halfway between b and c, where a has no weight and the value starts from b.
	const Case cases[] = {
		{ Vector2(0.25, 0.25), blended_value({ { SPACE_A, 0.5 }, { SPACE_B, 0.25 }, { SPACE_C, 0.25 } }) },
		{ Vector2(0.1, 0.6), blended_value({ { SPACE_A, 0.3 }, { SPACE_B, 0.1 }, { SPACE_C, 0.6 } }) },
		{ Vector2(2, 0), SPACE_B },
		{ Vector2(0.5, -1), blended_value({ { SPACE_A, 0.5 }, { SPACE_B, 0.5 } }) },
		{ Vector2(-3, 0.5), blended_value({ { SPACE_A, 0.5 }, { SPACE_C, 0.5 } }) },
		{ Vector2(2, 2), blended_value({ { SPACE_B, 0.5 }, { SPACE_C, 0.5 } }) },
	};
	Ref<AnimationNodeBlendSpace2D> space = corner_space();
	use_graph(space);
	for (const Case &k : cases) {
		SCOPED_TRACE(utf8(String(Variant(k.position))));
		set_param("blend_position", k.position);
		restart();
		// b is the shortest at 2 s and leaves 1.5 s, even at (-3, 0.5) where it has no weight. One
		// dimension reports the largest time left instead.
		const float remaining = step(0.5);
		EXPECT_NEAR(target->get_value(), k.value, 1e-3);
		ASSERT_EQ(space->get_triangle_count(), 1);
		// The smallest time left among the triangle's corners.
		EXPECT_NEAR(remaining, 1.5, 1e-5);
	}
	// A position outside comes back as the nearest point of the triangle, one inside comes back
	// unchanged.
	EXPECT_EQ(space->get_closest_point(Vector2(2, 0)), Vector2(1, 0));
	EXPECT_EQ(space->get_closest_point(Vector2(0.2, 0.2)), Vector2(0.2, 0.2));
}

// A point that is no number or endless would silence the space: in one
// dimension the points around it lose their weight, in two the
// triangulation finds no triangle at all. Refused, the old value kept.
TEST_F(BlendSpaceTest, PointsThatAreNoNumberOrEndlessAreRefused) {
	// The report quotes the source text of the condition, so both classes must name the parameter
	// p_position for this one string to match.
	const std::string refused = _ERR_CONDITION_TEXT(!is_finite(p_position));
	for (const NotFinite &bad : not_finite_numbers()) {
		const float x = bad.value;
		const std::string given = std::string(" is given ") + bad.text;
		SCOPED_TRACE(x);
		Ref<AnimationNodeBlendSpace1D> line;
		line.instance();
		line->add_blend_point(leaf("a"), 0);
		line->add_blend_point(leaf("b"), 1);
		// The insert is aimed at index 0 so that a half-done refusal would show: had the points
		// been shifted, index 1 would no longer be at 1.
		EXPECT_REPORT(line->add_blend_point(leaf("c"), x, 0), refused + " AnimationNodeBlendSpace1D: the position of a new blend point" + given + ", not a finite number; the point is not added.");
		EXPECT_REPORT(line->set_blend_point_position(1, x), refused + " AnimationNodeBlendSpace1D: the position of blend point 1" + given + ", not a finite number; the point stays where it was.");
		ASSERT_EQ(line->get_blend_point_count(), 2);
		EXPECT_EQ(line->get_blend_point_position(1), 1);
		// Stored positions alone do not prove the space still plays, so it is run too: halfway
		// between a and b gives 50.5.
		use_graph(line);
		set_param("blend_position", 0.5);
		restart();
		step(0.5);
		EXPECT_NEAR(target->get_value(), blended_value({ { SPACE_A, 0.5 }, { SPACE_B, 0.5 } }), 1e-3);

		Ref<AnimationNodeBlendSpace2D> plane = corner_space();
		// One bad component is enough to refuse the whole vector; this call spoils x, the next one
		// y, and the finite half is still printed in the report.
		EXPECT_REPORT(plane->add_blend_point(leaf("a"), Vector2(x, 5)), refused + " AnimationNodeBlendSpace2D: the position of a new blend point is given (" + bad.text + ", 5), not a finite number; the point is not added.");
		EXPECT_REPORT(plane->set_blend_point_position(1, Vector2(1, x)), refused + " AnimationNodeBlendSpace2D: the position of blend point 1 is given (1, " + bad.text + "), not a finite number; the point stays where it was.");
		ASSERT_EQ(plane->get_blend_point_count(), 3);
		EXPECT_EQ(plane->get_blend_point_position(1), Vector2(1, 0));
		// Triangulation is deferred, so without the flush the count would still be 0.
		MessageQueue::get_singleton()->flush();
		ASSERT_EQ(plane->get_triangle_count(), 1);
		use_graph(plane);
		set_param("blend_position", Vector2(0.25, 0.25));
		restart();
		step(0.5);
		EXPECT_NEAR(target->get_value(), blended_value({ { SPACE_A, 0.5 }, { SPACE_B, 0.25 }, { SPACE_C, 0.25 } }), 1e-3);
	}
}

TEST_F(BlendSpaceTest, TwoDimensionsTriangulateOnceAfterABurstOfEdits) {
	Ref<AnimationNodeBlendSpace2D> space;
	space.instance();
	// The points become the corners of a square, indices 0 to 3, with the centre added last as
	// index 4.
	space->add_blend_point(leaf("a"), Vector2(1, 1));
	space->add_blend_point(leaf("b"), Vector2(-1, 1));
	// With two points: no triangle.
	EXPECT_REPORT(EXPECT_EQ(space->get_triangle_point(0, 0), -1), "Index p_triangle=0 out of size (triangles.size()=0)");
	space->add_blend_point(leaf("c"), Vector2(-1, -1));
	space->add_blend_point(leaf("a"), Vector2(1, -1));
	space->add_blend_point(leaf("b"), Vector2(0, 0));
	// Still the old count until the deferred call runs.
	EXPECT_EQ(space->get_triangle_count(), 0);
	MessageQueue::get_singleton()->flush();
	ASSERT_EQ(space->get_triangle_count(), 4);
	for (int t = 0; t < 4; t++) {
		// Corners are kept in ascending order, and the centre has the highest index, so it must be
		// the last corner.
		EXPECT_EQ(space->get_triangle_point(t, 2), 4) << "every triangle of a square and its centre holds the centre";
		EXPECT_LT(space->get_triangle_point(t, 0), space->get_triangle_point(t, 1));
	}
	// Automatic triangles are not stored, and a stored list is ignored.
	List<PropertyInfo> props;
	space->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "triangles") {
			EXPECT_EQ(E->get().usage, 0u);
		}
	}
	Vector<int> one;
	one.push_back(0);
	one.push_back(1);
	one.push_back(2);
	// Had the list been taken, the count would drop to 1.
	space->set("triangles", one);
	EXPECT_EQ(space->get_triangle_count(), 4);
}

TEST_F(BlendSpaceTest, TwoDimensionsByHandKeepTrianglesInStepWithThePoints) {
	Ref<AnimationNodeBlendSpace2D> space;
	space.instance();
	space->set_auto_triangles(false);
	for (int i = 0; i < 4; i++) {
		// Points on a parabola, (0,0), (1,1), (2,4) and (3,9): no three lie on one line, so any
		// three make a real triangle.
		space->add_blend_point(leaf("a"), Vector2(i, i * i));
	}
	// Given out of order on purpose: the corners are stored sorted, as 0, 1, 2.
	space->add_triangle(2, 0, 1);
	EXPECT_EQ(space->get_triangle_point(0, 0), 0);
	EXPECT_EQ(space->get_triangle_point(0, 2), 2);
	// The same three corners in another order count as the same triangle, which sorting makes easy
	// to tell.
	EXPECT_REPORT(space->add_triangle(1, 2, 0), _ERR_CONDITION_TEXT(all_equal));
	EXPECT_REPORT(space->add_triangle(0, 1, 9), "Index p_z=9 out of size (blend_points_used=4)");
	EXPECT_REPORT(EXPECT_EQ(space->get_triangle_point(0, 3), -1), "Index p_point=3 out of size (3=3)");
	EXPECT_REPORT(space->remove_triangle(4), "Index p_triangle=4 out of size (triangles.size()=1)");
	// Shares points 0 and 2 with the first triangle but not point 1, so it outlives the removal
	// below as 0, 1, 2.
	space->add_triangle(0, 2, 3);

	// Removing point 1 drops the triangle on it and renumbers the other.
	space->remove_blend_point(1);
	ASSERT_EQ(space->get_triangle_count(), 1);
	EXPECT_TRUE(space->has_triangle(0, 1, 2));

	// Inserting at 1 moves the corners at or above it up.
	space->add_blend_point(leaf("b"), Vector2(5, 5), 1);
	EXPECT_TRUE(space->has_triangle(0, 2, 3));

	Vector<int> seven;
	// Seven indices cannot be split into threes; the list is refused whole and the triangle
	// already there stays.
	ASSERT_EQ(seven.resize(7), OK);
	EXPECT_REPORT(space->set("triangles", seven), _ERR_CONDITION_TEXT(p_triangles.size() % 3 != 0));
	EXPECT_EQ(space->get_triangle_count(), 1);

	// Each axis is held below its maximum on its own: x is pulled back to 0 while y takes the -5.
	space->set_min_space(Vector2(5, -5));
	EXPECT_EQ(space->get_min_space(), Vector2(0, -5));
	EXPECT_REPORT(space->add_blend_point(space, Vector2()), AnimationNode::GRAPH_CYCLE_REFUSED);
}

TEST_F(BlendSpaceTest, DiscreteModesPlayTheNearestPointAlone) {
	for (AnimationNodeBlendSpace2D::BlendMode mode : { AnimationNodeBlendSpace2D::BLEND_MODE_DISCRETE, AnimationNodeBlendSpace2D::BLEND_MODE_DISCRETE_CARRY }) {
		SCOPED_TRACE(int(mode));
		Ref<AnimationNodeBlendSpace2D> space;
		space.instance();
		space->set_blend_mode(mode);
		use_graph(space);
		// The tree keeps parameter values across graphs of the same names.
		set_param("closest", -1);
		// The first mode's round leaves "closest" at 1; without the reset the second would start
		// from that and fail the check for -1 below.
		restart();
		// No points: nothing plays, nothing is written.
		EXPECT_EQ(step(0.5), 0);
		EXPECT_EQ(int(param("closest")), -1);

		space->add_blend_point(leaf("a"), Vector2(0, 0));
		space->add_blend_point(leaf("b"), Vector2(1, 0));
		use_graph(space);
		// A tie goes to the lower index; the newly chosen point starts at 0
		// (on the start step, here).
		set_param("blend_position", Vector2(0.5, 0));
		restart();
		// The restart's own step already chose a and left it at 0 s, so the time left is a's full
		// 4 s.
		EXPECT_EQ(probe->last_result, 4);
		EXPECT_NEAR(target->get_value(), 0, 1e-5);
		EXPECT_EQ(int(param("closest")), 0);
		EXPECT_NEAR(float(param("length_internal")), 4, 1e-5);
		EXPECT_NEAR(step(0.5), 3.5, 1e-5);
		EXPECT_NEAR(target->get_value(), 0.5, 1e-4);

		// A script may write any number to the internal parameter: one that
		// names no point counts as none played.
		set_param("closest", 1000);
		set_param("blend_position", Vector2(1, 0));
		// With no valid earlier point there is no time to carry over, so in both modes b starts at
		// 0 s and writes 100, not the 100.5 of a 0.5 s step.
		EXPECT_NO_REPORT(step(0.5));
		EXPECT_EQ(int(param("closest")), 1);
		EXPECT_NEAR(target->get_value(), 100, 1e-4);
	}
}

TEST_F(BlendSpaceTest, SavedSpacesLoadAndSaveBackToTheSameText) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };

	Ref<AnimationNodeBlendSpace1D> line;
	line.instance();
	line->add_blend_point(leaf("a"), -0.5);
	line->add_blend_point(leaf("b"), 0.75);
	line->set_value_label("speed");
	line->set_snap(0.25);

	Ref<AnimationNodeBlendSpace2D> hand = corner_space();
	// Triangles are stored only while the automatic mode is off, and a hand-made one needs it off
	// to be kept.
	hand->set_auto_triangles(false);
	hand->add_triangle(0, 1, 2);
	hand->set_blend_mode(AnimationNodeBlendSpace2D::BLEND_MODE_DISCRETE_CARRY);
	hand->set_x_label("left");

	Ref<AnimationNodeBlendSpace2D> automatic = corner_space();
	// A fourth point, index 3, whose entry the saved text must contain.
	automatic->add_blend_point(leaf("c"), Vector2(2, 2));

	struct Case {
		const char *file;
		Ref<Resource> space;
		const char *contains;
	};
	const Case cases[] = {
		{ "line.tres", line, "blend_point_1/pos = 0.75" },
		{ "hand.tres", hand, "triangles = PoolIntArray( 0, 1, 2 )" },
		{ "auto.tres", automatic, "blend_point_3/node = SubResource" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.file);
		// Lets any pending triangulation finish before the space is saved; the same is done for
		// the loaded copy below.
		MessageQueue::get_singleton()->flush();
		ASSERT_EQ(ResourceSaver::save(String("res://") + k.file, k.space), OK);
		const std::string first = read_file(dir.file(k.file));
		EXPECT_NE(first.find(k.contains), std::string::npos) << first;
		// No case has more than four points, so an entry for index 4 would mean that unused slots
		// are written out.
		EXPECT_EQ(first.find("blend_point_4/"), std::string::npos) << first;
		Ref<Resource> back = ResourceLoader::load(String("res://") + k.file, "", true);
		ASSERT_TRUE(back.is_valid());
		MessageQueue::get_singleton()->flush();
		ASSERT_EQ(ResourceSaver::save("res://again.tres", back), OK);
		// Comparing the whole text catches whatever the load lost, changed or reordered, beyond
		// the one line looked for above.
		EXPECT_EQ(read_file(dir.file("again.tres")), first);
	}
	Ref<AnimationNodeBlendSpace2D> hand_back = ResourceLoader::load("res://hand.tres", "", true);
	EXPECT_EQ(hand_back->get_triangle_count(), 1);
	EXPECT_EQ(hand_back->get_blend_point_position(1), Vector2(1, 0));
	EXPECT_EQ(hand_back->get_blend_mode(), AnimationNodeBlendSpace2D::BLEND_MODE_DISCRETE_CARRY);
	Ref<AnimationNodeBlendSpace2D> auto_back = ResourceLoader::load("res://auto.tres", "", true);
	EXPECT_EQ(auto_back->get_blend_point_count(), 4);
	// The automatic triangles are not in the file, so this one was made from the loaded points; a
	// missing triangle would give -1.
	EXPECT_EQ(auto_back->get_triangle_point(0, 0), 0);
}

} // namespace
