/*
 * Creates one canvas per node, attaches it to a viewport on tree entry and takes it off on exit.
 * The viewport is the custom one while that exists, else the one the node finds through its
 * ancestors. Setters store their value first and send it to DodazoRuzudu only while a viewport is
 * held, so what changes outside the tree goes out at the next _attach. Component setters rebuild
 * the whole transform and must refresh stale components before that.
 */
#include "scene/main/canvas_layer.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/main/viewport.h"
#include "servers/visual_server.h"

// Overwrites the transform from the three components, so they must be current: with stale ones, a
// whole transform set earlier would be lost. They hold no skew, so a rebuilt transform has none.
void CanvasLayer::_update_xform() {
	transform.set_rotation_and_scale(rotation, scale);
	transform.set_origin(offset);
	if (viewport.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->viewport_set_canvas_transform(viewport, canvas, transform);
	}
}

void CanvasLayer::_update_locrotscale() {
	offset = transform.get_origin();
	rotation = transform.get_rotation();
	scale = transform.get_scale();
	components_stale = false;
}

// The place among the siblings goes along with the layer, so a change of either has to send both
// again.
void CanvasLayer::_send_stacking() {
	if (viewport.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->viewport_set_canvas_stacking(viewport, canvas, layer, get_position_in_parent());
	}
}

void CanvasLayer::set_layer(int p_layer) {
	layer = p_layer;
	_send_stacking();
}

void CanvasLayer::set_transform(const Transform2D &p_transform) {
	transform = p_transform;
	components_stale = true;
	// Sent directly, not through _update_xform, which would replace the new transform with one
	// built from the old components.
	if (viewport.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->viewport_set_canvas_transform(viewport, canvas, transform);
	}
}

void CanvasLayer::set_offset(const Vector2 &p_offset) {
	// After a whole transform with origin (10, 20), setting the offset to (5, 5) first reads
	// rotation and scale out of it, so that only the origin changes.
	if (components_stale) {
		_update_locrotscale();
	}
	offset = p_offset;
	_update_xform();
}

Vector2 CanvasLayer::get_offset() const {
	// The refresh only brings the components in line with the transform, which itself stays the
	// same, hence the cast in a const getter.
	if (components_stale) {
		const_cast<CanvasLayer *>(this)->_update_locrotscale();
	}
	return offset;
}

void CanvasLayer::set_rotation(real_t p_radians) {
	if (components_stale) {
		_update_locrotscale();
	}
	// Kept as given, full turns included: 720 degrees reads back as about 720. Once a whole
	// transform is set, the angle is read from it and such turns are gone.
	rotation = p_radians;
	_update_xform();
}

real_t CanvasLayer::get_rotation() const {
	if (components_stale) {
		const_cast<CanvasLayer *>(this)->_update_locrotscale();
	}
	return rotation;
}

void CanvasLayer::set_rotation_degrees(real_t p_degrees) {
	set_rotation(Math::deg2rad(p_degrees));
}

real_t CanvasLayer::get_rotation_degrees() const {
	return Math::rad2deg(get_rotation());
}

void CanvasLayer::set_scale(const Size2 &p_scale) {
	if (components_stale) {
		_update_locrotscale();
	}
	// The rotation is not read back from the transform here, so it survives a scale of zero.
	scale = p_scale;
	_update_xform();
}

Size2 CanvasLayer::get_scale() const {
	if (components_stale) {
		const_cast<CanvasLayer *>(this)->_update_locrotscale();
	}
	return scale;
}

Viewport *CanvasLayer::_custom_viewport() const {
	return custom_viewport_id ? Object::cast_to<Viewport>(ObjectDB::get_instance(custom_viewport_id)) : nullptr;
}

void CanvasLayer::_attach(Viewport *p_viewport) {
	// Set before the check: with no viewport the id is 0 and the layer counts as detached.
	attached_viewport_id = p_viewport ? p_viewport->get_instance_id() : 0;
	FAIL_IF(!p_viewport);
	p_viewport->_canvas_layer_add(this);
	// Must be set before _send_stacking, which does nothing while this is empty.
	viewport = p_viewport->get_viewport_rid();
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		vs->viewport_attach_canvas(viewport, canvas);
		_send_stacking();
		vs->viewport_set_canvas_transform(viewport, canvas, transform);
	}
}

