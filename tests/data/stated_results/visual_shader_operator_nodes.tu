extends Node

# Operator and utility nodes of visual shaders, read back as shader text.
const T = VisualShader.TYPE_FRAGMENT

# The lines node 2 writes when its first output feeds a port of the output.
# A transform result reaches the output through a transform-vector product.
func _code(node, out_port, node_port = 0, through_transform = false):
	var vs = VisualShader.new()
	vs.add_node(T, node, Vector2(), 2)
	if through_transform:
		vs.add_node(T, VisualShaderNodeTransformVecMult.new(), Vector2(), 3)
		vs.connect_nodes(T, 2, node_port, 3, 0)
		vs.connect_nodes(T, 3, 0, 0, out_port)
	else:
		vs.connect_nodes(T, 2, node_port, 0, out_port)
	var out = []
	for l in vs.get_code().split("\n"):
		if "n_out2p" in l or "n_in2p" in l:
			out.append(l.strip_edges())
	return out

func _op(kind, op):
	var n = ClassDB.instance(kind)
	n.operator = op
	return n

func _ready():
	print("scalar add, nothing connected = ", _code(VisualShaderNodeScalarOp.new(), 1))
	print("vector cross = ", _code(_op("VisualShaderNodeVectorOp", VisualShaderNodeVectorOp.OP_CROSS), 0))
	print("scalar op 8 = ", _code(_op("VisualShaderNodeScalarOp", 8), 1))
	var overlay = _code(_op("VisualShaderNodeColorOp", VisualShaderNodeColorOp.OP_OVERLAY), 0)
	var blocks = []
	for l in overlay:
		if l.begins_with("float base"):
			blocks.append(l)
	print("colour overlay blocks = ", blocks)
	print("colour difference = ", _code(_op("VisualShaderNodeColorOp", VisualShaderNodeColorOp.OP_DIFFERENCE), 0))
	print("transform b times a = ", _code(_op("VisualShaderNodeTransformMult", VisualShaderNodeTransformMult.OP_BxA), 0, 0, true))
	print("transform 3x3 times vector = ", _code(_op("VisualShaderNodeTransformVecMult", VisualShaderNodeTransformVecMult.OP_3x3_AxB), 0))
	print("compose, nothing connected = ", _code(VisualShaderNodeTransformCompose.new(), 0, 0, true))
	print("decompose, nothing connected = ", _code(VisualShaderNodeTransformDecompose.new(), 0))
	print("scalar interpolation, nothing connected = ", _code(VisualShaderNodeScalarInterp.new(), 1))
	print("vector decompose = ", _code(VisualShaderNodeVectorDecompose.new(), 1))
