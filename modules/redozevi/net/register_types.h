#pragma once

void register_net_types();
void unregister_net_types();
