/*
 * Declares the Vorbis module's register and unregister pair, both empty functions.
 */
#pragma once

void register_vorbis_types();
void unregister_vorbis_types();
