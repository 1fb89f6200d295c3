#pragma once

#include "scene/gui/accept_dialog.h"

// An accept dialog that comes with a Cancel button.
class ConfirmationDialog : public AcceptDialog {
	TDCLASS(ConfirmationDialog, AcceptDialog);

	// A script may free it: used only while its id still names it.
	Button *cancel = nullptr;
	ObjectID cancel_id = 0;

protected:
	static void _bind_methods();

public:
	// Null once freed.
	Button *get_cancel() const;

	ConfirmationDialog();
};
