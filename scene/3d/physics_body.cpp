/*
 * Forwards the settings of 3D body nodes to the bodies the physics server simulates for them. The
 * base constructor creates the server body; the setters then store a value on the node and send it
 * on, so getters answer from the node, while collision exceptions live on the server alone.
 * Materials run through one pair of helpers: installing one listens for its "changed" signal and
 * pushes its values, and a later change pushes them again. Server calls first check that a server
 * exists; without one the node still stores its values.
 */
#include "scene/3d/physics_body.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/project_settings.h"
#include "scene/resources/deprecated_material_setters.h"

#include <cmath>

// Layers and masks are 32-bit words: bit numbers are taken modulo 32.
static const int BODY_LAYER_BITS = 32;

// The cast to unsigned comes before the remainder, so a negative number still gives a valid shift:
// -1 becomes 4294967295, whose remainder by 32 is 31, the top bit. With a signed remainder it
// would stay -1, and shifting by that is undefined. Likewise 33 selects bit 1, the value 2.
static uint32_t _body_bit(int p_bit) {
	return uint32_t(1) << (uint32_t(p_bit) % BODY_LAYER_BITS);
}

// A free function, because the result is needed as an argument of the base class constructor,
// before any member of the body exists. Without a server the node gets an empty RID.
static RID _body_create(PhysicsServer::BodyMode p_mode) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->body_create(p_mode, false) : RID();
}

PhysicsBody::PhysicsBody(PhysicsServer::BodyMode p_mode) :
		CollisionObject(_body_create(p_mode), false) {
	// A new server body has layer and mask 1 already.
}

// The setting may hold anything a project file can, so an infinity or NaN is turned into 0 here
// and cannot spread into a computed mass.
real_t PhysicsBody::_default_gravity() {
	const real_t g = real_t(float(_GLOBAL_DEF("physics/3d/default_gravity", 9.8)));
	return std::isfinite(g) ? g : 0;
}

// The node's copy is written first and without conditions, because the getter and the bit setters
// work from it and never ask the server.
void PhysicsBody::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_collision_layer(get_rid(), p_layer);
	}
}

void PhysicsBody::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_collision_mask(get_rid(), p_mask);
	}
}

// Changes one bit by rewriting the whole word through set_collision_layer, so the node and the
// server stay equal. From layer 1, setting bit 2 gives 1 | 4 = 5; clearing bit 0 then gives 4.
void PhysicsBody::set_collision_layer_bit(int p_bit, bool p_value) {
	set_collision_layer(p_value ? (collision_layer | _body_bit(p_bit)) : (collision_layer & ~_body_bit(p_bit)));
}

// The masked word turns into true when it is not zero, so bit 31 works like the others.
bool PhysicsBody::get_collision_layer_bit(int p_bit) const {
	return collision_layer & _body_bit(p_bit);
}

// Same read, change and resend as for the layer, on the mask word.
void PhysicsBody::set_collision_mask_bit(int p_bit, bool p_value) {
	set_collision_mask(p_value ? (collision_mask | _body_bit(p_bit)) : (collision_mask & ~_body_bit(p_bit)));
}

bool PhysicsBody::get_collision_mask_bit(int p_bit) const {
	return collision_mask & _body_bit(p_bit);
}

// Overwrites both words with one value. The matching getter reports the layer only, so a mask set
// separately afterwards does not show there.
void PhysicsBody::_set_layers(uint32_t p_layers) {
	set_collision_layer(p_layers);
	set_collision_mask(p_layers);
}

uint32_t PhysicsBody::_get_layers() const {
	return collision_layer;
}

// The server knows bodies by RID only. Each RID is turned into the instance id stored on that
// body, and the id into a node, so the result has one entry per exception in the server's order.
// Without a server the array is empty.
Array PhysicsBody::get_collision_exceptions() {
	Array ret;
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (!ps) {
		return ret;
	}
	List<RID> exceptions;
	ps->body_get_collision_exceptions(get_rid(), &exceptions);
	for (List<RID>::Element *E = exceptions.front(); E; E = E->next()) {
		const ObjectID id = ps->body_get_object_instance_id(E->get());
		// An exception that is no body node stays as a null entry.
		ret.push_back(Object::cast_to<PhysicsBody>(ObjectDB::get_instance(id)));
	}
	return ret;
}

// Takes any CollisionObject, a wider class than the PhysicsBody that get_collision_exceptions
// looks for. The exception is added to this body's list only; the other object's list is not
// touched.
void PhysicsBody::add_collision_exception_with(Node *p_node) {
	FAIL_NULL(p_node);
	CollisionObject *collision_object = Object::cast_to<CollisionObject>(p_node);
	FAIL_IF(!collision_object);
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_add_collision_exception(get_rid(), collision_object->get_rid());
	}
}

// Accepts the same nodes as the adding call, and likewise changes this body's list alone.
void PhysicsBody::remove_collision_exception_with(Node *p_node) {
	FAIL_NULL(p_node);
	CollisionObject *collision_object = Object::cast_to<CollisionObject>(p_node);
	FAIL_IF(!collision_object);
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_remove_collision_exception(get_rid(), collision_object->get_rid());
	}
}

