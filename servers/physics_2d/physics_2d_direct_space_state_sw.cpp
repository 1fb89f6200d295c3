/*
 * Answers ray, point, shape, motion, contact and rest queries against the shapes of one space.
 * Each query takes its candidates from the broad phase into the space's result buffers, drops
 * those that the mask, the body and area switches or the exclusion set rule out, and runs an exact
 * test on the rest. Shape queries first turn the handle into a shape through the server, refuse
 * non-finite input, and get their candidates from one shared culling step. The object and shape
 * index of a candidate stand at the same position in two parallel buffers, so both must be read
 * before another query refills them.
 */
#include "servers/physics_2d/physics_2d_direct_space_state_sw.h"

#include "core/error_macros.h"
#include "core/math/finite.h"
#include "core/object_db.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

// Id 0 stands for no object and skips the lookup, so a result can carry a null collider beside a
// valid RID.
static Object *_collider_of(ObjectID p_id) {
	return p_id ? ObjectDB::get_instance(p_id) : nullptr;
}

// A shape query placed, moved or grown by what is no finite number has no
// answer: NaN compares false, so the tests found nothing and a cast called
// the whole motion safe.
static bool _query_finite(const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin) {
	return is_finite(p_xform) && is_finite(p_motion) && is_finite(p_margin);
}

// Tests the object's layer against the query's mask only; the object's own mask plays no part.
// Layer 4 with mask 6 shares bit 4 and passes, while layer 4 with mask 3 shares none and is
// dropped.
bool Physics2DDirectSpaceStateSW::_can_collide_with(const CollisionObject2DSW *p_object, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (!(p_object->get_collision_layer() & p_collision_mask)) {
		return false;
	}
	if (p_object->get_type() == CollisionObject2DSW::TYPE_AREA && !p_collide_with_areas) {
		return false;
	}
	if (p_object->get_type() == CollisionObject2DSW::TYPE_BODY && !p_collide_with_bodies) {
		return false;
	}
	return true;
}

// Finds the hit nearest to the start by testing each candidate in its own shape space and
// comparing the hits in world space. The result is written only on a hit; otherwise the caller's
// struct stays as it was.
bool Physics2DDirectSpaceStateSW::intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	FAIL_IF_V(space->is_locked(), false);

	const Vector2 normal = (p_to - p_from).normalized();
	// Shapes still waiting to be placed would be missed by the cull, so they go into the broad
	// phase first.
	space->place_pending_shapes();
	const int amount = space->get_broadphase()->cull_segment(p_from, p_to, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	bool collided = false;
	Vector2 res_point, res_normal;
	int res_shape = 0;
	const CollisionObject2DSW *res_obj = nullptr;
	real_t min_d = 1e10;

	for (int i = 0; i < amount; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(col_obj->get_self())) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		// World to object to shape: the inverses multiply in the reverse order of the forward
		// transform built after a hit.
		const Transform2D inv_xform = col_obj->get_shape_inv_transform(shape_idx) * col_obj->get_inv_transform();
		const Vector2 local_from = inv_xform.xform(p_from);
		const Vector2 local_to = inv_xform.xform(p_to);
		const Shape2DSW *shape = col_obj->get_shape(shape_idx);

		Vector2 shape_point, shape_normal;
		if (!shape->intersect_segment(local_from, local_to, shape_point, shape_normal)) {
			continue;
		}
		const Transform2D xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
		shape_point = xform.xform(shape_point);
		// The hit's position along the ray direction. The start is not subtracted, as it would
		// shift every hit by the same amount. For a ray from (10, 0) towards +x, hits at x = 17
		// and x = 13 give 17 and 13, and the second wins. Equal distances keep the first one
		// found.
		const real_t ld = normal.dot(shape_point);
		if (ld < min_d) {
			min_d = ld;
			res_point = shape_point;
			// Multiplying by the transpose of the inverse keeps the normal perpendicular to the
			// surface under uneven scaling, which the forward transform would not. The scaling can
			// change its length, hence the normalizing.
			res_normal = inv_xform.basis_xform_inv(shape_normal).normalized();
			res_shape = shape_idx;
			res_obj = col_obj;
			collided = true;
		}
	}
	if (!collided) {
		return false;
	}
	r_result.collider_id = res_obj->get_instance_id();
	r_result.collider = _collider_of(r_result.collider_id);
	r_result.normal = res_normal;
	r_result.metadata = res_obj->get_shape_metadata(res_shape);
	r_result.position = res_point;
	r_result.rid = res_obj->get_self();
	r_result.shape = res_shape;
	return true;
}

