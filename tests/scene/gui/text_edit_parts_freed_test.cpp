// A text edit one of whose own nodes a script freed (get_children hands out
// its timers, bars and menu): every node it makes, each in turn. Typing,
// undo, the caret's blink, drag selection and scrolling then go on with what
// is left, and nothing reaches the freed node.

#include "scene/gui/gui_input_test_util.h"

#include "scene/gui/text_edit.h"
#include "scene/main/timer.h"
#include "support/freed_memory_poison_scope.h"

#include <string>
#include <vector>

namespace text_edit_parts_freed_test {

using namespace tandu_test;

class TextEditPartsFreedTest : public GuiInputTest {
protected:
	void type(CharType p_char) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_unicode(p_char);
		k->set_pressed(true);
		tree->input_event(k);
	}
	void type(const char *p_text) {
		for (const char *c = p_text; *c; c++) {
			type(CharType(*c));
		}
	}
	// The pointer moved with the left button held.
	void drag(const Point2 &p_pos) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_button_mask(BUTTON_MASK_LEFT);
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		tree->input_event(mm);
	}
	void wait(float p_seconds) {
		for (int i = 0; i < 3; i++) {
			tree->idle(p_seconds / 3);
		}
		settle();
	}
};

// Every node under p_node, in tree order.
static void collect(Node *p_node, std::vector<Node *> &r_nodes) {
	for (int i = 0; i < p_node->get_child_count(); i++) {
		r_nodes.push_back(p_node->get_child(i));
		collect(p_node->get_child(i), r_nodes);
	}
}

static std::vector<Node *> parts_of(TextEdit *p_edit) {
	std::vector<Node *> parts;
	collect(p_edit, parts);
	return parts;
}

static String lines(int p_count) {
	String text;
	for (int i = 0; i < p_count; i++) {
		text += "line " + String::num(i) + " and some more words to be wide\n";
	}
	return text;
}

TEST_F(TextEditPartsFreedTest, TheEditorGoesOnWithoutAnyOfItsNodes) {
	size_t count = 0;
	{
		TextEdit *probe = memnew(TextEdit);
		count = parts_of(probe).size();
		memdelete(probe);
	}
	// At the least its three timers, its two bars and its menu.
	ASSERT_GE(count, 6u);
	FreedMemoryPoisonScope poison;
	for (size_t n = 0; n < count; n++) {
		TextEdit *edit = add(memnew(TextEdit));
		edit->set_position(Point2(10, 10));
		edit->set_size(Size2(200, 120));
		edit->set_text(lines(40));
		Node *part = parts_of(edit)[n];
		SCOPED_TRACE(std::to_string(n) + " " + utf8(part->get_class()) + " " + utf8(edit->get_path_to(part)));
		const bool idle_timer_freed = Object::cast_to<Timer>(part) && part->is_connected("timeout", edit, "_push_current_op");
		memdelete(part);
		settle();
		step();

		// The blink: its speed is kept, and the caret blinks or stays lit.
		edit->cursor_set_blink_enabled(true);
		edit->cursor_set_blink_speed(0.05);
		EXPECT_FLOAT_EQ(edit->cursor_get_blink_speed(), 0.05f);
		EXPECT_TRUE(edit->cursor_get_blink_enabled());
		wait(0.2);
		edit->call("_toggle_draw_caret");

		// Typing, a pause, more typing: undo takes back what came after the
		// pause, or without the idle timer all of it.
		edit->grab_focus();
		edit->cursor_set_line(0);
		edit->cursor_set_column(0);
		const String before = edit->get_text();
		type("ab");
		wait(10);
		type("cd");
		EXPECT_EQ(utf8(edit->get_line(0)), "abcd" + utf8(before.get_slice("\n", 0)));
		edit->undo();
		EXPECT_EQ(utf8(edit->get_line(0)), (idle_timer_freed ? "" : "ab") + utf8(before.get_slice("\n", 0)));
		edit->call("_push_current_op");

		// A drag past the bottom edge, held: the selection follows, and the
		// held-click timer keeps it going.
		mouse(BUTTON_LEFT, true, Point2(20, 20));
		drag(Point2(120, 60));
		drag(Point2(120, 200));
		wait(0.3);
		edit->call("_click_selection_held");
		mouse(BUTTON_LEFT, false, Point2(120, 200));
		EXPECT_TRUE(edit->is_selection_active());

		// Scrolling, a key, the menu's way in, a layout and a draw.
		mouse(BUTTON_WHEEL_DOWN, true, Point2(60, 60));
		mouse(BUTTON_WHEEL_DOWN, false, Point2(60, 60));
		key(KEY_DOWN);
		mouse(BUTTON_RIGHT, true, Point2(60, 60));
		mouse(BUTTON_RIGHT, false, Point2(60, 60));
		edit->cursor_set_blink_enabled(false);
		edit->set_size(Size2(240, 140));
		edit->update();
		settle();
		step();
		EXPECT_EQ(ObjectDB::get_instance(edit->get_instance_id()), edit);
		memdelete(edit);
		settle();
		step();
	}
}

} // namespace text_edit_parts_freed_test
