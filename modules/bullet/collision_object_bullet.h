#pragma once

#include "core/math/transform.h"
#include "core/object_db.h"
#include "core/math/vector3.h"
#include "core/rid.h"
#include "core/vector.h"
#include "core/vset.h"
#include "modules/bullet/rid_bullet.h"
#include "modules/bullet/shape_owner_bullet.h"
#include "core/inline_vector.h"

#include <LinearMath/btTransform.h>

class AreaBullet;
class btCollisionObject;
class btCollisionShape;
class ShapeBullet;
class SpaceBullet;

// An area, rigid body or soft body: one Bullet collision object and the
// engine-side state around it. The Bullet object carries this object as its
// user pointer and the kind as its user index, so code meeting a bare Bullet
// object (filters, result callbacks, overlap checks) can find its way back.
// A body's third user index is its space's (TanduDynamicsWorld).
// The scale of the engine transform never reaches Bullet: it is split off
// and built into the shapes.
class CollisionObjectBullet : public RIDBullet {
public:
	enum Type {
		TYPE_AREA = 0,
		TYPE_RIGID_BODY,
		TYPE_SOFT_BODY,
	};

	// Bit 0 of the engine-side flags in the Bullet object's user index 2.
	enum TanduObjectFlags {
		OBJECT_FLAG_MONITORING_AREA = 1 << 0,
	};

	// One entry of a shape list.
	struct ShapeWrapper {
		ShapeBullet *shape = nullptr;
		btCollisionShape *bt_shape = nullptr; // owned by the object, built on claim
		btTransform transform; // unscaled placement
		btVector3 scale = btVector3(1, 1, 1); // the placement's absolute scale
		bool active = true;
		bool shared_bt_shape = false; // bt_shape is the shape's shared one

		ShapeWrapper() { transform.setIdentity(); }
		ShapeWrapper(ShapeBullet *p_shape, const Transform &p_transform, bool p_active);

		void set_transform(const Transform &p_transform);
		void set_transform(const btTransform &p_transform) { transform = p_transform; }
		btTransform get_adjusted_transform() const;
		// Builds the Bullet shape unless there is one: the entry's scale times
		// the body's (unscaled, the shape's shared one), or an empty shape
		// while disabled.
		void claim_bt_shape(const btVector3 &p_body_scale);
		// Deletes the Bullet shape, or gives the shared one back.
		void release_bt_shape();
	};

protected:
	Type type;
	ObjectID instance_id = 0;
	uint32_t collision_layer = 0;
	uint32_t collision_mask = 0;
	bool collisions_enabled = true;
	bool is_static = false;
	bool ray_pickable = false;
	btCollisionObject *bt_collision_object = nullptr;
	// False when the Bullet object is a field of the subclass (a rigid
	// body's), which goes with it.
	bool owns_bt_collision_object = true;
	Vector3 body_scale = Vector3(1, 1, 1);
	bool force_shape_reset = false;
	SpaceBullet *space = nullptr;
	VSet<RID> exceptions;
	Vector<AreaBullet *> areas_overlapped;
	bool is_transform_changed = false;

public:
	explicit CollisionObjectBullet(Type p_type);
	~CollisionObjectBullet() override;

	Type getType() const { return type; }

	void set_instance_id(const ObjectID &p_id) { instance_id = p_id; }
	ObjectID get_instance_id() const { return instance_id; }

	bool is_static_object() const { return is_static; }

	void set_ray_pickable(bool p_enable) { ray_pickable = p_enable; }
	bool is_ray_pickable() const { return ray_pickable; }

	void set_body_scale(const Vector3 &p_new_scale);
	const Vector3 &get_body_scale() const { return body_scale; }
	btVector3 get_bt_body_scale() const;
	virtual void body_scale_changed();

	void add_collision_exception(const CollisionObjectBullet *p_ignore_object);
	void remove_collision_exception(const CollisionObjectBullet *p_ignore_object);
	bool has_collision_exception(const CollisionObjectBullet *p_other_object) const;
	const VSet<RID> &get_exceptions() const { return exceptions; }

	void set_collision_layer(uint32_t p_layer) {
		collision_layer = p_layer;
		on_collision_filters_change();
	}
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask) {
		collision_mask = p_mask;
		on_collision_filters_change();
	}
	uint32_t get_collision_mask() const { return collision_mask; }

	virtual void on_collision_filters_change() = 0;

	bool test_collision_mask(CollisionObjectBullet *p_other) const;

	virtual void reload_body() = 0;
	virtual void set_space(SpaceBullet *p_space) = 0;
	SpaceBullet *get_space() const { return space; }

	virtual void on_collision_checker_start() = 0;
	virtual void on_collision_checker_end() = 0;
	virtual void dispatch_callbacks() = 0;

	void set_collision_enabled(bool p_enabled);
	bool is_collisions_response_enabled() const { return collisions_enabled; }

	void notify_new_overlap(AreaBullet *p_area);
	virtual void on_enter_area(AreaBullet *p_area) = 0;
	virtual void on_exit_area(AreaBullet *p_area);
	const Vector<AreaBullet *> &get_areas_overlapped() const { return areas_overlapped; }

	void set_tandu_object_flags(int p_flags);
	int get_tandu_object_flags() const;

	void set_transform(const Transform &p_global_transform);
	Transform get_transform() const;
	virtual void set_transform__bullet(const btTransform &p_global_transform);
	virtual const btTransform &get_transform__bullet() const;

	bool is_transform_changed_flag() const { return is_transform_changed; }
	virtual void notify_transform_changed();

	btCollisionObject *get_bt_collision_object() const { return bt_collision_object; }

