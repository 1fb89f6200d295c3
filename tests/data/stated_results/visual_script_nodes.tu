extends Node

# Visual script operator, select, constant, index and constructor nodes,
# run through functions a script builds.
func _run(node, inputs):
	var vs = VisualScript.new()
	vs.set_instance_base_type("Reference")
	vs.add_function("f")
	vs.add_node("f", 0, VisualScriptFunction.new())
	for i in inputs.size():
		node.set_default_input_value(i, inputs[i])
	vs.add_node("f", 1, node)
	var ret = VisualScriptReturn.new()
	ret.return_enabled = true
	vs.add_node("f", 2, ret)
	vs.sequence_connect("f", 0, 0, 2)
	vs.data_connect("f", 1, 0, 2, 0)
	var obj = Reference.new()
	obj.set_script(vs)
	return obj.call("f")

func _ready():
	var op = VisualScriptOperator.new()
	print("new operator = ", op.operator, " ", op.type)
	print("2 + 3 = ", _run(op, [2, 3]))
	var cmp = VisualScriptOperator.new()
	cmp.operator = OP_LESS
	print("2 < 3 = ", _run(cmp, [2, 3]))
	var neg = VisualScriptOperator.new()
	neg.operator = OP_NOT
	print("not = ", _run(neg, [false]))
	var sel = VisualScriptSelect.new()
	print("select with cond 0 = ", _run(sel, [0, "a", "b"]))
	var c = VisualScriptConstant.new()
	print("a new constant = ", c.type, " ", _run(c, []))
	var ci = VisualScriptConstant.new()
	ci.type = TYPE_INT
	ci.value = 5
	ci.type = TYPE_STRING
	print("int to String resets the value = [", ci.value, "]")
	ci.value = "kept"
	ci.type = TYPE_STRING
	print("the same type keeps it = ", ci.value)
	var m = VisualScriptMathConstant.new()
	m.constant = VisualScriptMathConstant.MATH_CONSTANT_PI
	print("math constant pi = ", "%.16f" % _run(m, []))
	var ig = VisualScriptIndexGet.new()
	print("index get = ", _run(ig, [[10, 20], 1]))
	var dc = VisualScriptDeconstruct.new()
	dc.type = TYPE_VECTOR3
	print("deconstruct a vector3 = ", dc.get("elem_cache"))
	dc.type = TYPE_INT
	print("deconstruct an int = ", dc.get("elem_cache"))
	dc.type = TYPE_COLOR
	var ec = dc.get("elem_cache")
	print("deconstruct a colour = ", ec.size() / 2, " ", ec[ec.size() - 2], " ", ec[ec.size() - 1])
