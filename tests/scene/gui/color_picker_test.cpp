// The colour picker and its button driven end to end in the default theme:
// the text field in hex and code forms, slider scales in both modes, the
// square and the strip dragged through the root viewport (with and without
// deferred reports), the presets, and the button's pop-up.

#include "scene/gui/popup_test_util.h"
#include "support/freed_memory_poison_scope.h"

#include "scene/gui/color_picker.h"
#include "scene/gui/color_picker_button.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_panel.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/texture_rect.h"
#include "scene/gui/tool_button.h"

#include <string>
#include <vector>

namespace color_picker_test {

using namespace tandu_test;

class ColorPickerTest : public PopupInputTest {
protected:
	ColorPicker *picker = nullptr;
	SignalLog events;

	void SetUp() override {
		PopupInputTest::SetUp();
		picker = memnew(ColorPicker);
		// The default theme: no test theme on the picker.
		root()->add_child(picker);
		picker->set_position(Point2(10, 10));
		picker->set_size(picker->get_combined_minimum_size());
		settle();
		events.watch(picker, {}, { "color_changed", "preset_added", "preset_removed" });
	}

	std::string hex() { return utf8(picker->get_hex_edit()->get_text()); }
	Point2 sv_point(float p_x, float p_y) { return picker->get_sv_area()->get_global_position() + Point2(p_x, p_y); }
	Point2 hue_point(float p_y) { return picker->get_hue_strip()->get_global_position() + Point2(5, p_y); }
};

TEST_F(ColorPickerTest, TextFieldShowsHexOrCodeText) {
	struct Case {
		Color color;
		bool alpha;
		bool code;
		const char *text;
		bool shown;
	};
	const Case cases[] = {
		{ Color(1, 0, 0, 0.5), true, false, "80ff0000", true },
		{ Color(1, 0, 0, 0.5), false, false, "ff0000", true },
		{ Color(0, 1, 0, 1), true, false, "00ff00", true },
		{ Color(1, 0.5, 0, 0.25), true, true, "Color(1, 0.5, 0, 0.25)", true },
		{ Color(1, 0.5, 0, 0.25), false, true, "Color(1, 0.5, 0)", true },
		{ Color(1.5, 0, 0, 1), true, false, "", false },
	};
	bool code = false;
	for (const Case &c : cases) {
		if (code != c.code) {
			picker->call("_text_type_toggled");
			code = c.code;
		}
		picker->set_edit_alpha(c.alpha);
		picker->get_hex_edit()->set_text("");
		picker->set_pick_color(c.color);
		EXPECT_EQ(hex(), c.text) << c.text;
		EXPECT_EQ(picker->get_hex_edit()->is_visible(), c.shown) << c.text;
		EXPECT_EQ(picker->get_hex_edit()->is_editable(), !c.code) << c.text;
	}
	EXPECT_TRUE(events.take().empty()); // set_pick_color reports nothing.
}

TEST_F(ColorPickerTest, SlidersScaleInBothModesAndReportEveryChannel) {
	struct Case {
		bool raw;
		Color color;
		int channel;
		double max;
		double step;
		double value;
	};
	const Case cases[] = {
		{ false, Color(1.5, 0, 0, 1), 0, 511, 1, 383 },
		{ false, Color(0.5, 0, 0, 1), 0, 255, 1, 128 },
		{ false, Color(0, 0, 9, 1), 2, 4095, 1, 2295 },
		{ true, Color(0.5, 0, 0, 1), 0, 100, 0.01, 0.5 },
		{ true, Color(0, 0, 0, 0.25), 3, 1, 0.01, 0.25 },
	};
	for (const Case &c : cases) {
		picker->set_raw_mode(c.raw);
		picker->set_pick_color(c.color);
		HSlider *s = picker->get_slider(c.channel);
		EXPECT_EQ(s->get_max(), c.max) << c.channel;
		EXPECT_EQ(s->get_step(), c.step) << c.channel;
		EXPECT_NEAR(s->get_value(), c.value, 1e-6) << c.channel;
	}
	// Touching one slider quantises every channel to its slider.
	picker->set_raw_mode(false);
	picker->set_pick_color(Color(1.5, 0, 0, 1));
	picker->get_slider(1)->set_value(51);
	EXPECT_EQ(events.take(), (std::vector<std::string>{ "color_changed(1.501961,0.2,0,1)" }));
	EXPECT_FLOAT_EQ(picker->get_pick_color().r, 383 / 255.0f);
}

TEST_F(ColorPickerTest, TypedTextSetsTheColourAndKeepsAlphaWhenNotEdited) {
	struct Case {
		bool alpha;
		const char *typed;
		Color expected;
	};
	const Case cases[] = {
		{ true, "zz", Color(0, 0, 0, 1) },
		{ true, "00ff00", Color(0, 1, 0, 1) },
		{ false, "00ff00", Color(0, 1, 0, 0.5) },
		{ false, "20ff0000", Color(1, 0, 0, 0.5) },
	};
	for (const Case &c : cases) {
		picker->set_edit_alpha(c.alpha);
		picker->set_pick_color(Color(0.2, 0.2, 0.2, 0.5));
		ReportCapture quiet; // "zz" is refused by the parser with a report.
		picker->get_hex_edit()->set_text(c.typed);
		picker->get_hex_edit()->emit_signal("text_entered", String(c.typed));
		EXPECT_EQ(picker->get_pick_color(), c.expected) << c.typed;
		EXPECT_EQ(events.take().size(), 1u) << c.typed;
	}
}

TEST_F(ColorPickerTest, SquareAndStripKeepTheHueThroughBlack) {
	const Size2 sv = picker->get_sv_area()->get_size();
	const float strip_h = picker->get_hue_strip()->get_size().y;
	// Pick a hue of one third (green) on the strip.
	mouse(BUTTON_LEFT, true, hue_point(strip_h / 3));
	mouse(BUTTON_LEFT, false, hue_point(strip_h / 3));
	// Top-right corner of the square: full saturation and value.
	mouse(BUTTON_LEFT, true, sv_point(sv.x - 1, 0));
	EXPECT_NEAR(picker->get_pick_color().g, 1, 1e-3);
	EXPECT_NEAR(picker->get_pick_color().r, 0, 1e-2);
	// Drag below the square: clamped to black.
	motion(sv_point(sv.x + 40, sv.y + 40));
	EXPECT_EQ(picker->get_pick_color(), Color(0, 0, 0, 1));
	// Back up: green again, the hue survived black.
	motion(sv_point(sv.x - 1, 0));
	mouse(BUTTON_LEFT, false, sv_point(sv.x - 1, 0));
	EXPECT_NEAR(picker->get_pick_color().g, 1, 1e-3);
	// Strip: press, release; square: press, two motions (no release report).
	EXPECT_EQ(events.take().size(), 2u + 3u);

	picker->set_deferred_mode(true);
	mouse(BUTTON_LEFT, true, sv_point(1, 1));
	motion(sv_point(5, 5));
	EXPECT_TRUE(events.take().empty());
	mouse(BUTTON_LEFT, false, sv_point(5, 5));
	EXPECT_EQ(events.take().size(), 1u);
	mouse(BUTTON_LEFT, true, hue_point(10));
	motion(hue_point(12));
	mouse(BUTTON_LEFT, false, hue_point(12));
	EXPECT_EQ(events.take().size(), 1u);
}

TEST_F(ColorPickerTest, PresetsMoveToTheEndAndHideTheAddButtonAtTen) {
	for (int i = 0; i < 10; i++) {
		EXPECT_TRUE(picker->get_add_preset_button()->is_visible()) << i;
		picker->add_preset(Color(i / 10.0f, 0, 0, 1));
	}
	EXPECT_FALSE(picker->get_add_preset_button()->is_visible());
	picker->add_preset(Color(0.3f, 0, 0, 1)); // Present: moved, not added.
	PoolColorArray presets = picker->get_presets();
	ASSERT_EQ(presets.size(), 10);
	EXPECT_EQ(presets[9], Color(0.3f, 0, 0, 1));
	EXPECT_EQ(presets[3], Color(0.4f, 0, 0, 1));

	// Right-click the first swatch, hover and left-click the second.
	TextureRect *strip = picker->get_presets_rect();
	strip->set_size(Size2(100, 20));
	Ref<InputEventMouseButton> rmb;
	rmb.instance();
	rmb->set_button_index(BUTTON_RIGHT);
	rmb->set_pressed(true);
	rmb->set_position(Point2(5, 5));
	strip->emit_signal("gui_input", rmb);
	EXPECT_EQ(events.take(), (std::vector<std::string>{ "preset_removed(0,0,0,1)" }));
	EXPECT_TRUE(picker->get_add_preset_button()->is_visible());
	EXPECT_EQ(picker->get_presets().size(), 9);

	picker->erase_preset(Color(0.1f, 0, 0, 1));
	picker->erase_preset(Color(0.2f, 0, 0, 1));
	picker->add_preset(Color(1, 0, 0, 0.5));
	Ref<InputEventMouseMotion> hover;
	hover.instance();
	hover->set_position(Point2(99, 5)); // The last of eight swatches.
	strip->emit_signal("gui_input", hover);
	EXPECT_EQ(utf8(strip->get_tooltip()), "Color: #80ff0000\nLMB: Set color\nRMB: Remove preset");
	Ref<InputEventMouseButton> lmb = rmb->duplicate();
	lmb->set_button_index(BUTTON_LEFT);
	lmb->set_position(Point2(99, 5));
	strip->emit_signal("gui_input", lmb);
	EXPECT_EQ(picker->get_pick_color(), Color(1, 0, 0, 0.5));
	EXPECT_EQ(events.take().size(), 1u);
}

// A colour with a channel that is no number or infinite is refused by the
// picker, its button and the presets; what was shown stays.
TEST_F(ColorPickerTest, ColoursThatAreNoNumberAreRefused) {
	const Color bad[] = {
		Color(NAN, 0, 0, 1),
		Color(0, 0, 0, NAN),
		Color(INFINITY, 0, 0, 1),
		Color(0, -INFINITY, 0, 1),
	};
	ColorPickerButton *button = memnew(ColorPickerButton);
	root()->add_child(button);
	button->set_pick_color(Color(0, 0, 1, 1));
	picker->set_raw_mode(true);
	picker->set_pick_color(Color(0.25f, 0.5f, 1, 1));
	picker->add_preset(Color(0, 1, 0, 1));
	const std::string shown = hex();
	for (const Color &c : bad) {
		EXPECT_REPORT(picker->set_pick_color(c), "Condition ' !is_finite(p_color) ' is true.");
		EXPECT_REPORT(picker->add_preset(c), "Condition ' !is_finite(p_color) ' is true.");
		EXPECT_REPORT(button->set_pick_color(c), "Condition ' !is_finite(p_color) ' is true.");
		EXPECT_EQ(picker->get_pick_color(), Color(0.25f, 0.5f, 1, 1)) << String(c).utf8().get_data();
		EXPECT_EQ(hex(), shown);
		EXPECT_EQ(picker->get_presets().size(), 1);
		EXPECT_EQ(button->get_pick_color(), Color(0, 0, 1, 1));
		EXPECT_EQ(button->get_picker()->get_pick_color(), Color(0, 0, 1, 1));
	}
	EXPECT_TRUE(events.take().empty());
	root()->remove_child(button);
	memdelete(button);
}

TEST_F(ColorPickerTest, ScreenPickingEndsOnReleaseWithOneReport) {
	picker->call("_screen_pick_pressed");
	Control *overlay = picker->get_screen_overlay();
	ASSERT_NE(overlay, nullptr);
	EXPECT_TRUE(overlay->is_visible());
	EXPECT_EQ(overlay->get_default_cursor_shape(), Control::CURSOR_POINTING_HAND);
	MessageQueue::get_singleton()->flush();
	picker->set_pick_color(Color(0.25, 0.5, 0.75, 1));
	// This server keeps no rendered image: motion leaves the colour alone.
	motion(Point2(300, 300));
	EXPECT_EQ(picker->get_pick_color(), Color(0.25, 0.5, 0.75, 1));
	EXPECT_TRUE(events.take().empty());
	mouse(BUTTON_LEFT, true, Point2(300, 300));
	mouse(BUTTON_LEFT, false, Point2(300, 300));
	EXPECT_EQ(events.take(), (std::vector<std::string>{ "color_changed(0.25,0.5,0.75,1)" }));
	EXPECT_FALSE(overlay->is_visible());
	// The overlay is kept for the next pick.
	picker->call("_screen_pick_pressed");
	EXPECT_EQ(picker->get_screen_overlay(), overlay);
	overlay->hide();
}

// The overlay of a screen pick lives under the root: freeing the picker in
// the middle of a pick takes it away at once, so the screen is not held
// modal with nothing to end the pick.
TEST_F(ColorPickerTest, FreeingThePickerMidPickTakesItsOverlayAway) {
	Control *below = memnew(Control);
	root()->add_child(below);
	below->set_position(Point2(600, 400));
	below->set_size(Size2(50, 50));
	SignalLog below_log;
	below_log.watch(below, {}, { "gui_input" });
	picker->call("_screen_pick_pressed");
	Control *overlay = picker->get_screen_overlay();
	ASSERT_NE(overlay, nullptr);
	const ObjectID overlay_id = overlay->get_instance_id();

	memdelete(picker);
	picker = nullptr;
	EXPECT_FALSE(overlay->is_visible());
	step();
	EXPECT_EQ(ObjectDB::get_instance(overlay_id), nullptr);
	click(Point2(610, 410));
	EXPECT_EQ(below_log.take().size(), 2u);
	memdelete(below);
}

// A script may free the overlay between picks: the next pick makes a new
// one, and its end still lets the pick button up.
TEST_F(ColorPickerTest, AScreenOverlayAScriptFreedIsMadeAgainForTheNextPick) {
	ToolButton *pick = nullptr;
	for (int i = 0; i < picker->get_child(0)->get_child_count(); i++) {
		pick = pick ? pick : Object::cast_to<ToolButton>(picker->get_child(0)->get_child(i));
	}
	ASSERT_NE(pick, nullptr);
	picker->call("_screen_pick_pressed");
	memdelete(picker->get_screen_overlay());
	EXPECT_EQ(picker->get_screen_overlay(), nullptr);

	pick->set_pressed(true);
	pick->emit_signal("pressed");
	Control *overlay = picker->get_screen_overlay();
	ASSERT_NE(overlay, nullptr);
	EXPECT_TRUE(overlay->is_visible());
	mouse(BUTTON_LEFT, true, Point2(300, 300));
	mouse(BUTTON_LEFT, false, Point2(300, 300));
	EXPECT_FALSE(overlay->is_visible());
	EXPECT_FALSE(pick->is_pressed());
	EXPECT_EQ(events.take().size(), 1u);
}

// A channel's slider and spin box share one range: with either freed, the
// other still edits the channel and follows the colour.
TEST_F(ColorPickerTest, AChannelWhoseSliderOrSpinBoxWasFreedIsStillEdited) {
	struct Case {
		const char *name;
		bool free_slider;
	};
	const Case cases[] = { { "the slider freed", true }, { "the spin box freed", false } };
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ColorPicker *p = memnew(ColorPicker);
		root()->add_child(p);
		settle();
		SignalLog log;
		log.watch(p, {}, { "color_changed" });
		HSlider *slider = p->get_slider(1);
		SpinBox *spin = Object::cast_to<SpinBox>(slider->get_parent()->get_child(2));
		ASSERT_NE(spin, nullptr);
		Range *left = c.free_slider ? static_cast<Range *>(spin) : static_cast<Range *>(slider);
		memdelete(c.free_slider ? static_cast<Node *>(slider) : static_cast<Node *>(spin));

		left->set_value(51);
		EXPECT_EQ(log.take(), (std::vector<std::string>{ "color_changed(1,0.2,1,1)" }));
		p->set_pick_color(Color(0, 0.4, 0, 1));
		EXPECT_EQ(left->get_value(), 102);
		p->set_edit_alpha(false);
		p->set_raw_mode(true);
		EXPECT_EQ(left->get_max(), 100);
		EXPECT_EQ(p->get_slider(1), c.free_slider ? nullptr : slider);
		memdelete(p);
	}
}

