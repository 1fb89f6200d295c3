extends Node

# The shader text a visual shader graph writes, its modes and flags, and
# the connections it keeps, stores and loads. Tabs show as \t.
const F = VisualShader.TYPE_FRAGMENT

func _show(code):
	return code.replace("\t", "\\t").split("\n")

func _ready():
	var vs = VisualShader.new()
	print("a new spatial shader = ", _show(vs.get_code()))
	var uv = VisualShaderNodeInput.new()
	vs.add_node(F, uv, Vector2(), 2)
	uv.input_name = "uv"
	vs.connect_nodes(F, 2, 0, 0, 0)
	var code = vs.get_code()
	var start = code.find("void fragment()")
	var frag = code.substr(start, code.find("}", start) + 1 - start)
	print("uv into albedo = ", _show(frag))
	var dot = VisualShader.new()
	var v = VisualShaderNodeVec3Constant.new()
	dot.add_node(F, v, Vector2(), 2)
	dot.connect_nodes(F, 2, 0, 0, 1)
	var op = VisualShaderNodeScalarOp.new()
	op.set_input_port_default_value(0, 2)
	dot.add_node(F, op, Vector2(), 3)
	dot.connect_nodes(F, 3, 0, 0, 18)
	var lonely = VisualShaderNodeScalarUniform.new()
	lonely.uniform_name = "lonely"
	dot.add_node(F, lonely, Vector2(), 4)
	var lines = []
	for l in dot.get_code().split("\n"):
		if "ALPHA" in l or "n_in3p0" in l or "lonely" in l or "ROUGHNESS" in l:
			lines.append(l.strip_edges())
	print("vector into a scalar, an int default = ", lines)
	var two = VisualShader.new()
	var c1 = VisualShaderNodeScalarConstant.new()
	var c2 = VisualShaderNodeScalarConstant.new()
	two.add_node(F, c1, Vector2(), 2)
	two.add_node(F, c2, Vector2(), 3)
	print("two sources into one port = ", two.connect_nodes(F, 2, 0, 0, 1), " ", two.connect_nodes(F, 3, 0, 0, 1), " ", two.get_node_connections(F).size())
	two.set("modes/blend", 1)
	two.set("flags/unshaded", true)
	var shown = _show(two.get_code())
	print("render mode = ", shown[1], " then [", shown[2], "]")
	two.set("modes/blend", 9)
	print("blend 9 = ", _show(two.get_code())[1])
	two.set("modes/cull", 2)
	two.set("modes/cull", 0)
	print("cull 0 = ", two.get("modes/cull"))
	two.set_mode(Shader.MODE_CANVAS_ITEM)
	print("canvas item mode = ", two.get("modes/blend"), " ", two.get("flags/unshaded"), " connections ", two.get_node_connections(F).size())
	var mid = VisualShader.new()
	var a = VisualShaderNodeScalarConstant.new()
	var b = VisualShaderNodeScalarFunc.new()
	mid.add_node(F, a, Vector2(), 2)
	mid.add_node(F, b, Vector2(), 3)
	mid.connect_nodes(F, 2, 0, 3, 0)
	mid.connect_nodes(F, 3, 0, 0, 1)
	mid.set_mode(Shader.MODE_CANVAS_ITEM)
	print("connections between other nodes stay = ", mid.get_node_connections(F).size())
	var ld = VisualShader.new()
	var x = VisualShaderNodeScalarConstant.new()
	ld.add_node(F, x, Vector2(), 2)
	ld.set("nodes/fragment/connections", PoolIntArray([2, 0, 0, 1, 7]))
	print("five stored ints = ", ld.get_node_connections(F).size())
	ld.set("nodes/fragment/connections", PoolIntArray([2, 0, 0, 1]))
	print("four stored ints = ", ld.get_node_connections(F).size(), " ", ld.get("nodes/fragment/connections"))
