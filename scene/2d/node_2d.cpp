/*
 * Keeps a 2D transform in two forms, the matrix and its position, rotation and scale, and passes
 * changes on to the canvas item and to listeners. Setting a part composes the matrix at once;
 * setting the matrix only marks the parts as pending, and they are read back when next needed.
 * Code that uses the parts therefore calls _decompose_if_pending first. The global setters turn
 * their value into a local one through the parent item and then use the local setters.
 */
#include "scene/2d/node_2d.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

#include <cmath>

// What a zero (or NaN) scale component is stored as: small enough to look
// flat, large enough to keep the transform invertible.
static const real_t ZERO_SCALE_REPLACEMENT = 0.00001;

static real_t _nonzero(real_t p_value) {
	return (p_value == 0 || std::isnan(p_value)) ? ZERO_SCALE_REPLACEMENT : p_value;
}

static Size2 _nonzero(const Size2 &p_scale) {
	return Size2(_nonzero(p_scale.x), _nonzero(p_scale.y));
}

// Reads the parts back from the matrix. It is const, with a cast, because getters trigger it: the
// parts are a cache here and the transform itself does not change.
void Node2D::_update_xform_values() const {
	Node2D *self = const_cast<Node2D *>(this);
	self->position = transform.get_origin();
	self->rotation = transform.get_rotation();
	self->scale = transform.get_scale();
	decomposition_pending = false;
}

// Composes the matrix from all three parts, so they have to be current: with a decomposition still
// pending, old values would replace the matrix set last.
void Node2D::_update_transform() {
	transform.set_rotation_and_scale(rotation, scale);
	transform.set_origin(position);
	basis_composed = true;
	_transform_changed();
}

void Node2D::_transform_changed() {
	// Without the singleton the server is skipped, but the notification is still sent.
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		vs->canvas_item_set_transform(get_canvas_item(), transform);
	}
	_notify_transform();
}

/* Local values */

void Node2D::set_position(const Point2 &p_position) {
	_decompose_if_pending();
	position = p_position;
	// When the basis already comes from rotation and scale, moving the origin is enough. After
	// set_transform it does not, so the first change of position composes the whole matrix from
	// the parts.
	if (basis_composed) {
		transform.set_origin(position);
		_transform_changed();
		return;
	}
	_update_transform();
}

Point2 Node2D::get_position() const {
	_decompose_if_pending();
	return position;
}

void Node2D::set_rotation(real_t p_radians) {
	_decompose_if_pending();
	// Stored as given and not wrapped: 7 radians read back as 7, until set_transform makes the
	// angle come from the matrix again.
	rotation = p_radians;
	_update_transform();
}

real_t Node2D::get_rotation() const {
	_decompose_if_pending();
	return rotation;
}

void Node2D::set_rotation_degrees(real_t p_degrees) {
	set_rotation(Math::deg2rad(p_degrees));
}

real_t Node2D::get_rotation_degrees() const {
	return Math::rad2deg(get_rotation());
}

void Node2D::set_scale(const Size2 &p_scale) {
	_decompose_if_pending();
	// A scale of (0, 2) is stored and read back as (0.00001, 2).
	scale = _nonzero(p_scale);
	_update_transform();
}

Size2 Node2D::get_scale() const {
	_decompose_if_pending();
	return scale;
}

void Node2D::rotate(real_t p_radians) {
	set_rotation(get_rotation() + p_radians);
}

void Node2D::translate(const Vector2 &p_amount) {
	set_position(get_position() + p_amount);
}

void Node2D::apply_scale(const Size2 &p_amount) {
	_decompose_if_pending();
	// The product is checked, not the factor, so a factor of 0 also ends at the small replacement.
	scale = _nonzero(scale * p_amount);
	_update_transform();
}

void Node2D::move_x(real_t p_delta, bool p_scaled) {
	const Transform2D t = get_transform();
	// The x axis of the basis in the parent's space, with the scale in its length. With a scale of
	// 2 and no rotation, a delta of 5 moves the node by 10 when p_scaled is set and by 5 when the
	// axis is normalised.
	Vector2 axis = t[0];
	if (!p_scaled) {
		axis = axis.normalized();
	}
	set_position(t[2] + axis * p_delta);
}

