#pragma once

#include <cstddef>
#include <cstdint>

// Pages of the executable that only its start runs or reads, given back to
// the system once start-up is past them. They stay mapped from the file: a
// read or a call that reaches one again finds the same bytes there (a page
// fault, no error). Only read-only pages loaded from the file are released.
class ExecutablePages {
public:
	// The executable's own relocation table (its relative relocations, 1.4 MiB
	// in the engine's): the dynamic loader applies it before main() and never
	// reads it again. False when there is none, or when it is not inside a
	// read-only segment loaded from the file.
	static bool find_relocations(uintptr_t &r_start, size_t &r_size);
	static size_t release_relocations();

	// The code only start-up runs (class registration, the boot image): the
	// link places it between two markers (tools/startup-layout.txt). Nothing
	// when the executable was linked without that order.
	static bool find_setup_code(uintptr_t &r_start, size_t &r_size);
	static size_t release_setup_code();

	// Drops the whole pages of the range when all of it lies in a read-only
	// segment of the executable loaded from the file; the bytes dropped.
	static size_t release(uintptr_t p_start, size_t p_size);
};
