extends SceneTree

# `as` casts where the type checks leave the expression untyped: arguments
# of built-in functions and of calls on untyped values, array and
# dictionary elements, conditional expressions and class members. Each
# gives what the same cast assigned to a variable gives.

class Animal:
	func speak():
		return "..."

class Dog:
	extends Animal
	func speak():
		return "woof"

class Cat:
	extends Animal

var kept = [Dog.new() as Animal, Cat.new() as Dog]

func show(x):
	return x

func _init():
	quit()
	var d = Dog.new()
	var c = Cat.new()
	var untyped = d
	print(d as Dog == d, " ", c as Dog, " ", (d as Animal).speak())
	print(str(c as Dog), " ", str(untyped as Dog) == str(d))
	print(show(d as Dog) == d, " ", show(c as Dog))
	var list = []
	list.append(c as Animal)
	list.append(c as Dog)
	print(list.size(), " ", list[0] == c, " ", list[1])
	var by_kind = {d as Animal: c as Dog}
	print(by_kind[d], " ", [d as Node, 1.5 as int, Vector2(1, 2) as Vector2])
	print("dog" if untyped as Dog else "not a dog", " ", "cat" if untyped as Cat else "not a cat")
	print(kept[0].speak(), " ", kept[1])
