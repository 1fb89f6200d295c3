#include "modules/redozevi/register_types.h"

// Least form: the native library classes, their loader and saver and the singleton libraries
// join with the native extension interface.

void register_redozevi_types() {
}

void unregister_redozevi_types() {
}
