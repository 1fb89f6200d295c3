extends Node

# Input, constant, uniform and texture nodes of visual shaders: the names
# they get, the signals they send and the lines they write (tabs as \t).
const F = VisualShader.TYPE_FRAGMENT
const V = VisualShader.TYPE_VERTEX

var heard = []
func _changed():
	heard.append("changed")
func _input_type():
	heard.append("input_type_changed")

# The code lines (tabs shown as \t) that mention one of the words.
func _lines(vs, words):
	var out = []
	for l in vs.get_code().split("\n"):
		for w in words:
			if w in l:
				out.append(l.replace("\t", "\\t"))
				break
	return out

func _ready():
	var vs = VisualShader.new()
	var side = VisualShaderNodeInput.new()
	vs.add_node(F, side, Vector2(), 2)
	side.input_name = "side"
	vs.connect_nodes(F, 2, 0, 0, 1)
	print("input side = ", _lines(vs, ["n_out2p0 ="]))
	var inp = VisualShaderNodeInput.new()
	vs.add_node(F, inp, Vector2(), 3)
	inp.input_name = "uv"
	inp.connect("changed", self, "_changed")
	inp.connect("input_type_changed", self, "_input_type")
	inp.input_name = "time"
	print("uv to time = ", heard)
	heard = []
	inp.input_name = "uv"
	inp.input_name = "normal"
	print("time to uv to normal = ", heard)
	var un = VisualShader.new()
	var names = []
	for wish in ["Ünïcode", "123", "tex1", "tex1", "tex2", ""]:
		var u = VisualShaderNodeScalarUniform.new()
		u.uniform_name = wish
		un.add_node(F, u, Vector2(), un.get_valid_node_id(F))
		names.append(u.uniform_name)
	print("uniform names = ", names)
	var cs = VisualShader.new()
	var t = VisualShaderNodeTransformConstant.new()
	t.constant = Transform(Basis(Vector3(1, 4, 7), Vector3(2, 5, 8), Vector3(3, 6, 9)), Vector3())
	cs.add_node(F, t, Vector2(), 2)
	var tv = VisualShaderNodeTransformVecMult.new()
	cs.add_node(F, tv, Vector2(), 3)
	cs.connect_nodes(F, 2, 0, 3, 0)
	cs.connect_nodes(F, 3, 0, 0, 0)
	var small = VisualShaderNodeScalarConstant.new()
	small.constant = 1e-7
	cs.add_node(F, small, Vector2(), 4)
	cs.connect_nodes(F, 4, 0, 0, 1)
	print("transform constant = ", _lines(cs, ["n_out2p0 ="]))
	print("tiny constant = ", _lines(cs, ["n_out4p0 ="]))
	heard = []
	small.connect("changed", self, "_changed")
	small.constant = 0.5
	small.constant = 0.5
	print("the same constant twice = ", heard.size())
	var tu = VisualShader.new()
	var nm = VisualShaderNodeTextureUniform.new()
	nm.uniform_name = "bumps"
	nm.texture_type = VisualShaderNodeTextureUniform.TYPE_NORMALMAP
	nm.color_default = VisualShaderNodeTextureUniform.COLOR_DEFAULT_BLACK
	tu.add_node(F, nm, Vector2(), 2)
	var dt = VisualShaderNodeTextureUniform.new()
	dt.uniform_name = "data"
	dt.texture_type = VisualShaderNodeTextureUniform.TYPE_DATA
	dt.color_default = VisualShaderNodeTextureUniform.COLOR_DEFAULT_BLACK
	tu.add_node(F, dt, Vector2(), 3)
	var uvn = VisualShaderNodeInput.new()
	tu.add_node(F, uvn, Vector2(), 4)
	uvn.input_name = "uv"
	var lod = VisualShaderNodeScalarConstant.new()
	tu.add_node(F, lod, Vector2(), 5)
	tu.connect_nodes(F, 4, 0, 3, 0)
	tu.connect_nodes(F, 5, 0, 3, 1)
	tu.connect_nodes(F, 3, 0, 0, 0)
	tu.connect_nodes(F, 2, 0, 0, 7)
	var cube = VisualShaderNodeCubeMapUniform.new()
	tu.add_node(F, cube, Vector2(), 6)
	tu.connect_nodes(F, 6, 0, 0, 5)
	print("texture uniforms = ", _lines(tu, ["uniform", "_read", "n_out3p", "n_out2p", "n_out6p"]))
	var tx = VisualShader.new()
	var a = VisualShaderNodeTexture.new()
	tx.add_node(F, a, Vector2(), 2)
	var b = VisualShaderNodeTexture.new()
	tx.add_node(F, b, Vector2(), 3)
	var c = VisualShaderNodeTexture.new()
	tx.add_node(V, c, Vector2(), 2)
	var uv3 = VisualShaderNodeInput.new()
	tx.add_node(F, uv3, Vector2(), 4)
	uv3.input_name = "uv"
	tx.connect_nodes(F, 4, 0, 2, 0)
	tx.connect_nodes(F, 2, 0, 0, 0)
	tx.connect_nodes(F, 3, 1, 0, 1)
	var scr = VisualShaderNodeTexture.new()
	scr.source = VisualShaderNodeTexture.SOURCE_SCREEN
	tx.add_node(V, scr, Vector2(), 3)
	tx.connect_nodes(V, 3, 0, 0, 1)
	tx.connect_nodes(V, 2, 0, 0, 0)
	print("texture nodes = ", _lines(tx, ["tex_", "n_out2p", "n_out3p"]))
	var ci = VisualShader.new()
	ci.set_mode(Shader.MODE_CANVAS_ITEM)
	var vu = VisualShaderNodeVec3Constant.new()
	ci.add_node(V, vu, Vector2(), 3)
	ci.connect_nodes(V, 3, 0, 0, 1)
	print("canvas uv output = ", _lines(ci, ["UV ="]))
