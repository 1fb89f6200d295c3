/*
 * Entry points that register the module and later undo it.
 */
#pragma once

void register_redozevi_types();
void unregister_redozevi_types();
