// Buttons driven end to end: real mouse, key and action events pushed
// through the root viewport, so its dispatch, capture, focus and modality
// run before the button's own state machine.
#include "scene/gui/gui_input_test_util.h"
#include "support/freed_memory_poison_scope.h"

#include "scene/gui/button.h"
#include "scene/gui/button_group.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "scene/gui/link_button.h"
#include "scene/gui/shortcut.h"
#include "scene/gui/tool_button.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

using namespace tandu_test;

namespace {

// Fixture for buttons whose signals are written to a shared trace. A test makes a button with
// traced(), sends input and compares what take() returns, so order and number of the signals are
// checked together.
class ButtonTest : public GuiInputTest {
protected:
	// Its name is the prefix of the trace lines: "pressed" of a button "B" reads "L:B:pressed".
	// The toggled signal is traced as "L:on_method(True)" without the button's name, so with
	// several buttons only the lines around it tell whose it is.
	TraceNode *listener = nullptr;

	void SetUp() override {
		GuiInputTest::SetUp();
		listener = make_node("L");
		root()->add_child(listener);
	}

	// A button at (10, 10) of 100 x 40 whose signals are traced as
	// "<name>:<signal>", "toggled" with its state.
	Button *traced(const char *p_name, const Point2 &p_at = Point2(10, 10)) {
		Button *b = add(memnew(Button("Go")));
		b->set_name(p_name);
		b->set_position(p_at);
		b->set_size(Size2(100, 40));
		for (const char *s : { "button_down", "button_up", "pressed" }) {
			// The name and signal are bound as one string, as the signal itself carries no
			// argument that tells who sent it.
			b->connect(s, listener, "on_signal", Node::make_binds(String(p_name) + ":" + s));
		}
		b->connect("toggled", listener, "on_method");
		return b;
	}

	// Empties the trace as it reads it, so each check sees only what came since the last take() or
	// clear().
	std::vector<std::string> take() {
		std::vector<std::string> t = trace();
		trace().clear();
		return t;
	}
};

// A button at (10, 10) of 100 x 40 covers x 10 to 110 and y 10 to 50, so the first point is on it
// and the second is beyond it on both axes.
const Point2 BUTTON_INSIDE(50, 30);
const Point2 BUTTON_OUTSIDE(150, 100);

TEST_F(ButtonTest, SignalsComeInTheirOrderForEachActionMode) {
	// One run of input on a fresh button. The mask picks the mouse buttons it answers to: the rows
	// show 1 taking the left and 2 the right one, so "rRdu" with mask 2 gives one set of signals,
	// not two.
	struct Case {
		const char *name;
		BaseButton::ActionMode mode;
		bool toggle;
		int mask;
		const char *steps; // d/u: left press/release inside, U: release outside, o/i: move out/in, r/R: right press/release inside
		std::vector<std::string> expected;
		bool pressed_after;
	};
	// The action mode moves "pressed": after "button_up" in release mode, before it in press mode.
	// A release outside still brings "button_up", as the button keeps the mouse it was pressed
	// with, but no "pressed". In toggle mode "toggled" follows "pressed" directly.
	const Case cases[] = {
		{ "release", BaseButton::ACTION_MODE_BUTTON_RELEASE, false, 1, "du", { "L:B:button_down", "L:B:button_up", "L:B:pressed" }, false },
		{ "release, left outside", BaseButton::ACTION_MODE_BUTTON_RELEASE, false, 1, "doU", { "L:B:button_down", "L:B:button_up" }, false },
		{ "release, back inside", BaseButton::ACTION_MODE_BUTTON_RELEASE, false, 1, "doiu", { "L:B:button_down", "L:B:button_up", "L:B:pressed" }, false },
		{ "press", BaseButton::ACTION_MODE_BUTTON_PRESS, false, 1, "d", { "L:B:button_down", "L:B:pressed" }, true },
		{ "press then release", BaseButton::ACTION_MODE_BUTTON_PRESS, false, 1, "du", { "L:B:button_down", "L:B:pressed", "L:B:button_up" }, false },
		{ "toggle", BaseButton::ACTION_MODE_BUTTON_RELEASE, true, 1, "du", { "L:B:button_down", "L:B:button_up", "L:B:pressed", "L:on_method(True)" }, true },
		{ "toggle twice", BaseButton::ACTION_MODE_BUTTON_RELEASE, true, 1, "dudu", { "L:B:button_down", "L:B:button_up", "L:B:pressed", "L:on_method(True)", "L:B:button_down", "L:B:button_up", "L:B:pressed", "L:on_method(False)" }, false },
		{ "toggle on press", BaseButton::ACTION_MODE_BUTTON_PRESS, true, 1, "du", { "L:B:button_down", "L:B:pressed", "L:on_method(True)", "L:B:button_up" }, true },
		{ "right with the default mask", BaseButton::ACTION_MODE_BUTTON_RELEASE, false, 1, "rR", {}, false },
		{ "right with mask 2", BaseButton::ACTION_MODE_BUTTON_RELEASE, false, 2, "rRdu", { "L:B:button_down", "L:B:button_up", "L:B:pressed" }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Button *b = traced("B");
		b->set_action_mode(c.mode);
		b->set_toggle_mode(c.toggle);
		b->set_button_mask(c.mask);
		// Drops whatever the setters above may have traced, so that the expected list holds the
		// effect of input alone.
		trace().clear();
		for (const char *s = c.steps; *s; s++) {
			switch (*s) {
				case 'd':
					mouse(BUTTON_LEFT, true, BUTTON_INSIDE);
					break;
				case 'u':
					mouse(BUTTON_LEFT, false, BUTTON_INSIDE);
					break;
				case 'U':
					mouse(BUTTON_LEFT, false, BUTTON_OUTSIDE);
					break;
				case 'o':
					motion(BUTTON_OUTSIDE);
					// Only release-mode rows without toggle use 'o' and 'i', and these draw modes
					// are meant for them. A toggled row that moved the mouse would need its own
					// expected modes.
					EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_NORMAL);
					break;
				case 'i':
					motion(BUTTON_INSIDE);
					EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_PRESSED);
					break;
				case 'r':
					mouse(BUTTON_RIGHT, true, BUTTON_INSIDE);
					break;
				case 'R':
					mouse(BUTTON_RIGHT, false, BUTTON_INSIDE);
					break;
			}
		}
		EXPECT_EQ(take(), c.expected);
		EXPECT_EQ(b->is_pressed(), c.pressed_after);
		// The "press" row ends with the left mouse button still down, so here its button is freed
		// in the middle of a press.
		memdelete(b);
	}
}

