/*
 * Declares the pair that registers and unregisters the Ogg Vorbis types.
 */
#pragma once

void register_stb_vorbis_types();
void unregister_stb_vorbis_types();
