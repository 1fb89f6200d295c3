#pragma once

// Shared pieces of the GUI tests: a tree on a recording rendering server,
// controls of a chosen minimum size and flags, and a small theme of the
// tests' own (there is no default look), set on the control under test.

#include "scene/2d/canvas_test_util.h"
#include "scene/gui/control.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

#include <string>

namespace tandu_test {

// A style box of fixed margins that draws nothing, for layout tests.
inline Ref<StyleBoxEmpty> make_margin_box(float p_left, float p_top, float p_right, float p_bottom) {
	Ref<StyleBoxEmpty> box;
	box.instance();
	box->set_default_margin(MARGIN_LEFT, p_left);
	box->set_default_margin(MARGIN_TOP, p_top);
	box->set_default_margin(MARGIN_RIGHT, p_right);
	box->set_default_margin(MARGIN_BOTTOM, p_bottom);
	return box;
}

inline std::string rect_text(const Rect2 &p_rect) {
	return utf8(String(p_rect));
}

class GuiTreeTest : public CanvasTreeTest {
protected:
	Ref<Theme> theme;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		theme.instance();
	}
	// The theme's textures are freed on the server, which goes with the base.
	void TearDown() override {
		MessageQueue::get_singleton()->flush();
		theme.unref();
		CanvasTreeTest::TearDown();
	}

	// Adds p_control under p_parent (the root by default), with the test
	// theme when it goes under the root.
	template <class T>
	T *add(T *p_control, Node *p_parent = nullptr) {
		if (!p_parent) {
			p_control->set_theme(theme);
			root()->add_child(p_control);
		} else {
			p_parent->add_child(p_control);
		}
		return p_control;
	}

	// A plain control child of p_parent with this minimum size and flags.
	Control *add_child_control(Node *p_parent, const Size2 &p_min, int p_h_flags = Control::SIZE_FILL, int p_v_flags = Control::SIZE_FILL, float p_ratio = 1) {
		Control *c = memnew(Control);
		c->set_custom_minimum_size(p_min);
		c->set_h_size_flags(p_h_flags);
		c->set_v_size_flags(p_v_flags);
		c->set_stretch_ratio(p_ratio);
		p_parent->add_child(c);
		return c;
	}

	// Runs the deferred minimum-size updates and sorts until none is left.
	void settle() {
		for (int i = 0; i < 4; i++) {
			MessageQueue::get_singleton()->flush();
		}
	}
};

} // namespace tandu_test
