extends SceneTree

# A member's initial value runs at the start of a declared _init (or _ready)
# but means the names it meant at class level: an argument of that function
# sharing a member's name is never what it reads, however deep in the value
# the name stands.

class WithArgument:
	var x = 3
	var negated = -x
	var inverted = not x
	var built = Vector2(x, 1)
	var picked = Vector2(x, 1).x
	var cast = x as float
	var listed = [x]
	var keyed = {"k": x}
	var called = str(x)
	var chosen = x if x else 0
	var summed = x + 1
	var tested = x is int
	func _init(x = 5):
		print([negated, inverted, built, picked, cast, listed, keyed, called, chosen, summed, tested])
		print(x)

class ReadyArgument extends Node:
	var name_seen = "none"
	onready var seen = [name_seen, -len(name_seen)]
	func _ready(name_seen = "argument"):
		print(seen, " ", name_seen)

func _init():
	WithArgument.new()
	WithArgument.new(7)
	var node = ReadyArgument.new()
	node._ready()
	node.free()
	quit()