void Node2D::move_y(real_t p_delta, bool p_scaled) {
	const Transform2D t = get_transform();
	// The same as move_x along the y axis of the basis.
	Vector2 axis = t[1];
	if (!p_scaled) {
		axis = axis.normalized();
	}
	set_position(t[2] + axis * p_delta);
}

void Node2D::set_transform(const Transform2D &p_transform) {
	transform = p_transform;
	decomposition_pending = true;
	// The parts will be read back from it: composing them again need not
	// give the same bits (nor keep a skew).
	basis_composed = false;
	_transform_changed();
}

/* Global values */

void Node2D::set_global_transform(const Transform2D &p_transform) {
	CanvasItem *pi = get_parent_item();
	// A global transform is the parent's global one times the local one, so the parent's inverse
	// from the left gives the local one. Without a parent item, local and global are the same.
	set_transform(pi ? pi->get_global_transform().affine_inverse() * p_transform : p_transform);
}

void Node2D::set_global_position(const Point2 &p_position) {
	CanvasItem *pi = get_parent_item();
	// For an unrotated, unscaled parent at (100, 0), the global point (130, 20) becomes the local
	// position (30, 20).
	set_position(pi ? pi->get_global_transform().affine_inverse().xform(p_position) : p_position);
}

Point2 Node2D::get_global_position() const {
	return get_global_transform().get_origin();
}

void Node2D::set_global_rotation(real_t p_radians) {
	CanvasItem *pi = get_parent_item();
	// Under a parent turned by 30 degrees, a global rotation of 90 becomes a local one of 60.
	set_rotation(pi ? p_radians - pi->get_global_transform().get_rotation() : p_radians);
}

real_t Node2D::get_global_rotation() const {
	return get_global_transform().get_rotation();
}

void Node2D::set_global_rotation_degrees(real_t p_degrees) {
	set_global_rotation(Math::deg2rad(p_degrees));
}

real_t Node2D::get_global_rotation_degrees() const {
	return Math::rad2deg(get_global_rotation());
}

void Node2D::set_global_scale(const Size2 &p_scale) {
	CanvasItem *pi = get_parent_item();
	if (pi) {
		const Size2 parent_scale = pi->get_global_transform().get_scale();
		// Divided axis by axis: a global scale of 3 under a parent scale of 2 is stored as 1.5.
		set_scale(Size2(p_scale.x / parent_scale.x, p_scale.y / parent_scale.y));
	} else {
		set_scale(p_scale);
	}
}

Size2 Node2D::get_global_scale() const {
	return get_global_transform().get_scale();
}

void Node2D::global_translate(const Vector2 &p_amount) {
	set_global_position(get_global_position() + p_amount);
}

void Node2D::look_at(const Vector2 &p_pos) {
	// The angle is measured from the node's present x axis, so it is added to the rotation and not
	// set in its place.
	rotate(get_angle_to(p_pos));
}

real_t Node2D::get_angle_to(const Vector2 &p_pos) const {
	// to_local also divides by this node's scale, which would bend the angle; multiplying by the
	// scale undoes that. For an unrotated node at the origin with scale (2, 1), the target (2, 2)
	// is (1, 2) locally and (2, 2) again after the product, which gives 45 degrees.
	const Vector2 q = to_local(p_pos) * get_scale();
	return std::atan2(q.y, q.x);
}

Point2 Node2D::to_local(Point2 p_global) const {
	return get_global_transform().affine_inverse().xform(p_global);
}

Point2 Node2D::to_global(Point2 p_local) const {
	return get_global_transform().xform(p_local);
}

/* Z order */

void Node2D::set_z_index(int p_z) {
	// A value out of range is refused and the old index stays; both limits themselves are allowed.
	FAIL_IF(p_z < DodazoRuzudu::CANVAS_ITEM_Z_MIN);
	FAIL_IF(p_z > DodazoRuzudu::CANVAS_ITEM_Z_MAX);
	z_index = p_z;
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		vs->canvas_item_set_z_index(get_canvas_item(), z_index);
	}
}

