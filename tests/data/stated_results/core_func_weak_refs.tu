extends Node

# Function and weak references as a script holds them, with their targets
# freed, missing or given wrong arguments.
class T:
	extends Reference
	func add(a, b):
		return a + b
func _ready():
	var f = FuncRef.new()
	print("new ", f.call_func())
	var t = T.new()
	f.set_instance(t)
	f.set_function("add")
	print("call ", f.call_func(2, 3))
	f.set_instance(null)
	print("null keeps ", f.call_func(4, 5))
	f.set_function("nope")
	print("missing method ", f.call_func(1))
	f.set_function("add")
	print("wrong count ", f.call_func(1))
	var w = weakref(t)
	print("weak ", w.get_ref() == t)
	t = null
	print("freed ", f.call_func(1, 2), " ", w.get_ref())
	var n = Node.new()
	var wn = weakref(n)
	n.free()
	print("freed node ", wn.get_ref())
	print("weakref of nothing ", weakref(null), " ", weakref(5))
