extends Node

# Visual scripts saved to their stored form and loaded back, and what they
# answer as scripts.
func _ready():
	print("classes made by name = ", ClassDB.can_instance("VisualScriptCondition"), " ", ClassDB.can_instance("VisualScriptNode"))
	var empty = VisualScript.new()
	empty.set_instance_base_type("Node")
	var data = empty.get("data")
	print("an empty script saves = ", data.keys(), " ", data.base_type, " ", data.variables, data.signals, data.functions)
	var back = VisualScript.new()
	back.set("data", data)
	print("and loads back = ", back.get_instance_base_type())
	var d2 = data.duplicate()
	d2.erase("base_type")
	var keep = VisualScript.new()
	keep.set("data", d2)
	print("no base type keeps the current one = ", keep.get_instance_base_type())

	var vs = VisualScript.new()
	vs.add_function("f")
	vs.add_node("f", 4, VisualScriptFunction.new())
	vs.add_node("f", 9, VisualScriptComment.new())
	vs.add_node("f", 12, VisualScriptReturn.new())
	vs.sequence_connect("f", 4, 0, 9)
	vs.data_connect("f", 9, 1, 12, 0)
	vs.add_custom_signal("hit")
	vs.custom_signal_add_argument("hit", TYPE_OBJECT, "target")
	vs.custom_signal_add_argument("hit", TYPE_INT, "amount")
	vs.add_variable("v", 1, true)
	var saved = vs.get("data")
	var f = saved.functions[0]
	var ids = []
	for i in range(0, f.nodes.size(), 3):
		ids.append(f.nodes[i])
	print("a function saves = ", f.function_id, " ", ids, " ", f.sequence_connections, " ", f.data_connections)
	print("a signal saves = ", saved.signals[0].arguments)
	f.function_id = 9
	var loaded = VisualScript.new()
	loaded.set("data", saved)
	print("the stored entry id is not read = ", loaded.get_function_node_id("f"))
	saved.variables[0].erase("export")
	loaded = VisualScript.new()
	loaded.set("data", saved)
	print("no export entry loads as not exported = ", loaded.get_variable_export("v"))

	var s = VisualScript.new()
	s.set_instance_base_type("Node")
	s.add_function("plain")
	s.add_variable("b", 1, true)
	s.add_variable("a", 2, false)
	print("a signal of the base type = ", s.has_script_signal("ready"))
	print("reload and source = ", s.reload(), " [", s.source_code, "]")
	s.source_code = "text"
	print("source after setting = [", s.source_code, "]")
	s.add_custom_signal("only_signal")
	var host = Node.new()
	host.set_script(s)
	s.set_instance_base_type("Spatial")
	print("base type while an instance lives = ", s.get_instance_base_type())
	host.free()
