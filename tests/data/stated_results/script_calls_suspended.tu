extends Node

# Calls, defaults, typed arguments and suspended calls as the script machine
# runs them.
signal two(a, b)
signal none

func _ready():
	print("defaults = ", _with_default(1), " ", _with_default(1, 2))
	print("call with one too many = ", callv("_with_default", [1, 2, 3]))
	print("call with too few = ", call("_with_default"))
	print("typed argument converted = ", typeof(_typed(3)), ", nil to an object = ", _typed_object(null))
	print("is on nil and a number = ", null is Node, " ", 3 is Node)
	var state = _yield_twice()
	var second = state.resume()
	state.connect("completed", self, "_on_completed")
	print("yield twice: the first resume gives a state = ", second.get_class(), ", the second gives = ", second.resume())
	var once = _yield_once()
	once.connect("completed", self, "_on_completed")
	print("resume gives = ", once.resume(), ", valid after = ", once.is_valid())
	var waits = _wait_for("two")
	emit_signal("two", 1, 2)
	var waits_none = _wait_for("none")
	emit_signal("none")
	var node = Node.new()
	var holder = Holder.new()
	holder.node = node
	var held = holder.wait_on_node()
	holder.free()
	print("a state whose object was freed = ", held.is_valid(true), " ", held.is_valid(false), " ", held.resume())
	print("and after its resume = ", held.is_valid(true), " ", held.is_valid(false), " ", held.resume(3))
	var timed = Holder.new()
	timed.node = node
	var waits_on_signal = timed.wait_on_signal(self)
	timed.free()
	emit_signal("none")
	print("a state whose object was freed, its signal come = ", waits_on_signal.is_valid(true), " ", waits_on_signal.is_valid(false), " ", waits_on_signal.resume())
	node.free()

class Holder:
	extends Node
	var node
	func wait_on_node():
		yield()
		return 1
	func wait_on_signal(emitter):
		yield(emitter, "none")
		print("ran on after its object was freed")
		return 2

func _on_completed(p_value):
	print("completed with ", p_value)

func _wait_for(p_signal):
	var got = yield(self, p_signal)
	print("resumed by ", p_signal, " with ", got)

func _yield_once():
	yield()
	return 5

func _yield_twice():
	yield()
	yield()
	return 7

func _with_default(p_a, p_b = 10):
	return [p_a, p_b]

func _typed(p_value: float):
	return p_value

func _typed_object(p_value: Node):
	return p_value
