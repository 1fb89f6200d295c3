/*
 * Fills the popup's whole area with a themed background on redraw.
 */
#include "scene/gui/popup_dialog.h"

#include "scene/resources/style_box.h"

void PopupDialog::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	Ref<StyleBox> panel = get_stylebox("panel", "PopupMenu");
	// Without a panel style, no background is drawn.
	if (panel.is_valid()) {
		panel->draw(get_canvas_item(), Rect2(Point2(), get_size()));
	}
}
