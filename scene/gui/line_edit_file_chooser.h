#pragma once

#include "scene/gui/box_container.h"

class Button;
class FileDialog;
class LineEdit;

// A path field: a line edit and a button that opens a file dialog; the
// chosen path goes into the line edit as if typed and entered.
class LineEditFileChooser : public HBoxContainer {
	TDCLASS(LineEditFileChooser, HBoxContainer);

	Button *button = nullptr;
	LineEdit *line_edit = nullptr;
	FileDialog *dialog = nullptr;

	void _chosen(const String &p_text);
	void _browse();

protected:
	static void _bind_methods();

public:
	Button *get_button() { return button; }
	LineEdit *get_line_edit() { return line_edit; }
	FileDialog *get_file_dialog() { return dialog; }

	LineEditFileChooser();
};
