#pragma once

// GUI tests whose controls read the pointer from the input singleton (its
// global position, its button mask): every mouse event goes through the
// input first, as on a device, and reaches the tree as its main loop.

#include "scene/gui/popup_test_util.h"

#include "main/input_default.h"

namespace tandu_test {

class DeviceInputTest : public PopupInputTest {
protected:
	InputDefault *input = nullptr;
	Point2 last_mouse; // Motion events carry their travel from here.

	void SetUp() override {
		PopupInputTest::SetUp();
		input = memnew(InputDefault);
		input->set_main_loop(tree);
	}
	void TearDown() override {
		PopupInputTest::TearDown();
		memdelete(input);
	}
	void mouse(int p_index, bool p_pressed, const Point2 &p_pos) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(p_index);
		mb->set_pressed(p_pressed);
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		last_mouse = p_pos;
		input->parse_input_event(mb);
	}
	void motion(const Point2 &p_pos) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		mm->set_relative(p_pos - last_mouse);
		mm->set_button_mask(input->get_mouse_button_mask());
		last_mouse = p_pos;
		input->parse_input_event(mm);
	}
	void click(const Point2 &p_pos) {
		mouse(BUTTON_LEFT, true, p_pos);
		mouse(BUTTON_LEFT, false, p_pos);
	}
};

} // namespace tandu_test
