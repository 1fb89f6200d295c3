extends SceneTree

# Inner classes, inheritance, base calls, initialisers and class constants.

class Base:
	extends Reference
	const KIND = "base"
	var v = 1
	var trail = []
	func _init():
		trail.append("Base._init")
	func name():
		return "base"
	func twice():
		return v * 2
	func kind():
		return KIND

class Derived extends Base:
	const LEVEL = 2
	func _init():
		trail.append("Derived._init")
		v = 5
	func name():
		return "derived+" + .name()
	func twice():
		return .twice() + 1

class WithArgs:
	extends Reference
	var a
	var b
	func _init(p_a, p_b = "default"):
		a = p_a
		b = p_b

class Outer:
	extends Reference
	class Inner:
		extends Reference
		func hello():
			return "inner hello"
	func make():
		return Inner.new()

class NodeBased:
	extends Node
	func _init():
		name = "Made"
	func describe():
		return name + " " + str(get_child_count())
	func base_missing():
		return .nothing_here()

func _init():
	# First, so that a call ended by an error still lets the run end.
	quit()
	var d = Derived.new()
	print(d.name(), " ", d.twice(), " ", d is Base, " ", d is Derived, " ", d.trail)
	print(d.kind(), " ", Derived.KIND, " ", Base.KIND, " ", Derived.LEVEL)
	var w = WithArgs.new(1)
	var w2 = WithArgs.new(1, 2)
	print(w.a, " ", w.b, " ", w2.b)
	print(Outer.new().make().hello(), " ", Outer.Inner.new().hello())
	var nb = NodeBased.new()
	print(nb.describe())
	print(nb.base_missing())
	nb.free()
	var bad = WithArgs.new()
	print("after a refused new: ", bad)
