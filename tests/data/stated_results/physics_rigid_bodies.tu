extends Node

# Rigid bodies on the built-in server: their settings as the server gets
# them, refusals, and contact monitoring while they fall onto a floor.
# The script quits the tree itself.
var ps = PhysicsServer
var faller
var frame = 0
var seen = []

func _param(b, p):
	return ps.body_get_param(b.get_rid(), p)

func _box(node, extents):
	var cs = CollisionShape.new()
	cs.shape = BoxShape.new()
	cs.shape.extents = extents
	node.add_child(cs)

func _entered(b):
	seen.append("entered " + b.name)
	faller.contact_monitor = false

func _shape_entered(id, b, bs, ls):
	seen.append("shape entered " + b.name + " " + str(bs) + " " + str(ls))

func _ready():
	var body = RigidBody.new()
	print("new rigid body = ", body.mode, " ", body.mass, " ", body.weight, " ", body.gravity_scale, " ", body.linear_damp, " ", body.angular_damp, " ", body.sleeping, " ", body.can_sleep, " ", body.continuous_cd, " ", body.contacts_reported, " ", body.custom_integrator, " ", body.contact_monitor)
	print("server body = ", ps.body_get_mode(body.get_rid()), " ", _param(body, ps.BODY_PARAM_MASS))
	body.set_mass(0)
	body.set_weight(-1)
	print("mass not above 0 = ", body.mass)
	body.set_weight(19.6)
	print("weight 19.6 = ", body.mass, " ", _param(body, ps.BODY_PARAM_MASS), " ", body.weight)
	body.linear_damp = -1.0
	body.set_linear_damp(-1.5)
	body.set_angular_damp(-1.5)
	print("damping -1 and below = ", body.linear_damp, " ", body.angular_damp)
	body.gravity_scale = -4.0
	print("gravity scale unchecked = ", _param(body, ps.BODY_PARAM_GRAVITY_SCALE))
	for m in [RigidBody.MODE_STATIC, RigidBody.MODE_CHARACTER, RigidBody.MODE_KINEMATIC, RigidBody.MODE_RIGID]:
		body.mode = m
		print("mode ", m, " on the server = ", ps.body_get_mode(body.get_rid()))
	body.mode = 7
	print("mode 7 = ", body.mode, " server ", ps.body_get_mode(body.get_rid()))
	body.mode = RigidBody.MODE_RIGID
	body.set_friction(1.0)
	print("friction 1 makes no material = ", body.physics_material_override)
	body.set_friction(0.5)
	print("friction 0.5 = ", _param(body, ps.BODY_PARAM_FRICTION), " ", _param(body, ps.BODY_PARAM_BOUNCE))
	var m = PhysicsMaterial.new()
	m.rough = true
	m.friction = 0.7
	m.absorbent = true
	m.bounce = 0.2
	body.physics_material_override = m
	print("rough and absorbent = ", _param(body, ps.BODY_PARAM_FRICTION), " ", _param(body, ps.BODY_PARAM_BOUNCE), " ", body.get_friction(), " ", body.get_bounce())
	body.contacts_reported = -3
	print("contacts reported unchecked = ", body.contacts_reported)
	body.linear_velocity = Vector3(3, -2, 0)
	body.set_axis_velocity(Vector3(0, 5, 0))
	print("axis velocity = ", body.linear_velocity, " server ", ps.body_get_state(body.get_rid(), ps.BODY_STATE_LINEAR_VELOCITY))
	body.set_axis_lock(ps.BODY_AXIS_ANGULAR_Y, true)
	print("axis lock = ", body.axis_lock_angular_y, " ", ps.body_is_axis_locked(body.get_rid(), ps.BODY_AXIS_ANGULAR_Y))
	body.custom_integrator = true
	print("custom integrator = ", ps.body_is_omitting_force_integration(body.get_rid()))
	print("colliding bodies without monitoring = ", body.get_colliding_bodies())
	body.free()

	var floor_body = StaticBody.new()
	floor_body.name = "Floor"
	_box(floor_body, Vector3(10, 1, 10))
	floor_body.translation = Vector3(0, -1, 0)
	add_child(floor_body)
	faller = RigidBody.new()
	faller.name = "Faller"
	_box(faller, Vector3(0.5, 0.5, 0.5))
	faller.translation = Vector3(0, 0.6, 0)
	faller.contact_monitor = true
	faller.contacts_reported = 4
	faller.connect("body_entered", self, "_entered")
	faller.connect("body_shape_entered", self, "_shape_entered")
	add_child(faller)

func _physics_process(_delta):
	frame += 1
	if frame == 30:
		print("contact monitor switched off from its own signal = ", seen, " ", faller.contact_monitor)
		print("colliding bodies = ", faller.get_colliding_bodies().size(), " ", faller.get_colliding_bodies()[0].name)
		print("sleeping settles = ", faller.linear_velocity.length() < 0.5)
		get_tree().quit()
