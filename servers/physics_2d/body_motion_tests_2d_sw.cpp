/*
 * Works out where a body would end up if pushed, for callers that move bodies themselves; the
 * tested body's own transform is only read. One entry tests a motion in three phases that share a
 * working transform: push the body out of what it overlaps, bisect how much of the motion is free,
 * then find the contact at the stop. The other pushes the body out by its ray shapes alone and
 * reports each ray's deepest hit. Both take their candidates from one filtered broadphase cull,
 * which leaves them in arrays owned by the space, so each cull replaces the candidates of the one
 * before.
 */
#include "servers/physics_2d/body_motion_tests_2d_sw.h"

#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/body_direct_state_2d_sw.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/physics_2d_direct_space_state_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

namespace {

// One shape of the tested body against one shape of another object, which later tests are to
// ignore. Pointers are compared by identity and live only as long as one test call.
struct ExcludedShapePair {
	const Shape2DSW *local_shape = nullptr;
	const CollisionObject2DSW *against_object = nullptr;
	int against_shape_index = 0;
};

// Rigid and character bodies neither push nor stop a body tested with
// infinite inertia.
bool skipped_by_inertia(const CollisionObject2DSW *p_object, bool p_infinite_inertia) {
	if (!p_infinite_inertia || p_object->get_type() != CollisionObject2DSW::TYPE_BODY) {
		return false;
	}
	const Physics2DServer::BodyMode mode = static_cast<const Body2DSW *>(p_object)->get_mode();
	return mode != Physics2DServer::BODY_MODE_STATIC && mode != Physics2DServer::BODY_MODE_KINEMATIC;
}

// Rays are skipped on request because test_body_ray_separation handles them by rules of their own.
bool body_shape_skipped(const Body2DSW *p_body, int p_index, bool p_exclude_raycast_shapes) {
	return p_body->is_shape_set_as_disabled(p_index) || (p_exclude_raycast_shapes && p_body->get_shape(p_index)->get_type() == Physics2DServer::SHAPE_RAY);
}

// The direction a one-way shape blocks from: its world y axis.
Vector2 one_way_dir(const Transform2D &p_shape_xform) {
	return p_shape_xform.columns[1].normalized();
}

// A box carried from the body's own transform to p_xform.
Rect2 moved_box(const Body2DSW *p_body, const Rect2 &p_box, const Transform2D &p_xform) {
	// Shape boxes are kept in world space at the body's current transform, so the inverse first
	// takes them to local space. Boxing a turned box can enlarge it, which costs extra candidates
	// but loses none.
	return p_xform.xform(p_body->get_inv_transform().xform(p_box));
}

// Velocity of p_object at a world point: the linear part plus the turning about its origin. At
// angular velocity 2, a point 3 to the right of the origin gains (0, 6). Anything that is not a
// body counts as still.
Vector2 velocity_at(const CollisionObject2DSW *p_object, const Vector2 &p_point) {
	if (p_object->get_type() != CollisionObject2DSW::TYPE_BODY) {
		return Vector2();
	}
	const Body2DSW *body = static_cast<const Body2DSW *>(p_object);
	const Vector2 rel = p_point - body->get_transform().get_origin();
	return Vector2(-body->get_angular_velocity() * rel.y, body->get_angular_velocity() * rel.x) + body->get_linear_velocity();
}

bool is_excluded(const ExcludedShapePair *p_pairs, int p_count, const Shape2DSW *p_shape, const CollisionObject2DSW *p_object, int p_index) {
	for (int i = 0; i < p_count; i++) {
		if (p_pairs[i].local_shape == p_shape && p_pairs[i].against_object == p_object && p_pairs[i].against_shape_index == p_index) {
			return true;
		}
	}
	return false;
}

// One candidate shape's pairs in a recovery pass: [from, to) of the collector.
struct PairSpan {
	ExcludedShapePair pair;
	int from = 0;
	int to = 0;
};

// Declared ahead because pressing_down calls it and it is defined below.
bool may_give_way(const CollisionObject2DSW *p_object);

// The spans (as bits) of moving bodies whose pairs push the tested body
// down while another span pushes it up: each span's push is the sum of its
// separations, down or up when within 45 degrees of p_down or of its
// opposite. None when nothing holds it up.
uint64_t pressing_down(const Vector2 *p_pairs, const PairSpan *p_spans, int p_count, const Vector2 &p_down) {
	// The cosine of 45 degrees, compared with the cosine between a push and p_down.
	const real_t COSINE = Math_SQRT12;
	// Without gravity there is no down, so nobody can be said to press.
	if (p_down == Vector2()) {
		return 0;
	}
	uint64_t pressing = 0;
	bool held = false;
	for (int k = 0; k < p_count; k++) {
		Vector2 push;
		for (int i = p_spans[k].from; i < p_spans[k].to; i++) {
			// A pair is a point on the tested body followed by one on the other shape; second
			// minus first is the move that takes the body out.
			push += p_pairs[i * 2 + 1] - p_pairs[i * 2 + 0];
		}
		const real_t length = push.length();
		// Pushes that cancel within a span have no direction, and the division below needs a
		// length above zero.
		if (length == 0) {
			continue;
		}
		// With p_down (0, 1), a rider's push (0, 2) gives 1 and a floor's push (0, -3) gives -1,
		// so the rider's bit is returned. A wall's push (1, 0) gives 0 and counts as neither.
		const real_t along = push.dot(p_down) / length;
		if (along >= COSINE && may_give_way(p_spans[k].pair.against_object)) {
			// One bit per span, so there can be at most 64 spans.
			pressing |= uint64_t(1) << k;
		} else if (along <= -COSINE) {
			held = true;
		}
	}
	return held ? pressing : 0;
}

// A moving body (a character, a platform) pressing down on the tested one:
// it gives way when something holds the tested one from below.
bool may_give_way(const CollisionObject2DSW *p_object) {
	if (p_object->get_type() != CollisionObject2DSW::TYPE_BODY) {
		return false;
	}
	const Physics2DServer::BodyMode mode = static_cast<const Body2DSW *>(p_object)->get_mode();
	// Every mode but static passes, rigid bodies included.
	return mode != Physics2DServer::BODY_MODE_STATIC;
}

// The space's down: its default gravity's direction, or none.
Vector2 space_down(const Space2DSW *p_space) {
	const Area2DSW *area = p_space->get_default_area();
	return area ? area->get_gravity_vector().normalized() : Vector2();
}

} // namespace

