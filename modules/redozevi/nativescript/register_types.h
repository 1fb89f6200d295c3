#pragma once

void register_nativescript_types();
void unregister_nativescript_types();
