// Buttons, ranges, spin boxes, lists and line edits tell their handlers of
// a press, a new value or an edit in the middle of handling the input; a
// game's handler may free the widget or the control holding it there. The
// free is seen at once, the widget does nothing more with itself (no
// report, nothing of it read), and input goes on reaching the rest of the
// screen frame after frame.

#include "scene/gui/gui_input_test_util.h"

#include "scene/gui/button.h"
#include "scene/gui/button_group.h"
#include "scene/gui/check_box.h"
#include "scene/gui/freeing_stub_instance.h"
#include "scene/gui/item_list.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/popup_test_util.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "support/freed_memory_poison_scope.h"
#include "support/test_os.h"
#include "support/test_script.h"

#include <functional>

namespace widget_handler_free_test {

using namespace tandu_test;

class WidgetHandlerFreeTest : public GuiInputTest {
public:
	// For the rows' input, which runs in lambdas.
	using GuiInputTest::click;
	using GuiInputTest::key;
	using GuiInputTest::mouse;
	using GuiInputTest::settle;
};

TEST_F(WidgetHandlerFreeTest, AHandlerThatFreesTheWidgetOrItsHolderLetsInputGoOn) {
	// Each row makes a widget at (10, 10) inside a holder control, sets it
	// up, and runs the input that makes it tell its signal.
	struct Row {
		const char *name;
		std::function<Control *()> make;
		const char *signal;
		// The input (or call) that fires the signal; p_widget is set up.
		std::function<void(WidgetHandlerFreeTest *, Control *)> fire;
	};
	const Size2 widget_size(120, 30);
	const Point2 inside(40, 25);
	const auto click_inside = [inside](WidgetHandlerFreeTest *t, Control *) { t->click(inside); };
	const auto focused_key = [](uint32_t p_key) {
		return [p_key](WidgetHandlerFreeTest *t, Control *p_widget) {
			p_widget->grab_focus();
			t->key(p_key, true);
			t->key(p_key, false);
		};
	};
	// The widgets more than one row makes.
	const auto slider = [] {
		HSlider *s = memnew(HSlider);
		s->set_max(10);
		s->set_step(1);
		return s;
	};
	const auto scroll_bar = [] {
		HScrollBar *s = memnew(HScrollBar);
		s->set_max(100);
		s->set_page(10);
		return s;
	};
	const auto line_edit_abc = [] {
		LineEdit *e = memnew(LineEdit);
		e->set_text("abc");
		return e;
	};
	const auto list_of_two = [] {
		ItemList *l = memnew(ItemList);
		l->add_item("one");
		l->add_item("two");
		return l;
	};
	const Row rows[] = {
		{ "button pressed, clicked", [] { return memnew(Button("Go")); }, "pressed", click_inside },
		{ "button button_down, clicked", [] { return memnew(Button("Go")); }, "button_down", click_inside },
		{ "button button_up, clicked", [] { return memnew(Button("Go")); }, "button_up", click_inside },
		{ "button pressed, accept key", [] { return memnew(Button("Go")); }, "pressed", focused_key(KEY_ENTER) },
		{ "check box toggled, clicked", [] { return memnew(CheckBox); }, "toggled", click_inside },
		{ "press-mode button pressed, clicked", [] {
			 Button *b = memnew(Button("Go"));
			 b->set_action_mode(BaseButton::ACTION_MODE_BUTTON_PRESS);
			 return b; },
		  "pressed", click_inside },
		{ "slider value_changed, arrow key", slider, "value_changed", focused_key(KEY_RIGHT) },
		{ "slider value_changed, clicked", slider, "value_changed", click_inside },
		{ "scroll bar value_changed, clicked on the track", scroll_bar,
		  "value_changed", [](WidgetHandlerFreeTest *t, Control *) { t->click(Point2(120, 25)); } },
		{ "scroll bar scrolling, wheel", scroll_bar,
		  "scrolling", [inside](WidgetHandlerFreeTest *t, Control *) { t->mouse(BUTTON_WHEEL_DOWN, true, inside); } },
		{ "spin box value_changed, number entered", [] {
			 SpinBox *s = memnew(SpinBox);
			 s->set_max(100);
			 return s; },
		  "value_changed", [](WidgetHandlerFreeTest *t, Control *p_widget) {
			  LineEdit *field = static_cast<SpinBox *>(p_widget)->get_line_edit();
			  field->grab_focus();
			  field->set_text("7");
			  t->key(KEY_ENTER, true);
			  t->key(KEY_ENTER, false);
			  // The box hears of the entry at the next flush.
			  t->settle(); } },
		{ "spin box value_changed, its maximum lowered", [] {
			 SpinBox *s = memnew(SpinBox);
			 s->set_max(100);
			 s->set_value(50);
			 return s; },
		  "value_changed", [](WidgetHandlerFreeTest *, Control *p_widget) { static_cast<SpinBox *>(p_widget)->set_max(20); } },
		{ "spin box value_changed, its minimum raised", [] {
			 SpinBox *s = memnew(SpinBox);
			 s->set_max(100);
			 return s; },
		  "value_changed", [](WidgetHandlerFreeTest *, Control *p_widget) { static_cast<SpinBox *>(p_widget)->set_min(30); } },
		{ "line edit text_changed, backspace", line_edit_abc,
		  "text_changed", [](WidgetHandlerFreeTest *t, Control *p_widget) {
			  static_cast<LineEdit *>(p_widget)->set_cursor_position(3);
			  p_widget->grab_focus();
			  t->key(KEY_BACKSPACE, true); } },
		{ "line edit text_changed, delete", line_edit_abc,
		  "text_changed", [](WidgetHandlerFreeTest *t, Control *p_widget) {
			  static_cast<LineEdit *>(p_widget)->set_cursor_position(0);
			  p_widget->grab_focus();
			  t->key(KEY_DELETE, true); } },
		{ "line edit text_entered", [] { return memnew(LineEdit); }, "text_entered", focused_key(KEY_ENTER) },
		{ "item list item_selected, arrow key", list_of_two, "item_selected", focused_key(KEY_DOWN) },
		{ "item list item_selected, clicked", list_of_two,
		  "item_selected", [](WidgetHandlerFreeTest *t, Control *) { t->click(Point2(20, 14)); } },
		{ "item list nothing_selected, clicked below the items", [] {
			 ItemList *l = memnew(ItemList);
			 l->add_item("one");
			 return l; },
		  "nothing_selected", [](WidgetHandlerFreeTest *t, Control *) { t->click(Point2(60, 36)); } },
		{ "menu button about_to_show, clicked", [] {
			 MenuButton *m = memnew(MenuButton);
			 m->get_popup()->add_item("one");
			 return m; },
		  "about_to_show", click_inside },
	};
	enum Victim {
		THE_WIDGET,
		ITS_HOLDER,
	};
	const char *const victim_names[] = { "the widget", "its holder" };
	// Frames the input runs on after the free.
	const int FRAMES_AFTER = 5;

	Ref<StyleBoxEmpty> empty;
	empty.instance();
	Ref<ImageTexture> icon = make_blank_icon(8, 8);
	for (const char *type : { "HSlider", "HScrollBar" }) {
		theme->set_stylebox("slider", type, empty);
		theme->set_stylebox("scroll", type, empty);
		theme->set_stylebox("grabber_area", type, empty);
		theme->set_stylebox("grabber", type, empty);
		theme->set_icon("grabber", type, icon);
	}
	theme->set_icon("updown", "SpinBox", icon);

	FreedMemoryPoisonScope poison;
	for (const Row &row : rows) {
		for (Victim victim : { THE_WIDGET, ITS_HOLDER }) {
			SCOPED_TRACE(std::string(row.name) + ": frees " + victim_names[victim]);
			// Elsewhere on the screen: the input after the free reaches it.
			Button *other = add(memnew(Button("Other")));
			other->set_position(Point2(10, 200));
			other->set_size(Size2(100, 30));
			// Counted by clicks only, not by the keys that follow them.
			other->set_focus_mode(Control::FOCUS_NONE);
			int other_presses = 0;
			Node *counter = memnew(Node);
			FreeingStubInstance *counting = memnew(FreeingStubInstance("_on"));
			counter->set_script_instance(counting);
			root()->add_child(counter);
			other->connect("pressed", counter, "_on");

			Control *holder = add(memnew(Control));
			holder->set_size(Size2(400, 150));
			Control *widget = add(row.make(), holder);
			widget->set_position(Point2(10, 10));
			widget->set_size(widget_size);
			Node *handler = memnew(Node);
			FreeingStubInstance *script = memnew(FreeingStubInstance("_on"));
			handler->set_script_instance(script);
			root()->add_child(handler);
			widget->connect(row.signal, handler, "_on");
			settle();
			step();

			const ObjectID widget_id = widget->get_instance_id();
			const ObjectID holder_id = holder->get_instance_id();
			script->victim = victim == THE_WIDGET ? widget_id : holder_id;
			script->armed = true;
			{
				ReportCapture capture;
				row.fire(this, widget);
				EXPECT_EQ(script->calls, 1) << "the signal was not told once";
				EXPECT_EQ(ObjectDB::get_instance(widget_id), nullptr);
				EXPECT_EQ(ObjectDB::get_instance(holder_id) == nullptr, victim == ITS_HOLDER);
				for (int frame = 0; frame < FRAMES_AFTER; frame++) {
					step();
					settle();
					click(inside);
					key(KEY_ENTER, true);
					key(KEY_ENTER, false);
					motion(inside + Vector2(frame, frame));
					click(Point2(40, 215));
				}
				EXPECT_EQ(capture.messages(), std::vector<std::string>{});
			}
			other_presses = counting->calls;
			EXPECT_EQ(other_presses, FRAMES_AFTER) << "input stopped reaching the rest of the screen";
			EXPECT_EQ(script->calls, 1);

			if (Object *left = ObjectDB::get_instance(holder_id)) {
				memdelete(left);
			}
			memdelete(handler);
			memdelete(other);
			memdelete(counter);
			settle();
		}
	}
}

// Counts the buttons its group lists when told, after freeing one of them
// once armed.
class GroupAskingInstance : public StubScriptInstance {
public:
	Ref<ButtonGroup> group;
	ObjectID victim = 0;
	bool armed = false;
	std::vector<int> listed;
	bool pressed_listed_freed = false;

