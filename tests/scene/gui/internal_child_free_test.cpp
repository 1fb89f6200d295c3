// Controls hand out some of the children they make for themselves (scroll
// bars, the edit field of a spin box, a dialog's buttons). A script may free
// one: the control then forgets it, lays out, draws and takes input without
// it, and its getter gives null.

#include "scene/gui/gui_input_test_util.h"

#include "core/object_db.h"
#include "scene/gui/accept_dialog.h"
#include "scene/gui/button.h"
#include "scene/gui/box_container.h"
#include "scene/gui/confirmation_dialog.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/item_list.h"
#include "scene/gui/label.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/line_edit_file_chooser.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/text_edit.h"
#include "scene/gui/texture_button.h"
#include "scene/gui/tree.h"
#include "scene/gui/tool_button.h"
#include "scene/gui/window_dialog.h"
#include "support/freed_memory_poison_scope.h"

#include <functional>

namespace internal_child_free_test {

using namespace tandu_test;

class InternalChildFreeTest : public GuiInputTest {
protected:
	void wheel(const Point2 &p_pos) {
		mouse(BUTTON_WHEEL_DOWN, true, p_pos);
		mouse(BUTTON_WHEEL_DOWN, false, p_pos);
	}
};

// Content taller and wider than the control, so its bars are in use.
static void add_big_content(Control *p_control) {
	Control *content = memnew(Control);
	content->set_custom_minimum_size(Size2(600, 600));
	p_control->add_child(content);
}

static Control *make_scroll() {
	ScrollContainer *s = memnew(ScrollContainer);
	add_big_content(s);
	return s;
}

static Control *make_item_list() {
	ItemList *l = memnew(ItemList);
	for (int i = 0; i < 40; i++) {
		l->add_item(String::num(i));
	}
	return l;
}

static Control *make_rich_text() {
	RichTextLabel *r = memnew(RichTextLabel);
	String text;
	for (int i = 0; i < 40; i++) {
		text += String::num(i) + "\n";
	}
	r->set_text(text);
	return r;
}

// Lines longer and more than the editor shows, so both bars are in use.
static Control *make_text_edit() {
	TextEdit *t = memnew(TextEdit);
	String wide;
	for (int i = 0; i < 20; i++) {
		wide += " wide line";
	}
	String text;
	for (int i = 0; i < 40; i++) {
		text += String::num(i) + wide + "\n";
	}
	t->set_text(text);
	return t;
}

template <class T>
static Control *make_dialog() {
	T *d = memnew(T);
	d->set_text("question");
	return d;
}

static Control *make_graph() {
	GraphEdit *g = memnew(GraphEdit);
	GraphNode *n = memnew(GraphNode);
	n->set_offset(Vector2(40, 40));
	g->add_child(n);
	return g;
}

TEST_F(InternalChildFreeTest, AControlWhoseOwnChildAScriptFreedGoesOnWithoutIt) {
	struct Case {
		const char *name;
		std::function<Control *()> make;
		std::function<Node *(Control *)> get;
		// What a user does with the control beyond clicks and keys, if any.
		std::function<void(Control *)> use;
	};
	// A path field's button opens its dialog, and a file chosen there
	// goes into its field.
	const auto browse_and_choose = [](Control *p_c) {
		LineEditFileChooser *chooser = static_cast<LineEditFileChooser *>(p_c);
		for (int i = 0; i < chooser->get_child_count(); i++) {
			if (Button *b = Object::cast_to<Button>(chooser->get_child(i))) {
				b->emit_signal("pressed");
			} else if (FileDialog *d = Object::cast_to<FileDialog>(chooser->get_child(i))) {
				d->emit_signal("file_selected", "res://chosen.txt");
			}
		}
	};
	const Case cases[] = {
		{ "scroll container, horizontal bar", make_scroll, [](Control *p_c) { return static_cast<ScrollContainer *>(p_c)->get_h_scrollbar(); }, nullptr },
		{ "scroll container, vertical bar", make_scroll, [](Control *p_c) { return static_cast<ScrollContainer *>(p_c)->get_v_scrollbar(); }, nullptr },
		{ "spin box, edit field", [] { return memnew(SpinBox); }, [](Control *p_c) { return static_cast<SpinBox *>(p_c)->get_line_edit(); }, nullptr },
		{ "text edit, horizontal bar", make_text_edit, [](Control *p_c) { return static_cast<TextEdit *>(p_c)->get_h_scroll_bar(); }, nullptr },
		{ "text edit, vertical bar", make_text_edit, [](Control *p_c) { return static_cast<TextEdit *>(p_c)->get_v_scroll_bar(); }, nullptr },
		{ "item list, bar", make_item_list, [](Control *p_c) { return static_cast<ItemList *>(p_c)->get_v_scroll(); }, nullptr },
		{ "rich text, bar", make_rich_text, [](Control *p_c) { return static_cast<RichTextLabel *>(p_c)->get_v_scroll(); }, nullptr },
		{ "dialog, its text", make_dialog<AcceptDialog>, [](Control *p_c) { return static_cast<AcceptDialog *>(p_c)->get_label(); }, nullptr },
		{ "dialog, ok button", make_dialog<AcceptDialog>, [](Control *p_c) { return static_cast<AcceptDialog *>(p_c)->get_ok(); }, nullptr },
		{ "dialog, cancel button", make_dialog<ConfirmationDialog>, [](Control *p_c) { return static_cast<ConfirmationDialog *>(p_c)->get_cancel(); }, nullptr },
		{ "graph, horizontal bar", make_graph, [](Control *p_c) { return static_cast<GraphEdit *>(p_c)->get_h_scroll(); }, nullptr },
		{ "graph, vertical bar", make_graph, [](Control *p_c) { return static_cast<GraphEdit *>(p_c)->get_v_scroll(); }, nullptr },
		{ "graph, zoom box", make_graph, [](Control *p_c) { return static_cast<GraphEdit *>(p_c)->get_zoom_hbox(); }, nullptr },
		{ "graph, zoom out button", make_graph, [](Control *p_c) { return static_cast<GraphEdit *>(p_c)->get_zoom_minus_button(); }, nullptr },
		{ "graph, connections layer", make_graph, [](Control *p_c) { return static_cast<GraphEdit *>(p_c)->get_connections_layer(); }, nullptr },
		{ "graph, top layer", make_graph, [](Control *p_c) { return static_cast<GraphEdit *>(p_c)->get_top_layer(); }, nullptr },
		{ "file dialog, its box", make_dialog<FileDialog>, [](Control *p_c) { return static_cast<FileDialog *>(p_c)->get_vbox(); }, nullptr },
		{ "file dialog, name field", make_dialog<FileDialog>, [](Control *p_c) { return static_cast<FileDialog *>(p_c)->get_line_edit(); }, nullptr },
		{ "file dialog, file list", make_dialog<FileDialog>, [](Control *p_c) { return static_cast<FileDialog *>(p_c)->get_tree_control(); }, nullptr },
		{ "path field, its field", [] { return memnew(LineEditFileChooser); }, [](Control *p_c) { return static_cast<LineEditFileChooser *>(p_c)->get_line_edit(); }, browse_and_choose },
		{ "path field, its button", [] { return memnew(LineEditFileChooser); }, [](Control *p_c) { return static_cast<LineEditFileChooser *>(p_c)->get_button(); }, browse_and_choose },
		{ "path field, its dialog", [] { return memnew(LineEditFileChooser); }, [](Control *p_c) { return static_cast<LineEditFileChooser *>(p_c)->get_file_dialog(); }, browse_and_choose },
		{ "dialog, close button", make_dialog<AcceptDialog>, [](Control *p_c) { return static_cast<WindowDialog *>(p_c)->get_close_button(); }, nullptr },
	};

	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Control *control = add(c.make());
		control->set_position(Point2(10, 10));
		control->set_size(Size2(200, 150));
		control->show();
		settle();
		step();
		Node *child = c.get(control);
		ASSERT_NE(child, nullptr);
		memdelete(child);

		// A layout, a draw, input and the getter again.
		control->set_size(Size2(220, 170));
		control->minimum_size_changed();
		settle();
		control->update();
		step();
		if (Popup *popup = Object::cast_to<Popup>(control)) {
			popup->popup(Rect2(10, 10, 220, 170));
			settle();
			if (ObjectDB::get_instance(control->get_instance_id())) {
				control->emit_signal("confirmed");
			}
		}
		wheel(Point2(100, 80));
		click(Point2(100, 80));
		click(Point2(200, 14));
		click(Point2(120, 160));
		if (c.use) {
			c.use(control);
		}
		control->grab_focus();
		key(KEY_DOWN);
		key(KEY_ENTER);
		settle();
		step();
		EXPECT_EQ(c.get(control), nullptr);
		EXPECT_EQ(ObjectDB::get_instance(control->get_instance_id()), control);
		memdelete(control);
	}
}

} // namespace internal_child_free_test
