/*
 * Keeps an object's shapes in step with the broad phase of its space. Edits that alter boxes go
 * through _mark_pending, which queues the object with the server or refreshes it at once through
 * _shape_changed. A shape gets its element in _place_shape, the first time its box is placed.
 * Between _set_space and place_pending_shapes the entering flag holds back every box update.
 */
#include "servers/physics/collision_object_sw.h"

#include "servers/physics/physics_server_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/space_sw.h"

CollisionObjectSW::CollisionObjectSW(Type p_type) :
		type(p_type),
		space_entry(this),
		pending_shape_update_list(this),
		pending_placement(this) {
}

CollisionObjectSW::~CollisionObjectSW() {
	// The pending list entries unlink themselves.
}

void CollisionObjectSW::_mark_pending() {
	if (pending_shape_update_list.in_list()) {
		return;
	}
	if (PhysicsServerSW::singleton) {
		PhysicsServerSW::singleton->_queue_shape_update(&pending_shape_update_list);
	} else {
		// Objects made without a server (the engine's own tests) refresh at
		// once.
		_shape_changed();
	}
}

// No _shapes_changing here: the new shape has no element yet, so no pair can end before the
// refresh, which makes that call itself.
void CollisionObjectSW::add_shape(ShapeSW *p_shape, const Transform &p_transform) {
	Shape s;
	s.shape = p_shape;
	s.xform = p_transform;
	s.xform_inv = p_transform.affine_inverse();
	shapes.push_back(s);
	p_shape->add_owner(this);
	_mark_pending();
}

void CollisionObjectSW::set_shape(int p_index, ShapeSW *p_shape) {
	FAIL_INDEX(p_index, shapes.size());
	if (shapes[p_index].shape == p_shape) {
		return; // set again: nothing to wake or refresh
	}
	_shapes_changing();
	shapes[p_index].shape->remove_owner(this);
	shapes[p_index].shape = p_shape;
	p_shape->add_owner(this);
	_mark_pending();
}

void CollisionObjectSW::set_shape_transform(int p_index, const Transform &p_transform) {
	FAIL_INDEX(p_index, shapes.size());
	if (shapes[p_index].xform == p_transform) {
		return;
	}
	_shapes_changing();
	shapes[p_index].xform = p_transform;
	shapes[p_index].xform_inv = p_transform.affine_inverse();
	_mark_pending();
}

// Only the flag changes: the element stays in the broad phase and no refresh is queued, so users
// of its pairs must ask is_shape_disabled.
void CollisionObjectSW::set_shape_as_disabled(int p_index, bool p_disabled) {
	FAIL_INDEX(p_index, shapes.size());
	if (shapes[p_index].disabled != p_disabled) {
		_shapes_changing();
	}
	shapes[p_index].disabled = p_disabled;
}

void CollisionObjectSW::remove_shape(int p_index) {
	FAIL_INDEX(p_index, shapes.size());
	_shapes_changing();
	// Later shapes change their index, which is their element's subindex:
	// they are registered again at the next refresh.
	for (int i = p_index; i < shapes.size(); i++) {
		// A nonzero bpid implies a space, because _set_space drops the elements on leaving; space
		// needs no check below. Removing index 1 of four drops elements 1, 2 and 3, and shape 0
		// keeps its own.
		if (shapes[i].bpid == 0) {
			continue;
		}
		space->get_broadphase()->remove(shapes[i].bpid);
		shapes[i].bpid = 0;
	}
	shapes[p_index].shape->remove_owner(this);
	shapes.remove(p_index);
	_mark_pending();
}

void CollisionObjectSW::remove_shape(ShapeSW *p_shape) {
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].shape == p_shape) {
			remove_shape(i);
			// The next entry has moved into this slot, so step back to look at it too.
			i--;
		}
	}
}

Transform CollisionObjectSW::get_shape_inv_transform(int p_index) const {
	FAIL_INDEX_V(p_index, shapes.size(), Transform());
	return shapes[p_index].xform_inv;
}

AABB CollisionObjectSW::get_shape_aabb(int p_index) const {
	FAIL_INDEX_V(p_index, shapes.size(), AABB());
	return shapes[p_index].aabb_cache;
}

