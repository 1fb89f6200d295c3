extends Node

# Expression nodes of visual scripts, run through a function a script
# builds: what the tokenizer and parser make of a few texts.
func _run(text):
	var vs = VisualScript.new()
	vs.set_instance_base_type("Reference")
	vs.add_function("f")
	vs.add_node("f", 0, VisualScriptFunction.new())
	var expr = VisualScriptExpression.new()
	expr.set("expression", text)
	vs.add_node("f", 1, expr)
	var ret = VisualScriptReturn.new()
	ret.return_enabled = true
	vs.add_node("f", 2, ret)
	vs.sequence_connect("f", 0, 0, 2)
	vs.data_connect("f", 1, 0, 2, 0)
	var obj = Reference.new()
	obj.set_script(vs)
	return obj.call("f")

func _ready():
	for text in ["1 + 2 * 3", "10 - 4 - 3", "1.", "1.5e-3", "2 < 3 == true", "-2 * 3", "- -4", "[1, 2, ]", "max(1, 5, )", "Vector2()", "Vector2(1, 2).x", "7 == 7", "!true", "2 != 3", "1 b", "", "(1", "sin(1, 2)", "Vector2", "1 ~ 2", "'x'", "4 * not 2", "\"\\u0041\""]:
		print("[", text, "] = ", _run(text))
