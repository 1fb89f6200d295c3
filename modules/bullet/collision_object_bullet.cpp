/*
 * Keeps Bullet collision objects and their shapes in step with the engine's placements, scales and
 * shape lists. A placement is split: Bullet receives rotation and origin, while body and entry
 * scale are multiplied together when an entry's Bullet shape is made. Edits to a single shape
 * entry change the list first and then go through _reload_shapes_after, which patches the existing
 * compound if it can and otherwise rebuilds. main_shape is either a compound this object owns or a
 * borrowed pointer to its lone entry's shape, so it must be cleared before that entry releases its
 * shape.
 */
#include "modules/bullet/collision_object_bullet.h"

#include "core/error_macros.h"
#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/space_bullet.h"
#include "modules/bullet/tandu_compound_shape.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <cmath>

// A scale change this small is noise from composing transforms, not a
// resize: rebuilding every Bullet shape for it would cost a frame.
static const real_t BODY_SCALE_EPSILON = 0.001;

// The tolerance is absolute and inclusive: 1.0005 equals 1, and 1.002 does not.
static bool scale_component_equal(real_t p_a, real_t p_b) {
	return std::fabs(p_a - p_b) <= BODY_SCALE_EPSILON;
}

// Exact, on the nine basis elements and the origin alone: Bullet's own
// comparison also reads the fourth lanes, which conversions leave unset.
static bool is_identity(const btTransform &p_transform) {
	const btMatrix3x3 &b = p_transform.getBasis();
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++) {
			if (b[r][c] != (r == c ? 1 : 0)) {
				return false;
			}
		}
	}
	const btVector3 &o = p_transform.getOrigin();
	return o.x() == 0 && o.y() == 0 && o.z() == 0;
}

/* ShapeWrapper */

CollisionObjectBullet::ShapeWrapper::ShapeWrapper(ShapeBullet *p_shape, const Transform &p_transform, bool p_active) :
		shape(p_shape),
		active(p_active) {
	set_transform(p_transform);
}

// An entry scaled by (2, 1, 1) ends with that scale in one field and unit-length columns in the
// other. The scale is read from p_transform, since transform no longer holds it after the last
// step.
void CollisionObjectBullet::ShapeWrapper::set_transform(const Transform &p_transform) {
	T_TO_B(p_transform.get_basis().get_scale_abs(), scale);
	T_TO_B(p_transform, transform);
	UNSCALE_BT_BASIS(transform);
}

btTransform CollisionObjectBullet::ShapeWrapper::get_adjusted_transform() const {
	return transform;
}

void CollisionObjectBullet::ShapeWrapper::claim_bt_shape(const btVector3 &p_body_scale) {
	// An entry keeps the shape it has, so reload_shapes can call this for every entry and build
	// only what is absent. A change of scale, shape or active state takes effect only after
	// release_bt_shape.
	if (bt_shape) {
		return;
	}
	// The product is per component: an entry at (2, 1, 1) in a body at (0.5, 1, 1) comes to (1, 1,
	// 1) and can use the shared shape.
	const btVector3 use_scale = scale * p_body_scale;
	if (!active) {
		// A disabled entry still gets a shape, an empty one, so child indices in the compound keep
		// matching entry indices.
		bt_shape = ShapeBullet::create_shape_empty();
	} else if (use_scale.x() == 1 && use_scale.y() == 1 && use_scale.z() == 1) {
		bt_shape = shape->claim_shared_bt_shape();
		shared_bt_shape = true;
	} else {
		bt_shape = shape->create_bt_shape(use_scale, 0);
	}
}

// A shared shape goes back to the ShapeBullet that lent it, while a scaled or empty one belongs to
// the entry and is deleted. An entry that never claimed one deletes null, which does nothing.
// Resetting both fields lets the next claim start afresh.
void CollisionObjectBullet::ShapeWrapper::release_bt_shape() {
	if (shared_bt_shape) {
		shape->release_shared_bt_shape(bt_shape);
	} else {
		delete bt_shape;
	}
	bt_shape = nullptr;
	shared_bt_shape = false;
}

/* CollisionObjectBullet */

