extends Node

# The built-in function node as a script sets it up, and a running visual
# script that uses it.
const F = VisualScriptBuiltinFunc
var changes = 0

func _changed(): changes += 1

func _ready():
	var node = VisualScriptBuiltinFunc.new()
	node.function = F.MATH_COS
	node.function = 64
	node.function = -1
	print("functions past the table keep the last = ", node.function)
	for p in node.get_property_list():
		if p.name == "function":
			var names = p.hint_string.split(",", true)
			print("function hint = ", names.size(), " ", names[0], " ", names[names.size() - 1], " ", p.hint_string.find(",,") == -1)
	node.connect("ports_changed", self, "_changed")
	node.function = F.MATH_SIN
	node.function = F.MATH_SIN
	print("set twice, ports changed = ", changes)

	var vs = VisualScript.new()
	vs.add_function("run")
	vs.add_node("run", 0, VisualScriptFunction.new())
	var call = VisualScriptBuiltinFunc.new()
	call.function = F.MATH_ABS
	call.set_default_input_value(0, -4)
	vs.add_node("run", 1, call)
	var ret = VisualScriptReturn.new()
	ret.return_enabled = true
	vs.add_node("run", 2, ret)
	vs.sequence_connect("run", 0, 0, 2)
	vs.data_connect("run", 1, 0, 2, 0)
	var host = Node.new()
	host.set_script(vs)
	var first = host.run()
	call.function = F.MATH_SIGN
	print("a running instance keeps the function it was built with = ", first, " ", host.run())
	host.free()
