/*
 * Builds and runs a dialog made of a text label, content children and a row of buttons. The
 * constructor creates the label, the row and OK; _update_child_rects places them when the dialog
 * is ready, resized or given new text, and get_minimum_size uses the same margins. Pressing OK, or
 * entering text in a registered field, leads to _ok_pressed and "confirmed". Scripts can free the
 * parts or the dialog itself, so the parts are fetched through checked getters, and a CallOutScope
 * guards the code that goes on after handlers have run.
 */
#include "scene/gui/accept_dialog.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/label.h"
#include "scene/gui/texture_button.h"
#include "scene/resources/bit_map.h"

// Shared by all dialogs and read when add_cancel runs: false puts the new button left of OK, true
// puts it right. Changing it does not move buttons already added.
bool AcceptDialog::swap_ok_cancel = false;

// The label's bottom edge sits this far above the button row's margin.
static const int LABEL_BUTTON_GAP = 10;

// The stored pointer is compared, not followed: once the label is freed its id no longer finds it,
// and the result is null. get_ok and get_button_box work the same way, so callers must expect
// null.
Label *AcceptDialog::get_label() const {
	return ObjectDB::get_instance(label_id) == label ? label : nullptr;
}

Button *AcceptDialog::get_ok() const {
	return ObjectDB::get_instance(ok_id) == ok ? ok : nullptr;
}

HBoxContainer *AcceptDialog::get_button_box() const {
	return ObjectDB::get_instance(hbc_id) == hbc ? hbc : nullptr;
}

void AcceptDialog::_post_popup() {
	// The popup's handlers may free the dialog or its button.
	const CallOutScope scope(this);
	WindowDialog::_post_popup();
	// freed() comes first, since get_ok() reads fields of the dialog.
	if (!scope.freed() && get_ok()) {
		get_ok()->grab_focus();
	}
}

void AcceptDialog::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_MODAL_CLOSE: {
			cancel_pressed();
		} break;
		case NOTIFICATION_READY:
		case NOTIFICATION_RESIZED: {
			_update_child_rects();
		} break;
	}
}

void AcceptDialog::_builtin_text_entered(const String &p_text) {
	_ok_pressed();
}

void AcceptDialog::_ok_pressed() {
	// A "popup_hide" handler may free the dialog, and so may ok_pressed's.
	const CallOutScope scope(this);
	// Hidden before the hook and the signal, so a "confirmed" handler may show the dialog again
	// without this hiding it afterwards.
	if (hide_on_ok) {
		hide();
		if (scope.freed()) {
			return;
		}
	}
	ok_pressed();
	if (scope.freed()) {
		return;
	}
	emit_signal("confirmed");
}

void AcceptDialog::_close_pressed() {
	cancel_pressed();
}

// The text lives in the label: without it the dialog has none (saving it
// is no fault), and setting one reports.
String AcceptDialog::get_text() const {
	const Label *l = get_label();
	return l ? l->get_text() : String();
}

void AcceptDialog::set_text(String p_text) {
	Label *l = get_label();
	FAIL_NULL(l);
	l->set_text(p_text);
	minimum_size_changed();
	// The label's height moves the content and shrinks it, so the children are placed anew. This
	// comes last because their handlers may free the dialog.
	_update_child_rects();
}

// The node must have a "text_entered" signal that passes the text; the text itself is ignored and
// the entry counts as pressing OK.
void AcceptDialog::register_text_enter(Node *p_line_edit) {
	FAIL_NULL(p_line_edit);
	p_line_edit->connect("text_entered", this, "_builtin_text_entered");
}

// A content child: a control other than the dialog's own parts that is laid
// out by the parent.
static bool _is_content(Node *p_child, const Node *p_box, const Node *p_label, const Node *p_close) {
	Control *c = Object::cast_to<Control>(p_child);
	// The parts are only compared, so one that is gone may be passed as null and excludes nothing.
	return c && p_child != p_box && p_child != p_label && p_child != p_close && !c->is_set_as_toplevel();
}

