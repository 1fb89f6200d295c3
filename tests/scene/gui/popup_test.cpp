// Popups opened, placed and closed through the root viewport: placement
// tables, the order of signals and notifications, outside presses and
// "ui_cancel", and the panel popup's layout.

#include "scene/gui/popup_test_util.h"

#include "scene/gui/accept_dialog.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/option_button.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/popup_panel.h"
#include "support/freed_memory_poison_scope.h"

#include <functional>

namespace popup_test {

using namespace tandu_test;

class PopupTest : public PopupInputTest {
protected:
	// The log is handed over before the popup enters the tree, so notifications sent on entering
	// are recorded. The signals are connected last, so nothing that placing the popup emits as a
	// signal gets in. Both kinds share one list: lower-case entries are signals, upper-case ones
	// notifications. The caller deletes the popup if it needs it gone before the test ends.
	LoggedPopup *make_popup(const Rect2 &p_rect) {
		LoggedPopup *p = memnew(LoggedPopup);
		p->set_name("P");
		p->log = log;
		add(p);
		p->set_position(p_rect.position);
		p->set_size(p_rect.size);
		log->watch(p, { "about_to_show", "popup_hide", "modal_closed" });
		return p;
	}
};

TEST_F(PopupTest, OpeningPlacesThePopupInsideTheViewport) {
	// The odd width makes centring land on half pixels, which shows that results are cut to whole
	// numbers: (1025 - 100) / 2 = 462.5 is expected as 462. By ratio, three quarters of 1025 is
	// 768.75, expected as 768, and (1025 - 768) / 2 = 128.5 gives 128. The popup that is pulled
	// back inside ends at 1025 - 30 = 995 and 600 - 40 = 560.
	root()->set_size(Size2(1025, 600));
	struct Case {
		const char *what;
		Rect2 start;
		// How the row opens its popup. It is a callable because the rows use different opening
		// methods with different arguments.
		std::function<void(Popup *)> open;
		Rect2 expected;
	};
	const Case cases[] = {
		{ "empty bounds keep position and size", Rect2(10, 20, 30, 40), [](Popup *p) { p->popup(); }, Rect2(10, 20, 30, 40) },
		{ "empty bounds, pulled back inside", Rect2(1000, 590, 30, 40), [](Popup *p) { p->popup(); }, Rect2(995, 560, 30, 40) },
		{ "bounds with area are applied", Rect2(), [](Popup *p) { p->popup(Rect2(5, 6, 70, 80)); }, Rect2(5, 6, 70, 80) },
		{ "bounds without area are not", Rect2(1, 2, 3, 4), [](Popup *p) { p->popup(Rect2(50, 60, 0, 80)); }, Rect2(1, 2, 3, 4) },
		{ "centred with its own size", Rect2(0, 0, 100, 50), [](Popup *p) { p->popup_centered(); }, Rect2(462, 275, 100, 50) },
		{ "centred with a given size", Rect2(), [](Popup *p) { p->popup_centered(Size2(25, 10)); }, Rect2(500, 295, 25, 10) },
		{ "centred by ratio", Rect2(), [](Popup *p) { p->popup_centered_ratio(); }, Rect2(128, 75, 768, 450) },
		{ "a ratio of 0 keeps the rectangle", Rect2(3, 4, 5, 6), [](Popup *p) { p->popup_centered_ratio(0); }, Rect2(3, 4, 5, 6) },
		// Centred by the size it has before the minimum size takes effect
		// (a deferred update), then grown to that minimum in place.
		{ "centred at a minimum size", Rect2(0, 0, 10, 10), [](Popup *p) { p->popup_centered_minsize(Size2(60, 30)); }, Rect2(507, 295, 60, 30) },
		{ "wider than the viewport ends at x 0", Rect2(40, 10, 2000, 10), [](Popup *p) { p->popup(); }, Rect2(0, 10, 2000, 10) },
		{ "taller than the viewport ends at y 0", Rect2(40, 10, 10, 900), [](Popup *p) { p->popup(); }, Rect2(40, 0, 10, 900) },
		{ "a zero-size popup keeps its place when centred", Rect2(7, 8, 0, 0), [](Popup *p) { p->popup_centered(); }, Rect2(7, 8, 0, 0) },
	};
	for (const Case &c : cases) {
		LoggedPopup *p = make_popup(c.start);
		c.open(p);
		EXPECT_TRUE(p->is_visible()) << c.what;
		EXPECT_EQ(rect_text(Rect2(p->get_position(), p->get_size())), rect_text(c.expected)) << c.what;
		// Opening also has to make the popup the top modal, whichever method opened it and even
		// when its rectangle has no area.
		EXPECT_EQ(root()->get_modal_stack_top(), p) << c.what;
		// The popup is still open here. Deleting it lets the next row start without an open popup
		// from this one.
		memdelete(p);
	}
}

TEST_F(PopupTest, OpeningAndClosingReportInOrder) {
	LoggedPopup *p = make_popup(Rect2(10, 10, 50, 50));
	// Placed visible in a scene: hidden on entering, silently.
	LoggedPopup *shown = memnew(LoggedPopup);
	// Set before add(), so a POPUP_HIDE sent while entering the tree would show up in the log
	// checked below.
	shown->log = log;
	shown->show();
	add(shown);
	EXPECT_FALSE(shown->is_visible());
	EXPECT_TRUE(log->take().empty());

	// take() empties the log, so each expectation covers only what happened since the previous
	// one.
	p->popup();
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "about_to_show", "POST_POPUP" }));
	// Opening an open popup announces the new opening first, then closes the old one, and reports
	// POST_POPUP last. In between, the notification comes before the signal, as it does for a
	// plain hide().
	p->popup();
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "about_to_show", "POPUP_HIDE", "popup_hide", "POST_POPUP" }));
	EXPECT_TRUE(p->is_visible());
	p->hide();
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "POPUP_HIDE", "popup_hide" }));
	// Shown and hidden without popup(): nothing to report.
	p->show();
	p->hide();
	EXPECT_TRUE(log->take().empty());
}

