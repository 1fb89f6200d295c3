#include "servers/physics_2d/collision_object_2d_sw.h"

#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

// A shape's world box is grown by this share of its width plus height, so a
// shape moving a little stays within the box it has and its element keeps
// its cells and pairs.
static const real_t COLLISION_OBJECT_2D_AABB_GROWTH = 0.025;

void CollisionObject2DSW::_remove_element(int p_index) {
	Shape &s = shapes.ptrw()[p_index];
	if (s.bpid != 0) {
		space->get_broadphase()->remove(s.bpid);
		s.bpid = 0;
	}
}

// A shape's geometry changed (its owner was told by the shape).
void CollisionObject2DSW::_shape_changed() {
	_changing([&]() {
		_update_shapes();
		_shapes_changed();
	});
}

void CollisionObject2DSW::add_shape(Shape2DSW *p_shape, const Transform2D &p_transform) {
	_changing([&]() {
		Shape s;
		s.shape = p_shape;
		s.xform = p_transform;
		s.xform_inv = p_transform.affine_inverse();
		shapes.push_back(s);
		p_shape->add_owner(this);
		_update_changed_shape(shapes.size() - 1);
		_shapes_changed();
	});
}

void CollisionObject2DSW::set_shape(int p_index, Shape2DSW *p_shape) {
	FAIL_INDEX(p_index, shapes.size());
	_change(shapes[p_index].shape, p_shape, [&]() {
		shapes[p_index].shape->remove_owner(this);
		shapes.ptrw()[p_index].shape = p_shape;
		p_shape->add_owner(this);
		_update_changed_shape(p_index);
		_shapes_changed();
	});
}

void CollisionObject2DSW::set_shape_transform(int p_index, const Transform2D &p_transform) {
	FAIL_INDEX(p_index, shapes.size());
	_change(shapes[p_index].xform, p_transform, [&]() {
		shapes.ptrw()[p_index].xform = p_transform;
		shapes.ptrw()[p_index].xform_inv = p_transform.affine_inverse();
		_update_changed_shape(p_index);
		_shapes_changed();
	});
}

void CollisionObject2DSW::set_shape_metadata(int p_index, const Variant &p_metadata) {
	FAIL_INDEX(p_index, shapes.size());
	shapes.ptrw()[p_index].metadata = p_metadata;
}

void CollisionObject2DSW::set_shape_as_disabled(int p_idx, bool p_disabled) {
	FAIL_INDEX(p_idx, shapes.size());
	_change(shapes[p_idx].disabled, p_disabled, [&]() {
		Shape &s = shapes.ptrw()[p_idx];
		s.disabled = p_disabled;
		if (!space) {
			return;
		}
		if (p_disabled && s.bpid != 0) {
			_remove_element(p_idx);
			_update_shapes();
		} else if (!p_disabled && s.bpid == 0 && p_idx < unplaced_from) {
			_update_shapes();
		}
	});
}

void CollisionObject2DSW::remove_shape(int p_index) {
	FAIL_INDEX(p_index, shapes.size());
	_changing([&]() { _remove_shape(p_index); });
}

void CollisionObject2DSW::_remove_shape(int p_index) {
	// The later shapes' indices, and so their elements' subindices, change:
	// their elements go (those past unplaced_from have none already) and
	// come back when the space next reads. The earlier shapes keep theirs,
	// so taking the last shape off places nothing, where placing every shape
	// made freeing a body shape by shape quadratic.
	if (space) {
		const int end = MIN(unplaced_from, shapes.size());
		for (int i = p_index; i < end; i++) {
			_remove_element(i);
		}
	}
	shapes[p_index].shape->remove_owner(this);
	shapes.remove(p_index);
	if (space && !boxes_at_transform) {
		// Swept or out of date: all go back to the transform at once, as a
		// change to any one shape does, so the later removals wait.
		_update_shapes();
	} else if (space && p_index < shapes.size()) {
		unplaced_from = MIN(unplaced_from, p_index);
		if (!pending_placement.in_list()) {
			space->object_add_to_pending_placement(&pending_placement);
		}
	}
	_shapes_changed();
}

void CollisionObject2DSW::place_pending_shapes() {
	if (!space || unplaced_from == PLACED_ALL) {
		_placed_all();
		return;
	}
	if (boxes_at_transform) {
		for (int i = unplaced_from; i < shapes.size(); i++) {
			_update_shape(i);
		}
		_placed_all();
		_end_entry();
	} else {
		_update_shapes();
	}
}

void CollisionObject2DSW::_placed_all() {
	unplaced_from = PLACED_ALL;
	if (pending_placement.in_list() && space) {
		space->object_remove_from_pending_placement(&pending_placement);
	}
}

void CollisionObject2DSW::remove_shape(Shape2DSW *p_shape) {
	for (int i = 0; i < shapes.size();) {
		if (shapes[i].shape == p_shape) {
			remove_shape(i);
		} else {
			i++;
		}
	}
}

Shape2DSW *CollisionObject2DSW::get_shape(int p_index) const {
	FAIL_INDEX_V(p_index, shapes.size(), nullptr);
	return shapes[p_index].shape;
}

