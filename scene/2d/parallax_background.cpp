/*
 * Turns camera moves into layer placement. On entering the tree the background joins a group named
 * after its viewport, and the camera's call through that group lands in _camera_moved. The stored
 * scroll offset, base offset, base scale and limits then meet in _update_scroll, which works out
 * one final offset and hands it to each direct ParallaxLayer child. Setters used before the node
 * is in the tree only store their value.
 */
#include "scene/2d/parallax_background.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "scene/2d/parallax_layer.h"

void ParallaxBackground::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// The camera calls the group named after the viewport it scrolls.
			group_name = "__cameras_" + itos(get_viewport().get_id());
			add_to_group(group_name);
			break;
		case NOTIFICATION_EXIT_TREE:
			// The stored name is used rather than one built anew, so the node leaves the very
			// group it joined.
			remove_from_group(group_name);
			break;
	}
}

// Only the last step places the layers, so the screen offset and the scale have to be stored
// before it; otherwise the layers would be placed with the values of the previous call. The zoom
// becomes one number, the mean of both axes: a scale of (2, 4) gives 2 * 0.5 + 4 * 0.5 = 3.
void ParallaxBackground::_camera_moved(const Transform2D &p_transform, const Point2 &p_screen_offset) {
	screen_offset = p_screen_offset;
	set_scroll_scale(p_transform.get_scale().dot(Vector2(0.5, 0.5)));
	set_scroll_offset(p_transform.get_origin());
}

// Scroll offsets and scales reach every layer's position: one that is no
// finite number would put them all at NaN.
void ParallaxBackground::set_scroll_offset(const Point2 &p_ofs) {
	FAIL_IF(!is_finite(p_ofs));
	offset = p_ofs;
	_update_scroll();
}

void ParallaxBackground::_update_scroll() {
	if (!is_inside_tree()) {
		return;
	}

	const Vector2 ofs = base_offset + offset * base_scale;
	const Size2 vps = get_viewport_size();

	// The limits bound the visible area, so they are applied to its top left corner, which is the
	// negated offset. An axis whose begin is not below its end is unlimited. With limits 0 to 1000
	// and a view 400 wide, an offset of -800 gives corner 800; its right edge 1200 passes 1000, so
	// the corner becomes 600 and the final offset -600.
	Vector2 corner = -ofs;
	if (limit_begin.x < limit_end.x) {
		if (corner.x < limit_begin.x) {
			corner.x = limit_begin.x;
		} else if (corner.x + vps.x > limit_end.x) {
			corner.x = limit_end.x - vps.x;
		}
	}
	if (limit_begin.y < limit_end.y) {
		if (corner.y < limit_begin.y) {
			corner.y = limit_begin.y;
		} else if (corner.y + vps.y > limit_end.y) {
			corner.y = limit_end.y - vps.y;
		}
	}
	final_offset = -corner;

	// Placing a layer runs no script (its transform notice is queued for the
	// tree's flush): the list stays as it is.
	for (int i = 0; i < get_child_count(); i++) {
		ParallaxLayer *l = Object::cast_to<ParallaxLayer>(get_child(i));
		if (!l) {
			continue;
		}
		l->set_base_offset_and_scale(final_offset, ignore_camera_zoom ? 1.0f : scale, screen_offset);
	}
}

void ParallaxBackground::set_scroll_base_offset(const Point2 &p_ofs) {
	FAIL_IF(!is_finite(p_ofs));
	base_offset = p_ofs;
	_update_scroll();
}

void ParallaxBackground::set_scroll_base_scale(const Point2 &p_ofs) {
	FAIL_IF(!is_finite(p_ofs));
	base_scale = p_ofs;
	_update_scroll();
}

void ParallaxBackground::set_limit_begin(const Point2 &p_ofs) {
	limit_begin = p_ofs;
	_update_scroll();
}

void ParallaxBackground::set_limit_end(const Point2 &p_ofs) {
	limit_end = p_ofs;
	_update_scroll();
}

void ParallaxBackground::_bind_methods() {
	// Bound by name because the camera reaches this method through a group call.
	ClassDB::bind_method("_camera_moved", &ParallaxBackground::_camera_moved);
	ClassDB::bind_method("set_scroll_offset", &ParallaxBackground::set_scroll_offset);
	ClassDB::bind_method("get_scroll_offset", &ParallaxBackground::get_scroll_offset);
	ClassDB::bind_method("set_scroll_base_offset", &ParallaxBackground::set_scroll_base_offset);
	ClassDB::bind_method("get_scroll_base_offset", &ParallaxBackground::get_scroll_base_offset);
	ClassDB::bind_method("set_scroll_base_scale", &ParallaxBackground::set_scroll_base_scale);
	ClassDB::bind_method("get_scroll_base_scale", &ParallaxBackground::get_scroll_base_scale);
	ClassDB::bind_method("set_limit_begin", &ParallaxBackground::set_limit_begin);
	ClassDB::bind_method("get_limit_begin", &ParallaxBackground::get_limit_begin);
	ClassDB::bind_method("set_limit_end", &ParallaxBackground::set_limit_end);
	ClassDB::bind_method("get_limit_end", &ParallaxBackground::get_limit_end);
	ClassDB::bind_method("set_ignore_camera_zoom", &ParallaxBackground::set_ignore_camera_zoom);
	ClassDB::bind_method("is_ignore_camera_zoom", &ParallaxBackground::is_ignore_camera_zoom);

	ADD_GROUP("Scroll", "scroll_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_offset"), "set_scroll_offset", "get_scroll_offset");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_base_offset"), "set_scroll_base_offset", "get_scroll_base_offset");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_base_scale"), "set_scroll_base_scale", "get_scroll_base_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_limit_begin"), "set_limit_begin", "get_limit_begin");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_limit_end"), "set_limit_end", "get_limit_end");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_ignore_camera_zoom"), "set_ignore_camera_zoom", "is_ignore_camera_zoom");
}

// Behind the default layer 0.
ParallaxBackground::ParallaxBackground() {
	set_layer(-1);
}
