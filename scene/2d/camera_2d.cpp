/*
 * Turns the node's place, zoom and limits into the canvas transform of a viewport. While the
 * camera is current, _update_scroll asks get_camera_transform for the transform, sets it on the
 * viewport and reports it to the viewport's camera group. That calculation moves two stored
 * points: camera_pos, the target after drag margins and limit smoothing, and smoothed_camera_pos,
 * which follows it. Entering the tree picks the viewport and joins the groups, and leaving undoes
 * both. Cameras of one viewport share a group, through which make_current leaves a single one of
 * them current.
 */
#include "scene/2d/camera_2d.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

// Follow smoothing moves by delta times speed of the remaining way each step;
// more than the whole way overshoots and settles all the same, but above
// twice the way each step lands farther off than the last (speed 150 at 60
// frames a second) and the view flies off: such a step goes the whole way.
// A negative share would move away from the target on every step: it goes
// nowhere.
static const float CAMERA_2D_LARGEST_SETTLING_STEP = 2.0;

bool Camera2D::_custom_viewport_gone() const {
	// The pointer alone can't tell whether the viewport still exists, so its instance id is looked
	// up. With no custom viewport set the answer is false.
	return custom_viewport && !ObjectDB::get_instance(custom_viewport_id);
}

// Builds the group names from the ids of viewport and canvas, so both members must be set before
// the call. Cameras on the same viewport get the same group_name and can reach each other by it.
void Camera2D::_join_groups() {
	group_name = "__cameras_" + itos(viewport->get_viewport_rid().get_id());
	canvas_group_name = "__cameras_c" + itos(canvas.get_id());
	add_to_group(group_name);
	add_to_group(canvas_group_name);
}

// Uses the names stored by the last _join_groups, so it has to run before another join overwrites
// them; otherwise the camera would stay in its old groups.
void Camera2D::_leave_groups() {
	remove_from_group(group_name);
	remove_from_group(canvas_group_name);
}

void Camera2D::_update_scroll() {
	// The viewport is the camera's from its entry to its exit: the tree's
	// handlers of the last exit steps find it still inside without one.
	if (!is_inside_tree() || !current || !viewport) {
		return;
	}
	// Here viewport may be the custom one, so a freed custom viewport must end the update before
	// the pointer is used.
	FAIL_IF(custom_viewport && !ObjectDB::get_instance(custom_viewport_id));

	const Transform2D xform = get_camera_transform();
	if (viewport) {
		viewport->set_canvas_transform(xform);
	}
	// Parallax layers take the screen offset unzoomed.
	const Size2 screen_size = viewport ? viewport->get_visible_rect().size : Size2();
	const Point2 screen_offset = anchor_mode == ANCHOR_MODE_DRAG_CENTER ? screen_size * 0.5 : Point2();
	get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, group_name, "_camera_moved", xform, screen_offset);
}

void Camera2D::_update_process_mode() {
	// One of the two steps is switched on and the other off, so that the smoothing isn't advanced
	// by both in the same frame.
	if (process_mode == CAMERA2D_PROCESS_IDLE) {
		set_process_internal(true);
		set_physics_process_internal(false);
	} else {
		set_process_internal(false);
		set_physics_process_internal(true);
	}
}

void Camera2D::set_zoom(const Vector2 &p_zoom) {
	// The canvas transform is the inverse of the zoomed one: a side of 0 (or
	// no number) has none. A negative side mirrors the view.
	if (!(is_finite(p_zoom) && p_zoom.x != 0 && p_zoom.y != 0)) {
		REPORT_ERROR("Zoom (" + String(p_zoom) + ") is refused: each side must be a number other than 0.");
		return;
	}
	// A zoom change must not advance the follow smoothing.
	const Point2 old_smoothed = smoothed_camera_pos;
	// _update_scroll runs a full smoothing step. Putting the old point back afterwards means that
	// several zoom changes within one frame don't bring the view closer to its target.
	zoom = p_zoom;
	_update_scroll();
	smoothed_camera_pos = old_smoothed;
}