CollisionObjectBullet::CollisionObjectBullet(Type p_type) :
		type(p_type) {}

CollisionObjectBullet::~CollisionObjectBullet() {
	// Each removal calls back on_exit_area, which shrinks the list.
	for (int i = areas_overlapped.size() - 1; i >= 0; i--) {
		// The list may have shrunk by more than one entry since the last step, so the index is
		// checked against its present size.
		if (i < areas_overlapped.size()) {
			areas_overlapped[i]->remove_overlap(this, false);
		}
	}
	destroyBulletCollisionObject();
}

void CollisionObjectBullet::set_body_scale(const Vector3 &p_new_scale) {
	// The comparison is with the last accepted scale, not the last requested one, so slow drift is
	// still caught: from 1, a request for 1.0006 is ignored, and a following 1.0012 is applied.
	if (!scale_component_equal(p_new_scale.x, body_scale.x) || !scale_component_equal(p_new_scale.y, body_scale.y) || !scale_component_equal(p_new_scale.z, body_scale.z)) {
		body_scale = p_new_scale;
		body_scale_changed();
	}
}

btVector3 CollisionObjectBullet::get_bt_body_scale() const {
	btVector3 scale;
	T_TO_B(body_scale, scale);
	return scale;
}

void CollisionObjectBullet::body_scale_changed() {
	// Only marks the shapes as stale here; RigidCollisionObjectBullet's override also rebuilds
	// them at once.
	force_shape_reset = true;
}

void CollisionObjectBullet::add_collision_exception(const CollisionObjectBullet *p_ignore_object) {
	// Recorded before the null check, so the exception is listed even while there is no Bullet
	// object to apply it to.
	exceptions.insert(p_ignore_object->get_self());
	if (!bt_collision_object) {
		return;
	}
	bt_collision_object->setIgnoreCollisionCheck(p_ignore_object->bt_collision_object, true);
	if (space && bt_collision_object->getBroadphaseHandle()) {
		// The pair itself stays in Bullet's cache; what goes is its collision algorithm with the
		// contacts it holds. Otherwise contacts computed before the change could linger.
		space->get_broadphase()->getOverlappingPairCache()->cleanProxyFromPairs(bt_collision_object->getBroadphaseHandle(), space->get_dispatcher());
	}
	_wake_pair(p_ignore_object);
}

void CollisionObjectBullet::_wake_pair(const CollisionObjectBullet *p_other) {
	// Their contact ends or may begin: neither stays asleep over it.
	if (!space) {
		return;
	}
	// Both callers return early without a Bullet object, so only the other side needs a null
	// check.
	bt_collision_object->activate();
	if (p_other->bt_collision_object) {
		p_other->bt_collision_object->activate();
	}
}

void CollisionObjectBullet::remove_collision_exception(const CollisionObjectBullet *p_ignore_object) {
	exceptions.erase(p_ignore_object->get_self());
	if (!bt_collision_object) {
		return;
	}
	bt_collision_object->setIgnoreCollisionCheck(p_ignore_object->bt_collision_object, false);
	if (space && bt_collision_object->getBroadphaseHandle()) {
		// As when adding, cached algorithms are dropped so that the pair is worked out again under
		// the new rule.
		space->get_broadphase()->getOverlappingPairCache()->cleanProxyFromPairs(bt_collision_object->getBroadphaseHandle(), space->get_dispatcher());
	}
	_wake_pair(p_ignore_object);
}

// Answers from Bullet's own ignore list, not from exceptions, so the result is false while either
// side has no Bullet object, even for a recorded exception.
bool CollisionObjectBullet::has_collision_exception(const CollisionObjectBullet *p_other_object) const {
	if (!bt_collision_object || !p_other_object->bt_collision_object) {
		return false;
	}
	return !bt_collision_object->checkCollideWith(p_other_object->bt_collision_object);
}

bool CollisionObjectBullet::test_collision_mask(CollisionObjectBullet *p_other) const {
	// One direction is enough: layer 1 with mask 0 against layer 2 with mask 1 passes, because 1 &
	// 1 is nonzero.
	return (collision_layer & p_other->collision_mask) || (p_other->collision_layer & collision_mask);
}

