/*
 * Fills a control's whole rectangle with one colour: set_frame_color stores the colour and asks
 * for a redraw, and the draw notification paints it.
 */
#include "scene/gui/color_rect.h"

#include "core/class_db.h"

void ColorRect::set_frame_color(const Color &p_color) {
	color = p_color;
	update();
}

void ColorRect::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		draw_rect(Rect2(Point2(), get_size()), color);
	}
}

void ColorRect::_bind_methods() {
	ClassDB::bind_method("set_frame_color", &ColorRect::set_frame_color);
	ClassDB::bind_method("get_frame_color", &ColorRect::get_frame_color);
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_frame_color", "get_frame_color");
}
