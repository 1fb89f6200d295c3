#pragma once

// The server classes, the physics engines and the server singletons, brought
// up and down by start-up and shutdown on the main thread. Start-up calls
// register_server_types once the core singletons and the window options are
// in place, and register_server_singletons once the physics servers exist;
// the shutdown calls unregister_server_types.

void register_server_types();
void unregister_server_types();
void register_server_singletons();

// Sets the server classes' records up (their methods, properties, signals
// and constants) ahead of register_server_types, which then only registers
// them: start-up does it while the driver starts on a thread of its own.
// Nothing else registration does happens here; settings the classes define
// are kept back and defined at the registration's place.
void set_up_server_classes();
