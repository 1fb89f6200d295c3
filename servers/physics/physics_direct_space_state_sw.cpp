/*
 * Answers spatial queries on one space: what a point, ray or shape meets, how far a shape can
 * move, and where it touches. The queries over the space first place pending shapes, then let the
 * broad phase gather candidates into buffers owned by the space, filter them by layer, type and
 * exclusion, and run the exact test on what is left. Those buffers are shared, so one query must
 * finish with them before another starts. The closest-point query skips the broad phase and walks
 * the shapes of one given object.
 */
#include "servers/physics/physics_direct_space_state_sw.h"

#include "core/object_db.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/broad_phase_sw.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/collision_object_sw.h"
#include "servers/physics/finite_sw.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/space_sw.h"

#include <functional>

// Whether a query with these filters looks at p_object at all.
static bool _can_collide_with(const CollisionObjectSW *p_object, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	// One shared bit between the object's layer and the query's mask is enough; the object's own
	// mask plays no part.
	if (!(p_object->get_collision_layer() & p_collision_mask)) {
		return false;
	}
	if (p_object->get_type() == CollisionObjectSW::TYPE_AREA && !p_collide_with_areas) {
		return false;
	}
	if (p_object->get_type() == CollisionObjectSW::TYPE_BODY && !p_collide_with_bodies) {
		return false;
	}
	return true;
}

// Calls p_visit with every (object, shape) the cull returned, in its order.
static void _visit(SpaceSW *p_space, int p_amount, const std::function<void(CollisionObjectSW *, int)> &p_visit) {
	// The visitor cannot stop the walk, so one that has enough results has to turn the remaining
	// pairs away itself. It must not start another query, which would overwrite the buffers being
	// read here.
	for (int i = 0; i < p_amount; i++) {
		p_visit(p_space->intersection_query_results[i], p_space->intersection_query_subindex_results[i]);
	}
}

int PhysicsDirectSpaceStateSW::intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	FAIL_IF_V(space->is_locked(), 0);
	if (p_result_max <= 0) {
		return 0;
	}
	// A place that is no number would meet no box, or every box: refused,
	// as Bullet refuses it.
	FAIL_IF_V(!is_finite_sw(p_point), 0);
	int count = 0;
	// Objects that entered the space since its last read go into the broad
	// phase first, where they have been put: every query does the same.
	space->place_pending_shapes();
	const int amount = space->get_broadphase()->cull_point(p_point, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);
	_visit(
			space, amount,
			[&](CollisionObjectSW *p_object, int p_shape) {
				// The count is tested first, so once r_results is full no later candidate can
				// write past its end. An object with several shapes around the point takes one
				// entry for each of them.
				if (count >= p_result_max || !_can_collide_with(p_object, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(p_object->get_self())) {
					return;
				}
				// The point is taken into the shape's own space, where the shape test works, by
				// undoing the shape's place in the object and the object's place in the world
				// together.
				const Transform inv_xform = (p_object->get_transform() * p_object->get_shape_transform(p_shape)).affine_inverse();
				if (!p_object->get_shape(p_shape)->intersect_point(inv_xform.xform(p_point))) {
					return;
				}
				ShapeResult &r = r_results[count++];
				r.rid = p_object->get_self();
				r.collider_id = p_object->get_instance_id();
				// An id of zero means there is no object to look up, and the caller gets a null
				// collider with a valid rid.
				r.collider = r.collider_id ? ObjectDB::get_instance(r.collider_id) : nullptr;
				r.shape = p_shape;
			});
	return count;
}

