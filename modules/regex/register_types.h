/*
 * Declares the two functions the module table holds for regex.
 */
#pragma once

void register_regex_types();
void unregister_regex_types();
