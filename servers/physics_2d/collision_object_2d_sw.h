#pragma once

#include "core/math/transform_2d.h"
#include "core/self_list.h"
#include "core/variant.h"
#include "core/vector.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"
#include "servers/physics_2d/shape_owner_2d_sw.h"
#include "servers/physics_2d/wake_rule_2d_sw.h"

class Shape2DSW;
class Space2DSW;

// What bodies and areas share: a list of shapes placed within the object,
// its transform, its space, layers and masks. While in a space it keeps one
// broad-phase element per enabled shape, whose subindex is the shape's index,
// and hands the element the shape's world box whenever the object, the shape
// or its placement changes.
//
// Towards the shapes it is their owner: each entry counts one use of its
// shape, and the shape tells it when its geometry changes.
//
// Runs on the physics thread only, changed by the server and the step.
class CollisionObject2DSW : public ShapeOwner2DSW {
public:
	enum Type {
		TYPE_AREA,
		TYPE_BODY
	};

private:
	Type type;
	RID self;
	uint64_t instance_id = 0;
	uint64_t canvas_instance_id = 0;
	bool pickable = true;

	struct Shape {
		Transform2D xform;
		Transform2D xform_inv;
		BroadPhase2DSW::ID bpid = 0;
		// The world box last given to the broad phase.
		Rect2 aabb_cache;
		Shape2DSW *shape = nullptr;
		Variant metadata;
		bool disabled = false;
		bool one_way_collision = false;
		float one_way_collision_margin = 0;
	};

	Vector<Shape> shapes;
	Space2DSW *space = nullptr;
	Transform2D transform;
	Transform2D inv_transform;
	uint32_t collision_mask = 1;
	uint32_t collision_layer = 1;
	bool _static = true;

	// Removes shape p_index's element from the broad phase.
	void _remove_element(int p_index);
	// Whether every enabled shape's element holds its box at the transform:
	// false once the elements are taken out, a swept box is given or the
	// transform moves without the boxes (the step's motion), until
	// _update_shapes places every shape again. Only while it holds may a
	// change to one shape place that shape alone, which keeps adding n
	// shapes from placing n^2 boxes.
	bool boxes_at_transform = true;

	// Shapes from this index on lost their elements to a removal before
	// them (their subindices changed) and are placed again when the space
	// next reads its broad phase, not at each removal: a polygon's pieces,
	// removed first to last, placed every later piece again for each.
	// None of them has an element until then. PLACED_ALL when there are
	// none.
	static const int PLACED_ALL = INT32_MAX;
	int unplaced_from = PLACED_ALL;
	SelfList<CollisionObject2DSW> pending_placement;
	// Nothing waits to be placed: every update that places all shapes, and
	// taking the elements out, end the wait.
	void _placed_all();
	// In a space whose broad phase has not had its shapes yet: it entered
	// with every shape waiting (unplaced_from 0), so that the transform a
	// game sets right after is the one they enter at.
	bool entering = false;
	// The first placement after entering: tells the subclass.
	void _end_entry();

	// Gives shape p_index its world box, making its element first if needed.
	void _place_shape(int p_index, const Rect2 &p_box);
	// Places one enabled shape at the object's transform, as _update_shapes
	// places each: what a change to that shape alone needs when the others'
	// boxes are at the transform already.
	void _update_shape(int p_index);
	// After shape p_index alone changed.
	void _update_changed_shape(int p_index);
	// Takes shape p_index out; the wake rule is the caller's.
	void _remove_shape(int p_index);

protected:
	void _update_shapes_with_motion(const Vector2 &p_motion);
	void _unregister_shapes();

	void _set_transform(const Transform2D &p_transform, bool p_update_shapes = true) {
		transform = p_transform;
		if (p_update_shapes) {
			_update_shapes();
		} else {
			boxes_at_transform = false;
		}
	}
	void _set_inv_transform(const Transform2D &p_transform) { inv_transform = p_transform; }
	void _set_static(bool p_static);

	// The shape list, a shape's placement or its geometry changed.
	virtual void _shapes_changed() = 0;
	// The shapes are in the broad phase of the space it entered, with the
	// pairs they found.
	virtual void _entered_space() {}
	void _set_space(Space2DSW *p_space);

