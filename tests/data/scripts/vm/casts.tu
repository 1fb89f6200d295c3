extends SceneTree

# `as` casts and `is` tests on engine classes, script classes and values.

class Animal:
	extends Reference
	func speak():
		return "..."

class Dog:
	extends Animal
	func speak():
		return "woof"

class Stone:
	extends Reference

func _init():
	# First, so that the run ends whatever the call does.
	quit()
	var d = Dog.new()
	var a = Animal.new()
	var s = Stone.new()
	var node = Node.new()
	var sprite = Node2D.new()
	print(d is Dog, " ", d is Animal, " ", d is Reference, " ", d is Object, " ", d is Node)
	print(a is Dog, " ", a is Animal, " ", s is Animal, " ", node is Node, " ", sprite is Node, " ", node is Node2D)
	print(null is Node, " ", 3 is Node, " ", "x" is Reference)
	var as_animal = d as Animal
	var as_dog = d as Dog
	var animal_as_dog = a as Dog
	var stone_as_animal = s as Animal
	var null_as_dog = null as Dog
	print(as_animal.speak(), " ", as_dog.speak(), " ", animal_as_dog, " ", stone_as_animal, " ", null_as_dog)
	print(sprite as Node == sprite, " ", node as Node2D, " ", 3 as Node, " ", null as Node)
	print(3.7 as int, " ", 3 as float, " ", "5" as int, " ", 2 as String, " ", [1, 2] as PoolIntArray)
	print(typeof(3 as float) == TYPE_REAL, " ", 3 is int, " ", 3.0 is float, " ", "x" is String, " ", 3 is float)
	node.free()
	sprite.free()
	# A value that cannot become the type is reported; the cast gives null
	# and the call goes on.
	var v = Vector2(1, 2)
	var w = v as Vector3
	print("after a failed cast ", w)
