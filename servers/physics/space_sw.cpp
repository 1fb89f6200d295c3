#include "servers/physics/space_sw.h"

#include "core/project_settings.h"
#include "core/sort_array.h"
#include "servers/physics/area_pair_sw.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_pair_sw.h"
#include "servers/physics/broad_phase_octree.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/collision_object_sw.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/physics_direct_space_state_sw.h"

void SpaceSW::set_param(PhysicsServer::SpaceParameter p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS:
			contact_recycle_radius = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_CONTACT_MAX_SEPARATION:
			contact_max_separation = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION:
			contact_max_allowed_penetration = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD:
			body_linear_velocity_sleep_threshold = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD:
			body_angular_velocity_sleep_threshold = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_TIME_TO_SLEEP:
			body_time_to_sleep = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO:
			body_angular_velocity_damp_ratio = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS:
			constraint_bias = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH:
			test_motion_min_contact_depth = p_value;
			break;
	}
}

real_t SpaceSW::get_param(PhysicsServer::SpaceParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS:
			return contact_recycle_radius;
		case PhysicsServer::SPACE_PARAM_CONTACT_MAX_SEPARATION:
			return contact_max_separation;
		case PhysicsServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION:
			return contact_max_allowed_penetration;
		case PhysicsServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD:
			return body_linear_velocity_sleep_threshold;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD:
			return body_angular_velocity_sleep_threshold;
		case PhysicsServer::SPACE_PARAM_BODY_TIME_TO_SLEEP:
			return body_time_to_sleep;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO:
			return body_angular_velocity_damp_ratio;
		case PhysicsServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS:
			return constraint_bias;
		case PhysicsServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH:
			return test_motion_min_contact_depth;
	}
	return 0;
}

void SpaceSW::set_debug_contacts(int p_amount) {
	FAIL_IF(p_amount < 0);
	FAIL_IF(debug_contacts.resize(p_amount) != OK);
	for (int i = 0; i < p_amount; i++) {
		debug_contacts.write_proxy[i] = Vector3();
	}
}

bool CollisionObjectSWHandleOrder::operator()(const CollisionObjectSW *p_a, const CollisionObjectSW *p_b) const {
	return p_a->get_self() < p_b->get_self();
}

void SpaceSW::add_object(SelfList<CollisionObjectSW> *p_entry) {
	FAIL_IF(p_entry->in_list());
	objects.add_last(p_entry);
}

void SpaceSW::remove_object(SelfList<CollisionObjectSW> *p_entry) {
	FAIL_IF(!p_entry->in_list());
	objects.remove(p_entry);
}

Vector<CollisionObjectSW *> SpaceSW::get_objects_in_handle_order() const {
	int count = 0;
	for (const SelfList<CollisionObjectSW> *E = objects.first(); E; E = E->next()) {
		count++;
	}
	Vector<CollisionObjectSW *> ordered;
	if (ordered.resize(count) != OK) {
		return Vector<CollisionObjectSW *>(); // reported by the array
	}
	CollisionObjectSW **w = ordered.ptrw();
	int i = 0;
	for (const SelfList<CollisionObjectSW> *E = objects.first(); E; E = E->next()) {
		w[i++] = E->self();
	}
	ordered.sort_custom<CollisionObjectSWHandleOrder>();
	return ordered;
}

void SpaceSW::body_add_to_state_query_list(SelfList<BodySW> *p_body) {
	if (!p_body->in_list()) {
		state_query_list.add(p_body);
	}
}

void SpaceSW::setup() {
	debug_contact_count = 0;
	while (inertia_update_list.first()) {
		SelfList<BodySW> *entry = inertia_update_list.first();
		inertia_update_list.remove(entry);
		entry->self()->update_inertias();
	}
}

