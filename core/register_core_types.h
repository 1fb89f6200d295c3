#pragma once

// Bringing the core up and taking it down, in a fixed order. Start-up calls
// register_core_types right after ClassDB::init, register_core_settings once
// the project settings exist, and register_core_singletons once the servers
// exist; unregister_core_types is the last core step of the shutdown. All
// four run on the main thread.
//
// Registration is explicit and ordered: no class registers itself from a
// static initialiser, and every core class is initialised here, at start-up,
// never lazily from a worker thread.

void register_core_types();
void register_core_settings();
void register_core_singletons();
// p_process_ends: the process ends right after, so the class registry's
// records and the string name table, which hold nothing but memory, are
// left to the system rather than freed entry by entry (tens of thousands of
// blocks); every destructor with an effect still runs. The core cannot be
// registered again after that.
void unregister_core_types(bool p_process_ends = false);
