extends Node

# Static bodies: constant velocities and the physics material whose bounce
# and friction reach the server.
func _server(body):
	return [PhysicsServer.body_get_param(body.get_rid(), PhysicsServer.BODY_PARAM_BOUNCE), PhysicsServer.body_get_param(body.get_rid(), PhysicsServer.BODY_PARAM_FRICTION)]

func _ready():
	var body = StaticBody.new()
	print("new static body = ", body.constant_linear_velocity, " ", body.constant_angular_velocity, " ", body.physics_material_override)
	body.constant_linear_velocity = Vector3(1, 2, 3)
	body.constant_angular_velocity = Vector3(0, 4, 0)
	print("velocities reach the server = ", PhysicsServer.body_get_state(body.get_rid(), PhysicsServer.BODY_STATE_LINEAR_VELOCITY), " ", PhysicsServer.body_get_state(body.get_rid(), PhysicsServer.BODY_STATE_ANGULAR_VELOCITY))
	body.set_friction(1.0)
	print("friction 1 without a material = ", body.physics_material_override, " ", body.get_friction())
	body.set_bounce(0.0)
	print("bounce 0 without a material = ", body.physics_material_override, " ", body.get_bounce())
	body.set_friction(1.5)
	body.set_bounce(-0.5)
	print("out of range = ", body.physics_material_override)
	body.set_friction(0.5)
	var made = body.physics_material_override
	print("friction 0.5 makes a material = ", made.get_class(), " ", made.friction, " ", made.bounce, " ", made.rough, " ", made.absorbent, " server ", _server(body))
	var m = PhysicsMaterial.new()
	m.friction = 0.8
	m.rough = true
	m.bounce = 0.3
	m.absorbent = true
	body.physics_material_override = m
	print("rough and absorbent = ", _server(body), " ", body.get_friction(), " ", body.get_bounce())
	m.friction = 0.25
	print("a material change reaches the server = ", _server(body))
	body.physics_material_override = m
	print("set again, connected once = ", m.get_signal_connection_list("changed").size())
	made.friction = 0.1
	print("the old material no longer reaches it = ", _server(body))
	body.physics_material_override = null
	print("no material = ", _server(body), " ", m.get_signal_connection_list("changed").size())
	body.set("friction", 0.75)
	print("friction set by name = ", body.physics_material_override.friction, " ", _server(body))
	var rigid = RigidBody.new()
	var kinematic = KinematicBody.new()
	rigid.add_collision_exception_with(kinematic)
	print("exceptions on other bodies = ", rigid.get_collision_exceptions().size(), " ", kinematic.get_collision_exceptions().size())
	rigid.free()
	kinematic.free()
	body.free()
