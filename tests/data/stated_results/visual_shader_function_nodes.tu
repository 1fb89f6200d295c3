extends Node

# Function, measuring, mixing and composing nodes of visual shaders, read back
# as the lines they write into the fragment function. Tabs show as \t.
const T = VisualShader.TYPE_FRAGMENT

var changes = 0

func changed():
	changes += 1

# The lines of node 2 when its output port feeds a port of the output.
func _code(node, out_port, node_port = 0):
	var vs = VisualShader.new()
	vs.add_node(T, node, Vector2(), 2)
	vs.connect_nodes(T, 2, node_port, 0, out_port)
	var out = []
	var inside = false
	for l in vs.get_code().split("\n"):
		if l.begins_with("\tvec3 n_out2p0") or l.begins_with("\tfloat n_out2p0") or l.begins_with("\tvec3 n_out2p3"):
			inside = true
			continue
		if inside and l == "":
			break
		if inside:
			out.append(l.replace("\t", "\\t"))
	return out

func _hint(node, name):
	for p in node.get_property_list():
		if p.name == name:
			return str(p.hint) + " " + p.hint_string + " " + str(p.usage)
	return "missing"

func _ready():
	var sf = VisualShaderNodeScalarFunc.new()
	print("a new scalar function = ", sf.function, " ", _code(sf, 1))
	print("scalar function property = ", _hint(sf, "function"))
	for f in range(20):
		sf.function = f
		print("scalar function ", f, " = ", _code(sf, 1))
	var vf = VisualShaderNodeVectorFunc.new()
	print("a new vector function = ", vf.function)
	print("vector function property = ", _hint(vf, "function"))
	for f in range(6):
		vf.function = f
		print("vector function ", f, " = ", _code(vf, 0))
	vf.connect("changed", self, "changed")
	vf.function = vf.function
	print("setting the same function emits = ", changes)
	print("the last constants = ", VisualShaderNodeScalarFunc.FUNC_NEGATE, " ", VisualShaderNodeVectorFunc.FUNC_HSV2RGB)
	print("dot product = ", _code(VisualShaderNodeDotProduct.new(), 1))
	print("vector length = ", _code(VisualShaderNodeVectorLen.new(), 1))
	print("vector interpolation = ", _code(VisualShaderNodeVectorInterp.new(), 0))
	print("vector compose = ", _code(VisualShaderNodeVectorCompose.new(), 0))
	print("transform decompose, origin = ", _code(VisualShaderNodeTransformDecompose.new(), 0, 3))