TEST_F(PopupTest, OutsidePressesAndCancelCloseUnlessExclusive) {
	struct Case {
		const char *what;
		bool exclusive;
		// Leaves out next_frame(), so the press arrives in the frame that opened the popup and
		// must not close it.
		bool same_frame;
		// Sends the escape key in place of the mouse press and release.
		bool cancel;
		bool stays_open;
	};
	const Case cases[] = {
		{ "outside press", false, false, false, false },
		{ "outside press in the opening frame", false, true, false, true },
		{ "ui_cancel", false, false, true, false },
		{ "exclusive, outside press", true, false, false, true },
		{ "exclusive, ui_cancel", true, false, true, true },
	};
	for (const Case &c : cases) {
		LoggedPopup *p = make_popup(Rect2(100, 100, 50, 50));
		// A focusable child, to show that popup() moves the focus into the popup by itself;
		// nothing here grabs it.
		Control *inner = memnew(Control);
		inner->set_focus_mode(Control::FOCUS_ALL);
		p->add_child(inner);
		p->set_exclusive(c.exclusive);
		p->popup();
		EXPECT_TRUE(inner->has_focus()) << c.what;
		// Drops the entries of the opening, so that only those of the closing are compared below.
		log->take();
		if (!c.same_frame) {
			next_frame();
		}
		if (c.cancel) {
			key(KEY_ESCAPE);
		} else {
			// The popup covers 100 to 150 on both axes, so (10, 10) is outside. The release
			// follows so that the button is not left held down for the next row.
			mouse(BUTTON_LEFT, true, Point2(10, 10));
			mouse(BUTTON_LEFT, false, Point2(10, 10));
		}
		EXPECT_EQ(p->is_visible(), c.stays_open) << c.what;
		if (c.stays_open) {
			// A press or key that is refused must leave no trace, not even modal_closed.
			EXPECT_TRUE(log->take().empty()) << c.what;
		} else {
			// modal_closed leads here because the viewport ended the modal state. A direct hide()
			// gives the same two entries after it but no modal_closed, as the previous test shows.
			EXPECT_EQ(log->take(), (std::vector<std::string>{ "modal_closed", "POPUP_HIDE", "popup_hide" })) << c.what;
		}
		// Also removes the popups that stayed open, which would otherwise still be modal when the
		// next row sends its input.
		memdelete(p);
	}
}

TEST_F(PopupTest, SetAsMinsizeFitsTheVisibleChildrenWithTheirMargins) {
	LoggedPopup *p = make_popup(Rect2(0, 0, 1, 1));
	add_child_control(p, Size2(30, 20));
	// Only the right edge is anchored to the far side, so in x both margins count and 43 beats the
	// first child's 30. The bottom edge keeps anchor 0 and adds nothing in y, where 10 + 4 = 14
	// loses to the first child's 20.
	Control *anchored = add_child_control(p, Size2(10, 10));
	anchored->set_anchor(MARGIN_RIGHT, 1);
	anchored->set_margin(MARGIN_LEFT, 5);
	anchored->set_margin(MARGIN_RIGHT, 28);
	anchored->set_margin(MARGIN_TOP, 4);
	// Far larger than the others, so counting it by mistake would show at once in the result.
	Control *hidden = add_child_control(p, Size2(500, 500));
	hidden->hide();
	p->set_as_minsize();
	// x: 10 + 5 * 1 + 28 * 1 = 43; y: max(20, 10 + 4).
	EXPECT_EQ(p->get_size(), Size2(43, 20));
}

