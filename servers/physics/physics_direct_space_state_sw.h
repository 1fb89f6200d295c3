#pragma once

#include "servers/physics_direct_space_state.h"

class CollisionObjectSW;
class ShapeSW;
class SpaceSW;

// The queries of one space of the software engine: points, rays, placed
// and cast shapes, contacts, resting contacts and the closest point of an
// object. Candidates come from the space's broad phase, at most
// SpaceSW::INTERSECTION_QUERY_MAX of them per query, into the space's own
// buffers: queries of one space never run nested.
class PhysicsDirectSpaceStateSW : public PhysicsDirectSpaceState {
	TDCLASS(PhysicsDirectSpaceStateSW, PhysicsDirectSpaceState);

public:
	SpaceSW *space = nullptr;

	int intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_ray = false) override;
	int intersect_shape(const RID &p_shape, const Transform &p_xform, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, float p_margin, float &r_closest_safe, float &r_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, ShapeRestInfo *r_info = nullptr) override;
	bool collide_shape(RID p_shape, const Transform &p_shape_xform, float p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool rest_info(RID p_shape, const Transform &p_shape_xform, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	Vector3 get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const override;

	// The deepest contact pair a rest search accepted: what rest_info and
	// the body motion test report.
	struct RestCallbackData {
		const CollisionObjectSW *object = nullptr;
		const CollisionObjectSW *best_object = nullptr;
		int shape = 0;
		int best_shape = 0;
		Vector3 best_contact;
		Vector3 best_normal;
		real_t best_len = 0;
		real_t min_allowed_depth = 0;
		// When not zero, only contacts whose normal opposes it count: the
		// surfaces a motion along it presses into.
		Vector3 pressing;
	};
	static void _rest_cbk_result(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata);

	// The safe and unsafe fractions of p_shape swept along p_motion from
	// p_xform against one candidate, by eight bisections of the sweep:
	// false when the shape overlaps the candidate at its start. r_point_A
	// and r_point_B get the closest points at the safe fraction.
	static bool _cast_against(const ShapeSW *p_shape, const Transform &p_xform, const Vector3 &p_motion, const ShapeSW *p_other, const Transform &p_other_xform, const AABB &p_hint, real_t &r_low, real_t &r_high, Vector3 &r_point_A, Vector3 &r_point_B);
};
