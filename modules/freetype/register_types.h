/*
 * Declares the FreeType module's registration hooks, whose bodies are empty.
 */
#pragma once

void register_freetype_types();
void unregister_freetype_types();
