// The spin box: the value shown as text with its step's decimals, prefix
// and suffix; typed numbers read back; arrow clicks, right clicks, the
// wheel and the vertical drag, pushed through the root viewport.
#include "scene/gui/gui_input_test_util.h"
#include "scene/gui/pointer_input_test_util.h"

#include "scene/gui/line_edit.h"
#include "scene/gui/spin_box.h"
#include "scene/main/timer.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

using namespace tandu_test;

namespace {

class SpinBoxTest : public GuiInputTest {
protected:
	SpinBox *spin = nullptr;

	void SetUp() override {
		GuiInputTest::SetUp();
		Ref<BitmapFont> font;
		font.instance();
		font->set_height(12);
		for (CharType c = 32; c < 127; c++) {
			font->add_char(c, -1, Rect2(0, 0, 0, 12), Size2(), 8);
		}
		theme->set_font("font", "LineEdit", font);
		theme->set_stylebox("normal", "LineEdit", make_margin_box(2, 2, 2, 2));
		theme->set_constant("minimum_spaces", "LineEdit", 4);
		Ref<Image> image;
		image.instance();
		image->create(16, 20, false, Image::FORMAT_RGBA8);
		Ref<ImageTexture> updown;
		updown.instance();
		updown->create_from_image(image);
		theme->set_icon("updown", "SpinBox", updown);

		spin = add(memnew(SpinBox));
		spin->set_position(Point2(10, 10));
		spin->set_size(Size2(100, 20));
		step();
	}

	std::string shown() const { return utf8(spin->get_line_edit()->get_text()); }

	void mouse_event(int p_index, bool p_pressed, const Point2 &p_pos, float p_factor = 1) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(p_index);
		mb->set_pressed(p_pressed);
		mb->set_factor(p_factor);
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		tree->input_event(mb);
	}
	void drag_by(const Point2 &p_pos, const Vector2 &p_relative) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_button_mask(BUTTON_MASK_LEFT);
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		mm->set_relative(p_relative);
		tree->input_event(mm);
	}
};

// The arrows are the 16 pixels at the right end.
const Point2 SPIN_UP(100, 12);
const Point2 SPIN_DOWN(100, 28);

TEST_F(SpinBoxTest, TheValueShowsWithTheStepsDecimalsPrefixAndSuffix) {
	struct Case {
		double step, value;
		const char *prefix, *suffix, *expected;
	};
	const Case cases[] = {
		{ 1, 42, "", "", "42" },
		{ 1, 42, "$", "", "$ 42" },
		{ 1, 42, "", "kg", "42 kg" },
		{ 0.25, 0.75, "", "", "0.8" },
		{ 0.01, 2.5, "", "", "2.5" },
		{ 0.01, 3, "", "", "3" },
	};
	for (const Case &c : cases) {
		spin->set_step(c.step);
		spin->set_value(c.value);
		spin->set_prefix(c.prefix);
		spin->set_suffix(c.suffix);
		EXPECT_EQ(shown(), c.expected) << c.step << " " << c.value;
	}
	// The field ends where the arrows begin.
	EXPECT_EQ(spin->get_line_edit()->get_size().x, 100 - 16);
	EXPECT_EQ(spin->get_minimum_size().x, 2 * 2 + 4 * 8 + 16);
}

TEST_F(SpinBoxTest, TypedTextIsReadAsANumberOrAsZeroThenClamped) {
	spin->set_prefix("$");
	spin->set_suffix("kg");
	spin->set_value(42);
	struct Case {
		double min;
		const char *typed;
		double expected;
		const char *shown;
	};
	// Numbers past the float range stand for the end on their side.
	const std::string nines(10000, '9');
	const std::string minus_nines = "-" + nines;
	const Case cases[] = {
		{ -10, "$ 7 kg", 7, "$ 7 kg" },
		{ -10, "9", 9, "$ 9 kg" },
		{ -10, " -3.4", -3, "$ -3 kg" },
		{ -10, "1e3", 100, "$ 100 kg" },
		{ -10, "letters", 0, "$ 0 kg" },
		{ -10, "9", 9, "$ 9 kg" },
		{ -10, "", 0, "$ 0 kg" },
		{ 5, "$ 12", 12, "$ 12 kg" },
		{ 5, "abc", 5, "$ 5 kg" },
		{ 5, "$ -", 5, "$ 5 kg" },
		{ -10, "1e999", 100, "$ 100 kg" },
		{ -10, "$ -1e999", -10, "$ -10 kg" },
		{ -10, nines.c_str(), 100, "$ 100 kg" },
		{ -10, minus_nines.c_str(), -10, "$ -10 kg" },
	};
	for (const Case &c : cases) {
		spin->set_min(c.min);
		spin->get_line_edit()->set_text(c.typed);
		spin->_text_entered(spin->get_line_edit()->get_text());
		EXPECT_DOUBLE_EQ(spin->get_value(), c.expected) << c.typed;
		EXPECT_EQ(shown(), c.shown) << c.typed;
	}
	spin->set_value(100);

	// Enter in the field reads it once the queue is flushed.
	spin->get_line_edit()->grab_focus();
	spin->get_line_edit()->set_text("12");
	key(KEY_ENTER);
	EXPECT_DOUBLE_EQ(spin->get_value(), 100);
	settle();
	EXPECT_DOUBLE_EQ(spin->get_value(), 12);
}