// More than a getter: each call moves camera_pos, advances smoothed_camera_pos by one step, clears
// first and stores camera_screen_center. An additional call within a frame therefore makes the
// follow faster.
Transform2D Camera2D::get_camera_transform() {
	if (!get_tree() || !viewport) {
		return Transform2D();
	}
	FAIL_IF_V(custom_viewport && !ObjectDB::get_instance(custom_viewport_id), Transform2D());

	const Size2 screen_size = viewport->get_visible_rect().size;
	const Point2 new_camera_pos = get_global_transform().get_origin();
	Point2 ret_camera_pos;

	// The first calculation after entering the tree has no earlier position to drag or smooth
	// from, so it takes the branch at the end that jumps straight to the node.
	if (!first) {
		if (anchor_mode == ANCHOR_MODE_DRAG_CENTER) {
			if (h_drag_enabled) {
				// The camera stays put until the node gets farther away than the margin. With a
				// screen 1000 wide, zoom 1 and both margins 0.2 the slack is 100: a camera at 0
				// stays there while the node moves to 80, and goes to 50 when the node reaches
				// 150.
				camera_pos.x = MIN(camera_pos.x, (new_camera_pos.x + screen_size.x * 0.5 * zoom.x * drag_margin[MARGIN_LEFT]));
				camera_pos.x = MAX(camera_pos.x, (new_camera_pos.x - screen_size.x * 0.5 * zoom.x * drag_margin[MARGIN_RIGHT]));
			} else if (h_ofs < 0) {
				// Without dragging, the camera keeps a fixed distance from the node, given as a
				// share of the margin. A screen 1000 wide, a right margin of 0.2 and h_ofs -0.5
				// put it 50 to the left of the node.
				camera_pos.x = new_camera_pos.x + screen_size.x * 0.5 * drag_margin[MARGIN_RIGHT] * h_ofs;
			} else {
				camera_pos.x = new_camera_pos.x + screen_size.x * 0.5 * drag_margin[MARGIN_LEFT] * h_ofs;
			}
			if (v_drag_enabled) {
				camera_pos.y = MIN(camera_pos.y, (new_camera_pos.y + screen_size.y * 0.5 * zoom.y * drag_margin[MARGIN_TOP]));
				camera_pos.y = MAX(camera_pos.y, (new_camera_pos.y - screen_size.y * 0.5 * zoom.y * drag_margin[MARGIN_BOTTOM]));
			} else if (v_ofs < 0) {
				camera_pos.y = new_camera_pos.y + screen_size.y * 0.5 * drag_margin[MARGIN_TOP] * v_ofs;
			} else {
				camera_pos.y = new_camera_pos.y + screen_size.y * 0.5 * drag_margin[MARGIN_BOTTOM] * v_ofs;
			}
		} else if (anchor_mode == ANCHOR_MODE_FIXED_TOP_LEFT) {
			camera_pos = new_camera_pos;
		}

		// Moves the target itself inside the limits before smoothing, so the view slows down
		// towards a limit rather than being stopped by the clamp below. With a left limit of 0, a
		// view 1000 wide and the target at 300, the corner is at -200 and the target moves to 500.
		if (limit_smoothing_enabled) {
			const Point2 anchor = anchor_mode == ANCHOR_MODE_DRAG_CENTER ? screen_size * 0.5 * zoom : Point2();
			Point2 corner = camera_pos - anchor;
			if (offset != Vector2()) {
				corner += offset;
			}
			const Size2 view = screen_size * zoom;
			// Every test reads the same corner: both corrections of an axis add.
			if (corner.x < limit[MARGIN_LEFT]) {
				camera_pos.x -= corner.x - limit[MARGIN_LEFT];
			}
			if (corner.x + view.x > limit[MARGIN_RIGHT]) {
				camera_pos.x -= corner.x + view.x - limit[MARGIN_RIGHT];
			}
			if (corner.y + view.y > limit[MARGIN_BOTTOM]) {
				camera_pos.y -= corner.y + view.y - limit[MARGIN_BOTTOM];
			}
			if (corner.y < limit[MARGIN_TOP]) {
				camera_pos.y -= corner.y - limit[MARGIN_TOP];
			}
		}

		if (smoothing_enabled) {
			const float delta = process_mode == CAMERA2D_PROCESS_PHYSICS ? get_physics_process_delta_time() : get_process_delta_time();
			// The share of the remaining way covered in this step: speed 5 with a delta of 0.02
			// gives 0.1, so a target 200 away is approached by 20.
			float c = smoothing * delta;
			// Written as a negated comparison because a NaN fails every comparison and so lands in
			// this branch too.
			if (!(c <= CAMERA_2D_LARGEST_SETTLING_STEP)) {
				c = 1; // Also a share that is no number.
			} else if (c < 0) {
				c = 0;
			}
			smoothed_camera_pos = ((camera_pos - smoothed_camera_pos) * c) + smoothed_camera_pos;
			ret_camera_pos = smoothed_camera_pos;
		} else {
			// The smoothed point is kept equal to the target, so smoothing that is enabled later
			// starts from the present view and not from an old one.
			ret_camera_pos = smoothed_camera_pos = camera_pos;
		}
	} else {
		ret_camera_pos = smoothed_camera_pos = camera_pos = new_camera_pos;
		first = false;
	}

	// Half the screen in canvas units, hence multiplied by the zoom: a 1000 by 600 screen at zoom
	// 2 shows 2000 by 1200 units, and the offset is (1000, 600).
	Point2 screen_offset = anchor_mode == ANCHOR_MODE_DRAG_CENTER ? screen_size * 0.5 * zoom : Point2();
	const float angle = get_global_transform().get_rotation();
	// The offset turns with the node, so the view turns about the camera position and not about
	// its top left corner.
	if (rotating) {
		screen_offset = screen_offset.rotated(angle);
	}

	Rect2 screen_rect(-screen_offset + ret_camera_pos, screen_size * zoom);
	// The hard clamp, applied whether or not limit smoothing is on. The order decides what happens
	// when the view is larger than the limits: with limits 0 and 800 and a view 1000 wide, the
	// left test gives 0 and the right test then -200, so right wins; vertically top comes last and
	// wins.
	if (screen_rect.position.x < limit[MARGIN_LEFT]) {
		screen_rect.position.x = limit[MARGIN_LEFT];
	}
	if (screen_rect.position.x + screen_rect.size.x > limit[MARGIN_RIGHT]) {
		screen_rect.position.x = limit[MARGIN_RIGHT] - screen_rect.size.x;
	}
	if (screen_rect.position.y + screen_rect.size.y > limit[MARGIN_BOTTOM]) {
		screen_rect.position.y = limit[MARGIN_BOTTOM] - screen_rect.size.y;
	}
	if (screen_rect.position.y < limit[MARGIN_TOP]) {
		screen_rect.position.y = limit[MARGIN_TOP];
	}

	// The offset is added after the clamp and could push the view out again, so the limits are
	// tested once more. With a right limit of 1000, a view 400 wide at 600 and an offset of 50,
	// the position goes to 650 and back to 600.
	if (offset != Vector2()) {
		// Clamped again the other way round, so here left and top win.
		screen_rect.position += offset;
		if (screen_rect.position.x + screen_rect.size.x > limit[MARGIN_RIGHT]) {
			screen_rect.position.x = limit[MARGIN_RIGHT] - screen_rect.size.x;
		}
		if (screen_rect.position.y + screen_rect.size.y > limit[MARGIN_BOTTOM]) {
			screen_rect.position.y = limit[MARGIN_BOTTOM] - screen_rect.size.y;
		}
		if (screen_rect.position.x < limit[MARGIN_LEFT]) {
			screen_rect.position.x = limit[MARGIN_LEFT];
		}
		if (screen_rect.position.y < limit[MARGIN_TOP]) {
			screen_rect.position.y = limit[MARGIN_TOP];
		}
	}

	// Taken after the clamps, so at a limit it differs from the smoothed camera position.
	camera_screen_center = screen_rect.position + screen_rect.size * 0.5;

	Transform2D xform;
	if (rotating) {
		xform.set_rotation(angle);
	}
	// This transform leads from screen to canvas, and its inverse is what the viewport needs.
	// Without rotation, at zoom 2 and position (100, 0), the canvas point (300, 0) appears at
	// (100, 0) on the screen.
	xform.scale_basis(zoom);
	xform.set_origin(screen_rect.position);
	return xform.affine_inverse();
}

