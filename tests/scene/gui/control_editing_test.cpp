// Editing hooks and the property listing of controls: moving the pivot of a
// rotated control keeps its drawn place, rectangles set by hand snap to whole
// units, the listing stores anchors before margins and never the rectangle,
// and argument completion offers the default theme's item names.

#include "scene/2d/canvas_test_util.h"

#include "scene/gui/control.h"
#include "scene/resources/theme.h"

using namespace tandu_test;

namespace control_editing_test {

// Drives a control's editor-facing calls directly and compares what they leave behind: position
// and size, drawn corners, the property list and the completion options. Each test places its
// controls under the root through make(), and near() compares results that went through a
// rotation. The completion test also swaps the process-wide default theme, which it must put back
// before it ends.
class ControlEditingTest : public CanvasTreeTest {
protected:
	Control *make(const Rect2 &p_rect) {
		Control *c = memnew(Control);
		c->set_position(p_rect.position);
		c->set_size(p_rect.size);
		root()->add_child(c);
		return c;
	}
	static bool near(const Point2 &p_a, const Point2 &p_b) {
		return Math::abs(p_a.x - p_b.x) < 1e-3 && Math::abs(p_a.y - p_b.y) < 1e-3;
	}
};

// The corners stay put only if the position makes up for the new pivot. At 90 degrees the pivot
// moves by (15, 10), which the rotation turns into (-10, 15), so the position has to go from (10,
// 20) to (-15, 25).
TEST_F(ControlEditingTest, MovingThePivotKeepsARotatedControlInPlace) {
	const float degrees[] = { 0, 30, 90, 200 };
	for (float d : degrees) {
		Control *c = make(Rect2(10, 20, 40, 30));
		c->set_rotation_degrees(d);
		c->set_pivot_offset(Vector2(5, 5));
		const Transform2D before = c->get_transform();
		c->_edit_set_pivot(Point2(20, 15));
		EXPECT_EQ(c->get_pivot_offset(), Vector2(20, 15));
		EXPECT_TRUE(near(c->get_size(), Size2(40, 30)));
		for (const Point2 &corner : { Point2(0, 0), Point2(40, 0), Point2(40, 30), Point2(0, 30) }) {
			EXPECT_TRUE(near(c->get_transform().xform(corner), before.xform(corner))) << d << " " << utf8(String(corner));
		}
		memdelete(c);
	}
}

TEST_F(ControlEditingTest, RectanglesSetByHandSnapToWholeUnits) {
	Control *c = make(Rect2(10, 20, 40, 30));
	// The rectangle is relative to the control: its position is an offset added to (10, 20), so
	// 2.4 and 3.6 round to 2 and 4 and give (12, 24).
	c->_edit_set_rect(Rect2(2.4, 3.6, 50.5, 60.2));
	EXPECT_EQ(c->get_position(), Point2(12, 24));
	EXPECT_EQ(c->get_size(), Size2(51, 60));
	EXPECT_EQ(c->_edit_get_rect(), Rect2(0, 0, 51, 60));
	// Under a rotation the offset turns with the control.
	c->set_rotation_degrees(90);
	// Turned by 90 degrees, the offset (10, 0) becomes (0, 10), so y goes from 24 to 34.
	c->_edit_set_rect(Rect2(10, 0, 51, 60));
	EXPECT_EQ(c->get_position(), Point2(12, 34));
}

TEST_F(ControlEditingTest, TheListingStoresAnchorsBeforeMarginsAndNeverTheRectangle) {
	Control *c = make(Rect2(0, 0, 10, 10));
	List<PropertyInfo> list;
	c->get_property_list(&list);
	std::vector<std::string> names;
	std::map<std::string, uint32_t> usage;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		names.push_back(utf8(E->get().name));
		usage[names.back()] = E->get().usage;
	}
	// A name that is not listed gets the list's length, so it compares after all listed ones.
	auto at = [&](const char *p_name) { return std::find(names.begin(), names.end(), p_name) - names.begin(); };
	EXPECT_LT(at("visible"), at("Control"));
	EXPECT_LT(at("Control"), at("anchor_left"));
	EXPECT_LT(at("anchor_bottom"), at("margin_left"));
	EXPECT_LT(at("margin_bottom"), at("grow_horizontal"));
	EXPECT_LT(at("size_flags_stretch_ratio"), at("theme"));
	EXPECT_EQ(usage["Control"], uint32_t(PROPERTY_USAGE_CATEGORY));
	// Editor usage without storage: the rectangle can be edited but is not saved, since anchors
	// and margins already determine it.
	EXPECT_EQ(usage["rect_position"], uint32_t(PROPERTY_USAGE_EDITOR));
	EXPECT_EQ(usage["rect_size"], uint32_t(PROPERTY_USAGE_EDITOR));
	EXPECT_EQ(usage["rect_global_position"], 0u);
	EXPECT_EQ(usage["rect_min_size"], uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(usage["hint_tooltip"], uint32_t(PROPERTY_USAGE_DEFAULT));
	// The set drops repeated names, so equal sizes mean that no property is listed twice.
	EXPECT_EQ(names.size(), std::set<std::string>(names.begin(), names.end()).size());
}

TEST_F(ControlEditingTest, CompletionOffersTheDefaultThemeItemNames) {
	// The reference keeps the old default theme alive while another one replaces it.
	Ref<Theme> previous = Theme::get_default();
	Ref<Theme> theme;
	theme.instance();
	// Added out of alphabetical order, so the expected lists also check the sorting.
	theme->set_color("zeta", "Control", Color());
	theme->set_color("alpha", "Control", Color());
	theme->set_constant("gap", "Control", 1);
	theme->set_color("other", "Button", Color());
	Theme::set_default(theme);
	Control *c = make(Rect2());
	struct Case {
		const char *function;
		int argument;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
		{ "get_color", 0, { "\"alpha\"", "\"zeta\"" } },
		{ "add_color_override", 0, { "\"alpha\"", "\"zeta\"" } },
		{ "get_constant", 0, { "\"gap\"" } },
		{ "get_color", 1, {} },
		{ "get_icon", 0, {} },
	};
	for (const Case &k : cases) {
		List<String> options;
		c->get_argument_options(k.function, k.argument, &options);
		std::vector<std::string> got;
		for (const List<String>::Element *E = options.front(); E; E = E->next()) {
			got.push_back(utf8(E->get()));
		}
		EXPECT_EQ(got, k.expected) << k.function << " " << k.argument;
	}
	Theme::set_default(previous);
}

} // namespace control_editing_test