void SpaceSW::call_queries() {
	while (state_query_list.first()) {
		SelfList<BodySW> *entry = state_query_list.first();
		state_query_list.remove(entry);
		entry->self()->call_queries();
	}

	while (monitor_query_list.first()) {
		SelfList<AreaSW> *entry = monitor_query_list.first();
		monitor_query_list.remove(entry);
		AreaSW::Reports reports;
		entry->self()->take_reports(reports);
		AreaSW::deliver_reports(reports);
	}
}

void *SpaceSW::_broadphase_pair(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_self) {
	// No layer, mask or exception test here: each pair applies them itself
	// whenever it is set up, so changing them needs no re-pairing.
	static_cast<SpaceSW *>(p_self)->collision_pairs++;
	const bool body_a = p_a->get_type() == CollisionObjectSW::TYPE_BODY;
	const bool body_b = p_b->get_type() == CollisionObjectSW::TYPE_BODY;
	if (body_a && body_b) {
		return memnew(BodyPairSW(static_cast<BodySW *>(p_a), p_sub_a, static_cast<BodySW *>(p_b), p_sub_b));
	}
	if (body_a) {
		return memnew(AreaPairSW(static_cast<BodySW *>(p_a), p_sub_a, static_cast<AreaSW *>(p_b), p_sub_b));
	}
	if (body_b) {
		return memnew(AreaPairSW(static_cast<BodySW *>(p_b), p_sub_b, static_cast<AreaSW *>(p_a), p_sub_a));
	}
	return memnew(Area2PairSW(static_cast<AreaSW *>(p_b), p_sub_b, static_cast<AreaSW *>(p_a), p_sub_a));
}

void SpaceSW::_broadphase_unpair(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_data, void *p_self) {
	static_cast<SpaceSW *>(p_self)->collision_pairs--;
	ConstraintSW *c = static_cast<ConstraintSW *>(p_data);
	if (c) {
		memdelete(c);
	}
}

PhysicsDirectSpaceState *SpaceSW::get_direct_state() {
	return direct_access;
}

// Bodies slower than these (units and radians a second) for this long (s)
// may fall asleep.
static const double SLEEP_THRESHOLD_LINEAR_DEFAULT = 0.1;
static const double SLEEP_THRESHOLD_ANGULAR_DEFAULT = Math::deg2rad(8.0);
static const double TIME_BEFORE_SLEEP_DEFAULT = 0.5;

SpaceSW::SpaceSW() {
	direct_access = memnew(PhysicsDirectSpaceStateSW);
	direct_access->space = this;
	// The server picks the broad phase; a space made without a server (the
	// engine's own tests) gets the octree.
	broadphase = BroadPhaseSW::create_func ? BroadPhaseSW::create_func() : BroadPhaseOctree::_create();
	broadphase->set_pair_callback(_broadphase_pair, this);
	broadphase->set_unpair_callback(_broadphase_unpair, this);
	define_settings();
	body_linear_velocity_sleep_threshold = GLOBAL_DEF("physics/3d/sleep_threshold_linear", SLEEP_THRESHOLD_LINEAR_DEFAULT);
	body_angular_velocity_sleep_threshold = GLOBAL_DEF("physics/3d/sleep_threshold_angular", SLEEP_THRESHOLD_ANGULAR_DEFAULT);
	body_time_to_sleep = GLOBAL_DEF("physics/3d/time_before_sleep", TIME_BEFORE_SLEEP_DEFAULT);
}

void SpaceSW::define_settings() {
	// Defined when the server registers, so that a project run on Bullet
	// still lists them; a space reads them as it is made.
	GLOBAL_DEF("physics/3d/sleep_threshold_linear", SLEEP_THRESHOLD_LINEAR_DEFAULT);
	GLOBAL_DEF("physics/3d/sleep_threshold_angular", SLEEP_THRESHOLD_ANGULAR_DEFAULT);
	GLOBAL_DEF("physics/3d/time_before_sleep", TIME_BEFORE_SLEEP_DEFAULT);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("physics/3d/time_before_sleep", PropertyInfo(Variant::REAL, "physics/3d/time_before_sleep", PROPERTY_HINT_RANGE, "0,5,0.01,or_greater"));
	}
}