	bool has_method(const StringName &p_method) const override { return p_method == StringName("_on"); }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (!has_method(p_method)) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		if (armed) {
			armed = false;
			memdelete(ObjectDB::get_instance(victim));
		}
		const Array buttons = group->_get_buttons();
		listed.push_back(buttons.size());
		for (int i = 0; i < buttons.size(); i++) {
			Object *b = buttons[i];
			EXPECT_NE(b, nullptr);
		}
		BaseButton *pressed = group->get_pressed_button();
		if (pressed && pressed->get_instance_id() == victim) {
			pressed_listed_freed = true;
		}
		return Variant();
	}
};

TEST_F(WidgetHandlerFreeTest, AButtonFreedByAHandlerLeavesItsGroupAtOnce) {
	// Three toggle buttons share a group; pressing one tells a handler that
	// frees another (the pressed one before, or one not pressed), then asks
	// the group for its buttons, in that step and in the frames after.
	enum Victim {
		THE_PRESSED_BEFORE,
		AN_UNPRESSED_ONE,
		THE_ONE_PRESSED_NOW,
	};
	const char *const victim_names[] = { "the one pressed before", "an unpressed one", "the one pressed now" };
	FreedMemoryPoisonScope poison;
	for (Victim victim : { THE_PRESSED_BEFORE, AN_UNPRESSED_ONE, THE_ONE_PRESSED_NOW }) {
		SCOPED_TRACE(victim_names[victim]);
		Ref<ButtonGroup> group;
		group.instance();
		std::vector<Button *> buttons;
		for (int i = 0; i < 3; i++) {
			Button *b = add(memnew(Button("B")));
			b->set_position(Point2(10 + 110 * i, 10));
			b->set_size(Size2(100, 30));
			b->set_toggle_mode(true);
			b->set_button_group(group);
			buttons.push_back(b);
		}
		buttons[0]->set_pressed(true);
		Node *handler = memnew(Node);
		GroupAskingInstance *script = memnew(GroupAskingInstance);
		script->group = group;
		handler->set_script_instance(script);
		root()->add_child(handler);
		buttons[1]->connect("pressed", handler, "_on");
		settle();
		step();
		Button *const freed = victim == THE_PRESSED_BEFORE ? buttons[0] : victim == AN_UNPRESSED_ONE ? buttons[2] : buttons[1];
		script->victim = freed->get_instance_id();
		script->armed = true;
		{
			ReportCapture capture;
			click(Point2(150, 25));
			EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		}
		EXPECT_EQ(ObjectDB::get_instance(script->victim), nullptr);
		EXPECT_EQ(script->listed, std::vector<int>{ 2 });
		EXPECT_FALSE(script->pressed_listed_freed);
		step();
		settle();
		EXPECT_EQ(group->_get_buttons().size(), 2);
		for (Button *b : buttons) {
			if (b != freed) {
				memdelete(b);
			}
		}
		memdelete(handler);
		settle();
	}
}

} // namespace widget_handler_free_test
