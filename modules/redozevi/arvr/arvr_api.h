#pragma once

// The controllers the AR/VR extension's entries add for native libraries
// are engine trackers the module owns: it frees those a library left at
// unregistration.
void arvr_api_start_controllers();
void arvr_api_free_controllers();
