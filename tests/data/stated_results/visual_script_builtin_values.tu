extends Node

# Visual scripts running one built-in object, type or text function each,
# as a game's visual script calls them.
const F = VisualScriptBuiltinFunc

# What a visual script function returns when it hands back one built-in
# function's result on the given inputs.
func _run(which, args):
	var vs = VisualScript.new()
	vs.add_function("run")
	vs.add_node("run", 0, VisualScriptFunction.new())
	var call = VisualScriptBuiltinFunc.new()
	call.function = which
	for i in args.size():
		call.set_default_input_value(i, args[i])
	vs.add_node("run", 1, call)
	var ret = VisualScriptReturn.new()
	ret.return_enabled = true
	vs.add_node("run", 2, ret)
	vs.sequence_connect("run", 0, 0, 2)
	vs.data_connect("run", 1, 0, 2, 0)
	var host = Node.new()
	host.set_script(vs)
	var out = host.run()
	host.free()
	return out

func _show(v):
	return "%s (%s)" % [str(v), ["nil", "bool", "int", "float", "String"][typeof(v)] if typeof(v) <= 4 else str(typeof(v))]

func _ready():
	var bytes = _run(F.VAR_TO_BYTES, [Vector3(1, 2, 3), false])
	for c in [["convert(\"12\", 2)", F.TYPE_CONVERT, ["12", 2]], ["convert(1.9, 2)", F.TYPE_CONVERT, [1.9, 2]],
			["typeof nil", F.TYPE_OF, [null]], ["typeof int", F.TYPE_OF, [3]], ["typeof dictionary", F.TYPE_OF, [{}]],
			["type_exists Node", F.TYPE_EXISTS, ["Node"]], ["type_exists node", F.TYPE_EXISTS, ["node"]],
			["char(65)", F.TEXT_CHAR, [65]], ["char(0)", F.TEXT_CHAR, [0]],
			["str2var Vector2(1, 2)", F.STR_TO_VAR, ["Vector2(1, 2)"]],
			["bytes2var of var2bytes", F.BYTES_TO_VAR, [bytes, false]],
			["color_named red, 0.5", F.COLORN, ["red", 0.5]]]:
		var v = _run(c[1], c[2])
		print(c[0], " = ", _show(v), " ", typeof(v))
	print("convert to type 27 = ", _show(_run(F.TYPE_CONVERT, [1, 27])))
