/*
 * Switches PVR texture loading on and off for the engine.
 */
#pragma once

void register_pvr_types();
void unregister_pvr_types();
