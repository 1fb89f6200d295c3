/*
 * Declares the Opus module's registration pair, whose bodies are both empty.
 */
#pragma once

void register_opus_types();
void unregister_opus_types();
