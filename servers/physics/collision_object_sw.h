#pragma once

#include "core/math/aabb.h"
#include "core/inline_vector.h"
#include "core/math/transform.h"
#include "core/object_db.h"
#include "core/self_list.h"
#include "core/vector.h"
#include "servers/physics/broad_phase_sw.h"
#include "servers/physics/shape_owner_sw.h"

class ShapeSW;
class SpaceSW;

// What bodies and areas share: a list of shapes placed within the object,
// its world transform, its space, layer and mask, and the scene object it
// stands for. Towards the shapes it is their owner: each entry counts one
// use of its shape, and the shape tells it when its geometry changes.
//
// Shape list changes are deferred: the object joins the server's pending
// list once, however many changes it had, and its world boxes are refreshed
// when the server drains that list (at the next step, or before an operation
// that needs them).
//
// Entering a space is deferred too: the shapes enter its broad phase at the
// space's next read (SpaceSW::place_pending_shapes), at the transform the
// object has by then.
class CollisionObjectSW : public ShapeOwnerSW {
public:
	enum Type {
		TYPE_AREA,
		TYPE_BODY
	};

	// The world box of each shape grows on every side by this share of its
	// width plus height, so that small motions do not refresh it.
	static constexpr real_t AABB_GROWTH = 0.025;

private:
	struct Shape {
		Transform xform;
		Transform xform_inv;
		BroadPhaseSW::ID bpid = 0; // 0: no element in the broad phase
		AABB aabb_cache;
		real_t area_cache = 0;
		ShapeSW *shape = nullptr;
		bool disabled = false;
	};

	Type type;
	RID self;
	ObjectID instance_id = 0;
	uint32_t collision_layer = 1;
	uint32_t collision_mask = 1;
	// Most objects hold one shape: it lives in the object, not a block of its own.
	InlineVector<Shape> shapes;
	SpaceSW *space = nullptr;
	// This object's entry in its space's list of objects.
	SelfList<CollisionObjectSW> space_entry;
	Transform transform;
	Transform inv_transform;
	bool _static = true;
	SelfList<CollisionObjectSW> pending_shape_update_list;
	bool ray_pickable = true;
	// In a space whose broad phase has none of its shapes yet, waiting on
	// the space's pending placement list. A game places what it has just
	// added (add_child, then the transform): entering at the transform it
	// had, every new object paired with all the others still waiting at the
	// origin. Until then no update touches the broad phase.
	bool entering = false;
	SelfList<CollisionObjectSW> pending_placement;

	void _mark_pending();
	// Puts shape p_index's box in the space's broad phase, giving the shape
	// its element there first if it has none yet.
	void _place_shape(int p_index, const AABB &p_aabb);

protected:
	void _update_shapes_with_motion(const Vector3 &p_motion);
	// The same with the boxes swept from the current transform to p_to: an
	// object that turns or is scaled as it moves is covered where it ends.
	void _update_shapes_swept_to(const Transform &p_to);

	void _set_transform(const Transform &p_transform, bool p_update_shapes = true) {
		transform = p_transform;
		if (p_update_shapes) {
			_update_shapes();
		}
	}
	void _set_inv_transform(const Transform &p_transform) { inv_transform = p_transform; }
	void _set_static(bool p_static);
	// Takes every shape's element out of the broad phase.
	void _unregister_shapes();

	// The shape list, a shape's placement or its geometry changed.
	virtual void _shapes_changed() = 0;
	// Called before a change to the shapes reaches the broad phase, while
	// the pairs it may end are still there: what rests against the object
	// (or inside an area) is told before its contact goes.
	virtual void _shapes_changing() {}
	// The shapes are in the broad phase of the space it entered, with the
	// pairs they found.
	virtual void _entered_space() {}
	void _set_space(SpaceSW *p_space);

	explicit CollisionObjectSW(Type p_type);

public:
	// Recomputes every shape's world box and size measure; nothing while
	// the object waits to enter its space's broad phase.
	void _update_shapes();
	// Ends the wait after entering a space: every shape enters the broad
	// phase at the transform, then the subclass is told. The space calls it
	// before anything reads its broad phase.
	void place_pending_shapes();
	bool is_entering_space() const { return entering; }

	Type get_type() const { return type; }

	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	void set_instance_id(ObjectID p_id) { instance_id = p_id; }
	ObjectID get_instance_id() const { return instance_id; }

	void set_ray_pickable(bool p_enable) { ray_pickable = p_enable; }
	bool is_ray_pickable() const { return ray_pickable; }

	void _shape_changed() override;

	void add_shape(ShapeSW *p_shape, const Transform &p_transform = Transform());
	void set_shape(int p_index, ShapeSW *p_shape);
	void set_shape_transform(int p_index, const Transform &p_transform);
	void set_shape_as_disabled(int p_index, bool p_disabled);
	void remove_shape(int p_index);
	// Every entry holding the shape, lowest index first.
	void remove_shape(ShapeSW *p_shape) override;

	int get_shape_count() const { return shapes.size(); }
	// The index accessors report an index outside the list and then give a
	// neutral value: null, identity, the empty box, 0, disabled.
	// Inline: a contact pair's setup asks for both every step.
	ShapeSW *get_shape(int p_index) const {
		FAIL_INDEX_V(p_index, shapes.size(), nullptr);
		return shapes[p_index].shape;
	}
	Transform get_shape_transform(int p_index) const {
		FAIL_INDEX_V(p_index, shapes.size(), Transform());
		return shapes[p_index].xform;
	}
	Transform get_shape_inv_transform(int p_index) const;
	AABB get_shape_aabb(int p_index) const;
	real_t get_shape_area(int p_index) const;
	bool is_shape_disabled(int p_index) const {
		FAIL_INDEX_V(p_index, shapes.size(), true);
		return shapes[p_index].disabled;
	}
	BroadPhaseSW::ID get_shape_bpid(int p_index) const { return shapes[p_index].bpid; }

	const Transform &get_transform() const { return transform; }
	const Transform &get_inv_transform() const { return inv_transform; }
	SpaceSW *get_space() const { return space; }
	bool is_static() const { return _static; }

	void set_collision_layer(uint32_t p_layer) { collision_layer = p_layer; }
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask) { collision_mask = p_mask; }
	uint32_t get_collision_mask() const { return collision_mask; }
	// Either side's layer in the other's mask is enough.
	bool test_collision_mask(const CollisionObjectSW *p_other) const {
		return (collision_layer & p_other->collision_mask) || (p_other->collision_layer & collision_mask);
	}

	// Moves the object to another space or to none; bodies and areas do their
	// own bookkeeping and call _set_space.
	virtual void set_space(SpaceSW *p_space) = 0;

	// Leaves the pending list; the server takes the object out of its space
	// and removes its shapes first.
	~CollisionObjectSW() override;
};