bool PhysicsDirectSpaceStateSW::intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_ray) {
	FAIL_IF_V(space->is_locked(), false);
	FAIL_IF_V(!is_finite_sw(p_from) || !is_finite_sw(p_to), false);
	const Vector3 direction = (p_to - p_from).normalized();

	bool collided = false;
	real_t min_d = 1e10;
	Vector3 res_point, res_normal;
	int res_shape = 0;
	const CollisionObjectSW *res_obj = nullptr;

	space->place_pending_shapes();
	const int amount = space->get_broadphase()->cull_segment(p_from, p_to, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);
	_visit(
			space, amount,
			[&](CollisionObjectSW *p_object, int p_shape) {
				if (!_can_collide_with(p_object, p_collision_mask, p_collide_with_bodies, p_collide_with_areas)) {
					return;
				}
				if (p_pick_ray && !p_object->is_ray_pickable()) {
					return;
				}
				if (p_exclude.has(p_object->get_self())) {
					return;
				}
				// The inverse of object times shape is the shape's inverse times the object's, in
				// that order; swapping them would break every shape that is offset or turned
				// within its object.
				const Transform inv_xform = p_object->get_shape_inv_transform(p_shape) * p_object->get_inv_transform();
				const Vector3 local_from = inv_xform.xform(p_from);
				const Vector3 local_to = inv_xform.xform(p_to);
				Vector3 shape_point, shape_normal;
				if (!p_object->get_shape(p_shape)->intersect_segment(local_from, local_to, shape_point, shape_normal)) {
					return;
				}
				const Transform xform = p_object->get_transform() * p_object->get_shape_transform(p_shape);
				shape_point = xform.xform(shape_point);
				// This is a position along the ray, not a distance from its start. A ray from x =
				// 5 towards +X that hits at 7 and 9 gives 7 and 9, not 2 and 4, but the nearer hit
				// still has the smaller value. On a tie the first hit stays.
				const real_t ld = direction.dot(shape_point);
				if (ld < min_d) {
					min_d = ld;
					res_point = shape_point;
					// Multiplying by the transpose of the inverse keeps the normal square to the
					// surface under uneven scale. With X doubled, a local normal along (1, 1, 0)
					// becomes one along (0.5, 1, 0), where the plain transform would give (2, 1,
					// 0).
					res_normal = inv_xform.basis.xform_inv(shape_normal).normalized();
					res_shape = p_shape;
					res_obj = p_object;
					collided = true;
				}
			});

	if (!collided) {
		return false;
	}
	r_result.collider_id = res_obj->get_instance_id();
	r_result.collider = r_result.collider_id ? ObjectDB::get_instance(r_result.collider_id) : nullptr;
	r_result.normal = res_normal;
	r_result.position = res_point;
	r_result.rid = res_obj->get_self();
	r_result.shape = res_shape;
	return true;
}

// Looks the RID up as an area first and then as a body, and refuses an object that is in another
// space. The result is in world coordinates.
Vector3 PhysicsDirectSpaceStateSW::get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const {
	const PhysicsServerSW *server = PhysicsServerSW::singleton;
	const CollisionObjectSW *obj = nullptr;
	if (server) {
		obj = server->get_area(p_object);
		if (!obj) {
			obj = server->get_body(p_object);
		}
	}
	FAIL_IF_V(!obj, Vector3());
	FAIL_IF_V(obj->get_space() != space, Vector3());
	FAIL_IF_V(!is_finite_sw(p_point), Vector3());

	real_t min_distance = 1e20;
	Vector3 min_point;
	bool shapes_found = false;
	for (int i = 0; i < obj->get_shape_count(); i++) {
		if (obj->is_shape_disabled(i)) {
			continue;
		}
		const Transform shape_xform = obj->get_transform() * obj->get_shape_transform(i);
		const Vector3 local = shape_xform.affine_inverse().xform(p_point);
		const Vector3 point = shape_xform.xform(obj->get_shape(i)->get_closest_point_to(local));
		// Measured in the world and not in the shape's space, since a scaled shape would otherwise
		// compare unfairly with its neighbours.
		const real_t dist = point.distance_to(p_point);
		if (dist < min_distance) {
			min_distance = dist;
			min_point = point;
		}
		shapes_found = true;
	}
	if (!shapes_found) {
		// With no shape, or with all of them disabled, the object's origin stands in for its
		// volume.
		return obj->get_transform().origin;
	}
	return min_point;
}

// Bisections of a cast: the safe fraction comes within 1/256 of touching.
static const int CAST_BISECTIONS = 8;

static const ShapeSW *_query_shape(const RID &p_shape) {
	const PhysicsServerSW *server = PhysicsServerSW::singleton;
	return server ? server->get_shape(p_shape) : nullptr;
}

