/*
 * Declares the pair of functions that register and unregister the module's types.
 */
#pragma once

void register_rovozazu_types();
void unregister_rovozazu_types();
