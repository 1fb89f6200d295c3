#include "scene/gui/panel.h"

#include "scene/resources/style_box.h"

void Panel::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	Ref<StyleBox> style = get_stylebox("panel");
	if (style.is_valid()) {
		style->draw(get_canvas_item(), Rect2(Point2(), get_size()));
	}
}

Panel::Panel() {
	set_mouse_filter(MOUSE_FILTER_STOP);
}

Panel::~Panel() {
}