int PhysicsDirectSpaceStateSW::intersect_shape(const RID &p_shape, const Transform &p_xform, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0) {
		return 0;
	}
	FAIL_IF_V(!is_finite_sw(p_xform) || !is_finite_sw(p_margin), 0);
	const ShapeSW *shape = _query_shape(p_shape);
	FAIL_IF_V(!shape, 0);

	const AABB aabb = p_xform.xform(shape->get_aabb());
	space->place_pending_shapes();
	const int amount = space->get_broadphase()->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	int count = 0;
	for (int i = 0; i < amount && count < p_result_max; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(col_obj->get_self())) {
			continue;
		}
		// Without a callback the solver only reports whether the shapes meet, which is all that is
		// needed here.
		if (!CollisionSolverSW::solve_static(shape, p_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), nullptr, nullptr, nullptr, p_margin, 0)) {
			continue;
		}
		// A caller may pass null to learn only the number of hits, still capped at p_result_max.
		if (r_results) {
			ShapeResult &r = r_results[count];
			r.rid = col_obj->get_self();
			r.collider_id = col_obj->get_instance_id();
			r.collider = r.collider_id ? ObjectDB::get_instance(r.collider_id) : nullptr;
			r.shape = shape_idx;
		}
		count++;
	}
	return count;
}

// Whether p_shape moved from p_xform by p_motion overlaps p_other, by the
// separating-axis test.
static bool _overlaps_after(const ShapeSW *p_shape, const Transform &p_xform, const Vector3 &p_motion, const ShapeSW *p_other, const Transform &p_other_xform) {
	// The motion is in world space and moves the origin alone, so the shape keeps its rotation and
	// scale.
	Transform moved = p_xform;
	moved.origin += p_motion;
	return CollisionSolverSW::solve_static(p_shape, moved, p_other, p_other_xform, nullptr, nullptr, nullptr, 0, 0);
}

// Finds how far p_shape can go along p_motion before it meets p_other. False means it touches
// already at the start. True with both fractions at 1 means the whole way is clear, and the points
// are then left unset; otherwise the contact begins between r_low and r_high.
bool PhysicsDirectSpaceStateSW::_cast_against(const ShapeSW *p_shape, const Transform &p_xform, const Vector3 &p_motion, const ShapeSW *p_other, const Transform &p_other_xform, const AABB &p_hint, real_t &r_low, real_t &r_high, Vector3 &r_point_A, Vector3 &r_point_B) {
	// The swept shape is itself placed by p_xform, so its motion has to be given in the shape's
	// own space. Passing the world motion would turn and scale it a second time.
	const Basis local_basis = p_xform.affine_inverse().basis;
	MotionShapeSW mshape;
	mshape.shape = p_shape;
	mshape.motion = local_basis.xform(p_motion);
	// GJK's distance rounds on large faces (a capsule over a wide box): it
	// can end at a repeated support with the shapes overlapping and call
	// them apart, and a cast would then stop inside its floor. Each place a
	// sweep reaches clear is checked with the separating-axis test, exact
	// for the primitive pairs; the shapes meet at one interval of a
	// straight motion, so the bisection still closes on where it begins. A
	// ray reaches into what it meets by design and is left to GJK.
	const bool checked = p_shape->get_type() != PhysicsServer::SHAPE_RAY;

	Vector3 point_A, point_B;
	// The distance test receives this axis by pointer and may change it, so it is set back to the
	// motion's direction before each call.
	Vector3 sep_axis = p_motion.normalized();
	r_low = 1;
	r_high = 1;
	// Clear of the whole sweep.
	if (CollisionSolverSW::solve_distance(&mshape, p_xform, p_other, p_other_xform, point_A, point_B, p_hint, &sep_axis) && !(checked && _overlaps_after(p_shape, p_xform, p_motion, p_other, p_other_xform))) {
		return true;
	}
	// Touching already at the start.
	sep_axis = p_motion.normalized();
	if (!CollisionSolverSW::solve_distance(p_shape, p_xform, p_other, p_other_xform, point_A, point_B, p_hint, &sep_axis)) {
		return false;
	}

	real_t low = 0;
	real_t hi = 1;
	// Each round halves the interval, keeping low clear and hi blocked. If contact begins at 0.3,
	// the tries are 0.5, 0.25, 0.375, 0.3125 and so on, ending with low at 76/256 (0.296875) and
	// hi at 77/256 (0.30078125).
	for (int j = 0; j < CAST_BISECTIONS; j++) {
		const real_t fraction = (low + hi) * 0.5;
		sep_axis = p_motion.normalized();
		// The sweep from the start up to fraction is tested, not just the place reached, so a thin
		// obstacle that was already passed still blocks.
		mshape.motion = local_basis.xform(p_motion * fraction);
		Vector3 lA, lB;
		if (!CollisionSolverSW::solve_distance(&mshape, p_xform, p_other, p_other_xform, lA, lB, p_hint, &sep_axis) || (checked && _overlaps_after(p_shape, p_xform, p_motion * fraction, p_other, p_other_xform))) {
			hi = fraction;
		} else {
			// The points stay those of the furthest clear place. If no try is clear, low remains 0
			// and they are the ones measured at the start.
			point_A = lA;
			point_B = lB;
			low = fraction;
		}
	}
	r_low = low;
	r_high = hi;
	r_point_A = point_A;
	r_point_B = point_B;
	return true;
}

