extends Node

# Physics bodies' layers, masks and exceptions, and static bodies' constant
# velocities and materials, as a script sets them and the server sees them.
var ps = Physics2DServer

func _ready():
	var b = StaticBody2D.new()
	add_child(b)
	var bits = []
	for i in 4:
		bits.append(b.get_collision_layer_bit(i))
	print("a new body = ", b.collision_layer, " ", b.collision_mask, " bits ", bits, " ", b.get_collision_mask_bit(0), " mode ", ps.body_get_mode(b.get_rid()))
	b._set_layers(5)
	print("layers 5 = ", b.collision_layer, " ", b.collision_mask, " ", b._get_layers(), " server ", ps.body_get_collision_layer(b.get_rid()), " ", ps.body_get_collision_mask(b.get_rid()))
	var c = StaticBody2D.new()
	add_child(c)
	c.set_collision_layer_bit(3, true)
	print("layer bit 3 = ", c.collision_layer, " server ", ps.body_get_collision_layer(c.get_rid()))
	c.set_collision_mask_bit(0, false)
	print("mask bit 0 cleared = ", c.collision_mask, " server ", ps.body_get_collision_mask(c.get_rid()))
	var stored = false
	for p in b.get_property_list():
		if p.name == "layers":
			stored = p.usage & PROPERTY_USAGE_STORAGE != 0
	print("layers stored = ", stored)
	var x = StaticBody2D.new()
	var y = KinematicBody2D.new()
	add_child(x)
	add_child(y)
	var plain = Node2D.new()
	add_child(plain)
	b.add_collision_exception_with(plain)
	b.add_collision_exception_with(x)
	b.add_collision_exception_with(y)
	b.add_collision_exception_with(x)
	print("exceptions = ", b.get_collision_exceptions().size(), " ", x in b.get_collision_exceptions(), " ", y in b.get_collision_exceptions(), " on the other ", x.get_collision_exceptions())
	b.remove_collision_exception_with(x)
	print("after removing one = ", b.get_collision_exceptions().size(), " ", b.get_collision_exceptions()[0] == y)
	print("static = ", b.constant_linear_velocity, " ", b.constant_angular_velocity, " material ", b.physics_material_override, " friction ", b.get_friction(), " bounce ", b.get_bounce())
	b.constant_linear_velocity = Vector2(3, 4)
	b.constant_angular_velocity = 1.5
	print("constant velocities = ", ps.body_get_state(b.get_rid(), ps.BODY_STATE_LINEAR_VELOCITY), " ", ps.body_get_state(b.get_rid(), ps.BODY_STATE_ANGULAR_VELOCITY))
	b.set_friction(1.0)
	print("friction 1 without a material = ", b.physics_material_override)
	b.set_bounce(2)
	print("bounce 2 = ", b.physics_material_override)
	b.set_friction(0.5)
	print("friction 0.5 = ", b.physics_material_override.friction, " server ", ps.body_get_param(b.get_rid(), ps.BODY_PARAM_FRICTION))
	var m = PhysicsMaterial.new()
	m.rough = true
	m.friction = 0.3
	m.bounce = 0.25
	m.absorbent = true
	b.physics_material_override = m
	print("rough absorbent material = ", stepify(ps.body_get_param(b.get_rid(), ps.BODY_PARAM_FRICTION), 0.001), " ", ps.body_get_param(b.get_rid(), ps.BODY_PARAM_BOUNCE))
	m.rough = false
	m.absorbent = false
	print("toggled off = ", stepify(ps.body_get_param(b.get_rid(), ps.BODY_PARAM_FRICTION), 0.001), " ", ps.body_get_param(b.get_rid(), ps.BODY_PARAM_BOUNCE))
	b.physics_material_override = null
	print("material cleared = ", ps.body_get_param(b.get_rid(), ps.BODY_PARAM_FRICTION), " ", ps.body_get_param(b.get_rid(), ps.BODY_PARAM_BOUNCE))
	m.friction = 0.1
	print("the old material no longer pushes = ", ps.body_get_param(b.get_rid(), ps.BODY_PARAM_FRICTION))
