/*
 * Paired hooks that switch loading of Theora videos on and off.
 */
#pragma once

void register_theora_types();
void unregister_theora_types();
