#pragma once

void register_gridmap_types();
void unregister_gridmap_types();
