#pragma once

#include "core/string_name.h"

// The engine's named integers that belong to no class: layout, key, mouse,
// joypad and MIDI codes, the error codes, property hints and usage flags,
// method flags, and the ids of the value types and operators.
//
// Read by index, 0 to the count minus 1. The order of the rows is part of
// the stored form of visual scripts (which keep a row's index), so rows are
// never reordered or removed. Filled once by register_global_constants on
// the main thread early in start-up, emptied at the end of shutdown; in
// between it is only read, from any thread, without a lock.
class GlobalConstants {
public:
	static int get_global_constant_count();
	// An index outside the rows is reported and answers null, or 0.
	static const char *get_global_constant_name(int p_idx);
	static int get_global_constant_value(int p_idx);
	// No row carries an enumeration name: always the empty name.
	static StringName get_global_constant_enum(int p_idx);
};

// Appends the 487 rows, in their fixed order.
void register_global_constants();
void unregister_global_constants();
