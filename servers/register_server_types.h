#pragma once

// The server classes, the physics engines and the server singletons, brought
// up and down by start-up and shutdown on the main thread. Start-up calls
// register_server_types once the core singletons and the window options are
// in place, and register_server_singletons once the physics servers exist;
// the shutdown calls unregister_server_types.

void register_server_types();
void unregister_server_types();
void register_server_singletons();
