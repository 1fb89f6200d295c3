/*
 * Installs the WebP image loader, and later removes and frees it.
 */
#pragma once

void register_webp_types();
void unregister_webp_types();
