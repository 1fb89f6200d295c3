/*
 * Measures how far an arm along the node's +Z axis can reach and puts the spatial children at that
 * point. measure_spring stores the free length, and place_children reads it back, so the two may
 * run in different steps. The physics step just measures; the idle step measures when the space
 * grants its state, then places.
 */
#include "scene/3d/spring_arm.h"

#include "core/class_db.h"
#include "scene/resources/world.h"
#include "servers/physics_direct_space_state.h"
#include "servers/physics_server.h"

#include <cmath>

void SpringArm::set_length(real_t p_length) {
	FAIL_IF(!std::isfinite(p_length));
	spring_length = p_length;
}

void SpringArm::set_margin(real_t p_margin) {
	FAIL_IF(!std::isfinite(p_margin));
	margin = p_margin;
}

bool SpringArm::remove_excluded_object(RID p_rid) {
	const bool was = excluded_objects.has(p_rid);
	excluded_objects.erase(p_rid);
	return was;
}

void SpringArm::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			set_physics_process_internal(true);
			set_process_internal(true);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			set_physics_process_internal(false);
			set_process_internal(false);
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			measure_spring();
		} break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			if (_space_has_state()) {
				measure_spring();
			}
			place_children();
		} break;
	}
}

bool SpringArm::_space_has_state() const {
	const Ref<World> world = get_world();
	PhysicsServer *ps = PhysicsServer::get_singleton();
	// Asks the server first, so that measure_spring requests the state object just where it is
	// granted.
	return world.is_valid() && ps && ps->space_has_direct_state(world->get_space());
}

void SpringArm::measure_spring() {
	// A negative length counts as none, and leaving here keeps zero out of the division by
	// spring_length below.
	if (spring_length <= 0) {
		// No arm: the children sit at the origin.
		current_spring_length = 0;
		return;
	}
	if (!_space_has_state()) {
		// Without a space the last length holds.
		return;
	}
	Ref<World> world = get_world();
	PhysicsDirectSpaceState *state = Object::cast_to<PhysicsDirectSpaceState>(world->get_direct_space_state());
	if (!state) {
		return;
	}
	const Transform gt = get_global_transform();
	const Vector3 motion = gt.basis.xform(Vector3(0, 0, 1)) * spring_length;
	real_t fraction = 1;
	if (shape.is_valid()) {
		real_t unsafe_fraction = 1;
		PhysicsDirectSpaceState::ShapeResult inside;
		// One result is enough, as any overlap at the start decides the outcome.
		if (state->intersect_shape(shape->get_rid(), gt, 0, &inside, 1, excluded_objects, mask, true, false) > 0) {
			fraction = 0; // Already in the obstacle: no way out along the arm.
		} else {
			// The sweep starts from a clear place and writes the part of the motion that is free
			// into fraction. The margin plays no part here, only in the ray below.
			state->cast_motion(shape->get_rid(), gt, motion, 0, fraction, unsafe_fraction, excluded_objects, mask, true, false);
		}
	} else {
		PhysicsDirectSpaceState::RayResult hit;
		if (state->intersect_ray(gt.origin, gt.origin + motion, hit, excluded_objects, mask, true, false, false)) {
			// With length 4, margin 0.01 and a hit 3 units away, the fraction is 2.99 / 4 =
			// 0.7475, which gives a length of 2.99 below.
			fraction = (gt.origin.distance_to(hit.position) - margin) / spring_length;
		}
	}
	// Without a hit the fraction is still 1 and the arm keeps its full length.
	current_spring_length = spring_length * fraction;
}

void SpringArm::place_children() {
	const Transform gt = get_global_transform();
	const Vector3 direction = gt.basis.xform(Vector3(0, 0, 1));
	// A child's notice of its new place may run a script that frees a
	// child (passed over: it has left) or the arm (the walk ends).
	const CallOutScope scope(this);
	// Worked out once before the loop, so all children get the same point even if a callback moves
	// the arm meanwhile.
	const Vector3 position = gt.origin + direction * current_spring_length;
	const Vector<Node *> children = get_children_now();
	// The freed check comes before each pass touches a member or a child.
	for (int i = children.size() - 1; i >= 0 && !scope.freed(); i--) {
		Spatial *child = Object::cast_to<Spatial>(children[i]);
		if (!child || child->get_parent() != this) {
			continue;
		}
		Transform t = child->get_global_transform();
		// Only the origin is replaced, so the child keeps its own global rotation and scale.
		t.origin = position;
		child->set_global_transform(t);
	}
}

void SpringArm::_bind_methods() {
	ClassDB::bind_method("get_hit_length", &SpringArm::get_hit_length);
	ClassDB::bind_method("set_length", &SpringArm::set_length);
	ClassDB::bind_method("get_length", &SpringArm::get_length);
	ClassDB::bind_method("set_shape", &SpringArm::set_shape);
	ClassDB::bind_method("get_shape", &SpringArm::get_shape);
	ClassDB::bind_method("add_excluded_object", &SpringArm::add_excluded_object);
	ClassDB::bind_method("remove_excluded_object", &SpringArm::remove_excluded_object);
	ClassDB::bind_method("clear_excluded_objects", &SpringArm::clear_excluded_objects);
	ClassDB::bind_method("set_collision_mask", &SpringArm::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &SpringArm::get_collision_mask);
	ClassDB::bind_method("set_margin", &SpringArm::set_margin);
	ClassDB::bind_method("get_margin", &SpringArm::get_margin);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape"), "set_shape", "get_shape");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spring_length"), "set_length", "get_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "margin"), "set_margin", "get_margin");
}
