extends SceneTree

# Engine properties of each native value type (integer, bool, float, 2D
# vector) read and written by bare name on the script's own object and by
# name on an object without a script: a value of the property's own type,
# a value the setter converts (a float into an integer, an integer into a
# float or a bool), a value it refuses, a virtual setter, and one site over
# objects of two classes whose accessors differ; members of a property's
# value read straight after it (vector axes, a colour's channel, a name the
# vector lacks).

class Probe:
	extends Node2D
	func own_types():
		z_index = 3
		z_as_relative = false
		rotation = 0.25
		position = Vector2(1.5, -2.5)
		light_mask = 6
		return [z_index, typeof(z_index), z_as_relative, typeof(z_as_relative), rotation, typeof(rotation), position, light_mask]
	func converted():
		z_index = 2.75
		z_as_relative = 1
		rotation = 2
		visible = 0
		light_mask = 9.5
		return [z_index, typeof(z_index), z_as_relative, rotation, typeof(rotation), visible, light_mask]
	func refused():
		position = "not a vector"
		return position
	func axes():
		position = Vector2(4.5, -1.25)
		modulate = Color(0.5, 0.25, 1.0)
		scale = Vector2(2.0, 3.0)
		return [position.x, position.y, modulate.r, scale.y, position.x + scale.x]
	func no_axis():
		return position.z
	func step():
		z_index += 1
		rotation += 0.5
		position += Vector2(0.5, 0.5)
		z_as_relative = not z_as_relative
		return [z_index, rotation, position, z_as_relative]

class Bright:
	extends Light2D
	func masks():
		range_item_cull_mask = 5
		light_mask = 3
		return [range_item_cull_mask, light_mask]

func other_types(o):
	o.z_index = 4
	o.rotation = 1
	o.position = Vector2(2, 3)
	o.visible = false
	o.z_index = o.z_index * 2.5
	return [o.z_index, typeof(o.z_index), o.rotation, typeof(o.rotation), o.position, o.visible, typeof(o.visible)]

func _init():
	quit()
	var probes = [Node2D.new(), Sprite.new()]
	for p in probes:
		p.set_script(Probe)
		print(p.get_class(), " ", p.own_types())
		print(p.get_class(), " ", p.converted())
		print(p.get_class(), " ", p.refused())
		print(p.get_class(), " ", p.axes())
		print(p.get_class(), " ", p.no_axis())
		for i in range(2):
			print(p.get_class(), " ", p.step())
	var bright = Light2D.new()
	bright.set_script(Bright)
	print(bright.masks())
	var plain = [Node2D.new(), Sprite.new(), Polygon2D.new()]
	for round_number in range(2):
		for o in plain:
			print(o.get_class(), " ", other_types(o))
	var s = plain[1]
	s.flip_h = true
	s.flip_h = 0
	s.hframes = 3
	s.frame = 2.9
	print(s.flip_h, " ", s.hframes, " ", s.frame, " ", typeof(s.frame))
	for p in probes + plain + [bright]:
		p.free()
