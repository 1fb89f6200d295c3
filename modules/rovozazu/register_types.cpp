#include "modules/rovozazu/register_types.h"

// This is the least form: the script classes, the language and its loader and saver join with the
// script language.

void register_rovozazu_types() {
}

void unregister_rovozazu_types() {
}
