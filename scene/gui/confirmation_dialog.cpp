/*
 * Gives an accept dialog a title and a Cancel button at construction; get_cancel answers null once
 * the button's id no longer finds it.
 */
#include "scene/gui/confirmation_dialog.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/gui/button.h"

Button *ConfirmationDialog::get_cancel() const {
	return ObjectDB::get_instance(cancel_id) == cancel ? cancel : nullptr;
}

void ConfirmationDialog::_bind_methods() {
	ClassDB::bind_method("get_cancel", &ConfirmationDialog::get_cancel);
}

ConfirmationDialog::ConfirmationDialog() {
	set_title(RTR("Please Confirm..."));
	cancel = add_cancel();
	cancel_id = cancel->get_instance_id();
}