void Camera2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_INTERNAL_PROCESS:
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			_update_scroll();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			// While a process step is running it does the scrolling itself; an update here as well
			// would advance the smoothing once more for each move.
			if (!is_processing_internal() && !is_physics_processing_internal()) {
				_update_scroll();
			}
			break;
		case NOTIFICATION_ENTER_TREE:
			// A custom viewport that has been freed in the meantime is passed over for the node's
			// own.
			if (custom_viewport && ObjectDB::get_instance(custom_viewport_id)) {
				viewport = custom_viewport;
			} else {
				viewport = get_viewport();
			}
			canvas = get_canvas();
			// Needs the viewport and canvas set just above. It comes before _update_scroll, which
			// calls the group by its new name.
			_join_groups();
			_update_process_mode();
			_update_scroll();
			// Set after the update, which clears it, so the next update also jumps to the node
			// instead of gliding there from a position held before entry.
			first = true;
			break;
		case NOTIFICATION_EXIT_TREE:
			// Puts the identity transform back, so the viewport doesn't stay scrolled by a camera
			// that has left. A freed custom viewport must not be touched.
			if (current && viewport && !_custom_viewport_gone()) {
				viewport->set_canvas_transform(Transform2D());
			}
			_leave_groups();
			// From here on the null pointer tells _update_scroll, get_camera_transform and align
			// that there is nothing to work on.
			viewport = nullptr;
			break;
	}
}

