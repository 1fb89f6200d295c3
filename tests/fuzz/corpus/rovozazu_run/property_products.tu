extends Reference

# A member times a local added to or taken from an engine property
# (`position += velocity * delta`): 2D vectors and floats, operands of other
# types on either side of the product, a product of another type than the
# property, a property of neither type, a product's slot that held a string,
# a setter that changes what it is given, and the refusals, reported in the
# order the steps run: the product, then the sum, then the write.

class Mover:
	extends Node2D

	var velocity = Vector2(37.0, 23.0)
	var spin = 0.5
	var k = 2

	func step(delta):
		position += velocity * delta
		rotation += spin * delta
		return [position, stepify(rotation, 0.0001)]

	func back(delta):
		position -= velocity * delta
		rotation -= spin * delta
		return [position, stepify(rotation, 0.0001)]

	func other_types():
		position = Vector2(1.0, 1.0)
		rotation = 0.25
		var two = 2
		var half = 0.5
		position += velocity * two
		var first = position
		velocity = Vector2(2.0, 4.0)
		position += velocity * half
		var v = Vector2(1.0, 2.0)
		position += spin * v
		var second = position
		rotation += k * two
		var third = stepify(rotation, 0.0001)
		rotation -= k * half
		var fourth = stepify(rotation, 0.0001)
		spin = Vector2(1.0, 2.0)
		scale = Vector2(1.0, 1.0)
		scale += spin * half
		var fifth = scale
		z_index = 1
		z_index += k * two
		var sixth = z_index
		velocity = Vector2(37.0, 23.0)
		spin = 0.5
		return [first, second, third, fourth, fifth, sixth]

	func product_slot_held_a_string(delta):
		name = str(1) + str(2)
		z_index = k + k
		position += velocity * delta
		return [name, z_index, position]

	func changed_by_the_setter(delta):
		scale = Vector2(1.0, 1.0)
		velocity = Vector2(1.0, 0.5)
		scale -= velocity * delta
		var kept = [scale.x > 0.0, scale.x < 0.001, scale.y]
		velocity = Vector2(37.0, 23.0)
		return kept

	func refused(delta):
		position = Vector2(1.0, 1.0)
		velocity = "fast"
		position += velocity * delta
		var first = position
		spin = "slow"
		rotation = 0.25
		rotation -= spin * delta
		var second = stepify(rotation, 0.0001)
		velocity = Vector2(37.0, 23.0)
		spin = 0.5
		position += velocity * "x"
		return [first, second, position]

func run():

	var m = Mover.new()
	m.position = Vector2(40.0, 25.0)
	for i in range(3):
		print(m.step(0.125))
	print(m.back(0.25))
	print(m.other_types())
	print(m.product_slot_held_a_string(0.5))
	print(m.changed_by_the_setter(1.0))
	print(m.refused(0.5))
	for i in range(2):
		print(m.step(0.5))
	m.free()