TEST_F(SpinBoxTest, ArrowsStepClampAndDrag) {
	spin->set_value(50);
	mouse_event(BUTTON_LEFT, true, SPIN_UP);
	mouse_event(BUTTON_LEFT, false, SPIN_UP);
	EXPECT_DOUBLE_EQ(spin->get_value(), 51);
	EXPECT_TRUE(spin->get_line_edit()->has_focus());
	mouse_event(BUTTON_LEFT, true, SPIN_DOWN);
	mouse_event(BUTTON_LEFT, false, SPIN_DOWN);
	EXPECT_DOUBLE_EQ(spin->get_value(), 50);
	mouse_event(BUTTON_RIGHT, true, SPIN_DOWN);
	EXPECT_DOUBLE_EQ(spin->get_value(), 0);
	mouse_event(BUTTON_RIGHT, true, SPIN_UP);
	EXPECT_DOUBLE_EQ(spin->get_value(), 100);

	spin->set_value(10);
	mouse_event(BUTTON_WHEEL_UP, true, SPIN_UP, 2);
	EXPECT_DOUBLE_EQ(spin->get_value(), 12);
	spin->get_line_edit()->release_focus();
	mouse_event(BUTTON_WHEEL_DOWN, true, SPIN_UP);
	EXPECT_DOUBLE_EQ(spin->get_value(), 12);

	// A press and a move of more than 2 pixels start the drag from the
	// value after the press; 100 pixels up add 0.01 * 100^1.8 steps.
	mouse_event(BUTTON_LEFT, true, SPIN_UP);
	EXPECT_DOUBLE_EQ(spin->get_value(), 13);
	drag_by(SPIN_UP + Vector2(0, -3), Vector2(0, -3));
	drag_by(SPIN_UP + Vector2(0, -3), Vector2(0, -100));
	EXPECT_DOUBLE_EQ(spin->get_value(), 13 + 40);
	mouse_event(BUTTON_LEFT, false, SPIN_UP);

	spin->set_editable(false);
	mouse_event(BUTTON_LEFT, true, SPIN_UP);
	mouse_event(BUTTON_LEFT, false, SPIN_UP);
	EXPECT_DOUBLE_EQ(spin->get_value(), 53);

	// A drag starts from a value past the float range as it stands (the
	// steps it adds are lost in its precision), where it jumped to the
	// maximum.
	spin->set_editable(true);
	spin->set_min(-1e308);
	spin->set_max(1e308);
	spin->set_value(1e300);
	mouse_event(BUTTON_LEFT, true, SPIN_UP);
	drag_by(SPIN_UP + Vector2(0, -3), Vector2(0, -3));
	drag_by(SPIN_UP + Vector2(0, -3), Vector2(0, -100));
	EXPECT_DOUBLE_EQ(spin->get_value(), 1e300);
	drag_by(SPIN_UP + Vector2(0, -3), Vector2(0, 200));
	EXPECT_DOUBLE_EQ(spin->get_value(), 1e300);
	mouse_event(BUTTON_LEFT, false, SPIN_UP);
}

// Held on an arrow: a step at once, one after 0.6 s, then one every
// 0.075 s until the release.
TEST_F(SpinBoxTest, AHeldArrowRepeatsAfterADelayThenQuickly) {
	PointerInput *pointer = Input::get_singleton() ? nullptr : memnew(PointerInput);
	if (pointer) {
		pointer->position = SPIN_UP;
		pointer->buttons = BUTTON_MASK_LEFT;
	}
	spin->set_value(50);
	mouse_event(BUTTON_LEFT, true, SPIN_UP);
	EXPECT_DOUBLE_EQ(spin->get_value(), 51);
	tree->idle(0.5f);
	EXPECT_DOUBLE_EQ(spin->get_value(), 51) << "nothing before 0.6 s";
	tree->idle(0.15f);
	EXPECT_DOUBLE_EQ(spin->get_value(), 52);
	for (int i = 0; i < 3; i++) {
		tree->idle(0.08f);
	}
	EXPECT_DOUBLE_EQ(spin->get_value(), 55) << "then every 0.075 s";
	if (pointer) {
		pointer->buttons = 0;
	}
	mouse_event(BUTTON_LEFT, false, SPIN_UP);
	tree->idle(0.2f);
	EXPECT_DOUBLE_EQ(spin->get_value(), 55) << "the release stops it";
	if (pointer) {
		memdelete(pointer);
	}
}

} // namespace

namespace {

// A script may free the repeat timer (get_children hands it out): the
// arrows still step once per press, and leave alone whatever timer is made
// in its place, where a press started the new one with the arrows' delay.
TEST_F(SpinBoxTest, ArrowsStepWithoutTheRepeatTimerAScriptFreed) {
	Timer *own = nullptr;
	for (int i = 0; i < spin->get_child_count(); i++) {
		own = own ? own : Object::cast_to<Timer>(spin->get_child(i));
	}
	ASSERT_NE(own, nullptr);
	memdelete(own);
	// Made at once, so it most often takes the freed timer's memory.
	Timer *other = memnew(Timer);
	other->set_wait_time(5);
	root()->add_child(other);

	spin->set_value(50);
	mouse_event(BUTTON_LEFT, true, SPIN_UP);
	spin->call("_range_click_timeout");
	mouse_event(BUTTON_LEFT, false, SPIN_UP);
	EXPECT_DOUBLE_EQ(spin->get_value(), 51);
	mouse_event(BUTTON_LEFT, true, SPIN_DOWN);
	mouse_event(BUTTON_LEFT, false, SPIN_DOWN);
	EXPECT_DOUBLE_EQ(spin->get_value(), 50);
	EXPECT_FLOAT_EQ(other->get_wait_time(), 5);
	EXPECT_TRUE(other->is_stopped());
	memdelete(other);
}

} // namespace
