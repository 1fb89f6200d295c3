extends Node

# Visual script nodes that cast, find scene nodes, name resources and read
# input actions, run in a node as a game runs them.
func _script():
	var vs = VisualScript.new()
	vs.set_instance_base_type("Node")
	vs.add_function("run")
	vs.add_node("run", 0, VisualScriptFunction.new())
	return vs

func _ret_from(vs, from_id, port = 0):
	var r = VisualScriptReturn.new()
	r.return_enabled = true
	vs.add_node("run", 99, r)
	vs.data_connect("run", from_id, port, 99, 0)
	return r

# What a node's first data output gives when the function returns it.
func _value(node, host = null):
	var vs = _script()
	vs.add_node("run", 1, node)
	_ret_from(vs, 1)
	vs.sequence_connect("run", 0, 0, 99)
	var made = host == null
	if made:
		host = Node.new()
		host.name = "Host"
		add_child(host)
	host.set_script(vs)
	var out = host.run()
	if typeof(out) == TYPE_OBJECT and out == host:
		out = "the host node"
	if made:
		host.free()
	return out

# Which way a type cast sends an input, and what it outputs.
func _cast(cast, input):
	var vs = _script()
	cast.set_default_input_value(0, input)
	vs.add_node("run", 1, cast)
	vs.sequence_connect("run", 0, 0, 1)
	for i in 2:
		var r = VisualScriptReturn.new()
		r.return_enabled = true
		r.set_default_input_value(0, ["yes", "no"][i])
		vs.add_node("run", 10 + i, r)
		vs.sequence_connect("run", 1, i, 10 + i)
	var host = Node.new()
	host.set_script(vs)
	var out = host.run()
	host.free()
	return out

func _ready():
	var n = Node.new()
	print("cast with the defaults, a node = ", _cast(VisualScriptTypeCast.new(), n))
	n.free()
	print("cast with the defaults, an int = ", _cast(VisualScriptTypeCast.new(), 5))
	var to_node = VisualScriptTypeCast.new()
	to_node.base_type = "Spatial"
	var n2 = Node2D.new()
	var n3 = Spatial.new()
	print("cast to Spatial = ", _cast(to_node, n3), " ", _cast(to_node, n2))
	n2.free()
	n3.free()
	var here = VisualScriptSceneNode.new()
	print("scene node with path . = ", _value(here))
	var nowhere = VisualScriptSceneNode.new()
	nowhere.node_path = NodePath("No/Such")
	print("scene node with a path to nothing = ", _value(nowhere))
	var loose = Node.new()
	loose.name = "Loose"
	print("scene tree outside the tree = ", _value(VisualScriptSceneTree.new(), loose))
	loose.free()
	var path_node = VisualScriptResourcePath.new()
	path_node.path = "res://not/there.png"
	print("resource path = ", _value(path_node))
	print("preload without a resource = ", _value(VisualScriptPreload.new()))
	var act = VisualScriptInputAction.new()
	act.action = "ui_accept"
	print("action pressed, released = ", _value(act), " ", _value_released())
	var c = VisualScriptComment.new()
	print("new comment = ", c.title, " [", c.description, "] ", c.size)

func _value_released():
	var act = VisualScriptInputAction.new()
	act.action = "ui_accept"
	act.mode = VisualScriptInputAction.MODE_RELEASED
	return _value(act)
