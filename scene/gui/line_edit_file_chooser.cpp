#include "scene/gui/line_edit_file_chooser.h"

#include "core/class_db.h"
#include "scene/gui/button.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"

void LineEditFileChooser::_bind_methods() {
	ClassDB::bind_method("_browse", &LineEditFileChooser::_browse);
	ClassDB::bind_method("_chosen", &LineEditFileChooser::_chosen);
	ClassDB::bind_method("get_button", &LineEditFileChooser::get_button);
	ClassDB::bind_method("get_line_edit", &LineEditFileChooser::get_line_edit);
	ClassDB::bind_method("get_file_dialog", &LineEditFileChooser::get_file_dialog);
}

void LineEditFileChooser::_chosen(const String &p_text) {
	line_edit->set_text(p_text);
	line_edit->emit_signal("text_entered", p_text);
}

void LineEditFileChooser::_browse() {
	dialog->popup_centered_ratio();
}

LineEditFileChooser::LineEditFileChooser() {
	line_edit = memnew(LineEdit);
	add_child(line_edit);
	line_edit->set_h_size_flags(SIZE_EXPAND_FILL);
	button = memnew(Button);
	button->set_text(" .. ");
	add_child(button);
	button->connect("pressed", this, "_browse");
	dialog = memnew(FileDialog);
	add_child(dialog);
	dialog->connect("file_selected", this, "_chosen");
	dialog->connect("dir_selected", this, "_chosen");
	dialog->connect("files_selected", this, "_chosen");
}
