extends SceneTree

# Sums of two locals written to an engine property (`position += velocity *
# delta`, `rotation = a - b`) and tests of a 2D vector property's axis
# against a float (`if position.x > 1024.0:`): floats and vectors, operands
# of other types, properties of other types, every comparison on both axes,
# a test that jumps back into a loop, and the refusals.

class Mover:
	extends Node2D

	var velocity = Vector2(37.0, 23.0)

	func step(delta):
		position += velocity * delta
		rotation += delta * 2.0
		if position.x > 50.0:
			position.x -= 50.0
		if position.y > 30.0:
			position.y -= 30.0
		return [position, stepify(rotation, 0.0001)]

	func sums():
		var a = Vector2(1.5, 2.5)
		var b = Vector2(0.25, -0.5)
		position = a + b
		var first = position
		position = a - b
		var second = position
		var f = 0.75
		var g = 0.5
		rotation = f + g
		var third = stepify(rotation, 0.0001)
		rotation = f - g
		var fourth = stepify(rotation, 0.0001)
		var i = 3
		var j = 4
		z_index = i + j
		var fifth = z_index
		rotation = i + j
		var sixth = stepify(rotation, 0.0001)
		scale = a + b
		var s = "no"
		var t = "de"
		name = s + t
		var k = 1
		rotation = f + k
		return [first, second, third, fourth, fifth, sixth, scale, name, stepify(rotation, 0.0001)]

	func tests():
		var seen = []
		for at in [Vector2(2.0, -3.0), Vector2(-3.0, 2.0), Vector2(5.0, 5.0)]:
			position = at
			var marks = ""
			if position.x > 2.0:
				marks += "x>"
			if position.x >= 2.0:
				marks += "x>="
			if position.x < 2.0:
				marks += "x<"
			if position.x <= 2.0:
				marks += "x<="
			if position.x == 2.0:
				marks += "x=="
			if position.x != 2.0:
				marks += "x!="
			if position.y > -3.0:
				marks += "y>"
			if position.y >= -3.0:
				marks += "y>="
			if position.y < 2.0:
				marks += "y<"
			if position.y <= 2.0:
				marks += "y<="
			if position.y == 5.0:
				marks += "y=="
			if position.y != 5.0:
				marks += "y!="
			seen.append(marks)
		position = Vector2(2.0, -3.0)
		var n = 0
		while position.x < 10.0:
			position.x += 3.0
			n += 1
		seen.append(n)
		if position.y < -2.5 and position.x > 10.5:
			seen.append("both")
		if not position.y > 0.0:
			seen.append("not")
		var kept = position.x > 1.5
		seen.append(kept)
		if scale.x == 1.0:
			seen.append("scale")
		if position.x > 1:
			seen.append("int")
		return seen

	func refused():
		var a = Vector2(1.0, 1.0)
		var b = 2
		position = a + b
		var s = "x"
		rotation = s - b
		var t = Vector2(0.5, 0.5)
		z_index = a + t
		return [position, stepify(rotation, 0.0001), z_index]

func _init():
	quit()
	var m = Mover.new()
	m.position = Vector2(40.0, 25.0)
	for i in range(4):
		print(m.step(0.125))
	print(m.sums())
	print(m.tests())
	print(m.refused())
	m.free()
