/*
 * Connects body nodes to their counterparts in the physics server. PhysicsBody2D creates the
 * server body in its constructor and from then on addresses it through get_rid(). Layer, mask and
 * velocities are kept in the node and sent on at once, so getters need not ask the server, while
 * collision exceptions live only there. The material helpers work on a Ref that the derived class
 * owns; StaticBody2D passes its override to them, and the material's "changed" signal leads back
 * to the same push.
 */
#include "scene/2d/physics_body_2d.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/resources/deprecated_material_setters.h"
#include "servers/physics_2d_server.h"

// Layers and masks are 32-bit words: bit numbers run from 0 to 31.
static const int PHYSICS_LAYER_BITS = 32;

// The server body is created in the base initializer because the body mode set below, like every
// later call, needs a valid get_rid().
PhysicsBody2D::PhysicsBody2D(Physics2DServer::BodyMode p_mode) :
		CollisionObject2D(Physics2DServer::get_singleton()->body_create(), false) {
	Physics2DServer::get_singleton()->body_set_mode(get_rid(), p_mode);
	// A new server body has layer and mask 1 already.
	set_pickable(false);
}

// The field and the server must hold the same word, so changes go through this setter; the bit
// setter and _set_layers do so too.
void PhysicsBody2D::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	Physics2DServer::get_singleton()->body_set_collision_layer(get_rid(), p_layer);
}

// The mask is a separate word from the layer: changing one leaves the other as it was.
void PhysicsBody2D::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	Physics2DServer::get_singleton()->body_set_collision_mask(get_rid(), p_mask);
}

// Rebuilds the whole word from the stored one and sends it. With mask 1, setting bit 3 gives 1 | 8
// = 9, and clearing it again gives 1. The index check comes first because shifting a 32-bit value
// by 32 or more, or by a negative count, is undefined.
void PhysicsBody2D::set_collision_mask_bit(int p_bit, bool p_value) {
	FAIL_INDEX(p_bit, PHYSICS_LAYER_BITS);
	// The one is unsigned so that bit 31 can be shifted into place without touching a sign bit.
	const uint32_t bit = uint32_t(1) << p_bit;
	set_collision_mask(p_value ? (collision_mask | bit) : (collision_mask & ~bit));
}

bool PhysicsBody2D::get_collision_mask_bit(int p_bit) const {
	FAIL_INDEX_V(p_bit, PHYSICS_LAYER_BITS, false);
	// The AND gives the bit's own value, for example 8 for bit 3, and the conversion to bool makes
	// any nonzero result true.
	return collision_mask & (uint32_t(1) << p_bit);
}

// Works as set_collision_mask_bit does, on the layer word.
void PhysicsBody2D::set_collision_layer_bit(int p_bit, bool p_value) {
	FAIL_INDEX(p_bit, PHYSICS_LAYER_BITS);
	const uint32_t bit = uint32_t(1) << p_bit;
	set_collision_layer(p_value ? (collision_layer | bit) : (collision_layer & ~bit));
}

bool PhysicsBody2D::get_collision_layer_bit(int p_bit) const {
	FAIL_INDEX_V(p_bit, PHYSICS_LAYER_BITS, false);
	return collision_layer & (uint32_t(1) << p_bit);
}

// Writes one value to both words, so a mask that was set apart from the layer is overwritten.
void PhysicsBody2D::_set_layers(uint32_t p_mask) {
	set_collision_layer(p_mask);
	set_collision_mask(p_mask);
}

// Reports the layer alone; a mask that differs from it does not show here.
uint32_t PhysicsBody2D::_get_layers() const {
	return collision_layer;
}

