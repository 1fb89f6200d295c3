#pragma once

void register_arvr_types();
// Frees the controllers libraries added and never removed.
void unregister_arvr_types();
