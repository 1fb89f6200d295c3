extends Node

# Every built-in function of the expression evaluator once, with the type
# of what it gives.
func _ready():
	for text in ["sin(0)", "cos(0)", "tan(0)", "sinh(0)", "cosh(0)", "tanh(0)", "asin(1)", "acos(1)", "atan(0)", "atan2(1, -1)", "sqrt(9)", "fmod(7, -3)", "fposmod(7, -3)", "fposmod(-7, -3)", "floor(-1.5)", "ceil(-1.5)", "round(2.5)", "round(-0.4)", "abs(-3)", "abs(-2.5)", "sign(-0.5)", "sign(-7)", "sign(0.0)", "pow(2, 10)", "log(1)", "exp(0)", "is_nan(1)", "is_inf(1)", "ease(0.5, 1)", "decimals(0.005)", "stepify(7.3, 2)", "lerp(0, 10, 0.25)", "inverse_lerp(0, 10, 5)", "range_lerp(5, 0, 10, 100, 200)", "smoothstep(0, 4, 1)", "smoothstep(0, 4, 9)", "dectime(10, 3, 2)", "deg2rad(180)", "rad2deg(1)", "linear2db(1)", "db2linear(0)", "polar2cartesian(2, 0)", "cartesian2polar(0, 2)", "wrapi(-1, 0, 3)", "wrapi(5.7, 0, 3)", "wrapf(-0.5, 0, 2)", "wrapf(3, 1, 1)", "max(1, 2)", "max(1, 2.5)", "min(3, 2)", "min(3, 2.5)", "clamp(5, 0, 3)", "clamp(3, 0, 3)", "clamp(-1, 0, 3.0)", "nearest_po2(5)", "nearest_po2(0)", "nearest_po2(1)", "nearest_po2(3000000000)", "typeof(1.0)", "typeof(Vector2())", "type_exists(\"Node\")", "type_exists(\"Nope\")", "char(0)", "char(233)", "str(1.5)", "str(null)", "var2str(Vector2(1, 2))", "var2str(\"a\")", "str2var(\"Vector2( 1, 2 )\")", "var2bytes(5, false)", "bytes2var(var2bytes(\"ab\", false), false)", "color_named(\"red\", 0.5)", "randomize()", "print(1)", "convert(\"5\", 2)", "convert(\"5\", 4)"]:
		var e = Expression.new()
		var err = e.parse(text)
		if err != OK:
			print(text, " = parse error [", e.get_error_text(), "]")
			continue
		var r = e.execute([], null, false)
		if e.has_execute_failed():
			print(text, " = failed [", e.get_error_text(), "]")
		else:
			print(text, " = ", r, " type ", typeof(r))
	for text in ["str2var(\"(\")", "bytes2var(PoolByteArray([1]), false)", "sin(\"a\")", "rand_range(\"a\", 1)", "color_named(\"red\", \"a\")", "funcref(null, \"a\")", "str2var(1)"]:
		var e = Expression.new()
		e.parse(text)
		var r = e.execute([], null, false)
		print(text, " = ", e.has_execute_failed(), " [", e.get_error_text(), "] gives ", r)