// The group keeps one toggled member at a time, but how a member was activated decides whether it
// can be released again: a click leaves the pressed one pressed, while its shortcut lets it go and
// leaves the group with none.
TEST_F(ButtonTest, GroupsReleaseOtherMembersAndShortcutsToggle) {
	Ref<ButtonGroup> group;
	group.instance();
	Button *a = traced("A", Point2(10, 10));
	Button *b = traced("B", Point2(10, 60));
	for (Button *each : { a, b }) {
		each->set_toggle_mode(true);
		each->set_button_group(group);
	}
	EXPECT_EQ(group->get_pressed_button(), nullptr);
	trace().clear();

	// The buttons are stacked: A covers y 10 to 50 and B y 60 to 100, so y 30 hits the first and y
	// 80 the second.
	click(Point2(50, 30));
	click(Point2(50, 80));
	// The first member is released without a signal of its own.
	EXPECT_EQ(take(), (std::vector<std::string>{ "L:A:button_down", "L:A:button_up", "L:A:pressed", "L:on_method(True)", "L:B:button_down", "L:B:button_up", "L:B:pressed", "L:on_method(True)" }));
	EXPECT_FALSE(a->is_pressed());
	EXPECT_EQ(group->get_pressed_button(), b);

	// Clicking the pressed member keeps it pressed.
	click(Point2(50, 80));
	// "toggled" is sent with True again although the state has not changed, so a handler can't
	// take the signal as proof of a change.
	EXPECT_EQ(take(), (std::vector<std::string>{ "L:B:button_down", "L:B:button_up", "L:B:pressed", "L:on_method(True)" }));
	EXPECT_TRUE(b->is_pressed());

	// Its shortcut instead releases it; only Ctrl+S matches.
	Ref<ShortCut> save;
	save.instance();
	Ref<InputEventKey> ctrl_s;
	ctrl_s.instance();
	ctrl_s->set_scancode(KEY_S);
	ctrl_s->set_control(true);
	save->set_shortcut(ctrl_s);
	b->set_shortcut(save);
	// Three near misses: S without Ctrl, Ctrl+S with one more modifier, and Ctrl+S as a key
	// repeat. Without the last one a held key would flip the button over and over.
	key(KEY_S, true);
	key(KEY_S, true, false, true, true);
	key(KEY_S, true, true, true);
	EXPECT_EQ(take(), std::vector<std::string>{});
	key(KEY_S, true, false, true);
	key(KEY_S, false, false, true);
	// A shortcut sends "toggled" before "pressed", the reverse of a click, and neither
	// "button_down" nor "button_up". The release of the key on the line above adds nothing.
	EXPECT_EQ(take(), (std::vector<std::string>{ "L:on_method(False)", "L:B:pressed" }));
	EXPECT_EQ(group->get_pressed_button(), nullptr);

	// Replacing the shortcut by another takes effect.
	Ref<ShortCut> other;
	other.instance();
	Ref<InputEventKey> ctrl_o;
	ctrl_o.instance();
	ctrl_o->set_scancode(KEY_O);
	ctrl_o->set_control(true);
	other->set_shortcut(ctrl_o);
	b->set_shortcut(other);
	// The old keys must be dead before the new ones are tried, or both shortcuts could be live at
	// once.
	key(KEY_S, true, false, true);
	EXPECT_EQ(take(), std::vector<std::string>{});
	key(KEY_O, true, false, true);
	EXPECT_EQ(take(), (std::vector<std::string>{ "L:on_method(True)", "L:B:pressed" }));
	EXPECT_EQ(group->get_pressed_button(), b);

	// A member outside toggle mode releases every toggled one.
	Button *plain = traced("P", Point2(10, 110));
	// Toggle mode is left off here. Such a member is never the group's pressed button, yet a click
	// on it still acts on the others.
	plain->set_button_group(group);
	EXPECT_EQ(group->_get_buttons().size(), 3);
	click(Point2(50, 130));
	EXPECT_FALSE(b->is_pressed());
	memdelete(plain);
	// Freeing a button takes it out of its group, which would otherwise be left with a pointer to
	// a dead member.
	EXPECT_EQ(group->_get_buttons().size(), 2);
}

