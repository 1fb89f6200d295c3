/*
 * Builds a row of a line edit and a button plus a file dialog, and joins them by signals. Pressing
 * the button runs _browse, which pops up the dialog; its selection signals run _chosen, which
 * fills the field and emits the field's own "text_entered". Both handlers fetch their part through
 * a getter at the time of the call, so they do nothing once that part is freed.
 */
#include "scene/gui/line_edit_file_chooser.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/gui/button.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"

void LineEditFileChooser::_bind_methods() {
	// The constructor connects signals to _browse and _chosen by name, so both names must stay
	// bound.
	ClassDB::bind_method("_browse", &LineEditFileChooser::_browse);
	ClassDB::bind_method("_chosen", &LineEditFileChooser::_chosen);
	ClassDB::bind_method("get_button", &LineEditFileChooser::get_button);
	ClassDB::bind_method("get_line_edit", &LineEditFileChooser::get_line_edit);
	ClassDB::bind_method("get_file_dialog", &LineEditFileChooser::get_file_dialog);
}

Button *LineEditFileChooser::get_button() const {
	// The stored pointer is compared, not dereferenced: after a free the lookup no longer yields
	// it, and the result is null.
	return ObjectDB::get_instance(button_id) == button ? button : nullptr;
}

LineEdit *LineEditFileChooser::get_line_edit() const {
	return ObjectDB::get_instance(line_edit_id) == line_edit ? line_edit : nullptr;
}

FileDialog *LineEditFileChooser::get_file_dialog() const {
	return ObjectDB::get_instance(dialog_id) == dialog ? dialog : nullptr;
}

// Without its field a chosen path has nowhere to go.
void LineEditFileChooser::_chosen(const String &p_text) {
	LineEdit *field = get_line_edit();
	if (!field) {
		return;
	}
	field->set_text(p_text);
	field->emit_signal("text_entered", p_text);
}

// Without its dialog the button opens nothing.
void LineEditFileChooser::_browse() {
	if (FileDialog *d = get_file_dialog()) {
		d->popup_centered_ratio();
	}
}

LineEditFileChooser::LineEditFileChooser() {
	line_edit = memnew(LineEdit);
	line_edit_id = line_edit->get_instance_id();
	// Added before the button, so it comes first in the row.
	add_child(line_edit);
	line_edit->set_h_size_flags(SIZE_EXPAND_FILL);
	button = memnew(Button);
	button_id = button->get_instance_id();
	button->set_text(" .. ");
	add_child(button);
	button->connect("pressed", this, "_browse");
	dialog = memnew(FileDialog);
	dialog_id = dialog->get_instance_id();
	add_child(dialog);
	dialog->connect("file_selected", this, "_chosen");
	dialog->connect("dir_selected", this, "_chosen");
	dialog->connect("files_selected", this, "_chosen");
}