// Offsets and margins reach the canvas transform: one that is no finite
// number would leave nothing drawn.
void Camera2D::set_offset(const Vector2 &p_offset) {
	FAIL_IF(!is_finite(p_offset));
	offset = p_offset;
	_update_scroll();
}

void Camera2D::set_anchor_mode(AnchorMode p_anchor_mode) {
	// Any number is stored: one no constant names anchors neither way.
	anchor_mode = p_anchor_mode;
	_update_scroll();
}

void Camera2D::set_rotating(bool p_rotating) {
	rotating = p_rotating;
	_update_scroll();
}

void Camera2D::set_process_mode(Camera2DProcessMode p_mode) {
	if (process_mode == p_mode) {
		return;
	}
	process_mode = p_mode;
	_update_process_mode();
}

// Called on the whole group with the chosen camera: that one matches and becomes current, the
// others drop the flag. A null argument matches none, so all of them drop it.
void Camera2D::_make_current(Object *p_which) {
	current = p_which == this;
}

void Camera2D::_set_current(bool p_current) {
	if (p_current) {
		make_current();
	}
	// Covers the false case, which clears this camera's flag and leaves the others in the group
	// alone, unlike clear_current.
	current = p_current;
	update();
}

void Camera2D::make_current() {
	if (!is_inside_tree()) {
		// Outside the tree there is no group to tell, so only the flag is stored; _update_scroll
		// acts on it upon entry.
		current = true;
	} else {
		// The call has to reach this camera before the next statement, since _update_scroll
		// returns early while current is still false.
		get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, group_name, "_make_current", this);
	}
	_update_scroll();
}

void Camera2D::clear_current() {
	current = false;
	if (is_inside_tree()) {
		// Clears the flag on the other cameras of the viewport as well. The canvas transform stays
		// as last set.
		get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, group_name, "_make_current", (Object *)nullptr);
	}
}

void Camera2D::set_limit(Margin p_margin, int p_limit) {
	FAIL_INDEX((int)p_margin, 4);
	// A new limit only asks for a redraw here; the view obeys it from the next _update_scroll on.
	limit[p_margin] = p_limit;
	update();
}

int Camera2D::get_limit(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0);
	return limit[p_margin];
}

