extends Node

# Visual script calls suspended by a yield and resumed by hand or by a signal.
signal poke(a, b)

func _script():
	var vs = VisualScript.new()
	vs.add_function("run")
	vs.add_node("run", 0, VisualScriptFunction.new())
	var y = VisualScriptYield.new()
	y.mode = VisualScriptYield.YIELD_FRAME
	vs.add_node("run", 1, y)
	var r = VisualScriptReturn.new()
	r.return_enabled = true
	r.set_default_input_value(0, "done")
	vs.add_node("run", 2, r)
	vs.sequence_connect("run", 0, 0, 1)
	vs.sequence_connect("run", 1, 0, 2)
	return vs

func _ready():
	var host = Node.new()
	host.set_script(_script())
	var state = host.run()
	print("a yield hands back a state = ", state.get_class(), " ", state.is_valid())
	var out = state.resume([5])
	print("resumed = ", out, " ", state.is_valid())
	print("resumed again = ", state.resume())
	var second = host.run()
	second.connect_to_signal(self, "poke", [9])
	emit_signal("poke", 1, 2)
	print("resumed by a signal = ", second.is_valid())
	emit_signal("poke", 3, 4)
	print("the signal again reaches nobody = ", get_signal_connection_list("poke").size())
	var third = host.run()
	third._signal_callback()
	print("the callback with no values = ", third.is_valid())
	add_child(host)
