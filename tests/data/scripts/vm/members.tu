extends SceneTree

# Members through self and through other instances, setters and getters,
# typed native and script members, and engine properties of the script's
# own object.

class Box:
	extends Reference
	var value = 1
	var items = []
	var hp = 10 setget set_hp, get_hp
	var history = []
	func set_hp(v):
		history.append(v)
		hp = clamp(v, 0, 100)
	func get_hp():
		return hp * 2
	func bump():
		value += 1
		self.value += 10
		return value
	func peek(other):
		return other.value

class Holder:
	extends Reference
	var node: Node
	var box: Box

var counter = 0
var hp = 10 setget set_own_hp, get_own_hp
var history = []

func set_own_hp(v):
	history.append(v)
	hp = clamp(v, 0, 100)

func get_own_hp():
	return hp * 2

func _init():
	# First, so that a call ended by an error still lets the run end.
	quit()
	var a = Box.new()
	var b = Box.new()
	b.value = 5
	print(a.bump(), " ", a.value, " ", a.peek(b), " ", b.peek(a))
	a.items.append("x")
	a.items = a.items + ["y"]
	print(a.items, " ", b.items)
	a.hp = 150
	print(a.hp, " ", a.history)
	self.hp = -5
	hp = 3
	print(self.hp, " ", hp, " ", history)
	counter += 1
	self.counter += 1
	print(counter, " ", get("counter"), " ", self.counter)
	set("counter", 7)
	print(counter)
	var h = Holder.new()
	var n = Node.new()
	h.node = n
	h.box = b
	print(h.node == n, " ", h.box.value)
	h.node = null
	print(h.node)
	n.free()
	# The engine's own properties of this object.
	print(get_class(), " ", self is SceneTree, " ", paused)
	print(a.missing)
	a.missing = 1
	print("after the misses")
	h.box = n
	print("after a refused typed member")