TEST_F(ButtonTest, AcceptKeysHoldThePressUntilTheLastIsReleased) {
	Button *b = traced("B");
	b->grab_focus();
	// Focus alone is drawn as hovering; the mouse has not been moved over the button.
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_HOVER);
	trace().clear();
	key(KEY_ENTER, true);
	key(KEY_ENTER, true, true); // Its repeat.
	key(KEY_SPACE, true);
	// A click during the hold is ignored.
	click(BUTTON_INSIDE);
	key(KEY_ENTER, false);
	// Enter and Space bring one "button_down" each, and the repeat of Enter none. Releasing Enter
	// is silent because Space still holds the button, so the two presses end in a single
	// "button_up" and "pressed".
	EXPECT_EQ(take(), (std::vector<std::string>{ "L:B:button_down", "L:B:button_down" }));
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_PRESSED);
	key(KEY_SPACE, false);
	EXPECT_EQ(take(), (std::vector<std::string>{ "L:B:button_up", "L:B:pressed" }));

	// Losing the focus during a hold cancels it without a signal.
	key(KEY_ENTER, true);
	// The hold has to be dropped here, because the release of Enter that follows must not complete
	// a press on a button that no longer has the focus.
	b->release_focus();
	key(KEY_ENTER, false);
	EXPECT_EQ(take(), (std::vector<std::string>{ "L:B:button_down" }));
	EXPECT_FALSE(b->is_pressing());
}