void CanvasLayer::_detach() {
	// A viewport freed while the layer was attached is not called.
	if (Viewport *vp = Object::cast_to<Viewport>(ObjectDB::get_instance(attached_viewport_id))) {
		vp->_canvas_layer_remove(this);
	}
	// Uses the stored RID, so the canvas is removed from the server even when the viewport node is
	// already gone.
	if (viewport.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->viewport_remove_canvas(viewport, canvas);
	}
	viewport = RID();
	attached_viewport_id = 0;
}

void CanvasLayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Viewport *vp = _custom_viewport();
			// Qualified because this class's own get_viewport returns an RID and hides the node's.
			_attach(vp ? vp : Node::get_viewport());
		} break;
		case NOTIFICATION_EXIT_TREE: {
			_detach();
		} break;
		case NOTIFICATION_MOVED_IN_PARENT: {
			// Outside the tree nothing is sent; the next entry sends the position.
			if (is_inside_tree()) {
				_send_stacking();
			}
		} break;
	}
}

void CanvasLayer::set_custom_viewport(Node *p_viewport) {
	// Null is refused with the old choice kept; it does not clear the custom viewport.
	FAIL_NULL(p_viewport);
	// Attached from its entry to its exit: the tree's handlers of the last
	// exit steps (node_removed, tree_changed) find the layer still inside but
	// detached, and a viewport it was attached to there would hold it after
	// it is freed. Its next entry attaches it.
	const bool attached = attached_viewport_id != 0;
	// The flag was taken beforehand because _detach zeroes the id it is read from.
	if (attached) {
		_detach();
	}
	Viewport *vp = Object::cast_to<Viewport>(p_viewport);
	custom_viewport_id = vp ? vp->get_instance_id() : 0;
	if (attached) {
		_attach(vp ? vp : Node::get_viewport());
	}
}

Node *CanvasLayer::get_custom_viewport() const {
	return _custom_viewport();
}

Size2 CanvasLayer::get_viewport_size() const {
	if (!is_inside_tree()) {
		return Size2(1, 1);
	}
	Viewport *vp = Object::cast_to<Viewport>(ObjectDB::get_instance(attached_viewport_id));
	return vp ? vp->get_visible_rect().size : Size2(1, 1);
}

void CanvasLayer::_bind_methods() {
	ClassDB::bind_method("set_layer", &CanvasLayer::set_layer);
	ClassDB::bind_method("get_layer", &CanvasLayer::get_layer);
	ClassDB::bind_method("set_transform", &CanvasLayer::set_transform);
	ClassDB::bind_method("get_transform", &CanvasLayer::get_transform);
	ClassDB::bind_method("set_offset", &CanvasLayer::set_offset);
	ClassDB::bind_method("get_offset", &CanvasLayer::get_offset);
	ClassDB::bind_method("set_rotation", &CanvasLayer::set_rotation);
	ClassDB::bind_method("get_rotation", &CanvasLayer::get_rotation);
	ClassDB::bind_method("set_rotation_degrees", &CanvasLayer::set_rotation_degrees);
	ClassDB::bind_method("get_rotation_degrees", &CanvasLayer::get_rotation_degrees);
	ClassDB::bind_method("set_scale", &CanvasLayer::set_scale);
	ClassDB::bind_method("get_scale", &CanvasLayer::get_scale);
	ClassDB::bind_method("set_custom_viewport", &CanvasLayer::set_custom_viewport);
	ClassDB::bind_method("get_custom_viewport", &CanvasLayer::get_custom_viewport);
	ClassDB::bind_method("get_canvas", &CanvasLayer::get_canvas);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "layer", PROPERTY_HINT_RANGE, "-128,128,1"), "set_layer", "get_layer");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	// The angle shows in the editor in degrees, while the radians property below is the one
	// stored.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation_degrees", PROPERTY_HINT_RANGE, "-1080,1080,0.1,or_lesser,or_greater", PROPERTY_USAGE_EDITOR), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_rotation", "get_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scale"), "set_scale", "get_scale");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "transform"), "set_transform", "get_transform");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "custom_viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport", 0), "set_custom_viewport", "get_custom_viewport");
}

CanvasLayer::CanvasLayer() {
	// Without a server the canvas stays empty, and the destructor then has nothing to free.
	if (DodazoRuzudu::get_singleton()) {
		canvas = DodazoRuzudu::get_singleton()->canvas_create();
	}
}

CanvasLayer::~CanvasLayer() {
	if (canvas.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->free(canvas);
	}
}
