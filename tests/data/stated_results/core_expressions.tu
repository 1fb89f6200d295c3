extends Node

# The expression evaluator as a game's console uses it: parse messages,
# evaluation failures and built-in functions.
var x = 11

func _ready():
	for text in ["1 + 2 * 3", "2 - 3 - 4", "2 * 3 % 4", "1 << 2 + 1", "6 & 3 == 2", "- - 3", "1 2", "[1, 2,]", "{1: 2, 3: 4,}", "Vector2(1, 2,)", "1.2.3", "5.", "2e-3", "{1: 2, 1: 3}", "abs(-3)", "abs(-2.5)", "sign(0)", "round(-2.5)", "fposmod(-1, 3)", "wrapi(7, 3, 3)", "wrapf(5.5, 0, 2)", "clamp(5, 0, 3.0)", "nearest_po2(8)", "smoothstep(1, 1, 5)", "smoothstep(0, 2, 1)", "typeof(null)", "char(65)", "seed(1)"]:
		print(text, " = ", _run(text, [], [], null))
	for text in ["", "a +", "a == not b", "a not b", "{1 2}", "[1 2]", "f(1 2)", "sin(1, 2)", "sin", "a.", "a[1", "x=1", "a < = b", "$x", "\"a", "\"\\u12\"", "v.abs()"]:
		var expression = Expression.new()
		print("parse ", text.c_escape(), " = ", expression.parse(text), " [", expression.get_error_text(), "]")
	var fresh = Expression.new()
	print("execute a new expression = ", fresh.execute(), " ", fresh.has_execute_failed(), " [", fresh.get_error_text(), "]")
	print("an input not passed = ", _run("$1 + 1", [], [5], null, false))
	print("self without a base = ", _run("self", [], [], null, false), ", with one = ", _run("self", [], [], self) == self)
	print("x with the input x = ", _run("x", ["x"], [5], null), ", as a member = ", _run("x", [], [], self), ", without a base = ", _run("x", [], [], null, false))
	for text in ["-\"a\"", "[1, 2][5]", "Vector2(1, 2).z", "Vector2(1, 2, 3)", "sqrt(\"a\")", "convert(1, 99)", "abs(true)", "weakref(1)", "funcref(self, 5)"]:
		print("fails ", text, " = ", _run(text, [], [], self, false))
	var again = Expression.new()
	again.parse("1 +")
	again.execute([], null, false)
	var expression = Expression.new()
	expression.parse("x", ["x"])
	expression.execute([], null, false)
	print("after a failure a success = ", expression.execute([5], null, false), " ", expression.has_execute_failed(), " [", expression.get_error_text(), "]")

func _run(p_text, p_names, p_inputs, p_base, p_show = true):
	var expression = Expression.new()
	var error = expression.parse(p_text, p_names)
	if error != OK:
		return "parse error " + expression.get_error_text()
	var result = expression.execute(p_inputs, p_base, p_show)
	if expression.has_execute_failed():
		return "failed [" + expression.get_error_text() + "]"
	return result