TEST_F(ButtonTest, DisablingAndSettingThePressedStateEmitNothing) {
	Button *b = traced("B");
	trace().clear();
	// Outside toggle mode there is no lasting state to set, so the call has no effect.
	b->set_pressed(true);
	EXPECT_FALSE(b->is_pressed());
	b->set_toggle_mode(true);
	b->set_pressed(true);
	EXPECT_TRUE(b->is_pressed());
	// In toggle mode the pressed state survives disabling, and only the drawing changes. Compare
	// the end of this test, where a plain button loses its press.
	b->set_disabled(true);
	EXPECT_TRUE(b->is_pressed());
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_DISABLED);
	// A disabled button can still take the focus, which is why the click below sends no signal but
	// does change how the button is drawn once it is enabled.
	EXPECT_EQ(b->get_focus_mode(), Control::FOCUS_ALL);
	click(BUTTON_INSIDE);
	EXPECT_EQ(take(), std::vector<std::string>{});
	b->set_disabled(false);
	// The click gave it the focus, which draws as hovered.
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_HOVER_PRESSED);
	// Focus and mouse each count as hovering. With the focus gone and the mouse not on the button,
	// only the pressed state is left to draw, until the motion below brings the hover back.
	b->release_focus();
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_PRESSED);
	motion(BUTTON_INSIDE);
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_HOVER_PRESSED);
	motion(BUTTON_OUTSIDE);
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_PRESSED);

	// Outside toggle mode disabling clears the press in progress.
	b->set_toggle_mode(false);
	mouse(BUTTON_LEFT, true, BUTTON_INSIDE);
	EXPECT_TRUE(b->is_pressed());
	// Disabled between press and release: the press is dropped at once, and the later release
	// brings no "button_up", so the trace ends at "button_down".
	b->set_disabled(true);
	EXPECT_FALSE(b->is_pressed());
	mouse(BUTTON_LEFT, false, BUTTON_INSIDE);
	EXPECT_EQ(take(), (std::vector<std::string>{ "L:B:button_down" }));
}

TEST_F(ButtonTest, TooltipsNameTheShortcut) {
	Button *b = traced("B");
	Ref<ShortCut> save;
	save.instance();
	save->set_name("Save");
	EXPECT_EQ(save->get_as_text(), "None");
	b->set_shortcut(save);
	b->set_tooltip("save");
	EXPECT_EQ(b->get_tooltip(), "save"); // No event held.
	Ref<InputEventKey> ctrl_s;
	ctrl_s.instance();
	ctrl_s->set_scancode(KEY_S);
	ctrl_s->set_control(true);
	// The event is given to the shortcut after the button already holds it. The tooltip is put
	// together when asked for, so it has to pick this up without another set_shortcut().
	save->set_shortcut(ctrl_s);
	// The key text is taken from the event itself, so the test does not depend on how a modifier
	// is spelled.
	const String named = "Save (" + ctrl_s->as_text() + ")";
	// The button's own tooltip "save" differs from the shortcut's name only in case, so it is not
	// repeated on a second line. A different text, as below, is added after a line break.
	EXPECT_EQ(b->get_tooltip(), named);
	b->set_tooltip("Write file");
	EXPECT_EQ(b->get_tooltip(), named + "\nWrite file");
	b->set_shortcut_in_tooltip(false);
	EXPECT_EQ(b->get_tooltip(), "Write file");
}

TEST_F(ButtonTest, ToolButtonsAreFlatAndTheMinimumSizeFitsTextAndIcon) {
	ToolButton *tool = add(memnew(ToolButton));
	EXPECT_TRUE(tool->is_flat());
	EXPECT_EQ(tool->get_text(), "");

	Ref<BitmapFont> font;
	font.instance();
	font->set_height(16);
	// Each letter advances by 8 and the font is 16 high, so "abc" measures 24 x 16.
	for (CharType c = 'a'; c <= 'z'; c++) {
		font->add_char(c, -1, Rect2(0, 0, 0, 16), Size2(), 8);
	}
	theme->set_font("font", "Button", font);
	// The margins add 3 + 5 = 8 to the width and 2 + 4 = 6 to the height.
	theme->set_stylebox("normal", "Button", make_margin_box(3, 2, 5, 4));
	theme->set_constant("hseparation", "Button", 6);
	Ref<ImageTexture> icon;
	icon.instance();
	Ref<Image> image;
	image.instance();
	image->create(12, 20, false, Image::FORMAT_RGBA8);
	icon->create_from_image(image);

	struct Case {
		const char *text;
		bool with_icon, clip;
		Size2 expected;
	};
	// Clipping takes the text's width out of the minimum but keeps its height. The separation of 6
	// counts only when text and icon are both there: 24 + 12 + 6 + 8 = 50 wide, and the taller of
	// 16 and 20 plus 6 gives 26 high.
	const Case cases[] = {
		{ "abc", false, false, Size2(24 + 8, 16 + 6) },
		{ "abc", false, true, Size2(8, 16 + 6) },
		{ "", true, false, Size2(12 + 8, 20 + 6) },
		{ "abc", true, false, Size2(24 + 12 + 6 + 8, 20 + 6) },
	};
	for (const Case &c : cases) {
		Button *b = add(memnew(Button(c.text)));
		b->set_clip_text(c.clip);
		if (c.with_icon) {
			b->set_button_icon(icon);
		}
		EXPECT_EQ(b->get_minimum_size(), c.expected) << c.text << " " << c.with_icon << " " << c.clip;
		memdelete(b);
	}
}

