/*
 * Declares the Ogg module's register and unregister hooks, both empty.
 */
#pragma once

void register_ogg_types();
void unregister_ogg_types();
