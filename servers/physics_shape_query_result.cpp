#include "servers/physics_shape_query_result.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/method_bind.h"

RID PhysicsShapeQueryResult::get_result_rid(int p_index) const {
	FAIL_INDEX_V(p_index, size(), RID());
	return result[p_index].rid;
}

ObjectID PhysicsShapeQueryResult::get_result_object_id(int p_index) const {
	FAIL_INDEX_V(p_index, size(), 0);
	return result[p_index].collider_id;
}

Object *PhysicsShapeQueryResult::get_result_object(int p_index) const {
	FAIL_INDEX_V(p_index, size(), nullptr);
	return result[p_index].collider;
}

int PhysicsShapeQueryResult::get_result_object_shape(int p_index) const {
	FAIL_INDEX_V(p_index, size(), 0);
	return result[p_index].shape;
}

void PhysicsShapeQueryResult::_bind_methods() {
	ClassDB::bind_method("get_result_count", &PhysicsShapeQueryResult::get_result_count);
	ClassDB::bind_method("get_result_rid", &PhysicsShapeQueryResult::get_result_rid);
	ClassDB::bind_method("get_result_object_id", &PhysicsShapeQueryResult::get_result_object_id);
	ClassDB::bind_method("get_result_object", &PhysicsShapeQueryResult::get_result_object);
	ClassDB::bind_method("get_result_object_shape", &PhysicsShapeQueryResult::get_result_object_shape);
}