// The server knows bodies by RID, so each one is traced back to a node: RID to instance id, id to
// object, object to PhysicsBody2D. The array has one entry for each RID the server lists, which
// means callers must expect nulls among them.
Array PhysicsBody2D::get_collision_exceptions() {
	List<RID> exceptions;
	Physics2DServer::get_singleton()->body_get_collision_exceptions(get_rid(), &exceptions);
	Array ret;
	for (List<RID>::Element *E = exceptions.front(); E; E = E->next()) {
		const ObjectID id = Physics2DServer::get_singleton()->body_get_object_instance_id(E->get());
		// A body that some other kind of node owns stays as a null entry.
		ret.push_back(Object::cast_to<PhysicsBody2D>(ObjectDB::get_instance(id)));
	}
	return ret;
}

// Accepts any Node because scripts pass one, but only a PhysicsBody2D has a body to except; null
// and other kinds are reported and nothing is changed. The request is made on this node's body,
// with the other body as its argument.
void PhysicsBody2D::add_collision_exception_with(Node *p_node) {
	FAIL_NULL(p_node);
	PhysicsBody2D *physics_body = Object::cast_to<PhysicsBody2D>(p_node);
	FAIL_IF(!physics_body);
	Physics2DServer::get_singleton()->body_add_collision_exception(get_rid(), physics_body->get_rid());
}

// Checks its argument in the same way as add_collision_exception_with and makes the opposite
// request.
void PhysicsBody2D::remove_collision_exception_with(Node *p_node) {
	FAIL_NULL(p_node);
	PhysicsBody2D *physics_body = Object::cast_to<PhysicsBody2D>(p_node);
	FAIL_IF(!physics_body);
	Physics2DServer::get_singleton()->body_remove_collision_exception(get_rid(), physics_body->get_rid());
}

// r_held refers to the derived class's own field, so the assignment below changes that field. The
// signal is connected by method name: a class that uses this helper must bind its own
// _reload_physics_characteristics, as StaticBody2D does.
void PhysicsBody2D::_install_material(Ref<PhysicsMaterial> &r_held, const Ref<PhysicsMaterial> &p_material) {
	// The old material must be let go before r_held is overwritten, or its later changes would
	// still call this body.
	if (r_held.is_valid() && r_held->is_connected("changed", this, "_reload_physics_characteristics")) {
		r_held->disconnect("changed", this, "_reload_physics_characteristics");
	}
	r_held = p_material;
	if (r_held.is_valid()) {
		r_held->connect("changed", this, "_reload_physics_characteristics");
	}
	// Pushed at once, since "changed" announces only later edits of the material. A null material
	// is pushed too, which brings the body back to the default values.
	_push_material(r_held);
}

void PhysicsBody2D::_push_material(const Ref<PhysicsMaterial> &p_material) {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	// Without a material, the values of a default one.
	ps->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_BOUNCE, p_material.is_valid() ? p_material->computed_bounce() : 0);
	// With no material, the body gets bounce 0 and friction 1.
	ps->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_FRICTION, p_material.is_valid() ? p_material->computed_friction() : 1);
}

void PhysicsBody2D::_bind_methods() {
	ClassDB::bind_method("set_collision_layer", &PhysicsBody2D::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &PhysicsBody2D::get_collision_layer);
	ClassDB::bind_method("set_collision_mask", &PhysicsBody2D::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &PhysicsBody2D::get_collision_mask);
	ClassDB::bind_method("set_collision_mask_bit", &PhysicsBody2D::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &PhysicsBody2D::get_collision_mask_bit);
	ClassDB::bind_method("set_collision_layer_bit", &PhysicsBody2D::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &PhysicsBody2D::get_collision_layer_bit);
	ClassDB::bind_method("_set_layers", &PhysicsBody2D::_set_layers);
	ClassDB::bind_method("_get_layers", &PhysicsBody2D::_get_layers);
	ClassDB::bind_method("get_collision_exceptions", &PhysicsBody2D::get_collision_exceptions);
	ClassDB::bind_method("add_collision_exception_with", &PhysicsBody2D::add_collision_exception_with);
	ClassDB::bind_method("remove_collision_exception_with", &PhysicsBody2D::remove_collision_exception_with);

	// Usage 0 keeps this combined property out of both saved scenes and the editor, while it can
	// still be reached by name. The separate layer and mask properties carry the stored values.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "layers", PROPERTY_HINT_LAYERS_2D_PHYSICS, "", 0), "_set_layers", "_get_layers");
	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_mask", "get_collision_mask");
}

