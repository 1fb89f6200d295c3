// Sliders driven end to end through the root viewport: presses that move
// the grabber under the pointer, drags relative to the press, the wheel and
// the direction actions.
#include "scene/gui/gui_input_test_util.h"

#include "scene/gui/slider.h"
#include "scene/resources/texture.h"

using namespace tandu_test;

namespace {

class SliderTest : public GuiInputTest {
protected:
	void SetUp() override {
		GuiInputTest::SetUp();
		Ref<Image> image;
		image.instance();
		image->create(16, 16, false, Image::FORMAT_RGBA8);
		Ref<ImageTexture> grabber;
		grabber.instance();
		grabber->create_from_image(image);
		for (const char *type : { "HSlider", "VSlider" }) {
			for (const char *name : { "grabber", "grabber_highlight", "grabber_disabled" }) {
				theme->set_icon(name, type, grabber);
			}
			theme->set_stylebox("slider", type, make_margin_box(1.5, 2, 1, 2.25));
		}
	}

};

TEST_F(SliderTest, TicksBeyondThePixelsOfTheTrackDrawOncePerPixel) {
	Ref<Image> image;
	image.instance();
	image->create(4, 4, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> tick;
	tick.instance();
	tick->create_from_image(image);
	theme->set_icon("tick", "HSlider", tick);
	// 200 wide with a 16-pixel grabber: 184 pixels of travel, ticks offset
	// by 8 - 2.
	struct Case {
		int ticks;
		bool on_borders;
		int drawn;
		float first, last;
	};
	const Case cases[] = {
		{ 5, true, 5, 6, 190 },
		{ 5, false, 3, 52, 144 },
		{ 185, true, 185, 6, 190 },
		{ 100000, true, 185, 6, 190 },
		{ 2000000000, false, 185, 6, 190 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ticks);
		HSlider *s = add(memnew(HSlider));
		s->set_size(Size2(200, 20));
		s->set_ticks(c.ticks);
		s->set_ticks_on_borders(c.on_borders);
		step();
		std::vector<std::string> ticks;
		for (const std::string &command : server->commands[s->get_canvas_item()]) {
			const std::string tick_size = ", 4, 4";
			if (command.find("texture_rect") == 0 && command.size() > tick_size.size() && command.compare(command.size() - tick_size.size(), tick_size.size(), tick_size) == 0) {
				ticks.push_back(command);
			}
		}
		ASSERT_EQ(int(ticks.size()), c.drawn);
		const int y0 = (20 - 4) / 2;
		EXPECT_EQ(ticks.front(), "texture_rect " + rect_text(Rect2(c.first, y0, 4, 4)));
		EXPECT_EQ(ticks.back(), "texture_rect " + rect_text(Rect2(c.last, y0, 4, 4)));
		memdelete(s);
	}
}

TEST_F(SliderTest, PressesJumpDragsFollowAndKeysStep) {
	HSlider *h = add(memnew(HSlider));
	h->set_size(Size2(200, 20));
	EXPECT_EQ(h->get_focus_mode(), Control::FOCUS_ALL);
	// The track box's size, truncated, whatever the orientation.
	EXPECT_EQ(h->get_minimum_size(), Size2(2, 4));

	// (108 - 8) / 184 of 100, snapped to the step.
	mouse(BUTTON_LEFT, true, Point2(108, 10));
	EXPECT_EQ(h->get_value(), 54);
	motion(Point2(154, 10)); // A quarter of the travel further.
	EXPECT_EQ(h->get_value(), 79);
	mouse(BUTTON_LEFT, false, Point2(154, 10));
	motion(Point2(20, 10));
	EXPECT_EQ(h->get_value(), 79);

	// The wheel takes the range's step even with a custom step.
	h->set_custom_step(10);
	mouse(BUTTON_WHEEL_UP, true, Point2(20, 10));
	EXPECT_EQ(h->get_value(), 80);
	h->set_scrollable(false);
	mouse(BUTTON_WHEEL_UP, true, Point2(20, 10));
	EXPECT_EQ(h->get_value(), 80);

	h->grab_focus();
	struct Key {
		uint32_t scancode;
		double value;
	};
	const Key keys[] = { { KEY_LEFT, 70 }, { KEY_UP, 70 }, { KEY_RIGHT, 80 }, { KEY_HOME, 0 }, { KEY_END, 100 } };
	for (const Key &k : keys) {
		key(k.scancode);
		EXPECT_EQ(h->get_value(), k.value) << k.scancode;
	}

	// Not editable: nothing reaches the value.
	h->set_editable(false);
	mouse(BUTTON_LEFT, true, Point2(20, 10));
	mouse(BUTTON_LEFT, false, Point2(20, 10));
	key(KEY_HOME);
	EXPECT_EQ(h->get_value(), 100);
}

TEST_F(SliderTest, VerticalSlidersGrowUpwards) {
	VSlider *v = add(memnew(VSlider));
	v->set_position(Point2(300, 0));
	v->set_size(Size2(20, 116));
	mouse(BUTTON_LEFT, true, Point2(310, 108));
	EXPECT_EQ(v->get_value(), 0);
	motion(Point2(310, 83)); // 25 of 100 pixels up.
	EXPECT_EQ(v->get_value(), 25);
	mouse(BUTTON_LEFT, false, Point2(310, 83));
	key(KEY_UP);
	EXPECT_EQ(v->get_value(), 26);
	key(KEY_RIGHT);
	EXPECT_EQ(v->get_value(), 26);
}

TEST_F(SliderTest, ASliderNoLongerThanItsGrabberIgnoresPresses) {
	HSlider *h = add(memnew(HSlider));
	h->set_size(Size2(16, 20));
	h->set_value(30);
	mouse(BUTTON_LEFT, true, Point2(4, 10));
	motion(Point2(14, 10));
	mouse(BUTTON_LEFT, false, Point2(14, 10));
	EXPECT_EQ(h->get_value(), 30);
}

} // namespace

namespace {

// Bounds further apart than the float range: the press lands under the
// pointer and the drag follows it, where every press used to give the
// maximum and the grabber stayed at the start.
TEST_F(SliderTest, ASpanPastTheFloatRangeFollowsThePointer) {
	HSlider *h = add(memnew(HSlider));
	h->set_size(Size2(200, 20));
	h->set_min(-1e308);
	h->set_max(1e308);
	h->set_step(0);
	mouse(BUTTON_LEFT, true, Point2(100, 10)); // (100 - 8) / 184: the middle.
	EXPECT_DOUBLE_EQ(h->get_value(), 0);
	EXPECT_DOUBLE_EQ(h->get_as_ratio(), 0.5);
	motion(Point2(146, 10)); // A quarter of the travel further.
	EXPECT_DOUBLE_EQ(h->get_value(), 5e307);
	EXPECT_DOUBLE_EQ(h->get_as_ratio(), 0.75);
	mouse(BUTTON_LEFT, false, Point2(146, 10));
	// The grabber is drawn where the value is: 0.75 of the 184 pixels.
	step();
	bool grabber_found = false;
	for (const std::string &command : server->commands[h->get_canvas_item()]) {
		grabber_found = grabber_found || command == "texture_rect " + rect_text(Rect2(138, 2, 16, 16));
	}
	EXPECT_TRUE(grabber_found);
}

} // namespace
