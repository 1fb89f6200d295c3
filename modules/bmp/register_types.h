/*
 * Declares the bmp module's setup and teardown functions, which take and return nothing.
 */
#pragma once

void register_bmp_types();
void unregister_bmp_types();