SpaceSW::~SpaceSW() {
	memdelete(direct_access);
	memdelete(broadphase);
	// The server empties the space before deleting it; lists still holding
	// entries are unlinked so that their objects do not unlink later.
	active_list.unlink_all_reported();
	inertia_update_list.unlink_all_reported();
	state_query_list.unlink_all_reported();
	monitor_query_list.unlink_all_reported();
	area_moved_list.unlink_all_reported();
	contact_report_list.unlink_all_reported();
	pending_placement_list.unlink_all_reported();
	objects.unlink_all_reported();
}

void SpaceSW::place_pending_shapes() {
	while (SelfList<CollisionObjectSW> *first = pending_placement_list.first()) {
		// Takes the object off the list.
		first->self()->place_pending_shapes();
	}
}

// Depenetration: attempts, and the share of the summed contact separations
// each attempt moves the body by (less than all, so that opposing contacts
// settle instead of overshooting).
static const int RECOVER_ATTEMPTS = 4;
static const real_t RECOVER_SHARE = 0.4;
// Contact pairs one recovery attempt gathers.
static const int RECOVER_MAX_CONTACTS = 32;
// A static body this near a body pushed by another holds it.
static const real_t HOLD_DISTANCE = 0.05;

// Bodies standing on a tested body and pressing it down while its floor
// holds it up (riders stacked on a rising platform, the one on top not
// carried yet): at most this many per test.
static const int GIVE_WAY_MAX = 32;

namespace {
struct GivenWay {
	const CollisionObjectSW *object = nullptr;
	int shape = 0;
};
} // namespace

static bool _has_given_way(const GivenWay *p_list, int p_count, const CollisionObjectSW *p_object, int p_shape) {
	for (int i = 0; i < p_count; i++) {
		if (p_list[i].object == p_object && p_list[i].shape == p_shape) {
			return true;
		}
	}
	return false;
}

// The cull's p_amount candidates less those that gave way, kept in order.
static int _drop_given_way(CollisionObjectSW **r_objects, int *r_shapes, int p_amount, const GivenWay *p_list, int p_count) {
	int kept = 0;
	for (int i = 0; i < p_amount; i++) {
		if (!_has_given_way(p_list, p_count, r_objects[i], r_shapes[i])) {
			r_objects[kept] = r_objects[i];
			r_shapes[kept] = r_shapes[i];
			kept++;
		}
	}
	return kept;
}

int SpaceSW::_cull_aabb_for_body(BodySW *p_body, const AABB &p_aabb) {
	int amount = broadphase->cull_aabb(p_aabb, intersection_query_results, INTERSECTION_QUERY_MAX, intersection_query_subindex_results);
	for (int i = 0; i < amount; i++) {
		bool keep = true;
		CollisionObjectSW *other = intersection_query_results[i];
		if (other == p_body) {
			keep = false;
		} else if (other->get_type() == CollisionObjectSW::TYPE_AREA) {
			keep = false;
		} else if (!p_body->test_collision_mask(other)) {
			keep = false;
		} else if (static_cast<BodySW *>(other)->has_exception(p_body->get_self()) || p_body->has_exception(other->get_self())) {
			keep = false;
		} else if (other->is_shape_disabled(intersection_query_subindex_results[i])) {
			keep = false;
		}
		if (!keep) {
			if (i < amount - 1) {
				SWAP(intersection_query_results[i], intersection_query_results[amount - 1]);
				SWAP(intersection_query_subindex_results[i], intersection_query_subindex_results[amount - 1]);
			}
			amount--;
			i--;
		}
	}
	return amount;
}

