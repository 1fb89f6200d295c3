#pragma once

void register_hdr_types();
void unregister_hdr_types();
