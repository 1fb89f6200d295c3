extends Node

# Visual script nodes whose behaviour a script supplies: a custom node whose
# script answers its ports and steps, and a sub-call node whose script's
# _subcall is the node's work.
const C = VisualScriptCustomNode

func _script(source):
	var s = ROVozazu.new()
	s.source_code = source
	s.reload()
	return s

func _custom(source):
	var node = VisualScriptCustomNode.new()
	node.set_script(_script("extends VisualScriptCustomNode\n" + source))
	return node

# The values a node's input ports hold once its ports are announced: one per
# input port, converted to the port's type.
func _inputs_after_notify(node, values):
	node._set_default_input_values(values)
	node.ports_changed_notify()
	return var2str(node._get_default_input_values())

# f: entry -> node 1. Sequence output 0 of node 1 goes to a return of its
# data output 0; output 1 goes through a node that prints and then either
# ends the sequence (when node 1's output 0 is "push") or goes to a return of
# node 1's data output 1.
func _run(node, inputs = []):
	var vs = VisualScript.new()
	vs.set_instance_base_type("Reference")
	vs.add_function("f")
	vs.add_node("f", 0, VisualScriptFunction.new())
	vs.add_node("f", 1, node)
	node.ports_changed_notify()
	for i in inputs.size():
		node.set_default_input_value(i, inputs[i])
	var after = _custom(AFTER_PORT_1)
	vs.add_node("f", 2, after)
	for port in 2:
		var ret = VisualScriptReturn.new()
		ret.return_enabled = true
		vs.add_node("f", 10 + port, ret)
		vs.data_connect("f", 1, port, 10 + port, 0)
	vs.sequence_connect("f", 0, 0, 1)
	vs.sequence_connect("f", 1, 0, 10)
	vs.sequence_connect("f", 1, 1, 2)
	vs.sequence_connect("f", 2, 0, 11)
	vs.data_connect("f", 1, 0, 2, 0)
	var obj = Reference.new()
	obj.set_script(vs)
	return obj.call("f")

const AFTER_PORT_1 = """
func _get_output_sequence_port_count():
	return 2
func _has_input_sequence_port():
	return true
func _get_input_value_port_count():
	return 1
func _step(inputs, outputs, start_mode, working_mem):
	print("  after port 1")
	return 1 if inputs[0] == "push" else 0
"""

func _run_subcall(node, inputs):
	var vs = VisualScript.new()
	vs.set_instance_base_type("Reference")
	vs.add_function("f")
	vs.add_node("f", 0, VisualScriptFunction.new())
	vs.add_node("f", 1, node)
	node.ports_changed_notify()
	for i in inputs.size():
		node.set_default_input_value(i, inputs[i])
	var ret = VisualScriptReturn.new()
	ret.return_enabled = true
	vs.add_node("f", 2, ret)
	vs.sequence_connect("f", 0, 0, 1)
	vs.sequence_connect("f", 1, 0, 2)
	vs.data_connect("f", 1, 0, 2, 0)
	var obj = Reference.new()
	obj.set_script(vs)
	return obj.call("f")

func _subcall(source):
	var node = VisualScriptSubCall.new()
	node.set_script(_script("extends VisualScriptSubCall\n" + source))
	return node

# Kept past _ready, for the announcements that come after it.
var watched = []

func _on_ports_changed(what):
	print("ports announced for ", what)

func _ready():
	print("constants = ", [C.START_MODE_BEGIN_SEQUENCE, C.START_MODE_CONTINUE_SEQUENCE, C.START_MODE_RESUME_YIELD, C.STEP_PUSH_STACK_BIT, C.STEP_GO_BACK_BIT, C.STEP_NO_ADVANCE_BIT, C.STEP_EXIT_FUNCTION_BIT, C.STEP_YIELD_BIT])
	var bare = VisualScriptCustomNode.new()
	print("no script, no input ports = ", _inputs_after_notify(bare, [1, 2]))
	var typed = _custom("func _get_input_value_port_count():\n\treturn 3\nfunc _get_input_value_port_type(idx):\n\treturn [TYPE_INT, TYPE_STRING, TYPE_NIL][idx]\n")
	print("three ports of int, String, any = ", _inputs_after_notify(typed, [2.5, 7, 1.5]))
	var counted = _custom("func _get_input_value_port_count():\n\treturn 2.9\n")
	print("a count of 2.9 = ", _inputs_after_notify(counted, [1, 2, 3]))
	var texted = _custom("func _get_input_value_port_count():\n\treturn \"2\"\n")
	print("a count of \"2\" = ", _inputs_after_notify(texted, [1, 2, 3]))
	var named = _custom("func _get_input_value_port_count():\n\treturn 1\nfunc _get_input_value_port_name(idx):\n\treturn \"x\"\n")
	print("a name without a type keeps any value = ", _inputs_after_notify(named, ["text"]))

	var stepper = _custom("""
func _get_output_sequence_port_count():
	return 2
func _has_input_sequence_port():
	return true
func _get_input_value_port_count():
	return 1
func _get_output_value_port_count():
	return 2
func _get_working_memory_size():
	return 1
func _step(inputs, outputs, start_mode, working_mem):
	print("  step: inputs ", inputs, " outputs ", outputs, " start mode ", start_mode, " memory ", working_mem)
	var what = inputs[0]
	outputs[0] = what
	outputs[1] = "second output"
	match what:
		"port 1":
			return 1
		"float":
			return 1.75
		"text":
			return "the step says no"
		"nothing":
			return
		"shrink":
			outputs.resize(1)
			return 1
		"push":
			if start_mode == START_MODE_BEGIN_SEQUENCE:
				working_mem[0] = "pushed"
				return 1 + STEP_PUSH_STACK_BIT
			return 0
		"exit":
			return 1 + STEP_EXIT_FUNCTION_BIT
	return 0
""")
	for what in ["port 0", "port 1", "float", "shrink", "push", "exit", "text", "nothing"]:
		print(what, ":")
		print("  returned ", _run(stepper, [what]))

	var three = _subcall("func _subcall(a, b: int, c):\n\treturn [a, b, c]\n")
	print("sub-call of three arguments, inputs = ", _inputs_after_notify(three, [1, 2.5, "c", "d"]))
	print("sub-call of three arguments, run = ", _run_subcall(three, [1, 2.5, "c"]))
	var none = _subcall("func _subcall():\n\treturn \"no arguments\"\n")
	print("sub-call of no arguments, run = ", _run_subcall(none, []))
	var other = _subcall("func something_else(a):\n\treturn a\n")
	print("sub-call without _subcall, inputs = ", _inputs_after_notify(other, [1]))
	print("sub-call without _subcall, run = ", _run_subcall(other, []))
	print("sub-call without a script, run = ", _run_subcall(VisualScriptSubCall.new(), []))

	var first = VisualScriptCustomNode.new()
	first.connect("ports_changed", self, "_on_ports_changed", ["the first script"])
	first.set_script(_script("extends VisualScriptCustomNode\n"))
	print("a script given to a custom node, not yet announced")
	var replaced = VisualScriptCustomNode.new()
	replaced.connect("ports_changed", self, "_on_ports_changed", ["a script given and replaced"])
	replaced.set_script(_script("extends VisualScriptCustomNode\n"))
	replaced.set_script(_script("extends VisualScriptCustomNode\nfunc _get_caption():\n\treturn \"x\"\n"))
	print("a script given and replaced, not yet announced")
	watched = [first, replaced]
