/*
 * Declares the paired start-up and shut-down calls of the module.
 */
#pragma once

void register_visual_script_types();
void unregister_visual_script_types();
