#pragma once

#include "servers/physics_direct_space_state.h"

class CollisionObjectSW;
class SpaceSW;

// The queries of one space of the software engine. Point and ray queries
// and the closest point of an object are answered.
// Least form: the queries that place or cast a shape answer as an empty
// space until the collision solver between shapes is in.
// Candidates come from the space's broad phase, at most
// SpaceSW::INTERSECTION_QUERY_MAX of them per query.
class PhysicsDirectSpaceStateSW : public PhysicsDirectSpaceState {
	TDCLASS(PhysicsDirectSpaceStateSW, PhysicsDirectSpaceState);

public:
	SpaceSW *space = nullptr;

	int intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_ray = false) override;
	Vector3 get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const override;
};