// Shared body of the two point queries. Returns how many results were written, one per shape, so
// an object with several shapes under the point appears several times.
int Physics2DDirectSpaceStateSW::_intersect_point_impl(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point, bool p_filter_by_canvas, ObjectID p_canvas_instance_id) {
	if (p_result_max <= 0) {
		return 0;
	}
	// The broad phase is asked with a box, so the point becomes a tiny one centred on it. It only
	// picks candidates; contains_point decides with the exact point.
	const Rect2 aabb(p_point - Vector2(0.00001, 0.00001), Vector2(0.00002, 0.00002));
	space->place_pending_shapes();
	const int amount = space->get_broadphase()->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	int cc = 0;
	for (int i = 0; i < amount; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(col_obj->get_self())) {
			continue;
		}
		if (p_pick_point && !col_obj->is_pickable()) {
			continue;
		}
		if (p_filter_by_canvas && col_obj->get_canvas_instance_id() != p_canvas_instance_id) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		const Shape2DSW *shape = col_obj->get_shape(shape_idx);
		// The full transform is inverted with affine_inverse, which also undoes scaling; a plain
		// transpose-based inverse would hold for rotation and translation only.
		const Vector2 local_point = (col_obj->get_transform() * col_obj->get_shape_transform(shape_idx)).affine_inverse().xform(p_point);
		if (!shape->contains_point(local_point)) {
			continue;
		}
		if (cc >= p_result_max) {
			continue;
		}
		r_results[cc].collider_id = col_obj->get_instance_id();
		r_results[cc].collider = _collider_of(r_results[cc].collider_id);
		r_results[cc].rid = col_obj->get_self();
		r_results[cc].shape = shape_idx;
		r_results[cc].metadata = col_obj->get_shape_metadata(shape_idx);
		cc++;
	}
	return cc;
}

// With the canvas filter off, the canvas id passed here is not looked at.
int Physics2DDirectSpaceStateSW::intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) {
	return _intersect_point_impl(p_point, r_results, p_result_max, p_exclude, p_collision_mask, p_collide_with_bodies, p_collide_with_areas, p_pick_point, false, 0);
}

int Physics2DDirectSpaceStateSW::intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) {
	return _intersect_point_impl(p_point, r_results, p_result_max, p_exclude, p_collision_mask, p_collide_with_bodies, p_collide_with_areas, p_pick_point, true, p_canvas_instance_id);
}

// Fills the shared buffers and returns the number of candidates. A local box that lands at (0, 0)
// with size (2, 2), moved by (5, 0), merges to size (7, 2); a margin of 1 then makes it start at
// (-1, -1) with size (9, 4).
int Physics2DDirectSpaceStateSW::_cull_shape(const Rect2 &p_local_aabb, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, bool p_with_motion) {
	Rect2 aabb = p_xform.xform(p_local_aabb);
	if (p_with_motion) {
		aabb = aabb.merge(Rect2(aabb.position + p_motion, aabb.size));
	}
	aabb = aabb.grow(p_margin);
	space->place_pending_shapes();
	return space->get_broadphase()->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);
}

// Needs no contact points, so the solver gets no callback and its yes or no alone decides. Stops
// as soon as the caller's array is full; which overlaps are kept then follows the broad phase's
// order.
int Physics2DDirectSpaceStateSW::intersect_shape(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0) {
		return 0;
	}
	const Shape2DSW *shape = server->get_shape(p_shape);
	FAIL_IF_V(!shape, 0);
	FAIL_IF_V(!_query_finite(p_xform, p_motion, p_margin), 0);
	const int amount = _cull_shape(shape->get_aabb(), p_xform, p_motion, p_margin, false);

	int cc = 0;
	for (int i = 0; i < amount && cc < p_result_max; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(col_obj->get_self())) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (!CollisionSolver2DSW::solve(shape, p_xform, p_motion, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), nullptr, nullptr, nullptr, p_margin)) {
			continue;
		}
		r_results[cc].collider_id = col_obj->get_instance_id();
		r_results[cc].collider = _collider_of(r_results[cc].collider_id);
		r_results[cc].rid = col_obj->get_self();
		r_results[cc].shape = shape_idx;
		r_results[cc].metadata = col_obj->get_shape_metadata(shape_idx);
		cc++;
	}
	return cc;
}

