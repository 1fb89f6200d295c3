extends Node

# 2D joint nodes as a script sets them up between two bodies.
func _ready():
	var pin = PinJoint2D.new()
	var groove = GrooveJoint2D.new()
	var spring = DampedSpringJoint2D.new()
	print("pin = '", pin.node_a, "' '", pin.node_b, "' ", pin.bias, " ", pin.disable_collision, " ", pin.softness)
	print("groove = ", groove.length, " ", groove.initial_offset, " spring = ", spring.stiffness, " ", spring.damping, " ", spring.rest_length, " ", spring.length)
	var world = Node2D.new()
	add_child(world)
	var a = RigidBody2D.new()
	a.name = "A"
	var b = StaticBody2D.new()
	b.name = "B"
	var area = Area2D.new()
	area.name = "Zone"
	world.add_child(a)
	world.add_child(b)
	world.add_child(area)
	pin.node_a = NodePath("../A")
	pin.node_b = NodePath("../B")
	world.add_child(pin)
	print("a joint that excludes its bodies = ", a.get_collision_exceptions() == [b], " ", b.get_collision_exceptions() == [a])
	pin.disable_collision = false
	print("collision between them allowed = ", a.get_collision_exceptions(), " ", b.get_collision_exceptions())
	pin.disable_collision = true
	print("excluded again = ", a.get_collision_exceptions().size(), " ", b.get_collision_exceptions().size())
	var to_area = PinJoint2D.new()
	to_area.node_a = NodePath("../A")
	to_area.node_b = NodePath("../Zone")
	world.add_child(to_area)
	print("a joint to an area = ", area.get_class(), " exceptions of A ", a.get_collision_exceptions().size())
	var hints = []
	for j in [pin, groove, spring]:
		for p in j.get_property_list():
			if p.name in ["node_a", "bias", "softness", "length", "initial_offset", "rest_length", "stiffness", "damping"]:
				hints.append(p.name + " " + str(p.hint) + " " + p.hint_string)
	print("properties = ", hints)
	groove.free()
	spring.free()
