#pragma once

void register_jpg_types();
void unregister_jpg_types();