// Leaves the candidates in the first entries of the space's two query arrays and returns how many
// there are. The arrays are parallel, object and shape index, and hold good only until the next
// cull in that space.
int BodyMotionTests2DSW::cull_aabb_for_body(Space2DSW *p_space, Body2DSW *p_body, const Rect2 &p_aabb) {
	culls_made++;
	p_space->place_pending_shapes();
	int amount = p_space->get_broadphase()->cull_aabb(p_aabb, p_space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, p_space->intersection_query_subindex_results);
	for (int i = 0; i < amount; i++) {
		CollisionObject2DSW *object = p_space->intersection_query_results[i];
		bool keep = true;
		// Areas must go before the exception test below, which casts the object to a body.
		if (object == p_body || object->get_type() == CollisionObject2DSW::TYPE_AREA) {
			keep = false;
		} else if (!p_body->test_collision_mask(object)) {
			// An exception set on either of the two bodies is enough to drop the pair.
			keep = false;
		} else if (static_cast<Body2DSW *>(object)->has_exception(p_body->get_self()) || p_body->has_exception(object->get_self())) {
			keep = false;
		} else if (object->is_shape_set_as_disabled(p_space->intersection_query_subindex_results[i])) {
			keep = false;
		}
		if (!keep) {
			// The last entry takes the place of the dropped one. With 5 entries and entry 2
			// dropped, entry 4 moves to 2, the amount becomes 4, and stepping i back makes the
			// loop look at the moved entry next.
			if (i < amount - 1) {
				SWAP(p_space->intersection_query_results[i], p_space->intersection_query_results[amount - 1]);
				SWAP(p_space->intersection_query_subindex_results[i], p_space->intersection_query_subindex_results[amount - 1]);
			}
			amount--;
			i--;
		}
	}
	return amount;
}

