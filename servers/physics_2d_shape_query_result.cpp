/*
 * Gives scripts indexed access to the hits of a 2D shape query. Each getter checks its index
 * against the number of hits, then reads one field of that record, so one index used across the
 * getters describes one hit.
 */
#include "servers/physics_2d_shape_query_result.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/method_bind.h"

RID Physics2DShapeQueryResult::get_result_rid(int p_index) const {
	FAIL_INDEX_V(p_index, size(), RID());
	return result[p_index].rid;
}

ObjectID Physics2DShapeQueryResult::get_result_object_id(int p_index) const {
	FAIL_INDEX_V(p_index, size(), 0);
	return result[p_index].collider_id;
}

// Returns the pointer kept in the record, with no lookup through the object id.
Object *Physics2DShapeQueryResult::get_result_object(int p_index) const {
	FAIL_INDEX_V(p_index, size(), nullptr);
	return result[p_index].collider;
}

// A refused index yields 0, which is also a valid shape index, so callers should check the index
// against the count first.
int Physics2DShapeQueryResult::get_result_object_shape(int p_index) const {
	FAIL_INDEX_V(p_index, size(), 0);
	return result[p_index].shape;
}

void Physics2DShapeQueryResult::_bind_methods() {
	ClassDB::bind_method("get_result_count", &Physics2DShapeQueryResult::get_result_count);
	ClassDB::bind_method("get_result_rid", &Physics2DShapeQueryResult::get_result_rid);
	ClassDB::bind_method("get_result_object_id", &Physics2DShapeQueryResult::get_result_object_id);
	ClassDB::bind_method("get_result_object", &Physics2DShapeQueryResult::get_result_object);
	ClassDB::bind_method("get_result_object_shape", &Physics2DShapeQueryResult::get_result_object_shape);
}
