#pragma once

void register_pluginscript_types();
void unregister_pluginscript_types();