// Finds how far the shape can go, as fractions of the motion: up to the safe one it touches
// nothing, at the unsafe one it touches something. Both are 1 when nothing is in the way. False
// means there is no answer: an unknown shape, non-finite input or a contact at the start.
bool Physics2DDirectSpaceStateSW::cast_motion(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, real_t &r_closest_safe, real_t &r_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	const Shape2DSW *shape = server->get_shape(p_shape);
	FAIL_IF_V(!shape, false);
	FAIL_IF_V(!_query_finite(p_xform, p_motion, p_margin), false);
	const int amount = _cull_shape(shape->get_aabb(), p_xform, p_motion, p_margin, true);

	real_t best_safe = 1;
	real_t best_unsafe = 1;
	for (int i = 0; i < amount; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(col_obj->get_self())) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		const Shape2DSW *other = col_obj->get_shape(shape_idx);
		const Transform2D other_xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
		// One test over the whole motion comes first, so that shapes never reached cost no
		// bisection.
		if (!CollisionSolver2DSW::solve(shape, p_xform, p_motion, other, other_xform, Vector2(), nullptr, nullptr, nullptr, p_margin)) {
			continue;
		}
		// Already touching where it starts: it cannot move at all.
		if (CollisionSolver2DSW::solve(shape, p_xform, Vector2(), other, other_xform, Vector2(), nullptr, nullptr, nullptr, p_margin)) {
			// Leaves before either fraction is written, so the caller must check the return value
			// before reading them.
			return false;
		}
		// Bisection keeps low free and hi touching. With first contact at 0.3 of the motion, the
		// probes 0.5, 0.25, 0.375, 0.3125 and so on end at low = 0.296875 and hi = 0.30078125.
		real_t low = 0;
		real_t hi = 1;
		const Vector2 mnormal = p_motion.normalized();
		for (int j = 0; j < CAST_MOTION_PROBES; j++) {
			const real_t ofs = (low + hi) * 0.5;
			Vector2 sep = mnormal; // The hint, afresh for every probe.
			if (CollisionSolver2DSW::solve(shape, p_xform, p_motion * ofs, other, other_xform, Vector2(), nullptr, nullptr, &sep, p_margin)) {
				hi = ofs;
			} else {
				low = ofs;
			}
		}
		// Both fractions come from the same obstacle, the one that stops the shape earliest, so
		// they stay a matching bracket.
		if (low < best_safe) {
			best_safe = low;
			best_unsafe = hi;
		}
	}
	r_closest_safe = best_safe;
	r_closest_unsafe = best_unsafe;
	return true;
}

// Collects contact points as pairs, so r_results needs room for twice p_result_max vectors. The
// pairs of all candidates go into the one array.
bool Physics2DDirectSpaceStateSW::collide_shape(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0) {
		return false;
	}
	const Shape2DSW *shape = server->get_shape(p_shape);
	FAIL_IF_V(!shape, 0);
	FAIL_IF_V(!_query_finite(p_shape_xform, p_motion, p_margin), false);
	const int amount = _cull_shape(shape->get_aabb(), p_shape_xform, p_motion, p_margin, true);

	r_result_count = 0;
	bool collided = false;
	// One record serves every candidate: its count runs on from one to the next, and once full,
	// deeper pairs of later candidates can replace shallower ones of earlier ones.
	Physics2DServerSW::CollCbkData cbk;
	cbk.max = p_result_max;
	cbk.ptr = r_results;
	for (int i = 0; i < amount; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(col_obj->get_self())) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		// A zero direction switches off the callback's one-way filter, so one-way shapes report
		// contacts from every side here.
		cbk.valid_dir = Vector2();
		cbk.valid_depth = 0;
		if (CollisionSolver2DSW::solve(shape, p_shape_xform, p_motion, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), Physics2DServerSW::_shape_col_cbk, &cbk, nullptr, p_margin)) {
			// The count never falls, so a later candidate cannot turn a true back into false.
			collided = cbk.amount > 0;
		}
	}
	r_result_count = cbk.amount;
	return collided;
}

