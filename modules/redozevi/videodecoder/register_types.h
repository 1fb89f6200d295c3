/*
 * Entry points that register video decoder support and undo it.
 */
#pragma once

void register_videodecoder_types();
void unregister_videodecoder_types();
