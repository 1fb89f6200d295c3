/*
 * Checks how a follower is placed along a path's curve, and how a path answers the editor's
 * rectangle and click queries. The fixture builds a path with a straight line of length 100 and
 * one follower as its child. Setting an offset is what places the follower, so the tests set one
 * after changing the curve or the loop mode and then read the position and rotation.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/2d/path_2d.h"
#include "scene/resources/curve_2d.h"

#include <cmath>

using namespace tandu_test;

namespace {

class Path2DTest : public CanvasTreeTest {
protected:
	Path2D *path = nullptr;
	PathFollow2D *follow = nullptr;

	// A straight curve from p_from to p_to.
	void set_line(const Vector2 &p_from, const Vector2 &p_to) {
		// A new curve is made on each call and replaces the path's old one; the old curve's points
		// are not edited.
		Ref<Curve2D> curve;
		curve.instance();
		curve->add_point(p_from);
		curve->add_point(p_to);
		path->set_curve(curve);
	}

	void SetUp() override {
		CanvasTreeTest::SetUp();
		path = memnew(Path2D);
		// The path is in the tree and has its curve before the follower is added, so the follower
		// finds both when it enters.
		root()->add_child(path);
		set_line(Vector2(0, 0), Vector2(100, 0));
		follow = memnew(PathFollow2D);
		path->add_child(follow);
	}
};

TEST_F(Path2DTest, OffsetsWrapOrClampAlongTheCurve) {
	// The baked length of the straight line falls a little short of 100.
	const float length = path->get_curve()->get_baked_length();
	ASSERT_NEAR(length, 100, 0.05);
	follow->set_rotate(false);
	struct Case {
		bool loop;
		float offset;
		float x;
	};
	// With looping, 250 loses two lengths and lands near 50, and -25 lands near 75; without it the
	// position stops at 100 or 0.
	const Case cases[] = {
		{ true, 250, 250 - 2 * length },
		{ true, -25, length - 25 },
		{ false, 250, 100 },
		{ false, -25, 0 },
		{ false, 40, 40 },
	};
	for (const Case &c : cases) {
		follow->set_loop(c.loop);
		follow->set_offset(c.offset);
		EXPECT_NEAR(follow->get_position().x, c.x, 0.05) << c.loop << " " << c.offset;
	}
	EXPECT_FLOAT_EQ(follow->get_unit_offset(), 40 / length);
	// Only the position is clamped. The stored offset stays 250, so the unit offset reads about
	// 2.5.
	follow->set_offset(250);
	EXPECT_FLOAT_EQ(follow->get_unit_offset(), 250 / length);
	follow->set_unit_offset(0.25);
	EXPECT_NEAR(follow->get_offset(), 25, 0.01);

	// Without rotation the offsets add to the point; the rotation stays.
	follow->set_rotation(1);
	follow->set_h_offset(3);
	follow->set_v_offset(2);
	// The unit offset 0.25 is about 25 along the line, plus the horizontal offset 3.
	EXPECT_NEAR(follow->get_position().x, 28, 0.05);
	EXPECT_NEAR(follow->get_position().y, 2, 1e-4);
	EXPECT_FLOAT_EQ(follow->get_rotation(), 1);
}

TEST_F(Path2DTest, RotatingFollowerFacesAlongTheCurve) {
	follow->set_h_offset(3);
	follow->set_v_offset(2);
	follow->set_offset(10);
	EXPECT_NEAR(follow->get_position().x, 13, 0.05);
	EXPECT_NEAR(follow->get_position().y, 2, 1e-3);
	EXPECT_NEAR(follow->get_rotation(), 0, 1e-5);

	// Along +y: a quarter turn, and the vertical offset moves toward -x.
	set_line(Vector2(0, 0), Vector2(0, 100));
	// The offset is set again because a new curve alone does not move the follower. Facing +y, the
	// horizontal offset adds to y: 10 + 3 = 13.
	follow->set_offset(10);
	EXPECT_NEAR(follow->get_position().x, -2, 1e-3);
	EXPECT_NEAR(follow->get_position().y, 13, 0.05);
	EXPECT_NEAR(follow->get_rotation(), Math_PI / 2, 1e-5);

	// At the end of an open curve the direction comes from behind.
	follow->set_loop(false);
	follow->set_offset(100);
	EXPECT_NEAR(follow->get_rotation(), Math_PI / 2, 1e-5);
}

TEST_F(Path2DTest, FollowersWithoutAPathStayPut) {
	PathFollow2D *orphan = memnew(PathFollow2D);
	root()->add_child(orphan);
	// A unit offset needs a curve length to become an offset; with no path there is none, and the
	// offset stays 0.
	orphan->set_unit_offset(0.5);
	EXPECT_EQ(orphan->get_offset(), 0);
	EXPECT_EQ(orphan->get_unit_offset(), 0);
	orphan->set_offset(30);
	EXPECT_EQ(orphan->get_position(), Vector2());

	// The offset's hint carries the curve's length, or 10000 without a path.
	auto offset_hint = [](Object *p_object) {
		List<PropertyInfo> properties;
		p_object->get_property_list(&properties);
		for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
			const PropertyInfo &p = E->get();
			if (p.name == "offset") {
				return utf8(p.hint_string);
			}
		}
		return std::string();
	};
	EXPECT_EQ(offset_hint(orphan), "0,10000,0.01,or_greater");
	// Built from the baked length, which is slightly under 100, so a fixed "100" would not match.
	EXPECT_EQ(offset_hint(follow), "0," + utf8(rtos(path->get_curve()->get_baked_length())) + ",0.01,or_greater");

	// Changing the curve does not move existing followers.
	follow->set_rotate(false);
	follow->set_offset(50);
	set_line(Vector2(0, 10), Vector2(100, 10));
	EXPECT_NEAR(follow->get_position().y, 0, 1e-5);
}

TEST_F(Path2DTest, EditingRectAndClickTest) {
	Ref<Curve2D> single;
	single.instance();
	single->add_point(Vector2(5, 5));
	path->set_curve(single);
	EXPECT_EQ(path->_edit_get_rect(), Rect2(5, 5, 0, 0));
	set_line(Vector2(0, 0), Vector2(100, 0));
	EXPECT_EQ(path->_edit_get_rect(), Rect2(0, 0, 100, 0));
	// The distance to the line decides: 2 is within the tolerance of 3 and 4 is not. Beyond the
	// start, (-2, 0) counts by its distance of 2 to the end point.
	EXPECT_TRUE(path->_edit_is_selected_on_click(Point2(50, 2), 3));
	EXPECT_FALSE(path->_edit_is_selected_on_click(Point2(50, 4), 3));
	EXPECT_TRUE(path->_edit_is_selected_on_click(Point2(-2, 0), 3));
	path->set_curve(Ref<Curve2D>());
	EXPECT_EQ(path->_edit_get_rect(), Rect2());
	// Without a curve even a tolerance of 100 selects nothing.
	EXPECT_FALSE(path->_edit_is_selected_on_click(Point2(), 100));
	EXPECT_EQ(path->get_self_modulate(), Color(0.5, 0.6, 1.0, 0.7));
}

} // namespace
