extends Node

# Property set and get nodes and function call nodes of visual scripts, run
# in a host node as a game runs them.

# Runs node 1 from the entry of function "run" in a host of the given class;
# its output port 0 (when it has one) is returned, else "went on".
func _run(node, inputs, host_class = "Node2D", ret_data = false, seq = true):
	var vs = VisualScript.new()
	vs.set_instance_base_type(host_class)
	vs.add_function("run")
	vs.add_node("run", 0, VisualScriptFunction.new())
	vs.add_node("run", 1, node)
	node.ports_changed_notify()
	for i in inputs.size():
		node.set_default_input_value(i, inputs[i])
	var r = VisualScriptReturn.new()
	r.return_enabled = true
	r.set_default_input_value(0, "went on")
	vs.add_node("run", 2, r)
	if seq:
		vs.sequence_connect("run", 0, 0, 1)
		vs.sequence_connect("run", 1, 0, 2)
	else:
		vs.sequence_connect("run", 0, 0, 2)
	if ret_data:
		vs.data_connect("run", 1, 0, 2, 0)
	var host = ClassDB.instance(host_class)
	if host is Node:
		host.name = "Host"
	host.set_script(vs)
	var out = host.run()
	return [out, host]

func _ready():
	var ps = VisualScriptPropertySet.new()
	ps.set_call_mode(VisualScriptPropertySet.CALL_MODE_SELF)
	ps.property = "position"
	var r = _run(ps, [Vector2(3, 4)])
	print("set position = ", r[0], " ", r[1].position)
	r[1].free()
	var px = VisualScriptPropertySet.new()
	px.set_call_mode(VisualScriptPropertySet.CALL_MODE_SELF)
	px.property = "position"
	px.index = "x"
	r = _run(px, [5])
	print("set position.x = ", r[1].position)
	r[1].free()
	var padd = VisualScriptPropertySet.new()
	padd.set_call_mode(VisualScriptPropertySet.CALL_MODE_SELF)
	padd.property = "z_index"
	padd.assign_op = VisualScriptPropertySet.ASSIGN_OP_SUB
	r = _run(padd, [3])
	print("z_index 0 minus 3 = ", r[1].z_index)
	r[1].free()
	var pdiv = VisualScriptPropertySet.new()
	pdiv.set_call_mode(VisualScriptPropertySet.CALL_MODE_SELF)
	pdiv.property = "scale"
	pdiv.index = "y"
	pdiv.assign_op = VisualScriptPropertySet.ASSIGN_OP_DIV
	r = _run(pdiv, [2])
	print("scale.y divided by 2 = ", r[1].scale)
	r[1].free()
	var pb = VisualScriptPropertySet.new()
	pb.set_call_mode(VisualScriptPropertySet.CALL_MODE_BASIC_TYPE)
	pb.basic_type = TYPE_VECTOR2
	pb.property = "x"
	r = _run(pb, [Vector2(1, 2), 7], "Node2D", true, false)
	print("basic type set = ", r[0])
	r[1].free()
	var pnp = VisualScriptPropertySet.new()
	pnp.set_call_mode(VisualScriptPropertySet.CALL_MODE_NODE_PATH)
	pnp.property = "x"
	r = _run(pnp, [1], "Reference")
	print("node path from a reference = ", r[0])
	var pclear = VisualScriptPropertySet.new()
	pclear.property = "position"
	pclear.index = "x"
	pclear.property = "scale"
	print("setting the property clears the index = [", pclear.index, "]")
	var pg = VisualScriptPropertyGet.new()
	pg.set_call_mode(VisualScriptPropertyGet.CALL_MODE_SELF)
	pg.property = "no_such"
	r = _run(pg, [], "Node2D", true, false)
	print("get missing = ", r[0])
	r[1].free()
	var pgn = VisualScriptPropertyGet.new()
	pgn.set_call_mode(VisualScriptPropertyGet.CALL_MODE_NODE_PATH)
	pgn.property = "no_such"
	r = _run(pgn, [], "Node2D", true, false)
	print("get missing by path = ", r[0])
	r[1].free()
	var pgc = VisualScriptPropertyGet.new()
	pgc.set_call_mode(VisualScriptPropertyGet.CALL_MODE_BASIC_TYPE)
	pgc.basic_type = TYPE_COLOR
	pgc.property = "r"
	r = _run(pgc, [Color(0.25, 0.5, 1)], "Node2D", true, false)
	print("basic type get = ", r[0])
	r[1].free()
	var pgi = VisualScriptPropertyGet.new()
	pgi.property = "position"
	pgi.index = "x"
	pgi.property = "scale"
	print("get keeps its index = ", pgi.index)
	var fc = VisualScriptFunctionCall.new()
	fc.set_call_mode(VisualScriptFunctionCall.CALL_MODE_SINGLETON)
	fc.singleton = "NoSuchSingleton"
	fc.function = "x"
	r = _run(fc, [])
	print("call on a missing singleton = ", r[0])
	r[1].free()
	var fv = VisualScriptFunctionCall.new()
	fv.set_call_mode(VisualScriptFunctionCall.CALL_MODE_SELF)
	fv.function = "no_such_method"
	fv.validate = false
	r = _run(fv, [])
	print("unvalidated missing method = ", r[0])
	r[1].free()
