/*
 * Declares the pair that adds and removes the SVG loader.
 */
#pragma once

void register_svg_types();
void unregister_svg_types();
