#pragma once

#include "core/math/transform.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/rid.h"
#include "core/set.h"
#include "core/vector.h"

// A shape placed in a 3D space with the filters of a query: what the shape
// queries of the direct space state read. Scripts make and fill it.
class PhysicsShapeQueryParameters : public Reference {
	TDCLASS(PhysicsShapeQueryParameters, Reference);
	friend class PhysicsDirectSpaceState;

	RID shape;
	Transform transform;
	float margin = 0;
	Set<RID> exclude;
	// Every layer but the 32nd, as scripts have always had it.
	uint32_t collision_mask = 0x7FFFFFFF;
	bool collide_with_bodies = true;
	bool collide_with_areas = false;

protected:
	static void _bind_methods();

public:
	// Takes the resource's RID: a 3D shape's server shape.
	void set_shape(const RES &p_shape);
	void set_shape_rid(const RID &p_shape) { shape = p_shape; }
	RID get_shape_rid() const { return shape; }

	void set_transform(const Transform &p_transform) { transform = p_transform; }
	Transform get_transform() const { return transform; }
	void set_margin(float p_margin) { margin = p_margin; }
	float get_margin() const { return margin; }

	// Signed for scripts, stored bit for bit.
	void set_collision_mask(int p_collision_mask) { collision_mask = uint32_t(p_collision_mask); }
	int get_collision_mask() const { return int(collision_mask); }

	// Duplicates collapse; read back in ascending order.
	void set_exclude(const Vector<RID> &p_exclude);
	Vector<RID> get_exclude() const;
	const Set<RID> &get_exclude_set() const { return exclude; }

	void set_collide_with_bodies(bool p_enable) { collide_with_bodies = p_enable; }
	bool is_collide_with_bodies_enabled() const { return collide_with_bodies; }
	void set_collide_with_areas(bool p_enable) { collide_with_areas = p_enable; }
	bool is_collide_with_areas_enabled() const { return collide_with_areas; }
};
