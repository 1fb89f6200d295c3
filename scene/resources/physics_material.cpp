/*
 * Stores a surface's friction and bounce with their two flags and publishes them as properties.
 * Each setter writes its field before it signals, so a listener that reads back sees the new
 * value.
 */
#include "scene/resources/physics_material.h"

#include "core/class_db.h"

// The signal goes out even when the value stays the same.
void PhysicsMaterial::set_friction(real_t p_val) {
	friction = p_val;
	emit_changed();
}

void PhysicsMaterial::set_rough(bool p_val) {
	rough = p_val;
	emit_changed();
}

void PhysicsMaterial::set_bounce(real_t p_val) {
	bounce = p_val;
	emit_changed();
}

void PhysicsMaterial::set_absorbent(bool p_val) {
	absorbent = p_val;
	emit_changed();
}

void PhysicsMaterial::_bind_methods() {
	ClassDB::bind_method("set_friction", &PhysicsMaterial::set_friction);
	ClassDB::bind_method("get_friction", &PhysicsMaterial::get_friction);
	ClassDB::bind_method("set_rough", &PhysicsMaterial::set_rough);
	ClassDB::bind_method("is_rough", &PhysicsMaterial::is_rough);
	ClassDB::bind_method("set_bounce", &PhysicsMaterial::set_bounce);
	ClassDB::bind_method("get_bounce", &PhysicsMaterial::get_bounce);
	ClassDB::bind_method("set_absorbent", &PhysicsMaterial::set_absorbent);
	ClassDB::bind_method("is_absorbent", &PhysicsMaterial::is_absorbent);

	// The accessor names must match the methods bound above, since the property reaches its field
	// only through them.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "friction"), "set_friction", "get_friction");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rough"), "set_rough", "is_rough");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bounce"), "set_bounce", "get_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "absorbent"), "set_absorbent", "is_absorbent");
}