// The body's enabled shapes' cached world boxes, merged; false when it has
// none.
static bool _body_aabb(const BodySW *p_body, AABB &r_aabb) {
	bool shapes_found = false;
	for (int i = 0; i < p_body->get_shape_count(); i++) {
		if (p_body->is_shape_disabled(i)) {
			continue;
		}
		if (!shapes_found) {
			r_aabb = p_body->get_shape_aabb(i);
			shapes_found = true;
		} else {
			r_aabb = r_aabb.merge(p_body->get_shape_aabb(i));
		}
	}
	return shapes_found;
}

// The velocity of the collider's point p_point, which a character on it
// takes as its floor's: the angular velocity crossed with the point's
// offset from the origin. The offset taken the other way round gave the
// point's velocity reversed, and a rider on a turning platform went round
// against it.
static Vector3 _velocity_at(const CollisionObjectSW *p_object, const Vector3 &p_point) {
	if (p_object->get_type() != CollisionObjectSW::TYPE_BODY) {
		return Vector3();
	}
	const BodySW *body = static_cast<const BodySW *>(p_object);
	return body->get_linear_velocity() + body->get_angular_velocity().cross(p_point - body->get_transform().origin);
}

// The body's shape p_index when it takes part in a motion test: null when
// it is disabled, or a ray the caller leaves out.
static const ShapeSW *_moving_shape(const BodySW *p_body, int p_index, bool p_exclude_raycast_shapes) {
	if (p_body->is_shape_disabled(p_index)) {
		return nullptr;
	}
	const ShapeSW *shape = p_body->get_shape(p_index);
	if (p_exclude_raycast_shapes && shape->get_type() == PhysicsServer::SHAPE_RAY) {
		return nullptr;
	}
	return shape;
}

// One shape pair's part of a recovery step: the share of its contacts'
// summed separations, but never past its deepest one. A face resting in a
// face touches at four points of one overlap: their sum lifted a box
// standing in its rising floor 1.6 times that overlap, clear above it and
// off its floor every other step. Different shapes and objects still add
// up (a floor and a wall at once).
static Vector3 _recovery_share(const Vector3 *p_pairs, int p_amount) {
	Vector3 sum;
	real_t deepest = 0;
	for (int i = 0; i < p_amount; i++) {
		const Vector3 separation = p_pairs[i * 2 + 1] - p_pairs[i * 2 + 0];
		sum += separation;
		deepest = MAX(deepest, separation.length());
	}
	const Vector3 step = sum * RECOVER_SHARE;
	const real_t length = step.length();
	return length > deepest ? step * (deepest / length) : step;
}

// A static body holds what is pushed against it: recovery never moves a
// body into one.
static bool _holds_still(const CollisionObjectSW *p_object) {
	return p_object->get_type() == CollisionObjectSW::TYPE_BODY && static_cast<const BodySW *>(p_object)->get_mode() == PhysicsServer::BODY_MODE_STATIC;
}

// p_push less what of it goes into the holding contacts p_pairs (pairs of
// points on the body and on the static body, the second the way out): a
// body pressed onto a floor from above stays on it, one touching a wall
// slides along it. Pressed into holds it cannot slide along, it stays.
static Vector3 _push_along_holds(const Vector3 &p_push, const Vector3 *p_pairs, int p_amount) {
	Vector3 push = p_push;
	// Two rounds take a push off a floor and a wall it meets at once.
	for (int round = 0; round < 2; round++) {
		for (int i = 0; i < p_amount; i++) {
			const Vector3 out = (p_pairs[i * 2 + 1] - p_pairs[i * 2 + 0]).normalized();
			const real_t into = push.dot(out);
			if (into < 0) {
				push -= out * into;
			}
		}
	}
	for (int i = 0; i < p_amount; i++) {
		if (push.dot((p_pairs[i * 2 + 1] - p_pairs[i * 2 + 0]).normalized()) < -CMP_EPSILON) {
			return Vector3();
		}
	}
	return push;
}

