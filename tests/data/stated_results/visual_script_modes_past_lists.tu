extends Node

# Visual script nodes and a visual shader given modes no constant names, as a
# script sets them.
func _ready():
	var call = VisualScriptFunctionCall.new()
	call.call_mode = 7
	call.rpc_call_mode = 9
	print("call modes = ", call.call_mode, " ", call.get_rpc_call_mode())
	var set_node = VisualScriptPropertySet.new()
	set_node.set_mode = 4
	var get_node = VisualScriptPropertyGet.new()
	get_node.set_call_mode(-1)
	print("set and get modes = ", set_node.set_mode, " ", get_node.get_call_mode())
	var shader = VisualShader.new()
	shader.set_mode(7)
	print("visual shader mode = ", shader.get_mode(), " ", shader.code.begins_with("shader_type ;"))
