extends Node
# Builds a visual script whose function "compute" takes a, b, value, lo and
# hi: an expression node computes a * 2 + sin(b), a built-in node wrapi(value,
# lo, hi), and a second expression node puts both and self's class in an
# array that a print node prints and a return node returns. The results are
# compared with this script's own; any difference sets the exit code to 1.

func make_script():
	var vs = VisualScript.new()
	vs.set_instance_base_type("Reference")
	vs.add_function("compute")

	var entry = VisualScriptFunction.new()
	entry.set("argument_count", 5)
	var names = ["a", "b", "value", "lo", "hi"]
	for i in range(5):
		entry.set("argument_" + str(i + 1) + "/name", names[i])
	vs.add_node("compute", 1, entry)

	var expression = VisualScriptExpression.new()
	expression.set("input_count", 2)
	expression.set("expression", "a * 2 + sin(b)")
	vs.add_node("compute", 2, expression)

	var wrap = VisualScriptBuiltinFunc.new()
	wrap.set_func(VisualScriptBuiltinFunc.MATH_WRAP)
	vs.add_node("compute", 3, wrap)

	var combine = VisualScriptExpression.new()
	combine.set("input_count", 2)
	combine.set("expression", "[a, b, self.get_class()]")
	vs.add_node("compute", 4, combine)

	var printer = VisualScriptBuiltinFunc.new()
	printer.function = VisualScriptBuiltinFunc.TEXT_PRINT
	vs.add_node("compute", 5, printer)

	var ret = VisualScriptReturn.new()
	ret.set_enable_return_value(true)
	vs.add_node("compute", 6, ret)

	vs.sequence_connect("compute", 1, 0, 5)
	vs.sequence_connect("compute", 5, 0, 6)
	vs.data_connect("compute", 1, 0, 2, 0)
	vs.data_connect("compute", 1, 1, 2, 1)
	for i in range(3):
		vs.data_connect("compute", 1, 2 + i, 3, i)
	vs.data_connect("compute", 2, 0, 4, 0)
	vs.data_connect("compute", 3, 0, 4, 1)
	vs.data_connect("compute", 4, 0, 5, 0)
	vs.data_connect("compute", 4, 0, 6, 0)
	return vs

func check(label, got, want):
	var same = typeof(got) == typeof(want) and got == want
	print(label, " ", got, " same ", same)
	if not same:
		OS.set_exit_code(1)

func _ready():
	var obj = Reference.new()
	obj.set_script(make_script())
	var r = obj.compute(3, 0.5, -1, 0, 3)
	check("expression", r[0], 3 * 2 + sin(0.5))
	check("wrapi", r[1], wrapi(-1, 0, 3))
	check("self", r[2], "Reference")
	# The most negative int wrapped into a range of -1 gives 0, no trap.
	r = obj.compute(1.5, 0, -9223372036854775807 - 1, 0, -1)
	check("expression", r[0], 1.5 * 2 + sin(0))
	check("wrapi", r[1], 0)
	get_tree().quit()