void Camera2D::set_limit_smoothing_enabled(bool p_enabled) {
	limit_smoothing_enabled = p_enabled;
	_update_scroll();
}

void Camera2D::set_drag_margin(Margin p_margin, float p_drag_margin) {
	FAIL_INDEX((int)p_margin, 4);
	// Only numbers that aren't finite are refused. The range 0 to 1 is a hint on the property, so
	// code can store values outside it.
	FAIL_IF(!is_finite(p_drag_margin));
	drag_margin[p_margin] = p_drag_margin;
	update();
}

float Camera2D::get_drag_margin(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0);
	return drag_margin[p_margin];
}

void Camera2D::force_update_scroll() {
	_update_scroll();
}

void Camera2D::reset_smoothing() {
	// Drops the distance still to be covered. camera_pos dates from the last calculation, so if
	// the node has moved since, the update below still smooths that newest part.
	smoothed_camera_pos = camera_pos;
	_update_scroll();
}

// Sets the target back to its resting place at the node, dropping the slack gathered through the
// drag margins. The smoothed point isn't changed, so with smoothing on the view glides there.
void Camera2D::align() {
	FAIL_IF(custom_viewport && !ObjectDB::get_instance(custom_viewport_id));
	// Outside the tree there is no viewport to measure: nothing to align.
	if (!viewport) {
		return;
	}
	const Size2 screen_size = viewport->get_visible_rect().size;
	const Point2 current_camera_pos = get_global_transform().get_origin();
	if (anchor_mode == ANCHOR_MODE_DRAG_CENTER) {
		// The same distance as in get_camera_transform: a screen 1000 wide, h_ofs 0.5 and a left
		// margin of 0.2 put the target 50 to the right of the node.
		camera_pos.x = current_camera_pos.x + h_ofs * (screen_size.x * (h_ofs < 0 ? drag_margin[MARGIN_RIGHT] : drag_margin[MARGIN_LEFT]) * 0.5);
		camera_pos.y = current_camera_pos.y + v_ofs * (screen_size.y * (v_ofs < 0 ? drag_margin[MARGIN_TOP] : drag_margin[MARGIN_BOTTOM]) * 0.5);
	} else if (anchor_mode == ANCHOR_MODE_FIXED_TOP_LEFT) {
		camera_pos = current_camera_pos;
	}
	_update_scroll();
}

void Camera2D::set_follow_smoothing(float p_speed) {
	smoothing = p_speed;
	set_process_internal(smoothing > 0);
}

void Camera2D::_set_old_smoothing(float p_speed) {
	// A positive speed also switches smoothing on; zero or less changes neither the speed nor the
	// switch.
	if (p_speed > 0) {
		smoothing_enabled = true;
		set_follow_smoothing(p_speed);
	}
}

void Camera2D::set_h_offset(float p_offset) {
	FAIL_IF(!is_finite(p_offset));
	// A share of the drag margin, not a distance, and read only while horizontal dragging is off
	// or by align.
	h_ofs = p_offset;
	_update_scroll();
}

void Camera2D::set_v_offset(float p_offset) {
	FAIL_IF(!is_finite(p_offset));
	v_ofs = p_offset;
	_update_scroll();
}

void Camera2D::set_custom_viewport(Node *p_viewport) {
	FAIL_NULL(p_viewport);
	// In the last step of leaving the tree (the tree's tree_changed) the
	// camera is still inside it but has no viewport: its exit left the
	// groups, and groups joined there would hold it after it is freed.
	const bool in_viewport = is_inside_tree() && get_viewport();
	// The old groups must be left first, because _join_groups below replaces the stored names.
	if (in_viewport) {
		_leave_groups();
	}

	// A node that isn't a Viewport gives null here and the id 0, and the camera then falls back on
	// its own viewport.
	custom_viewport = Object::cast_to<Viewport>(p_viewport);
	custom_viewport_id = custom_viewport ? custom_viewport->get_instance_id() : 0;

	if (in_viewport) {
		viewport = custom_viewport ? custom_viewport : get_viewport();
		_join_groups();
	}
}

