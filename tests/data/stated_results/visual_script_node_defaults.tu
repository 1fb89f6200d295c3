extends Node

# Default input values of visual script nodes, as a script stores them.
const F = VisualScriptBuiltinFunc

func _node(which):
	var n = VisualScriptBuiltinFunc.new()
	n.function = which
	return n

func _ready():
	var lerp_node = _node(F.MATH_LERP)
	lerp_node._set_default_input_values([1.0, 2.0, 0.5, 7.0, 8.0])
	print("five values for three ports = ", lerp_node._get_default_input_values())
	var any = _node(F.TYPE_OF)
	any.set_default_input_value(0, "text")
	print("a port of no type keeps any value = ", any.get_default_input_value(0))
	var char_node = _node(F.TEXT_CHAR)
	char_node.set_default_input_value(0, 65.7)
	var stored = char_node.get_default_input_value(0)
	char_node.ports_changed_notify()
	var converted = char_node.get_default_input_value(0)
	print("a float for an int port, stored then validated = ", stored, " ", converted, " ", typeof(converted) == TYPE_INT)
	char_node._set_default_input_values([[1, 2]])
	char_node.ports_changed_notify()
	print("an array for an int port, validated = ", char_node._get_default_input_values())
	char_node.set_default_input_value(1, 3)
	char_node.set_default_input_value(-1, 3)
	print("ports outside the list refused = ", char_node._get_default_input_values())
	print("a node in no script = ", char_node.get_visual_script())
	var vs = VisualScript.new()
	vs.add_function("f")
	vs.add_node("f", 1, char_node)
	print("a node in a script = ", char_node.get_visual_script() == vs)
