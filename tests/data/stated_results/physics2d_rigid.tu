extends Node

# Rigid bodies as a script sets them up, and what reaches the server.
var ps = Physics2DServer

func _ready():
	var b = RigidBody2D.new()
	add_child(b)
	print("a new body = ", b.mode, " mass ", b.mass, " weight ", stepify(b.weight, 0.001), " friction ", b.friction, " bounce ", b.bounce, " gravity scale ", b.gravity_scale, " damps ", b.linear_damp, " ", b.angular_damp, " velocities ", b.linear_velocity, " ", b.angular_velocity, " can sleep ", b.can_sleep, " sleeping ", b.sleeping, " contacts ", b.contacts_reported, " monitor ", b.contact_monitor)
	var modes = []
	for m in [RigidBody2D.MODE_KINEMATIC, RigidBody2D.MODE_STATIC, RigidBody2D.MODE_CHARACTER, RigidBody2D.MODE_RIGID]:
		b.mode = m
		modes.append(ps.body_get_mode(b.get_rid()))
	print("server modes for kinematic, static, character, rigid = ", modes)
	b.mass = 0
	b.mass = -2
	print("mass 0 and -2 = ", b.mass)
	b.weight = 19.6
	print("weight 19.6 = ", stepify(b.mass, 0.0001), " ", stepify(b.weight, 0.0001), " server ", stepify(ps.body_get_param(b.get_rid(), ps.BODY_PARAM_MASS), 0.0001))
	b.inertia = 5
	b.inertia = 0
	print("inertia 5, then 0 = ", b.inertia)
	var stored = true
	for p in b.get_property_list():
		if p.name == "inertia":
			stored = p.usage & PROPERTY_USAGE_STORAGE != 0
	print("inertia stored = ", stored)
	b.linear_damp = -1
	var d1 = b.linear_damp
	b.linear_damp = -1.5
	b.angular_damp = -1.5
	print("linear damp -1, then -1.5 = ", d1, " ", b.linear_damp, " angular ", b.angular_damp, " server ", ps.body_get_param(b.get_rid(), ps.BODY_PARAM_LINEAR_DAMP))
	b.linear_velocity = Vector2(100, 50)
	b.set_axis_velocity(Vector2(0, -300))
	print("axis velocity = ", b.linear_velocity, " server ", ps.body_get_state(b.get_rid(), ps.BODY_STATE_LINEAR_VELOCITY))
	b.set_axis_velocity(Vector2())
	print("a zero axis = ", b.linear_velocity)
	b.friction = 1
	b.bounce = 0
	print("friction 1 and bounce 0 = ", b.physics_material_override)
	b.friction = 0.4
	print("friction 0.4 = ", b.physics_material_override.friction, " server ", stepify(ps.body_get_param(b.get_rid(), ps.BODY_PARAM_FRICTION), 0.001), " ", ps.body_get_param(b.get_rid(), ps.BODY_PARAM_BOUNCE))
	b.physics_material_override = null
	print("material cleared = ", ps.body_get_param(b.get_rid(), ps.BODY_PARAM_FRICTION), " ", ps.body_get_param(b.get_rid(), ps.BODY_PARAM_BOUNCE))
	b.gravity_scale = 2.5
	b.contacts_reported = 3
	b.can_sleep = false
	b.sleeping = true
	print("sent = ", ps.body_get_param(b.get_rid(), ps.BODY_PARAM_GRAVITY_SCALE), " ", ps.body_get_max_contacts_reported(b.get_rid()), " ", ps.body_get_state(b.get_rid(), ps.BODY_STATE_CAN_SLEEP), " ", ps.body_get_state(b.get_rid(), ps.BODY_STATE_SLEEPING))
	print("mode constants = ", RigidBody2D.MODE_RIGID, RigidBody2D.MODE_STATIC, RigidBody2D.MODE_CHARACTER, RigidBody2D.MODE_KINEMATIC)
