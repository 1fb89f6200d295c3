/*
 * Draws a pale red and pale green cross, reaching 10 units each way from the node's origin, only
 * inside the tree and under the editor hint.
 */
#include "scene/2d/position_2d.h"

#include "core/class_db.h"
#include "core/engine.h"

void Position2D::_draw_cross() {
	draw_line(Point2(-10, 0), Point2(10, 0), Color(1, 0.5, 0.5));
	draw_line(Point2(0, -10), Point2(0, 10), Color(0.5, 1, 0.5));
}

void Position2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			update();
			break;
		case NOTIFICATION_DRAW:
			if (is_inside_tree() && Engine::get_singleton() && Engine::get_singleton()->is_editor_hint()) {
				_draw_cross();
			}
			break;
	}
}
