#include "scene/gui/confirmation_dialog.h"

#include "core/class_db.h"
#include "scene/gui/button.h"

void ConfirmationDialog::_bind_methods() {
	ClassDB::bind_method("get_cancel", &ConfirmationDialog::get_cancel);
}

ConfirmationDialog::ConfirmationDialog() {
	set_title(RTR("Please Confirm..."));
	cancel = add_cancel();
}