TEST_F(ColorPickerTest, ButtonOpensAPickerThatReportsThroughIt) {
	ColorPickerButton *button = memnew(ColorPickerButton);
	root()->add_child(button);
	EXPECT_EQ(button->get_pick_color(), Color(0, 0, 0, 1));
	EXPECT_TRUE(button->is_editing_alpha());
	EXPECT_EQ(button->get_child_count(), 0);
	button->set_pick_color(Color(0, 0, 1, 1));
	EXPECT_EQ(button->get_child_count(), 0);

	SignalLog button_log;
	button_log.watch(button, { "popup_closed" }, { "color_changed" });
	button->set_position(Point2(900, 580));
	button->set_size(Size2(20, 20));
	settle();
	click(Point2(905, 585));
	PopupPanel *popup = button->get_popup();
	ColorPicker *inner = button->get_picker();
	EXPECT_EQ(popup, button->get_popup());
	EXPECT_TRUE(popup->is_visible());
	EXPECT_EQ(inner->get_pick_color(), Color(0, 0, 1, 1));
	// The pop-up is sized to the picker plus its margins and kept inside.
	int margin = inner->get_constant("margin");
	EXPECT_EQ(popup->get_size(), inner->get_combined_minimum_size() + Size2(2 * margin, 2 * margin));
	EXPECT_LE(popup->get_position().x + popup->get_size().x, 1024);

	inner->get_slider(0)->set_value(255);
	EXPECT_EQ(button_log.take(), (std::vector<std::string>{ "color_changed(1,0,1,1)" }));
	EXPECT_EQ(button->get_pick_color(), Color(1, 0, 1, 1));
	button->set_edit_alpha(false);
	EXPECT_FALSE(inner->get_slider(3)->is_visible());
	// A press outside closes the modal and reports it.
	next_frame();
	mouse(BUTTON_LEFT, true, Point2(2, 2));
	mouse(BUTTON_LEFT, false, Point2(2, 2));
	EXPECT_FALSE(popup->is_visible());
	EXPECT_EQ(button_log.take(), (std::vector<std::string>{ "popup_closed" }));
	root()->remove_child(button);
	memdelete(button);
}