// Contact callback that keeps only the deepest contact seen so far, across all solver calls that
// share the record. The caller sets object, shape and local_shape before each call, since the
// callback copies them along with a new best.
void Physics2DDirectSpaceStateSW::_rest_cbk_result(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata) {
	RestCallbackData2D *rd = static_cast<RestCallbackData2D *>(p_userdata);
	// For a one-way shape, contacts deeper than valid_depth or pointing too far off valid_dir do
	// not count. Squared lengths are compared to spare a root.
	if (rd->valid_dir != Vector2()) {
		if (p_point_A.distance_squared_to(p_point_B) > rd->valid_depth * rd->valid_depth) {
			return;
		}
		if (rd->valid_dir.dot((p_point_A - p_point_B).normalized()) < REST_VALID_DIR_DOT) {
			return;
		}
	}
	const Vector2 contact_rel = p_point_B - p_point_A;
	const real_t len = contact_rel.length();
	// The strict order keeps the first of two equally deep contacts. As best_len starts at 0, a
	// contact of zero length is also turned away here, which keeps the division below from
	// dividing by zero.
	if (len < rd->min_allowed_depth || len <= rd->best_len) {
		return;
	}
	rd->best_len = len;
	rd->best_contact = p_point_B;
	// The unit normal points from A to B: A at (0, 0) and B at (0, 3) give length 3 and normal (0,
	// 1).
	rd->best_normal = contact_rel / len;
	rd->best_object = rd->object;
	rd->best_shape = rd->shape;
	rd->best_local_shape = rd->local_shape;
}

// Reports the single deepest contact over all candidates. The solver's return value is not used:
// whether something was found shows in the record, which the callback fills. The info is written
// only when true is returned.
bool Physics2DDirectSpaceStateSW::rest_info(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	const Shape2DSW *shape = server->get_shape(p_shape);
	FAIL_IF_V(!shape, 0);
	FAIL_IF_V(!_query_finite(p_shape_xform, p_motion, p_margin), false);
	const int amount = _cull_shape(shape->get_aabb(), p_shape_xform, p_motion, p_margin, true);

	RestCallbackData2D rcd;
	// Contacts shallower than the space's motion test threshold are ignored, so a shape that
	// barely touches can have no rest contact.
	rcd.min_allowed_depth = space->get_test_motion_min_contact_depth();
	for (int i = 0; i < amount; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas) || p_exclude.has(col_obj->get_self())) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		rcd.valid_dir = Vector2();
		rcd.valid_depth = 0;
		rcd.object = col_obj;
		rcd.shape = shape_idx;
		rcd.local_shape = 0;
		CollisionSolver2DSW::solve(shape, p_shape_xform, p_motion, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), _rest_cbk_result, &rcd, nullptr, p_margin);
	}
	if (rcd.best_len == 0 || !rcd.best_object) {
		return false;
	}
	r_info->collider_id = rcd.best_object->get_instance_id();
	r_info->shape = rcd.best_shape;
	r_info->normal = rcd.best_normal;
	r_info->point = rcd.best_contact;
	r_info->rid = rcd.best_object->get_self();
	r_info->metadata = rcd.best_object->get_shape_metadata(rcd.best_shape);
	if (rcd.best_object->get_type() == CollisionObject2DSW::TYPE_BODY) {
		const Body2DSW *body = static_cast<const Body2DSW *>(rcd.best_object);
		// The velocity of the body at the contact point is its linear velocity plus its spin
		// around the origin of its transform. An angular velocity of 2 with an offset of (3, 0)
		// adds (0, 6).
		const Vector2 rel_vec = r_info->point - body->get_transform().get_origin();
		r_info->linear_velocity = Vector2(-body->get_angular_velocity() * rel_vec.y, body->get_angular_velocity() * rel_vec.x) + body->get_linear_velocity();
	} else {
		r_info->linear_velocity = Vector2();
	}
	return true;
}
