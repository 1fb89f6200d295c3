/*
 * Places one layer from the scroll its background hands down. Entering the tree records the
 * layer's own position and scale; set_base_offset_and_scale then computes each placement from that
 * record, wraps it when mirroring is on, and sends the mirroring distance to the server. Changing
 * the motion scale or offset inside the tree repeats the placement with the background's last
 * final offset.
 */
#include "scene/2d/parallax_layer.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "scene/2d/parallax_background.h"
#include "servers/visual_server.h"

#include <cmath>

void ParallaxLayer::_update_mirroring() {
	ParallaxBackground *pb = Object::cast_to<ParallaxBackground>(get_parent());
	if (!pb) {
		return;
	}
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		// The distance is given in the layer's own units, so it is multiplied by the current
		// scale: a mirroring of 100 at scale 2 repeats every 200.
		const Vector2 scale = get_scale();
		vs->canvas_set_item_mirroring(pb->get_canvas(), get_canvas_item(), Point2(mirroring.x * scale.x, mirroring.y * scale.y));
	}
}

void ParallaxLayer::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		// Placements overwrite position and scale, so the originals are kept apart; computing from
		// the current values would add each scroll on top of the last. A position set by hand
		// inside the tree lasts only until the next placement.
		orig_offset = get_position();
		orig_scale = get_scale();
		_update_mirroring();
	}
}

// Motion and mirroring reach the layer's position: one that is no finite
// number would put it at NaN.
void ParallaxLayer::set_motion_scale(const Size2 &p_scale) {
	FAIL_IF(!is_finite(p_scale));
	motion_scale = p_scale;
	ParallaxBackground *pb = Object::cast_to<ParallaxBackground>(get_parent());
	if (pb && is_inside_tree()) {
		set_base_offset_and_scale(pb->get_final_offset(), pb->get_scroll_scale(), screen_offset);
	}
}

void ParallaxLayer::set_motion_offset(const Size2 &p_offset) {
	FAIL_IF(!is_finite(p_offset));
	motion_offset = p_offset;
	ParallaxBackground *pb = Object::cast_to<ParallaxBackground>(get_parent());
	if (pb && is_inside_tree()) {
		set_base_offset_and_scale(pb->get_final_offset(), pb->get_scroll_scale(), screen_offset);
	}
}

void ParallaxLayer::set_mirroring(const Size2 &p_mirroring) {
	FAIL_IF(!is_finite(p_mirroring));
	mirroring = p_mirroring;
	if (mirroring.x < 0) {
		mirroring.x = 0;
	}
	if (mirroring.y < 0) {
		mirroring.y = 0;
	}
	_update_mirroring();
}

void ParallaxLayer::set_base_offset_and_scale(const Point2 &p_offset, float p_scale, const Point2 &p_screen_offset) {
	// Stored even outside the tree, since the motion setters pass it back in later.
	screen_offset = p_screen_offset;
	if (!is_inside_tree()) {
		return;
	}

	// The motion scale acts on the distance from the screen offset, while the layer's own offsets
	// follow the zoom. With screen offset 0, scroll -100, motion scale 0.5, original position 20
	// and scale 1, the layer lands at -50 + 20 = -30.
	Point2 new_ofs = p_screen_offset + (p_offset - p_screen_offset) * motion_scale + (motion_offset + orig_offset) * p_scale;

	// Bring the position into (-d, 0] so the mirrored copies cover the view.
	// A scroll scale of 0 leaves no distance to wrap by (0 / 0).
	const double den_x = mirroring.x * p_scale;
	if (den_x != 0) {
		// For a distance of 200, a position of 250 gives ceil(1.25) = 2 and wraps to -150; exactly
		// 200 gives ceil(1) = 1 and wraps to 0.
		new_ofs.x = new_ofs.x - den_x * std::ceil(new_ofs.x / den_x);
	}
	const double den_y = mirroring.y * p_scale;
	if (den_y != 0) {
		new_ofs.y = new_ofs.y - den_y * std::ceil(new_ofs.y / den_y);
	}

	set_position(new_ofs);
	set_scale(Vector2(1, 1) * p_scale * orig_scale);
	// Has to follow set_scale, because the distance sent is derived from the scale just set.
	_update_mirroring();
}

void ParallaxLayer::_bind_methods() {
	ClassDB::bind_method("set_motion_scale", &ParallaxLayer::set_motion_scale);
	ClassDB::bind_method("get_motion_scale", &ParallaxLayer::get_motion_scale);
	ClassDB::bind_method("set_motion_offset", &ParallaxLayer::set_motion_offset);
	ClassDB::bind_method("get_motion_offset", &ParallaxLayer::get_motion_offset);
	ClassDB::bind_method("set_mirroring", &ParallaxLayer::set_mirroring);
	ClassDB::bind_method("get_mirroring", &ParallaxLayer::get_mirroring);

	ADD_GROUP("Motion", "motion_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion_scale"), "set_motion_scale", "get_motion_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion_offset"), "set_motion_offset", "get_motion_offset");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion_mirroring"), "set_mirroring", "get_mirroring");
}