// A script may free the pop-up or the picker the button hands out; the
// button forgets what was freed and makes it again, from its own colour,
// when it next needs it.
TEST_F(ColorPickerTest, AButtonWhosePopupOrPickerWasFreedMakesThemAgain) {
	struct Case {
		const char *name;
		bool picker_only;
	};
	const Case cases[] = { { "the pop-up freed", false }, { "the picker freed", true } };
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ColorPickerButton *button = memnew(ColorPickerButton);
		root()->add_child(button);
		button->set_position(Point2(100, 100));
		button->set_size(Size2(20, 20));
		button->set_pick_color(Color(0, 0, 1, 1));
		PopupPanel *popup = button->get_popup();
		if (c.picker_only) {
			memdelete(button->get_picker());
		} else {
			memdelete(popup);
		}
		button->set_pick_color(Color(1, 0, 0, 1));
		button->set_edit_alpha(false);
		button->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
		settle();
		next_frame();
		click(Point2(105, 105));
		ColorPicker *inner = button->get_picker();
		ASSERT_NE(inner, nullptr);
		EXPECT_EQ(inner->get_pick_color(), Color(1, 0, 0, 1));
		EXPECT_FALSE(inner->is_editing_alpha());
		EXPECT_TRUE(button->get_popup()->is_visible());
		EXPECT_TRUE(button->get_popup()->is_a_parent_of(inner));
		if (c.picker_only) {
			EXPECT_EQ(button->get_popup(), popup) << "the pop-up that is left takes the new picker";
		}
		button->get_popup()->hide();
		memdelete(button);
	}
}

} // namespace color_picker_test
