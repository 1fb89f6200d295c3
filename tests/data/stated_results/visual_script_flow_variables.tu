extends Node

# Visual scripts whose flow runs through conditions, loops, sequences,
# variables and signal emission, as a game's visual script does.
signal seen_hit(a, b)
var hits = []

func _hit(a, b): hits.append([a, b])

func _ret(value):
	var r = VisualScriptReturn.new()
	r.return_enabled = true
	r.set_default_input_value(0, value)
	return r

func _script():
	var vs = VisualScript.new()
	vs.set_instance_base_type("Node")
	vs.add_function("run")
	vs.add_node("run", 0, VisualScriptFunction.new())
	return vs

func _call(vs, times = 1):
	var host = Node.new()
	host.set_script(vs)
	var out = []
	for i in times:
		out.append(host.run())
	host.free()
	return out if times > 1 else out[0]

# A flow node fed a value, each of its sequence outputs ending in a return
# of the output's name.
func _flow(node, value, names):
	var vs = _script()
	node.set_default_input_value(0, value)
	vs.add_node("run", 1, node)
	vs.sequence_connect("run", 0, 0, 1)
	for i in names.size():
		if names[i] != "":
			vs.add_node("run", 10 + i, _ret(names[i]))
			vs.sequence_connect("run", 1, i, 10 + i)
	return _call(vs)

func _ready():
	print("condition false, nothing on true = ", _flow(VisualScriptCondition.new(), false, ["", "false", "done"]))
	print("condition false, only done = ", _flow(VisualScriptCondition.new(), false, ["", "", "done"]))
	print("while false at the start = ", _flow(VisualScriptWhile.new(), false, ["repeat", "exit"]))
	print("iterator over an empty array = ", _flow(VisualScriptIterator.new(), [], ["each", "exit"]))
	print("iterator over a bool = ", _flow(VisualScriptIterator.new(), true, ["each", "exit"]))
	var seq = VisualScriptSequence.new()
	seq.steps = 100
	seq.steps = 0
	print("sequence steps 100 then 0 = ", seq.steps)

	var vs = _script()
	vs.add_variable("speed", 10)
	var get_node = VisualScriptVariableGet.new()
	get_node.var_name = "speed"
	vs.add_node("run", 1, get_node)
	var r = VisualScriptReturn.new()
	r.return_enabled = true
	vs.add_node("run", 2, r)
	vs.data_connect("run", 1, 0, 2, 0)
	vs.add_function("slow")
	vs.add_node("slow", 20, VisualScriptFunction.new())
	var set_node = VisualScriptVariableSet.new()
	set_node.var_name = "speed"
	set_node.set_default_input_value(0, 3)
	vs.add_node("slow", 21, set_node)
	vs.sequence_connect("slow", 20, 0, 21)
	vs.sequence_connect("run", 0, 0, 2)
	var host = Node.new()
	host.set_script(vs)
	var first = host.run()
	host.slow()
	print("a script variable read, written, read = ", first, " ", host.run())
	host.free()

	vs = _script()
	var ghost = VisualScriptVariableGet.new()
	ghost.var_name = "ghost"
	vs.add_node("run", 1, ghost)
	var r2 = VisualScriptReturn.new()
	r2.return_enabled = true
	vs.add_node("run", 2, r2)
	vs.data_connect("run", 1, 0, 2, 0)
	vs.sequence_connect("run", 0, 0, 2)
	print("a variable the script does not declare = ", _call(vs))

	vs = _script()
	vs.add_custom_signal("hit")
	vs.custom_signal_add_argument("hit", TYPE_INT, "a")
	vs.custom_signal_add_argument("hit", TYPE_STRING, "b")
	var emit = VisualScriptEmitSignal.new()
	vs.add_node("run", 1, emit)
	emit.signal = "hit"
	vs.sequence_connect("run", 0, 0, 1)
	emit.set_default_input_value(0, 7)
	emit.set_default_input_value(1, "x")
	host = Node.new()
	host.set_script(vs)
	host.connect("hit", self, "_hit")
	host.run()
	print("emitting a custom signal of two arguments = ", hits)
	host.free()
