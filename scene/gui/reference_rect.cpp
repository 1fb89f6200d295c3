/*
 * Draws the control's bounds as an unfilled outline on each draw notification while the engine
 * runs as the editor, and registers the outline's colour as a property.
 */
#include "scene/gui/reference_rect.h"

#include "core/class_db.h"
#include "core/engine.h"

void ReferenceRect::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || !is_inside_tree()) {
		return;
	}
	// Without an engine object nothing is drawn.
	if (!Engine::get_singleton() || !Engine::get_singleton()->is_editor_hint()) {
		return;
	}
	draw_rect(Rect2(Point2(), get_size()), border_color, false);
}

void ReferenceRect::_bind_methods() {
	ClassDB::bind_method("get_border_color", &ReferenceRect::get_border_color);
	ClassDB::bind_method("set_border_color", &ReferenceRect::set_border_color);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "border_color"), "set_border_color", "get_border_color");
}

ReferenceRect::~ReferenceRect() {
}
