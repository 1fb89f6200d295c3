#include "scene/gui/popup_menu.h"

PopupMenu::PopupMenu() {
	set_as_toplevel(true);
	hide();
}
