extends Node

# Visual script calls walked by the engine: the longest chain of steps.
func _chain(count):
	var vs = VisualScript.new()
	vs.add_function("run")
	vs.add_node("run", 0, VisualScriptFunction.new())
	for i in count:
		var step = VisualScriptSequence.new()
		step.steps = 1
		vs.add_node("run", i + 1, step)
		vs.sequence_connect("run", i, 0, i + 1)
	var host = Node.new()
	host.set_script(vs)
	host.run()
	host.free()

func _ready():
	_chain(255)
	print("a chain of 255 nodes ran")
	_chain(256)
	print("a chain of 256 nodes stopped")
