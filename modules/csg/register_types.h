#pragma once

void register_csg_types();
void unregister_csg_types();