// The gap beside an icon from a theme file is held to the range a constant
// override takes: past it the icon's offset (its width plus the gap) was
// past the int range.
TEST_F(ButtonTest, AnIconsGapPastTheThemeRangeIsHeldToIt) {
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(16);
	for (CharType c = 'a'; c <= 'z'; c++) {
		font->add_char(c, -1, Rect2(0, 0, 0, 16), Size2(), 8);
	}
	theme->set_font("font", "Button", font);
	// Without margins the width is text, icon and gap alone.
	theme->set_stylebox("normal", "Button", make_margin_box(0, 0, 0, 0));
	Ref<Image> image;
	image.instance();
	image->create(8, 8, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> icon;
	icon.instance();
	icon->create_from_image(image);
	// Pairs of the gap in the theme and the gap used. With 16 for "ab" and 8 for the icon the
	// first gives a width of 16408 and the second -16360, as a negative gap is not stopped at
	// zero; 5 is within the range and passes unchanged.
	const int cases[][2] = { { INT32_MAX, 16384 }, { INT32_MIN, -16384 }, { 5, 5 } };
	for (const auto &c : cases) {
		theme->set_constant("hseparation", "Button", c[0]);
		Button *b = add(memnew(Button("ab")));
		b->set_button_icon(icon);
		EXPECT_EQ(b->get_minimum_size(), Size2(16 + 8 + c[1], 16)) << c[0];
		b->set_size(Size2(200, 40));
		// Asks for a redraw, so that the held gap goes through drawing too and not just through
		// the size calculation.
		b->update();
		settle();
		memdelete(b);
	}
}

TEST_F(ButtonTest, StateIconsAndLinksSizeTheirButtons) {
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(16);
	for (CharType c = 'a'; c <= 'z'; c++) {
		font->add_char(c, -1, Rect2(0, 0, 0, 16), Size2(), 8);
	}
	auto icon_of = [](int p_w, int p_h) {
		Ref<Image> image;
		image.instance();
		image->create(p_w, p_h, false, Image::FORMAT_RGBA8);
		Ref<ImageTexture> t;
		t.instance();
		t->create_from_image(image);
		return t;
	};
	// Only these two types get a font of their own. The check types are measured with the font,
	// margins and gap set for "Button", which their expected sizes rely on.
	for (const char *type : { "Button", "LinkButton" }) {
		theme->set_font("font", type, font);
	}
	theme->set_stylebox("normal", "Button", make_margin_box(3, 2, 5, 4));
	theme->set_constant("hseparation", "Button", 6);
	// The tall radio mark sets the height reserved for every mark.
	theme->set_icon("checked", "CheckBox", icon_of(14, 14));
	theme->set_icon("unchecked", "CheckBox", icon_of(14, 14));
	theme->set_icon("radio_checked", "CheckBox", icon_of(12, 30));
	theme->set_icon("radio_unchecked", "CheckBox", icon_of(12, 30));
	// Lower than the text, so for a CheckButton the text's 16 decides the height, while the 40
	// still adds to the width.
	theme->set_icon("on", "CheckButton", icon_of(40, 10));
	theme->set_icon("off", "CheckButton", icon_of(40, 10));

	struct Case {
		const char *kind, *text;
		Size2 expected;
	};
	// A CheckBox with "ab" is 16 + 8 + 14 + 6 = 44 wide and 30 + 6 = 36 high: the width comes from
	// the wider check mark, the height from the taller radio mark. A LinkButton has no margins,
	// and with empty text it keeps the height of a line.
	const Case cases[] = {
		// Button minimum, the widest mark, the separation only with text;
		// the height holds the tallest mark within the top and bottom margins.
		{ "CheckBox", "", Size2(8 + 14, 30 + 6) },
		{ "CheckBox", "ab", Size2(16 + 8 + 14 + 6, 30 + 6) },
		{ "CheckButton", "ab", Size2(16 + 8 + 40 + 6, 16 + 6) },
		{ "LinkButton", "abc", Size2(24, 16) },
		{ "LinkButton", "", Size2(0, 16) },
	};
	for (const Case &c : cases) {
		Control *b = Object::cast_to<Control>(ClassDB::instance(c.kind));
		add(b);
		// Made by class name and set by property name, so one loop serves types handled here only
		// as Control.
		b->set("text", String(c.text));
		EXPECT_EQ(b->get_combined_minimum_size(), c.expected) << c.kind << " " << c.text;
		// The check types must start in toggle mode. For a LinkButton the second half makes the
		// check pass whatever its mode is.
		EXPECT_TRUE(b->get("toggle_mode").operator bool() || String(c.kind) == "LinkButton") << c.kind;
		memdelete(b);
	}
	LinkButton *link = add(memnew(LinkButton));
	EXPECT_EQ(link->get_focus_mode(), Control::FOCUS_NONE);
	EXPECT_EQ(link->get_default_cursor_shape(), Control::CURSOR_POINTING_HAND);
}


// Traces a button's signals and frees the button from the handler of one.
class ButtonFreer : public Node {
	TDCLASS(ButtonFreer, Node);

public:
	// Held as an ID and not as a pointer, so that looking it up after the button has been freed
	// gives null instead of a dangling address.
	ObjectID target = 0;
	String free_on;

	// Writes the signal down before freeing, so the one that ends the button is the last in its
	// trace. The lookup keeps a later signal of the same name from freeing it twice.
	void on_signal(const String &p_signal) {
		trace().push_back(utf8(p_signal));
		if (p_signal == free_on && ObjectDB::get_instance(target)) {
			memdelete(ObjectDB::get_instance(target));
		}
	}
	// The signal's own argument comes first and the bound name after it. The state is dropped, as
	// only the order of signals is compared.
	void on_toggled(bool p_pressed, const String &p_signal) { on_signal(p_signal); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_signal", &ButtonFreer::on_signal);
		ClassDB::bind_method("on_toggled", &ButtonFreer::on_toggled);
	}
};

TEST_F(ButtonTest, AHandlerMayFreeTheButtonOnEveryPath) {
	// Static, so that running this test again in the same process does not register the class a
	// second time.
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<ButtonFreer>();
		registered = true;
	}
	ButtonFreer *freer = memnew(ButtonFreer);
	root()->add_child(freer);
	struct Case {
		const char *name;
		BaseButton::ActionMode mode;
		bool toggle;
		// The 'm', 'a' and 's' rows call the button's handlers directly, while 'v' goes through
		// the viewport, which has its own work to finish after the button is gone.
		const char *input; // m: mouse click, a: accept press and release, s: shortcut, v: click through the viewport
		const char *free_on;
		std::vector<std::string> expected;
	};
	const BaseButton::ActionMode release = BaseButton::ACTION_MODE_BUTTON_RELEASE;
	const BaseButton::ActionMode press = BaseButton::ACTION_MODE_BUTTON_PRESS;
	// Each expected list ends with the signal that frees the button, so anything sent after the
	// free makes the trace too long and fails the row.
	const Case cases[] = {
		{ "release mode, on button_down", release, false, "m", "button_down", { "button_down" } },
		{ "release mode, on button_up", release, false, "m", "button_up", { "button_down", "button_up" } },
		{ "release mode, on pressed", release, false, "m", "pressed", { "button_down", "button_up", "pressed" } },
		{ "press mode, on button_down", press, false, "m", "button_down", { "button_down" } },
		{ "press mode, on pressed", press, false, "m", "pressed", { "button_down", "pressed" } },
		{ "press mode, on button_up", press, false, "m", "button_up", { "button_down", "pressed", "button_up" } },
		{ "toggle, on pressed", release, true, "m", "pressed", { "button_down", "button_up", "pressed" } },
		{ "toggle, on toggled", release, true, "m", "toggled", { "button_down", "button_up", "pressed", "toggled" } },
		{ "toggle on press, on pressed", press, true, "m", "pressed", { "button_down", "pressed" } },
		{ "accept, on button_down", release, false, "a", "button_down", { "button_down" } },
		{ "accept, on button_up", release, false, "a", "button_up", { "button_down", "button_up" } },
		{ "accept, on pressed", release, false, "a", "pressed", { "button_down", "button_up", "pressed" } },
		{ "accept toggle, on toggled", release, true, "a", "toggled", { "button_down", "button_up", "pressed", "toggled" } },
		{ "shortcut toggle, on toggled", release, true, "s", "toggled", { "toggled" } },
		{ "shortcut, on pressed", release, false, "s", "pressed", { "pressed" } },
		{ "viewport click, on button_down", release, false, "v", "button_down", { "button_down" } },
		{ "viewport click, on pressed", release, false, "v", "pressed", { "button_down", "button_up", "pressed" } },
		{ "viewport click and key, on toggled", release, true, "v", "toggled", { "button_down", "button_up", "pressed", "toggled" } },
	};
	Ref<ShortCut> shortcut;
	shortcut.instance();
	Ref<InputEventKey> ctrl_s;
	ctrl_s.instance();
	ctrl_s->set_scancode(KEY_S);
	ctrl_s->set_control(true);
	// This one event is both the shortcut's pattern and the input sent in the 's' rows, where it
	// has to count as a key press.
	ctrl_s->set_pressed(true);
	shortcut->set_shortcut(ctrl_s);
	Ref<ButtonGroup> group;
	group.instance();

	// Declared ahead of the loop, so it stays in force for all the rows and for the group check
	// after them.
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Button *b = add(memnew(Button("Go")));
		b->set_position(Point2(10, 10));
		b->set_size(Size2(100, 40));
		b->set_action_mode(c.mode);
		b->set_toggle_mode(c.toggle);
		b->set_shortcut(shortcut);
		// All rows share one group, so each freed button has to leave it before the next one
		// joins.
		b->set_button_group(group);
		for (const char *s : { "button_down", "button_up", "pressed" }) {
			b->connect(s, freer, "on_signal", Node::make_binds(String(s)));
		}
		b->connect("toggled", freer, "on_toggled", Node::make_binds(String("toggled")));
		freer->target = b->get_instance_id();
		freer->free_on = c.free_on;
		trace().clear();
		// Straight to the button, so only its own handling runs after the
		// handler; each event goes only while the button lives.
		std::vector<Ref<InputEvent>> events;
		if (*c.input == 'm') {
			for (bool down : { true, false }) {
				Ref<InputEventMouseButton> mb;
				mb.instance();
				mb->set_button_index(BUTTON_LEFT);
				mb->set_pressed(down);
				// In the button's own coordinates: the viewport point (50, 30) less the button's
				// position (10, 10).
				mb->set_position(Point2(40, 20));
				events.push_back(mb);
			}
		} else if (*c.input == 'a') {
			for (bool down : { true, false }) {
				Ref<InputEventAction> accept;
				accept.instance();
				accept->set_action("ui_accept");
				accept->set_pressed(down);
				events.push_back(accept);
			}
		} else {
			// The 'v' rows come here as well, but their button is freed by the clicks below, so
			// the loop ends before this event is sent.
			events.push_back(ctrl_s);
		}
		if (*c.input == 'v') {
			mouse(BUTTON_LEFT, true, Point2(50, 30));
			// Sent even when the press has already freed the button, so the viewport has to handle
			// a release whose button no longer exists.
			mouse(BUTTON_LEFT, false, Point2(50, 30));
		}
		for (const Ref<InputEvent> &e : events) {
			// From the first event on, b may dangle, so it is used only after its ID has been
			// found alive. A press that frees the button ends the row without its release.
			if (!ObjectDB::get_instance(freer->target)) {
				break;
			}
			if (*c.input == 's') {
				// Shortcuts are matched in the unhandled input, mouse and accept events in the GUI
				// input, so each row has to enter by its own door.
				b->_unhandled_input(e);
			} else {
				b->_gui_input(e);
			}
		}
		EXPECT_EQ(ObjectDB::get_instance(freer->target), nullptr);
		EXPECT_EQ(take(), c.expected);
	}
	// The group outlived its members and holds none of them.
	EXPECT_EQ(group->_get_buttons().size(), 0);
}

} // namespace
