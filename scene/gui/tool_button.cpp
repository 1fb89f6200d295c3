/*
 * Makes each ToolButton flat by calling set_flat() in its constructor.
 */
#include "scene/gui/tool_button.h"

ToolButton::ToolButton() {
	set_flat(true);
}
