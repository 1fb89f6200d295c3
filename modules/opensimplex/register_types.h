/*
 * Declares the pair of functions that register and unregister the module's types.
 */
#pragma once

void register_opensimplex_types();
void unregister_opensimplex_types();
