#include "modules/visual_script/register_types.h"

// Least form: the visual script language and its node classes join with visual scripting.

void register_visual_script_types() {
}

void unregister_visual_script_types() {
}