// Returns true when a contact is found where the motion stops, and r_result may be null. On a miss
// with shapes present, only the motion, the remainder and the cleared collider id and shape are
// written; the other contact fields keep what the caller had in them.
bool BodyMotionTests2DSW::test_body_motion(Space2DSW *p_space, Body2DSW *p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, real_t p_margin, Physics2DServer::MotionResult *r_result, bool p_exclude_raycast_shapes) {
	// Phase 0: the body's box where the test starts, from boxes placed at
	// its transform.
	p_space->place_pending_shapes();
	if (r_result) {
		r_result->collider_id = 0;
		r_result->collider_shape = 0;
	}
	Rect2 body_aabb;
	bool shapes_found = false;
	for (int i = 0; i < p_body->get_shape_count(); i++) {
		if (body_shape_skipped(p_body, i, p_exclude_raycast_shapes)) {
			continue;
		}
		// The first box is taken as it is: merging it with the empty starting box would stretch
		// the result to the origin.
		body_aabb = shapes_found ? body_aabb.merge(p_body->get_shape_aabb(i)) : p_body->get_shape_aabb(i);
		shapes_found = true;
	}
	if (!shapes_found) {
		// A body with no shape to test meets nothing, so it gets its whole motion.
		if (r_result) {
			*r_result = Physics2DServer::MotionResult();
			r_result->motion = p_motion;
		}
		return false;
	}
	body_aabb = moved_box(p_body, body_aabb, p_from).grow(p_margin);

	const real_t motion_length = p_motion.length();
	// A motion no longer than the tolerance recovers with margin 0; beyond that the margin grows
	// with the motion's length until it reaches p_margin.
	const real_t recover_margin = MIN(MAX(motion_length - MOTION_LENGTH_TOLERANCE, real_t(0)), p_margin);

	// Starts at p_from and collects the recovery steps; the later phases start from it, and the
	// reported motion includes its shift.
	Transform2D body_transform = p_from;
	ExcludedShapePair excluded[MAX_EXCLUDED_SHAPE_PAIRS];
	int excluded_count = 0;
	// A body standing on this one and pressing it down while its floor holds
	// it up (riders stacked on a rising platform, the one on top not carried
	// yet): this body comes out of its floor and leaves the overlap to the
	// one on top, which comes out of it at its own move. Else the two
	// pushes cancel and the floor passes through this body. Kept over the
	// passes and ignored by the later phases, as a one-way pair is.
	ExcludedShapePair gave_way[MAX_EXCLUDED_SHAPE_PAIRS];
	int gave_way_count = 0;
	const Vector2 down = space_down(p_space);
	// Turns a platform's velocity into its travel in one step. Without the direct body state it is
	// 0, and platforms get no extra depth below.
	const real_t step = Physics2DDirectBodyStateSW::singleton ? Physics2DDirectBodyStateSW::singleton->get_step() : 0;

	// Phase 1: out of what it starts in, a part of each separation a pass.
	{
		Vector2 sr[RECOVER_PAIRS * 2];
		for (int attempt = 0; attempt < RECOVER_ATTEMPTS; attempt++) {
			Physics2DServerSW::CollCbkData cbk;
			cbk.max = RECOVER_PAIRS;
			cbk.ptr = sr;
			// Which one-way pairs are passed from the open side depends on where the body is, so
			// each pass notes them afresh and the later phases use the last pass's list.
			excluded_count = 0;
			bool collided = false;

			// Each candidate's pairs in this pass, to find who presses down.
			PairSpan spans[RECOVER_PAIRS];
			int span_count = 0;
			// Culled again in every pass, because the box moves with each recovery step.
			const int amount = cull_aabb_for_body(p_space, p_body, body_aabb);
			for (int j = 0; j < p_body->get_shape_count(); j++) {
				if (body_shape_skipped(p_body, j, p_exclude_raycast_shapes)) {
					continue;
				}
				const Shape2DSW *body_shape = p_body->get_shape(j);
				const Transform2D body_shape_xform = body_transform * p_body->get_shape_transform(j);
				for (int i = 0; i < amount; i++) {
					const CollisionObject2DSW *col_obj = p_space->intersection_query_results[i];
					if (skipped_by_inertia(col_obj, p_infinite_inertia)) {
						continue;
					}
					const int shape_idx = p_space->intersection_query_subindex_results[i];
					if (is_excluded(gave_way, gave_way_count, body_shape, col_obj, shape_idx)) {
						continue;
					}
					const int pairs_before = cbk.amount;
					const Transform2D col_obj_shape_xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
					if (col_obj->is_shape_set_as_one_way_collision(shape_idx)) {
						cbk.valid_dir = one_way_dir(col_obj_shape_xform);
						// Overlap deeper than this is not taken as resting on the one-way shape.
						cbk.valid_depth = MAX(p_margin, real_t(col_obj->get_shape_one_way_collision_margin(shape_idx)));
						cbk.invalid_by_dir = 0;
						if (col_obj->get_type() == CollisionObject2DSW::TYPE_BODY) {
							const Body2DSW *b = static_cast<const Body2DSW *>(col_obj);
							if (b->get_mode() == Physics2DServer::BODY_MODE_KINEMATIC || b->get_mode() == Physics2DServer::BODY_MODE_RIGID) {
								// A platform moving into the body lets it in deeper.
								const Vector2 lv = b->get_linear_velocity() * step;
								// valid_dir is the shape's y axis, so this asks whether the
								// platform moves against it. For an unturned one with velocity (0,
								// -120) and a step of 0.05, lv is (0, -6) and the depth grows by
								// 6.
								if (lv.normalized().dot(-cbk.valid_dir) > 0) {
									cbk.valid_depth += lv.length();
								}
							}
						}
					} else {
						// The collector is shared by the whole pass, so the values left by a
						// one-way candidate must be cleared for the next one.
						cbk.valid_dir = Vector2();
						cbk.valid_depth = 0;
						cbk.invalid_by_dir = 0;
					}
					const int current_passed = cbk.passed;
					// An overlap alone is not enough: the callback may turn down every pair for
					// its direction, so passed must have grown as well.
					if (CollisionSolver2DSW::solve(body_shape, body_shape_xform, Vector2(), col_obj->get_shape(shape_idx), col_obj_shape_xform, Vector2(), Physics2DServerSW::_shape_col_cbk, &cbk, nullptr, recover_margin) && cbk.passed > current_passed) {
						collided = true;
						// Pairs are appended until the collector is full; a
						// full one replaces in place and spans no longer hold.
						if (cbk.amount > pairs_before && span_count < RECOVER_PAIRS) {
							spans[span_count++] = { { body_shape, col_obj, shape_idx }, pairs_before, cbk.amount };
						}
					} else if (cbk.invalid_by_dir > 0 && excluded_count < MAX_EXCLUDED_SHAPE_PAIRS) {
						// Overlapped only from the side a one-way shape lets through, so the later
						// phases must not let it stop the motion.
						excluded[excluded_count].local_shape = body_shape;
						excluded[excluded_count].against_object = col_obj;
						excluded[excluded_count].against_shape_index = shape_idx;
						excluded_count++;
					}
				}
			}
			// Nothing left to come out of, so the remaining passes are not needed.
			if (!collided || cbk.amount == 0) {
				break;
			}
			// Spans are trusted only while the collector has room left.
			const uint64_t pressing = cbk.amount < cbk.max ? pressing_down(sr, spans, span_count, down) : 0;
			Vector2 recover_motion;
			for (int k = 0; k < span_count; k++) {
				if (pressing & (uint64_t(1) << k)) {
					if (gave_way_count < MAX_EXCLUDED_SHAPE_PAIRS) {
						gave_way[gave_way_count++] = spans[k].pair;
					}
					// Its pairs add nothing to the step.
					for (int i = spans[k].from; i < spans[k].to; i++) {
						// Equal points make a separation of zero. With a rider's (0, 2) and a
						// floor's (0, -3) the sum changes from (0, -1) to (0, -3), so the body
						// leaves the floor fully.
						sr[i * 2 + 1] = sr[i * 2 + 0];
					}
				}
			}
			for (int i = 0; i < cbk.amount; i++) {
				// Separations add up over all pairs: two contacts with one floor, each 1 deep,
				// would move the body 2 if taken whole.
				recover_motion += (sr[i * 2 + 1] - sr[i * 2 + 0]) * RECOVER_FACTOR;
			}
			// No net push: another pass from the same place would find the same pairs.
			if (recover_motion == Vector2()) {
				break;
			}
			// The box has to follow the transform, or the next cull would look where the body no
			// longer is.
			body_transform.columns[2] += recover_motion;
			body_aabb.position += recover_motion;
		}
	}

	// Phase 2: how much of the motion is free, by bisection.
	real_t safe = 1;
	// Both are fractions of p_motion: safe is the last probe found free, unsafe the nearest one
	// found touching. Both stay 1 when nothing is in the way.
	real_t unsafe = 1;
	int best_shape = -1;
	{
		// Covers the box at the start and at the end, and so everything between.
		const Rect2 motion_aabb = body_aabb.merge(Rect2(body_aabb.position + p_motion, body_aabb.size));
		const int amount = cull_aabb_for_body(p_space, p_body, motion_aabb);
		const Vector2 mnormal = p_motion.normalized();

		for (int body_shape_idx = 0; body_shape_idx < p_body->get_shape_count(); body_shape_idx++) {
			if (body_shape_skipped(p_body, body_shape_idx, p_exclude_raycast_shapes)) {
				continue;
			}
			const Shape2DSW *body_shape = p_body->get_shape(body_shape_idx);
			const Transform2D body_shape_xform = body_transform * p_body->get_shape_transform(body_shape_idx);
			bool stuck = false;
			real_t best_safe = 1;
			real_t best_unsafe = 1;

			for (int i = 0; i < amount; i++) {
				const CollisionObject2DSW *col_obj = p_space->intersection_query_results[i];
				if (skipped_by_inertia(col_obj, p_infinite_inertia)) {
					continue;
				}
				const int col_shape_idx = p_space->intersection_query_subindex_results[i];
				if (is_excluded(excluded, excluded_count, body_shape, col_obj, col_shape_idx) || is_excluded(gave_way, gave_way_count, body_shape, col_obj, col_shape_idx)) {
					continue;
				}
				const Shape2DSW *against_shape = col_obj->get_shape(col_shape_idx);
				const Transform2D col_obj_shape_xform = col_obj->get_transform() * col_obj->get_shape_transform(col_shape_idx);

				// A cheap first answer: a candidate not touched anywhere along the whole motion
				// needs no bisection.
				if (!CollisionSolver2DSW::solve(body_shape, body_shape_xform, p_motion, against_shape, col_obj_shape_xform, Vector2(), nullptr, nullptr, nullptr, 0)) {
					continue;
				}
				// Already overlapping before moving. A one-way shape is let pass, while any other
				// one holds the body where it is.
				if (CollisionSolver2DSW::solve(body_shape, body_shape_xform, Vector2(), against_shape, col_obj_shape_xform, Vector2(), nullptr, nullptr, nullptr, 0)) {
					if (col_obj->is_shape_set_as_one_way_collision(col_shape_idx)) {
						continue;
					}
					stuck = true;
					// Leaves only the candidate loop; the stuck test after it ends the loop over
					// the body's shapes.
					break;
				}

				real_t low = 0;
				real_t hi = 1;
				// Each probe halves the interval. For a touch at 0.3, the probes 0.5 (hit), 0.25
				// (free) and 0.375 (hit) leave low at 0.25 and hi at 0.375.
				for (int k = 0; k < CAST_PROBES; k++) {
					const real_t ofs = (low + hi) * 0.5;
					Vector2 sep = mnormal;
					if (CollisionSolver2DSW::solve(body_shape, body_shape_xform, p_motion * ofs, against_shape, col_obj_shape_xform, Vector2(), nullptr, nullptr, &sep, 0)) {
						hi = ofs;
					} else {
						low = ofs;
					}
				}

				if (col_obj->is_shape_set_as_one_way_collision(col_shape_idx)) {
					// Only a contact from the blocking side counts.
					Vector2 cd[2];
					Physics2DServerSW::CollCbkData cbk;
					// One pair is enough, as all that matters is whether any contact passes the
					// direction test.
					cbk.max = 1;
					cbk.ptr = cd;
					cbk.valid_dir = one_way_dir(col_obj_shape_xform);
					cbk.valid_depth = ONE_WAY_ANY_DEPTH;
					Vector2 sep = mnormal;
					const bool collided = CollisionSolver2DSW::solve(body_shape, body_shape_xform, p_motion * (hi + p_space->get_contact_max_allowed_penetration()), against_shape, col_obj_shape_xform, Vector2(), Physics2DServerSW::_shape_col_cbk, &cbk, &sep, 0);
					if (!collided || cbk.amount == 0) {
						continue;
					}
				}

				// The candidate met first along the motion decides, and its two bounds are kept
				// together.
				if (low < best_safe) {
					best_safe = low;
					best_unsafe = hi;
				}
			}

			if (stuck) {
				safe = 0;
				unsafe = 0;
				best_shape = body_shape_idx;
				break;
			}
			if (best_safe == 1) {
				continue;
			}
			// The same choice among the body's shapes; on a tie the earlier shape stays.
			if (best_safe < safe) {
				safe = best_safe;
				unsafe = best_unsafe;
				best_shape = body_shape_idx;
			}
		}
	}

	// Phase 3: the deepest contact where the motion stops.
	bool collided = false;
	if (safe >= 1) {
		best_shape = -1;
	}
	{
		Transform2D ugt = body_transform;
		// Placed at the touching fraction, not the free one, so that there is an overlap to read a
		// contact from.
		ugt.columns[2] += p_motion * unsafe;
		body_aabb.position += p_motion * unsafe;

		Physics2DDirectSpaceStateSW::RestCallbackData2D rcd;
		rcd.min_allowed_depth = p_space->get_test_motion_min_contact_depth();

		// If a shape stopped the motion, only that one is tested. If none did, all are tested at
		// the end of the motion, where the margin may still touch something: a wholly free motion
		// can therefore return true.
		const int from_shape = best_shape != -1 ? best_shape : 0;
		const int to_shape = best_shape != -1 ? best_shape + 1 : p_body->get_shape_count();
		// Every shape meets the candidates of the one box: culled once, not
		// once per shape, which made a body of n shapes cull n times.
		int amount = -1;
		for (int j = from_shape; j < to_shape; j++) {
			if (body_shape_skipped(p_body, j, p_exclude_raycast_shapes)) {
				continue;
			}
			const Transform2D body_shape_xform = ugt * p_body->get_shape_transform(j);
			const Shape2DSW *body_shape = p_body->get_shape(j);
			if (amount < 0) {
				amount = cull_aabb_for_body(p_space, p_body, body_aabb);
			}
			for (int i = 0; i < amount; i++) {
				const CollisionObject2DSW *col_obj = p_space->intersection_query_results[i];
				if (skipped_by_inertia(col_obj, p_infinite_inertia)) {
					continue;
				}
				const int shape_idx = p_space->intersection_query_subindex_results[i];
				if (is_excluded(excluded, excluded_count, body_shape, col_obj, shape_idx) || is_excluded(gave_way, gave_way_count, body_shape, col_obj, shape_idx)) {
					continue;
				}
				const Transform2D col_obj_shape_xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
				if (col_obj->is_shape_set_as_one_way_collision(shape_idx)) {
					rcd.valid_dir = one_way_dir(col_obj_shape_xform);
					rcd.valid_depth = ONE_WAY_ANY_DEPTH;
				} else {
					rcd.valid_dir = Vector2();
					rcd.valid_depth = 0;
				}
				// The callback is handed only rcd, so it must know the pair under test before the
				// solve; the best_ fields read below come back the same way.
				rcd.object = col_obj;
				rcd.shape = shape_idx;
				rcd.local_shape = j;
				CollisionSolver2DSW::solve(body_shape, body_shape_xform, Vector2(), col_obj->get_shape(shape_idx), col_obj_shape_xform, Vector2(), Physics2DDirectSpaceStateSW::_rest_cbk_result, &rcd, nullptr, p_margin);
			}
		}

		if (rcd.best_len != 0 && rcd.best_object) {
			if (r_result) {
				r_result->collider = rcd.best_object->get_self();
				r_result->collider_id = rcd.best_object->get_instance_id();
				r_result->collider_shape = rcd.best_shape;
				r_result->collision_local_shape = rcd.best_local_shape;
				r_result->collision_normal = rcd.best_normal;
				r_result->collision_point = rcd.best_contact;
				r_result->collider_metadata = rcd.best_object->get_shape_metadata(rcd.best_shape);
				r_result->collider_velocity = velocity_at(rcd.best_object, rcd.best_contact);
				// The recovery counts as motion but is not taken off the remainder. For a motion
				// of (10, 0), safe at 0.25 and a recovery of (0, -1), the motion is (2.5, -1) and
				// the remainder (7.5, 0).
				r_result->motion = safe * p_motion + (body_transform.get_origin() - p_from.get_origin());
				r_result->remainder = p_motion - safe * p_motion;
			}
			collided = true;
		}
	}

	if (!collided && r_result) {
		r_result->motion = p_motion + (body_transform.get_origin() - p_from.get_origin());
		r_result->remainder = Vector2();
	}
	return collided;
}

