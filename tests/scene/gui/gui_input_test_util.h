#pragma once

// GUI tests driven end to end: real input events pushed through the root
// viewport of the tree, so its dispatch, capture, focus and modality run
// before the controls' own handlers. The default action map is loaded, so
// keys reach the "ui_*" actions.

#include "scene/gui/gui_test_util.h"

#include "core/engine.h"
#include "core/input_map.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/main/viewport.h"

namespace tandu_test {

class GuiInputTest : public GuiTreeTest {
protected:
	Engine engine;
	InputMap input_map;

	void SetUp() override {
		GuiTreeTest::SetUp();
		input_map.load_default();
		root()->set_attach_to_screen_rect(Rect2(Point2(), root()->get_size()));
	}

	void mouse(int p_index, bool p_pressed, const Point2 &p_pos) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(p_index);
		mb->set_pressed(p_pressed);
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		tree->input_event(mb);
	}
	void motion(const Point2 &p_pos) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		tree->input_event(mm);
	}
	void click(const Point2 &p_pos) {
		mouse(BUTTON_LEFT, true, p_pos);
		mouse(BUTTON_LEFT, false, p_pos);
	}
	void key(uint32_t p_scancode, bool p_pressed = true, bool p_echo = false, bool p_control = false, bool p_shift = false) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_scancode);
		k->set_pressed(p_pressed);
		k->set_echo(p_echo);
		k->set_control(p_control);
		k->set_shift(p_shift);
		tree->input_event(k);
	}
};

} // namespace tandu_test
