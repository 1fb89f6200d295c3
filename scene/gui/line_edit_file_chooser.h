#pragma once

#include "scene/gui/box_container.h"

class Button;
class FileDialog;
class LineEdit;

// A path field: a line edit and a button that opens a file dialog; the
// chosen path goes into the line edit as if typed and entered.
class LineEditFileChooser : public HBoxContainer {
	TDCLASS(LineEditFileChooser, HBoxContainer);

	// Parts the getters hand out: a script may free them, so each is used
	// only while its id still names it.
	Button *button = nullptr;
	LineEdit *line_edit = nullptr;
	FileDialog *dialog = nullptr;
	ObjectID button_id = 0;
	ObjectID line_edit_id = 0;
	ObjectID dialog_id = 0;

	void _chosen(const String &p_text);
	void _browse();

protected:
	static void _bind_methods();

public:
	// Each null once freed.
	Button *get_button() const;
	LineEdit *get_line_edit() const;
	FileDialog *get_file_dialog() const;

	LineEditFileChooser();
};
