extends SceneTree

# Axis reads of engine properties (`position.x`) in every place the
# compiler puts them: into a temporary, into a local holding a string, in
# a condition, under a ternary whose branches meet at the axis read, on a
# property that is not a 2D vector, and on another node's property.

class Mover:
	extends Node2D
	var label = "start"

	func run():
		position = Vector2(3.5, -2.25)
		scale = Vector2(2.0, 4.0)
		var a = position.x
		var b = "text"
		b = position.y
		label = scale.x
		var picked = (Vector2(9, 8) if a > 100.0 else position).y
		var other = (position if a > 100.0 else Vector2(9, 8)).x
		var taken = []
		if position.x > 3.0:
			taken.append("x")
		if scale.y <= 4.0:
			taken.append("y")
		var sum = position.x + position.y * scale.x
		return [a, b, label, picked, other, taken, sum, typeof(a), typeof(b)]

	func refused():
		rotation = 0.5
		var r = rotation.x
		var m = modulate.x
		return [r, m]

func _init():
	quit()
	var m = Mover.new()
	print(m.run())
	print(m.refused())
	var n = Node2D.new()
	n.position = Vector2(1.25, 7.5)
	print([n.position.x, n.position.y])
	m.free()
	n.free()