// r_held is the caller's own member, replaced in place. The old material is disconnected before it
// is overwritten, since afterwards there is no reference left to disconnect. Giving the same
// material again disconnects and reconnects it, which leaves one connection. The signal names its
// target as a string, so a class using this helper must bind _reload_physics_characteristics.
void PhysicsBody::_install_material(Ref<PhysicsMaterial> &r_held, const Ref<PhysicsMaterial> &p_material) {
	if (r_held.is_valid() && r_held->is_connected("changed", this, "_reload_physics_characteristics")) {
		r_held->disconnect("changed", this, "_reload_physics_characteristics");
	}
	r_held = p_material;
	if (r_held.is_valid()) {
		r_held->connect("changed", this, "_reload_physics_characteristics");
	}
	// The signal reports later changes only, so the present values are pushed here. After a null
	// material this puts the default values back.
	_push_material(r_held);
}

void PhysicsBody::_push_material(const Ref<PhysicsMaterial> &p_material) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (!ps) {
		return;
	}
	// Without a material, the values of a default one.
	ps->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_BOUNCE, p_material.is_valid() ? p_material->computed_bounce() : 0);
	ps->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_FRICTION, p_material.is_valid() ? p_material->computed_friction() : 1);
}

void PhysicsBody::_bind_methods() {
	ClassDB::bind_method("set_collision_layer", &PhysicsBody::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &PhysicsBody::get_collision_layer);
	ClassDB::bind_method("set_collision_mask", &PhysicsBody::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &PhysicsBody::get_collision_mask);
	ClassDB::bind_method("set_collision_mask_bit", &PhysicsBody::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &PhysicsBody::get_collision_mask_bit);
	ClassDB::bind_method("set_collision_layer_bit", &PhysicsBody::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &PhysicsBody::get_collision_layer_bit);
	ClassDB::bind_method("_set_layers", &PhysicsBody::_set_layers);
	ClassDB::bind_method("_get_layers", &PhysicsBody::_get_layers);

	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
}

StaticBody::StaticBody() :
		PhysicsBody(PhysicsServer::BODY_MODE_STATIC) {
}

// The velocity is stored for its own getter. get_linear_velocity, inherited from the base, still
// answers zero, because the body itself does not move.
void StaticBody::set_constant_linear_velocity(const Vector3 &p_vel) {
	constant_linear_velocity = p_vel;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_state(get_rid(), PhysicsServer::BODY_STATE_LINEAR_VELOCITY, constant_linear_velocity);
	}
}

void StaticBody::set_constant_angular_velocity(const Vector3 &p_vel) {
	constant_angular_velocity = p_vel;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_state(get_rid(), PhysicsServer::BODY_STATE_ANGULAR_VELOCITY, constant_angular_velocity);
	}
}

// The body has no friction field of its own: the helper gets the node and its material override,
// and works on that material.
void StaticBody::set_friction(real_t p_friction) {
	DeprecatedMaterialSetters<StaticBody>::set_friction(this, physics_material_override, p_friction);
}

real_t StaticBody::get_friction() const {
	return DeprecatedMaterialSetters<StaticBody>::get_friction(physics_material_override);
}

void StaticBody::set_bounce(real_t p_bounce) {
	DeprecatedMaterialSetters<StaticBody>::set_bounce(this, physics_material_override, p_bounce);
}

real_t StaticBody::get_bounce() const {
	return DeprecatedMaterialSetters<StaticBody>::get_bounce(physics_material_override);
}

// Null is allowed and returns the body to the default bounce and friction.
void StaticBody::set_physics_material_override(const Ref<PhysicsMaterial> &p_physics_material_override) {
	_install_material(physics_material_override, p_physics_material_override);
}

// Runs when the held material emits "changed". The material object is the same one, so its values
// are sent again and the connection is left alone.
void StaticBody::_reload_physics_characteristics() {
	_push_material(physics_material_override);
}

void StaticBody::_bind_methods() {
	ClassDB::bind_method("set_constant_linear_velocity", &StaticBody::set_constant_linear_velocity);
	ClassDB::bind_method("set_constant_angular_velocity", &StaticBody::set_constant_angular_velocity);
	ClassDB::bind_method("get_constant_linear_velocity", &StaticBody::get_constant_linear_velocity);
	ClassDB::bind_method("get_constant_angular_velocity", &StaticBody::get_constant_angular_velocity);
	ClassDB::bind_method("set_friction", &StaticBody::set_friction);
	ClassDB::bind_method("get_friction", &StaticBody::get_friction);
	ClassDB::bind_method("set_bounce", &StaticBody::set_bounce);
	ClassDB::bind_method("get_bounce", &StaticBody::get_bounce);
	ClassDB::bind_method("set_physics_material_override", &StaticBody::set_physics_material_override);
	ClassDB::bind_method("get_physics_material_override", &StaticBody::get_physics_material_override);
	// The material's signal finds this method by its name, so it must be bound although it is
	// private.
	ClassDB::bind_method("_reload_physics_characteristics", &StaticBody::_reload_physics_characteristics);
	// Registered on the body base, from here: every body class has them
	// once the static body is registered.
	ClassDB::bind_method("get_collision_exceptions", &PhysicsBody::get_collision_exceptions);
	ClassDB::bind_method("add_collision_exception_with", &PhysicsBody::add_collision_exception_with);
	ClassDB::bind_method("remove_collision_exception_with", &PhysicsBody::remove_collision_exception_with);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_friction", "get_friction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_bounce", "get_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "physics_material_override", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsMaterial"), "set_physics_material_override", "get_physics_material_override");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "constant_linear_velocity"), "set_constant_linear_velocity", "get_constant_linear_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "constant_angular_velocity"), "set_constant_angular_velocity", "get_constant_angular_velocity");
}