protected:
	// Wakes this object and p_other when in a space.
	void _wake_pair(const CollisionObjectBullet *p_other);
	// Writes the markers (user pointer, kind, response and material flags);
	// p_owned: deleted with this object or by destroyBulletCollisionObject.
	void setupBulletCollisionObject(btCollisionObject *p_collision_object, bool p_owned = true);
	void destroyBulletCollisionObject();
};

// An area or rigid body, built from a list of shapes: one Bullet shape per
// entry, and the main shape the Bullet object uses, which is the only entry's
// shape when that entry sits at the identity, else a compound with one child
// per entry (disabled entries hold empty shapes, so child index = entry
// index, which contacts and queries report).
//
// A body loaded, emptied or disabled with thousands of shapes has them
// changed one at a time, each change asking for a rebuild. When the compound holds every
// entry but the one changed, the change is made to it instead of the
// compound being made again, which gives the same children and bounds
// (TanduCompoundShape keeps them): an entry added at the end is appended,
// an entry removed is taken out (the later ones moving down), an entry that
// lost its Bullet shape (disabled, enabled, given another shape, its
// shape's data changed) gets its new one in its place and an entry placed
// anew is moved, so disabling or placing every shape of a body costs no
// rebuild. Setting a placement or a disabled flag an entry already has
// rebuilds nothing.
class RigidCollisionObjectBullet : public CollisionObjectBullet, public ShapeOwnerBullet {
protected:
	// The one change the rebuild a change asks for may make to the compound
	// instead, set for that rebuild only.
	enum CompoundEdit {
		COMPOUND_EDIT_NONE,
		COMPOUND_EDIT_APPEND, // the last entry is new
		COMPOUND_EDIT_POP, // the entry after the last is gone
		COMPOUND_EDIT_REPLACE, // the entry at compound_edit_index has no Bullet shape
		COMPOUND_EDIT_MOVE, // the entry at compound_edit_index has a new placement
		COMPOUND_EDIT_REMOVE, // the entry that was at compound_edit_index is gone
	};

	btCollisionShape *main_shape = nullptr;
	// Nearly every body and area has one shape: it lives in the object.
	InlineVector<ShapeWrapper> shapes;
	CompoundEdit compound_edit = COMPOUND_EDIT_NONE;
	int compound_edit_index = -1;

public:
	// Children placed in compounds by rebuilds and edits, over all
	// objects: what filling shape lists costs, which tests count. Written on
	// the server's thread only.
	static uint64_t compound_children_placed;

public:
	explicit RigidCollisionObjectBullet(Type p_type);
	~RigidCollisionObjectBullet() override;

	const InlineVector<ShapeWrapper> &get_shapes_wrappers() const { return shapes; }
	btCollisionShape *get_main_shape() const { return main_shape; }

	void add_shape(ShapeBullet *p_shape, const Transform &p_transform = Transform(), bool p_disabled = false);
	void set_shape(int p_index, ShapeBullet *p_shape);
	int get_shape_count() const { return shapes.size(); }
	ShapeBullet *get_shape(int p_index) const;
	btCollisionShape *get_bt_shape(int p_index) const;
	int find_shape(ShapeBullet *p_shape) const override;
	int find_shape_after(ShapeBullet *p_shape, int p_after) const override;
	void remove_shape_full(ShapeBullet *p_shape) override;
	void remove_shape_full(int p_index);
	void remove_all_shapes(bool p_permanentely = false, bool p_not_update_shapes = false);

	void set_shape_transform(int p_index, const Transform &p_transform);
	const btTransform &get_bt_shape_transform(int p_index) const;
	Transform get_shape_transform(int p_index) const;

	void set_shape_disabled(int p_index, bool p_disabled);
	bool is_shape_disabled(int p_index);

	void shape_changed(int p_shape_index) override;
	void reload_shapes() override;
	void body_scale_changed() override;

	virtual void main_shape_changed() = 0;

private:
	void internal_shape_destroy(int p_index, bool p_permanentely = false);
	// reload_shapes(), which may make p_edit to the compound in place of a
	// whole rebuild.
	void _reload_shapes_after(CompoundEdit p_edit, int p_index = -1);
	// Makes the pending edit to the compound when the compound holds every
	// entry but the one edited; false when a whole rebuild is needed.
	bool _edit_compound();
};