// Gives the largest fraction of the motion that is clear of every candidate, and the fraction just
// beyond it at which the nearest one blocks. With nothing in the way both are 1.
bool PhysicsDirectSpaceStateSW::cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, float p_margin, float &r_closest_safe, float &r_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, ShapeRestInfo *r_info) {
	// A motion that is no number is no safe motion: refused, where the sweep
	// found nothing in its way and gave all of it.
	FAIL_IF_V(!is_finite_sw(p_xform) || !is_finite_sw(p_motion) || !is_finite_sw(p_margin), false);
	const ShapeSW *shape = _query_shape(p_shape);
	FAIL_IF_V(!shape, false);

	AABB aabb = p_xform.xform(shape->get_aabb());
	// The box around the start and end boxes also holds every place between them, because the
	// motion is straight.
	aabb = aabb.merge(AABB(aabb.position + p_motion, aabb.size));
	aabb = aabb.grow(p_margin);

	space->place_pending_shapes();
	const int amount = space->get_broadphase()->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	real_t best_safe = 1;
	real_t best_unsafe = 1;
	bool recorded = false;
	Vector3 recorded_A, recorded_B;

	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(col_obj->get_self())) {
			continue;
		}
		const Transform col_obj_xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);

		real_t low, hi;
		Vector3 point_A, point_B;
		// A shape that already touches something has no safe motion. The fractions are not written
		// in this case, and r_info may hold an earlier candidate, so the caller must read neither
		// after false.
		if (!_cast_against(shape, p_xform, p_motion, col_obj->get_shape(shape_idx), col_obj_xform, aabb, low, hi, point_A, point_B)) {
			return false;
		}
		// A blocked cast ends with low at 255/256 at most, so a low of 1 is never mistaken for a
		// late contact.
		if (low == 1 && hi == 1) {
			continue; // clear of this candidate
		}

		bool record = false;
		if (low < best_safe) {
			best_safe = low;
			best_unsafe = hi;
			// Candidates often share a fraction, since the fractions come in steps of 1/256; the
			// one with the smaller remaining gap is then reported. best_unsafe needs no update, as
			// an equal low always comes with an equal hi.
			record = true;
		} else if (low == best_safe && (!recorded || point_A.distance_squared_to(point_B) < recorded_A.distance_squared_to(recorded_B))) {
			record = true;
		}
		if (r_info && record) {
			recorded = true;
			recorded_A = point_A;
			recorded_B = point_B;
			r_info->collider_id = col_obj->get_instance_id();
			r_info->rid = col_obj->get_self();
			r_info->shape = shape_idx;
			r_info->point = point_B;
			// The shapes are still apart here, so A minus B points from the obstacle to the moving
			// shape. In _rest_cbk_result they overlap and the order is reversed, to the same
			// effect.
			r_info->normal = (point_A - point_B).normalized();
			if (col_obj->get_type() == CollisionObjectSW::TYPE_BODY) {
				const BodySW *body = static_cast<const BodySW *>(col_obj);
				r_info->linear_velocity = body->get_linear_velocity() + body->get_angular_velocity().cross(body->get_transform().origin - point_B);
			}
		}
	}

	r_closest_safe = best_safe;
	r_closest_unsafe = best_unsafe;
	return true;
}