// The mode is fixed here for the server body; the rest of the setup is the base class's.
StaticBody2D::StaticBody2D() :
		PhysicsBody2D(Physics2DServer::BODY_MODE_STATIC) {
}

// Sent as the body's velocity state, with the field kept for the getter.
void StaticBody2D::set_constant_linear_velocity(const Vector2 &p_vel) {
	constant_linear_velocity = p_vel;
	Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_LINEAR_VELOCITY, constant_linear_velocity);
}

void StaticBody2D::set_constant_angular_velocity(real_t p_vel) {
	constant_angular_velocity = p_vel;
	Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_ANGULAR_VELOCITY, constant_angular_velocity);
}

// The body has no friction field of its own: the value is kept in the material, so the helper is
// handed the override Ref together with this node.
void StaticBody2D::set_friction(real_t p_friction) {
	DeprecatedMaterialSetters<StaticBody2D>::set_friction(this, physics_material_override, p_friction);
}

real_t StaticBody2D::get_friction() const {
	return DeprecatedMaterialSetters<StaticBody2D>::get_friction(physics_material_override);
}

void StaticBody2D::set_bounce(real_t p_bounce) {
	DeprecatedMaterialSetters<StaticBody2D>::set_bounce(this, physics_material_override, p_bounce);
}

real_t StaticBody2D::get_bounce() const {
	return DeprecatedMaterialSetters<StaticBody2D>::get_bounce(physics_material_override);
}

// Replaces the override and pushes its values; null removes it.
void StaticBody2D::set_physics_material_override(const Ref<PhysicsMaterial> &p_physics_material_override) {
	_install_material(physics_material_override, p_physics_material_override);
}

// Runs when the held material reports a change. The connection is already in place, so only the
// values are sent again.
void StaticBody2D::_reload_physics_characteristics() {
	_push_material(physics_material_override);
}

void StaticBody2D::_bind_methods() {
	ClassDB::bind_method("set_constant_linear_velocity", &StaticBody2D::set_constant_linear_velocity);
	ClassDB::bind_method("set_constant_angular_velocity", &StaticBody2D::set_constant_angular_velocity);
	ClassDB::bind_method("get_constant_linear_velocity", &StaticBody2D::get_constant_linear_velocity);
	ClassDB::bind_method("get_constant_angular_velocity", &StaticBody2D::get_constant_angular_velocity);
	ClassDB::bind_method("set_friction", &StaticBody2D::set_friction);
	ClassDB::bind_method("get_friction", &StaticBody2D::get_friction);
	ClassDB::bind_method("set_bounce", &StaticBody2D::set_bounce);
	ClassDB::bind_method("get_bounce", &StaticBody2D::get_bounce);
	ClassDB::bind_method("set_physics_material_override", &StaticBody2D::set_physics_material_override);
	ClassDB::bind_method("get_physics_material_override", &StaticBody2D::get_physics_material_override);
	// Must stay bound under this exact name, which _install_material uses to connect and
	// disconnect.
	ClassDB::bind_method("_reload_physics_characteristics", &StaticBody2D::_reload_physics_characteristics);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "constant_linear_velocity"), "set_constant_linear_velocity", "get_constant_linear_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "constant_angular_velocity"), "set_constant_angular_velocity", "get_constant_angular_velocity");
	// Friction and bounce have usage 0, so they are not saved beside the material override that
	// holds their values.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_friction", "get_friction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_bounce", "get_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "physics_material_override", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsMaterial"), "set_physics_material_override", "get_physics_material_override");
}
