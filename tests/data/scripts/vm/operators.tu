extends SceneTree

# Every binary operator on every pair of these values, and the unary ones on
# each value: results print as they are, a failed operator reports and gives
# null.

class Thing:
	extends Reference
	var id = 1

func values():
	return [null, true, 0, 3, -7, 2.5, -0.0, "ab", Vector2(1, 2), [1, 2], {"k": 1}, Thing.new()]

func label(v):
	if v is Thing:
		return "Thing"
	return str(v)

func binary(op, a, b):
	match op:
		"+":
			return a + b
		"-":
			return a - b
		"*":
			return a * b
		"/":
			return a / b
		"%":
			return a % b
		"==":
			return a == b
		"!=":
			return a != b
		"<":
			return a < b
		"<=":
			return a <= b
		">":
			return a > b
		">=":
			return a >= b
		"and":
			return a and b
		"or":
			return a or b
		"&":
			return a & b
		"|":
			return a | b
		"^":
			return a ^ b
		"<<":
			return a << b
		">>":
			return a >> b
		"in":
			return a in b

func unary(op, a):
	match op:
		"-":
			return -a
		"+":
			return +a
		"not":
			return not a
		"~":
			return ~a

func _init():
	# First, so that a call ended by an error still lets the run end.
	quit()
	var vs = values()
	for op in ["+", "-", "*", "/", "%", "==", "!=", "<", ">=", "and", "or", "&", "<<", "in"]:
		for a in vs:
			var row = []
			for b in vs:
				var r = binary(op, a, b)
				row.append(label(r))
			print(label(a), " ", op, " ", row)
	for op in ["-", "+", "not", "~"]:
		var row = []
		for a in vs:
			row.append(label(unary(op, a)))
		print(op, " ", row)
	# Integer edges: division by zero reports, the lowest value wraps.
	# Variables, so that nothing is folded while the script compiles.
	var lowest = -9223372036854775807 - 1
	var highest = 9223372036854775807
	var zero = 0
	var minus_one = -1
	var seven = 7
	print(lowest / minus_one, " ", lowest % minus_one, " ", highest + 1, " ", lowest - 1, " ", highest * 2)
	print(seven / zero)
	print(seven % zero)
	print(7.0 / zero, " ", -seven / 2, " ", -seven % 2, " ", seven % -2, " ", 7.5 / zero, " ", -7.5 / zero)
	var third = 1 / 3.0
	var big = 1e300
	print(third, " ", 0.1 + third, " ", big * 1e10, " ", seven * 1.5, " ", 2.5 - seven, " ", seven / 4, " ", seven / 4.0, " ", seven * 0.1)
