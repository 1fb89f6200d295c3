#pragma once

#include "core/class_db.h"
#include "core/project_settings.h"

// A list of classes that start-up may run twice: once ahead of its place, to
// make the classes' records (methods, properties, signals, constants) while
// the driver starts, and once at its place, to register them. The settings
// the classes define as they bind are kept back on the run ahead and defined
// when the registration calls apply_held, so their order numbers and reports
// are those of a single run. Main thread only.
class ClassSetUp {
	bool ahead = false;
	List<ProjectSettings::HeldDefinition> held;

public:
	// True during run_ahead: the list makes records only and leaves every
	// other step to the registration.
	bool is_ahead() const { return ahead; }

	// Runs p_list with the records made and the settings held back.
	void run_ahead(void (*p_list)());
	// Defines, in their order, the settings the run ahead held back.
	void apply_held();

	template <class T>
	void add() const {
		if (ahead) {
			T::initialize_class();
		} else {
			ClassDB::register_class<T>();
		}
	}

	template <class T>
	void add_virtual() const {
		if (ahead) {
			T::initialize_class();
		} else {
			ClassDB::register_virtual_class<T>();
		}
	}
};
