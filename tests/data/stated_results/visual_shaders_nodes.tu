extends Node

# Input, uniform, texture, operator and utility nodes of visual shaders, as
# the shader text they write.
var t = VisualShader.TYPE_FRAGMENT

func _lines_with(code, part):
	var out = []
	for l in code.split("\n"):
		if part in l:
			out.append(l.strip_edges())
	return out

func _ready():
	var inp = VisualShaderNodeInput.new()
	print("new input = ", inp.input_name)
	var vs = VisualShader.new()
	inp.input_name = "uv"
	vs.add_node(t, inp, Vector2(), 2)
	vs.connect_nodes(t, 2, 0, 0, 0)
	var u = VisualShaderNodeScalarUniform.new()
	u.uniform_name = "speed"
	vs.add_node(t, u, Vector2(), 3)
	vs.connect_nodes(t, 3, 0, 0, 1)
	var c = VisualShaderNodeColorUniform.new()
	c.uniform_name = "tint"
	vs.add_node(t, c, Vector2(), 4)
	vs.connect_nodes(t, 4, 0, 0, 3)
	var tex = VisualShaderNodeTexture.new()
	vs.add_node(t, tex, Vector2(), 5)
	vs.connect_nodes(t, 5, 0, 0, 4)
	var f = VisualShaderNodeScalarFunc.new()
	f.function = VisualShaderNodeScalarFunc.FUNC_NEGATE
	vs.add_node(t, f, Vector2(), 6)
	vs.connect_nodes(t, 3, 0, 6, 0)
	vs.connect_nodes(t, 6, 0, 0, 2)
	var code = vs.code
	print("input uv = ", _lines_with(code, "n_out2p0 ="))
	print("scalar uniform = ", _lines_with(code, "uniform float speed"), " ", _lines_with(code, "n_out3p0 ="))
	print("colour uniform = ", _lines_with(code, "uniform vec4 tint"), " ", _lines_with(code, "n_out4p0 ="), " ", _lines_with(code, "n_out4p1 ="))
	print("texture without uv = ", _lines_with(code, "tex_frg_5"), " ", _lines_with(code, "n_out5p0 ="), " ", _lines_with(code, "n_out5p1 ="))
	print("negate = ", _lines_with(code, "n_out6p0 ="))