TEST_F(PopupTest, APanelPopupLaysOutItsChildrenInsideTheBox) {
	// The sides are 3 left, 4 top, 5 right and 6 bottom. They differ so that a mix-up shows: 3 + 5
	// = 8 comes off the width and 4 + 6 = 10 off the height.
	theme->set_stylebox("panel", "PopupPanel", make_margin_box(3, 4, 5, 6));
	PopupPanel *panel = add(memnew(PopupPanel));
	Control *a = add_child_control(panel, Size2(20, 30));
	// Wider but lower than the first child, so the minimum size takes its width from this one, 40,
	// and its height from the other, 30.
	Control *hidden = add_child_control(panel, Size2(40, 10));
	hidden->hide();
	Control *top = add_child_control(panel, Size2(400, 400));
	// A top-level child is placed by itself, so the panel must leave its rectangle as set here.
	top->set_as_toplevel(true);
	top->set_position(Point2(1, 2));
	top->set_size(Size2(400, 400));

	// The hidden child counts, the top-level one does not.
	EXPECT_EQ(panel->get_minimum_size(), Size2(40 + 8, 30 + 10));
	// Each child gets the whole inner box, 100 - 8 = 92 by 80 - 10 = 70, starting at the left and
	// top margins. The hidden one is laid out too.
	panel->set_size(Size2(100, 80));
	for (Control *c : { a, hidden }) {
		EXPECT_EQ(c->get_position(), Point2(3, 4));
		EXPECT_EQ(c->get_size(), Size2(92, 70));
	}
	EXPECT_EQ(top->get_position(), Point2(1, 2));
	EXPECT_EQ(top->get_size(), Size2(400, 400));
}

// Frees one object from the handler of a signal, once.
class PopupFreer : public Node {
	TDCLASS(PopupFreer, Node);

public:
	// An id and not a pointer, because the object may be gone when the handler runs again; the
	// lookup then gives null and nothing is freed twice.
	ObjectID target = 0;
	int calls = 0;

	// Deletes the target while the signal is still being emitted, so the emitter's code goes on
	// running after its object, or the object's parent, is gone. The call is counted first, so a
	// repeated emission is noticed even though it frees nothing.
	void on_none() {
		calls++;
		if (Object *o = ObjectDB::get_instance(target)) {
			memdelete(o);
		}
	}
	// For signals that carry a value, which is ignored.
	void on_one(const Variant &p_arg) { on_none(); }

protected:
	// connect() names the handlers by string, so both have to be bound.
	static void _bind_methods() {
		ClassDB::bind_method("on_none", &PopupFreer::on_none);
		ClassDB::bind_method("on_one", &PopupFreer::on_one);
	}
};

// A pressed action event that rows hand straight to a menu's _gui_input, without going through the
// viewport.
Ref<InputEvent> popup_action(const char *p_action) {
	Ref<InputEventAction> a;
	a.instance();
	a->set_action(p_action);
	a->set_pressed(true);
	return a;
}

