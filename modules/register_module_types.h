#pragma once

// Every optional module of the build, registered in one fixed order in start-up
// phase two, after the scene classes and the platform's script API, and
// unregistered by the shutdown in that same order (not reversed).

void register_module_types();
void unregister_module_types();

// One row of the module table: the module's directory name under modules/
// and its two registration functions.
struct ModuleRegistration {
	const char *name;
	void (*register_types)();
	void (*unregister_types)();
};

// The module table in registration order, and its row count.
const ModuleRegistration *get_module_registrations(int *r_count);