// Stacks label, content and button row with a margin above, between content and row, and below.
// For a 300 x 200 dialog with margin 8, label height 20 and row height 30, the content sits at (8,
// 28) with size 284 x 126, and the row at y = 162 ends at 192. Content children all get the same
// rectangle.
void AcceptDialog::_update_child_rects() {
	const int margin = get_constant("margin", "Dialogs");
	const Size2 size = get_size();
	const Label *l = get_label();
	const HBoxContainer *box = get_button_box();
	// An empty text takes no height, so the content moves up to the margin.
	const float label_height = !l || l->get_text().empty() ? 0 : l->get_minimum_size().y;
	const float box_height = box ? box->get_combined_minimum_size().y : 0;
	const Point2 content_pos(margin, margin + label_height);
	const Size2 content_size(size.x - margin * 2, size.y - margin * 3 - box_height - label_height);
	// A content child's "resized" handlers may free or take away children,
	// the box among them, or free the dialog.
	const CallOutScope scope(this);
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *c = Object::cast_to<Control>(children[i]);
		// A handler run for an earlier child may have moved this one to another parent, which then
		// places it.
		if (!c || c->get_parent() != this || !_is_content(c, box, l, get_close_button())) {
			continue;
		}
		c->set_position(content_pos);
		if (scope.freed()) {
			return;
		}
		c->set_size(content_size);
		if (scope.freed()) {
			return;
		}
	}
	// Fetched again, because the handlers above may have freed the row since it was measured.
	if (HBoxContainer *b = get_button_box()) {
		b->set_position(Point2(margin, margin + label_height + content_size.y + margin));
		b->set_size(Size2(content_size.x, box_height));
	}
}

// Takes the largest of the label and the content children, then adds the button row and the
// margins. With margin 8, a label of 120 x 20, one child of 200 x 50 and a row of 90 x 30, the
// result is 200 + 16 = 216 wide and 50 + 30 + 24 = 104 high, before the base's minimum width is
// applied.
Size2 AcceptDialog::get_minimum_size() const {
	const int margin = get_constant("margin", "Dialogs");
	// A child's script may free it, another child or the dialog: a part
	// freed on the way counts for nothing.
	const CallOutScope scope(const_cast<AcceptDialog *>(this));
	Size2 minsize;
	const Label *l = get_label();
	if (l) {
		minsize = l->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		if (!get_label()) {
			minsize = Size2();
		}
	}
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *c = Object::cast_to<Control>(children[i]);
		if (!c || c->get_parent() != this || !_is_content(c, get_button_box(), l, get_close_button())) {
			continue;
		}
		const Size2 child_min = c->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		// Measuring may have run a script that took the child out of the dialog; its size then no
		// longer counts.
		if (c->get_parent() != this) {
			continue;
		}
		minsize.x = MAX(child_min.x, minsize.x);
		minsize.y = MAX(child_min.y, minsize.y);
	}
	Size2 box_min;
	if (const HBoxContainer *box = get_button_box()) {
		box_min = box->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		if (!get_button_box()) {
			box_min = Size2();
		}
	}
	minsize.x = MAX(box_min.x, minsize.x) + margin * 2;
	minsize.y += box_min.y + margin * 3;
	// The base contributes its width alone; its height is not used.
	minsize.x = MAX(minsize.x, WindowDialog::get_minimum_size().x);
	return minsize;
}

void AcceptDialog::_custom_action(const String &p_action) {
	// Its handler may free the dialog.
	const CallOutScope scope(this);
	emit_signal("custom_action", p_action);
	if (!scope.freed()) {
		custom_action(p_action);
	}
}

