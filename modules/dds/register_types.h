#pragma once

void register_dds_types();
void unregister_dds_types();