	// The wake rule (WakeRule2DSW) for what the object concerns: every
	// setter of a value that may change what holds, pushes or pulls a body.
	template <class T, class F>
	bool _change(const T &p_held, const T &p_value, F p_apply) {
		return WakeRule2DSW::change(p_held, p_value, p_apply, [this]() { _wake_concerned(); });
	}
	template <class T>
	bool _change_field(T &r_field, const T &p_value) {
		return _change(r_field, p_value, [&]() { r_field = p_value; });
	}
	// A change that is one whatever it is given (a shape added or removed).
	template <class F>
	void _changing(F p_apply) {
		_wake_concerned();
		p_apply();
		_wake_concerned();
	}
	// A body: itself and the bodies it shares a constraint with; an area:
	// the bodies its gravity and damping reach.
	virtual void _wake_concerned() = 0;

	explicit CollisionObject2DSW(Type p_type) :
			type(p_type), pending_placement(this) {}

public:
	// The world boxes of every enabled shape, to the broad phase.
	void _update_shapes();
	// Places the shapes a removal left without elements. The space calls it
	// before anything reads its broad phase (its step, queries and motion
	// tests).
	void place_pending_shapes();

	Type get_type() const { return type; }

	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	void set_instance_id(uint64_t p_id) { instance_id = p_id; }
	uint64_t get_instance_id() const { return instance_id; }
	void set_canvas_instance_id(uint64_t p_id) { canvas_instance_id = p_id; }
	uint64_t get_canvas_instance_id() const { return canvas_instance_id; }
	void set_pickable(bool p_pickable) { pickable = p_pickable; }
	bool is_pickable() const { return pickable; }

	void _shape_changed() override;

	void add_shape(Shape2DSW *p_shape, const Transform2D &p_transform = Transform2D());
	void set_shape(int p_index, Shape2DSW *p_shape);
	void set_shape_transform(int p_index, const Transform2D &p_transform);
	void set_shape_metadata(int p_index, const Variant &p_metadata);
	void set_shape_as_disabled(int p_idx, bool p_disabled);
	void remove_shape(int p_index);
	// Every entry holding the shape, lowest index first.
	void remove_shape(Shape2DSW *p_shape) override;

	int get_shape_count() const { return shapes.size(); }
	// The index accessors report an index outside the list and then give a
	// neutral value: null, identity, the empty box, nil, disabled.
	Shape2DSW *get_shape(int p_index) const;
	Transform2D get_shape_transform(int p_index) const;
	Transform2D get_shape_inv_transform(int p_index) const;
	Rect2 get_shape_aabb(int p_index) const;
	Variant get_shape_metadata(int p_index) const;
	bool is_shape_disabled(int p_index) const;
	bool is_shape_set_as_disabled(int p_idx) const;
	// The caller checks the index.
	void set_shape_as_one_way_collision(int p_idx, bool p_one_way, float p_margin);
	bool is_shape_set_as_one_way_collision(int p_idx) const;
	float get_shape_one_way_collision_margin(int p_idx) const;
	// The shape's broad-phase element, 0 when it has none.
	BroadPhase2DSW::ID get_shape_bpid(int p_index) const;

	const Transform2D &get_transform() const { return transform; }
	const Transform2D &get_inv_transform() const { return inv_transform; }
	Space2DSW *get_space() const { return space; }

	// A pair that stops colliding is never set up again while both sides
	// rest: a change wakes both.
	void set_collision_mask(uint32_t p_mask) { _change_field(collision_mask, p_mask); }
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer(uint32_t p_layer) { _change_field(collision_layer, p_layer); }
	uint32_t get_collision_layer() const { return collision_layer; }
	// Either side's layer in the other's mask is enough.
	bool test_collision_mask(const CollisionObject2DSW *p_other) const {
		return (collision_layer & p_other->collision_mask) || (p_other->collision_layer & collision_mask);
	}

	bool is_static() const { return _static; }

	// Moves the object to another space or to none; bodies and areas do their
	// own bookkeeping and call _set_space.
	virtual void set_space(Space2DSW *p_space) = 0;

	// Neither the broad phase nor the shapes' counts are touched here: the
	// server takes the object out of its space and removes its shapes first.
	~CollisionObject2DSW() override {}
};