Node *Camera2D::get_custom_viewport() const {
	// A viewport freed since it was set is reported as null rather than as a dangling pointer.
	if (!custom_viewport || !ObjectDB::get_instance(custom_viewport_id)) {
		return nullptr;
	}
	return custom_viewport;
}

void Camera2D::set_screen_drawing_enabled(bool p_enabled) {
	screen_drawing_enabled = p_enabled;
	update();
}

void Camera2D::set_limit_drawing_enabled(bool p_enabled) {
	limit_drawing_enabled = p_enabled;
	update();
}

void Camera2D::set_margin_drawing_enabled(bool p_enabled) {
	margin_drawing_enabled = p_enabled;
	update();
}

void Camera2D::_bind_methods() {
	ClassDB::bind_method("set_offset", &Camera2D::set_offset);
	ClassDB::bind_method("get_offset", &Camera2D::get_offset);
	ClassDB::bind_method("set_anchor_mode", &Camera2D::set_anchor_mode);
	ClassDB::bind_method("get_anchor_mode", &Camera2D::get_anchor_mode);
	ClassDB::bind_method("set_rotating", &Camera2D::set_rotating);
	ClassDB::bind_method("is_rotating", &Camera2D::is_rotating);
	ClassDB::bind_method("make_current", &Camera2D::make_current);
	ClassDB::bind_method("clear_current", &Camera2D::clear_current);
	// Bound because make_current and clear_current reach the group's cameras through this method
	// name.
	ClassDB::bind_method("_make_current", &Camera2D::_make_current);
	ClassDB::bind_method("_update_scroll", &Camera2D::_update_scroll);
	ClassDB::bind_method("set_process_mode", &Camera2D::set_process_mode);
	ClassDB::bind_method("get_process_mode", &Camera2D::get_process_mode);
	ClassDB::bind_method("_set_current", &Camera2D::_set_current);
	ClassDB::bind_method("is_current", &Camera2D::is_current);
	ClassDB::bind_method("set_limit", &Camera2D::set_limit);
	ClassDB::bind_method("get_limit", &Camera2D::get_limit);
	ClassDB::bind_method("set_limit_smoothing_enabled", &Camera2D::set_limit_smoothing_enabled);
	ClassDB::bind_method("is_limit_smoothing_enabled", &Camera2D::is_limit_smoothing_enabled);
	ClassDB::bind_method("set_v_drag_enabled", &Camera2D::set_v_drag_enabled);
	ClassDB::bind_method("is_v_drag_enabled", &Camera2D::is_v_drag_enabled);
	ClassDB::bind_method("set_h_drag_enabled", &Camera2D::set_h_drag_enabled);
	ClassDB::bind_method("is_h_drag_enabled", &Camera2D::is_h_drag_enabled);
	ClassDB::bind_method("set_v_offset", &Camera2D::set_v_offset);
	ClassDB::bind_method("get_v_offset", &Camera2D::get_v_offset);
	ClassDB::bind_method("set_h_offset", &Camera2D::set_h_offset);
	ClassDB::bind_method("get_h_offset", &Camera2D::get_h_offset);
	ClassDB::bind_method("set_drag_margin", &Camera2D::set_drag_margin);
	ClassDB::bind_method("get_drag_margin", &Camera2D::get_drag_margin);
	ClassDB::bind_method("get_camera_position", &Camera2D::get_camera_position);
	ClassDB::bind_method("get_camera_screen_center", &Camera2D::get_camera_screen_center);
	ClassDB::bind_method("set_zoom", &Camera2D::set_zoom);
	ClassDB::bind_method("get_zoom", &Camera2D::get_zoom);
	ClassDB::bind_method("set_custom_viewport", &Camera2D::set_custom_viewport);
	ClassDB::bind_method("get_custom_viewport", &Camera2D::get_custom_viewport);
	ClassDB::bind_method("set_follow_smoothing", &Camera2D::set_follow_smoothing);
	ClassDB::bind_method("get_follow_smoothing", &Camera2D::get_follow_smoothing);
	ClassDB::bind_method("set_enable_follow_smoothing", &Camera2D::set_enable_follow_smoothing);
	ClassDB::bind_method("is_follow_smoothing_enabled", &Camera2D::is_follow_smoothing_enabled);
	ClassDB::bind_method("force_update_scroll", &Camera2D::force_update_scroll);
	ClassDB::bind_method("reset_smoothing", &Camera2D::reset_smoothing);
	ClassDB::bind_method("align", &Camera2D::align);
	ClassDB::bind_method("_set_old_smoothing", &Camera2D::_set_old_smoothing);
	ClassDB::bind_method("set_screen_drawing_enabled", &Camera2D::set_screen_drawing_enabled);
	ClassDB::bind_method("is_screen_drawing_enabled", &Camera2D::is_screen_drawing_enabled);
	ClassDB::bind_method("set_limit_drawing_enabled", &Camera2D::set_limit_drawing_enabled);
	ClassDB::bind_method("is_limit_drawing_enabled", &Camera2D::is_limit_drawing_enabled);
	ClassDB::bind_method("set_margin_drawing_enabled", &Camera2D::set_margin_drawing_enabled);
	ClassDB::bind_method("is_margin_drawing_enabled", &Camera2D::is_margin_drawing_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "anchor_mode", PROPERTY_HINT_ENUM, "Fixed TopLeft,Drag Center"), "set_anchor_mode", "get_anchor_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rotating"), "set_rotating", "is_rotating");
	// Goes through _set_current, so setting the property to true also takes the flag from the
	// other cameras in the group.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "current"), "_set_current", "is_current");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "zoom"), "set_zoom", "get_zoom");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "custom_viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport", 0), "set_custom_viewport", "get_custom_viewport");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "process_mode", PROPERTY_HINT_ENUM, "Physics,Idle"), "set_process_mode", "get_process_mode");

	ADD_GROUP("Limit", "limit_");
	// The four limits share one setter and getter; the margin given last is passed to them as the
	// first argument.
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_left"), "set_limit", "get_limit", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_top"), "set_limit", "get_limit", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_right"), "set_limit", "get_limit", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_bottom"), "set_limit", "get_limit", MARGIN_BOTTOM);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "limit_smoothed"), "set_limit_smoothing_enabled", "is_limit_smoothing_enabled");

	ADD_GROUP("Draw Margin", "draw_margin_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "drag_margin_h_enabled"), "set_h_drag_enabled", "is_h_drag_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "drag_margin_v_enabled"), "set_v_drag_enabled", "is_v_drag_enabled");

	ADD_GROUP("Smoothing", "smoothing_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smoothing_enabled"), "set_enable_follow_smoothing", "is_follow_smoothing_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "smoothing_speed"), "set_follow_smoothing", "get_follow_smoothing");

	// These two are shares of the drag margins, whereas the property named offset shifts the
	// finished view in canvas units.
	ADD_GROUP("Offset", "offset_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "offset_v", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_v_offset", "get_v_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "offset_h", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_h_offset", "get_h_offset");

	ADD_GROUP("Drag Margin", "drag_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_left", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_top", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_right", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_bottom", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_BOTTOM);

	ADD_GROUP("Editor", "editor_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_draw_screen"), "set_screen_drawing_enabled", "is_screen_drawing_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_draw_limits"), "set_limit_drawing_enabled", "is_limit_drawing_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_draw_drag_margin"), "set_margin_drawing_enabled", "is_margin_drawing_enabled");

	BIND_CONSTANT(ANCHOR_MODE_FIXED_TOP_LEFT);
	BIND_CONSTANT(ANCHOR_MODE_DRAG_CENTER);
	BIND_CONSTANT(CAMERA2D_PROCESS_PHYSICS);
	BIND_CONSTANT(CAMERA2D_PROCESS_IDLE);
}

Camera2D::Camera2D() {
	// Asks for NOTIFICATION_TRANSFORM_CHANGED, by which the camera follows its node while no
	// process step is running.
	set_notify_transform(true);
}
