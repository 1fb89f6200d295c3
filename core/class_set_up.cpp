/*
 * Runs a registration list early with the project settings pointed at held, which apply_held later
 * hands back to them.
 */
#include "core/class_set_up.h"

void ClassSetUp::run_ahead(void (*p_list)()) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings) {
		settings->hold_definitions(&held);
	}
	ahead = true;
	p_list();
	ahead = false;
	// Detaches held once the list returns, so later definitions do not land in it.
	if (settings) {
		settings->hold_definitions(nullptr);
	}
}

void ClassSetUp::apply_held() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings) {
		settings->apply_held_definitions(&held);
	}
}