void Node2D::set_z_as_relative(bool p_enabled) {
	if (z_as_relative == p_enabled) {
		return;
	}
	z_as_relative = p_enabled;
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		vs->canvas_item_set_z_as_relative_to_parent(get_canvas_item(), p_enabled);
	}
}

// Multiplies the local transforms from the node below p_parent down to this one; p_parent's own
// transform is not part of it. Each step up needs a Node2D parent: where there is none, the call
// reports and uses the identity for the rest of the way up.
Transform2D Node2D::get_relative_transform_to_parent(const Node *p_parent) const {
	if (p_parent == this) {
		return Transform2D();
	}
	Node2D *parent_2d = Object::cast_to<Node2D>(get_parent());
	FAIL_IF_V(!parent_2d, Transform2D());
	if (p_parent == parent_2d) {
		return get_transform();
	}
	return parent_2d->get_relative_transform_to_parent(p_parent) * get_transform();
}

/* Editing hooks */

Dictionary Node2D::_edit_get_state() const {
	// Saves the parts and not the matrix, so a rotation of more than one turn survives the round
	// trip.
	Dictionary state;
	state["position"] = get_position();
	state["rotation"] = get_rotation();
	state["scale"] = get_scale();
	return state;
}

void Node2D::_edit_set_state(const Dictionary &p_state) {
	// All three parts are replaced below; a flag left set would make the next getter overwrite
	// them from the matrix.
	decomposition_pending = false;
	position = p_state["position"];
	rotation = p_state["rotation"];
	scale = p_state["scale"];
	_update_transform();
}

void Node2D::_edit_set_position(const Point2 &p_position) {
	set_position(p_position);
}

Point2 Node2D::_edit_get_position() const {
	return get_position();
}

void Node2D::_edit_set_scale(const Size2 &p_scale) {
	set_scale(p_scale);
}

Size2 Node2D::_edit_get_scale() const {
	return get_scale();
}

void Node2D::_edit_set_rotation(float p_rotation) {
	_decompose_if_pending();
	rotation = p_rotation;
	_update_transform();
}

float Node2D::_edit_get_rotation() const {
	return get_rotation();
}

// Moves and scales the node so that its edit rectangle covers p_edit_rect, given in the node's
// present local space. For a rectangle at (-10, -10) of size (20, 20) and a target at (-10, -10)
// of size (40, 20), zero_offset is (0.5, 0.5), the scale grows by (2, 1) and the origin moves by
// (10, 0) in local units: x then runs from 10 - 20 = -10 to 10 + 20 = 30.
void Node2D::_edit_set_rect(const Rect2 &p_edit_rect) {
	FAIL_IF(!_edit_use_rect());
	_decompose_if_pending();
	const Rect2 r = _edit_get_rect();
	Vector2 zero_offset;
	Size2 new_scale(1, 1);
	// An axis without extent cannot be stretched: it keeps its scale, and the division by zero is
	// avoided.
	if (r.size.x != 0) {
		zero_offset.x = -r.position.x / r.size.x;
		new_scale.x = p_edit_rect.size.x / r.size.x;
	}
	if (r.size.y != 0) {
		zero_offset.y = -r.position.y / r.size.y;
		new_scale.y = p_edit_rect.size.y / r.size.y;
	}
	Point2 new_pos = p_edit_rect.position + p_edit_rect.size * zero_offset;
	Transform2D basis;
	// Built before the scale changes, because new_pos is measured in the old local units and
	// position is in the parent's space.
	basis.set_rotation_and_scale(rotation, scale);
	new_pos = basis.basis_xform(new_pos);
	position += new_pos;
	scale *= new_scale;
	_update_transform();
}

