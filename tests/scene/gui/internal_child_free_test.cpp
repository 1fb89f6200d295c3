// Controls hand out some of the children they make for themselves (scroll
// bars, the edit field of a spin box, a dialog's buttons). A script may free
// one: the control then forgets it, lays out, draws and takes input without
// it, and its getter gives null.

#include "scene/gui/gui_input_test_util.h"

#include "core/object_db.h"
#include "core/os/main_loop.h"
#include "scene/gui/accept_dialog.h"
#include "scene/gui/button.h"
#include "scene/gui/box_container.h"
#include "scene/gui/color_picker.h"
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
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/text_edit.h"
#include "scene/gui/texture_rect.h"
#include "scene/gui/texture_button.h"
#include "scene/gui/tree.h"
#include "scene/gui/tool_button.h"
#include "scene/gui/window_dialog.h"
#include "scene/main/timer.h"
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

// A picker that starts a screen pick once it is in the tree, so its overlay
// is there to be freed.
static Control *make_picking_picker() {
	ColorPicker *p = memnew(ColorPicker);
	p->call_deferred("_screen_pick_pressed");
	return p;
}

static Ref<InputEventMouseButton> make_button_event(int p_index, bool p_pressed, const Point2 &p_pos) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(p_index);
	mb->set_pressed(p_pressed);
	mb->set_position(p_pos);
	mb->set_global_position(p_pos);
	return mb;
}

static Ref<InputEventMouseMotion> make_motion_event(const Point2 &p_pos) {
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(p_pos);
	mm->set_global_position(p_pos);
	return mm;
}

// Everything a user or a script does with a picker: the colour set in both
// modes, alpha editing off and on, presets, the text forms, focus, pointer
// input on the square, the strip, the swatches and the screen pick (as
// their areas' input brings it), and a theme change.
static void drive_picker(Control *p_c) {
	ColorPicker *picker = static_cast<ColorPicker *>(p_c);
	picker->set_pick_color(Color(0.2, 0.4, 0.6, 0.5));
	picker->set_raw_mode(true);
	picker->set_pick_color(Color(2, 0.5, 0.25, 1));
	picker->set_raw_mode(false);
	picker->set_edit_alpha(false);
	picker->set_edit_alpha(true);
	picker->add_preset(Color(1, 0, 0, 1));
	picker->add_preset(Color(0, 1, 0, 1));
	picker->call("_add_preset_pressed");
	picker->erase_preset(Color(1, 0, 0, 1));
	picker->call("_text_type_toggled");
	picker->call("_text_type_toggled");
	picker->call("_html_entered", "ff8000");
	picker->set_focus_on_line_edit();
	picker->call("_focus_enter");
	picker->call("_focus_exit");
	picker->call("_html_focus_exit");
	for (const char *area : { "_uv_input", "_w_input", "_preset_input" }) {
		picker->call(area, make_button_event(BUTTON_LEFT, true, Point2(5, 5)));
		picker->call(area, make_motion_event(Point2(8, 8)));
		picker->call(area, make_button_event(BUTTON_LEFT, false, Point2(8, 8)));
	}
	picker->call("_preset_input", make_button_event(BUTTON_RIGHT, true, Point2(1, 1)));
	picker->call("_screen_input", make_motion_event(Point2(50, 50)));
	picker->call("_screen_input", make_button_event(BUTTON_LEFT, false, Point2(50, 50)));
	picker->notification(Control::NOTIFICATION_THEME_CHANGED);
	picker->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
}

static Node *spin_box_timer(Control *p_spin) {
	for (int i = 0; i < p_spin->get_child_count(); i++) {
		if (Object::cast_to<Timer>(p_spin->get_child(i))) {
			return p_spin->get_child(i);
		}
	}
	return nullptr;
}

