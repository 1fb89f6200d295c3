/*
 * Publishes the record of a 2D motion test to scripts. Most values are passed on as recorded, but
 * the collider object is looked up from its instance id at the time of the call. That makes it the
 * one result that can change after the test has finished.
 */
#include "servers/physics_2d_test_motion_result.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/object_db.h"

Object *Physics2DTestMotionResult::get_collider() const {
	// An id of 0 means that no object was recorded, so the lookup is skipped. Going through the id
	// instead of a stored pointer gives null once the object has been freed.
	return result.collider_id ? ObjectDB::get_instance(result.collider_id) : nullptr;
}

void Physics2DTestMotionResult::_bind_methods() {
	ClassDB::bind_method("get_motion", &Physics2DTestMotionResult::get_motion);
	ClassDB::bind_method("get_motion_remainder", &Physics2DTestMotionResult::get_motion_remainder);
	ClassDB::bind_method("get_collision_point", &Physics2DTestMotionResult::get_collision_point);
	ClassDB::bind_method("get_collision_normal", &Physics2DTestMotionResult::get_collision_normal);
	ClassDB::bind_method("get_collider_velocity", &Physics2DTestMotionResult::get_collider_velocity);
	ClassDB::bind_method("get_collider_id", &Physics2DTestMotionResult::get_collider_id);
	ClassDB::bind_method("get_collider_rid", &Physics2DTestMotionResult::get_collider_rid);
	ClassDB::bind_method("get_collider", &Physics2DTestMotionResult::get_collider);
	ClassDB::bind_method("get_collider_shape", &Physics2DTestMotionResult::get_collider_shape);

	// The object instance id hint, which has no name among the hints.
	const PropertyHint object_id_hint = PropertyHint(23);
	// The class binds no setters, so each property is paired with a getter alone.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion"), "", "get_motion");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion_remainder"), "", "get_motion_remainder");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "collision_point"), "", "get_collision_point");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "collision_normal"), "", "get_collision_normal");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "collider_velocity"), "", "get_collider_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_id", object_id_hint), "", "get_collider_id");
	// This RID is the field named collider in the record; the script property collider below is
	// the object found through collider_id. After that object is freed, the RID and the id still
	// read as recorded.
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "collider_rid"), "", "get_collider_rid");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "collider"), "", "get_collider");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_shape"), "", "get_collider_shape");
}