void Node2D::_bind_methods() {
	ClassDB::bind_method("set_position", &Node2D::set_position);
	ClassDB::bind_method("set_rotation", &Node2D::set_rotation);
	ClassDB::bind_method("set_rotation_degrees", &Node2D::set_rotation_degrees);
	ClassDB::bind_method("set_scale", &Node2D::set_scale);
	ClassDB::bind_method("get_position", &Node2D::get_position);
	ClassDB::bind_method("get_rotation", &Node2D::get_rotation);
	ClassDB::bind_method("get_rotation_degrees", &Node2D::get_rotation_degrees);
	ClassDB::bind_method("get_scale", &Node2D::get_scale);
	ClassDB::bind_method("rotate", &Node2D::rotate);
	// Scripts see this under another name, and by default the distance does not depend on the
	// node's scale.
	ClassDB::bind_method("move_local_x", &Node2D::move_x, false);
	ClassDB::bind_method("move_local_y", &Node2D::move_y, false);
	ClassDB::bind_method("translate", &Node2D::translate);
	ClassDB::bind_method("global_translate", &Node2D::global_translate);
	ClassDB::bind_method("apply_scale", &Node2D::apply_scale);
	ClassDB::bind_method("set_global_position", &Node2D::set_global_position);
	ClassDB::bind_method("get_global_position", &Node2D::get_global_position);
	ClassDB::bind_method("set_global_rotation", &Node2D::set_global_rotation);
	ClassDB::bind_method("get_global_rotation", &Node2D::get_global_rotation);
	ClassDB::bind_method("set_global_rotation_degrees", &Node2D::set_global_rotation_degrees);
	ClassDB::bind_method("get_global_rotation_degrees", &Node2D::get_global_rotation_degrees);
	ClassDB::bind_method("set_global_scale", &Node2D::set_global_scale);
	ClassDB::bind_method("get_global_scale", &Node2D::get_global_scale);
	ClassDB::bind_method("set_transform", &Node2D::set_transform);
	ClassDB::bind_method("set_global_transform", &Node2D::set_global_transform);
	ClassDB::bind_method("look_at", &Node2D::look_at);
	ClassDB::bind_method("get_angle_to", &Node2D::get_angle_to);
	ClassDB::bind_method("to_local", &Node2D::to_local);
	ClassDB::bind_method("to_global", &Node2D::to_global);
	ClassDB::bind_method("set_z_index", &Node2D::set_z_index);
	ClassDB::bind_method("get_z_index", &Node2D::get_z_index);
	ClassDB::bind_method("set_z_as_relative", &Node2D::set_z_as_relative);
	ClassDB::bind_method("is_z_relative", &Node2D::is_z_relative);
	ClassDB::bind_method("get_relative_transform_to_parent", &Node2D::get_relative_transform_to_parent);

	ADD_GROUP("Transform", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
	// The radians are saved but hidden in the editor, while the degrees below are shown but not
	// saved, so the angle is stored once.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_rotation", "get_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation_degrees", PROPERTY_HINT_RANGE, "-1080,1080,0.1,or_lesser,or_greater", PROPERTY_USAGE_EDITOR), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scale"), "set_scale", "get_scale");
	// A usage of 0 keeps the property out of both the saved scene and the editor; scripts can
	// still use it. The global values below are registered in the same way, since they follow from
	// the local parts and the parent.
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "transform", PROPERTY_HINT_NONE, "", 0), "set_transform", "get_transform");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "global_position", PROPERTY_HINT_NONE, "", 0), "set_global_position", "get_global_position");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "global_rotation", PROPERTY_HINT_NONE, "", 0), "set_global_rotation", "get_global_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "global_rotation_degrees", PROPERTY_HINT_NONE, "", 0), "set_global_rotation_degrees", "get_global_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "global_scale", PROPERTY_HINT_NONE, "", 0), "set_global_scale", "get_global_scale");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "global_transform", PROPERTY_HINT_NONE, "", 0), "set_global_transform", "get_global_transform");

	ADD_GROUP("Z Index", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "z_index", PROPERTY_HINT_RANGE, itos(DodazoRuzudu::CANVAS_ITEM_Z_MIN) + "," + itos(DodazoRuzudu::CANVAS_ITEM_Z_MAX) + ",1"), "set_z_index", "get_z_index");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "z_as_relative"), "set_z_as_relative", "is_z_relative");
}
