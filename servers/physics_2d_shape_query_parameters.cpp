/*
 * Takes in the inputs of a 2D shape query and publishes them to scripts as methods and properties.
 * A shape resource is reduced to its RID on the way in, and the exclusion list changes form: an
 * array at the boundary, a set inside. The properties refer to accessors by their bound names, so
 * the methods are registered first.
 */
#include "servers/physics_2d_shape_query_parameters.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/method_bind.h"

// A null resource is refused before the dereference and leaves the earlier shape in place. Only
// the RID is taken from the resource.
void Physics2DShapeQueryParameters::set_shape(const RES &p_shape) {
	FAIL_IF(p_shape.is_null());
	shape = p_shape->get_rid();
}

void Physics2DShapeQueryParameters::set_exclude(const Vector<RID> &p_exclude) {
	// Clearing first makes the call replace the list instead of adding to it, so an empty array
	// lifts all exclusions. Repeated RIDs collapse: A, B, A leaves two entries.
	exclude.clear();
	for (int i = 0; i < p_exclude.size(); i++) {
		exclude.insert(p_exclude[i]);
	}
}

Vector<RID> Physics2DShapeQueryParameters::get_exclude() const {
	Vector<RID> ret;
	// Sized up front so that the loop can assign by index; with two entries, idx writes 0 and 1.
	// The RIDs come out in the set's order, which need not be the order given to set_exclude.
	FAIL_IF_V(ret.resize(exclude.size()) != OK, Vector<RID>());
	int idx = 0;
	for (const Set<RID>::Element *E = exclude.front(); E; E = E->next()) {
		ret.ptrw()[idx++] = E->get();
	}
	return ret;
}

void Physics2DShapeQueryParameters::_bind_methods() {
	ClassDB::bind_method("set_shape", &Physics2DShapeQueryParameters::set_shape);
	ClassDB::bind_method("set_shape_rid", &Physics2DShapeQueryParameters::set_shape_rid);
	ClassDB::bind_method("get_shape_rid", &Physics2DShapeQueryParameters::get_shape_rid);
	ClassDB::bind_method("set_transform", &Physics2DShapeQueryParameters::set_transform);
	ClassDB::bind_method("get_transform", &Physics2DShapeQueryParameters::get_transform);
	ClassDB::bind_method("set_motion", &Physics2DShapeQueryParameters::set_motion);
	ClassDB::bind_method("get_motion", &Physics2DShapeQueryParameters::get_motion);
	ClassDB::bind_method("set_margin", &Physics2DShapeQueryParameters::set_margin);
	ClassDB::bind_method("get_margin", &Physics2DShapeQueryParameters::get_margin);
	// Scripts know this value as collision_layer, while the C++ accessors call it collision_mask.
	// The property below relies on the script names, so keep the two in step.
	ClassDB::bind_method("set_collision_layer", &Physics2DShapeQueryParameters::set_collision_mask);
	ClassDB::bind_method("get_collision_layer", &Physics2DShapeQueryParameters::get_collision_mask);
	ClassDB::bind_method("set_exclude", &Physics2DShapeQueryParameters::set_exclude);
	ClassDB::bind_method("get_exclude", &Physics2DShapeQueryParameters::get_exclude);
	ClassDB::bind_method("set_collide_with_bodies", &Physics2DShapeQueryParameters::set_collide_with_bodies);
	ClassDB::bind_method("is_collide_with_bodies_enabled", &Physics2DShapeQueryParameters::is_collide_with_bodies_enabled);
	ClassDB::bind_method("set_collide_with_areas", &Physics2DShapeQueryParameters::set_collide_with_areas);
	ClassDB::bind_method("is_collide_with_areas_enabled", &Physics2DShapeQueryParameters::is_collide_with_areas_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_layer", "get_collision_layer");
	// The hint string starts with the type number of RID, which marks the array's elements as
	// RIDs.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "exclude", PROPERTY_HINT_NONE, itos(Variant::_RID) + ":"), "set_exclude", "get_exclude");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "margin", PROPERTY_HINT_RANGE, "0,100,0.01"), "set_margin", "get_margin");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion"), "set_motion", "get_motion");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "shape_rid"), "set_shape_rid", "get_shape_rid");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "transform"), "set_transform", "get_transform");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_bodies"), "set_collide_with_bodies", "is_collide_with_bodies_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_areas"), "set_collide_with_areas", "is_collide_with_areas_enabled");
}
