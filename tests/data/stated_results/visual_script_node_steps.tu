extends Node

# What operator, constant, index, constructor, type cast and signal nodes of
# visual scripts give, and the errors they stop a function with, run through
# functions a script builds.
var heard_args = []

func heard(a = "none", b = "none"):
	heard_args.append([a, b])

# A data node's first output, returned by a function that only returns it.
func _value(node, inputs):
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

# A sequence node run from the entry; its output port 0 goes on to a return.
func _through(node, inputs):
	var vs = VisualScript.new()
	vs.set_instance_base_type("Reference")
	vs.add_function("f")
	vs.add_node("f", 0, VisualScriptFunction.new())
	for i in inputs.size():
		node.set_default_input_value(i, inputs[i])
	vs.add_node("f", 1, node)
	var ret = VisualScriptReturn.new()
	ret.return_enabled = true
	ret.set_default_input_value(0, "went on")
	vs.add_node("f", 2, ret)
	vs.sequence_connect("f", 0, 0, 1)
	vs.sequence_connect("f", 1, 0, 2)
	var obj = Reference.new()
	obj.set_script(vs)
	return obj.call("f")

# Which way a type cast sends an input.
func _cast(cast, input):
	var vs = VisualScript.new()
	vs.set_instance_base_type("Node")
	vs.add_function("run")
	vs.add_node("run", 0, VisualScriptFunction.new())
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

# An emit node for "hit" run in a node; the script declares "hit" with two
# arguments, or the node only has it as a signal of its own.
func _emit(declare, inputs):
	var vs = VisualScript.new()
	vs.set_instance_base_type("Node")
	if declare:
		vs.add_custom_signal("hit")
		vs.custom_signal_add_argument("hit", TYPE_INT, "a")
		vs.custom_signal_add_argument("hit", TYPE_STRING, "b")
	vs.add_function("run")
	vs.add_node("run", 0, VisualScriptFunction.new())
	var e = VisualScriptEmitSignal.new()
	vs.add_node("run", 1, e)
	e.signal = "hit"
	for i in inputs.size():
		e.set_default_input_value(i, inputs[i])
	vs.sequence_connect("run", 0, 0, 1)
	var host = Node.new()
	host.set_script(vs)
	if not declare:
		host.add_user_signal("hit")
	host.connect("hit", self, "heard")
	host.run()
	host.free()

func _property(node, name):
	for p in node.get_property_list():
		if p.name == name:
			return str(p.hint) + " " + str(p.usage) + " [" + p.hint_string + "]"
	return "missing"

func _ready():
	var neg = VisualScriptOperator.new()
	neg.operator = OP_NEGATE
	print("negate a string = ", _value(neg, ["abc"]))
	print("select with a non-empty string = ", _value(VisualScriptSelect.new(), ["abc", "a", "b"]))
	print("select with an empty string = ", _value(VisualScriptSelect.new(), ["", "a", "b"]))
	var g = VisualScriptGlobalConstant.new()
	g.constant = 0
	var gv = _value(g, [])
	print("a global constant's type = ", typeof(gv) == TYPE_INT)
	var no_name = VisualScriptClassConstant.new()
	no_name.base_type = "Object"
	no_name.constant = ""
	print("a class constant without a name = ", _value(no_name, []))
	var ready = VisualScriptClassConstant.new()
	ready.base_type = "Node"
	ready.constant = "NOTIFICATION_READY"
	print("a class constant = ", _value(ready, []))
	var m = VisualScriptMathConstant.new()
	var maths = []
	for i in 8:
		m.constant = i
		maths.append("%.16f" % _value(m, []))
	print("math constants = ", maths)
	print("index get past the end = ", _value(VisualScriptIndexGet.new(), [[10, 20], 5]))
	var arr = [1, 2]
	print("index set = ", _through(VisualScriptIndexSet.new(), [arr, 0, 9]), " ", arr)
	print("index set past the end = ", _through(VisualScriptIndexSet.new(), [arr, 7, 9]), " ", arr)
	var v2 = Vector2(1, 2)
	print("index set on a vector = ", _through(VisualScriptIndexSet.new(), [v2, "x", 9]), " ", v2)
	var colour = VisualScriptConstructor.new()
	colour.type = TYPE_COLOR
	colour.constructor = {"name": "Color", "args": [{"name": "r", "type": TYPE_REAL}, {"name": "g", "type": TYPE_REAL}, {"name": "b", "type": TYPE_REAL}]}
	print("construct a colour = ", _value(colour, [1, 0.5, 0]))
	var from_string = {"name": "int", "args": [{"name": "from", "type": TYPE_STRING}]}
	var to_int = VisualScriptConstructor.new()
	to_int.type = TYPE_INT
	to_int.constructor = from_string
	print("construct an int from a string = ", _value(to_int, ["42"]))
	var to_int2 = VisualScriptConstructor.new()
	to_int2.type = TYPE_INT
	to_int2.constructor = from_string
	print("construct an int from a vector = ", _value(to_int2, [Vector2(1, 2)]))
	var quat = VisualScriptConstructor.new()
	quat.type = TYPE_QUAT
	quat.constructor = {"name": "Quat", "args": [{"name": "euler", "type": TYPE_VECTOR3}]}
	print("construct a quat from a vector = ", _value(quat, [Vector3(1, 2, 3)]))
	print("construct a quat from a quat = ", _value(quat, [Quat(0, 0, 0, 1)]))
	print("constructor properties = ", _property(quat, "type"), " ", _property(quat, "constructor"))
	var dc = VisualScriptDeconstruct.new()
	dc.type = TYPE_VECTOR2
	dc.set("elem_cache", ["x", 3, "y"])
	print("an odd element cache is refused = ", dc.get("elem_cache"))
	print("deconstruct properties = ", _property(dc, "type"), " ", _property(dc, "elem_cache"))
	var tex = ImageTexture.new()
	tex.take_over_path("res://cached.tex")
	var by_texture = VisualScriptTypeCast.new()
	by_texture.base_script = "res://cached.tex"
	var plain = Node.new()
	print("cast by a path naming a texture = ", _cast(by_texture, self), " an object without a script ", _cast(by_texture, plain))
	var by_mine = VisualScriptTypeCast.new()
	by_mine.base_script = "res://main.tu"
	print("cast by this script = ", _cast(by_mine, self), " ", _cast(by_mine, plain))
	var not_loaded = VisualScriptTypeCast.new()
	not_loaded.base_script = "res://nothing.tu"
	print("cast by a script nobody loaded = ", _cast(not_loaded, self))
	var both = VisualScriptTypeCast.new()
	both.base_type = "Spatial"
	both.base_script = "res://main.tu"
	print("cast by a type and a script = ", _cast(both, self))
	plain.free()
	print("a new emit node = [", VisualScriptEmitSignal.new().signal, "]")
	_emit(true, [4, "x"])
	print("emit a declared signal = ", heard_args)
	heard_args = []
	_emit(false, [])
	print("emit a signal the script does not declare = ", heard_args)
	var vs = VisualScript.new()
	vs.add_custom_signal("zeta")
	vs.add_custom_signal("alpha")
	vs.add_custom_signal("mid")
	vs.add_function("run")
	var in_script = VisualScriptEmitSignal.new()
	vs.add_node("run", 1, in_script)
	print("signal choices = ", _property(in_script, "signal"), " without a script ", _property(VisualScriptEmitSignal.new(), "signal"))
