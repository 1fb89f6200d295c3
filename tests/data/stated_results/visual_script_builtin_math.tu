extends Node

# Visual scripts running one built-in math function each, as a game's
# visual script calls them.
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
	for c in [["sin of int 0", F.MATH_SIN, [0]], ["atan2(1, 0)", F.MATH_ATAN2, [1.0, 0.0]], ["atan2(0, -1)", F.MATH_ATAN2, [0.0, -1.0]],
			["fposmod(-1, 3)", F.MATH_FPOSMOD, [-1.0, 3.0]], ["fposmod(1, -3)", F.MATH_FPOSMOD, [1.0, -3.0]], ["fmod(-1, 3)", F.MATH_FMOD, [-1.0, 3.0]],
			["round(2.5)", F.MATH_ROUND, [2.5]], ["round(-2.5)", F.MATH_ROUND, [-2.5]],
			["abs of int -5", F.MATH_ABS, [-5]], ["sign of int -7", F.MATH_SIGN, [-7]], ["sign of 0.0", F.MATH_SIGN, [0.0]],
			["is_inf of int 5", F.MATH_ISINF, [5]], ["decimals(0.01)", F.MATH_DECIMALS, [0.01]], ["decimals(1.0)", F.MATH_DECIMALS, [1.0]], ["decimals(0.5)", F.MATH_DECIMALS, [0.5]],
			["stepify(7.3, 0)", F.MATH_STEPIFY, [7.3, 0.0]], ["stepify(7.3, 0.5)", F.MATH_STEPIFY, [7.3, 0.5]],
			["smoothstep(1, 1, 5)", F.MATH_SMOOTHSTEP, [1.0, 1.0, 5.0]], ["smoothstep(0, 1, 2)", F.MATH_SMOOTHSTEP, [0.0, 1.0, 2.0]], ["smoothstep(0, 1, 0.5)", F.MATH_SMOOTHSTEP, [0.0, 1.0, 0.5]],
			["wrapi(-1, 0, 3)", F.MATH_WRAP, [-1, 0, 3]], ["wrapi(5, 2, 2)", F.MATH_WRAP, [5, 2, 2]], ["wrapi(7, 0, -3)", F.MATH_WRAP, [7, 0, -3]],
			["wrapf(370, 0, 360)", F.MATH_WRAPF, [370.0, 0.0, 360.0]],
			["max of ints 3, 7", F.LOGIC_MAX, [3, 7]], ["max of 3 and 2.5", F.LOGIC_MAX, [3, 2.5]],
			["clamp of ints 5, 10, 0", F.LOGIC_CLAMP, [5, 10, 0]], ["clamp 5, 0, 10.0", F.LOGIC_CLAMP, [5, 0, 10.0]],
			["nearest_po2(0)", F.LOGIC_NEAREST_PO2, [0]], ["nearest_po2(3)", F.LOGIC_NEAREST_PO2, [3]], ["nearest_po2(1025)", F.LOGIC_NEAREST_PO2, [1025]], ["nearest_po2(-3)", F.LOGIC_NEAREST_PO2, [-3]]]:
		print(c[0], " = ", _show(_run(c[1], c[2])))