bool PhysicsDirectSpaceStateSW::collide_shape(RID p_shape, const Transform &p_shape_xform, float p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0) {
		return false;
	}
	FAIL_IF_V(!is_finite_sw(p_shape_xform) || !is_finite_sw(p_margin), false);
	const ShapeSW *shape = _query_shape(p_shape);
	FAIL_IF_V(!shape, false);

	const AABB aabb = p_shape_xform.xform(shape->get_aabb()).grow(p_margin);
	space->place_pending_shapes();
	const int amount = space->get_broadphase()->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	bool collided = false;
	// Written only once the input has been accepted, so after an earlier refusal the caller's
	// count is unchanged.
	r_result_count = 0;

	// One record serves all candidates, so p_result_max limits the contacts of the whole query and
	// not those of each object.
	PhysicsServerSW::CollCbkData cbk;
	cbk.max = p_result_max;
	cbk.amount = 0;
	cbk.ptr = r_results;

	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(col_obj->get_self())) {
			continue;
		}
		if (CollisionSolverSW::solve_static(shape, p_shape_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), PhysicsServerSW::_shape_col_cbk, &cbk, nullptr, p_margin, 0)) {
			collided = true;
		}
	}

	r_result_count = cbk.amount;
	return collided;
}

// Called for contacts found by the solver; keeps the deepest one along with the object and shape
// that rest_info put in the record. Contacts shallower than the allowed depth are dropped, and of
// two equally deep ones the first stays.
void PhysicsDirectSpaceStateSW::_rest_cbk_result(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata) {
	RestCallbackData *rd = static_cast<RestCallbackData *>(p_userdata);
	// With a floor at y = 0 and the shape's lowest point at -0.1, this is (0, 0.1, 0): its length
	// is the depth, and its direction leads out of the floor.
	const Vector3 contact_rel = p_point_B - p_point_A;
	const real_t len = contact_rel.length();
	if (len < rd->min_allowed_depth) {
		return;
	}
	if (len <= rd->best_len) {
		return;
	}
	// When a pressing direction is set, only contacts whose normal opposes it count; one at a
	// right angle to it is dropped as well.
	if (rd->pressing != Vector3() && contact_rel.dot(rd->pressing) >= 0) {
		return;
	}
	rd->best_len = len;
	rd->best_contact = p_point_B;
	rd->best_normal = contact_rel / len;
	rd->best_object = rd->object;
	rd->best_shape = rd->shape;
}

bool PhysicsDirectSpaceStateSW::rest_info(RID p_shape, const Transform &p_shape_xform, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	FAIL_IF_V(!is_finite_sw(p_shape_xform) || !is_finite_sw(p_margin), false);
	const ShapeSW *shape = _query_shape(p_shape);
	FAIL_IF_V(!shape, false);

	const AABB aabb = p_shape_xform.xform(shape->get_aabb()).grow(p_margin);
	space->place_pending_shapes();
	const int amount = space->get_broadphase()->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	RestCallbackData rcd;
	rcd.min_allowed_depth = space->get_test_motion_min_contact_depth();

	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(col_obj->get_self())) {
			continue;
		}
		// Set before the solver runs, because the callback is given only points and copies the
		// owner from here.
		rcd.object = col_obj;
		rcd.shape = shape_idx;
		CollisionSolverSW::solve_static(shape, p_shape_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), _rest_cbk_result, &rcd, nullptr, p_margin, 0);
	}

	// The solver's own answer is not used: an overlap whose contacts were all turned away by the
	// callback counts as no rest.
	if (rcd.best_len == 0 || !rcd.best_object) {
		return false;
	}

	r_info->collider_id = rcd.best_object->get_instance_id();
	r_info->shape = rcd.best_shape;
	r_info->normal = rcd.best_normal;
	r_info->point = rcd.best_contact;
	r_info->rid = rcd.best_object->get_self();
	if (rcd.best_object->get_type() == CollisionObjectSW::TYPE_BODY) {
		const BodySW *body = static_cast<const BodySW *>(rcd.best_object);
		r_info->linear_velocity = body->get_linear_velocity() + body->get_angular_velocity().cross(body->get_transform().origin - rcd.best_contact);
	} else {
		r_info->linear_velocity = Vector3();
	}
	return true;
}