// The deepest contact of p_shape at p_xform with the p_amount candidates
// the cull left (objects and their shape indexes), kept in r_rcd.
static void _rest_against(CollisionObjectSW *const *p_objects, const int *p_shapes, int p_amount, const ShapeSW *p_shape, const Transform &p_xform, real_t p_margin, PhysicsDirectSpaceStateSW::RestCallbackData &r_rcd) {
	for (int i = 0; i < p_amount; i++) {
		const CollisionObjectSW *col_obj = p_objects[i];
		const int shape_idx = p_shapes[i];
		r_rcd.object = col_obj;
		r_rcd.shape = shape_idx;
		CollisionSolverSW::solve_static(p_shape, p_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), PhysicsDirectSpaceStateSW::_rest_cbk_result, &r_rcd, nullptr, p_margin, 0);
	}
}

// The contact the rest query found as a motion's collision: the body's
// shape p_local_shape met it after travelling p_motion, p_remainder short.
static void _store_contact(PhysicsServer::MotionResult *r_result, const PhysicsDirectSpaceStateSW::RestCallbackData &p_rcd, int p_local_shape, const Vector3 &p_motion, const Vector3 &p_remainder) {
	r_result->collider = p_rcd.best_object->get_self();
	r_result->collider_id = p_rcd.best_object->get_instance_id();
	r_result->collider_shape = p_rcd.best_shape;
	r_result->collision_local_shape = p_local_shape;
	r_result->collision_normal = p_rcd.best_normal;
	r_result->collision_point = p_rcd.best_contact;
	r_result->collider_velocity = _velocity_at(p_rcd.best_object, p_rcd.best_contact);
	r_result->motion = p_motion;
	r_result->remainder = p_remainder;
}