// Uses the body's enabled ray shapes only. Returns how many entries of r_results are filled, one
// per ray, and gives the total push in r_recover_motion. Without such a ray it returns 0 and
// writes to neither output. r_results must have room for p_result_max entries.
int BodyMotionTests2DSW::test_body_ray_separation(Space2DSW *p_space, Body2DSW *p_body, const Transform2D &p_transform, bool p_infinite_inertia, Vector2 &r_recover_motion, Physics2DServer::SeparationResult *r_results, int p_result_max, real_t p_margin) {
	p_space->place_pending_shapes();
	Rect2 body_aabb;
	bool shapes_found = false;
	for (int i = 0; i < p_body->get_shape_count(); i++) {
		if (p_body->is_shape_set_as_disabled(i) || p_body->get_shape(i)->get_type() != Physics2DServer::SHAPE_RAY) {
			continue;
		}
		body_aabb = shapes_found ? body_aabb.merge(p_body->get_shape_aabb(i)) : p_body->get_shape_aabb(i);
		shapes_found = true;
	}
	if (!shapes_found) {
		return 0;
	}
	body_aabb = moved_box(p_body, body_aabb, p_transform).grow(p_margin);

	Transform2D body_transform = p_transform;
	for (int i = 0; i < p_result_max; i++) {
		// A depth of 0 marks an entry without a hit: the comparison below needs it to start there,
		// and the clean-up at the end looks for it.
		r_results[i].collision_depth = 0;
	}
	int rays_found = 0;

	Vector2 sr[RECOVER_PAIRS * 2];
	Physics2DServerSW::CollCbkData cbk;
	cbk.max = RECOVER_PAIRS;
	for (int attempt = 0; attempt < RECOVER_ATTEMPTS; attempt++) {
		Vector2 recover_motion;
		bool collided = false;
		const int amount = cull_aabb_for_body(p_space, p_body, body_aabb);

		for (int j = 0; j < p_body->get_shape_count(); j++) {
			if (p_body->is_shape_set_as_disabled(j) || p_body->get_shape(j)->get_type() != Physics2DServer::SHAPE_RAY) {
				continue;
			}
			const Shape2DSW *body_shape = p_body->get_shape(j);
			const Transform2D body_shape_xform = body_transform * p_body->get_shape_transform(j);

			for (int i = 0; i < amount; i++) {
				const CollisionObject2DSW *col_obj = p_space->intersection_query_results[i];
				if (skipped_by_inertia(col_obj, p_infinite_inertia)) {
					continue;
				}
				const int shape_idx = p_space->intersection_query_subindex_results[i];
				// Emptied for each candidate, so the pairs read below belong to this ray and this
				// shape alone.
				cbk.amount = 0;
				cbk.passed = 0;
				cbk.invalid_by_dir = 0;
				cbk.ptr = sr;
				// Set for every candidate, so one-way shapes get no direction here and are treated
				// like any other.
				cbk.valid_dir = Vector2();
				cbk.valid_depth = 0;
				if (!CollisionSolver2DSW::solve(body_shape, body_shape_xform, Vector2(), col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), Physics2DServerSW::_shape_col_cbk, &cbk, nullptr, p_margin)) {
					continue;
				}
				if (cbk.amount > 0) {
					collided = true;
				}
				int ray_index = -1;
				for (int k = 0; k < rays_found; k++) {
					// A ray keeps its entry through all candidates and passes, so it ends with the
					// deepest hit of the whole recovery.
					if (r_results[k].collision_local_shape == j) {
						ray_index = k;
					}
				}
				if (ray_index == -1) {
					// With all entries taken, a further ray is not reported and does not push the
					// body either.
					if (rays_found >= p_result_max) {
						continue;
					}
					ray_index = rays_found++;
					r_results[ray_index].collision_local_shape = j;
				}
				Physics2DServer::SeparationResult &result = r_results[ray_index];
				for (int k = 0; k < cbk.amount; k++) {
					const Vector2 a = sr[k * 2 + 0];
					const Vector2 b = sr[k * 2 + 1];
					recover_motion += (b - a) * RECOVER_FACTOR;
					const real_t depth = a.distance_to(b);
					// For a at (0, 12) and b at (0, 10) the depth is 2 and the normal (0, -1). An
					// equal depth later on does not replace the first.
					if (depth > result.collision_depth) {
						result.collision_depth = depth;
						result.collision_point = b;
						result.collision_normal = (b - a).normalized();
						result.collision_local_shape = j;
						result.collider_shape = shape_idx;
						result.collider = col_obj->get_self();
						result.collider_id = col_obj->get_instance_id();
						result.collider_metadata = col_obj->get_shape_metadata(shape_idx);
						result.collider_velocity = velocity_at(col_obj, b);
					}
				}
			}
		}
		if (!collided || recover_motion == Vector2()) {
			break;
		}
		body_transform.columns[2] += recover_motion;
		body_aabb.position += recover_motion;
	}

	// Rays that touched nothing are not counted.
	for (int i = 0; i < rays_found; i++) {
		// The last counted entry is swapped in and then checked in its turn, so the entries with a
		// hit end up in front, though not always in ray order.
		if (r_results[i].collision_depth == 0) {
			rays_found--;
			SWAP(r_results[i], r_results[rays_found]);
			i--;
		}
	}
	r_recover_motion = body_transform.get_origin() - p_transform.get_origin();
	return rays_found;
}
