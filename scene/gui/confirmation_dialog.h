#pragma once

#include "scene/gui/accept_dialog.h"

// An accept dialog that comes with a Cancel button.
class ConfirmationDialog : public AcceptDialog {
	TDCLASS(ConfirmationDialog, AcceptDialog);

	Button *cancel = nullptr;

protected:
	static void _bind_methods();

public:
	Button *get_cancel() const { return cancel; }

	ConfirmationDialog();
};
