#pragma once

#include "core/set.h"
#include "scene/3d/spatial.h"
#include "scene/resources/shape.h"

// Holds its spatial children (a camera, mostly) at the end of an arm along
// its own +Z axis and shortens the arm when something is in the way: it
// sweeps its shape, or casts a ray without one, from its origin along the
// arm, and every idle frame moves each spatial child to the free length
// without turning it. The arm ignores only what its mask and excluded set
// leave out, its parent included.
//
// The sweep needs the space's direct state. Bullet grants it at any time,
// and the arm sweeps every idle frame before it places its children; the
// built-in server grants it only in the physics step, so the arm also
// sweeps there, and where an idle frame has no state it places the
// children at the last length found, along the arm as it is then (at most
// one step behind a body that moved in that step's scripts). The arm never
// asks for a state it would be refused. Without a space the last length
// holds. A sweep that starts inside an obstacle gives no free length rather
// than the far side of the obstacle.
class SpringArm : public Spatial {
	TDCLASS(SpringArm, Spatial);

	Ref<Shape> shape;
	real_t spring_length = 1;
	real_t current_spring_length = 0;
	Set<RID> excluded_objects;
	uint32_t mask = 1;
	real_t margin = 0.01;

	bool _space_has_state() const;
	// The free length along the arm, where the space grants its state.
	void measure_spring();
	// Each idle frame: the children to the last length measured.
	void place_children();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	real_t get_hit_length() const { return current_spring_length; }
	// A length or margin that is no number, or infinite, is refused: the
	// children would be placed at no place.
	void set_length(real_t p_length);
	real_t get_length() const { return spring_length; }
	void set_shape(const Ref<Shape> &p_shape) { shape = p_shape; }
	Ref<Shape> get_shape() const { return shape; }
	void add_excluded_object(RID p_rid) { excluded_objects.insert(p_rid); }
	// True when the object was excluded.
	bool remove_excluded_object(RID p_rid);
	void clear_excluded_objects() { excluded_objects.clear(); }
	void set_collision_mask(uint32_t p_mask) { mask = p_mask; }
	uint32_t get_collision_mask() const { return mask; }
	void set_margin(real_t p_margin);
	real_t get_margin() const { return margin; }
};
