#pragma once

#include "servers/physics_2d_direct_space_state.h"

class CollisionObject2DSW;
class Physics2DServerSW;
class Space2DSW;

// The queries of one software space: every query culls the space's broad
// phase into the space's two shared buffers, filters the candidates by
// layer, kind and exclusion (in that order), and tests each with the shape
// layer, in the broad phase's order. Nothing is allocated per query. Runs on
// the server's thread, one query at a time per space: a query started from
// a contact callback of another on the same space would overwrite its
// buffers.
class Physics2DDirectSpaceStateSW : public Physics2DDirectSpaceState {
	TDCLASS(Physics2DDirectSpaceStateSW, Physics2DDirectSpaceState);

	int _intersect_point_impl(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point, bool p_filter_by_canvas, ObjectID p_canvas_instance_id);
	// The candidates of a shape query: its box where it starts, merged with
	// the box where the motion ends when p_with_motion, grown by the margin.
	int _cull_shape(const Rect2 &p_local_aabb, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, bool p_with_motion);

public:
	// The best contact of a rest query or of a motion test's rest phase.
	struct RestCallbackData2D {
		const CollisionObject2DSW *object = nullptr;
		const CollisionObject2DSW *best_object = nullptr;
		int local_shape = 0;
		int best_local_shape = 0;
		int shape = 0;
		int best_shape = 0;
		Vector2 best_contact;
		Vector2 best_normal;
		real_t best_len = 0; // 0: none yet.
		Vector2 valid_dir; // Zero unless the other shape is one-way.
		real_t valid_depth = 0;
		real_t min_allowed_depth = 0;
	};

	// The cone of a one-way shape's rest contacts: pi/4 compared with the
	// cosine directly, as written (not 0.7071, the pairs' cone).
	static constexpr real_t REST_VALID_DIR_DOT = 0.785398163397448279;
	// Bisection probes of cast_motion: 1/256 of the motion between its safe
	// and unsafe fractions.
	static const int CAST_MOTION_PROBES = 8;

	Space2DSW *space = nullptr;
	const Physics2DServerSW *server = nullptr;

	static void _rest_cbk_result(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata);
	static bool _can_collide_with(const CollisionObject2DSW *p_object, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas);

	bool intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_point = false) override;
	int intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_point = false) override;
	int intersect_shape(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool cast_motion(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, real_t &r_closest_safe, real_t &r_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool collide_shape(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool rest_info(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
};
