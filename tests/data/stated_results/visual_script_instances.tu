extends Node

# Visual scripts put on nodes and run: which nodes run, what the instance
# shows of its variables.
func _ret(value):
	var r = VisualScriptReturn.new()
	r.return_enabled = true
	r.set_default_input_value(0, value)
	return r

func _script():
	var vs = VisualScript.new()
	vs.add_function("run")
	vs.add_node("run", 0, VisualScriptFunction.new())
	return vs

func _ready():
	var vs = _script()
	vs.add_node("run", 7, _ret("seven"))
	vs.add_node("run", 9, _ret("nine"))
	vs.sequence_connect("run", 0, 0, 7)
	vs.sequence_connect("run", 0, 0, 9)
	var host = Node.new()
	host.set_script(vs)
	print("one sequence output to nodes 7 and 9 runs = ", host.run())
	host.free()

	vs = _script()
	var sin_node = VisualScriptBuiltinFunc.new()
	vs.add_node("run", 1, sin_node)
	vs.add_node("run", 2, _ret("kept"))
	vs.sequence_connect("run", 0, 0, 2)
	vs.data_connect("run", 1, 3, 2, 0)
	host = Node.new()
	host.set_script(vs)
	print("a data connection from a port the node lacks = ", host.run())
	host.free()

	vs = _script()
	vs.add_node("run", 2, _ret(1))
	vs.sequence_connect("run", 0, 0, 2)
	vs.add_function("no_entry")
	vs.add_function("_process")
	vs.add_node("_process", 10, VisualScriptFunction.new())
	vs.add_variable("shown", 1, true)
	vs.add_variable("hidden", 2, false)
	host = Node.new()
	host.set_script(vs)
	var listed = []
	for p in host.get_property_list():
		if p.name in ["shown", "hidden"]:
			listed.append([p.name, p.usage & 8192 != 0])
	print("listed variables = ", listed)
	host.set("hidden", 5)
	host.set("shown", 6)
	print("get and set every variable = ", host.get("hidden"), " ", host.get("shown"))
	print("a function without an entry node is a method = ", host.has_method("no_entry"))
	add_child(host)
	print("a _process function turns on processing = ", host.is_processing())
	host.free()
