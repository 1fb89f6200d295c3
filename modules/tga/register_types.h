/*
 * Start-up and shutdown hooks that add and remove the TGA image loader.
 */
#pragma once

void register_tga_types();
void unregister_tga_types();