Transform2D CollisionObject2DSW::get_shape_transform(int p_index) const {
	FAIL_INDEX_V(p_index, shapes.size(), Transform2D());
	return shapes[p_index].xform;
}

Transform2D CollisionObject2DSW::get_shape_inv_transform(int p_index) const {
	FAIL_INDEX_V(p_index, shapes.size(), Transform2D());
	return shapes[p_index].xform_inv;
}

Rect2 CollisionObject2DSW::get_shape_aabb(int p_index) const {
	FAIL_INDEX_V(p_index, shapes.size(), Rect2());
	return shapes[p_index].aabb_cache;
}

Variant CollisionObject2DSW::get_shape_metadata(int p_index) const {
	FAIL_INDEX_V(p_index, shapes.size(), Variant());
	return shapes[p_index].metadata;
}

bool CollisionObject2DSW::is_shape_disabled(int p_index) const {
	FAIL_INDEX_V(p_index, shapes.size(), true);
	return shapes[p_index].disabled;
}

bool CollisionObject2DSW::is_shape_set_as_disabled(int p_idx) const {
	FAIL_INDEX_V(p_idx, shapes.size(), true);
	return shapes[p_idx].disabled;
}

void CollisionObject2DSW::set_shape_as_one_way_collision(int p_idx, bool p_one_way, float p_margin) {
	FAIL_INDEX(p_idx, shapes.size());
	// What the shape holds changes with either.
	_change_field(shapes.ptrw()[p_idx].one_way_collision, p_one_way);
	_change_field(shapes.ptrw()[p_idx].one_way_collision_margin, p_margin);
}

bool CollisionObject2DSW::is_shape_set_as_one_way_collision(int p_idx) const {
	FAIL_INDEX_V(p_idx, shapes.size(), false);
	return shapes[p_idx].one_way_collision;
}

float CollisionObject2DSW::get_shape_one_way_collision_margin(int p_idx) const {
	FAIL_INDEX_V(p_idx, shapes.size(), 0);
	return shapes[p_idx].one_way_collision_margin;
}

BroadPhase2DSW::ID CollisionObject2DSW::get_shape_bpid(int p_index) const {
	FAIL_INDEX_V(p_index, shapes.size(), 0);
	return shapes[p_index].bpid;
}

void CollisionObject2DSW::_set_static(bool p_static) {
	if (_static == p_static) {
		return;
	}
	_static = p_static;
	if (!space) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].bpid != 0) {
			space->get_broadphase()->set_static(shapes[i].bpid, _static);
		}
	}
}

void CollisionObject2DSW::_unregister_shapes() {
	if (!space) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		_remove_element(i);
	}
	_placed_all();
	entering = false;
	// The next update makes every element afresh.
	boxes_at_transform = false;
}

void CollisionObject2DSW::_place_shape(int p_index, const Rect2 &p_box) {
	BroadPhase2DSW *bp = space->get_broadphase();
	Shape &s = shapes.ptrw()[p_index];
	if (s.bpid == 0) {
		s.bpid = bp->create(this, p_index);
		bp->set_static(s.bpid, _static);
	}
	s.aabb_cache = p_box;
	bp->move(s.bpid, p_box);
}

void CollisionObject2DSW::_update_shape(int p_index) {
	const Shape &s = shapes[p_index];
	if (s.disabled) {
		return;
	}
	const Rect2 box = (transform * s.xform).xform(s.shape->get_aabb());
	_place_shape(p_index, box.grow((box.size.x + box.size.y) * COLLISION_OBJECT_2D_AABB_GROWTH));
}

void CollisionObject2DSW::_update_changed_shape(int p_index) {
	if (!space) {
		return;
	}
	if (boxes_at_transform && p_index >= unplaced_from) {
		return; // Placed with the others waiting: none of them has an element.
	}
	if (boxes_at_transform) {
		_update_shape(p_index);
	} else {
		_update_shapes();
	}
}

void CollisionObject2DSW::_update_shapes() {
	if (!space) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		_update_shape(i);
	}
	_placed_all();
	boxes_at_transform = true;
	_end_entry();
}

void CollisionObject2DSW::_update_shapes_with_motion(const Vector2 &p_motion) {
	if (!space) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		const Shape &s = shapes[i];
		if (s.disabled) {
			continue;
		}
		// Swept, not grown: the box covers exactly the motion.
		const Rect2 box = (transform * s.xform).xform(s.shape->get_aabb());
		_place_shape(i, box.merge(Rect2(box.position + p_motion, box.size)));
	}
	_placed_all();
	boxes_at_transform = false;
	_end_entry();
}

void CollisionObject2DSW::_set_space(Space2DSW *p_space) {
	if (space) {
		space->remove_object(this);
		_unregister_shapes();
	}
	space = p_space;
	if (space) {
		space->add_object(this);
		// Every shape waits for the space's next read, or for the transform
		// or shapes to be set first: a game places what it has just added
		// (add_child, then the position), and entering at the transform it
		// had paired every new object with all the others still there.
		boxes_at_transform = true;
		unplaced_from = 0;
		entering = true;
		space->object_add_to_pending_placement(&pending_placement);
	}
}

void CollisionObject2DSW::_end_entry() {
	if (entering && space) {
		entering = false;
		_entered_space();
	}
}