bool SpaceSW::test_body_motion(BodySW *p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, real_t p_margin, PhysicsServer::MotionResult *r_result, bool p_exclude_raycast_shapes) {
	place_pending_shapes();
	if (r_result) {
		r_result->collider_id = 0;
		r_result->collider_shape = 0;
	}

	AABB body_aabb;
	if (!_body_aabb(p_body, body_aabb)) {
		if (r_result) {
			*r_result = PhysicsServer::MotionResult();
			r_result->motion = p_motion;
		}
		return false;
	}

	// The box as it sits at p_from, grown by the margin.
	body_aabb = p_from.xform(p_body->get_inv_transform().xform(body_aabb));
	body_aabb = body_aabb.grow(p_margin);

	Transform body_transform = p_from;

	// A moving body pressing this one down (along the space's gravity) while
	// something holds it up gives way: this body comes out of its floor and
	// leaves the overlap to the one on top, which comes out of it at its own
	// move. Else the two pushes cancel and the floor passes through this
	// body. What gave way is left out of the cast and the rest query too.
	GivenWay gave_way[GIVE_WAY_MAX];
	int gave_way_count = 0;
	const Vector3 down = area ? area->get_gravity_vector().normalized() : Vector3();

	// Depenetration first. Static bodies and the rest are gathered apart:
	// what moves (a lift coming down) pushes the body only along what holds
	// it, never into a static body it touches.
	for (int attempt = 0; attempt < RECOVER_ATTEMPTS; attempt++) {
		Vector3 recover_motion;
		Vector3 push;
		bool collided = false;
		const int amount = _drop_given_way(intersection_query_results, intersection_query_subindex_results, _cull_aabb_for_body(p_body, body_aabb), gave_way, gave_way_count);
		// The moving bodies' shares, to find who presses down.
		GivenWay pressing[GIVE_WAY_MAX];
		Vector3 pressing_share[GIVE_WAY_MAX];
		int pressing_count = 0;
		bool held_up = false;
		for (int j = 0; j < p_body->get_shape_count(); j++) {
			const ShapeSW *body_shape = _moving_shape(p_body, j, p_exclude_raycast_shapes);
			if (!body_shape) {
				continue;
			}
			const Transform body_shape_xform = body_transform * p_body->get_shape_transform(j);
			for (int i = 0; i < amount; i++) {
				const CollisionObjectSW *col_obj = intersection_query_results[i];
				const int shape_idx = intersection_query_subindex_results[i];
				Vector3 pairs[RECOVER_MAX_CONTACTS * 2];
				PhysicsServerSW::CollCbkData cbk;
				cbk.max = RECOVER_MAX_CONTACTS;
				cbk.ptr = pairs;
				if (CollisionSolverSW::solve_static(body_shape, body_shape_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), PhysicsServerSW::_shape_col_cbk, &cbk, nullptr, p_margin, 0) && cbk.amount > 0) {
					collided = true;
					const Vector3 share = _recovery_share(pairs, cbk.amount);
					const real_t along = share == Vector3() ? 0 : share.normalized().dot(down);
					held_up = held_up || along <= -Math_SQRT12;
					if (_holds_still(col_obj)) {
						recover_motion += share;
					} else if (along >= Math_SQRT12 && pressing_count < GIVE_WAY_MAX) {
						pressing[pressing_count] = { col_obj, shape_idx };
						pressing_share[pressing_count++] = share;
					} else {
						push += share;
					}
				}
			}
		}
		if (!collided) {
			break;
		}
		for (int k = 0; k < pressing_count; k++) {
			if (held_up && gave_way_count < GIVE_WAY_MAX) {
				gave_way[gave_way_count++] = pressing[k];
			} else {
				push += pressing_share[k];
			}
		}

		if (push != Vector3()) {
			// What holds it: static bodies touching it or all but touching
			// (the recovery may have left it a hair above its floor).
			Vector3 hold_pairs[RECOVER_MAX_CONTACTS * 2];
			PhysicsServerSW::CollCbkData holds;
			holds.max = RECOVER_MAX_CONTACTS;
			holds.ptr = hold_pairs;
			const int near = _cull_aabb_for_body(p_body, body_aabb.grow(HOLD_DISTANCE));
			for (int j = 0; j < p_body->get_shape_count(); j++) {
				const ShapeSW *body_shape = _moving_shape(p_body, j, p_exclude_raycast_shapes);
				if (!body_shape) {
					continue;
				}
				const Transform body_shape_xform = body_transform * p_body->get_shape_transform(j);
				for (int i = 0; i < near; i++) {
					const CollisionObjectSW *col_obj = intersection_query_results[i];
					const int shape_idx = intersection_query_subindex_results[i];
					if (_holds_still(col_obj)) {
						CollisionSolverSW::solve_static(body_shape, body_shape_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), PhysicsServerSW::_shape_col_cbk, &holds, nullptr, MAX(p_margin, HOLD_DISTANCE), 0);
					}
				}
			}
			recover_motion += _push_along_holds(push, hold_pairs, holds.amount);
		}
		if (recover_motion == Vector3()) {
			break;
		}
		body_transform.origin += recover_motion;
		body_aabb.position += recover_motion;
	}

	real_t safe = 1.0;
	real_t unsafe = 1.0;
	int best_shape = -1;

	{
		AABB motion_aabb = body_aabb;
		motion_aabb.position += p_motion;
		motion_aabb = motion_aabb.merge(body_aabb);

		const int amount = _drop_given_way(intersection_query_results, intersection_query_subindex_results, _cull_aabb_for_body(p_body, motion_aabb), gave_way, gave_way_count);
		bool stuck = false;
		for (int j = 0; j < p_body->get_shape_count() && !stuck; j++) {
			const ShapeSW *body_shape = _moving_shape(p_body, j, p_exclude_raycast_shapes);
			if (!body_shape) {
				continue;
			}
			const Transform body_shape_xform = body_transform * p_body->get_shape_transform(j);

			real_t best_safe = 1;
			real_t best_unsafe = 1;
			for (int i = 0; i < amount; i++) {
				const CollisionObjectSW *col_obj = intersection_query_results[i];
				const int shape_idx = intersection_query_subindex_results[i];
				real_t low, hi;
				Vector3 point_A, point_B;
				if (!PhysicsDirectSpaceStateSW::_cast_against(body_shape, body_shape_xform, p_motion, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), motion_aabb, low, hi, point_A, point_B)) {
					// Still inside after the recovery.
					stuck = true;
					safe = 0;
					unsafe = 0;
					best_shape = j;
					break;
				}
				if (low < best_safe) {
					best_safe = low;
					best_unsafe = hi;
				}
			}
			if (stuck || best_safe == 1.0) {
				continue;
			}
			if (best_safe < safe) {
				safe = best_safe;
				unsafe = best_unsafe;
				best_shape = j;
			}
		}
	}

	bool collided = false;
	if (safe == 1) {
		// A free motion that ends within the margin of a surface it presses
		// into meets that surface. The recovery lifts a body resting on a
		// floor out of its margin first, and a fall shorter than that lift
		// finds nothing: a body standing on a floor would touch it only
		// every few steps, and ride a moving one only on those.
		Transform end = body_transform;
		end.origin += p_motion;
		AABB end_aabb = body_aabb;
		end_aabb.position += p_motion;
		const int amount = _drop_given_way(intersection_query_results, intersection_query_subindex_results, _cull_aabb_for_body(p_body, end_aabb), gave_way, gave_way_count);
		PhysicsDirectSpaceStateSW::RestCallbackData rcd;
		rcd.min_allowed_depth = test_motion_min_contact_depth;
		rcd.pressing = p_motion;
		int pressed_shape = -1;
		for (int j = 0; j < p_body->get_shape_count() && p_motion != Vector3(); j++) {
			const ShapeSW *body_shape = _moving_shape(p_body, j, p_exclude_raycast_shapes);
			if (!body_shape) {
				continue;
			}
			const real_t best_before = rcd.best_len;
			const Transform body_shape_xform = end * p_body->get_shape_transform(j);
			_rest_against(intersection_query_results, intersection_query_subindex_results, amount, body_shape, body_shape_xform, p_margin, rcd);
			if (rcd.best_len > best_before) {
				pressed_shape = j;
			}
		}
		if (rcd.best_len != 0 && rcd.best_object) {
			if (r_result) {
				_store_contact(r_result, rcd, pressed_shape, p_motion + (body_transform.origin - p_from.origin), Vector3());
			}
			collided = true;
		}
	} else {
		// The contact at the unsafe position.
		Transform ugt = body_transform;
		ugt.origin += p_motion * unsafe;

		PhysicsDirectSpaceStateSW::RestCallbackData rcd;
		rcd.min_allowed_depth = test_motion_min_contact_depth;

		const Transform body_shape_xform = ugt * p_body->get_shape_transform(best_shape);
		const ShapeSW *body_shape = p_body->get_shape(best_shape);

		body_aabb.position += p_motion * unsafe;
		const int amount = _drop_given_way(intersection_query_results, intersection_query_subindex_results, _cull_aabb_for_body(p_body, body_aabb), gave_way, gave_way_count);
		_rest_against(intersection_query_results, intersection_query_subindex_results, amount, body_shape, body_shape_xform, p_margin, rcd);

		if (rcd.best_len != 0 && rcd.best_object) {
			if (r_result) {
				_store_contact(r_result, rcd, best_shape, p_motion * safe + (body_transform.origin - p_from.origin), p_motion - p_motion * safe);
			}
			collided = true;
		}
	}

	if (!collided && r_result) {
		if (safe == 0) {
			// Stuck, with no contact deep enough to name: it travels
			// nothing beyond its recovery, rather than through what holds it.
			r_result->motion = body_transform.origin - p_from.origin;
			r_result->remainder = p_motion;
		} else {
			r_result->motion = p_motion + (body_transform.origin - p_from.origin);
			r_result->remainder = Vector3();
		}
	}
	return collided;
}

