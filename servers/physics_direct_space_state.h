#pragma once

#include "core/array.h"
#include "core/dictionary.h"
#include "core/math/transform.h"
#include "core/math/vector3.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/set.h"
#include "core/vector.h"

class PhysicsShapeQueryParameters;

// The queries of one 3D space: rays, points, shapes placed or cast along a
// motion, contacts and rest information. The server owns one per space and
// hands it out between a query flush and the next step, on the main thread.
// Scripts reach the five wrappers, which take query parameter objects and
// answer with dictionaries and arrays.
//
// The class has no data of its own. Its queries answer as an empty space
// does (nothing found, no cast possible): both engines, the built-in one and
// Bullet, override every query, and a space made up for a test need only
// override those it answers.
class PhysicsDirectSpaceState : public Object {
	TDCLASS(PhysicsDirectSpaceState, Object);

	Dictionary _intersect_ray(const Vector3 &p_from, const Vector3 &p_to, const Vector<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas);
	Array _intersect_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results);
	Array _cast_motion(const Ref<PhysicsShapeQueryParameters> &p_shape_query, const Vector3 &p_motion);
	Array _collide_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results);
	Dictionary _get_rest_info(const Ref<PhysicsShapeQueryParameters> &p_shape_query);

protected:
	static void _bind_methods();

public:
	struct ShapeResult {
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	struct RayResult {
		Vector3 position;
		Vector3 normal;
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	struct ShapeRestInfo {
		Vector3 point;
		Vector3 normal;
		RID rid;
		ObjectID collider_id = 0;
		int shape = 0;
		Vector3 linear_velocity; // of the object touched, at the point
	};

	// The most results one script query makes room for: a query asking for
	// more is refused with a report instead of sizing a buffer from a
	// script's number.
	static const int MAX_QUERY_RESULTS = 1 << 16;

	// Writes up to p_result_max collision objects whose shapes hold the point,
	// filtered by layer mask, exclusions and kind; returns how many.
	virtual int intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) { return 0; }
	// Casts a segment and fills r_result with the nearest hit; a miss
	// returns false and leaves r_result untouched. With p_pick_ray only
	// objects that take picking count.
	virtual bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_ray = false) { return false; }
	virtual int intersect_shape(const RID &p_shape, const Transform &p_xform, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) { return 0; }
	// Moving by the safe fraction of the motion touches nothing, by the
	// unsafe one it does; false when the cast cannot be computed.
	virtual bool cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, float p_margin, float &r_closest_safe, float &r_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, ShapeRestInfo *r_info = nullptr) { return false; }
	// Point pairs of the contacts, two points each, up to p_result_max pairs.
	virtual bool collide_shape(RID p_shape, const Transform &p_shape_xform, float p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) { return false; }
	virtual bool rest_info(RID p_shape, const Transform &p_shape_xform, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) { return false; }
	// The point of the object's enabled shapes nearest to p_point.
	virtual Vector3 get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const { return p_point; }
};
