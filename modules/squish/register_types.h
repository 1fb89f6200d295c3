/*
 * Declares the hook that installs the image decompressor, and its empty counterpart.
 */
#pragma once

void register_squish_types();
void unregister_squish_types();