int SpaceSW::test_body_ray_separation(BodySW *p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, PhysicsServer::SeparationResult *r_results, int p_result_max, real_t p_margin) {
	place_pending_shapes();
	AABB body_aabb;
	if (!_body_aabb(p_body, body_aabb)) {
		return 0;
	}
	body_aabb = p_transform.xform(p_body->get_inv_transform().xform(body_aabb));
	body_aabb = body_aabb.grow(p_margin);

	Transform body_transform = p_transform;

	for (int i = 0; i < p_result_max; i++) {
		r_results[i].collision_depth = 0;
	}
	int rays_found = 0;

	for (int attempt = 0; attempt < RECOVER_ATTEMPTS; attempt++) {
		Vector3 recover_motion;
		bool collided = false;
		const int amount = _cull_aabb_for_body(p_body, body_aabb);

		for (int j = 0; j < p_body->get_shape_count(); j++) {
			if (p_body->is_shape_disabled(j)) {
				continue;
			}
			const ShapeSW *body_shape = p_body->get_shape(j);
			if (body_shape->get_type() != PhysicsServer::SHAPE_RAY) {
				continue;
			}
			const Transform body_shape_xform = body_transform * p_body->get_shape_transform(j);

			for (int i = 0; i < amount; i++) {
				const CollisionObjectSW *col_obj = intersection_query_results[i];
				const int shape_idx = intersection_query_subindex_results[i];

				Vector3 sr[RECOVER_MAX_CONTACTS * 2];
				PhysicsServerSW::CollCbkData cbk;
				cbk.max = RECOVER_MAX_CONTACTS;
				cbk.amount = 0;
				cbk.ptr = sr;

				if (p_infinite_inertia && col_obj->get_type() == CollisionObjectSW::TYPE_BODY) {
					const PhysicsServer::BodyMode mode = static_cast<const BodySW *>(col_obj)->get_mode();
					if (mode != PhysicsServer::BODY_MODE_STATIC && mode != PhysicsServer::BODY_MODE_KINEMATIC) {
						continue;
					}
				}

				if (!CollisionSolverSW::solve_static(body_shape, body_shape_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), PhysicsServerSW::_shape_col_cbk, &cbk, nullptr, p_margin, 0)) {
					continue;
				}
				if (cbk.amount > 0) {
					collided = true;
				}

				int ray_index = -1;
				for (int k = 0; k < rays_found; k++) {
					if (r_results[k].collision_local_shape == j) {
						ray_index = k;
						break;
					}
				}
				if (ray_index == -1) {
					if (rays_found >= p_result_max) {
						continue;
					}
					ray_index = rays_found++;
				}
				PhysicsServer::SeparationResult &result = r_results[ray_index];

				for (int k = 0; k < cbk.amount; k++) {
					const Vector3 a = sr[k * 2 + 0];
					const Vector3 b = sr[k * 2 + 1];
					recover_motion += (b - a) * RECOVER_SHARE;
					const real_t depth = a.distance_to(b);
					if (depth > result.collision_depth) {
						result.collision_depth = depth;
						result.collision_point = b;
						result.collision_normal = (b - a).normalized();
						result.collision_local_shape = j;
						result.collider = col_obj->get_self();
						result.collider_id = col_obj->get_instance_id();
						result.collider_shape = shape_idx;
						result.collider_velocity = _velocity_at(col_obj, b);
					}
				}
			}
		}

		if (!collided || recover_motion == Vector3()) {
			break;
		}
		body_transform.origin += recover_motion;
		body_aabb.position += recover_motion;
	}

	// Rays that found nothing leave no record.
	for (int i = 0; i < rays_found; i++) {
		if (r_results[i].collision_depth == 0) {
			rays_found--;
			SWAP(r_results[i], r_results[rays_found]);
			i--;
		}
	}

	r_recover_motion = body_transform.origin - p_transform.origin;
	return rays_found;
}