// A press on the arrows, a repeat and the release: each steps the value.
static void press_spin_box_arrows(Control *p_spin) {
	SpinBox *spin = static_cast<SpinBox *>(p_spin);
	const double before = spin->get_value();
	spin->call("_gui_input", make_button_event(BUTTON_LEFT, true, Point2(195, 5)));
	spin->call("_range_click_timeout");
	spin->call("_gui_input", make_button_event(BUTTON_LEFT, false, Point2(195, 5)));
	EXPECT_EQ(spin->get_value(), before + 1);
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
		// The repeat timer has no getter, but get_children hands it out.
		{ "spin box, repeat timer", [] { return memnew(SpinBox); }, spin_box_timer, press_spin_box_arrows },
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
		{ "colour picker, its square", make_picking_picker, [](Control *p_c) { return static_cast<ColorPicker *>(p_c)->get_sv_area(); }, drive_picker },
		{ "colour picker, its hue strip", make_picking_picker, [](Control *p_c) { return static_cast<ColorPicker *>(p_c)->get_hue_strip(); }, drive_picker },
		{ "colour picker, its swatches", make_picking_picker, [](Control *p_c) { return static_cast<ColorPicker *>(p_c)->get_presets_rect(); }, drive_picker },
		{ "colour picker, its add-preset button", make_picking_picker, [](Control *p_c) { return static_cast<ColorPicker *>(p_c)->get_add_preset_button(); }, drive_picker },
		{ "colour picker, its text field", make_picking_picker, [](Control *p_c) { return static_cast<ColorPicker *>(p_c)->get_hex_edit(); }, drive_picker },
		{ "colour picker, its red slider", make_picking_picker, [](Control *p_c) { return static_cast<ColorPicker *>(p_c)->get_slider(0); }, drive_picker },
		{ "colour picker, its alpha slider", make_picking_picker, [](Control *p_c) { return static_cast<ColorPicker *>(p_c)->get_slider(3); }, drive_picker },
		{ "colour picker, its screen overlay", make_picking_picker, [](Control *p_c) { return static_cast<ColorPicker *>(p_c)->get_screen_overlay(); }, drive_picker },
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

// The p_nth descendant of p_node whose class is exactly p_class, in tree
// order; null if there are fewer.
static Node *find_part(Node *p_node, const char *p_class, int &r_nth) {
	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *child = p_node->get_child(i);
		if (child->get_class() == p_class && r_nth-- == 0) {
			return child;
		}
		if (Node *found = find_part(child, p_class, r_nth)) {
			return found;
		}
	}
	return nullptr;
}

// Every part of a picker, whether a getter hands it out or a script reaches
// it through the children: with it freed in the middle of a screen pick the
// picker still takes and shows a colour through what is left, and neither
// using it nor drawing it frame after frame reports anything.
TEST_F(InternalChildFreeTest, APickerGoesOnQuietlyWithoutAnyOfItsParts) {
	struct Case {
		const char *name;
		const char *part_class;
		int nth;
	};
	const Case cases[] = {
		{ "the sample", "TextureRect", 0 },
		{ "the swatches", "TextureRect", 1 },
		{ "the screen pick button", "ToolButton", 0 },
		{ "the raw mode switch", "CheckButton", 0 },
		{ "the text form button", "Button", 0 },
		{ "the add-preset button", "Button", 1 },
		{ "the text field", "LineEdit", 4 },
		{ "the square", "Control", 0 },
		{ "the hue strip", "Control", 1 },
		{ "the red slider", "HSlider", 0 },
		{ "the red spin box", "SpinBox", 0 },
		{ "the alpha spin box", "SpinBox", 3 },
		{ "the alpha label", "Label", 3 },
		{ "the sample row", "HBoxContainer", 0 },
		{ "the channel rows", "VBoxContainer", 1 },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ColorPicker *picker = static_cast<ColorPicker *>(add(make_picking_picker()));
		settle();
		step();
		int nth = c.nth;
		Node *part = find_part(picker, c.part_class, nth);
		ASSERT_NE(part, nullptr);
		memdelete(part);

		const Color colour(0.25, 0.5, 0.75, 1);
		{
			ReportCapture capture;
			drive_picker(picker);
			picker->set_pick_color(colour);
			for (int i = 0; i < 3; i++) {
				picker->update();
				settle();
				step();
			}
			EXPECT_TRUE(capture.messages().empty()) << capture.messages().front();
		}
		EXPECT_EQ(picker->get_pick_color(), colour);
		if (LineEdit *field = picker->get_hex_edit()) {
			EXPECT_EQ(utf8(field->get_text()), utf8(colour.to_html(false)));
		}
		for (int i = 0; i < 4; i++) {
			if (HSlider *slider = picker->get_slider(i)) {
				EXPECT_NEAR(slider->get_value(), Math::round(colour.components[i] * 255), 1e-6) << i;
			}
		}
		memdelete(picker);
		settle();
		step();
	}
}

} // namespace internal_child_free_test
