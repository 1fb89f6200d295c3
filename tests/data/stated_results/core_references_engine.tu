extends Node

# Weak references, function references and the Engine singleton as a script
# uses them.
func _ready():
	var node = Node.new()
	var weak = weakref(node)
	print("weakref of a plain object = ", weak.get_ref() == node)
	node.free()
	print("after its free = ", weak.get_ref())
	var counted = Reference.new()
	var weak_counted = weakref(counted)
	counted = null
	print("a counted object gone = ", weak_counted.get_ref())
	var f = FuncRef.new()
	print("a new FuncRef = ", f.call_func())
	var target = Node.new()
	f.set_instance(target)
	f.set_function("get_child_count")
	print("call_func = ", f.call_func())
	target.free()
	print("after its target's free = ", f.call_func())
	var g = FuncRef.new()
	g.set_instance(self)
	g.set_function("_sum")
	print("arguments in order = ", g.call_func(1, 2, 3))
	var held = Reference.new()
	var h = FuncRef.new()
	h.set_instance(held)
	h.set_function("get_reference_count")
	held = null
	print("holds no count = ", h.call_func())
	Engine.target_fps = -5
	print("target_fps -5 = ", Engine.target_fps)
	Engine.physics_jitter_fix = -1
	print("physics_jitter_fix -1 = ", Engine.physics_jitter_fix)
	Engine.target_fps = 0
	Engine.physics_jitter_fix = 0.5
	print("has_singleton empty = ", Engine.has_singleton(""), ", unknown = ", Engine.get_singleton("NoSuchSingleton"))
	var version = Engine.get_version_info()
	print("version string = ", version.string, ", hex = ", version.hex)
	print("bronze donors = ", Engine.get_donor_info()["bronze_donors"])
	Engine.editor_hint = true
	print("editor hint = ", Engine.editor_hint)

func _sum(p_a, p_b, p_c):
	return [p_a, p_b, p_c]