void CollisionObjectBullet::set_collision_enabled(bool p_enabled) {
	// Stored even without a Bullet object; setupBulletCollisionObject applies it later. The flag
	// below stops the physical response only, and Bullet still detects contacts.
	collisions_enabled = p_enabled;
	if (!bt_collision_object) {
		return;
	}
	if (collisions_enabled) {
		bt_collision_object->setCollisionFlags(bt_collision_object->getCollisionFlags() & (~btCollisionObject::CF_NO_CONTACT_RESPONSE));
	} else {
		bt_collision_object->setCollisionFlags(bt_collision_object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
	}
}

void CollisionObjectBullet::notify_new_overlap(AreaBullet *p_area) {
	areas_overlapped.push_back(p_area);
}

void CollisionObjectBullet::on_exit_area(AreaBullet *p_area) {
	const int index = areas_overlapped.find(p_area);
	// An area that is not in the list is ignored.
	if (index != -1) {
		areas_overlapped.remove(index);
	}
}

void CollisionObjectBullet::set_tandu_object_flags(int p_flags) {
	// Needs a Bullet object, so setupBulletCollisionObject must have run; the same holds for the
	// getter and the transform calls below.
	bt_collision_object->setUserIndex2(p_flags);
}

int CollisionObjectBullet::get_tandu_object_flags() const {
	return bt_collision_object->getUserIndex2();
}

void CollisionObjectBullet::set_transform(const Transform &p_global_transform) {
	// Checked before anything changes, so a refused transform leaves both the scale and the
	// placement as they were.
	FAIL_IF(!is_finite_bt(p_global_transform));
	// The scale must be taken here, from the engine's transform, because the Bullet copy loses it
	// two steps later. For a rigid object this may rebuild the shapes before the move.
	set_body_scale(p_global_transform.basis.get_scale_abs());
	btTransform bt_transform;
	T_TO_B(p_global_transform, bt_transform);
	UNSCALE_BT_BASIS(bt_transform);
	set_transform__bullet(bt_transform);
}

Transform CollisionObjectBullet::get_transform() const {
	Transform t;
	B_TO_T(get_transform__bullet(), t);
	// Bullet's transform carries no scale, so it is put back from body_scale. A change too small
	// for set_body_scale is not seen here: with body_scale at 1, a requested 1.0005 reads back as
	// 1.
	t.basis.scale(body_scale);
	return t;
}

void CollisionObjectBullet::set_transform__bullet(const btTransform &p_global_transform) {
	bt_collision_object->setWorldTransform(p_global_transform);
	notify_transform_changed();
}

const btTransform &CollisionObjectBullet::get_transform__bullet() const {
	return bt_collision_object->getWorldTransform();
}

void CollisionObjectBullet::notify_transform_changed() {
	is_transform_changed = true;
}

void CollisionObjectBullet::setupBulletCollisionObject(btCollisionObject *p_collision_object, bool p_owned) {
	bt_collision_object = p_collision_object;
	owns_bt_collision_object = p_owned;
	// The pointer and the type index let code that is handed only the Bullet object find its way
	// back to this one.
	bt_collision_object->setUserPointer(this);
	bt_collision_object->setUserIndex(type);
	// Bullet starts the second index at -1, which would read as every flag.
	bt_collision_object->setUserIndex2(0);
	// Applies a setting that may have been made before the Bullet object existed.
	set_collision_enabled(collisions_enabled);
	// Added with OR to keep the flags just set. Bullet calls its contact-added callback only for
	// objects that carry this flag.
	bt_collision_object->setCollisionFlags(bt_collision_object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
}

void CollisionObjectBullet::destroyBulletCollisionObject() {
	// An object that is not owned is merely let go; the pointer becomes null in both cases.
	if (owns_bt_collision_object) {
		delete bt_collision_object;
	}
	bt_collision_object = nullptr;
}

/* RigidCollisionObjectBullet */

uint64_t RigidCollisionObjectBullet::compound_children_placed = 0;

RigidCollisionObjectBullet::RigidCollisionObjectBullet(Type p_type) :
		CollisionObjectBullet(p_type) {}

RigidCollisionObjectBullet::~RigidCollisionObjectBullet() {
	// The second argument skips the rebuild, which would make a new compound during destruction.
	remove_all_shapes(true, true);
	// Only a compound can still be here: a lone entry's shape was released with its entry, which
	// also cleared main_shape.
	if (main_shape && main_shape->isCompound()) {
		delete main_shape;
	}
	main_shape = nullptr;
}

void RigidCollisionObjectBullet::add_shape(ShapeBullet *p_shape, const Transform &p_transform, bool p_disabled) {
	FAIL_IF(!is_finite_bt(p_transform));
	shapes.push_back(ShapeWrapper(p_shape, p_transform, !p_disabled));
	// Registered once per entry, so a shape used twice is registered twice; replacing or removing
	// an entry calls remove_owner once for it.
	p_shape->add_owner(this);
	_reload_shapes_after(COMPOUND_EDIT_APPEND);
}

void RigidCollisionObjectBullet::set_shape(int p_index, ShapeBullet *p_shape) {
	FAIL_INDEX(p_index, get_shape_count());
	ShapeWrapper &shp = shapes[p_index];
	// The shape it holds again: rebuilt all the same, waking nothing.
	const SpaceBullet::QuietRebuild quiet(p_shape == shp.shape);
	shp.shape->remove_owner(this);
	p_shape->add_owner(this);
	// True when this lone entry's shape serves directly as the main shape. The release below may
	// free it, so the pointer must go first.
	if (shp.bt_shape == main_shape) {
		main_shape = nullptr;
	}
	// Must come before the entry takes its new shape, because a shared Bullet shape is handed back
	// through the old one.
	shp.release_bt_shape();
	shp.shape = p_shape;
	_reload_shapes_after(COMPOUND_EDIT_REPLACE, p_index);
}

ShapeBullet *RigidCollisionObjectBullet::get_shape(int p_index) const {
	FAIL_INDEX_V(p_index, get_shape_count(), nullptr);
	return shapes[p_index].shape;
}

btCollisionShape *RigidCollisionObjectBullet::get_bt_shape(int p_index) const {
	FAIL_INDEX_V(p_index, get_shape_count(), nullptr);
	return shapes[p_index].bt_shape;
}

int RigidCollisionObjectBullet::find_shape(ShapeBullet *p_shape) const {
	return find_shape_after(p_shape, -1);
}

int RigidCollisionObjectBullet::find_shape_after(ShapeBullet *p_shape, int p_after) const {
	const int size = shapes.size();
	// Passing the previous result as p_after steps through entries that hold the same shape.
	// Values below -1 start at 0.
	for (int i = MAX(p_after + 1, 0); i < size; i++) {
		if (shapes[i].shape == p_shape) {
			return i;
		}
	}
	return -1;
}

void RigidCollisionObjectBullet::remove_shape_full(ShapeBullet *p_shape) {
	// Runs backwards so that removing an entry does not shift those still to be visited.
	for (int i = shapes.size() - 1; i >= 0; i--) {
		if (shapes[i].shape == p_shape) {
			internal_shape_destroy(i);
			shapes.remove(i);
		}
	}
	// Called without naming an edit, since several entries may have gone; the compound is
	// therefore rebuilt whole.
	reload_shapes();
}

void RigidCollisionObjectBullet::remove_shape_full(int p_index) {
	FAIL_INDEX(p_index, get_shape_count());
	internal_shape_destroy(p_index);
	shapes.remove(p_index);
	// The last goes first as a body is freed child by child; a polygon's
	// pieces go first to last.
	_reload_shapes_after(p_index == shapes.size() ? COMPOUND_EDIT_POP : COMPOUND_EDIT_REMOVE, p_index);
}

void RigidCollisionObjectBullet::remove_all_shapes(bool p_permanentely, bool p_not_update_shapes) {
	for (int i = shapes.size() - 1; i >= 0; i--) {
		internal_shape_destroy(i, p_permanentely);
	}
	shapes.clear();
	// With p_not_update_shapes set, main_shape keeps pointing at the old compound, if there was
	// one, and the caller must deal with it.
	if (!p_not_update_shapes) {
		reload_shapes();
	}
}

void RigidCollisionObjectBullet::set_shape_transform(int p_index, const Transform &p_transform) {
	FAIL_INDEX(p_index, get_shape_count());
	FAIL_IF(!is_finite_bt(p_transform));
	// The new placement is converted on a copy, so the test below compares values that went
	// through the same conversion. Setting an identical placement then costs no rebuild.
	ShapeWrapper placed = shapes[p_index];
	placed.set_transform(p_transform);
	if (placed.transform == shapes[p_index].transform && placed.scale == shapes[p_index].scale) {
		return;
	}
	shapes[p_index].set_transform(p_transform);
	_reload_shapes_after(COMPOUND_EDIT_MOVE, p_index);
}

const btTransform &RigidCollisionObjectBullet::get_bt_shape_transform(int p_index) const {
	static const btTransform identity = btTransform::getIdentity();
	FAIL_INDEX_V(p_index, get_shape_count(), identity);
	return shapes[p_index].transform;
}

Transform RigidCollisionObjectBullet::get_shape_transform(int p_index) const {
	FAIL_INDEX_V(p_index, get_shape_count(), Transform());
	Transform t;
	B_TO_T(shapes[p_index].transform, t);
	return t;
}

void RigidCollisionObjectBullet::set_shape_disabled(int p_index, bool p_disabled) {
	FAIL_INDEX(p_index, get_shape_count());
	if (shapes[p_index].active == !p_disabled) {
		return;
	}
	shapes[p_index].active = !p_disabled;
	// Releases the entry's Bullet shape, so the next claim picks the empty or the real one by the
	// new state.
	shape_changed(p_index);
}

bool RigidCollisionObjectBullet::is_shape_disabled(int p_index) {
	FAIL_INDEX_V(p_index, get_shape_count(), false);
	return !shapes[p_index].active;
}

void RigidCollisionObjectBullet::shape_changed(int p_shape_index) {
	FAIL_INDEX(p_shape_index, get_shape_count());
	ShapeWrapper &shp = shapes[p_shape_index];
	// As in set_shape, a main shape borrowed from this entry must be forgotten before it is
	// released.
	if (shp.bt_shape == main_shape) {
		main_shape = nullptr;
	}
	shp.release_bt_shape();
	_reload_shapes_after(COMPOUND_EDIT_REPLACE, p_shape_index);
}

void RigidCollisionObjectBullet::_reload_shapes_after(CompoundEdit p_edit, int p_index) {
	// The edit is a hint that holds for this one reload. It is cleared afterwards so that a later
	// direct call to reload_shapes does not repeat it.
	compound_edit = p_edit;
	compound_edit_index = p_index;
	reload_shapes();
	compound_edit = COMPOUND_EDIT_NONE;
	compound_edit_index = -1;
}

// The child an entry makes: its placement, the origin scaled by the body
// (the scale is built into the entry's Bullet shape).
static btTransform child_transform(const CollisionObjectBullet::ShapeWrapper &p_entry, const btVector3 &p_body_scale) {
	btTransform scaled = p_entry.transform;
	// An entry at (1, 0, 0) in a body scaled by (2, 1, 1) is placed at (2, 0, 0).
	scaled.getOrigin() *= p_body_scale;
	return scaled;
}

bool RigidCollisionObjectBullet::_edit_compound() {
	// A forced reset makes every child stale, not just the edited one, so patching is refused.
	// Every refusal in this method comes before the compound or an entry is touched, which lets
	// reload_shapes start over from the list.
	if (compound_edit == COMPOUND_EDIT_NONE || force_shape_reset || !main_shape || !main_shape->isCompound()) {
		return false;
	}
	// Every compound main shape is made by reload_shapes below.
	TanduCompoundShape *compound = static_cast<TanduCompoundShape *>(main_shape);
	const int shape_count = shapes.size();
	const int child_count = compound->getNumChildShapes();
	const btVector3 body_scale(get_bt_body_scale());
	switch (compound_edit) {
		case COMPOUND_EDIT_APPEND: {
			// A first entry may stand alone, without the compound.
			if (shape_count < 2 || child_count != shape_count - 1) {
				return false;
			}
			ShapeWrapper &entry = shapes[shape_count - 1];
			entry.claim_bt_shape(body_scale);
			compound->append_child(child_transform(entry, body_scale), entry.bt_shape);
			compound_children_placed++;
		} break;
		case COMPOUND_EDIT_POP: {
			// So may the one entry left.
			if (shape_count < 2 || child_count != shape_count + 1) {
				return false;
			}
			compound->pop_child();
		} break;
		case COMPOUND_EDIT_REPLACE: {
			// No minimum of two here: a replacement leaves the placement alone, so a lone entry
			// that needed a compound before still needs it.
			if (child_count != shape_count || compound_edit_index < 0 || compound_edit_index >= shape_count) {
				return false;
			}
			ShapeWrapper &entry = shapes[compound_edit_index];
			entry.claim_bt_shape(body_scale);
			compound->replace_child_shape(compound_edit_index, entry.bt_shape);
			compound_children_placed++;
		} break;
		case COMPOUND_EDIT_MOVE: {
			// One entry may stand alone once it sits at the identity.
			if (shape_count < 2 || child_count != shape_count || compound_edit_index < 0 || compound_edit_index >= shape_count) {
				return false;
			}
			compound->move_child(compound_edit_index, child_transform(shapes[compound_edit_index], body_scale));
			compound_children_placed++;
		} break;
		case COMPOUND_EDIT_REMOVE: {
			// The index is checked against the children, which still include the one to remove.
			if (shape_count < 2 || child_count != shape_count + 1 || compound_edit_index < 0 || compound_edit_index >= child_count) {
				return false;
			}
			// Later entries have moved down by one in the list, and the children must end in the
			// same order for indices to keep matching.
			compound->remove_child(compound_edit_index);
		} break;
		case COMPOUND_EDIT_NONE:
			return false;
	}
	main_shape_changed();
	return true;
}

void RigidCollisionObjectBullet::reload_shapes() {
	if (_edit_compound()) {
		return;
	}
	// Only a compound is owned through main_shape; anything else belongs to an entry. Deleting a
	// Bullet compound leaves its child shapes alive, so entries can reuse theirs below.
	if (main_shape && main_shape->isCompound()) {
		delete main_shape;
	}
	main_shape = nullptr;

	const int shape_count = shapes.size();

	// Without this release claim_bt_shape would keep the shapes built for the old scale. It comes
	// after the compound that refers to them is gone.
	if (force_shape_reset) {
		for (int i = 0; i < shape_count; i++) {
			shapes[i].release_bt_shape();
		}
		force_shape_reset = false;
	}

	const btVector3 body_scale(get_bt_body_scale());

	// The common one-shape body at its own origin needs no compound.
	if (shape_count == 1 && is_identity(shapes[0].transform)) {
		shapes[0].claim_bt_shape(body_scale);
		main_shape = shapes[0].bt_shape;
		main_shape_changed();
		return;
	}

	// Also reached with no entries, so main_shape is then an empty compound rather than null.
	TanduCompoundShape *compound = new TanduCompoundShape(shape_count);
	for (int i = 0; i < shape_count; i++) {
		shapes[i].claim_bt_shape(body_scale);
		compound->addChildShape(child_transform(shapes[i], body_scale), shapes[i].bt_shape);
	}
	// A rebuild of five entries counts five, while an append, replacement or move in place counts
	// one.
	compound_children_placed += shape_count;
	compound->recalculateLocalAabb();
	main_shape = compound;
	main_shape_changed();
}

void RigidCollisionObjectBullet::body_scale_changed() {
	// The base call must come first: the flag it sets makes reload_shapes release every entry's
	// shape instead of reusing it.
	CollisionObjectBullet::body_scale_changed();
	reload_shapes();
}

// Detaches the entry from its shape and gives up its Bullet shape, but leaves the entry in the
// list; the caller removes it and decides on the reload.
void RigidCollisionObjectBullet::internal_shape_destroy(int p_index, bool p_permanentely) {
	ShapeWrapper &shp = shapes[p_index];
	shp.shape->remove_owner(this, p_permanentely);
	if (shp.bt_shape == main_shape) {
		main_shape = nullptr;
	}
	shp.release_bt_shape();
}