// Each button brings a spacer, which keeps the row evenly spread: spacer, OK, spacer becomes
// spacer, OK, spacer, button, spacer on the right. On the left the button moves to the front
// first, and then its spacer goes before it. The row owns the button that is returned.
Button *AcceptDialog::add_button(const String &p_text, bool p_right, const String &p_action) {
	HBoxContainer *box = get_button_box();
	FAIL_NULL_V(box, nullptr);
	Button *button = memnew(Button(p_text));
	box->add_child(button);
	if (p_right) {
		box->add_spacer(false);
	} else {
		box->move_child(button, 0);
		box->add_spacer(true);
	}
	// Without an action the press is left unconnected, for the caller to connect, as add_cancel
	// does.
	if (!p_action.empty()) {
		button->connect("pressed", this, "_custom_action", varray(p_action));
	}
	return button;
}

Button *AcceptDialog::add_cancel(const String &p_cancel) {
	const String text = p_cancel.empty() ? RTR("Cancel") : p_cancel;
	Button *button = add_button(text, swap_ok_cancel, "");
	if (!button) {
		return nullptr;
	}
	button->connect("pressed", this, "_closed");
	return button;
}

void AcceptDialog::_bind_methods() {
	// The constructor connects OK to the name "_ok", so the two must change together.
	ClassDB::bind_method("_ok", &AcceptDialog::_ok_pressed);
	ClassDB::bind_method("get_ok", &AcceptDialog::get_ok);
	ClassDB::bind_method("get_label", &AcceptDialog::get_label);
	ClassDB::bind_method("set_hide_on_ok", &AcceptDialog::set_hide_on_ok);
	ClassDB::bind_method("get_hide_on_ok", &AcceptDialog::get_hide_on_ok);
	ClassDB::bind_method("add_button", &AcceptDialog::add_button, false, String());
	ClassDB::bind_method("add_cancel", &AcceptDialog::add_cancel);
	ClassDB::bind_method("_builtin_text_entered", &AcceptDialog::_builtin_text_entered);
	ClassDB::bind_method("register_text_enter", &AcceptDialog::register_text_enter);
	ClassDB::bind_method("_custom_action", &AcceptDialog::_custom_action);
	ClassDB::bind_method("set_text", &AcceptDialog::set_text);
	ClassDB::bind_method("get_text", &AcceptDialog::get_text);

	ADD_SIGNAL(MethodInfo("confirmed"));
	ADD_SIGNAL(MethodInfo("custom_action", PropertyInfo(Variant::STRING, "action")));

	ADD_GROUP("Dialog", "dialog");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "dialog_text", PROPERTY_HINT_MULTILINE_TEXT, "", PROPERTY_USAGE_DEFAULT_INTL), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "dialog_hide_on_ok"), "set_hide_on_ok", "get_hide_on_ok");
}

AcceptDialog::AcceptDialog() {
	const int margin = get_constant("margin", "Dialogs");
	const int button_margin = get_constant("button_margin", "Dialogs");

	label = memnew(Label);
	// Each id is taken right after its part is created, as the getters return the part only when
	// pointer and id agree.
	label_id = label->get_instance_id();
	label->set_anchor(MARGIN_RIGHT, ANCHOR_END);
	label->set_anchor(MARGIN_BOTTOM, ANCHOR_END);
	label->set_begin(Point2(margin, margin));
	// Measured from the bottom right corner, where the anchors are, hence negative: a button
	// margin of 32 ends the label 42 above the dialog's lower edge.
	label->set_end(Point2(-margin, -button_margin - LABEL_BUTTON_GAP));
	add_child(label);

	hbc = memnew(HBoxContainer);
	hbc_id = hbc->get_instance_id();
	add_child(hbc);
	hbc->add_spacer(false);
	ok = memnew(Button);
	ok_id = ok->get_instance_id();
	ok->set_text(RTR("OK"));
	hbc->add_child(ok);
	// The spacers on both sides centre OK.
	hbc->add_spacer(false);

	ok->connect("pressed", this, "_ok");
	// As a toplevel control, a dialog placed inside another one is not laid out as its content;
	// see _is_content.
	set_as_toplevel(true);
	hide_on_ok = true;
	set_title(RTR("Alert!"));
}