real_t CollisionObjectSW::get_shape_area(int p_index) const {
	FAIL_INDEX_V(p_index, shapes.size(), 0);
	return shapes[p_index].area_cache;
}

void CollisionObjectSW::_shape_changed() {
	// Must come before _update_shapes, which moves the boxes and can end pairs.
	_shapes_changing();
	_update_shapes();
	_shapes_changed();
}

void CollisionObjectSW::_place_shape(int p_index, const AABB &p_aabb) {
	Shape &s = shapes[p_index];
	if (s.bpid == 0) {
		s.bpid = space->get_broadphase()->create(this, p_index);
		// Done before move, so the element has its pairing by the time it gets its real box.
		space->get_broadphase()->set_static(s.bpid, _static);
	}
	s.aabb_cache = p_aabb;
	space->get_broadphase()->move(s.bpid, p_aabb);
}

void CollisionObjectSW::_update_shapes() {
	if (!space || entering) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		Shape &s = shapes[i];
		const Transform xform = transform * s.xform;
		AABB shape_aabb = xform.xform(s.shape->get_aabb());
		// A box 2 wide, 1 high and 4 deep gets g = 0.025 * (2 + 1) = 0.075 and becomes 2.15 by
		// 1.15 by 4.15.
		const real_t g = AABB_GROWTH * (shape_aabb.size.x + shape_aabb.size.y);
		shape_aabb.position -= Vector3(g, g, g);
		shape_aabb.size += Vector3(g, g, g) * 2;
		const Vector3 scale = xform.basis.get_scale();
		// Scaled by all three axes: a uniform scale of 2 multiplies it by 8. The two motion
		// updates leave this value as it is.
		s.area_cache = s.shape->get_area() * scale.x * scale.y * scale.z;
		_place_shape(i, shape_aabb);
	}
}

void CollisionObjectSW::_update_shapes_with_motion(const Vector3 &p_motion) {
	if (!space || entering) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		const Shape &s = shapes[i];
		AABB shape_aabb = (transform * s.xform).xform(s.shape->get_aabb());
		// A box from 0 to 1 along x with a motion of 3 becomes 0 to 4; no growth is added.
		shape_aabb.merge_with(AABB(shape_aabb.position + p_motion, shape_aabb.size));
		_place_shape(i, shape_aabb);
	}
}

void CollisionObjectSW::_update_shapes_swept_to(const Transform &p_to) {
	if (!space || entering) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		const Shape &s = shapes[i];
		AABB shape_aabb = (transform * s.xform).xform(s.shape->get_aabb());
		shape_aabb.merge_with((p_to * s.xform).xform(s.shape->get_aabb()));
		_place_shape(i, shape_aabb);
	}
}

void CollisionObjectSW::_set_static(bool p_static) {
	if (_static == p_static) {
		return;
	}
	// Kept even without a space: _place_shape applies it when it creates the elements.
	_static = p_static;
	if (!space) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].bpid > 0) {
			space->get_broadphase()->set_static(shapes[i].bpid, _static);
		}
	}
}

void CollisionObjectSW::_unregister_shapes() {
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].bpid > 0) {
			space->get_broadphase()->remove(shapes[i].bpid);
			shapes[i].bpid = 0;
		}
	}
}

void CollisionObjectSW::_set_space(SpaceSW *p_space) {
	if (space) {
		// The waiting list belongs to the old space, so the entry must leave it before space is
		// replaced. Clearing entering keeps the rule that a waiting object has a space, which
		// place_pending_shapes relies on.
		if (pending_placement.in_list()) {
			space->object_remove_from_pending_placement(&pending_placement);
		}
		entering = false;
		space->remove_object(&space_entry);
		_unregister_shapes();
	}
	space = p_space;
	if (space) {
		space->add_object(&space_entry);
		entering = true;
		space->object_add_to_pending_placement(&pending_placement);
	}
}

void CollisionObjectSW::place_pending_shapes() {
	if (!entering) {
		return;
	}
	// Cleared first, since _update_shapes does nothing while it is set.
	entering = false;
	space->object_remove_from_pending_placement(&pending_placement);
	_update_shapes();
	_entered_space();
}
