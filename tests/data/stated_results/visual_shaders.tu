extends Node

# Visual shader graphs as a script builds them, and the shader text they
# generate.
func _lines_with(code, part):
	var out = []
	for l in code.split("\n"):
		if part in l:
			out.append(l.strip_edges())
	return out

func _ready():
	var node = VisualShaderNodeScalarOp.new()
	print("new node = ", node.get_output_port_for_preview(), " ", node.get_input_port_default_value(0))
	node._set_default_input_values([0, 1.0, 1])
	print("three elements = ", node._get_default_input_values())
	node._set_default_input_values([1, 2.0, 1, 3.0])
	print("defaults = ", node.get_input_port_default_value(1), " ", node._get_default_input_values())
	node.set_input_port_default_value(9, 2.0)
	print("a port past the count = ", node.get_input_port_default_value(9))

	var vs = VisualShader.new()
	var t = VisualShader.TYPE_FRAGMENT
	print("new visual shader = ", vs.get_node_list(t), " ", vs.get_valid_node_id(t), " ", vs.get_node_position(t, 0))
	vs.add_node(t, VisualShaderNodeScalarConstant.new(), Vector2(), 1)
	vs.add_node(t, VisualShaderNodeScalarConstant.new(), Vector2(), 7)
	vs.add_node(t, VisualShaderNodeScalarConstant.new(), Vector2(), 7)
	print("ids = ", vs.get_node_list(t), " ", vs.get_valid_node_id(t))
	vs.remove_node(t, 0)
	print("the output node stays = ", vs.get_node_list(t))
	vs.add_node(t, VisualShaderNodeVec3Constant.new(), Vector2(), 8)
	vs.add_node(t, VisualShaderNodeTransformConstant.new(), Vector2(), 9)
	vs.add_node(t, VisualShaderNodeVectorOp.new(), Vector2(), 10)
	print("vector to scalar = ", vs.connect_nodes(t, 8, 0, 0, 1))
	print("scalar to vector = ", vs.connect_nodes(t, 7, 0, 10, 0))
	print("transform to vector = ", vs.connect_nodes(t, 9, 0, 10, 1))
	print("the same again = ", vs.connect_nodes(t, 7, 0, 10, 0))
	vs.disconnect_nodes(t, 7, 0, 10, 1)

	var fresh = VisualShader.new()
	var code = fresh.code
	print("a new spatial visual shader = ", code.split("\n").size(), " [", code.split("\n")[0], "]")

	var names = VisualShader.new()
	for wished in ["2d color!", "_x", "speed", "speed", "speed"]:
		var u = VisualShaderNodeScalarUniform.new()
		u.uniform_name = wished
		names.add_node(t, u, Vector2(), names.get_valid_node_id(t))
	var got = []
	for id in names.get_node_list(t):
		if id >= 2:
			got.append(names.get_node(t, id).uniform_name)
	print("uniform names = ", got)

	var consts = VisualShader.new()
	var c = VisualShaderNodeScalarConstant.new()
	c.constant = -0.25
	consts.add_node(t, c, Vector2(), 2)
	var tiny = VisualShaderNodeScalarConstant.new()
	tiny.constant = 0.0000001
	consts.add_node(t, tiny, Vector2(), 3)
	var col = VisualShaderNodeColorConstant.new()
	consts.add_node(t, col, Vector2(), 4)
	var f = VisualShaderNodeScalarFunc.new()
	consts.add_node(t, f, Vector2(), 5)
	consts.connect_nodes(t, 2, 0, 5, 0)
	consts.connect_nodes(t, 5, 0, 0, 1)
	consts.connect_nodes(t, 3, 0, 0, 2)
	consts.connect_nodes(t, 4, 0, 0, 0)
	var text = consts.code
	print("constants = ", _lines_with(text, "n_out2p0 ="), " ", _lines_with(text, "n_out3p0 ="), " ", _lines_with(text, "n_out4p0 ="), " ", _lines_with(text, "n_out4p1 ="))
	print("a new scalar function = ", _lines_with(text, "n_out5p0 ="))
