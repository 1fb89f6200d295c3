#pragma once

// The drivers that sit beside the core and the servers. The core drivers (the
// PNG image loader and saver) register in start-up phase one, right after the
// core types, and go in the shutdown or on the failure exit of phase one; the
// other driver registration runs in phase two after the server singletons.

void register_core_driver_types();
void unregister_core_driver_types();
void register_driver_types();
void unregister_driver_types();
