extends SceneTree

# Compound assignments to engine properties (`rotation += delta`): floats
# and 2D vectors with a local or a literal on the right, operands of another
# type, properties that are neither, a local that held a string, a setter
# that changes what it is given, and the refusals.

class Mover:
	extends Node2D

	func run(delta):
		rotation = 0.25
		position = Vector2(1.5, -2.0)
		var step = Vector2(0.5, 0.25)
		rotation += delta
		rotation -= 0.125
		position += step
		position -= step
		position += step
		var after = [stepify(rotation, 0.0001), position]
		rotation += 1
		z_index = 3
		z_index += 2
		z_index -= 1
		scale = Vector2(2.0, 2.0)
		scale -= Vector2(0.5, 1.5)
		name = "n"
		name += "ode"
		var t = "text"
		t = 1.0
		rotation_degrees += t
		return after + [stepify(rotation, 0.0001), z_index, scale, name, stepify(rotation_degrees, 0.001)]

	func refused():
		position += 2
		rotation += "x"
		return [position, stepify(rotation, 0.0001)]

func _init():
	quit()
	var m = Mover.new()
	print(m.run(0.5))
	print(m.run(-0.25))
	print(m.refused())
	m.free()
