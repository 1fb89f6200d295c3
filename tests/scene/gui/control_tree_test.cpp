// Controls entering and leaving the tree: which register with the viewport,
// what their layout follows, and what is left after they leave; arrow keys
// fed as events move the focus.

#include "scene/2d/canvas_test_util.h"

#include "core/input_map.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/2d/node_2d.h"
#include "scene/gui/control.h"

using namespace tandu_test;

namespace control_tree_test {

class ControlTreeTest : public CanvasTreeTest {
protected:
	Control *make(Node *p_parent, const char *p_name, const Rect2 &p_rect = Rect2(0, 0, 10, 10)) {
		Control *c = memnew(Control);
		c->set_name(p_name);
		c->set_position(p_rect.position);
		c->set_size(p_rect.size);
		p_parent->add_child(c);
		return c;
	}
	// How the viewport knows a control, from what it allows: only a
	// subwindow can be shown modal, and a root is the top of its own branch.
	static std::string registration(Control *p_control) {
		ReportCapture capture;
		p_control->show_modal();
		if (capture.reports.empty()) {
			p_control->_modal_stack_remove();
			return "subwindow";
		}
		if (p_control->get_root_parent_control() == p_control && !p_control->get_parent_control()) {
			return "root";
		}
		return "none";
	}
};

TEST_F(ControlTreeTest, OnlyTheTopControlOfABranchRegisters) {
	CanvasLayer *layer = memnew(CanvasLayer);
	root()->add_child(layer);
	Node2D *top_item = memnew(Node2D);
	top_item->set_as_toplevel(true);
	root()->add_child(top_item);
	Node *plain = memnew(Node);
	root()->add_child(plain);

	Control *under_root = make(root(), "UnderRoot");
	Control *under_layer = make(layer, "UnderLayer");
	Control *under_plain = make(plain, "UnderPlain");
	Control *under_top_item = make(top_item, "UnderTopItem");
	Control *child = make(under_root, "Child");
	Control *top = make(under_root, "Top");
	top->set_as_toplevel(true);
	Control *child_of_top = make(top, "ChildOfTop");

	struct Case {
		Control *control;
		const char *expected;
		bool follows_viewport;
	};
	const Case cases[] = {
		{ under_root, "root", true },
		{ under_layer, "root", true },
		{ under_plain, "root", true },
		{ under_top_item, "subwindow", false },
		{ child, "none", false },
		{ top, "subwindow", false },
		{ child_of_top, "none", false },
	};
	for (const Case &k : cases) {
		EXPECT_EQ(registration(k.control), k.expected) << utf8(String(k.control->get_name()));
		EXPECT_EQ(root()->is_connected("size_changed", k.control, "_size_changed"), k.follows_viewport) << utf8(String(k.control->get_name()));
	}
	EXPECT_EQ(child->get_parent_control(), under_root);
	EXPECT_TRUE(under_root->is_connected("item_rect_changed", child, "_size_changed"));

	// A root anchors to the viewport's visible rectangle and follows it.
	under_root->set_anchors_and_margins_preset(Control::PRESET_WIDE);
	EXPECT_EQ(under_root->get_size(), root()->get_visible_rect().size);
	root()->set_size(Size2(640, 480));
	EXPECT_EQ(under_root->get_size(), Size2(640, 480));

	// After leaving, nothing of the tree is held.
	root()->remove_child(plain);
	EXPECT_FALSE(root()->is_connected("size_changed", under_plain, "_size_changed"));
	EXPECT_EQ(under_plain->get_parent_control(), nullptr);
	EXPECT_EQ(under_plain->get_theme_owner(), nullptr);
	under_root->remove_child(child);
	EXPECT_FALSE(under_root->is_connected("item_rect_changed", child, "_size_changed"));
	EXPECT_EQ(child->get_parent_control(), nullptr);
	memdelete(plain);
	memdelete(child);
}

TEST_F(ControlTreeTest, ArrowKeysAndTabMoveTheFocusThroughTheViewport) {
	InputMap input_map;
	input_map.load_default();
	Control *window = make(root(), "Window", Rect2(0, 0, 300, 100));
	Control *left = make(window, "Left", Rect2(0, 0, 50, 50));
	Control *middle = make(window, "Middle", Rect2(100, 0, 50, 50));
	Control *right = make(window, "Right", Rect2(200, 0, 50, 50));
	for (Control *c : { left, middle, right }) {
		c->set_focus_mode(Control::FOCUS_ALL);
	}
	middle->grab_focus();
	struct Case {
		uint32_t key;
		bool shift;
		Control *expected;
	};
	const Case cases[] = {
		{ KEY_RIGHT, false, right },
		{ KEY_LEFT, false, middle },
		{ KEY_LEFT, false, left },
		{ KEY_LEFT, false, left }, // nothing further left
		{ KEY_TAB, false, middle },
		{ KEY_TAB, true, left },
		{ KEY_TAB, true, right }, // wraps
		// With a modifier held the arrows do nothing.
		{ KEY_LEFT, true, right },
	};
	for (const Case &k : cases) {
		Ref<InputEventKey> key;
		key.instance();
		key->set_scancode(k.key);
		key->set_shift(k.shift);
		key->set_pressed(true);
		tree->input_event(key);
		EXPECT_EQ(root()->_gui_get_focus_owner(), k.expected) << k.key << (k.shift ? " shifted" : "");
	}
}

} // namespace control_tree_test