TEST_F(PopupTest, AHandlerMayFreeThePopupOrItsOwnerOnTheWay) {
	// The class registry outlives the test body, so a repeated run in the same process must not
	// register the class again.
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<PopupFreer>();
		registered = true;
	}
	PopupFreer *freer = memnew(PopupFreer);
	// It is not a child of any target, so it survives every row and can be connected again.
	root()->add_child(freer);
	// What a row builds: the object that goes, the one whose signal frees
	// it, and how it is driven.
	struct Setup {
		// Often the same object as the emitter. Where they differ, the signal of a menu frees the
		// menu or button above it.
		Object *target;
		Object *emitter;
		// The signal has to come from the last statement, because the captured pointers may dangle
		// as soon as the handler has run.
		std::function<void()> act;
	};
	struct Case {
		const char *name;
		const char *signal;
		bool with_argument;
		// Called inside the loop, so a row's objects exist only while that row runs.
		std::function<Setup()> make;
	};
	auto menu_of_two = [this]() {
		PopupMenu *menu = add(memnew(PopupMenu));
		menu->add_item("a", -1, KEY_A);
		menu->add_item("b");
		return menu;
	};
	const Case cases[] = {
		{ "popup, about_to_show", "about_to_show", false, [this]() {
			 Popup *p = add(memnew(Popup));
			 return Setup{ p, p, [p]() { p->popup(); } };
		 } },
		{ "popup menu, id_pressed", "id_pressed", true, [menu_of_two]() {
			 PopupMenu *menu = menu_of_two();
			 return Setup{ menu, menu, [menu]() { menu->activate_item(0); } };
		 } },
		{ "popup menu, index_pressed", "index_pressed", true, [menu_of_two]() {
			 // The same call as in the row above, but freed at its other signal, so each of the
			 // two emissions is covered as the point where the menu disappears.
			 PopupMenu *menu = menu_of_two();
			 return Setup{ menu, menu, [menu]() { menu->activate_item(0); } };
		 } },
		{ "popup menu, accept key", "id_pressed", true, [menu_of_two]() {
			 PopupMenu *menu = menu_of_two();
			 // The down action moves to the first item and the accept action chooses it, so the
			 // menu goes while its own input handler is still on the stack.
			 return Setup{ menu, menu, [menu]() {
				 menu->popup();
				 menu->call("_gui_input", popup_action("ui_down"));
				 menu->call("_gui_input", popup_action("ui_accept"));
			 } };
		 } },
		{ "popup, popup_hide", "popup_hide", false, [this]() {
			 Popup *p = add(memnew(Popup));
			 return Setup{ p, p, [p]() {
				 p->popup();
				 p->hide();
			 } };
		 } },
		// Opening an open popup hides it first.
		{ "popup opened again, popup_hide", "popup_hide", false, [this]() {
			 Popup *p = add(memnew(Popup));
			 return Setup{ p, p, [p]() {
				 p->popup();
				 p->popup();
			 } };
		 } },
		{ "control shown modal while visible, hide", "hide", false, [this]() {
			 Control *c = add(memnew(Control));
			 c->set_as_toplevel(true); // A modal control is a window of its own.
			 return Setup{ c, c, [c]() { c->show_modal(); } };
		 } },
		{ "control shown modal, visibility_changed", "visibility_changed", false, [this]() {
			 Control *c = add(memnew(Control));
			 c->set_as_toplevel(true);
			 // Hidden first, so that show_modal() has a change to visible to report.
			 c->hide();
			 return Setup{ c, c, [c]() { c->show_modal(); } };
		 } },
		{ "popup, hide", "hide", false, [this]() {
			 Popup *p = add(memnew(Popup));
			 return Setup{ p, p, [p]() {
				 p->popup();
				 p->hide();
			 } };
		 } },
		{ "accept dialog, popup_hide on OK", "popup_hide", false, [this]() {
			 AcceptDialog *d = add(memnew(AcceptDialog));
			 return Setup{ d, d, [d]() {
				 d->popup_centered(Size2(100, 60));
				 d->call("_ok");
			 } };
		 } },
		{ "accept dialog, custom_action", "custom_action", true, [this]() {
			 AcceptDialog *d = add(memnew(AcceptDialog));
			 // The action name given here is the value that custom_action carries, hence the
			 // handler with an argument.
			 d->add_button("More", false, "more");
			 return Setup{ d, d, [d]() { d->call("_custom_action", "more"); } };
		 } },
		// Choosing in a submenu hides the menus it opened from first, and
		// their hiding tells the submenu too.
		{ "chained menus, the submenu's popup_hide on choosing", "popup_hide", false, [this]() {
			 PopupMenu *parent = add(memnew(PopupMenu));
			 PopupMenu *sub = memnew(PopupMenu);
			 // Submenu items refer to their menu by node name, so the name has to match the one
			 // passed to add_submenu_item().
			 sub->set_name("Sub");
			 parent->add_child(sub);
			 parent->add_submenu_item("more", "Sub");
			 sub->add_item("a");
			 return Setup{ sub, sub, [parent, sub]() {
				 parent->popup();
				 sub->popup();
				 sub->activate_item(0);
			 } };
		 } },
		{ "chained menus, the parent's popup_hide on choosing", "popup_hide", false, [this]() {
			 PopupMenu *top = add(memnew(PopupMenu));
			 PopupMenu *parent = memnew(PopupMenu);
			 top->add_child(parent);
			 PopupMenu *sub = memnew(PopupMenu);
			 sub->set_name("Sub");
			 parent->add_child(sub);
			 parent->add_submenu_item("more", "Sub");
			 sub->add_item("a");
			 // Freeing the middle menu takes its child, the submenu, with it, while that submenu's
			 // activate_item() is still running.
			 return Setup{ parent, parent, [top, parent, sub]() {
				 top->popup();
				 parent->popup();
				 sub->popup();
				 sub->activate_item(0);
			 } };
		 } },
		// Hiding a menu hides its open submenus one after the other.
		{ "menu hiding two open submenus, the first's popup_hide", "popup_hide", false, [this]() {
			 PopupMenu *menu = add(memnew(PopupMenu));
			 PopupMenu *first = memnew(PopupMenu);
			 first->set_name("First");
			 menu->add_child(first);
			 PopupMenu *second = memnew(PopupMenu);
			 second->set_name("Second");
			 menu->add_child(second);
			 menu->add_submenu_item("first", "First");
			 menu->add_submenu_item("second", "Second");
			 // The first submenu's signal frees the menu that is going through its submenus, and
			 // with it the second one, whose turn has not yet come.
			 return Setup{ menu, first, [menu, first, second]() {
				 menu->popup();
				 first->popup();
				 second->popup();
				 menu->hide();
			 } };
		 } },
		// Opening a submenu beside its item.
		{ "submenu opened from its item, its about_to_show", "about_to_show", false, [this]() {
			 PopupMenu *menu = add(memnew(PopupMenu));
			 PopupMenu *sub = memnew(PopupMenu);
			 sub->set_name("Sub");
			 menu->add_child(sub);
			 menu->add_submenu_item("more", "Sub");
			 return Setup{ sub, sub, [menu]() {
				 menu->popup();
				 menu->_activate_submenu(0);
			 } };
		 } },
		{ "submenu opened by the right key, its about_to_show frees the menu", "about_to_show", false, [this]() {
			 PopupMenu *menu = add(memnew(PopupMenu));
			 PopupMenu *sub = memnew(PopupMenu);
			 sub->set_name("Sub");
			 menu->add_child(sub);
			 menu->add_submenu_item("more", "Sub");
			 // The submenu's signal frees its own parent, so both are gone while the menu's key
			 // handling is still under way.
			 return Setup{ menu, sub, [menu]() {
				 menu->popup();
				 menu->call("_gui_input", popup_action("ui_down"));
				 menu->call("_gui_input", popup_action("ui_right"));
			 } };
		 } },
		{ "menu button, about_to_show", "about_to_show", false, [this]() {
			 MenuButton *b = add(memnew(MenuButton));
			 b->set_size(Size2(40, 20));
			 return Setup{ b, b, [b]() {
				 Ref<InputEventMouseButton> mb;
				 mb.instance();
				 mb->set_button_index(BUTTON_LEFT);
				 mb->set_pressed(true);
				 mb->set_position(Point2(5, 5));
				 b->_gui_input(mb);
			 } };
		 } },
		{ "menu button, accelerator of its closed menu", "id_pressed", true, [this]() {
			 MenuButton *b = add(memnew(MenuButton));
			 b->get_popup()->add_item("a", -1, KEY_A);
			 // The menu is never opened here. It emits the signal, but the object freed is the
			 // button that passed the key on.
			 return Setup{ b, b->get_popup(), [b]() {
				 Ref<InputEventKey> k;
				 k.instance();
				 k->set_scancode(KEY_A);
				 k->set_pressed(true);
				 b->_unhandled_key_input(k);
			 } };
		 } },
		{ "option button, item_selected", "item_selected", true, [this]() {
			 OptionButton *b = add(memnew(OptionButton));
			 b->add_item("a");
			 b->add_item("b");
			 // The item is activated in the menu while the signal is the button's, so the button
			 // goes in the middle of the menu's call.
			 return Setup{ b, b, [b]() { b->get_popup()->activate_item(1); } };
		 } },
	};
	// Declared before the loop, so it covers every object the rows make and free.
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Setup setup = c.make();
		freer->target = setup.target->get_instance_id();
		freer->calls = 0;
		setup.emitter->connect(c.signal, freer, c.with_argument ? "on_one" : "on_none");
		setup.act();
		// Exactly one call: none would mean that the row never reached its signal, two that it was
		// emitted again after the free.
		EXPECT_EQ(freer->calls, 1);
		EXPECT_EQ(ObjectDB::get_instance(freer->target), nullptr);
		// Reached with an object only if the handler did not free it; deleting it keeps a failed
		// row from disturbing the next.
		if (Object *left = ObjectDB::get_instance(freer->target)) {
			memdelete(left);
		}
	}
}

} // namespace popup_test
